// The wireless scan: the event-stream layout, the scan steps over a
// scripted interface, and the networks a scan lists.
#include "device/vela.h"
#include "device/velawireless.h"
#include "services/wifi/qsettingwifi.h"
#include "services/wifi/qsettingwifiapstorage.h"
#include "services/wifi/wifiscan.h"
#include "testroot.h"
#include "wifiscanfixtures.h"

#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <sys/socket.h>
#include <linux/wireless.h>

using WifiScanFixture::AccessPoint;
// QTest stores each data column as a QVariant, so the QList<AccessPoint> column of listing_data
// needs its element type declared here, at global scope and before the first use.
Q_DECLARE_METATYPE(WifiScanFixture::AccessPoint)

namespace {

// An interface that answers from a script, on an injected clock.
struct ScriptedSeam : VelaWirelessSeam
{
    int openError = 0;
    int rangeError = 0;
    // Defaults to the version in the host's header; the steps rows replace it with 22, 16 or 13 to
    // reach the branches that depend on the version.
    int weVersion = WIRELESS_EXT;
    int triggerError = 0;
    // Taken from the front, one for each results request. Once the list is empty, requests are
    // served from data.
    QList<QPair<int, int>> answers;   // (errno, needed) per results request; then data
    QByteArray data;
    // Filled on every results request, failed ones too, so its length is the number of requests
    // and its values show how the buffer grew.
    QList<int> offered;               // the buffer sizes offered

    int open() override { return openError; }
    void close() override {}
    // The outputs are set even when rangeError is returned, so a caller has to go by the return
    // value and not by the version it was given.
    int range(const QByteArray &, int *we, int *maxQuality) override
    {
        *we = weVersion;
        *maxQuality = 0;
        return rangeError;
    }
    int trigger(const QByteArray &) override { return triggerError; }
    // Returns 0 or an errno value, as the other calls do. The offered size is logged before
    // anything can fail; then a scripted answer takes precedence over the data.
    int results(const QByteArray &, QByteArray *buffer, int *needed) override
    {
        offered << buffer->size();
        // A needed size of 0 stands for an interface that says the buffer is too small without
        // saying how large it should be.
        if (!answers.isEmpty()) {
            const QPair<int, int> a = answers.takeFirst();
            *needed = a.second;
            return a.first;
        }
        // With the script used up, the size check still applies: data that does not fit gives
        // E2BIG with the true size, and the buffer stays as it was.
        if (data.size() > buffer->size()) {
            *needed = data.size();
            return E2BIG;
        }
        *buffer = data;
        return 0;
    }
};

// The clock and the wait log sit at namespace scope because the scan is handed plain functions,
// which carry no state of their own. init() resets both before each test.
qint64 fakeClock = 0;
QList<int> waits;
// Notes the wait and moves the clock by the same amount instead of sleeping. The clock advances
// nowhere else, so a scan's time limit can only be reached through its own waits.
void fakeWait(int ms)
{
    waits << ms;
    fakeClock += ms;
}
qint64 fakeNow()
{
    return fakeClock;
}

// An access point with the fields most tests vary; whatever is not set here keeps the fixture's
// default. The defaults are an open network at -60 dBm.
AccessPoint ap(const QByteArray &name, const QByteArray &address, int level = -60,
               WifiScanFixture::Security security = WifiScanFixture::Open)
{
    AccessPoint a;
    a.name = name;
    a.address = address;
    a.level = level;
    a.security = security;
    return a;
}

// An address that differs only in its last byte, as two upper-case hex digits: 10 gives "0A" and
// 20 gives "14". The case matters, because listing() compares these strings with the identities
// the scan builds. Two digits hold for i up to 255.
QByteArray mac(int i)
{
    return QByteArray("00:00:00:00:00:") + QByteArray::number(i, 16).rightJustified(2, '0').toUpper();
}

} // namespace

// Tests the scan at three levels. layout(), readsEveryEvent(), damagedStreams() and
// taggedTextLimit() hand bytes straight to WifiScan::readStream; steps() runs WifiScan::scan
// against a ScriptedSeam; the others write a scan file into the test root and look at what
// QSettingWifi::wifiScan lists from it. Waiting and time are faked for the whole run, so no test
// really sleeps for a scan.
class TestWifiScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void readsEveryEvent();
    void damagedStreams_data();
    void damagedStreams();
    void forgedTags();
    void steps_data();
    void steps();
    void listing_data();
    void listing();
    void bars_data();
    void bars();
    void apAtBounds();
    void big5Names();
    void taggedTextLimit();

