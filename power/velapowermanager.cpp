// Op mode: decides when the device suspends between page turns, arms the
// hardware clock's wake alarm for the screen saver and the full sleep,
// undoes a suspend that input overtook and brings the power state back
// when the device wakes.
#include "power/velapowermanager.h"
#include "device/vela.h"
#include "device/velaadc.h"
#include "device/velanode.h"
#include "power/velapowersaver.h"
#include "power/velapowerstate.h"
#include "drivers/velakeypad.h"
#include "drivers/velascreen.h"
#include "drivers/velawindowserver.h"

#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QSettings>
#include <QStack>
#include <QTimerEvent>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/rtc.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Set by the constructor and cleared by the destructor. The static functions that start a timer
// test it first, so before construction and after destruction they do nothing.
VelaPowerManager *managerInstance = nullptr;

// Process-wide state of op mode that only this file uses.
bool savedFlag = false;            // remembered by suspendPM for resumePM
int suspendDepth = 0;              // suspendPM calls not yet resumed
QStack<bool> &flagStack()          // pushPM / popPM
{
    static QStack<bool> stack;
    return stack;
}
bool lastAllowed = false;          // the previous result of updateOpModeAllowed
bool batteryCheckAlarmSet = false; // the wake alarm is the 1800 s battery check
bool rollbackFlag = false;         // a rollback ran while enterOpMode suspended
timeval lastActivity = {0, 0};
input_event replayRecords[VelaPowerManager::ReplayCapacity];
int replayRecordCount = 0;

// The screen-saver picture shown in op mode leads to full sleep after this
// many seconds; the alarm is set 5 s early.
const int ScreenSaverToSleepSecs = 180;
const int BatteryCheckSecs = 1800;

const char *const RtcNode = "/dev/rtc0";

void warnErrno(const char *prefix, int error)
{
    qWarning("%s: %s", prefix, std::strerror(error));
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // January and February count as the last months of the year before, which puts the leap day at
    // the very end of the counted year.
    y -= m <= 2;
    // Rounds down for negative years too. An era is 400 years, or 146097 days, after which the
    // calendar repeats.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Day of the year counted from 1 March: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5
    // = 306. Adding -3 wraps in unsigned arithmetic, but the sum comes out right.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves day 0 to 1970-01-01. That date has y = 1969, era 4, yoe 369 and doy 306, so doe
    // is 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + qint64(doe) - 719468;
}

// The date of a day count since 1970-01-01.
void civilFromDays(qint64 z, qint64 &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out before dividing by 365. For doe 135080 this is (135080 - 92 + 3 - 0)
    // / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March, the inverse of the formula in daysFromCivil. Day 306 gives mp 10,
    // which becomes month 1, day 1, and the year is then raised by one because January belongs to
    // the next calendar year.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool isLeap(qint64 y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The clock's fields are usable calendar values.
bool plausible(const rtc_time &t)
{
    // The month has to be checked before it indexes monthDays below. Second 60 is let through for
    // a leap second.
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_hour < 0 || t.tm_hour > 23
        || t.tm_min < 0 || t.tm_min > 59 || t.tm_sec < 0 || t.tm_sec > 60 || t.tm_year < 0)
        return false;
    static const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const qint64 year = qint64(t.tm_year) + 1900;
    const int days = monthDays[t.tm_mon] + (t.tm_mon == 1 && isLeap(year) ? 1 : 0);
    return t.tm_mday <= days;
}

// Takes the clock's fields as they stand, without any time zone. The fields must have passed
// plausible; tm_mon counts from 0 while daysFromCivil wants 1 to 12.
qint64 secondsOf(const rtc_time &t)
{
    const qint64 days = daysFromCivil(qint64(t.tm_year) + 1900, unsigned(t.tm_mon + 1), unsigned(t.tm_mday));
    return days * 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

rtc_time timeOf(qint64 secs)
{
    rtc_time t;
    std::memset(&t, 0, sizeof t);
    qint64 days = secs / 86400;
    qint64 rest = secs % 86400;
    // Division rounds towards zero, so a time before 1970 leaves a negative rest. For -1 second,
    // day 0 and rest -1 become day -1 and rest 86399, which is 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    qint64 y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    t.tm_sec = int(rest % 60);
    t.tm_min = int(rest / 60 % 60);
    t.tm_hour = int(rest / 3600);
    t.tm_mday = int(d);
    t.tm_mon = int(m) - 1;
    t.tm_year = int(y - 1900);
    // 1970-01-01 was a Thursday.
    t.tm_wday = int(((days % 7) + 7 + 4) % 7);
    t.tm_yday = int(days - daysFromCivil(y, 1, 1));
    t.tm_isdst = 0;
    return t;
}

} // namespace

