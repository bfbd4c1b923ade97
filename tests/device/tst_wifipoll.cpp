// The Wi-Fi link poll and the free-space poll on fixture outputs of the
// wireless tool and of df, with a tool that hangs past its limit; the
// hardware address.
#include "device/vela.h"
#include "device/velahelper.h"
#include "devicetestsupport.h"
#include "testroot.h"

#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QtTest>

// Runs the two polls against scripts that stand in for iwconfig and df, and checks what they make
// of the printed text. init() builds a new root, settings and a script before each test or data
// row. A test then sets the output, calls pollWifiState() or updateFreeSpace(), and compares the
// recorded signals, the stored levels or sizes and the network entry in the settings. The count of
// lost polls lives in the VelaHelper singleton between calls, so tests that poll several times
// depend on the order of the outputs. The last test uses the machine's real network interfaces.
class TestWifiPoll : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signalLevel_data();
    void signalLevel();
    void networkRecorded_data();
    void networkRecorded();
    void knownNetworkKept();
    void nothingRunWhileOff();
    void knownConnectionLost();
    void unknownConnectionLost();
    void levelKeptAcrossLoss();
    void noLink_data();
    void noLink();
    void toolHangs();
    void keyNeverLogged_data();
    void keyNeverLogged();
    void toolMissing();
    void freeSpace_data();
    void freeSpace();
    void freeSpaceWithoutDf();
    void hardwareAddress();

private:
    void setOutput(const QByteArray &text);
    void setSettings(bool wifiOn, const QString &connecting);
    QString connecting() const;

    TestRoot *root = nullptr;
};

namespace {

QByteArray linkOutput(const QByteArray &dbm)
{
    return "wlan0     IEEE 802.11bg  ESSID:\"Home Net\"  Mode:Managed  Frequency:2.437 GHz\n"
           "          Access Point: 00:11:22:33:44:55   Bit Rate:54 Mb/s\n"
           "          Link Signal level=" + dbm + " dBm  Noise level=-92 dBm\n";
}

const QByteArray notAssociated = "wlan0     IEEE 802.11bg  ESSID:off/any  Mode:Managed\n"
                                 "          Access Point: Not-Associated   Bit Rate:0 Mb/s\n";

} // namespace

void TestWifiPoll::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestWifiPoll::init()
{
    resetDeviceState();
    // The root comes before the settings and the program, which are placed in it. The program is a
    // script that prints a file, so a test changes the tool's answer between polls by rewriting
    // that file.
    root = new TestRoot;
    setSettings(true, QString());
    QVERIFY(root->addProgram("/usr/local/sbin/iwconfig", "cat '" + root->host("/var/lib/iwconfig.txt") + "'"));
    setOutput(notAssociated);
}

void TestWifiPoll::cleanup()
{
    // The settings use a file in the root, so they are dropped before it is deleted.
    dropSettings();
    delete root;
    root = nullptr;
    resetDeviceState();
}

void TestWifiPoll::setOutput(const QByteArray &text)
{
    QVERIFY(root->writeFile("/var/lib/iwconfig.txt", text));
}

void TestWifiPoll::setSettings(bool wifiOn, const QString &connecting)
{
    // In an ini file QSettings writes the key separator as a backslash, so wifi\wifion in the
    // group setting is read as setting/wifi/wifion. An empty connecting value means that no
    // network is known.
    useSettings(*root, "[setting]\nwifi\\wifion=" + QByteArray(wifiOn ? "true" : "false") + "\nwifi\\connecting="
                           + connecting.toUtf8() + "\n");
}

QString TestWifiPoll::connecting() const
{
    return Vela::settings()->value("setting/wifi/connecting").toString();
}

