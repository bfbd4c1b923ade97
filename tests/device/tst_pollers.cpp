// The device pollers, driven by the answers of the simulated nodes: battery
// level, voltage thresholds and the once-a-minute limit, full charge,
// charger and USB cable, headphone, tilt, the wake-up status and the
// battery check after a timed wake-up.
#include "device/vela.h"
#include "device/velahelper.h"
#include "power/velapowermanager.h"
#include "power/velapowerstate.h"
#include "devicetestsupport.h"
#include "testroot.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QLoggingCategory>
#include <QtTest>

// Sets the answers of simulated device nodes, runs a poll or command of Vela or VelaHelper, and
// compares the signals and the remembered state with what those answers should give. Each test
// starts from reset device state, empty settings and a clock at a known time, and replaces a
// node's answers when the device is to change. Where signals cannot tell whether a device was
// asked, the node's request log is counted. Timers are mostly expired by hand through
// handleTimer(), so the tests need not wait for their real delays.
class TestPollers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void batteryThresholds_data();
    void batteryThresholds();
    void batteryOncePerMinute();
    void batteryFrozenAfterWarning();
    void batteryFailures_data();
    void batteryFailures();
    void fullCharge();
    void chargerAndUsb_data();
    void chargerAndUsb();
    void chargerAttachedWithFullBattery();
    void headphone_data();
    void headphone();
    void tilt_data();
    void tilt();
    void applyOrientationSetting_data();
    void applyOrientationSetting();
    void wakeStatus_data();
    void wakeStatus();
    void checkAfterTimedWake_data();
    void checkAfterTimedWake();
    void sixthTimedWakeRefreshes();
    void firstPollInOrder();
    void startSchedulesPolls();

private:
    // Needs the root made by init(); calling it again moves the clock within a test.
    void setClock(const QDateTime &dt);
    // Takes the complete list of answers each time; a request not on the list fails.
    void setAdc(const QStringList &answers);

    // Made in init() and deleted in cleanup(), so it is null outside a test.
    TestRoot *root = nullptr;
};

void TestPollers::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestPollers::init()
{
    resetDeviceState();
    root = new TestRoot;
    // No keys at all: Wi-Fi is not powered and no orientation is set unless a test writes its own
    // settings.
    useSettings(*root, "[setting]\n");
    // The once-a-minute limit compares clock times, so the polls need a readable clock from the
    // start.
    setClock(QDateTime(QDate(2012, 1, 1), QTime(12, 0, 0)));
}

void TestPollers::cleanup()
{
    // The settings go first, while the root they belong to still exists.
    dropSettings();
    delete root;
    root = nullptr;
    resetDeviceState();
}

void TestPollers::setClock(const QDateTime &dt)
{
    // The answer holds seconds, minutes, hours, day, month and year in that order, months counted
    // from 0 and years from 1900. 28 February 2012, 23:59:30 becomes 30 59 23 28 1 112; the three
    // last fields stay 0.
    const QDate d = dt.date();
    const QTime t = dt.time();
    QVERIFY(root->addNode("/dev/rtc0", {QString("80247009 %1 %2 %3 %4 %5 %6 0 0 0")
                                                .arg(t.second()).arg(t.minute()).arg(t.hour())
                                                .arg(d.day()).arg(d.month() - 1).arg(d.year() - 1900),
                                        "7002 0", "7001 0", "4028700f 0"}));
}

void TestPollers::setAdc(const QStringList &answers)
{
    QVERIFY(root->addNode("/dev/adc", answers));
}

