// The MuPDF kit's renderer: one screen of a document at a time, drawn
// straight into the host's grey surface.
#include "docview/kit/murenderer.h"

#include <QElapsedTimer>
#include <QMap>
#include <QVector>

#include <cmath>
#include <cstring>

namespace mukit {

namespace {

// Draws one screen of a document into a grey surface lent by the host, and moves that screen by
// turns, jumps, links and history. Pages come from a DocCore shared with the locations handed out;
// a second DocCore holds the reflowed text of a fixed-layout document. The screen is kept as a
// page number, a scroll offset in the matrix or a reflowed page, depending on the paging mode, and
// becomes a Pos whenever it must survive a change. In a reflowable book the place to show may lie
// in a chapter not counted yet: the renderer then waits, told of each step through
// layoutProgress(), and may show the chapter early by its own page numbers. Code that needs a
// numbered page at once calls settle() first.
const float kScrollGap = 8.0f;
int paints = 0;   // page units between pages in the scroll mode
const double kFixedFontSize = 12.0;
// How often the growing page count is announced while a book is counted
// (milliseconds).
const int kAnnounceMs = 500;

// A marked stretch of text, half open: start is inside, end is the first position after it. Both
// carry pagePos -1, so they rest on unit and offset, which a new layout does not move.
struct Highlight
{
    Pos start;
    Pos end;
    unsigned int colour;
};

// The weights add up to 100, so equal channels keep their value: 0xBFBFBF gives 191. Pure red
// 0xFF0000 gives 255 * 30 / 100 = 76, rounded down.
int greyOf(unsigned int rgb)
{
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return (r * 30 + g * 59 + b * 11) / 100;
}

class MuRenderer : public dpdoc::Renderer, public DocCore::Listener
{
public:
    MuRenderer(std::shared_ptr<DocCore> core, dpdoc::RendererClient *client)
        : m_core(std::move(core)), m_client(client)
    {
        // The core holds this as a plain pointer and is shared with locations, so it can outlive
        // the renderer. The destructor has to take the pointer out again, or the next progress
        // call would reach a deleted object.
        m_core->addListener(this);
        m_announced.start();
    }
    ~MuRenderer() override
    {
        m_core->removeListener(this);
        // wantedUnit is one field shared by every listener of the core. Only a renderer that is
        // itself waiting clears it, so closing an idle one does not drop the wish of another.
        if (m_waiting)
            m_core->wantedUnit = -1;
    }

    void release() override { delete this; }

    // A step of the page count: the screen waiting for its chapter is shown
    // once that is counted; the growing page count is announced now and
    // then (the host then shows the page numbers anew).
    void layoutProgress(bool finished) override
    {
        if (m_waiting) {
            // A wait that is still open announces nothing, since the page numbers of its screen
            // are not known. The most that happens is that a chapter laid out ahead is drawn;
            // after the place is found the timer starts afresh, and later steps go back to the
            // timed announcements below.
            if (!findWaitingScreen()) {
                showAheadScreen();
                return;
            }
            m_announced.restart();
            showFoundScreen();
            return;
        }
        if (finished || m_announced.elapsed() >= kAnnounceMs) {
            m_announced.restart();
            m_client->reportInternalNavigation();
        }
    }

    void layoutPause() override
    {
        if (!m_waiting)
            m_client->reportLayoutPause();
    }

    void getNaturalSize(double *width, double *height, bool *fixed) override
    {
        double w = 0, h = 0;
        naturalSize(&w, &h);
        if (width)
            *width = w;
        if (height)
            *height = h;
        if (fixed)
            *fixed = !m_core->reflowable;
    }

    // Reflowable books and the reflowed view depend on the size of the view and are laid out anew.
    // In the other modes the pages keep their size, so the new numbers are just stored for
    // scrolling and repaint areas.
    void setViewport(double width, double height, bool) override
    {
        if (width == m_vw && height == m_vh)
            return;
        m_vw = width;
        m_vh = height;
        if (m_core->reflowable)
            relayout();
        else if (isReflow())
            relayoutReflow();
    }

    dpdoc::Matrix getNavigationMatrix() override { return m_matrix; }

    void setNavigationMatrix(const dpdoc::Matrix &m) override
    {
        // The test is written as a negated "greater than" so that a NaN scale is refused too.
        // Positive a and d matter because later code divides by them.
        if (!(m.a > 0 && m.d > 0 && std::isfinite(m.e) && std::isfinite(m.f)))
            return;
        const bool same = m.a == m_matrix.a && m.d == m_matrix.d && m.e == m_matrix.e && m.f == m_matrix.f;
        m_matrix = m;
        m_matrix.b = m_matrix.c = 0;
        if (m_mode == dpdoc::PM_SCROLL) {
            // The matrix asked for may lie past the ends of the strip. It is clamped first and
            // m_page is taken from the clamped offset, so page and picture agree.
            clampScroll();
            m_page = pageAtStripY(-m_matrix.f / m_matrix.d);
        }
        if (!same)
            repaintAll();
    }

    double getFontSize() override { return m_core->reflowable ? m_fontSize : kFixedFontSize; }

    void setFontSize(double size) override
    {
        // NaN fails both comparisons and is refused with the sizes outside 4 to 200. An unchanged
        // size returns early, which spares a whole new layout.
        if (!m_core->reflowable || !(size >= 4 && size <= 200) || size == m_fontSize)
            return;
        m_fontSize = size;
        relayout();
    }

