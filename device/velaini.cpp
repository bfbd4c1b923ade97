// The program's INI files in the text form of Qt's INI format, read without
// letting a stored blob decide what is decoded or how much is allocated.
#include "device/velaini.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QVector>
#include <QtEndian>

#include <cstring>

namespace VelaIni {

namespace {

// A settings file is a few kilobytes; one this large is damaged, and only
// its beginning is read.
const qint64 largestFile = 64 * 1024 * 1024;

// The blanks that nextLine skips before a line. Line breaks are among them, so empty lines and
// both halves of a CR LF pair disappear there.
bool lineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes that can change what nextLine is doing; it steps over the others. The last branch of
// its loop takes whatever is left to be ';', so a byte added here needs a branch of its own.
bool lineSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

// The next logical line from pos: a line goes on past a line break inside
// quotes or after a backslash; a ';' outside quotes ends it, and a line
// that begins with ';' is a comment. equals: its first '=' outside quotes,
// or -1.
bool nextLine(const QByteArray &d, int &pos, int &start, int &length, int &equals)
{
    // pos is input and output: it is left on the byte that ended the line, and the next call
    // starts there. The result is false when nothing but blanks and comments remained, which ends
    // the loop in read.
    const int n = d.size();
    bool quoted = false;
    equals = -1;
    start = pos;
    while (start < n && lineSpace(d.at(start)))
        ++start;
    int i = start;
    while (i < n) {
        const char c = d.at(i++);
        if (!lineSpecial(c))
            continue;
        if (c == '=') {
            // equals is an index into d, not into the line. In "a=b=c" the first '=' counts, so
            // the value is "b=c".
            if (!quoted && equals < 0)
                equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            // Leading blanks are already skipped, so a break in first place can only follow a
            // comment that was just passed over; the line then starts after it.
            if (i == start + 1) {
                ++start;
            } else if (!quoted) {
                // The break is given back and does not count in length; the next call skips it as
                // a blank.
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < n) {
                // The byte after a backslash is taken without a look at its meaning, so an escaped
                // quote does not toggle quoted and an escaped line break does not end the line. A
                // two-byte line break counts as one.
                const char e = d.at(i++);
                if (i < n && ((e == '\n' && d.at(i) == '\r') || (e == '\r' && d.at(i) == '\n')))
                    ++i;
            }
        } else if (c == '"') {
            // A quote that is not closed lets the line run on over line breaks and ';' until
            // another quote or the end of the data.
            quoted = !quoted;
        } else {   // ';'
            if (i == start + 1) {
                while (i < n && d.at(i) != '\n' && d.at(i) != '\r')
                    ++i;
                // The comment is dropped by moving start to its line break. The same call goes on
                // with the next line, with quoted and equals still as they were set at the top.
                start = i;
            } else if (!quoted) {
                // pos stays on the ';', so the next call finds it in first place and skips the
                // rest of the line as a comment.
                --i;
                break;
            }
        }
    }
    pos = i;
    length = i - start;
    return length > 0;
}

// A key or section name: "\" stands for "/", "%XX" and "%UXXXX" for a
// character; other bytes are Latin-1.
void unescapeKey(const QByteArray &d, int from, int to, QString &out)
{
    // Appends to out without clearing it, so read can pass a key that already holds its section
    // prefix.
    int i = from;
    while (i < to) {
        const uchar c = uchar(d.at(i));
        if (c == '\\') {
            out += QLatin1Char('/');
            ++i;
            continue;
        }
        // A '%' in last place has nothing to decode and stands for itself; the test also keeps the
        // look at the next byte below inside the range.
        if (c != '%' || i == to - 1) {
            out += QLatin1Char(char(c));
            ++i;
            continue;
        }
        int digits = 2;
        int first = i + 1;
        if (d.at(first) == 'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        // "%41" gives 0x41, "A", and "%U0416" gives the single unit 0x0416. Digits that would run
        // past the end leave ok false, so bytes behind the name are not taken into it.
        const int code = first + digits <= to ? d.mid(first, digits).toInt(&ok, 16) : 0;
        if (!ok) {
            // A failed escape costs nothing: the '%' is kept and the bytes after it are read one
            // by one as ordinary ones.
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        out += QChar(ushort(code));
        i = first + digits;
    }
}

// Removes trailing blanks but leaves the first limit characters alone. unescapeValue sets limit
// behind the last escaped or quoted character, so a blank that was written on purpose stays.
void chopSpaces(QString &s, int limit)
{
    while (s.size() > limit && (s.endsWith(QLatin1Char(' ')) || s.endsWith(QLatin1Char('\t'))))
        s.chop(1);
}

// A value's text: C escapes, quoted parts, and a comma outside quotes
// making it a list. Runs of plain bytes are UTF-8.
bool unescapeValue(const QByteArray &d, int from, int to, QString &text, QStringList &list)
{
    // inQuotes tells whether the scan is between quotes now; quoted, whether the current item had
    // any, which turns off chopping for that item. chop is cleared when the value ends inside or
    // right at the end of certain escapes.
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    bool chop = true;
    int i = from;
    auto skipSpaces = [&] {
        while (i < to && (d.at(i) == ' ' || d.at(i) == '\t'))
            ++i;
    };
    skipSpaces();
    int chopLimit = text.size();
    while (i < to) {
        const char c = d.at(i);
        if (c == '\\') {
            ++i;
            if (i >= to) {
                chop = false;
                break;
            }
            const char e = d.at(i++);
            const char *simple = std::strchr("abfnrtv\"?'\\", e);
            // strchr also finds the terminating zero of its string, so a zero byte has to be ruled
            // out separately.
            if (e != '\0' && simple) {
                static const char meaning[] = "\a\b\f\n\r\t\v\"?'\\";
                text += QLatin1Char(meaning[simple - "abfnrtv\"?'\\"]);
            } else if (e == 'x' || (e >= '0' && e <= '7')) {
                const bool hex = e == 'x';
                if (hex && i >= to) {
                    chop = false;
                    break;
                }
                auto digit = [hex](char ch) -> int {
                    if (ch >= '0' && ch <= (hex ? '9' : '7'))
                        return ch - '0';
                    if (hex && ch >= 'a' && ch <= 'f')
                        return ch - 'a' + 10;
                    if (hex && ch >= 'A' && ch <= 'F')
                        return ch - 'A' + 10;
                    return -1;
                };
                // The range was checked above, so looking at the next byte is allowed here.
                if (hex && digit(d.at(i)) < 0) {
                    chopLimit = text.size();
                    continue;   // "\x" without digits stands for nothing
                }
                // An octal escape has its first digit in e already, a hexadecimal one has none
                // yet. "\101" runs 1, 8, 65 and "\x41" runs 0, 4, 65, both "A".
                uint code = hex ? 0 : uint(e - '0');
                while (i < to && digit(d.at(i)) >= 0)
                    code = (code << (hex ? 4 : 3)) + uint(digit(d.at(i++)));
                // The run of digits has no length limit; only the low 16 bits are kept, so
                // "\x10041" is "A" as well. This is why escapeText must escape a hex digit that
                // follows such an escape.
                text += QChar(ushort(code));
                if (i >= to) {
                    // This exit passes by the update of chopLimit below. Without clearing chop, a
                    // value ending in "\x20" would lose the very space that the escape stands for.
                    chop = false;
                    break;
                }
            } else if (e == '\n' || e == '\r') {
                // An escaped line break joins two lines and adds nothing to the text; the second
                // byte of a CR LF or LF CR pair goes with it.
                if (i < to && (d.at(i) == '\n' || d.at(i) == '\r') && d.at(i) != e)
                    ++i;
            }
            // any other escaped character stands for nothing
            chopLimit = text.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            // Blanks between a closing quote and the next comma or the end are not part of the
            // item, and since chopping is off for a quoted item they are skipped here.
            if (!inQuotes) {
                skipSpaces();
                chopLimit = text.size();
            }
        } else if (c == ',' && !inQuotes) {
            // For "a , b" the item is "a " at this point and loses its blank; for "\"a \", b" the
            // blank was quoted and stays.
            if (!quoted)
                chopSpaces(text, chopLimit);
            // The first comma turns the value into a list. Until then list is untouched, and
            // without a comma the whole value is left in text.
            if (!isList) {
                isList = true;
                list.clear();
            }
            list.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipSpaces();
            chopLimit = 0;
        } else {
            // Starting at i + 1 guarantees progress and takes a comma inside quotes as a plain
            // byte. The three stop bytes are ASCII, so they cannot split a UTF-8 sequence.
            int j = i + 1;
            while (j < to && d.at(j) != '\\' && d.at(j) != '"' && d.at(j) != ',')
                ++j;
            text += QString::fromUtf8(d.constData() + i, j - i);
            i = j;
        }
    }
    if (chop && !quoted)
        chopSpaces(text, chopLimit);
    // The last item has no comma behind it and is added here, so "a," gives two items, the second
    // one empty.
    if (isList)
        list.append(text);
    return isList;
}

// Needs four readable bytes at p, which need not be aligned; decodeBlob checks the sizes before
// each call.
quint32 be32(const char *p)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(p));
}

// A QVariant blob of the form Qt writes (type number, then the value),
// decoded only for the types the program stores and only when its sizes
// match the bytes given exactly.
bool decodeBlob(const QString &blob, QVariant *out)
{
    // The blob comes as text with one character per byte. A character above 0xFF cannot be a byte,
    // so such a text is refused whole.
    QByteArray a;
    a.reserve(blob.size());
    for (const QChar c : blob) {
        if (c.unicode() > 0xFF)
            return false;
        a += char(c.unicode());
    }
    if (a.size() < 4)
        return false;
    // p and n describe the value alone, behind the four-byte type number. The old stream version
    // used here puts no null flag between the two.
    const char *p = a.constData() + 4;
    const int n = a.size() - 4;
    switch (be32(a.constData())) {
    case QMetaType::Bool:
        if (n != 1)
            return false;
        *out = QVariant(*p != 0);
        return true;
    case QMetaType::Int:
        if (n != 4)
            return false;
        *out = QVariant(qint32(be32(p)));
        return true;
    case QMetaType::UInt:
        if (n != 4)
            return false;
        *out = QVariant(be32(p));
        return true;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        if (n != 8)
            return false;
        // The three types are eight bytes in big-endian order. For a double the bits are copied
        // unchanged, since converting the integer v would give a different number.
        const quint64 v = qFromBigEndian<quint64>(reinterpret_cast<const uchar *>(p));
        const quint32 type = be32(a.constData());
        if (type == QMetaType::LongLong) {
            *out = QVariant(qint64(v));
        } else if (type == QMetaType::ULongLong) {
            *out = QVariant(v);
        } else {
            double d;
            std::memcpy(&d, &v, sizeof d);
            *out = QVariant(d);
        }
        return true;
    }
    case QMetaType::QString: {
        if (n < 4)
            return false;
        const quint32 bytes = be32(p);
        // A length of all ones marks a null string and has no characters behind it.
        if (bytes == 0xFFFFFFFFu && n == 4) {
            *out = QVariant(QString());
            return true;
        }
        // The stored length has to agree with the bytes present before anything is allocated by
        // it. "Hi" has a length of 4 and n is 8: 4 equals 8 - 4, which makes two UTF-16 units.
        if (bytes % 2 != 0 || quint64(bytes) != quint64(n - 4))
            return false;
        QString s(int(bytes / 2), Qt::Uninitialized);
        for (int k = 0; k < s.size(); ++k)
            s[k] = QChar(qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(p + 4 + 2 * k)));
        *out = QVariant(s);
        return true;
    }
    default:
        return false;
    }
}