void TestPollers::batteryThresholds_data()
{
    QTest::addColumn<bool>("wifiPower");
    QTest::addColumn<bool>("opMode");
    QTest::addColumn<int>("millivolts");
    QTest::addColumn<bool>("warning");

    // The limit is 3600 mV with Wi-Fi powered or op mode allowed and 3550 mV otherwise. A reading
    // equal to the limit does not warn, so 3600 and 3550 are the quiet edges.
    QTest::newRow("Wi-Fi powered, 3590 mV") << true << false << 3590 << true;
    QTest::newRow("Wi-Fi powered, 3600 mV") << true << false << 3600 << false;
    QTest::newRow("normal, 3590 mV") << false << false << 3590 << false;
    QTest::newRow("normal, 3550 mV") << false << false << 3550 << false;
    QTest::newRow("normal, 3549 mV") << false << false << 3549 << true;
    // Zero counts as a real, low reading and not as a missing one.
    QTest::newRow("normal, 0 mV") << false << false << 0 << true;
    QTest::newRow("op mode allowed, 3590 mV") << false << true << 3590 << true;
    QTest::newRow("op mode allowed, 3600 mV") << false << true << 3600 << false;
}

void TestPollers::batteryThresholds()
{
    QFETCH(bool, wifiPower);
    QFETCH(bool, opMode);
    QFETCH(int, millivolts);
    QFETCH(bool, warning);

    useSettings(*root, wifiPower ? "[setting]\nwifi\\power_on=true\n" : "[setting]\n");
    if (opMode) {
        // Both flags are set, and the check below makes sure that the higher limit really applies
        // before the reading is judged.
        opModeAllowed = opModeEnabled = true;
        QVERIFY(VelaPowerManager::isOpModeAllowed());
    }
    // The level is 3 in every row, so only the voltage can decide about the warning.
    setAdc({"80045315 3 " + QString::number(millivolts), "80045317 14"});
    SignalLog log;
    VelaHelper::instance()->pollBatteryLevel();
    // Level and usage are announced first, with the values just read; the warning follows them.
    QStringList expected{"batteryLevelChanged(3)", "batteryLavelUsage(14)"};
    if (warning)
        expected << "batteryWarning()";
    QCOMPARE(log.entries, expected);
    QCOMPARE(VelaHelper::instance()->battery_low, warning);
    // After a warning batteryLevel() answers 0, although the signal carried 3.
    QCOMPARE(Vela::batteryLevel(), warning ? 0 : 3);
}

void TestPollers::batteryOncePerMinute()
{
    VelaHelper *h = VelaHelper::instance();
    const QDateTime t0(QDate(2012, 2, 28), QTime(23, 59, 30));
    setAdc({"80045315 2 3900", "80045317 10"});
    SignalLog log;
    // Counts the level requests in the node's log. An unchanged level emits no level signal, so
    // the log is the direct proof of a reading.
    auto readings = [this] { return root->nodeLog("/dev/adc").filter("0x80045315").size(); };

    setClock(t0);
    h->pollBatteryLevel();
    QCOMPARE(readings(), 1);
    // The time of the last reading is taken from the device clock, not from the computer's.
    QCOMPARE(h->battery_time, t0);

    h->pollBatteryLevel();                   // same second
    // 59 s is still inside the minute, so the count stays at 1.
    setClock(t0.addSecs(59));
    h->pollBatteryLevel();                   // 59 s later
    QCOMPARE(readings(), 1);

    // 23:59:30 plus 60 s is 00:00:30 on 29 February. Comparing times of day alone would give a
    // negative span here.
    setClock(t0.addSecs(60));                // across midnight and into 29 February
    h->pollBatteryLevel();
    QCOMPARE(readings(), 2);
    QCOMPARE(h->battery_time, t0.addSecs(60));

    // A clock set back (reset after losing its date) does not stop the polls.
    setClock(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)));
    h->pollBatteryLevel();
    QCOMPARE(readings(), 3);

    // Without a readable clock every poll reads.
    QVERIFY(root->addNode("/dev/rtc0", {"80247009 E5"}));
    // E5 makes the request fail with error 5, an input/output error. Each expected warning covers
    // one message, so it is set again before the second poll.
    QTest::ignoreMessage(QtWarningMsg, "RTC_RD_TIME ioctl: Input/output error");
    h->pollBatteryLevel();
    QTest::ignoreMessage(QtWarningMsg, "RTC_RD_TIME ioctl: Input/output error");
    h->pollBatteryLevel();
    // Three readings before and two more now, although no time could have passed between them.
    QCOMPARE(readings(), 5);
    // Five readings give five usage signals but one level signal, because the level stayed at 2.
    QCOMPARE(log.entries, QStringList() << "batteryLevelChanged(2)" << "batteryLavelUsage(10)"
                                        << "batteryLavelUsage(10)" << "batteryLavelUsage(10)"
                                        << "batteryLavelUsage(10)" << "batteryLavelUsage(10)");
}