VelaPowerManager::VelaPowerManager(VelaPowerSaver *s)
    : QObject(nullptr)
    , saver(s)
{
    qDebug("VelaPowerManager::getInstance");
    // Installed on the application, the filter sees the events of the objects in the main thread,
    // so input to any window there counts as activity.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    if (Vela *device = Vela::device())
        connect(device, &Vela::chargerStateChanged, this, &VelaPowerManager::handleChargeChanged);
    managerInstance = this;
    velaOpModeRearm = &VelaPowerManager::setOPModeTimer;
    Vela::runCommand(QStringLiteral("<opmode.off>"));
    // setRtcAlarm refuses a clock whose fields are not a real date, so an invalid clock is given a
    // starting date here.
    if (!Vela::isRtcValid())
        Vela::setRtcDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)));
}

VelaPowerManager::~VelaPowerManager()
{
    if (managerInstance == this) {
        managerInstance = nullptr;
        // The pointer is cleared only if it still leads here, so a function that someone else has
        // put there survives.
        if (velaOpModeRearm == &VelaPowerManager::setOPModeTimer)
            velaOpModeRearm = nullptr;
    }
    opModeTimer.stop();
    sleepTimer.stop();
    inputReplayTimer.stop();
    holdOffTimer.stop();
}

VelaPowerManager *VelaPowerManager::instance()
{
    return managerInstance;
}

void VelaPowerManager::noteActivity()
{
    gettimeofday(&lastActivity, nullptr);
}

void VelaPowerManager::handleChargeChanged(bool state)
{
    chargerAttached = state;
    Vela::runCommand(state ? QStringLiteral("<opmode.off>") : QStringLiteral("<opmode.on>"));
}

// Every condition must hold at once. Of the block level, bits 1 and 4 keep op mode off; bit 2 is
// not looked at here, it only stops the picture in VelaPowerSaver::save.
bool VelaPowerManager::isOpModeAllowed()
{
    return opModeAllowed && !chargerAttached && wifiCheckFree && !powerSaverPoweringOff
        && !powerSaverSleeping && !(::screenBlockLevel & 1) && !(::screenBlockLevel & 4)
        && !batteryWarningBlock && opModeEnabled;
}

bool VelaPowerManager::updateOpModeAllowed()
{
    const bool allowed = isOpModeAllowed();
    // Acts only when the answer changes, so frequent calls do not start the screen saver's
    // interval afresh each time.
    if (allowed != lastAllowed) {
        lastAllowed = allowed;
        applyScreenSaver();
    }
    return allowed;
}

// While op mode is allowed the window server's own screen saver stays off, because leaveOPMode
// brings up the picture after a wake alarm. Otherwise the interval comes from the settings in
// milliseconds, with 0 for switched off.
void VelaPowerManager::applyScreenSaver()
{
    if (lastAllowed) {
        VelaWindowServer::setScreenSaverInterval(0);
        qDebug("[VelaPowerManager] QT ScreenSaver DISABLE");
        return;
    }
    int t = 0;
    if (QSettings *s = Vela::settings()) {
        if (s->value(QStringLiteral("setting/screensaver/on"), false).toBool())
            t = s->value(QStringLiteral("setting/screensaver/t_screensaver"), 600000).toInt();
    }
    // Switching the screen saver on only starts its interval: activating
    // it here would show the picture at once, after every restore again.
    if (t == 0)
        VelaWindowServer::screenSaverActivate(false);
    VelaWindowServer::setScreenSaverInterval(t);
    qDebug("[VelaPowerManager] QT ScreenSaver ENABLE");
}

// Writes the flag directly and leaves the remembered values alone: a resumePM or popPM that comes
// later still puts back what its partner saved.
void VelaPowerManager::enablePM()
{
    qDebug("[VelaPowerManager] enablePM");
    opModeAllowed = true;
    Vela::runCommand(QStringLiteral("<opmode.on>"));
}

void VelaPowerManager::disablePM()
{
    qDebug("[VelaPowerManager] disablePM");
    opModeAllowed = false;
    Vela::runCommand(QStringLiteral("<opmode.off>"));
}

