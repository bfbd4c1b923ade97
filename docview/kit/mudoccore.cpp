// Page texts, persistent positions and their bookmark text for the MuPDF
// kit's documents.
#include "docview/kit/mupdfkit.h"

#include <QChar>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>

namespace mukit {

namespace {
const int kTextCache = 12;
int g_chapterCountings = 0;
QVector<int> g_layoutOrder;

void noteLayout(int chapter)
{
    ++g_chapterCountings;
    if (g_layoutOrder.size() >= 1024)
        g_layoutOrder.removeFirst();
    g_layoutOrder.append(chapter);
}

bool isSpace(uint c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x3000 || c == 0x200B
        || (c < 0x10000 && QChar(ushort(c)).isSpace());
}
} // namespace

struct DocCore::LayoutJob
{
    ~LayoutJob()
    {
        if (thread.joinable())
            thread.detach();   // only when the program ends before the job is taken
    }
    std::thread thread;
    int chapter = 0;       // the first chapter laid out
    int last = 0;          // the last one it may lay out
    int budgetMs = 0;      // it goes on to the next while time is left
    QVector<int> pages;    // the pages of those it laid out
    bool ahead = false;
    // A document let go while its chapter was laid out: closed by the job
    // when it ends, on the GUI thread, so letting it go does not wait.
    bool orphaned = false;
    mk_doc *doc = nullptr;
    mk_context *context = nullptr;
};

namespace {
// Jobs of documents let go while they ran (GUI thread only).
QSet<void *> g_orphanJobs;
bool g_collectAtExit = false;
} // namespace

DocCore::DocCore() = default;

DocCore::~DocCore()
{
    if (m_job) {
        m_job->orphaned = true;
        m_job->doc = doc;
        m_job->context = m_workerContext;
        // A job still out when the program ends is waited for then (its
        // chapter ends), so no worker runs on while the program is taken
        // down and what it held is let go.
        if (!g_collectAtExit) {
            g_collectAtExit = true;
            qAddPostRoutine([] {
                g_collectAtExit = false;
                const QSet<void *> jobs = std::exchange(g_orphanJobs, {});
                for (void *p : jobs) {
                    std::unique_ptr<LayoutJob> job(static_cast<LayoutJob *>(p));
                    if (job->thread.joinable())
                        job->thread.join();
                    mk_close(job->doc);
                    mk_drop_context(job->context);
                }
            });
        }
        g_orphanJobs.insert(m_job.release());
        return;
    }
    mk_close(doc);
    mk_drop_context(m_workerContext);
}

mk_doc *DocCore::use()
{
    if (m_job)
        takeLayout();
    return doc;
}

// Lays a chapter out on a worker thread: the document is the worker's
// until the job is taken (use() and layoutFinished() join it first).
bool DocCore::startLayout(int chapter, int budgetMs)
{
    if (m_job || !QCoreApplication::instance())
        return false;
    if (!m_workerContext) {
        mk_prepare_threaded_layout();
        m_workerContext = mk_new_context(MK_CONTEXT_CLONED);
        if (!m_workerContext) {
            threaded = false;
            return false;
        }
    }
    auto job = std::make_unique<LayoutJob>();
    job->chapter = chapter;
    job->ahead = chapter > m_chapterPages.size();
    job->budgetMs = budgetMs;
    // Chapters in order while the step's time lasts (past the one waited
    // for too: its screen then comes with the pages after it, as a layout
    // on the GUI thread within a step would), not into those laid out
    // ahead; a chapter laid out ahead alone.
    job->last = job->ahead ? chapter : chapterCount - 1;
    if (!job->ahead) {
        for (auto it = m_aheadPages.cbegin(); it != m_aheadPages.cend(); ++it)
            if (it.key() > chapter)
                job->last = qMin(job->last, it.key() - 1);
    }
    const std::weak_ptr<DocCore> self = weak_from_this();
    mk_context *context = m_workerContext;
    mk_doc *d = doc;
    LayoutJob *raw = job.get();
    m_job = std::move(job);
    noteLayout(chapter);
    raw->thread = std::thread([raw, context, d, self]() {
        QElapsedTimer clock;
        clock.start();
        for (int c = raw->chapter; c <= raw->last; ++c) {
            raw->pages.append(mk_count_chapter_pages_in(context, d, c));
            if (clock.elapsed() >= raw->budgetMs)
                break;
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), [raw, self]() {
            if (const std::shared_ptr<DocCore> core = self.lock()) {
                core->layoutFinished();
                return;
            }
            // The document went meanwhile: the job holds it.
            if (!g_orphanJobs.remove(raw))
                return;
            std::unique_ptr<LayoutJob> job(raw);
            if (job->thread.joinable())
                job->thread.join();
            mk_close(job->doc);
            mk_drop_context(job->context);
        }, Qt::QueuedConnection);
    });
    return true;
}