private:
    void writeScan(const QList<AccessPoint> &aps);
    std::unique_ptr<TestRoot> m_root;
};

// The test root has to exist before the simulated device is made in it, and both before the
// settings are first opened. The fake wait and clock are installed once and stay for every test.
void TestWifiScan::initTestCase()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    QVERIFY(m_root->makeSimulatedDevice());
    QVERIFY(Vela::settings());
    WifiScan::waitMs = &fakeWait;
    WifiScan::nowMs = &fakeNow;
}

// Runs before each data row as well. Hidden networks saved by listing() and the language changed
// by big5Names() would otherwise carry over into the next row and alter its list.
void TestWifiScan::init()
{
    fakeClock = 0;
    waits.clear();
    QSettings *s = Vela::settings();
    s->remove(QStringLiteral("setting/wifi"));
    s->setValue(QStringLiteral("setting/language"), QStringLiteral("en"));
}

// steps() installs a pointer to a local object. A failed QCOMPARE returns from the test at once,
// so the pointer is taken out here, where it happens whether the test passed or not.
void TestWifiScan::cleanup()
{
    VelaWireless::setSeam(nullptr);
}

// Replaces the scan file of the simulated wlan0. A test has to call this before wifiScan(), which
// reads the networks from it.
void TestWifiScan::writeScan(const QList<AccessPoint> &aps)
{
    QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/wlan0.scan"), WifiScanFixture::stream(aps)));
}

void TestWifiScan::layout()
{
    // The stream's offsets are those of the host's kernel header.
    QCOMPARE(IW_EV_LCP_LEN, offsetof(struct iw_event, u));
    // The pointer at the front of iw_point is not sent in the stream, so the header counts from
    // the length field on. On a 64-bit host that is 8 + 16 - 8 = 16 bytes.
    QCOMPARE(IW_EV_POINT_LEN, IW_EV_LCP_LEN + sizeof(struct iw_point) - offsetof(struct iw_point, length));
    QCOMPARE(int(WifiScanFixture::event(SIOCGIWMODE, QByteArray(4, 0)).size()), int(IW_EV_UINT_LEN));
    // The text follows the header directly and is not padded: two characters make an event of 18
    // bytes on a 64-bit host.
    QCOMPARE(int(WifiScanFixture::pointEvent(SIOCGIWESSID, 1, "ab").size()), int(IW_EV_POINT_LEN) + 2);
    // Pointer size decides the padding inside the events, so the fixed bytes below fit only where
    // pointers have 8 bytes.
    if (sizeof(void *) != 8)
        QSKIP("the hand-written stream is that of a 64-bit host");
    // Written by hand: an access point 02:11:22:33:44:55, the name "Net",
    // mode 2 (managed), then an encryption event saying "disabled".
    const QByteArray hand = QByteArray::fromHex(
        "1800158b00000000" "01000211223344550000000000000000"   // address, 24 bytes
        "13001b8b00000000" "0300010000000000" "4e6574"          // name, 16 + 3
        "0c00078b00000000" "02000000"                           // mode, 12 bytes
        "10002b8b00000000" "0000008000000000");                 // key disabled
    // Four events make one cell: an address event opens a cell, and the events after it fill that
    // cell until the next address.
    const QVector<WifiScanCell> cells = WifiScan::readStream(hand);
    QCOMPARE(cells.size(), 1);
    QCOMPARE(cells.at(0).address, QByteArray("02:11:22:33:44:55"));
    QCOMPARE(cells.at(0).name, QByteArray("Net"));
    QVERIFY(cells.at(0).hasMode);
    QCOMPARE(cells.at(0).mode, 2);
    // hasKey says that an encryption event was seen, keyOn what it said. Here the event is present
    // and reports the key as off.
    QVERIFY(cells.at(0).hasKey);
    QVERIFY(!cells.at(0).keyOn);
    // The generator writes the same bytes.
    AccessPoint a = ap("Net", "02:11:22:33:44:55");
    // The hand-written stream has no signal event, so the generator must leave it out too. The
    // comparison covers the address, name and mode events, 24 + 19 + 12 = 55 bytes.
    a.hasQuality = false;
    QVERIFY(WifiScanFixture::accessPoint(a).startsWith(hand.left(24 + 19 + 12)));
}

