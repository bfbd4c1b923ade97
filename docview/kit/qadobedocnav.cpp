// The kit view: page turns, pre-rendered screens, page numbers and taps.
#include "docview/kit/qadobedocview.h"

#include "docview/kit/qadobekit.h"
#include "docview/kit/qadobesurface.h"

#include <QMouseEvent>
#include <QTimerEvent>

#include <cmath>
#include <utility>

namespace {
// In milliseconds and shared by every view in the process, so a change made for one view applies
// to all.
int prerenderDelay = 2000;

// Clears the caller's pointer as well, so a slot can be released again later without a second
// release of the same handle.
void releaseLocation(dpdoc::Location *&location)
{
    if (location)
        location->release();
    location = nullptr;
}
} // namespace

// A negative delay counts as 0. A timer that is already running keeps its old delay until
// restartPrerender() starts it again.
void QAdobeDocView::setPrerenderDelay(int ms)
{
    prerenderDelay = qMax(0, ms);
}

// Both halves are needed: renderToCache() may keep a location without an image when the page size
// differs.
bool QAdobeDocView::hasCachedScreen(bool next) const
{
    return next ? (m_nextLocation && m_nextImage) : (m_previousLocation && m_previousImage);
}

// Starting a running timer begins its wait again, so quick turns keep pushing the drawing back
// until the reader pauses.
void QAdobeDocView::restartPrerender()
{
    m_prerenderTimer.start(prerenderDelay, this);
}

// A fixed-layout page shown larger than the screen: turns first move over
// the page. A reflowable book's scale is its font size, laid out to the
// screen, so its turns always go by whole screens.
bool QAdobeDocView::zoomedPage()
{
    return isPaged() && !m_reflowable && m_scale > fitScaleFactor(2);
}

// Returns true when the view moved, be it within the page or to another screen. In page mode 2
// only the pan by 0.9 counts and the renderer is never turned here.
bool QAdobeDocView::nextScreen()
{
    if (!m_renderer)
        return false;
    if (m_pageMode == 2)
        return setScaleFactor(m_scale, 0, 0.9);
    bool zoomedTurn = false;
    if (zoomedPage()) {
        if (setScaleFactor(m_scale, 0, 0.9))
            return true;
        // The pan found no room left on this page, so the turn goes on to the next screen, which
        // must then begin at its top.
        zoomedTurn = true;
    }
    // Must be taken before the turn, for afterwards the renderer reports the new screen. Every
    // path below has to release it.
    dpdoc::Location *old = m_renderer->getScreenBeginning();
    if (!m_renderer->nextScreen()) {
        releaseLocation(old);
        return false;
    }
    if (!old)
        return true;
    if (zoomedTurn) {
        m_panY = 0;
        updateLayout();
    } else {
        takeCachedScreen(&m_nextLocation, &m_nextImage, &m_previousLocation, &m_previousImage, old);
    }
    old->release();
    return true;
}

// The mirror of nextScreen(): it pans up first, and the two cache slots change roles.
bool QAdobeDocView::previousScreen()
{
    if (!m_renderer)
        return false;
    if (m_pageMode == 2)
        return setScaleFactor(m_scale, 0, -0.9);
    bool zoomedTurn = false;
    if (zoomedPage()) {
        if (setScaleFactor(m_scale, 0, -0.9))
            return true;
        zoomedTurn = true;
    }
    dpdoc::Location *old = m_renderer->getScreenBeginning();
    if (!m_renderer->previousScreen()) {
        releaseLocation(old);
        return false;
    }
    if (!old)
        return true;
    if (zoomedTurn) {
        // Going backwards enters the page near its lower end, so that further turns pan up through
        // it.
        m_panY = 0.9;
        updateLayout();
    } else {
        takeCachedScreen(&m_previousLocation, &m_previousImage, &m_nextLocation, &m_nextImage, old);
    }
    old->release();
    return true;
}