void DocCore::takeLayout()
{
    if (!m_job)
        return;
    const std::unique_ptr<LayoutJob> job = std::move(m_job);
    if (job->thread.joinable())
        job->thread.join();
    for (int i = 1; i < job->pages.size(); ++i)
        noteLayout(job->chapter + i);
    if (!counting || job->pages.isEmpty())
        return;
    if (job->ahead) {
        if (job->chapter >= m_chapterPages.size())
            m_aheadPages.insert(job->chapter, qMax(0, job->pages.first()));
    } else if (job->chapter == m_chapterPages.size()) {
        for (int pages : qAsConst(job->pages))
            if (m_chapterPages.size() < chapterCount)
                addChapterPages(qMax(0, pages));
    }
}

// Told on the GUI thread once the worker is done with a chapter.
void DocCore::layoutFinished()
{
    // The job may have been taken already (a call that needed the document).
    takeLayout();
    if (layoutDone)
        layoutDone();
}

void DocCore::invalidate()
{
    m_texts.clear();
    m_unitOfPage = QVector<int>(pageCount, -1);
    m_firstOffset = QVector<int>(pageCount, -1);
    m_unitFirstPage.clear();
    if (reflowable) {
        int first = 0;
        for (int c = 0; c < m_chapterPages.size(); ++c) {
            m_unitFirstPage.append(qBound(0, first, pageCount));
            first += m_chapterPages.at(c);
        }
        if (m_unitFirstPage.isEmpty() && !counting)
            m_unitFirstPage.append(0);
    }
    ++layoutStamp;
}

void DocCore::relayout(float w, float h, float em)
{
    if (!reflowable)
        return;
    if (w < 1 || h < 1 || em < 1)
        return;
    if (qFuzzyCompare(w, layoutW) && qFuzzyCompare(h, layoutH) && qFuzzyCompare(em, layoutEm)
        && (pageCount > 0 || counting))
        return;
    char err[256];
    if (mk_layout(use(), w, h, em, err, sizeof(err)) == 0) {
        layoutW = w;
        layoutH = h;
        layoutEm = em;
    }
    m_chapterPages.clear();
    m_aheadPages.clear();
    m_aheadOffsets.clear();
    pageCount = 0;
    counting = true;
    chapterCount = qMax(1, mk_count_chapters(use()));
    invalidate();
    if (!stepped)
        countAll();
    else if (wantSteps)
        wantSteps();
}

// Lays the next chapter out and counts its pages, after the pages counted
// so far; false when every chapter is counted (counting is then cleared).
bool DocCore::countChapter()
{
    if (!counting)
        return false;
    if (m_chapterPages.size() < chapterCount) {
        use();   // a chapter laid out on the worker meanwhile is counted first
    }
    if (counting && m_chapterPages.size() < chapterCount) {
        const int chapter = m_chapterPages.size();
        int pages = m_aheadPages.value(chapter, -1);
        if (pages < 0) {
            pages = qMax(0, mk_count_chapter_pages(doc, chapter));
            noteLayout(chapter);
        }
        addChapterPages(pages);
    }
    if (m_chapterPages.size() < chapterCount)
        return true;
    counting = false;
    return false;
}

void DocCore::addChapterPages(int pages)
{
    {
        const int chapter = m_chapterPages.size();
        // Laid out ahead: MuPDF keeps its page count too.
        m_aheadPages.remove(chapter);
        m_aheadOffsets.remove(chapter);
        m_chapterPages.append(pages);
        m_unitFirstPage.append(pageCount);
        pageCount += pages;
        m_unitOfPage.resize(pageCount);
        m_firstOffset.resize(pageCount);
        for (int p = pageCount - pages; p < pageCount; ++p) {
            m_unitOfPage[p] = -1;
            m_firstOffset[p] = -1;
        }
    }
}

