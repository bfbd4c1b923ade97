#ifndef VELAHELPER_H
#define VELAHELPER_H

#include "device/vela.h"
#include "device/velakeyfilter.h"

#include <QBasicTimer>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QStringList>
#include <QThread>

class QSettings;
class QTranslator;
class QWidget;

// The private singleton behind every Vela service. It owns the Vela object,
// the device state, the caches, the settings object, the working timers, the
// command-fifo thread and the keyboard filter. GUI thread only, except the
// fifo thread's run().
class VelaHelper : public QThread, public VelaKeyboardFilter
{
public:
    // The singleton, created on first use; null once it was destroyed at exit.
    static VelaHelper *instance();

    bool filter(int unicode, int keycode, int modifiers, bool isPress, bool autoRepeat) override;

    void loadFonts(QSettings *settings);
    void loadFontFallbacks(QSettings *settings);
    void loadTranslations(const QString &locale);

    void setMmcDevice(const QString &device) { mmc_device = device; }
    QString mmcDevice() const { return mmc_device; }

    // Pollers (battery, charger, headphone, tilt, Wi-Fi link, free space).
    void pollBatteryLevel();
    void pollFullBattery();
    void pollChargerState();
    void pollHandsetState();
    void pollTiltState();
    void pollWifiState();
    void parseIwconfig(const QByteArray &output);
    // The free blocks of the storage from the output of df.
    void parseFreeSpace(const QByteArray &output);
    void pollFreeMemory();
    void checkPowerAfterWake();

    // Stops the command-fifo thread and waits for it.
    void stopFifoThread();

    // The settings file's path that Vela::settings uses.
    static QString settingsFilePath();
    // Timer handlers of the Vela object.
    bool handleTimer(int id);

    ~VelaHelper() override;

protected:
    void run() override;

private:
    VelaHelper();
    friend class Vela;
    friend struct VelaHelperAccess;

public:
    Vela device;
    QLocale locale;
    int eventType;
    QList<QTranslator *> translators;
    QStringList resources;
    QString booksFolder, dataFolder, audioFolder, imageFolder, mmcFolder, etcFolder, resFolder,
        mmc1p1Folder;
    QSettings *settings = nullptr;
    QWidget *mainWidget = nullptr;
    bool sleeping = false;
    bool mmc_on = false;
    bool usb_on = false;
    bool charger_on = false;
    bool antenna_on = false;
    bool handset_on = false;
    bool battery_low = false;
    int battery = 0;
    int antenna_level = 0;
    int wifi_lost_count = 0;
    int free_internal = 0;
    int free_card = 0;
    int tilt = 0;
    int screen_width = 0;
    int screen_height = 0;
    int screen_dpi = 0;
    int orientation = 0;
    int update_mode = -2;
    QBasicTimer timer_poll;
    QBasicTimer timer_locale;
    QBasicTimer timer_rotate;
    QBasicTimer timer_reset;
    QBasicTimer timer_sleep_key;
    QBasicTimer timer_wifi;
    QBasicTimer timer_check_power;
    int refresh_count = 0;
    QString mmc_device;
    QDateTime battery_time;

    // The fifo thread's stop request: a pipe whose write end wakes it.
    int stopPipe[2] = {-1, -1};
};

// Process-wide flags of the device services (GUI thread only).
extern bool isChargeFull;
extern bool checkPowerPending;

#endif