// Runs after the renderer has turned. The screen just left fills the opposite slot, the wanted
// slot is shown if it fits and is then emptied, and the timer is set to fill it again.
void QAdobeDocView::takeCachedScreen(dpdoc::Location **wanted, QAdobeSurface **wantedImage,
                                     dpdoc::Location **opposite, QAdobeSurface **oppositeImage, dpdoc::Location *old)
{
    // The screen just left goes to the opposite slot.
    // (a handle of its own: the caller releases old).
    releaseLocation(*opposite);
    if (old)
        *opposite = m_document->getLocationFromBookmark(old->getBookmark());
    if (m_surface) {
        // When the whole surface is drawn anew for the new screen, the slot
        // takes the surface itself and the view draws into the slot's old
        // image: a shared copy would be copied again at the first write.
        const bool whole = m_dirty.contains(m_surface->rect());
        if (whole && *oppositeImage && (*oppositeImage)->size() == m_surface->size()) {
            // The view now holds outdated pixels, which does no harm because m_dirty covers the
            // whole surface and all of it will be painted.
            std::swap(*oppositeImage, m_surface);
        } else if (whole && !*oppositeImage) {
            *oppositeImage = m_surface;
            m_surface = new QAdobeSurface(m_surface->width(), m_surface->height(), m_paperColour);
        } else if (*oppositeImage) {
            **oppositeImage = *m_surface;
        } else {
            *oppositeImage = new QAdobeSurface(*m_surface);
        }
    }
    if (*wanted && *wantedImage && m_surface) {
        dpdoc::Location *now = m_renderer->getScreenBeginning();
        // The image is used only if it shows exactly the place the renderer is at, in the present
        // size. Otherwise m_dirty stays as it is and the screen is painted normally.
        if (now && now->compare(*wanted) == 0 && (*wantedImage)->size() == m_surface->size()) {
            *m_surface = **wantedImage;
            // The copied image is complete, so nothing is left to draw.
            m_dirty = QRect();
        }
        releaseLocation(now);
    }
    // Emptied even if the image was not used: the slot must now stand for the screen beyond the
    // new one.
    releaseLocation(*wanted);
    delete *wantedImage;
    *wantedImage = nullptr;
    restartPrerender();
}

void QAdobeDocView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_prerenderTimer.timerId()) {
        QDocView::timerEvent(event);
        return;
    }
    // The timer repeats by nature; stopping it makes each start good for one run.
    m_prerenderTimer.stop();
    prerender();
    event->accept();
}

void QAdobeDocView::prerender()
{
    if (!m_renderer || !m_surface)
        return;
    // Not while the book lays a chapter out on the worker: drawing would
    // wait for it. It is drawn before the next chapter's layout then.
    if (m_renderer->isLayingOut()) {
        // The flag and the running timer together let prerenderBeforeLayout() do this work earlier
        // than the timer would.
        m_prerenderPutOff = true;
        restartPrerender();
        return;
    }
    m_prerenderPutOff = false;
    dpdoc::Location *cur = m_renderer->getScreenBeginning();
    if (!cur)
        return;
    // The renderer is moved off the reader's screen for a while; the flag keeps emitPageNumbers()
    // from reporting those passing positions.
    m_inPrerender = true;
    // One screen is drawn per run, the next one first, to keep each pause short. At the end of the
    // book nextScreen() fails and the previous screen gets its chance in the same run.
    if (!m_nextLocation && m_renderer->nextScreen()) {
        renderToCache(&m_nextLocation, &m_nextImage);
        m_renderer->previousScreen();
        if (!m_previousLocation)
            restartPrerender();
    } else if (!m_previousLocation && m_renderer->previousScreen()) {
        renderToCache(&m_previousLocation, &m_previousImage);
        m_renderer->nextScreen();
    }
    cur->release();
    m_inPrerender = false;
}

// Between two chapters laid out on the worker: a screen whose drawing ahead
// was put off for the layout is drawn now, before the worker takes the
// document again (a turn meanwhile would wait for the whole chapter).
void QAdobeDocView::prerenderBeforeLayout()
{
    if (!m_prerenderPutOff || m_inPrerender || !m_prerenderTimer.isActive())
        return;
    m_prerenderTimer.stop();
    prerender();
}

// Draws whatever screen the renderer is on, so the caller turns it there first and back
// afterwards.
void QAdobeDocView::renderToCache(dpdoc::Location **location, QAdobeSurface **image)
{
    double w = 0, h = 0;
    bool fixed = false;
    m_renderer->getNaturalSize(&w, &h, &fixed);
    // The image is drawn with the present page's layout, which would not suit a page of another
    // size. Such a screen keeps its location but gets no image, and since the location is set,
    // prerender() does not try it again.
    const bool same = float(w) == m_pageWidth && float(h) == m_pageHeight;
    releaseLocation(*location);
    *location = m_renderer->getScreenBeginning();
    if (*location && same) {
        if (*image)
            QAdobeSurface::fillPaper(*image, (*image)->rect());
        else
            *image = new QAdobeSurface(m_surface->width(), m_surface->height(), m_paperColour);
        m_renderer->paint(0, 0, (*image)->width(), (*image)->height(), *image);
    } else {
        delete *image;
        *image = nullptr;
    }
}

