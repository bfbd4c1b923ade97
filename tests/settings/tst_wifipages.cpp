// The Wi-Fi pages: list rows and header, the list page over the simulated
// scan and wireless tools, a network's page and the hidden-network page.
#include "device/vela.h"
#include "device/velahelper.h"
#include "power/velapowersaver.h"
#include "services/wifi/qsettingwifi.h"
#include "services/wifi/qsettingwifiapstorage.h"
#include "settings/qsettingkeyboard.h"
#include "settings/qsettingpageheader.h"
#include "settings/wifi/qsettingwificonnect.h"
#include "settings/wifi/qsettingwifidelegate.h"
#include "settings/wifi/qsettingwifihidden.h"
#include "settings/wifi/qsettingwifiitem.h"
#include "settings/wifi/qsettingwifilist.h"
#include "settings/wifi/qsettingwifipageheader.h"
#include "settingsfixture.h"
#include "testroot.h"
#include "widgets/qsettingdialoginfo.h"
#include "widgets/velainfodialog.h"
#include "wifiscanfixtures.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QLayout>
#include <QTextCodec>
#include <QListView>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using WifiScanFixture::AccessPoint;

namespace {

// Set to the test object's m_messages in initTestCase(). It is global because MessageCatcher does
// not know the test class, and the catcher checks it for null, so messages are still closed while
// nobody collects them.
QStringList *shownMessages = nullptr;

// Closes every modal message as soon as it runs and keeps its text.
class MessageCatcher : public QObject
{
public:
    // A modal message runs its own event loop inside the call that opened it, so the test is
    // blocked until the message ends. Timers are still delivered in that nested loop, which is how
    // the 5 ms tick can end the message and let the test go on.
    MessageCatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            // A tick with no modal widget, or with one of another class, does nothing. Further
            // message classes need a branch of their own here, or a test that opens one stays
            // blocked.
            QWidget *w = QApplication::activeModalWidget();
            if (auto *d = qobject_cast<QSettingDialogInfo *>(w)) {
                if (shownMessages)
                    shownMessages->append(d->text());
                // The text is kept before the dialog is ended, so by the time the blocked caller
                // returns, m_messages already holds it. Tests such as hiddenUnnamed() rely on that
                // and compare the list without waiting.
                d->done(0);
            } else if (auto *v = qobject_cast<VelaInfoDialog *>(w)) {
                if (shownMessages)
                    shownMessages->append(v->text());
                v->done(0);
            }
        });
        m_timer.start(5);
    }

private:
    QTimer m_timer;
};

// Host path of the simulated /var/lib/sim. The wait hook is a plain function and cannot capture
// the test root, so it reads the folder from here; initTestCase() must fill it before the hook is
// used.
QString simFolder;

// Pauses pass at once; an address check waits until the DHCP client has
// given wlan0 an address or has ended without one.
void dhcpWait(int ms)
{
    // Just the wait of exactly 1000 ms is treated as an address check. Other lengths return at
    // once, so if the service's check interval is changed, this number has to follow or the check
    // would run before the DHCP client has finished.
    if (ms != 1000)
        return;
    // Upper limit of 20 s, so that a DHCP client that writes neither file delays the calling
    // thread but cannot hold it for good.
    QDeadlineTimer deadline(20000);
    // Either file ends the wait: wlan0.addr means an address was given, udhcpc.done that the
    // client has ended. init() removes both before each test, since a leftover one would end the
    // wait before the client had run.
    while (!QFile::exists(simFolder + QStringLiteral("/wlan0.addr"))
           && !QFile::exists(simFolder + QStringLiteral("/udhcpc.done")) && !deadline.hasExpired())
        QThread::msleep(5);
}

// Makes an access point whose address ends in i as two upper-case hexadecimal digits: 9 gives 09,
// 10 gives 0A and 40 gives 28. Keep i within 0 to 255, as padding does not shorten a longer number
// and 256 would give three digits.
AccessPoint ap(const QByteArray &name, int i, int level = -60,
               WifiScanFixture::Security security = WifiScanFixture::Open)
{
    AccessPoint a;
    a.name = name;
    a.address = QByteArray("00:1A:2B:3C:4D:") + QByteArray::number(i, 16).rightJustified(2, '0').toUpper();
    a.level = level;
    a.security = security;
    return a;
}

// Gives the identity of the access point that ap() makes from the same arguments, name first, then
// a star and the address: "Net9" and 9 give Net9*00:1A:2B:3C:4D:09. Both functions must build the
// address alike, or lookups by identity find no row.
QString identity(const QByteArray &name, int i)
{
    return QString::fromLatin1(name) + QStringLiteral("*00:1A:2B:3C:4D:")
           + QString::number(i, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

// Builds a model row as the delegate's roles describe it. The values also stand joined by commas
// in the display text, but a name may hold a comma itself, so the single roles are what a reader
// can rely on. The model the item is appended to takes ownership.
QStandardItem *networkRow(int status, const QString &id, const QString &key, int level)
{
    auto *item = new QStandardItem(QStringLiteral("%1,%2,%3,%4").arg(status).arg(id, key).arg(level));
    item->setData(status, QSettingWifiDelegate::StatusRole);
    item->setData(id, QSettingWifiDelegate::IdentityRole);
    item->setData(key, QSettingWifiDelegate::KeyRole);
    item->setData(level, QSettingWifiDelegate::LevelRole);
    return item;
}

} // namespace

// One simulated device tree serves the whole run, while init() puts settings, key store, scan and
// program log back before each test function and each of its data rows. A test that changes
// something init() does not restore, such as the language or a simulated program, has to put it
// back itself.
class TestWifiPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rows_data();
    void rows();
    void messageRows();
    void headerPowerState();

    void radioOffAtStart();
    void battery_data();
    void battery();
    void pictureButtons_data();
    void pictureButtons();
    void namesByLanguage_data();
    void namesByLanguage();
    void switchOnWithConnection();
    void autoConnect_data();
    void autoConnect();
    void joinsAfterCutSettingsFile_data();
    void joinsAfterCutSettingsFile();
    void paging_data();
    void paging();
    void everyPage_data();
    void everyPage();
    void disconnect_data();
    void disconnect();
    void refusalThenSuccess();
    void failureMessages_data();
    void failureMessages();
    void radioOffElsewhere();
    void wakeCloses();
    void back_data();
    void back();

    void connectPageModes_data();
    void connectPageModes();
    void connectPageRenewSave();
    void connectPageConnect_data();
    void connectPageConnect();
    void connectPageDelete();
    void connectPageConnected();
    void connectPageBadAddress();

    void hiddenChoosers();
    void hiddenSave_data();
    void hiddenSave();
    void hiddenUnnamed();
    void hiddenTwoSaves();
    void hiddenFailureAndBack();
    void hiddenSuccess();

private:
    void writeScan(const QList<AccessPoint> &aps);
    QSettingWifiList *openList();
    void saveNetwork(const QString &id, bool connected, bool autoConnect = true, bool dhcp = true,
                     const QString &ie = QString());
    QStringList programs() const { return m_root->programLog(); }
    // Empties the log by writing an empty file. Tests call it just before the action they examine,
    // so that commands from opening the page or from the first scan cannot satisfy or spoil a
    // check.
    void clearPrograms() { m_root->writeFile(QStringLiteral("/var/log/programs.log"), QByteArray()); }
    // Reads a value below setting/wifi/ as text. A missing key reads as an empty string, so a
    // comparison with QString() passes both for a removed key and for one set to nothing.
    QString setting(const char *key) const
    {
        return Vela::settings()->value(QStringLiteral("setting/wifi/") + QLatin1String(key)).toString();
    }

    // Lives for the whole run, unlike m_manager, which init() makes anew for each test. Files and
    // programs placed in the root therefore carry over to later tests unless they are removed or
    // rewritten.
    std::unique_ptr<TestRoot> m_root;
    std::unique_ptr<StackManager> m_manager;
    std::unique_ptr<MessageCatcher> m_catcher;
    QStringList m_messages;
};

void TestWifiPages::initTestCase()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    QVERIFY(m_root->makeSimulatedDevice());
    QVERIFY(Vela::settings());
    registerPictureBundle();
    // Everything from here on sets static state of the services and pages, so it applies to all
    // later tests and is done once, before any page exists.
    simFolder = m_root->host(QStringLiteral("/var/lib/sim"));
    QSettingWifi::waitHook = &dhcpWait;
    QSettingWifi::checkDelayMs = 0;
    // The list page's timers are shortened to 10 to 50 ms so that scans, messages and the
    // re-arming of buttons follow each other quickly. The waits in the tests are upper limits and
    // do not depend on these numbers being exact.
    QSettingWifiList::periods.refresh = 50;
    QSettingWifiList::periods.refreshSoon = 20;
    QSettingWifiList::periods.message = 10;
    QSettingWifiList::periods.connectDelay = 10;
    QSettingWifiList::periods.powerSaver = 50;
    QSettingWifiList::periods.powerSwitch = 50;
    // Long on purpose, unlike the periods above: 20000 ms against the catcher's tick of 5 ms, so
    // the catcher gets to a message well before this period is over. The hidden page and the
    // network page get the same value.
    QSettingWifiList::periods.messageShown = 20000;
    // Leaves 200 ms between a save on the hidden page and the start of its attempt.
    // hiddenTwoSaves() uses this gap to save a second name before the first one is tried.
    QSettingWifiHidden::startDelay = 200;
    QSettingWifiHidden::messageShown = 20000;
    QSettingWifiConnect::messageShown = 20000;
    shownMessages = &m_messages;
    m_catcher.reset(new MessageCatcher);
}

