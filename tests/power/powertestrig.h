#ifndef POWERTESTRIG_H
#define POWERTESTRIG_H

// A power layer wired the way the main window wires it, on a device root
// of its own with the nodes and programs the power layer uses, and with
// short waiting times.

#include "device/vela.h"
#include "device/velahelper.h"
#include "power/velapowermanager.h"
#include "power/velapowersaver.h"
#include "power/velapowerstate.h"
#include "power/velascreensaver.h"
#include "drivers/velakeypad.h"
#include "widgets/qsettingdialogconfirm.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSettings>
#include <QWidget>

#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// The hardware clock reads 2012-01-01 12:00:00 (a Sunday).
inline QString rtcAnswer(int year, int mon, int mday, int hour, int min, int sec)
{
    // The fields follow struct rtc_time, seconds first, with the month counted from 0 and the year
    // from 1900. The rig's call with 2012, 0, 1, 12, 0, 0 therefore gives "0 0 12 1 0 112" after
    // the request number.
    return QStringLiteral("80247009 %1 %2 %3 %4 %5 %6 0 0 0")
        .arg(sec).arg(min).arg(hour).arg(mday).arg(mon).arg(year - 1900);
}

inline input_event keyRecord(int type, int code, int value)
{
    input_event e;
    // Clears the time stamp as well, so no byte of the record is left undefined when it is written
    // to a pipe.
    std::memset(&e, 0, sizeof e);
    e.type = quint16(type);
    e.code = quint16(code);
    e.value = value;
    return e;
}

// A pipe standing in for an input device: the read end is what the
// driver's descriptor would be.
class InputPipe
{
public:
    // When pipe() fails both descriptors stay at -1, ok stays false and the destructor has nothing
    // to close.
    InputPipe() { ok = ::pipe(fds) == 0; }
    ~InputPipe()
    {
        // Both ends belong to this object. A driver that is lent readFd() must not close it, or
        // the number would be closed twice.
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    int readFd() const { return fds[0]; }
    bool write(const QList<input_event> &records)
    {
        // Stops at the first record that does not go in whole; the records before it stay in the
        // pipe. The descriptor is blocking, so a full pipe makes this wait.
        for (const input_event &r : records)
            if (::write(fds[1], &r, sizeof r) != ssize_t(sizeof r))
                return false;
        return true;
    }
    bool ok = false;

private:
    int fds[2] = {-1, -1};
};

// The keypad driver on a simulated keypad (a named pipe under the root);
// write() puts records into the pipe as the kernel would.
class SimulatedKeypad
{
public:
    explicit SimulatedKeypad(const TestRoot &root)
    {
        const QByteArray path = QFile::encodeName(root.host("/dev/input/event0"));
        QDir().mkpath(root.host("/dev/input"));
        ::mkfifo(path.constData(), 0600);
        // The driver has to come first: opening a named pipe for writing with O_NONBLOCK fails
        // while nobody has it open for reading, and writer would stay -1.
        handler.reset(new VelaKbdHandler);
        writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~SimulatedKeypad()
    {
        // The driver goes before the write end is closed, so it does not meet an end of file on
        // its way out.
        handler.reset();
        if (writer >= 0)
            ::close(writer);
    }
    // Both sides must be open: the write end held here and the global keypadFd on the driver's
    // side.
    bool isOpen() const { return writer >= 0 && keypadFd >= 0; }
    bool write(const QList<input_event> &records)
    {
        // Unlike InputPipe, the write end is non-blocking, so a full pipe gives false instead of a
        // wait.
        for (const input_event &r : records)
            if (::write(writer, &r, sizeof r) != ssize_t(sizeof r))
                return false;
        return true;
    }

    std::unique_ptr<VelaKbdHandler> handler;
    int writer = -1;
};

// The keys the widgets receive (whichever window is active): the key
// code, negative for a release.
class KeyRecorder : public QObject
{
public:
    // A filter on the application object sees the events of all objects in the main thread before
    // they do. Qt drops it when the recorder is destroyed.
    KeyRecorder() { QCoreApplication::instance()->installEventFilter(this); }
    QList<int> keys;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Qt hands a key to the window object before the widget, so without this test one press
        // would be recorded twice.
        if (!o->isWidgetType())
            return false;
        if (e->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent *>(e)->key();
        else if (e->type() == QEvent::KeyRelease)
            keys << -static_cast<QKeyEvent *>(e)->key();
        // The recorder only listens; returning true would keep the key from its widget.
        return false;
    }
};

class PowerRig
{
public:
    // Without a manager the saver runs alone and the wiring below skips the manager's part. With
    // fast false the waiting times are not shortened.
    explicit PowerRig(bool withManager = true, bool fast = true)
    {
        velaPowerStateReset();
        QSettingDialogConfirm::clearAutoChoice();
        VelaHelper *h = VelaHelper::instance();
        h->timer_check_power.stop();
        h->timer_sleep_key.stop();
        h->sleeping = false;
        h->charger_on = false;
        checkPowerPending = false;
        if (fast) {
            velaPowerTimes.opMode = 30;
            velaPowerTimes.holdOffRetry = 20;
            velaPowerTimes.updateRetry = 20;
            velaPowerTimes.rollbackRetry = 20;
            velaPowerTimes.sleepSaver = 40;
            velaPowerTimes.prompt = 40;
            velaPowerTimes.step = 20;
            velaPowerTimes.sleepingGuard = 60;
            velaPowerTimes.wifiPowerOff = 40;
            velaPowerTimes.screenBusy = 40;
            velaPowerTimes.wakeKeyWindow = 100;
            velaPowerTimes.wakeKeyPoll = 10;
        }
        useSettings(QByteArray());
        root.addNode("/dev/rtc0", {rtcAnswer(2012, 0, 1, 12, 0, 0), "4028700f 0", "7001 0", "7002 0"});
        root.addNode("/dev/adc", {"80045302 2", "8004530a 0", "40045303 0", "40045320 0", "5305 0",
                                  "80045315 3 3900", "80045317 15"});
        root.addNode("/dev/audio_cmd", {"7 0", "6 0"});
        root.writeFile("/sys/power/state", QByteArray());
        for (const char *p : {"/usr/local/sbin/panelfw", "/sbin/reboot", "/sbin/hwclock", "/sbin/rmmod"})
            root.addProgram(QString::fromLatin1(p));
        main.resize(600, 800);
        h->mainWidget = &main;
        h->screen_width = h->screen_height = 0;
        saver.reset(new VelaPowerSaver(&main));
        // The manager is given a plain pointer to the saver, so the saver is created before it and
        // destroyed after it.
        if (withManager)
            manager.reset(new VelaPowerManager(saver.get()));
        // What the main window does with the device's sleep signals.
        QObject::connect(Vela::device(), &Vela::sleepRequested, &wiring,
                         [this](bool deep) { saver->handlePowerButton(deep); });
        // Only the end of a sleep is passed on: the saver handles it first, then the manager, if
        // there is one, leaves op mode.
        QObject::connect(Vela::device(), &Vela::sleepStateChanged, &wiring, [this](bool entering) {
            if (entering)
                return;
            saver->handleSleepLeave();
            if (manager)
                manager->leaveOPMode();
        });
    }