// All five access points go through one stream, so a flag left over from one cell would show up in
// the next: the open network comes last, after four encrypted ones.
void TestWifiScan::readsEveryEvent()
{
    QList<AccessPoint> aps;
    AccessPoint a = ap("Office", "00:1A:2B:3C:4D:5E", -60, WifiScanFixture::Wpa2);
    a.extras = true;
    a.protocol = "IEEE 802.11bg";
    aps << a;
    aps << ap("Legacy", "00:1A:2B:3C:4D:5F", -70, WifiScanFixture::Wpa);
    aps << ap("Both", "00:1A:2B:3C:4D:60", -70, WifiScanFixture::WpaAndWpa2);
    aps << ap("Wep", "00:1A:2B:3C:4D:61", -70, WifiScanFixture::Wep);
    AccessPoint noisy = ap("Noisy", "00:1A:2B:3C:4D:62", -70);
    noisy.noise = true;
    aps << noisy;
    const QVector<WifiScanCell> cells = WifiScan::readStream(WifiScanFixture::stream(aps));
    QCOMPARE(cells.size(), 5);
    QCOMPARE(cells[0].protocol, QByteArray("IEEE 802.11bg"));
    // The two blanks at the end belong to the text. A noise figure, when there is one, follows
    // straight after them, as in the last cell.
    QCOMPARE(cells[0].signal, QByteArray("-60 dBm  "));
    QVERIFY(cells[0].wpa2 && !cells[0].wpa && cells[0].keyOn);   // the WMM element is not WPA
    QVERIFY(cells[1].wpa && !cells[1].wpa2);
    QVERIFY(cells[2].wpa && cells[2].wpa2);
    // WEP is recognised by what is absent: the key is on, but neither a WPA nor a WPA2 element was
    // seen.
    QVERIFY(cells[3].keyOn && !cells[3].wpa && !cells[3].wpa2);
    QCOMPARE(cells[4].signal, QByteArray("-70 dBm  Noise level=-92 dBm"));
    QVERIFY(!cells[4].keyOn);
}

// Each row damages a stream in one place and gives the number of cells that must survive. What was
// read before the damage is kept.
void TestWifiScan::damagedStreams_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("cells");
    const QByteArray one = WifiScanFixture::accessPoint(ap("A", mac(1)));
    QTest::newRow("empty") << QByteArray() << 0;
    // On a 64-bit host the address event takes 24 of the 30 bytes, so the second access point
    // still opens a cell; the 6 bytes left are too few for another event.
    QTest::newRow("cut inside an event") << one + one.left(30) << 2;
    // An event of length 0 gives no way to step forward, so reading ends there and the intact
    // access point behind it is not reached.
    QTest::newRow("zero length") << one + QByteArray(8, '\0') + one << 1;
    QTest::newRow("length past the end") << one + QByteArray::fromHex("ff7f158b") << 1;
    // A name that comes before any address has no cell to go into and is dropped.
    QTest::newRow("events before an address") << WifiScanFixture::pointEvent(SIOCGIWESSID, 1, "x") + one << 1;
    // Two bytes cannot hold an address, so this event opens no cell. Its length is still valid, so
    // reading goes on to the access point behind it.
    QTest::newRow("short address event") << WifiScanFixture::event(SIOCGIWAP, "ab") + one << 1;
    QTest::newRow("name longer than its event")
        << WifiScanFixture::accessPoint(ap("A", mac(1))).left(24)
               + QByteArray::fromHex("12001b8b00000000" "ff00010000000000" "41424344")
        << 1;
}

// Besides the count, no name may exceed 32 bytes, the longest an ESSID can be, whatever length the
// stream claims.
void TestWifiScan::damagedStreams()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, cells);
    const QVector<WifiScanCell> read = WifiScan::readStream(stream);
    QCOMPARE(read.size(), cells);
    for (const WifiScanCell &c : read)
        QVERIFY(c.name.size() <= 32);
}

