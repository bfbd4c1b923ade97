#ifndef VELAPOWERMANAGER_H
#define VELAPOWERMANAGER_H

#include <QBasicTimer>
#include <QObject>

class VelaPowerSaver;

// Op mode: suspends the device between page turns on the reading screen.
// One instance, made by the main window after the power saver; the static
// operations reach it through the process-wide instance pointer. The
// process-wide flags (opModeAllowed, opModeEnabled, inOpMode, pm_state, ...)
// are in device/velapowerstate.h.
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
    static void setOPModeTimer(int ms);
    static void setRtcAlarm(int secs);
    static void disableRtcAlarm();
    static void rollbackFromEnterOPMode();
    static void rollbackFromEnterSleepMode();
    static void scheduleInputReplay();
    static bool isWakeKeyPending();
    static bool checkPowerLow();

public slots:
    void handleChargeChanged(bool state);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    VelaPowerSaver *saver;
    QBasicTimer opModeTimer;
    QBasicTimer sleepTimer;
    QBasicTimer inputReplayTimer;
    QBasicTimer holdOffTimer;
};

#endif
