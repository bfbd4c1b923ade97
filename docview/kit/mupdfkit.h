#ifndef MUPDFKIT_H
#define MUPDFKIT_H

// Internals of the MuPDF kit shared by its source files.

#include "docview/kit/dpkit.h"
#include "docview/mupdf/mupdfcore.h"

#include <QMap>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

namespace mukit {

// A character of a page with its place in the persistent numbering: the
// unit is the chapter (reflowable documents) or the page (fixed layout);
// offset counts the characters that are not white space before it in the
// unit, so it does not move when the text is laid out anew.
struct Char
{
    uint c;
    float x0, y0, x1, y1;
    int line;
    int offset;
};

struct PageText
{
    int unit = 0;
    int firstOffset = 0;    // offset of the page's first character in its unit
    int endOffset = 0;      // offset after its last character
    QVector<Char> chars;
};

// A position that outlives layouts: unit and offset, with an optional page
// position for places between characters (a screen's top in a zoomed page).
struct Pos
{
    int unit = 0;
    int offset = 0;
    double pagePos = -1;    // >= 0: the page position to answer
};

class MuDocument;

// Shared by the document and everything made from it, so locations stay
// valid while any handle is alive.
class DocCore : public std::enable_shared_from_this<DocCore>
{
public:
    DocCore();
    ~DocCore();
    mk_doc *doc = nullptr;
    // The document for a call on the GUI thread: a chapter laid out on the
    // worker thread meanwhile is waited for first (MuPDF's document is
    // used by one thread at a time).
    mk_doc *use();
    bool reflowable = false;
    bool fixedUnits() const { return !reflowable; }
    int pageCount = 0;
    int layoutStamp = 0;
    float layoutW = 0, layoutH = 0, layoutEm = 0;

    // Lays a reflowable document out anew. While stepped is set, only the
    // new size is taken and the chapters are counted later, in order, one
    // layoutStep() at a time: counting is set meanwhile, and pageCount holds
    // the pages of the chapters counted so far. Counting only adds pages
    // after the last one, so the numbers of the pages counted stay right.
    void relayout(float w, float h, float em);
    bool stepped = false;
    bool counting = false;
    bool loading = false;   // the document's load is not done yet
    int chapterCount = 0;
    // Counts the next chapters for at most about budgetMs; true when the
    // whole document is counted.
    bool layoutStep(int budgetMs);
    // A chapter a renderer waits for to show its screen: the step that
    // counts it ends there, so the screen comes without waiting for the
    // rest of the step (-1: none).
    int wantedUnit = -1;
    // Chapters counted so far, and counting at once up to what a caller
    // needs now.
    int countedUnits() const { return m_chapterPages.size(); }
    // A chapter laid out ahead of the count (the one of a place the reader
    // waits for), so its pages are shown before the chapters before it are
    // counted; the count numbers them when it reaches the chapter. Its pages
    // are named by mk_chapter_page. aheadPages answers -1 for a chapter not
    // laid out ahead.
    int countAhead(int unit);
    int aheadPages(int unit) const { return m_aheadPages.value(unit, -1); }
    // The page of such a chapter holding a position, and a page's start.
    int aheadPageOf(const Pos &pos);
    Pos aheadPageStart(int unit, int page);
    bool isCounted(int unit) const { return !counting || unit < m_chapterPages.size(); }
    void countThroughUnit(int unit);
    void countThroughPage(int page);
    void countAll();

    // Told after every step of a stepped count (and after a new layout),
    // with finished set when the count is complete.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void layoutProgress(bool finished) = 0;
        // A chapter is about to be laid out on the worker thread.
        virtual void layoutPause() {}
    };
    void addListener(Listener *l) { m_listeners.append(l); }
    void removeListener(Listener *l) { m_listeners.removeAll(l); }
    void notifyProgress(bool finished);
    void notifyPause();
    // Asked for steps when a new stepped count begins (the document runs
    // them on the kit's timer).
    std::function<void()> wantSteps;
    // With threaded set, a step lays its chapter out on a worker thread in
    // a context of its own and returns at once: the GUI thread serves its
    // events meanwhile. busy() tells that a chapter is being laid out;
    // layoutDone is told on the GUI thread when it is counted (the next
    // step is due then).
    bool threaded = false;
    bool busy() const { return bool(m_job); }
    std::function<void()> layoutDone;

