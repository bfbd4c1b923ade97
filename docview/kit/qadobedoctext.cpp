// The kit view: locations, contents, search, descriptive data, page text,
// the word under the pen, selection and highlights.
#include "docview/kit/qadobedocview.h"

#include "docview/kit/qadobeclient.h"
#include "docview/kit/qadobekit.h"

#include <QCoreApplication>

#include <cmath>

namespace {

void releaseLocation(dpdoc::Location *&location)
{
    if (location)
        location->release();
    location = nullptr;
}

QString simplifiedExcerpt(const QString &text)
{
    return text.simplified();
}

// Document text as a reader sees it: every run of white space becomes one
// blank, except a line break between two CJK characters, which joins them
// (such text has no blanks between words). before and after are the
// characters next to the text outside it; white space at an end with none
// there is dropped.
QString readableText(const QString &text, QChar before = QChar(), QChar after = QChar())
{
    QString out;
    out.reserve(text.size());
    // Starting from the outer neighbour lets leading white space be judged like any other run.
    QChar last = before;
    for (int i = 0; i < text.size();) {
        if (!text.at(i).isSpace()) {
            last = text.at(i);
            out += last;
            ++i;
            continue;
        }
        // The whole run is examined before deciding, since a line break anywhere in it can join
        // two CJK characters. "a \n b" becomes "a b", while a plain blank between two CJK
        // characters stays a blank.
        bool lineBreak = false;
        int j = i;
        for (; j < text.size() && text.at(j).isSpace(); ++j)
            lineBreak = lineBreak || text.at(j) == QLatin1Char('\n') || text.at(j) == QLatin1Char('\r');
        const QChar next = j < text.size() ? text.at(j) : after;
        if (!last.isNull() && !next.isNull() && !(lineBreak && QDocView::isCjk(last) && QDocView::isCjk(next)))
            out += QLatin1Char(' ');
        i = j;
    }
    return out;
}

// The text of [a, c) with b inside it, as the two parts [a, b) and [b, c)
// plus the white space at b, which text between locations leaves out at
// either end: the blanks are added to the end of the first part (partFirst)
// or to the start of the second.
QString withBlanksAt(const QString &part, const QString &other, const QString &whole, bool partFirst)
{
    // What the whole has beyond its two parts is the white space between them. With part "old",
    // other "house" and whole "old  house" the gap is 2, and partFirst gives "old" with two blanks
    // added.
    const int gap = whole.size() - part.size() - other.size();
    if (gap <= 0)
        return part;
    if (partFirst) {
        // If the parts do not sit at the two ends of the whole, the gap cannot be located, and the
        // part is returned unchanged.
        if (!whole.startsWith(part) || !whole.endsWith(other))
            return part;
        return part + whole.mid(part.size(), gap);
    }
    if (!whole.startsWith(other) || !whole.endsWith(part))
        return part;
    return whole.mid(other.size(), gap) + part;
}

// Wraps one entry of the kit's contents tree. It takes over the item and releases it when deleted,
// but holds no reference on the document, so it must not be used after the document is gone.
class QAdobeTOC : public QDocView::TableOfContent
{
public:
    QAdobeTOC(dpdoc::Document *document, dpdoc::TOCItem *item) : m_document(document), m_item(item) {}
    ~QAdobeTOC() override { m_item->release(); }

    QString title() override { return QString::fromUtf8(m_item->getTitle()); }
    // The caller owns the result, which is null for an entry without a target. pos is a fraction
    // of the document and stays 0 while no pages are counted.
    DocLocation *location() override
    {
        dpdoc::Location *loc = m_item->getLocation();
        if (!loc)
            return nullptr;
        DocLocation *result = new DocLocation;
        const double pos = loc->getPagePosition();
        const double count = m_document->getPageCount();
        result->page = int(pos);
        result->pos = count > 0 ? pos / count : 0.0;
        result->bookmark = QString::fromUtf8(loc->getBookmark());
        result->text = title();
        loc->release();
        return result;
    }
    int count() override { return m_item->getChildCount(); }
    // The child item passes to the new wrapper, so deleting a child leaves this node intact.
    QDocView::TableOfContent *child(int index) override
    {
        dpdoc::TOCItem *item = m_item->getChild(index);
        return item ? new QAdobeTOC(m_document, item) : nullptr;
    }

private:
    dpdoc::Document *m_document;
    dpdoc::TOCItem *m_item;
};

} // namespace