// The rows sit on both sides of each limit: -67 dBm and stronger is 4, -68 to -74 is 3, -75 to -81
// is 2, and -82 and weaker is 1. Text that is no number reads as 0 dBm, which is stronger than -67
// and so gives 4.
void TestWifiPoll::signalLevel_data()
{
    QTest::addColumn<QByteArray>("dbm");
    QTest::addColumn<int>("level");
    QTest::newRow("-40") << QByteArray("-40") << 4;
    QTest::newRow("-67") << QByteArray("-67") << 4;
    QTest::newRow("-68") << QByteArray("-68") << 3;
    QTest::newRow("-70") << QByteArray("-70") << 3;
    QTest::newRow("-74") << QByteArray("-74") << 3;
    QTest::newRow("-75") << QByteArray("-75") << 2;
    QTest::newRow("-81") << QByteArray("-81") << 2;
    QTest::newRow("-82") << QByteArray("-82") << 1;
    QTest::newRow("-100") << QByteArray("-100") << 1;
    QTest::newRow("not a number counts as 0 dBm") << QByteArray("weak") << 4;
    QTest::newRow("empty counts as 0 dBm") << QByteArray("") << 4;
}

void TestWifiPoll::signalLevel()
{
    QFETCH(QByteArray, dbm);
    QFETCH(int, level);
    setSettings(true, "Known*aa:bb");
    setOutput(linkOutput(dbm));
    SignalLog log;
    VelaHelper::instance()->pollWifiState();
    QCOMPARE(log.entries, (QStringList{"antennaStateChanged(true)", "antennaLevelChanged(" + QString::number(level) + ")"}));
    QCOMPARE(Vela::antennaLevel(), level);
    QCOMPARE(connecting(), QStringLiteral("Known*aa:bb"));
    QCOMPARE(root->programLog(), QStringList{"iwconfig "});
}

// The record is name, star, access point, with blanks taken out of the name. A missing ESSID
// label, or no Mode: label after the name, leaves the name empty and still records the address.
// Without the Access Point label, or without Bit Rate after it, nothing is recorded. The level is
// -70 dBm in each row, so it is 3 whether or not a network is recorded.
void TestWifiPoll::networkRecorded_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("recorded");
    QTest::newRow("name and access point") << linkOutput("-70") << "HomeNet*00:11:22:33:44:55";
    QTest::newRow("no name label") << QByteArray("wlan0 Mode:Managed Access Point: 00:11:22:33:44:55 Bit Rate:1 "
                                                 "Link Signal level=-70 dBm")
                                   << "*00:11:22:33:44:55";
    QTest::newRow("name label without its end") << QByteArray("wlan0 ESSID:\"x\" Access Point: 01:02:03:04:05:06\t"
                                                              "Bit Rate:1 Link Signal level=-70 dBm")
                                                << "*01:02:03:04:05:06";
    QTest::newRow("no access point label") << QByteArray("ESSID:\"Home\" Mode:Managed Link Signal level=-70 dBm") << "";
    QTest::newRow("access point without its end") << QByteArray("ESSID:\"Home\" Mode:Managed Access Point: 00:11 "
                                                                "Link Signal level=-70 dBm")
                                                  << "";
}

void TestWifiPoll::networkRecorded()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, recorded);
    setOutput(output);
    SignalLog log;
    VelaHelper::instance()->pollWifiState();
    QCOMPARE(log.entries, (QStringList{"antennaStateChanged(true)", "antennaLevelChanged(3)"}));
    QCOMPARE(connecting(), recorded);
}

void TestWifiPoll::knownNetworkKept()
{
    setSettings(false, "Office*aa:bb:cc:dd:ee:ff");
    setOutput(linkOutput("-70"));
    VelaHelper::instance()->pollWifiState();
    // With the radio switch off the output is not parsed at all.
    QCOMPARE(Vela::antennaLevel(), 0);
    QCOMPARE(connecting(), QStringLiteral("Office*aa:bb:cc:dd:ee:ff"));

    setSettings(true, "Office*aa:bb:cc:dd:ee:ff");
    // The output names another network, but the known Office entry stays: the poll fills in an
    // entry only when it is empty.
    VelaHelper::instance()->pollWifiState();
    QCOMPARE(Vela::antennaLevel(), 3);
    QCOMPARE(connecting(), QStringLiteral("Office*aa:bb:cc:dd:ee:ff"));
}

