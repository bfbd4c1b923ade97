#ifndef VELAPOWERMANAGER_H
#define VELAPOWERMANAGER_H

#include <QBasicTimer>
#include <QObject>

class VelaPowerSaver;
struct input_event;

// Op mode: suspends the device between page turns on the reading screen.
// One instance, made by the main window after the power saver; the static
// operations reach it through the process-wide instance pointer. The
// process-wide flags (opModeAllowed, opModeEnabled, inOpMode, pm_state, ...)
// are in power/velapowerstate.h.
class VelaPowerManager : public QObject
{
    Q_OBJECT

public:
    explicit VelaPowerManager(VelaPowerSaver *saver);
    ~VelaPowerManager() override;

    static VelaPowerManager *instance();

    void enterOpMode();
    void leaveOPMode();

    static bool isOpModeAllowed();
    static bool updateOpModeAllowed();
    static void applyScreenSaver();
    static void enablePM();
    static void disablePM();
    static void suspendPM();
    static void resumePM();
    static void pushPM();
    static void popPM();
    static void setOpModeEnabled(bool on);
    static void delayOpMode(int ms);
    // A hold-off (after a command or a key) or the low-power check still
    // keeps op mode from starting.
    static bool isOpModeHeldOff();
    static void setOPModeTimer(int ms);
    static void setRtcAlarm(int secs);
    static void disableRtcAlarm();
    static void rollbackFromEnterOPMode();
    static void rollbackFromEnterSleepMode();
    static void scheduleInputReplay();
    static bool isWakeKeyPending();
    static bool checkPowerLow();

    // The keypad records read just before a suspend, kept for the replay
    // (at most ReplayCapacity). The power saver's suspend step fills it.
    enum { ReplayCapacity = 32 };
    static input_event *replayBuffer();
    static int replayCount();
    static void setReplayCount(int count);

    // The wake alarm armed by enterOpMode is the battery check, not the
    // screen-saver alarm.
    static bool batteryCheckAlarm();

public slots:
    void handleChargeChanged(bool state);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void noteActivity();
    void replayInput();

    VelaPowerSaver *saver;
    QBasicTimer opModeTimer;
    QBasicTimer sleepTimer;
    QBasicTimer inputReplayTimer;
    QBasicTimer holdOffTimer;
};

#endif
