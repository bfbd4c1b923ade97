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

// Positions in the book count the characters that are not blank, so this set is part of the
// position format: changing it moves positions already handed out. It covers control characters,
// the no-break and ideographic spaces, and the Unicode spaces from 0x2000 up to the zero-width
// one.
bool isBlank(int c)
{
    return c <= 0x20 || c == 0xa0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200b);
}

// Ranges for ideographs, kana, Hangul and full-width forms, including the ideographs beyond
// 0xffff; textOf uses it to decide on line feeds.
bool isCjkChar(int c)
{
    return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xac00 && c <= 0xd7af) || (c >= 0xf900 && c <= 0xfaff)
        || (c >= 0xff00 && c <= 0xffef) || (c >= 0x20000 && c <= 0x2fa1f);
}

// The signature of a ZIP file's first local header.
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

// The names are put in reading order whatever their order in the file; the nickname counts only
// when all three are missing. First "Ann", last "Lee" and nickname "al" give "Ann Lee", while the
// nickname alone gives "al". An author without any name adds nothing.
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

// Each direct child becomes one line, and empty ones are left out.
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
            // Read even when a genre is already held, because reading is what moves the reader
            // past the element. The first genre that is not empty stays.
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

// The core made here shows whether MuPDF can start, and the first part opened takes it over.
Fb2Engine::Fb2Engine()
    : m_spare(fb2core_new())
{
    m_valid = m_spare != nullptr;
}

Fb2Engine::~Fb2Engine()
{
    closeParts();
    fb2core_free(m_spare);
}

// Gives the XML of a plain or zipped book. The same size limit holds for the file and for the
// unpacked book, and *xml is written only on success.
bool Fb2Engine::readBook(const QString &path, QByteArray *xml)
{
    QFile file(path);
    if (file.size() > MaxFileSize || !file.open(QIODevice::ReadOnly))
        return false;
    // Asks for one byte more than allowed, so a file that is larger than size() reported is still
    // noticed.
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

// Reads from the start of the XML and stops after the description, so the text of the book is not
// parsed. valid means that the root element is a FictionBook; the fields may be empty all the
// same.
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
    // Damage after the root element does not discard the fields read so far.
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

// A plain file is parsed straight from disk, so only its beginning has to be read. A zipped one is
// unpacked as a whole first.
Fb2Description Fb2Engine::readDescriptionFromFile(const QString &path)
{
    QFile file(path);
    if (file.size() > MaxFileSize || !file.open(QIODevice::ReadOnly))
        return Fb2Description();
    // peek() leaves the file position at the start, where readDescription needs it.
    if (file.peek(4) == QByteArrayLiteral("PK\x03\x04")) {
        file.close();
        QByteArray xml;
        if (!readBook(path, &xml))
            return Fb2Description();
        return readDescription(xml);
    }
    return readDescription(&file);
}

// Drops the old book, reads and splits the new one, then collects its headings. Nothing is laid
// out here: pages come with the first call that needs them. m_loaded is set last, so after a
// failure canLayOut() keeps the page calls from touching a half-loaded book.
bool Fb2Engine::loadDocument(const QString &path)
{
    m_loaded = false;
    invalidateLayout();
    // The parts hold plain core pointers, so these are freed before the list is cleared; the other
    // way round they would leak.
    closeParts();
    m_parts.clear();
    m_entries.clear();
    m_xml.clear();
    m_current = Loc();
    m_keepPosition.clear();
    if (!m_valid)
        return false;
    QByteArray xml;
    if (!readBook(path, &xml))
        return false;
    m_description = readDescription(xml);
    if (!m_description.valid)
        return false;
    const QVector<Fb2Parts::Part> recipes = Fb2Parts::split(xml, m_partSize);
    if (recipes.isEmpty())
        return false;
    for (const Fb2Parts::Part &recipe : recipes) {
        Part part;
        part.recipe = recipe;
        m_parts << part;
    }
    // Has to be set before openPart, which builds the part's document from it.
    m_xml = xml;
    // A book of one part is opened now, so one MuPDF cannot read fails here
    // (the parts of a larger book are opened when they are laid out).
    if (m_parts.size() == 1 && !openPart(0)) {
        m_parts.clear();
        m_xml.clear();
        return false;
    }
    // The headings of each part, and the contents entries in book order.
    for (int i = 0; i < m_parts.size(); ++i) {
        Part &part = m_parts[i];
        // A book of one part is read whole; otherwise the headings come from the document built
        // for the part, the same one MuPDF is given.
        part.headings = readHeadings(m_parts.size() == 1 ? m_xml : part.recipe.build(m_xml));
        for (Heading &h : part.headings) {
            // Titles of bodies and empty titles get no contents entry, but stay in the list, since
            // placeEntries matches all headings in order.
            if (h.bodyTitle || h.title.isEmpty())
                continue;
            // The index in m_entries is also the number after "s=" in a position, so the order of
            // the entries must not change while the book is loaded.
            h.entry = m_entries.size();
            Entry e;
            e.title = h.title;
            e.depth = h.depth;
            e.part = i;
            m_entries << e;
        }
    }
    // The one open document holds its own copy.
    if (m_parts.size() == 1)
        m_xml.clear();
    m_loaded = true;
    return true;
}

// Closes the documents only; page counts and the places of entries stay as they are.
void Fb2Engine::closeParts()
{
    for (Part &part : m_parts) {
        fb2core_free(part.core);
        part.core = nullptr;
        part.coreReady = false;
    }
}

// Called when the size or the book changes. Open documents stay open and only need a new layout,
// and a part marked broken stays so. The cached characters go too, because their boxes belong to
// the old pages.
void Fb2Engine::invalidateLayout()
{
    m_laidOut = false;
    m_chars.clear();
    m_counted.clear();
    for (Part &part : m_parts) {
        part.laidOut = false;
        part.coreReady = false;
        part.pages = 0;
    }
}

void Fb2Engine::resize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    // The position is taken while the old layout still stands. With several changes in a row only
    // the first finds a layout, so the reader's place is not worked out again from pages nobody
    // saw.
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
    // With a size of 18, a delta of 3 aims at 21 and gives 22, and a delta of -3 aims at 15 and
    // gives 14. From 34 a delta of 2 finds no step and stays at 34.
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
    // Does nothing when the size is unchanged, so a zoom at the end of the table keeps the layout.
    setFontSize(size);
    return m_fontSize;
}

