#ifndef APPFIXTURE_H
#define APPFIXTURE_H

#include "testroot.h"

#include <QString>
#include <QStringList>

class QWidget;

// A device root with storage folders and a settings file for the main
// window's tests; lives for a whole test program, because the device
// services keep their settings object and folders for the process.
class AppRoot
{
public:
    AppRoot();
    TestRoot root;
};

// Answers the next modal dialog that opens: calls the named slot on it
// ("goOk", "goCancel", "reject", ...).
void answerNextDialog(const char *slot, int delayMs = 50);

#endif