void TestWifiPages::init()
{
    QSettings *s = Vela::settings();
    // Removing the group key takes the keys below it along: the radio state, the current
    // connection and the saved networks. The language lies outside this group and is left as it
    // is.
    s->remove(QStringLiteral("setting/wifi"));
    s->sync();
    // The keys of saved networks are kept in a file of their own, which removing the settings
    // group does not touch. Left behind, a key from one test would let the next join without
    // asking for it.
    QFile::remove(QSettingWifiAPStorage::keyStorePath());
    QFile::remove(m_root->host(QStringLiteral("/var/lib/sim/wlan0.addr")));
    QFile::remove(m_root->host(QStringLiteral("/var/lib/sim/udhcpc.done")));
    QFile::remove(m_root->host(QStringLiteral("/mnt/mmc/connectInfo.txt")));
    // A battery answer of 3900, well above the 3650 that the battery test finds as the lower
    // limit, so the radio may be switched on in tests that do not care about the battery.
    m_root->writeFile(QStringLiteral("/dev/adc.ioctl"), "80045315 3 3900\n");
    // The link tool reports no association, so a test starts unconnected unless it writes a
    // connection into the settings itself.
    m_root->writeFile(QStringLiteral("/var/lib/sim/iwconfig.txt"),
                      "wlan0     IEEE 802.11bg  ESSID:off/any  Mode:Managed\n"
                      "          Access Point: Not-Associated   Bit Rate:0 Mb/s\n");
    writeScan(WifiScanFixture::samples());
    clearPrograms();
    m_messages.clear();
    // The block level belongs to no page, so it would survive from a test that ended during an
    // attempt. Several tests check that it returns to 0, which means something only if it starts
    // there.
    VelaPowerSaver::changeScreenBlockLevel(0);
    m_manager.reset(new StackManager);
}

void TestWifiPages::cleanup()
{
    // Done here and not left to init(), which rewrites the settings and the simulated files first
    // and replaces the manager last.
    m_manager.reset();
}

// Writes the two sides of the simulated air: wlan0.scan is what a scan lists, wlan0.aps what can
// be joined, one line for each network with the address, a space and the name up to the line end.
// They are separate so that a test can list a network that nobody announces, as failureMessages()
// does by emptying the second file.
void TestWifiPages::writeScan(const QList<AccessPoint> &aps)
{
    QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/wlan0.scan"), WifiScanFixture::stream(aps)));
    QByteArray table;
    for (const AccessPoint &a : aps)
        table += a.address + ' ' + a.name + '\n';
    QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/wlan0.aps"), table));
}

// Opens the list page on the current manager. The page acts on the stored radio state and
// connection as it opens, so the settings a test needs must be written before this call.
QSettingWifiList *TestWifiPages::openList()
{
    auto *list = new QSettingWifiList;
    m_manager->pushForm(list);
    return list;
}

// Stores a network as if it had been set up earlier. An empty ie means an open network, saved with
// key "off" and no password; any other ie also stores a key. The numbers passed to the storage
// choose the list the identity goes into: 0 for saved networks, and 1 in addition when it counts
// as connected.
void TestWifiPages::saveNetwork(const QString &id, bool connected, bool autoConnect, bool dhcp, const QString &ie)
{
    WifiAPInfo info;
    info.essid = id;
    info.autoConnect = autoConnect;
    info.dhcp = dhcp;
    info.key = ie.isEmpty() ? QStringLiteral("off") : QStringLiteral("on");
    info.ie = ie;
    info.mode = QStringLiteral("Managed");
    if (!dhcp) {
        info.ip = QStringLiteral("192.168.1.50");
        info.mask = QStringLiteral("255.255.255.0");
        info.router = QStringLiteral("192.168.1.1");
        info.dns = QStringLiteral("192.168.1.1");
    }
    // The stored password is the derived WPA key, not the passphrase. The network name takes part
    // in the derivation, so nameOf() first takes the star and the address off; with the full
    // identity the result would be a different key.
    if (!ie.isEmpty())
        info.password = QSettingWifi::wpaPsk(WifiAPInfo::nameOf(id).toUtf8(), QStringLiteral("12345678"));
    QSettingWifiAPStorage storage;
    storage.saveIPInfo(info, 0);
    storage.saveSecurity(info, 0);
    if (connected)
        storage.saveIPInfo(info, 1);
}

// ---------------------------------------------------------------- rows

void TestWifiPages::rows_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("connectPicture");
    QTest::addColumn<QString>("levelPicture");
    QTest::addColumn<QString>("name");

    const QString connected = QStringLiteral(":/QSetting/wifi/res/setting/wifi/icon_connected success.png");
    const QString connecting = QStringLiteral(":/QSetting/wifi/res/setting/wifi/icon_connecting.png");
    // Status 0 shows no connection picture, 1 the connected one and 2 the connecting one. Levels 1
    // to 4 choose the antenna picture of the same number.
    QTest::newRow("status 0") << 0 << "Net*00:11:22:33:44:55" << "off" << 1 << "" << ":/antenna/antenna-1" << "Net";
    QTest::newRow("status 1, lock") << 1 << "Net*00:11:22:33:44:55" << "on" << 2 << connected << ":/antenna/antenna-2"
                                    << "Net";
    QTest::newRow("status 2") << 2 << "Net*00:11:22:33:44:55" << "on" << 3 << connecting << ":/antenna/antenna-3" << "Net";
    QTest::newRow("level 4") << 0 << "Net*00:11:22:33:44:55" << "off" << 4 << "" << ":/antenna/antenna-4" << "Net";
    // A hidden network has no known access point, so its identity carries an address of zeros.
    // Level 5 is not a signal strength but selects the hidden picture in place of an antenna.
    QTest::newRow("hidden") << 0 << "Lab*00:00:00:00:00:00" << "on" << 5 << ""
                            << ":/QSetting/wifi/res/setting/wifi/icon_Hidden.png" << "Lab";
    // The name ends at the last star, not the first: a*b*00:11:22:33:44:55 is the network a*b.
    // Splitting at the first star would show just "a".
    QTest::newRow("star in name") << 0 << "a*b*00:11:22:33:44:55" << "off" << 4 << "" << ":/antenna/antenna-4" << "a*b";
    // The display text joins its fields with commas, so this name would be cut to "Cafe" by a row
    // that split the text. It comes out whole only when the row is read through the roles.
    QTest::newRow("comma in name") << 1 << "Cafe, upstairs*00:11:22:33:44:55" << "on" << 4 << connected
                                   << ":/antenna/antenna-4" << "Cafe, upstairs";
}

void TestWifiPages::rows()
{
    QFETCH(int, status);
    QFETCH(QString, id);
    QFETCH(QString, key);
    QFETCH(int, level);
    QFETCH(QString, connectPicture);
    QFETCH(QString, levelPicture);
    QFETCH(QString, name);

    QStandardItemModel model;
    model.appendRow(networkRow(status, id, key, level));
    QSettingWifiItem item;
    item.resize(600, 66);
    // Mode 1 draws a network. Modes 0 and 2, used in messageRows(), draw a message in place of the
    // list.
    item.setData(model.index(0, 0), 1);
    auto *connect = item.findChild<QLabel *>(QStringLiteral("connect"));
    auto *lock = item.findChild<QLabel *>(QStringLiteral("lock"));
    auto *antenna = item.findChild<QLabel *>(QStringLiteral("anttena"));
    QCOMPARE(item.findChild<QLabel *>(QStringLiteral("name"))->text(), name);
    // A label that never got a picture returns a null pointer, which is right only if no picture
    // is expected. Otherwise the pictures are compared by cache key first and by content second,
    // since the same picture loaded twice need not share a key.
    QCOMPARE(connect->pixmap() ? connect->pixmap()->cacheKey() == QPixmap(connectPicture).cacheKey()
                                     || connect->pixmap()->toImage() == QPixmap(connectPicture).toImage()
                               : connectPicture.isEmpty(),
             true);
    if (connectPicture.isEmpty())
        QVERIFY(!connect->pixmap() || connect->pixmap()->isNull());
    QCOMPARE(antenna->pixmap()->toImage(), QPixmap(levelPicture).toImage());
    // The item is never shown, so isVisible() would be false for its children in any case.
    // isVisibleTo() asks whether the label would appear if the item did.
    QCOMPARE(lock->isVisibleTo(&item), key == QLatin1String("on"));
    // The spacer before the picture keeps its width when there is none.
    QCOMPARE(static_cast<QSpacerItem *>(item.layout()->itemAt(0))->sizeHint().width(), 80);
    QCOMPARE(item.index(), model.index(0, 0));

    // The setup call reports the row with true as second argument. The list tests pass false in
    // the same place to settingItemSelect() for a tap on the row itself.
    QSignalSpy spy(&item, &QSettingWifiItem::itemSelected);
    item.wifSetup();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toBool(), true);
}

void TestWifiPages::messageRows()
{
    // The rows hold the plain texts x and y to show that in a message mode the model's data is not
    // displayed: row 0 carries the message and further rows stay blank.
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("x")));
    model.appendRow(new QStandardItem(QStringLiteral("y")));
    QSettingWifiItem item;
    auto *name = item.findChild<QLabel *>(QStringLiteral("name"));
    for (int mode : { 0, 2 }) {
        item.setData(model.index(0, 0), mode);
        QVERIFY(name->text().startsWith(mode == 0 ? QLatin1String("Access Point is not found")
                                                  : QLatin1String("Wi-Fi is off")));
        QVERIFY(!item.findChild<QWidget *>(QStringLiteral("setup"))->isVisibleTo(&item));
        QVERIFY(!item.findChild<QWidget *>(QStringLiteral("anttena"))->isVisibleTo(&item));
        // Without a connection picture to make room for, the leading spacer shrinks from the 80
        // pixels of a network row to 10.
        QCOMPARE(static_cast<QSpacerItem *>(item.layout()->itemAt(0))->sizeHint().width(), 10);
        // The same item is used again for the second row, so this also checks that the message of
        // the first row is cleared and not left standing.
        item.setData(model.index(1, 0), mode);
        QCOMPARE(name->text(), QString());
    }
}

