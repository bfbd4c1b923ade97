/*
 * Shows one picture with zooming, panning, paging through a model and a timed slide show with
 * music. openImage() is the hub: it takes a decoded neighbour or reads the file, resets zoom and
 * position, schedules a repaint and lets a short timer decode the neighbours. Zooming and panning
 * change the position and size and refresh the move buttons, whose visibility the wheel handler
 * reads back. The slide show lives in m_slideshowRunning, m_slideshowPaused, m_blockRaised and
 * m_ownSong; its timer drives nextImage(), and slideShowOff() or the destructor undoes what
 * slideShowOn() set up.
 */
#include "image/imageshow.h"
#include "image/imagestate.h"
#include "image/picturereader.h"
#include "device/vela.h"
#include "device/velaprocess.h"
#include "power/velapowersaver.h"
#include "services/qmusicutil.h"
#include "widgets/velaformmanager.h"
#include "widgets/velainfodialog.h"
#include "widgets/velatitlebar.h"

#include "ui_QImageShow.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPainter>
#include <QSettings>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>

#include <cmath>

namespace {

// Size factor of one zoom level: level 3 shows the picture at 1.2 x 1.2 x 1.2 = 1.728 times its
// level 0 size.
const double ZoomStep = 1.2;
// Wait before the neighbours are decoded. Each openImage() starts the timer anew, so quick paging
// does not decode pictures that are skipped at once.
const int CacheDelayMs = 150;
const char DecoderProgram[] = "/usr/local/astrel/bin/madplay";
const char MixerProgram[] = "/vexa/bin/amixer";
// Time between two looks at the music player while the slide show waits for it to stop.
const int PlayerStopWaitMs = 500;

QString brokenLarge()
{
    return QStringLiteral(":/VelaImage/res/icon_photo_broken file_large.png");
}

// The size a picture of its own size is shown at on a W x H screen at zoom
// level 0: its own size when it fits, else scaled down to fit, keeping its
// aspect ratio (never enlarged).
QSizeF fittedSize(const QSize &own, int W, int H)
{
    const int w = own.width(), h = own.height();
    if (w <= W && h <= H)
        return QSizeF(w, h);
    // The width the picture would have at full screen height. On 600 x 800, a 1200 x 800 picture
    // gives 1200, more than 600, so the width decides: 600 x 400. A 1000 x 2000 picture gives 400,
    // so the height decides: 400 x 800. The product is taken in 64 bits to keep large pictures
    // from overflowing, and a height of 0 is divided as 1.
    const long long k = static_cast<long long>(w) * H / qMax(1, h);
    if (k > W)
        return QSizeF(W, double(h) * W / w);
    return QSizeF(double(w) * H / h, H);
}

// The pixels a display size takes up when drawn.
QSize drawnSize(double width, double height)
{
    // Cuts off fractions but keeps at least one pixel a side: a 4000 x 2 strip on a 600 wide
    // screen would be 0.3 high and is drawn 1 high.
    return QSize(qMax(1, int(width)), qMax(1, int(height)));
}

} // namespace

QImageShow::QImageShow(const QString &path, int index, bool slideshow, QWidget *parent, ImageModel *model)
    : VelaForm(parent)
    , ui(new Ui::QImageShow)
    , m_model(model)
    , m_slideshowRequested(slideshow)
{
    ui->setupUi(this);
    // Qt no longer clears the background before painting, so paintEvent() has to fill the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // This child lies over the form that paints the picture; a background of its own would cover
    // it.
    ui->viewWidget->setAutoFillBackground(false);
    // Hidden explicitly because later code asks isHidden(), which tells this state even before the
    // form itself is on screen.
    for (QWidget *w : {static_cast<QWidget *>(ui->SlideShowMenu), static_cast<QWidget *>(ui->ImageShowMenu),
                       static_cast<QWidget *>(ui->deIntervalBtn), static_cast<QWidget *>(ui->showIntervalBtn),
                       static_cast<QWidget *>(ui->inIntervalBtn), static_cast<QWidget *>(ui->showUpButton),
                       static_cast<QWidget *>(ui->showLeftButton), static_cast<QWidget *>(ui->showRightButton),
                       static_cast<QWidget *>(ui->showDownButton)})
        w->hide();

    // Opened from outside the image screens: the row is looked up. A file
    // the library does not hold is shown by itself, as a list of one.
    QString shown;
    // Index -1 asks for a lookup by path. It also sets m_fromFileManager, which makes the Back key
    // pop the form directly without sending exit().
    if (index == -1) {
        m_fromFileManager = true;
        index = m_model ? m_model->getIndexByPath(path) : -1;
        qDebug() << "[QImageShow::QImageShow] Called by File Manger to open:" << index << path;
    }
    m_currentIndex = m_openIndex = index;
    if (index >= 0 && m_model) {
        m_imageCount = m_model->rowCount();
        shown = m_model->getPath(index);
    } else {
        // From here on a null m_model means a single picture: no neighbours are cached, paging
        // finds no further row, and a repeating slide show opens the same path again.
        m_imageCount = 1;
        m_currentIndex = 0;
        shown = path;
        m_model = nullptr;
    }
    // Called for its side effect: it loads the stored value into ImageState::repeatSwitcher, which
    // nextImage() and preImage() read.
    getRepeatSwitcher();
    m_musicUtil = QMusicUtil::getInstance();
    updateIntervalText();

    // Only created here; its timeout is tied to nextImage() while a slide show runs, by
    // connectSlideTimer().
    m_slideTimer = new QTimer(this);
    m_slideTimer->setObjectName(QStringLiteral("slideTimer"));
    m_musicProcess = new QProcess(this);
    connect(m_musicProcess, &QProcess::readyReadStandardError, this, &QImageShow::checkSongOutput);
    if (m_musicUtil)
        connect(m_musicUtil, &QMusicUtil::signalStop, this, &QImageShow::audioHandle);
    // These connections have to exist before openImage() is called below, since it sends redraw
    // and the zoom signals to set up the first view. update() only schedules a paint, so several
    // changes in a row end in one repaint.
    connect(this, &QImageShow::redraw, this, QOverload<>::of(&QWidget::update));
    connect(this, &QImageShow::sigZoomIn, this, &QImageShow::fadeZoomIn);
    connect(this, &QImageShow::sigZoomOut, this, &QImageShow::fadeZoomOut);
    connect(ui->showUpButton, &QPushButton::clicked, this, &QImageShow::showUpImage);
    connect(ui->showLeftButton, &QPushButton::clicked, this, &QImageShow::showLeftImage);
    connect(ui->showRightButton, &QPushButton::clicked, this, &QImageShow::showRightImage);
    connect(ui->showDownButton, &QPushButton::clicked, this, &QImageShow::showDownImage);
    connect(ui->sh_zoomInBtn, &QPushButton::clicked, this, &QImageShow::zoomIn);
    connect(ui->sh_zoomOutBtn, &QPushButton::clicked, this, &QImageShow::zoomOut);
    connect(ui->iv_zoomInBtn, &QPushButton::clicked, this, &QImageShow::zoomIn);
    connect(ui->iv_zoomOutBtn, &QPushButton::clicked, this, &QImageShow::zoomOut);
    connect(ui->playBtn, &QPushButton::clicked, this, &QImageShow::slideShowRestart);
    connect(ui->backBtn, &QPushButton::clicked, this, &QImageShow::slideShowOff);
    connect(ui->slideShowBtn, &QPushButton::clicked, this, &QImageShow::slideShowOn);
    // Slots run in the order they were connected: the interval is changed first and
    // handleIntervalChange() then hands the new value to the timer.
    connect(ui->deIntervalBtn, &QPushButton::clicked, this, &QImageShow::decreaseInterval);
    connect(ui->deIntervalBtn, &QPushButton::clicked, this, &QImageShow::handleIntervalChange);
    connect(ui->inIntervalBtn, &QPushButton::clicked, this, &QImageShow::increaseInterval);
    connect(ui->inIntervalBtn, &QPushButton::clicked, this, &QImageShow::handleIntervalChange);
    connect(Vela::device(), &Vela::sleepStateChanged, this, &QImageShow::handleSleepMode);
    connect(Vela::device(), &Vela::mmcChanged, this, &QImageShow::handleMmcChange);
    connect(Vela::device(), &Vela::usbMountStateChanged, this, &QImageShow::handleUsbMountStateChange);

    qDebug() << "[QImageShow::QImageShow] open:" << shown;
    // The slide show may only start after this, as slideShowOn() remembers the current path and
    // index as the place to return to.
    openImage(shown, 0);
    if (slideshow)
        slideShowOn();
}