// Also stops the timer, so nothing is drawn ahead until restartPrerender() is called again.
void QAdobeDocView::dropCachedScreens()
{
    m_prerenderTimer.stop();
    releaseLocation(m_nextLocation);
    releaseLocation(m_previousLocation);
    delete m_nextImage;
    delete m_previousImage;
    m_nextImage = m_previousImage = nullptr;
}

// True means the page was found; the result of the navigation itself is not looked at.
bool QAdobeDocView::gotoPage(int page)
{
    if (!m_renderer)
        return false;
    dpdoc::Location *location = m_document->getLocationFromPagePosition(double(page));
    if (!location)
        return false;
    m_renderer->navigateToLocation(location);
    location->release();
    return true;
}

// The history is the renderer's own. It rejects the event when it does not take the step, and that
// becomes the result.
bool QAdobeDocView::goBack()
{
    if (!m_renderer)
        return false;
    QAdobeEvent event(dpdoc::EK_NAVIGATION, dpdoc::NT_BACK);
    m_renderer->handleEvent(&event);
    return !event.isRejected();
}

bool QAdobeDocView::goForward()
{
    if (!m_renderer)
        return false;
    QAdobeEvent event(dpdoc::EK_NAVIGATION, dpdoc::NT_FORWARD);
    m_renderer->handleEvent(&event);
    return !event.isRejected();
}

// A started page counts in full: 12.3 gives 13.
int QAdobeDocView::pageCount()
{
    return int(std::ceil(m_document->getPageCount()));
}

int QAdobeDocView::pageNumberForScreen(int *last)
{
    if (last)
        *last = 0;
    if (!m_renderer)
        return 0;
    if (m_pageMode == 0) {
        int first = 0, end = 0;
        m_renderer->getPageNumbersForScreen(&first, &end);
        if (last)
            *last = end;
        return first;
    }
    // Positions count from 0 and the end is exclusive. A screen from 4.0 to 6.0 gives pages 4 and
    // 5. One from 4.2 to 4.8 gives int(3.8) = 3 for the end, which qMax below lifts to 4.
    int first = 0;
    int end = 0;
    if (dpdoc::Location *b = m_renderer->getScreenBeginning()) {
        first = int(b->getPagePosition());
        b->release();
    }
    if (dpdoc::Location *e = m_renderer->getScreenEnd()) {
        end = int(e->getPagePosition() - 1);
        e->release();
    }
    if (last)
        *last = qMax(first, end);
    return first;
}

// Gives the screen's extent as fractions of the document. Both stay 0 while there is no renderer,
// no screen or no page count.
void QAdobeDocView::positionForScreen(double *start, double *end)
{
    if (start)
        *start = 0.0;
    if (end)
        *end = 0.0;
    if (!m_renderer)
        return;
    dpdoc::Location *b = m_renderer->getScreenBeginning();
    if (!b)
        return;
    const double n = m_document->getPageCount();
    const double bp = b->getPagePosition();
    b->release();
    if (n <= 0)
        return;
    if (start)
        *start = bp / n;
    if (dpdoc::Location *e = m_renderer->getScreenEnd()) {
        double ep = e->getPagePosition();
        e->release();
        // An end not past the start is taken as one page long: with 10 pages and both at 4, the
        // result is 0.4 to 0.5.
        if (ep <= bp)
            ep = bp + 1;
        if (end)
            *end = ep / n;
    }
}

void QAdobeDocView::emitPageNumbers()
{
    if (m_inPrerender || !m_renderer)
        return;
    const int count = int(m_document->getPageCount());
    if (count == 0) {
        emit pageNumberChanged(0, 0, 0);
        return;
    }
    int last = 0;
    const int first = pageNumberForScreen(&last);
    emit pageNumberChanged(first, last, count);
}

void QAdobeDocView::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->pos();
    QDocView::mousePressEvent(event);
}

// A null m_pressPos means no press is waiting, and the event just goes to the base class.
void QAdobeDocView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressPos.isNull()) {
        QDocView::mouseReleaseEvent(event);
        return;
    }
    // Slight movement still counts as a tap: 10 across and 4 down make 14 and pass, 10 and 5 do
    // not.
    if (m_renderer && event->button() == Qt::LeftButton
        && (m_pressPos - event->pos()).manhattanLength() <= 14) {
        // The kit expects page coordinates, so the view's zoom and pan are undone first.
        const QPoint p = m_inverseTransform.map(event->pos());
        QAdobeMouseEvent tap(dpdoc::MT_CLICK, p.x(), p.y());
        m_renderer->handleEvent(&tap);
    }
    m_pressPos = QPoint();
    QDocView::mouseReleaseEvent(event);
}