// Suspends nest: the flag is remembered by the first holder and given back
// when the last one resumes, so holders that overlap never leave op mode
// off for good. A resume without a suspend gives back the remembered flag.
void VelaPowerManager::suspendPM()
{
    if (suspendDepth++ == 0)
        savedFlag = opModeAllowed;
    opModeAllowed = false;
    Vela::runCommand(QStringLiteral("<opmode.off>"));
}

// With the flag on, holder A suspends (depth 1, true remembered), then holder B (depth 2, nothing
// remembered). The first resume leaves depth 1 and op mode off; the second reaches 0 and gives
// back true.
void VelaPowerManager::resumePM()
{
    if (suspendDepth > 0 && --suspendDepth > 0)
        return;   // another holder still keeps op mode off
    opModeAllowed = savedFlag;
    if (opModeAllowed)
        Vela::runCommand(QStringLiteral("<opmode.on>"));
}

// Unlike suspendPM, each call keeps its own copy of the flag, so pushes and pops have to be paired
// in last-in, first-out order.
void VelaPowerManager::pushPM()
{
    flagStack().push(opModeAllowed);
    opModeAllowed = false;
    Vela::runCommand(QStringLiteral("<opmode.off>"));
}

void VelaPowerManager::popPM()
{
    // A pop on an empty stack leaves the flag as it is.
    if (!flagStack().isEmpty())
        opModeAllowed = flagStack().pop();
    if (opModeAllowed)
        Vela::runCommand(QStringLiteral("<opmode.on>"));
}

void VelaPowerManager::setOpModeEnabled(bool on)
{
    opModeEnabled = on;
    if (QSettings *s = Vela::settings())
        s->setValue(QStringLiteral("setting/op_mode/on"), on);
}

// Starting a running QBasicTimer restarts it, so the latest call decides: 5001 ms followed at once
// by 1000 ms ends after about 1000 ms.
void VelaPowerManager::delayOpMode(int ms)
{
    if (managerInstance)
        managerInstance->holdOffTimer.start(ms, managerInstance);
}

bool VelaPowerManager::isOpModeHeldOff()
{
    if (!managerInstance)
        return false;
    QBasicTimer *lowPower = Vela::lowPowerCheckTimer();
    return managerInstance->holdOffTimer.isActive() || (lowPower && lowPower->isActive());
}

void VelaPowerManager::setOPModeTimer(int ms)
{
    if (managerInstance)
        managerInstance->opModeTimer.start(ms, managerInstance);
}

void VelaPowerManager::scheduleInputReplay()
{
    // A delay of 0 runs the replay from the event loop, after the suspend code that filled the
    // buffer has returned.
    if (managerInstance)
        managerInstance->inputReplayTimer.start(0, managerInstance);
}

input_event *VelaPowerManager::replayBuffer()
{
    return replayRecords;
}

int VelaPowerManager::replayCount()
{
    return replayRecordCount;
}

void VelaPowerManager::setReplayCount(int count)
{
    // Kept within 0 to ReplayCapacity, because replayInput copies this many records into an array
    // of that size.
    replayRecordCount = qBound(0, count, int(ReplayCapacity));
}

bool VelaPowerManager::batteryCheckAlarm()
{
    return batteryCheckAlarmSet;
}

