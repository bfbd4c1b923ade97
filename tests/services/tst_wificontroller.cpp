// The Wi-Fi controller: radio switches, joins (argument lists, supplicant
// configuration, provisioning file), the association check, addresses,
// the address query, and a whole join on the simulated device.
#include "device/vela.h"
#include "services/wifi/qsettingwifi.h"
#include "services/wifi/qsettingwifiapstorage.h"
#include "testroot.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

// Points at the fixture's m_messages while the test object runs. The handler below is a plain
// function with no object of its own, so it reaches the list through this pointer and collects
// nothing while it is null.
QStringList *messages = nullptr;
QtMessageHandler previousHandler = nullptr;
// Keeps the text of each message so that cases can search the log for passwords and keys. Only
// debug messages are held back from the previous handler: QtInfoMsg has the value 4, above
// QtWarningMsg's 1, so information passes the test as well.
void catchMessage(QtMsgType type, const QMessageLogContext &context, const QString &m)
{
    if (messages)
        messages->append(m);
    if (type >= QtWarningMsg && previousHandler)
        previousHandler(type, context, m);
}

// The block levels in the order they were set. A join that succeeds leaves 3 alone, a refused one
// 3 and then 0, so the order matters as well as the values.
QList<int> blockLevels;
void recordBlockLevel(int level)
{
    blockLevels << level;
}

// Counts the one-second waits since init(), which stand for the rounds of waiting for an address.
int addressChecks = 0;
// The check after which wlan0 has an address: -1 when the DHCP client
// started in the background gives it (the check waits for that), 0 never.
int addressAtCheck = -1;
// Host path of the file that stands for wlan0's address. It is set in initTestCase(), before the
// first join, because fakeWait() polls and writes it.
QString addressFile;
// The lengths of the waits that are not one second, which radioSwitches() compares with the pauses
// of switching the radio on.
QList<int> radioWaits;
// Takes the place of the controller's waiting, so no case spends the real time. The length tells
// the two uses apart: 1000 ms is a round of the address check, anything else is only recorded.
void fakeWait(int ms)
{
    if (ms != 1000) {
        radioWaits << ms;
        return;
    }
    ++addressChecks;
    // With -1 the outcome hangs on a real background process, so this blocks until its file
    // exists. After 20 s it gives up and lets the controller find no address by itself.
    if (addressAtCheck < 0) {
        // Until the client has run (generous, for a busy machine).
        QDeadlineTimer deadline(20000);
        while (!QFile::exists(addressFile) && !deadline.hasExpired())
            QThread::msleep(5);
        return;
    }
    // The counter was raised above, so it is at least 1 here and a value of 0 never matches. With
    // 3, the first two rounds pass without an address and the third writes the file before the
    // controller looks again.
    if (addressChecks == addressAtCheck) {
        QFile f(addressFile);
        if (f.open(QIODevice::WriteOnly))
            f.write("10.0.0.7\n");
    }
}

// What the fake iwconfig prints unless a case replaces it. It carries an access point address,
// which makes the join count as associated, and an encryption key, which association() then looks
// for in the log.
const char associatedText[] =
    "lo        no wireless extensions.\n\n"
    "wlan0     IEEE 802.11bg  ESSID:\"Office\"  Mode:Managed  Frequency:2.437 GHz\n"
    "          Access Point: 00:1A:2B:3C:4D:5E   Bit Rate:54 Mb/s\n"
    "          Encryption key:1234-5678-90AB   Security mode:open\n"
    "          Link Quality=70/70  Link Signal level=-55 dBm  Noise level=-92 dBm\n";

// The real output of Debian's busybox.
const char busyboxIfconfig[] =
    "lo        Link encap:Local Loopback  \n"
    "          inet addr:127.0.0.1  Mask:255.0.0.0\n"
    "          inet6 addr: ::1/128 Scope:Host\n"
    "          UP LOOPBACK RUNNING  MTU:65536  Metric:1\n"
    "          RX packets:58 errors:0 dropped:0 overruns:0 frame:0\n"
    "          TX packets:58 errors:0 dropped:0 overruns:0 carrier:0\n"
    "          collisions:0 txqueuelen:1000 \n"
    "          RX bytes:6534 (6.3 KiB)  TX bytes:6534 (6.3 KiB)\n\n";
const char busyboxRoute[] =
    "Kernel IP routing table\n"
    "Destination     Gateway         Genmask         Flags Metric Ref    Use Iface\n"
    "0.0.0.0         192.0.2.1       0.0.0.0         UG    0      0        0 eth0\n"
    "192.0.2.0       0.0.0.0         255.255.255.0   U     0      0        0 eth0\n";
const char busyboxRouteNoDefault[] =
    "Kernel IP routing table\n"
    "Destination     Gateway         Genmask         Flags Metric Ref    Use Iface\n"
    "192.0.2.0       0.0.0.0         255.255.255.0   U     0      0        0 eth0\n";

// Builds a network record as a scan or a page would hand it to the controller. With the defaults
// it is an open, managed network; a non-empty ie selects the WPA path, and key "on" without ie the
// WEP path.
WifiAPInfo network(const QString &name, const QString &key = QStringLiteral("off"), const QString &ie = QString(),
                   const QString &password = QString(), const QString &mode = QStringLiteral("Managed"))
{
    WifiAPInfo r;
    r.essid = WifiAPInfo::identity(name, QStringLiteral("00:1A:2B:3C:4D:5E"));
    r.key = key;
    r.ie = ie;
    r.password = password;
    r.mode = mode;
    return r;
}

} // namespace

// Runs the controller against a device root whose tools are small scripts. A case sets what the
// scripts will print, stores the network's address settings, runs join(), and then compares the
// signal, the recorded command lines and the files left behind. Qt Test runs the slots in the
// order of declaration, and simulatedDevice() has to stay last because it puts other tools in
// place of the recording ones.
class TestWifiController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void radioSwitches();
    void joinArguments_data();
    void joinArguments();
    void supplicantConfiguration_data();
    void supplicantConfiguration();
    void pskMatchesTheSupplicant_data();
    void pskMatchesTheSupplicant();
    void acceptableKeys_data();
    void acceptableKeys();
    void badKeysRefused_data();
    void badKeysRefused();
    void provisioningFile_data();
    void provisioningFile();
    void association_data();
    void association();
    void dhcp_data();
    void dhcp();
    void staticAddress();
    void badStaticValues_data();
    void badStaticValues();
    void addressQuery_data();
    void addressQuery();
    void secretsStayPrivate();
    void simulatedDevice();

