/*
 * Looks over raw document and picture bytes for input that could stall or overload MuPDF, without
 * rendering anything. The text checks work independently: one finds and another rewrites an empty
 * end tag that runs into the next tag, xpsPartLoops pulls geometry strings out of XPS markup and
 * has xpsGeometryLoops step through them, and markupDepth counts nested elements. For pictures the
 * order matters: readPictureHeader first fills a PictureHeader from the leading bytes, then
 * pictureTooLarge weighs it against the caller's limits. No results are kept between calls.
 */
#include "docview/mupdf/mupdfguard.h"

#include <QRegularExpression>
#include <QString>
#include <QVector>

#include <cstring>

namespace mkguard {

namespace {

const char kTrap[] = "</><";
// sizeof counts the closing NUL, so one is taken off: the comparison covers four bytes.
constexpr size_t kTrapLength = sizeof(kTrap) - 1;

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}

// Leaves out e and E, which isNumberChar accepts: they can continue a number but not begin one. So
// "1e5" is one number, while "e5" is the letter e followed by the number 5.
bool startsNumber(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
}

// The numbers a command takes; -1 for a close (it takes none and does not
// move on), 0 for a command MuPDF does not know (it moves on).
int argumentsOf(char command)
{
    switch (command) {
    case 'F':
    case 'H':
    case 'h':
    case 'V':
    case 'v':
        return 1;
    case 'M':
    case 'm':
    case 'L':
    case 'l':
        return 2;
    case 'S':
    case 's':
    case 'Q':
    case 'q':
        return 4;
    case 'C':
    case 'c':
        return 6;
    case 'A':
    case 'a':
        return 7;
    case 'Z':
    case 'z':
        return -1;
    default:
        return 0;
    }
}

} // namespace

bool hasEmptyEndTagBeforeTag(const char *data, size_t length)
{
    if (!data || length < kTrapLength)
        return false;
    const char *end = data + length;
    for (const char *p = data; p + kTrapLength <= end;) {
        const void *lt = std::memchr(p, '<', size_t(end - p));
        if (!lt)
            return false;
        p = static_cast<const char *>(lt);
        if (p + kTrapLength <= end && std::memcmp(p, kTrap, kTrapLength) == 0)
            return true;
        ++p;
    }
    return false;
}

QByteArray mendEmptyEndTags(QByteArray markup)
{
    return markup.replace(kTrap, "</> <");
}

// Replays how the commands use up tokens and returns true once a step uses none, since the same
// step would then repeat for ever. Only first characters are kept, because the values of the
// numbers have no effect on progress.
bool xpsGeometryLoops(const QByteArray &geometry)
{
    // The text cut as MuPDF cuts it: a letter alone, or a run of number
    // characters.
    QVector<char> tokens;   // each token's first character
    const char *s = geometry.constData();
    const char *end = s + geometry.size();
    while (s < end) {
        // Letters must be tested first: e and E also pass isNumberChar, and at the start of a
        // token they count as commands.
        if (isLetter(*s)) {
            tokens.append(*s++);
        } else if (isNumberChar(*s)) {
            tokens.append(*s);
            while (s < end && isNumberChar(*s))
                ++s;
        } else {
            ++s;
        }
    }
    const int n = tokens.size();
    // Zero means no command so far. argumentsOf gives 0 for it, so numbers ahead of the first
    // command are stepped over: in "5 M 0 0" the 5 is skipped and M then takes both zeros.
    char old = 0;
    int i = 0;
    while (i < n) {
        const int before = i;
        char command = tokens.at(i);
        // A number where a command is due repeats the previous command and is not used up here, as
        // it is that command's first argument. A letter is used up at once, so it always makes
        // progress.
        const bool repeated = startsNumber(command);
        if (repeated)
            command = old;
        else
            ++i;
        const int count = argumentsOf(command);
        if (count > 0) {
            // Arguments are taken all together or not at all, and whatever tokens come next count
            // as arguments, even letters. The last one needed is at i + count - 1, which must
            // still be inside the list.
            if (i + count - 1 < n)
                i += count;
        } else if (count == 0 && repeated) {
            ++i;   // a number after a command MuPDF does not know is passed over
        }
        // For "M 0 0 L 5", M takes two numbers and L is read with one number left, too few to
        // take. The 5 then repeats L, still lacks a partner, and i stays at 4, so the answer is
        // true. "Z 5" ends the same way, because a repeated close takes nothing.
        if (i == before)
            return true;
        old = command;
    }
    return false;
}