    int setPagingMode(int mode) override
    {
        if (m_core->reflowable)
            return m_mode;   // laid out in pages only
        int wanted = mode;
        if (wanted < 0 || wanted > dpdoc::PM_FIXED)
            return m_mode;
        // The reflowed copy is built on first use and kept afterwards. If it can't be built the
        // mode stays as it was, and the caller sees that from the returned mode.
        if (wanted == dpdoc::PM_REFLOW && !m_reflow && !buildReflow())
            return m_mode;
        if (wanted == m_mode)
            return m_mode;
        double w0, h0;
        // The old size and the current position must be read before m_mode changes, as
        // naturalSize() and currentPos() both choose their answer by the mode.
        naturalSize(&w0, &h0);
        const int page = m_page;
        const Pos here = currentPos();
        m_mode = wanted;
        if (m_mode == dpdoc::PM_REFLOW) {
            layoutReflow();
            m_reflowHere = here;
            m_reflowPage = reflowPageOf(here);
        } else {
            m_page = m_core->pageOf(here);
        }
        if (m_mode == dpdoc::PM_SCROLL) {
            buildStrip();
            m_matrix.f = -stripTop(page) * m_matrix.d;
            clampScroll();
        }
        notifyMove(w0, h0);
        return m_mode;
    }

    int getPagingMode() override { return m_mode; }

    void setPageDecoration(const dpdoc::PageDecoration &decoration) override { m_decoration = decoration; }
    void setUseInternalRenderers(bool on) override { m_internal = on; }

    void paint(int left, int top, int right, int bottom, dpdoc::Surface *surface) override
    {
        // A chapter laid out ahead can be painted even while pageCount is still 0. A wait without
        // such a chapter paints nothing, which leaves the host's last picture standing.
        const bool ahead = m_waiting && m_aheadPage >= 0;
        if (!surface || right <= left || bottom <= top || (m_core->pageCount <= 0 && !ahead) || (m_waiting && !ahead))
            return;
        size_t stride = 0;
        // The pixels returned stand for the rectangle from (left, top), one byte each, with stride
        // bytes from row to row. Once checkOut has succeeded, each branch below must run on to
        // checkIn, so don't add a return in between.
        unsigned char *pixels = surface->checkOut(left, top, right, bottom, &stride);
        if (!pixels)
            return;
        ++paints;
        if (isReflow()) {
            PageCtm c;
            const float m[6] = {float(m_matrix.a), 0, 0, float(m_matrix.d), float(m_matrix.e), float(m_matrix.f)};
            memcpy(c.m, m, sizeof(m));
            char err[256];
            if (mk_render(m_reflow->doc, m_reflowPage, c.m, pixels, left, top, right - left, bottom - top,
                          ptrdiff_t(stride), err, sizeof(err)) != 0)
                m_client->reportRendererError(QByteArray("E_MUPDF_RENDER ") + static_cast<const char *>(err));
        } else if (m_mode == dpdoc::PM_SCROLL && !m_core->reflowable) {
            buildStrip();
            for (int p = 0; p < m_core->pageCount; ++p) {
                // Tops grow with the page number, so pages above the rectangle are skipped and the
                // first one at or below its bottom ends the loop. With tops 0 and 800, scale 1 and
                // f = -400, page 1 starts at pixel 400 and is drawn only if bottom is more than
                // 400.
                const double y0 = m_matrix.f + m_matrix.d * stripTop(p);
                const double y1 = y0 + m_matrix.d * m_heights.at(p);
                if (y1 <= top)
                    continue;
                if (y0 >= bottom)
                    break;
                drawPage(p, pageMatrix(p), pixels, left, top, right, bottom, stride);
            }
        } else if (ahead) {
            drawAheadPage(pixels, left, top, right, bottom, stride);
        } else {
            drawPage(m_page, pageMatrix(m_page), pixels, left, top, right, bottom, stride);
        }
        surface->checkIn(pixels);
    }

    dpdoc::Location *getScreenBeginning() override
    {
        // While a place is waited for, m_page still belongs to the old screen or layout, so the
        // place itself is the answer. The location is a new object that the caller gives back with
        // release().
        if (m_waiting)
            return new MuLocation(m_core, m_wanted);
        if (m_core->pageCount <= 0)
            return nullptr;
        if (isReflow())
            return new MuLocation(m_core, reflowPos(m_reflowPage));
        if (m_mode == dpdoc::PM_SCROLL && !m_core->reflowable)
            return new MuLocation(m_core, stripPos(-m_matrix.f / m_matrix.d));
        return new MuLocation(m_core, m_core->pageStart(m_page));
    }

    dpdoc::Location *getScreenEnd() override
    {
        if (m_waiting)
            return new MuLocation(m_core, m_wanted);
        if (m_core->pageCount <= 0)
            return nullptr;
        // The end of a reflowed screen is the start of the next one. After the last screen
        // reflowPos() answers with the end of the document.
        if (isReflow())
            return new MuLocation(m_core, reflowPos(m_reflowPage + 1));
        if (m_mode == dpdoc::PM_SCROLL && !m_core->reflowable)
            return new MuLocation(m_core, stripPos((m_vh - m_matrix.f) / m_matrix.d));
        return new MuLocation(m_core, m_core->pageEnd(m_page));
    }

    bool nextScreen() override { return step(1); }
    bool previousScreen() override { return step(-1); }