void TestPollers::batteryFrozenAfterWarning()
{
    VelaHelper *h = VelaHelper::instance();
    QDateTime t(QDate(2012, 6, 1), QTime(8, 0, 0));
    setClock(t);
    // 3400 mV is below even the lower limit of 3550.
    setAdc({"80045315 2 3400", "80045317 9"});
    SignalLog log;
    h->pollBatteryLevel();
    QCOMPARE(log.entries, (QStringList{"batteryLevelChanged(2)", "batteryLavelUsage(9)", "batteryWarning()"}));
    QCOMPARE(Vela::batteryLevel(), 0);

    // Still low: level and usage stay frozen, the warning comes again.
    log.clear();
    // 61 s on, so that the once-a-minute limit does not swallow this poll.
    setClock(t = t.addSecs(61));
    // Level and usage both differ from the first reading, so either one would show in the log if
    // it were still announced.
    setAdc({"80045315 1 3300", "80045317 5"});
    h->pollBatteryLevel();
    QCOMPARE(log.entries, QStringList{"batteryWarning()"});
    QCOMPARE(Vela::batteryLevel(), 0);

    // Charged again and cleared by "<battery.ok>", which polls at once.
    log.clear();
    // Moved on again, so the limit cannot hold back the poll under test.
    setClock(t = t.addSecs(61));
    setAdc({"80045315 3 3900", "80045317 15"});
    Vela::runCommand("<battery.ok>");
    // The low state has to be cleared before the poll, or level 3 and usage 15 would stay frozen.
    QCOMPARE(log.entries, (QStringList{"batteryLevelChanged(3)", "batteryLavelUsage(15)"}));
    QVERIFY(!h->battery_low);
}

void TestPollers::batteryFailures_data()
{
    QTest::addColumn<QStringList>("answers");   // empty: no node at all
    QTest::newRow("no converter") << QStringList();
    // The usage could be read, but without the level it is not announced either.
    QTest::newRow("level request fails") << QStringList{"80045315 E5", "80045317 10"};
    // 3400 mV would warn by itself; with the usage missing the whole reading is dropped, warning
    // included.
    QTest::newRow("usage request fails") << QStringList{"80045315 3 3400", "80045317 E5"};
    // Here the node has no answer for the usage request, which counts as a failure like the
    // explicit E5 above.
    QTest::newRow("usage request unknown") << QStringList{"80045315 3 3400"};
}

void TestPollers::batteryFailures()
{
    QFETCH(QStringList, answers);
    if (!answers.isEmpty())
        setAdc(answers);
    VelaHelper *h = VelaHelper::instance();
    // Differs from the level 3 in the answers, so a reading only half applied would be noticed.
    h->battery = 2;
    SignalLog log;
    h->pollBatteryLevel();
    QVERIFY(log.entries.isEmpty());
    QCOMPARE(h->battery, 2);
    QVERIFY(!h->battery_low);
}