// True as soon as one attribute value would loop; values are judged separately, so no command
// carries over from one to the next.
bool xpsPartLoops(const QByteArray &xml)
{
    // Read as text, not as XML: MuPDF's parser takes markup that an XML
    // reader refuses. Each Data, Clip or Figures attribute value is taken
    // with its character references resolved.
    static const QRegularExpression attribute(
        QStringLiteral("\\b(?:Data|Clip|Figures)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    static const QRegularExpression reference(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z]+);"));
    const QString text = QString::fromLatin1(xml);
    QRegularExpressionMatchIterator it = attribute.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
        QString resolved;
        int from = 0;
        QRegularExpressionMatchIterator refs = reference.globalMatch(value);
        while (refs.hasNext()) {
            const QRegularExpressionMatch r = refs.next();
            resolved += value.mid(from, r.capturedStart() - from);
            const QString name = r.captured(1);
            uint code = 0;
            if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X")))
                code = name.mid(2).toUInt(nullptr, 16);
            else if (name.startsWith(QLatin1Char('#')))
                code = name.mid(1).toUInt();
            // ASCII codes become their character, so "&#77;" is read as the command M. Named
            // references, larger codes and numbers that overflow (toUInt gives 0) become a space,
            // which separates tokens and keeps the letters of the reference from being read as
            // commands.
            resolved += code > 0 && code < 128 ? QString(QChar(code)) : QStringLiteral(" ");
            from = r.capturedEnd();
        }
        resolved += value.mid(from);
        if (xpsGeometryLoops(resolved.toLatin1()))
            return true;
    }
    return false;
}

