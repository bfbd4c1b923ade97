// Op mode: when it may start, the wake alarm each suspend arms, the
// suspend after the idle time, input that overtakes a suspend, and what
// waking does.
#include "drivers/velawindowserver.h"
#include "powertestrig.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

// Tests VelaPowerManager against a simulated device. PowerRig offers device nodes that answer and
// log requests, and a state file where "mem" shows that a suspend was asked for. A typical test
// makes op mode allowed, waits until the hold-off has passed, calls enterOpMode() and reads the
// state file and the logs; some then play the wake-up with the sleep.leave command. Many tests
// also write the power layer's globals directly, so the order of these writes matters. In
// pm_state, 0 is normal operation, 1 the screen-saver cover and 2 sleep.
class TestPowerManager : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests and first calls the slot of the same name plus
    // _data, if there is one, to fill the table. Rename both together, or the test loses its rows.
    void opModeConditions_data();
    void opModeConditions();
    void windowServerSaverFollowsOpMode();
    void chargerSwitchesOpMode();
    void flagPairs();

    void deviceTimes_data();
    void deviceTimes();
    void alarmOfEachSuspend_data();
    void alarmOfEachSuspend();
    void alarmDates_data();
    void alarmDates();
    void noAlarmFromUnreadableClock_data();
    void noAlarmFromUnreadableClock();

    void suspendAfterIdleTime();
    void holdOffAndPendingUpdateWait();
    void keyDuringSuspendIsReplayed();
    void sleepKeyAloneDoesNotCancel();
    void penDuringSuspendCancels();

    void wakeUps_data();
    void wakeUps();
    void inputRemovesOpModeScreenSaver();
    void wakeKeyPending_data();
    void wakeKeyPending();
};

// ---------------------------------------------------------------- conditions

void TestPowerManager::opModeConditions_data()
{
    // The column names must match the QFETCH names in opModeConditions(), and so must the types.
    // An empty change leaves the rig as allowOpMode() set it.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("reading, setting on, no charger, radio off") << "" << true;
    QTest::newRow("not the reading screen") << "screen" << false;
    QTest::newRow("setting off") << "setting" << false;
    QTest::newRow("charger attached") << "charger" << false;
    QTest::newRow("radio on") << "radio" << false;
    QTest::newRow("battery warning") << "warning" << false;
    QTest::newRow("block level 1 (music)") << "level1" << false;
    // A block level of 2 alone does not stop op mode, while 3 does, because 3 also contains the 1
    // that stands for music.
    QTest::newRow("block level 2 (no picture only)") << "level2" << true;
    QTest::newRow("block level 3") << "level3" << false;
    QTest::newRow("block level 7") << "level7" << false;
    QTest::newRow("block level 4") << "level4" << false;
    QTest::newRow("sleeping") << "sleeping" << false;
    QTest::newRow("powering off") << "poweroff" << false;
}

// Starts from a state where op mode is allowed and changes one condition per row, so a refusal can
// only come from that condition.
void TestPowerManager::opModeConditions()
{
    QFETCH(QString, change);
    QFETCH(bool, allowed);
    PowerRig rig;
    rig.allowOpMode();
    // Without this check a row that expects a refusal would also pass if the rig had never allowed
    // op mode.
    QVERIFY(VelaPowerManager::isOpModeAllowed());
    if (change == "screen")
        VelaPowerManager::disablePM();
    else if (change == "setting")
        VelaPowerManager::setOpModeEnabled(false);
    else if (change == "charger")
        rig.manager->handleChargeChanged(true);
    else if (change == "radio")
        VelaPowerSaver::blockWifiCheck();
    else if (change == "warning")
        batteryWarningBlock = true;
    else if (change.startsWith("level"))
        screenBlockLevel = change.mid(5).toInt();
    else if (change == "sleeping")
        powerSaverSleeping = true;
    else if (change == "poweroff")
        powerSaverPoweringOff = true;
    // The plain query and the updating call have to agree. Asking the query first shows that the
    // change counts even before anybody calls the update.
    QCOMPARE(VelaPowerManager::isOpModeAllowed(), allowed);
    QCOMPARE(VelaPowerManager::updateOpModeAllowed(), allowed);
    if (change == "setting")
        QCOMPARE(Vela::settings()->value("setting/op_mode/on").toBool(), false);
}