// "@Rect(1 2 3 4)" and its kind: the numbers between the brackets.
QStringList geometryArguments(const QString &s, int open)
{
    // open is the index of the "(" and s has to end with ")". For "@Rect(1 2 3 4)", 14 characters
    // with open 5, this takes 7 characters from index 6: "1 2 3 4".
    return s.mid(open + 1, s.size() - open - 2).split(QLatin1Char(' '));
}

QVariant listFromTexts(const QStringList &texts, bool *keptAsText)
{
    // One item with a single leading '@' is enough to send the whole list through valueFromText. A
    // doubled '@' is just an escaped one and leaves it a list of texts.
    bool decoded = false;
    for (const QString &t : texts) {
        if (t.startsWith(QLatin1Char('@')) && !t.startsWith(QLatin1String("@@")))
            decoded = true;
    }
    if (!decoded) {
        QStringList out = texts;
        for (QString &t : out) {
            if (t.startsWith(QLatin1String("@@")))
                t.remove(0, 1);
        }
        return out;
    }
    QVariantList out;
    out.reserve(texts.size());
    bool allText = true;
    for (const QString &t : texts) {
        // valueFromText sets the flag but does not clear it, so one item kept as text marks the
        // whole list.
        out.append(valueFromText(t, keptAsText));
        allText = allText && out.last().userType() == QMetaType::QString;
    }
    // Blobs kept as text leave a list of texts.
    if (allText) {
        QStringList strings;
        for (const QVariant &v : qAsConst(out))
            strings.append(v.toString());
        return strings;
    }
    return out;
}