    ~PowerRig()
    {
        // The connected functions use saver and manager, so they are cut off before both pointers
        // become null.
        QObject::disconnect(Vela::device(), nullptr, &wiring, nullptr);
        manager.reset();
        saver.reset();
        VelaHelper *h = VelaHelper::instance();
        h->mainWidget = nullptr;
        h->screen_width = h->screen_height = 0;
        h->timer_check_power.stop();
        checkPowerPending = false;
        keypadFd = -1;
        pointerFd = -1;
        QSettingDialogConfirm::clearAutoChoice();
        // QSettings writes its pending changes when destroyed. That has to happen here, while the
        // root directory, a member, still exists.
        delete h->settings;
        h->settings = nullptr;
        velaPowerStateReset();
    }

    void useSettings(const QByteArray &ini)
    {
        VelaHelper *h = VelaHelper::instance();
        delete h->settings;
        // The old object is deleted before the new file is written; its pending changes would
        // otherwise land on top of the new contents. The null pointer keeps the deleted object
        // from being used.
        h->settings = nullptr;
        const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
        root.writeFile("/home/settings/" + base + ".ini", ini);
    }

    void setting(const QString &key, const QVariant &value) { Vela::settings()->setValue(key, value); }

    // Conditions under which op mode may start on the reading screen.
    void allowOpMode()
    {
        opModeEnabled = true;
        VelaPowerManager::enablePM();
    }

    QByteArray powerState() const { return root.readFile("/sys/power/state"); }
    QStringList programs() const { return root.programLog(); }
    // A program ran with these arguments ("name args").
    bool ran(const QString &line) const
    {
        // The whole line has to match apart from spaces at the ends, so a program run with further
        // arguments does not count.
        for (const QString &l : programs())
            if (l.trimmed() == line)
                return true;
        return false;
    }
    QStringList rtcLog() const { return root.nodeLog("/dev/rtc0"); }
    QStringList adcLog() const { return root.nodeLog("/dev/adc"); }
    // The alarm requests ("0x4028700f ...") logged so far.
    QStringList alarms() const
    {
        QStringList out;
        for (const QString &l : rtcLog())
            if (l.startsWith("0x4028700f"))
                out << l;
        return out;
    }
    void clearLogs()
    {
        // Only the three logs are emptied. The text in the power state file stays until something
        // writes to it.
        root.writeFile("/var/log/programs.log", QByteArray());
        root.writeFile("/dev/rtc0.log", QByteArray());
        root.writeFile("/dev/adc.log", QByteArray());
    }

    // Members are destroyed from the last to the first, so the root outlives the window and the
    // power objects.
    TestRoot root;
    QWidget main;
    QObject wiring;
    std::unique_ptr<VelaPowerSaver> saver;
    std::unique_ptr<VelaPowerManager> manager;
};

#endif