// Follows one interval through four states: op mode not yet allowed, allowed, disabled again, and
// the setting off. The list is empty whenever the window server must not start a screen saver by
// itself.
void TestPowerManager::windowServerSaverFollowsOpMode()
{
    PowerRig rig;
    // The settings alone change nothing here; applyScreenSaver() passes them on. The interval is
    // in milliseconds, so 300000 is five minutes.
    rig.setting("setting/screensaver/on", true);
    rig.setting("setting/screensaver/t_screensaver", 300000);
    VelaPowerManager::applyScreenSaver();
    QCOMPARE(VelaWindowServer::screenSaverIntervals(), QList<int>{300000});
    // Op mode allowed: the screen saver comes from the wake alarm only.
    rig.allowOpMode();
    QVERIFY(VelaWindowServer::screenSaverIntervals().isEmpty());
    // Leaving op mode must bring the interval back without another applyScreenSaver(), or the
    // reader would have no screen saver on other screens.
    VelaPowerManager::disablePM();
    QCOMPARE(VelaWindowServer::screenSaverIntervals(), QList<int>{300000});
    rig.setting("setting/screensaver/on", false);
    VelaPowerManager::applyScreenSaver();
    QVERIFY(VelaWindowServer::screenSaverIntervals().isEmpty());
}

// Sends the charger signal through the device object instead of calling the manager, so the
// connection between the two is tested as well.
void TestPowerManager::chargerSwitchesOpMode()
{
    PowerRig rig;
    rig.allowOpMode();
    QSignalSpy opmode(Vela::device(), &Vela::opmodeStateChanged);
    emit Vela::device()->chargerStateChanged(true);
    QVERIFY(!VelaPowerManager::isOpModeAllowed());
    // takeLast() also removes the entry, so the announcement for the charger's removal further
    // down cannot be mistaken for this one.
    QCOMPARE(opmode.takeLast().at(0).toBool(), false);
    emit Vela::device()->chargerStateChanged(false);
    QVERIFY(VelaPowerManager::isOpModeAllowed());
    QCOMPARE(opmode.takeLast().at(0).toBool(), true);
}

// Checks the two ways to switch op mode off for a while. pushPM() and popPM() keep the flags on a
// stack, last in, first out. suspendPM() and resumePM() remember a single flag and count their
// holders. The flag is written by hand between the calls, so a value seen afterwards must come
// from the restore.
void TestPowerManager::flagPairs()
{
    PowerRig rig;
    opModeAllowed = true;
    // The three pushes store true, true, false. The pops therefore give back false, then true,
    // then true.
    VelaPowerManager::pushPM();                 // true kept
    QVERIFY(!opModeAllowed);
    opModeAllowed = true;
    VelaPowerManager::pushPM();                 // true kept
    opModeAllowed = false;
    VelaPowerManager::pushPM();                 // false kept
    VelaPowerManager::popPM();
    QVERIFY(!opModeAllowed);
    VelaPowerManager::popPM();
    QVERIFY(opModeAllowed);
    // Cleared by hand, since the flag is already true and the last pop could otherwise do nothing
    // unnoticed.
    opModeAllowed = false;
    VelaPowerManager::popPM();
    QVERIFY(opModeAllowed);
    // An empty stack leaves the flag as it is and still announces it.
    QSignalSpy opmode(Vela::device(), &Vela::opmodeStateChanged);
    // Op mode is switched on here, ahead of the pop whose announcement is counted below.
    opModeEnabled = true;
    VelaPowerManager::popPM();
    QVERIFY(opModeAllowed);
    QCOMPARE(opmode.count(), 1);

    VelaPowerManager::suspendPM();
    QVERIFY(!opModeAllowed);
    VelaPowerManager::resumePM();
    QVERIFY(opModeAllowed);
    // The reverse case: false is remembered, true is written in between, and the resume must still
    // give back false.
    opModeAllowed = false;
    VelaPowerManager::suspendPM();
    opModeAllowed = true;
    VelaPowerManager::resumePM();
    QVERIFY(!opModeAllowed);

    // Holders that overlap: op mode comes back when the last one resumes,
    // as it was before the first.
    opModeAllowed = true;
    // The second suspend finds the flag already cleared. If it stored that value, the last resume
    // would leave op mode off for good.
    VelaPowerManager::suspendPM();
    VelaPowerManager::suspendPM();
    VelaPowerManager::resumePM();
    QVERIFY(!opModeAllowed);
    VelaPowerManager::resumePM();
    QVERIFY(opModeAllowed);
    // A resume without a suspend gives back the remembered flag.
    opModeAllowed = false;
    VelaPowerManager::resumePM();
    QVERIFY(opModeAllowed);
}