    bool navigateToLocation(dpdoc::Location *location) override
    {
        // A null pointer and a location of another class both come out of the cast as null and are
        // refused.
        MuLocation *loc = dynamic_cast<MuLocation *>(location);
        if (!loc)
            return false;
        Pos pos = loc->pos();
        if (m_core->reflowable && !m_core->isCounted(pos.unit)) {
            // While the book loads, a place whose chapter is not counted
            // yet is shown once it is; later the chapters up to it are
            // counted now, as the reader asked to go there.
            if (m_core->loading) {
                // Only the first jump of a wait goes into the history. A further jump made while
                // waiting just replaces the target, so Back leads to the place last read and not
                // to one that was never shown. The push must come before m_waiting is set, because
                // currentPos() answers m_wanted from then on.
                if (!m_waiting)
                    pushHistory();
                m_wanted = pos;
                m_wanted.pagePos = -1;
                m_waiting = true;
                m_aheadPage = -1;
                m_core->wantedUnit = pos.unit;
                showAheadScreen();
                return true;
            }
            m_core->countThroughUnit(pos.unit);
        }
        if (m_core->pageCount <= 0)
            return false;
        // The push comes before m_waiting is cleared: if a wait was open, currentPos() still gives
        // the place waited for and not the outdated m_page.
        pushHistory();
        m_waiting = false;
        m_aheadPage = -1;
        m_core->wantedUnit = -1;
        goTo(pos);
        return true;
    }

    bool getPageNumbersForScreen(int *first, int *last) override
    {
        int a = m_page, b = m_page;
        if (isReflow()) {
            a = b = int(reflowPos(m_reflowPage).pagePos);
        } else if (m_mode == dpdoc::PM_SCROLL && !m_core->reflowable && m_core->pageCount > 0) {
            buildStrip();
            a = pageAtStripY(-m_matrix.f / m_matrix.d);
            // The small step back keeps a page out of the range when its top lies exactly on the
            // lower edge of the view. With page 1 at 800 and the edge at 800, 799.999 is looked up
            // and gives page 0.
            b = pageAtStripY((m_vh - m_matrix.f) / m_matrix.d - 0.001);
        }
        if (first)
            *first = a;
        if (last)
            *last = qMax(a, b);
        return m_core->pageCount > 0;
    }

    void handleEvent(dpdoc::Event *event) override
    {
        if (!event)
            return;
        // An open wait is ended first, so that the history entry and the link lookup below work on
        // a page that has its number.
        settle();
        if (event->getEventKind() == dpdoc::EK_NAVIGATION) {
            QVector<Pos> &from = event->getEventType() == dpdoc::NT_BACK ? m_back : m_forward;
            QVector<Pos> &to = event->getEventType() == dpdoc::NT_BACK ? m_forward : m_back;
            if ((event->getEventType() != dpdoc::NT_BACK && event->getEventType() != dpdoc::NT_FORWARD)
                || from.isEmpty()) {
                event->reject();
                return;
            }
            // The place goes straight onto the opposite list and not through pushHistory(), which
            // would empty m_forward and so break Forward after a Back.
            to.append(currentPos());
            goTo(from.takeLast());
            return;
        }
        if (event->getEventKind() == dpdoc::EK_MOUSE && event->getEventType() == dpdoc::MT_CLICK) {
            dpdoc::MouseEvent *mouse = dynamic_cast<dpdoc::MouseEvent *>(event);
            if (!mouse || !followLink(mouse->getX(), mouse->getY()))
                event->reject();
            return;
        }
        event->reject();
    }

    dpdoc::Location *hitTest(double x, double y, int) override
    {
        settle();
        if (isReflow())
            return nullptr;   // no text positions of the original in the reflowed screen
        int page;
        float px, py;
        if (!toPage(x, y, &page, &px, &py))
            return nullptr;
        Pos pos;
        // Only text near the point counts: a press in a margin finds none.
        const float slack = float(24.0 / qMax(0.01, m_matrix.a));
        // The slack is 24 surface pixels turned into page units, so the reach of a press looks the
        // same at each zoom: 12 units at scale 2, 48 at scale 0.5.
        if (!m_core->posAt(page, px, py, &pos, slack))
            return nullptr;
        return new MuLocation(m_core, pos);
    }

    int addHighlight(int kind, dpdoc::Location *start, dpdoc::Location *end) override
    {
        MuLocation *s = dynamic_cast<MuLocation *>(start);
        MuLocation *e = dynamic_cast<MuLocation *>(end);
        if (!s || !e)
            return -1;
        Highlight h {s->pos(), e->pos(), kind == 3 ? 0xDFDFDFu : 0xBFBFBFu};
        h.start.pagePos = h.end.pagePos = -1;
        // The ends may be given in either order, as in a selection dragged backwards. The swap
        // must come before the end is widened by one, or the extra character would land on the
        // wrong side.
        if (m_core->compare(h.start, h.end) > 0)
            std::swap(h.start, h.end);
        // The end takes in the character it lies on.
        h.end.offset += 1;
        m_highlights[kind].append(h);
        repaintAll();
        // The index counts within this kind only. Removing a highlight moves the later ones of its
        // kind down by one, so indexes kept by a caller change then.
        return m_highlights[kind].size() - 1;
    }

    void removeHighlight(int kind, int index) override
    {
        QVector<Highlight> &list = m_highlights[kind];
        if (index < 0 || index >= list.size())
            return;
        list.remove(index);
        repaintAll();
    }

    void removeAllHighlights(int kind) override
    {
        // value() is used here because operator[] would add an empty list for a kind that was
        // never used.
        if (m_highlights.value(kind).isEmpty())
            return;
        m_highlights[kind].clear();
        repaintAll();
    }