private:
    void installRecorders();
    // The recorded runs, oldest first, in the form "program|argument|argument". Without a program
    // name it gives the runs of all tools, which is how the order between tools is checked.
    QStringList calls(const QString &program = QString()) const;
    // Stores the address settings the controller looks up for a network when it joins. The record
    // passed to join() carries none, so cases call this first with the same identity.
    void saveAddress(const QString &identity, bool dhcp, const QString &ip = QString(), const QString &mask = QString(),
                     const QString &router = QString(), const QString &dns = QString());
    // Runs one join to its end; the status read when the failure came, or -1 for connectionOK.
    int join(WifiAPInfo &record, int *started = nullptr);
    // Files in this folder steer the scripts and hold the simulated state, such as wlan0.addr.
    QString sim(const QString &file) const { return m_root->host(QStringLiteral("/var/lib/sim/") + file); }
    QString configPath() const { return QDir(Vela::dataPath()).filePath(QStringLiteral("wpa-psk.conf")); }

    // Created once and shared by all cases, so init() has to remove what the previous case left in
    // it.
    std::unique_ptr<TestRoot> m_root;
    // Filled through the messages pointer. It is cleared in place for each case, never replaced,
    // so the pointer stays valid.
    QStringList m_messages;
};

// The device root comes first because the settings and the paths below lie in it. The hooks and
// time limits are static members of the controller, so setting them here covers each controller
// that the cases create later.
void TestWifiController::initTestCase()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    // Must come before installRecorders(), which then writes its recording scripts over the
    // simulated device's tools of the same names.
    QVERIFY(m_root->makeSimulatedDevice());
    QVERIFY(Vela::settings());
    messages = &m_messages;
    // The returned handler is kept for two purposes: catchMessage() forwards to it, and
    // cleanupTestCase() puts it back.
    previousHandler = qInstallMessageHandler(catchMessage);
    QSettingWifi::screenBlockLevelHook = &recordBlockLevel;
    QSettingWifi::waitHook = &fakeWait;
    QSettingWifi::checkDelayMs = 0;
    // The device's 2 s for the association check is short for a fake
    // iwconfig on a loaded machine; the hung-tool row uses it.
    QSettingWifi::checkLimitMs = 20000;
    addressFile = sim(QStringLiteral("wlan0.addr"));
    installRecorders();
}

// The handler is taken out before the pointer is cleared. Messages logged after the test object is
// gone would otherwise be appended to a list that no longer exists.
void TestWifiController::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
    messages = nullptr;
}

void TestWifiController::installRecorders()
{
    // Every tool records its arguments, one field each, in args.log, with
    // one write per line: a client started in the background records
    // while the controller runs other tools.
    const QString log = m_root->host(QStringLiteral("/var/log/args.log"));
    // The start of each script. "$@" keeps an argument with blanks in one piece, so a network
    // called My "Home" Net is a single field between bars. The log path is filled in here, and the
    // later .arg(simDir) calls apply only to the text added after this part.
    const QString record = QStringLiteral("r='%1'; l=\"$(basename \"$0\")\"; "
                                          "for a in \"$@\"; do l=\"$l|$a\"; done; printf '%s\\n' \"$l\" >> \"$r\"\n")
                               .arg(log);
    const QString simDir = m_root->host(QStringLiteral("/var/lib/sim"));
    // These tools need no behaviour beyond being recorded; the controller sees them succeed
    // without output.
    for (const char *p : { "/usr/local/sbin/s3c_wifi_cmd", "/sbin/insmod", "/sbin/rmmod", "/usr/bin/killall",
                           "/usr/local/sbin/wpa_cli", "/sbin/route", "/usr/local/sbin/wpa_supplicant" })
        QVERIFY(m_root->addProgram(QString::fromLatin1(p), record));
    // With arguments it is a join and succeeds silently; without arguments it is the association
    // check and prints the prepared text. In the hanging case exec turns the shell itself into
    // sleep, so killing the started process leaves no sleeping child behind.
    QVERIFY(m_root->addProgram(QStringLiteral("/usr/local/sbin/iwconfig"),
                               record + QStringLiteral("[ $# -gt 0 ] && exit 0\n"
                                                       "[ -f '%1/iwconfig.hang' ] && exec sleep 30\n"
                                                       "cat '%1/iwconfig.out'\n").arg(simDir)));
    // The address appears whole: the controller's check may read it the
    // moment it exists.
    QVERIFY(m_root->addProgram(QStringLiteral("/usr/local/sbin/udhcpc"),
                               record + QStringLiteral("[ -f '%1/dhcp.addr' ] && cp '%1/dhcp.addr' '%1/wlan0.tmp' && "
                                                       "mv '%1/wlan0.tmp' '%1/wlan0.addr'\n")
                                            .arg(simDir)));
    QVERIFY(m_root->addProgram(QStringLiteral("/sbin/ifconfig"),
                               record + QStringLiteral("[ $# -ge 2 ] && echo \"$2\" > '%1/wlan0.addr' && exit 0\n"
                                                       "cat '%1/ifconfig.out' 2>/dev/null\n").arg(simDir)));
    // Prints the prepared routing table whatever the arguments, so "route add" and "route del" are
    // recorded in the same way as the query "route -n".
    QVERIFY(m_root->addProgram(QStringLiteral("/sbin/route"),
                               record + QStringLiteral("cat '%1/route.out' 2>/dev/null\n").arg(simDir)));
}

// Runs before each data row, not only before each function. It returns the shared root to one
// starting state: no stored networks, an associated radio and a DHCP client that hands out an
// address. Cases that need something else change it afterwards.
void TestWifiController::init()
{
    QSettings *s = Vela::settings();
    s->remove(QStringLiteral("setting/wifi"));
    s->sync();
    // Saved keys lie in a file of their own, so removing the settings group does not reach them. A
    // key left here could be picked up by a later case that joins the same network.
    QFile::remove(QSettingWifiAPStorage::keyStorePath());
    for (const char *f : { "wlan0.addr", "dhcp.addr", "iwconfig.hang", "ifconfig.out", "route.out" })
        QFile::remove(sim(QString::fromLatin1(f)));
    QFile::remove(m_root->host(QStringLiteral("/var/log/args.log")));
    QFile::remove(m_root->host(QStringLiteral("/etc/resolv.conf")));
    // A provisioning file left behind would change later joins: one naming another network makes
    // the controller refuse them.
    QFile::remove(QDir(Vela::mmcPath()).filePath(QStringLiteral("connectInfo.txt")));
    // Without this, a join that wrote no configuration could be judged by the file of the row
    // before, and the permission check would look at an old file.
    QFile::remove(configPath());
    QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/iwconfig.out"), associatedText));
    QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/dhcp.addr"), "192.168.1.23\n"));
    m_messages.clear();
    blockLevels.clear();
    radioWaits.clear();
    addressChecks = 0;
    // Back to waiting for the background client, which the dhcp() rows replace with a fixed round.
    addressAtCheck = -1;
}

