/*
 * Keeps saved networks in two places: the settings hold three lists of identities and, per
 * identity, a "security" and an "ip" record; a separate file beside the settings holds the keys.
 * Saving adds the identity to a list, puts the key in the key file and writes a record whose
 * password field is blank. Loading goes the other way and also moves a key still found in a record
 * into the key file. Nothing is cached here, so each lookup reads the settings or the key file
 * again. After damage, repairLists restores list entries from the records and keys, and
 * rebuildSecurity restores a security record from a scan.
 */
#include "services/wifi/qsettingwifiapstorage.h"
#include "device/vela.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The position is the kind number used by all list methods: 0 normal, 1 connected, 2 hidden.
// Reordering would make saved lists change their meaning.
const char *const listKeys[] = {"setting/wifi/normal", "setting/wifi/connected", "setting/wifi/hidden"};

// A kind outside 0 to 2 falls back to the normal list, so the array is never read out of bounds.
QString listKey(int kind)
{
    return QLatin1String(listKeys[kind >= 0 && kind <= 2 ? kind : 0]);
}

// Puts a backslash before each backslash and semicolon, so that splitFields can tell data from
// separators: the field a;b is stored as a\;b and comes back as one field.
QString escapeField(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(';'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Key store lines: identity, a tab, the key; "\", tab and line breaks escaped.
QString escapeLine(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

QString unescapeLine(const QString &text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text.at(++i);
            // Any other escaped character stands for itself, which also turns a doubled backslash
            // back into one. A lone backslash at the end of the text is kept as it is.
            c = n == QLatin1Char('t') ? QChar('\t') : n == QLatin1Char('n') ? QChar('\n') : n == QLatin1Char('r') ? QChar('\r') : n;
        }
        out += c;
    }
    return out;
}

} // namespace

QString QSettingWifiAPStorage::joinFields(const QStringList &fields)
{
    QStringList escaped;
    for (const QString &f : fields)
        escaped << escapeField(f);
    return escaped.join(QLatin1Char(';'));
}

// Undoes joinFields. The result is never empty: empty text gives one empty field, and a list
// ending in a semicolon, such as "a;b;", gives a, b and an empty third piece. List readers
// therefore drop empty pieces, while record readers compare the exact field count.
QStringList QSettingWifiAPStorage::splitFields(const QString &text)
{
    QStringList fields;
    QString cur;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            cur += text.at(++i);
        } else if (c == QLatin1Char(';')) {
            fields << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    fields << cur;
    return fields;
}

// Slashes would split the identity into nested settings groups, so they are encoded; the percent
// sign is encoded too, which keeps decoding unambiguous. The security record of a/b is at
// "setting/wifi/a%2Fb/security". Changes here must be matched in identityOfGroup.
QString QSettingWifiAPStorage::keyFor(const QString &identity, const char *record)
{
    QString encoded;
    for (const QChar c : identity) {
        if (c == QLatin1Char('%'))
            encoded += QLatin1String("%25");
        else if (c == QLatin1Char('/'))
            encoded += QLatin1String("%2F");
        else if (c == QLatin1Char('\\'))
            encoded += QLatin1String("%5C");
        else
            encoded += c;
    }
    return QStringLiteral("setting/wifi/") + encoded + QLatin1Char('/') + QLatin1String(record);
}

namespace {

// The identity of a group name made by keyFor.
QString identityOfGroup(const QString &group)
{
    // Decodes in one pass from left to right, so decoded text is not decoded again: "%252F" gives
    // "%" and then the plain "2F", which is the identity "%2F".
    QString identity;
    for (int i = 0; i < group.size(); ++i) {
        const QStringRef code = group.midRef(i, 3);
        if (code == QLatin1String("%25") || code == QLatin1String("%2F") || code == QLatin1String("%5C")) {
            identity += code == QLatin1String("%25") ? QLatin1Char('%') : code == QLatin1String("%2F") ? QLatin1Char('/') : QLatin1Char('\\');
            i += 2;
        } else {
            identity += group.at(i);
        }
    }
    return identity;
}

// An identity with this ending counts as a hidden network in repairLists.
const char handAdded[] = "*00:00:00:00:00:00";

// A security record's fields, its password field empty (keys live in the
// key store): the WEP form, or the general one.
QStringList securityFields(const WifiAPInfo &info)
{
    // The four-field form is chosen when the key flag is "on" and no ie is given. Both forms keep
    // the password at index 2, which load relies on.
    if (info.key == QLatin1String("on") && info.ie.isEmpty())
        return QStringList{QStringLiteral("on"), QStringLiteral("WEP"), QString(), info.mode};
    return QStringList{info.key, info.ie, QString(), info.encryption, info.mode};
}

} // namespace