    void invalidate();
    // Text of one page (cached).
    const PageText &pageText(int page);
    int unitOfPage(int page);
    int firstPageOfUnit(int unit);
    int unitCount();
    // Page holding a position, and the position as a page position.
    int pageOf(const Pos &pos);
    double pagePosition(const Pos &pos);
    Pos pageStart(int page);
    // The position at a fraction (0..1) of a page's height: its first
    // character at or below that height.
    Pos atFraction(int page, double fraction);
    Pos pageEnd(int page);
    Pos begin();
    Pos end();
    int compare(const Pos &a, const Pos &b);
    QString text(const Pos &from, const Pos &to);
    bool pageSize(int page, float *x0, float *y0, float *w, float *h);
    // The position nearest to a point of a page, or false.
    bool posAt(int page, float x, float y, Pos *out, float slack = 1e30f);

    QString bookmark(const Pos &pos);
    bool parseBookmark(const QString &text, Pos *out);

private:
    struct CachedText
    {
        int page;
        PageText text;
    };
    QVector<CachedText> m_texts;
    QVector<int> m_unitOfPage;      // per page, -1 unknown
    QVector<int> m_firstOffset;     // per page, -1 unknown
    QVector<int> m_unitFirstPage;
    struct LayoutJob;
    std::unique_ptr<LayoutJob> m_job;   // the chapter being laid out on the worker thread
    mk_context *m_workerContext = nullptr;
    bool startLayout(int chapter, int budgetMs);
    void takeLayout();   // the finished job's chapter counted (after joining it)
    void layoutFinished();
    void addChapterPages(int pages);
    QVector<int> m_chapterPages;    // pages of each chapter counted so far
    QMap<int, int> m_aheadPages;    // chapters laid out ahead of the count
    QMap<int, QVector<int>> m_aheadOffsets;   // their pages' first offsets found so far
    int aheadFirstOffset(int unit, int page);
    QVector<Listener *> m_listeners;
    const PageText *cachedText(int page);
    bool countChapter();
};

class MuLocation : public dpdoc::Location
{
public:
    MuLocation(std::shared_ptr<DocCore> core, const Pos &pos) : m_core(std::move(core)), m_pos(pos) {}
    void release() override { delete this; }
    double getPagePosition() override { return m_core->pagePosition(m_pos); }
    int compare(dpdoc::Location *other) override;
    dp::String getBookmark() override { return m_core->bookmark(m_pos).toUtf8(); }
    const Pos &pos() const { return m_pos; }

private:
    std::shared_ptr<DocCore> m_core;
    Pos m_pos;
};

// How many times the kit's renderers drew into a surface (tests count it).
int paintCount();
// How many chapters the kit's documents laid out to count their pages.
int chapterCountings();
// The chapters laid out, in the order they were (the latest 1024; tests
// read it).
QVector<int> chapterLayoutOrder();
void clearChapterLayoutOrder();

// How long one step of a reflowable book's layout may run (milliseconds;
// 0: one chapter a step).
void setLayoutStepBudget(int ms);
// Whether reflowable books lay their chapters out on a worker thread and
// EPUB packages are checked on one before they open (the default; tests
// compare with both on the GUI thread).
void setThreadedLayout(bool on);
// EPUB package checks running on worker threads.
int packageChecksRunning();

// Makes the kit's documents for the MIME types of one provider.
dpdoc::DocumentProvider *newProvider(int kind);

} // namespace mukit

#endif