bool DocCore::layoutStep(int budgetMs)
{
    if (!counting)
        return true;
    if (threaded) {
        // One chapter at a time on the worker; a step that finds it busy
        // waits for its end (layoutDone).
        if (m_job)
            return false;
        if (wantedUnit > m_chapterPages.size() && wantedUnit < chapterCount && !m_aheadPages.contains(wantedUnit)
            && startLayout(wantedUnit, 0))
            return false;
        // Chapters laid out ahead need no layout to be counted.
        while (counting && m_chapterPages.size() < chapterCount && m_aheadPages.contains(m_chapterPages.size()))
            countChapter();
        if (m_chapterPages.size() >= chapterCount) {
            counting = false;
            return true;
        }
        // The step ends at the screen waited for (its renderer shows it).
        if (wantedUnit >= 0 && wantedUnit < m_chapterPages.size() && firstPageOfUnit(wantedUnit) < pageCount)
            return false;
        // The worker holds the document until its chapter is laid out: a
        // screen due to be drawn ahead is drawn first, so a turn meanwhile
        // finds it.
        notifyPause();
        if (!counting || m_job || m_chapterPages.size() >= chapterCount)
            return !counting;
        if (startLayout(m_chapterPages.size(), budgetMs))
            return false;
        // No worker to be had: laid out here.
    }
    // The chapter of the place the reader waits for first: its screen is
    // shown before the chapters ahead of it are counted.
    if (wantedUnit > m_chapterPages.size() && wantedUnit < chapterCount && !m_aheadPages.contains(wantedUnit)) {
        countAhead(wantedUnit);
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (countChapter()) {
        if (clock.elapsed() >= budgetMs)
            return false;
        if (wantedUnit >= 0 && wantedUnit < m_chapterPages.size() && firstPageOfUnit(wantedUnit) < pageCount)
            return false;
    }
    return true;
}

int DocCore::countAhead(int unit)
{
    if (!counting || unit < m_chapterPages.size() || unit >= chapterCount)
        return -1;
    if (!m_aheadPages.contains(unit)) {
        m_aheadPages.insert(unit, qMax(0, mk_count_chapter_pages(use(), unit)));
        noteLayout(unit);
    }
    return m_aheadPages.value(unit);
}

// The offset of the first character of a page of a chapter laid out ahead
// (the pages before it in the chapter counted once).
int DocCore::aheadFirstOffset(int unit, int page)
{
    QVector<int> &firsts = m_aheadOffsets[unit];
    if (firsts.isEmpty())
        firsts.append(0);
    while (firsts.size() <= page) {
        const int p = firsts.size() - 1;
        mk_char *chars = nullptr;
        int n = 0;
        int count = 0;
        if (mk_page_chars(use(), mk_chapter_page(unit, p), &chars, &n) == 0)
            for (int i = 0; i < n; ++i)
                if (!isSpace(uint(chars[i].c)))
                    ++count;
        mk_free(chars);
        firsts.append(firsts.last() + count);
    }
    return firsts.at(page);
}

int DocCore::aheadPageOf(const Pos &pos)
{
    const int pages = aheadPages(pos.unit);
    if (pages <= 0)
        return -1;
    int page = 0;
    while (page + 1 < pages && aheadFirstOffset(pos.unit, page + 1) <= pos.offset)
        ++page;
    return page;
}

Pos DocCore::aheadPageStart(int unit, int page)
{
    Pos p;
    p.unit = unit;
    p.offset = aheadPages(unit) > 0 ? aheadFirstOffset(unit, qBound(0, page, aheadPages(unit) - 1)) : 0;
    return p;
}

void DocCore::countThroughUnit(int unit)
{
    while (counting && m_chapterPages.size() <= unit && countChapter()) {
    }
}

void DocCore::countThroughPage(int page)
{
    while (counting && pageCount <= page && countChapter()) {
    }
}

void DocCore::countAll()
{
    while (countChapter()) {
    }
}

void DocCore::notifyProgress(bool finished)
{
    // A listener may go while it is told (a renderer released meanwhile).
    const QVector<Listener *> listeners = m_listeners;
    for (Listener *l : listeners)
        if (m_listeners.contains(l))
            l->layoutProgress(finished);
}

void DocCore::notifyPause()
{
    const QVector<Listener *> listeners = m_listeners;
    for (Listener *l : listeners)
        if (m_listeners.contains(l))
            l->layoutPause();
}

int chapterCountings()
{
    return g_chapterCountings;
}

QVector<int> chapterLayoutOrder()
{
    return g_layoutOrder;
}

void clearChapterLayoutOrder()
{
    g_layoutOrder.clear();
}

int DocCore::unitCount()
{
    return reflowable ? m_unitFirstPage.size() : pageCount;
}

int DocCore::firstPageOfUnit(int unit)
{
    if (!reflowable)
        return qBound(0, unit, pageCount);
    if (unit < 0)
        return 0;
    if (unit >= m_unitFirstPage.size())
        return pageCount;
    return m_unitFirstPage.at(unit);
}

int DocCore::unitOfPage(int page)
{
    if (!reflowable)
        return page;
    if (page < 0 || page >= pageCount)
        return qMax(0, m_unitFirstPage.size() - 1);
    if (m_unitOfPage.at(page) >= 0)
        return m_unitOfPage.at(page);
    int unit = 0;
    for (int c = 0; c < m_unitFirstPage.size(); ++c)
        if (m_unitFirstPage.at(c) <= page)
            unit = c;
    m_unitOfPage[page] = unit;
    return unit;
}

const PageText *DocCore::cachedText(int page)
{
    for (int i = 0; i < m_texts.size(); ++i)
        if (m_texts.at(i).page == page) {
            if (i != m_texts.size() - 1)
                m_texts.move(i, m_texts.size() - 1);
            return &m_texts.last().text;
        }
    return nullptr;
}

const PageText &DocCore::pageText(int page)
{
    static const PageText empty;
    if (page < 0 || page >= pageCount)
        return empty;
    if (const PageText *t = cachedText(page))
        return *t;

    // The first offset of the page needs the pages before it in its unit.
    const int unit = unitOfPage(page);
    int first = 0;
    if (reflowable) {
        int p = firstPageOfUnit(unit);
        if (m_firstOffset[p] < 0)
            m_firstOffset[p] = 0;
        while (p < page) {
            if (m_firstOffset[p + 1] < 0) {
                // Count the page's characters without keeping them.
                mk_char *chars = nullptr;
                int n = 0;
                int count = 0;
                if (mk_page_chars(use(), p, &chars, &n) == 0)
                    for (int i = 0; i < n; ++i)
                        if (!isSpace(uint(chars[i].c)))
                            ++count;
                mk_free(chars);
                m_firstOffset[p + 1] = m_firstOffset[p] + count;
            }
            ++p;
        }
        first = m_firstOffset[page];
    }

    CachedText entry;
    entry.page = page;
    entry.text.unit = unit;
    entry.text.firstOffset = first;
    mk_char *chars = nullptr;
    int n = 0;
    int running = first;
    if (mk_page_chars(use(), page, &chars, &n) == 0) {
        entry.text.chars.reserve(n);
        for (int i = 0; i < n; ++i) {
            Char c;
            c.c = uint(chars[i].c);
            c.x0 = chars[i].x0;
            c.y0 = chars[i].y0;
            c.x1 = chars[i].x1;
            c.y1 = chars[i].y1;
            c.line = chars[i].line;
            c.offset = running;
            if (!isSpace(c.c))
                ++running;
            entry.text.chars.append(c);
        }
    }
    mk_free(chars);
    entry.text.endOffset = running;
    if (page + 1 < pageCount && reflowable && unitOfPage(page + 1) == unit)
        m_firstOffset[page + 1] = running;
    if (m_texts.size() >= kTextCache)
        m_texts.removeFirst();
    m_texts.append(entry);
    return m_texts.last().text;
}

int DocCore::pageOf(const Pos &pos)
{
    if (pageCount <= 0)
        return 0;
    if (!reflowable) {
        if (pos.pagePos >= 0)
            return qBound(0, int(pos.pagePos), pageCount - 1);
        return qBound(0, pos.unit, pageCount - 1);
    }
    // A place in a chapter not counted yet: the chapters up to it are
    // counted now, as the caller needs its page.
    if (!isCounted(pos.unit))
        countThroughUnit(pos.unit);
    if (pos.pagePos >= 0 && pos.offset <= 0 && int(pos.pagePos) < pageCount && unitOfPage(int(pos.pagePos)) == pos.unit)
        return int(pos.pagePos);
    const int unit = qBound(0, pos.unit, unitCount() - 1);
    const int first = firstPageOfUnit(unit);
    const int last = qMax(first, firstPageOfUnit(unit + 1) - 1);
    for (int p = first; p < last; ++p) {
        const PageText &t = pageText(p);
        if (pos.offset < t.endOffset)
            return p;
    }
    return qMin(last, pageCount - 1);
}

double DocCore::pagePosition(const Pos &pos)
{
    if (pos.pagePos >= 0)
        return pos.pagePos;
    if (pageCount <= 0)
        return 0;
    // Beyond the pages counted so far (asked while counting goes on).
    if (reflowable && !isCounted(pos.unit))
        return pageCount;
    const int page = pageOf(pos);
    const PageText &t = pageText(page);
    float x0, y0, w, h;
    if (!pageSize(page, &x0, &y0, &w, &h) || h <= 0)
        return page;
    for (const Char &c : t.chars) {
        if (c.offset >= pos.offset && !isSpace(c.c)) {
            const double frac = qBound(0.0, double(c.y0 - y0) / h, 0.999);
            return page + frac;
        }
    }
    return page + (t.chars.isEmpty() ? 0.0 : 0.999);
}

Pos DocCore::pageStart(int page)
{
    Pos p;
    if (pageCount <= 0)
        return p;
    page = qBound(0, page, pageCount - 1);
    p.unit = unitOfPage(page);
    p.offset = reflowable ? pageText(page).firstOffset : 0;
    p.pagePos = page;
    return p;
}

Pos DocCore::atFraction(int page, double fraction)
{
    Pos start = pageStart(page);
    if (fraction <= 0 || pageCount <= 0)
        return start;
    float x0, y0, w, h;
    if (!pageSize(page, &x0, &y0, &w, &h))
        return start;
    const float limit = y0 + float(fraction) * h;
    const PageText &t = pageText(page);
    for (const Char &c : t.chars) {
        if (!isSpace(c.c) && c.y0 >= limit - 0.01f) {
            Pos p;
            p.unit = t.unit;
            p.offset = c.offset;
            p.pagePos = -1;
            return p;
        }
    }
    return pageEnd(page);
}

Pos DocCore::pageEnd(int page)
{
    if (pageCount <= 0)
        return Pos();
    page = qBound(0, page, pageCount - 1);
    Pos p;
    if (page + 1 < pageCount) {
        p = pageStart(page + 1);
    } else {
        const PageText &t = pageText(page);
        p.unit = unitOfPage(page);
        p.offset = t.endOffset;
    }
    p.pagePos = page + 1;
    return p;
}

Pos DocCore::begin()
{
    return pageStart(0);
}

Pos DocCore::end()
{
    return pageEnd(pageCount - 1);
}

int DocCore::compare(const Pos &a, const Pos &b)
{
    if (a.unit != b.unit)
        return a.unit < b.unit ? -1 : 1;
    if (a.offset != b.offset)
        return a.offset < b.offset ? -1 : 1;
    if (a.pagePos >= 0 && b.pagePos >= 0 && std::fabs(a.pagePos - b.pagePos) > 1e-6)
        return a.pagePos < b.pagePos ? -1 : 1;
    return 0;
}

QString DocCore::text(const Pos &from, const Pos &to)
{
    QString out;
    if (pageCount <= 0 || compare(from, to) >= 0)
        return out;
    const int first = pageOf(from);
    int last = pageOf(to);
    // The end of a page is the start of the next: no text of that page.
    if (to.pagePos >= 0 && last > first && to.pagePos <= last + 1e-9 && to.offset <= pageStart(last).offset
        && to.unit == unitOfPage(last))
        last = last - 1;
    int lastUnit = -1;
    for (int p = first; p <= last && p < pageCount; ++p) {
        const PageText &t = pageText(p);
        if (lastUnit >= 0 && t.unit != lastUnit && !out.endsWith(QLatin1Char('\n')))
            out += QLatin1Char('\n');
        lastUnit = t.unit;
        for (const Char &c : t.chars) {
            const bool space = isSpace(c.c);
            // Position of the character in the document's order.
            const bool afterFrom = t.unit > from.unit
                || (t.unit == from.unit && (space ? c.offset > from.offset : c.offset >= from.offset));
            const bool beforeTo = t.unit < to.unit || (t.unit == to.unit && c.offset < to.offset);
            if (!afterFrom || !beforeTo)
                continue;
            if (c.c >= 0x10000) {
                out += QChar(QChar::highSurrogate(c.c));
                out += QChar(QChar::lowSurrogate(c.c));
            } else {
                out += QChar(ushort(c.c));
            }
        }
    }
    return out;
}

bool DocCore::pageSize(int page, float *x0, float *y0, float *w, float *h)
{
    float a, b, c, d;
    // A page that cannot be loaded takes the first page's size: it is laid
    // out like the others, and drawing it tells it cannot be shown.
    if (page < 0 || page >= pageCount
        || (mk_page_bounds(use(), page, &a, &b, &c, &d) != 0 && (page == 0 || mk_page_bounds(doc, 0, &a, &b, &c, &d) != 0))) {
        *x0 = *y0 = 0;
        *w = *h = 0;
        return false;
    }
    *x0 = a;
    *y0 = b;
    *w = c - a;
    *h = d - b;
    return *w > 0 && *h > 0;
}

bool DocCore::posAt(int page, float x, float y, Pos *out, float slack)
{
    const PageText &t = pageText(page);
    const Char *best = nullptr;
    double bestDistance = 1e30;
    for (const Char &c : t.chars) {
        if (isSpace(c.c))
            continue;
        if (x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1) {
            best = &c;
            bestDistance = 0;
            break;
        }
        // Distance to the box, lines weighing more than columns.
        const double dx = x < c.x0 ? c.x0 - x : (x > c.x1 ? x - c.x1 : 0);
        const double dy = y < c.y0 ? c.y0 - y : (y > c.y1 ? y - c.y1 : 0);
        const double distance = dx + dy * 4;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &c;
        }
    }
    if (!best || bestDistance > slack)
        return false;
    out->unit = t.unit;
    out->offset = best->offset;
    out->pagePos = -1;
    return true;
}

