// The Wi-Fi list on the simulated device, driven through the pen node: the
// list in the settings menu, joining the open sample network and leaving it,
// and joining the sample WPA2 network with a key typed on the prompt's keypad;
// the browser opened with the link down brings the list up over it, and a
// join closes it.
#include "devicetest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPasswordDigestor>
#include <QSettings>
#include <QtTest>

#include <linux/input.h>

namespace {

// The list page's rows: 66 pixels each, under the title bar and the page header.
constexpr int kFirstRow = 40 + 80;
constexpr int kRowHeight = 66;
int rowCentre(int row)
{
    return kFirstRow + row * kRowHeight + kRowHeight / 2;
}
// Where a row shows that its network is joined.
QRect connectedPicture(int row)
{
    return QRect(74, kFirstRow + row * kRowHeight + 8, 10, kRowHeight - 16);
}
QRect rowRect(int row)
{
    return QRect(0, kFirstRow + row * kRowHeight + 4, 590, kRowHeight - 8);
}
// The picture left of a row's name (the name moves right for it): a clock
// while joining (a round face), a check mark once joined (only its lower
// stroke on the left).
bool joined(const QImage &p, int row)
{
    const int top = kFirstRow + row * kRowHeight;
    return ink(p, QRect(86, top + 16, 8, 8)) == 0 && ink(p, QRect(86, top + 36, 12, 12)) > 0;
}
// The settings menu's rows and the list page's header: its power button
// and the line under it while the radio is off.
QRect menuText(int row) { return QRect(100, 40 + row * 75 + 22, 300, 30); }
const QRect PowerButton(420, 60, 66, 40);
const QRect RadioOffLine(10, 140, 380, 28);
const QRect RefreshButton(508, 54, 50, 50);
// The password prompt's OK.
const QRect PromptOk(432, 446, 66, 36);

} // namespace

class TestWifiDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settingsListShowsSampleNetworks();
    void openNetworkJoinedAndLeft();
    void wpaNetworkJoinedWithTypedKey();
    void internetWithLinkDownShowsList();

private:
    QString setting(const QString &key) const
    {
        return QSettings(m_device.root().host("/home/settings/velaapp.ini"), QSettings::IniFormat).value(key).toString();
    }
    bool shows(const std::function<bool(const QImage &)> &condition) { return m_device.waitForPanel(condition); }
    bool settingBecomes(const QString &key, const std::function<bool(const QString &)> &condition)
    {
        return m_device.waitFor([&] { return condition(setting(key)); });
    }

    DeviceTest m_device;
    QImage m_list;
};

void TestWifiDevice::initTestCase()
{
    QVERIFY(m_device.makeDevice());
    QVERIFY(QFile::exists(m_device.root().host("/var/lib/sim/wlan0.scan")));
    QVERIFY(m_device.start());
}

