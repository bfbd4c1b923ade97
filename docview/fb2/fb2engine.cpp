// The FB2 document engine over the MuPDF core.
#include "docview/fb2/fb2engine.h"

#include <QBuffer>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdlib>

namespace {

// Character pages kept for drawing, words and positions.
constexpr int CharPagesKept = 8;

bool isBlank(int c)
{
    return c <= 0x20 || c == 0xa0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200b);
}

bool isCjkChar(int c)
{
    return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xac00 && c <= 0xd7af) || (c >= 0xf900 && c <= 0xfaff)
        || (c >= 0xff00 && c <= 0xffef) || (c >= 0x20000 && c <= 0x2fa1f);
}

bool startsWithZip(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArrayLiteral("PK\x03\x04"));
}

// Text of the current element and its children, white space collapsed.
QString elementText(QXmlStreamReader &xml)
{
    return xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
}

// A title's paragraphs joined by spaces.
QString titleText(QXmlStreamReader &xml)
{
    QStringList parts;
    while (xml.readNextStartElement()) {
        const QString part = elementText(xml);
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

void readAuthor(QXmlStreamReader &xml, Fb2Description &d)
{
    QString first, middle, last, nick;
    while (xml.readNextStartElement()) {
        const QStringRef name = xml.name();
        if (name == QLatin1String("first-name"))
            first = elementText(xml);
        else if (name == QLatin1String("middle-name"))
            middle = elementText(xml);
        else if (name == QLatin1String("last-name"))
            last = elementText(xml);
        else if (name == QLatin1String("nickname"))
            nick = elementText(xml);
        else
            xml.skipCurrentElement();
    }
    QStringList parts;
    for (const QString &p : {first, middle, last}) {
        if (!p.isEmpty())
            parts << p;
    }
    const QString author = parts.isEmpty() ? nick : parts.join(QLatin1Char(' '));
    if (!author.isEmpty())
        d.authors << author;
}

void readAnnotation(QXmlStreamReader &xml, Fb2Description &d)
{
    QStringList lines;
    while (xml.readNextStartElement()) {
        const QString line = elementText(xml);
        if (!line.isEmpty())
            lines << line;
    }
    d.annotation = lines.join(QLatin1Char('\n'));
}

void readTitleInfo(QXmlStreamReader &xml, Fb2Description &d)
{
    while (xml.readNextStartElement()) {
        const QStringRef name = xml.name();
        if (name == QLatin1String("book-title"))
            d.title = elementText(xml);
        else if (name == QLatin1String("author"))
            readAuthor(xml, d);
        else if (name == QLatin1String("annotation"))
            readAnnotation(xml, d);
        else if (name == QLatin1String("lang"))
            d.language = elementText(xml);
        else if (name == QLatin1String("date"))
            d.date = elementText(xml);
        else if (name == QLatin1String("genre")) {
            const QString genre = elementText(xml);
            if (d.genre.isEmpty())
                d.genre = genre;
        } else {
            xml.skipCurrentElement();
        }
    }
}

void readPublishInfo(QXmlStreamReader &xml, Fb2Description &d)
{
    while (xml.readNextStartElement()) {
        const QStringRef name = xml.name();
        if (name == QLatin1String("publisher"))
            d.publisher = elementText(xml);
        else if (name == QLatin1String("isbn"))
            d.isbn = elementText(xml);
        else
            xml.skipCurrentElement();
    }
}

} // namespace

const QVector<int> &Fb2Engine::fontSizes()
{
    static const QVector<int> sizes = {12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34};
    return sizes;
}

Fb2Engine::Fb2Engine()
    : m_core(fb2core_new())
{
}

Fb2Engine::~Fb2Engine()
{
    fb2core_free(m_core);
}

bool Fb2Engine::readBook(const QString &path, QByteArray *xml)
{
    QFile file(path);
    if (file.size() > MaxFileSize || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize || file.error() != QFileDevice::NoError)
        return false;
    if (!startsWithZip(bytes)) {
        *xml = bytes;
        return true;
    }
    char *book = nullptr;
    size_t length = 0;
    if (fb2core_unzip_book(bytes.constData(), size_t(bytes.size()), size_t(MaxFileSize), &book, &length) != 0)
        return false;
    *xml = QByteArray(book, int(length));
    fb2core_free_bytes(book);
    return true;
}

Fb2Description Fb2Engine::readDescription(QIODevice *device)
{
    Fb2Description d;
    QXmlStreamReader xml(device);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            // Books have no use for entities; a document that declares any
            // is not read, so nothing is ever expanded.
            if (!xml.entityDeclarations().isEmpty())
                return Fb2Description();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() != QLatin1String("FictionBook"))
            return Fb2Description();
        d.valid = true;
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("description"))
                break;  // the description comes first; the body is not read
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("title-info"))
                    readTitleInfo(xml, d);
                else if (xml.name() == QLatin1String("publish-info"))
                    readPublishInfo(xml, d);
                else
                    xml.skipCurrentElement();
            }
            break;
        }
        break;
    }
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError && !d.valid)
        return Fb2Description();
    return d;
}