void TestPollers::fullCharge()
{
    VelaHelper *h = VelaHelper::instance();
    SignalLog log;
    // Counts how often the converter was asked whether the battery is full.
    auto fullReads = [this] { return root->nodeLog("/dev/adc").filter("0x80045307").size(); };

    // Level 4 without the device's full flag: announced on every poll.
    setAdc({"80045307 0"});
    // The level is handed over directly, so neither the clock nor the once-a-minute limit plays a
    // part.
    Vela::updateBatteryLevel(4);
    Vela::updateBatteryLevel(4);
    QCOMPARE(log.entries, (QStringList{"batteryLevelChanged(4)", "batteryLevelChanged(4)"}));
    QCOMPARE(fullReads(), 2);

    // The first report of a full battery: batteryFull() once.
    log.clear();
    setAdc({"80045307 1"});
    Vela::updateBatteryLevel(4);
    // The level is announced once more, ahead of the notice.
    QCOMPARE(log.entries, (QStringList{"batteryLevelChanged(4)", "batteryFull()"}));
    QVERIFY(isChargeFull);
    log.clear();
    Vela::updateBatteryLevel(4);
    Vela::updateBatteryLevel(4);
    QVERIFY(log.entries.isEmpty());
    // Two requests before the notice and one that brought it. Once isChargeFull is set, level 4
    // neither emits nor asks again.
    QCOMPARE(fullReads(), 3);

    // Dropping to 3 clears the notice.
    Vela::updateBatteryLevel(3);
    QCOMPARE(log.entries, QStringList{"batteryLevelChanged(3)"});
    QVERIFY(!isChargeFull);
    QCOMPARE(h->battery, 3);

    // The charger tokens clear it too.
    log.clear();
    // The converter still says full, so the return from 3 to 4 gives the notice again.
    Vela::updateBatteryLevel(4);
    QVERIFY(isChargeFull);
    // Clearing the flag lets a battery that is full again be announced after the charger is
    // plugged in.
    Vela::runCommand("<charger.on>");
    QVERIFY(!isChargeFull);

    // A converter that cannot say: no notice, level still announced.
    log.clear();
    setAdc({"80045307 E5"});
    Vela::updateBatteryLevel(4);
    QCOMPARE(log.entries, QStringList{"batteryLevelChanged(4)"});
    // A failed request counts as not full, so a later poll asks again.
    QVERIFY(!isChargeFull);
}

void TestPollers::chargerAndUsb_data()
{
    QTest::addColumn<QString>("answer");   // "" = no node
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<bool>("charger");
    QTest::addColumn<bool>("usb");
    // Only 0 means that the cable is there as well; it gives two signals, the charger first.
    QTest::newRow("0: power with cable") << "80045302 0"
                                         << QStringList{"chargerStateChanged(true)", "usbStateChanged(true)"} << true << true;
    QTest::newRow("1: power without cable") << "80045302 1" << QStringList{"chargerStateChanged(true)"} << true << false;
    QTest::newRow("2: no power") << "80045302 2" << QStringList() << false << false;
    // Only 2 means no power. Other successful answers count as power, and 3 brings no cable.
    QTest::newRow("3: taken as power") << "80045302 3" << QStringList{"chargerStateChanged(true)"} << true << false;
    // A failed request leaves both states as they were, here false after the reset.
    QTest::newRow("request fails") << "80045302 E5" << QStringList() << false << false;
    QTest::newRow("no converter") << "" << QStringList() << false << false;
}

void TestPollers::chargerAndUsb()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, emitted);
    QFETCH(bool, charger);
    QFETCH(bool, usb);
    // The converter answers not full, or attaching the charger would add batteryFull() to the
    // expected list.
    if (!answer.isEmpty())
        setAdc({answer, "80045307 0"});
    SignalLog log;
    VelaHelper::instance()->pollChargerState();
    QCOMPARE(log.entries, emitted);
    QCOMPARE(Vela::chargerState(), charger);
    QCOMPARE(Vela::usbState(), usb);

    // Polling again changes nothing.
    log.clear();
    // Both signals are tied to a change, so the same answer a second time is silent.
    VelaHelper::instance()->pollChargerState();
    QVERIFY(log.entries.isEmpty());
}

