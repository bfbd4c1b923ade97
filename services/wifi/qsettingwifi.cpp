/*
 * Joins wireless networks, reads the address state and scans, mostly by running command-line tools
 * and reading their output. wifiConnect() restarts the radio, starts the join and arms a timer;
 * timerEvent() then checks the association, has one failed attempt repeated, gets an address and
 * reports through connectionOK() or connectionFail(). m_current, m_retryCount and m_status carry
 * the attempt between these steps. wifiScan() works separately, filling one array in the order
 * found and a second sorted by signal. Tools and waits block the calling thread.
 */
#include "services/wifi/qsettingwifi.h"
#include "device/vela.h"
#include "device/velaprocess.h"
#include "device/velaroot.h"
#include "device/velawireless.h"
#include "services/wifi/qsettingwifiapstorage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QTextCodec>
#include <QTimerEvent>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kPowerOn[] = "setting/wifi/power_on";
const char kConnecting[] = "setting/wifi/connecting";

const char iwconfig[] = "/usr/local/sbin/iwconfig";
const char wpaCli[] = "/usr/local/sbin/wpa_cli";
const int toolLimit = 30000;     // ms for the tools that must end

// radioOn() loads these in this order and radioOff() removes them in reverse, so a module goes
// before those loaded ahead of it.
const char *const modules[] = {
    "/usr/local/sbin/spi-dev.ko", "/usr/local/sbin/hspi-s3c2443.ko", "/usr/local/sbin/mt5921sta_spi.ko"
};

// Drops the result, so a failing tool does not stop the caller; a failed join shows later, when
// the association is checked.
void runTool(const char *program, const QStringList &arguments)
{
    VelaProcess::run(QString::fromLatin1(program), arguments, toolLimit);
}

void lowerScreenBlock()
{
    if (QSettingWifi::screenBlockLevelHook)
        QSettingWifi::screenBlockLevelHook(0);
}

// Tool output as it may be logged: the encryption key's value left out.
QString loggable(const QByteArray &output)
{
    // The label stays and the rest of its line goes: "Encryption key:1234-5678" is logged as
    // "Encryption key:(hidden)".
    static const QRegularExpression key(QStringLiteral("(Encryption key\\s*:)[^\\n]*"),
                                        QRegularExpression::CaseInsensitiveOption);
    return QString::fromLatin1(output).replace(key, QStringLiteral("\\1(hidden)"));
}

// The lines iwconfig prints for wlan0: its first line and the indented
// lines after it.
QByteArray wlanBlock(const QByteArray &output)
{
    QByteArray block;
    bool inside = false;
    for (const QByteArray &line : output.split('\n')) {
        // The blank or tab after the name keeps an interface such as "wlan01" out. An empty line
        // does not end the block.
        if (!line.isEmpty() && line.at(0) != ' ' && line.at(0) != '\t')
            inside = line.startsWith("wlan0 ") || line.startsWith("wlan0\t") || line == "wlan0";
        if (inside)
            block += line + '\n';
    }
    return block;
}

// Needs a real access point address in wlan0's block; output without one counts as not associated.
bool associated(const QByteArray &output)
{
    const QByteArray block = wlanBlock(output);
    if (block.isEmpty() || block.contains("Not-Associated") || block.contains("Disconnected"))
        return false;
    static const QRegularExpression ap(QStringLiteral("Access Point: ([0-9A-Fa-f]{2}(?::[0-9A-Fa-f]{2}){5})\\b"));
    const QRegularExpressionMatch m = ap.match(QString::fromLatin1(block));
    if (!m.hasMatch())
        return false;
    // Upper case lets the comparisons below match either spelling. All zeros and all FF belong to
    // no single access point, and the repeated 44 is refused in the same way.
    const QString address = m.captured(1).toUpper();
    return address != QLatin1String("00:00:00:00:00:00") && address != QLatin1String("FF:FF:FF:FF:FF:FF")
           && address != QLatin1String("44:44:44:44:44:44");
}

QString networkName(const WifiAPInfo &record)
{
    // The essid field holds an identity that parseCell() builds from name and address, so the
    // plain name has to be taken out of it.
    return WifiAPInfo::nameOf(record.essid);
}

