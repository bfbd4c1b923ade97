// Remembered Wi-Fi networks: the records in the settings file, the lists,
// the key store beside the settings file, and the identity comparison.
#include "services/wifi/qsettingwifiapstorage.h"
#include "services/wifi/qsettingwifi.h"
#include "device/vela.h"
#include "device/velahelper.h"
#include "device/velawifiidentity.h"
#include "testroot.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {
// Points to a list owned by the running test, so it has to be null again before that list goes out
// of scope. While it is null, messages are dropped.
QStringList *messages = nullptr;
// Qt takes a plain function as message handler, with no room for a context argument, which is why
// the target list is reached through the pointer above. While it is installed, messages are not
// printed.
void catchMessage(QtMsgType, const QMessageLogContext &, const QString &m)
{
    if (messages)
        messages->append(m);
}
} // namespace

// Tests saved networks through QSettingWifiAPStorage and then looks behind it at the raw settings
// file. A network is spread over a security record, an address record, the lists that name it, and
// a key kept in a file of its own. The rule checked throughout is that a key never shows up in the
// settings file. The list numbers are 0 for normal, 1 for connected and 2 for hidden.
class TestWifiStorage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void records_data();
    void records();
    void lists();
    void defaults();
    void olderRecordsMoveTheirKeys();
    void storeIsPrivate();
    void damagedFileLosesNoNetwork_data();
    void damagedFileLosesNoNetwork();
    void securityRebuiltFromScan_data();
    void securityRebuiltFromScan();
    void identityNormal_data();
    void identityNormal();

private:
    QString settingsText();
    std::unique_ptr<TestRoot> m_root;
};

// The simulated device lives in the test root, so the root comes first, and the settings are
// opened only when both are in place.
void TestWifiStorage::initTestCase()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    QVERIFY(m_root->makeSimulatedDevice());
    QVERIFY(Vela::settings());
}

// Clearing the settings group is not enough, since the keys are in a separate file: a key left
// there would reappear when a later test saves the same identity.
void TestWifiStorage::init()
{
    QSettings *s = Vela::settings();
    s->remove(QStringLiteral("setting/wifi"));
    s->sync();
    QFile::remove(QSettingWifiAPStorage::keyStorePath());
}

// The text as it is on disk. QSettings holds changes back in memory, so without the sync a key
// just written could be missed. If the file cannot be opened the result is empty.
QString TestWifiStorage::settingsText()
{
    Vela::settings()->sync();
    QFile f(Vela::settings()->fileName());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A security record reads key; ie; password; encryption; mode, an address record dhcp; ip; mask;
// router; dns; autoConnect; password; mode. The password places are always written empty, but
// their separators stay.
void TestWifiStorage::records_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("ie");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QString>("security");   // the record as written
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("securityLoads"); // the general form is read back

    QTest::newRow("open, DHCP") << "Cafe" << "off" << "" << "" << true << "off;;;;Managed" << "1;;;;;1;;Managed" << true;
    QTest::newRow("WPA2") << "Office" << "on" << "WPA2" << "secret12" << true << "on;WPA2;;;Managed"
                          << "1;;;;;1;;Managed" << true;
    // A key that is on with an empty ie is written in the WEP form, which has four fields instead
    // of five. The general reader does not take key and ie from it, hence the false.
    QTest::newRow("WEP form") << "Old" << "on" << "" << "abcde" << true << "on;WEP;;Managed" << "1;;;;;1;;Managed"
                              << false;
    QTest::newRow("static") << "Lab" << "on" << "WPA" << "k3y-k3y-k3y" << false << "on;WPA;;;Managed"
                            << "0;10.0.0.5;255.255.255.0;10.0.0.1;10.0.0.2;1;;Managed" << true;
    // Name and password contain the characters that separate fields, list entries and settings
    // groups, and those that INI files escape, so a missing escape breaks the round trip.
    QTest::newRow("separators") << "a;b,c/d\\e%1 \"x\"" << "on" << "WPA2" << "p;w,%8\\/\"%1" << true
                                << "on;WPA2;;;Managed" << "1;;;;;1;;Managed" << true;
    // Characters beyond Latin-1 have to survive both in the settings key built from the name and
    // in the key store.
    QTest::newRow("non-ASCII") << QString::fromUtf8("咖啡店 Café") << "on" << "WPA2" << QString::fromUtf8("clé-secrète")
                               << true << "on;WPA2;;;Managed" << "1;;;;;1;;Managed" << true;
}