    bool isLayingOut() override { return m_core->busy(); }

    int getHighlightCount(int kind) override { return m_highlights.value(kind).size(); }

    bool getHighlight(int kind, int index, dpdoc::Location **start, dpdoc::Location **end) override
    {
        const QVector<Highlight> list = m_highlights.value(kind);
        if (index < 0 || index >= list.size())
            return false;
        if (start)
            *start = new MuLocation(m_core, list.at(index).start);
        if (end) {
            Pos e = list.at(index).end;
            e.offset = qMax(list.at(index).start.offset, e.offset - 1);
            *end = new MuLocation(m_core, e);
        }
        return true;
    }

    void setHighlightColor(int kind, int index, unsigned int rgb) override
    {
        QVector<Highlight> &list = m_highlights[kind];
        if (index < 0 || index >= list.size() || list[index].colour == rgb)
            return;
        list[index].colour = rgb;
        repaintAll();
    }

private:
    // The size depends on the mode: the reflowed layout, the book's layout, the whole strip in
    // scroll mode, or just the current page. As single pages can differ in size, a page turn can
    // change the result. It stays 0 by 0 when there are no pages.
    void naturalSize(double *w, double *h)
    {
        *w = *h = 0;
        if (isReflow()) {
            *w = m_reflow->layoutW;
            *h = m_reflow->layoutH;
            return;
        }
        if (m_core->reflowable) {
            *w = m_core->layoutW;
            *h = m_core->layoutH;
            return;
        }
        if (m_core->pageCount <= 0)
            return;
        if (m_mode == dpdoc::PM_SCROLL) {
            buildStrip();
            *w = m_stripWidth;
            *h = m_stripHeight;
            return;
        }
        float x0, y0, pw, ph;
        if (m_core->pageSize(m_page, &x0, &y0, &pw, &ph)) {
            *w = pw;
            *h = ph;
        }
    }

    // Stacks the pages of a fixed-layout document into one column, in unscaled page units. Two
    // pages 792 high get the tops 0 and 800 and a strip height of 1592, as the gap after the last
    // page is taken off again. The result is kept until the layout stamp or the page count
    // changes, so callers may ask for it freely.
    void buildStrip()
    {
        if (m_stripStamp == m_core->layoutStamp && m_tops.size() == m_core->pageCount)
            return;
        m_stripStamp = m_core->layoutStamp;
        m_tops.clear();
        m_heights.clear();
        m_widths.clear();
        double y = 0;
        m_stripWidth = 0;
        for (int p = 0; p < m_core->pageCount; ++p) {
            float x0, y0, w, h;
            if (!m_core->pageSize(p, &x0, &y0, &w, &h)) {
                // A page whose size can't be read still gets an entry, because the lists are
                // indexed by page number and a missing one would shift the pages after it.
                w = 612;
                h = 792;
            }
            m_tops.append(y);
            m_heights.append(h);
            m_widths.append(w);
            m_stripWidth = qMax(m_stripWidth, double(w));
            y += h + kScrollGap;
        }
        m_stripHeight = qMax(0.0, y - kScrollGap);
    }

    double stripTop(int page)
    {
        buildStrip();
        return page >= 0 && page < m_tops.size() ? m_tops.at(page) : 0;
    }

    // Finds the last page whose top is at or above y. A point in a gap belongs to the page above
    // it: with tops 0 and 800, y = 796 gives page 0. Values above the strip give page 0 and values
    // below it the last page. The tiny tolerance keeps a y that was scaled and divided back from
    // falling onto the page before.
    int pageAtStripY(double y)
    {
        buildStrip();
        int page = 0;
        for (int p = 0; p < m_tops.size(); ++p) {
            if (m_tops.at(p) <= y + 1e-6)
                page = p;
            else
                break;
        }
        return page;
    }

    // Turns a height in the strip into a page number plus a fraction of that page. With pages 792
    // high, y = 400 on page 0 gives 400 / 792 = 0.505051. Inside the gap the fraction is cut to 1,
    // so y = 796 gives 1.0, the start of page 1.
    Pos stripPos(double y)
    {
        const int page = pageAtStripY(y);
        const double h = m_heights.value(page, 1);
        Pos pos;
        pos.unit = page;
        pos.offset = 0;
        // Whole millionths, so the strip's bottom is the next page's start.
        pos.pagePos = std::round((page + qBound(0.0, (y - stripTop(page)) / qMax(1.0, h), 1.0)) * 1e6) / 1e6;
        // Less than a pixel above the strip's end is its end.
        if (pos.pagePos > m_core->pageCount || (m_stripHeight - y) * m_matrix.d < 1.0)
            pos.pagePos = m_core->pageCount;
        return pos;
    }

    // Keeps the strip within the view. A strip of 1592 pixels in a view of 600 allows f from -992
    // to 0. If the strip is shorter than the view, lowest is 0 and a positive f is left alone, so
    // the host may place it lower in the view.
    void clampScroll()
    {
        buildStrip();
        const double height = m_stripHeight * m_matrix.d;
        const double lowest = qMin(0.0, m_vh - height);
        if (m_matrix.f < lowest)
            m_matrix.f = lowest;
        if (m_matrix.f > 0 && height > m_vh)
            m_matrix.f = 0;
    }

