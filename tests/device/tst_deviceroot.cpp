// The device root, simulated node requests and the program runner.
#include "device/velaclock.h"
#include "device/velanode.h"
#include "device/velaprocess.h"
#include "device/velaroot.h"
#include "testroot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QtTest>

#include <limits>

#include <cerrno>
#include <fcntl.h>

class TestDeviceRoot : public QObject
{
    Q_OBJECT

private slots:
    void paths_data();
    void paths();
    void pathsWithoutRoot();

    void nodeAnswersAndLog();
    void nodeDataBlocks();
    void answerValues_data();
    void answerValues();
    void nodeWithoutAnswerFails();
    void nodeMissing();

    void hostProgramsNotReached_data();
    void hostProgramsNotReached();
    void programInRoot();
    void programTimeout();
    void pcWithoutRootActsOnNothing();
    void programRefusesWithoutRoot();
    void unusableRoots_data();
    void unusableRoots();
    void programRefusesUnmarkedRoot();
};

void TestDeviceRoot::paths_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("relative");   // expected, relative to the root
    QTest::newRow("node") << "/dev/adc" << "/dev/adc";
    QTest::newRow("doubled separators") << "//dev//keypad_cmd" << "/dev/keypad_cmd";
    QTest::newRow("no climbing out") << "/../../etc/passwd" << "/etc/passwd";
    QTest::newRow("root itself") << "/" << "";
    QTest::newRow("relative stays") << "books/a.txt" << "books/a.txt";
}

void TestDeviceRoot::paths()
{
    QFETCH(QString, device);
    QFETCH(QString, relative);
    TestRoot root;
    const QString expected = device.startsWith(QLatin1Char('/')) ? root.path() + relative : relative;
    QCOMPARE(VelaRoot::path(device), expected);
    QVERIFY(VelaRoot::active());
    if (device.startsWith(QLatin1Char('/')) && relative.size() > 1)
        QCOMPARE(VelaRoot::devicePath(VelaRoot::path(device)), relative);
}

void TestDeviceRoot::pathsWithoutRoot()
{
    const QByteArray saved = qgetenv("VELA_ROOT");
    qunsetenv("VELA_ROOT");
    QCOMPARE(VelaRoot::path("/dev/adc"), QStringLiteral("/dev/adc"));
    QVERIFY(!VelaRoot::active());
    if (!saved.isEmpty())
        qputenv("VELA_ROOT", saved);
}

void TestDeviceRoot::nodeAnswersAndLog()
{
    TestRoot root;
    QVERIFY(root.addNode("/dev/audio_cmd", {"0x2 1", "# comment", "3 0x10", "4 E5"}));
    VelaNode node("/dev/audio_cmd", O_RDONLY);
    QVERIFY(node.isOpen());
    QVERIFY(node.isSimulated());
    QCOMPARE(node.request(2), 1);                 // return-value request
    QCOMPARE(node.request(3, 7ul), 16);           // hex answer, value argument
    QCOMPARE(node.request(4), -1);                // explicit failure
    QCOMPARE(node.error(), EIO);
    QCOMPARE(root.nodeLog("/dev/audio_cmd"), QStringList({"0x2 -", "0x3 7", "0x4 -"}));
}

void TestDeviceRoot::nodeDataBlocks()
{
    TestRoot root;
    QVERIFY(root.addNode("/dev/adc", {"80045315 3 3900", "8004530A 2", "80045302 -1"}));
    VelaNode node("/dev/adc", O_RDONLY);
    int pair[2] = {9, 9};
    QCOMPARE(node.request(0x80045315, pair, sizeof(pair)), 0);
    QCOMPARE(pair[0], 3);
    QCOMPARE(pair[1], 3900);
    unsigned char status = 0;
    QCOMPARE(node.requestData(0x8004530A, &status), 0);
    QCOMPARE(int(status), 2);
    int power = 2;
    QCOMPARE(node.requestData(0x80045302, &power), 0);
    QCOMPARE(power, -1);
    // The log shows what was passed in, before the answer.
    QCOMPARE(root.nodeLog("/dev/adc"), QStringList({"0x80045315 9 9", "0x8004530a 0", "0x80045302 2"}));
}