void TestWifiPages::headerPowerState()
{
    QSettingWifiPageHeader header;
    header.showWifiStatus();
    QCOMPARE(header.title()->text(), QStringLiteral("Wi-Fi status"));
    // The button names what a press will do, not the present state: OFF while the radio is on, ON
    // while it is off.
    QCOMPARE(header.powerButton()->text(), QStringLiteral("OFF"));
    QVERIFY(header.refreshButton()->isEnabled());
    QVERIFY(!header.connectButton()->isVisibleTo(&header));
    header.setPowerState(false);
    QCOMPARE(header.powerButton()->text(), QStringLiteral("ON"));
    QVERIFY(!header.refreshButton()->isEnabled());
    QVERIFY(header.refreshButton()->styleSheet().isEmpty());
    QSignalSpy refresh(&header, &QSettingWifiPageHeader::goRefresh);
    // click() on a disabled button emits nothing in Qt, so the count stays 0. The later count of
    // exactly 1 shows that this press was dropped and not kept for when the button is enabled
    // again.
    header.refreshButton()->click();
    QCOMPARE(refresh.count(), 0);
    header.setPowerState(true);
    header.refreshButton()->click();
    QCOMPARE(refresh.count(), 1);
}

// ---------------------------------------------------------------- list page

void TestWifiPages::radioOffAtStart()
{
    QSettingWifiList *list = openList();
    // No radio setting exists after init(), so the page opens in mode 2, the "Wi-Fi is off"
    // message, with the list disabled.
    QCOMPARE(list->delegate()->mode(), 2);
    QVERIFY(!list->formWidget("wifiList")->isEnabled());
    QCOMPARE(m_manager->lastTitle(), QStringLiteral("Wi-Fi Setting"));
    auto *header = list->findChild<QSettingWifiPageHeader *>();
    QCOMPARE(header->powerButton()->text(), QStringLiteral("ON"));
    // Inert at once, switch-on after the re-arm.
    header->powerButton()->click();
    QVERIFY(!Vela::settings()->value(QStringLiteral("setting/wifi/wifion")).toBool());
    // Presses the button at each poll until one press is accepted, because the moment of re-arming
    // is not visible from outside. The macro evaluates its expression once more after the loop, so
    // a further press follows the accepted one; it has no effect, as the button is inert during
    // the first scan.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            header->powerButton()->click();
            return Vela::settings()->value(QStringLiteral("setting/wifi/wifion")).toBool();
        }(),
        10000);
    QCOMPARE(header->powerButton()->text(), QStringLiteral("OFF"));
    // The power button during the first scan does nothing.
    header->powerButton()->click();
    QVERIFY(Vela::settings()->value(QStringLiteral("setting/wifi/wifion")).toBool());
    // Mode 1 is reached when the first scan has been listed, which is why most list tests wait for
    // it before they look at rows.
    QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
    QCOMPARE(list->networkCount(), 5);
}

void TestWifiPages::battery_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("on");
    // The two sides of the limit: 3649 refuses to switch on, 3650 is enough. An empty answer
    // counts as unreadable and does not block the radio, so a device without a battery reading can
    // still use Wi-Fi.
    QTest::newRow("3649") << QByteArray("80045315 3 3649\n") << false;
    QTest::newRow("3650") << QByteArray("80045315 3 3650\n") << true;
    QTest::newRow("unreadable") << QByteArray() << true;
}

void TestWifiPages::battery()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, on);
    QVERIFY(m_root->writeFile(QStringLiteral("/dev/adc.ioctl"), answer));
    // The radio is stored as on before the page opens, so with a low battery it is the page that
    // has to take the setting back.
    Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), true);
    QSettingWifiList *list = openList();
    // Compared without waiting: the decision is made while the page opens. The same holds for the
    // battery message further down, which is already in m_messages when openList() returns.
    QCOMPARE(Vela::settings()->value(QStringLiteral("setting/wifi/wifion")).toBool(), on);
    if (on)
        QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
    else
        QCOMPARE(list->delegate()->mode(), 2);
    if (!on)
        QVERIFY(m_messages.join(QLatin1Char(' ')).contains(QLatin1String("battery")));
}

// Buttons whose picture is their background show it once, over the whole
// button: along the right and the bottom edge (clear of a caption) the
// button looks as its picture does there, not as a shifted, cut or repeated
// one.
void TestWifiPages::pictureButtons_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("picture");
    const QString wifi = QStringLiteral(":/QSetting/wifi/res/setting/wifi/");
    QTest::newRow("hidden networks") << "list" << QByteArray("hiddenNetwork") << wifi + "btn_HidNet_nor.PNG";
    QTest::newRow("address field") << "connect" << QByteArray("ipAddressEdit") << wifi + "icon_textplace.png";
    QTest::newRow("name server field") << "connect" << QByteArray("dnsEdit") << wifi + "icon_textplace.png";
}

void TestWifiPages::pictureButtons()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, button);
    QFETCH(QString, picture);

    QWidget *shownButton = nullptr;
    // Declared outside the branch because the page is given its address. Inside the else block it
    // would be gone before the button is drawn by grab().
    WifiAPInfo record;
    if (page == QLatin1String("list")) {
        Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), true);
        QSettingWifiList *list = openList();
        QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
        shownButton = list->formWidget(button.constData());
    } else {
        record.essid = QStringLiteral("Net*00:11:22:33:44:55");
        auto *connect = new QSettingWifiConnect(&record);
        m_manager->pushForm(connect);
        // Without a saved record the page opens with DHCP and its address fields disabled, so it
        // is switched to static first to get the enabled look.
        connect->goStatic();
        shownButton = connect->formWidget(button.constData());
    }
    QVERIFY(shownButton->isVisibleTo(shownButton->window()));
    // Both images are brought to one pixel format, since images of different formats can compare
    // unequal although they look alike. The sizes are compared first, as the strips below are
    // taken at the same coordinates from both.
    const QImage expected = QImage(picture).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(expected.size(), shownButton->size());
    const QImage shown = shownButton->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The strips keep to the edges so that a caption does not disturb the comparison. On a button
    // of 100 x 40 the right strip covers columns 88 to 99 and the bottom strip rows 34 to 39; a
    // shifted or repeated picture would differ there.
    const QRect right(shown.width() - 12, 0, 12, shown.height());
    const QRect bottom(0, shown.height() - 6, shown.width(), 6);
    QVERIFY(shown.copy(right) == expected.copy(right));
    QVERIFY(shown.copy(bottom) == expected.copy(bottom));
}

// A name is decoded by the user's language: Big5 for Traditional Chinese,
// GB2312 for Simplified Chinese, one character a byte for any other; the
// row shows what the list decoded.
void TestWifiPages::namesByLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("name");      // the name the access point means
    QTest::addColumn<bool>("readable");     // shown as meant, else byte by byte

    // The two names differ in their last character, which is written one way in traditional and
    // another in simplified script. Each is paired with the character set that can encode it.
    const QString traditional = QString::fromUtf8("\xe5\x92\x96\xe5\x95\xa1\xe9\xa4\xa8");
    const QString simplified = QString::fromUtf8("\xe5\x92\x96\xe5\x95\xa1\xe9\xa6\x86");
    QTest::newRow("Big5, zh_TW") << "zh_TW" << QByteArray("Big5") << traditional << true;
    QTest::newRow("Big5, en") << "en" << QByteArray("Big5") << traditional << false;
    QTest::newRow("GB2312, zh_CN") << "zh_CN" << QByteArray("GB2312") << simplified << true;
    QTest::newRow("GB2312, de") << "de" << QByteArray("GB2312") << simplified << false;
    // ASCII letters have the same bytes in each of these encodings, so a plain name must stay
    // unchanged when the Chinese codec is used.
    QTest::newRow("ASCII, zh_TW") << "zh_TW" << QByteArray("Big5") << "Cafe" << true;
}

void TestWifiPages::namesByLanguage()
{
    QFETCH(QString, language);
    QFETCH(QByteArray, codec);
    QFETCH(QString, name);
    QFETCH(bool, readable);

    QTextCodec *c = QTextCodec::codecForName(codec);
    QVERIFY(c);
    const QByteArray bytes = c->fromUnicode(name);
    // Guards the test data: a character the codec lacks would be replaced during encoding, and the
    // comparison below would then fail for a reason that has nothing to do with the page.
    QVERIFY(c->canEncode(name));
    writeScan({ ap(bytes, 1) });
    QSettings *s = Vela::settings();
    const QString before = s->value(QStringLiteral("setting/language")).toString();
    s->setValue(QStringLiteral("setting/language"), language);
    s->setValue(QStringLiteral("setting/wifi/wifion"), true);
    QSettingWifiList *list = openList();
    QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
    // The language is not among the settings init() clears, so it is put back by hand. That is
    // possible as soon as the scan is listed, because the names are decoded by then, and it comes
    // before the checks, since a failing check leaves the function.
    s->setValue(QStringLiteral("setting/language"), before);
    QCOMPARE(list->networkCount(), 1);

    // In a language that does not match, each byte becomes one Latin-1 character, so three Big5
    // characters of two bytes each appear as six signs.
    const QString shown = readable ? name : QString::fromLatin1(bytes);
    const QModelIndex row = list->model()->index(0, 0);
    QCOMPARE(WifiAPInfo::nameOf(row.data(QSettingWifiDelegate::IdentityRole).toString()), shown);
    QSettingWifiItem item;
    item.resize(600, 66);
    item.setData(row, 1);
    QCOMPARE(item.findChild<QLabel *>(QStringLiteral("name"))->text(), shown);
    // Joining asks for the network by the bytes it announces.
    list->settingItemSelect(row, false);
    // Searches the raw log, as turning it into text could alter the name's bytes. The line end
    // belongs to the search, so a longer name that merely begins with these bytes does not match.
    QTRY_VERIFY_WITH_TIMEOUT(m_root->readFile(QStringLiteral("/var/log/programs.log")).contains("essid " + bytes + '\n'),
                             10000);
}

