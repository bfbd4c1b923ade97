// The power saver: the screen-saver picture, the power key with its
// prompt, the sleep and power-off sequences, the suspend to RAM and the
// power-off after the event loop.
#include "power/velapowersaver.h"
#include "device/vela.h"
#include "device/velanode.h"
#include "power/velapowermanager.h"
#include "power/velapowerstate.h"
#include "device/velaprocess.h"
#include "device/velaroot.h"
#include "power/velascreensaver.h"
#include "drivers/velascreen.h"
#include "services/qmusicutil.h"
#include "widgets/qsettingdialogconfirm.h"
#include "services/qsettingclock.h"
#include "services/wifi/qsettingwifi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QThread>
#include <QTimerEvent>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <unistd.h>

namespace {

// "/dev/adc" requests of the power layer.
const unsigned long AdcPowerState = 0x80045302;  // int, preset 2: 2 no charger
const unsigned long AdcWakeMode = 0x40045303;    // 1 op-mode suspend, 0 full sleep
const unsigned long AdcSleepPrepare = 0x40045320;
const unsigned long AdcPowerOff = 0x5305;

const char *const AdcNode = "/dev/adc";
const char *const PowerStateNode = "/sys/power/state";
const char *const PanelTool = "/usr/local/sbin/panelfw";

// 0 before, 1 after the sleep or power-off picture of a sequence.
int pictureStep = 0;

const char *boolText(bool on)
{
    return on ? "true" : "false";
}

void runProgram(const QString &program, const QStringList &args = QStringList())
{
    VelaProcess::run(program, args, velaPowerTimes.program);
}

void runHwclock()
{
    runProgram(QStringLiteral("hwclock"));
}

// Checks for waiting input without blocking. A descriptor of 0 or less stands for a device that is
// not open.
bool readable(int fd)
{
    if (fd <= 0)
        return false;
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

QSettings *settings()
{
    return Vela::settings();
}

bool settingOn(const char *key)
{
    QSettings *s = settings();
    return s && s->value(QLatin1String(key), false).toBool();
}

} // namespace

VelaPowerSaver::VelaPowerSaver(QWidget *w)
    : QObject(nullptr)
    , mainWindow(w)
{
    // The unrotated size, taken once; fitScreen swaps the two when the screen is turned. Without a
    // main window it is 600 by 800.
    width = w ? w->width() : 600;
    height = w ? w->height() : 800;
    // The filter has to sit on the application, because eventFilter holds back timer events meant
    // for other objects.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    // Has no parent widget, so the destructor deletes it.
    saverWidget = new VelaScreenSaver;
    saverWidget->resize(width, height);
    saverWidget->hide();
    VelaWindowServer::setScreenSaver(this);
    applySettings();
    VelaPowerManager::applyScreenSaver();
}

VelaPowerSaver::~VelaPowerSaver()
{
    if (VelaWindowServer::screenSaver() == this)
        VelaWindowServer::setScreenSaver(nullptr);
    delete saverWidget;
    saverWidget = nullptr;
    timer_power.stop();
    timer_sleep.stop();
    timer_sleeping.stop();
    timer_restore.stop();
    timer_sleepSaver.stop();
    timer_wifiPowerOff.stop();
    timer_screen_busy.stop();
}

void VelaPowerSaver::runPanelTool(const char *mode)
{
    runProgram(QString::fromLatin1(PanelTool), {QStringLiteral("3"), QString::fromLatin1(mode)});
}

// While this is true, enterOpMode puts its suspend off. timer_sleepSaver is left out on purpose:
// it only counts the time a picture has been up and is no sequence under way.
bool VelaPowerSaver::isBusy() const
{
    return timer_power.isActive() || timer_sleep.isActive() || timer_sleeping.isActive()
        || timer_restore.isActive() || timer_wifiPowerOff.isActive() || timer_screen_busy.isActive();
}

void VelaPowerSaver::setKind(int k)
{
    kind = k;
}

void VelaPowerSaver::resetSequence()
{
    pictureStep = 0;
}

void VelaPowerSaver::changeScreen(int k)
{
    qDebug("VelaPowerSaver::changeScreen: %d", k);
    // Stays set until the timer_restore step has closed the picture.
    pictureShown = true;
    Vela::setScreenUpdateMode(k == 2 || k == 3 || k == 4 ? 5 : -3, false);
    kind = k;
    saverWidget->setKind(k);
    // Painted once: at once when it is up already, else when it shows. The
    // widget already has the screen's size (fitScreen keeps it so).
    saverWidget->repaint();
    saverWidget->move(0, 0);
    saverWidget->show();
    saverWidget->raise();
}

// Returns false only for a level other than 0; every other path returns true, even when no picture
// is shown because the setting is off, the device sleeps or bit 2 of the block level is set.
bool VelaPowerSaver::save(int level)
{
    qDebug("VelaPowerSaver::save");
    if (powerSaverPoweringOff) {
        qDebug("now is power off time...");
        return true;
    }
    runHwclock();
    if (level != 0)
        return false;
    if (!settingOn("setting/screensaver/on") || powerSaverSleeping || (::screenBlockLevel & 2))
        return true;
    Vela::enterScreenSaverMode();
    changeScreen(1);
    powerSaverScreenSaver = true;
    // Outside op mode this timer leads from the picture to full sleep. In op mode the second wake
    // alarm does that, so the timer must not run as well.
    if (!(::screenBlockLevel & 1) && inOpMode != 1)
        timer_sleepSaver.start(velaPowerTimes.sleepSaver, this);
    return true;
}

// Starts taking the picture down; the rest happens in timerEvent. The zero timer closes the widget
// and clears the flags, and the screen-busy timer makes handlePowerButton ignore keys until the
// panel has had time to redraw.
void VelaPowerSaver::restore()
{
    qDebug("VelaPowerSaver::restore");
    // A sleep sequence under way must not lose its picture. Callers that really end the sleep stop
    // this timer first.
    if (timer_sleeping.isActive()) {
        qDebug("still sleeping...");
        return;
    }
    runHwclock();
    if (inOpMode == 1) {
        if (!saverWidget->isVisible()) {
            powerSaverScreenSaver = false;
            powerSaverSleeping = false;
            return;
        }
        if (pm_state == 1 && (wakeup_status & 2)) {
            // Woken by the alarm while the cover is up: it stays.
            powerSaverScreenSaver = false;
            // With the sleeping mark gone op mode may start again under the picture, which leads
            // to the next alarm and full sleep.
            powerSaverSleeping = false;
            timer_sleepSaver.stop();
            return;
        }
    } else if (!saverWidget->isVisible()) {
        return;
    }
    Vela::setScreenUpdateMode(-2, false);
    Vela::setScreenUpdateMode(-3, true);
    timer_sleepSaver.stop();
    timer_restore.start(0, this);
    timer_screen_busy.start(velaPowerTimes.screenBusy, this);
}

void VelaPowerSaver::showStepPicture(int k)
{
    changeScreen(k);
    VelaScreen_Refresh(-1);
    Vela::flushScreen();
}

// First step of the power-off. Each timer_power tick then goes one step further: the first shows
// the power-off picture, the second leaves the event loop.
void VelaPowerSaver::enterWhiteScreen()
{
    qDebug("enter white screen");
    changeScreen(0);
    qDebug("Vela::flushScreen");
    VelaScreen_Refresh(-1);
    Vela::flushScreen();
    pictureStep = 0;
    // Together with the running timer_power, this makes eventFilter swallow the events of other
    // timers, so nothing else acts during the power-off.
    powerSaverPoweringOff = true;
    timer_power.start(velaPowerTimes.step, this);
}

// Decides between returning to reading, power-off, the op-mode suspend and the full sleep. The
// checks at the top drop a key that comes while the screen or a sequence is busy. With the prompt
// on, the user's choice replaces the argument; callers that must not ask switch the prompt off
// with setCheckToPoweroffState beforehand.
void VelaPowerSaver::handlePowerButton(bool deep)
{
    qDebug("VelaPowerSaver::handlePowerButton: %s", boolText(deep));
    if (timer_screen_busy.isActive()) {
        qDebug("still screen busy...");
        return;
    }
    if (timer_sleeping.isActive()) {
        qDebug("still sleeping...");
        return;
    }
    if (::screenBlockLevel & 4) {
        qDebug("can't enter sleep");
        return;
    }
    if (powerSaverPoweringOff) {
        qDebug("power off");
        return;
    }
    if (inOpMode != 1 && saverWidget->isVisible() && kind == 1) {
        qDebug("restore screenSaver...");
        restore();
        return;
    }
    if (checkToPowerOff) {
        auto *prompt = new QSettingDialogConfirm(mainWindow);
        prompt->initPowerDialog();
        prompt->raise();
        prompt->setTimeout(velaPowerTimes.prompt);
        // exec runs its own event loop, in which the timers go on. Level 7 sets bits 1, 2 and 4,
        // so neither op mode nor the screen-saver picture can start while the prompt is open.
        changeScreenBlockLevel(7);
        prompt->exec();
        changeScreenBlockLevel(0);
        const int choice = prompt->choice();
        delete prompt;
        if (choice == 2) {
            deep = true;
        } else if (choice == 1) {
            deep = false;
        } else {
            // Neither button was chosen, so nothing starts.
            return;
        }
    }
    // Cleared before the sequence starts, so that only events noted from now on cancel the full
    // sleep in sleep.
    monitorEvent = false;
    if (deep) {
        enterWhiteScreen();
    } else if (wifiCheckFree && inOpMode == 1) {
        // An op-mode suspend: no picture, no sequence.
        sleep(0);
        powerSaverSleeping = true;
    } else {
        preSleep();
    }
    // Switching the prompt off lasts for one request that gets this far; the next power key asks
    // again.
    checkToPowerOff = true;
}

// Starts the full sleep: the white screen now, then timer_sleep for the sleep picture and another
// tick for the suspend. If Wi-Fi still blocks, the radio is switched off and timer_sleep repeats
// until timer_wifiPowerOff has lifted the block.
void VelaPowerSaver::preSleep()
{
    qDebug("VelaPowerSaver::preSleep() begin");
    powerSaverSleeping = true;
    Vela::runCommand(QStringLiteral("<sleep.enter>"));
    // While this guard runs, power keys are ignored and restore leaves the picture alone.
    timer_sleeping.start(velaPowerTimes.sleepingGuard, this);
    timer_sleep.start(velaPowerTimes.step, this);
    if (inOpMode == 0) {
        qDebug("enter white screen");
        showStepPicture(0);
        pictureStep = 0;
    }
    if (wifiCheckFree)
        return;
    QSettingWifi::radioOff();
    Vela::runCommand(QStringLiteral("<antenna.off>"));
    if (QSettings *s = settings())
        s->setValue(QStringLiteral("setting/wifi/wifion"), false);
    timer_wifiPowerOff.start(velaPowerTimes.wifiPowerOff, this);
}

void VelaPowerSaver::enterSleepPicture()
{
    if (settingOn("setting/wifi/power_on"))
        QSettingWifi::radioOff();
    closeAudio();
    runPanelTool("3");
    qDebug("enter sleep  screen");
    showStepPicture(2);
    // Makes the next timer_sleep tick suspend and not draw this picture again.
    pictureStep = 1;
}

// The guard timer is stopped first, because restore does nothing while it runs.
void VelaPowerSaver::handleSleepLeave()
{
    qDebug("VelaPowerSaver::handleSleepLeave");
    timer_sleeping.stop();
    restore();
    QSettingClock::syncTimeToRtc();
    // The sleep sequence runs the panel tool only outside op mode, so leaving does the same.
    if (inOpMode != 1)
        runPanelTool("0");
}

void VelaPowerSaver::handleChargerState(bool attached)
{
    qDebug("VelaPowerSaver::handleChargerState: %s", boolText(attached));
    // A charger change ends a running sleep sequence; without stopping the guard, restore would
    // return early.
    if (timer_sleeping.isActive()) {
        timer_sleeping.stop();
        runPanelTool("0");
    }
    restore();
}

void VelaPowerSaver::fitScreen(int rot)
{
    qDebug("fitScreen rot: %d", rot);
    rotation = rot;
    saverWidget->setRotation(rot);
    if (rot != 0)
        saverWidget->resize(height, width);
    else
        saverWidget->resize(width, height);
}

bool VelaPowerSaver::isSaverScreenShown() const
{
    return pictureShown;
}

bool VelaPowerSaver::isScreenSaverVisible() const
{
    return saverWidget && saverWidget->isVisible();
}

// Does the suspend to RAM and returns only after the wake-up, or earlier when waiting input
// cancels it. The order matters: data is synced and the alarm set, the devices are prepared, and
// input is checked last, just before the write, so that a late key can still stop the suspend.
// Every exit has to run closeBoth.
void VelaPowerSaver::sleep(int source)
{
    qDebug("VelaPowerSaver::sleep wakeup source %d", source);
    ::sync();
    // In op mode enterOpMode has already chosen an alarm, which this one would overwrite.
    if (inOpMode == 0)
        VelaPowerManager::setRtcAlarm(1800);

    const QByteArray statePath = QFile::encodeName(VelaRoot::path(QString::fromLatin1(PowerStateNode)));
    // Opened with O_CLOEXEC so that the helper program started below does not inherit the
    // descriptor.
    const int state = ::open(statePath.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (state < 0)
        qWarning("%s: %s", PowerStateNode, std::strerror(errno));
    VelaNode adc(QString::fromLatin1(AdcNode), O_RDONLY);
    if (!adc.isOpen())
        qWarning("%s: %s", AdcNode, std::strerror(adc.error()));
    auto closeBoth = [&] {
        if (state >= 0)
            ::close(state);
        adc.close();
    };

    std::fprintf(stderr, "The phase will enter the sleep\n");
    if (adc.request(AdcWakeMode, inOpMode == 1 ? 1ul : 0ul) < 0)
        qWarning("adc ioctl: %s", std::strerror(adc.error()));
    std::fprintf(stderr, "System enters sleep mode. Zzz...\n");
    runProgram(QStringLiteral("rmmod"), {QStringLiteral("g_file_storage")});
    adc.request(AdcSleepPrepare, 0ul);

    // An event was noted after the sequence began, so the full sleep is undone.
    if (monitorEvent && inOpMode == 0) {
        qDebug("[VelaPowerManager] key event  before entering Sleep Mode. (monitor_event)");
        VelaPowerManager::rollbackFromEnterSleepMode();
        monitorEvent = false;
        pictureStep = 0;
        closeBoth();
        return;
    }
    monitorEvent = false;

    // The pointer input is only detected, not read, so the event loop still receives it after the
    // rollback.
    if (inOpMode == 1 && readable(pointerFd)) {
        closeBoth();
        qDebug("[VelaPowerManager] mouse event  before entering OpMode.");
        VelaPowerManager::rollbackFromEnterOPMode();
        return;
    }

    if (readable(keypadFd)) {
        input_event *records = VelaPowerManager::replayBuffer();
        // Read straight into the manager's replay buffer. Records beyond its capacity stay queued
        // in the device.
        const ssize_t n = ::read(keypadFd, records, sizeof(input_event) * VelaPowerManager::ReplayCapacity);
        const int count = n > 0 ? int(size_t(n) / sizeof(input_event)) : 0;
        VelaPowerManager::setReplayCount(count);
        bool cancel = false;
        for (int i = 0; i < count && !cancel; ++i) {
            const input_event &r = records[i];
            if (inOpMode == 1) {
                // In op mode the press of key 142 and the empty sync record after it do not count
                // as new input, while anything else cancels. A press of 142 with its sync goes on
                // to suspend; the release of 142, with value 0, stops it.
                const bool sleepKeyPress = r.type == EV_KEY && r.code == 142 && r.value == 1;
                const bool emptySync = r.type == EV_SYN && r.code == 0 && r.value == 0;
                cancel = !sleepKeyPress && !emptySync;
            } else {
                // For a full sleep, only a press of key 67 or 242 cancels; releases and other keys
                // do not.
                cancel = r.type == EV_KEY && (r.code == 67 || r.code == 242) && r.value == 1;
            }
        }
        // Whatever was read here is handed back to the keypad driver once
        // the event loop runs again, so no key press is lost.
        if (count > 0)
            VelaPowerManager::scheduleInputReplay();
        if (cancel) {
            closeBoth();
            if (inOpMode == 1) {
                qDebug("[VelaPowerManager] key event  before entering OpMode.");
                VelaPowerManager::rollbackFromEnterOPMode();
            } else {
                qDebug("[VelaPowerManager] key event  before entering Sleep Mode.");
                VelaPowerManager::rollbackFromEnterSleepMode();
            }
            return;
        }
    }

    // The kernel takes the state name without a terminating zero.
    static const char mem[] = "mem";
    bool written = false;
    if (state >= 0) {
        ssize_t n;
        // Linux suspends inside this write, so it returns after the wake-up. A write cut short by
        // a signal is tried again.
        do {
            n = ::write(state, mem, 3);
        } while (n < 0 && errno == EINTR);
        written = n == 3;
    }
    if (!written)
        std::fprintf(stderr, "Sleep failed\n");
    std::fflush(stderr);
    std::fprintf(stderr, "Sleep End\n");
    closeBoth();
}

// Only ends the event loop once the screen has finished; powerOff does the rest afterwards.
void VelaPowerSaver::shutdown()
{
    qDebug("VelaPowerSaver::shutdown");
    VelaScreen_Wait();
    QCoreApplication::exit(-777);
}

// Reboots with a charger attached. Without one, it turns the panel off, watches for a wake key for
// a while and then asks the hardware to switch off.
void VelaPowerSaver::powerOff()
{
    qDebug("VelaPowerSaver::powerOff:%d", Vela::chargerState() ? 1 : 0);
    ::sync();
    VelaScreen_FlushWait();

    bool charger = false;
    {
        VelaNode adc(QString::fromLatin1(AdcNode), O_RDONLY);
        if (!adc.isOpen())
            return;
        qint32 value = 2;
        const bool ok = adc.requestData(AdcPowerState, &value) >= 0;
        // A failed request counts as no charger, the same as the preset value 2.
        charger = ok && value != 2;
        qDebug("VelaPowerSaver::pollChargerState:%d", value != 2 ? 1 : 0);
    }
    if (charger) {
        runProgram(QStringLiteral("reboot"));
        return;
    }

    VelaScreen_PowerOff();
    QElapsedTimer off;
    off.start();
    for (;;) {
        if (VelaPowerManager::isWakeKeyPending()) {
            runProgram(QStringLiteral("reboot"));
            return;
        }
        // Tested after the key, so the key is looked at once even with a window of 0.
        if (off.elapsed() > velaPowerTimes.wakeKeyWindow) {
            VelaNode adc(QString::fromLatin1(AdcNode), O_RDONLY);
            if (adc.request(AdcPowerOff) < 0)
                qDebug("adc power off failed");
            return;
        }
        // At least 1 ms, so that a poll time of 0 does not turn the wait into a busy loop.
        QThread::msleep(qMax(1, velaPowerTimes.wakeKeyPoll));
    }
}

// Playing music raises the level to at least 1, so giving up a block with 0 during playback leaves
// 1 and op mode off. The larger value is taken, the bits are not joined: 4 stays 4 during
// playback.
void VelaPowerSaver::changeScreenBlockLevel(int level)
{
    qDebug("set changeScreenBlockLevel: %d", level);
    if (level == 0)
        applySettings();
    ::screenBlockLevel = qMax(level, QMusicUtil::isPlaying() ? 1 : 0);
    qDebug("return changeScreenBlockLevel: %d", ::screenBlockLevel);
    Vela::runCommand(::screenBlockLevel != 0 ? QStringLiteral("<opmode.off>") : QStringLiteral("<opmode.on>"));
}

int VelaPowerSaver::screenBlockLevel()
{
    return ::screenBlockLevel;
}

void VelaPowerSaver::applySettings()
{
    QSettings *s = settings();
    const bool on = s && s->value(QStringLiteral("setting/screensaver/on"), false).toBool();
    // The setting is in milliseconds and the interval in seconds: 600000 becomes 600. Switched off
    // gives 0, for which enterOpMode uses the battery check.
    screen_saver_interval = on ? s->value(QStringLiteral("setting/screensaver/t_screensaver"), 600000).toInt() / 1000 : 0;
    qDebug("VelaPowerSaver::applySettings");
    runHwclock();
}

void VelaPowerSaver::freeWifiCheck()
{
    qDebug("VelaPowerSaver::freeWifiCheck: ");
    wifiCheckFree = true;
    Vela::runCommand(QStringLiteral("<opmode.on>"));
}

// The block does two things: isOpModeAllowed turns false, and a sleep sequence waits at
// timer_sleep until the block is lifted.
void VelaPowerSaver::blockWifiCheck()
{
    qDebug("VelaPowerSaver::blockWifiCheck: ");
    wifiCheckFree = false;
    Vela::runCommand(QStringLiteral("<opmode.off>"));
}

void VelaPowerSaver::setCheckToPoweroffState(bool on)
{
    qDebug("VelaPowerSaver::setCheckToPoweroffState: %s", boolText(on));
    checkToPowerOff = on;
}

int VelaPowerSaver::getPowerSaverState()
{
    const int state = velaPowerSaverState();
    qDebug("getPowerSaverState: %d", state);
    return state;
}

bool VelaPowerSaver::isSleeping()
{
    return powerSaverSleeping;
}

bool VelaPowerSaver::isPoweringOff()
{
    return powerSaverPoweringOff;
}

int VelaPowerSaver::screenSaverInterval()
{
    return screen_saver_interval;
}

// Drives the sequences step by step. The timers repeat until stopped, so a branch that is done
// stops its timer, and one that needs another step starts it again.
void VelaPowerSaver::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == timer_power.timerId()) {
        qDebug("timer_power update");
        if (pictureStep == 0) {
            if (settingOn("setting/wifi/power_on"))
                QSettingWifi::radioOff();
            closeAudio();
            runPanelTool("3");
            qDebug("enter power off screen");
            showStepPicture(4);
            pictureStep = 1;
            timer_power.start(velaPowerTimes.step, this);
        } else {
            pictureStep = 0;
            shutdown();
            // Stopping it also ends the filtering of other timers in eventFilter.
            timer_power.stop();
        }
    } else if (id == timer_sleep.timerId()) {
        qDebug("timer_sleep update");
        timer_sleep.stop();
        if (!wifiCheckFree) {
            timer_sleep.start(velaPowerTimes.step, this);
        } else if (pictureStep == 0 && inOpMode == 0) {
            enterSleepPicture();
            timer_sleep.start(velaPowerTimes.step, this);
        } else {
            // Reset before the call, since sleep returns only after the wake-up and the next
            // sequence has to begin at its first step.
            pictureStep = 0;
            sleep(0);
        }
    } else if (id == timer_restore.timerId()) {
        qDebug("timer_restore update");
        powerSaverSleeping = false;
        if (opModeEnabled)
            Vela::runCommand(QStringLiteral("<opmode.on>"));
        powerSaverScreenSaver = false;
        pictureShown = false;
        saverWidget->close();
        timer_restore.stop();
        applySettings();
        VelaPowerManager::applyScreenSaver();
    } else if (id == timer_screen_busy.timerId()) {
        qDebug("timer_screen_busy update");
        timer_screen_busy.stop();
        // Back to the reading state, which closes the time in which power keys were ignored.
        pm_state = 0;
    } else if (id == timer_sleepSaver.timerId()) {
        qDebug("timer_sleepSaver update");
        timer_sleepSaver.stop();
        // Kind 2 and the prompt switched off make the power key path go to sleep; with kind 1 it
        // would return to reading.
        kind = 2;
        checkToPowerOff = false;
        Vela::runCommand(QStringLiteral("<sleep>"));
    } else if (id == timer_wifiPowerOff.timerId()) {
        qDebug("timer_wifiPowerOff update");
        timer_wifiPowerOff.stop();
        // After this wait Wi-Fi no longer counts as blocking, so the waiting timer_sleep goes on
        // with the sequence.
        wifiCheckFree = true;
    } else if (id == timer_sleeping.timerId()) {
        qDebug("timer_sleeping update");
        timer_sleeping.stop();
    } else {
        QObject::timerEvent(event);
        return;
    }
    event->accept();
}

// During the power-off only events of timer_power get through among the timer events; other kinds
// of events pass. A timer of the screen saver or of op mode could otherwise change the picture or
// suspend the device half way.
bool VelaPowerSaver::eventFilter(QObject *object, QEvent *event)
{
    if (powerSaverPoweringOff && timer_power.isActive() && event->type() == QEvent::Timer
        && static_cast<QTimerEvent *>(event)->timerId() != timer_power.timerId())
        return true;
    return QObject::eventFilter(object, event);
}
