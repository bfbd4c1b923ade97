#include "image/imageshow.h"
#include "image/imagestate.h"
#include "device/vela.h"
#include "widgets/velaformmanager.h"
#include "widgets/velainfodialog.h"
#include "widgets/velatitlebar.h"

#include "ui_QImageShow.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QSettings>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>

#include <cmath>

namespace {

const double ZoomStep = 1.2;
const int CacheDelayMs = 150;

QString brokenLarge()
{
    return QStringLiteral(":/VelaImage/res/icon_photo_broken file_large.png");
}

} // namespace

QImageShow::QImageShow(const QString &path, int index, bool slideshow, QWidget *parent, ImageModel *model)
    : VelaForm(parent)
    , ui(new Ui::QImageShow)
    , m_model(model)
    , m_slideshowRequested(slideshow)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    ui->viewWidget->setAutoFillBackground(false);
    for (QWidget *w : {static_cast<QWidget *>(ui->SlideShowMenu), static_cast<QWidget *>(ui->ImageShowMenu),
                       static_cast<QWidget *>(ui->deIntervalBtn), static_cast<QWidget *>(ui->showIntervalBtn),
                       static_cast<QWidget *>(ui->inIntervalBtn), static_cast<QWidget *>(ui->showUpButton),
                       static_cast<QWidget *>(ui->showLeftButton), static_cast<QWidget *>(ui->showRightButton),
                       static_cast<QWidget *>(ui->showDownButton)})
        w->hide();

    // Opened from outside the image screens: the row is looked up. A file
    // the library does not hold is shown by itself, as a list of one.
    QString shown;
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
        m_imageCount = 1;
        m_currentIndex = 0;
        shown = path;
        m_model = nullptr;
    }
    ImageState::repeatSwitcher = Vela::settings()->value(QStringLiteral("image/repeat/switcher"), false).toBool();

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
    connect(Vela::device(), &Vela::sleepStateChanged, this, &QImageShow::handleSleepMode);
    connect(Vela::device(), &Vela::mmcChanged, this, &QImageShow::handleMmcChange);
    connect(Vela::device(), &Vela::usbMountStateChanged, this, &QImageShow::handleUsbMountStateChange);

    qDebug() << "[QImageShow::QImageShow] open:" << shown;
    openImage(shown, 0);
}

QImageShow::~QImageShow()
{
    m_cacheTimer.stop();
    delete ui;
    delete m_pixmap;
    delete m_scaledPixmap;
    delete m_prevPixmap;
    delete m_nextPixmap;
}

void QImageShow::setBGMusicSwitcher(bool on)
{
    Vela::settings()->setValue(QStringLiteral("image/bgmusic/switcher"), on);
    ImageState::bgmusicSwitcher = Vela::settings()->value(QStringLiteral("image/bgmusic/switcher"), false).toBool();
}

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

QPixmap *QImageShow::decode(const QString &path, int *valid) const
{
    auto *p = new QPixmap(path);
    if (p->isNull()) {
        *p = QPixmap(brokenLarge());
        if (p->isNull()) {
            *p = QPixmap(300, 300);
            p->fill(Qt::lightGray);
        }
        *valid = 0;
    } else {
        *valid = 1;
    }
    return p;
}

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

    QPixmap **cached = direction == 1 ? &m_nextPixmap : direction == -1 ? &m_prevPixmap : nullptr;
    if (cached && *cached) {
        m_pixmap = *cached;
        *cached = nullptr;
        qDebug() << (direction == 1 ? "[QImageShow] Q_GO_NEXT: cache hit" : "[QImageShow] Q_GO_PREV: cache hit");
        m_currentValid = direction == 1 ? m_nextValid : m_prevValid;
        if (m_currentValid) {
            if (ui->iv_zoomInBtn->isHidden())
                emit sigZoomIn(true);
            emit sigZoomOut(false);
        }
    } else {
        m_pixmap = decode(path, &m_currentValid);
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
    fitWidth();
    imageReSize();

    const int w = m_pixmap->width(), h = m_pixmap->height();
    const int W = screenW(), H = screenH();
    if (w > W || h > H) {
        const long long k = static_cast<long long>(w) * H / qMax(1, h);
        if (k > W) {
            m_displayWidth = W;
            m_displayHeight = double(h) * W / w;
        } else {
            m_displayWidth = double(w) * H / h;
            m_displayHeight = H;
        }
    }
    m_baseWidth = int(m_displayWidth);
    m_baseHeight = int(m_displayHeight);
    calculateImagePosition();
    emit redraw();
    cacheCleanUp();
    m_cacheTimer.start(CacheDelayMs, this);
    qDebug("[QImageShow::openImage] elapsed: %d ms", int(clock.elapsed()));
}

