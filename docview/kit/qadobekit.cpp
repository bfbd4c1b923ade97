// Start-up of the document kit, its host timer and its events.
#include "docview/kit/qadobekit.h"
#include "docview/kit/qadobedocview.h"
#include "docview/kit/qfontprovider.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimerEvent>

namespace {
// Starts the document kit once per process and runs its timers from a single QBasicTimer. initKit
// links the host timer and the kit's provider both ways: the provider is built on the timer, and
// timerEvent reports each firing back to it. destroyTimer undoes this when the application ends.
bool started = false;
bool broken = false;
QAdobeTimer *timer = nullptr;
dptimer::MultiplexedTimerProvider *provider = nullptr;

void destroyTimer()
{
    // The kit lets go of the provider before it is deleted, and the provider goes before the timer
    // it was built on.
    if (provider) {
        dptimer::setTimerProvider(nullptr);
        delete provider;
        provider = nullptr;
    }
    delete timer;
    timer = nullptr;
}
} // namespace

QAdobeTimer::QAdobeTimer()
    : QObject(nullptr)
{
}

QAdobeTimer::~QAdobeTimer()
{
    if (m_timer.isActive())
        m_timer.stop();
}

void QAdobeTimer::release()
{
    delete this;
}

void QAdobeTimer::setTimeout(int milliseconds)
{
    m_timer.start(qMax(0, milliseconds), this);
}

void QAdobeTimer::cancel()
{
    m_timer.stop();
}

void QAdobeTimer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    event->accept();
    // QBasicTimer repeats, so stopping makes each timeout fire once. It must come before
    // hostTimerFired, or it would cancel a new timeout set during that call.
    m_timer.stop();
    if (m_provider)
        m_provider->hostTimerFired();
}

namespace QAdobeKit {
QAdobeTimer *kitTimer()
{
    return timer;
}
bool isStarted()
{
    return started;
}
bool isBroken()
{
    return broken;
}
} // namespace QAdobeKit

bool QAdobeDocView::initKit()
{
    if (!timer) {
        timer = new QAdobeTimer;
        // Registered together with the timer's creation, so repeated initKit calls add no second
        // routine.
        qAddPostRoutine(destroyTimer);
    }
    if (started)
        return true;
    if (broken)
        return false;

    dpkit::Host *host = dpkit::host();
    if (!host->start(16)) {
        // A failed start is remembered: later calls return false without trying again.
        broken = true;
        qWarning("[QAdobeDocView] initKit: the document kit did not start, kit documents are refused");
        return false;
    }
    host->addVersionInfo("product", "Vela");
    host->addVersionInfo("jpeg", "62");
    host->registerCryptProvider();
    host->registerDeviceProvider();
    if (!host->isMobile())
        host->setupDefaultDevice();
    host->startFileSystem();
    host->registerDocumentProviders();
    provider = new dptimer::MultiplexedTimerProvider(timer);
    timer->setProvider(provider);
    host->setTimerProvider(provider);
    // The device font is made now, so the first document does not wait
    // for the font database.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QAdobeFontProvider::instance();
    started = true;
    return true;
}