// Reads the log anew at each call, so a tool still running in the background may appear only in a
// later call. An argument containing a line break would be spread over two entries.
QStringList TestWifiController::calls(const QString &program) const
{
    QStringList out;
    const QStringList lines = QString::fromUtf8(m_root->readFile(QStringLiteral("/var/log/args.log")))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &l : lines) {
        // The bar after the name keeps a program from matching another whose name merely begins
        // the same way. The parameter may also include arguments: "s3c_wifi_cmd|1" finds the runs
        // that switch the radio on, and not those with 2.
        if (program.isEmpty() || l == program || l.startsWith(program + QLatin1Char('|')))
            out << l;
    }
    return out;
}

void TestWifiController::saveAddress(const QString &identity, bool dhcp, const QString &ip, const QString &mask,
                                     const QString &router, const QString &dns)
{
    WifiAPInfo info;
    info.essid = identity;
    info.dhcp = dhcp;
    info.ip = ip;
    info.mask = mask;
    info.router = router;
    info.dns = dns;
    info.mode = QStringLiteral("Managed");
    QSettingWifiAPStorage().saveIPInfo(info, 0);
}

// Uses a new controller for each join and reduces the result to one number: -1 for success, the
// controller's status for a failure, and -2 if neither signal came. The record is passed by
// reference because the controller replaces the passphrase in it with the derived key.
int TestWifiController::join(WifiAPInfo &record, int *started)
{
    QSettingWifi wifi;
    int status = -2;
    connect(&wifi, &QSettingWifi::connectionOK, this, [&status] { status = -1; });
    // The status is read inside the slot, at the moment of the signal, and not after the wait.
    connect(&wifi, &QSettingWifi::connectionFail, this, [&status, &wifi] { status = wifi.connectStatus(); });
    const int result = wifi.wifiConnect(record);
    if (started)
        *started = result;
    // A result of 0 means the join was refused before it began, so no signal is expected. Pending
    // events are still delivered once, so that a signal sent in spite of the refusal would show up
    // as something other than -2.
    if (result == 0) {
        QCoreApplication::processEvents();
        return status;
    }
    // The macro leaves its function with a plain return on a timeout, which a function returning
    // int cannot contain. Inside the lambda it ends only the lambda, and join() then returns -2.
    // The wait runs the event loop, which lets the controller go on.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(status != -2, 30000); }();
    return status;
}

// Checks the two switches and the reset at the program's start, each by the settings it leaves and
// the tools it runs.
void TestWifiController::radioSwitches()
{
    QSettings *s = Vela::settings();
    // A connection is noted beforehand so that its removal by radioOff() can be seen.
    s->setValue(QStringLiteral("setting/wifi/connecting"), QStringLiteral("Office*00:1A:2B:3C:4D:5E"));
    QCOMPARE(QSettingWifi::radioOn(), 1);
    QVERIFY(s->value(QStringLiteral("setting/wifi/power_on")).toBool());
    // Compared before radioOff() runs, so the four half seconds belong to switching on alone.
    QCOMPARE(radioWaits, (QList<int>{ 500, 500, 500, 500 }));
    QCOMPARE(QSettingWifi::radioOff(), 1);
    QVERIFY(!s->value(QStringLiteral("setting/wifi/power_on")).toBool());
    QCOMPARE(s->value(QStringLiteral("setting/wifi/connecting")).toString(), QString());
    // Switching off mirrors switching on: power is first on and last off, and the modules are
    // unloaded in the reverse of their loading order. The kernel refuses to remove a module that
    // another loaded one still uses.
    QCOMPARE(calls(), (QStringList{ "s3c_wifi_cmd|1", "insmod|/usr/local/sbin/spi-dev.ko",
                                    "insmod|/usr/local/sbin/hspi-s3c2443.ko", "insmod|/usr/local/sbin/mt5921sta_spi.ko",
                                    "rmmod|/usr/local/sbin/mt5921sta_spi.ko", "rmmod|/usr/local/sbin/hspi-s3c2443.ko",
                                    "rmmod|/usr/local/sbin/spi-dev.ko", "s3c_wifi_cmd|2" }));

    // All values are set to the opposite of what apInit() should leave, so an untouched key would
    // be noticed.
    for (const char *k : { "wifion", "power_on", "haveConnectedToFirstAP", "WebViewExist" })
        s->setValue(QStringLiteral("setting/wifi/") + QLatin1String(k), true);
    s->setValue(QStringLiteral("setting/wifi/connecting"), QStringLiteral("x"));
    s->setValue(QStringLiteral("setting/wifi/firstAPName"), QStringLiteral("x"));
    // The log still holds the runs of the two switches. It is removed so that the check at the end
    // covers apInit() alone, which changes settings and runs no tool.
    QFile::remove(m_root->host(QStringLiteral("/var/log/args.log")));
    QSettingWifi::apInit();
    for (const char *k : { "wifion", "power_on", "haveConnectedToFirstAP", "WebViewExist" })
        QCOMPARE(s->value(QStringLiteral("setting/wifi/") + QLatin1String(k)).toBool(), false);
    QCOMPARE(s->value(QStringLiteral("setting/wifi/connecting")).toString(), QString());
    QCOMPARE(s->value(QStringLiteral("setting/wifi/firstAPName")).toString(), QString());
    QVERIFY(calls().isEmpty());
}

// The expected text is the whole log line, so a missing, extra or split argument fails the row.
void TestWifiController::joinArguments_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");

    QTest::newRow("open") << "Cafe" << "Managed" << "off" << "" << "iwconfig|wlan0|mode|managed|essid|Cafe";
    // iwconfig reads a key as hexadecimal digits unless it begins with "s:". Keys of 5 or 13
    // characters therefore get the prefix, while 10 or 26 hexadecimal digits are passed as they
    // are.
    QTest::newRow("WEP 5 ASCII") << "Cafe" << "Managed" << "on" << "abcde"
                                 << "iwconfig|wlan0|mode|managed|essid|Cafe|key|s:abcde";
    QTest::newRow("WEP 13 ASCII") << "Cafe" << "Managed" << "on" << "abcdefghijklm"
                                  << "iwconfig|wlan0|mode|managed|essid|Cafe|key|s:abcdefghijklm";
    QTest::newRow("WEP 10 hex") << "Cafe" << "Managed" << "on" << "0123456789"
                                << "iwconfig|wlan0|mode|managed|essid|Cafe|key|0123456789";
    QTest::newRow("WEP 26 hex") << "Cafe" << "Managed" << "on" << "0123456789abcdef0123456789"
                                << "iwconfig|wlan0|mode|managed|essid|Cafe|key|0123456789abcdef0123456789";
    QTest::newRow("ad-hoc") << "Cafe" << "Ad-Hoc" << "off" << "" << "iwconfig|wlan0|mode|ad-hoc|essid|Cafe";
    // Only Ad-Hoc is passed on as a mode of its own; Master and an empty mode are joined as
    // managed.
    QTest::newRow("master") << "Cafe" << "Master" << "off" << "" << "iwconfig|wlan0|mode|managed|essid|Cafe";
    QTest::newRow("no mode") << "Cafe" << "" << "off" << "" << "iwconfig|wlan0|mode|managed|essid|Cafe";
    // Quotes and blanks arrive unchanged because the arguments go to the tool as a list, with no
    // shell to interpret them.
    QTest::newRow("quote and blank") << "My \"Home\" Net" << "Managed" << "off" << ""
                                     << "iwconfig|wlan0|mode|managed|essid|My \"Home\" Net";
    QTest::newRow("UTF-8 name") << QString::fromUtf8("Caf\xc3\xa9 \xe5\x92\x96") << "Managed" << "off" << ""
                                << QString::fromUtf8("iwconfig|wlan0|mode|managed|essid|Caf\xc3\xa9 \xe5\x92\x96");
}