void TestWifiPages::switchOnWithConnection()
{
    // The network is both saved as connected and noted as the current connection. It is in the
    // sample scan under the same identity, so one listed row has to match it.
    const QString cafe = identity("Cafe Corner", 1);
    saveNetwork(cafe, true);
    Vela::settings()->setValue(QStringLiteral("setting/wifi/connecting"), cafe);
    Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), true);
    QSettingWifiList *list = openList();
    QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
    bool found = false;
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        const QModelIndex i = list->model()->index(r, 0);
        if (i.data(QSettingWifiDelegate::IdentityRole).toString() == cafe) {
            QCOMPARE(i.data(QSettingWifiDelegate::StatusRole).toInt(), 1);
            found = true;
        } else {
            QCOMPARE(i.data(QSettingWifiDelegate::StatusRole).toInt(), 0);
        }
    }
    QVERIFY(found);
    // This command is the one autoConnect() expects when the page opens unconnected. Its absence
    // here, like that of a DHCP run, shows that opening the page leaves an existing connection
    // alone.
    QVERIFY(!programs().contains(QStringLiteral("iwconfig wlan0 mode managed essid aaa")));
    QVERIFY(!programs().join(QLatin1Char('\n')).contains(QLatin1String("udhcpc")));
}

void TestWifiPages::autoConnect_data()
{
    QTest::addColumn<QStringList>("saved");     // "name:auto" with auto 0/1, in scan order
    QTest::addColumn<QString>("joined");        // the name joined, empty none
    QTest::addColumn<bool>("hiddenFirst");
    QTest::newRow("first not automatic") << QStringList{ "Cafe Corner:0", "Old Router:1" } << "Old Router" << false;
    QTest::newRow("both automatic") << QStringList{ "HomeNet:1", "Old Router:1" } << "HomeNet" << false;
    QTest::newRow("none automatic") << QStringList{ "Cafe Corner:0" } << "" << false;
    // The hidden network is to be tried first even though an automatic one is in the scan.
    QTest::newRow("hidden first") << QStringList{ "Cafe Corner:1" } << "Lab" << true;
}

void TestWifiPages::autoConnect()
{
    QFETCH(QStringList, saved);
    QFETCH(QString, joined);
    QFETCH(bool, hiddenFirst);
    const QList<AccessPoint> samples = WifiScanFixture::samples();
    // An entry such as "Old Router:1" is split at the colon: the first part is the name looked up
    // in the sample scan, a final 1 sets automatic connection. The address comes from the scan,
    // since the saved identity must equal the listed one to be recognised.
    for (const QString &s : saved) {
        const QString name = s.section(QLatin1Char(':'), 0, 0);
        for (const AccessPoint &a : samples) {
            if (QString::fromLatin1(a.name) == name)
                saveNetwork(name + QLatin1Char('*') + QString::fromLatin1(a.address), true,
                            s.endsWith(QLatin1String(":1")), name != QLatin1String("Old Router"),
                            a.security == WifiScanFixture::Wpa2 ? QStringLiteral("WPA2") : QString());
        }
    }
    // The hidden network goes into list 1 with its address settings and into list 2, the hidden
    // ones, with its security.
    if (hiddenFirst) {
        WifiAPInfo lab;
        lab.essid = QStringLiteral("Lab*00:00:00:00:00:00");
        lab.key = QStringLiteral("off");
        lab.ie = QStringLiteral("None");
        QSettingWifiAPStorage st;
        st.saveIPInfo(lab, 1);
        st.saveSecurity(lab, 2);
    }
    clearPrograms();
    Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), true);
    QSettingWifiList *list = openList();
    QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
    QVERIFY(programs().contains(QStringLiteral("iwconfig wlan0 mode managed essid aaa")));
    if (joined.isEmpty()) {
        // Lets pending events run once, so that an attempt already queued would show before the
        // current record is found empty.
        QTest::qWait(0);
        QCOMPARE(list->currentRecord()->essid, QString());
        return;
    }
    // The attempt ends either way; the network tried is the one expected.
    QTRY_VERIFY_WITH_TIMEOUT(!setting("connecting").isEmpty() || !m_messages.isEmpty(), 30000);
    const QString log = programs().join(QLatin1Char('\n'));
    // A WPA network is joined through the supplicant, so its name is not looked for in an iwconfig
    // call. The open ones are joined by an iwconfig command that names them.
    if (joined == QLatin1String("HomeNet"))
        QVERIFY(log.contains(QLatin1String("wpa_supplicant")));
    else
        QVERIFY2(log.contains(QStringLiteral("essid ") + joined), qPrintable(log));
    // Lab is left out because no simulated access point announces it: it is tried first, as the
    // log shows, but the test does not expect it to become the connection.
    if (joined != QLatin1String("Lab"))
        QCOMPARE(WifiAPInfo::nameOf(setting("connecting")), joined);
    if (joined == QLatin1String("Old Router")) {
        // A static record stays static.
        const WifiAPInfo r = QSettingWifiAPStorage().load(setting("connecting"));
        QVERIFY(!r.dhcp);
        QCOMPARE(r.ip, QStringLiteral("192.168.1.50"));
    }
}

void TestWifiPages::joinsAfterCutSettingsFile_data()
{
    QTest::addColumn<QString>("cutAt");   // the settings file ends at the first line that begins so
    QTest::newRow("records and lists lost") << "wifi\\";
    QTest::newRow("security record cut short") << "wifi\\HomeNet*00:1A:2B:3C:4D:5E\\security";
}

// HomeNet was joined with its key; then the settings file lost its end, the
// network's security record and the lists with it, while its key survived in
// the key store. At the next start, with Wi-Fi switched on, it is joined
// again with the stored key (no prompt), and its security record is written
// again from the scan without the key.
void TestWifiPages::joinsAfterCutSettingsFile()
{
    QFETCH(QString, cutAt);
    QString id;
    for (const AccessPoint &a : WifiScanFixture::samples()) {
        if (a.name == "HomeNet")
            id = QStringLiteral("HomeNet*") + QString::fromLatin1(a.address);
    }
    QVERIFY(!id.isEmpty());
    saveNetwork(id, true, true, true, QStringLiteral("WPA2"));
    const QString psk = QSettingWifi::wpaPsk("HomeNet", QStringLiteral("12345678"));
    QCOMPARE(QSettingWifiAPStorage::storedKey(id), psk);
    QSettings *s = Vela::settings();
    s->setValue(QStringLiteral("setting/wifi/currentAPName"), QString());
    // Writes pending changes out, so that the file read next really contains the saved network.
    s->sync();
    const QString file = s->fileName();
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();
    in.close();
    // The first line that begins with the text and holds the rest after
    // the name: the settings file writes the name's signs in its own way.
    int cut = -1;
    const QByteArray head = cutAt.section(QLatin1Char('*'), 0, 0).toUtf8();
    const QByteArray tail = cutAt.contains(QLatin1Char('*')) ? cutAt.section(QLatin1Char('*'), 1).section(QLatin1Char('\\'), -1).toUtf8() + '='
                                                           : QByteArray();
    // Walks from one line end to the next and looks at the line that follows. For the second data
    // row the head is wifi\HomeNet and the tail security=, so the cut falls six characters behind
    // the equals sign, within the value. For the first row the tail is empty and the cut falls at
    // the start of the matching line.
    for (int at = whole.indexOf('\n'); at >= 0 && cut < 0; at = whole.indexOf('\n', at + 1)) {
        const QByteArray line = whole.mid(at + 1, whole.indexOf('\n', at + 1) - at - 1);
        if (line.startsWith(head) && (tail.isEmpty() || line.contains(tail)))
            cut = at + 1 + (tail.isEmpty() ? 0 : line.indexOf(tail) + tail.size() + 6);
    }
    QVERIFY2(cut > 0, whole.constData());
    // (a cut record keeps "on;WPA", its first fields only)
    delete VelaHelper::instance()->settings;
    // The old object is deleted before the file is overwritten, because QSettings writes unsaved
    // changes when it is destroyed. With the pointer null, the next Vela::settings() call opens
    // the cut file afresh. The local s points to the deleted object from here on and must not be
    // used again.
    VelaHelper::instance()->settings = nullptr;
    {
        // The inner block closes the file, and with that writes it out, before the settings are
        // opened from it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(whole.left(cut));
    }
    // Makes sure the cut did what the test needs: the remains of the security record must not pass
    // as usable, or the repair below would not be tested at all.
    QVERIFY(!QSettingWifiAPStorage::usableSecurity(
        Vela::settings()->value(QSettingWifiAPStorage::keyFor(id, "security")).toString()));
    QSettingWifi::apInit();

    clearPrograms();
    Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), true);
    QSettingWifiList *list = openList();
    // An attempt ends either with a stored connection or with a message, so waiting for both lets
    // a failure show at once with its text and not as a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!setting("connecting").isEmpty() || !m_messages.isEmpty(), 30000);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
    QCOMPARE(setting("connecting"), id);
    // The key came from the key store, so no keyboard may have been opened to ask for it. The
    // configuration written for the supplicant must hold that same derived key.
    QVERIFY(!list->findChild<QSettingKeyBoard *>());
    QVERIFY(programs().join('\n').contains(QLatin1String("wpa_supplicant")));
    QVERIFY(m_root->readFile(QStringLiteral("/home/data/wpa-psk.conf")).contains("psk=" + psk.toLatin1()));
    const QString record = Vela::settings()->value(QSettingWifiAPStorage::keyFor(id, "security")).toString();
    QVERIFY2(QSettingWifiAPStorage::usableSecurity(record) && record.contains(QLatin1String("WPA2")),
             qPrintable(record));
    // The rewritten record describes the kind of security only; the key itself stays in the key
    // store.
    QVERIFY(!record.contains(psk));
    QVERIFY(QSettingWifiAPStorage().isConnected(id));

    // Left with a tap on its row: the supplicant ends, as for any WPA network.
    clearPrograms();
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        if (list->model()->index(r, 0).data(QSettingWifiDelegate::IdentityRole).toString() == id) {
            list->settingItemSelect(list->model()->index(r, 0), false);
            break;
        }
    }
    QVERIFY2(programs().contains(QStringLiteral("wpa_cli terminate")), qPrintable(programs().join('\n')));
}

