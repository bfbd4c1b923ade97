#ifndef QCOMMONWEBVIEW_H
#define QCOMMONWEBVIEW_H

#include <QPoint>
#include <QSize>
#include <QWebView>

class QMouseEvent;

// The browser's web view on the e-paper panel. In grab mode a press is held
// back until the pen lifts: a tap then reaches the page as a click, a stroke
// never does. In drag mode pen moves never reach the engine and a stroke
// becomes one scroll when the pen lifts (the wheel signal for the screen's
// own bars, then a wheel event to the engine).
class QCommonWebView : public QWebView
{
    Q_OBJECT

public:
    // Farther than this on either axis, a held-back press is not replayed.
    enum { DRAG_THRESHOLD = 20 };

    explicit QCommonWebView(QWidget *parent = nullptr);
    ~QCommonWebView() override;

    bool dragMode() const { return mDragMode; }
    void setDragMode(bool on) { mDragMode = on; }
    bool grabMode() const { return mGrabMode; }
    void setGrabMode(bool on) { mGrabMode = on; }

    // Direction of the last stroke: -1 none, 0 left, 1 right, 2 up, 3 down.
    int getWheelWay();
    void doWheel(int way);

signals:
    void newSize(QSize sSize);
    void newPressPos(QPoint pos);
    void newReleasePos(QPoint pos);
    void wheel(bool bVertical, int nDis);

public slots:
    void doWheels();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QWebView *createWindow(QWebPage::WebWindowType type) override;

private:
    bool mMouseMoveOccur = false;
    QPoint mPressPos;
    QPoint mReleasePos;
    bool mDragMode = false;
    int mDragDistance = 0;
    int mWheelDistance = 0;
    bool mWheelVertical = true;
    bool mGrabMode = false;
    QMouseEvent *mMousePressEvent = nullptr;
};

#endif
