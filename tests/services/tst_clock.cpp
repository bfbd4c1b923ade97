// The clock of the date and time settings over the simulated hardware clock
// and system clock: the offset kept between them, the zone applied to the
// process and the kernel, and what a new start of the program (a child
// process on the same device root) makes of the stored keys.
#include "device/vela.h"
#include "device/velaclock.h"
#include "device/velahelper.h"
#include "services/qsettingclock.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// The hardware clock's read answer for a date and time.
QString rtcAnswer(const QDateTime &t)
{
    return QString("80247009 %1 %2 %3 %4 %5 %6 0 0 0")
        .arg(t.time().second()).arg(t.time().minute()).arg(t.time().hour())
        .arg(t.date().day()).arg(t.date().month() - 1).arg(t.date().year() - 1900);
}

const QDateTime rtcStart(QDate(2012, 1, 1), QTime(12, 0, 0));

} // namespace

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noKeys();
    void firstStartFromTemplate();
    void offsetSign_data();
    void offsetSign();
    void invalidHardwareClock_data();
    void invalidHardwareClock();
    void unreadableHardwareClock();
    void dateSurvivesRestart_data();
    void dateSurvivesRestart();
    void zoneSave();
    void zoneOutsideTable_data();
    void zoneOutsideTable();

private:
    bool setRtc(const QString &answer) const { return m_root->addNode("/dev/rtc0", {answer, "4024700a 0"}); }
    void setKeys(const QMap<QString, QVariant> &keys);
    QVariant stored(const QString &key) const
    {
        return QSettings(m_root->host("/home/settings/" + m_base + ".ini"), QSettings::IniFormat).value(key);
    }
    // The arguments of the last run of "date" in the program log.
    QString lastDate() const;
    // The last kernel zone set, "<minutes west> <daylight type>".
    QString lastKernelZone() const;
    // A new start of the program on the same root: its clock steps, then
    // the local time it reads and its TZ.
    QStringList restart() const;

    std::unique_ptr<TestRoot> m_root;
    QString m_base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
};

void TestClock::init()
{
    // Every case starts in a zone of its own, whatever the machine's.
    setenv("TZ", "UTC0", 1);
    tzset();
    m_root.reset(new TestRoot);
    QVERIFY(m_root->addProgram("/bin/date"));
    QVERIFY(setRtc(rtcAnswer(rtcStart)));
    setKeys({});
}

void TestClock::cleanup()
{
    VelaHelper *h = VelaHelper::instance();
    delete h->settings;
    h->settings = nullptr;
    m_root.reset();
}

void TestClock::setKeys(const QMap<QString, QVariant> &keys)
{
    VelaHelper *h = VelaHelper::instance();
    delete h->settings;
    h->settings = nullptr;
    QVERIFY(m_root->writeFile("/home/settings/" + m_base + ".ini", QByteArray()));
    for (auto it = keys.begin(); it != keys.end(); ++it)
        Vela::settings()->setValue(it.key(), it.value());
    Vela::syncSettings();
}

QString TestClock::lastDate() const
{
    const QStringList lines = m_root->programLog().filter(QRegularExpression("^date "));
    return lines.isEmpty() ? QString() : lines.last().mid(5);
}

QString TestClock::lastKernelZone() const
{
    const QList<QByteArray> lines = m_root->readFile("/var/log/timezone.log").trimmed().split('\n');
    return QString::fromLatin1(lines.last());
}

QStringList TestClock::restart() const
{
    Vela::syncSettings();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", "UTC0");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--start"});
    if (!child.waitForFinished(VelaTestTime::scaled(60000)) || child.exitCode() != 0)
        return {};
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().split('\n');
}

// Without stored keys: no offset, the system clock is the hardware clock, in
// the zone of Aden.
void TestClock::noKeys()
{
    QSettingClock::syncTimeToRtc();
    QCOMPARE(lastDate(), QStringLiteral("010112002012.00"));
    QSettingClock::setTimeZone();
    QCOMPARE(qgetenv("TZ"), QByteArray("AST-3"));
    QCOMPARE(lastKernelZone(), QStringLiteral("-180 0"));
    QCOMPARE(lastDate(), QStringLiteral("010112002012.00"));
    QVERIFY(qAbs(VelaClock::now().secsTo(QDateTime(QDate(2012, 1, 1), QTime(12, 0)))) < 60);
    QCOMPARE(stored("setting/time_offset"), QVariant());
}

