#ifndef VELAPOWERSAVER_H
#define VELAPOWERSAVER_H

#include "drivers/velawindowserver.h"

#include <QBasicTimer>
#include <QObject>

class QWidget;
class VelaScreenSaver;

// The screen saver and everything the device does when left alone or when
// the power key is pressed: screen-saver picture, sleep and power-off
// sequences, the suspend itself, the screen block level.
class VelaPowerSaver : public VelaWindowServer::ScreenSaver, public QObject
{
public:
    explicit VelaPowerSaver(QWidget *mainWindow);
    ~VelaPowerSaver() override;

    void restore() override;
    bool save(int level) override;

    void changeScreen(int kind);
    void enterWhiteScreen();
    void handlePowerButton(bool deep);
    void preSleep();
    void handleSleepLeave();
    void handleChargerState(bool attached);
    void fitScreen(int rot);
    bool isSaverScreenShown() const;
    bool isScreenSaverVisible() const;
    // The picture kind the next sleep or power-off shows (the op mode
    // manager sets 2 before a full sleep).
    void setKind(int kind);
    int pictureKind() const { return kind; }
    // The picture widget.
    VelaScreenSaver *screenSaverWidget() const { return saverWidget; }
    // A sequence step, the restore or the guard after preSleep is under
    // way: op mode waits.
    bool isBusy() const;

    static void sleep(int source);
    static void shutdown();
    static void powerOff();
    static void changeScreenBlockLevel(int level);
    static int screenBlockLevel();
    static void applySettings();
    static void freeWifiCheck();
    static void blockWifiCheck();
    static void setCheckToPoweroffState(bool on);
    static int getPowerSaverState();
    static bool isSleeping();
    static bool isPoweringOff();
    // Seconds of idle time before the screen saver; 0 when it is off.
    static int screenSaverInterval();
    // Forgets a sleep or power-off sequence step (start state; tests).
    static void resetSequence();

protected:
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    static void runPanelTool(const char *mode);
    void showStepPicture(int kind);
    void enterSleepPicture();

    VelaScreenSaver *saverWidget = nullptr;
    QWidget *mainWindow = nullptr;
    QBasicTimer timer_power;
    QBasicTimer timer_sleep;
    QBasicTimer timer_sleeping;
    QBasicTimer timer_restore;
    QBasicTimer timer_sleepSaver;
    QBasicTimer timer_wifiPowerOff;
    QBasicTimer timer_screen_busy;
    int kind = 0;
    bool pictureShown = false;
    int width = 0;
    int height = 0;
    int rotation = 0;
};

#endif