void TestWifiPages::paging_data()
{
    QTest::addColumn<int>("networks");
    QTest::addColumn<bool>("paged");
    // Eight rows make a page here: 8 networks still fit on one, 9 need a second with a single row,
    // and 16 fill two exactly.
    QTest::newRow("8") << 8 << false;
    QTest::newRow("9") << 9 << true;
    QTest::newRow("16") << 16 << true;
}

void TestWifiPages::paging()
{
    QFETCH(int, networks);
    QFETCH(bool, paged);
    QList<AccessPoint> aps;
    for (int i = 1; i <= networks; ++i)
        aps << ap("Net" + QByteArray::number(i), i);
    writeScan(aps);
    // A network outside the scan is noted as the connection, so none of the listed rows counts as
    // the connected one. Its address ends in 09 but otherwise differs from that of Net9.
    Vela::settings()->setValue(QStringLiteral("setting/wifi/connecting"), QStringLiteral("Other*00:00:00:00:00:09"));
    Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), true);
    QSettingWifiList *list = openList();
    QSignalSpy bar(list, &QSettingWifiList::setScrollBar);
    QSignalSpy pages(list, &QSettingWifiList::setPage);
    QTRY_COMPARE_WITH_TIMEOUT(list->networkCount(), networks, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
    QCOMPARE(list->formWidget("scroll_base")->isVisibleTo(list), paged);
    // The signal counts pages from 0 while currentPage() counts from 1, so the first of two pages
    // is reported as 0 of 2.
    QCOMPARE(pages.last(), (QList<QVariant>{ 0, paged ? 2 : 1 }));
    QCOMPARE(list->model()->rowCount(), qMin(networks, 8));
    QTest::keyClick(list, Qt::Key_PageDown);
    if (!paged) {
        QCOMPARE(list->currentPage(), 1);
        return;
    }
    QCOMPARE(list->currentPage(), 2);
    // The scroll bar gets the number of rows before the page, the rows in a full page and the
    // total. On page 2 of 9 networks that is 8, 8 and 9; the page size stays 8 although one row is
    // shown.
    QCOMPARE(bar.last(), (QList<QVariant>{ 8, 8, networks }));
    QCOMPARE(pages.last(), (QList<QVariant>{ 1, 2 }));
    QCOMPARE(list->model()->rowCount(), networks - 8);
    // A tap on page 2's first row addresses the ninth network.
    list->settingItemSelect(list->model()->index(0, 0), false);
    QCOMPARE(list->currentRecord()->essid, identity("Net9", 9));
    QTest::keyClick(list, Qt::Key_PageUp);
    QCOMPARE(list->currentPage(), 1);
    QCOMPARE(bar.last(), (QList<QVariant>{ 0, 8, networks }));
}

// Scans around the page boundaries, and more networks than the page keeps
// (16), upright (600 x 668) and turned (800 x 532): a page holds only the
// rows the list shows whole, every row of every page lies wholly inside the
// list, each page in turn, past the last and back, and a tap on the last row
// of each page chooses that network. Turned on the last page, the list
// shows the same page or the last one there is.
void TestWifiPages::everyPage_data()
{
    QTest::addColumn<int>("networks");
    QTest::addColumn<QSize>("size");
    // The counts lie on both sides of a full page and of the 16 networks kept: 17 and 40 must both
    // end up as 16.
    for (int n : {1, 4, 5, 8, 9, 16, 17, 40}) {
        QTest::addRow("%d upright", n) << n << QSize(600, 668);
        QTest::addRow("%d turned", n) << n << QSize(800, 532);
    }
}

void TestWifiPages::everyPage()
{
    QFETCH(int, networks);
    QFETCH(QSize, size);
    const int kept = qMin(networks, 16);
    // Height of a network row in pixels, the same as the item size used in rows(). The expected
    // number of rows on a page follows from it.
    const int rowHeight = 66;
    QList<AccessPoint> aps;
    for (int i = 1; i <= networks; ++i)
        aps << ap("Net" + QByteArray::number(i), i);
    writeScan(aps);
    Vela::settings()->remove(QStringLiteral("setting/wifi/connecting"));
    Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), true);
    // Every row of the page shown lies wholly inside the list.
    auto checkPage = [&](QSettingWifiList *list, QListView *view, int perPage, const QByteArray &where) {
        const int page = list->currentPage();
        // The last page holds the rest: with 9 networks kept and 8 to a page, page 2 has 9 - 8 = 1
        // row. A failing check in this lambda leaves only the lambda, which is why each caller
        // asks currentTestFailed() afterwards.
        const int onPage = qMin(perPage, kept - (page - 1) * perPage);
        QVERIFY2(onPage >= 1, where.constData());
        QCOMPARE(list->model()->rowCount(), onPage);
        for (int row = 0; row < onPage; ++row) {
            const QRect r = view->visualRect(list->model()->index(row, 0));
            // QRect::bottom() is the last pixel row inside the rectangle, so a row that just fits
            // ends at the viewport height minus 1 and the comparison has to be strict.
            QVERIFY2(r.height() >= rowHeight && r.top() >= 0 && r.bottom() < view->viewport()->height(),
                     qPrintable(QStringLiteral("%1: page %2 row %3 from %4 to %5 in a list %6 high")
                                    .arg(QString::fromLatin1(where)).arg(page).arg(row)
                                    .arg(r.top()).arg(r.bottom()).arg(view->viewport()->height())));
        }
    };
    // The real count depends on the height of the list and is known only once it is laid out. The
    // loop therefore starts with one page and its limit grows in the first round.
    int pageCount = 1;
    // A tap takes the page off the stack: a page for each tap.
    QPointer<QSettingWifiList> tapped;
    for (int page = 1; page <= pageCount; ++page) {
        // Each page opens as the first did: the list tapped last is closed
        // and the network it joined neither joined nor remembered.
        if (tapped)
            m_manager->popForm(tapped);
        Vela::settings()->remove(QStringLiteral("setting/wifi/connecting"));
        QFile::remove(QSettingWifiAPStorage::keyStorePath());
        QPointer<QSettingWifiList> list = openList();
        tapped = list;
        QSignalSpy pages(list.data(), &QSettingWifiList::setPage);
        list->resize(size);
        QTRY_COMPARE_WITH_TIMEOUT(list->networkCount(), kept, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
        // The rows have no dependable position until the window is shown and laid out, and the
        // height of the viewport is read right after this.
        QVERIFY(QTest::qWaitForWindowExposed(list));
        auto *view = list->findChild<QListView *>(QStringLiteral("wifiList"));
        QVERIFY(view);
        QVERIFY(view->isEnabled());
        // As many whole rows as the list shows, never more than eight.
        const int whole = qBound(1, view->viewport()->height() / rowHeight, 8);
        // Rounds up: 16 networks with 6 whole rows to a page give (16 + 5) / 6 = 3 pages, the last
        // one with 4 rows.
        pageCount = (kept + whole - 1) / whole;
        QTRY_COMPARE(list->model()->rowCount(), qMin(kept, whole));
        QCOMPARE(pages.last(), (QList<QVariant>{ 0, pageCount }));
        // Every page, past the last and back to the one wanted.
        for (int p = 1; p <= pageCount; ++p) {
            QCOMPARE(list->currentPage(), p);
            checkPage(list, view, whole, "forward");
            if (QTest::currentTestFailed())
                return;
            QTest::keyClick(list, Qt::Key_PageDown);
        }
        QCOMPARE(list->currentPage(), pageCount);
        QCOMPARE(pages.last(), (QList<QVariant>{ pageCount - 1, pageCount }));
        for (int i = page; i < pageCount; ++i)
            QTest::keyClick(list, Qt::Key_PageUp);
        QCOMPARE(list->currentPage(), page);
        QCOMPARE(pages.last(), (QList<QVariant>{ page - 1, pageCount }));
        checkPage(list, view, whole, "back");
        if (QTest::currentTestFailed())
            return;
        const int onPage = list->model()->rowCount();
        const QRect r = view->visualRect(list->model()->index(onPage - 1, 0));
        // The tap comes last because it starts a connection and takes the page off the stack.
        // Column 300 lies inside the list at both tested widths.
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, r.center().y()));
        // Networks are numbered from 1, as in their names: with 6 rows to a page, the sixth row of
        // page 2 is (2 - 1) * 6 + 6 = 12 and must be Net12.
        const int chosen = (page - 1) * whole + onPage;
        QCOMPARE(list->currentRecord()->essid, identity("Net" + QByteArray::number(chosen), chosen));
    }
    // Turned and back while the last page is shown.
    if (tapped)
        m_manager->popForm(tapped);
    Vela::settings()->remove(QStringLiteral("setting/wifi/connecting"));
    QFile::remove(QSettingWifiAPStorage::keyStorePath());
    QPointer<QSettingWifiList> list = openList();
    list->resize(size);
    QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
    auto *view = list->findChild<QListView *>(QStringLiteral("wifiList"));
    QVERIFY(view);
    // One press more than is needed to get from the first page to the last; the surplus one has no
    // effect.
    for (int i = 0; i < pageCount; ++i)
        QTest::keyClick(list, Qt::Key_PageDown);
    const QSize other = size.width() > size.height() ? QSize(600, 668) : QSize(800, 532);
    for (const QSize &s : {other, size}) {
        const int lastPage = list->currentPage();
        list->resize(s);
        const int whole = qBound(1, view->viewport()->height() / rowHeight, 8);
        const int count = (kept + whole - 1) / whole;
        // The page number is kept if it still exists and otherwise falls to the last page. On page
        // 3 of 3 with 6 rows each, 16 networks turned to 8 rows have 2 pages, so page 2 is shown
        // with min(8, 16 - 8) = 8 rows.
        QTRY_COMPARE(list->model()->rowCount(), qMin(whole, kept - (qMin(lastPage, count) - 1) * whole));
        QCOMPARE(list->currentPage(), qMin(lastPage, count));
        checkPage(list, view, whole, s == size ? "turned back" : "turned");
        if (QTest::currentTestFailed())
            return;
    }
}

