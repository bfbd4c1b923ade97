// The hardware clock: validity over leap years and impossible dates,
// reading, writing, the calendar, the system time and the screen-saver
// notice.
#include "device/vela.h"
#include "device/velaclock.h"
#include "device/velaprocess.h"
#include "device/velahelper.h"
#include "device/velartc.h"
#include "devicetestsupport.h"
#include "testroot.h"

#include <QLoggingCategory>
#include <QtTest>

class TestRtc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void daysInMonthTable_data();
    void daysInMonthTable();
    void validity_data();
    void validity();
    void unreadableClock();
    void read();
    void write();
    void systemTime_data();
    void systemTime();
    void systemTimeInvalid();
    void dateHangs();
    void screenSaverNotice();

private:
    // Owned by the fixture: created in init() and deleted in cleanup(), so it is valid only while
    // a test or data row runs.
    TestRoot *root = nullptr;
};

namespace {

// The RTC record's first six fields, as "80247009" answer text.
QString record(int sec, int min, int hour, int mday, int mon, int year)
{
    // Values go in unchecked, so that impossible dates can be built too. The month counts from 0
    // and the year from 1900: 29 February 2012 at 14:07:09 is record(9, 7, 14, 29, 1, 112). The
    // three trailing fields stay 0.
    return QString("80247009 %1 %2 %3 %4 %5 %6 0 0 0").arg(sec).arg(min).arg(hour).arg(mday).arg(mon).arg(year);
}

} // namespace

void TestRtc::initTestCase()
{
    // Silences only debug output of the default category; warnings must still come through, since
    // several tests expect them by their exact text.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestRtc::init()
{
    // Qt Test calls this before every data row as well as every plain test, so no node, log or
    // setting carries over. The root must exist before the settings can be placed on it.
    resetDeviceState();
    root = new TestRoot;
    useSettings(*root);
}

void TestRtc::cleanup()
{
    // Undoes init() in reverse: the settings are dropped while the root they were set up with
    // still exists.
    dropSettings();
    delete root;
    root = nullptr;
}

void TestRtc::daysInMonthTable_data()
{
    // The month counts from 0 but the year is the full one, unlike in record(), where 2012 is 112.
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("days");
    QTest::newRow("January") << 0 << 2011 << 31;
    QTest::newRow("February 2011") << 1 << 2011 << 28;
    QTest::newRow("February 2012") << 1 << 2012 << 29;
    // A century year is a leap year only if 400 divides it, so 2000 has 29 days in February while
    // 2100 and 1900 have 28.
    QTest::newRow("February 2000 (by 400)") << 1 << 2000 << 29;
    QTest::newRow("February 2100 (by 100)") << 1 << 2100 << 28;
    QTest::newRow("February 1900") << 1 << 1900 << 28;
    QTest::newRow("April") << 3 << 2012 << 30;
    QTest::newRow("July") << 6 << 2012 << 31;
    QTest::newRow("August") << 7 << 2012 << 31;
    QTest::newRow("September") << 8 << 2012 << 30;
    QTest::newRow("December") << 11 << 2012 << 31;
    // A month outside 0 to 11 gives 0 days, so no day number can pass as valid for it.
    QTest::newRow("month 12") << 12 << 2012 << 0;
    QTest::newRow("month -1") << -1 << 2012 << 0;
}

void TestRtc::daysInMonthTable()
{
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(int, days);
    QCOMPARE(daysInMonth(month, year), days);
}

void TestRtc::validity_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("valid");
    // The first four rows pin the accepted years at both ends: 100 to 199, that is 2000 to 2099,
    // pass, while 99 and 200 fail although their dates exist.
    QTest::newRow("2099-12-31 23:59:59") << record(59, 59, 23, 31, 11, 199) << true;
    QTest::newRow("2000-01-01 00:00:00") << record(0, 0, 0, 1, 0, 100) << true;
    QTest::newRow("1999-12-31") << record(0, 0, 12, 31, 11, 99) << false;
    QTest::newRow("2100-01-01") << record(0, 0, 0, 1, 0, 200) << false;
    QTest::newRow("2012-02-29") << record(0, 0, 0, 29, 1, 112) << true;
    QTest::newRow("2011-02-29") << record(0, 0, 0, 29, 1, 111) << false;
    QTest::newRow("2000-02-29") << record(0, 0, 0, 29, 1, 100) << true;
    QTest::newRow("2012-02-30") << record(0, 0, 0, 30, 1, 112) << false;
    QTest::newRow("2012-04-31") << record(0, 0, 0, 31, 3, 112) << false;
    QTest::newRow("2012-04-30") << record(0, 0, 0, 30, 3, 112) << true;
    QTest::newRow("day 0") << record(0, 0, 0, 0, 5, 112) << false;
    QTest::newRow("day 32") << record(0, 0, 0, 32, 0, 112) << false;
    QTest::newRow("hour 24") << record(0, 0, 24, 1, 0, 112) << false;
    QTest::newRow("minute 60") << record(0, 60, 0, 1, 0, 112) << false;
    QTest::newRow("second 60") << record(60, 0, 0, 1, 0, 112) << false;
    QTest::newRow("month 12") << record(0, 0, 0, 1, 12, 112) << false;
    QTest::newRow("month -1") << record(0, 0, 0, 1, -1, 112) << false;
    QTest::newRow("negative second") << record(-1, 0, 0, 1, 0, 112) << false;
    QTest::newRow("negative hour") << record(0, 0, -1, 1, 0, 112) << false;
    // E followed by a number makes the request fail with that errno; 5 is the input/output error.
    // The next row answers a different request, leaving the clock read without an answer.
    QTest::newRow("request fails") << "80247009 E5" << false;
    QTest::newRow("request unknown") << "7002 0" << false;
}