void QImageShow::fitWidth()
{
    m_displayWidth = screenW();
    m_displayHeight = screenH();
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

void QImageShow::fitScreen()
{
    if (m_pixmap)
        openImage(m_currentPath, 0);
}

void QImageShow::imageReSize()
{
    if (m_pixmap && (m_pixmap->width() < m_displayWidth || m_pixmap->height() < m_displayHeight)) {
        m_displayWidth = m_pixmap->width();
        m_displayHeight = m_pixmap->height();
    }
    m_posX = m_posY = 0;
    m_zoomLevel = 0;
    m_scaledValid = false;
    m_drawEnabled = true;
}

void QImageShow::calculateImagePosition()
{
    const int W = screenW(), H = screenH();
    // Centred where it fits; a vertically centred picture keeps the top
    // margin when there is room for it.
    if (m_displayWidth <= W)
        m_posX = (W - m_displayWidth) / 2;
    if (m_displayHeight <= H) {
        if (m_displayHeight + m_topMargin < H)
            m_posY = qMax<double>(m_topMargin, (H - m_displayHeight) / 2);
        else
            m_posY = (H - m_displayHeight) / 2;
    }
    m_imageRect = QRect(int(m_posX), int(m_posY), int(m_displayWidth), int(m_displayHeight));
    updateMoveBtnStatus();
}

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
    if (event->timerId() != m_cacheTimer.timerId()) {
        VelaForm::timerEvent(event);
        return;
    }
    m_cacheTimer.stop();
    if (!m_model)
        return;
    const int count = m_model->rowCount();
    if (m_currentIndex > 0 && !m_prevPixmap)
        m_prevPixmap = decode(m_model->getPath(m_currentIndex - 1), &m_prevValid);
    if (m_currentIndex + 1 < count && !m_nextPixmap)
        m_nextPixmap = decode(m_model->getPath(m_currentIndex + 1), &m_nextValid);
}

bool QImageShow::zoomInLimited() const
{
    const double w = m_displayWidth * ZoomStep, h = m_displayHeight * ZoomStep;
    return h > 8.0 * screenH() || w > 8.0 * screenW() || (m_pixmap && (h > 4.0 * m_pixmap->height() || w > 4.0 * m_pixmap->width()));
}

void QImageShow::zoomIn()
{
    if (!m_currentValid)
        return;
    const double oldW = m_imageRect.width(), oldH = m_imageRect.height();
    ++m_zoomLevel;
    m_displayHeight = m_baseHeight * std::pow(ZoomStep, m_zoomLevel);
    m_displayWidth = m_baseWidth * std::pow(ZoomStep, m_zoomLevel);
    if (zoomInLimited())
        emit sigZoomIn(false);
    else if (ui->iv_zoomOutBtn->isHidden())
        emit sigZoomOut(true);
    m_posX = m_imageRect.left() - (m_displayWidth - oldW) / 2;
    m_posY = m_imageRect.top() - (m_displayHeight - oldH) / 2;
    qDebug() << "[QImageShow::zoomIn]new Position:" << m_posX << m_posY << m_displayWidth << m_displayHeight;
    m_imageRect = QRect(int(m_posX), int(m_posY), int(m_displayWidth), int(m_displayHeight));
    updateMoveBtnStatus();
    m_scaledValid = false;
    emit redraw();
}

void QImageShow::zoomOut()
{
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
    m_scaledValid = false;
    emit redraw();
}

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
    if (m_posX + m_displayWidth < W) {
        m_posX += W - (m_posX + m_displayWidth);
        if (m_posX + m_displayWidth > W)
            m_posX -= 1;
    }
    m_imageRect.moveLeft(int(m_posX));
    updateMoveBtnStatus();
    emit redraw();
}