// Returns the part's document, building and opening it when needed, but does not lay it out. A
// part that fails is marked broken and not tried again until a book is loaded. The result is null
// for such a part.
Fb2Core *Fb2Engine::openPart(int index)
{
    Part &part = m_parts[index];
    // Stamped on each use, so a larger number means used more recently; closeSpareParts compares
    // these.
    part.used = ++m_useClock;
    if (part.core || part.broken)
        return part.core;
    Fb2Core *core = m_spare ? m_spare : fb2core_new();
    // The spare belongs to this part now, or is freed below on failure, so it must not be
    // reachable from two places.
    m_spare = nullptr;
    const QByteArray xml = part.recipe.build(m_xml);
    const QByteArray css = m_css.toUtf8();
    if (!core || xml.isEmpty()
        || fb2core_open(core, xml.constData(), size_t(xml.size()), css.isEmpty() ? nullptr : css.constData()) != 0) {
        fb2core_free(core);
        part.broken = true;
        return nullptr;
    }
    part.core = core;
    part.coreReady = false;
    return core;
}

// Counts the pages of a part at the current size, unless they are; false
// for a part without pages (one MuPDF cannot read).
bool Fb2Engine::countPart(int index)
{
    const Part &part = m_parts[index];
    // A closed part whose pages are known is not opened again for this.
    if (!part.laidOut && !part.broken)
        layOutPart(index);
    return !part.broken && part.pages > 0;
}