    // Page units of a page to surface pixels.
    void pageMatrix(int page, float out[6])
    {
        float x0 = 0, y0 = 0, w = 0, h = 0;
        m_core->pageSize(page, &x0, &y0, &w, &h);
        const double a = m_matrix.a, d = m_matrix.d;
        // The page's own origin is taken out, so its corner lands on the matrix offset whatever x0
        // is. With a = 2, e = 5 and x0 = 10, the offset becomes -15 and x0 maps to 2 * 10 - 15 =
        // 5.
        double e = m_matrix.e - a * x0;
        double f = m_matrix.f - d * y0;
        if (m_mode == dpdoc::PM_SCROLL && !m_core->reflowable) {
            // Narrow pages are centred in the strip: a page 400 wide in a strip of 600 moves right
            // by 100 units, times the scale.
            e += a * (m_stripWidth - w) / 2;
            f += d * stripTop(page);
        }
        out[0] = float(a);
        out[1] = 0;
        out[2] = 0;
        out[3] = float(d);
        out[4] = float(e);
        out[5] = float(f);
    }

    struct PageCtm
    {
        float m[6];
    };
    PageCtm pageMatrix(int page)
    {
        PageCtm c;
        pageMatrix(page, c.m);
        return c;
    }

    void drawPage(int page, const PageCtm &ctm, unsigned char *pixels, int left, int top, int right, int bottom,
                  size_t stride)
    {
        // The grey must be in the pixels before the page is rendered. Filled afterwards, the
        // memset would cover the letters.
        fillHighlights(page, ctm.m, pixels, left, top, right, bottom, stride);
        char err[256];
        if (mk_render(m_core->use(), page, ctm.m, pixels, left, top, right - left, bottom - top, ptrdiff_t(stride), err,
                      sizeof(err))
            != 0)
            m_client->reportRendererError(QByteArray("E_MUPDF_RENDER ") + static_cast<const char *>(err));
    }

    // Fills the box of each character that lies in a highlight. The map goes through the kinds in
    // rising order, so where two highlights overlap the higher kind wins, and within a kind the
    // later entry.
    void fillHighlights(int page, const float m[6], unsigned char *pixels, int left, int top, int right, int bottom,
                        size_t stride)
    {
        bool any = false;
        for (auto it = m_highlights.cbegin(); it != m_highlights.cend(); ++it)
            any = any || !it.value().isEmpty();
        if (!any)
            return;
        const PageText &text = m_core->pageText(page);
        for (auto it = m_highlights.cbegin(); it != m_highlights.cend(); ++it) {
            for (const Highlight &h : it.value()) {
                const int grey = greyOf(h.colour);
                for (const Char &c : text.chars) {
                    const Pos p {text.unit, c.offset, -1};
                    if (m_core->compare(p, h.start) < 0 || m_core->compare(p, h.end) >= 0)
                        continue;
                    if (c.c == '\n')
                        continue;
                    // The box is rounded outwards to whole pixels and then cut to the rectangle,
                    // which keeps the memset inside the buffer. A box wholly outside ends up with
                    // an empty range of rows or columns.
                    const int x0 = qMax(left, int(std::floor(m[0] * c.x0 + m[4])));
                    const int x1 = qMin(right, int(std::ceil(m[0] * c.x1 + m[4])));
                    const int y0 = qMax(top, int(std::floor(m[3] * c.y0 + m[5])));
                    const int y1 = qMin(bottom, int(std::ceil(m[3] * c.y1 + m[5])));
                    for (int y = y0; y < y1; ++y)
                        if (x1 > x0)
                            memset(pixels + size_t(y - top) * stride + (x0 - left), grey, size_t(x1 - x0));
                }
            }
        }
    }

    // The inverse of pageMatrix(). The point given back may lie outside the page, in a margin or a
    // gap, so callers must test it themselves, by slack or by link rectangle.
    bool toPage(double x, double y, int *page, float *px, float *py)
    {
        if (m_core->pageCount <= 0 || m_matrix.a <= 0 || m_matrix.d <= 0)
            return false;
        int p = m_page;
        if (m_mode == dpdoc::PM_SCROLL && !m_core->reflowable)
            p = pageAtStripY((y - m_matrix.f) / m_matrix.d);
        float m[6];
        pageMatrix(p, m);
        *page = p;
        *px = float((x - m[4]) / m[0]);
        *py = float((y - m[5]) / m[3]);
        return true;
    }

    bool followLink(int x, int y)
    {
        int page;
        float px, py;
        if (!toPage(x, y, &page, &px, &py))
            return false;
        mk_link *links = nullptr;
        int count = 0;
        if (mk_page_links(m_core->use(), page, &links, &count) != 0)
            return false;
        int target = -1;
        float targetY = 0;
        for (int i = 0; i < count; ++i) {
            // Edges count as inside, and the first matching link in the list wins. Links without a
            // target page in the document have a negative page and are passed over.
            if (px >= links[i].x0 && px <= links[i].x1 && py >= links[i].y0 && py <= links[i].y1 && links[i].page >= 0) {
                target = links[i].page;
                targetY = links[i].y;
                break;
            }
        }
        mk_free(links);
        // This return comes before the history is touched, so a tap that leads nowhere keeps Back
        // and Forward as they were.
        if (target < 0 || target >= m_core->pageCount)
            return false;
        pushHistory();
        Pos pos = m_core->pageStart(target);
        if (!m_core->reflowable) {
            float x0, y0, w, h;
            // The target height becomes a fraction of the page: y = 396 on a page 792 high with y0
            // = 0, page 4, gives 4.5. The limit of 0.999 keeps a target at the very bottom from
            // counting as the next page.
            if (m_core->pageSize(target, &x0, &y0, &w, &h) && targetY > y0)
                pos.pagePos = target + qBound(0.0, double(targetY - y0) / h, 0.999);
        }
        goTo(pos);
        return true;
    }