// Writes a file readable by its owner only: a temporary file created 0600
// beside it, synced and renamed into place.
bool writePrivate(const QString &path, const QByteArray &data)
{
    // mkstemp() replaces the X characters in place, so pattern holds the real temporary name from
    // then on.
    QByteArray pattern = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const mode_t old = ::umask(077);
    const int fd = ::mkstemp(pattern.data());
    ::umask(old);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    qint64 done = 0;
    while (ok && done < data.size()) {
        // write() may take fewer bytes than asked, so the loop goes on from what is done; an
        // interrupted call is simply repeated.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    // Synced before the rename, so that the final name does not come to stand for contents that
    // have not reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // close() stands first in the expression so that it runs even after an earlier failure.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(pattern.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok)
        ::unlink(pattern.constData());
    return ok;
}

// A name's bytes carry no encoding, so the interface language decides: Big5 or GB2312 for the two
// Chinese settings, Latin-1 otherwise or when the codec is missing.
QString decodeName(const QByteArray &bytes)
{
    const QString language = Vela::settings() ? Vela::settings()->value(QStringLiteral("setting/language")).toString()
                                              : QString();
    QTextCodec *codec = nullptr;
    if (language == QLatin1String("zh_TW"))
        codec = QTextCodec::codecForName("Big5");
    else if (language == QLatin1String("zh_CN"))
        codec = QTextCodec::codecForName("GB2312");
    return codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
}

// Maps a signal text to 1 to 4 bars: "-67 dBm" gives 4, "-74 dBm" 3, "-81 dBm" 2 and "-82 dBm" 1.
// Text that is no number counts as 0 and so gives 4.
int bars(const QString &signal)
{
    QString text = signal;
    text.remove(QStringLiteral("dBm"));
    text.remove(QLatin1Char(' '));
    bool ok = false;
    int dbm = text.toInt(&ok);
    if (!ok)
        dbm = 0;
    if (dbm >= -67)
        return 4;
    if (dbm >= -74)
        return 3;
    if (dbm >= -81)
        return 2;
    return 1;
}

void clearRecord(WifiAPInfo *r)
{
    *r = WifiAPInfo();
    // Level 0 lies outside the 5 to 1 that sortByLevel() collects.
    r->antennaLevel = 0;
}

} // namespace

QSettingWifi::Hook QSettingWifi::radioOffListener = nullptr;
QSettingWifi::Hook QSettingWifi::radioOnListener = nullptr;
void (*QSettingWifi::screenBlockLevelHook)(int) = nullptr;
// Used for the waits between the tools. The default sleeps without running the event loop, so the
// caller is held up for the whole time.
void (*QSettingWifi::waitHook)(int) = &selectSleep;
// The first value is the time between starting a join and checking it, the second the limit for
// the iwconfig run of that check.
int QSettingWifi::checkDelayMs = 2000;
int QSettingWifi::checkLimitMs = 2000;

void selectSleep(int ms)
{
    // Splits the time for select(): 1500 ms become 1 s and 500000 microseconds.
    struct timeval left = { ms / 1000, (ms % 1000) * 1000 };
    // Linux counts the time left down, so an interrupted wait goes on.
    while (::select(0, nullptr, nullptr, nullptr, &left) < 0 && errno == EINTR) {}
}

// Accepts whatever address the interface reports; timerEvent() sorts out the loopback and all-zero
// ones afterwards.
bool hasWlanAddress()
{
    QString address, error;
    if (!VelaWireless::interfaceAddress("wlan0", &address, &error)) {
        std::fprintf(stderr, "ioctl: %s\n", qPrintable(error));
        return false;
    }
    std::printf("get ip successfully !!\n");
    std::printf("Current IP = %s\n", qPrintable(address));
    std::fflush(stdout);
    return true;
}

QSettingWifi::QSettingWifi()
{
    clearAps();
}

QSettingWifi::~QSettingWifi()
{
    m_timer.stop();
}

// ---------------------------------------------------------------- radio

void QSettingWifi::apInit()
{
    // Resets the stored connection state and tells the listener the radio is off, but runs no tool
    // that switches it.
    qDebug("wifiConnect apInit begin");
    if (radioOffListener)
        radioOffListener();
    // Before the reset below clears the names of the networks last joined.
    QSettingWifiAPStorage::repairLists();
    QSettings *s = Vela::settings();
    s->setValue(QStringLiteral("setting/wifi/wifion"), false);
    s->setValue(QLatin1String(kPowerOn), false);
    s->setValue(QLatin1String(kConnecting), QString());
    s->setValue(QStringLiteral("setting/wifi/haveConnectedToFirstAP"), false);
    s->setValue(QStringLiteral("setting/wifi/firstAPName"), QString());
    s->setValue(QStringLiteral("setting/wifi/WebViewExist"), false);
}