void TestWifiController::joinArguments()
{
    QFETCH(QString, name);
    QFETCH(QString, mode);
    QFETCH(QString, key);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    WifiAPInfo r = network(name, key, QString(), password, mode);
    // DHCP, so that the join runs to its end with the address from the fake client.
    saveAddress(r.essid, true);
    QCOMPARE(join(r), -1);
    QStringList joins;
    // Leaves out the join to ThisIsAFakeAP, which only drops the current association. What remains
    // must be exactly one join.
    for (const QString &c : calls(QStringLiteral("iwconfig"))) {
        if (c.contains(QLatin1String("|essid|")) && !c.endsWith(QLatin1String("|ThisIsAFakeAP")))
            joins << c;
    }
    QCOMPARE(joins, QStringList{ expected });
    // Before the join: the radio cycled, the client stopped, the
    // association dropped and the supplicant stopped, in this order.
    const QStringList all = calls();
    // indexOf() gives -1 for a missing line, which the next check rejects too, since -1 is not
    // greater than any index it can return.
    const int killAt = all.indexOf(QStringLiteral("killall|udhcpc"));
    QVERIFY(killAt > all.indexOf(QStringLiteral("s3c_wifi_cmd|1")));
    QCOMPARE(all.at(killAt + 1), QStringLiteral("iwconfig|wlan0|mode|managed|essid|ThisIsAFakeAP"));
    QCOMPARE(all.at(killAt + 2), QStringLiteral("wpa_cli|terminate"));
    // The level is raised once, and the controller does not lower it again after a successful
    // join.
    QCOMPARE(blockLevels, QList<int>{ 3 });
    // An open network has an empty password, and each text contains the empty string, so the
    // search makes sense only with a real one.
    if (!password.isEmpty()) {
        for (const QString &m : qAsConst(m_messages))
            QVERIFY2(!m.contains(password), qPrintable(m));
    }
}

// Covers the choice of protocol and cipher as well as names and passphrases that a quoted
// configuration value could not hold. WPA2 is written as RSN and WPA as WPA.
void TestWifiController::supplicantConfiguration_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("ie");
    QTest::addColumn<QString>("cipher");    // set only for networks added by hand
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("hiddenTemplate");
    QTest::addColumn<QString>("proto");
    QTest::addColumn<QString>("pairs");

    // Scanned networks carry no cipher here, and both WPA and WPA2 then get CCMP. The cipher
    // column changes that only for a network added by hand: TKIP stays TKIP and AES becomes CCMP.
    QTest::newRow("scanned WPA2") << QByteArray("Office") << "WPA2" << "" << "password" << false << "RSN" << "CCMP";
    QTest::newRow("scanned WPA") << QByteArray("Office") << "WPA" << "" << "password" << false << "WPA" << "CCMP";
    QTest::newRow("hidden TKIP") << QByteArray("Lab") << "WPA" << "TKIP" << "12345678" << true << "WPA" << "TKIP";
    QTest::newRow("hidden AES") << QByteArray("Lab") << "WPA2" << "AES" << "12345678" << true << "RSN" << "CCMP";
    QTest::newRow("63 characters") << QByteArray("Net") << "WPA2" << "" << QString(63, QLatin1Char('x')) << false
                                   << "RSN" << "CCMP";
    // 64 hexadecimal digits are the key itself rather than a passphrase to derive one from.
    QTest::newRow("64 hex") << QByteArray("Net") << "WPA2" << "" << QString(64, QLatin1Char('A')) << false << "RSN"
                            << "CCMP";
    // A quote or a brace inside the name could end a quoted value or the network block early;
    // these rows hold only because the name is written as hexadecimal digits.
    QTest::newRow("quotes and brace") << QByteArray("a\"b}c") << "WPA2" << "" << "pass \"word\"" << false << "RSN"
                                      << "CCMP";
    QTest::newRow("line break") << QByteArray("two\nlines") << "WPA2" << "" << "password" << false << "RSN" << "CCMP";
    // These bytes have no valid UTF-8 reading, so the name survives only if the controller uses
    // the raw bytes of the record.
    QTest::newRow("not UTF-8") << QByteArray("\xa9\x40\xff\x01") << "WPA2" << "" << "password" << false << "RSN"
                               << "CCMP";
    // 32 bytes is the longest network name the Wi-Fi standard allows.
    QTest::newRow("32 bytes") << QByteArray(32, 'n') << "WPA" << "" << "password" << false << "WPA" << "CCMP";
}