void TestWifiScan::forgedTags()
{
    // Names that look like the tagged text's tags are names, nothing more.
    writeScan({ ap("[MAC]x", mac(1), -60), ap("a[essid]b[Mode]", mac(2), -60), ap("Free[IE]WPA2", mac(3), -60),
                ap("[key]on", mac(4), -60) });
    // All four networks have the same level, so they stay in scan order and the indexes below
    // match the order written.
    QSettingWifi wifi;
    wifi.wifiScan();
    QCOMPARE(wifi.apCount(), 4);
    QCOMPARE(wifi.apAt(0).essid, QStringLiteral("[MAC]x*00:00:00:00:00:01"));
    QCOMPARE(wifi.apAt(1).essid, QStringLiteral("a[essid]b[Mode]*00:00:00:00:00:02"));
    QCOMPARE(wifi.apAt(1).mode, QStringLiteral("Managed"));
    QCOMPARE(wifi.apAt(2).key, QStringLiteral("off"));
    // The "[IE]WPA2" inside the name must not fill the field: the network is open and sent no such
    // element.
    QCOMPARE(wifi.apAt(2).ie, QString());
    QCOMPARE(wifi.apAt(3).key, QStringLiteral("off"));
}

// Each row scripts the interface and gives the scan's full trace: result, waits and buffer sizes.
// errors and needed are paired by index. In these rows -1 means the scan failed before asking for
// results, -2 that it failed while asking.
void TestWifiScan::steps_data()
{
    QTest::addColumn<int>("we");
    QTest::addColumn<int>("rangeError");
    QTest::addColumn<int>("triggerError");
    QTest::addColumn<QList<int>>("errors");    // results answers before the data
    QTest::addColumn<QList<int>>("needed");
    QTest::addColumn<int>("dataSize");         // 0: the sample stream
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("waits");
    QTest::addColumn<QList<int>>("offered");

    const QList<int> none;
    QTest::newRow("answered at once") << 22 << 0 << 0 << none << none << 0 << 0 << QList<int>{ 250 } << QList<int>{ 4096 };
    // Each EAGAIN costs a wait of 100 ms after the first one of 250, and the buffer keeps its
    // size.
    QTest::newRow("not ready three times") << 22 << 0 << 0 << QList<int>{ EAGAIN, EAGAIN, EAGAIN } << QList<int>{ 0, 0, 0 } << 0 << 0
                                           << QList<int>{ 250, 100, 100, 100 } << QList<int>{ 4096, 4096, 4096, 4096 };
    // The retry uses exactly the size the interface named, without waiting again.
    QTest::newRow("too small, size given") << 22 << 0 << 0 << QList<int>{ E2BIG } << QList<int>{ 9000 } << 0 << 0
                                           << QList<int>{ 250 } << QList<int>{ 4096, 9000 };
    // A needed size that is no larger than the buffer already offered does not help, so the buffer
    // doubles: 0 at 4096 leads to 8192, and 100 at 8192 leads to 16384.
    QTest::newRow("too small, no size") << 22 << 0 << 0 << QList<int>{ E2BIG, E2BIG } << QList<int>{ 0, 100 } << 0 << 0
                                        << QList<int>{ 250 } << QList<int>{ 4096, 8192, 16384 };
    // Version 16 gets no second try with a larger buffer, even though a size was named.
    QTest::newRow("too small, old interface") << 16 << 0 << 0 << QList<int>{ E2BIG } << QList<int>{ 9000 } << 0 << -2
                                              << QList<int>{ 250 } << QList<int>{ 4096 };
    // Without the right to start a scan, the results already held are read instead, and at once,
    // since there is no new scan to wait for. Any other start error, as in the next row, ends the
    // scan.
    QTest::newRow("no permission to start") << 22 << 0 << EPERM << none << none << 0 << 0 << none << QList<int>{ 4096 };
    QTest::newRow("cannot start") << 22 << 0 << EOPNOTSUPP << none << none << 0 << -1 << none << none;
    QTest::newRow("no range") << 22 << ENODEV << 0 << none << none << 0 << -1 << none << none;
    QTest::newRow("version 13") << 13 << 0 << 0 << none << none << 0 << -1 << none << none;
    QTest::newRow("read fails") << 22 << 0 << 0 << QList<int>{ EIO } << QList<int>{ 0 } << 0 << -2 << QList<int>{ 250 }
                                << QList<int>{ 4096 };
    // A data size of -1 makes the stream empty. That is a success with no cells, not an error.
    QTest::newRow("no results") << 22 << 0 << 0 << none << none << -1 << 0 << QList<int>{ 250 } << QList<int>{ 4096 };
    // Never ready: the wait stops at 15 s on the injected clock.
    QList<int> neverReady, zeros, stopWaits{ 250 }, stopOffered;
    // 200 answers are more than the 149 requests expected, so it is the clock that ends the scan
    // and not a script that ran out.
    for (int i = 0; i < 200; ++i) {
        neverReady << EAGAIN;
        zeros << 0;
    }
    // After 250 + 147 * 100 = 14950 ms the limit is not yet reached, so one more wait follows. At
    // 15050 ms the scan makes its last request and gives up: 149 waits, and one request after
    // each.
    for (int i = 0; i < 148; ++i)
        stopWaits << 100;
    for (int i = 0; i < 149; ++i)
        stopOffered << 4096;
    QTest::newRow("15 s cap") << 22 << 0 << 0 << neverReady << zeros << 0 << -2 << stopWaits << stopOffered;
}

