#ifndef VELAINPUTDIALOG_H
#define VELAINPUTDIALOG_H

#include "widgets/velasearch.h"

// A modal text-entry dialog for one line of free text (a document password):
// the pop-up text-entry dialog with a prompt in its hint row and the English
// keypad. text() is the text confirmed with OK, null after Cancel.
class VelaInputDialog : public VelaSearch
{
    Q_OBJECT

public:
    VelaInputDialog(QWidget *parent, Qt::WindowFlags flags, const QString &text);

    void setHint(const QString &prompt);
    QString text() const { return m_text; }

private:
    QString m_text;
};

#endif