// ---------------------------------------------------------------- alarms

// The tests run the power layer with short times; these are the device's.
void TestPowerManager::deviceTimes_data()
{
    // A newly built VelaPowerTimes holds the default values in milliseconds, untouched by the
    // short times the tests run with.
    const VelaPowerTimes device;
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("op mode after input or waking") << device.opMode << 5000;
    QTest::newRow("retry while held off") << device.holdOffRetry << 3000;
    QTest::newRow("retry while an update is pending") << device.updateRetry << 2980;
    QTest::newRow("retry after a rollback") << device.rollbackRetry << 110;
    QTest::newRow("cover to sleep") << device.sleepSaver << 180000;
    QTest::newRow("power prompt closes") << device.prompt << 60000;
    QTest::newRow("sequence step") << device.step << 1000;
    QTest::newRow("guard after the sleep picture") << device.sleepingGuard << 10000;
    QTest::newRow("radio off before sleeping") << device.wifiPowerOff << 4000;
    QTest::newRow("power key after the picture went") << device.screenBusy << 1000;
    QTest::newRow("wake-key window") << device.wakeKeyWindow << 4000;
    QTest::newRow("wake-key poll") << device.wakeKeyPoll << 200;
}

// Guards the defaults against an accidental edit: the other tests run with changed times and would
// not notice one.
void TestPowerManager::deviceTimes()
{
    QFETCH(int, value);
    QFETCH(int, expected);
    QCOMPARE(value, expected);
}

// The alarm text is the request, an enable flag of 1, then second, minute, hour, day, month, year,
// weekday, day of the year and daylight saving. Months count from 0 and years from 1900. The alarm
// comes 5 s before the time is up: 600 s becomes 595 s, which is 12:09:55, written as 55 9 12.
void TestPowerManager::alarmOfEachSuspend_data()
{
    QTest::addColumn<int>("interval");      // screen-saver interval, s
    QTest::addColumn<int>("pmState");
    QTest::addColumn<QString>("alarm");     // the alarm request, or empty
    QTest::addColumn<bool>("batteryCheck");
    // The clock reads 2012-01-01 12:00:00, a Sunday.
    QTest::newRow("screen saver in 600 s") << 600 << 0 << "0x4028700f 1 55 9 12 1 0 112 0 0 0" << false;
    // With no screen saver to wait for, the device wakes after 1800 s, at 12:30:00, and the alarm
    // is marked as a battery check.
    QTest::newRow("no screen saver: battery check") << 0 << 0 << "0x4028700f 1 0 30 12 1 0 112 0 0 0" << true;
    // With the cover up, the time to full sleep counts and not the screen-saver interval: 180 s
    // less 5 s gives 175 s, so 12:02:55.
    QTest::newRow("cover shown: sleep in 175 s") << 600 << 1 << "0x4028700f 1 55 2 12 1 0 112 0 0 0" << false;
    // 5 s less the 5 s lead leaves 0, and no alarm is set for 0 s. The suspend itself still takes
    // place.
    QTest::newRow("interval of 5 s: none") << 5 << 0 << "" << false;
    QTest::newRow("asleep: none") << 600 << 2 << "" << false;
}