    Pos currentPos()
    {
        if (m_waiting)
            return m_wanted;
        if (isReflow())
            return reflowPos(m_reflowPage);
        if (m_mode == dpdoc::PM_SCROLL && !m_core->reflowable)
            return stripPos(-m_matrix.f / m_matrix.d);
        return m_core->pageStart(m_page);
    }

    void pushHistory()
    {
        if (m_core->pageCount <= 0)
            return;
        // Called before a jump, while currentPos() still describes the old screen. Past 64 entries
        // the oldest is dropped, and a new jump makes the places ahead void, so m_forward is
        // emptied.
        m_back.append(currentPos());
        if (m_back.size() > 64)
            m_back.removeFirst();
        m_forward.clear();
    }

    void goTo(const Pos &pos)
    {
        double w0, h0;
        naturalSize(&w0, &h0);
        const int page = m_core->pageOf(pos);
        if (isReflow()) {
            m_reflowPage = reflowPageOf(pos);
            m_reflowHere = pos;
        }
        if (m_mode == dpdoc::PM_SCROLL && !m_core->reflowable) {
            // In scroll mode the place is put at the top edge of the view. Page position 1.5 with
            // page 1 at 800 and 792 high is strip height 1196, so at scale 2 f becomes -2392
            // before clamping.
            const double pp = pos.pagePos >= 0 ? pos.pagePos : m_core->pagePosition(pos);
            const double frac = pp - std::floor(pp);
            m_matrix.f = -(stripTop(page) + frac * m_heights.value(page, 0)) * m_matrix.d;
            clampScroll();
        }
        m_page = page;
        notifyMove(w0, h0);
    }

    bool step(int direction)
    {
        // Turns within a chapter shown ahead of the count stay in it.
        if (m_waiting && m_aheadPage >= 0) {
            const int next = m_aheadPage + direction;
            if (next >= 0 && next < m_core->aheadPages(m_wanted.unit)) {
                m_aheadPage = next;
                // The wanted place moves along with the turn, so when the count reaches the
                // chapter the screen is numbered at the page now shown and does not jump back.
                m_wanted = m_core->aheadPageStart(m_wanted.unit, next);
                repaintAll();
                return true;
            }
        }
        settle();
        // A turn past the pages counted so far: with the chapters laid out
        // on the worker it waits for the count (the host turns again once
        // the count has grown); laid out here, the next chapter is counted
        // now.
        if (direction > 0 && m_core->counting && !isReflow()) {
            if (m_core->threaded && m_page + 1 >= m_core->pageCount)
                return false;
            m_core->countThroughPage(m_page + 1);
        }
        if (m_core->pageCount <= 0)
            return false;
        double w0, h0;
        naturalSize(&w0, &h0);
        if (isReflow()) {
            const int next = m_reflowPage + direction;
            if (next < 0 || next >= m_reflow->pageCount)
                return false;
            m_reflowPage = next;
            m_reflowHere = reflowPos(next);
            notifyMove(w0, h0);
            return true;
        }
        if (m_mode == dpdoc::PM_SCROLL && !m_core->reflowable) {
            const double before = m_matrix.f;
            m_matrix.f -= direction * m_vh;
            clampScroll();
            // After clamping, a move of less than half a pixel means the end of the strip was
            // already reached. The old offset is put back and false tells the host that there is
            // no further screen.
            if (std::fabs(m_matrix.f - before) < 0.5) {
                m_matrix.f = before;
                return false;
            }
            m_page = pageAtStripY(-m_matrix.f / m_matrix.d);
            notifyMove(w0, h0);
            return true;
        }
        const int next = m_page + direction;
        if (next < 0 || next >= m_core->pageCount)
            return false;
        m_page = next;
        notifyMove(w0, h0);
        return true;
    }

    // Takes the natural size from before the move, so callers must measure it before they change
    // the page or mode. The size change is reported ahead of the navigation, and only if there is
    // one.
    void notifyMove(double w0, double h0)
    {
        double w1, h1;
        naturalSize(&w1, &h1);
        if (w1 != w0 || h1 != h0)
            m_client->reportDocumentSizeChange();
        m_client->reportInternalNavigation();
        repaintAll();
    }

    void repaintAll()
    {
        if (m_vw > 0 && m_vh > 0)
            m_client->requestRepaint(0, 0, int(std::ceil(m_vw)), int(std::ceil(m_vh)));
    }

    void relayout()
    {
        if (m_vw < 1 || m_vh < 1)
            return;
        // The place to keep: the screen's start, or the place still waited
        // for; without pages yet the book's start.
        Pos keep;
        if (m_waiting)
            keep = m_wanted;
        else if (m_core->pageCount > 0)
            keep = m_core->pageStart(m_page);
        keep.pagePos = -1;
        const int stamp = m_core->layoutStamp;
        m_core->relayout(float(m_vw), float(m_vh), float(m_fontSize));
        // An unchanged stamp means that no new layout was made. m_page is then still right and
        // there is nothing to wait for.
        if (stamp == m_core->layoutStamp)
            return;
        // Until the chapter of that place is counted the screen keeps its
        // picture; a layout in one go finds it at once.
        m_wanted = keep;
        m_waiting = true;
        m_aheadPage = -1;
        m_core->wantedUnit = keep.unit;
        // When the place is not counted yet, m_waiting stays set and layoutProgress() tries again
        // after each step.
        if (findWaitingScreen())
            showFoundScreen();
    }