QImageShow::~QImageShow()
{
    // No neighbour may be decoded any more once the pixmaps are about to go.
    m_cacheTimer.stop();
    // Leaving the viewer in any way ends its slideshow: no song of ours
    // plays on, and the device may sleep again.
    if (m_slideshowRunning || m_slideshowPaused || !m_ownSong.isEmpty() || m_blockRaised) {
        qDebug() << "[QImageShow::~QImageShow] end slide show";
        disconnectSlideTimer();
        m_slideTimer->stop();
        // The decoder process is a child object and still exists in the destructor body; it would
        // be gone in the base class destructor.
        endSong();
        m_slideshowRunning = m_slideshowPaused = false;
        // The next slideshow decides again where it ends.
        ImageState::slideshowFromList = false;
    }
    // m_blockRaised says whether this viewer raised the level, so it is lowered once here and left
    // alone when nothing was raised.
    if (m_blockRaised) {
        m_blockRaised = false;
        VelaPowerSaver::changeScreenBlockLevel(0);
    }
    // The pixmaps are owned by plain pointers; those not in use are null, which delete accepts.
    delete ui;
    delete m_pixmap;
    delete m_scaledPixmap;
    delete m_prevPixmap;
    delete m_nextPixmap;
}

// Turns the interval in milliseconds into the index 1 to 4 used by the buttons. 3000 and any value
// not listed give 2, so an unset interval reads as 3 secs.
int QImageShow::getIntervalIndex()
{
    switch (ImageState::slideInterval) {
    case 2000:
        return 1;
    case 5000:
        return 3;
    case 10000:
        return 4;
    default:
        return 2;
    }
}

void QImageShow::setIntervalIndex(int index)
{
    static const int intervals[] = {2000, 3000, 5000, 10000};
    // An index outside 1 to 4 is ignored and leaves the stored interval as it was; it would read
    // past the table otherwise. Index 3 picks intervals[2], which is 5000.
    if (index < 1 || index > 4)
        return;
    QSettings *s = Vela::settings();
    s->setValue(QStringLiteral("image/t_interval"), intervals[index - 1]);
    // Read back from the store, so the copy in ImageState is what a later read would give.
    ImageState::slideInterval = s->value(QStringLiteral("image/t_interval")).toInt();
}

QString QImageShow::intervalText(int index)
{
    switch (index) {
    case 1:
        return tr("2 secs");
    case 3:
        return tr("5 secs");
    case 4:
        return tr("10 secs");
    default:
        return tr("3 secs");
    }
}

// Refreshes the ImageState copy as well as returning it. A value never stored reads as false.
bool QImageShow::getRepeatSwitcher()
{
    ImageState::repeatSwitcher = Vela::settings()->value(QStringLiteral("image/repeat/switcher")).toBool();
    return ImageState::repeatSwitcher;
}

void QImageShow::setRepeatSwitcher(bool on)
{
    Vela::settings()->setValue(QStringLiteral("image/repeat/switcher"), on);
    ImageState::repeatSwitcher = Vela::settings()->value(QStringLiteral("image/repeat/switcher")).toBool();
}

bool QImageShow::getBGMusicSwitcher()
{
    ImageState::bgmusicSwitcher = Vela::settings()->value(QStringLiteral("image/bgmusic/switcher")).toBool();
    return ImageState::bgmusicSwitcher;
}

void QImageShow::setBGMusicSwitcher(bool on)
{
    Vela::settings()->setValue(QStringLiteral("image/bgmusic/switcher"), on);
    ImageState::bgmusicSwitcher = Vela::settings()->value(QStringLiteral("image/bgmusic/switcher")).toBool();
}

// Changes the path only; the caller sets the name and the switch to match.
void QImageShow::setBGMusicFile(const QString &file)
{
    Vela::settings()->setValue(QStringLiteral("image/bgmusic/file"), file);
    ImageState::bgmusicFile = Vela::settings()->value(QStringLiteral("image/bgmusic/file")).toString();
}

void QImageShow::setBGMusicName(const QString &name)
{
    Vela::settings()->setValue(QStringLiteral("image/bgmusic/name"), name);
    ImageState::bgmusicName = Vela::settings()->value(QStringLiteral("image/bgmusic/name")).toString();
}

// Falls back to 600 when the device reports no width, so the size calculations never work with
// zero or a negative number.
int QImageShow::screenW() const
{
    const int w = Vela::screenWidth();
    return w > 0 ? w : 600;
}

int QImageShow::screenH() const
{
    const int h = Vela::screenHeight();
    return h > 0 ? h : 800;
}

QPixmap *QImageShow::decode(const QString &path, int *valid, QSize *own) const
{
    // Decoded at the size it is first shown at; the zoom reads the file
    // again at the size it then needs.
    PictureReader reader(path);
    QImage image;
    if (reader.canRead()) {
        const QSizeF shown = fittedSize(reader.size(), screenW(), screenH());
        image = reader.read(drawnSize(shown.width(), shown.height()), Qt::SmoothTransformation);
    }
    auto *p = new QPixmap;
    if (!image.isNull())
        *p = QPixmap::fromImage(std::move(image));
    if (p->isNull()) {
        *p = QPixmap(brokenLarge());
        // Plain grey square for the case that the icon cannot be loaded either, so later code has
        // something with a size to place.
        if (p->isNull()) {
            *p = QPixmap(300, 300);
            p->fill(Qt::lightGray);
        }
        *valid = 0;
        *own = p->size();
    } else {
        *valid = 1;
        *own = reader.size();
    }
    return p;
}

