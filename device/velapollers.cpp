// Device pollers: battery level and voltage, full charge, charger and USB
// cable, headphone, tilt sensor, the wake-up status and the battery check
// after a timed wake-up.
#include "device/vela.h"
#include "device/velaadc.h"
#include "device/velahelper.h"
#include "device/velahooks.h"
#include "device/velanode.h"

#include <QSettings>

#include <cstring>
#include <fcntl.h>

namespace {

const int batteryPollSeconds = 60;         // at most one reading per minute of clock time
const quint32 normalThreshold = 3550;      // mV
const quint32 raisedThreshold = 3600;      // mV, with Wi-Fi powered or op mode allowed
const qint32 wakeCheckThreshold = 3550;    // mV: at or above, a timed wake-up goes back to sleep

QString orientationSetting(const char *fallback)
{
    QSettings *s = Vela::settings();
    return s ? s->value(QStringLiteral("setting/orientation"), QLatin1String(fallback)).toString()
             : QLatin1String(fallback);
}

bool wifiPowerOn()
{
    QSettings *s = Vela::settings();
    return s && s->value(QStringLiteral("setting/wifi/power_on"), false).toBool();
}

} // namespace

void VelaHelper::pollBatteryLevel()
{
    const QDateTime now = Vela::rtcDateTime();
    if (now.isValid()) {
        // One reading per minute of hardware-clock time. A clock that went
        // back (reset after losing its date) does not stop the polls.
        if (now >= battery_time && now.addSecs(-batteryPollSeconds) < battery_time)
            return;
        battery_time = now;
        qDebug("poll_battery_date_time = \"%s\"", qPrintable(now.toString()));
    }
    // Without a readable clock every poll reads the battery.

    qDebug("VelaHelper::pollBatteryLevel");
    VelaNode adc(QLatin1String(VelaAdc::node()), O_RDONLY);
    if (!adc.isOpen())
        return;
    qint32 reading[2] = {0, 0};   // level, millivolts
    qint32 usage = 0;
    if (adc.request(VelaAdc::BatteryLevel, reading, sizeof reading) < 0
        || adc.requestData(VelaAdc::BatteryUsage, &usage) < 0) {
        qDebug("VelaHelper::pollChargerState Fail");
        return;
    }
    if (!battery_low) {
        Vela::updateBatteryLevel(reading[0]);
        Vela::setBatteryUsage(usage);
    }
    qDebug("---------------batteryValue=%d", reading[1]);

    quint32 threshold;
    const char *warning;
    if (wifiPowerOn()) {
        threshold = raisedThreshold;
        warning = "VelaHelper::pollBatterh ADC_POWER_VOLTAGE_WITH_WIFI Fail";
    } else if (VelaPowerHook::isOpModeAllowed()) {
        threshold = raisedThreshold;
        warning = "VelaHelper::pollBattery ADC_POWER_VOLTAGE_WITHOPMODE Fail";
    } else {
        threshold = normalThreshold;
        warning = "VelaHelper::pollBattery ADC_POWER_VOLTAGE_NORMAL Fail";
    }
    if (quint32(reading[1]) < threshold) {
        qDebug("%s", warning);
        battery_low = true;
        battery = 0;
        emit device.batteryWarning();
    }
}

void Vela::updateBatteryLevel(int level)
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return;
    qDebug("updateBatteryLevel self->battery=%d,level=%d,isChargeFull=%d", h->battery, level, int(isChargeFull));
    if (level != 4)
        isChargeFull = false;
    if (level != h->battery || (level == 4 && !isChargeFull)) {
        h->battery = level;
        emit h->device.batteryLevelChanged(level);
    }
    if (level != 4 || isChargeFull)
        return;
    VelaNode adc(QLatin1String(VelaAdc::node()), O_RDONLY);
    if (!adc.isOpen())
        return;
    qint32 full = 0;
    if (adc.requestData(VelaAdc::BatteryFull, &full) == 0 && full == 1) {
        qDebug("updateBatteryLevel::pollFullBattery: %d", full);
        isChargeFull = true;
        emit h->device.batteryFull();
    }
}