    // A place waited for whose chapter was laid out ahead of the count: its
    // page is drawn now and numbered when the count reaches it (the page
    // numbers are told then).
    void showAheadScreen()
    {
        // aheadPages() answers -1 for a chapter not laid out ahead, so the test covers that case
        // and a chapter without pages. Once an ahead page is chosen it is left alone here, or a
        // later step would undo turns made within the chapter.
        if (!m_waiting || m_aheadPage >= 0 || m_core->aheadPages(m_wanted.unit) <= 0)
            return;
        m_aheadPage = m_core->aheadPageOf(m_wanted);
        if (m_aheadPage >= 0)
            repaintAll();
    }

    void drawAheadPage(unsigned char *pixels, int left, int top, int right, int bottom, size_t stride)
    {
        // The page has no number in the book yet, so it is named by chapter and page within it.
        // The matrix is worked out here because pageMatrix() needs a book page number.
        const int key = mk_chapter_page(m_wanted.unit, m_aheadPage);
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        mk_page_bounds(m_core->use(), key, &x0, &y0, &x1, &y1);
        const float m[6] = {float(m_matrix.a), 0, 0, float(m_matrix.d), float(m_matrix.e - m_matrix.a * x0),
                            float(m_matrix.f - m_matrix.d * y0)};
        char err[256];
        if (mk_render(m_core->use(), key, m, pixels, left, top, right - left, bottom - top, ptrdiff_t(stride), err,
                      sizeof(err))
            != 0)
            m_client->reportRendererError(QByteArray("E_MUPDF_RENDER ") + static_cast<const char *>(err));
    }

    // The screen found is drawn before its page numbers are told, so the
    // host's picture is new when it hears of them.
    void showFoundScreen()
    {
        repaintAll();
        m_client->reportDocumentSizeChange();
        m_client->reportInternalNavigation();
    }

    // The screen of the place waited for, once the pages up to it are
    // counted; false while they are not.
    bool findWaitingScreen()
    {
        if (!m_waiting || m_core->pageCount <= 0 || !m_core->isCounted(m_wanted.unit))
            return false;
        // A chapter without pages so far: the next counted one decides.
        if (m_core->counting && m_core->firstPageOfUnit(m_wanted.unit) >= m_core->pageCount)
            return false;
        m_waiting = false;
        m_aheadPage = -1;
        m_core->wantedUnit = -1;
        // The number is taken from the place only now, as the pages before it have all been
        // counted. The bounds keep m_page a valid index even if the place lies past the last page.
        m_page = qBound(0, m_core->pageOf(m_wanted), m_core->pageCount - 1);
        return true;
    }

    // A request that needs the screen now (a turn, a jump, a tap): the
    // chapters up to the place waited for are counted at once.
    void settle()
    {
        // Each round counts further: up to the wanted chapter first, then, if that has no pages,
        // on to the next page there is. If the count is complete and the place still can't be
        // found, the wait is given up and page 0 is taken.
        while (m_waiting && !findWaitingScreen()) {
            if (!m_core->counting) {
                m_waiting = false;
                m_aheadPage = -1;
                m_core->wantedUnit = -1;
                m_page = 0;
                return;
            }
            if (m_core->isCounted(m_wanted.unit))
                m_core->countThroughPage(m_core->pageCount);
            else
                m_core->countThroughUnit(m_wanted.unit);
        }
    }

    bool isReflow() const { return m_mode == dpdoc::PM_REFLOW && m_reflow; }

    // The text of a fixed-layout document laid out anew as a reflowable one:
    // one section per page, paragraphs where the lines leave a gap.
    bool buildReflow()
    {
        if (m_core->pageCount <= 0)
            return false;
        QString html = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title></title></head><body>\n");
        for (int p = 0; p < m_core->pageCount; ++p) {
            const PageText &t = m_core->pageText(p);
            // The id is what ties the copy to the original: layoutReflow() looks up "#p0", "#p1"
            // and so on, so the two must use the same form.
            html += QStringLiteral("<div id=\"p%1\"><p>").arg(p);
            QString line;
            float lastBottom = -1, lastHeight = 0;
            for (const Char &c : t.chars) {
                if (c.c == '\n') {
                    if (!line.trimmed().isEmpty()) {
                        if (lastBottom >= 0 && c.y0 - lastBottom > lastHeight * 0.8f)
                            html += QStringLiteral("</p>\n<p>");
                        html += line.toHtmlEscaped() + QLatin1Char(' ');
                        lastBottom = c.y1;
                        lastHeight = c.y1 - c.y0;
                    }
                    line.clear();
                    continue;
                }
                // QString holds UTF-16, so a character from 0x10000 up has to be stored as a pair
                // of surrogates; a cast to ushort would cut it off.
                if (c.c >= 0x10000) {
                    line += QChar(QChar::highSurrogate(c.c));
                    line += QChar(QChar::lowSurrogate(c.c));
                } else {
                    line += QChar(ushort(c.c));
                }
            }
            html += QStringLiteral("</p></div>\n");
        }
        html += QStringLiteral("</body></html>\n");
        const QByteArray bytes = html.toUtf8();
        char err[256];
        mk_open_options open;
        open.magic = "application/xhtml+xml";
        open.data = reinterpret_cast<const unsigned char *>(bytes.constData());
        open.length = size_t(bytes.size());
        mk_doc *doc = mk_open(open, err, sizeof(err));
        if (!doc)
            return false;
        m_reflow = std::make_shared<DocCore>();
        m_reflow->doc = doc;
        m_reflow->reflowable = true;
        return true;
    }

