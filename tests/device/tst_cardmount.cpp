// The memory-card tokens: the programs run, their exact argument lists, the
// order of the devices tried and the device remembered.
#include "device/vela.h"
#include "device/velahelper.h"
#include "device/velaprocess.h"
#include "devicetestsupport.h"
#include "testroot.h"

#include <QLoggingCategory>
#include <QtTest>

class TestCardMount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mountSequence_data();
    void mountSequence();
    void missingPrograms();
    void unmount();
    void hungProgramsAreKilled();
};

namespace {

// A program that records each of its arguments in brackets, one call per
// line, so that an argument list can be told from a joined command text.
QString argumentRecorder(const TestRoot &root, const QString &name, const QString &tail = QString())
{
    return "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + root.host("/var/log/" + name + ".args")
            + "'\necho >> '" + root.host("/var/log/" + name + ".args") + "'\n" + tail;
}

QStringList recorded(const TestRoot &root, const QString &name)
{
    return QString::fromUtf8(root.readFile("/var/log/" + name + ".args")).split('\n', Qt::SkipEmptyParts);
}

QString mountArgs(const QString &device)
{
    return "[-t][vfat][-o][sync,noatime][" + device + "][/mnt/mmc1p1]";
}

} // namespace

void TestCardMount::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestCardMount::init()
{
    resetDeviceState();
}

void TestCardMount::cleanup()
{
    dropSettings();
    resetDeviceState();
}

void TestCardMount::mountSequence_data()
{
    QTest::addColumn<QString>("mountable");   // the one device mount takes, "" none
    QTest::addColumn<int>("tried");
    QTest::addColumn<QString>("device");
    QTest::newRow("first partition") << "/dev/mmcblk1p1" << 1 << "/dev/mmcblk1p1";
    QTest::newRow("second slot's partition") << "/dev/mmcblk2p1" << 2 << "/dev/mmcblk2p1";
    QTest::newRow("whole first card") << "/dev/mmcblk1" << 3 << "/dev/mmcblk1";
    QTest::newRow("whole second card") << "/dev/mmcblk2" << 4 << "/dev/mmcblk2";
    QTest::newRow("nothing mounts") << "" << 4 << "/dev/mmcblk2";
}

void TestCardMount::mountSequence()
{
    QFETCH(QString, mountable);
    QFETCH(int, tried);
    QFETCH(QString, device);

    TestRoot root;
    useSettings(root);
    QVERIFY(root.addProgram("/usr/local/bin/chksdnod.sh", argumentRecorder(root, "chksdnod")));
    QVERIFY(root.addProgram("/bin/umount", argumentRecorder(root, "umount")));
    const QString mountBody = argumentRecorder(
            root, "mount", mountable.isEmpty() ? "exit 32" : "[ \"$5\" = '" + mountable + "' ] && exit 0\nexit 32");
    QVERIFY(root.addProgram("/bin/mount", mountBody));

    SignalLog log;
    Vela::runCommand("<mmc.on>");

    const QStringList all{mountArgs("/dev/mmcblk1p1"), mountArgs("/dev/mmcblk2p1"), mountArgs("/dev/mmcblk1"),
                          mountArgs("/dev/mmcblk2")};
    QCOMPARE(recorded(root, "mount"), all.mid(0, tried));
    QCOMPARE(recorded(root, "umount"), QStringList{"[-l][/mnt/mmc1p1]"});
    QCOMPARE(root.programLog().value(0).trimmed(), QStringLiteral("chksdnod.sh"));
    QCOMPARE(root.programLog().value(1), QStringLiteral("umount -l /mnt/mmc1p1"));
    QCOMPARE(root.programLog().size(), 2 + tried);
    QCOMPARE(Vela::mmcDevice(), device);
    // The card counts as mounted even when no device took it.
    QVERIFY(Vela::mmcState());
    QCOMPARE(log.entries, QStringList{"mmcChanged(true)"});
}

void TestCardMount::missingPrograms()
{
    TestRoot root;
    useSettings(root);
    SignalLog log;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("VelaProcess: .* not found"));
    Vela::runCommand("<mmc.on>");
    QCOMPARE(Vela::mmcDevice(), QStringLiteral("/dev/mmcblk2"));
    QCOMPARE(log.entries, QStringList{"mmcChanged(true)"});

    // Without the node check the mount still goes ahead.
    QVERIFY(root.addProgram("/bin/umount"));
    QVERIFY(root.addProgram("/bin/mount", "exit 0"));
    Vela::runCommand("<mmc.on>");
    QCOMPARE(root.programLog(), (QStringList{"umount -l /mnt/mmc1p1",
                                             "mount -t vfat -o sync,noatime /dev/mmcblk1p1 /mnt/mmc1p1"}));
    QCOMPARE(Vela::mmcDevice(), QStringLiteral("/dev/mmcblk1p1"));
}

void TestCardMount::unmount()
{
    TestRoot root;
    useSettings(root);
    QVERIFY(root.addProgram("/bin/umount", argumentRecorder(root, "umount", "exit 1")));
    VelaHelper::instance()->mmc_on = true;
    SignalLog log;
    Vela::runCommand("<mmc.off>");
    QCOMPARE(recorded(root, "umount"), QStringList{"[-l][/mnt/mmc1p1]"});
    QVERIFY(!Vela::mmcState());
    QCOMPARE(log.entries, QStringList{"mmcChanged(false)"});
}

// A mount or umount that never ends is killed at the limit, logged, and
// counts as failed; the program goes on.
void TestCardMount::hungProgramsAreKilled()
{
    TestRoot root;
    useSettings(root);
    QVERIFY(root.addProgram("/usr/local/bin/chksdnod.sh"));
    QVERIFY(root.addProgram("/bin/umount", "exec sleep 60"));
    QVERIFY(root.addProgram("/bin/mount", "exec sleep 60"));
    const int saved = VelaProcess::systemToolLimit;
    VelaProcess::systemToolLimit = 300;
    QElapsedTimer clock;
    clock.start();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("VelaProcess: umount killed after 300 ms"));
    for (int i = 0; i < 4; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("VelaProcess: mount killed after 300 ms"));
    Vela::runCommand("<mmc.on>");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("VelaProcess: umount killed after 300 ms"));
    Vela::runCommand("<mmc.off>");
    VelaProcess::systemToolLimit = saved;
    // Six programs of 60 s each: ended long before one of them would have.
    QVERIFY(clock.elapsed() < 50000);
    // Every device was tried: none of the hung mounts counted as success.
    QCOMPARE(Vela::mmcDevice(), QStringLiteral("/dev/mmcblk2"));
    QVERIFY(!Vela::mmcState());
}

QTEST_MAIN(TestCardMount)
#include "tst_cardmount.moc"
