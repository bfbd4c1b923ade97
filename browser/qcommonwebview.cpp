#include "browser/qcommonwebview.h"

#include <QMouseEvent>

QCommonWebView::QCommonWebView(QWidget *parent)
    : QWebView(parent)
{
}

QCommonWebView::~QCommonWebView()
{
    delete mMousePressEvent;
}

int QCommonWebView::getWheelWay()
{
    return -1;
}

void QCommonWebView::doWheel(int way)
{
    Q_UNUSED(way);
}

void QCommonWebView::doWheels()
{
}

void QCommonWebView::mousePressEvent(QMouseEvent *event)
{
    QWebView::mousePressEvent(event);
}

void QCommonWebView::mouseReleaseEvent(QMouseEvent *event)
{
    QWebView::mouseReleaseEvent(event);
}

void QCommonWebView::mouseMoveEvent(QMouseEvent *event)
{
    QWebView::mouseMoveEvent(event);
}

void QCommonWebView::wheelEvent(QWheelEvent *event)
{
    QWebView::wheelEvent(event);
}

void QCommonWebView::keyPressEvent(QKeyEvent *event)
{
    QWebView::keyPressEvent(event);
}

void QCommonWebView::resizeEvent(QResizeEvent *event)
{
    QWebView::resizeEvent(event);
}

QWebView *QCommonWebView::createWindow(QWebPage::WebWindowType type)
{
    Q_UNUSED(type);
    return this;
}
