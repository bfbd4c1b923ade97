// The document-type table, MIME types by suffix, the library's name filters
// and the metadata date helpers.
#include "docview/qdocview.h"


namespace {

// Each suffix stands between bars so that a search for "|htm|" cannot match inside "html". The
// entry with kind 0 ends every loop over the table, so new types go before it and need a non-zero
// kind.
const DocType docTypes[] = {
    {QDocView::KitView, "|pdf|", "application/pdf"},
    {QDocView::KitView, "|psf|", "application/psf"},
    {QDocView::KitView, "|epub|", "application/epub+zip"},
    {QDocView::KitView, "|odt|", "application/vnd.oasis.opendocument.text"},
    {QDocView::KitView, "|dtb|", "application/x-dtbook+xml"},
    {QDocView::KitView, "|xhtml|xht|", "application/xhtml+xml"},
    {QDocView::WebView, "|html|htm|", "text/html"},
    {QDocView::KitView, "|opf|", "text/x-oeb1-document"},
    {QDocView::KitView, "|svg|svgz|", "image/svg+xml"},
    {QDocView::TextView, "|txt|", "text/plain"},
    {QDocView::OfficeView, "|doc|", "text/doc"},
    {QDocView::OfficeView, "|xls|", "text/xls"},
    {QDocView::OfficeView, "|ppt|", "text/ppt"},
    {QDocView::Fb2View, "|fb2|", "application/fb2+zip"},
    {0, nullptr, nullptr},
};

} // namespace

// Compares the whole MIME type, case included. The result points into the static table, so the
// caller must not free it; null means the type is unknown.
const DocType *QDocView::findDocType(const QString &mimeType)
{
    for (const DocType *t = docTypes; t->kind != 0; ++t) {
        if (mimeType == QLatin1String(t->mimeType))
            return t;
    }
    return nullptr;
}

bool QDocView::isSupported(const QString &mimeType)
{
    return findDocType(mimeType) != nullptr;
}

// Looks up the lower-cased suffix after the last dot: "Book.HTM" becomes "|htm|" and gives
// "text/html". Without a dot or a known suffix the URL's scheme is returned instead, so the result
// need not be a MIME type.
QString QDocView::mimeTypeForUrl(const QUrl &url)
{
    const QString path = url.path().toLower();
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return url.scheme();
    const QString key = QLatin1Char('|') + path.mid(dot + 1) + QLatin1Char('|');
    for (const DocType *t = docTypes; t->kind != 0; ++t) {
        if (QString::fromLatin1(t->suffixes).contains(key))
            return QString::fromLatin1(t->mimeType);
    }
    return url.scheme();
}

QStringList QDocView::nameFilters()
{
    QStringList filters;
    for (const DocType *t = docTypes; t->kind != 0; ++t) {
        // The outer bars would give empty parts, which are skipped: "|html|htm|" gives "*.html"
        // and "*.htm".
        const QStringList suffixes = QString::fromLatin1(t->suffixes).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (const QString &s : suffixes)
            filters << QStringLiteral("*.") + s;
    }
    return filters;
}

QString QDocView::formatDate(const QDateTime &dt)
{
    // The time is converted to UTC first, because the quoted Z is literal text and would be put
    // after a local time just the same.
    return dt.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss'Z'"));
}

namespace {

// Reads the date forms of document metadata: "yyyy[-]MM[-dd[( |T)hh[[:]mm[[:]ss
// (Z|(+|-)hh[[:]mm])]]]]". Each number has a fixed width.
class DateReader
{
public:
    // Keeps a reference, not a copy, so the text must outlive the reader.
    explicit DateReader(const QString &text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    // Steps over one separator if it is there and does nothing otherwise, which is what makes
    // separators optional. A null second character means there is no alternative.
    void skip(QChar a, QChar b = QChar())
    {
        if (!atEnd() && (m_text.at(m_pos) == a || (!b.isNull() && m_text.at(m_pos) == b)))
            ++m_pos;
    }
    // Fails without moving when fewer than width characters are left. On characters that are no
    // number it also fails, but has already moved past them, so the caller has to give up.
    bool number(int width, int *out)
    {
        if (m_pos + width > m_text.size())
            return false;
        bool ok = false;
        *out = m_text.mid(m_pos, width).toInt(&ok);
        m_pos += width;
        return ok;
    }
    // Has no bounds check: call it only after atEnd() has returned false.
    QChar take() { return m_text.at(m_pos++); }

private:
    const QString &m_text;
    int m_pos = 0;
};

// Gives a null QDateTime for values out of range, such as month 13 or hour 25, so parseDate() can
// pass them on unchecked.
QDateTime makeDateTime(int y, int mo, int d, int h, int mi, int s, Qt::TimeSpec spec)
{
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, spec);
}

} // namespace

// Reads from the year down to the seconds and may stop after any field from the month on; fields
// not given keep the lowest value, so "2024-05" is 1 May, 00:00. Without a zone the result is in
// local time, with one it is in UTC. Malformed text gives a null QDateTime.
QDateTime QDocView::parseDate(const QString &text)
{
    if (text.size() < 7)
        return QDateTime();
    DateReader r(text);
    int year = 0, month = 0, day = 1, hour = 0, minute = 0, second = 0;
    if (!r.number(4, &year))
        return QDateTime();
    r.skip(QLatin1Char('-'));
    if (!r.number(2, &month))
        return QDateTime();
    if (r.atEnd())
        return makeDateTime(year, month, 1, 0, 0, 0, Qt::LocalTime);
    r.skip(QLatin1Char('-'));
    if (!r.number(2, &day))
        return QDateTime();
    if (r.atEnd())
        return makeDateTime(year, month, day, 0, 0, 0, Qt::LocalTime);
    r.skip(QLatin1Char(' '), QLatin1Char('T'));
    if (!r.number(2, &hour))
        return QDateTime();
    if (r.atEnd())
        return makeDateTime(year, month, day, hour, 0, 0, Qt::LocalTime);
    r.skip(QLatin1Char(':'));
    if (!r.number(2, &minute))
        return QDateTime();
    if (r.atEnd())
        return makeDateTime(year, month, day, hour, minute, 0, Qt::LocalTime);
    r.skip(QLatin1Char(':'));
    if (!r.number(2, &second))
        return QDateTime();
    if (r.atEnd())
        return makeDateTime(year, month, day, hour, minute, second, Qt::LocalTime);

    const QChar zone = r.take();
    // The clock reading is first taken as UTC and then shifted by the zone offset. An impossible
    // date is returned as null before the offset is read.
    const QDateTime utc = makeDateTime(year, month, day, hour, minute, second, Qt::UTC);
    if (zone == QLatin1Char('Z') || !utc.isValid())
        return utc;
    // '+': the clock is ahead of UTC, so UTC is earlier; anything else: behind.
    const int sign = zone == QLatin1Char('+') ? 1 : -1;
    int zoneHours = 0, zoneMinutes = 0;
    if (!r.number(2, &zoneHours))
        return QDateTime();
    // The zone may consist of hours alone, as in "+02".
    if (r.atEnd())
        return utc.addSecs(-sign * zoneHours * 3600LL);
    r.skip(QLatin1Char(':'));
    if (!r.number(2, &zoneMinutes))
        return QDateTime();
    // "10:00:00+02:00" is shifted by -120 minutes to 08:00 UTC, and "10:00:00-05:30" by +330
    // minutes to 15:30 UTC. Text after the zone minutes is not looked at.
    return utc.addSecs(-sign * (zoneHours * 60LL + zoneMinutes) * 60LL);
}