// Calls enterOpMode() directly rather than waiting for the op-mode time, so exactly one suspend is
// looked at.
void TestPowerManager::alarmOfEachSuspend()
{
    QFETCH(int, interval);
    QFETCH(int, pmState);
    QFETCH(QString, alarm);
    QFETCH(bool, batteryCheck);
    PowerRig rig;
    rig.setting("setting/screensaver/on", interval != 0);
    // The setting is in milliseconds while screenSaverInterval() answers in seconds, hence the
    // factor and the comparison below.
    rig.setting("setting/screensaver/t_screensaver", interval * 1000);
    VelaPowerSaver::applySettings();
    QCOMPARE(VelaPowerSaver::screenSaverInterval(), interval);
    rig.allowOpMode();
    // Written after allowOpMode(), so that the state of the row is the one the suspend finds.
    pm_state = pmState;
    // Cleared before the suspend, because the checks below compare the whole list of alarms and
    // the last request to the clock.
    rig.clearLogs();
    QTRY_VERIFY(!VelaPowerManager::isOpModeHeldOff());   // the hold-off of the last command passes
    rig.manager->enterOpMode();

    QCOMPARE(rig.powerState(), QByteArray("mem"));
    QCOMPARE(rig.alarms(), alarm.isEmpty() ? QStringList() : QStringList{alarm});
    QCOMPARE(VelaPowerManager::batteryCheckAlarm(), batteryCheck);
    const QStringList log = rig.rtcLog();
    if (!alarm.isEmpty())
        QVERIFY(log.contains("0x7001 -"));       // alarm interrupt on
    QCOMPARE(log.last(), QString("0x7002 -"));   // and off once resumed
    QCOMPARE(inOpMode, 1);                       // until the wake-up is handled
    // The suspend told the converter it is an op-mode one.
    QVERIFY(rig.adcLog().contains("0x40045303 1"));
}

// Each expected date is worked out by adding secs to the clock. Weekday 0 is Sunday and the day of
// the year counts from 0, so 29 February is day 59: 31 days of January plus 28 days before it.
void TestPowerManager::alarmDates_data()
{
    QTest::addColumn<QString>("clock");
    QTest::addColumn<int>("secs");
    QTest::addColumn<QString>("alarm");   // sec min hour mday mon year wday yday isdst
    QTest::newRow("into 29 February") << rtcAnswer(2012, 1, 28, 23, 59, 0) << 60 << "0 0 0 29 1 112 3 59 0";
    QTest::newRow("from 29 February into March") << rtcAnswer(2012, 1, 29, 23, 0, 0) << 3600
                                                 << "0 0 0 1 2 112 4 60 0";
    // In a leap year 14 March is day 73: 31 plus 29 plus 13. A calculation that forgets the leap
    // day gives 72.
    QTest::newRow("March of a leap year") << rtcAnswer(2012, 2, 14, 10, 0, 0) << 1800 << "0 30 10 14 2 112 3 73 0";
    QTest::newRow("January of a leap year") << rtcAnswer(2012, 0, 10, 8, 0, 0) << 595 << "55 9 8 10 0 112 2 9 0";
    QTest::newRow("February of a leap year") << rtcAnswer(2016, 1, 2, 0, 0, 0) << 175 << "55 2 0 2 1 116 2 32 0";
    QTest::newRow("no 29 February in 2011") << rtcAnswer(2011, 1, 28, 23, 59, 59) << 1 << "0 0 0 1 2 111 2 59 0";
    QTest::newRow("2000 is a leap year") << rtcAnswer(2000, 1, 28, 12, 0, 0) << 86400 << "0 0 12 29 1 100 2 59 0";
    // A year divisible by 100 is a leap year only if 400 divides it too, so 2000 has a 29 February
    // and 2100 goes straight to 1 March.
    QTest::newRow("2100 is not") << rtcAnswer(2100, 1, 28, 12, 0, 0) << 86400 << "0 0 12 1 2 200 1 59 0";
    QTest::newRow("new year") << rtcAnswer(1999, 11, 31, 23, 59, 59) << 1 << "0 0 0 1 0 100 6 0 0";
    // Zero or negative seconds mean that no alarm is wanted, which the empty expectation stands
    // for.
    QTest::newRow("end of a leap year") << rtcAnswer(2012, 11, 31, 0, 0, 0) << 0 << "";
    QTest::newRow("negative") << rtcAnswer(2012, 11, 31, 0, 0, 0) << -5 << "";
}

