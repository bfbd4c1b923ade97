#ifndef IMAGESHOW_H
#define IMAGESHOW_H

#include "image/imagemodel.h"
#include "widgets/velaform.h"

#include <QBasicTimer>
#include <QRect>

#include <functional>

namespace Ui {
class QImageShow;
}
class QMusicUtil;
class QProcess;
class QTimer;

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

    // Settings of the slideshow: each setter writes its key and reloads
    // the cached value; the switch getters reload theirs. The interval
    // index: 1 to 4 for 2, 3, 5 and 10 seconds.
    static int getIntervalIndex();
    static void setIntervalIndex(int index);
    static QString intervalText(int index);
    static bool getRepeatSwitcher();
    static void setRepeatSwitcher(bool on);
    static bool getBGMusicSwitcher();
    static void setBGMusicSwitcher(bool on);
    static void setBGMusicFile(const QString &file);
    static void setBGMusicName(const QString &name);

    // The slideshow's waits and sources, replaceable by tests: the limit of
    // the waits for the decoder to start and end (30000 ms), the pause
    // after the mixer is set (1 s), the song's stopwatch (milliseconds),
    // the 500 ms retry while the music player stops, and the start of the
    // slide timer.
    struct SlideshowEnvironment
    {
        int waitLimitMs = 30000;
        std::function<void()> pauseAfterMixer;
        std::function<qint64()> clockMs;
        std::function<void(QObject *context, std::function<void()> call)> retryLater;
        std::function<void(QTimer *timer)> startSlideTimer;
    };
    static SlideshowEnvironment &slideshowEnvironment();

    bool slideshowRunning() const { return m_slideshowRunning; }
    bool slideshowPaused() const { return m_slideshowPaused; }
    QString pausePosition() const { return m_pausePosition; }
    QTimer *slideTimer() const { return m_slideTimer; }
    // The background song's decoder, 0 when none runs.
    qint64 decoderPid() const;
    void updateIntervalText();
    // The background song was found not to play and was stopped.
    bool songRefused() const { return m_songRefused; }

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
    // The decoded pictures held: the one shown at zoom level 0 and its copy
    // at the current zoom (invalid before the first paint).
    QSize decodedSize() const { return m_pixmap ? m_pixmap->size() : QSize(); }
    QSize zoomedSize() const { return m_scaledPixmap ? m_scaledPixmap->size() : QSize(); }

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
    void slideShowOn();
    void slideShowOff();
    void slideShowRestart();
    void nextImage();
    void preImage();
    void fitHeight();
    void fitWidth();
    void fitScreen();
    void handleTiltChange(int state);

private slots:
    void checkSongOutput();
    void audioHandle();
    void decreaseInterval();
    void increaseInterval();
    void handleIntervalChange();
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
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool musicWanted() const;
    void slideShowPause(bool fromTap);
    bool startSong(const QStringList &arguments, const char *logText);
    bool stopSong(const char *logText);
    void endSong();
    void runMixer(int value);
    void connectSlideTimer();
    void disconnectSlideTimer();
    void startSlideTimer();
    QPixmap *decode(const QString &path, int *valid, QSize *own) const;
    QPixmap zoomedPixmap(const QSize &size) const;
    void updateZoomed();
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
    // The pictures' own sizes (as their headers announce them; the broken
    // icon's size for a picture that does not decode): the pixmaps hold
    // them only as large as they are shown.
    QSize m_ownSize;
    QSize m_prevOwnSize;
    QSize m_nextOwnSize;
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

    // Slideshow.
    bool m_slideshowRunning = false;
    bool m_slideshowPaused = false;
    QMusicUtil *m_musicUtil = nullptr;
    QProcess *m_musicProcess = nullptr;
    QTimer *m_slideTimer = nullptr;
    bool m_musicStopped = false;
    // The screen block level is raised for this slideshow.
    bool m_blockRaised = false;
    qint64 m_playStartMs = 0;
    qint64 m_playedMs = 0;
    QString m_pausePosition;
    // The song this viewer started and may resume and end; empty when none.
    QString m_ownSong;
    // What the song's decoder wrote to its error output (the last part),
    // and whether the song turned out not to play: the decoder repeats it
    // endlessly, so a song it cannot decode is never started again.
    QByteArray m_songOutput;
    bool m_songRefused = false;
};

#endif