// Searches step by step: each hit is looked for only when asked for, and at most one is held back
// in m_kept. m_from moves forward with each hit while m_to stays at the document's end. The
// document is not referenced, so it must outlive the result.
class QAdobeSearchResult : public QDocView::SearchResult
{
public:
    QAdobeSearchResult(dpdoc::Document *document, const QString &text, const QString &markup, bool wholeWord)
        : m_document(document)
        , m_from(document->getBeginning())
        , m_to(document->getEnd())
        , m_text(text)
        , m_markup(markup)
        , m_options(wholeWord ? dpdoc::SF_WHOLE_WORD : 0)
    {
    }
    ~QAdobeSearchResult() override
    {
        releaseLocation(m_from);
        releaseLocation(m_to);
        delete m_kept;
    }

    // Finds the hit and keeps it for next(), so asking repeatedly neither searches again nor skips
    // a hit.
    bool hasNext() override { return find() != nullptr; }
    DocLocation *next() override
    {
        DocLocation *hit = find();
        // The hit now belongs to the caller; without this the destructor would delete it too and
        // the next call would return it again.
        m_kept = nullptr;
        return hit;
    }

private:
    // Document text framed in the caller's markup is escaped first.
    QString frame(const QString &text) const { return m_markup.isEmpty() ? text : text.toHtmlEscaped(); }

    DocLocation *find()
    {
        if (m_kept)
            return m_kept;
        if (m_done || !m_from || !m_to) {
            m_done = true;
            return nullptr;
        }
        dpdoc::Location *start = nullptr;
        dpdoc::Location *end = nullptr;
        // A search that finds nothing more, or gives only one end, closes the result for good.
        // Whatever handles did come back are released.
        if (!m_document->findText(m_from, m_to, m_options, m_text.toUtf8(), &start, &end) || !start || !end) {
            releaseLocation(start);
            releaseLocation(end);
            m_done = true;
            return nullptr;
        }
        const double s = start->getPagePosition();
        const double e = end->getPagePosition();
        const double n = m_document->getPageCount();
        DocLocation *hit = new DocLocation;
        hit->page = int(s);
        hit->pos = n > 0 ? s / n : 0.0;
        hit->bookmark = QString::fromUtf8(start->getBookmark());

        // The context keeps the document's white space next to the hit.
        const QString hitText = QString::fromUtf8(m_document->getText(start, end));
        // The excerpt shows the text searched for, so its first and last characters are the
        // neighbours that decide about blanks at the joins.
        const QChar hitFirst = m_text.isEmpty() ? QChar() : m_text.at(0);
        const QChar hitLast = m_text.isEmpty() ? QChar() : m_text.at(m_text.size() - 1);
        QString excerpt;
        // The context starts a quarter of a page earlier, but not before the document: a hit at
        // 0.1 starts at 0. If that is the hit's own place, there is no leading context.
        if (dpdoc::Location *before = m_document->getLocationFromPagePosition(qMax(s - 0.25, 0.0))) {
            QString text;
            if (before->compare(start) < 0) {
                text = QString::fromUtf8(m_document->getText(before, start));
                // The kit's text for before..start loses the blanks next to the hit. Reading on to
                // the hit's end keeps them, and withBlanksAt() takes them from there.
                text = withBlanksAt(text, hitText, QString::fromUtf8(m_document->getText(before, end)), true);
            }
            before->release();
            text = readableText(text, QChar(), hitFirst);
            // Keeps the 50 characters nearest the hit. Cutting comes before escaping, so an entity
            // such as "&amp;" is never cut in half.
            if (!text.isEmpty())
                excerpt += QCoreApplication::translate("QAdobeDocView", "...") + frame(text.right(50));
        }
        // Every "%1" in the markup becomes the search text as the caller gave it, not the spelling
        // found in the document.
        excerpt += m_markup.isEmpty() ? m_text : QString(m_markup).replace(QLatin1String("%1"), frame(m_text));
        if (dpdoc::Location *after = m_document->getLocationFromPagePosition(qMin(e + 0.25, n))) {
            QString text;
            if (end->compare(after) < 0) {
                text = QString::fromUtf8(m_document->getText(end, after));
                text = withBlanksAt(text, hitText, QString::fromUtf8(m_document->getText(start, after)), false);
            }
            after->release();
            text = readableText(text, hitLast, QChar());
            if (!text.isEmpty())
                excerpt += frame(text.left(50)) + QCoreApplication::translate("QAdobeDocView", "...");
        }
        hit->text = excerpt.simplified();

        start->release();
        releaseLocation(m_from);
        // The next search begins where this hit ends, so hits do not overlap. m_from takes over
        // the handle, which is why end is not released here as start is.
        m_from = end;
        m_kept = hit;
        return hit;
    }