// Lays a part's document out at the current size, opening it when it is
// not open; false for a part without pages.
bool Fb2Engine::layOutPart(int index)
{
    Part &part = m_parts[index];
    Fb2Core *core = openPart(index);
    // Two flags are kept apart. coreReady says that the open document is laid out at the current
    // size; laidOut says that the page count is known. A part that was closed and opened again is
    // laid out anew, but its pages and entries are not worked out a second time.
    if (core && !part.coreReady) {
        if (fb2core_layout(core, m_width, m_height, m_fontSize) != 0) {
            fb2core_free(core);
            part.core = nullptr;
            part.broken = true;
        } else {
            part.coreReady = true;
            if (!part.laidOut) {
                part.pages = fb2core_page_count(core);
                part.laidOut = true;
                // Comes after pages is set, because the places are clamped to the page count.
                placeEntries(index);
            }
        }
    }
    if (part.broken) {
        // A broken part counts as done with 0 pages, so counting ends and page steps pass over it.
        part.laidOut = true;
        part.pages = 0;
        return false;
    }
    // Done after the part is laid out, so its own document is the one kept.
    closeSpareParts(index);
    return part.pages > 0;
}

// Closes the documents of parts beyond OpenParts: first those away from
// the current part, the least recently used first.
void Fb2Engine::closeSpareParts(int keep)
{
    for (;;) {
        int open = 0;
        int victim = -1;
        // Pairs compare by their first member, then by the second. With part 5 current, part 2 is
        // closed before part 4 or 6, even if it was used last; among parts equally near the oldest
        // use goes first.
        auto rank = [this](int i) {
            const bool near = std::abs(i - m_current.part) <= 1;
            return qMakePair(near ? 1 : 0, m_parts[i].used);
        };
        for (int i = 0; i < m_parts.size(); ++i) {
            if (!m_parts[i].core)
                continue;
            ++open;
            // The part just laid out and the current one are not candidates. If nothing else is
            // open the loop ends, even above the limit.
            if (i == keep || i == m_current.part)
                continue;
            if (victim < 0 || rank(i) < rank(victim))
                victim = i;
        }
        if (open <= OpenParts || victim < 0)
            return;
        fb2core_free(m_parts[victim].core);
        m_parts[victim].core = nullptr;
        // laidOut and pages stay, so the part keeps its place in the page numbers.
        m_parts[victim].coreReady = false;
    }
}

// The pointer holds only until another part is laid out, which may close this one; callers use it
// at once.
Fb2Core *Fb2Engine::readyPart(int index)
{
    return layOutPart(index) ? m_parts[index].core : nullptr;
}

// Where MuPDF placed the part's headings: each title takes the next
// placed heading of the same text; one MuPDF did not place stays with the
// heading before it.
void Fb2Engine::placeEntries(int index)
{
    Part &part = m_parts[index];
    struct Placed { QString title; int page; float y; };
    QVector<Placed> placed;
    Fb2OutlineEntry *list = nullptr;
    const int n = fb2core_outline(part.core, &list);
    // A failed outline gives -1, so nothing is placed and the entries fall back to the top of the
    // part. Titles are simplified as elementText does it, or equal headings would not match.
    for (int i = 0; i < n; ++i)
        placed << Placed{QString::fromUtf8(list[i].title).simplified(), qBound(0, list[i].page, qMax(0, part.pages - 1)),
                         list[i].y};
    fb2core_free_outline(list, qMax(n, 0));
    int next = 0;
    int page = 0;
    float y = 0;
    for (const Heading &h : qAsConst(part.headings)) {
        // Looks at most eight placed headings ahead, so a title MuPDF left out does not skip to a
        // far one of the same name. With A, B, C placed and headings A, X, C, X takes the place of
        // A and C is found behind B. Moving next past each match gives repeated titles their
        // places in turn.
        for (int k = next; k < placed.size() && k < next + 8; ++k) {
            if (placed[k].title == h.title) {
                page = placed[k].page;
                y = placed[k].y;
                next = k + 1;
                break;
            }
        }
        // Body titles use up their placed heading but have no entry to fill.
        if (h.entry >= 0) {
            m_entries[h.entry].page = page;
            m_entries[h.entry].y = y;
        }
    }
}