// Saves one network, compares the raw records with the expected text, loads it back, and finally
// looks for the password wherever it must not be.
void TestWifiStorage::records()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, ie);
    QFETCH(QString, password);
    QFETCH(bool, dhcp);
    QFETCH(QString, security);
    QFETCH(QString, address);
    QFETCH(bool, securityLoads);

    QStringList log;
    // Messages are caught before the first save, so a password logged while saving or loading is
    // found too.
    messages = &log;
    const QtMessageHandler old = qInstallMessageHandler(catchMessage);

    WifiAPInfo info;
    info.essid = WifiAPInfo::identity(name, QStringLiteral("00:1A:2B:3C:4D:5E"));
    info.mode = QStringLiteral("Managed");
    info.key = key;
    info.ie = ie;
    info.password = password;
    info.dhcp = dhcp;
    if (!dhcp) {
        info.ip = QStringLiteral("10.0.0.5");
        info.mask = QStringLiteral("255.255.255.0");
        info.router = QStringLiteral("10.0.0.1");
        info.dns = QStringLiteral("10.0.0.2");
    }
    QSettingWifiAPStorage storage;
    // Both calls enter the network into the normal list, yet the list compared below holds it only
    // once.
    storage.saveIPInfo(info, 0);
    storage.saveSecurity(info, 0);

    QSettings *s = Vela::settings();
    // List entries end with a semicolon, so one inside a name gets a backslash, and a backslash is
    // doubled: "a;b" becomes "a\;b". Backslashes are replaced first; the other way round, those
    // just added for the semicolons would be doubled as well.
    const QString escapedName = QString(info.essid).replace("\\", "\\\\").replace(";", "\\;");
    QCOMPARE(s->value(QSettingWifiAPStorage::keyFor(info.essid, "security")).toString(), security);
    QCOMPARE(s->value(QSettingWifiAPStorage::keyFor(info.essid, "ip")).toString(), address);
    QCOMPARE(s->value("setting/wifi/normal").toString(), escapedName + ";");

    const WifiAPInfo back = storage.load(info.essid);
    QCOMPARE(back.essid, info.essid);
    QCOMPARE(WifiAPInfo::nameOf(back.essid), name);
    QCOMPARE(back.password, password);
    QCOMPARE(back.mode, QStringLiteral("Managed"));
    QCOMPARE(back.dhcp, dhcp);
    QCOMPARE(back.ip, info.ip);
    QCOMPARE(back.dns, info.dns);
    // A record in the WEP form comes back with key and ie empty, while the password and the mode
    // are still read.
    QCOMPARE(back.key, securityLoads ? key : QString());
    QCOMPARE(back.ie, securityLoads ? ie : QString());

    qInstallMessageHandler(old);
    messages = nullptr;
    if (!password.isEmpty()) {
        QVERIFY(!settingsText().contains(password));
        QVERIFY(!log.join('\n').contains(password));
        // A backup of the settings file may or may not exist; if it does, it must be as free of
        // the password as the file itself.
        QVERIFY(!QFile::exists(Vela::settings()->fileName() + ".bak")
                || !QString::fromUtf8([] {
                        QFile b(Vela::settings()->fileName() + ".bak");
                        return b.open(QIODevice::ReadOnly) ? b.readAll() : QByteArray();
                    }()).contains(password));
    }
}