// Takes at least two seconds with the default wait: 500 ms after power and after each of the three
// modules. The result is 1 even if a tool fails.
int QSettingWifi::radioOn()
{
    Vela::settings()->setValue(QLatin1String(kPowerOn), true);
    qDebug("wifi radio on");
    runTool("/usr/local/sbin/s3c_wifi_cmd", { QStringLiteral("1") });
    waitHook(500);
    for (const char *module : modules) {
        runTool("insmod", { QString::fromLatin1(module) });
        waitHook(500);
    }
    if (radioOnListener)
        radioOnListener();
    return 1;
}

// Modules go first and power last, the reverse of radioOn(). The name of the network being joined
// is cleared too, as that attempt cannot go on.
int QSettingWifi::radioOff()
{
    QSettings *s = Vela::settings();
    s->setValue(QLatin1String(kPowerOn), false);
    s->setValue(QLatin1String(kConnecting), QString());
    qDebug("wifi radio off");
    for (int i = 2; i >= 0; --i)
        runTool("rmmod", { QString::fromLatin1(modules[i]) });
    runTool("/usr/local/sbin/s3c_wifi_cmd", { QStringLiteral("2") });
    if (radioOffListener)
        radioOffListener();
    return 1;
}

void QSettingWifi::dropAssociation()
{
    // Asking for a network name that is not expected to exist makes the card leave the one it is
    // on.
    runTool(iwconfig, { QStringLiteral("wlan0"), QStringLiteral("mode"), QStringLiteral("managed"),
                        QStringLiteral("essid"), QStringLiteral("ThisIsAFakeAP") });
}

// ---------------------------------------------------------------- keys

bool QSettingWifi::acceptableWpaKey(const QString &key)
{
    // 64 characters are one more than a passphrase may have, so such a key must be the raw key in
    // hex digits.
    if (key.size() == 64) {
        for (const QChar c : key) {
            if (!isxdigit(c.unicode()) || c.unicode() > 0x7f)
                return false;
        }
        return true;
    }
    // A passphrase: 8 to 63 bytes of UTF-8 without control characters, as
    // the supplicant's own tools take it.
    const QByteArray bytes = key.toUtf8();
    // Counted in bytes, not characters: four letters of two bytes each already reach the minimum
    // of 8.
    if (bytes.size() < 8 || bytes.size() > 63)
        return false;
    for (const char c : bytes) {
        if (uchar(c) < 0x20 || uchar(c) == 0x7f)
            return false;
    }
    return true;
}

// Returns the key as 64 hex digits, or an empty text when it is not acceptable. A key that already
// has 64 digits comes back in lower case, so the repeated attempt may pass a derived key through
// here again.
QString QSettingWifi::wpaPsk(const QByteArray &name, const QString &key)
{
    if (!acceptableWpaKey(key))
        return QString();
    if (key.size() == 64)
        return key.toLower();
    // The standard WPA derivation: PBKDF2 with SHA-1, 4096 rounds and the network name as salt,
    // giving 32 bytes. The name must be the exact bytes on the air, or the key will not match the
    // access point's.
    const QByteArray psk = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha1, key.toUtf8(), name, 4096, 32);
    return QString::fromLatin1(psk.toHex());
}

// Prefers the bytes seen in the scan, because a name decoded to text may not turn back into the
// same bytes; a record without them uses UTF-8.
QByteArray QSettingWifi::nameBytes(const WifiAPInfo &record)
{
    const QString name = networkName(record);
    if (!record.essidBytes.isEmpty())
        return record.essidBytes;
    return name.toUtf8();
}