// Makes path the picture shown. Direction 1 or -1 may use the neighbour decoded in advance, while
// 0 reads the file afresh, as needed after a turn of the screen. The caller has to set
// m_currentIndex first, because the cache timer decodes the neighbours of that row.
void QImageShow::openImage(const QString &path, int direction)
{
    QElapsedTimer clock;
    clock.start();
    if (!ui->ImageShowMenu->isHidden())
        ui->ImageShowMenu->hide();
    delete m_pixmap;
    m_pixmap = nullptr;
    delete m_scaledPixmap;
    m_scaledPixmap = nullptr;

    // Points at the cache slot itself, not at its pixmap, so the slot can be emptied when the
    // picture is taken over. At the model's last row no next picture is cached, so a slide show
    // that wraps to row 0 decodes it.
    QPixmap **cached = direction == 1 ? &m_nextPixmap : direction == -1 ? &m_prevPixmap : nullptr;
    if (cached && *cached) {
        // Ownership moves to m_pixmap. The slot has to be cleared, or cacheCleanUp() further down
        // would delete the picture on show.
        m_pixmap = *cached;
        *cached = nullptr;
        m_ownSize = direction == 1 ? m_nextOwnSize : m_prevOwnSize;
        qDebug() << (direction == 1 ? "[QImageShow] Q_GO_NEXT: cache hit" : "[QImageShow] Q_GO_PREV: cache hit");
        m_currentValid = direction == 1 ? m_nextValid : m_prevValid;
        if (m_currentValid) {
            if (ui->iv_zoomInBtn->isHidden())
                emit sigZoomIn(true);
            emit sigZoomOut(false);
        }
    } else {
        m_pixmap = decode(path, &m_currentValid, &m_ownSize);
        if (m_currentValid && direction != 1) {
            if (ui->iv_zoomInBtn->isHidden())
                emit sigZoomIn(true);
            emit sigZoomOut(false);
        }
    }
    if (!m_currentValid) {
        emit sigZoomOut(false);
        emit sigZoomIn(false);
    }
    m_currentPath = path;
    // These two calls are needed for the pan steps, the reset zoom level and position and the
    // drawing flag; the display size they leave is replaced by the fitted size right after.
    fitWidth();
    imageReSize();
    const QSizeF shown = fittedSize(m_ownSize, screenW(), screenH());
    m_displayWidth = shown.width();
    m_displayHeight = shown.height();
    // Whole-pixel size at zoom level 0, from which each zoom step is calculated. A 1000 x 1500
    // picture on 600 x 800 is fitted to 533.3 x 800 and gets the base 533 x 800.
    m_baseWidth = int(m_displayWidth);
    m_baseHeight = int(m_displayHeight);
    calculateImagePosition();
    emit redraw();
    // The remaining neighbours belong to the row that was left, so they are dropped and decoded
    // again for the new one.
    cacheCleanUp();
    m_cacheTimer.start(CacheDelayMs, this);
    qDebug("[QImageShow::openImage] elapsed: %d ms", int(clock.elapsed()));
}

void QImageShow::fitWidth()
{
    m_displayWidth = screenW();
    m_displayHeight = screenH();
    // One press of a move button pans by three quarters of the screen: 450 across and 600 down on
    // 600 x 800, which leaves a quarter of the old view visible.
    m_hStep = int(0.75 * m_displayWidth);
    m_vStep = int(0.75 * m_displayHeight);
}

void QImageShow::fitHeight()
{
    m_displayWidth = screenH();
    m_displayHeight = screenW();
    m_hStep = int(0.75 * m_displayWidth);
    m_vStep = int(0.75 * m_displayHeight);
}

// Opens the picture again for the present screen size, used after a turn. The zoom level and
// position are lost, and without a picture nothing happens.
void QImageShow::fitScreen()
{
    if (m_pixmap)
        openImage(m_currentPath, 0);
}

void QImageShow::imageReSize()
{
    if (m_pixmap && (m_ownSize.width() < m_displayWidth || m_ownSize.height() < m_displayHeight)) {
        m_displayWidth = m_ownSize.width();
        m_displayHeight = m_ownSize.height();
    }
    m_posX = m_posY = 0;
    m_zoomLevel = 0;
    m_scaledValid = false;
    // Lifts the stop on drawing that handleTiltChange() set.
    m_drawEnabled = true;
}

void QImageShow::calculateImagePosition()
{
    const int W = screenW(), H = screenH();
    // Centred where it fits; a vertically centred picture keeps the top
    // margin when there is room for it.
    if (m_displayWidth <= W)
        m_posX = (W - m_displayWidth) / 2;
    // A 600 x 400 picture on 600 x 800 has its centred top at 200, so the margin only matters when
    // it is larger than that. When picture and margin together do not fit, the picture is simply
    // centred. An axis longer than the screen keeps the position it has.
    if (m_displayHeight <= H) {
        if (m_displayHeight + m_topMargin < H)
            m_posY = qMax<double>(m_topMargin, (H - m_displayHeight) / 2);
        else
            m_posY = (H - m_displayHeight) / 2;
    }
    m_imageRect = QRect(int(m_posX), int(m_posY), int(m_displayWidth), int(m_displayHeight));
    updateMoveBtnStatus();
}

// Shows a move button for each side on which the picture runs past the screen. At x = -60 and
// width 720 on a 600 wide screen both side buttons appear, as 660 is beyond 600. Has to run after
// every change of position or size, since wheelEvent() decides by these buttons.
void QImageShow::updateMoveBtnStatus()
{
    const int W = screenW(), H = screenH();
    ui->showLeftButton->setVisible(m_posX < 0);
    ui->showRightButton->setVisible(m_posX + m_displayWidth > W);
    ui->showUpButton->setVisible(m_posY < 0);
    ui->showDownButton->setVisible(m_posY + m_displayHeight > H);
}

void QImageShow::cacheCleanUp()
{
    delete m_prevPixmap;
    m_prevPixmap = nullptr;
    delete m_nextPixmap;
    m_nextPixmap = nullptr;
    m_prevValid = m_nextValid = 0;
}

void QImageShow::timerEvent(QTimerEvent *event)
{
    // The base class handles timers other than the cache timer.
    if (event->timerId() != m_cacheTimer.timerId()) {
        VelaForm::timerEvent(event);
        return;
    }
    // This kind of timer repeats until it is stopped, and one round of decoding is enough.
    m_cacheTimer.stop();
    if (!m_model)
        return;
    const int count = m_model->rowCount();
    // A first or last row has no neighbour on that side. The sizes and valid marks are kept beside
    // the pixmaps, so openImage() can take all three over without touching the file.
    if (m_currentIndex > 0 && !m_prevPixmap)
        m_prevPixmap = decode(m_model->getPath(m_currentIndex - 1), &m_prevValid, &m_prevOwnSize);
    if (m_currentIndex + 1 < count && !m_nextPixmap)
        m_nextPixmap = decode(m_model->getPath(m_currentIndex + 1), &m_nextValid, &m_nextOwnSize);
}