// A new device: the settings file is the program's template as it stands,
// which puts the clock in the zone of Aden.
void TestClock::firstStartFromTemplate()
{
    QFile templ(QStringLiteral(VELA_BIN_DIR "/etc/velaapp.default.ini"));
    QVERIFY(templ.open(QIODevice::ReadOnly));
    VelaHelper *h = VelaHelper::instance();
    delete h->settings;
    h->settings = nullptr;
    QVERIFY(m_root->writeFile("/home/settings/" + m_base + ".ini", templ.readAll()));
    QSettingClock::setTimeZone();
    QCOMPARE(qgetenv("TZ"), QByteArray("AST-3"));
    QCOMPARE(lastKernelZone(), QStringLiteral("-180 0"));
    QCOMPARE(lastDate(), QStringLiteral("010112002012.00"));
}

void TestClock::offsetSign_data()
{
    QTest::addColumn<QDateTime>("entered");
    QTest::addColumn<qint64>("offset");
    QTest::newRow("a day behind") << QDateTime(QDate(2011, 12, 31), QTime(12, 0)) << qint64(-86400);
    QTest::newRow("a day ahead") << QDateTime(QDate(2012, 1, 2), QTime(12, 0)) << qint64(86400);
    QTest::newRow("same minute") << rtcStart << qint64(0);
}

// The offset is the system clock minus the hardware clock: negative when the
// user's time is behind it.
void TestClock::offsetSign()
{
    QFETCH(QDateTime, entered);
    QFETCH(qint64, offset);
    QSettingClock::saveDate(entered);
    QCOMPARE(lastDate(), entered.toString("MMddHHmmyyyy.ss"));
    // The seconds that pass while the test runs belong to the offset.
    const qint64 kept = stored("setting/time_offset").toLongLong();
    QVERIFY2(kept >= offset && kept < offset + 60, qPrintable(QString::number(kept)));
}

void TestClock::invalidHardwareClock_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("date");
    QTest::newRow("1999-12-31") << "80247009 0 30 23 31 11 99 0 0 0" << "123123311999.00";
    QTest::newRow("31 April") << "80247009 0 0 8 31 3 112 0 0 0" << "";
}

// A hardware clock without a valid date is written back to 2000-01-01 before
// it is used; the simulated clock keeps answering its old reading, which the
// offset then applies to (a date that is none leaves the clock alone).
void TestClock::invalidHardwareClock()
{
    QFETCH(QString, answer);
    QFETCH(QString, date);
    setKeys({{"setting/time_offset", 60}});
    QVERIFY(setRtc(answer));
    if (date.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("hardware clock cannot be read"));
    QSettingClock::syncTimeToRtc();
    QVERIFY(m_root->nodeLog("/dev/rtc0").contains("0x4024700a 0 0 0 1 0 100 0 0 0"));
    QCOMPARE(lastDate(), date);
}

// A hardware clock that cannot be opened: nothing is set, and it is logged.
void TestClock::unreadableHardwareClock()
{
    QVERIFY(QFile::remove(m_root->host("/dev/rtc0")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^/dev/rtc0: "));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("hardware clock cannot be read"));
    QSettingClock::syncTimeToRtc();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("hardware clock cannot be read"));
    QSettingClock::syncRtcToTime();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("hardware clock cannot be read"));
    QSettingClock::setTimeZone();
    QCOMPARE(lastDate(), QString());
    QCOMPARE(stored("setting/time_offset"), QVariant());
    // The zone is applied all the same.
    QCOMPARE(lastKernelZone(), QStringLiteral("-180 0"));
}

void TestClock::dateSurvivesRestart_data()
{
    QTest::addColumn<QDateTime>("entered");
    QTest::addColumn<int>("elapsed");
    QTest::newRow("2012-03-04 10:20, an hour later") << QDateTime(QDate(2012, 3, 4), QTime(10, 20)) << 3600;
    QTest::newRow("2150, a minute later") << QDateTime(QDate(2150, 6, 1), QTime(10, 0)) << 60;
    QTest::newRow("1990, at once") << QDateTime(QDate(1990, 1, 1), QTime(0, 0)) << 0;
}