// Tries to suspend, or arms opModeTimer for another try. timerEvent stops that timer before
// calling, so each early return has to start it again or op mode would wait for the next input.
// The suspend itself happens inside the sleep command; what follows the command runs after the
// wake-up or after a rollback.
void VelaPowerManager::enterOpMode()
{
    Vela::pollBattery();

    QBasicTimer *lowPower = Vela::lowPowerCheckTimer();
    if (holdOffTimer.isActive() || (lowPower && lowPower->isActive())) {
        opModeTimer.start(velaPowerTimes.holdOffRetry, this);
        return;
    }
    if (velaScreenUpdatePending && velaScreenUpdatePending()) {
        opModeTimer.start(velaPowerTimes.updateRetry, this);
        return;
    }
    // Only this refusal also counts as activity, so the logged idle time starts again from here.
    if (!isOpModeAllowed() || (saver && saver->isBusy())) {
        opModeTimer.start(velaPowerTimes.opMode, this);
        noteActivity();
        return;
    }

    qDebug("[VelaPowerManager] enterOpMode begin");
    // Has to be set before the sleep command: VelaPowerSaver::sleep reads it to choose the wake
    // mode and to decide which input cancels the suspend.
    inOpMode = 1;
    timeval now;
    gettimeofday(&now, nullptr);
    const double idle = double(now.tv_sec - lastActivity.tv_sec) + double(now.tv_usec - lastActivity.tv_usec) * 1e-6;
    qDebug("[VelaPowerManager]  ***** opmode interval time  = %.2g *****", idle);
    qDebug("[VelaPowerManager] screen_saver_interval = %d", screen_saver_interval);

    // From the reading state, an interval of 600 s sets the alarm at 595 s; without a screen saver
    // the 1800 s battery check is used. With the picture already up (pm_state 1) it is 180 - 5 =
    // 175 s, after which full sleep follows. An interval of 5 s or less sets no alarm, since
    // setRtcAlarm ignores values that are not positive.
    if (screen_saver_interval != 0 && pm_state == 0) {
        setRtcAlarm(screen_saver_interval - 5);
    } else if (screen_saver_interval == 0 && pm_state == 0) {
        setRtcAlarm(BatteryCheckSecs);
        batteryCheckAlarmSet = true;
    } else if (pm_state == 1 && !(::screenBlockLevel & 1)) {
        setRtcAlarm(ScreenSaverToSleepSecs - 5);
    }

    // The power key path suspends at once, without the prompt or a picture.
    VelaPowerSaver::setCheckToPoweroffState(false);
    Vela::runCommand(QStringLiteral("<sleep>"));

    // Input overtook the suspend. handlePowerButton marks the device as sleeping after sleep
    // returns, even when it was rolled back, so the mark is taken away here; left set, it would
    // keep isOpModeAllowed false.
    if (rollbackFlag) {
        rollbackFlag = false;
        opModeTimer.start(velaPowerTimes.rollbackRetry, this);
        powerSaverSleeping = false;
        return;
    }
    qDebug("[VelaPowerManager] enterOpMode end");
    // The alarm has served this suspend. Its interrupt goes off so that it cannot fire while the
    // device is in use.
    disableRtcAlarm();
}

// Moves pm_state on after a wake-up: 0 is reading, 1 the screen-saver picture, 2 full sleep. A
// wake by the alarm goes one state further, except after a battery check; any other wake goes back
// to 0. Bit 2 of wakeup_status, filled by checkPowerLow, tells the alarm from other causes.
void VelaPowerManager::leaveOPMode()
{
    qDebug("[VelaPowerManager] leaveOPMode begin");
    if (inOpMode == 0) {
        sleepKeyPressed = false;
        return;
    }
    sleepKeyPressed = false;
    qDebug("[VelaPowerManager] pm_state = %d, wakeup_status = %d", pm_state, int(wakeup_status));

    const bool byAlarm = (wakeup_status & 2) != 0;
    // The battery check leaves pm_state at 0 and only redraws, so the next round again starts from
    // reading.
    if (pm_state == 0 && byAlarm && batteryCheckAlarmSet) {
        VelaScreen_Refresh(-1);
        Vela::flushScreen();
        qDebug("[VelaPowerManager] OP wakes up for poll battery");
    } else if (pm_state == 0 && byAlarm) {
        pm_state = 1;
        qDebug("[VelaPowerManager] Enter screen saver");
        if (saver)
            saver->save(0);
    } else if (pm_state == 1 && byAlarm && !(::screenBlockLevel & 1)) {
        pm_state = 2;
        // Cleared before the sleep starts, so that the power key path takes the full sequence with
        // its pictures and not the short op-mode suspend. The zero timer starts it from the event
        // loop.
        inOpMode = 0;
        qDebug("[VelaPowerManager] Enter sleep mode");
        opModeTimer.stop();
        sleepTimer.start(0, this);
        return;
    } else if (pm_state == 1 && byAlarm) {
        // The screen saver stays; something asks to stay awake.
    } else {
        pm_state = 0;
    }

    // Cleared only after the branches above have used it to tell the battery check from the
    // screen-saver alarm.
    batteryCheckAlarmSet = false;
    inOpMode = 0;
    opModeTimer.start(velaPowerTimes.opMode, this);
    noteActivity();
    qDebug("[VelaPowerManager] leaveOPMode end");
}

