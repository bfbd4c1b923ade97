#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The suite's time factor: QtTest's waits inside every test program grow by
// it, and scripts/test-time-factor chooses it from the machine's load.
class TestTestTime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void waitsGrowByTheFactor();
    void factorFromTheLoad_data();
    void factorFromTheLoad();
};

// The factor is read once, at the first wait: this program sets its own.
static const int Factor = 50;

void TestTestTime::initTestCase()
{
    qputenv("VELA_TEST_TIME_FACTOR", QByteArray::number(Factor));
    QCOMPARE(VelaTestTime::factor(), double(Factor));
    QCOMPARE(VelaTestTime::scaled(100), 100 * Factor);
}

// Each wait below is shorter than the event it waits for; QtTest waits at
// most three times its timeout, so only the factor lets them pass.
void TestTestTime::waitsGrowByTheFactor()
{
    bool fired = false;
    QTimer::singleShot(400, this, [&] { fired = true; });
    QTRY_VERIFY_WITH_TIMEOUT(fired, 100);

    int count = 0;
    QTimer::singleShot(400, this, [&] { count = 3; });
    QTRY_COMPARE_WITH_TIMEOUT(count, 3, 100);

    fired = false;
    QTimer::singleShot(400, this, [&] { fired = true; });
    QTRY_VERIFY2_WITH_TIMEOUT(fired, "the timer fired", 100);
}

// load: /proc/loadavg's first two fields; cpus; extra: the load about to
// be added.
void TestTestTime::factorFromTheLoad_data()
{
    QTest::addColumn<QString>("load");
    QTest::addColumn<int>("cpus");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("factor");

    QTest::newRow("quiet") << "0.50 0.30" << 8 << "" << 1;
    QTest::newRow("a quarter busy") << "2.00 1.00" << 8 << "" << 1;
    QTest::newRow("a little more") << "2.10 1.00" << 8 << "" << 2;
    QTest::newRow("every processor busy") << "8.00 8.00" << 8 << "" << 2;
    QTest::newRow("the 5-minute average counts when larger") << "1.00 8.10" << 8 << "" << 3;
    QTest::newRow("load 20 on 8") << "20.00 18.00" << 8 << "" << 4;
    QTest::newRow("twice the processors about to run") << "0.10 0.10" << 8 << "16" << 4;
    QTest::newRow("one processor") << "3.00 3.00" << 1 << "" << 4;
    QTest::newRow("at most 10") << "300.00 300.00" << 8 << "" << 10;
}

void TestTestTime::factorFromTheLoad()
{
    QFETCH(QString, load);
    QFETCH(int, cpus);
    QFETCH(QString, extra);
    QFETCH(int, factor);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("loadavg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(load.toLatin1() + " 0.10 1/100 1234\n");
    file.close();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LOADAVG_FILE"), file.fileName());
    env.insert(QStringLiteral("CPUS"), QString::number(cpus));
    p.setProcessEnvironment(env);
    QStringList args{QStringLiteral(VELA_SOURCE_DIR "/scripts/test-time-factor")};
    if (!extra.isEmpty())
        args << extra;
    p.start(QStringLiteral("bash"), args);
    QVERIFY(p.waitForFinished(VelaTestTime::scaled(30000)));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput().trimmed(), QByteArray::number(factor));
}

QTEST_GUILESS_MAIN(TestTestTime)
#include "tst_testtime.moc"