void TestWifiScan::steps()
{
    QFETCH(int, we);
    QFETCH(int, rangeError);
    QFETCH(int, triggerError);
    QFETCH(QList<int>, errors);
    QFETCH(QList<int>, needed);
    QFETCH(int, dataSize);
    QFETCH(int, result);
    QFETCH(QList<int>, waits);
    QFETCH(QList<int>, offered);

    ScriptedSeam seam;
    seam.weVersion = we;
    seam.rangeError = rangeError;
    seam.triggerError = triggerError;
    for (int i = 0; i < errors.size(); ++i)
        seam.answers << qMakePair(errors.at(i), needed.at(i));
    seam.data = dataSize < 0 ? QByteArray() : WifiScanFixture::stream(WifiScanFixture::samples());
    // The seam must outlive the scan call; cleanup() removes the pointer afterwards.
    VelaWireless::setSeam(&seam);

    QVector<WifiScanCell> cells;
    QCOMPARE(WifiScan::scan("wlan0", &cells), result);
    // The fetched column hides the log of the same name, so the log is reached through the global
    // scope.
    QCOMPARE(::waits, waits);
    QCOMPARE(seam.offered, offered);
    // Cells are expected only when the scan succeeded and the sample stream was served; a failed
    // scan must leave the list empty.
    QCOMPARE(cells.size(), result == 0 && dataSize == 0 ? WifiScanFixture::samples().size() : 0);
}

void TestWifiScan::listing_data()
{
    QTest::addColumn<QList<AccessPoint>>("aps");
    QTest::addColumn<QStringList>("hidden");     // saved hidden networks
    QTest::addColumn<QStringList>("listed");     // identities in list order

    // One entry for each name: with equal levels the access point scanned first is the one kept.
    QTest::newRow("same name twice") << QList<AccessPoint>{ ap("Home", mac(1)), ap("Home", mac(2)) } << QStringList()
                                     << QStringList{ "Home*00:00:00:00:00:01" };
    // Names are compared whole, so "Home" is not taken for the end of "MyHome".
    QTest::newRow("Home and MyHome") << QList<AccessPoint>{ ap("Home", mac(1)), ap("MyHome", mac(2)) } << QStringList()
                                     << QStringList{ "Home*00:00:00:00:00:01", "MyHome*00:00:00:00:00:02" };
    // A saved hidden network comes first under its all-zero address, and the scanned Lab is not
    // listed a second time. La stays, although Lab begins with it.
    QTest::newRow("hidden Lab first, La kept")
        << QList<AccessPoint>{ ap("La", mac(1)), ap("Lab", mac(2)) } << QStringList{ "Lab*00:00:00:00:00:00" }
        << QStringList{ "Lab*00:00:00:00:00:00", "La*00:00:00:00:00:01" };
    QList<AccessPoint> twenty;
    QStringList sixteen;
    for (int i = 1; i <= 20; ++i) {
        twenty << ap("Net" + QByteArray::number(i), mac(i));
        if (i <= 16)
            sixteen << QStringLiteral("Net%1*%2").arg(i).arg(QString::fromLatin1(mac(i)));
    }
    // The list holds 16 networks; the last four in scan order are left out.
    QTest::newRow("20 in range") << twenty << QStringList() << sixteen;
    QStringList hidden{ "H1*00:00:00:00:00:00", "H2*00:00:00:00:00:00", "H3*00:00:00:00:00:00" };
    // Saved hidden networks use up places in the same list: 3 + 13 = 16.
    QTest::newRow("3 hidden and 13") << twenty << hidden << hidden + sixteen.mid(0, 13);
    AccessPoint noMode = ap("NoMode", mac(1));
    noMode.mode = -1;
    AccessPoint hiddenName = ap("", mac(2));
    hiddenName.announcesName = false;
    AccessPoint zeroName = ap(QByteArray(4, '\0'), mac(3));
    AccessPoint noQuality = ap("NoLevel", mac(4));
    noQuality.hasQuality = false;
    // Each of the first four lacks something a listed network must have: a mode, an announced
    // name, a name that is not all zero bytes, or a level.
    QTest::newRow("cells without mode, name or level")
        << QList<AccessPoint>{ noMode, hiddenName, zeroName, noQuality, ap("Ok", mac(5)) } << QStringList()
        << QStringList{ "Ok*00:00:00:00:00:05" };
    QTest::newRow("nothing in range hides the saved ones too") << QList<AccessPoint>() << hidden << QStringList();
    QTest::newRow("sorted by bars, scan order kept")
        << QList<AccessPoint>{ ap("Weak", mac(1), -90), ap("Strong", mac(2), -50), ap("Mid", mac(3), -70),
                               ap("Strong2", mac(4), -60) }
        << QStringList()
        << QStringList{ "Strong*00:00:00:00:00:02", "Strong2*00:00:00:00:00:04", "Mid*00:00:00:00:00:03",
                        "Weak*00:00:00:00:00:01" };
}