namespace {

bool isNameChar(char c)
{
    return c != '>' && c != '/' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f';
}

// The first occurrence of needle in [from, end), or end.
const char *findText(const char *from, const char *end, const char *needle)
{
    const size_t n = std::strlen(needle);
    for (const char *p = from; p + n <= end;) {
        const void *first = std::memchr(p, needle[0], size_t(end - p));
        if (!first)
            return end;
        p = static_cast<const char *>(first);
        if (p + n <= end && std::memcmp(p, needle, n) == 0)
            return p;
        ++p;
    }
    return end;
}

// The name as HTML compares it (ASCII letters in lower case).
QByteArray lowerName(const char *from, const char *to)
{
    QByteArray name(from, int(to - from));
    for (char &c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name;
}

// Expects a name already put through lowerName, as the comparison is exact.
bool isVoidElement(const QByteArray &name)
{
    static const char *const names[] = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link",
                                        "meta", "param", "source", "track", "wbr", "keygen", "basefont",
                                        "frame", "isindex", "command"};
    for (const char *n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

// Keeps a stack of open element names and returns its greatest height, capped at limit + 1, which
// means "deeper than limit". Reading stops once the limit is passed, so with a limit of zero or
// more the stack holds at most limit + 1 names.
int markupDepth(const char *data, size_t length, int limit)
{
    if (!data)
        return 0;
    const char *const end = data + length;
    QVector<QByteArray> open;
    int deepest = 0;
    for (const char *p = data; p < end && deepest <= limit;) {
        const void *lt = std::memchr(p, '<', size_t(end - p));
        if (!lt)
            break;
        p = static_cast<const char *>(lt) + 1;
        if (p >= end)
            break;
        if (*p == '!') {
            // p is left on the closing mark, not after it. That is enough, since the mark has no
            // '<' and the next search runs past it.
            if (end - p >= 3 && std::memcmp(p, "!--", 3) == 0)
                p = findText(p + 3, end, "-->");
            else if (end - p >= 8 && std::memcmp(p, "![CDATA[", 8) == 0)
                p = findText(p + 8, end, "]]>");
            else
                p = findText(p, end, ">");
            continue;
        }
        if (*p == '?') {
            p = findText(p, end, ">");
            continue;
        }
        const bool closing = *p == '/';
        if (closing)
            ++p;
        if (p >= end || !isLetter(*p))
            continue;   // text, not a tag
        const char *nameStart = p;
        while (p < end && isNameChar(*p))
            ++p;
        const QByteArray name = lowerName(nameStart, p);
        // To the tag's end; a quote starts a value only after "=".
        char last = 0;
        while (p < end && *p != '>') {
            // Quoted values are jumped whole, so the '>' in title="a>b" does not end the tag.
            // Clearing last afterwards keeps a slash inside the quotes, as in href="x/", from
            // looking like a self-closing tag.
            if ((*p == '"' || *p == '\'') && last == '=') {
                const char quote[2] = {*p, 0};
                p = findText(p + 1, end, quote);
                if (p < end)
                    ++p;
                last = 0;
                continue;
            }
            // Blanks do not change last, so a quote is still recognised in a = "x", and a slash
            // still counts in "<br / >".
            if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
                last = *p;
            ++p;
        }
        const bool selfClosing = last == '/';
        if (p < end)
            ++p;
        if (closing) {
            // Closes the nearest open element of that name and everything inside it: with div, p,
            // b open, "</p>" leaves only div. An end tag that matches nothing changes nothing.
            for (int i = open.size() - 1; i >= 0; --i) {
                if (open.at(i) == name) {
                    open.resize(i);
                    break;
                }
            }
            continue;
        }
        if (selfClosing || isVoidElement(name))
            continue;
        // A p or li directly inside its own kind ends the earlier one, so "<p>a<p>b" has depth 1.
        // With another element between them, as in "<p><b><p>", all three count.
        if ((name == "p" || name == "li") && !open.isEmpty() && open.last() == name)
            open.removeLast();
        open.append(name);
        deepest = qMax(deepest, int(open.size()));
        if (name == "script" || name == "style") {
            // Raw text up to the element's end tag.
            const char *close = findText(p, end, name == "script" ? "</script" : "</style");
            if (close == end)
                close = findText(p, end, name == "script" ? "</SCRIPT" : "</STYLE");
            // Skipping the raw text keeps a script's "a<b" from counting as a tag. p stops on the
            // end tag itself, so the main loop reads it and takes the element off the stack.
            p = close;
        }
    }
    return qMin(deepest, limit + 1);
}

namespace {

// These four readers check no bounds; callers must first make sure the bytes exist. The casts come
// before the shifts so that a high top byte is not shifted into the sign of an int.
uint32_t be16(const unsigned char *p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const unsigned char *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t le16(const unsigned char *p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t le32(const unsigned char *p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

// Walks the segments from just after the two-byte start mark to the first frame header. The loop
// condition guarantees that a marker and its length field can be read.
bool jpegHeader(const unsigned char *d, size_t n, PictureHeader *h)
{
    size_t at = 2;
    while (at + 4 <= n) {
        if (d[at] != 0xff) {
            ++at;   // stray bytes between segments: looked past, as decoders do
            continue;
        }
        const unsigned char marker = d[at + 1];
        if (marker == 0xff) {
            ++at;   // fill
            continue;
        }
        if (marker == 0x00) {
            at += 2;   // no marker: passed over as the decoder does
            continue;
        }
        // These markers stand alone with no length field, so reading one would take unrelated
        // bytes for a length.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            at += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda)
            return false;   // no frame header before the data
        const size_t length = be16(d + at + 2);
        // The range also holds three codes that are not frame headers, 0xc4, 0xc8 and 0xcc; they
        // are skipped by length like other segments.
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            // The fields used end at at + 9, and a length of 8 covers itself (2), precision (1),
            // height (2), width (2) and component count (1).
            if (at + 10 > n || length < 8)
                return false;
            h->height = be16(d + at + 5);
            h->width = be16(d + at + 7);
            h->components = d[at + 9];
            h->progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
            return true;
        }
        if (length < 2)
            return false;
        // The length counts its own two bytes but not the marker's: a length of 16 moves on by 18.
        at += 2 + length;
    }
    return false;
}

// The caller has checked that eight bytes are present, enough for the byte order mark and the
// directory offset at 4.
bool tiffHeader(const unsigned char *d, size_t n, PictureHeader *h)
{
    const bool little = d[0] == 'I';
    const auto u16 = [&](size_t at) { return little ? le16(d + at) : be16(d + at); };
    const auto u32 = [&](size_t at) { return little ? le32(d + at) : be32(d + at); };
    const size_t ifd = u32(4);
    if (ifd < 8 || ifd + 2 > n)
        return false;
    const size_t count = u16(ifd);
    for (size_t i = 0; i < count; ++i) {
        const size_t e = ifd + 2 + i * 12;
        if (e + 12 > n)
            break;
        const uint32_t tag = u16(e), type = u16(e + 2);
        uint32_t value = 0;
        // A 16-bit value fills the first two bytes of its field, so the type decides the read. A
        // big-endian 800 is stored as 03 20 00 00, which would read as 52428800 if taken as 32
        // bits.
        if (type == 3)
            value = u16(e + 8);
        else if (type == 4)
            value = u32(e + 8);
        else
            continue;
        if (tag == 256)
            h->width = value;
        else if (tag == 257)
            h->height = value;
    }
    // One nonzero side is enough for true, so the other may still be zero.
    return h->width > 0 || h->height > 0;
}

} // namespace

// Clears *h first, so nothing from an earlier picture remains; h must not be null. Each format is
// tried only when enough bytes exist for its fixed fields. Only the JPEG branch sets components
// and progressive.
bool readPictureHeader(const unsigned char *d, size_t n, PictureHeader *h)
{
    *h = PictureHeader();
    if (!d)
        return false;
    if (n >= 4 && d[0] == 0xff && d[1] == 0xd8)
        return jpegHeader(d, n, h);
    if (n >= 24 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(d + 12, "IHDR", 4) == 0) {
        h->width = be32(d + 16);
        h->height = be32(d + 20);
        return true;
    }
    if (n >= 10 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) {
        h->width = le16(d + 6);
        h->height = le16(d + 8);
        return true;
    }
    if (n >= 26 && d[0] == 'B' && d[1] == 'M') {
        const uint32_t size = le32(d + 14);
        if (size == 12) {
            h->width = le16(d + 18);
            h->height = le16(d + 20);
        } else {
            // Sides are signed here, and a negative height marks rows stored top down. The cast
            // makes 0xfffffda8 read as -600, and the sign is dropped below to give 600.
            h->width = int32_t(le32(d + 18));
            h->height = int32_t(le32(d + 22));
        }
        h->width = h->width < 0 ? -h->width : h->width;
        h->height = h->height < 0 ? -h->height : h->height;
        return true;
    }
    if (n >= 8 && ((d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) || (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42)))
        return tiffHeader(d, n, h);
    return false;
}

bool pictureTooLarge(const PictureHeader &h, int64_t maxPixels, int64_t maxBytes)
{
    if (h.width <= 0 || h.height <= 0)
        return false;
    // Sides below 2^32 each: the product fits.
    const int64_t pixels = h.width * h.height;
    if (pixels > maxPixels)
        return true;
    // A progressive JPEG needs its coefficients for the whole picture held at once, counted here
    // as two bytes per component and pixel: 4000 x 3000 with 3 components gives 72000000 bytes. A
    // component count of zero is treated as one.
    return h.progressive && pixels * qMax(1, h.components) * 2 > maxBytes;
}

} // namespace mkguard
