// Encoding detection of plain-text files: byte-order mark, strict UTF-8,
// then the Chinese byte statistics or ICU's character-set detector.
#include "docview/text/qtextdocview.h"
#include "device/vela.h"

#include <QSettings>
#include <QTextCodec>

#include <climits>
#include <cstring>

#include <unicode/ucsdet.h>

namespace {

QTextCodec *codec(const char *name)
{
    return QTextCodec::codecForName(name);
}

bool startsWith(const QByteArray &bytes, const char *prefix, int n)
{
    return bytes.size() >= n && memcmp(bytes.constData(), prefix, n) == 0;
}

// The language assumed for legacy text: the device language when it is a
// Chinese one, else the reader's text language.
QString textLanguage()
{
    QSettings *s = Vela::settings();
    const QString reader = s ? s->value(QStringLiteral("reader/text-language"), QStringLiteral("zh_TW")).toString()
                             : QStringLiteral("zh_TW");
    const QString device = s ? s->value(QStringLiteral("setting/language"), reader).toString() : reader;
    if (device == QLatin1String("zh_TW") || device == QLatin1String("zh_CN"))
        return device;
    return reader;
}

QTextCodec *icuDetect(const QByteArray &bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector *detector = ucsdet_open(&status);
    if (U_FAILURE(status) || !detector)
        return nullptr;
    QTextCodec *result = nullptr;
    ucsdet_setText(detector, bytes.constData(), bytes.size(), &status);
    const UCharsetMatch *match = U_SUCCESS(status) ? ucsdet_detect(detector, &status) : nullptr;
    if (match && U_SUCCESS(status)) {
        const char *name = ucsdet_getName(match, &status);
        if (name && U_SUCCESS(status))
            result = QTextCodec::codecForName(name);
    }
    ucsdet_close(detector);
    return result;
}

// The Unicode form a byte-order mark names, or null.
QTextCodec *codecForMark(const QByteArray &bytes)
{
    if (bytes.size() > 4) {
        if (startsWith(bytes, "\x00\x00\xFE\xFF", 4))
            return codec("UTF-32BE");
        if (startsWith(bytes, "\xFF\xFE\x00\x00", 4))
            return codec("UTF-32LE");
    }
    if (startsWith(bytes, "\xFE\xFF", 2))
        return codec("UTF-16BE");
    if (startsWith(bytes, "\xFF\xFE", 2))
        return codec("UTF-16LE");
    if (startsWith(bytes, "\xEF\xBB\xBF", 3))
        return codec("UTF-8");
    return nullptr;
}

} // namespace

QTextCodec *QTextDocView::codecForBytes(const QByteArray &bytes)
{
    if (QTextCodec *marked = codecForMark(bytes))
        return marked;
    if (isValidUtf8(bytes))
        return codec("UTF-8");
    if (QTextCodec *legacy = detectCodec(bytes))
        return legacy;
    return codec("UTF-8");
}

// The start of a longer file is judged as the whole would be, cut where no
// character or byte pair is split: after its last ASCII byte (which ends any
// UTF-8 sequence and any pair the statistics form), or, without one, before
// the last UTF-8 lead byte and after the last whole pair.
QTextCodec *QTextDocView::codecForStart(const QByteArray &start)
{
    if (QTextCodec *marked = codecForMark(start))
        return marked;
    const char *p = start.constData();
    int ascii = start.size();
    while (ascii > 0 && uchar(p[ascii - 1]) >= 0x80)
        --ascii;
    int utf8 = ascii;
    int pairs = ascii;
    if (ascii == 0) {
        utf8 = start.size();
        while (utf8 > 0 && (uchar(p[utf8 - 1]) & 0xC0) != 0xC0)
            --utf8;
        utf8 = utf8 > 0 ? utf8 - 1 : start.size();
        pairs = start.size() & ~1;
    }
    if (isValidUtf8(QByteArray::fromRawData(p, utf8)))
        return codec("UTF-8");
    if (QTextCodec *legacy = detectCodec(QByteArray::fromRawData(p, pairs)))
        return legacy;
    return codec("UTF-8");
}

bool QTextDocView::isValidUtf8(const QByteArray &bytes)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const unsigned char *end = p + bytes.size();
    while (p < end) {
        // Eight ASCII bytes at a time: text is mostly ASCII.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            if (word & Q_UINT64_C(0x8080808080808080))
                break;
            p += 8;
        }
        if (p >= end)
            break;
        const unsigned char c = *p++;
        if (c < 0x80)
            continue;
        int follow;
        if ((c & 0xE0) == 0xC0)
            follow = 1;
        else if ((c & 0xF0) == 0xE0)
            follow = 2;
        else if ((c & 0xF8) == 0xF0)
            follow = 3;
        else
            return false;
        if (end - p < follow)
            return false;
        for (int i = 0; i < follow; ++i) {
            if ((*p++ & 0xC0) != 0x80)
                return false;
        }
    }
    return true;
}

bool QTextDocView::scanUtf8(const QByteArray &bytes, int *length, bool *marks)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const unsigned char *end = p + bytes.size();
    qint64 units = 0;
    bool mark = false;
    while (p < end) {
        const unsigned char *run = p;
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            if (word & Q_UINT64_C(0x8080808080808080))
                break;
            p += 8;
        }
        units += p - run;
        if (p >= end)
            break;
        const unsigned char c = *p++;
        if (c < 0x80) {
            ++units;
            continue;
        }
        int follow;
        uint cp;
        uint lowest;
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
            cp = c & 0x1F;
            lowest = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            cp = c & 0x0F;
            lowest = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            cp = c & 0x07;
            lowest = 0x10000;
        } else {
            return false;
        }
        if (end - p < follow)
            return false;
        for (int i = 0; i < follow; ++i) {
            const unsigned char t = *p++;
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        units += cp >= 0x10000 ? 2 : 1;
        // As the scan of the decoded text: marks outside the Basic
        // Multilingual Plane are surrogate pairs there and do not count.
        if (!mark && cp >= 0x300 && cp < 0x10000 && QChar::category(cp) == QChar::Mark_NonSpacing)
            mark = true;
    }
    if (units > INT_MAX)
        return false;
    if (length)
        *length = int(units);
    if (marks)
        *marks = mark;
    return true;
}

QTextCodec *QTextDocView::detectCodec(const QByteArray &bytes)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qint64 total = bytes.size();
    qint64 ascii = 0;
    bool notGb = false, invalid = false, notBig5 = false;
    for (qint64 i = 0; i < total; ++i) {
        const unsigned char lead = p[i];
        if (lead <= 0x7F) {
            ++ascii;
            continue;
        }
        if (i + 1 >= total)
            return nullptr;   // a lone lead byte at the end
        const unsigned char trail = p[++i];
        const bool gbLead = (lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7);
        if (!(gbLead && trail >= 0xA1 && trail <= 0xFE))
            notGb = true;
        if (lead == 0x80 || lead == 0xFF || trail < 0x40 || trail == 0x7F || trail == 0xFF)
            invalid = true;
        const bool big5Trail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
        if (lead == 0x80 || lead == 0xFF || !big5Trail)
            notBig5 = true;
    }
    if (ascii * 100 >= total * 98)
        return nullptr;

    if (textLanguage() == QLatin1String("zh_TW")) {
        if (!notGb)
            return codec("GBK");
        if (!notBig5)
            return codec("Big5-HKSCS");
        // Pairs no double-byte encoding has (a Latin-1 letter before a
        // space, say): the text is neither Big5 nor GBK; the detector
        // names what it is.
        if (!invalid)
            return codec("GBK");
    }
    return icuDetect(bytes);
}
