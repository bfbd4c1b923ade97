#include "widgets/velainputdialog.h"

VelaInputDialog::VelaInputDialog(QWidget *parent, Qt::WindowFlags flags, const QString &text)
    : VelaSearch(parent)
{
    if (flags)
        setWindowFlags(windowFlags() | flags);
    setInputMode(PlainText);
    setText(text);
    connect(this, &VelaSearch::okPressed, this, [this](const QString &confirmed) {
        // OK on an empty field gives an empty, not a null, text.
        m_text = confirmed.isNull() ? QStringLiteral("") : confirmed;
    });
    connect(this, &VelaSearch::cancelPressed, this, [this]() { m_text = QString(); });
}

void VelaInputDialog::setHint(const QString &prompt)
{
    setTitle(prompt);
    // The English keypad only: a password is typed letter by letter.
    modeSwitched(0);
}
