#ifndef VELAPOWERSTATE_H
#define VELAPOWERSTATE_H

// Process-wide power state, written and read by the power layer and the
// main window. GUI thread only. The flags the command bus, the pollers and
// the keypad driver write are in device/velahooks.h, the values the drivers
// give in drivers/velapowerhooks.h; both are included here.

#include "device/velahooks.h"
#include "drivers/velapowerhooks.h"

// Op mode (suspend between page turns).
extern bool opModeEnabled;        // the user's switch, "setting/op_mode/on"
extern bool opModeAllowed;        // allowed by the screens (enablePM and its pairs)
extern bool batteryWarningBlock;  // a battery warning is running
extern unsigned char wakeup_status; // last wake-up status from the ADC
extern int pm_state;              // 0 operation, 1 screen saver, 2 sleep

extern bool chargerAttached;      // last charger state seen by the op mode manager

// Power saver.
extern bool wifiCheckFree;        // the Wi-Fi radio is off
extern int screenBlockLevel;      // bits: 1 no op mode, 2 no screen saver, 4 power key off
extern bool powerSaverScreenSaver;  // the screen-saver picture is up
extern bool powerSaverSleeping;
extern bool powerSaverPoweringOff;
extern bool checkToPowerOff;      // the power key asks with the three-button prompt
extern int screen_saver_interval; // screen-saver idle time in seconds, 0 when off

// 4 while powering off, else 2 while sleeping, else 1 while the screen
// saver is shown, else 0.
int velaPowerSaverState();

// Waiting times of the power layer, in milliseconds. The device uses the
// defaults; tests shorten them instead of sleeping.
struct VelaPowerTimes
{
    int opMode = 5000;          // op-mode timer after input or waking
    int holdOffRetry = 3000;    // retry while op mode is held off
    int updateRetry = 2980;     // retry while a panel update is pending
    int rollbackRetry = 110;    // retry after a suspend that input overtook
    int sleepSaver = 180000;    // screen-saver picture to sleep
    int prompt = 60000;         // the power prompt closes itself
    int step = 1000;            // one step of the sleep and power-off sequences
    int sleepingGuard = 10000;  // power key and restore ignored after preSleep
    int wifiPowerOff = 4000;    // radio switched off before sleeping
    int screenBusy = 1000;      // power key ignored after the picture went
    int wakeKeyWindow = 4000;   // a wake key within this time reboots instead
    int wakeKeyPoll = 200;      // polling step of that window
    int program = 10000;        // limit for the programs the power layer runs
};
extern VelaPowerTimes velaPowerTimes;

// Puts every flag above back to its start value (tests).
void velaPowerStateReset();

// Plugs the power layer into the hooks of the device services, the drivers
// and the Wi-Fi controller below it; every program that links the power
// layer does this when it starts.
void velaInstallPowerHooks();

#endif