// Tells whether one more step would go too far: beyond 8 times the screen or 4 times the picture's
// own size. A 300 x 400 picture on 600 x 800 is 1074.9 wide at level 7; the next step would make
// it 1289.9, over the 1200 allowed, so level 7 counts as the last.
bool QImageShow::zoomInLimited() const
{
    const double w = m_displayWidth * ZoomStep, h = m_displayHeight * ZoomStep;
    return h > 8.0 * screenH() || w > 8.0 * screenW() || (m_pixmap && (h > 4.0 * m_ownSize.height() || w > 4.0 * m_ownSize.width()));
}

void QImageShow::zoomIn()
{
    if (!m_currentValid)
        return;
    // The size before the step is taken from m_imageRect, because the display size is overwritten
    // next.
    const double oldW = m_imageRect.width(), oldH = m_imageRect.height();
    ++m_zoomLevel;
    // Calculated from the base size and not from the last size, so rounding does not add up over
    // many steps in and out.
    m_displayHeight = m_baseHeight * std::pow(ZoomStep, m_zoomLevel);
    m_displayWidth = m_baseWidth * std::pow(ZoomStep, m_zoomLevel);
    // The limit works through the button: at the last level the zoom-in button disappears.
    // Otherwise the zoom-out button is brought back after the first step.
    if (zoomInLimited())
        emit sigZoomIn(false);
    else if (ui->iv_zoomOutBtn->isHidden())
        emit sigZoomOut(true);
    // Half of the growth goes to each side, which keeps the middle in place: 600 x 800 at 0, 0
    // becomes 720 x 960 at -60, -80.
    m_posX = m_imageRect.left() - (m_displayWidth - oldW) / 2;
    m_posY = m_imageRect.top() - (m_displayHeight - oldH) / 2;
    qDebug() << "[QImageShow::zoomIn]new Position:" << m_posX << m_posY << m_displayWidth << m_displayHeight;
    m_imageRect = QRect(int(m_posX), int(m_posY), int(m_displayWidth), int(m_displayHeight));
    updateMoveBtnStatus();
    // Needs the new display size, so it comes after the calculation and before the repaint that
    // uses the copy.
    updateZoomed();
    emit redraw();
}

void QImageShow::zoomOut()
{
    // Level 0, the fitted size, is the smallest view.
    if (m_zoomLevel <= 0)
        return;
    const double oldW = m_imageRect.width(), oldH = m_imageRect.height();
    --m_zoomLevel;
    m_displayHeight = m_baseHeight * std::pow(ZoomStep, m_zoomLevel);
    m_displayWidth = m_baseWidth * std::pow(ZoomStep, m_zoomLevel);
    if (m_zoomLevel == 0)
        emit sigZoomOut(false);
    else
        emit sigZoomIn(true);
    m_posX = m_imageRect.left() - (m_displayWidth - oldW) / 2;
    m_posY = m_imageRect.top() - (m_displayHeight - oldH) / 2;
    const int W = screenW(), H = screenH();
    // Shrinking around the middle can open a gap on one side while the other still runs off the
    // screen; the picture is then moved to the edge. Panned to the top, 960 high at y = 0 shrinks
    // to 800 at y = 80; its end at 880 is beyond 800, so y goes back to 0.
    if (m_posY > 0 && m_posY + m_displayHeight > H)
        m_posY = 0;
    else if (m_posY < 0 && m_posY + m_displayHeight < H)
        m_posY = H - m_displayHeight;
    if (m_posX > 0 && m_posX + m_displayWidth > W)
        m_posX = 0;
    else if (m_posX < 0 && m_posX + m_displayWidth < W)
        m_posX = W - m_displayWidth;
    qDebug() << "[QImageShow::zoomOut]new Position:" << m_posX << m_posY << m_displayWidth << m_displayHeight;
    m_imageRect = QRect(int(m_posX), int(m_posY), int(m_displayWidth), int(m_displayHeight));
    updateMoveBtnStatus();
    updateZoomed();
    emit redraw();
}

// Keeps the zoom-in buttons of the view bar and the slide show bar in step; visibility of the view
// bar's button is what other code asks about.
void QImageShow::fadeZoomIn(bool show)
{
    ui->iv_zoomInBtn->setVisible(show);
    ui->sh_zoomInBtn->setVisible(show);
}

void QImageShow::fadeZoomOut(bool show)
{
    ui->iv_zoomOutBtn->setVisible(show);
    ui->sh_zoomOutBtn->setVisible(show);
}

void QImageShow::showLeftImage()
{
    // Moves the picture right to uncover its left part, and stops when the left edge meets the
    // screen edge: with a step of 450, x goes from -500 to -50 and then to 0.
    m_posX += m_hStep;
    if (m_posX > 0)
        m_posX = 0;
    m_imageRect.moveLeft(int(m_posX));
    updateMoveBtnStatus();
    emit redraw();
}

void QImageShow::showRightImage()
{
    const int W = screenW();
    m_posX -= m_hStep;
    // Stops the right edge at the screen edge. A picture 1500 wide at -500 would move to -950 and
    // end at 550, so on a 600 wide screen 50 is given back and x becomes -900.
    if (m_posX + m_displayWidth < W) {
        m_posX += W - (m_posX + m_displayWidth);
        // Rounding in the sum can leave the edge a trace beyond W, which would keep the right
        // button on show; one pixel less settles it.
        if (m_posX + m_displayWidth > W)
            m_posX -= 1;
    }
    m_imageRect.moveLeft(int(m_posX));
    updateMoveBtnStatus();
    emit redraw();
}

void QImageShow::showUpImage()
{
    // Same rule as for the left side, along the height: the top edge does not go below the top of
    // the screen.
    m_posY += m_vStep;
    if (m_posY > 0)
        m_posY = 0;
    m_imageRect.moveTop(int(m_posY));
    updateMoveBtnStatus();
    emit redraw();
}

void QImageShow::showDownImage()
{
    const int H = screenH();
    m_posY -= m_vStep;
    // The bottom edge is held at the screen edge in the same way as the right edge in
    // showRightImage().
    if (m_posY + m_displayHeight < H) {
        m_posY += H - (m_posY + m_displayHeight);
        if (m_posY + m_displayHeight > H)
            m_posY -= 1;
    }
    m_imageRect.moveTop(int(m_posY));
    updateMoveBtnStatus();
    emit redraw();
}

