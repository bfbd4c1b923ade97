#include "services/wifi/qsettingwifi.h"
#include "device/vela.h"

#include <QSettings>

QSettingWifi::Hook QSettingWifi::radioOffListener = nullptr;

void QSettingWifi::apInit()
{
    QSettings *s = Vela::settings();
    s->setValue(QStringLiteral("setting/wifi/power_on"), false);
    s->setValue(QStringLiteral("setting/wifi/connecting"), QString());
    s->setValue(QStringLiteral("setting/wifi/wifion"), false);
    s->setValue(QStringLiteral("setting/wifi/WebViewExist"), false);
}

void QSettingWifi::radioOn()
{
    Vela::settings()->setValue(QStringLiteral("setting/wifi/power_on"), true);
}

void QSettingWifi::radioOff()
{
    QSettings *s = Vela::settings();
    s->setValue(QStringLiteral("setting/wifi/power_on"), false);
    s->setValue(QStringLiteral("setting/wifi/connecting"), QString());
    qDebug("wifi radio off");
    if (radioOffListener)
        radioOffListener();
}
