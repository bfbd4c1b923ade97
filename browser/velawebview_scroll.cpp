// The screen's own scroll frames and the scrolling slots.
#include "browser/velawebview.h"
#include "ui_velawebview.h"

#include "browser/qcommonwebview.h"
#include "device/vela.h"

#include <QEvent>
#include <QFrame>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QWebFrame>
#include <QWebPage>

namespace {

// How far one arrow press scrolls, in pixels: resetBars gives it to both bars, and the
// value-changed slots pass the bar's difference straight on to the frame.
const int SingleStep = 15;
// How far a bar reaches under the button at each of its ends.
const int UnderButton = 15;
// The object name by which initialWebViewBars recognises that the watchers are already in place.
const char WatcherName[] = "frameSizeWatcher";

// Places a bar between its two buttons along the frame's length; across the
// frame everything stays where the form put it. The bar reaches under both
// buttons, which are drawn over it.
void layoutAlong(QFrame *frame, QScrollBar *bar, QPushButton *first, QPushButton *second,
                 Qt::Orientation orientation)
{
    const QSize size = frame->size();
    // Under the upper of the two buttons first, then under the other: the
    // bar ends below both, whatever order the form made them in.
    const QObjectList &order = frame->children();
    // QObject::children() follows the stacking order from bottom to top, so the button with the
    // larger index is drawn over the other one.
    QPushButton *upper = order.indexOf(first) > order.indexOf(second) ? first : second;
    bar->stackUnder(upper);
    bar->stackUnder(upper == first ? second : first);
    if (orientation == Qt::Horizontal) {
        const int w = size.width();
        const int l = first->minimumWidth();
        const int r = second->minimumWidth();
        if (bar->x() != l - UnderButton)
            bar->move(l - UnderButton, bar->y());
        // With a frame 600 wide and two buttons of 40, the bar starts at 40 - 15 = 25 and is 600 -
        // 40 - 40 + 30 = 550 wide. It ends at 575, 15 pixels under the right button, which starts
        // at 560.
        const int barWidth = w - l - r + 2 * UnderButton;
        if (bar->width() != barWidth)
            bar->resize(barWidth, size.height());
        if (first->x() != 0)
            first->move(0, first->y());
        if (second->x() != w - r)
            second->move(w - r, second->y());
    } else {
        const int h = size.height();
        const int u = first->minimumHeight();
        const int d = second->minimumHeight();
        if (bar->y() != u - UnderButton)
            bar->move(bar->x(), u - UnderButton);
        // The same sum from top to bottom: height 800 with buttons of 50 gives a bar from 35, 730
        // high, ending at 765 under a lower button that starts at 750.
        const int barHeight = h - u - d + 2 * UnderButton;
        if (bar->height() != barHeight)
            bar->resize(size.width(), barHeight);
        if (first->y() != 0)
            first->move(first->x(), 0);
        if (second->y() != h - d)
            second->move(second->x(), h - d);
    }
}

// The frames get their size from the screen's layout only after they are
// shown, and again whenever the screen changes size: the bar and buttons
// inside follow each new size.
class FrameSizeWatcher : public QObject
{
public:
    // The frame is the parent, so the watcher is deleted together with it and can be found again
    // as its direct child.
    FrameSizeWatcher(QFrame *frame, QScrollBar *bar, QPushButton *first, QPushButton *second,
                     Qt::Orientation orientation)
        : QObject(frame), m_bar(bar), m_first(first), m_second(second), m_orientation(orientation)
    {
        setObjectName(QLatin1String(WatcherName));
        frame->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends this event after the new size is set, so layoutAlong can read it from the frame
        // itself.
        if (event->type() == QEvent::Resize) {
            auto *frame = static_cast<QFrame *>(watched);
            // A hidden frame is passed over here; updateBars lays it out through
            // layoutScrollFrames once it has been shown.
            if (!frame->isHidden())
                layoutAlong(frame, m_bar, m_first, m_second, m_orientation);
        }
        // The event is only observed: returning true would keep it from the frame.
        return false;
    }

private:
    QScrollBar *m_bar;
    QPushButton *m_first;
    QPushButton *m_second;
    Qt::Orientation m_orientation;
};

// Carries out a pending layout now instead of at the next pass of the event loop. updateBars needs
// this because it reads the viewport straight after showing or hiding a frame.
void settleLayout(QWidget *screen)
{
    if (QLayout *l = screen->layout())
        l->activate();
}

void setPolicies(QWebFrame *frame, Qt::ScrollBarPolicy policy)
{
    frame->setScrollBarPolicy(Qt::Horizontal, policy);
    frame->setScrollBarPolicy(Qt::Vertical, policy);
}

} // namespace