// Puts networks that have a record or a key, but are missing from the normal list, back into the
// lists, and returns how many there were. The records and keys are only read, so a second run
// finds nothing more to do.
int QSettingWifiAPStorage::repairLists()
{
    QSettings *s = Vela::settings();
    // The networks the settings file and the key store know of.
    QStringList known;
    QStringList secured;   // those with a security record
    s->beginGroup(QStringLiteral("setting/wifi"));
    for (const QString &group : s->childGroups()) {
        s->beginGroup(group);
        // These are the record names directly below one identity's group. The inner group must be
        // closed before the next one is opened, or the groups would nest.
        const QStringList records = s->childKeys();
        s->endGroup();
        const QString identity = identityOfGroup(group);
        if (records.contains(QLatin1String("security")))
            secured << identity;
        if (records.contains(QLatin1String("ip")) || records.contains(QLatin1String("security")))
            known << identity;
    }
    s->endGroup();
    const QHash<QString, QString> keys = readKeys();
    // Hash order is arbitrary; sorting makes the order in which restored networks are appended
    // repeatable.
    QStringList stored = keys.keys();
    stored.sort();
    for (const QString &identity : qAsConst(stored)) {
        if (!known.contains(identity))
            known << identity;
    }

    // Every network tried once is in the first list: one that is not was
    // lost with it.
    QStringList normal = entries(0);
    // The normal list alone decides what is lost. An identity that is in it is not looked at
    // further, even if it is absent from the other two lists.
    QStringList lost;
    for (const QString &identity : qAsConst(known)) {
        if (!identity.isEmpty() && !normal.contains(identity))
            lost << identity;
    }
    if (lost.isEmpty())
        return 0;

    // Joined: the network joined last, and a hidden network with a security
    // record, which is written only once it has been joined.
    QStringList joinedLast;
    // Settings that are absent add empty strings here, which match nothing because empty
    // identities were kept out of the lost ones.
    for (const char *key : {"setting/wifi/connecting", "setting/wifi/currentAPName", "setting/wifi/firstAPName"})
        joinedLast << s->value(QLatin1String(key)).toString();
    QStringList connected = entries(1);
    QStringList hidden = entries(2);
    for (const QString &identity : qAsConst(lost)) {
        normal << identity;
        const bool hiddenJoined = identity.endsWith(QLatin1String(handAdded)) && secured.contains(identity);
        // A key is kept for a network once it was joined with it; joining
        // it again needs no typing.
        const bool keyed = !keys.value(identity).isEmpty();
        // An open network that was neither joined last nor hidden returns to the normal list only,
        // since nothing left proves that it was joined.
        if ((hiddenJoined || keyed || joinedLast.contains(identity)) && !connected.contains(identity))
            connected << identity;
        if (hiddenJoined && !hidden.contains(identity))
            hidden << identity;
    }
    setEntries(0, normal);
    setEntries(1, connected);
    setEntries(2, hidden);
    qWarning("QSettingWifiAPStorage: %d saved networks were missing from the lists of %s; the lists are rebuilt",
             int(lost.size()), qPrintable(s->fileName()));
    return int(lost.size());
}

// Accepts five fields starting with "on" or "off", or the four-field WEP form. A missing record
// splits into a single empty field and is refused.
bool QSettingWifiAPStorage::usableSecurity(const QString &record)
{
    const QStringList fields = splitFields(record);
    if (fields.size() == 5)
        return fields.at(0) == QLatin1String("on") || fields.at(0) == QLatin1String("off");
    return fields.size() == 4 && fields.at(0) == QLatin1String("on") && fields.at(1) == QLatin1String("WEP");
}

