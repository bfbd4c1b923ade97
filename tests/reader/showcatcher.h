#ifndef SHOWCATCHER_H
#define SHOWCATCHER_H

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <functional>

// Runs act, once, on the next widget of class T that is shown, at the next
// pass of the event loop (so inside the modal run of a pop-up). Deleting
// the returned catcher cancels it.
template <class T>
class ShowCatcher : public QObject
{
public:
    explicit ShowCatcher(std::function<void(T *)> act) : m_act(std::move(act)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (T *t = qobject_cast<T *>(watched)) {
                qApp->removeEventFilter(this);
                QPointer<T> target(t);
                auto act = m_act;
                QTimer::singleShot(0, qApp, [target, act]() {
                    if (target)
                        act(target.data());
                });
                deleteLater();
            }
        }
        return false;
    }

private:
    std::function<void(T *)> m_act;
};

template <class T>
QPointer<QObject> whenShown(std::function<void(T *)> act)
{
    auto *catcher = new ShowCatcher<T>(std::move(act));
    qApp->installEventFilter(catcher);
    return QPointer<QObject>(catcher);
}

#endif
