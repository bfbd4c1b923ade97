// The device-information page: its lines from the settings file, the
// storage, the nodes and the tools; the device code; the version items
// stored at the first start.
#include "device/vela.h"
#include "device/veladevicecode.h"
#include "services/wifi/qsettingwifi.h"
#include "settings/qsettingdeviceinfo.h"
#include "settingsfixture.h"

#include <QFile>
#include <QKeyEvent>
#include <QListView>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>

namespace {

// Starts each value line; label lines begin without it, so the tests can tell the two apart.
const QString Indent = QStringLiteral("\t  ");

// The lines between the device code and the panel lines: the items.
QStringList itemLines(const QStringList &lines)
{
    // Skips the "Device ID" label and the code below it: with the label at index 1, the items
    // start at 3.
    const int from = lines.indexOf(QStringLiteral("Device ID")) + 2;
    int to = from;
    // Stops at the first panel line or at the end of the list. Without items both positions are
    // equal and the result is empty.
    while (to < lines.size() && !lines.at(to).startsWith(QLatin1String("EPD temperature:")))
        ++to;
    return lines.mid(from, to - from);
}

QString lineStarting(const QStringList &lines, const QString &prefix)
{
    for (const QString &l : lines)
        if (l.startsWith(prefix))
            return l;
    // No match gives an empty string, which makes the comparison in the caller fail instead of
    // crashing.
    return QString();
}

} // namespace

// The cases prepare the settings, the df output, the storage image and the nodes first, then
// create a page and compare its lines. A page shows what it read when it was built, so later
// changes appear only after a rebuild.
class TestDeviceInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void items_data();
    void items();
    void deviceCode_data();
    void deviceCode();
    void invalidAddress_data();
    void invalidAddress();
    void touchAndPanel();
    void rebuilt();
    void titleAndBack();
    void initInfo();

private:
    void setDf(int internalKb, int cardKb);
    void setStorage(const QByteArray &area, qint64 sectors = 200);
    int programCount(const QString &line) const;

    KitRoot kit;
};

void TestDeviceInfo::initTestCase()
{
    QSettingWifi::waitHook = [](int) {};
    QVERIFY(kit.root.addProgram("/usr/local/sbin/s3c_wifi_cmd"));
    QVERIFY(kit.root.addProgram("/sbin/insmod"));
    QVERIFY(kit.root.addProgram("/sbin/rmmod"));
}

void TestDeviceInfo::init()
{
    QSettings *s = Vela::settings();
    // Removing the group also removes the keys below it, so no item or count of an earlier case is
    // left. It has to come before the address is set, which lies in the same group.
    s->remove(QStringLiteral("setting/deviceinfo"));
    s->setValue(QStringLiteral("setting/deviceinfo/mac"), QStringLiteral("00:0D:F0:12:34:56"));
    // With a valid address and the radio off, building a page does not switch the radio.
    s->setValue(QStringLiteral("setting/wifi/power_on"), false);
    QVERIFY(kit.root.writeFile("/var/log/programs.log", QByteArray()));
    setDf(2048, 4096);
    setStorage(QByteArray("CODE01\n"));
    // Cases start without the panel node; touchAndPanel() adds it when it needs an answer.
    QFile::remove(kit.root.host("/dev/panelfw"));
}

void TestDeviceInfo::setDf(int internalKb, int cardKb)
{
    // Prints a header and one line for each storage, with the free KB in the fourth column:
    // setDf(1536, 1024) puts 1536 on the /mnt/mmc0p2 line and 1024 on the /mnt/mmc1p1 line. The
    // doubled percent sign of the header is reduced to one after the numbers are filled in.
    const QString body = QStringLiteral(
        "echo 'Filesystem 1K-blocks Used Available Use%% Mounted on'\n"
        "echo '/dev/mmcblk0p2 3481600 512000 %1 15% /mnt/mmc0p2'\n"
        "echo '/dev/mmcblk1p1 7757824 1048576 %2 14% /mnt/mmc1p1'\n").arg(internalKb).arg(cardKb);
    QVERIFY(kit.root.addProgram("/bin/df", QString(body).replace(QLatin1String("%%"), QLatin1String("%"))));
}