void TestWifiPoll::nothingRunWhileOff()
{
    // Off and with no known network, the poll does not even start the tool.
    setSettings(false, QString());
    setOutput(linkOutput("-70"));
    SignalLog log;
    VelaHelper::instance()->pollWifiState();
    VelaHelper::instance()->pollWifiState();
    QVERIFY(root->programLog().isEmpty());
    QVERIFY(log.entries.isEmpty());
}

// A known network is given up at the second poll in a row without a link: the first sends level 1
// and keeps the entry, the second sends 1 and then 0, clears the entry and sets the count back to
// 0. Without the link poll in between, the first Disconnected poll would already be that second
// one.
void TestWifiPoll::knownConnectionLost()
{
    VelaHelper *h = VelaHelper::instance();
    setSettings(true, "Home*00:11:22:33:44:55");
    SignalLog log;
    h->pollWifiState();
    QCOMPARE(log.entries, QStringList{"antennaLevelChanged(1)"});
    QCOMPARE(connecting(), QStringLiteral("Home*00:11:22:33:44:55"));

    // A link in between starts the count again.
    setOutput(linkOutput("-70"));
    h->pollWifiState();
    setOutput("wlan0 Disconnected\n");
    log.clear();
    h->pollWifiState();
    QCOMPARE(log.entries, QStringList{"antennaLevelChanged(1)"});

    log.clear();
    h->pollWifiState();
    QCOMPARE(log.entries, (QStringList{"antennaLevelChanged(1)", "antennaLevelChanged(0)"}));
    QCOMPARE(connecting(), QString());
    QCOMPARE(h->wifi_lost_count, 0);
}

// With no known network there is no entry to clear and no level 1 in between: the first poll is
// silent and the second sends 0.
void TestWifiPoll::unknownConnectionLost()
{
    SignalLog log;
    VelaHelper::instance()->pollWifiState();
    QVERIFY(log.entries.isEmpty());
    VelaHelper::instance()->pollWifiState();
    QCOMPARE(log.entries, QStringList{"antennaLevelChanged(0)"});
}

void TestWifiPoll::levelKeptAcrossLoss()
{
    VelaHelper *h = VelaHelper::instance();
    setSettings(true, "Home*00:11:22:33:44:55");
    Vela::setAntennaLevel(3);
    SignalLog log;
    h->pollWifiState();
    h->pollWifiState();
    QCOMPARE(log.entries, (QStringList{"antennaLevelChanged(1)", "antennaLevelChanged(1)", "antennaLevelChanged(0)"}));
    QCOMPARE(Vela::antennaLevel(), 3);

    // Found again at level 3: the stored level did not change, so nothing.
    log.clear();
    setOutput(linkOutput("-70"));
    h->pollWifiState();
    QVERIFY(log.entries.isEmpty());
    // The loss had cleared the Home entry, so the network in the output is recorded now.
    QCOMPARE(connecting(), QStringLiteral("HomeNet*00:11:22:33:44:55"));
}

void TestWifiPoll::noLink_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("no wireless extensions") << QByteArray("wlan0     no wireless extensions.\n\n");
    QTest::newRow("empty output") << QByteArray();
    // The explicit length keeps the zero bytes and what follows them; without it the array would
    // end at the first one, after 7 bytes.
    QTest::newRow("garbage") << QByteArray("\x01\x02\xff\xfe<>\"\0Link Signal\0 dBm", 24);
    QTest::newRow("level label without dBm") << QByteArray("Link Signal level=-70");
}