// "Net" with its address is also the end of "MyNet" with the same address. A search for the text
// anywhere in the list would take Net for already entered, so entries have to be compared whole.
void TestWifiStorage::lists()
{
    QSettingWifiAPStorage storage;
    WifiAPInfo my;
    my.essid = WifiAPInfo::identity("MyNet", "00:00:00:00:00:00");
    WifiAPInfo net;
    net.essid = WifiAPInfo::identity("Net", "00:00:00:00:00:00");
    storage.saveSecurity(my, 2);
    storage.saveIPInfo(my, 1);
    storage.saveSecurity(net, 2);
    // A second save of Net into the hidden list must not add a second entry.
    storage.saveIPInfo(net, 2);
    QCOMPARE(Vela::settings()->value("setting/wifi/hidden").toString(),
             QStringLiteral("MyNet*00:00:00:00:00:00;Net*00:00:00:00:00:00;"));
    // Only MyNet was saved to list 1, the connected one. The comparison needs the full identity,
    // so the bare name below does not match.
    QVERIFY(storage.isConnected(my.essid));
    QVERIFY(!storage.isConnected(net.essid));
    QVERIFY(!storage.isConnected("MyNet"));
}

void TestWifiStorage::defaults()
{
    WifiAPInfo fresh;
    QCOMPARE(fresh.antennaLevel, 3);
    QVERIFY(fresh.dhcp);
    QVERIFY(fresh.autoConnect);
    QSettingWifiAPStorage storage;
    // Loading a network that was never saved does not fail: it gives the defaults with the
    // identity filled in.
    const WifiAPInfo unknown = storage.load("Nowhere*00:11:22:33:44:55");
    QCOMPARE(unknown.essid, QStringLiteral("Nowhere*00:11:22:33:44:55"));
    QCOMPARE(unknown.antennaLevel, 3);
    QVERIFY(unknown.password.isEmpty());
    QVERIFY(!storage.isConnected(unknown.essid));
    // The name ends at the last asterisk, because a name may contain one itself: "a*b*00:11" gives
    // "a*b".
    QCOMPARE(WifiAPInfo::nameOf("a*b*00:11"), QStringLiteral("a*b"));
}

void TestWifiStorage::olderRecordsMoveTheirKeys()
{
    // Records as older versions wrote them, with the keys in plain text.
    QSettings *s = Vela::settings();
    // The old key sits in the third field here and in the seventh of the address record. Both
    // places have to be emptied, or one copy would stay readable.
    s->setValue("setting/wifi/Home*00:11:22:33:44:55/security", "on;WPA2;pass1234;;Managed");
    s->setValue("setting/wifi/Home*00:11:22:33:44:55/ip", "1;;;;;0;pass1234;Managed");
    s->setValue("setting/wifi/Old*00:11:22:33:44:66/security", "on;WEP;abcde;Managed");
    s->setValue("setting/wifi/connected", "Home*00:11:22:33:44:55;");
    QSettingWifiAPStorage storage;
    // Loading does the move: it takes the key out of the record, puts it in the key store and
    // writes the record back without it.
    const WifiAPInfo home = storage.load("Home*00:11:22:33:44:55");
    QCOMPARE(home.password, QStringLiteral("pass1234"));
    QCOMPARE(home.ie, QStringLiteral("WPA2"));
    // Comes from the 0 in the sixth field of the address record, against a default of true.
    QVERIFY(!home.autoConnect);
    QVERIFY(storage.isConnected(home.essid));
    const WifiAPInfo old = storage.load("Old*00:11:22:33:44:66");
    // The WEP form has its key in the third of four fields. The key is moved from there too,
    // although the other security fields are not read from this form.
    QCOMPARE(old.password, QStringLiteral("abcde"));
    QVERIFY(old.key.isEmpty());
    // Only the key is gone; the empty field remains, so the later fields keep their positions.
    QCOMPARE(s->value("setting/wifi/Home*00:11:22:33:44:55/security").toString(), QStringLiteral("on;WPA2;;;Managed"));
    QCOMPARE(s->value("setting/wifi/Home*00:11:22:33:44:55/ip").toString(), QStringLiteral("1;;;;;0;;Managed"));
    QCOMPARE(s->value("setting/wifi/Old*00:11:22:33:44:66/security").toString(), QStringLiteral("on;WEP;;Managed"));
    const QString text = settingsText();
    QVERIFY(!text.contains("pass1234"));
    QVERIFY(!text.contains("abcde"));
    // Loaded again: the keys come from the store.
    QCOMPARE(storage.load("Home*00:11:22:33:44:55").password, QStringLiteral("pass1234"));
}