// Pages of a part: counted, or estimated from the pages per byte of the
// parts that are.
int Fb2Engine::partPages(int index) const
{
    const Part &part = m_parts[index];
    if (part.broken)
        return 0;
    if (part.laidOut)
        return part.pages;
    qint64 pages = 0, weight = 0;
    for (const Part &p : m_parts) {
        if (p.laidOut && !p.broken) {
            pages += p.pages;
            weight += p.recipe.weight;
        }
    }
    if (weight <= 0)
        return 1;
    // Rounds to the nearest page: with 7 pages counted for a weight of 10, a part of weight 5 gets
    // (5 * 7 + 5) / 10 = 4. The result is at least 1, so a part not yet counted is not taken for
    // an empty one.
    return int(qBound<qint64>(1, (part.recipe.weight * pages + weight / 2) / weight, 1 << 24));
}

// The sum may include estimates, so the number of a page can change as parts before it are
// counted. That is why the current page is held as a part and a page within it.
int Fb2Engine::offsetOf(int part) const
{
    int offset = 0;
    for (int i = 0; i < part && i < m_parts.size(); ++i)
        offset += partPages(i);
    return offset;
}

int Fb2Engine::globalPage(Loc loc) const
{
    return offsetOf(loc.part) + loc.page;
}

bool Fb2Engine::canLayOut() const
{
    return m_loaded && m_width >= 1 && m_height >= 1 && m_fontSize >= 1;
}

// Lays out the current part only, not the whole book. True means that the engine is ready, not
// that there are pages: a book whose parts are all broken still gets here, so callers test
// pageCount() as well.
bool Fb2Engine::ensureLayout()
{
    if (!canLayOut())
        return false;
    if (m_laidOut)
        return true;
    m_layoutHeight = m_height;
    // Goes back to the place saved before a size change. A position that does not resolve is
    // dropped, and the old part and page are used.
    if (!m_keepPosition.isEmpty()) {
        const QString keep = m_keepPosition;
        m_keepPosition.clear();
        Loc loc;
        if (resolvePosition(keep, &loc))
            m_current = loc;
    }
    m_current.part = qBound(0, m_current.part, m_parts.size() - 1);
    if (!layOutPart(m_current.part)) {
        // A part without pages: the next page after it, else the last before.
        Loc loc{m_current.part, -1};
        // Both steps lay out parts as they search; if neither finds a page, the book has none.
        if (nextPage(&loc) || lastPage(&loc))
            m_current = loc;
    }
    // The page number may come from a layout with more pages in this part.
    m_current.page = qBound(0, m_current.page, qMax(0, partPages(m_current.part) - 1));
    m_laidOut = true;
    return true;
}

// Also true when nothing can be laid out, since no counting is waiting then.
bool Fb2Engine::isCounted() const
{
    if (!canLayOut())
        return true;
    for (const Part &part : m_parts) {
        if (!part.laidOut && !part.broken)
            return false;
    }
    return true;
}

// Does one piece of work and returns true, or false when nothing is left, so a caller can spread
// the counting over several calls. The first call lays out the current part. Each later one
// finishes a part or marks it broken, so repeated calls come to an end.
bool Fb2Engine::countStep()
{
    if (!canLayOut())
        return false;
    if (!m_laidOut)
        return ensureLayout();
    auto waiting = [this](int i) { return i < m_parts.size() && !m_parts[i].laidOut && !m_parts[i].broken; };
    // The part after the current one goes first, as the reader gets there next; then the rest from
    // the start.
    int next = waiting(m_current.part + 1) ? m_current.part + 1 : -1;
    for (int i = 0; i < m_parts.size() && next < 0; ++i) {
        if (waiting(i))
            next = i;
    }
    if (next < 0)
        return false;
    countPart(next);
    return true;
}