void TestWifiPages::disconnect_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ie");
    QTest::addColumn<QString>("program");
    // Open and WEP networks are left by pointing the interface at a name that does not exist. A
    // WPA network is held by the supplicant, so that program is ended.
    QTest::newRow("open") << "Cafe Corner" << "" << "iwconfig wlan0 mode managed essid ThisIsAFakeAP";
    QTest::newRow("WEP") << "Old Router" << "WEP" << "iwconfig wlan0 mode managed essid ThisIsAFakeAP";
    QTest::newRow("WPA2") << "HomeNet" << "WPA2" << "wpa_cli terminate";
}

void TestWifiPages::disconnect()
{
    QFETCH(QString, name);
    QFETCH(QString, ie);
    QFETCH(QString, program);
    QString id;
    for (const AccessPoint &a : WifiScanFixture::samples()) {
        if (QString::fromLatin1(a.name) == name)
            id = name + QLatin1Char('*') + QString::fromLatin1(a.address);
    }
    WifiAPInfo info;
    info.essid = id;
    info.key = ie.isEmpty() ? QStringLiteral("off") : QStringLiteral("on");
    // For the WEP row the record keeps key "on" but an empty ie, so the page has to choose the
    // command for an encrypted network without WPA.
    info.ie = ie == QLatin1String("WEP") ? QString() : ie;
    QSettingWifiAPStorage().saveSecurity(info, 1);
    // The link tool's form of the identity: quotes around the name.
    Vela::settings()->setValue(QStringLiteral("setting/wifi/connecting"), QLatin1Char('"') + id);
    Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), true);
    QSettingWifiList *list = openList();
    QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
    int row = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        if (list->model()->index(r, 0).data(QSettingWifiDelegate::IdentityRole).toString() == id)
            row = r;
    }
    QVERIFY(row >= 0);
    // Opening the page has logged commands of its own. After this, the log holds what the tap on
    // the connected row causes.
    clearPrograms();
    list->settingItemSelect(list->model()->index(row, 0), false);
    QVERIFY2(programs().contains(program), qPrintable(programs().join(QLatin1Char('\n'))));
    QCOMPARE(setting("connecting"), QString());
    QTRY_VERIFY_WITH_TIMEOUT(m_messages.contains(QStringLiteral("Wi-Fi is disconnected")), 10000);
}

void TestWifiPages::refusalThenSuccess()
{
    // The card file names a different network than the one tapped below, which makes the page
    // refuse the join.
    QVERIFY(m_root->writeFile(QStringLiteral("/mnt/mmc/connectInfo.txt"), "essid^Somewhere Else\n"));
    Vela::settings()->setValue(QStringLiteral("setting/wifi/connecting"), QStringLiteral("x*00:00:00:00:00:00"));
    Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), true);
    QSettingWifiList *list = openList();
    QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
    // While the page opened, a network outside the scan stood as the connection. It is cleared
    // before the tap, so the attempt starts from no connection.
    Vela::settings()->setValue(QStringLiteral("setting/wifi/connecting"), QString());
    int row = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        if (list->model()->index(r, 0).data(QSettingWifiDelegate::IdentityRole).toString() == identity("Cafe Corner", 1))
            row = r;
    }
    QVERIFY(row >= 0);
    QSignalSpy ok(list, &QSettingWifiList::apAuthenticated);
    list->settingItemSelect(list->model()->index(row, 0), false);
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages.isEmpty(), 20000);
    QVERIFY(m_messages.last().contains(QLatin1String("cannot be joined")));
    // A refused attempt must give back what it took: the screen block level, the use of the list
    // and the connecting state of the row. Otherwise the second tap could not work.
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    QTRY_VERIFY(list->formWidget("wifiList")->isEnabled());
    for (int r = 0; r < list->model()->rowCount(); ++r)
        QCOMPARE(list->model()->index(r, 0).data(QSettingWifiDelegate::StatusRole).toInt(), 0);

    // With the file gone the same tap is allowed to join, on the same page, which shows that the
    // refusal left no state behind.
    QFile::remove(m_root->host(QStringLiteral("/mnt/mmc/connectInfo.txt")));
    m_messages.clear();
    list->settingItemSelect(list->model()->index(row, 0), false);
    QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, 30000);
    QCOMPARE(setting("connecting"), identity("Cafe Corner", 1));
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    QVERIFY(QSettingWifiAPStorage().isConnected(identity("Cafe Corner", 1)));
    // One more pass of the event loop gives a doubled signal or a late message the chance to
    // appear before both are ruled out.
    QTest::qWait(0);
    QCOMPARE(ok.count(), 1);
    QVERIFY(m_messages.isEmpty());
}

void TestWifiPages::failureMessages_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("not associated") << 1 << "Failed to connect";
    QTest::newRow("no address") << 2 << "Failed to get IP";
    QTest::newRow("bad static") << 3 << "static IP settings";
}

void TestWifiPages::failureMessages()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QString id = identity("Cafe Corner", 1);
    // Each status breaks a different step. For 1 the scan still lists the network but no access
    // point answers to it, so the association fails.
    if (status == 1) {
        // A network no access point announces.
        writeScan({ ap("Cafe Corner", 1) });
        QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/wlan0.aps"), QByteArray()));
    } else if (status == 2) {
        // Replaces the DHCP client by one that only leaves the mark of having ended. The wait hook
        // then returns without an address, and the attempt fails at that step and not by running
        // out of time.
        QVERIFY(m_root->addProgram(QStringLiteral("/usr/local/sbin/udhcpc"),
                                   QStringLiteral("touch '%1/udhcpc.done'").arg(simFolder)));
    } else {
        WifiAPInfo info;
        info.essid = id;
        info.dhcp = false;
        // 300 is more than one part of an IPv4 address can hold, so the stored static settings are
        // refused.
        info.ip = QStringLiteral("192.168.1.300");
        info.mask = QStringLiteral("255.255.255.0");
        info.router = QStringLiteral("192.168.1.1");
        info.dns = QStringLiteral("192.168.1.1");
        QSettingWifiAPStorage().saveIPInfo(info, 0);
    }
    Vela::settings()->setValue(QStringLiteral("setting/wifi/connecting"), QStringLiteral("x*00:00:00:00:00:00"));
    Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), true);
    QSettingWifiList *list = openList();
    QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
    Vela::settings()->setValue(QStringLiteral("setting/wifi/connecting"), QString());
    int row = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        if (list->model()->index(r, 0).data(QSettingWifiDelegate::IdentityRole).toString() == id)
            row = r;
    }
    QVERIFY(row >= 0);
    if (status == 3) {
        // The list's own record keeps the static values saved above.
        list->settingItemSelect(list->model()->index(row, 0), false);
    } else {
        list->settingItemSelect(list->model()->index(row, 0), false);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages.isEmpty(), 60000);
    QVERIFY2(m_messages.last().contains(text), qPrintable(m_messages.last()));
    // Released 5 s (here shortened) after the failure message.
    QTRY_COMPARE_WITH_TIMEOUT(VelaPowerSaver::screenBlockLevel(), 0, 10000);
    // The replaced DHCP client lies in the root shared by the whole run, so the simulated programs
    // are set up again for the tests that follow.
    if (status == 2)
        QVERIFY(m_root->makeSimulatedDevice());
}

void TestWifiPages::radioOffElsewhere()
{
    Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), true);
    QSettingWifiList *list = openList();
    QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
    Vela::setAntennaLevel(3);
    // Switches the radio off by a device command and not through the page. The open page has to
    // notice it, show the off message and store the new state.
    Vela::runCommand(QStringLiteral("<antenna.off>"));
    QTRY_COMPARE(list->delegate()->mode(), 2);
    QVERIFY(!Vela::settings()->value(QStringLiteral("setting/wifi/wifion")).toBool());
}