void QImageShow::wheelEvent(QWheelEvent *event)
{
    const QPoint d = event->angleDelta();
    if (d.isNull())
        return;
    event->accept();
    // The larger part of the movement decides, and a tie counts as sideways.
    if (d.x() != 0 && qAbs(d.x()) >= qAbs(d.y())) {
        const int delta = d.x();
        // Negative means towards the right part of the picture. It pans only while there is
        // something hidden on that side.
        if (delta < 0 && !ui->showRightButton->isHidden()) {
            qDebug() << "[QImageShow::wheelEvent] move right";
            showRightImage();
        } else if (delta > 0 && !ui->showLeftButton->isHidden()) {
            qDebug() << "[QImageShow::wheelEvent] move left";
            showLeftImage();
        } else if (ui->showRightButton->isHidden() && ui->showLeftButton->isHidden()) {
            // Reached only when the picture has nothing hidden on either side, so a zoomed picture
            // is panned and not paged. Here -120 opens the next picture and 120 the one before.
            if (delta <= 0)
                nextImage();
            else
                preImage();
        }
    } else {
        // Up and down movement only pans; it does not change the picture.
        const int delta = d.y();
        if (delta > 0 && !ui->showUpButton->isHidden()) {
            qDebug() << "[QImageShow::wheelEvent] move up";
            showUpImage();
        } else if (delta < 0 && !ui->showDownButton->isHidden()) {
            qDebug() << "[QImageShow::wheelEvent] move down";
            showDownImage();
        }
    }
}

// Opens the following picture, for the page key, the wheel and the slide show timer. The end of
// the list is treated in three ways: a slide show without repeat ends, one with repeat goes on at
// row 0, and plain viewing shows a message.
void QImageShow::nextImage()
{
    const int n = m_currentIndex + 1;
    if (n < m_imageCount && m_model) {
        m_currentIndex = n;
        // Brings the zoom-in button back in case the last picture was unreadable or at its zoom
        // limit. openImage() does not do so when it decodes a next picture, and hides the button
        // again if that one cannot be read.
        emit sigZoomIn(true);
        const QString p = m_model->getPath(n);
        openImage(p, 1);
        qDebug() << "[QImageShow::nextImage]:" << p;
    } else if (n >= m_imageCount && m_slideshowRunning) {
        if (!ImageState::repeatSwitcher) {
            // Also stops the timer and, depending on how the show began, goes back to its first
            // picture or to the list.
            slideShowOff();
            return;
        }
        m_currentIndex = 0;
        qDebug() << "[QImageShow::nextImage] repeat";
        emit sigZoomIn(true);
        openImage(m_model ? m_model->getPath(0) : m_currentPath, 1);
    } else if (n == m_imageCount) {
        qDebug() << "[QImageShow::nextImage] last page";
        VelaInfoDialog dialog(this);
        dialog.showLastPage();
    }
}

void QImageShow::preImage()
{
    // Without a model the index is 0, so a single picture falls through to the branches below.
    if (m_currentIndex > 0 && m_model) {
        --m_currentIndex;
        emit sigZoomIn(true);
        const QString p = m_model->getPath(m_currentIndex);
        openImage(p, -1);
        qDebug() << "[QImageShow::preImage]:" << p;
    } else if (m_slideshowRunning) {
        // In a slide show the first picture leads to the last only with repeat on; otherwise
        // nothing happens and no message interrupts the show.
        if (!ImageState::repeatSwitcher || !m_model)
            return;
        m_currentIndex = m_imageCount - 1;
        emit sigZoomIn(true);
        openImage(m_model->getPath(m_currentIndex), -1);
    } else {
        qDebug() << "[QImageShow::preImage] first page";
        VelaInfoDialog dialog(this);
        dialog.showFirstPage();
    }
}

void QImageShow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Menu:
        if (m_slideshowRunning || m_slideshowPaused) {
            // No view bar over a slideshow.
        } else if (!ui->ImageShowMenu->isHidden()) {
            ui->ImageShowMenu->hide();
        } else if (m_currentValid) {
            ui->ImageShowMenu->show();
            // The bar may have been closed while the picture changed, so both buttons are set from
            // the present size: zoom in while a further step is allowed, zoom out only when the
            // picture is larger than the screen.
            emit sigZoomIn(!zoomInLimited());
            emit sigZoomOut(!(m_displayHeight <= screenH() && m_displayWidth <= screenW()));
        }
        event->accept();
        break;
    case Qt::Key_Back:
        event->accept();
        // A viewer opened by path has no list row to report, so it leaves before exit() is
        // considered.
        if (m_fromFileManager) {
            qDebug() << "[QImageShow] leave from File Manger call";
            if (formManager())
                formManager()->popForm(this);
            break;
        }
        // The first Back in a running slide show only ends the show; a paused one is left
        // altogether, and the destructor cleans up after it.
        if (m_slideshowRunning) {
            slideShowOff();
            qDebug() << "[QImageShow] slideShowOff";
            break;
        }
        // Reports the row the viewer was opened at, not the one reached by paging.
        emit exit(m_openIndex);
        // Popped from the event loop, once this key event has been dealt with.
        QTimer::singleShot(0, this, &QImageShow::backToList);
        qDebug() << "[QImageShow] backToList";
        break;
    case Qt::Key_PageUp:
        event->accept();
        // The key is swallowed during a running slide show, so the timer alone sets the pace.
        if (!m_slideshowRunning)
            preImage();
        break;
    case Qt::Key_PageDown:
        event->accept();
        if (!m_slideshowRunning)
            nextImage();
        break;
    default:
        VelaForm::keyPressEvent(event);
        break;
    }
}

void QImageShow::backToList()
{
    // Set before the form is popped, so it is already in place when another form takes over.
    ImageState::leaveImageScreen = true;
    if (formManager())
        formManager()->popForm(this);
}

void QImageShow::paintEvent(QPaintEvent *event)
{
    QElapsedTimer clock;
    clock.start();
    // The repaint goes to the panel in full quality once; later updates of
    // other screens choose their mode again.
    Vela::setScreenUpdateMode(-3, true);
    QPainter p(this);
    // The whole area has to be covered because Qt does not clear it. It also wipes what an
    // earlier, larger or differently placed picture left behind.
    p.fillRect(rect(), Qt::white);
    // While a turn of the screen is pending only the white ground is drawn, not a picture placed
    // for the old shape.
    if (m_pixmap && m_drawEnabled) {
        // Painting never reads the file: the zoom step made the copy shown.
        const QSize size = drawnSize(m_displayWidth, m_displayHeight);
        // At level 0 the decoded pixmap already has the right size, so this call merely copies it
        // and no file is read.
        if ((!m_scaledValid || !m_scaledPixmap) && m_pixmap->size() == size)
            updateZoomed();
        // When no copy of the exact size is at hand the screen pixmap is stretched into the target
        // area instead.
        if (m_scaledValid && m_scaledPixmap && m_scaledPixmap->size() == size)
            p.drawPixmap(int(m_posX), int(m_posY), *m_scaledPixmap);
        else
            p.drawPixmap(QRect(QPoint(int(m_posX), int(m_posY)), size), *m_pixmap);
    }
    Vela::setScreenUpdateMode(-2, false);
    qDebug() << "[QImageShow::paintEvent] openImage MODE_AUTO";
    event->accept();
    qDebug("[QImageShow::paintEvent] elapsed: %d ms", int(clock.elapsed()));
}

