/*
 * Keeps the device state in one lazily created helper and serves it through static calls, which
 * fall back to a default once the helper is gone. Changes of orientation and language are applied
 * at once but announced later: a zero-length timer on the device object fires in the event loop,
 * and Vela::timerEvent hands it to VelaHelper::handleTimer, which emits the signal. Commands
 * arrive as posted events and are run in Vela::event. Screen sizes and rotation depend on the main
 * widget, so Vela::start has to come before they are of use.
 */
#include "device/vela.h"
#include "device/velaevent.h"
#include "device/velahelper.h"
#include "device/velahooks.h"

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QEvent>
#include <QResource>
#include <QSettings>
#include <QTimerEvent>
#include <QTranslator>
#include <QWidget>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

bool isChargeFull = false;
bool checkPowerPending = false;

namespace {

QAtomicPointer<VelaHelper> helperInstance;
// Tells "not created yet" from "already destroyed": both leave the pointer null, but only the
// first may create a helper.
bool helperDestroyed = false;

void destroyHelper()
{
    // The pointer is cleared and the flag set before the delete, so calls made while the
    // destructor runs get null and not a half-destroyed helper.
    VelaHelper *h = helperInstance.fetchAndStoreOrdered(nullptr);
    helperDestroyed = true;
    delete h;
}

} // namespace

VelaHelper *VelaHelper::instance()
{
    VelaHelper *h = helperInstance.loadAcquire();
    if (h)
        return h;
    if (helperDestroyed)
        return nullptr;
    auto *fresh = new VelaHelper;
    // Two threads may both get here on first use. The one whose exchange fails deletes its own
    // helper and returns the winner's, so the clean-up below is registered once.
    if (!helperInstance.testAndSetOrdered(nullptr, fresh)) {
        delete fresh;
        return helperInstance.loadAcquire();
    }
    // Destroyed when the application object goes, while Qt is still up;
    // without an application object, at process exit.
    if (QCoreApplication::instance())
        qAddPostRoutine(destroyHelper);
    else
        std::atexit(destroyHelper);
    return fresh;
}

// The registered event type is unique in the process; Vela::event compares against it to recognise
// a command event.
VelaHelper::VelaHelper()
    : locale(QLocale::system())
    , eventType(QEvent::registerEventType())
    , battery_time(QDate(1970, 1, 1), QTime(0, 0, 0), Qt::LocalTime)
{
}

VelaHelper::~VelaHelper()
{
    // First of all, so that the thread has ended before the members it could use are freed.
    stopFifoThread();
    VelaKeyFilters::remove(this);
    qDeleteAll(translators);
    translators.clear();
    for (const QString &file : qAsConst(resources))
        QResource::unregisterResource(file);
    resources.clear();
    delete settings;
    settings = nullptr;
    timer_poll.stop();
    timer_locale.stop();
    timer_rotate.stop();
    timer_reset.stop();
    timer_sleep_key.stop();
    timer_wifi.stop();
    timer_check_power.stop();
}

// Asks the thread to end and waits for it. The interruption request only sets a flag and cannot
// wake a blocked system call, so a byte is also written to the pipe, which makes its other end
// readable.
void VelaHelper::stopFifoThread()
{
    if (isRunning()) {
        requestInterruption();
        if (stopPipe[1] >= 0) {
            const char c = 'q';
            ssize_t n;
            do {
                n = ::write(stopPipe[1], &c, 1);
            } while (n < 0 && errno == EINTR);
        }
        wait();
    }
    // Closed only after the wait, so the thread cannot use a closed descriptor. The -1 lets a
    // second call pass and makes a later Vela::start open a new pipe.
    for (int &fd : stopPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// The object is a member of the helper: callers must not delete it, and get null after the
// helper's end.
Vela *Vela::device()
{
    VelaHelper *h = VelaHelper::instance();
    return h ? &h->device : nullptr;
}

void Vela::start(QWidget *mainWidget)
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return;
    h->mainWidget = mainWidget;
    // Zero means "not measured": the sizes and the resolution are read from the new widget when
    // next asked for.
    h->screen_width = h->screen_height = h->screen_dpi = 0;
    // Removed before it is added, so a repeated start does not leave the helper registered twice.
    VelaKeyFilters::remove(h);
    VelaKeyFilters::add(h);
    if (!h->isRunning()) {
        // An open pipe is kept for a repeated start. If none can be made, the thread is started
        // all the same, with a warning.
        if (h->stopPipe[0] < 0 && ::pipe2(h->stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            qWarning("Vela::start: no stop pipe for the command fifo thread");
        h->start(QThread::InheritPriority);
    }
    // The poll timer fires once, as handleTimer stops it; the wifi timer keeps firing at 30-second
    // intervals.
    h->timer_poll.start(0, &h->device);
    h->timer_wifi.start(30000, &h->device);
}

// Measured once and then kept: a later resize of the widget shows only after start or
// setOrientation has cleared the value. Without a main widget the result is 0.
int Vela::screenWidth()
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return 0;
    if (h->screen_width == 0 && h->mainWidget)
        h->screen_width = h->mainWidget->width();
    return h->screen_width;
}

int Vela::screenHeight()
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return 0;
    if (h->screen_height == 0 && h->mainWidget)
        h->screen_height = h->mainWidget->height();
    return h->screen_height;
}

int Vela::screenDpi()
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return 0;
    if (h->screen_dpi == 0 && h->mainWidget)
        h->screen_dpi = h->mainWidget->logicalDpiY();
    return h->screen_dpi;
}