// Page steps; parts are laid out as they are reached.
bool Fb2Engine::nextPage(Loc *loc)
{
    if (loc->part >= 0 && loc->part < m_parts.size() && loc->page + 1 < partPages(loc->part)) {
        ++loc->page;
        return true;
    }
    for (int i = loc->part + 1; i < m_parts.size(); ++i) {
        if (countPart(i)) {
            *loc = Loc{i, 0};
            return true;
        }
    }
    return false;
}

// The mirror of nextPage: a part index one past the end leads to the last page of the book.
bool Fb2Engine::previousPage(Loc *loc)
{
    if (loc->page > 0) {
        --loc->page;
        return true;
    }
    for (int i = loc->part - 1; i >= 0; --i) {
        if (countPart(i)) {
            *loc = Loc{i, m_parts[i].pages - 1};
            return true;
        }
    }
    return false;
}

bool Fb2Engine::firstPage(Loc *loc)
{
    Loc before{-1, 0};
    if (!nextPage(&before))
        return false;
    *loc = before;
    return true;
}

bool Fb2Engine::lastPage(Loc *loc)
{
    Loc after{int(m_parts.size()), 0};
    if (!previousPage(&after))
        return false;
    *loc = after;
    return true;
}

// The page of a page number counted from the start of the book.
bool Fb2Engine::locate(int page, Loc *loc)
{
    if (page < 0)
        return false;
    for (int i = 0; i < m_parts.size(); ++i) {
        countPart(i);
        const int pages = partPages(i);
        if (page < pages) {
            *loc = Loc{i, page};
            return true;
        }
        page -= pages;
    }
    return false;
}

// Exact once all parts are counted; until then the other parts are estimated.
int Fb2Engine::pageCount()
{
    return ensureLayout() ? offsetOf(m_parts.size()) : 0;
}

int Fb2Engine::currentPage()
{
    ensureLayout();
    return globalPage(m_current);
}

int Fb2Engine::fullHeight()
{
    return ensureLayout() ? pageCount() * m_layoutHeight : 0;
}

// The page equal to the count is allowed and gives the bottom of the book.
int Fb2Engine::pageTop(int page)
{
    return ensureLayout() ? qBound(0, page, pageCount()) * m_layoutHeight : 0;
}

int Fb2Engine::pageHeight()
{
    return ensureLayout() ? m_layoutHeight : 0;
}

bool Fb2Engine::hasPage(int page)
{
    Loc loc;
    return ensureLayout() && locate(page, &loc);
}

// Works on a copy of the place and stores it at the end. Page steps stop at the ends of the book
// and still return true; a negative param turns the direction round.
bool Fb2Engine::doCommand(int command, int param)
{
    if (!ensureLayout() || pageCount() < 1)
        return false;
    Loc loc = m_current;
    int steps = 0;
    switch (command) {
    case CmdPageBack:
        steps = -param;
        break;
    case CmdPageForward:
        steps = param;
        break;
    case CmdGoToPage:
        // 0 and below mean the first page, and a number past the end the last one.
        if (!(param <= 0 ? firstPage(&loc) : locate(param, &loc) || lastPage(&loc)))
            return false;
        break;
    default:
        return false;
    }
    for (; steps > 0 && nextPage(&loc); --steps) {
    }
    for (; steps < 0 && previousPage(&loc); ++steps) {
    }
    m_current = loc;
    return true;
}

// The image borrows the core's pixel buffer without copying it, so it holds only until that core
// draws again, is laid out anew or is closed.
QImage Fb2Engine::pageImage()
{
    if (!ensureLayout() || pageCount() < 1)
        return QImage();
    Fb2Core *core = readyPart(m_current.part);
    int w = 0, h = 0, stride = 0;
    const unsigned char *pixels = core ? fb2core_render(core, m_current.page, &w, &h, &stride) : nullptr;
    if (!pixels)
        return QImage();
    return QImage(pixels, w, h, stride, QImage::Format_RGB32);
}