void TestWifiStorage::storeIsPrivate()
{
    // With this mask a newly created file would normally be readable by everyone, so the 0600
    // checked below must come from the store itself and not from the mask.
    const mode_t before = ::umask(022);
    QVERIFY(QSettingWifiAPStorage::storeKey("Net*00:00:00:00:00:01", "first-key"));
    // The second write meets an existing file, so the permissions are checked after an update as
    // well. Tab and line break must not be mistaken for the store's own separators.
    QVERIFY(QSettingWifiAPStorage::storeKey("Net*00:00:00:00:00:02", "second\tkey\nwith breaks"));
    ::umask(before);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(QSettingWifiAPStorage::keyStorePath()).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QCOMPARE(QSettingWifiAPStorage::storedKey("Net*00:00:00:00:00:02"), QStringLiteral("second\tkey\nwith breaks"));
    QCOMPARE(QSettingWifiAPStorage::storedKey("Net*00:00:00:00:00:01"), QStringLiteral("first-key"));
    // An empty key removes it.
    QVERIFY(QSettingWifiAPStorage::storeKey("Net*00:00:00:00:00:01", QString()));
    QVERIFY(QSettingWifiAPStorage::storedKey("Net*00:00:00:00:00:01").isEmpty());
    // Removing one key must leave the other one unchanged.
    QCOMPARE(QSettingWifiAPStorage::storedKey("Net*00:00:00:00:00:02"), QStringLiteral("second\tkey\nwith breaks"));
}

// The search texts are the list names as the INI file spells them, with a backslash for each slash
// below the top group.
void TestWifiStorage::damagedFileLosesNoNetwork_data()
{
    QTest::addColumn<QString>("cutBefore");   // the settings file ends before this line...
    // Negative values are codes: -1 cuts right before the line found, -2 cuts inside its value.
    QTest::addColumn<int>("keep");            // ...with this many characters of the line before it
    QTest::newRow("cut in the middle of a record") << "wifi\\connected=" << 20;
    QTest::newRow("cut at the end of a record") << "wifi\\connected=" << -1;
    QTest::newRow("cut in a list") << "wifi\\normal=" << -2;
}