void TestWifiDevice::settingsListShowsSampleNetworks()
{
    QVERIFY(m_device.tap(440, 500));   // the home screen's settings entry
    QVERIFY(shows([](const QImage &p) {
        for (int row = 0; row < 8; ++row)
            if (ink(p, menuText(row)) <= 20)
                return false;
        return true;
    }));
    int from = m_device.mark();
    QVERIFY(m_device.tap(300, 160));   // "Wi-Fi Setting"
    // The page's header with its power button; the radio is off. The
    // button takes taps once the page has switched the radio off.
    QVERIFY(shows([](const QImage &p) { return ink(p, PowerButton) > 20 && ink(p, RadioOffLine) > 20; }));
    QVERIFY(m_device.waitForOutput("Timer for wifi poweroff", from));
    from = m_device.mark();
    QVERIFY(m_device.tap(451, 80));   // the header's power button
    QVERIFY(m_device.waitForOutput("wifi radio on", from));
    QVERIFY(m_device.waitForOutput("refresh connectingEssid:", from));
    // The five named sample networks, strongest first, nothing below; the
    // refresh button beside the power button.
    QVERIFY(shows([](const QImage &p) {
        for (int row = 0; row < 5; ++row)
            if (ink(p, rowRect(row)) <= 30)
                return false;
        return ink(p, rowRect(5)) < 5 && ink(p, RefreshButton) > 20 && ink(p, connectedPicture(0)) == 0;
    }));
    m_list = m_device.shown();

    // The rows line up: every name starts in the same column (a letter's
    // own side bearing aside), and the setup picture that ends every row
    // ends in the same column, inside the panel.
    QStringList edges;
    QList<int> nameLeft, rowRight;
    for (int row = 0; row < 5; ++row) {
        const QRect r = rowRect(row);
        int left = -1, right = -1;
        for (int x = 100; x < 300 && left < 0; ++x)
            if (ink(m_list, QRect(x, r.top(), 1, r.height()), 1) > 0)
                left = x;
        for (int x = 599; x > 300 && right < 0; --x)
            if (ink(m_list, QRect(x, r.top(), 1, r.height()), 1) > 0)
                right = x;
        nameLeft << left;
        rowRight << right;
        edges << QStringLiteral("%1..%2").arg(left).arg(right);
    }
    for (int row = 1; row < 5; ++row) {
        QVERIFY2(qAbs(nameLeft.at(row) - nameLeft.at(0)) <= 2, qPrintable(edges.join(QLatin1Char(' '))));
        QVERIFY2(rowRight.at(row) == rowRight.at(0), qPrintable(edges.join(QLatin1Char(' '))));
    }
    QVERIFY2(rowRight.at(0) < 598, qPrintable(edges.join(QLatin1Char(' '))));
}

void TestWifiDevice::openNetworkJoinedAndLeft()
{
    // Cafe Corner, the strongest and open: joined at once.
    int from = m_device.mark();
    QVERIFY(m_device.tap(300, rowCentre(0)));
    QVERIFY(settingBecomes("setting/wifi/connecting", [](const QString &v) { return v.startsWith("Cafe Corner*"); }));
    QVERIFY(m_device.waitForOutput("wifi connection success!", from));
    QVERIFY(shows([this](const QImage &p) { return joined(p, 0) && !same(p, m_list, rowRect(0)); }));
    QVERIFY(m_device.root().readFile("/var/lib/sim/wlan0.addr").startsWith("192.168.1."));
    // A second tap leaves it: the row as before the join.
    from = m_device.mark();
    QVERIFY(m_device.tap(300, rowCentre(0)));
    QVERIFY(m_device.waitForOutput("disconnecting...", from));
    QVERIFY(settingBecomes("setting/wifi/connecting", [](const QString &v) { return v.isEmpty(); }));
    QVERIFY(m_device.root().programLog().join('\n').contains("ThisIsAFakeAP"));
    QVERIFY(shows([this](const QImage &p) { return same(p, m_list, rowRect(0)); }));
    // The page's message "Wi-Fi is disconnected" comes and goes; it takes
    // taps while up.
    QVERIFY(m_device.waitForOutput("QSettingWifiList: message closed", from));
}