// Returns a reference into the cache, which the next call may evict, so it must not be held across
// calls that fetch other pages. A page that could not be read is cached as empty and not tried
// again in this layout.
const Fb2Engine::PageChars &Fb2Engine::chars(Loc loc)
{
    auto it = m_chars.find(key(loc));
    if (it != m_chars.end())
        return *it;
    if (m_chars.size() >= CharPagesKept) {
        // Keep the current page; drop the one farthest from it.
        const int current = globalPage(m_current);
        qint64 far = -1;
        int farDistance = -1;
        for (auto i = m_chars.constBegin(); i != m_chars.constEnd(); ++i) {
            // Undoes the key: the part is in the upper 32 bits, the page in the lower.
            const int distance = std::abs(globalPage(Loc{int(i.key() >> 32), int(i.key() & 0xffffffff)}) - current);
            if (distance > farDistance) {
                far = i.key();
                farDistance = distance;
            }
        }
        m_chars.remove(far);
    }
    PageChars pc;
    Fb2Char *array = nullptr;
    Fb2Core *core = readyPart(loc.part);
    const int n = core ? fb2core_page_chars(core, loc.page, &array) : -1;
    if (n > 0) {
        pc.chars.resize(n);
        std::copy(array, array + n, pc.chars.begin());
        for (const Fb2Char &c : pc.chars) {
            if (!isBlank(c.c))
                ++pc.counted;
        }
    }
    fb2core_free_chars(array);
    // The count is kept apart from the characters and survives their eviction, so working out
    // positions over many pages does not read those pages again.
    m_counted.insert(key(loc), pc.counted);
    return *m_chars.insert(key(loc), pc);
}

// Non-blank characters of a page.
int Fb2Engine::counted(Loc loc)
{
    auto it = m_counted.constFind(key(loc));
    return it != m_counted.constEnd() ? *it : chars(loc).counted;
}

// Non-blank characters of a page at or below y.
int Fb2Engine::countedFrom(Loc loc, float y)
{
    int n = 0;
    for (const Fb2Char &c : chars(loc).chars) {
        // A character belongs to the side its middle is on. For y = 100 a box from 101 to 121
        // counts and one from 70 to 90 does not; the half pixel absorbs rounding.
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
                // Reads to the end of the title, so its paragraphs do not reach this loop.
                h.title = titleText(reader);
                // A title directly in a body has depth -1 here and is stored as 0 with bodyTitle
                // set; one in a section within a section gets 1.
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

QVector<Fb2TocEntry> Fb2Engine::tableOfContents()
{
    QVector<Fb2TocEntry> list;
    if (!ensureLayout())
        return list;
    // Every part counted, so the pages are right.
    while (countStep()) {
    }
    const int last = qMax(0, pageCount() - 1);
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        Fb2TocEntry t;
        t.title = e.title;
        t.page = qBound(0, offsetOf(e.part) + e.page, last);
        t.y = e.y;
        t.depth = e.depth;
        // The form positionAt writes, for the start of this entry.
        t.position = QStringLiteral("s=%1,c=0").arg(i);
        list << t;
    }
    return list;
}

QString Fb2Engine::currentPosition()
{
    // Without a layout the saved position is returned as it stands, so asking for it does not
    // force one.
    if (!m_laidOut && !m_keepPosition.isEmpty())
        return m_keepPosition;
    if (!ensureLayout() || pageCount() < 1)
        return QString();
    return positionAt(m_current);
}

QString Fb2Engine::pagePosition(int page)
{
    if (!ensureLayout() || pageCount() < 1)
        return QString();
    Loc loc;
    if (!(page <= 0 ? firstPage(&loc) : locate(page, &loc) || lastPage(&loc)))
        return QString();
    return positionAt(loc);
}

// A position is an entry and the number of non-blank characters from its heading to the start of
// the page, so it does not depend on page or font size. Say entry 3 begins on page 2 with 300
// characters from there on, and page 3 holds 900: page 4 is then "s=3,c=1200". resolvePosition
// walks the same way back, so both have to count alike.
QString Fb2Engine::positionAt(Loc loc)
{
    // The last entry that begins at or before the start of the page: one
    // of its own part, else the last one of a part before it.
    const int onPage = counted(loc);
    int entry = -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        if (e.part < loc.part)
            continue;
        // The entries are in book order, so nothing after this one can qualify.
        if (e.part > loc.part || e.page > loc.page)
            break;
        // On the same page the heading qualifies only if no counted character stands above it.
        if (e.page < loc.page || countedFrom(loc, e.y) == onPage)
            entry = i;
    }
    int count = 0;
    if (entry >= 0) {
        const Entry &e = m_entries[entry];
        if (e.page < loc.page)
            count = countedFrom(Loc{e.part, e.page}, e.y);
        for (int p = e.page + 1; p < loc.page; ++p)
            count += counted(Loc{loc.part, p});
        return QStringLiteral("s=%1,c=%2").arg(entry).arg(count);
    }
    // No heading in this part comes before the page, so the count starts with the pages above it
    // and goes on backwards through earlier parts.
    for (int p = 0; p < loc.page; ++p)
        count += counted(Loc{loc.part, p});
    for (int part = loc.part - 1; part >= 0 && entry < 0; --part) {
        // Places the entries of that part, which are read just below.
        countPart(part);
        const int pages = partPages(part);
        int from = 0;
        for (int i = m_entries.size() - 1; i >= 0; --i) {
            if (m_entries[i].part == part) {
                entry = i;
                break;
            }
        }
        // A part without pages adds nothing, even if it has an entry; resolvePosition then starts
        // at the first page after that part.
        if (entry >= 0 && pages > 0) {
            const Entry &e = m_entries[entry];
            count += countedFrom(Loc{part, e.page}, e.y);
            from = e.page + 1;
        }
        for (int p = from; p < pages; ++p)
            count += counted(Loc{part, p});
    }
    // entry is still -1 when no heading comes before the page; count then runs from the start of
    // the book.
    return QStringLiteral("s=%1,c=%2").arg(entry).arg(count);
}

