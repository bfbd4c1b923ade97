#ifndef IMAGESHOW_H
#define IMAGESHOW_H

#include "image/imagemodel.h"
#include "widgets/velaform.h"

#include <QBasicTimer>
#include <QRect>

namespace Ui {
class QImageShow;
}

// The full-screen image viewer: one picture of a model at a time, fitted to
// the screen, zoomed in steps of 1.2, panned, paged by keys and strokes,
// turning with the device.
class QImageShow : public VelaForm
{
    Q_OBJECT

public:
    // index -1: the path is looked up in the model (opened from outside the
    // image screens).
    QImageShow(const QString &path, int index, bool slideshow, QWidget *parent, ImageModel *model);
    ~QImageShow() override;

    void activateForm() override;
    void deactivateForm() override;

    // Background-music settings of the slideshow: each writes its key and
    // reloads the cached value.
    static void setBGMusicSwitcher(bool on);
    static void setBGMusicFile(const QString &file);
    static void setBGMusicName(const QString &name);

    QString path() const { return m_currentPath; }
    int currentIndex() const { return m_currentIndex; }
    int openIndex() const { return m_openIndex; }
    int imageCount() const { return m_imageCount; }
    bool slideshowRequested() const { return m_slideshowRequested; }
    bool currentValid() const { return m_currentValid; }
    int zoomLevel() const { return m_zoomLevel; }
    QRect imageRect() const { return m_imageRect; }
    bool nextCached() const { return m_nextPixmap != nullptr; }
    QSizeF displaySize() const { return QSizeF(m_displayWidth, m_displayHeight); }

    void openImage(const QString &path, int direction);

signals:
    void sigZoomIn(bool show);
    void sigZoomOut(bool show);
    void redraw();
    void exit(int row);
    void setTopIndex(int row);

public slots:
    void handleSleepMode(bool on);
    void handleMmcChange(bool inserted);
    void handleUsbMountStateChange(bool mounted);

protected slots:
    void backToList();
    void nextImage();
    void preImage();
    void fitHeight();
    void fitWidth();
    void fitScreen();
    void handleTiltChange(int state);

private slots:
    void zoomIn();
    void zoomOut();
    void fadeZoomIn(bool show);
    void fadeZoomOut(bool show);
    void showUpImage();
    void showDownImage();
    void showRightImage();
    void showLeftImage();

protected:
    void timerEvent(QTimerEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap *decode(const QString &path, int *valid) const;
    void imageReSize();
    void calculateImagePosition();
    void updateMoveBtnStatus();
    void cacheCleanUp();
    int getNewIndex(const QString &path) const;
    bool zoomInLimited() const;
    int screenW() const;
    int screenH() const;

    Ui::QImageShow *ui;
    ImageModel *m_model;
    int m_currentIndex;
    int m_openIndex;
    int m_imageCount;
    QString m_currentPath;
    bool m_fromFileManager = false;
    bool m_slideshowRequested;
    QPixmap *m_pixmap = nullptr;
    QPixmap *m_scaledPixmap = nullptr;
    QPixmap *m_prevPixmap = nullptr;
    QPixmap *m_nextPixmap = nullptr;
    int m_prevValid = 0;
    int m_currentValid = 0;
    int m_nextValid = 0;
    double m_displayWidth = 0;
    double m_displayHeight = 0;
    int m_baseWidth = 0;
    int m_baseHeight = 0;
    int m_zoomLevel = 0;
    double m_posX = 0;
    double m_posY = 0;
    QRect m_imageRect;
    int m_hStep = 0;
    int m_vStep = 0;
    int m_topMargin = 60;
    bool m_scaledValid = false;
    bool m_drawEnabled = true;
    int m_tilt = 0;
    QBasicTimer m_cacheTimer;
};

#endif