QString DocCore::bookmark(const Pos &pos)
{
    QString text = QStringLiteral("%1=%2;char=%3")
                       .arg(reflowable ? QStringLiteral("chapter") : QStringLiteral("page"))
                       .arg(pos.unit)
                       .arg(pos.offset);
    // A place between characters of a fixed page keeps its height.
    if (!reflowable && pos.pagePos >= 0 && pos.offset == 0)
        text += QStringLiteral(";y=%1").arg(pos.pagePos - std::floor(pos.pagePos), 0, 'f', 4);
    return text;
}

bool DocCore::parseBookmark(const QString &text, Pos *out)
{
    static const QRegularExpression re(
        QStringLiteral("^(page|chapter)=(\\d{1,9});char=(\\d{1,9})(?:;y=(0(?:\\.\\d{1,6})?))?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const bool chapter = m.captured(1) == QLatin1String("chapter");
    if (chapter != reflowable)
        return false;
    const int unit = m.captured(2).toInt();
    const int offset = m.captured(3).toInt();
    // A chapter not counted yet is a place all the same.
    if (unit < 0 || unit >= (reflowable ? qMax(unitCount(), chapterCount) : unitCount()))
        return false;
    out->unit = unit;
    out->offset = offset;
    out->pagePos = -1;
    if (!reflowable && !m.captured(4).isEmpty())
        out->pagePos = unit + m.captured(4).toDouble();
    return true;
}

int MuLocation::compare(dpdoc::Location *other)
{
    MuLocation *o = dynamic_cast<MuLocation *>(other);
    if (!o)
        return 0;
    return m_core->compare(m_pos, o->m_pos);
}

} // namespace mukit