void QImageShow::showUpImage()
{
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
    if (d.x() != 0 && qAbs(d.x()) >= qAbs(d.y())) {
        const int delta = d.x();
        if (delta < 0 && !ui->showRightButton->isHidden()) {
            qDebug() << "[QImageShow::wheelEvent] move right";
            showRightImage();
        } else if (delta > 0 && !ui->showLeftButton->isHidden()) {
            qDebug() << "[QImageShow::wheelEvent] move left";
            showLeftImage();
        } else if (ui->showRightButton->isHidden() && ui->showLeftButton->isHidden()) {
            if (delta <= 0)
                nextImage();
            else
                preImage();
        }
    } else {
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

void QImageShow::nextImage()
{
    const int n = m_currentIndex + 1;
    if (n < m_imageCount && m_model) {
        m_currentIndex = n;
        emit sigZoomIn(true);
        const QString p = m_model->getPath(n);
        openImage(p, 1);
        qDebug() << "[QImageShow::nextImage]:" << p;
    } else if (n >= m_imageCount) {
        qDebug() << "[QImageShow::nextImage] last page";
        VelaInfoDialog dialog(this);
        dialog.showLastPage();
    }
}

void QImageShow::preImage()
{
    if (m_currentIndex > 0 && m_model) {
        --m_currentIndex;
        emit sigZoomIn(true);
        const QString p = m_model->getPath(m_currentIndex);
        openImage(p, -1);
        qDebug() << "[QImageShow::preImage]:" << p;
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
        if (!ui->ImageShowMenu->isHidden()) {
            ui->ImageShowMenu->hide();
        } else if (m_currentValid) {
            ui->ImageShowMenu->show();
            emit sigZoomIn(!zoomInLimited());
            emit sigZoomOut(!(m_displayHeight <= screenH() && m_displayWidth <= screenW()));
        }
        event->accept();
        break;
    case Qt::Key_Back:
        event->accept();
        if (m_fromFileManager) {
            qDebug() << "[QImageShow] leave from File Manger call";
            if (formManager())
                formManager()->popForm(this);
            break;
        }
        emit exit(m_openIndex);
        QTimer::singleShot(0, this, &QImageShow::backToList);
        qDebug() << "[QImageShow] backToList";
        break;
    case Qt::Key_PageUp:
        event->accept();
        preImage();
        break;
    case Qt::Key_PageDown:
        event->accept();
        nextImage();
        break;
    default:
        VelaForm::keyPressEvent(event);
        break;
    }
}

void QImageShow::backToList()
{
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
    p.fillRect(rect(), Qt::white);
    if (m_pixmap && m_drawEnabled) {
        const QSize size(qMax(1, int(m_displayWidth)), qMax(1, int(m_displayHeight)));
        if (!m_scaledValid || !m_scaledPixmap) {
            delete m_scaledPixmap;
            m_scaledPixmap = new QPixmap(m_pixmap->size() == size
                                             ? *m_pixmap
                                             : m_pixmap->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_scaledValid = true;
        }
        p.drawPixmap(int(m_posX), int(m_posY), *m_scaledPixmap);
    }
    Vela::setScreenUpdateMode(-2, false);
    qDebug() << "[QImageShow::paintEvent] openImage MODE_AUTO";
    event->accept();
    qDebug("[QImageShow::paintEvent] elapsed: %d ms", int(clock.elapsed()));
}

void QImageShow::activateForm()
{
    if (formManager()) {
        if (formManager()->menuBar())
            formManager()->menuBar()->hide();
        if (VelaTitleBar *title = formManager()->titleBar())
            title->hide();
    }
    connect(Vela::device(), &Vela::tiltStateChanged, this, &QImageShow::handleTiltChange, Qt::UniqueConnection);
    handleTiltChange(Vela::tiltState());
}

void QImageShow::deactivateForm()
{
    disconnect(Vela::device(), &Vela::tiltStateChanged, this, &QImageShow::handleTiltChange);
    handleTiltChange(0);
}

void QImageShow::handleTiltChange(int state)
{
    if (state == m_tilt)
        return;
    m_tilt = state;
    m_drawEnabled = false;
    Vela::setOrientation(state);
    QTimer::singleShot(0, this, &QImageShow::fitScreen);
}

void QImageShow::handleSleepMode(bool)
{
    // The slideshow ends on sleep; without one there is nothing to do.
}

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
    qDebug() << "[QImageShow::handleMmcChange] in view mode";
    if (!m_currentPath.contains(Vela::mmcPath())) {
        if (!m_model)
            return;
        m_currentIndex = getNewIndex(m_currentPath);
        m_openIndex = m_currentIndex;
        ImageState::slideshowStartIndex = m_currentIndex;
        ImageState::slideshowStartPath = m_currentPath;
        m_imageCount = m_model->rowCount();
        qDebug() << "[QImageShow::handleMmcChange] current index =" << m_currentIndex;
        return;
    }
    emit setTopIndex(0);
    QTimer::singleShot(0, this, &QImageShow::backToList);
}

void QImageShow::handleUsbMountStateChange(bool mounted)
{
    qDebug() << "[QImageShow::handleUsbMountStateChange]: " << mounted;
    if (mounted)
        return;
    qDebug() << "[QImageShow::handleUsbStateChange]";
    ImageState::slideshowFromList = true;
    emit setTopIndex(0);
    QTimer::singleShot(0, this, &QImageShow::backToList);
}