Fb2Description Fb2Engine::readDescription(const QByteArray &xml)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    return readDescription(&buffer);
}

Fb2Description Fb2Engine::readDescriptionFromFile(const QString &path)
{
    QFile file(path);
    if (file.size() > MaxFileSize || !file.open(QIODevice::ReadOnly))
        return Fb2Description();
    if (file.peek(4) == QByteArrayLiteral("PK\x03\x04")) {
        file.close();
        QByteArray xml;
        if (!readBook(path, &xml))
            return Fb2Description();
        return readDescription(xml);
    }
    return readDescription(&file);
}

bool Fb2Engine::loadDocument(const QString &path)
{
    m_loaded = false;
    invalidateLayout();
    if (!m_core)
        return false;
    QByteArray xml;
    if (!readBook(path, &xml))
        return false;
    m_description = readDescription(xml);
    if (!m_description.valid)
        return false;
    const QByteArray css = m_css.toUtf8();
    if (fb2core_open(m_core, xml.constData(), size_t(xml.size()), css.isEmpty() ? nullptr : css.constData()) != 0)
        return false;
    m_loaded = true;
    m_xml = xml;
    m_headings.clear();
    m_headingsRead = false;
    m_currentPage = 0;
    m_keepPosition.clear();
    return true;
}

void Fb2Engine::invalidateLayout()
{
    m_laidOut = false;
    m_chars.clear();
    m_entries.clear();
    m_entriesRead = false;
}

void Fb2Engine::resize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    if (m_laidOut)
        m_keepPosition = currentPosition();
    m_width = width;
    m_height = height;
    invalidateLayout();
}

void Fb2Engine::setFontSize(int px)
{
    if (px == m_fontSize)
        return;
    if (m_laidOut)
        m_keepPosition = currentPosition();
    m_fontSize = px;
    invalidateLayout();
}

int Fb2Engine::zoomFont(int delta)
{
    // The nearest step at or beyond current size + delta, in the direction
    // of delta; the ends of the table bound it.
    const QVector<int> &sizes = fontSizes();
    const int target = m_fontSize + delta;
    int size = m_fontSize;
    if (delta > 0) {
        size = sizes.last();
        for (int s : sizes) {
            if (s >= target) {
                size = s;
                break;
            }
        }
    } else if (delta < 0) {
        size = sizes.first();
        for (int s : sizes) {
            if (s <= target)
                size = s;
        }
    }
    setFontSize(size);
    return m_fontSize;
}