// Checks the written configuration line by line, then its permissions, and finally hands a copy to
// the real supplicant where one is installed.
void TestWifiController::supplicantConfiguration()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, ie);
    QFETCH(QString, cipher);
    QFETCH(QString, password);
    QFETCH(bool, hiddenTemplate);
    QFETCH(QString, proto);
    QFETCH(QString, pairs);

    // Under this mask a newly created file would normally be readable by everyone (0644). The mode
    // 0600 checked below can then come only from the controller, not from the environment of the
    // test.
    const mode_t old = ::umask(022);
    // Latin-1 maps each byte to one character, which gives even undecodable names a text form. The
    // bytes that count for the configuration are set separately in essidBytes.
    WifiAPInfo r = network(QString::fromLatin1(name), QStringLiteral("on"), ie, password);
    r.essidBytes = name;
    r.encryption = cipher;
    saveAddress(r.essid, true);
    QCOMPARE(join(r), -1);
    ::umask(old);

    const QString psk = QSettingWifi::wpaPsk(name, password);
    QCOMPARE(psk.size(), 64);
    QCOMPARE(r.password, psk);   // the caller keeps the derived key
    QFile f(configPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray config = f.readAll();
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(configPath()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    const QList<QByteArray> lines = config.split('\n');
    // Written without quotes, which the supplicant reads as hexadecimal: "Lab" becomes
    // ssid=4c6162.
    QVERIFY(lines.contains("ssid=" + name.toHex()));
    QVERIFY(lines.contains("psk=" + psk.toLatin1()));
    QVERIFY(lines.contains("proto=" + proto.toLatin1()));
    QVERIFY(lines.contains("pairwise=" + pairs.toLatin1()));
    QVERIFY(lines.contains("group=" + pairs.toLatin1()));
    QCOMPARE(lines.contains("scan_ssid=1"), hiddenTemplate);
    // A passphrase must not appear in the file. The 64-digit row is exempt because there the
    // password is already the key that the psk line has to contain.
    QVERIFY(!config.contains(password.toLatin1()) || password.size() == 64);
    QCOMPARE(calls(QStringLiteral("wpa_supplicant")),
             QStringList{ QStringLiteral("wpa_supplicant|-iwlan0|-c%1|-B").arg(configPath()) });

    // The supplicant itself reads the file without a complaint (its own
    // control folder moved into a temporary one; no interface exists).
    const QString supplicant = QStringLiteral("/usr/sbin/wpa_supplicant");
    // Without an installed supplicant the row ends here as passed, on the strength of the checks
    // above.
    if (!QFileInfo(supplicant).isExecutable())
        return;
    QTemporaryDir dir;
    QByteArray copy = config;
    copy.replace("ctrl_interface=/var/run/wpa_supplicant", "ctrl_interface=" + QFile::encodeName(dir.path()));
    QFile c(dir.filePath(QStringLiteral("c.conf")));
    QVERIFY(c.open(QIODevice::WriteOnly));
    c.write(copy);
    c.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The interface does not exist, so the program ends by itself after reading the file. It fails
    // in any case, so its exit code says nothing; only its messages about the configuration are
    // examined.
    p.start(supplicant, { QStringLiteral("-c"), c.fileName(), QStringLiteral("-i"), QStringLiteral("velanosuch0"),
                          QStringLiteral("-D"), QStringLiteral("wext") });
    QVERIFY(p.waitForFinished(VelaTestTime::scaled(60000)));
    const QByteArray out = p.readAll();
    QVERIFY2(!out.contains("Line ") && !out.contains("Failed to read or parse"), out.constData());
}

// The name salts the derivation, so both name and passphrase vary here. Lengths count in UTF-8
// bytes, and the rows lie on both limits, 8 and 63.
void TestWifiController::pskMatchesTheSupplicant_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("passphrase");
    QTest::newRow("802.11i vector") << QByteArray("IEEE") << "password";
    QTest::newRow("8 characters") << QByteArray("Office") << "12345678";
    QTest::newRow("63 characters") << QByteArray("Office") << QString(63, QLatin1Char('~'));
    QTest::newRow("blanks") << QByteArray("My Net") << " pass word ";
    QTest::newRow("quotes") << QByteArray("Net") << "pa\"ss'word";
    QTest::newRow("UTF-8 name") << QString::fromUtf8("Caf\xc3\xa9 \xe5\x92\x96").toUtf8() << "password";
    QTest::newRow("32-byte name") << QByteArray("abcdefghijklmnopqrstuvwxyz012345") << "password";
    // Passphrases beyond ASCII: their UTF-8 bytes are the passphrase.
    QTest::newRow("umlaut") << QByteArray("Net") << QString::fromUtf8("passw\xc3\xb6rd");
    QTest::newRow("Chinese, 8 characters") << QByteArray("Home") << QString::fromUtf8("\xe5\xaf\x86\xe7\xa0\x81\xe5\xaf\x86\xe7\xa0\x81\xe5\xaf\x86\xe7\xa0\x81\xe5\xaf\x86\xe7\xa0\x81");
    // 21 characters of three bytes each make 63 bytes, the longest passphrase.
    QTest::newRow("Chinese, 63 bytes") << QByteArray("Home") << QString(21, QChar(0x5bc6));
    // Two euro signs of three bytes each and two digits make 8 bytes from only 4 characters, the
    // shortest passphrase.
    QTest::newRow("three bytes, 8 bytes") << QByteArray("Net") << QString::fromUtf8("\xe2\x82\xac\xe2\x82\xac" "12");
    // The emoji is one code point of four UTF-8 bytes but two QChar units, so an encoding done
    // unit by unit would give another key.
    QTest::newRow("emoji") << QByteArray("Net") << QString::fromUtf8("key \xf0\x9f\x94\x91 key");
}

void TestWifiController::pskMatchesTheSupplicant()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, passphrase);
    const QString psk = QSettingWifi::wpaPsk(name, passphrase);
    // The published value is compared before the external tool is needed, so this row checks the
    // derivation even where wpa_passphrase is not installed.
    if (name == "IEEE")
        QCOMPARE(psk, QStringLiteral("f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e"));
    // The arguments go out as UTF-8 whatever the test's locale.
    QTextCodec *const locale = QTextCodec::codecForLocale();
    // QProcess encodes its arguments with the locale's codec when it starts. The codec is global
    // to the process, so it is put back directly after start(), before anything below can leave
    // the function.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QProcess p;
    p.start(QStringLiteral("wpa_passphrase"), { QString::fromUtf8(name), passphrase });
    QTextCodec::setCodecForLocale(locale);
    if (!p.waitForStarted(VelaTestTime::scaled(30000)))
        QSKIP("wpa_passphrase is not installed");
    QVERIFY(p.waitForFinished(VelaTestTime::scaled(30000)));
    const QByteArray out = p.readAllStandardOutput();
    // It took the passphrase's bytes as they are.
    QVERIFY2(out.contains("#psk=\"" + passphrase.toUtf8() + "\""), out.constData());
    // The tool also prints the passphrase in a line "#psk=". The tab directly before "psk=" picks
    // the derived key instead; the 64 digits follow after these five characters.
    const int at = out.indexOf("\tpsk=");
    QVERIFY(at >= 0);
    QCOMPARE(psk.toLatin1(), out.mid(at + 5, 64));
}

// A key is acceptable with 8 to 63 bytes of UTF-8 without control characters, or with exactly 64
// hexadecimal digits in either case.
void TestWifiController::acceptableKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("7 characters") << "1234567" << false;
    QTest::newRow("8 characters") << "12345678" << true;
    QTest::newRow("63 characters") << QString(63, QLatin1Char('a')) << true;
    QTest::newRow("64 hex") << QString(32, QLatin1Char('a')) + QString(32, QLatin1Char('F')) << true;
    QTest::newRow("64 not hex") << QString(63, QLatin1Char('a')) + QLatin1Char('g') << false;
    QTest::newRow("65 characters") << QString(65, QLatin1Char('a')) << false;
    QTest::newRow("not ASCII") << QString::fromUtf8("passw\xc3\xb6rd") << true;
    // Six characters, but the umlaut takes two bytes, which makes 7: one short of the minimum.
    QTest::newRow("7 bytes, not ASCII") << QString::fromUtf8("p\xc3\xb6word") << false;
    // Four characters of two bytes each reach the minimum of 8, which a count of characters would
    // refuse.
    QTest::newRow("8 bytes, 4 characters") << QString(4, QChar(0x00e9)) << true;
    QTest::newRow("63 bytes, 21 characters") << QString(21, QChar(0x5bc6)) << true;
    // 22 characters of three bytes each make 66 bytes, past the limit of 63, although the count of
    // characters is far below it.
    QTest::newRow("66 bytes, 22 characters") << QString(22, QChar(0x5bc6)) << false;
    QTest::newRow("control character") << "pass\tword" << false;
    QTest::newRow("delete character") << QStringLiteral("pass\x7fword") << false;
    QTest::newRow("empty") << "" << false;
}