int Vela::orientation()
{
    VelaHelper *h = VelaHelper::instance();
    return h ? h->orientation : 0;
}

// The panel itself belongs to the drivers, which install the hooks; without
// them (a program without a panel) these do nothing.
void Vela::setScreenUpdateMode(int mode, bool once)
{
    if (velaScreenHooks.setUpdateMode)
        velaScreenHooks.setUpdateMode(mode, once ? 1 : 0);
    // A mode set for one time is passed to the hook but not remembered, so screenUpdateMode goes
    // on reporting the last lasting one.
    VelaHelper *h = VelaHelper::instance();
    if (h && !once)
        h->update_mode = mode;
}

int Vela::screenUpdateMode()
{
    VelaHelper *h = VelaHelper::instance();
    return h ? h->update_mode : -2;
}

void Vela::refreshScreen(int value)
{
    if (velaScreenHooks.refresh)
        velaScreenHooks.refresh(value);
}

void Vela::flushScreen()
{
    if (velaScreenHooks.flush)
        velaScreenHooks.flush();
}

void Vela::setOrientation(int rot)
{
    VelaHelper *h = VelaHelper::instance();
    if (!h || rot == h->orientation || !h->mainWidget)
        return;
    // Both are read before the widget is resized, as they are the sizes to be swapped.
    const int w = screenWidth();
    const int hgt = screenHeight();
    if (velaSetTransformation)
        velaSetTransformation(rot);
    // Width and height change places only between zero and a nonzero rotation: 600 x 800 becomes
    // 800 x 600, while going from one nonzero value to another keeps the size.
    if ((h->orientation == 0) != (rot == 0)) {
        h->mainWidget->setFixedSize(hgt, w);
        h->mainWidget->updateGeometry();
        QWidget *top = h->mainWidget->window();
        if (top && top != h->mainWidget) {
            // Keeps what the window has in height beyond the main widget: with a widget of 600 x
            // 800 in a window 830 high, the new height is 830 + 600 - 800 = 630, again 30 more
            // than the widget's 600.
            top->setFixedSize(hgt, top->height() + w - hgt);
            top->updateGeometry();
        }
    }
    h->orientation = rot;
    h->screen_width = h->screen_height = 0;
    // Restarting the timer merges quick successive rotations into one screenRotated, sent with the
    // last orientation.
    h->timer_rotate.start(0, &h->device);
}

int Vela::batteryLevel() { VelaHelper *h = VelaHelper::instance(); return h ? h->battery : 0; }
int Vela::antennaLevel() { VelaHelper *h = VelaHelper::instance(); return h ? h->antenna_level : 0; }
bool Vela::antennaState() { VelaHelper *h = VelaHelper::instance(); return h && h->antenna_on; }
bool Vela::handsetState() { VelaHelper *h = VelaHelper::instance(); return h && h->handset_on; }
bool Vela::chargerState() { VelaHelper *h = VelaHelper::instance(); return h && h->charger_on; }
bool Vela::usbState() { VelaHelper *h = VelaHelper::instance(); return h && h->usb_on; }
bool Vela::mmcState() { VelaHelper *h = VelaHelper::instance(); return h && h->mmc_on; }
bool Vela::sleepState() { VelaHelper *h = VelaHelper::instance(); return h && h->sleeping; }
int Vela::tiltState() { VelaHelper *h = VelaHelper::instance(); return h ? h->tilt : 0; }
QString Vela::mmcDevice() { VelaHelper *h = VelaHelper::instance(); return h ? h->mmcDevice() : QString(); }
int Vela::cardFreeSpace() { VelaHelper *h = VelaHelper::instance(); return h ? h->free_card : 0; }
int Vela::internalFreeSpace() { VelaHelper *h = VelaHelper::instance(); return h ? h->free_internal : 0; }