bool Fb2Engine::ensureLayout()
{
    if (!m_loaded || m_width < 1 || m_height < 1 || m_fontSize < 1)
        return false;
    if (m_laidOut)
        return true;
    if (fb2core_layout(m_core, m_width, m_height, m_fontSize) != 0)
        return false;
    m_laidOut = true;
    m_layoutWidth = m_width;
    m_layoutHeight = m_height;
    m_layoutFont = m_fontSize;
    m_pageCount = fb2core_page_count(m_core);
    m_currentPage = qBound(0, m_currentPage, qMax(0, m_pageCount - 1));
    if (!m_keepPosition.isEmpty()) {
        const QString keep = m_keepPosition;
        m_keepPosition.clear();
        const int page = pageForPosition(keep);
        if (page >= 0)
            m_currentPage = page;
    }
    return true;
}

int Fb2Engine::pageCount()
{
    return ensureLayout() ? m_pageCount : 0;
}

int Fb2Engine::currentPage()
{
    ensureLayout();
    return m_currentPage;
}

int Fb2Engine::fullHeight()
{
    return ensureLayout() ? m_pageCount * m_layoutHeight : 0;
}

int Fb2Engine::pageTop(int page)
{
    return ensureLayout() ? qBound(0, page, m_pageCount) * m_layoutHeight : 0;
}

int Fb2Engine::pageHeight()
{
    return ensureLayout() ? m_layoutHeight : 0;
}

bool Fb2Engine::doCommand(int command, int param)
{
    if (!ensureLayout() || m_pageCount < 1)
        return false;
    int page = m_currentPage;
    switch (command) {
    case CmdPageBack:
        page -= param;
        break;
    case CmdPageForward:
        page += param;
        break;
    case CmdGoToPage:
        page = param;
        break;
    default:
        return false;
    }
    m_currentPage = qBound(0, page, m_pageCount - 1);
    return true;
}

QImage Fb2Engine::pageImage()
{
    if (!ensureLayout() || m_pageCount < 1)
        return QImage();
    int w = 0, h = 0, stride = 0;
    const unsigned char *pixels = fb2core_render(m_core, m_currentPage, &w, &h, &stride);
    if (!pixels)
        return QImage();
    return QImage(pixels, w, h, stride, QImage::Format_RGB32);
}

const Fb2Engine::PageChars &Fb2Engine::chars(int page)
{
    auto it = m_chars.find(page);
    if (it != m_chars.end())
        return *it;
    if (m_chars.size() >= CharPagesKept) {
        // Keep the current page; drop the one farthest from it.
        int far = -1;
        for (auto i = m_chars.constBegin(); i != m_chars.constEnd(); ++i) {
            if (far < 0 || std::abs(i.key() - m_currentPage) > std::abs(far - m_currentPage))
                far = i.key();
        }
        m_chars.remove(far);
    }
    PageChars pc;
    Fb2Char *array = nullptr;
    const int n = ensureLayout() ? fb2core_page_chars(m_core, page, &array) : -1;
    if (n > 0) {
        pc.chars.resize(n);
        std::copy(array, array + n, pc.chars.begin());
        for (const Fb2Char &c : pc.chars) {
            if (!isBlank(c.c))
                ++pc.counted;
        }
    }
    fb2core_free_chars(array);
    return *m_chars.insert(page, pc);
}

// Non-blank characters of a page at or below y.
int Fb2Engine::countedFrom(int page, float y)
{
    int n = 0;
    for (const Fb2Char &c : chars(page).chars) {
        if (!isBlank(c.c) && (c.y0 + c.y1) / 2 >= y - 0.5f)
            ++n;
    }
    return n;
}

// The titles of the book's bodies and sections in document order, with
// the section depth (0 for a top-level section).
QVector<Fb2Engine::Heading> Fb2Engine::readHeadings(const QByteArray &xml)
{
    QVector<Heading> list;
    QXmlStreamReader reader(xml);
    int depth = -1;         // section depth; -1 inside a body, outside sections
    bool inBody = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringRef name = reader.name();
            if (name == QLatin1String("body")) {
                inBody = true;
                depth = -1;
            } else if (inBody && name == QLatin1String("section")) {
                ++depth;
            } else if (inBody && name == QLatin1String("title")) {
                Heading h;
                h.title = titleText(reader);
                h.depth = qMax(depth, 0);
                h.bodyTitle = depth < 0;
                list << h;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringRef name = reader.name();
            if (name == QLatin1String("body"))
                inBody = false;
            else if (inBody && name == QLatin1String("section"))
                --depth;
        }
    }
    return list;
}