void TestWifiPoll::noLink()
{
    QFETCH(QByteArray, output);
    // Not 0, so that a drop shows. Unlike Not-Associated or Disconnected, output with neither of
    // these words nor a level label drops the level to 0 at the first poll, without waiting for a
    // second.
    Vela::setAntennaLevel(2);
    setOutput(output);
    SignalLog log;
    VelaHelper::instance()->pollWifiState();
    if (output.contains("Link Signal level=")) {
        // Nothing to read the level from: left as it was.
        QVERIFY(log.entries.isEmpty());
        QCOMPARE(Vela::antennaLevel(), 2);
    } else {
        QCOMPARE(log.entries, QStringList{"antennaLevelChanged(0)"});
        QCOMPARE(Vela::antennaLevel(), 0);
    }
    QCOMPARE(connecting(), QString());
    QCOMPARE(VelaHelper::instance()->wifi_lost_count, 0);
}

// exec puts sleep in place of the shell, so the kill hits the sleeping process itself and leaves
// no child behind.
void TestWifiPoll::toolHangs()
{
    // A tool that does not end within 2000 ms is killed; nothing changes.
    QVERIFY(root->addProgram("/usr/local/sbin/iwconfig", "exec sleep 30"));
    setSettings(true, "Home*00:11:22:33:44:55");
    Vela::setAntennaLevel(3);
    // With 1 already counted, a hung poll taken for a lost link would be the second one and clear
    // the known network.
    VelaHelper::instance()->wifi_lost_count = 1;
    SignalLog log;
    QElapsedTimer clock;
    clock.start();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("VelaProcess: .*iwconfig killed after 2000 ms"));
    VelaHelper::instance()->pollWifiState();
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(log.entries.isEmpty());
    QCOMPARE(Vela::antennaLevel(), 3);
    QCOMPARE(VelaHelper::instance()->wifi_lost_count, 1);
    QCOMPARE(connecting(), QStringLiteral("Home*00:11:22:33:44:55"));
}

namespace {

// A Qt message handler is a plain function with no user data, so the text has to reach the test
// through a variable outside it.
QStringList capturedLog;

void captureLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    capturedLog << text;
}

} // namespace

void TestWifiPoll::keyNeverLogged_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("secret");
    QTest::newRow("hex key") << QByteArray("          Encryption key:1234-5678-90AB-CDEF [2]   Security mode:restricted\n")
                             << QByteArray("1234-5678-90AB-CDEF");
    QTest::newRow("after a blank") << QByteArray("          Encryption key: 6162-6364-65 Security mode:open\n")
                                   << QByteArray("6162-6364-65");
}

// Run as root the tool prints the network's key: the output is logged
// without it.
void TestWifiPoll::keyNeverLogged()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, secret);
    setSettings(true, "Known*aa:bb");
    setOutput(linkOutput("-60") + line);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    capturedLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    VelaHelper::instance()->pollWifiState();
    // Handler and filter are put back before the checks, which return from the function when they
    // fail.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const QString all = capturedLog.join(QLatin1Char('\n'));
    // The first two checks keep the third from passing for the wrong reason: an empty log would
    // not hold the key either. The label stays and only the key is taken out.
    QVERIFY2(all.contains(QStringLiteral("Link Signal level=-60")), qPrintable(all));   // the output is logged
    QVERIFY2(all.contains(QStringLiteral("Encryption key:")), qPrintable(all));
    QVERIFY2(!all.contains(QString::fromLatin1(secret)), qPrintable(all));
    QCOMPARE(Vela::antennaLevel(), 4);
}

void TestWifiPoll::toolMissing()
{
    // init() has installed the tool, so it is removed first. A missing tool counts as neither a
    // link nor a loss: no signal, and the count stays at 0.
    QFile::remove(root->host("/usr/local/sbin/iwconfig"));
    setSettings(true, "Home*00:11:22:33:44:55");
    SignalLog log;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("VelaProcess: .*iwconfig not found"));
    VelaHelper::instance()->pollWifiState();
    QVERIFY(log.entries.isEmpty());
    QCOMPARE(VelaHelper::instance()->wifi_lost_count, 0);
}

