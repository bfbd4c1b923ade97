#ifndef VELAPOWERSTATE_H
#define VELAPOWERSTATE_H

// Process-wide power state, written and read by the command bus, the
// pollers, the keypad driver, the power layer and the main window. GUI
// thread only.

// Op mode (suspend between page turns).
extern bool opModeEnabled;        // the user's switch, "setting/op_mode/on"
extern bool opModeAllowed;        // allowed by the screens (enablePM and its pairs)
extern bool batteryWarningBlock;  // a battery warning is running
extern bool sleepKeyPressed;      // a short sleep-key press posted "<sleep>"
extern bool monitorEvent;         // the keypad saw code 67 released
extern unsigned char wakeup_status; // last wake-up status from the ADC
extern int inOpMode;              // 1 while an op-mode suspend is under way
extern int pm_state;              // 0 operation, 1 screen saver, 2 sleep

// Power saver.
extern bool wifiCheckFree;        // the Wi-Fi radio is off
extern int screenBlockLevel;      // bits: 1 no op mode, 2 no screen saver, 4 power key off
extern bool powerSaverScreenSaver;  // the screen-saver picture is up
extern bool powerSaverSleeping;
extern bool powerSaverPoweringOff;

// 4 while powering off, else 2 while sleeping, else 1 while the screen
// saver is shown, else 0.
int velaPowerSaverState();

// Driver values the power layer reads: the screen driver's pending update,
// and the input descriptors.
extern bool (*velaScreenUpdatePending)();
extern int keypadFd;
extern int pointerFd;

// Re-arms the op mode manager's timer after every panel update request;
// the power layer installs it.
extern void (*velaOpModeRearm)(int ms);

#endif
