#ifndef VELAMODAL_H
#define VELAMODAL_H

#include <functional>

class QDialog;

// Runs a dialog modally, as QDialog::exec() does, and returns its result.
// Unlike exec(), a dialog that closes while it is being shown (a platform
// may deliver timers and device signals inside show()) ends the run instead
// of leaving the program waiting in the loop of a hidden dialog. shown, when
// given, runs once the dialog is on the screen, before the loop starts.
int velaRunModal(QDialog *dialog, const std::function<void()> &shown = nullptr);

#endif
