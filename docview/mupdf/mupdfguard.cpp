#include "docview/mupdf/mupdfguard.h"

#include <QRegularExpression>
#include <QString>
#include <QVector>

#include <cstring>

namespace mkguard {

namespace {

const char kTrap[] = "</><";
constexpr size_t kTrapLength = sizeof(kTrap) - 1;

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}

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

bool xpsGeometryLoops(const QByteArray &geometry)
{
    // The text cut as MuPDF cuts it: a letter alone, or a run of number
    // characters.
    QVector<char> tokens;   // each token's first character
    const char *s = geometry.constData();
    const char *end = s + geometry.size();
    while (s < end) {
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
    char old = 0;
    int i = 0;
    while (i < n) {
        const int before = i;
        char command = tokens.at(i);
        const bool repeated = startsNumber(command);
        if (repeated)
            command = old;
        else
            ++i;
        const int count = argumentsOf(command);
        if (count > 0) {
            if (i + count - 1 < n)
                i += count;
        } else if (count == 0 && repeated) {
            ++i;   // a number after a command MuPDF does not know is passed over
        }
        if (i == before)
            return true;
        old = command;
    }
    return false;
}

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
            resolved += code > 0 && code < 128 ? QString(QChar(code)) : QStringLiteral(" ");
            from = r.capturedEnd();
        }
        resolved += value.mid(from);
        if (xpsGeometryLoops(resolved.toLatin1()))
            return true;
    }
    return false;
}

} // namespace mkguard