    dpdoc::Document *m_document;
    dpdoc::Location *m_from;
    dpdoc::Location *m_to;
    DocLocation *m_kept = nullptr;
    QString m_text;
    QString m_markup;
    unsigned int m_options;
    bool m_done = false;
};

// A null at either end gives empty text, so callers can pass on locations without checking them.
QString QAdobeDocView::kitText(dpdoc::Location *start, dpdoc::Location *end)
{
    if (!start || !end)
        return QString();
    return QString::fromUtf8(m_document->getText(start, end));
}

// Describes the top of the present screen, for the caller to own, or gives null when the renderer
// cannot tell either end of the screen.
DocLocation *QAdobeDocView::bookmark()
{
    if (!m_renderer)
        return nullptr;
    dpdoc::Location *begin = m_renderer->getScreenBeginning();
    if (!begin)
        return nullptr;
    dpdoc::Location *end = m_renderer->getScreenEnd();
    if (!end) {
        begin->release();
        return nullptr;
    }
    DocLocation *result = new DocLocation;
    result->page = pageNumberForScreen(nullptr);
    const double count = m_document->getPageCount();
    result->pos = count > 0 ? begin->getPagePosition() / count : 0.0;
    result->bookmark = QString::fromUtf8(begin->getBookmark());
    QString text = simplifiedExcerpt(kitText(begin, end));
    // The excerpt is only for display, so it is cut to 200 characters; the place itself is in the
    // bookmark.
    if (text.size() > 200)
        text = text.left(200) + tr(" ...");
    result->text = text;
    begin->release();
    end->release();
    return result;
}

void QAdobeDocView::gotoBookmark(const QString &location)
{
    // Before loading has begun: kept for the renderer the load makes.
    if (!m_renderer) {
        m_startBookmark = location;
        return;
    }
    navigateToBookmark(location);
}

// Takes a plain kit bookmark or a string made by highlightString(), in which case it goes to the
// highlight's start. A place that cannot be resolved leaves the view where it is. The renderer
// must exist.
void QAdobeDocView::navigateToBookmark(const QString &location)
{
    dpdoc::Location *target = nullptr;
    if (!parseHighlightString(location, &target, nullptr)) {
        releaseLocation(target);
        target = m_document->getLocationFromBookmark(location.toUtf8());
    }
    if (!target)
        return;
    m_renderer->navigateToLocation(target);
    target->release();
}

QDocView::TableOfContent *QAdobeDocView::tableOfContents()
{
    dpdoc::TOCItem *root = m_document->getTocRoot();
    // The wrapper takes over the root item, and the caller takes over the wrapper.
    return root ? new QAdobeTOC(m_document, root) : nullptr;
}