void TestWifiPages::wakeCloses()
{
    Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), true);
    QSettingWifiList *list = openList();
    QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
    QSignalSpy title(list, &QSettingWifiList::recoverTitle);
    // Falling asleep leaves the page open. Waking up first asks for the title to be restored,
    // once, and then closes the page; the closing comes later through the event loop, so it is
    // waited for.
    emit Vela::device()->sleepStateChanged(true);
    QCOMPARE(m_manager->top(), list);
    emit Vela::device()->sleepStateChanged(false);
    QCOMPARE(title.count(), 1);
    QTRY_VERIFY(m_manager->top() == nullptr);
}

void TestWifiPages::back_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("not connected") << false;
    QTest::newRow("connected") << true;
}

void TestWifiPages::back()
{
    QFETCH(bool, connected);
    if (connected)
        Vela::settings()->setValue(QStringLiteral("setting/wifi/connecting"), identity("Cafe Corner", 1));
    Vela::settings()->setValue(QStringLiteral("setting/wifi/wifion"), true);
    QSettingWifiList *list = openList();
    QTRY_COMPARE_WITH_TIMEOUT(list->delegate()->mode(), 1, 10000);
    clearPrograms();
    QTest::keyClick(list, Qt::Key_Back);
    QTRY_VERIFY(m_manager->top() == nullptr);
    // Leaving the page without a connection switches the radio off, with a connection it stays on.
    // The logged command and the stored state must agree on that.
    QCOMPARE(Vela::settings()->value(QStringLiteral("setting/wifi/wifion")).toBool(), connected);
    QCOMPARE(programs().contains(QStringLiteral("s3c_wifi_cmd 2")), !connected);
}

// ---------------------------------------------------------------- network page

void TestWifiPages::connectPageModes_data()
{
    QTest::addColumn<int>("saved");   // 0 none, 1 DHCP, 2 static
    QTest::newRow("no record") << 0;
    QTest::newRow("DHCP") << 1;
    QTest::newRow("static") << 2;
}

void TestWifiPages::connectPageModes()
{
    QFETCH(int, saved);
    const QString id = QStringLiteral("Net*00:11:22:33:44:55");
    // The value 1 saves a DHCP record and 2 a static one. Without a record the page has to behave
    // as for DHCP.
    if (saved)
        saveNetwork(id, false, true, saved == 1);
    WifiAPInfo record;
    record.essid = id;
    auto *page = new QSettingWifiConnect(&record);
    m_manager->pushForm(page);
    QCOMPARE(page->isDhcp(), saved != 2);
    QCOMPARE(page->formWidget("ipAddressEdit")->isEnabled(), saved == 2);
    QCOMPARE(static_cast<QPushButton *>(page->formWidget("ipAddressEdit"))->text(),
             saved == 2 ? QStringLiteral("192.168.1.50") : QString());
    // The toggle twice: back where it was, the values kept but disabled.
    page->goStatic();
    page->goStatic();
    QCOMPARE(page->isDhcp(), saved != 2);
    if (saved == 2) {
        QCOMPARE(static_cast<QPushButton *>(page->formWidget("ipAddressEdit"))->text(), QStringLiteral("192.168.1.50"));
    } else {
        // Two toggles brought the page back to DHCP, so a third is needed to reach the static
        // state with editable fields.
        page->goStatic();
        QVERIFY(page->formWidget("ipAddressEdit")->isEnabled());
    }
}

void TestWifiPages::connectPageRenewSave()
{
    const QString id = QStringLiteral("Net*00:11:22:33:44:55");
    saveNetwork(id, false, true, false);
    WifiAPInfo record;
    record.essid = id;
    auto *page = new QSettingWifiConnect(&record);
    m_manager->pushForm(page);
    // The record was saved with automatic connection on, so one click turns it off. Renewing
    // empties the address fields but keeps the page static.
    page->autoConnectClick();
    page->goRenew();
    page->goSave();
    QTRY_VERIFY(m_manager->top() == nullptr);
    // Read back from the storage and not from the local record, since it is the saved state that
    // counts after the page has closed.
    const WifiAPInfo r = QSettingWifiAPStorage().load(id);
    QVERIFY(!r.dhcp);
    QVERIFY(!r.autoConnect);
    // The four texts joined are empty only if each of them is.
    QCOMPARE(r.ip + r.mask + r.router + r.dns, QString());
}

void TestWifiPages::connectPageConnect_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("open") << "off" << false;
    QTest::newRow("encrypted, OK") << "on" << false;
    QTest::newRow("encrypted, Cancel") << "on" << true;
}

void TestWifiPages::connectPageConnect()
{
    QFETCH(QString, key);
    QFETCH(bool, cancel);
    WifiAPInfo record;
    record.essid = QStringLiteral("Net*00:11:22:33:44:55");
    record.key = key;
    record.ie = key == QLatin1String("on") ? QStringLiteral("WPA2") : QString();
    auto *page = new QSettingWifiConnect(&record);
    m_manager->pushForm(page);
    QSignalSpy over(page, &QSettingWifiConnect::wifiConnectOver);
    // Turns null when the page is deleted, which tells a closed page from one that is merely
    // hidden.
    QPointer<QSettingWifiConnect> alive(page);
    page->goConnect();
    // The network is entered in the saved list as soon as connecting is asked for, before a key is
    // given, so the entry is there even if the keyboard is cancelled.
    QVERIFY(QSettingWifiAPStorage().entries(0).contains(record.essid));
    if (key == QLatin1String("off")) {
        QCOMPARE(over.count(), 1);
        QTRY_VERIFY(!alive);
        return;
    }
    QSettingKeyBoard *kb = page->entry();
    QVERIFY(kb);
    QVERIFY(kb->width() <= page->width());
    QCOMPARE(kb->y() + kb->height(), page->height());
    QCOMPARE(kb->entry()->echoMode(), QLineEdit::PasswordEchoOnEdit);
    if (cancel) {
        // Cancelling reports nothing and gives the page back for use, so the user can try again or
        // change the settings.
        emit kb->clickCancel();
        QCOMPARE(over.count(), 0);
        QVERIFY(alive);
        QVERIFY(page->formWidget("widget")->isEnabled());
        return;
    }
    // Five characters are fewer than the eight a WPA passphrase needs at least. The page must
    // refuse it without reporting an end, and the next goConnect() must offer the keyboard again.
    kb->setText(QStringLiteral("short"));
    emit kb->clickOk();
    QCOMPARE(over.count(), 0);   // refused at entry
    QTRY_VERIFY(!m_messages.isEmpty());
    page->goConnect();
    page->entry()->setText(QStringLiteral("12345678"));
    emit page->entry()->clickOk();
    QCOMPARE(over.count(), 1);
    // The page works on the caller's record, which is how the typed passphrase reaches its owner.
    // It is still the text as typed, not the derived key.
    QCOMPARE(record.password, QStringLiteral("12345678"));
    QTRY_VERIFY(!alive);
}

void TestWifiPages::connectPageDelete()
{
    // The list holds an empty entry between two semicolons on purpose. Deleting Lab writes the
    // rest anew, so the gap disappears and each remaining identity is followed by one semicolon.
    Vela::settings()->setValue(QStringLiteral("setting/wifi/hidden"),
                               QStringLiteral("A*00:00:00:00:00:00;;Lab*00:00:00:00:00:00;B*00:00:00:00:00:00"));
    WifiAPInfo record;
    record.essid = QStringLiteral("Lab*00:00:00:00:00:00");
    // Level 5 marks the network as hidden, and with it the page offers the delete button.
    record.antennaLevel = 5;
    auto *page = new QSettingWifiConnect(&record);
    m_manager->pushForm(page);
    QVERIFY(page->formWidget("deleteHidden")->isVisibleTo(page));
    QSignalSpy deleted(page, &QSettingWifiConnect::deleteHidden);
    page->goDelete();
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(setting("hidden"), QStringLiteral("A*00:00:00:00:00:00;B*00:00:00:00:00:00;"));
}

void TestWifiPages::connectPageConnected()
{
    // Address, gateway and name server are placed where the system keeps them. The record itself
    // carries no address values, so what the page shows must come from the running connection.
    QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/wlan0.addr"), "192.168.1.23\n"));
    QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/wlan0.gw"), "192.168.1.1\n"));
    QVERIFY(m_root->writeFile(QStringLiteral("/etc/resolv.conf"), "nameserver 192.168.1.53\n"));
    WifiAPInfo record;
    record.essid = QStringLiteral("My*Net*00:1A:2B:3C:4D:01");
    // The connection is recognised by comparing this setting with the record's identity. The name
    // contains a star, so the title also shows that just the part after the last star is cut off.
    Vela::settings()->setValue(QStringLiteral("setting/wifi/connecting"), record.essid);
    auto *page = new QSettingWifiConnect(&record);
    m_manager->pushForm(page);
    QVERIFY(page->isConnected());
    QCOMPARE(page->findChild<QSettingPageHeader *>()->title()->text(), QStringLiteral("My*Net"));
    QVERIFY(!page->formWidget("connectWidget")->isEnabled());
    QVERIFY(!page->formWidget("save")->isVisibleTo(page));
    QVERIFY(!page->formWidget("renew")->isVisibleTo(page));
    QCOMPARE(static_cast<QPushButton *>(page->formWidget("ipAddressEdit"))->text(), QStringLiteral("192.168.1.23"));
    QCOMPARE(static_cast<QPushButton *>(page->formWidget("routerEdit"))->text(), QStringLiteral("192.168.1.1"));
    QCOMPARE(static_cast<QPushButton *>(page->formWidget("dnsEdit"))->text(), QStringLiteral("192.168.1.53"));
    clearPrograms();
    page->goDisconnect();
    QVERIFY(programs().contains(QStringLiteral("iwconfig wlan0 mode managed essid ThisIsAFakeAP")));
    QCOMPARE(setting("connecting"), QString());
    // init() removes the address file but not this one, so the gateway is taken away here to keep
    // it out of later tests.
    QFile::remove(m_root->host(QStringLiteral("/var/lib/sim/wlan0.gw")));
}