// While a page loads the engine's own bars serve it, as its size is not settled yet. The screen's
// bars come back, if they are needed, through adjustLocation.
void VelaWebView::handleLoadStart()
{
    initialWebViewBars();
    mScrollRefreshCount = 0;
    Vela::refreshScreen(1);
    resetBars();
}

void VelaWebView::initialWebViewBars()
{
    qDebug("VelaWebView::initialWebViewBars");
    // Makes updateBars return at once until hideWebViewBars has looked at the loaded page's
    // frames.
    mBarsFrozen = true;
    QWebFrame *main = mUi->webview->page()->mainFrame();
    const QList<QWebFrame *> children = main->childFrames();
    for (QWebFrame *child : children)
        setPolicies(child, Qt::ScrollBarAsNeeded);
    setPolicies(main, Qt::ScrollBarAsNeeded);
    mUi->spacerButton->hide();
    mUi->verticalScrollFrame->hide();
    mUi->horizontalScrollFrame->hide();

    // Loading starts many times but the watchers are installed once. Both are made together, so
    // finding the horizontal one answers for the vertical one too.
    if (!mUi->horizontalScrollFrame->findChild<QObject *>(QLatin1String(WatcherName), Qt::FindDirectChildrenOnly)) {
        new FrameSizeWatcher(mUi->horizontalScrollFrame, mUi->horizontalScrollBar, mUi->hScrollLeftButton,
                             mUi->hScrollRightButton, Qt::Horizontal);
        new FrameSizeWatcher(mUi->verticalScrollFrame, mUi->verticalScrollBar, mUi->vScrollUpButton,
                             mUi->vScrollDownButton, Qt::Vertical);
    }
}

void VelaWebView::resetBars()
{
    mUi->verticalScrollBar->setValue(0);
    mUi->verticalScrollBar->setSingleStep(SingleStep);
    mUi->verticalScrollFrame->hide();
    mUi->horizontalScrollBar->setValue(0);
    mUi->horizontalScrollBar->setSingleStep(SingleStep);
    mUi->horizontalScrollFrame->hide();
    mUi->spacerButton->hide();
    // Zeroed after the bars themselves, because the value-changed slots measure the distance to
    // scroll from these two values.
    mLastHScrollValue = 0;
    mLastVScrollValue = 0;
    mHBarShown = false;
    mVBarShown = false;
}

// The order matters: hideWebViewBars sets mBarsFrozen, which decides whether updateBars does
// anything for this page.
void VelaWebView::adjustLocation()
{
    qDebug("VelaWebView::adjustLocation,Load URL END");
    hideWebViewBars();
    adjustTitle();
    updateBars(mUi->webview->size());
}

// Chooses between the engine's bars and the screen's own by counting the direct child frames that
// have content. Two or more keep the engine's bars; none or one, such as a page with a single
// embedded frame, gets the screen's.
void VelaWebView::hideWebViewBars()
{
    qDebug("VelaWebView::hideWebViewBars================================");
    QWebFrame *main = mUi->webview->page()->mainFrame();
    const QList<QWebFrame *> children = main->childFrames();
    int filled = 0;
    for (int i = 0; i < children.size(); ++i) {
        const QSize cs = children.at(i)->contentsSize();
        qDebug("VelaWebView::hideWebViewBars,Child frame[%d]frame size ,height= %d frame size ,width= %d", i,
               cs.height(), cs.width());
        // Multiplied in 64 bits: 50000 by 50000 is 2500000000, more than a 32-bit int holds. A
        // frame with a zero side is not counted.
        if (qint64(cs.width()) * cs.height() != 0)
            ++filled;
        else
            qDebug("VelaWebView::hideWebViewBars,Get wrong info");
    }
    if (filled > 1) {
        // A frameset: its frames keep the engine's own bars.
        mBarsFrozen = true;
        setPolicies(main, Qt::ScrollBarAsNeeded);
        for (QWebFrame *child : children)
            setPolicies(child, Qt::ScrollBarAsNeeded);
        mUi->verticalScrollFrame->hide();
        mUi->horizontalScrollFrame->hide();
    } else {
        mBarsFrozen = false;
        setPolicies(main, Qt::ScrollBarAlwaysOff);
        for (QWebFrame *child : children)
            setPolicies(child, Qt::ScrollBarAlwaysOff);
    }
    qDebug("VelaWebView::hideWebViewBars################################");
}