// Tables for writing, as Qt's INI format escapes.
const char hexDigits[] = "0123456789ABCDEF";

void escapeKey(const QString &key, QByteArray &out)
{
    for (const QChar qc : key) {
        const uint c = qc.unicode();
        // A real backslash in a key falls to the "%XX" branch and becomes "%5C", so it cannot be
        // mistaken for the one that stands for "/".
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                   || c == '-' || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hexDigits[c / 16];
            out += hexDigits[c % 16];
        } else {
            out += "%U";
            // Four digits are written, leading zeros included, because unescapeKey reads exactly
            // four after "%U".
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hexDigits[(c >> shift) & 0xF];
        }
    }
}

void escapeText(const QString &s, QByteArray &out)
{
    // Blobs are written byte by byte; every other text is UTF-8.
    const bool utf8 = !s.startsWith(QLatin1String("@ByteArray(")) && !s.startsWith(QLatin1String("@Variant("));
    // out already holds the key or earlier list items. The quotes and the tests for blanks at the
    // end of this function concern the part from start on.
    const int start = out.size();
    bool needsQuotes = false;
    bool hexBefore = false;
    for (int i = 0; i < s.size(); ++i) {
        const uint c = s.at(i).unicode();
        // Unquoted, a ';' would end the line when it is read back and a ',' would start a new list
        // item.
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        // hexBefore stays set on this path, so a whole run of digits is escaped: U+0001 followed
        // by "AB" becomes "\x1\x41\x42".
        if (hexBefore && hexDigit) {
            // A digit right after "\x.." would be read as part of it.
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        hexBefore = false;
        switch (c) {
        case '\0':
            out += "\\0";
            hexBefore = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F || (c >= 0x7F && !utf8)) {
                out += "\\x" + QByteArray::number(c, 16);
                hexBefore = true;
            } else if (c >= 0x7F) {
                int len = 1;
                // Both halves of a surrogate pair are encoded together, as UTF-8 has no form for
                // one half alone; i then steps over the second half.
                if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
                    len = 2;
                out += s.mid(i, len).toUtf8();
                i += len - 1;
            } else {
                out += char(c);
            }
        }
    }
    // Blanks at either end would be dropped by unescapeValue, so they force quotes too. The size
    // test keeps an empty text from being indexed.
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

QString textOf(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        // Each byte becomes the character of the same number, which escapeText writes as one byte
        // or as "\x..", and toLatin1 in valueFromText turns back.
        const QByteArray a = v.toByteArray();
        return QLatin1String("@ByteArray(") + QLatin1String(a.constData(), a.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QKeySequence: {
        // Numbers and booleans are written as bare text, so their type is lost: an int 5 comes
        // back as the text "5" and the reader of the setting has to convert it.
        QString s = v.toString();
        if (s.contains(QChar::Null))
            return QLatin1String("@String(") + s + QLatin1Char(')');
        // Doubling the '@' keeps an ordinary text from being taken for a typed value: "@home" is
        // written as "@@home", and valueFromText removes one again.
        if (s.startsWith(QLatin1Char('@')))
            s.prepend(QLatin1Char('@'));
        return s;
    }
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize z = v.toSize();
        return QString::asprintf("@Size(%d %d)", z.width(), z.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default: {
        // A type the program does not store: written as Qt writes it, so
        // the file stays what Qt would make of it.
        QByteArray a;
        {
            // The stream sits in its own block so that it is gone before the bytes are used.
            QDataStream out(&a, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_4_0);
            out << v;
        }
        return QLatin1String("@Variant(") + QLatin1String(a.constData(), a.size()) + QLatin1Char(')');
    }
    }
}

// Guards damagedFiles, which readDevice fills and takeDamage empties; settings objects may be used
// on different threads. The set holds absolute paths.
QMutex damageMutex;
QSet<QString> damagedFiles;

bool readDevice(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray data = device.read(largestFile);
    // Bytes left after the limited read mean that the file was too large, and the last line read
    // may be incomplete.
    const bool cut = !device.atEnd();
    const ReadResult r = read(data, &map);
    const auto *file = qobject_cast<const QFile *>(&device);
    const QString name = file ? QFileInfo(file->fileName()).absoluteFilePath() : QString();
    if (cut)
        qWarning("VelaIni: %s is larger than %lld bytes; only its beginning is read", qPrintable(name), largestFile);
    if (r.formatError)
        qWarning("VelaIni: %s has lines that are neither a key, a section nor a comment", qPrintable(name));
    for (const QString &key : r.keptAsText)
        qWarning("VelaIni: %s: the value of \"%s\" is not of a type this program stores; kept as text",
                 qPrintable(name), qPrintable(key));
    // The mark stays until takeDamage asks for this path. A device that is not a file is entered
    // under an empty name.
    if (cut || r.damaged()) {
        QMutexLocker lock(&damageMutex);
        damagedFiles.insert(name);
    }
    // Whatever could be read is used: a damaged line costs that line only.
    return true;
}

bool writeDevice(QIODevice &device, const QSettings::SettingsMap &map)
{
    // The text is complete before the first byte goes out; a short write returns false, which
    // QSettings treats as a failed write.
    const QByteArray text = write(map);
    return device.write(text) == text.size();
}

} // namespace

QVariant valueFromText(const QString &s, bool *keptAsText)
{
    // A plain value ends here. Tags are recognised by a leading '@' and, apart from the doubled
    // one, a closing ")"; a text that fits no form is returned unchanged.
    if (!s.startsWith(QLatin1Char('@')))
        return s;
    if (s.endsWith(QLatin1Char(')'))) {
        // The numbers are the tag's length and that length plus the closing bracket:
        // "@ByteArray(ab)" has 14 characters, so 14 - 12 = 2 are taken from index 11.
        if (s.startsWith(QLatin1String("@ByteArray(")))
            return s.mid(11, s.size() - 12).toLatin1();
        if (s.startsWith(QLatin1String("@String(")))
            return s.mid(8, s.size() - 9);
        const bool variant = s.startsWith(QLatin1String("@Variant("));
        // Dates are not decoded at all, and a variant only if decodeBlob accepts it. Otherwise the
        // text is returned as it stands and the caller is told, if it passed a flag.
        if (variant || s.startsWith(QLatin1String("@DateTime("))) {
            QVariant v;
            if (variant && decodeBlob(s.mid(9, s.size() - 10), &v))
                return v;
            if (keptAsText)
                *keptAsText = true;
            return s;
        }
        if (s.startsWith(QLatin1String("@Rect("))) {
            const QStringList a = geometryArguments(s, 5);
            // With a wrong number of arguments the value falls through to the end and stays text,
            // without setting keptAsText. An argument that is not a number counts as 0.
            if (a.size() == 4)
                return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
        } else if (s.startsWith(QLatin1String("@Size("))) {
            const QStringList a = geometryArguments(s, 5);
            if (a.size() == 2)
                return QSize(a[0].toInt(), a[1].toInt());
        } else if (s.startsWith(QLatin1String("@Point("))) {
            const QStringList a = geometryArguments(s, 6);
            if (a.size() == 2)
                return QPoint(a[0].toInt(), a[1].toInt());
        } else if (s == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    if (s.startsWith(QLatin1String("@@")))
        return s.mid(1);
    return s;
}

ReadResult read(const QByteArray &data, QSettings::SettingsMap *map)
{
    ReadResult result;
    // A UTF-8 byte order mark is skipped, as it would otherwise become part of the first key or
    // hide a "[".
    int pos = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    int start = 0;
    int length = 0;
    int equals = -1;
    QString section;
    while (nextLine(data, pos, start, length, equals)) {
        const char first = data.at(start);
        if (first == '[') {
            const int close = data.indexOf(']', start);
            QByteArray name;
            // indexOf searches the rest of the data, so a bracket found in a later line does not
            // count. The line is then reported, but what follows the "[" is still used as the
            // section name.
            if (close < 0 || close >= start + length) {
                result.formatError = true;
                name = data.mid(start + 1, length - 1);
            } else {
                name = data.mid(start + 1, close - start - 1);
            }
            name = name.trimmed();
            section.clear();
            // Keys under [General] have no prefix, so section stays empty and the "/" is not
            // added.
            if (qstricmp(name.constData(), "general") == 0)
                continue;
            // The counterpart of the "%" that write puts before a section that is really called
            // general: "[%General]" gives the prefix "General/".
            if (qstricmp(name.constData(), "%general") == 0)
                section = QLatin1String(name.constData() + 1);
            else
                unescapeKey(name, 0, name.size(), section);
            section += QLatin1Char('/');
            continue;
        }
        if (equals < 0) {
            if (first != ';')
                result.formatError = true;
            continue;
        }
        int keyEnd = equals;
        // The blanks in "key = value" that stand before the '=' do not belong to the key; those
        // after it are skipped by unescapeValue.
        while (keyEnd > start && (data.at(keyEnd - 1) == ' ' || data.at(keyEnd - 1) == '\t'))
            --keyEnd;
        QString key = section;
        unescapeKey(data, start, keyEnd, key);
        QString text;
        QStringList list;
        bool keptAsText = false;
        // The call fills text and list before either branch runs, and its result says which of
        // them holds the value.
        const QVariant value = unescapeValue(data, equals + 1, start + length, text, list)
                                   ? listFromTexts(list, &keptAsText)
                                   : valueFromText(text, &keptAsText);
        if (keptAsText)
            result.keptAsText.append(key);
        // A key that occurs again replaces the earlier value, so the last one in the file wins.
        map->insert(key, value);
    }
    return result;
}

QByteArray write(const QSettings::SettingsMap &map)
{
    // Keys without a "/" (or that begin with one) go to [General]; the
    // others to the section named by their first part. The map is sorted,
    // so [General] comes first.
    QMap<QString, QVector<QSettings::SettingsMap::const_iterator>> sections;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const int slash = it.key().indexOf(QLatin1Char('/'));
        // "Net/Wifi/on" goes to section "Net" and is written there as "Wifi\on"; read joins them
        // to the same key. The stored iterators need map to stay unchanged, which its const
        // reference ensures here.
        sections[slash <= 0 ? QString() : it.key().left(slash)].append(it);
    }
    QByteArray out;
    bool firstSection = true;
    for (auto s = sections.constBegin(); s != sections.constEnd(); ++s) {
        QByteArray name;
        escapeKey(s.key(), name);
        if (name.isEmpty())
            name = "[General]";
        else if (qstricmp(name.constData(), "general") == 0)
            name = "[%" + name + "]";   // not the [General] of keys without a section
        else
            name = '[' + name + ']';
        if (!firstSection)
            out += '\n';
        firstSection = false;
        out += name + '\n';
        for (const auto &it : s.value()) {
            // For a named section the name and its "/" are cut off, as the heading already gives
            // them.
            escapeKey(s.key().isEmpty() ? it.key() : it.key().mid(s.key().size() + 1), out);
            out += '=';
            const QVariant &v = it.value();
            // A text list with one item is written without a comma and so comes back as a single
            // text, not as a list.
            if (v.userType() == QMetaType::QStringList
                || (v.userType() == QMetaType::QVariantList && v.toList().size() != 1)) {
                const QVariantList items = v.toList();
                // An empty list would leave an empty text behind the '='; written this way it
                // comes back as an invalid value, which converts to an empty list.
                if (items.isEmpty())
                    out += "@Invalid()";
                for (int k = 0; k < items.size(); ++k) {
                    if (k > 0)
                        out += ", ";
                    escapeText(textOf(items.at(k)), out);
                }
            } else {
                escapeText(textOf(v), out);
            }
            out += '\n';
        }
    }
    return out;
}

QSettings::Format format()
{
    // Each registration takes another of Qt's limited custom formats, so it is done once, on first
    // use, and the number is shared by later calls.
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("ini"), readDevice, writeDevice, Qt::CaseSensitive);
    return registered;
}

bool takeDamage(const QString &fileName)
{
    QMutexLocker lock(&damageMutex);
    // The path is made absolute as in readDevice, or the two would not match. Removing the entry
    // makes the answer true once per recorded damage; a second call returns false until the file
    // is read as damaged again.
    return damagedFiles.remove(QFileInfo(fileName).absoluteFilePath());
}

} // namespace VelaIni