void TestPollers::chargerAttachedWithFullBattery()
{
    VelaHelper *h = VelaHelper::instance();
    setAdc({"80045302 1", "80045307 1"});
    SignalLog log;
    h->pollChargerState();
    QCOMPARE(log.entries, (QStringList{"chargerStateChanged(true)", "batteryFull()"}));
    QVERIFY(!isChargeFull);   // the notice of the level poll is not touched

    // Unplugged, then plugged with the cable: both change, full again.
    log.clear();
    setAdc({"80045302 2", "80045307 1"});
    h->pollChargerState();
    // The converter still reports full, but batteryFull() belongs to attaching the charger and not
    // to removing it.
    QCOMPARE(log.entries, QStringList{"chargerStateChanged(false)"});
    log.clear();
    setAdc({"80045302 0", "80045307 1"});
    h->pollChargerState();
    // The full check is part of the charger's change, so its signal comes before the one for the
    // cable.
    QCOMPARE(log.entries, (QStringList{"chargerStateChanged(true)", "batteryFull()", "usbStateChanged(true)"}));
}

void TestPollers::headphone_data()
{
    QTest::addColumn<QString>("answer");   // "" = no node
    QTest::addColumn<bool>("before");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<bool>("after");
    QTest::newRow("plugged") << "2 1" << false << QStringList{"handsetStateChanged(true)"} << true;
    // Any answer above zero counts as plugged, not just 1.
    QTest::newRow("plugged, other value") << "2 7" << false << QStringList{"handsetStateChanged(true)"} << true;
    QTest::newRow("unplugged") << "2 0" << true << QStringList{"handsetStateChanged(false)"} << false;
    QTest::newRow("no change") << "2 1" << true << QStringList() << true;
    QTest::newRow("request fails") << "2 E5" << false << QStringList() << false;
    // A failed request must not be read as an unplugged headphone: the last known state stays and
    // nothing is emitted.
    QTest::newRow("request fails while plugged") << "2 E5" << true << QStringList() << true;
    QTest::newRow("no audio node") << "" << true << QStringList() << true;
}

void TestPollers::headphone()
{
    QFETCH(QString, answer);
    QFETCH(bool, before);
    QFETCH(QStringList, emitted);
    QFETCH(bool, after);
    if (!answer.isEmpty())
        QVERIFY(root->addNode("/dev/audio_cmd", {answer}));
    // Sets the remembered state directly, without a signal, so that the poll alone fills the log.
    VelaHelper::instance()->handset_on = before;
    SignalLog log;
    VelaHelper::instance()->pollHandsetState();
    QCOMPARE(log.entries, emitted);
    QCOMPARE(Vela::handsetState(), after);
}

void TestPollers::tilt_data()
{
    QTest::addColumn<QString>("orientation");   // "" = not set
    QTest::addColumn<QString>("answer");        // "" = no sensor node
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<int>("tilt");
    // Without a setting the poll takes portrait and ignores the sensor's 90.
    QTest::newRow("setting missing") << "" << "3 90" << QStringList{"tiltStateChanged(0)"} << 0;
    QTest::newRow("portrait") << "portrait" << "3 90" << QStringList{"tiltStateChanged(0)"} << 0;
    QTest::newRow("landscape") << "landscape" << "3 0" << QStringList{"tiltStateChanged(1)"} << 1;
    QTest::newRow("auto, 0") << "auto" << "3 0" << QStringList{"tiltStateChanged(0)"} << 0;
    // In auto 90 and 270 give tilt 1, 0 and 180 give tilt 0.
    QTest::newRow("auto, 90") << "auto" << "3 90" << QStringList{"tiltStateChanged(1)"} << 1;
    QTest::newRow("auto, 180") << "auto" << "3 180" << QStringList{"tiltStateChanged(0)"} << 0;
    QTest::newRow("auto, 270") << "auto" << "3 270" << QStringList{"tiltStateChanged(1)"} << 1;
    // The node is there but its request fails: that ends in tilt 1, whereas a missing node leaves
    // the tilt alone.
    QTest::newRow("auto, sensor error") << "auto" << "3 E5" << QStringList{"tiltStateChanged(1)"} << 1;
    QTest::newRow("auto, no sensor") << "auto" << "" << QStringList() << 3;
}

