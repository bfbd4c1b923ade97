#ifndef DEVICETESTSUPPORT_H
#define DEVICETESTSUPPORT_H

// Helpers of the command-bus and poller tests: a record of every Vela
// signal in the order emitted, a reset of the device state between cases,
// and a settings file of the test's own inside its device root.

#include "device/vela.h"
#include "device/velahelper.h"
#include "power/velapowerstate.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>
#include <QSettings>
#include <QStringList>

// "name(args)" for every signal of the Vela object, in order.
class SignalLog : public QObject
{
public:
    QStringList entries;

    SignalLog()
    {
        Vela *d = Vela::device();
        auto b = [](bool on) { return QString(on ? "true" : "false"); };
        connect(d, &Vela::antennaLevelChanged, this, [this](int v) { add("antennaLevelChanged", QString::number(v)); });
        connect(d, &Vela::antennaStateChanged, this, [this, b](bool v) { add("antennaStateChanged", b(v)); });
        connect(d, &Vela::batteryLevelChanged, this, [this](int v) { add("batteryLevelChanged", QString::number(v)); });
        connect(d, &Vela::batteryLavelUsage, this, [this](int v) { add("batteryLavelUsage", QString::number(v)); });
        connect(d, &Vela::batteryWarning, this, [this]() { add("batteryWarning"); });
        connect(d, &Vela::chargerStateChanged, this, [this, b](bool v) { add("chargerStateChanged", b(v)); });
        connect(d, &Vela::usbStateChanged, this, [this, b](bool v) { add("usbStateChanged", b(v)); });
        connect(d, &Vela::usbMountStateChanged, this, [this, b](bool v) { add("usbMountStateChanged", b(v)); });
        connect(d, &Vela::handsetStateChanged, this, [this, b](bool v) { add("handsetStateChanged", b(v)); });
        connect(d, &Vela::tiltStateChanged, this, [this](int v) { add("tiltStateChanged", QString::number(v)); });
        connect(d, &Vela::screenRotated, this, [this](int v) { add("screenRotated", QString::number(v)); });
        connect(d, &Vela::localeChanged, this, [this]() { add("localeChanged"); });
        connect(d, &Vela::settingsReseted, this, [this]() { add("settingsReseted"); });
        connect(d, &Vela::mmcChanged, this, [this, b](bool v) { add("mmcChanged", b(v)); });
        connect(d, &Vela::sleepStateChanged, this, [this, b](bool v) { add("sleepStateChanged", b(v)); });
        connect(d, &Vela::sleepRequested, this, [this, b](bool v) { add("sleepRequested", b(v)); });
        connect(d, &Vela::timeChanged, this, [this]() { add("timeChanged"); });
        connect(d, &Vela::batteryFull, this, [this]() { add("batteryFull"); });
        connect(d, &Vela::opmodeStateChanged, this, [this, b](bool v) { add("opmodeStateChanged", b(v)); });
        connect(d, &Vela::removeableChanged, this,
                [this, b](bool v, const QString &dev) { add("removeableChanged", b(v) + "," + dev); });
        connect(d, &Vela::enterScreenSaver, this, [this]() { add("enterScreenSaver"); });
        connect(d, &Vela::readyUnmountAll, this, [this]() { add("readyUnmountAll"); });
    }

    void clear() { entries.clear(); }

private:
    void add(const char *name, const QString &args = QString())
    {
        entries << QString::fromLatin1(name) + "(" + args + ")";
    }
};

// Every piece of device state the bus and the pollers touch, back to its
// value at start.
inline void resetDeviceState()
{
    VelaHelper *h = VelaHelper::instance();
    h->sleeping = h->mmc_on = h->usb_on = h->charger_on = h->antenna_on = h->handset_on = false;
    h->battery_low = false;
    h->battery = h->antenna_level = h->wifi_lost_count = h->free_internal = h->free_card = h->tilt = 0;
    h->refresh_count = 0;
    h->mmc_device.clear();
    h->battery_time = QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0), Qt::LocalTime);
    h->timer_sleep_key.stop();
    h->timer_check_power.stop();
    isChargeFull = checkPowerPending = false;
    opModeEnabled = opModeAllowed = batteryWarningBlock = sleepKeyPressed = monitorEvent = false;
    wakeup_status = 0;
    inOpMode = pm_state = 0;
    wifiCheckFree = true;
    screenBlockLevel = 0;
    powerSaverScreenSaver = powerSaverSleeping = powerSaverPoweringOff = false;
}

// The settings file of this test program under the root, with the given
// text; the next Vela::settings() reads it.
inline void useSettings(const TestRoot &root, const QByteArray &ini = QByteArray())
{
    VelaHelper *h = VelaHelper::instance();
    delete h->settings;
    h->settings = nullptr;
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    root.writeFile("/home/settings/" + base + ".ini", ini);
}

// Drops the settings object before its root goes away.
inline void dropSettings()
{
    VelaHelper *h = VelaHelper::instance();
    delete h->settings;
    h->settings = nullptr;
}

#endif