// A storage of `sectors` sectors whose environment area holds `area` at
// the device code's place.
void TestDeviceInfo::setStorage(const QByteArray &area, qint64 sectors)
{
    QByteArray image(int(sectors * 512), '\0');
    // The place is counted from the end of the storage: 200 sectors give 150 * 512 + 921 = 77721,
    // and 50 sectors give 921. With 49 it is 409, where that row's empty area changes nothing.
    const qint64 at = (sectors - 50) * 512 + 921;
    if (at >= 0)
        image.replace(int(at), area.size(), area);
    // replace() lengthens the array if the area runs past the end; cutting it back keeps the exact
    // sector count, from which the place is worked out.
    image.truncate(int(sectors * 512));
    QVERIFY(kit.root.writeFile("/dev/mmcblk0", image));
}

int TestDeviceInfo::programCount(const QString &line) const
{
    // Counts log lines equal to the whole text, arguments included, so "s3c_wifi_cmd 1" and
    // "s3c_wifi_cmd 2" are counted apart.
    return kit.root.programLog().count(line);
}

void TestDeviceInfo::items_data()
{
    QTest::addColumn<int>("infonum");   // -1: missing
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("internalKb");
    QTest::addColumn<int>("cardKb");
    QTest::addColumn<QStringList>("expected");

    // An item holds its label and value separated by a line feed. The space at the end of the
    // kernel line is kept and expected on the page as well.
    const QStringList versions = {"u-boot version\nU-1", "kernel version\nLinux version 2.6.35 ", "ebook version\nR7"};
    const QStringList versionLines = {"u-boot version", Indent + "U-1", "kernel version",
                                      Indent + "Linux version 2.6.35 ", "ebook version", Indent + "R7"};
    // Without a count there are no fixed items, yet item1 to item3 are still read as the version
    // items.
    QTest::newRow("no infonum: the three version items") << -1 << versions << 0 << 0 << versionLines;
    QTest::newRow("unknown label: only its value")
        << 1 << QStringList{"Model\nX1"} << 0 << 0 << QStringList{Indent + "X1"};
    QTest::newRow("label alone") << 1 << QStringList{"Device name"} << 0 << 0 << QStringList{"Device name"};
    QTest::newRow("device name") << 1 << QStringList{"Device name\nVela One"} << 0 << 0
                                 << QStringList{"Device name", Indent + "Vela One"};
    // The size is cut off, not rounded: 1023 / 1024 is 0.999 and shows as 0.9M.
    QTest::newRow("free 0 and 1023 KB")
        << 2 << QStringList{"Internal Memory", "External Memory"} << 0 << 1023
        << QStringList{"Internal Memory", Indent + "0.0M", "External Memory", Indent + "0.9M"};
    // Memory items take their value from df, so the text after the label is dropped. 1024 KB on
    // the card gives 1.0M and 1536 KB inside gives 1.5M, in the order of the items rather than of
    // the df lines.
    QTest::newRow("free 1024 and 1536 KB")
        << 2 << QStringList{"External Memory\nignored", "Internal Memory"} << 1536 << 1024
        << QStringList{"External Memory", Indent + "1.0M", "Internal Memory", Indent + "1.5M"};
    // One fixed item plus three version items makes four to read. The "Wifi address" item appears
    // under another label, and its value comes from the stored address.
    QTest::newRow("fixed items and the version items")
        << 1 << (QStringList{"Wifi address"} + versions) << 0 << 0
        << (QStringList{"Mac address", Indent + "00:0D:F0:12:34:56"} + versionLines);
    QTest::newRow("empty item") << 1 << QStringList{QString()} << 0 << 0 << QStringList();
    // A damaged count: the items there are, read as far as 64 + 3.
    QTest::newRow("infonum the largest int")
        << 2147483647 << QStringList{"Device name\nVela One"} << 0 << 0 << QStringList{"Device name", Indent + "Vela One"};
}