void Vela::updateFreeSpace()
{
    if (VelaHelper *h = VelaHelper::instance())
        h->pollFreeMemory();
}

void Vela::setAntennaLevel(int level)
{
    VelaHelper *h = VelaHelper::instance();
    if (!h || level == h->antenna_level)
        return;
    // Level and state are both stored before the signals go out, so a slot that asks back gets the
    // new values. The state is announced ahead of the level.
    h->antenna_level = level;
    if (!h->antenna_on) {
        h->antenna_on = true;
        emit h->device.antennaStateChanged(true);
    }
    emit h->device.antennaLevelChanged(level);
}

void Vela::setBatteryUsage(int value)
{
    if (VelaHelper *h = VelaHelper::instance())
        emit h->device.batteryLavelUsage(value);
}

void Vela::resetTiltForOpMode()
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return;
    // Only the signal carries the 0; the stored tilt, and with it tiltState(), stays as it was.
    if (VelaPowerHook::opModeOn())
        emit h->device.tiltStateChanged(0);
}

// Has to be started with device() as its receiver, since its event reaches handleTimer only
// through Vela::timerEvent.
QBasicTimer *Vela::lowPowerCheckTimer()
{
    VelaHelper *h = VelaHelper::instance();
    return h ? &h->timer_check_power : nullptr;
}

void Vela::pollBattery()
{
    if (VelaHelper *h = VelaHelper::instance())
        h->pollBatteryLevel();
}

void Vela::pollTiltState()
{
    if (VelaHelper *h = VelaHelper::instance())
        h->pollTiltState();
}

bool Vela::setLocale(const QLocale &locale)
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return true;
    h->locale = locale;
    QLocale::setDefault(locale);
    h->loadTranslations(locale.name());
    // The signal waits for the event loop, by which time the new default locale is set and
    // loadTranslations has returned.
    h->timer_locale.start(0, &h->device);
    return true;
}

QLocale Vela::locale()
{
    VelaHelper *h = VelaHelper::instance();
    return h ? h->locale : QLocale();
}

bool Vela::event(QEvent *e)
{
    VelaHelper *h = VelaHelper::instance();
    if (h && e->type() == h->eventType) {
        e->accept();
        // The cast relies on the type check above: only a VelaEvent may be posted to this object
        // with the helper's event type.
        runCommand(static_cast<VelaEvent *>(e)->command);
        return true;
    }
    return QObject::event(e);
}

void Vela::timerEvent(QTimerEvent *e)
{
    VelaHelper *h = VelaHelper::instance();
    if (h && h->handleTimer(e->timerId())) {
        e->accept();
        return;
    }
    QObject::timerEvent(e);
}

// Returns whether the id was one of the helper's timers. The one-shot timers are stopped before
// their action, so an action that starts its timer again is not undone afterwards.
bool VelaHelper::handleTimer(int id)
{
    if (id == timer_poll.timerId()) {
        timer_poll.stop();
        pollBatteryLevel();
        pollChargerState();
        pollHandsetState();
        pollTiltState();
    } else if (id == timer_locale.timerId()) {
        timer_locale.stop();
        emit device.localeChanged();
    } else if (id == timer_rotate.timerId()) {
        timer_rotate.stop();
        emit device.screenRotated(orientation);
    } else if (id == timer_reset.timerId()) {
        timer_reset.stop();
        emit device.settingsReseted();
    } else if (id == timer_sleep_key.timerId()) {
        timer_sleep_key.stop();
        Vela::runCommand(QStringLiteral("<sleep.deep>"));
    } else if (id == timer_wifi.timerId()) {
        // Not stopped, unlike the others: this poll repeats.
        pollWifiState();
    } else if (id == timer_check_power.timerId()) {
        timer_check_power.stop();
        checkPowerAfterWake();
    } else {
        return false;
    }
    return true;
}