void QImageShow::updateZoomed()
{
    // At level 0 the copy made for the screen serves; a zoomed copy is read
    // from the file once per zoom step, here and not while painting.
    delete m_scaledPixmap;
    m_scaledPixmap = nullptr;
    // Set even when there is no picture, to mark that the copy belongs to the present size;
    // imageReSize() clears it for the next picture.
    m_scaledValid = true;
    if (!m_pixmap)
        return;
    const QSize size = drawnSize(m_displayWidth, m_displayHeight);
    if (m_pixmap->size() == size || !m_currentValid)
        m_scaledPixmap = new QPixmap(*m_pixmap);
    else
        m_scaledPixmap = new QPixmap(zoomedPixmap(size));
}

QPixmap QImageShow::zoomedPixmap(const QSize &size) const
{
    // A zoomed picture is read again at the size shown (at most its own
    // size), not scaled up from the small copy made for the screen.
    QImage image;
    if (m_currentValid) {
        // A 1000 x 1500 picture on 600 x 800 is 639 x 960 at level 1 and is read at that size. At
        // level 4 it would be 1105 x 1658, larger than its own size, so it is read at 1000 x 1500
        // and scaled up below.
        const QSize wanted = size.boundedTo(m_ownSize) == size ? size : m_ownSize;
        image = PictureReader(m_currentPath).read(wanted, Qt::SmoothTransformation);
    }
    // If the file has gone or can no longer be read, the small copy is enlarged, so zooming still
    // gives a picture.
    if (image.isNull())
        return m_pixmap->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(std::move(image));
}

void QImageShow::activateForm()
{
    if (formManager()) {
        if (formManager()->menuBar())
            formManager()->menuBar()->hide();
        if (VelaTitleBar *title = formManager()->titleBar())
            title->hide();
    }
    // The form can be activated again and again; the unique connection keeps one tilt change from
    // being handled several times.
    connect(Vela::device(), &Vela::tiltStateChanged, this, &QImageShow::handleTiltChange, Qt::UniqueConnection);
    // Takes over a tilt that happened while the form was not active.
    handleTiltChange(Vela::tiltState());
}

void QImageShow::deactivateForm()
{
    disconnect(Vela::device(), &Vela::tiltStateChanged, this, &QImageShow::handleTiltChange);
    // Puts the screen back to orientation 0 for the forms that follow; nothing happens if it is
    // there already.
    handleTiltChange(0);
}

void QImageShow::handleTiltChange(int state)
{
    // Repeated reports of the same state would only decode the picture again and lose the zoom.
    if (state == m_tilt)
        return;
    m_tilt = state;
    // Stops drawing until fitScreen() has opened the picture for the new shape. That call goes
    // through the event loop and is dropped if the viewer is deleted first.
    m_drawEnabled = false;
    Vela::setOrientation(state);
    QTimer::singleShot(0, this, &QImageShow::fitScreen);
}

void QImageShow::handleSleepMode(bool on)
{
    if (!on || !(m_slideshowRunning || m_slideshowPaused))
        return;
    qDebug() << "[QImageShow::handleSleepMode]: " << "true";
    // Makes slideShowOff() leave for the list and not reopen the starting picture.
    ImageState::slideshowFromList = true;
    QTimer::singleShot(0, this, &QImageShow::slideShowOff);
}

// Finds the row of a path by going through the model from the top; the first match counts. Without
// a model or a match it gives 0, which callers cannot tell from a real first row.
int QImageShow::getNewIndex(const QString &path) const
{
    if (!m_model)
        return 0;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->getPath(row) == path) {
            qDebug() << "[QImageShow::getNewIndex] match: " << row;
            return row;
        }
    }
    return 0;
}

void QImageShow::handleMmcChange(bool inserted)
{
    qDebug() << "[QImageShow::handleMmcChange]:" << inserted;
    if (m_slideshowRunning || m_slideshowPaused) {
        qDebug() << "[QImageShow::handleMmcChange] in slide show";
        // The list may have changed under the show, so it ends in the list and not on the
        // remembered starting picture.
        ImageState::slideshowFromList = true;
        emit setTopIndex(0);
        QTimer::singleShot(0, this, &QImageShow::slideShowOff);
        return;
    }
    qDebug() << "[QImageShow::handleMmcChange] in view mode";
    if (!m_currentPath.contains(Vela::mmcPath())) {
        if (!m_model)
            return;
        // The picture stays, but its row may have moved: if three card pictures above row 5
        // vanish, it is now row 2. The index, the row to report on leaving, the slide show's
        // starting place and the count all have to follow.
        m_currentIndex = getNewIndex(m_currentPath);
        m_openIndex = m_currentIndex;
        ImageState::slideshowStartIndex = m_currentIndex;
        ImageState::slideshowStartPath = m_currentPath;
        m_imageCount = m_model->rowCount();
        qDebug() << "[QImageShow::handleMmcChange] current index =" << m_currentIndex;
        return;
    }
    // A picture under the storage path closes the viewer on insertion as well as on removal.
    emit setTopIndex(0);
    QTimer::singleShot(0, this, &QImageShow::backToList);
}

void QImageShow::handleUsbMountStateChange(bool mounted)
{
    qDebug() << "[QImageShow::handleUsbMountStateChange]: " << mounted;
    if (mounted) {
        // Mounting only pauses a running show and keeps the viewer open. The argument false tells
        // slideShowPause() that no tap caused it.
        if (m_slideshowRunning) {
            qDebug() << "[QImageShow::handleUsbMountStateChange] slide show pause";
            slideShowPause(false);
        }
        return;
    }
    qDebug() << "[QImageShow::handleUsbStateChange]";
    // With this set, slideShowOff() returns to the list even when no slide show was running, so it
    // serves to close plain viewing too.
    ImageState::slideshowFromList = true;
    emit setTopIndex(0);
    QTimer::singleShot(0, this, &QImageShow::slideShowOff);
}

// ---- Slideshow ----

QImageShow::SlideshowEnvironment &QImageShow::slideshowEnvironment()
{
    // One set of replaceable hooks shared by all viewers. Only empty ones get a default, so a hook
    // set from outside stays in place over later calls.
    static SlideshowEnvironment env;
    if (!env.pauseAfterMixer)
        env.pauseAfterMixer = [] { QThread::sleep(1); };
    if (!env.clockMs) {
        env.clockMs = [] {
            static QElapsedTimer clock;
            // Started by the first call and running forward independently of the wall clock; the
            // values are only used as differences.
            if (!clock.isValid())
                clock.start();
            return clock.elapsed();
        };
    }
    if (!env.retryLater) {
        env.retryLater = [](QObject *context, std::function<void()> call) {
            // Tied to the context object: if the viewer is deleted in the meantime, the call does
            // not take place.
            QTimer::singleShot(PlayerStopWaitMs, context, std::move(call));
        };
    }
    if (!env.startSlideTimer)
        env.startSlideTimer = [](QTimer *timer) { timer->start(); };
    return env;
}

// Gives 0 when no decoder is running, also after one has ended by itself.
qint64 QImageShow::decoderPid() const
{
    return m_musicProcess->state() == QProcess::NotRunning ? 0 : m_musicProcess->processId();
}