void TestWifiController::acceptableKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, acceptable);
    QCOMPARE(QSettingWifi::acceptableWpaKey(key), acceptable);
    // wpaPsk() answers an empty string for exactly the keys that acceptableWpaKey() refuses, so
    // the two must be changed together.
    QCOMPARE(QSettingWifi::wpaPsk("Net", key).isEmpty(), !acceptable);
}

// The ways a key can reach a join: entered by the user, loaded from the key store, or read from
// the file on the card.
void TestWifiController::badKeysRefused_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("typed") << "typed";
    QTest::newRow("saved") << "saved";
    QTest::newRow("card") << "card";
}

// The record starts with an acceptable password, so the refusal can come only from the bad key
// that the row puts in its place.
void TestWifiController::badKeysRefused()
{
    QFETCH(QString, source);
    WifiAPInfo r = network(QStringLiteral("Office"), QStringLiteral("on"), QStringLiteral("WPA2"),
                           QStringLiteral("goodpassword"));
    saveAddress(r.essid, true);
    if (source == QLatin1String("typed")) {
        r.password = QStringLiteral("short");
    } else if (source == QLatin1String("saved")) {
        // The store takes this key of 4 bytes without complaint, so a saved key has to be checked
        // again when it is used.
        QVERIFY(QSettingWifiAPStorage::storeKey(r.essid, QString::fromUtf8("k\xc3\xa9y")));
        const WifiAPInfo saved = QSettingWifiAPStorage().load(r.essid);
        r.password = saved.password;
    } else {
        // The file names the network being joined, so its key of three characters replaces the
        // good password of the record.
        QVERIFY(m_root->writeFile(QStringLiteral("/mnt/mmc/connectInfo.txt"), "essid^Office\nkey^bad\n"));
    }
    int started = -1;
    // The refusal is told by the return value alone: neither signal is sent, the block level goes
    // back to 0 and the supplicant is not started.
    QCOMPARE(join(r, &started), -2);
    QCOMPARE(started, 0);
    QCOMPARE(blockLevels, (QList<int>{ 3, 0 }));
    QVERIFY(calls(QStringLiteral("wpa_supplicant")).isEmpty());
}

// The file has one "name^value" pair per line. Its key is used when its essid is the network being
// joined; an essid of another network makes the controller refuse the join.
void TestWifiController::provisioningFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("started");
    QTest::addColumn<QString>("key");   // the key the join used
    QTest::newRow("names this network") << QByteArray("url^http://x\nessid^Office\nkey^cardpass99\n") << 1 << "cardpass99";
    QTest::newRow("names another") << QByteArray("essid^Home\nkey^cardpass99\n") << 0 << "";
    // Without an essid the key belongs to no network, so the file is passed over and the typed
    // password is used.
    QTest::newRow("key without essid") << QByteArray("key^cardpass99\n") << 1 << "typedpass1";
    // The order of the lines does not matter, so the key cannot be judged before the whole file
    // has been read.
    QTest::newRow("key before essid") << QByteArray("key^cardpass99\nessid^Office\n") << 1 << "cardpass99";
    // A carriage return left at the end would make the name differ from "Office" and would become
    // part of the key.
    QTest::newRow("CRLF") << QByteArray("essid^Office\r\nkey^cardpass99\r\n") << 1 << "cardpass99";
    // The names must be equal as a whole; comparing only the beginning would accept this file for
    // "Office".
    QTest::newRow("a name that only begins alike") << QByteArray("essid^Office 2\nkey^cardpass99\n") << 0 << "";
}

void TestWifiController::provisioningFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, started);
    QFETCH(QString, key);
    QVERIFY(m_root->writeFile(QStringLiteral("/mnt/mmc/connectInfo.txt"), file));
    WifiAPInfo r = network(QStringLiteral("Office"), QStringLiteral("on"), QStringLiteral("WPA2"),
                           QStringLiteral("typedpass1"));
    saveAddress(r.essid, true);
    int result = -1;
    const int status = join(r, &result);
    QCOMPARE(result, started);
    if (started == 0) {
        QCOMPARE(status, -2);
        QCOMPARE(blockLevels.last(), 0);
        return;
    }
    QCOMPARE(status, -1);
    // The record holds the derived key after the join, so the key actually used is recognised by
    // deriving the expected one again.
    QCOMPARE(r.password, QSettingWifi::wpaPsk("Office", key));
    for (const QString &m : qAsConst(m_messages))
        QVERIFY2(!m.contains(QLatin1String("cardpass99")), qPrintable(m));
}

// In all failing rows the controller joins a second time before it reports status 1, so two joins
// are expected there and one on success.
void TestWifiController::association_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("trouble");   // "hang", "missing" or empty
    QTest::addColumn<int>("status");        // -1: connectionOK
    QTest::addColumn<int>("joins");

    const QByteArray ok(associatedText);
    QTest::newRow("associated") << ok << "" << -1 << 1;
    // replace() changes the array it is called on, so each row works on a copy of the good output.
    QTest::newRow("Not-Associated") << QByteArray(ok).replace("00:1A:2B:3C:4D:5E", "Not-Associated") << "" << 1 << 2;
    // The access point address is still present here; the word alone has to be enough to count as
    // not associated.
    QTest::newRow("Disconnected") << ok + "          Disconnected\n" << "" << 1 << 2;
    QTest::newRow("zero address") << QByteArray(ok).replace("00:1A:2B:3C:4D:5E", "00:00:00:00:00:00") << "" << 1 << 2;
    QTest::newRow("no access point line") << QByteArray("wlan0     IEEE 802.11bg  ESSID:off/any\n") << "" << 1 << 2;
    // The address belongs to eth1. A search through the whole output would find it and report
    // success, although wlan0's own block has none.
    QTest::newRow("another interface's access point")
        << QByteArray("eth1      IEEE 802.11bg  ESSID:\"Other\"\n"
                      "          Access Point: 00:1A:2B:3C:4D:5E   Bit Rate:54 Mb/s\n"
                      "wlan0     IEEE 802.11bg  ESSID:off/any  Mode:Managed\n"
                      "          Bit Rate:0 Mb/s\n")
        << "" << 1 << 2;
    QTest::newRow("empty output") << QByteArray() << "" << 1 << 2;
    QTest::newRow("missing iwconfig") << ok << "missing" << 1 << 2;
    QTest::newRow("hung iwconfig") << ok << "hang" << 1 << 2;
}