// Watches input without consuming it. A key release or a mouse press restarts the idle time, and
// while the picture is up it also returns to reading, unless the sleep key was the one pressed. In
// op mode the picture is not taken down here.
bool VelaPowerManager::eventFilter(QObject *object, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyRelease || type == QEvent::MouseButtonPress) {
        opModeTimer.start(velaPowerTimes.opMode, this);
        noteActivity();
        if (pm_state == 1 && !sleepKeyPressed) {
            pm_state = 0;
            if (inOpMode == 0 && saver)
                saver->restore();
        }
    }
    return QObject::eventFilter(object, event);
}

void VelaPowerManager::timerEvent(QTimerEvent *event)
{
    // A stopped QBasicTimer has id 0, which no running timer has, so the comparisons cannot match
    // a stopped one.
    const int id = event->timerId();
    if (id == holdOffTimer.timerId()) {
        holdOffTimer.stop();
    } else if (id == opModeTimer.timerId()) {
        event->accept();
        // A QBasicTimer repeats until stopped. It is stopped before enterOpMode, which may start
        // it again with another delay.
        opModeTimer.stop();
        enterOpMode();
    } else if (id == sleepTimer.timerId()) {
        sleepTimer.stop();
        VelaPowerSaver::setCheckToPoweroffState(false);
        if (saver)
            saver->setKind(2);
        Vela::runCommand(QStringLiteral("<sleep>"));
        opModeTimer.start(velaPowerTimes.opMode, this);
        noteActivity();
    } else if (id == inputReplayTimer.timerId()) {
        inputReplayTimer.stop();
        replayInput();
    } else {
        QObject::timerEvent(event);
    }
}

void VelaPowerManager::replayInput()
{
    // Taken out first: a replayed key may lead to another suspend that
    // fills the buffer again.
    const int count = replayRecordCount;
    input_event records[ReplayCapacity];
    std::memcpy(records, replayRecords, sizeof(input_event) * size_t(count));
    replayRecordCount = 0;
    for (int i = 0; i < count; ++i) {
        const input_event &r = records[i];
        qDebug("InputEvent type=%d, code=%d, value=%d", int(r.type), int(r.code), int(r.value));
        // Without a handler the records are logged and dropped. With one, only key and switch
        // records are passed on, not the sync records between them.
        if (!keypadHandler)
            continue;
        if (r.type == EV_KEY)
            keypadHandler->processKeyEvent(r);
        else if (r.type == EV_SW)
            keypadHandler->processSwitchEvent(r);
    }
}

// Called from VelaPowerSaver::sleep while enterOpMode still waits for its sleep command. The flag
// tells enterOpMode to arm a retry and not treat the return as a wake-up.
void VelaPowerManager::rollbackFromEnterOPMode()
{
    disableRtcAlarm();
    rollbackFlag = true;
    batteryCheckAlarmSet = false;
    inOpMode = 0;
    qDebug("[VelaPowerManager] rollbackFromEnterOPMode ");
}

void VelaPowerManager::rollbackFromEnterSleepMode()
{
    if (!managerInstance || !managerInstance->saver)
        return;
    disableRtcAlarm();
    // Must come before restore: it stops the sleeping timer, and restore returns early while that
    // timer runs.
    managerInstance->saver->handleSleepLeave();
    powerSaverSleeping = false;
    managerInstance->saver->restore();
    qDebug("[VelaPowerManager] rollbackFromEnterSleepMode ");
}

// Sets the alarm the given number of seconds from the clock's present time and turns its interrupt
// on. Any failure to read a valid time leaves without a new alarm.
void VelaPowerManager::setRtcAlarm(int secs)
{
    if (secs <= 0)
        return;
    VelaNode rtc(QString::fromLatin1(RtcNode), O_WRONLY);
    if (!rtc.isOpen()) {
        warnErrno(RtcNode, rtc.error());
        // No clock, no time to set the alarm from.
        return;
    }
    rtc_time now;
    std::memset(&now, 0, sizeof now);
    if (rtc.requestData(RTC_RD_TIME, &now) < 0) {
        warnErrno("ioctl - read the clock", rtc.error());
        return;
    }
    qDebug("[VelaPowerManager] read rtc %d/%d/%d  %d:%d:%d", now.tm_year, now.tm_mon, now.tm_mday,
           now.tm_hour, now.tm_min, now.tm_sec);
    if (!plausible(now)) {
        qWarning("[VelaPowerManager] the clock holds no valid time, no alarm set");
        return;
    }
    const qint64 t = secondsOf(now);
    qDebug("[VelaPowerManager] t_secs= %d, secs = %d", int(t), secs);
    // Adding in seconds takes care of midnight, month ends and leap years: 23:50:00 plus 1800 s
    // becomes 00:20:00 on the next day.
    const qint64 due = t + secs;
    qDebug("[VelaPowerManager] t_secs= %d", int(due));

    rtc_wkalrm alarm;
    std::memset(&alarm, 0, sizeof alarm);
    alarm.enabled = 1;
    alarm.pending = 0;
    alarm.time = timeOf(due);
    qDebug("[VelaPowerManager] set rtc %d/%d/%d  %d:%d:%d", alarm.time.tm_year, alarm.time.tm_mon,
           alarm.time.tm_mday, alarm.time.tm_hour, alarm.time.tm_min, alarm.time.tm_sec);
    if (rtc.requestData(RTC_WKALM_SET, &alarm) < 0)
        warnErrno("ioctl - set the alarm", rtc.error());
    // Switched on after the new time is written, so the interrupt is not enabled on the previous
    // alarm time.
    if (rtc.request(RTC_AIE_ON) < 0)
        warnErrno("ioctl - enable alarm interrupts", rtc.error());
}