bool QSettingWifi::isDottedQuad(const QString &text)
{
    static const QRegularExpression quad(QStringLiteral("^(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\."
                                                        "(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})$"));
    const QRegularExpressionMatch m = quad.match(text);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i) {
        if (m.captured(i).toInt() > 255)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- joining

int QSettingWifi::wifiConnect(WifiAPInfo &record)
{
    m_status = StatusOk;
    m_refused = false;

    // Static address values that are not plain IPv4 addresses end the
    // attempt at its check, before any program runs.
    const QStringList address = QSettingWifiAPStorage::splitFields(
        Vela::settings()->value(QSettingWifiAPStorage::keyFor(record.essid, "ip")).toString());
    // Field 0 is non-zero for DHCP; for a static setup fields 1 to 4 are address, mask, router and
    // name server. An entry with fewer than 6 fields is left for getIp() to refuse.
    if (address.size() >= 6 && address.at(0).toInt() == 0) {
        for (int i = 1; i <= 4; ++i) {
            if (!isDottedQuad(address.at(i)))
                m_refused = true;
        }
    }
    if (m_refused) {
        qWarning("wifiConnect: the network's static address values are not usable");
        m_current = record;
        m_status = StatusBadStatic;
        // A timer of 0 ms lets connectionFail() come from the event loop, after the caller has its
        // return value.
        m_timer.start(0, this);
        return 1;
    }

    qDebug("wifiConnect power Off****");
    radioOff();
    qDebug("wifiConnect power On****");
    radioOn();
    qDebug("End kill udhcpc****");
    // A DHCP client left from an earlier connection could otherwise still change wlan0's address.
    runTool("killall", { QStringLiteral("udhcpc") });
    qDebug("wifiConnect begin");
    // The two refusals below lower this level again before they return 0; a further early return
    // would have to do the same.
    if (screenBlockLevelHook)
        screenBlockLevelHook(3);
    m_current = record;
    qDebug("disconnect before establish connection");
    dropAssociation();
    // Ends a supplicant still running from an earlier join, so that it does not compete for wlan0.
    runTool(wpaCli, { QStringLiteral("terminate") });
    Vela::settings()->setValue(QLatin1String(kConnecting), QString());

    // A missing file gives 1 and does not stop the join; only a file that names another network
    // does.
    if (readConnectInfo(record) == 2) {
        qDebug("wifiConnect: the card's network file names another network");
        lowerScreenBlock();
        return 0;
    }
    // m_current was copied before readConnectInfo(), which may have put the card's key into
    // record.
    m_current.password = record.password;

    if (record.ie == QLatin1String("WPA") || record.ie == QLatin1String("WPA2")) {
        const QString psk = wpaPsk(nameBytes(record), record.password);
        if (psk.isEmpty()) {
            qDebug("wifiConnect: the key is not acceptable");
            lowerScreenBlock();
            return 0;
        }
        record.password = psk;
        // Kept in m_current as well, since wpaConnect() writes the key from there and a second
        // attempt starts from it.
        m_current.password = psk;
        wpaConnect(m_current);
    } else {
        qDebug("iwconfigCall begin");
        // Anything that is neither managed nor ad-hoc, an empty mode included, is joined as
        // managed.
        const QString mode = record.mode.contains(QLatin1String("Managed")) ? QStringLiteral("managed")
                             : record.mode.contains(QLatin1String("Ad-Hoc")) ? QStringLiteral("ad-hoc")
                                                                              : QStringLiteral("managed");
        // Passed as bytes, so a name in any encoding reaches iwconfig unchanged.
        QList<QByteArray> args = { "wlan0", "mode", mode.toLatin1(), "essid", nameBytes(record) };
        QString shown = QStringLiteral("iwconfig wlan0 mode %1 essid \"%2\"").arg(mode, networkName(record));
        if (record.key == QLatin1String("on")) {
            const QByteArray password = record.password.toUtf8();
            args << "key";
            // 5 or 13 characters are the lengths of a WEP key typed as text, which iwconfig takes
            // after "s:"; anything else goes on as typed and is read as hex digits.
            if (record.password.size() == 5 || record.password.size() == 13) {
                args << "s:" + password;
                qDebug("ASCII digits: %s key (hidden)", qPrintable(shown));
            } else {
                args << password;
                qDebug("HEX digits: %s key (hidden)", qPrintable(shown));
            }
            shown += QStringLiteral(" key (hidden)");
        }
        VelaProcess::runBytes(QString::fromLatin1(iwconfig), args, toolLimit);
        qDebug("%s", qPrintable(shown));
        qDebug("iwconfigCall end");
    }
    qDebug("wifi connect end");
    // Gives the card time to associate before the first check; timerEvent() takes over from here.
    m_timer.start(checkDelayMs, this);
    return 1;
}

QString QSettingWifi::supplicantConfigPath()
{
    return QDir(Vela::dataPath()).filePath(QStringLiteral("wpa-psk.conf"));
}

// Fills a template with this network's values, writes it and starts the supplicant in the
// background; 0 is success. record.password must already be the 64-digit key from wpaPsk().
// wifiConnect() ignores the result, as a failure shows up in the association check.
int QSettingWifi::wpaConnect(const WifiAPInfo &record)
{
    qDebug("wpaConnect begin");
    // parseCell() sets no encryption, so a record that has one is handled as a saved hidden
    // network.
    const QString templ = QDir(Vela::etcPath()).filePath(record.encryption.isEmpty() ? QStringLiteral("wpa-psk.conf")
                                                                                     : QStringLiteral("wpa-psk-hidden.conf"));
    qDebug("wpaConnect template: %s", qPrintable(templ));
    QFile in(templ);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return 1;
    const bool tkip = record.encryption == QLatin1String("TKIP");
    QByteArray config;
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // Only lines that begin in the first column are replaced; the rest are copied. The name is
        // written as unquoted hex, which the supplicant reads as raw bytes, so quotes in it need
        // no escaping: "Cafe" becomes ssid=43616665.
        if (line.startsWith("ssid"))
            line = "ssid=" + nameBytes(record).toHex();
        else if (line.startsWith("psk"))
            line = "psk=" + record.password.toLatin1();
        else if (line.startsWith("proto"))
            line = record.ie == QLatin1String("WPA") ? "proto=WPA" : "proto=RSN";
        else if (line.startsWith("pairwise"))
            line = tkip ? "pairwise=TKIP" : "pairwise=CCMP";
        else if (line.startsWith("group"))
            line = tkip ? "group=TKIP" : "group=CCMP";
        config += line + '\n';
    }
    const QString target = supplicantConfigPath();
    // Written privately because the file holds the network's key.
    if (!writePrivate(target, config)) {
        qWarning("wpaConnect: cannot write the supplicant configuration");
        return 1;
    }
    const VelaProcess::Result r = VelaProcess::run(QStringLiteral("/usr/local/sbin/wpa_supplicant"),
                                                   { QStringLiteral("-iwlan0"), QStringLiteral("-c") + target,
                                                     QStringLiteral("-B") },
                                                   toolLimit);
    qDebug("wpaConnect ret:%d", r.exitCode);
    return r.ok() ? 0 : 1;
}