// A date saved, then the hardware clock runs on and the program starts
// again: it shows the date plus the time the hardware clock ran, also for a
// date decades away from the hardware clock.
void TestClock::dateSurvivesRestart()
{
    QFETCH(QDateTime, entered);
    QFETCH(int, elapsed);
    QSettingClock::setTimeZone();
    QSettingClock::saveDate(entered);
    QVERIFY(setRtc(rtcAnswer(rtcStart.addSecs(elapsed))));
    const QStringList shown = restart();
    QCOMPARE(shown.size(), 2);
    const QDateTime expected = entered.addSecs(elapsed);
    const QDateTime seen = QDateTime::fromString(shown[0], Qt::ISODate);
    QVERIFY2(seen >= expected && seen < expected.addSecs(60), qPrintable(shown[0]));
    QCOMPARE(shown[1], QStringLiteral("AST-3"));
}

// A zone saved: the instant stays (to the second), the wall time moves by
// the difference of the two zones' offsets, the kernel gets the new zone,
// and a new start shows the same wall time in the new zone.
void TestClock::zoneSave()
{
    QSettingClock::setTimeZone();
    QSettingClock::saveDate(QDateTime(QDate(2012, 3, 4), QTime(10, 20)));
    const qint64 before = VelaClock::secondsSinceEpoch();
    QSettingClock::saveZone(10, 33);
    const qint64 after = VelaClock::secondsSinceEpoch();
    QVERIFY2(after - before <= 1 && after >= before, qPrintable(QString::number(after - before)));
    QCOMPARE(stored("setting/zoneregion").toInt(), 10);
    QCOMPARE(stored("setting/zonecity").toInt(), 33);
    QCOMPARE(qgetenv("TZ"), QByteArray("CET-1CEST,M3.5.0,M10.5.0/3"));
    QCOMPARE(lastKernelZone(), QStringLiteral("-60 0"));
    // Aden is three hours east of Greenwich, Paris in March one.
    QVERIFY2(lastDate().startsWith("03040820"), qPrintable(lastDate()));
    QCOMPARE(VelaClock::now().toString("yyyy-MM-dd HH"), QStringLiteral("2012-03-04 08"));
    const QStringList shown = restart();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[0].startsWith("2012-03-04T08:2"), qPrintable(shown[0]));
    QCOMPARE(shown[1], QStringLiteral("CET-1CEST,M3.5.0,M10.5.0/3"));
}

void TestClock::zoneOutsideTable_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("city");
    QTest::newRow("region 13") << 13 << 0;
    QTest::newRow("city 999") << 1 << 999;
    QTest::newRow("not a number") << -1 << -1;
}

// A stored zone that is no row of the table: TZ stays as it is, the kernel
// gets 0 minutes west, and the clock is still set from the hardware clock.
void TestClock::zoneOutsideTable()
{
    QFETCH(int, region);
    QFETCH(int, city);
    if (region < 0)
        setKeys({{"setting/zoneregion", "Europe"}, {"setting/zonecity", "x"}, {"setting/time_offset", 30}});
    else
        setKeys({{"setting/zoneregion", region}, {"setting/zonecity", city}, {"setting/time_offset", 30}});
    QSettingClock::setTimeZone();
    // Text that is no number reads as 0: Africa's first row.
    QCOMPARE(qgetenv("TZ"), region < 0 ? QByteArray("GMT0") : QByteArray("UTC0"));
    QCOMPARE(lastKernelZone(), QStringLiteral("0 0"));
    QCOMPARE(lastDate(), QStringLiteral("010112002012.30"));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--start") == 0) {
        // The clock steps of the program's start.
        QSettingClock::syncTimeToRtc();
        QSettingClock::setTimeZone();
        std::printf("%s\n%s\n", qPrintable(VelaClock::now().toString(Qt::ISODate)), qgetenv("TZ").constData());
        return 0;
    }
    TestClock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clock.moc"