void TestWifiPages::connectPageBadAddress()
{
    WifiAPInfo record;
    record.essid = QStringLiteral("Net*00:11:22:33:44:55");
    auto *page = new QSettingWifiConnect(&record);
    m_manager->pushForm(page);
    page->goStatic();
    auto *ip = static_cast<QPushButton *>(page->formWidget("ipAddressEdit"));
    // The first address is accepted. The second has a part above 255 and the third has three parts
    // in place of four, so both are refused with a message and the field keeps 10.0.0.7.
    for (const char *typed : { "10.0.0.7", "10.0.0.300", "1.2.3" }) {
        page->ipClick();
        page->entry()->setText(QLatin1String(typed));
        emit page->entry()->clickOk();
    }
    QCOMPARE(ip->text(), QStringLiteral("10.0.0.7"));
    QTRY_COMPARE(m_messages.size(), 2);
}

// ---------------------------------------------------------------- hidden page

void TestWifiPages::hiddenChoosers()
{
    auto *page = new QSettingWifiHidden;
    m_manager->pushForm(page);
    auto *auth = static_cast<QLabel *>(page->formWidget("ap_authentication"));
    // The choices form a ring that starts at None: one step left wraps round to WPA2, one step
    // right returns to None. Both directions must wrap, as hiddenSave() reaches its choices with
    // the right arrow alone.
    page->clickLeftAuth();
    QCOMPARE(auth->text(), QStringLiteral("WPA2"));
    QVERIFY(page->formWidget("ap_encryption")->isVisibleTo(page));
    page->clickRightAuth();
    QCOMPARE(auth->text(), QStringLiteral("None"));
    QVERIFY(!page->formWidget("ap_password")->isVisibleTo(page));
    page->clickRightAuth();
    QCOMPARE(auth->text(), QStringLiteral("WEP"));
    QVERIFY(page->formWidget("ap_password")->isVisibleTo(page));
    QVERIFY(!page->formWidget("ap_encryption")->isVisibleTo(page));
    auto *encr = static_cast<QLabel *>(page->formWidget("ap_encryption"));
    // There are two encryptions, beginning with TKIP, so a step in either direction changes to the
    // other one.
    page->clickLeftEncr();
    QCOMPARE(encr->text(), QStringLiteral("AES"));
    page->clickRightEncr();
    QCOMPARE(encr->text(), QStringLiteral("TKIP"));
}

void TestWifiPages::hiddenSave_data()
{
    // The number is the page's authentication() value and at the same time the count of right
    // steps from None: 1 is WEP and 3 is WPA2.
    QTest::addColumn<int>("auth");       // right-arrow presses
    QTest::addColumn<bool>("aes");
    QTest::addColumn<QString>("ie");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("encryption");
    QTest::addColumn<bool>("password");
    QTest::newRow("None") << 0 << false << "None" << "off" << "" << false;
    // The encryption chooser is hidden for WEP but its value is still stored, so the untouched
    // TKIP is expected here. For None both the encryption and the password must come out empty.
    QTest::newRow("WEP") << 1 << false << "WEP" << "on" << "TKIP" << true;
    QTest::newRow("WPA2 AES") << 3 << true << "WPA2" << "on" << "AES" << true;
}

void TestWifiPages::hiddenSave()
{
    QFETCH(int, auth);
    QFETCH(bool, aes);
    QFETCH(QString, ie);
    QFETCH(QString, key);
    QFETCH(QString, encryption);
    QFETCH(bool, password);
    auto *page = new QSettingWifiHidden;
    m_manager->pushForm(page);
    page->showNameKb();
    page->entry()->setText(QStringLiteral("Lab"));
    emit page->entry()->clickOk();
    // A password typed under another choice first.
    page->clickRightAuth();
    page->clickRightAuth();
    page->showPasswordKb();
    page->entry()->setText(QStringLiteral("abcdefgh"));
    emit page->entry()->clickOk();
    // The button shows as many signs as were typed but not the characters themselves.
    QCOMPARE(static_cast<QPushButton *>(page->formWidget("ap_password"))->text().size(), 8);
    QVERIFY(!static_cast<QPushButton *>(page->formWidget("ap_password"))->text().contains(QLatin1String("abc")));
    // Two steps were taken already, so the loop starts at 2 and relies on the ring to get to
    // smaller numbers: for None it goes from 2 to 3 and then to 0.
    while (page->authentication() != auth)
        page->clickRightAuth();
    if (aes)
        page->clickRightEncr();
    page->save();
    const WifiAPInfo *r = page->record();
    QCOMPARE(r->essid, QStringLiteral("Lab*00:00:00:00:00:00"));
    QCOMPARE(r->ie, ie);
    QCOMPARE(r->key, key);
    QCOMPARE(r->encryption, encryption);
    QCOMPARE(r->password, password ? QStringLiteral("abcdefgh") : QString());
    // The label changes within save(), while the attempt itself begins only after the start delay.
    // The record is complete at that point, so it can be checked without waiting.
    QCOMPARE(static_cast<QLabel *>(page->formWidget("label"))->text(), QStringLiteral("Connecting..."));
}

void TestWifiPages::hiddenUnnamed()
{
    auto *page = new QSettingWifiHidden;
    m_manager->pushForm(page);
    page->save();
    // The message is modal and has been caught by the time save() returns, so the list can be
    // compared at once. No attempt may follow a save without a name.
    QCOMPARE(m_messages, QStringList{ QStringLiteral("Unnamed") });
    QVERIFY(!page->attemptRunning());
}

void TestWifiPages::hiddenTwoSaves()
{
    auto *page = new QSettingWifiHidden;
    m_manager->pushForm(page);
    page->showNameKb();
    page->entry()->setText(QStringLiteral("First"));
    emit page->entry()->clickOk();
    page->save();
    page->showNameKb();
    page->entry()->setText(QStringLiteral("Second"));
    emit page->entry()->clickOk();
    // Comes while the first save is still waiting for its start delay. The later save takes its
    // place, so a single attempt runs and only Second ends up among the saved networks.
    page->save();
    QTRY_VERIFY_WITH_TIMEOUT(page->attemptRunning() || !m_messages.isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages.isEmpty(), 30000);
    const QStringList normal = QSettingWifiAPStorage::entries(0);
    QCOMPARE(normal, QStringList{ QStringLiteral("Second*00:00:00:00:00:00") });
}

void TestWifiPages::hiddenFailureAndBack()
{
    auto *page = new QSettingWifiHidden;
    m_manager->pushForm(page);
    page->showNameKb();
    page->entry()->setText(QStringLiteral("Nowhere"));
    emit page->entry()->clickOk();
    page->save();
    // No simulated access point has this name, so the attempt ends with a failure message. After
    // it the page is usable again, and the name must not be among the hidden networks in list 2.
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages.isEmpty(), 30000);
    QVERIFY(m_messages.last().startsWith(QLatin1String("Failed to connect")));
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    QCOMPARE(static_cast<QLabel *>(page->formWidget("label"))->text(), QStringLiteral("Please enter network information."));
    QVERIFY(QSettingWifiAPStorage::entries(2).isEmpty());

    // Back while connecting: nothing added, the level lowered.
    QSignalSpy added(page, &QSettingWifiHidden::addHiddenNetwork);
    // The name entered before is still there, so saving again starts a second attempt. The test
    // waits until it really runs, because Back during the start delay would be a different case.
    page->save();
    QTRY_VERIFY_WITH_TIMEOUT(page->attemptRunning(), 10000);
    // While an attempt runs, the level is 3 so that the screen does not go off in the middle of
    // it. Leaving the page has to lower it, since nobody else would.
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 3);
    QTest::keyClick(page, Qt::Key_Back);
    QTRY_VERIFY(m_manager->top() == nullptr);
    QCOMPARE(VelaPowerSaver::screenBlockLevel(), 0);
    QCOMPARE(added.count(), 0);
    QVERIFY(QSettingWifiAPStorage::entries(2).isEmpty());
}

void TestWifiPages::hiddenSuccess()
{
    // A hidden access point in range under the name Lab.
    QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/wlan0.aps"), "00:1A:2B:3C:4D:05 Lab\n"));
    auto *page = new QSettingWifiHidden;
    m_manager->pushForm(page);
    QSignalSpy added(page, &QSettingWifiHidden::addHiddenNetwork);
    page->showNameKb();
    page->entry()->setText(QStringLiteral("Lab"));
    emit page->entry()->clickOk();
    page->clickLeftAuth();   // WPA2
    page->clickRightEncr();  // AES
    page->showPasswordKb();
    page->entry()->setText(QStringLiteral("12345678"));
    emit page->entry()->clickOk();
    page->save();
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 30000);
    // The network is stored with an address of zeros and not with that of the access point that
    // answered. A hidden network is known by its name alone.
    QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("Lab*00:00:00:00:00:00"));
    QTRY_VERIFY(m_manager->top() == nullptr);
    QCOMPARE(QSettingWifiAPStorage::entries(2), QStringList{ QStringLiteral("Lab*00:00:00:00:00:00") });
    QVERIFY(QSettingWifiAPStorage().isConnected(QStringLiteral("Lab*00:00:00:00:00:00")));
    // The key store holds the key derived from name and passphrase, here with the plain name Lab
    // and without the address part of the identity.
    QCOMPARE(QSettingWifiAPStorage::storedKey(QStringLiteral("Lab*00:00:00:00:00:00")),
             QSettingWifi::wpaPsk("Lab", QStringLiteral("12345678")));
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestWifiPages)
#include "tst_wifipages.moc"