void TestDeviceInfo::items()
{
    QFETCH(int, infonum);
    QFETCH(QStringList, items);
    QFETCH(int, internalKb);
    QFETCH(int, cardKb);
    QFETCH(QStringList, expected);

    QSettings *s = Vela::settings();
    // -1 leaves the key out altogether, as init() has already removed it.
    if (infonum >= 0)
        s->setValue(QStringLiteral("setting/deviceinfo/infonum"), infonum);
    // Item keys count from 1, so the first entry of the list becomes item1.
    for (int i = 0; i < items.size(); ++i)
        s->setValue(QStringLiteral("setting/deviceinfo/item%1").arg(i + 1), items.at(i));
    setDf(internalKb, cardKb);

    // Created after all settings and the df program are in place, because the page reads them
    // while it is built.
    QSettingDeviceInfo page;
    const QStringList lines = page.lines();
    QCOMPARE(lines.value(0), QStringLiteral("Reader Status"));
    QCOMPARE(lines.value(1), QStringLiteral("Device ID"));
    QCOMPARE(lines.value(2), Indent + "CODE01");
    QCOMPARE(itemLines(lines), expected);
}

void TestDeviceInfo::deviceCode_data()
{
    QTest::addColumn<QByteArray>("area");
    QTest::addColumn<qint64>("sectors");
    QTest::addColumn<QByteArray>("code");

    QByteArray sixThenMore("ABC123\n");
    // The bytes after the line feed must not appear in the code, which ends at six characters.
    sixThenMore += QByteArray(16, 'Z');
    QTest::newRow("six characters, a line feed, 16 more") << sixThenMore << qint64(200) << QByteArray("ABC123");
    // No terminator follows within reach, so the code is cut at 23 characters, which with the
    // closing zero fill the 24-byte buffer.
    QTest::newRow("23 characters, no end") << QByteArray(30, 'K') << qint64(200) << QByteArray(23, 'K');
    // The length is given because the constructor would otherwise stop at the zero byte and lose
    // the "Z" that must be ignored.
    QTest::newRow("ends at a zero byte") << QByteArray("XY\0Z", 4) << qint64(200) << QByteArray("XY");
    // 50 sectors are the smallest storage that yields a code; the next row, one sector less, must
    // give an empty one.
    QTest::newRow("exactly 50 sectors") << QByteArray("E50\n") << qint64(50) << QByteArray("E50");
    QTest::newRow("below 50 sectors") << QByteArray() << qint64(49) << QByteArray();
    // A negative size tells deviceCode() to remove the storage file instead of writing one.
    QTest::newRow("no storage") << QByteArray() << qint64(-1) << QByteArray();
}

void TestDeviceInfo::deviceCode()
{
    QFETCH(QByteArray, area);
    QFETCH(qint64, sectors);
    QFETCH(QByteArray, code);

    if (sectors < 0)
        QVERIFY(QFile::remove(kit.root.host("/dev/mmcblk0")));
    else
        setStorage(area, sectors);
    char buffer[24];
    // Filled with a visible character, so a call that leaves the buffer untouched cannot pass for
    // an empty code.
    std::memset(buffer, '#', sizeof buffer);
    GetDeviceCode(buffer);
    QCOMPARE(QByteArray(buffer), code);
}

void TestDeviceInfo::invalidAddress_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QVariant>("radio");   // "setting/wifi/power_on"
    // How often the radio is expected to be switched on and off again to get an address: once if
    // the stored one is invalid and the radio is off, otherwise not at all.
    QTest::addColumn<int>("cycles");

    QTest::newRow("zeros, radio off") << "00:00:00:00:00:00" << QVariant(false) << 1;
    QTest::newRow("zeros, radio setting missing") << "00:00:00:00:00:00" << QVariant() << 1;
    // A radio that is already on is left alone even though the address is invalid.
    QTest::newRow("zeros, radio on") << "00:00:00:00:00:00" << QVariant(true) << 0;
    QTest::newRow("0, radio off") << "0" << QVariant(false) << 1;
    QTest::newRow("empty, radio off") << "" << QVariant(false) << 1;
    QTest::newRow("valid, radio off") << "00:0D:F0:12:34:56" << QVariant(false) << 0;
}