bool QAdobeDocView::hasTableOfContents()
{
    return m_document->hasContents();
}

// A failed document counts as finished, so that nobody goes on waiting for its page count.
bool QAdobeDocView::isCounting()
{
    return !m_failed && m_document->isCounting();
}

// The search covers the whole document from its beginning, wherever the reader is. Nothing is
// searched before the first hasNext() or next(), and the caller deletes the result.
QDocView::SearchResult *QAdobeDocView::search(const QString &text, const QString &markup, bool wholeWord)
{
    return new QAdobeSearchResult(m_document, text, markup, wholeWord);
}

DocMetaData *QAdobeDocView::metaData()
{
    return makeMetaData(m_document);
}

// Reads the PDF form "D:" plus four digits of year and two each of month, day, hour, minute and
// second, optionally with a zone. Anything else gives an invalid date, which tells makeMetaData()
// to try another parser.
QDateTime QAdobeDocView::parsePdfDate(const QString &text)
{
    // The prefix and the fourteen digits make 16 characters; shorter forms, which leave out the
    // time for example, are not accepted here.
    if (!text.startsWith(QLatin1String("D:")) || text.size() < 16)
        return QDateTime();
    bool ok[6];
    const int year = text.mid(2, 4).toInt(&ok[0]);
    const int month = text.mid(6, 2).toInt(&ok[1]);
    const int day = text.mid(8, 2).toInt(&ok[2]);
    const int hour = text.mid(10, 2).toInt(&ok[3]);
    const int minute = text.mid(12, 2).toInt(&ok[4]);
    const int second = text.mid(14, 2).toInt(&ok[5]);
    for (bool b : ok)
        if (!b)
            return QDateTime();
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Digits alone are not enough: month 13 or hour 25 is turned down here.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    // Without a zone the time is taken as local.
    if (text.size() == 16)
        return QDateTime(date, time, Qt::LocalTime);
    const QChar zone = text.at(16);
    if (zone == QLatin1Char('Z'))
        return QDateTime(date, time, Qt::UTC);
    // A full offset such as +01'30' brings the length to 23, closing apostrophe included. The
    // hours are at 17 and the minutes at 20, past the apostrophe at 19.
    if (text.size() < 23)
        return QDateTime();
    if (zone != QLatin1Char('+') && zone != QLatin1Char('-'))
        return QDateTime();
    bool hOk = false, mOk = false;
    const int zh = text.mid(17, 2).toInt(&hOk);
    const int zm = text.mid(20, 2).toInt(&mOk);
    if (!hOk || !mOk)
        return QDateTime();
    // The offset says how far local time is ahead of UTC, so a plus is subtracted: 12:00 with
    // +01'30' shifts by 90 * 60 = 5400 seconds to 10:30 UTC.
    const qint64 shift = qint64(zm + zh * 60) * 60;
    const QDateTime utc(date, time, Qt::UTC);
    return zone == QLatin1Char('+') ? utc.addSecs(-shift) : utc.addSecs(shift);
}

// Needs only a document, no renderer, so both an open view and readMetaData() can use it. The
// caller owns the result.
DocMetaData *QAdobeDocView::makeMetaData(dpdoc::Document *document)
{
    if (!document)
        return nullptr;
    auto value = [document](const char *name) { return QString::fromUtf8(document->getMetadata(name, 0)); };
    DocMetaData *data = new DocMetaData;
    data->title = value("DC.title");
    data->creator = value("DC.creator");
    data->subject = value("DC.subject");
    data->description = value("DC.description");
    data->publisher = value("DC.publisher");
    data->contributor = value("DC.contributor");
    const QString raw = value("DC.date");
    // The strict PDF form is tried first, then the general parser that also serves other formats.
    QDateTime when = parsePdfDate(raw);
    if (!when.isValid())
        when = QDocView::parseDate(raw);
    if (when.isValid()) {
        data->date = QDocView::formatDate(when);
    } else {
        bool number = false;
        // A plain number that neither parser took, such as a bare year, is kept as it is. Other
        // unreadable text is dropped rather than shown as a date.
        raw.toLongLong(&number);
        data->date = number ? raw : QString();
    }
    data->type = value("DC.type");
    data->format = value("DC.format");
    data->identifier = value("DC.identifier");
    data->source = value("DC.source");
    data->language = value("DC.language");
    data->relation = value("DC.relation");
    data->coverage = value("DC.coverage");
    data->rights = value("DC.rights");
    return data;
}