// Decides on the horizontal bar first and then on the vertical one, since showing the first can
// make the second necessary. With a 600 x 700 viewport, a page of 800 x 690 needs only the
// horizontal bar; if its frame takes 30 pixels of height, 670 is less than 690 and the vertical
// bar is shown as well.
void VelaWebView::updateBars(QSize sWebViewSize)
{
    if (mBarsFrozen)
        return;
    QWebPage *page = mUi->webview->page();
    QWebFrame *main = page->mainFrame();
    page->setViewportSize(sWebViewSize);
    mUi->spacerButton->hide();

    // A frame shown or hidden takes its room from the web view at once, so
    // the page's sizes read next are those the bars will serve.
    QSize vp = page->viewportSize();
    QSize cs = main->contentsSize();
    // Strictly less: a page exactly as wide as the viewport gets no bar.
    mHBarShown = vp.width() < cs.width();
    mUi->horizontalScrollFrame->setVisible(mHBarShown);
    settleLayout(this);

    vp = page->viewportSize();
    cs = main->contentsSize();
    mVBarShown = vp.height() < cs.height();
    mUi->verticalScrollFrame->setVisible(mVBarShown);
    settleLayout(this);

    if (mHBarShown && mVBarShown)
        mUi->spacerButton->show();
    // Called directly, because a frame that is shown again at its former size may get no resize
    // event for its watcher to act on.
    layoutScrollFrames();

    if (mHBarShown) {
        // Read again, as the vertical frame may have narrowed the viewport since the first
        // decision.
        vp = page->viewportSize();
        cs = main->contentsSize();
        QScrollBar *bar = mUi->horizontalScrollBar;
        // The range is what lies outside the viewport: a page 1000 wide in a viewport of 600
        // scrolls from 0 to 400. It is set before the value, which the bar would otherwise clamp
        // to its old maximum.
        bar->setMaximum(cs.width() - vp.width());
        bar->setPageStep(vp.width());
        bar->setValue(main->scrollPosition().x());
        mLastHScrollValue = main->scrollPosition().x();
    }
    if (mVBarShown) {
        vp = page->viewportSize();
        cs = main->contentsSize();
        QScrollBar *bar = mUi->verticalScrollBar;
        bar->setMaximum(cs.height() - vp.height());
        bar->setPageStep(vp.height());
        bar->setValue(main->scrollPosition().y());
        // Taken from the page and not from the bar, so that the next difference starts from where
        // the page really stands.
        mLastVScrollValue = main->scrollPosition().y();
    }
}

void VelaWebView::layoutScrollFrames()
{
    if (!mUi->horizontalScrollFrame->isHidden())
        layoutHScrollFrame();
    if (!mUi->verticalScrollFrame->isHidden())
        layoutVScrollFrame();
}

void VelaWebView::layoutHScrollFrame()
{
    layoutAlong(mUi->horizontalScrollFrame, mUi->horizontalScrollBar, mUi->hScrollLeftButton,
                mUi->hScrollRightButton, Qt::Horizontal);
}

void VelaWebView::layoutVScrollFrame()
{
    layoutAlong(mUi->verticalScrollFrame, mUi->verticalScrollBar, mUi->vScrollUpButton,
                mUi->vScrollDownButton, Qt::Vertical);
}

void VelaWebView::doWheel(bool bVertical, int nDis)
{
    qDebug("VelaWebView::doWheel,nDis= %d,bVertical=%s", nDis, bVertical ? "true" : "false");
    QScrollBar *bar = bVertical ? mUi->verticalScrollBar : mUi->horizontalScrollBar;
    // The slider limits the position to its range, so a large nDis near an end stops at that end.
    bar->setSliderPosition(bar->sliderPosition() + nDis);
}

void VelaWebView::handleVScrollBarValueChanged(int nNewScrollValue)
{
    // Both bars share this counter: nine value changes pass and the tenth, in either direction,
    // refreshes the screen and starts the count again.
    if (++mScrollRefreshCount > 9) {
        mScrollRefreshCount = 0;
        qDebug("VelaWebView::handleVScrollBarValueChanged,refreshScreen");
        Vela::refreshScreen();
    }
    // The frame scrolls by a distance, not to a position: a bar going from 30 to 45 moves it by
    // 15, and one going back to 30 by -15.
    mUi->webview->page()->currentFrame()->scroll(0, nNewScrollValue - mLastVScrollValue);
    mLastVScrollValue = nNewScrollValue;
}

void VelaWebView::handleHScrollBarValueChanged(int nNewScrollValue)
{
    if (++mScrollRefreshCount > 9) {
        mScrollRefreshCount = 0;
        qDebug("VelaWebView::handleHScrollBarValueChanged,refreshScreen");
        Vela::refreshScreen();
    }
    mUi->webview->page()->currentFrame()->scroll(nNewScrollValue - mLastHScrollValue, 0);
    mLastHScrollValue = nNewScrollValue;
}

// The buttons move only the bar, by its single step and no further than its range; the page
// follows through the value-changed slot.
void VelaWebView::handleScrollUpBtnPress()
{
    mUi->verticalScrollBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
}

void VelaWebView::handleScrollDownBtnPress()
{
    mUi->verticalScrollBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void VelaWebView::handleScrollLeftBtnPress()
{
    mUi->horizontalScrollBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
}

void VelaWebView::handleScrollRightBtnPress()
{
    mUi->horizontalScrollBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}