void TestPollers::tilt()
{
    QFETCH(QString, orientation);
    QFETCH(QString, answer);
    QFETCH(QStringList, emitted);
    QFETCH(int, tilt);
    useSettings(*root, orientation.isEmpty() ? QByteArray("[setting]\n")
                                             : "[setting]\norientation=" + orientation.toUtf8() + "\n");
    if (!answer.isEmpty())
        QVERIFY(root->addNode("/dev/s3c_wifi_cmd", {answer}));
    // No row's poll yields 3, so a tilt of 3 afterwards proves that it was left untouched.
    VelaHelper::instance()->tilt = 3;
    SignalLog log;
    Vela::pollTiltState();
    QCOMPARE(log.entries, emitted);
    QCOMPARE(Vela::tiltState(), tilt);
}

void TestPollers::applyOrientationSetting_data()
{
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<int>("tilt");
    // A missing setting acts like auto here, while the tilt poll takes it as portrait. The
    // remembered tilt is announced again though it did not change.
    QTest::newRow("setting missing: the remembered tilt") << "" << QStringList{"tiltStateChanged(3)"} << 3;
    QTest::newRow("auto: the remembered tilt") << "auto" << QStringList{"tiltStateChanged(3)"} << 3;
    QTest::newRow("portrait") << "portrait" << QStringList{"tiltStateChanged(0)"} << 0;
    QTest::newRow("landscape") << "landscape" << QStringList{"tiltStateChanged(1)"} << 1;
}

void TestPollers::applyOrientationSetting()
{
    QFETCH(QString, orientation);
    QFETCH(QStringList, emitted);
    QFETCH(int, tilt);
    useSettings(*root, orientation.isEmpty() ? QByteArray("[setting]\n")
                                             : "[setting]\norientation=" + orientation.toUtf8() + "\n");
    // Stands for a tilt remembered from before; portrait and landscape must overwrite it.
    VelaHelper::instance()->tilt = 3;
    SignalLog log;
    Vela::applyOrientationSetting();
    QCOMPARE(log.entries, emitted);
    QCOMPARE(Vela::tiltState(), tilt);
}

void TestPollers::wakeStatus_data()
{
    QTest::addColumn<QString>("answer");   // "" = no node
    QTest::addColumn<bool>("batteryAlarm");
    QTest::addColumn<int>("stored");
    QTest::newRow("key") << "8004530a 0" << false << 0;
    QTest::newRow("battery alarm") << "8004530a 2" << true << 2;
    // 7 is 4 + 2 + 1 and contains the alarm bit 2; the 5 of the next row is 4 + 1 and does not.
    QTest::newRow("alarm among other bits") << "8004530a 7" << true << 7;
    QTest::newRow("other bits only") << "8004530a 5" << false << 5;
    // Only the low byte is kept: 0x10302 becomes 0x02, which holds the alarm bit, and 0x10100
    // becomes 0.
    QTest::newRow("high bits above the alarm bit") << "8004530a 0x10302" << true << 2;
    QTest::newRow("high bits only") << "8004530a 0x10100" << false << 0;
    // A failure stores 0 and counts as no alarm.
    QTest::newRow("request fails") << "8004530a E5" << false << 0;
    QTest::newRow("no converter") << "" << false << 0;
}

void TestPollers::wakeStatus()
{
    QFETCH(QString, answer);
    QFETCH(bool, batteryAlarm);
    QFETCH(int, stored);
    if (!answer.isEmpty())
        setAdc({answer});
    // 0xee contains the alarm bit, so a status left over from an earlier wake-up would be taken
    // for an alarm. The failing rows show that it is overwritten.
    wakeup_status = 0xee;
    if (answer.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, "/dev/adc: No such file or directory");
    else if (answer.endsWith("E5"))
        QTest::ignoreMessage(QtWarningMsg, "ioctl - fd_adc: Input/output error");
    QCOMPARE(VelaPowerManager::checkPowerLow(), batteryAlarm);
    QCOMPARE(int(wakeup_status), stored);
    // The log holds what was passed in, so the 0 also shows that the block is cleared before the
    // request.
    if (!answer.isEmpty()) {
        // The status travels in a 32-bit block.
        QCOMPARE(root->nodeLog("/dev/adc"), QStringList{"0x8004530a 0"});
    }
}