void TestRtc::validity()
{
    QFETCH(QString, answer);
    QFETCH(bool, valid);
    QVERIFY(root->addNode("/dev/rtc0", {answer}));
    QCOMPARE(Vela::isRtcValid(), valid);
}

void TestRtc::unreadableClock()
{
    // Without a node the open fails. An expected message that never arrives fails the test, so
    // this line also asserts that the warning is logged.
    QTest::ignoreMessage(QtWarningMsg, "/dev/rtc0: No such file or directory");
    QVERIFY(!Vela::isRtcValid());
    QVERIFY(!Vela::rtcDateTime().isValid());
    Vela::setRtcDateTime(QDateTime(QDate(2010, 1, 1), QTime(0, 0)));   // gives up quietly

    QVERIFY(root->addNode("/dev/rtc0", {"80247009 E5"}));
    QTest::ignoreMessage(QtWarningMsg, "RTC_RD_TIME ioctl: Input/output error");
    QVERIFY(!Vela::rtcDateTime().isValid());
}

void TestRtc::read()
{
    QVERIFY(root->addNode("/dev/rtc0", {record(9, 7, 14, 29, 1, 112)}));
    const QDateTime dt = Vela::rtcDateTime();
    QCOMPARE(dt, QDateTime(QDate(2012, 2, 29), QTime(14, 7, 9, 0), Qt::LocalTime));
    QCOMPARE(dt.timeSpec(), Qt::LocalTime);

    // A record no calendar knows gives no date-time, nor do damaged fields
    // that would overflow on the way to a date.
    const QStringList damaged = {record(0, 0, 0, 29, 1, 111), record(0, 0, 0, 1, 0, 2147483647),
                                 record(0, 0, 0, 1, 2147483647, 100), record(0, 0, 0, 1, 0, -2147483647 - 1),
                                 record(0, 0, 0, 1, -2147483647 - 1, 100)};
    for (const QString &line : damaged) {
        // Adding the node again replaces its answer, so one root serves all the records.
        QVERIFY(root->addNode("/dev/rtc0", {line}));
        QVERIFY2(!Vela::rtcDateTime().isValid(), qPrintable(line));
    }
}

void TestRtc::write()
{
    QVERIFY(root->addNode("/dev/rtc0", {"4024700a 0"}));
    Vela::setRtcDateTime(QDateTime(QDate(2010, 3, 5), QTime(14, 7, 9)));
    // 5 March 2010 at 14:07:09 goes out as second, minute, hour, day, month 2 and year 110, with
    // the remaining fields 0.
    QCOMPARE(root->nodeLog("/dev/rtc0"), QStringList{"0x4024700a 9 7 14 5 2 110 0 0 0"});

    QVERIFY(root->addNode("/dev/rtc0", {"4024700a E13"}));
    QTest::ignoreMessage(QtWarningMsg, "RTC_SET_TIME failed");
    Vela::setRtcDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));

    // Nothing is written for a date-time that is not one.
    QTest::ignoreMessage(QtWarningMsg, "Vela::setRtcDateTime: no valid date and time given");
    Vela::setRtcDateTime(QDateTime());
    // The node's log outlives the second addNode(): it holds the successful write and the refused
    // one, and the invalid date-time added nothing.
    QCOMPARE(root->nodeLog("/dev/rtc0").size(), 2);
}