void QImageShow::updateIntervalText()
{
    ui->showIntervalBtn->setText(intervalText(getIntervalIndex()));
}

bool QImageShow::musicWanted() const
{
    // The file is looked up on disk each time, as it may have been removed since it was chosen.
    return ImageState::bgmusicSwitcher && !ImageState::bgmusicFile.isEmpty()
        && QFileInfo(ImageState::bgmusicFile).isFile() && !ImageState::bgmusicName.isEmpty();
}

void QImageShow::runMixer(int value)
{
    // The mixer takes no negative level: silence is 0.
    VelaProcess::run(QString::fromLatin1(MixerProgram),
                     {QStringLiteral("sset"), QStringLiteral("PCM"), QString::number(qMax(0, value))}, 10000);
}

bool QImageShow::startSong(const QStringList &arguments, const char *logText)
{
    // Never two decoders at once.
    stopSong(nullptr);
    bool started = false;
    // Set by checkSongOutput() for a song that cannot be decoded. It holds until endSong(), so
    // resuming a paused show does not try the same song again.
    if (m_songRefused) {
        qDebug() << logText << "false (the song does not play)";
        return false;
    }
    // The output is judged as a whole, so text of an earlier run must not count for this one.
    m_songOutput.clear();
    if (VelaProcess::prepare(*m_musicProcess, QString::fromLatin1(DecoderProgram), arguments)) {
        m_musicProcess->start(QIODevice::ReadWrite);
        // Beginning of the stretch that slideShowPause() measures to find the place to resume at.
        m_playStartMs = slideshowEnvironment().clockMs();
        started = m_musicProcess->waitForStarted(slideshowEnvironment().waitLimitMs);
    } else {
        qWarning() << "[QImageShow] decoder not found:" << DecoderProgram;
        m_playStartMs = slideshowEnvironment().clockMs();
    }
    qDebug() << logText << (started ? "true" : "false");
    return started;
}

// Returns whether a decoder was running, not whether it ended in time; slideShowPause() counts
// playing time only on true. The wait holds up the interface, but no longer than the limit.
bool QImageShow::stopSong(const char *logText)
{
    if (m_musicProcess->state() == QProcess::NotRunning)
        return false;
    m_musicProcess->kill();
    const bool ended = m_musicProcess->waitForFinished(slideshowEnvironment().waitLimitMs);
    if (logText)
        qDebug() << logText << (ended ? "true" : "false");
    return true;
}

void QImageShow::checkSongOutput()
{
    m_songOutput += m_musicProcess->readAllStandardError();
    // Only the last 4096 bytes are kept, so a decoder that writes for hours does not fill the
    // memory.
    if (m_songOutput.size() > 4096)
        m_songOutput.remove(0, m_songOutput.size() - 4096);
    // The decoder repeats the song for ever ("-r"): one that cannot decode
    // it says "0 frames decoded" at once and starts again, and again, at
    // full speed. Such a song is stopped and not started again.
    if (m_songRefused || QMusicUtil::framesDecoded(m_songOutput) || !m_songOutput.contains(" frames decoded"))
        return;
    qWarning() << "[QImageShow] the background song does not play, it is stopped:" << m_ownSong;
    // Set before the stop: waiting for the process can deliver more output and call this method
    // again, and the flag makes that call return at once.
    m_songRefused = true;
    stopSong("[QImageShow::checkSongOutput] waitForFinished(): ");
}

// Undoes the music part of slideShowOn(). m_ownSong marks that there is something to undo, so with
// no song of this viewer the mixer and the audio output are not touched, and a second call does
// nothing.
void QImageShow::endSong()
{
    if (m_ownSong.isEmpty())
        return;
    stopSong("[QImageShow::slideShowOff] waitForFinished(): ");
    // The volume goes down and the audio closes only after the decoder was told to stop.
    runMixer(0);
    closeAudio();
    m_ownSong.clear();
    m_songRefused = false;
    m_playedMs = 0;
    m_pausePosition.clear();
}

void QImageShow::connectSlideTimer()
{
    // Unique, because a second connection would move on two pictures at each timeout.
    connect(m_slideTimer, &QTimer::timeout, this, &QImageShow::nextImage, Qt::UniqueConnection);
}

void QImageShow::disconnectSlideTimer()
{
    disconnect(m_slideTimer, &QTimer::timeout, this, &QImageShow::nextImage);
}

void QImageShow::startSlideTimer()
{
    slideshowEnvironment().startSlideTimer(m_slideTimer);
}

void QImageShow::audioHandle()
{
    m_musicStopped = true;
}

// Starts the show, or while the music player is busy only asks it to stop and calls itself again
// later. Nothing counts as running until the last part is reached, so the guard lets those
// repeated calls through.
void QImageShow::slideShowOn()
{
    if (m_slideshowRunning)
        return;
    VelaPowerSaver::changeScreenBlockLevel(3);
    // Remembered apart from the running flag, so the level is also lowered when the show is given
    // up while still waiting for the player.
    m_blockRaised = true;
    const int state = m_musicUtil ? m_musicUtil->getState() : 0;
    qDebug() << "[QImageShow::slideShowOn] turn off auto sleep mode";
    qDebug() << "[QImageShow::slideShowOn] music state: " << state;
    if (musicWanted()) {
        // m_musicUtil is not null here, since without it the state was taken as 0.
        if (state == 1 || state == 2) {
            qDebug() << "[QImageShow::slideShowOn]: stop audio if playing";
            m_musicUtil->stop();
            m_musicStopped = false;
            // The player's stop lowered the level again; it stays raised
            // while the slideshow waits for it.
            VelaPowerSaver::changeScreenBlockLevel(3);
            qDebug() << "[QImageShow::slideShowOn]: wait for audio finished";
            // Guards the call for a retryLater hook that ignores its context object and outlives
            // the viewer.
            QPointer<QImageShow> self(this);
            slideshowEnvironment().retryLater(this, [self] {
                if (self)
                    self->slideShowOn();
            });
            return;
        }
        m_musicStopped = true;
        // A song of an earlier slideshow of this viewer ends first; this
        // one starts from the beginning.
        endSong();
        openAudio();
        const int level = Vela::settings()->value(QStringLiteral("setting/volume/value")).toInt();
        // Maps the stored level to the mixer value: level 5 gives 9, and level 0 would give -1 and
        // is raised to 0.
        const int value = qMax(0, 2 * level - 1);
        qDebug() << "[QImageShow::slideShowOn] set volume: "
                 << QStringLiteral("%1 sset PCM %2").arg(QLatin1String(MixerProgram)).arg(value);
        runMixer(value);
        // Comes between the mixer and the decoder, so the song does not start before the pause is
        // over.
        slideshowEnvironment().pauseAfterMixer();
        qDebug() << "[QImageShow::slideShowOn] Now Playing: " << ImageState::bgmusicFile;
        m_playedMs = 0;
        m_pausePosition.clear();
        // Set before the start: even if the decoder fails to run, endSong() then closes the audio
        // opened above.
        m_ownSong = ImageState::bgmusicFile;
        startSong({QStringLiteral("-r"), QStringLiteral("--sample-rate=48000"), m_ownSong},
                  "[QImageShow::slideShowOn] waitForStarted(): ");
    }
    ui->ImageShowMenu->hide();
    // Remembers where slideShowOff() has to return to. A show bound for the list needs no such
    // place.
    if (!ImageState::slideshowFromList) {
        ImageState::slideshowStartPath = m_currentPath;
        ImageState::slideshowStartIndex = m_currentIndex;
    }
    m_slideshowRunning = true;
    m_slideshowPaused = false;
    m_slideTimer->setInterval(ImageState::slideInterval);
    connectSlideTimer();
    qDebug() << "[QImageShow::slideShowOn] interval: " << ImageState::slideInterval;
    startSlideTimer();
}

