/*
 * Points the hook tables and listeners of the lower layers at the power manager and the power
 * saver, so that those layers can call upwards through pointers. It runs during static
 * initialisation and therefore only stores addresses.
 */
#include "power/velapowermanager.h"
#include "power/velapowersaver.h"
#include "power/velapowerstate.h"
#include "services/qmusicutil.h"
#include "services/wifi/qsettingwifi.h"

void velaInstallPowerHooks()
{
    velaPowerHooks.saverState = &VelaPowerSaver::getPowerSaverState;
    // Evaluated at each call, not at installation. Unlike isOpModeAllowed, it does not itself test
    // chargerAttached or batteryWarningBlock.
    velaPowerHooks.opModeOn = [] { return velaPowerSaverState() == 0 && opModeAllowed && opModeEnabled; };
    velaPowerHooks.isOpModeAllowed = &VelaPowerManager::isOpModeAllowed;
    velaPowerHooks.updateOpModeAllowed = &VelaPowerManager::updateOpModeAllowed;
    velaPowerHooks.delayOpMode = &VelaPowerManager::delayOpMode;
    velaPowerHooks.disableRtcAlarm = &VelaPowerManager::disableRtcAlarm;
    velaPowerHooks.checkPowerLow = &VelaPowerManager::checkPowerLow;
    velaPowerHooks.sleep = &VelaPowerSaver::sleep;
    velaPowerHooks.pushPM = &VelaPowerManager::pushPM;
    velaPowerHooks.popPM = &VelaPowerManager::popPM;
    velaKeypadHoldOff = &VelaPowerManager::delayOpMode;
    QSettingWifi::radioOffListener = &VelaPowerSaver::freeWifiCheck;
    QSettingWifi::radioOnListener = &VelaPowerSaver::blockWifiCheck;
    QSettingWifi::screenBlockLevelHook = &VelaPowerSaver::changeScreenBlockLevel;
    QMusicUtil::screenBlockLevelHook = &VelaPowerSaver::changeScreenBlockLevel;
}
