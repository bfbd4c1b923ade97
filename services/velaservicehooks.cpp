/*
 * Gives the menu widget a callback that switches the Wi-Fi radio off.
 */
#include "services/velaservicehooks.h"
#include "services/wifi/qsettingwifi.h"
#include "widgets/velamenu.h"

void velaInstallServiceHooks()
{
    VelaMenu::wifiRadioOff = [] { QSettingWifi::radioOff(); };
}