void TestWifiScan::listing()
{
    QFETCH(QList<AccessPoint>, aps);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, listed);

    // The hidden networks have to be saved before the scan, because wifiScan() merges them into
    // the list.
    QSettingWifiAPStorage storage;
    for (const QString &h : hidden) {
        WifiAPInfo info;
        info.essid = h;
        info.key = QStringLiteral("on");
        info.ie = QStringLiteral("WPA2");
        info.encryption = QStringLiteral("AES");
        // The 2 selects the list of hidden networks.
        storage.saveSecurity(info, 2);
    }
    writeScan(aps);
    QSettingWifi wifi;
    wifi.wifiScan();
    QStringList got;
    for (int i = 0; i < wifi.apCount(); ++i)
        got << wifi.apAt(i).essid;
    QCOMPARE(got, listed);
    // Saved hidden networks lead the list with 5 bars and the security that was saved, not what a
    // scan reported. The second bound is for the row with nothing in range, where the list is
    // empty despite three saved networks.
    for (int i = 0; i < hidden.size() && i < wifi.apCount(); ++i) {
        QCOMPARE(wifi.apAt(i).antennaLevel, 5);
        QCOMPARE(wifi.apAt(i).ie, QStringLiteral("WPA2"));
        QCOMPARE(wifi.apAt(i).encryption, QStringLiteral("AES"));
    }
}

// The rows sit on both sides of each step: -67 still gives 4 bars and -68 gives 3, -74 and -75
// part 3 from 2, -81 and -82 part 2 from 1.
void TestWifiScan::bars_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("noise");
    QTest::addColumn<int>("bars");
    QTest::newRow("-67") << -67 << false << 4;
    QTest::newRow("-68") << -68 << false << 3;
    QTest::newRow("-74") << -74 << false << 3;
    QTest::newRow("-75") << -75 << false << 2;
    QTest::newRow("-81") << -81 << false << 2;
    QTest::newRow("-82") << -82 << false << 1;
    // With a noise figure the level is judged differently: -95 gives 4 bars here, while -82
    // without noise gives only 1.
    QTest::newRow("-95 with noise") << -95 << true << 4;
}

void TestWifiScan::bars()
{
    QFETCH(int, level);
    QFETCH(bool, noise);
    QFETCH(int, bars);
    // WEP makes the key "on" while the ie field stays empty, so the two can be checked apart from
    // each other.
    AccessPoint a = ap("Net", mac(1), level, WifiScanFixture::Wep);
    a.noise = noise;
    writeScan({ a });
    QSettingWifi wifi;
    wifi.wifiScan();
    QCOMPARE(wifi.apCount(), 1);
    const WifiAPInfo r = wifi.apAt(0);
    QCOMPARE(r.antennaLevel, bars);
    QCOMPARE(r.key, QStringLiteral("on"));
    QCOMPARE(r.ie, QString());
    QCOMPARE(r.mode, QStringLiteral("Managed"));
    QCOMPARE(r.essidBytes, QByteArray("Net"));
}