// Sets the clock through the node's answers and calls setRtcAlarm() alone, without a suspend
// around it.
void TestPowerManager::alarmDates()
{
    QFETCH(QString, clock);
    QFETCH(int, secs);
    QFETCH(QString, alarm);
    PowerRig rig(false);
    rig.root.addNode("/dev/rtc0", {clock, "4028700f 0", "7001 0", "7002 0"});
    rig.clearLogs();
    VelaPowerManager::setRtcAlarm(secs);
    if (alarm.isEmpty()) {
        QVERIFY(rig.rtcLog().isEmpty());    // nothing at all is asked of the clock
        return;
    }
    // Comparing the whole list also proves that the alarm was requested only once.
    QCOMPARE(rig.alarms(), QStringList{"0x4028700f 1 " + alarm});
    QCOMPARE(rig.rtcLog().last(), QString("0x7001 -"));
}

// Each row breaks the reading of the clock in one way. The later requests still have answers where
// a clock exists, so only the bad reading can hold the alarm back.
void TestPowerManager::noAlarmFromUnreadableClock_data()
{
    QTest::addColumn<QStringList>("answers");   // empty: no clock at all
    QTest::newRow("no clock device") << QStringList();
    QTest::newRow("read fails") << QStringList{"80247009 E5", "4028700f 0", "7001 0"};
    QTest::newRow("read not answered") << QStringList{"4028700f 0", "7001 0"};
    // Months run from 0 to 11, so 12 is out of range. In the next row month 3 is April, which has
    // 30 days.
    QTest::newRow("month 12") << QStringList{"80247009 0 0 12 1 12 112 0 0 0", "4028700f 0", "7001 0"};
    QTest::newRow("31 April") << QStringList{"80247009 0 0 12 31 3 112 0 0 0", "4028700f 0", "7001 0"};
    QTest::newRow("hour 24") << QStringList{"80247009 0 0 24 1 0 112 0 0 0", "4028700f 0", "7001 0"};
}

// An alarm worked out from a bad reading could wake the device at a wrong time or not at all, so
// neither the alarm nor its interrupt may be requested.
void TestPowerManager::noAlarmFromUnreadableClock()
{
    QFETCH(QStringList, answers);
    PowerRig rig(false);
    if (answers.isEmpty())
        QVERIFY(QFile::remove(rig.root.host("/dev/rtc0")));
    else
        rig.root.addNode("/dev/rtc0", answers);
    rig.clearLogs();
    VelaPowerManager::setRtcAlarm(600);
    QVERIFY(rig.alarms().isEmpty());
    QVERIFY(!rig.rtcLog().contains("0x7001 -"));
}

// ---------------------------------------------------------------- suspend

void TestPowerManager::suspendAfterIdleTime()
{
    PowerRig rig;
    rig.allowOpMode();
    QLineEdit page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Nothing happened yet that starts the op-mode time.
    QTest::qWait(200);
    QCOMPARE(rig.powerState(), QByteArray());

    // The release of the key is the input that starts the op-mode time; the page needs no other
    // event.
    QTest::keyRelease(&page, Qt::Key_PageDown);
    // The op-mode time (5000 ms on the device) runs out: exactly "mem".
    QTRY_COMPARE_WITH_TIMEOUT(rig.powerState(), QByteArray("mem"), 2000);
    QCOMPARE(inOpMode, 1);
    QVERIFY(VelaPowerSaver::isSleeping());
    QVERIFY(rig.adcLog().contains("0x40045303 1"));
    QVERIFY(!rig.saver->isScreenSaverVisible());   // the page stays on the panel

    // The device wakes by a key: back to operation, op mode re-armed.
    rig.root.writeFile("/sys/power/state", QByteArray());
    Vela::runCommand("<sleep.leave>");
    QCOMPARE(inOpMode, 0);
    QCOMPARE(pm_state, 0);
    QVERIFY(!VelaPowerSaver::isSleeping());
    QVERIFY(!rig.ran("panelfw 3 0"));     // the touch panel was left alone
    QTRY_COMPARE_WITH_TIMEOUT(rig.powerState(), QByteArray("mem"), 2000);
    // Takes the permission away again, so the re-armed op mode does not suspend once more while
    // the test is being cleaned up.
    VelaPowerManager::disablePM();
}

