#ifndef KITFIXTURE_H
#define KITFIXTURE_H

// Shared set-up of the widget-kit tests: a private device root with its own
// settings file, the picture bundle when it is built, short waits, and a
// helper that answers the next modal pop-up of a given class.

#include "device/vela.h"
#include "tests/fixtures/testroot.h"
#include "widgets/velatimeouts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QResource>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class KitRoot
{
public:
    KitRoot()
    {
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
        root.writeFile(QStringLiteral("/home/settings/") + name + QStringLiteral(".ini"), "[setting]\n");
        // Waits at one percent: a 2000 ms prompt closes after 20 ms.
        VelaTimeouts::setScale(1);
        QResource::registerResource(QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc"));
    }

    static void set(const QString &key, const QVariant &value)
    {
        Vela::settings()->setValue(key, value);
    }
    static QVariant value(const QString &key) { return Vela::settings()->value(key); }

    TestRoot root;
};

// Calls act, once, with the next widget of class T that is shown (modal
// pop-ups run with exec()), right after it came up.
template<class T>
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

// Returns the catcher: delete it when the pop-up may not come after all.
template<class T>
QPointer<QObject> whenShown(std::function<void(T *)> act)
{
    auto *catcher = new ShowCatcher<T>(std::move(act));
    qApp->installEventFilter(catcher);
    return QPointer<QObject>(catcher);
}

#endif