// Reads lines such as "essid^Home" and "key^abcde". Returns 1 without a file, 2 when it names
// another network and 0 otherwise; record changes only in the last case.
int QSettingWifi::readConnectInfo(WifiAPInfo &record)
{
    QFile f(QDir(Vela::mmcPath()).filePath(QStringLiteral("connectInfo.txt")));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 1;
    const QString name = networkName(record);
    bool named = false;
    bool hasKey = false;
    // Held back until the whole file is read, as the key line may stand before the name line.
    QString key;
    while (!f.atEnd()) {
        QString line = QString::fromUtf8(f.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList pieces = line.split(QLatin1Char('^'));
        if (pieces.size() < 2)
            continue;
        if (pieces.at(0).startsWith(QLatin1String("essid"))) {
            if (pieces.at(1) != name)
                return 2;
            named = true;
        } else if (pieces.at(0).startsWith(QLatin1String("key"))) {
            key = pieces.at(1);
            hasKey = true;
        }
    }
    // A key applies only to the network the file names.
    if (named && hasKey)
        record.password = key;
    return 0;
}

// On a first failure this starts the second attempt itself and returns false with m_retryCount at
// 1; a second failure makes it 2, which timerEvent() takes as final.
bool QSettingWifi::checkAssociation()
{
    const VelaProcess::Result r = VelaProcess::run(QString::fromLatin1(iwconfig), QStringList(), checkLimitMs);
    bool ok = false;
    if (!r.started || !r.finished) {
        qDebug("qprocess operation timed out or if an error occurred = %s",
               r.started ? "timed out" : "not started");
    } else {
        qDebug("iwconfig output = %s", qPrintable(loggable(r.output)));
        ok = associated(r.output);
    }
    if (ok) {
        qDebug("wifi connection success!");
        m_status = StatusOk;
        return true;
    }
    // An unreadable check counts as a failed one: one more attempt, then
    // the failure.
    qDebug("Fail to establish connection");
    if (m_retryCount == 0) {
        wifiDisconnect(m_current);
        qDebug("retry connection processs...");
        // A copy, because wifiConnect() writes to its argument and assigns it to m_current.
        WifiAPInfo again = m_current;
        // When the second attempt is refused no timer is running, so the count is set to 1 here
        // and reaches 2 below; timerEvent() then reports the failure at once.
        if (wifiConnect(again) == 0) {
            // The second attempt was refused: end the attempt now.
            m_retryCount = 1;
        }
    }
    m_status = StatusNotAssociated;
    ++m_retryCount;
    return false;
}

void QSettingWifi::fail(const char *message)
{
    // Emitted before the disconnect, because wifiDisconnect() sets m_status back to StatusOk; a
    // listener that wants the reason must read it during the signal.
    emit connectionFail();
    m_retryCount = 0;
    qDebug("%s", message);
    wifiDisconnect(m_current);
}

void QSettingWifi::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // The timer would fire repeatedly. It is stopped before the check, because checkAssociation()
    // may arm it again for a second attempt and a later stop would cancel that.
    m_timer.stop();
    if (m_refused) {
        m_refused = false;
        m_status = StatusBadStatic;
        emit connectionFail();
        m_retryCount = 0;
        return;
    }
    if (!checkAssociation()) {
        // At 1 the second attempt is under way and its own timer will bring control back here.
        if (m_retryCount < 2)
            return;
        fail("can't establish wifi connection");
        return;
    }
    if (!getIp(m_current.essid)) {
        fail("can't get ip");
        return;
    }
    QString address;
    // getIp() may succeed with an address that is of no use, so the interface is asked once more.
    if (VelaWireless::interfaceAddress("wlan0", &address) && address != QLatin1String("127.0.0.1")
        && address != QLatin1String("0.0.0.0")) {
        qDebug("get ip success!");
        emit connectionOK();
        m_retryCount = 0;
        return;
    }
    fail("get a illegal ip");
}