void TestDeviceInfo::invalidAddress()
{
    QFETCH(QString, mac);
    QFETCH(QVariant, radio);
    QFETCH(int, cycles);

    QSettings *s = Vela::settings();
    s->setValue(QStringLiteral("setting/deviceinfo/infonum"), 1);
    s->setValue(QStringLiteral("setting/deviceinfo/item1"), QStringLiteral("Wifi address"));
    s->setValue(QStringLiteral("setting/deviceinfo/mac"), mac);
    if (radio.isValid())
        s->setValue(QStringLiteral("setting/wifi/power_on"), radio);
    else
        s->remove(QStringLiteral("setting/wifi/power_on"));

    QSettingDeviceInfo page;
    // init() emptied the log, so these runs come from building the page. Each switch-on must be
    // matched by a switch-off.
    QCOMPARE(programCount("s3c_wifi_cmd 1"), cycles);
    QCOMPARE(programCount("s3c_wifi_cmd 2"), cycles);
    // The radio is as it was.
    QCOMPARE(s->value(QStringLiteral("setting/wifi/power_on"), false).toBool(), radio.toBool());
    const QStringList lines = itemLines(page.lines());
    QCOMPARE(lines.value(0), QStringLiteral("Mac address"));
    // Compared with whatever the setting holds now, so the test does not depend on which address
    // was found.
    QCOMPARE(lines.value(1), Indent + s->value(QStringLiteral("setting/deviceinfo/mac")).toString());
}

void TestDeviceInfo::touchAndPanel()
{
    {
        QSettingDeviceInfo page;
        QCOMPARE(lineStarting(page.lines(), "Touch version:"), QStringLiteral("Touch version:0"));
        // No panel to ask: all five panel lines show 0.
        for (const char *label : {"EPD temperature:", "EPD type:", "panel type:", "LUT version:", "TCON version:"})
            QCOMPARE(lineStarting(page.lines(), label), QLatin1String(label) + QStringLiteral("0"));
    }
    // Request 6 on this node is answered with 23, which becomes the touch version. The page above
    // has gone by now, so only the new one can use the node.
    QVERIFY(kit.root.addNode("/dev/panelfw", {"6 23"}));
    QSettingDeviceInfo page;
    QCOMPARE(lineStarting(page.lines(), "Touch version:"), QStringLiteral("Touch version:23"));
    // Building the page sends exactly one request to this node.
    QCOMPARE(kit.root.nodeLog("/dev/panelfw").size(), 1);
    QVERIFY(kit.root.nodeLog("/dev/panelfw").first().startsWith("0x6 "));
}

// Rebuilt on card changes and when the host gives the storage back; not
// when the host takes it.
void TestDeviceInfo::rebuilt()
{
    QSettings *s = Vela::settings();
    s->setValue(QStringLiteral("setting/deviceinfo/infonum"), 1);
    s->setValue(QStringLiteral("setting/deviceinfo/item1"), QStringLiteral("Device name\nFirst"));
    QSettingDeviceInfo page;
    // Fetches the value line of the only item anew at each call, so it follows a rebuild of the
    // page.
    auto shown = [&page] { return itemLines(page.lines()).value(1); };
    QCOMPARE(shown(), Indent + "First");

    s->setValue(QStringLiteral("setting/deviceinfo/item1"), QStringLiteral("Device name\nSecond"));
    // The setting has changed, but true must not trigger a rebuild, so the old text stays until
    // false arrives.
    emit Vela::device()->usbMountStateChanged(true);
    QCOMPARE(shown(), Indent + "First");
    emit Vela::device()->usbMountStateChanged(false);
    QCOMPARE(shown(), Indent + "Second");

    s->setValue(QStringLiteral("setting/deviceinfo/item1"), QStringLiteral("Device name\nThird"));
    // Both directions of a card change are tried, each with a new text, so one rebuild cannot
    // cover for the other.
    emit Vela::device()->mmcChanged(false);
    QCOMPARE(shown(), Indent + "Third");
    s->setValue(QStringLiteral("setting/deviceinfo/item1"), QStringLiteral("Device name\nFourth"));
    emit Vela::device()->mmcChanged(true);
    QCOMPARE(shown(), Indent + "Fourth");
}