// The fourth field, Available, is taken from the line mounted on /mnt/mmc0p2 for internal storage
// and on /mnt/mmc1p1 for the card; several blanks or tabs may part the fields. In the second row
// this gives 2969600 and 6709248, and the line for / is passed over. A short line is skipped and
// reading goes on, an empty line ends it, and text that is no number counts as 0.
void TestWifiPoll::freeSpace_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("internal");
    QTest::addColumn<int>("card");
    const QByteArray header = "Filesystem           1K-blocks      Used Available Use% Mounted on\n";
    QTest::newRow("internal storage") << header + "/dev/mmcblk0p2 1000 200 800 20% /mnt/mmc0p2\n" << 800 << 0;
    QTest::newRow("both") << header + "/dev/root 126976 98304 28672 77% /\n"
                                      "/dev/mmcblk0p2  3481600  512000  2969600  15% /mnt/mmc0p2\n"
                                      "/dev/mmcblk1p1\t7757824\t1048576\t6709248\t14%\t/mnt/mmc1p1\n"
                          << 2969600 << 6709248;
    QTest::newRow("short line skipped") << header + "/mnt/mmc0p2 12\n/dev/mmcblk1p1 10 5 5 50% /mnt/mmc1p1\n" << 0 << 5;
    QTest::newRow("not a number") << header + "/dev/mmcblk0p2 1000 200 lots 20% /mnt/mmc0p2\n" << 0 << 0;
    QTest::newRow("stops at an empty line") << header + "\n/dev/mmcblk0p2 1000 200 800 20% /mnt/mmc0p2\n" << 0 << 0;
    // 51 is the length including the NUL. The card's line ends there with 7 free, and the internal
    // mount point behind it is not seen.
    QTest::newRow("line cut at a NUL byte") << header + QByteArray("/dev/mmcblk1p1 10 5 7 50% /mnt/mmc1p1\0 /mnt/mmc0p2\n", 51)
                                            << 0 << 7;
    QTest::newRow("garbage") << QByteArray("\xff\xfe\x01 garbage\n\x80\x81 a b c d e f g\n") << 0 << 0;
    QTest::newRow("empty") << QByteArray() << 0 << 0;
}

void TestWifiPoll::freeSpace()
{
    QFETCH(QByteArray, output);
    QFETCH(int, internal);
    QFETCH(int, card);
    QVERIFY(root->writeFile("/var/lib/df.txt", output));
    QVERIFY(root->addProgram("/bin/df", "cat '" + root->host("/var/lib/df.txt") + "'"));
    VelaHelper *h = VelaHelper::instance();
    // 99 is expected in no row, so a 0 must come from the update and not from an earlier value.
    h->free_internal = h->free_card = 99;
    Vela::updateFreeSpace();
    QCOMPARE(Vela::internalFreeSpace(), internal);
    QCOMPARE(Vela::cardFreeSpace(), card);
    QCOMPARE(root->programLog(), QStringList{"df "});
}

void TestWifiPoll::freeSpaceWithoutDf()
{
    // init() installs no df. A missing iwconfig changes nothing, but a missing df sets both
    // figures to 0.
    VelaHelper *h = VelaHelper::instance();
    h->free_internal = h->free_card = 99;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("VelaProcess: df not found"));
    Vela::updateFreeSpace();
    QCOMPARE(Vela::internalFreeSpace(), 0);
    QCOMPARE(Vela::cardFreeSpace(), 0);
}

void TestWifiPoll::hardwareAddress()
{
    QStringList addresses;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        addresses << i.hardwareAddress();
    addresses.removeAll(QString());
    if (addresses.isEmpty())
        QSKIP("this machine has no network interface with a hardware address");
    // A value that is no address, so the checks below pass only if saveMacAddress() has replaced
    // it.
    Vela::settings()->setValue("setting/deviceinfo/mac", "unset");
    Vela::saveMacAddress();
    // One of the machine's addresses, in the usual form.
    const QString stored = Vela::settings()->value("setting/deviceinfo/mac").toString();
    QVERIFY2(addresses.contains(stored), qPrintable(stored));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{2}(:[0-9A-F]{2}){5}$")).match(stored).hasMatch());
}

QTEST_MAIN(TestWifiPoll)
#include "tst_wifipoll.moc"