// "s=<entry>,c=<count>"
bool Fb2Engine::parsePosition(const QString &position, int *entry, int *count) const
{
    const QStringList parts = position.split(QLatin1Char(','));
    if (parts.size() != 2 || !parts[0].startsWith(QLatin1String("s=")) || !parts[1].startsWith(QLatin1String("c=")))
        return false;
    bool ok1 = false, ok2 = false;
    *entry = parts[0].mid(2).toInt(&ok1);
    *count = parts[1].mid(2).toInt(&ok2);
    // -1 stands for the start of the book, so "s=-1,c=250" is valid. An entry number this book
    // does not have is refused.
    return ok1 && ok2 && *entry >= -1 && *entry < m_entries.size() && *count >= 0;
}

// Turns a position back into a page without needing m_laidOut, as it lays out the parts it meets.
// That lets ensureLayout and goToPosition use it before a layout is in force.
bool Fb2Engine::resolvePosition(const QString &position, Loc *loc)
{
    int entry = 0, count = 0;
    if (!parsePosition(position, &entry, &count))
        return false;
    Loc at;
    int onPage = 0;
    // countPart comes first because it fills in the page and y of the entry.
    if (entry >= 0 && countPart(m_entries[entry].part)) {
        const Entry &e = m_entries[entry];
        at = Loc{e.part, e.page};
        onPage = countedFrom(at, e.y);
    } else {
        // From the start of the book, or of the first page after an entry
        // whose part has no pages.
        at = Loc{entry >= 0 ? m_entries[entry].part : -1, -1};
        if (!nextPage(&at) && !lastPage(&at))
            return false;
        onPage = counted(at);
    }
    // Passes each page whose characters are all before the position. With count 1200 and pages of
    // 300 and 900, both are passed and the count reaches 0. A count too large for the book ends on
    // its last page.
    while (count >= onPage && nextPage(&at)) {
        count -= onPage;
        onPage = counted(at);
    }
    *loc = at;
    return true;
}

int Fb2Engine::pageForPosition(const QString &position)
{
    if (!ensureLayout() || pageCount() < 1)
        return -1;
    Loc loc;
    return resolvePosition(position, &loc) ? globalPage(loc) : -1;
}