void VelaHelper::pollFullBattery()
{
    VelaNode adc(QLatin1String(VelaAdc::node()), O_RDONLY);
    if (!adc.isOpen())
        return;
    qint32 full = 0;
    if (adc.requestData(VelaAdc::BatteryFull, &full) < 0)
        full = 0;
    qDebug("VelaHelper::pollFullBattery: %d", full);
    if (full == 1)
        emit device.batteryFull();
}

void VelaHelper::pollChargerState()
{
    qDebug("VelaHelper::pollChargerState");
    VelaNode adc(QLatin1String(VelaAdc::node()), O_RDONLY);
    if (!adc.isOpen())
        return;
    qint32 power = 2;
    const bool read = adc.requestData(VelaAdc::PowerState, &power) == 0;
    adc.close();
    if (!read)
        return;
    const bool charger = power != 2;
    if (charger != charger_on) {
        charger_on = charger;
        emit device.chargerStateChanged(charger);
        if (charger)
            pollFullBattery();
    }
    const bool usb = power == 0;
    if (usb != usb_on) {
        usb_on = usb;
        emit device.usbStateChanged(usb);
    }
}

void VelaHelper::pollHandsetState()
{
    qDebug("VelaHelper::pollHandsetState");
    VelaNode audio(QLatin1String(VelaAdc::audioNode()), O_RDONLY);
    if (!audio.isOpen())
        return;
    const int r = audio.request(VelaAdc::HeadphoneState);
    audio.close();
    if (r < 0)
        return;   // a failed request tells nothing
    const bool handset = r != 0;
    if (handset != handset_on) {
        handset_on = handset;
        emit device.handsetStateChanged(handset);
    }
}

void VelaHelper::pollTiltState()
{
    qDebug("VelaHelper::pollTiltState");
    const QString orientation = orientationSetting("portrait");
    if (orientation == QLatin1String("auto")) {
        VelaNode sensor(QLatin1String(VelaAdc::tiltNode()), O_RDONLY);
        if (!sensor.isOpen())
            return;
        const int angle = sensor.request(VelaAdc::TiltAngle);
        sensor.close();
        tilt = (angle == 0 || angle == 180) ? 0 : 1;
        qDebug("State:%d", tilt);
        emit device.tiltStateChanged(tilt);
    } else if (orientation == QLatin1String("portrait")) {
        tilt = 0;
        emit device.tiltStateChanged(0);
    } else {
        tilt = 1;
        emit device.tiltStateChanged(1);
    }
}

void Vela::applyOrientationSetting()
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return;
    const QString orientation = orientationSetting("auto");
    qDebug("self->tilt = %d", h->tilt);
    if (orientation == QLatin1String("auto")) {
        emit h->device.tiltStateChanged(h->tilt);
    } else if (orientation == QLatin1String("portrait")) {
        h->tilt = 0;
        emit h->device.tiltStateChanged(0);
    } else {
        h->tilt = 1;
        emit h->device.tiltStateChanged(1);
    }
}

// The battery check 3000 ms after a timed wake-up: a good battery goes back
// to sleep; a low one, or one that cannot be read, wakes the device up for
// good, so that it never stays awake behind the sleep picture.
void VelaHelper::checkPowerAfterWake()
{
    qDebug("VelaHelper::pollBatteryLevel");
    ++refresh_count;
    qDebug("self->refresh_count = %d", refresh_count);
    if (refresh_count > 5) {
        Vela::refreshScreen();
        refresh_count = 0;
    }

    qint32 reading[2] = {0, 0};   // level, millivolts
    VelaNode adc(QLatin1String(VelaAdc::node()), O_RDONLY);
    const bool read = adc.isOpen() && adc.request(VelaAdc::BatteryLevel, reading, sizeof reading) == 0;
    adc.close();
    if (!read)
        qDebug("VelaHelper::pollChargerState Fail");

    if (read && reading[1] >= wakeCheckThreshold) {
        qDebug("VelaHelper::pollBattery timer_check_power good, sleep");
        monitorEvent = false;
        checkPowerPending = false;
        VelaPowerHook::sleep(1);
        return;
    }
    qDebug("VelaHelper::pollBattery timer_check_power Fail");
    checkPowerPending = false;
    emit device.sleepStateChanged(false);
}