// Pages count from 0 and last is included. -1 for both means the present screen; -1 for last alone
// means up to the end of the document.
QString QAdobeDocView::pageText(int first, int last)
{
    if (!m_renderer)
        return QString();
    dpdoc::Location *from = nullptr;
    dpdoc::Location *to = nullptr;
    if (first == -1 && last == -1) {
        from = m_renderer->getScreenBeginning();
        to = m_renderer->getScreenEnd();
    } else {
        from = first == 0 ? m_document->getBeginning() : m_document->getLocationFromPagePosition(first);
        const double count = m_document->getPageCount();
        // The end is the start of the page after last: pages 2 to 3 run from position 2 to 4. A
        // last page beyond the count is cut to the document's end.
        to = (last == -1 || last >= count) ? m_document->getEnd() : m_document->getLocationFromPagePosition(last + 1);
    }
    const QString text = kitText(from, to);
    releaseLocation(from);
    releaseLocation(to);
    return text;
}

// Turns the pen's place into an index in the screen's text: the length of the text before the hit
// is the index of the character after it. wordAtPosition() then picks the word around that index.
QString QAdobeDocView::wordAt(QPoint pos)
{
    if (!m_renderer)
        return QString();
    const QPointF p = m_inverseTransform.map(QPointF(pos));
    dpdoc::Location *begin = m_renderer->getScreenBeginning();
    dpdoc::Location *end = m_renderer->getScreenEnd();
    dpdoc::Location *hit = m_renderer->hitTest(p.x(), p.y(), 2);
    QString word;
    if (begin && end && hit) {
        const QString before = kitText(begin, hit);
        const QString text = before + kitText(hit, end);
        int i = before.size();
        // A hit lies between two characters, so a pen on the right half of a CJK character can
        // give the place after it. If a probe 10 units to the left gives another place, the pen is
        // taken to be on the character before. Such text has no blanks to mark words, so being one
        // character off could pick another word.
        if (i > 0 && i < text.size() && QDocView::isCjk(text.at(i))) {
            if (dpdoc::Location *left = m_renderer->hitTest(p.x() - 10, p.y(), 2)) {
                if (kitText(begin, left).size() != i)
                    i = i - 1;
                left->release();
            }
        }
        word = QDocView::wordAtPosition(text, i);
    }
    releaseLocation(begin);
    releaseLocation(end);
    releaseLocation(hit);
    return word;
}

// ------------------------------------------------------------ highlights

bool QAdobeDocView::isHighlightSupported()
{
    return true;
}

// The highlight itself stays and only gets its finished colour; what ends is its role as the
// active one. Must run before highlights are removed by others, as m_activeHighlight is an index
// that a removal could make point elsewhere.
void QAdobeDocView::endSelection()
{
    if (m_activeHighlight >= 0 && m_renderer)
        m_renderer->setHighlightColor(HighlightKind, m_activeHighlight, FinishedColour);
    releaseLocation(m_selectionStart);
    releaseLocation(m_selectionEnd);
    m_activeHighlight = -1;
}

QString QAdobeDocView::highlightString(dpdoc::Location *start, dpdoc::Location *end)
{
    // Both values go into one arg() call, so a "%2" inside the first bookmark is not taken for a
    // place to fill.
    return QStringLiteral("#HL|%1|%2").arg(QString::fromUtf8(start->getBookmark()), QString::fromUtf8(end->getBookmark()));
}

