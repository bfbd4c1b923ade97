// The screen's own scroll frames and the scrolling slots.
#include "browser/velawebview.h"
#include "ui_velawebview.h"

void VelaWebView::updateBars(QSize sWebViewSize)
{
    Q_UNUSED(sWebViewSize);
}

void VelaWebView::initialWebViewBars()
{
}

void VelaWebView::hideWebViewBars()
{
}

void VelaWebView::resetBars()
{
}

void VelaWebView::layoutScrollFrames()
{
}

void VelaWebView::layoutHScrollFrame()
{
}

void VelaWebView::layoutVScrollFrame()
{
}

void VelaWebView::handleLoadStart()
{
}

void VelaWebView::adjustLocation()
{
    adjustTitle();
}

void VelaWebView::doWheel(bool bVertical, int nDis)
{
    Q_UNUSED(bVertical);
    Q_UNUSED(nDis);
}

void VelaWebView::handleVScrollBarValueChanged(int nNewScrollValue)
{
    Q_UNUSED(nNewScrollValue);
}

void VelaWebView::handleHScrollBarValueChanged(int nNewScrollValue)
{
    Q_UNUSED(nNewScrollValue);
}

void VelaWebView::handleScrollUpBtnPress()
{
}

void VelaWebView::handleScrollDownBtnPress()
{
}

void VelaWebView::handleScrollLeftBtnPress()
{
}

void VelaWebView::handleScrollRightBtnPress()
{
}