void TestDeviceRoot::answerValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("decimal") << "3900" << qint64(3900);
    QTest::newRow("negative") << "-1" << qint64(-1);
    QTest::newRow("hex") << "0x10" << qint64(16);
    QTest::newRow("negative hex") << "-0X1f" << qint64(-31);
    QTest::newRow("not a number") << "abc" << qint64(0);
    QTest::newRow("largest") << "0x7fffffffffffffff" << std::numeric_limits<qint64>::max();
    // The most negative value, written out: no overflow on the way.
    QTest::newRow("most negative hex") << "-0x8000000000000000" << std::numeric_limits<qint64>::min();
    QTest::newRow("most negative") << "-9223372036854775808" << std::numeric_limits<qint64>::min();
}

void TestDeviceRoot::answerValues()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(VelaNode::answerValue(text), value);
}

void TestDeviceRoot::nodeWithoutAnswerFails()
{
    TestRoot root;
    QVERIFY(root.addNode("/dev/rtc0"));
    VelaNode node("/dev/rtc0", O_RDWR);
    int value = 42;
    QCOMPARE(node.requestData(0x7009, &value), -1);
    QCOMPARE(node.error(), ENOTTY);
    QCOMPARE(value, 42);   // untouched
    QCOMPARE(root.nodeLog("/dev/rtc0").size(), 1);
}

void TestDeviceRoot::nodeMissing()
{
    TestRoot root;
    VelaNode node("/dev/adc", O_RDONLY);
    QVERIFY(!node.isOpen());
    QCOMPARE(node.error(), ENOENT);
    QCOMPARE(node.request(1), -1);
    QCOMPARE(node.error(), EBADF);
}

void TestDeviceRoot::hostProgramsNotReached_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("bare reboot") << "reboot";
    QTest::newRow("bare date") << "date";
    QTest::newRow("absolute date") << "/bin/date";
    QTest::newRow("absolute sh") << "/bin/sh";
    QTest::newRow("climbing") << "../../bin/true";
}

void TestDeviceRoot::hostProgramsNotReached()
{
    QFETCH(QString, program);
    TestRoot root;
    QVERIFY(QFile::exists("/bin/date"));   // the host has it
    QVERIFY(VelaProcess::resolve(program).isEmpty());
    const VelaProcess::Result r = VelaProcess::run(program, {"-s", "2000-01-01"}, 1000);
    QVERIFY(!r.started);
    QVERIFY(!r.ok());
}

void TestDeviceRoot::programInRoot()
{
    TestRoot root;
    QVERIFY(root.addProgram("/usr/local/sbin/iwconfig", "echo \"out:$1\"; echo err >&2; exit 3"));
    // By absolute path and by bare name, arguments passed as a list.
    VelaProcess::Result r = VelaProcess::run("/usr/local/sbin/iwconfig", {"eth0; reboot", "$(x)"}, 5000);
    QVERIFY(r.started);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 3);
    QVERIFY(!r.ok());
    QCOMPARE(r.output, QByteArray("out:eth0; reboot\n"));
    QCOMPARE(r.errors, QByteArray("err\n"));
    r = VelaProcess::run("iwconfig", {}, 5000);
    QVERIFY(r.started);
    // A program found elsewhere under the root by its name.
    r = VelaProcess::run("/sbin/iwconfig", {"x"}, 5000);
    QVERIFY(r.started);
    QCOMPARE(root.programLog(), QStringList({"iwconfig eth0; reboot $(x)", "iwconfig ", "iwconfig x"}));
}

void TestDeviceRoot::programTimeout()
{
    TestRoot root;
    QVERIFY(root.addProgram("/bin/df", "sleep 5"));
    QElapsedTimer t;
    t.start();
    const VelaProcess::Result r = VelaProcess::run("df", {}, 200);
    QVERIFY(r.started);
    QVERIFY(!r.finished);
    QVERIFY(!r.ok());
    QVERIFY(t.elapsed() < 4000);
}

// The PC build without a device root: no system program of the PC is run
// and the kernel's time zone is left alone.
void TestDeviceRoot::pcWithoutRootActsOnNothing()
{
    QVERIFY(VelaRoot::required());
    const QByteArray saved = qgetenv("VELA_ROOT");
    qunsetenv("VELA_ROOT");
    QVERIFY(VelaProcess::resolve(QStringLiteral("date")).isEmpty());
    QVERIFY(VelaProcess::resolve(QStringLiteral("/sbin/reboot")).isEmpty());
    const VelaProcess::Result r = VelaProcess::run(QStringLiteral("true"), {}, 5000);
    QVERIFY(!r.started);
    QVERIFY(!r.ok());
    QVERIFY(!VelaClock::setKernelZone(-60));
    if (!saved.isEmpty())
        qputenv("VELA_ROOT", saved);
}

