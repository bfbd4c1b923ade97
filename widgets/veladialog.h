#ifndef VELADIALOG_H
#define VELADIALOG_H

#include <QDialog>
#include <QPointer>

// Base of the dialogs that sit against one edge of their parent: placed by
// alignment flags, and placed again after every screen rotation.
class VelaDialog : public QDialog
{
    Q_OBJECT

public:
    VelaDialog(QWidget *parent = nullptr, int alignment = 0, Qt::WindowFlags f = Qt::WindowFlags());

    int alignment() const { return m_alignment; }

public slots:
    // Moves the dialog against its parent by the alignment; no parent, no move.
    virtual void adjustPosition();

private:
    QPointer<QWidget> m_parent;
    int m_alignment;
};

#endif