void TestRtc::systemTime_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("exitCode");
    // The argument is month, day, hour, minute, four-digit year, then a dot and the seconds: 31
    // December 2012 at 23:59:58 becomes 123123592012.58.
    QTest::newRow("2010-01-01 00:00") << QDateTime(QDate(2010, 1, 1), QTime(0, 0, 0)) << "010100002010.00" << 0;
    QTest::newRow("afternoon, to the second") << QDateTime(QDate(2012, 12, 31), QTime(23, 59, 58)) << "123123592012.58" << 0;
    QTest::newRow("leap day") << QDateTime(QDate(2012, 2, 29), QTime(13, 5, 0)) << "022913052012.00" << 0;
    QTest::newRow("date fails") << QDateTime(QDate(2011, 7, 4), QTime(8, 30)) << "070408302011.00" << 1;
}

void TestRtc::systemTime()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, argument);
    QFETCH(int, exitCode);
    const QString args = root->host("/var/log/date.args");
    // The script brackets each argument separately, so a value split in two would show as [a][b]
    // and fail the comparison. It runs on the host, hence the host path for its output.
    QVERIFY(root->addProgram("/bin/date", "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + args
                                              + "'\nexit " + QString::number(exitCode)));
    SignalLog log;
    Vela::setSystemTime(when);
    // One argument of twelve digits, never a command text.
    QCOMPARE(QString::fromUtf8(root->readFile("/var/log/date.args")), "[" + argument + "]");
    // The signal is expected exactly once, also in the row where date exits with 1.
    QCOMPARE(log.entries, QStringList{"timeChanged()"});
    // The simulated clock reads the time set, or the host's when the date
    // program failed.
    const QDateTime expected = exitCode == 0 ? when : QDateTime::currentDateTime();
    // The clock runs on while the program is started and checked, so a difference under 30 seconds
    // is accepted.
    QVERIFY2(qAbs(VelaClock::now().secsTo(expected)) < 30, qPrintable(VelaClock::now().toString()));
}

void TestRtc::systemTimeInvalid()
{
    QVERIFY(root->addProgram("/bin/date"));
    SignalLog log;
    QTest::ignoreMessage(QtWarningMsg, "Vela::setSystemTime: no valid date and time given");
    Vela::setSystemTime(QDateTime());
    // An empty program log shows that date was never started, and no listener is told of a change.
    QVERIFY(root->programLog().isEmpty());
    QVERIFY(log.entries.isEmpty());
}

// A date program that never ends is killed at the limit and logged.
void TestRtc::dateHangs()
{
    // With exec the sleep takes the shell's place, so the kill reaches the sleeping process itself
    // and leaves no child behind.
    QVERIFY(root->addProgram("/bin/date", "exec sleep 60"));
    const int saved = VelaProcess::systemToolLimit;
    VelaProcess::systemToolLimit = 300;
    QElapsedTimer clock;
    clock.start();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("VelaProcess: date killed after 300 ms"));
    QTest::ignoreMessage(QtWarningMsg, "Vela::setSystemTime: the clock was not set");
    Vela::setSystemTime(QDateTime(QDate(2012, 2, 29), QTime(13, 5, 0)));
    // Restored before the check below, because a failing QVERIFY returns at once and would leave
    // the 300 ms limit for later tests.
    VelaProcess::systemToolLimit = saved;
    // The bound lies below the 60 seconds of the sleep, so passing proves the call did not wait
    // for it to end, yet leaves room for a slow machine.
    QVERIFY(clock.elapsed() < 50000);
}

void TestRtc::screenSaverNotice()
{
    // The log has to exist before the call, or the signal would go unrecorded.
    SignalLog log;
    Vela::enterScreenSaverMode();
    QCOMPARE(log.entries, QStringList{"enterScreenSaver()"});
}

QTEST_MAIN(TestRtc)
#include "tst_rtc.moc"