// Tests the two reasons to wait one after the other. In both cases enterOpMode() returns without
// suspending, and the last check shows that it retries by itself.
void TestPowerManager::holdOffAndPendingUpdateWait()
{
    PowerRig rig;
    rig.allowOpMode();
    QTRY_VERIFY(!VelaPowerManager::isOpModeHeldOff());
    // The lambda captures nothing, so the flag it reads has to be static.
    static bool pending = true;
    velaScreenUpdatePending = [] { return pending; };
    pending = true;
    rig.manager->enterOpMode();
    QCOMPARE(rig.powerState(), QByteArray());      // the panel is still busy
    QCOMPARE(inOpMode, 0);
    pending = false;
    // The pending update is cleared first, which leaves the hold-off of 150 ms as the only reason
    // for the next refusal.
    VelaPowerManager::delayOpMode(150);
    rig.manager->enterOpMode();
    QCOMPARE(rig.powerState(), QByteArray());      // held off
    QTRY_COMPARE_WITH_TIMEOUT(rig.powerState(), QByteArray("mem"), 2000);
    // The hook is global and would otherwise stay in force for the tests that follow.
    velaScreenUpdatePending = nullptr;
    VelaPowerManager::disablePM();
}

// Covers a key that arrives between the decision to suspend and the suspend. The last check has to
// read the key to notice it, so it must also hand it on, or the page turn would be lost.
void TestPowerManager::keyDuringSuspendIsReplayed()
{
    PowerRig rig;
    SimulatedKeypad keypad(rig.root);
    QVERIFY(keypad.isOpen());
    QWidget page;
    page.setFocusPolicy(Qt::StrongFocus);
    page.show();
    page.activateWindow();
    page.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    KeyRecorder received;

    rig.allowOpMode();
    // This wait runs the event loop, so it must come before the write. From there to enterOpMode()
    // no events are handled, and the records stay unread until the check finds them.
    QTRY_VERIFY(!VelaPowerManager::isOpModeHeldOff());
    // A page turn comes in just as op mode is about to suspend.
    QVERIFY(keypad.write({keyRecord(EV_KEY, KEY_PAGEDOWN, 1), keyRecord(EV_SYN, 0, 0),
                          keyRecord(EV_KEY, KEY_PAGEDOWN, 0), keyRecord(EV_SYN, 0, 0)}));
    rig.manager->enterOpMode();
    QCOMPARE(rig.powerState(), QByteArray());      // not suspended
    QCOMPARE(inOpMode, 0);
    QVERIFY(!VelaPowerSaver::isSleeping());
    QVERIFY(rig.rtcLog().contains("0x7002 -"));    // the alarm was taken back
    // The records read by the check reach the page as if just typed.
    QTRY_COMPARE(received.keys, (QList<int>{Qt::Key_PageDown, -Qt::Key_PageDown}));
    // Op mode tries again soon after and suspends.
    QTRY_COMPARE_WITH_TIMEOUT(rig.powerState(), QByteArray("mem"), 2000);
    // Still one press and one release: the retry must not deliver the records a second time.
    QCOMPARE(received.keys.size(), 2);
    VelaPowerManager::disablePM();
}

// The counterpart of the page key: pressing the sleep key asks for no operation, so the suspend
// goes ahead although the check has read a record.
void TestPowerManager::sleepKeyAloneDoesNotCancel()
{
    PowerRig rig;
    SimulatedKeypad keypad(rig.root);
    QVERIFY(keypad.isOpen());
    QWidget page;
    page.setFocusPolicy(Qt::StrongFocus);
    page.show();
    page.activateWindow();
    page.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    KeyRecorder received;
    rig.allowOpMode();
    QTRY_VERIFY(!VelaPowerManager::isOpModeHeldOff());
    QVERIFY(keypad.write({keyRecord(EV_KEY, KEY_SLEEP, 1), keyRecord(EV_SYN, 0, 0)}));
    rig.manager->enterOpMode();
    QCOMPARE(rig.powerState(), QByteArray("mem"));
    // The key the check read is handed back after waking.
    QTRY_COMPARE(received.keys, QList<int>{Qt::Key_F21});
    VelaPowerManager::disablePM();
}