// Gives wlan0 its address in the way stored for this network. An entry with fewer than 6 fields
// fails without a change to m_status.
bool QSettingWifi::getIp(const QString &identity)
{
    qDebug("get ip begin");
    const QStringList pieces = QSettingWifiAPStorage::splitFields(
        Vela::settings()->value(QSettingWifiAPStorage::keyFor(identity, "ip")).toString());
    if (pieces.size() < 6)
        return false;
    if (pieces.at(0).toInt() != 0) {
        qDebug("udhcp begin");
        VelaProcess::startDetached(QStringLiteral("/usr/local/sbin/udhcpc"),
                                   { QStringLiteral("-i"), QStringLiteral("wlan0") });
        // The DHCP client runs detached and reports nothing back, so the interface is polled, 20
        // times with a wait of 1000 ms before each look.
        for (int i = 1; i <= 20; ++i) {
            waitHook(1000);
            qDebug("The %dst times to check ip status", i);
            if (hasWlanAddress()) {
                m_status = StatusOk;
                return true;
            }
        }
        qDebug("Failed to get ip, killall udhcpc");
        // The client is ended with the attempt, or it could still set an address after the failure
        // is reported.
        runTool("killall", { QStringLiteral("udhcpc") });
        m_status = StatusNoDhcp;
        return false;
    }
    qDebug("static begin");
    const QString ip = pieces.at(1), mask = pieces.at(2), router = pieces.at(3), dns = pieces.at(4);
    // Checked again although wifiConnect() did so, because the settings are read anew here and may
    // have changed in between.
    if (!isDottedQuad(ip) || !isDottedQuad(mask) || !isDottedQuad(router) || !isDottedQuad(dns)) {
        m_status = StatusBadStatic;
        return false;
    }
    // The tools' results are not examined here; timerEvent() looks at the interface's address
    // afterwards.
    runTool("ifconfig", { QStringLiteral("wlan0"), ip, QStringLiteral("netmask"), mask });
    runTool("route", { QStringLiteral("del"), QStringLiteral("default"), QStringLiteral("gw"),
                       QStringLiteral("0.0.0.0"), QStringLiteral("dev"), QStringLiteral("wlan0") });
    runTool("route", { QStringLiteral("add"), QStringLiteral("default"), QStringLiteral("gw"), router,
                       QStringLiteral("dev"), QStringLiteral("wlan0") });
    // Written to a temporary file and put in place by commit(), so a failed write leaves the old
    // name server.
    QSaveFile resolv(VelaRoot::path(QStringLiteral("/etc/resolv.conf")));
    if (resolv.open(QIODevice::WriteOnly)) {
        resolv.write("nameserver " + dns.toLatin1() + '\n');
        if (!resolv.commit())
            qWarning("static address: cannot write /etc/resolv.conf");
    }
    return true;
}

// WPA networks are left by ending the supplicant, others by asking for the same made-up name as
// dropAssociation(). Also sets m_status to StatusOk, so a status must be set or read with that in
// mind.
int QSettingWifi::wifiDisconnect(const WifiAPInfo &record)
{
    m_status = StatusOk;
    qDebug("wifiDisconnect");
    VelaProcess::Result r;
    if (record.ie == QLatin1String("WPA") || record.ie == QLatin1String("WPA2")) {
        qDebug("close wpa_supplicant daemon...");
        r = VelaProcess::run(QString::fromLatin1(wpaCli), { QStringLiteral("terminate") }, toolLimit);
    } else {
        qDebug("disconnect wep...");
        r = VelaProcess::run(QString::fromLatin1(iwconfig),
                             { QStringLiteral("wlan0"), QStringLiteral("mode"), QStringLiteral("managed"),
                               QStringLiteral("essid"), QStringLiteral("ThisIsAFakeAP") },
                             toolLimit);
    }
    return r.exitCode;
}

