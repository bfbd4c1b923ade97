#ifndef VELAHOOKS_H
#define VELAHOOKS_H

// The device services are the ground floor: they include nothing of the
// drivers or the power layer above them. What they need from those layers
// goes through the hooks below, which the upper layers install when the
// program starts. While a hook is unset, a call does nothing and answers as
// a device in normal use without a power layer would.

// Installed by the drivers: turns the screen (0, 1, 2 or 3 quarter turns).
extern void (*velaSetTransformation)(int rot);

// Installed by the drivers: the panel's update mode, a full refresh and a
// flush of the pending updates (Vela::setScreenUpdateMode, refreshScreen
// and flushScreen go through them).
struct VelaScreenHooks
{
    int (*setUpdateMode)(int mode, int once) = nullptr;
    void (*refresh)(int ghostControl) = nullptr;
    void (*flush)() = nullptr;
};
extern VelaScreenHooks velaScreenHooks;

// Installed by the power layer.
struct VelaPowerHooks
{
    int (*saverState)() = nullptr;           // 0 in normal use, else screen saver, sleep or power off
    bool (*opModeOn)() = nullptr;            // op mode allowed and switched on, in normal use
    bool (*isOpModeAllowed)() = nullptr;
    bool (*updateOpModeAllowed)() = nullptr;
    void (*delayOpMode)(int ms) = nullptr;
    void (*disableRtcAlarm)() = nullptr;
    bool (*checkPowerLow)() = nullptr;       // the last wake-up was the battery alarm
    void (*sleep)(int source) = nullptr;
    void (*pushPM)() = nullptr;              // hold op mode off (nests)
    void (*popPM)() = nullptr;               // release the newest hold
};
extern VelaPowerHooks velaPowerHooks;

namespace VelaPowerHook {
inline int saverState() { return velaPowerHooks.saverState ? velaPowerHooks.saverState() : 0; }
inline bool opModeOn() { return velaPowerHooks.opModeOn && velaPowerHooks.opModeOn(); }
inline bool isOpModeAllowed() { return velaPowerHooks.isOpModeAllowed && velaPowerHooks.isOpModeAllowed(); }
inline bool updateOpModeAllowed() { return velaPowerHooks.updateOpModeAllowed && velaPowerHooks.updateOpModeAllowed(); }
inline void delayOpMode(int ms) { if (velaPowerHooks.delayOpMode) velaPowerHooks.delayOpMode(ms); }
inline void disableRtcAlarm() { if (velaPowerHooks.disableRtcAlarm) velaPowerHooks.disableRtcAlarm(); }
inline bool checkPowerLow() { return velaPowerHooks.checkPowerLow && velaPowerHooks.checkPowerLow(); }
inline void sleep(int source) { if (velaPowerHooks.sleep) velaPowerHooks.sleep(source); }
inline void pushPM() { if (velaPowerHooks.pushPM) velaPowerHooks.pushPM(); }
inline void popPM() { if (velaPowerHooks.popPM) velaPowerHooks.popPM(); }
}

// Power state that the command bus, the pollers and the keypad driver write
// and the power layer reads (the rest of it is in power/velapowerstate.h).
// GUI thread only.
extern bool sleepKeyPressed;      // a short sleep-key press posted "<sleep>"
extern bool monitorEvent;         // the keypad saw code 67 released
extern int inOpMode;              // 1 while an op-mode suspend is under way

#endif