void TestDeviceInfo::titleAndBack()
{
    StackManager stack;
    auto *page = new QSettingDeviceInfo(&stack);
    QSignalSpy recover(page, &QSettingDeviceInfo::recoverTitle);
    // Activates the page, which sends its title to the stack and hides the menu that pushForm()
    // has just shown.
    stack.pushForm(page);
    QCOMPARE(stack.lastTitle(), QStringLiteral("Device info"));
    QVERIFY(stack.menu->isHidden());
    QCOMPARE(page->listView()->gridSize(), QSize(600, 26));
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QApplication::sendEvent(page, &back);
    QCOMPARE(recover.count(), 1);
    QTRY_VERIFY(stack.stack.isEmpty());
}

void TestDeviceInfo::initInfo()
{
    QSettings *s = Vela::settings();
    // Two fixed items put the version items at item3, item4 and item5.
    s->setValue(QStringLiteral("setting/deviceinfo/infonum"), 2);
    // The boot loader file is removed below, so this earlier value must survive the call instead
    // of being overwritten with nothing.
    s->setValue(QStringLiteral("setting/deviceinfo/item3"), QStringLiteral("kept"));
    QFile::remove(kit.root.host("/proc/odm_uboot_version"));

    // The test machine's own kernel line.
    QFile version(QStringLiteral("/proc/version"));
    QVERIFY(version.open(QIODevice::ReadOnly));
    const QByteArray kernel = version.readLine();
    // The expected text is cut at the first bracket, so the line must contain one: "Linux version
    // 2.6.35 (x" would give "Linux version 2.6.35 " with its last space.
    QVERIFY(kernel.contains("Linux version") && kernel.contains('('));
    QVERIFY(kit.root.writeFile("/proc/odm_kernel_version", kernel));
    // The two lines are stored joined without the line feed, as "rootfs 2.1build 7".
    QVERIFY(kit.root.writeFile("/etc/rootfs.rev", "rootfs 2.1\nbuild 7\n"));

    // Announced before the call that prints it; the test also fails if this message never comes.
    QTest::ignoreMessage(QtDebugMsg, "version file err");
    QSettingDeviceInfo::setInitInfo();

    QCOMPARE(s->value(QStringLiteral("setting/deviceinfo/item3")).toString(), QStringLiteral("kept"));
    QCOMPARE(s->value(QStringLiteral("setting/deviceinfo/item4")).toString(),
             QStringLiteral("kernel version\n") + QString::fromLatin1(kernel.left(kernel.indexOf('('))));
    QCOMPARE(s->value(QStringLiteral("setting/deviceinfo/item5")).toString(),
             QStringLiteral("ebook version\nrootfs 2.1build 7"));
    // The count covers the fixed items only, so storing the version items must not raise it.
    QCOMPARE(s->value(QStringLiteral("setting/deviceinfo/infonum")).toInt(), 2);

    // The page shows them after the fixed items.
    s->setValue(QStringLiteral("setting/deviceinfo/item1"), QStringLiteral("Device name\nV"));
    // An unknown label without a value gives no line, so the u-boot item follows directly after
    // the first item's two lines.
    s->setValue(QStringLiteral("setting/deviceinfo/item2"), QStringLiteral("Other"));
    s->setValue(QStringLiteral("setting/deviceinfo/item3"), QStringLiteral("u-boot version\nU"));
    QSettingDeviceInfo page;
    const QStringList lines = itemLines(page.lines());
    QCOMPARE(lines.mid(0, 4), (QStringList{"Device name", Indent + "V", "u-boot version", Indent + "U"}));
    QCOMPARE(lines.value(4), QStringLiteral("kernel version"));
    // Only the start is compared, because the rest depends on the kernel of the machine that runs
    // the test.
    QVERIFY(lines.value(5).startsWith(Indent + "Linux version "));
    QCOMPARE(lines.mid(6), (QStringList{"ebook version", Indent + "rootfs 2.1build 7"}));
}

QTEST_MAIN(TestDeviceInfo)
#include "tst_deviceinfo.moc"