// Three networks remembered as the pages remember them; then the settings
// file loses its end, lists included. At the next start every network
// whose records or key survived is listed again, a hidden network that was
// joined also as hidden and joined, and no key is written anywhere but in
// the key store.
void TestWifiStorage::damagedFileLosesNoNetwork()
{
    QFETCH(QString, cutBefore);
    QFETCH(int, keep);
    const QString office = WifiAPInfo::identity("Office", "00:1A:2B:3C:4D:5E");
    const QString cafe = WifiAPInfo::identity("cafe", "00:11:22:33:44:55");
    const QString lab = WifiAPInfo::identity("Lab", "00:00:00:00:00:00");
    {
        // The scope ends the storage object before the settings are closed and the file is cut.
        QSettingWifiAPStorage storage;
        const auto record = [](const QString &identity, const char *key, const char *ie, const char *password) {
            WifiAPInfo r;
            r.essid = identity;
            r.key = key;
            r.ie = ie;
            r.mode = "Managed";
            r.password = password;
            return r;
        };
        // Joined from the list, tried from the list, joined as hidden.
        const WifiAPInfo joined = record(office, "on", "WPA2", "office-secret-1");
        // Joining saves the address record twice, first under the normal list and then under the
        // connected one, so the identity is in both.
        storage.saveIPInfo(joined, 0);
        storage.saveSecurity(joined, 0);
        storage.saveIPInfo(joined, 1);
        const WifiAPInfo tried = record(cafe, "off", "", "");
        storage.saveIPInfo(tried, 0);
        storage.saveSecurity(tried, 0);
        // Saved under all three lists, with the key, so that its return as hidden and joined can
        // be checked after the damage.
        const WifiAPInfo hidden = record(lab, "on", "WPA", "lab-secret-2");
        storage.saveIPInfo(hidden, 0);
        storage.saveIPInfo(hidden, 1);
        storage.saveSecurity(hidden, 2);
        // A connection attempt that was still open is left in the settings as well, as it would be
        // when the device stops in the middle of one.
        Vela::settings()->setValue("setting/wifi/connecting", office);
    }
    QString text = settingsText();
    int cut = text.indexOf(cutBefore);
    QVERIFY(cut > 0);
    // Finds the start of the line before the match and keeps 20 characters of it. With a match at
    // 500, position 499 is the line break before it; searching back from 498 finds the previous
    // break, say at 450, and the cut falls at 451 + 20 = 471.
    if (keep >= 0)
        cut = text.lastIndexOf('\n', cut - 2) + 1 + keep;
    else if (keep == -2)
        cut += cutBefore.size() + 12;
    text.truncate(cut);
    const QString file = Vela::settings()->fileName();
    // Deleting the object writes out what it still holds and has to come before the file is cut;
    // later it would put the lost lines back. The pointer is cleared so that the settings are
    // opened afresh from the damaged file.
    delete VelaHelper::instance()->settings;
    VelaHelper::instance()->settings = nullptr;
    {
        // The scope closes the file, so the shortened text is on disk before apInit() reads it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    QStringList seen;
    messages = &seen;
    qInstallMessageHandler(catchMessage);
    QSettingWifi::apInit();
    qInstallMessageHandler(nullptr);
    messages = nullptr;
    // Proves that the repair really ran. Without this, a cut that harmed nothing would let the
    // checks below pass.
    QVERIFY2(!seen.filter("the lists are rebuilt").isEmpty(), qPrintable(seen.join('\n')));

    const QStringList normal = QSettingWifiAPStorage::entries(0);
    // The open network has no key in the store, so it can only be found again through its records;
    // the other two have a key to be found by as well.
    for (const QString &identity : {office, cafe, lab})
        QVERIFY2(normal.contains(identity), qPrintable(identity + " in " + normal.join(' ')));
    QVERIFY(QSettingWifiAPStorage::entries(2).contains(lab));
    QSettingWifiAPStorage storage;
    QVERIFY(storage.isConnected(lab));
    QCOMPARE(storage.load(office).password, QStringLiteral("office-secret-1"));
    QCOMPARE(storage.load(lab).password, QStringLiteral("lab-secret-2"));
    QCOMPARE(storage.load(cafe).mode, QStringLiteral("Managed"));

    // A second start finds nothing to mend.
    QCOMPARE(QSettingWifiAPStorage::repairLists(), 0);
    const QString after = settingsText();
    QFile backup(file + ".bak");
    // A missing backup reads as empty and passes the check.
    const QByteArray kept = backup.open(QIODevice::ReadOnly) ? backup.readAll() : QByteArray();
    for (const char *key : {"office-secret-1", "lab-secret-2"}) {
        QVERIFY(!after.contains(key));
        QVERIFY(!kept.contains(key));
        for (const QString &m : qAsConst(seen))
            QVERIFY2(!m.contains(key), qPrintable(m));
    }
    // init() does not delete the backup, so it is removed here and cannot reach the next row.
    QFile::remove(file + ".bak");
}

// A record is rebuilt only if it is missing or incomplete and a key is stored. The "-" stands for
// no record, both before and after.
void TestWifiStorage::securityRebuiltFromScan_data()
{
    QTest::addColumn<QString>("record");    // the security record left, "-" none
    QTest::addColumn<QString>("key");       // the key stored
    QTest::addColumn<QString>("scanKey");   // the scan's security: key and ie
    QTest::addColumn<QString>("scanIe");
    QTest::addColumn<QString>("after");     // the record afterwards, "-" none
    const QString psk(64, QLatin1Char('a'));
    QTest::newRow("lost, key stored") << "-" << psk << "on" << "WPA2" << "on;WPA2;;;Managed";
    // The remains are too short to be a record, so the scan's security replaces them entirely.
    QTest::newRow("cut short, key stored") << "on;WP" << psk << "on" << "WPA" << "on;WPA;;;Managed";
    // A scan that reports a key but no ie means WEP, so the record is written in its four-field
    // form.
    QTest::newRow("lost, WEP key stored") << "-" << "abcde" << "on" << "" << "on;WEP;;Managed";
    // Without a stored key nothing is written, even though the scan knows the security.
    QTest::newRow("lost, no key") << "-" << "" << "on" << "WPA2" << "-";
    // A complete record wins over the scan: WPA and TKIP stay, although the scan reports WPA2.
    QTest::newRow("whole, kept") << "on;WPA;;TKIP;Managed" << psk << "on" << "WPA2" << "on;WPA;;TKIP;Managed";
    QTest::newRow("whole WEP form, kept") << "on;WEP;;Managed" << "abcde" << "on" << "" << "on;WEP;;Managed";
}

// A saved network whose security record a damaged settings file lost or
// cut, but whose key survived, gets the record back from the scan; the
// key stays in the key store alone.
void TestWifiStorage::securityRebuiltFromScan()
{
    QFETCH(QString, record);
    QFETCH(QString, key);
    QFETCH(QString, scanKey);
    QFETCH(QString, scanIe);
    QFETCH(QString, after);
    const QString id = WifiAPInfo::identity("Home", "00:1A:2B:3C:4D:5E");
    const QString recordKey = QSettingWifiAPStorage::keyFor(id, "security");
    // For "-" nothing is written; init() has already cleared the group, so the record is really
    // absent.
    if (record != QLatin1String("-"))
        Vela::settings()->setValue(recordKey, record);
    if (!key.isEmpty())
        QVERIFY(QSettingWifiAPStorage::storeKey(id, key));
    WifiAPInfo scanned;
    scanned.essid = id;
    scanned.key = scanKey;
    scanned.ie = scanIe;
    scanned.mode = "Managed";
    const bool rebuilt = QSettingWifiAPStorage::rebuildSecurity(scanned);
    // The default value turns an absent record into "-", so it can be compared with the column
    // directly.
    QCOMPARE(Vela::settings()->value(recordKey, QStringLiteral("-")).toString(), after);
    // The return value must be true exactly when the record changed; "-" staying "-" counts as not
    // rebuilt.
    QCOMPARE(rebuilt, after != record);
    if (!key.isEmpty()) {
        QCOMPARE(QSettingWifiAPStorage::storedKey(id), key);
        QVERIFY(!settingsText().contains(key));
    }
    // What the pages read back.
    if (after != QLatin1String("-") && after.count(';') == 4) {
        // Only records with four separators, the general form, get here, since key and ie are not
        // read back from the WEP form.
        const WifiAPInfo loaded = QSettingWifiAPStorage().load(id);
        QCOMPARE(loaded.key, after.section(';', 0, 0));
        QCOMPARE(loaded.ie, after.section(';', 1, 1));
        QCOMPARE(loaded.password, key);
    }
}

// Quotes, blanks, tabs and line breaks are ignored on either side of the asterisk. Upper and lower
// case differ, and so do addresses, even under the same name.
void TestWifiStorage::identityNormal_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("quotes and blanks") << "\"My Net\"*00:11" << "MyNet*00:11" << true;
    QTest::newRow("tab and line break") << "My\tNet\n*00:11\r" << "MyNet*00:11" << true;
    QTest::newRow("case matters") << "mynet*00:11" << "MyNet*00:11" << false;
    QTest::newRow("other address") << "MyNet*00:12" << "MyNet*00:11" << false;
}

void TestWifiStorage::identityNormal()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(velaWifiSameIdentity(a, b), same);
}

// These tests need an event-free core application only, so they run without a display.
QTEST_GUILESS_MAIN(TestWifiStorage)
#include "tst_wifistorage.moc"