void TestWifiController::association()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, trouble);
    QFETCH(int, status);
    QFETCH(int, joins);
    QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/iwconfig.out"), output));
    const QString iwconfig = m_root->host(QStringLiteral("/usr/local/sbin/iwconfig"));
    // The limit is static and shared by all cases, so it is kept here and put back right after the
    // join.
    const int savedLimit = QSettingWifi::checkLimitMs;
    if (trouble == QLatin1String("hang")) {
        // The tool sleeps for 30 s. With the 20 s set in initTestCase() the two checks alone would
        // take 40 s, longer than the 30 s join() waits; with 2 s they take 4.
        QSettingWifi::checkLimitMs = 2000;
        QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/iwconfig.hang"), "1"));
    }
    if (trouble == QLatin1String("missing"))
        QVERIFY(QFile::rename(iwconfig, iwconfig + QStringLiteral(".away")));
    WifiAPInfo r = network(QStringLiteral("Office"));
    saveAddress(r.essid, true);
    const int got = join(r);
    // The limit and the tool are restored before the first comparison, because a failing QCOMPARE
    // leaves the function and later cases would run without iwconfig.
    QSettingWifi::checkLimitMs = savedLimit;
    if (trouble == QLatin1String("missing"))
        QVERIFY(QFile::rename(iwconfig + QStringLiteral(".away"), iwconfig));
    QCOMPARE(got, status);
    // Each attempt switches the radio on anew, so the number of these runs is the number of
    // attempts.
    QCOMPARE(calls(QStringLiteral("s3c_wifi_cmd|1")).size(), joins);
    for (const QString &m : qAsConst(m_messages))
        QVERIFY2(!m.contains(QLatin1String("1234-5678-90AB")), qPrintable(m));
}

void TestWifiController::dhcp_data()
{
    QTest::addColumn<int>("addressAt");   // the check that finds an address; 0 none
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("checks");
    // Two checks find nothing and the third succeeds; the controller must stop there and not go on
    // to its limit.
    QTest::newRow("address after 3 s") << 3 << -1 << 3;
    // After 20 checks without an address, one second apart on the device, the join fails with
    // status 2.
    QTest::newRow("no address") << 0 << 2 << 20;
}

void TestWifiController::dhcp()
{
    QFETCH(int, addressAt);
    QFETCH(int, status);
    QFETCH(int, checks);
    // Without this file the fake client gives no address, which leaves fakeWait() as the only
    // source and makes the number of checks exact.
    QFile::remove(sim(QStringLiteral("dhcp.addr")));
    addressAtCheck = addressAt;
    WifiAPInfo r = network(QStringLiteral("Office"));
    saveAddress(r.essid, true);
    QCOMPARE(join(r), status);
    QCOMPARE(addressChecks, checks);
    // Started in the background: it records itself when it gets to it.
    QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("udhcpc")), QStringList{ QStringLiteral("udhcpc|-i|wlan0") }, 30000);
    // The client is stopped once before the join. Without an address it is stopped a second time,
    // so that it does not go on running after the failure.
    QCOMPARE(calls(QStringLiteral("killall")).size(), status == 2 ? 2 : 1);
}

// With stored static values the controller writes the name server file, sets address and mask, and
// replaces the default route. The old route is deleted before the new one is added, and no DHCP
// client is started.
void TestWifiController::staticAddress()
{
    WifiAPInfo r = network(QStringLiteral("Office"));
    saveAddress(r.essid, false, QStringLiteral("192.168.1.50"), QStringLiteral("255.255.255.0"),
                QStringLiteral("192.168.1.1"), QStringLiteral("192.168.1.1"));
    QCOMPARE(join(r), -1);
    QCOMPARE(m_root->readFile(QStringLiteral("/etc/resolv.conf")), QByteArray("nameserver 192.168.1.1\n"));
    QCOMPARE(calls(QStringLiteral("ifconfig")), QStringList{ QStringLiteral("ifconfig|wlan0|192.168.1.50|netmask|255.255.255.0") });
    QCOMPARE(calls(QStringLiteral("route")),
             (QStringList{ "route|del|default|gw|0.0.0.0|dev|wlan0", "route|add|default|gw|192.168.1.1|dev|wlan0" }));
    QVERIFY(calls(QStringLiteral("udhcpc")).isEmpty());
}

// The values are address, mask, router and name server. Each row spoils one of them and leaves the
// other three valid.
void TestWifiController::badStaticValues_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::newRow("octet above 255") << QStringList{ "192.168.1.300", "255.255.255.0", "192.168.1.1", "192.168.1.1" };
    // Some address parsers read a part with a leading zero as octal, so such a text could mean
    // different addresses to different tools.
    QTest::newRow("leading zero") << QStringList{ "192.168.01.5", "255.255.255.0", "192.168.1.1", "192.168.1.1" };
    QTest::newRow("three parts") << QStringList{ "192.168.1.5", "255.255.255", "192.168.1.1", "192.168.1.1" };
    QTest::newRow("no router") << QStringList{ "192.168.1.5", "255.255.255.0", "", "192.168.1.1" };
    // A tool could take a value beginning with a dash for an option instead of an address.
    QTest::newRow("option") << QStringList{ "192.168.1.5", "255.255.255.0", "192.168.1.1", "-v" };
    QTest::newRow("trailing blank") << QStringList{ "192.168.1.5 ", "255.255.255.0", "192.168.1.1", "192.168.1.1" };
}

void TestWifiController::badStaticValues()
{
    QFETCH(QStringList, values);
    WifiAPInfo r = network(QStringLiteral("Office"));
    saveAddress(r.essid, false, values.at(0), values.at(1), values.at(2), values.at(3));
    int started = -1;
    // Unlike a bad key, a bad address counts as a started join: the call returns 1 and the failure
    // comes by signal with status 3. The values are checked first, so no tool has run and the name
    // server file is not written.
    QCOMPARE(join(r, &started), 3);
    QCOMPARE(started, 1);
    QVERIFY(calls().isEmpty());
    QVERIFY(!QFile::exists(m_root->host(QStringLiteral("/etc/resolv.conf"))));
}

