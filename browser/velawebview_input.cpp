// Text entry: the URL pop-up and web-form fields.
#include "browser/velawebview.h"

QWebInputContext::QWebInputContext(QObject *parent)
    : QObject(parent)
{
}

QWebInputContext::~QWebInputContext() = default;

void VelaWebView::showKeyboard()
{
}

void VelaWebView::adjustKeyboard(int rotate)
{
    Q_UNUSED(rotate);
}

void VelaWebView::handleViewPressPos(QPoint pt)
{
    Q_UNUSED(pt);
}

void VelaWebView::handleViewReleasePos(QPoint pt)
{
    Q_UNUSED(pt);
}

void VelaWebView::showKeyBoardDialog()
{
}

void VelaWebView::closeKeyBoardDialog()
{
}

void VelaWebView::handleOKPressed(QString sResult)
{
    Q_UNUSED(sResult);
}

void VelaWebView::handleCancel()
{
}