void TestPollers::checkAfterTimedWake_data()
{
    QTest::addColumn<QString>("answer");   // "" = no node
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<bool>("backToSleep");
    // 3550 mV is just enough to go back to sleep; one millivolt less keeps the device awake.
    QTest::newRow("3550 mV: back to sleep") << "80045315 3 3550" << QStringList() << true;
    QTest::newRow("4100 mV: back to sleep") << "80045315 4 4100" << QStringList() << true;
    QTest::newRow("3549 mV: awake") << "80045315 1 3549" << QStringList{"sleepStateChanged(false)"} << false;
    // With the voltage unknown the device stays awake, as it does with a low battery.
    QTest::newRow("request fails: awake") << "80045315 E5" << QStringList{"sleepStateChanged(false)"} << false;
    QTest::newRow("no converter: awake") << "" << QStringList{"sleepStateChanged(false)"} << false;
}

void TestPollers::checkAfterTimedWake()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, emitted);
    QFETCH(bool, backToSleep);
    VelaHelper *h = VelaHelper::instance();

    // Woken by the battery alarm: the check waits for its timer.
    setAdc({"8004530a 2"});
    h->sleeping = true;
    SignalLog log;
    Vela::runCommand("<sleep.leave>");
    // The wake-up is not announced yet: if the battery proves good enough, the device returns to
    // sleep without a signal.
    QVERIFY(log.entries.isEmpty());
    QVERIFY(checkPowerPending);
    QVERIFY(h->timer_check_power.isActive());
    // The helper itself no longer counts as sleeping, although no signal has said so.
    QVERIFY(!Vela::sleepState());

    // What going back to sleep needs of the device.
    QVERIFY(root->writeFile("/sys/power/state", ""));
    QVERIFY(root->addProgram("/sbin/rmmod"));
    // The node was needed for the alarm above, so for the row without a converter it is taken away
    // only now.
    if (answer.isEmpty())
        QFile::remove(root->host("/dev/adc"));
    else
        setAdc({answer, "40045303 0", "40045320 0"});
    // Set beforehand, so that the row going back to sleep can be seen to clear it.
    monitorEvent = true;
    // The 3000 ms run out: the timer's expiry, without waiting for it.
    QVERIFY(h->handleTimer(h->timer_check_power.timerId()));
    // The check runs once for each wake-up; its timer does not repeat.
    QVERIFY(!h->timer_check_power.isActive());
    QCOMPARE(log.entries, emitted);
    QVERIFY(!checkPowerPending);
    QCOMPARE(monitorEvent, !backToSleep);
    // A timed wake-up counts towards the refresh whether the device stays awake or sleeps again.
    QCOMPARE(h->refresh_count, 1);
    // Back to sleep is the power saver's suspend step.
    QCOMPARE(root->programLog().contains("rmmod g_file_storage"), backToSleep);

    // After an awake outcome a sleep-key press asks for sleep again.
    log.clear();
    Vela::runCommand("<sleep>");
    QCOMPARE(log.entries, QStringList{"sleepRequested(false)"});
}

// A Qt message handler is a plain function without captures, so it finds its list through this
// pointer. Null means that nothing is recorded.
static QStringList *panelRefreshes = nullptr;

// While it is installed it takes all messages and passes none on; only those about a screen
// refresh are kept.
static void recordPanelRefresh(QtMsgType, const QMessageLogContext &, const QString &text)
{
    // Without a panel the whole-screen refresh only says so.
    if (panelRefreshes && text.startsWith(QLatin1String("VelaScreen_Refresh")))
        *panelRefreshes << text;
}