// Turns off only the interrupt; the alarm time in the clock stays.
void VelaPowerManager::disableRtcAlarm()
{
    VelaNode rtc(QString::fromLatin1(RtcNode), O_WRONLY);
    if (!rtc.isOpen()) {
        warnErrno(RtcNode, rtc.error());
        return;
    }
    if (rtc.request(RTC_AIE_OFF) < 0)
        warnErrno("ioctl - diable alarm interrupts", rtc.error());
}

// Looks for a fresh press of one of the two wake keys without waiting: the poll has a timeout of
// 0, and the read follows only when data is there. Records read here are consumed and do not go
// into the replay buffer.
bool VelaPowerManager::isWakeKeyPending()
{
    if (keypadFd <= 0)
        return false;
    pollfd p = {keypadFd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
        return false;
    input_event records[ReplayCapacity];
    const ssize_t n = ::read(keypadFd, records, sizeof records);
    if (n <= 0)
        return false;
    const int count = int(size_t(n) / sizeof(input_event));
    for (int i = 0; i < count; ++i) {
        if ((records[i].code == 241 || records[i].code == 242) && records[i].value == 1)
            return true;
    }
    return false;
}

// The wake-up status. The driver fills a 32-bit value: it is read into one,
// never into a single byte.
bool VelaPowerManager::checkPowerLow()
{
    // Starts at 0 and returns to 0 when the request fails, so a failure counts as a wake by
    // neither alarm nor battery.
    quint32 status = 0;
    VelaNode adc(QLatin1String(VelaAdc::node()), O_RDONLY);
    if (!adc.isOpen()) {
        qWarning("/dev/adc: %s", std::strerror(adc.error()));
    } else if (adc.requestData(VelaAdc::WakeStatus, &status) < 0) {
        qWarning("ioctl - fd_adc: %s", std::strerror(adc.error()));
        status = 0;
    }
    adc.close();
    // Only the low byte is kept for leaveOPMode; the battery test below uses the full value.
    wakeup_status = static_cast<unsigned char>(status & 0xff);
    if (status & VelaAdc::WakeByBatteryAlarm) {
        qDebug("[VelaPowerManager] checkPowerLow wakeup_status = %d", int(status));
        return true;
    }
    qDebug("[VelaPowerManager] checkPowerLow not wakeup_status = %d", int(status));
    return false;
}

// Puts the process-wide flags, the nested suspends and the replay count back to their starting
// values. It leaves managerInstance and running timers alone.
void velaPowerStateReset()
{
    opModeEnabled = false;
    opModeAllowed = false;
    batteryWarningBlock = false;
    sleepKeyPressed = false;
    monitorEvent = false;
    wakeup_status = 0;
    inOpMode = 0;
    pm_state = 0;
    chargerAttached = false;
    wifiCheckFree = true;
    ::screenBlockLevel = 0;
    powerSaverScreenSaver = false;
    powerSaverSleeping = false;
    powerSaverPoweringOff = false;
    checkToPowerOff = true;
    screen_saver_interval = 600;
    velaPowerTimes = VelaPowerTimes();
    savedFlag = false;
    flagStack().clear();
    lastAllowed = false;
    batteryCheckAlarmSet = false;
    rollbackFlag = false;
    replayRecordCount = 0;
    VelaPowerSaver::resetSequence();
}