bool Fb2Engine::goToPosition(const QString &position)
{
    if (!m_loaded)
        return false;
    if (!canLayOut()) {
        // No size yet: keep it for the first layout.
        m_keepPosition = position;
        return true;
    }
    // Only the part that holds the position is laid out for it.
    Loc loc;
    // Nothing has been changed yet, so a bad position leaves the current page and the saved
    // position alone.
    if (!resolvePosition(position, &loc))
        return false;
    // A position saved earlier would otherwise win over this one at the next layout.
    m_keepPosition.clear();
    m_current = loc;
    // resolvePosition has laid out the part that is needed. Calling ensureLayout instead would
    // first lay out the part that was current before.
    if (!m_laidOut) {
        m_layoutHeight = m_height;
        m_laidOut = true;
    }
    return true;
}

QString Fb2Engine::pageText(int page)
{
    Loc loc;
    if (!ensureLayout() || !locate(page, &loc))
        return QString();
    return textOf(loc);
}

QString Fb2Engine::currentPageText()
{
    if (!ensureLayout() || pageCount() < 1)
        return QString();
    return textOf(m_current);
}

QString Fb2Engine::textOf(Loc loc)
{
    const PageChars &pc = chars(loc);
    QString text;
    text.reserve(pc.chars.size() + 64);
    // -1 means that no character has been taken yet, so the text does not start with a line feed.
    int line = -1;
    int previous = 0;
    for (const Fb2Char &c : pc.chars) {
        // Lines are joined by a line feed, except where Chinese, Japanese
        // or Korean text was broken between two characters.
        if (line >= 0 && c.line != line && !(isCjkChar(previous) || isCjkChar(c.c)))
            text += QLatin1Char('\n');
        line = c.line;
        previous = c.c;
        // QChar holds 16 bits, so a larger code takes two: 0x20000 becomes 0xd840 and 0xdc00.
        if (c.c > 0xffff) {
            text += QChar(QChar::highSurrogate(uint(c.c)));
            text += QChar(QChar::lowSurrogate(uint(c.c)));
        } else {
            text += QChar(c.c);
        }
    }
    return text;
}

// point is in page pixels. A word broken over two lines gives only the piece on the line that was
// hit.
QString Fb2Engine::wordAt(QPoint point)
{
    if (!ensureLayout() || pageCount() < 1)
        return QString();
    const QVector<Fb2Char> &list = chars(m_current).chars;
    const float x = point.x(), y = point.y();
    int hit = -1;
    for (int i = 0; i < list.size(); ++i) {
        const Fb2Char &c = list[i];
        // The right and lower edges are left out, so a point on the edge shared by two characters
        // belongs to one of them.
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
    // "(word)," gives "word", while a hit on "..." finds nothing else and keeps the dots.
    if (from == to)
        return word;
    return word.mid(from, to - from);
}

// Looks for the first place on the current page where text stands on a single line, blanks
// included, and gives the box of the character at offset. Text that is not there, or runs over a
// line end, gives an empty rectangle.
QRect Fb2Engine::textRect(const QString &text, int offset)
{
    if (!ensureLayout() || pageCount() < 1 || text.isEmpty() || offset < 0 || offset >= text.size())
        return QRect();
    const QVector<Fb2Char> &list = chars(m_current).chars;
    const QVector<uint> wanted = text.toUcs4();
    for (int i = 0; i + wanted.size() <= list.size(); ++i) {
        bool match = true;
        for (int k = 0; k < wanted.size() && match; ++k)
            match = uint(list[i + k].c) == wanted[k] && list[i + k].line == list[i].line;
        if (match) {
            const Fb2Char &c = list[i + offset];
            // Rounds outwards to whole pixels: a box from 10.2 to 17.6 covers 10 to 18.
            return QRectF(QPointF(c.x0, c.y0), QPointF(c.x1, c.y1)).toAlignedRect();
        }
    }
    return QRect();
}