// The pen has its own descriptor. A pipe takes its place here, with a touch waiting in it when
// enterOpMode() looks.
void TestPowerManager::penDuringSuspendCancels()
{
    PowerRig rig;
    InputPipe pen;
    pointerFd = pen.readFd();
    rig.allowOpMode();
    QTRY_VERIFY(!VelaPowerManager::isOpModeHeldOff());
    QVERIFY(pen.write({keyRecord(EV_KEY, BTN_TOUCH, 1)}));
    rig.manager->enterOpMode();
    QCOMPARE(rig.powerState(), QByteArray());
    QCOMPARE(inOpMode, 0);
    VelaPowerManager::disablePM();
}

// ---------------------------------------------------------------- waking

void TestPowerManager::wakeUps_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("pmState");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("wakeStatus");
    QTest::addColumn<int>("pmAfter");
    QTest::addColumn<int>("pictureAfter");   // -1 none
    QTest::addColumn<bool>("fullSleep");
    QTest::addColumn<int>("wakeLevel");      // block level from the suspend on
    QTest::newRow("key") << 600 << 0 << 0 << 0 << 0 << -1 << false << 0;
    QTest::newRow("screen-saver alarm") << 600 << 0 << 0 << 2 << 1 << 1 << false << 0;
    QTest::newRow("battery-check alarm") << 0 << 0 << 0 << 2 << 0 << -1 << false << 0;
    QTest::newRow("cover shown, key") << 600 << 1 << 0 << 0 << 0 << -1 << false << 0;
    QTest::newRow("cover shown, sleep alarm") << 600 << 1 << 0 << 2 << 2 << 2 << true << 0;
    QTest::newRow("cover shown, alarm, level 2") << 600 << 1 << 2 << 2 << 2 << 2 << true << 2;
    // Music started while the device was suspended (block bit 1): the
    // alarm does not lead to full sleep, the cover state stays.
    QTest::newRow("cover shown, alarm, level 1 meanwhile") << 600 << 1 << 0 << 2 << 1 << -1 << false << 1;
    // Level 3 contains the bit for music as well, so it holds off full sleep like level 1. Level 2
    // above does not contain it and lets the device sleep.
    QTest::newRow("cover shown, alarm, level 3 meanwhile") << 600 << 1 << 0 << 2 << 1 << -1 << false << 3;
}