void QImageShow::mousePressEvent(QMouseEvent *event)
{
    if (!m_slideshowRunning) {
        VelaForm::mousePressEvent(event);
        return;
    }
    qDebug() << "[QImageShow::mousePressEvent]";
    // A press during the show pauses it and is used up; otherwise the base class gets it.
    slideShowPause(true);
    event->accept();
}

void QImageShow::slideShowPause(bool fromTap)
{
    ui->deIntervalBtn->show();
    ui->showIntervalBtn->show();
    ui->inIntervalBtn->show();
    ui->SlideShowMenu->show();
    updateIntervalText();
    Vela::refreshScreen();
    // The picture is at level 0 during a show, so zooming out has no use. Zooming in is offered
    // unless a tap found an unreadable picture.
    if (!fromTap || m_currentValid) {
        if (ui->iv_zoomInBtn->isHidden())
            emit sigZoomIn(true);
        emit sigZoomOut(false);
    } else {
        emit sigZoomIn(false);
        emit sigZoomOut(false);
    }
    if (!m_ownSong.isEmpty() && stopSong("[QImageShow::slideShowPause] waitForFinished(): ")) {
        qint64 elapsed = slideshowEnvironment().clockMs() - m_playStartMs;
        // Adds up over several pauses: 40000 ms before the first and 25250 ms after resuming make
        // 65250, written as 00:01:05.250. The remainder by 86400000, one day, keeps the sum within
        // what a QTime can hold.
        m_playedMs += qMax<qint64>(0, elapsed);
        m_pausePosition = QTime(0, 0, 0, 0).addMSecs(int(m_playedMs % 86400000)).toString(QStringLiteral("hh:mm:ss.zzz"));
    }
    m_slideshowPaused = true;
    m_slideshowRunning = false;
    // While paused the device may sleep again; slideShowRestart() raises the level once more.
    VelaPowerSaver::changeScreenBlockLevel(0);
    m_blockRaised = false;
    qDebug() << "[QImageShow::slideShowPause] restore sleep mode";
    disconnectSlideTimer();
    m_slideTimer->stop();
}

void QImageShow::slideShowRestart()
{
    if (!m_slideshowPaused)
        return;
    ui->deIntervalBtn->hide();
    ui->showIntervalBtn->hide();
    ui->inIntervalBtn->hide();
    ui->SlideShowMenu->hide();
    Vela::refreshScreen();
    // Only the song this slideshow started resumes, and only while its
    // file is there.
    if (!m_ownSong.isEmpty() && QFileInfo(m_ownSong).isFile()) {
        // Without a recorded position, for example when the decoder was not running at the pause,
        // the song starts from the beginning.
        const QString position = m_pausePosition.isEmpty() ? QStringLiteral("00:00:00.000") : m_pausePosition;
        qDebug() << "[QImageShow::slideShowRestart] Resume playing: " << m_ownSong << " at " << position;
        startSong({QStringLiteral("-r"), QStringLiteral("--sample-rate=48000"), QStringLiteral("--start=") + position,
                   m_ownSong},
                  "[QImageShow::slideShowRestart] waitForStarted(): ");
    }
    m_slideshowRunning = true;
    m_slideshowPaused = false;
    VelaPowerSaver::changeScreenBlockLevel(3);
    m_blockRaised = true;
    qDebug() << "[QImageShow::slideShowRestart] turn off auto sleep mode";
    // The new timer has no connection yet, so connectSlideTimer() has to follow. It takes the
    // interval from ImageState, where the buttons may have changed it during the pause.
    delete m_slideTimer;
    m_slideTimer = new QTimer(this);
    m_slideTimer->setObjectName(QStringLiteral("slideTimer"));
    m_slideTimer->setInterval(ImageState::slideInterval);
    connectSlideTimer();
    qDebug() << "[QImageShow::slideShowRestart] interval: " << ImageState::slideInterval;
    startSlideTimer();
}

// Ends a show from any state and may also be called without one. It resets the power level, the
// bar, the timer and the song before it decides where to go, because both ways out depend on a
// stopped show.
void QImageShow::slideShowOff()
{
    // The second test covers a show that was still waiting for the music player and never ran.
    if (m_slideshowRunning || m_blockRaised) {
        m_slideshowRunning = false;
        m_blockRaised = false;
        VelaPowerSaver::changeScreenBlockLevel(0);
        qDebug() << "[QImageShow::slideShowOff] restore sleep mode";
    }
    m_slideshowPaused = false;
    ui->deIntervalBtn->hide();
    ui->showIntervalBtn->hide();
    ui->inIntervalBtn->hide();
    ui->SlideShowMenu->hide();
    disconnectSlideTimer();
    m_slideTimer->stop();
    // Only the song this viewer started ends; a song of the music player
    // and the amplifier it uses are left alone.
    endSong();
    if (ImageState::slideshowFromList) {
        // Used up here, so the next show decides anew where it ends.
        ImageState::slideshowFromList = false;
        backToList();
    } else if (!ImageState::slideshowStartPath.isEmpty()) {
        // Index and path were stored together by slideShowOn(); the index goes first because
        // openImage() starts the timer that caches around it.
        m_currentIndex = ImageState::slideshowStartIndex;
        openImage(ImageState::slideshowStartPath, 0);
    }
}

void QImageShow::decreaseInterval()
{
    // Held between 1 and 4 here and in increaseInterval(), so a press at either end stores the
    // same interval again.
    setIntervalIndex(qMax(getIntervalIndex() - 1, 1));
    qDebug() << "[QImageShow::decreaseInterval]" << getIntervalIndex();
    updateIntervalText();
}

void QImageShow::increaseInterval()
{
    setIntervalIndex(qMin(getIntervalIndex() + 1, 4));
    qDebug() << "[QImageShow::increaseInterval]" << getIntervalIndex();
    updateIntervalText();
}

// Hands the changed interval to the timer but leaves it stopped: the interval buttons are shown
// only during a pause, and slideShowRestart() starts the next run.
void QImageShow::handleIntervalChange()
{
    disconnectSlideTimer();
    m_slideTimer->stop();
    m_slideTimer->setInterval(ImageState::slideInterval);
    connectSlideTimer();
    qDebug() << "[QImageShow::handleIntervalChange]:" << ImageState::slideInterval;
}