// True says only that the text has the form "#HL|start|end"; a bookmark that no longer resolves
// still gives a null location, so callers check both. Either output may be left out. The caller
// releases what it gets, and on false both are null.
bool QAdobeDocView::parseHighlightString(const QString &text, dpdoc::Location **start, dpdoc::Location **end)
{
    if (start)
        *start = nullptr;
    if (end)
        *end = nullptr;
    const QStringList fields = text.split(QLatin1Char('|'));
    if (fields.size() < 3 || fields.at(0) != QLatin1String("#HL"))
        return false;
    if (start)
        *start = m_document->getLocationFromBookmark(fields.at(1).toUtf8());
    if (end)
        *end = m_document->getLocationFromBookmark(fields.at(2).toUtf8());
    return true;
}

// One pen stroke is phase 0, then any number of 1, then 2; phase 3 drops the active state. Returns
// the index of the active highlight, or -1 if there is none or the pen hits no text.
int QAdobeDocView::selectText(int phase, QPoint pos)
{
    if (!m_renderer)
        return -1;
    if (phase == 3) {
        endSelection();
        return -1;
    }
    const QPointF p = m_inverseTransform.map(QPointF(pos));
    dpdoc::Location *hit = m_renderer->hitTest(p.x(), p.y(), 2);
    if (!hit)
        return -1;
    if (phase == 0) {
        // The previous stroke is closed before its start is replaced, which also releases its
        // handles.
        endSelection();
        m_selectionStart = hit;
        // A press on an existing highlight makes that one active, so a plain tap selects it. If
        // the pen then moves, the code below removes it and puts the new range in its place.
        m_activeHighlight = highlightAt(pos);
    } else if (phase == 1 && m_selectionStart) {
        releaseLocation(m_selectionEnd);
        m_selectionEnd = hit;
        // The highlight is not stretched but removed and added anew at each move, so its index can
        // change and is taken again from addHighlight().
        if (m_activeHighlight >= 0)
            m_renderer->removeHighlight(HighlightKind, m_activeHighlight);
        m_activeHighlight = m_renderer->addHighlight(HighlightKind, m_selectionStart, m_selectionEnd);
    } else if (phase == 2 && m_selectionStart) {
        releaseLocation(m_selectionEnd);
        m_selectionEnd = hit;
        // Lifting the pen where it went down adds no empty highlight; what was active stays
        // active.
        if (m_selectionStart->compare(m_selectionEnd) != 0) {
            if (m_activeHighlight >= 0)
                m_renderer->removeHighlight(HighlightKind, m_activeHighlight);
            m_activeHighlight = m_renderer->addHighlight(HighlightKind, m_selectionStart, m_selectionEnd);
        }
    }
    if (m_activeHighlight >= 0)
        m_renderer->setHighlightColor(HighlightKind, m_activeHighlight, SelectedColour);
    // A hit stored as start or end now belongs to the selection. One that found no use, as when a
    // move comes without a press, is released here.
    if (hit != m_selectionStart && hit != m_selectionEnd)
        hit->release();
    return m_activeHighlight;
}

int QAdobeDocView::highlightCount()
{
    return m_renderer ? m_renderer->getHighlightCount(HighlightKind) : 0;
}

// Gives the first highlight in the kit's order that covers the place, both ends included, or -1.
// Where highlights overlap, the lower index wins.
int QAdobeDocView::highlightAt(QPoint pos)
{
    if (!m_renderer)
        return -1;
    const QPointF p = m_inverseTransform.map(QPointF(pos));
    dpdoc::Location *hit = m_renderer->hitTest(p.x(), p.y(), 2);
    if (!hit)
        return -1;
    int found = -1;
    const int count = m_renderer->getHighlightCount(HighlightKind);
    for (int i = 0; i < count && found < 0; ++i) {
        dpdoc::Location *start = nullptr;
        dpdoc::Location *end = nullptr;
        // The kit hands out handles for both ends at each step, which are released whether or not
        // the highlight matched.
        if (m_renderer->getHighlight(HighlightKind, i, &start, &end) && start && end
            && start->compare(hit) <= 0 && end->compare(hit) >= 0)
            found = i;
        releaseLocation(start);
        releaseLocation(end);
    }
    hit->release();
    return found;
}