QVector<Fb2TocEntry> &Fb2Engine::entries()
{
    if (m_entriesRead || !ensureLayout())
        return m_entries;
    m_entriesRead = true;
    if (!m_headingsRead) {
        m_headings = readHeadings(m_xml);
        m_headingsRead = true;
        m_xml.clear();
    }
    // Where the engine placed its headings, in document order.
    struct Placed { QString title; int page; float y; };
    QVector<Placed> placed;
    Fb2OutlineEntry *list = nullptr;
    const int n = fb2core_outline(m_core, &list);
    for (int i = 0; i < n; ++i)
        placed << Placed{QString::fromUtf8(list[i].title).simplified(), qBound(0, list[i].page, qMax(0, m_pageCount - 1)), list[i].y};
    fb2core_free_outline(list, qMax(n, 0));

    // Each title of the book takes the next placed heading of the same
    // text; one the engine did not place stays with the page before.
    int next = 0;
    int page = 0;
    float y = 0;
    for (const Heading &h : qAsConst(m_headings)) {
        for (int k = next; k < placed.size() && k < next + 8; ++k) {
            if (placed[k].title == h.title) {
                page = placed[k].page;
                y = placed[k].y;
                next = k + 1;
                break;
            }
        }
        if (h.bodyTitle || h.title.isEmpty())
            continue;
        Fb2TocEntry e;
        e.title = h.title;
        e.page = page;
        e.y = y;
        e.depth = h.depth;
        e.position = QStringLiteral("s=%1,c=0").arg(m_entries.size());
        m_entries << e;
    }
    return m_entries;
}

QVector<Fb2TocEntry> Fb2Engine::tableOfContents()
{
    return entries();
}

QString Fb2Engine::currentPosition()
{
    if (!m_laidOut && !m_keepPosition.isEmpty())
        return m_keepPosition;
    return pagePosition(currentPage());
}

QString Fb2Engine::pagePosition(int page)
{
    if (!ensureLayout() || m_pageCount < 1)
        return QString();
    page = qBound(0, page, m_pageCount - 1);
    const QVector<Fb2TocEntry> &list = entries();
    const int onPage = chars(page).counted;
    // The last entry that begins at or before the start of the page.
    int entry = -1;
    for (int i = 0; i < list.size(); ++i) {
        const Fb2TocEntry &e = list[i];
        if (e.page > page)
            break;
        if (e.page < page || countedFrom(page, e.y) == onPage)
            entry = i;
    }
    int count = 0;
    int from = 0;
    if (entry >= 0) {
        const Fb2TocEntry &e = list[entry];
        if (e.page < page)
            count = countedFrom(e.page, e.y);
        from = e.page + 1;
    }
    for (int p = from; p < page; ++p)
        count += chars(p).counted;
    return QStringLiteral("s=%1,c=%2").arg(entry).arg(count);
}

int Fb2Engine::pageForPosition(const QString &position)
{
    if (!ensureLayout() || m_pageCount < 1)
        return -1;
    // "s=<entry>,c=<count>"
    const QStringList parts = position.split(QLatin1Char(','));
    if (parts.size() != 2 || !parts[0].startsWith(QLatin1String("s=")) || !parts[1].startsWith(QLatin1String("c=")))
        return -1;
    bool ok1 = false, ok2 = false;
    const int entry = parts[0].mid(2).toInt(&ok1);
    int count = parts[1].mid(2).toInt(&ok2);
    const QVector<Fb2TocEntry> &list = entries();
    if (!ok1 || !ok2 || entry < -1 || entry >= list.size() || count < 0)
        return -1;
    int page = 0;
    int onPage = 0;
    if (entry >= 0) {
        page = list[entry].page;
        onPage = countedFrom(page, list[entry].y);
    } else {
        onPage = chars(0).counted;
    }
    while (count >= onPage && page < m_pageCount - 1) {
        count -= onPage;
        ++page;
        onPage = chars(page).counted;
    }
    return page;
}