// The program started on a device root ("" for none) is refused: it ends
// at once with exit code 2; what it said on its standard error.
static QByteArray refusedStart(const QString &root)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (root.isEmpty())
        env.remove(QStringLiteral("VELA_ROOT"));
    else
        env.insert(QStringLiteral("VELA_ROOT"), root);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELA_BIN_DIR "/velaapp"), QStringList());
    const bool ended = p.waitForFinished(VelaTestTime::scaled(60000));
    if (!ended)
        p.kill();
    if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 2)
        return QByteArrayLiteral("(not refused)");
    return p.readAllStandardError();
}

// The program itself does not start without a device root, and says why.
void TestDeviceRoot::programRefusesWithoutRoot()
{
    const QByteArray errors = refusedStart(QString());
    QVERIFY2(errors.contains("VELA_ROOT is not set"), errors.constData());
}

void TestDeviceRoot::unusableRoots_data()
{
    QTest::addColumn<QString>("root");      // "@tmp" is a fresh folder
    QTest::addColumn<QString>("marker");    // "file", "folder" or "" (none)
    QTest::addColumn<QString>("message");   // "" when the root can be used
    QTest::newRow("slash") << "/" << "" << "this computer's own root folder";
    QTest::newRow("double slash") << "//" << "" << "this computer's own root folder";
    QTest::newRow("slash dot") << "/." << "" << "this computer's own root folder";
    QTest::newRow("climbs to slash") << "@tmp/../../../../../../../../../.." << ""
                                     << "this computer's own root folder";
    QTest::newRow("link to slash") << "@tmp/link" << "" << "this computer's own root folder";
    QTest::newRow("link to slash with slash") << "@tmp/link/" << "" << "this computer's own root folder";
    QTest::newRow("folder without mark") << "@tmp" << "" << "not a simulated device tree";
    QTest::newRow("missing folder") << "@tmp/none" << "" << "is not a folder";
    QTest::newRow("mark that is a folder") << "@tmp" << "folder" << "not a simulated device tree";
    QTest::newRow("simulated tree") << "@tmp" << "file" << "";
    QTest::newRow("simulated tree with slash") << "@tmp/" << "file" << "";
}

// A root that is the computer's own "/" (whatever its spelling) or a folder
// that is no simulated device tree cannot stand for the device.
void TestDeviceRoot::unusableRoots()
{
    QFETCH(QString, root);
    QFETCH(QString, marker);
    QFETCH(QString, message);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(QFile::link(QStringLiteral("/"), tmp.filePath(QStringLiteral("link"))));
    if (marker == QLatin1String("folder"))
        QVERIFY(QDir(tmp.path()).mkdir(QLatin1String(VelaRoot::markerFile)));
    if (marker == QLatin1String("file"))
        QVERIFY(QFile(tmp.filePath(QLatin1String(VelaRoot::markerFile))).open(QIODevice::WriteOnly));
    root.replace(QLatin1String("@tmp"), tmp.path());
    const QByteArray saved = qgetenv("VELA_ROOT");
    qputenv("VELA_ROOT", QFile::encodeName(root));
    const QString reason = VelaRoot::unusableReason();
    qputenv("VELA_ROOT", saved);
    if (message.isEmpty())
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
    else
        QVERIFY2(reason.contains(message), qPrintable(reason));
}

// The program itself stops at once on a folder that is no simulated device
// tree, says why, and writes nothing there. (The computer's own "/" is
// refused by the same check, above; the program is not started on it.)
void TestDeviceRoot::programRefusesUnmarkedRoot()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("home/settings")));
    const QByteArray errors = refusedStart(tmp.path());
    QVERIFY2(errors.contains("not a simulated device tree"), errors.constData());
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("home")});
    QVERIFY(QDir(tmp.filePath(QStringLiteral("home/settings"))).isEmpty());
}

QTEST_GUILESS_MAIN(TestDeviceRoot)
#include "tst_deviceroot.moc"