// Returns true only when a record was written. It needs an identity and a key flag in the scan, an
// existing record that is missing or unusable, and a stored key; without a stored key, as for an
// open network, nothing is rebuilt.
bool QSettingWifiAPStorage::rebuildSecurity(const WifiAPInfo &scanned)
{
    if (scanned.essid.isEmpty() || scanned.key.isEmpty())
        return false;
    QSettings *s = Vela::settings();
    const QString key = keyFor(scanned.essid, "security");
    if (usableSecurity(s->value(key).toString()) || storedKey(scanned.essid).isEmpty())
        return false;
    s->setValue(key, joinFields(securityFields(scanned)));
    qWarning("QSettingWifiAPStorage: the security record of a saved network was missing or damaged; "
             "it is written again from the scan");
    return true;
}

// Adds the identity at the end unless it is already listed, so existing entries keep their order.
void QSettingWifiAPStorage::addToList(const QString &identity, int kind)
{
    QSettings *s = Vela::settings();
    const QString text = s->value(listKey(kind)).toString();
    QStringList pieces = splitFields(text);
    pieces.removeAll(QString());
    if (pieces.contains(identity))
        return;
    // Appending to the raw text relies on it being empty or ending in a semicolon; setEntries and
    // this line both leave it so.
    s->setValue(listKey(kind), text + escapeField(identity) + QLatin1Char(';'));
}

// Writes eight fields in the order load reads them. The seventh, the old place of the password,
// stays empty to keep the later index of mode: DHCP with automatic joining and mode Managed gives
// "1;;;;;1;;Managed". An empty password in info removes the key stored for the network.
void QSettingWifiAPStorage::saveIPInfo(const WifiAPInfo &info, int kind)
{
    addToList(info.essid, kind);
    storeKey(info.essid, info.password);
    Vela::settings()->setValue(keyFor(info.essid, "ip"),
                               joinFields({flag(info.dhcp), info.ip, info.mask, info.router, info.dns,
                                           flag(info.autoConnect), QString(), info.mode}));
}

// Like saveIPInfo, this also updates the key store, so info must carry the password to be kept; an
// empty one deletes it.
void QSettingWifiAPStorage::saveSecurity(const WifiAPInfo &info, int kind)
{
    addToList(info.essid, kind);
    storeKey(info.essid, info.password);
    Vela::settings()->setValue(keyFor(info.essid, "security"), joinFields(securityFields(info)));
}

// Fills a record from both settings records and the key store. A record with an unexpected field
// count is skipped and its values keep their defaults, so an unknown identity still yields a
// record with its essid set. Loading can write: a key found in a record is blanked there and
// stored in the key file.
WifiAPInfo QSettingWifiAPStorage::load(const QString &identity)
{
    WifiAPInfo info;
    info.essid = identity;
    QSettings *s = Vela::settings();
    QString found;   // a key still written in a record

    const QString securityKey = keyFor(identity, "security");
    QStringList security = splitFields(s->value(securityKey).toString());
    if (security.size() == 5) {
        info.key = security.at(0);
        info.ie = security.at(1);
        info.encryption = security.at(3);
        info.mode = security.at(4);
    }
    // Index 2 is the password in the four-field and the five-field form alike, so one test serves
    // both.
    if ((security.size() == 5 || security.size() == 4) && !security.at(2).isEmpty()) {
        found = security.at(2);
        security[2].clear();
        s->setValue(securityKey, joinFields(security));
    }

    const QString ipKey = keyFor(identity, "ip");
    QStringList address = splitFields(s->value(ipKey).toString());
    if (address.size() == 8) {
        info.dhcp = address.at(0).toInt() != 0;
        info.ip = address.at(1);
        info.mask = address.at(2);
        info.router = address.at(3);
        info.dns = address.at(4);
        info.autoConnect = address.at(5).toInt() != 0;
        // Mode is in both records; this one is read later and wins.
        info.mode = address.at(7);
        // A key in the address record likewise replaces one found in the security record.
        if (!address.at(6).isEmpty()) {
            found = address.at(6);
            address[6].clear();
            s->setValue(ipKey, joinFields(address));
        }
    }
    // A key found in a record of the older form moves to the key store.
    if (!found.isEmpty())
        storeKey(identity, found);
    // Read back from the store, so the password comes from one place whether or not a key was just
    // moved.
    info.password = storedKey(identity);
    return info;
}