bool Fb2Engine::goToPosition(const QString &position)
{
    if (!m_laidOut && m_loaded && !ensureLayout()) {
        // No size yet: keep it for the first layout.
        m_keepPosition = position;
        return true;
    }
    const int page = pageForPosition(position);
    if (page < 0)
        return false;
    m_currentPage = page;
    return true;
}

QString Fb2Engine::pageText(int page)
{
    if (!ensureLayout() || page < 0 || page >= m_pageCount)
        return QString();
    const PageChars &pc = chars(page);
    QString text;
    text.reserve(pc.chars.size() + 64);
    int line = -1;
    int previous = 0;
    for (const Fb2Char &c : pc.chars) {
        // Lines are joined by a line feed, except where Chinese, Japanese
        // or Korean text was broken between two characters.
        if (line >= 0 && c.line != line && !(isCjkChar(previous) || isCjkChar(c.c)))
            text += QLatin1Char('\n');
        line = c.line;
        previous = c.c;
        if (c.c > 0xffff) {
            text += QChar(QChar::highSurrogate(uint(c.c)));
            text += QChar(QChar::lowSurrogate(uint(c.c)));
        } else {
            text += QChar(c.c);
        }
    }
    return text;
}

QString Fb2Engine::wordAt(QPoint point)
{
    if (!ensureLayout() || m_pageCount < 1)
        return QString();
    const QVector<Fb2Char> &list = chars(m_currentPage).chars;
    const float x = point.x(), y = point.y();
    int hit = -1;
    for (int i = 0; i < list.size(); ++i) {
        const Fb2Char &c = list[i];
        if (x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1) {
            hit = i;
            break;
        }
    }
    if (hit < 0 || isBlank(list[hit].c))
        return QString();
    // The run of non-blank characters of the line around the hit.
    int first = hit, last = hit;
    while (first > 0 && list[first - 1].line == list[hit].line && !isBlank(list[first - 1].c))
        --first;
    while (last + 1 < list.size() && list[last + 1].line == list[hit].line && !isBlank(list[last + 1].c))
        ++last;
    QString word;
    for (int i = first; i <= last; ++i)
        word += QString::fromUcs4(reinterpret_cast<const uint *>(&list[i].c), 1);
    // Trim punctuation and blanks at both ends, unless nothing else is left.
    auto trimmed = [](QChar ch) { return ch.isSpace() || ch.isPunct(); };
    int from = 0, to = word.size();
    while (from < to && trimmed(word[from]))
        ++from;
    while (to > from && trimmed(word[to - 1]))
        --to;
    if (from == to)
        return word;
    return word.mid(from, to - from);
}

QRect Fb2Engine::textRect(const QString &text, int offset)
{
    if (!ensureLayout() || m_pageCount < 1 || text.isEmpty() || offset < 0 || offset >= text.size())
        return QRect();
    const QVector<Fb2Char> &list = chars(m_currentPage).chars;
    const QVector<uint> wanted = text.toUcs4();
    for (int i = 0; i + wanted.size() <= list.size(); ++i) {
        bool match = true;
        for (int k = 0; k < wanted.size() && match; ++k)
            match = uint(list[i + k].c) == wanted[k] && list[i + k].line == list[i].line;
        if (match) {
            const Fb2Char &c = list[i + offset];
            return QRectF(QPointF(c.x0, c.y0), QPointF(c.x1, c.y1)).toAlignedRect();
        }
    }
    return QRect();
}