// The -1 that highlightAt() and selectText() may return is accepted and gives null. The caller
// owns the result.
DocLocation *QAdobeDocView::highlight(int index)
{
    if (!m_renderer || index < 0)
        return nullptr;
    dpdoc::Location *start = nullptr;
    dpdoc::Location *end = nullptr;
    if (!m_renderer->getHighlight(HighlightKind, index, &start, &end) || !start || !end) {
        releaseLocation(start);
        releaseLocation(end);
        return nullptr;
    }
    DocLocation *result = new DocLocation;
    const double pos = start->getPagePosition();
    const double count = m_document->getPageCount();
    result->page = int(pos);
    result->pos = count > 0 ? pos / count : 0.0;
    // In the highlight form, so that the string serves gotoBookmark() as well as setHighlights().
    result->bookmark = highlightString(start, end);
    result->text = kitText(start, end);
    start->release();
    end->release();
    return result;
}

// The strings can be given back to setHighlights() to restore the same ranges. An entry whose ends
// cannot be read is left out, so positions in the list can then differ from the kit's indexes.
QStringList QAdobeDocView::highlights()
{
    QStringList list;
    if (!m_renderer)
        return list;
    const int count = m_renderer->getHighlightCount(HighlightKind);
    for (int i = 0; i < count; ++i) {
        dpdoc::Location *start = nullptr;
        dpdoc::Location *end = nullptr;
        if (m_renderer->getHighlight(HighlightKind, i, &start, &end) && start && end)
            list.append(highlightString(start, end));
        releaseLocation(start);
        releaseLocation(end);
    }
    return list;
}

// Replaces all highlights of this kind. Strings that are malformed or no longer resolve are
// skipped, and the rest are still added.
void QAdobeDocView::setHighlights(const QStringList &locations)
{
    if (!m_renderer)
        return;
    endSelection();
    m_renderer->removeAllHighlights(HighlightKind);
    for (const QString &text : locations) {
        dpdoc::Location *start = nullptr;
        dpdoc::Location *end = nullptr;
        if (parseHighlightString(text, &start, &end) && start && end)
            m_renderer->addHighlight(HighlightKind, start, end);
        releaseLocation(start);
        releaseLocation(end);
    }
}

void QAdobeDocView::removeHighlight(int index)
{
    if (!m_renderer)
        return;
    // The active index is given up first, as the removal may shift the indexes after it. A
    // negative index does just this and removes nothing.
    endSelection();
    if (index >= 0)
        m_renderer->removeHighlight(HighlightKind, index);
}

void QAdobeDocView::clearHighlights()
{
    if (!m_renderer)
        return;
    endSelection();
    m_renderer->removeAllHighlights(HighlightKind);
}

// Reads a book's data without a view or renderer. Null means the kit is not running or made no
// document for this type.
DocMetaData *QAdobeDocView::readMetaData(const QUrl &url, const QString &mimeType)
{
    const QString type = mimeType.isEmpty() ? QDocView::mimeTypeForUrl(url) : mimeType;
    if (!QAdobeKit::isStarted())
        return nullptr;
    QAdobeClient client;
    // Must come before setURL() below: the client serves "file" URLs only once it knows which
    // document they belong to.
    client.setDocumentUrl(url);
    dpdoc::Document *document = dpkit::host()->createDocument(&client, type.toLatin1());
    if (!document)
        return nullptr;
    document->setURL(url.toEncoded());
    DocMetaData *data = makeMetaData(document);
    // The client lives on this function's stack, so the document must be released before
    // returning. The data holds its own strings and outlasts it.
    document->release();
    return data;
}