// The rows differ in what is kept when something is missing. Address and mask keep their old
// values, while the gateway and the list of name servers are emptied.
void TestWifiController::addressQuery_data()
{
    QTest::addColumn<QByteArray>("ifconfig");
    QTest::addColumn<QByteArray>("route");
    QTest::addColumn<QByteArray>("resolv");   // empty: no file
    QTest::addColumn<QStringList>("expected"); // ip, mask, gateway, then the name servers
    QTest::addColumn<int>("warnings");

    // The first "inet addr" of the output is used, and the inet6 line is passed over. Both name
    // servers are returned in the order of the file.
    QTest::newRow("everything") << QByteArray(busyboxIfconfig) << QByteArray(busyboxRoute)
                                << QByteArray("# comment\nnameserver 192.0.2.53\nnameserver 198.51.100.1\n")
                                << QStringList{ "127.0.0.1", "255.0.0.0", "192.0.2.1", "192.0.2.53", "198.51.100.1" } << 0;
    QTest::newRow("no default route, no resolv.conf")
        << QByteArray(busyboxIfconfig) << QByteArray(busyboxRouteNoDefault) << QByteArray()
        << QStringList{ "127.0.0.1", "255.0.0.0", "" } << 2;
    QTest::newRow("no address") << QByteArray("wlan0     Link encap:Ethernet  HWaddr 00:0D:F0:12:34:56\n")
                                << QByteArray(busyboxRoute) << QByteArray("nameserver 192.0.2.53\n")
                                << QStringList{ "old ip", "old mask", "192.0.2.1", "192.0.2.53" } << 2;
}

void TestWifiController::addressQuery()
{
    QFETCH(QByteArray, ifconfig);
    QFETCH(QByteArray, route);
    QFETCH(QByteArray, resolv);
    QFETCH(QStringList, expected);
    QFETCH(int, warnings);
    QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/ifconfig.out"), ifconfig));
    QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/route.out"), route));
    if (!resolv.isEmpty())
        QVERIFY(m_root->writeFile(QStringLiteral("/etc/resolv.conf"), resolv));
    // Recognisable old values show which of the caller's variables the query overwrites and which
    // it leaves alone.
    QString ip = QStringLiteral("old ip"), mask = QStringLiteral("old mask"), gateway = QStringLiteral("old gw");
    QStringList dns{ QStringLiteral("old dns") };
    QSettingWifi wifi;
    wifi.queryIPStatus(ip, mask, gateway, dns);
    QCOMPARE((QStringList{ ip, mask, gateway } + dns), expected);
    int warned = 0;
    // The comparison counts as 0 or 1, so the sum is the number of warnings the query logged.
    for (const QString &m : qAsConst(m_messages))
        warned += m.startsWith(QLatin1String("queryIPStatus: error"));
    QCOMPARE(warned, warnings);
    QCOMPARE(calls(), (QStringList{ "ifconfig|wlan0", "route|-n" }));
}

// Follows one passphrase and the key derived from it through a join and the saving afterwards, and
// looks for both in the settings file, its backup and the log.
void TestWifiController::secretsStayPrivate()
{
    const QString passphrase = QStringLiteral("s3cret-Passphrase");
    WifiAPInfo r = network(QStringLiteral("Office"), QStringLiteral("on"), QStringLiteral("WPA2"), passphrase);
    saveAddress(r.essid, true);
    QCOMPARE(join(r), -1);
    const QString psk = r.password;
    QCOMPARE(psk.size(), 64);
    // As a page does after the join.
    QSettingWifiAPStorage storage;
    storage.saveSecurity(r, 1);
    storage.saveIPInfo(r, 1);
    // Written out first, so that the file read below holds what was just saved.
    Vela::settings()->sync();
    const QString settingsFile = Vela::settings()->fileName();
    for (const QString &file : { settingsFile, settingsFile + QStringLiteral(".bak") }) {
        QFile f(file);
        // The backup need not exist, so a file that cannot be opened is passed over.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = f.readAll();
        QVERIFY(!text.contains(passphrase.toLatin1()));
        QVERIFY(!text.contains(psk.toLatin1()));
    }
    for (const QString &m : qAsConst(m_messages)) {
        QVERIFY2(!m.contains(passphrase), qPrintable(m));
        QVERIFY2(!m.contains(psk), qPrintable(m));
    }
    // A new storage object still finds the key, so keeping it out of the settings file has not
    // lost it.
    QCOMPARE(QSettingWifiAPStorage().load(r.essid).password, psk);
}

void TestWifiController::simulatedDevice()
{
    // The simulated device's own tools and sample scan.
    QVERIFY(m_root->makeSimulatedDevice());
    QVERIFY(QFile::exists(sim(QStringLiteral("wlan0.scan"))));
    // An address left here would satisfy the controller's check without the simulated client
    // having done anything.
    QFile::remove(sim(QStringLiteral("wlan0.addr")));
    QSettingWifi wifi;
    wifi.wifiScan();
    QStringList names;
    WifiAPInfo home, cafe;
    // Keeps the records of two networks as the scan delivered them, so the joins below use scanned
    // data and not records made by network().
    for (int i = 0; i < wifi.apCount(); ++i) {
        const WifiAPInfo r = wifi.apAt(i);
        names << WifiAPInfo::nameOf(r.essid);
        if (names.last() == QLatin1String("HomeNet"))
            home = r;
        if (names.last() == QLatin1String("Cafe Corner"))
            cafe = r;
    }
    QCOMPARE(names.size(), 5);
    for (const char *n : { "Cafe Corner", "Old Router", "Office WPA", "HomeNet" })
        QVERIFY2(names.contains(QLatin1String(n)), qPrintable(names.join(QLatin1Char(','))));
    QCOMPARE(home.ie, QStringLiteral("WPA2"));

    home.password = QStringLiteral("12345678");
    saveAddress(home.essid, true);
    QCOMPARE(join(home), -1);
    // HomeNet was scanned as WPA2, so the typed passphrase has been replaced with the key derived
    // from it and the name.
    QCOMPARE(home.password, QSettingWifi::wpaPsk("HomeNet", QStringLiteral("12345678")));
    QVERIFY(m_root->readFile(QStringLiteral("/var/lib/sim/iwconfig.txt")).contains("ESSID:\"HomeNet\""));
    QString address;
    QVERIFY(hasWlanAddress());

    // Removed again so that the second join has to obtain an address of its own and cannot pass on
    // the first one's.
    QFile::remove(sim(QStringLiteral("wlan0.addr")));
    saveAddress(cafe.essid, true);
    QCOMPARE(join(cafe), -1);
    QVERIFY(m_root->readFile(QStringLiteral("/var/lib/sim/iwconfig.txt")).contains("Access Point: 00:1A:2B:3C:4D:01"));

    // A network that is not in range fails its check twice.
    WifiAPInfo gone = network(QStringLiteral("Nowhere"));
    saveAddress(gone.essid, true);
    // Status 1 is the failed association check; the address is not looked for after it.
    QCOMPARE(join(gone), 1);
}

// Creates a QCoreApplication without a GUI, which provides the event loop that join() waits in and
// needs no display.
QTEST_GUILESS_MAIN(TestWifiController)
#include "tst_wificontroller.moc"
