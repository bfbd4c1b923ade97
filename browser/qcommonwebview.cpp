/*
 * Sorts pen input into clicks and single scrolls. In grab mode the press is stored as a copy, and
 * the release handler decides whether to replay it to the engine. For a stroke in drag mode,
 * getWheelWay works out direction and distances from the press and release points, doWheel
 * announces them, and doWheels later sends a wheel event to this same view. The steps pass their
 * results through members, so their order matters.
 */
#include "browser/qcommonwebview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QtGlobal>

#include <cstdlib>

QCommonWebView::QCommonWebView(QWidget *parent)
    : QWebView(parent)
{
}

QCommonWebView::~QCommonWebView()
{
    // The view owns the copy of the held press; deleting a null pointer does nothing.
    delete mMousePressEvent;
}

void QCommonWebView::mousePressEvent(QMouseEvent *event)
{
    qDebug("QCommonWebView::mousePressEvent,pos = (%d,%d),grabMode = %d",
           event->pos().x(), event->pos().y(), int(mGrabMode));
    // Cleared at each press, so a move from an earlier stroke cannot make a tap count as a drag.
    mMouseMoveOccur = false;
    if (!mGrabMode) {
        mPressPos = event->pos();
        emit newPressPos(mPressPos);
        QWebView::mousePressEvent(event);
        return;
    }
    // Held back: the engine sees the press only if the pen lifts close by.
    delete mMousePressEvent;
    // A copy is needed because Qt's event object is valid only while this handler runs, and the
    // replay comes at the release.
    mMousePressEvent = new QMouseEvent(event->type(), event->localPos(), event->windowPos(),
                                       event->screenPos(), event->button(), event->buttons(),
                                       event->modifiers());
    event->accept();
}

void QCommonWebView::mouseMoveEvent(QMouseEvent *event)
{
    // Noted before the drag mode return, since the release handler asks for it in that mode.
    mMouseMoveOccur = true;
    if (mDragMode) {
        event->accept();
        return;
    }
    QWebView::mouseMoveEvent(event);
}

void QCommonWebView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    qDebug("QCommonWebView::mouseReleaseEvent,pos = (%d,%d)", pos.x(), pos.y());
    if (mMousePressEvent && mGrabMode) {
        mPressPos = mMousePressEvent->pos();
        // The limit itself still passes: a press at x = 100 lifted at 120 is replayed, at 121 it
        // is not.
        const bool moved = std::abs(pos.x() - mPressPos.x()) > DRAG_THRESHOLD
            || std::abs(pos.y() - mPressPos.y()) > DRAG_THRESHOLD;
        if (!moved) {
            emit newPressPos(mPressPos);
            // The engine gets the press now and the release at the end of this method, in the
            // order it needs for a click.
            QWebView::mousePressEvent(mMousePressEvent);
        } else {
            qDebug("QCommonWebView::mouseReleaseEvent,press not passed on");
        }
    }
    // Set before getWheelWay, which measures from mPressPos to this point.
    mReleasePos = pos;
    if (mMousePressEvent && mDragMode && mMouseMoveOccur)
        doWheel(getWheelWay());
    emit newReleasePos(pos);
    QWebView::mouseReleaseEvent(event);
}

int QCommonWebView::getWheelWay()
{
    const int dx = mReleasePos.x() - mPressPos.x();
    const int dy = mReleasePos.y() - mPressPos.y();
    const int adx = std::abs(dx);
    const int ady = std::abs(dy);
    // The wheel fields keep the values of the previous stroke here; doWheel drops the -1 before
    // they are used.
    if (adx < DRAG_THRESHOLD && ady < DRAG_THRESHOLD) {
        qDebug("QCommonWebView::getWheelWay,if(abs(dx) < DRAG_THRESHOLD && abs(dy) < DRAG_THRESHOLD)");
        return -1;
    }
    // A stroke with equal parts counts as vertical.
    mWheelVertical = !(adx > ady);
    const int q = qMax(adx, ady);
    // Longer strokes scroll in much larger steps: 120 is one notch of a wheel, so up to 150 pixels
    // give one notch, up to 300 ten, and beyond that a hundred.
    const int d = q <= 150 ? 120 : (q <= 300 ? 1200 : 12000);
    qDebug("QCommonWebView::getWheelWay,mDragDistance=%d", d);
    int way;
    if (!mWheelVertical) {
        way = dx < 0 ? 0 : 1;
        mWheelDistance = dx < 0 ? -q : q;
        mDragDistance = dx < 0 ? d : -d;
    } else {
        // The two distances have opposite signs. From y = 400 to 200, dy is -200: the way is 2,
        // mWheelDistance -200 and mDragDistance 1200.
        way = dy < 0 ? 2 : 3;
        mWheelDistance = dy < 0 ? -q : q;
        mDragDistance = dy < 0 ? d : -d;
    }
    return way;
}

void QCommonWebView::doWheel(int way)
{
    if (way < 0) {
        qDebug("QCommonWebView::doWheel,default,way = %d", way);
        return;
    }
    qDebug("QCommonWebView::doWheel,way = %d", way);
    // Runs from the event loop, after the wheel signal and the release have been dealt with. With
    // this view as context the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, &QCommonWebView::doWheels);
    emit wheel(mWheelVertical, mWheelDistance);
}

void QCommonWebView::doWheels()
{
    qDebug("QCommonWebView::doWheels,delta = %d,vertical = %d", mDragDistance, int(mWheelVertical));
    const QPoint angle = mWheelVertical ? QPoint(0, mDragDistance) : QPoint(mDragDistance, 0);
    // Placed where the stroke began, so what lies under that point gets the scroll. The event may
    // live on the stack because sendEvent returns only after it is handled.
    QWheelEvent ev(QPointF(mPressPos), QPointF(mapToGlobal(mPressPos)), QPoint(), angle,
                   Qt::MiddleButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(this, &ev);
}

void QCommonWebView::wheelEvent(QWheelEvent *event)
{
    const QPoint a = event->angleDelta();
    qDebug("QCommonWebView::wheelEvent,delta = %d", a.y() != 0 ? a.y() : a.x());
    QWebView::wheelEvent(event);
}

void QCommonWebView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        qDebug("QCommonWebView::keyPressEvent,ignore");
        // An ignored key goes on to the parent widget, so the screen around the view can act on
        // Back.
        event->ignore();
        return;
    }
    QWebView::keyPressEvent(event);
}

void QCommonWebView::resizeEvent(QResizeEvent *event)
{
    emit newSize(event->size());
    QWebView::resizeEvent(event);
}

QWebView *QCommonWebView::createWindow(QWebPage::WebWindowType type)
{
    qDebug("QCommonWebView::createWindow,type = %d", int(type));
    // Pages that ask for a new window load in this view; the base class returns null, which would
    // open nothing.
    return this;
}