// ---------------------------------------------------------------- address query

namespace {

const QString &dottedQuadPattern()
{
    static const QString quad = QStringLiteral("([0-9]{1,3}[.][0-9]{1,3}[.][0-9]{1,3}[.][0-9]{1,3})");
    return quad;
}

} // namespace

bool QSettingWifi::parseIfconfig(const QByteArray &output, QString *ip, QString *mask)
{
    const QString out = QString::fromLatin1(output);
    bool complete = true;
    QRegularExpressionMatch m = QRegularExpression(QStringLiteral("inet addr:") + dottedQuadPattern()).match(out);
    if (m.hasMatch()) {
        *ip = m.captured(1);
    } else {
        qWarning("queryIPStatus: error parsing 'inet addr' in '%s'", qPrintable(out));
        complete = false;
    }
    m = QRegularExpression(QStringLiteral("Mask:") + dottedQuadPattern()).match(out);
    if (m.hasMatch()) {
        *mask = m.captured(1);
    } else {
        qWarning("queryIPStatus: error parsing 'Mask' in '%s'", qPrintable(out));
        complete = false;
    }
    return complete;
}

QString QSettingWifi::parseRoute(const QByteArray &output)
{
    const QRegularExpression pattern(dottedQuadPattern());
    for (const QByteArray &raw : output.split('\n')) {
        const QString line = QString::fromLatin1(raw);
        qDebug("route output = %s", qPrintable(line));
        if (!line.startsWith(QLatin1String("0.0.0.0")))
            continue;
        const QRegularExpressionMatch m = pattern.match(line.mid(7));
        if (m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

// Collects addresses in file order wherever they stand in the text, without looking for the
// "nameserver" word.
QStringList QSettingWifi::parseResolv(const QByteArray &text)
{
    QStringList dns;
    QRegularExpressionMatchIterator it = QRegularExpression(dottedQuadPattern()).globalMatch(QString::fromLatin1(text));
    while (it.hasNext())
        dns << it.next().captured(1);
    return dns;
}

// The three parts are independent, so one that fails does not hold back the others. When a command
// fails, ip, mask or gateway keep the caller's value, while dns is emptied in either case.
void QSettingWifi::queryIPStatus(QString &ip, QString &mask, QString &gateway, QStringList &dns)
{
    qDebug("QSettingWifi::queryIPStatus");
    qDebug("parse the ifconfig command");
    VelaProcess::Result r = VelaProcess::run(QStringLiteral("/sbin/ifconfig"), { QStringLiteral("wlan0") }, toolLimit);
    if (!r.started) {
        qWarning("queryIPStatus: error starting 'ifconfig'");
    } else if (!r.finished) {
        qWarning("queryIPStatus: ifconfig exited with error");
    } else {
        qDebug("ifconfig output = %s", qPrintable(QString::fromLatin1(r.output)));
        parseIfconfig(r.output, &ip, &mask);
    }

    qDebug("2. parse the route -n command");
    r = VelaProcess::run(QStringLiteral("/sbin/route"), { QStringLiteral("-n") }, toolLimit);
    if (!r.started) {
        qWarning("queryIPStatus: error starting 'route -n'");
    } else if (!r.finished) {
        qWarning("queryIPStatus: route exited with error");
    } else {
        gateway = parseRoute(r.output);
        if (gateway.isEmpty())
            qWarning("queryIPStatus: error parsing 'route -n'");
    }

    qDebug("3. parse the DNSes");
    dns.clear();
    QFile resolv(VelaRoot::path(QStringLiteral("/etc/resolv.conf")));
    if (resolv.exists() && resolv.open(QIODevice::ReadOnly)) {
        const QByteArray text = resolv.readAll();
        qDebug("dns output = %s", qPrintable(QString::fromLatin1(text)));
        dns = parseResolv(text);
    } else {
        qWarning("queryIPStatus: error opening file /etc/resolv.conf");
    }
}

// ---------------------------------------------------------------- scan

void QSettingWifi::clearAps()
{
    for (int i = 0; i < MaxAps; ++i) {
        clearRecord(&m_scanned[i]);
        clearRecord(&m_sorted[i]);
    }
}

// Reads the sorted list. An index outside the array gives a default record, and one past the
// networks found gives a cleared record.
WifiAPInfo QSettingWifi::apAt(int i) const
{
    if (i < 0 || i >= MaxAps)
        return WifiAPInfo();
    if (i >= m_apCount) {
        WifiAPInfo cleared;
        clearRecord(&cleared);
        return cleared;
    }
    return m_sorted[i];
}

void QSettingWifi::wifiScan()
{
    qDebug("wifiScan begin");
    m_apCount = 0;
    clearAps();

    QVector<WifiScanCell> cells;
    WifiScan::scan("wlan0", &cells);
    const QString text = WifiScan::tagged(cells);
    for (const QString &piece : text.split(QStringLiteral("[MAC]"), Qt::SkipEmptyParts))
        qDebug("* \"%s\"", qPrintable(piece));

    // Saved hidden networks come first.
    QSettingWifiAPStorage storage;
    // List 2 holds the saved hidden networks, whose names a scan does not show.
    const QStringList hidden = QSettingWifiAPStorage::entries(2);
    int h = 0;
    for (const QString &entry : hidden) {
        if (h >= MaxAps)
            break;
        const WifiAPInfo saved = storage.load(entry);
        WifiAPInfo &slot = m_scanned[h];
        slot.essid = entry;
        slot.key = saved.key;
        slot.ie = saved.ie;
        slot.encryption = saved.encryption;
        // One above the 4 that bars() can give, so these sort ahead of the scanned networks.
        slot.antennaLevel = 5;
        ++h;
    }

    // When the scan finds nothing m_apCount stays 0, so the saved hidden networks are not offered
    // either.
    if (!cells.isEmpty()) {
        m_seenNames.clear();
        m_apCount = qMin<int>(MaxAps, h);
        int j = h;
        for (const WifiScanCell &cell : cells) {
            if (j >= MaxAps)
                break;
            // j moves on only for an accepted cell, so a rejected one leaves its slot for the
            // next.
            if (parseCell(cell, &m_scanned[j]) == 1)
                ++j;
        }
        m_apCount = j;
        // A saved network whose security record a damaged settings file
        // lost gets it back from what the air says of it.
        for (int i = h; i < m_apCount; ++i)
            QSettingWifiAPStorage::rebuildSecurity(m_scanned[i]);
    }
    sortByLevel();
    qDebug("wifiScan end");
}

// Returns 1 and fills record, or returns -1 and leaves it untouched. Cells without mode, name or
// quality are skipped.
int QSettingWifi::parseCell(const WifiScanCell &cell, WifiAPInfo *record)
{
    if (!cell.hasMode || !cell.hasName || !cell.hasQuality)
        return -1;
    const QString name = decodeName(cell.name);
    if (cell.name.isEmpty() || name.isEmpty())
        return -1;
    // A hidden network already has its slot from the saved list, so it is not entered twice.
    for (const QString &entry : QSettingWifiAPStorage::entries(2)) {
        if (WifiAPInfo::nameOf(entry) == name)
            return -1;
    }
    // Access points that share a name appear once, with the address and signal of the first cell
    // in scan order.
    if (m_seenNames.contains(name))
        return -1;
    m_seenNames << name;

    WifiAPInfo r;
    r.essid = WifiAPInfo::identity(name, QString::fromLatin1(cell.address));
    r.essidBytes = cell.name;
    r.mode = WifiScan::modeName(cell.mode);
    r.dbm = QString::fromLatin1(cell.signal);
    r.antennaLevel = bars(r.dbm);
    // WPA2 is tested first, so a network that offers both is joined as WPA2. Without either, ie is
    // not set and wifiConnect() takes the iwconfig path.
    if (cell.wpa2) {
        r.key = QStringLiteral("on");
        r.ie = QStringLiteral("WPA2");
    } else if (cell.wpa) {
        r.key = QStringLiteral("on");
        r.ie = QStringLiteral("WPA");
    } else {
        r.key = cell.hasKey && cell.keyOn ? QStringLiteral("on") : QStringLiteral("off");
    }
    *record = r;
    return 1;
}

// Copies the records level by level, keeping scan order within a level: levels 2, 4, 5, 4 come out
// as 5, 4, 4, 2 with the earlier 4 first.
void QSettingWifi::sortByLevel()
{
    int next = 0;
    for (int level = 5; level >= 1; --level) {
        for (int i = 0; i < m_apCount; ++i) {
            if (m_scanned[i].antennaLevel == level && next < MaxAps)
                m_sorted[next++] = m_scanned[i];
        }
    }
}