// Tells whether the network is in the saved connected list; the state of the radio link is not
// consulted.
bool QSettingWifiAPStorage::isConnected(const QString &identity)
{
    return entries(1).contains(identity);
}

// Replaces the whole list, ending every entry with a semicolon as addToList expects. Empty
// identities are left out.
void QSettingWifiAPStorage::setEntries(int kind, const QStringList &identities)
{
    QString text;
    for (const QString &identity : identities) {
        if (!identity.isEmpty())
            text += escapeField(identity) + QLatin1Char(';');
    }
    Vela::settings()->setValue(listKey(kind), text);
}

QStringList QSettingWifiAPStorage::entries(int kind)
{
    QStringList pieces = splitFields(Vela::settings()->value(listKey(kind)).toString());
    pieces.removeAll(QString());
    return pieces;
}

// Uses the folder and base name of the settings file with another suffix: app.conf gives app.keys,
// and my.app.conf gives my.app.keys.
QString QSettingWifiAPStorage::keyStorePath()
{
    const QFileInfo settings(Vela::settings()->fileName());
    return settings.absolutePath() + QLatin1Char('/') + settings.completeBaseName() + QStringLiteral(".keys");
}

// Returns an empty table when the file can't be opened. If an identity occurs twice, the later
// line wins.
QHash<QString, QString> QSettingWifiAPStorage::readKeys()
{
    QHash<QString, QString> keys;
    QFile f(keyStorePath());
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw);
        // The first raw tab is the separator, because tabs inside an identity or key are stored
        // escaped.
        const int tab = line.indexOf(QLatin1Char('\t'));
        // Skips lines without a tab, including the empty piece after the last line break, and
        // lines with an empty identity.
        if (tab <= 0)
            continue;
        keys.insert(unescapeLine(line.left(tab)), unescapeLine(line.mid(tab + 1)));
    }
    return keys;
}

// Replaces the whole store with the given table. The new content is completed in a temporary file
// first, so a failure on the way returns false and leaves the old store in place.
bool QSettingWifiAPStorage::writeKeys(const QHash<QString, QString> &keys)
{
    const QString path = keyStorePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray data;
    QStringList ids = keys.keys();
    // Sorted, so the same table always gives the same file.
    ids.sort();
    for (const QString &id : ids)
        data += (escapeLine(id) + QLatin1Char('\t') + escapeLine(keys.value(id)) + QLatin1Char('\n')).toUtf8();
    // A temporary file made for the owner only, renamed over the store.
    QByteArray tmpl = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    qint64 done = 0;
    bool ok = true;
    while (done < data.size()) {
        // A write may take only part of the data, so the loop goes on from the count done so far.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += n;
    }
    // The data must reach the disk before the rename; otherwise a power loss could leave the
    // store's name on an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmpl.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(tmpl.constData());
        return false;
    }
    return true;
}

QString QSettingWifiAPStorage::storedKey(const QString &identity)
{
    return readKeys().value(identity);
}

// Reads the table, changes one entry and writes it all back. An empty key removes the entry. True
// means that the store already matched or was written.
bool QSettingWifiAPStorage::storeKey(const QString &identity, const QString &key)
{
    QHash<QString, QString> keys = readKeys();
    // Nothing is written when the key is unchanged, or when an empty key is given for a network
    // that has none. This spares a file rewrite on each repeated save.
    if (keys.value(identity) == key && (keys.contains(identity) || key.isEmpty()))
        return true;
    if (key.isEmpty())
        keys.remove(identity);
    else
        keys.insert(identity, key);
    return writeKeys(keys);
}
