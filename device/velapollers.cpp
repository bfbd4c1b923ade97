// Device pollers: battery, charger, headphone, tilt, Wi-Fi link, free
// space, hardware address and the hardware clock.
#include "device/vela.h"
#include "device/velahelper.h"

void VelaHelper::pollBatteryLevel() {}
void VelaHelper::pollFullBattery() {}
void VelaHelper::pollChargerState() {}
void VelaHelper::pollHandsetState() {}
void VelaHelper::pollTiltState() {}
void VelaHelper::pollWifiState() {}
void VelaHelper::pollFreeMemory() {}
void VelaHelper::checkPowerAfterWake() {}

void Vela::updateBatteryLevel(int level)
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return;
    h->battery = level;
    emit h->device.batteryLevelChanged(level);
}

void Vela::applyOrientationSetting() {}
void Vela::saveMacAddress() {}

QDateTime Vela::rtcDateTime()
{
    return QDateTime::currentDateTime();
}

void Vela::setRtcDateTime(const QDateTime &) {}

bool Vela::isRtcValid()
{
    return true;
}

void Vela::setSystemTime(const QDateTime &)
{
    if (VelaHelper *h = VelaHelper::instance())
        emit h->device.timeChanged();
}

void Vela::enterScreenSaverMode()
{
    if (VelaHelper *h = VelaHelper::instance())
        emit h->device.enterScreenSaver();
}
