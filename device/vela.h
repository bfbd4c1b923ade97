#ifndef VELA_H
#define VELA_H

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>

class QBasicTimer;
class QSettings;
class QWidget;

// The process-wide face of the device: one QObject whose signals announce
// every change of device state, and the static services every screen calls.
// All services reach the private VelaHelper singleton, created on first use.
class Vela : public QObject
{
    Q_OBJECT
    friend class VelaHelper;

public:
    // Keys the reading screens take as page turns.
    enum { QKEY_PAGEUP = Qt::Key_PageUp, QKEY_PAGEDOWN = Qt::Key_PageDown };

    static Vela *device();

    // Start-up and services.
    static void init();
    static void start(QWidget *mainWidget);

    // Settings file and folders.
    static QSettings *settings();
    static bool resetSettings();
    // Writes the settings' pending changes now. The lock the settings file
    // is written under is waited for at most the settings lock limit (a
    // lock left by a program that is gone is taken over within a second);
    // false, with a logged error, when another program holds it all that
    // time or the file cannot be written. The settings' own deferred writes
    // take the same way, and try again a limit later when the lock is held.
    static bool syncSettings();
    // The settings lock limit, 10 s; tests shorten it.
    static void setSettingsLockLimit(int ms);
    static QString findPath(const QString &list, const QString &name, const QString &fallback);
    static QString booksPath();
    static QString dataPath();
    static QString audioPath();
    static QString imagePath();
    static QString mmcPath();
    static QString etcPath();
    static QString resPath();
    static QString mmc1p1Path();

    // Fonts and languages.
    static void reloadFontFallbacks();
    static bool setLocale(const QLocale &locale);
    static QLocale locale();

    // Command bus.
    static void postCommand(const QString &command);
    static void runCommand(const QString &command);

    // Screen metrics and orientation.
    static int screenWidth();
    static int screenHeight();
    static int screenDpi();
    static int orientation();
    static void setOrientation(int rot);
    static void applyOrientationSetting();
    static void pollTiltState();

    // Screen updates.
    static void setScreenUpdateMode(int mode, bool once = true);
    static int screenUpdateMode();
    static void refreshScreen(int ghostControl = -1);
    static void flushScreen();

    // Device state.
    static int batteryLevel();
    static int antennaLevel();
    static bool antennaState();
    static bool handsetState();
    static bool chargerState();
    static bool usbState();
    static bool mmcState();
    static bool sleepState();
    static int tiltState();
    static QString mmcDevice();
    // While the storage is handed to a USB host, "<mmc.on>" still finds and
    // reports the card but does not mount it here.
    static void setStorageExported(bool exported);
    static bool storageExported();
    static int cardFreeSpace();
    static int internalFreeSpace();
    static void updateFreeSpace();
    static void setAntennaLevel(int level);
    static void setBatteryUsage(int value);
    static void updateBatteryLevel(int level);
    static void resetTiltForOpMode();
    static QBasicTimer *lowPowerCheckTimer();
    static void pollBattery();
    static void saveMacAddress();

    // Hardware clock and system time.
    static QDateTime rtcDateTime();
    static void setRtcDateTime(const QDateTime &dt);
    static bool isRtcValid();
    static void setSystemTime(const QDateTime &dt);
    static void enterScreenSaverMode();

signals:
    void antennaLevelChanged(int level);
    void antennaStateChanged(bool on);
    void batteryLevelChanged(int level);
    void batteryLavelUsage(int level);
    void batteryWarning();
    void chargerStateChanged(bool on);
    void usbStateChanged(bool on);
    void usbMountStateChanged(bool on);
    void handsetStateChanged(bool on);
    void tiltStateChanged(int rot);
    void screenRotated(int rot);
    void localeChanged();
    void settingsReseted();
    void mmcChanged(bool on);
    void sleepStateChanged(bool on);
    void sleepRequested(bool deep);
    void timeChanged();
    void batteryFull();
    void opmodeStateChanged(bool on);
    void removeableChanged(bool on, QString device);
    void enterScreenSaver();
    void readyUnmountAll();

protected:
    bool event(QEvent *e) override;
    void timerEvent(QTimerEvent *e) override;

private:
    Vela() = default;
};

// Message level of the log (see velaMessageHandler); changed by VELA_DEBUG at
// start and by the debug command tokens.
void velaSetMessageLevel(int level);
int velaMessageLevel();
// Whether a debug message would be written anywhere: false only while the
// program's own handler is installed at a level that drops it. Code that
// builds many debug lines asks first, so they cost nothing when dropped.
bool velaDebugEnabled();
void velaMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);
// Installs velaMessageHandler as the program's message handler.
void velaInstallMessageHandler();

#endif