void TestWifiScan::apAtBounds()
{
    writeScan({ ap("One", mac(1)) });
    QSettingWifi wifi;
    wifi.wifiScan();
    QCOMPARE(wifi.apCount(), 1);
    // An index outside 0 to 15 gives a newly built record with its defaults: level 3, DHCP and
    // automatic connection.
    for (int i : { -1, 16 }) {
        const WifiAPInfo fresh = wifi.apAt(i);
        QVERIFY(fresh.essid.isEmpty());
        QCOMPARE(fresh.antennaLevel, 3);
        QVERIFY(fresh.dhcp && fresh.autoConnect);
    }
    // An index inside the 16 places but past the last network gives a cleared record, told apart
    // by its level of 0.
    for (int i : { 1, 15 }) {
        const WifiAPInfo cleared = wifi.apAt(i);
        QVERIFY(cleared.essid.isEmpty());
        QCOMPARE(cleared.antennaLevel, 0);
    }
}

// A name's bytes are turned into text by the interface language, while the bytes themselves must
// stay unchanged for joining. The same scan file is read under two languages to show both.
void TestWifiScan::big5Names()
{
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), { QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                           QStringLiteral("BIG5") });
    if (!iconv.waitForStarted(VelaTestTime::scaled(30000)))
        QSKIP("iconv is not installed");
    const QString name = QString::fromUtf8("\xe5\x92\x96\xe5\x95\xa1\xe9\xa4\xa8");   // a café
    iconv.write(name.toUtf8());
    // iconv reads until its input ends, so without this it would not exit and the wait below would
    // run out.
    iconv.closeWriteChannel();
    QVERIFY(iconv.waitForFinished(VelaTestTime::scaled(30000)));
    const QByteArray big5 = iconv.readAllStandardOutput();
    // Three characters at two bytes each; this confirms the conversion before the scan relies on
    // it.
    QCOMPARE(big5.size(), 6);
    writeScan({ ap(big5, mac(1)) });

    Vela::settings()->setValue(QStringLiteral("setting/language"), QStringLiteral("zh_TW"));
    QSettingWifi wifi;
    wifi.wifiScan();
    QCOMPARE(WifiAPInfo::nameOf(wifi.apAt(0).essid), name);
    QCOMPARE(wifi.apAt(0).essidBytes, big5);
    QCOMPARE(QSettingWifi::nameBytes(wifi.apAt(0)), big5);

    // The text is made during the scan, so the language change takes effect only with the new
    // wifiScan() below.
    Vela::settings()->setValue(QStringLiteral("setting/language"), QStringLiteral("en"));
    wifi.wifiScan();
    // Outside Chinese each byte becomes one Latin-1 character: six unreadable characters, from
    // which nameBytes() must still give the original bytes.
    QCOMPARE(WifiAPInfo::nameOf(wifi.apAt(0).essid), QString::fromLatin1(big5));
    QCOMPARE(QSettingWifi::nameBytes(wifi.apAt(0)), big5);
}

void TestWifiScan::taggedTextLimit()
{
    QList<AccessPoint> many;
    // Names repeat after 26, but readStream keeps a cell for each address; joining equal names is
    // left to the list. Address, name and their two tags alone take 5 + 17 + 7 + 32 = 61
    // characters, so 40 cells need at least 2440 and exceed the limit.
    for (int i = 1; i <= 40; ++i)
        many << ap(QByteArray(32, char('a' + i % 26)), mac(i), -60, WifiScanFixture::Wpa2);
    const QVector<WifiScanCell> cells = WifiScan::readStream(WifiScanFixture::stream(many));
    QCOMPARE(cells.size(), 40);
    const QString text = WifiScan::tagged(cells);
    QVERIFY(text.size() <= 2047);
    // The text must also come within 64 characters of the limit, so that stopping far too early
    // fails as well.
    QVERIFY(text.size() > 2047 - 64);
    QVERIFY(text.startsWith(QStringLiteral("[MAC]00:00:00:00:00:01[essid]")));
}

// No display is needed, but big5Names() runs a QProcess, which relies on the core application
// object made here.
QTEST_GUILESS_MAIN(TestWifiScan)
#include "tst_wifiscan.moc"