    void layoutReflow()
    {
        const float w = float(m_vw > 0 ? m_vw : 300), h = float(m_vh > 0 ? m_vh : 400);
        m_reflow->relayout(w, h, float(kFixedFontSize));
        m_anchors.clear();
        int last = 0;
        for (int p = 0; p < m_core->pageCount; ++p) {
            const int r = mk_resolve_page(m_reflow->doc, QByteArray("#p" + QByteArray::number(p)).constData());
            // Keeps the list from ever falling, also when an anchor can't be resolved and gives a
            // negative page: answers of 0, 2, -1, 5 are stored as 0, 2, 2, 5.
            last = r >= last ? r : last;
            m_anchors.append(last);
        }
        // One extra entry closes the list, so that at(p + 1) also exists for the last original
        // page and gives its span.
        m_anchors.append(m_reflow->pageCount);
    }

    void relayoutReflow()
    {
        // Where the reader went last, not the screen's rounded start, so a
        // few relayouts do not drift.
        layoutReflow();
        m_reflowPage = reflowPageOf(m_reflowHere);
        m_client->reportDocumentSizeChange();
        m_client->reportInternalNavigation();
        repaintAll();
    }

    // The original page position of a reflowed screen's start.
    Pos reflowPos(int r)
    {
        Pos pos;
        if (m_anchors.isEmpty())
            return m_core->pageStart(0);
        if (r >= m_reflow->pageCount)
            return m_core->end();
        // The first page that starts on this screen, else the last that
        // started before it.
        int p = -1;
        for (int i = 0; i < m_core->pageCount && p < 0; ++i)
            if (m_anchors.at(i) == r)
                p = i;
        for (int i = 0; i < m_core->pageCount && p < 0; ++i)
            if (m_anchors.at(i) < r && (i + 1 == m_core->pageCount || m_anchors.at(i + 1) >= r))
                p = i;
        p = qMax(0, p);
        // The original page is spread evenly over the reflowed pages up to the next anchor. With
        // anchors 0, 2, 2, 5, screen 1 lies in page 0, whose span is 2, and gives page position
        // 0.5. Screen 2 gives 1.0, since page 1 is the first to start there. A span of at least 1
        // avoids a division by zero.
        const int span = qMax(1, m_anchors.at(p + 1) - m_anchors.at(p));
        pos.unit = p;
        pos.offset = 0;
        pos.pagePos = p + qBound(0.0, double(r - m_anchors.at(p)) / span, 0.999);
        return pos;
    }

    int reflowPageOf(const Pos &pos)
    {
        if (m_anchors.isEmpty())
            return 0;
        const double pp = pos.pagePos >= 0 ? pos.pagePos : m_core->pagePosition(pos);
        const int p = qBound(0, int(pp), m_core->pageCount - 1);
        const int span = qMax(1, m_anchors.at(p + 1) - m_anchors.at(p));
        // The way back from reflowPos(): with the same anchors, position 0.5 is page 0 with span
        // 2, so 0 + int(0.5 * 2) = screen 1. The outer bounds hold the result at 0 when the copy
        // has no pages.
        return qBound(0, m_anchors.at(p) + int((pp - p) * span), qMax(0, m_reflow->pageCount - 1));
    }

    std::shared_ptr<DocCore> m_reflow;
    QVector<int> m_anchors;   // first reflowed page of every original page
    int m_reflowPage = 0;
    Pos m_reflowHere;

    std::shared_ptr<DocCore> m_core;
    // Not owned, and called without a test for null, so the client has to outlive the renderer.
    dpdoc::RendererClient *m_client;
    // A place to show whose chapter is not counted yet (wanted).
    bool m_waiting = false;
    Pos m_wanted;
    int m_aheadPage = -1;   // its page within its chapter when laid out ahead
    QElapsedTimer m_announced;
    double m_vw = 0, m_vh = 0;
    // Only a, d, e and f are used: scale and offset in surface pixels. In scroll mode f is also
    // the scroll position, and turns and jumps write to it directly.
    dpdoc::Matrix m_matrix;
    double m_fontSize = 16;
    int m_mode = dpdoc::PM_HARD_PAGES;
    // Counted from 0. In scroll mode it is the page at the top of the view; during a wait it is
    // out of date until findWaitingScreen() or settle() sets it.
    int m_page = 0;
    dpdoc::PageDecoration m_decoration;
    bool m_internal = true;
    QMap<int, QVector<Highlight>> m_highlights;
    QVector<Pos> m_back, m_forward;
    int m_stripStamp = -1;
    // One entry per page, in page units before scaling. They are filled by buildStrip(), which has
    // to run before they are read.
    QVector<double> m_tops, m_heights, m_widths;
    double m_stripWidth = 0, m_stripHeight = 0;
};

} // namespace

int paintCount()
{
    return paints;
}

dpdoc::Renderer *newRenderer(std::shared_ptr<DocCore> core, dpdoc::RendererClient *client)
{
    // Refusing null here is what lets the class use both pointers without testing them.
    if (!core || !client)
        return nullptr;
    return new MuRenderer(std::move(core), client);
}

} // namespace mukit
