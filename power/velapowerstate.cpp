/*
 * Holds the flags and times the power layer shares, and reduces three of the flags to one state
 * number.
 */
#include "power/velapowerstate.h"

bool opModeEnabled = false;
bool opModeAllowed = false;
bool batteryWarningBlock = false;
unsigned char wakeup_status = 0;
int pm_state = 0;

bool chargerAttached = false;

bool wifiCheckFree = true;
int screenBlockLevel = 0;
bool powerSaverScreenSaver = false;
bool powerSaverSleeping = false;
bool powerSaverPoweringOff = false;
bool checkToPowerOff = true;
int screen_saver_interval = 600;

VelaPowerTimes velaPowerTimes;

int velaPowerSaverState()
{
    // Power-off is tested first, so with all three flags set the result is 4.
    if (powerSaverPoweringOff)
        return 4;
    if (powerSaverSleeping)
        return 2;
    if (powerSaverScreenSaver)
        return 1;
    return 0;
}