// Suspends, changes what may change meanwhile, then wakes the device with the row's wake status.
// The state before is set through pm_state alone and no cover is painted, so a picture seen
// afterwards was put up by the wake-up.
void TestPowerManager::wakeUps()
{
    QFETCH(int, interval);
    QFETCH(int, pmState);
    QFETCH(int, level);
    QFETCH(int, wakeStatus);
    QFETCH(int, pmAfter);
    QFETCH(int, pictureAfter);
    QFETCH(bool, fullSleep);
    QFETCH(int, wakeLevel);
    PowerRig rig;
    rig.setting("setting/screensaver/on", interval != 0);
    rig.setting("setting/screensaver/t_screensaver", interval * 1000);
    VelaPowerSaver::applySettings();
    rig.allowOpMode();
    screenBlockLevel = level;
    // Must follow allowOpMode() and precede enterOpMode(), which picks the alarm by this state.
    pm_state = pmState;
    QTRY_VERIFY(!VelaPowerManager::isOpModeHeldOff());
    rig.manager->enterOpMode();
    QCOMPARE(rig.powerState(), QByteArray("mem"));
    // Only now, since levels 1 and 3 would have prevented the suspend itself.
    screenBlockLevel = wakeLevel;
    // The first suspend's "mem" and alarm are wiped, so those found further down belong to the
    // full sleep.
    rig.root.writeFile("/sys/power/state", QByteArray());
    rig.clearLogs();

    // The new answers must be in place before the command, which has the wake status read from
    // this node.
    rig.root.addNode("/dev/adc", {"80045302 2", QString("8004530a %1").arg(wakeStatus), "40045303 0",
                                  "40045320 0", "80045315 3 3900", "80045317 15"});
    Vela::runCommand("<sleep.leave>");
    QCOMPARE(pm_state, pmAfter);
    if (pictureAfter >= 0) {
        QTRY_VERIFY(rig.saver->isScreenSaverVisible());
        QTRY_COMPARE(rig.saver->pictureKind(), pictureAfter);
    } else {
        QTRY_VERIFY(!rig.saver->isScreenSaverVisible());
    }
    if (fullSleep) {
        // The full sleep: white, then the sleep picture, then the suspend
        // with the battery-check alarm, without asking.
        QTRY_COMPARE_WITH_TIMEOUT(rig.powerState(), QByteArray("mem"), 2000);
        QVERIFY(rig.ran("panelfw 3 3"));
        QVERIFY(rig.adcLog().contains("0x40045303 0"));
        // One alarm after clearLogs(): the full sleep sets its own and nothing else does.
        QCOMPARE(rig.alarms().size(), 1);
    } else {
        QVERIFY(!rig.ran("panelfw 3 3"));
    }
    // The battery-check alarm must leave the device in operation and drop its mark, or the next
    // alarm could be taken for another battery check.
    if (wakeStatus == 2 && interval == 0) {
        QCOMPARE(pm_state, 0);
        QVERIFY(!VelaPowerManager::batteryCheckAlarm());
    }
    VelaPowerManager::disablePM();
}

// Puts up a real cover with save(0) and sets pm_state to match, then checks which input takes it
// down.
void TestPowerManager::inputRemovesOpModeScreenSaver()
{
    PowerRig rig;
    rig.setting("setting/screensaver/on", true);
    VelaPowerSaver::applySettings();
    QLineEdit page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    pm_state = 1;
    rig.saver->save(0);
    QVERIFY(rig.saver->isScreenSaverVisible());
    // A short sleep-key press since waking keeps the cover.
    sleepKeyPressed = true;
    // With sleepKeyPressed set, this release belongs to the key press that woke the device and
    // must not end the cover state.
    QTest::keyRelease(&page, Qt::Key_PageDown);
    QCOMPARE(pm_state, 1);
    sleepKeyPressed = false;
    QTest::mousePress(&page, Qt::LeftButton);
    QCOMPARE(pm_state, 0);
    QTRY_VERIFY(!rig.saver->isScreenSaverVisible());
}

// Only codes 241 and 242 with value 1, a press, count as wake keys. The empty record stands for a
// keypad with nothing to read.
void TestPowerManager::wakeKeyPending_data()
{
    QTest::addColumn<QList<int>>("record");   // type, code, value
    QTest::addColumn<bool>("pending");
    QTest::newRow("nothing") << QList<int>() << false;
    QTest::newRow("241 pressed") << QList<int>{EV_KEY, 241, 1} << true;
    QTest::newRow("242 pressed") << QList<int>{EV_KEY, 242, 1} << true;
    QTest::newRow("242 released") << QList<int>{EV_KEY, 242, 0} << false;
    QTest::newRow("another key") << QList<int>{EV_KEY, KEY_PAGEDOWN, 1} << false;
}

// Feeds raw records through a pipe in place of the keypad. An empty pipe must give a quick "no"
// and not block.
void TestPowerManager::wakeKeyPending()
{
    QFETCH(QList<int>, record);
    QFETCH(bool, pending);
    QVERIFY(!VelaPowerManager::isWakeKeyPending());   // no keypad
    InputPipe keypad;
    keypadFd = keypad.readFd();
    if (!record.isEmpty())
        QVERIFY(keypad.write({keyRecord(record.at(0), record.at(1), record.at(2))}));
    QCOMPARE(VelaPowerManager::isWakeKeyPending(), pending);
    // The descriptor is global and must not go on naming this test's pipe.
    keypadFd = -1;
}

// Supplies main() with an application object, which the widgets need. The moc file has to be
// included because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestPowerManager)
#include "tst_powermanager.moc"
