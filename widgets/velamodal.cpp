/*
 * Waits in a nested event loop that an event filter on the dialog ends at its Hide event, so
 * accept(), reject() and a plain hide() all work alike.
 */
#include "widgets/velamodal.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

namespace {

// Ends the loop when the dialog is hidden, however that happens.
class HideWatch : public QObject
{
public:
    explicit HideWatch(QEventLoop *loop) : m_loop(loop) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            m_loop->exit();
        // Not consumed: the dialog still handles the event itself.
        return false;
    }

private:
    QEventLoop *m_loop;
};

} // namespace

int velaRunModal(QDialog *dialog, const std::function<void()> &shown)
{
    QPointer<QDialog> guard(dialog);
    dialog->setResult(0);
    const bool wasShowModal = dialog->testAttribute(Qt::WA_ShowModal);
    dialog->setAttribute(Qt::WA_ShowModal, true);
    dialog->show();
    if (guard && dialog->isVisible()) {
        QEventLoop loop;
        HideWatch watch(&loop);
        dialog->installEventFilter(&watch);
        if (shown)
            shown();
        // Checked again because shown() may have hidden or deleted the dialog, and a loop started
        // now would miss that Hide.
        if (guard && dialog->isVisible())
            loop.exec(QEventLoop::DialogExec);
        if (guard)
            dialog->removeEventFilter(&watch);
    }
    // A dialog deleted during the run has no result left to read, so it counts as rejected.
    if (!guard)
        return QDialog::Rejected;
    dialog->setAttribute(Qt::WA_ShowModal, wasShowModal);
    return dialog->result();
}