void TestWifiDevice::wpaNetworkJoinedWithTypedKey()
{
    const int homeNet = 1;
    QVERIFY(m_device.tap(300, rowCentre(homeNet)));
    // The prompt: its OK and the keypad's digit row.
    QVERIFY(shows([](const QImage &p) { return ink(p, PromptOk) > 300 && ink(p, QRect(0, 504, 600, 40)) > 30; }));
    const QImage prompt = m_device.shown();
    // Eight digits on the prompt's numeric keypad, each shown in the entry,
    // then OK.
    const QString typed = QStringLiteral("12345678");
    const QRect entry(205, 448, 180, 34);
    for (const QChar c : typed) {
        const int digit = c.digitValue();
        const QImage before = m_device.shown();
        QVERIFY(m_device.tap(31 + (digit == 0 ? 9 : digit - 1) * 534 / 10, 524));
        QVERIFY(shows([&](const QImage &p) { return ink(p, entry, 1) > ink(before, entry, 1); }));
    }
    QVERIFY(ink(m_device.shown(), entry) > ink(prompt, entry) + 20);
    const int from = m_device.mark();
    QVERIFY(m_device.tap(465, 464));   // OK
    QVERIFY(shows([](const QImage &p) { return ink(p, PromptOk) < 50; }));
    QVERIFY2(settingBecomes("setting/wifi/connecting", [](const QString &v) { return v.startsWith("HomeNet*"); }),
             qPrintable(m_device.output().mid(from).left(1500)));
    QVERIFY(m_device.waitForOutput("wifi connection success!", from));
    QVERIFY(shows([&](const QImage &p) {
        return joined(p, homeNet) && !same(p, m_list, rowRect(homeNet)) && ink(p, PromptOk) < 50;
    }));
    // The key store holds the derived key only; the supplicant's
    // configuration names the network in hex and is the owner's alone.
    const QByteArray psk = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha1, typed.toLatin1(),
                                                              "HomeNet", 4096, 32).toHex();
    const TestRoot &root = m_device.root();
    const QByteArray keys = root.readFile("/home/settings/velaapp.keys");
    QVERIFY(keys.startsWith("HomeNet*"));
    QVERIFY(keys.contains("\t" + psk));
    QVERIFY(!keys.contains(typed.toLatin1()));
    const QByteArray conf = root.readFile("/home/data/wpa-psk.conf");
    QVERIFY(conf.contains("ssid=" + QByteArray("HomeNet").toHex() + '\n'));
    QVERIFY(!conf.contains(typed.toLatin1()));
    QCOMPARE(QFile::permissions(root.host("/home/data/wpa-psk.conf"))
                 & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther | QFile::WriteGroup),
             QFile::Permissions());
    QVERIFY(!m_device.output().contains(typed));
}

void TestWifiDevice::internetWithLinkDownShowsList()
{
    // HomeNet left with a tap on its row: the supplicant ends, and with it
    // the link.
    const int homeNet = 1;
    int from = m_device.mark();
    QVERIFY(m_device.tap(300, rowCentre(homeNet)));
    QVERIFY(m_device.waitForOutput("disconnecting...", from));
    QVERIFY(settingBecomes("setting/wifi/connecting", [](const QString &v) { return v.isEmpty(); }));
    QVERIFY(m_device.waitForOutput("QSettingWifiList: message closed", from));
    QVERIFY(m_device.root().readFile("/var/lib/sim/iwconfig.txt").contains("Not-Associated"));
    // Back with nothing joined powers the radio off; Back again: home.
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(m_device.waitForOutput("wifi radio off", from));
    QVERIFY(shows([this](const QImage &p) { return !same(p, m_list, QRect(0, 40, 600, 80)); }));
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(shows(&DeviceTest::homeScreen));

    // "Internet": the browser finds no link and the list comes up over it,
    // its radio off.
    from = m_device.mark();
    QVERIFY(m_device.tap(440, 310));
    QVERIFY(m_device.waitForOutput("wifi connection do not exist!", from));
    QVERIFY(m_device.waitForOutput("VelaApp::pushWifiList", from));
    QVERIFY(shows([](const QImage &p) { return ink(p, PowerButton) > 20 && ink(p, RadioOffLine) > 20; }));
    const QImage overBrowser = m_device.shown();
    QVERIFY(m_device.waitForOutput("Timer for wifi poweroff", from));
    // On: the scan, and the network joined before, the strongest, is
    // joined by itself; the join closes the list and the browser is left.
    QVERIFY(m_device.tap(451, 80));
    QVERIFY(m_device.waitForOutput("wifi radio on", from));
    QVERIFY(settingBecomes("setting/wifi/connecting", [](const QString &v) { return v.startsWith("Cafe Corner*"); }));
    QVERIFY(m_device.waitForOutput("VelaApp::wifiConnectSuccess", from));
    QVERIFY(m_device.waitForOutput("QSettingWifiList::popSelf", from));
    const QRect header(0, 40, 600, 80);
    QVERIFY(shows([&](const QImage &p) {
        return !same(p, overBrowser, header) && !same(p, m_list, header) && ink(p, PowerButton) != ink(overBrowser, PowerButton);
    }));
    QVERIFY(m_device.running());
}

QTEST_GUILESS_MAIN(TestWifiDevice)
#include "tst_wifidevice.moc"