void TestPollers::sixthTimedWakeRefreshes()
{
    VelaHelper *h = VelaHelper::instance();
    // 3500 mV is below 3550, so each check ends awake and never reaches the suspend step, whose
    // file and program are not set up here.
    setAdc({"8004530a 2", "80045315 3 3500"});
    QStringList refreshes;
    panelRefreshes = &refreshes;
    // The refresh is only visible as a message, so the debug output turned off in initTestCase()
    // has to be on for this test.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(recordPanelRefresh);
    for (int i = 1; i <= 6; ++i) {
        Vela::runCommand("<sleep.leave>");
        QVERIFY(h->timer_check_power.isActive());
        QVERIFY(h->handleTimer(h->timer_check_power.timerId()));
        // The count runs 1 to 5 and falls back to 0 on the sixth wake-up, the one that refreshes.
        QCOMPARE(h->refresh_count, i == 6 ? 0 : i);
        QCOMPARE(refreshes.size(), i == 6 ? 1 : 0);   // the whole panel on the sixth
    }
    // Undone before the local list goes out of scope, so that no later message can reach it.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    panelRefreshes = nullptr;
    // A wake-up by the user starts the count again.
    h->refresh_count = 4;
    // A status without the alarm bit is not a timed wake-up, so the 4 goes straight to 0, with no
    // timer involved.
    setAdc({"8004530a 0"});
    Vela::runCommand("<sleep.leave>");
    QCOMPARE(h->refresh_count, 0);
}

void TestPollers::firstPollInOrder()
{
    useSettings(*root, "[setting]\norientation=auto\n");
    // The answers stand for a healthy battery, a charger with cable and no full flag, so neither
    // batteryWarning() nor batteryFull() mixes with the order under test.
    setAdc({"80045315 2 3900", "80045317 11", "80045302 0", "80045307 0"});
    QVERIFY(root->addNode("/dev/audio_cmd", {"2 1"}));
    QVERIFY(root->addNode("/dev/s3c_wifi_cmd", {"3 270"}));
    VelaHelper *h = VelaHelper::instance();
    SignalLog log;
    // Started only to get a valid timer id; the expiry is then handed over directly, before the
    // event loop could deliver it.
    h->timer_poll.start(0, Vela::device());
    QVERIFY(h->handleTimer(h->timer_poll.timerId()));
    QVERIFY(!h->timer_poll.isActive());
    // Battery, charger with cable, headphone, then tilt, where 270 gives 1. Each of them differs
    // from the state after the reset, so each poll leaves its mark.
    QCOMPARE(log.entries, (QStringList{"batteryLevelChanged(2)", "batteryLavelUsage(11)", "chargerStateChanged(true)",
                                       "usbStateChanged(true)", "handsetStateChanged(true)", "tiltStateChanged(1)"}));
}

// The first poll comes on the first pass of the event loop after the
// start, the Wi-Fi link poll every 30 s, the first one 30 s after it.
void TestPollers::startSchedulesPolls()
{
    VelaHelper *h = VelaHelper::instance();
    QVERIFY(QDir().mkpath(root->host("/tmp")));
    Vela::start(nullptr);
    // The timers themselves do not tell their interval, so it is looked up by id among those the
    // event dispatcher holds for the device object.
    QMap<int, int> intervals;
    for (const QAbstractEventDispatcher::TimerInfo &t : QAbstractEventDispatcher::instance()->registeredTimers(Vela::device()))
        intervals.insert(t.timerId, t.interval);
    QVERIFY(h->timer_poll.isActive());
    // -1 stands for a timer not found, because 0 is the interval expected here.
    QCOMPARE(intervals.value(h->timer_poll.timerId(), -1), 0);
    QVERIFY(h->timer_wifi.isActive());
    QCOMPARE(intervals.value(h->timer_wifi.timerId(), -1), 30000);
    QTRY_VERIFY(!h->timer_poll.isActive());   // polled once, then stopped
    QVERIFY(h->timer_wifi.isActive());
    // The thread and the repeating timer would outlive the test, so both are stopped before
    // cleanup() deletes the root.
    h->stopFifoThread();
    h->timer_wifi.stop();
}

QTEST_MAIN(TestPollers)
#include "tst_pollers.moc"
