/*
 * Runs the image screen: it joins the thumbnail list, page slider, sort pop-up and model, and
 * opens the viewer, settings and search pages. Thumbnails are made behind a modal pop-up:
 * runBusyPopup() shows it, its start() leads to openList(), the model fills the page at
 * m_topIndex, and loadFinished() brings closeDialog(). Entering the screen, turning a page by key,
 * reloading and sorting all take this path. ImageState carries focus, settings and slideshow flags
 * between the screens, so they must be set before another form is pushed.
 */
#include "image/imagescreens.h"
#include "image/imagelist.h"
#include "image/imagesearch.h"
#include "image/imagesettings.h"
#include "image/imagestate.h"
#include "device/vela.h"
#include "power/velapowersaver.h"
#include "widgets/velaformmanager.h"
#include "widgets/velarefreshdialog.h"
#include "widgets/velasearch.h"

#include "ui_QImageBrowser.h"

#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QSettings>
#include <QTimer>

// ---- QImageBrowser ----

QImageBrowser::QImageBrowser(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QImageBrowser)
{
    // The pixmap cache at the size the thumbnail rows count on.
    QPixmapCache::setCacheLimit(2048);
    // Comes before the sort label is chosen below, which reads ImageState::imageSortType.
    ImageState::loadSettings();
    ImageState::slideshowStartIndex = 0;
    ImageState::slideshowFromList = false;
    ImageState::slideshowStartPath.clear();
    ImageState::onFocus = false;
    m_image = ImageModel::getInstance();

    ui->setupUi(this);
    ui->viewBtn->hide();
    // Any other sort type leaves the label as the form file has it.
    if (ImageState::imageSortType == 0)
        ui->sortText->setText(tr("Sort by Time >>"));
    else if (ImageState::imageSortType == 1)
        ui->sortText->setText(tr("Sort by Filename >>"));
    m_sort = new QImageSortWidget(this);

    connect(ui->list, &QImageListWidget::imageSelected, this, &QImageBrowser::openImage);
    connect(ui->list, &QImageListWidget::setPage, ui->pages, QOverload<int, int>::of(&VelaPageSlider::setPage));
    connect(ui->pages, &VelaPageSlider::previousPagePressed, ui->list, &QImageListWidget::prePage);
    connect(ui->pages, &VelaPageSlider::nextPagePressed, ui->list, &QImageListWidget::nextPage);
    connect(ui->slideshowBtn, &QPushButton::clicked, this, &QImageBrowser::startSlideshow);
    connect(ui->settingsBtn, &QPushButton::clicked, this, &QImageBrowser::showSettings);
    connect(ui->sortButton, &QPushButton::clicked, this, &QImageBrowser::showSort);
    connect(m_sort, &QImageSortWidget::setSortText, this, &QImageBrowser::setSortText);
    connect(m_sort, &QImageSortWidget::sortSelected, ui->list, &QImageListWidget::handleSort);
    // Keeps m_topIndex in step with the list; openList() makes thumbnails from that row.
    connect(ui->list, &QImageListWidget::setTopIndex, this, &QImageBrowser::updateTopIndex);
    connect(m_image, &ImageModel::reloadFinished, this, &QImageBrowser::modeleChange);
    connect(m_image, &ImageModel::sortChanged, this, &QImageBrowser::sortChange);

    // Last, so that signals the list sends while reloading find their slots connected.
    ui->list->reload();
}

QImageBrowser::~QImageBrowser()
{
    // The busy pop-up is created without this screen as parent, so Qt's clean-up of children would
    // not delete it.
    closeDialog();
    delete ui;
    delete m_sort;
}

void QImageBrowser::setSettingsShown(bool shown)
{
    ImageState::settingsShown = shown;
}

void QImageBrowser::runBusyPopup(const QString &text)
{
    // Drops a pop-up still held from an earlier run, so m_busy refers to one dialog at a time.
    closeDialog();
    m_busy = new VelaRefreshDialog(text);
    connect(m_busy, &VelaRefreshDialog::start, this, &QImageBrowser::openList);
    connect(m_image, &ImageModel::loadFinished, this, &QImageBrowser::closeDialog);
    // Blocks until the dialog closes. closeDialog() has usually cleared m_busy by then, so nothing
    // after this may use it.
    m_busy->exec();
}

void QImageBrowser::openList()
{
    // Cleared first, because thumbnailCreation() sets it again at its end.
    ImageState::thumbnailReady = false;
    m_image->thumbnailCreation(m_topIndex, true);
}

void QImageBrowser::closeDialog()
{
    if (!m_busy)
        return;
    VelaRefreshDialog *busy = m_busy;
    // Cleared before close(), so a nested call returns at once. The model outlives each pop-up, so
    // without the disconnect below its connections would pile up.
    m_busy = nullptr;
    disconnect(busy, &VelaRefreshDialog::start, this, &QImageBrowser::openList);
    disconnect(m_image, &ImageModel::loadFinished, this, &QImageBrowser::closeDialog);
    busy->close();
    // It may be delivering its own start(): deleted once that is over.
    busy->deleteLater();
}

void QImageBrowser::activateForm()
{
    if (formManager())
        formManager()->updateTitle(tr("Image"));
    qDebug() << "[QImageBrowser::activateForm]";
    qDebug() << "enterImage" << m_enterImage;
    qDebug() << "m_image->rowCount()" << m_image->rowCount();
    // Set before the pop-up and the early returns, as modeleChange() and sortChange() react only
    // while it is true.
    ImageState::onFocus = true;
    qDebug() << "onFocus" << ImageState::onFocus;
    // On a fresh entry the pop-up runs even for an empty library; on return from a sub-page an
    // empty library needs none.
    if (!m_enterImage && m_image->rowCount() == 0)
        return;
    // In a power saver state above 0 no thumbnails are made, yet the entry counts as done.
    if (VelaPowerSaver::getPowerSaverState() > 0) {
        m_enterImage = false;
        return;
    }
    runBusyPopup(tr("Please wait..."));
    m_enterImage = false;
}

void QImageBrowser::deactivateForm()
{
    // pushViewer() and showSettings() clear leaveImageScreen before pushing their page, so opening
    // one does not make the return count as a fresh entry.
    if (ImageState::leaveImageScreen)
        m_enterImage = true;
    ImageState::onFocus = false;
    qDebug() << "[QImageBrowser::deactivateForm]";
}

void QImageBrowser::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        // The page turns before the pop-up opens, since openList() starts from whatever m_topIndex
        // holds by then.
        ui->pages->previousPage();
        runBusyPopup(tr("Please wait......"));
        event->accept();
        break;
    case Qt::Key_PageDown:
        ui->pages->nextPage();
        runBusyPopup(tr("Please wait......"));
        event->accept();
        break;
    case Qt::Key_Search:
        openSearch();
        event->accept();
        break;
    default:
        QWidget::keyPressEvent(event);
        break;
    }
}

void QImageBrowser::pushViewer(const QString &path, int row, bool slideshow)
{
    // The viewer goes to the form manager; with none, it is deleted below. Its exit signal hands
    // the list the row to go back to.
    auto *viewer = new QImageShow(path, row, slideshow, nullptr, ImageModel::getInstance());
    connect(viewer, &QImageShow::exit, ui->list, &QImageListWidget::handleBack);
    connect(viewer, &QImageShow::setTopIndex, this, &QImageBrowser::updateTopIndex);
    // Must precede pushForm(), as deactivateForm() reads it.
    ImageState::leaveImageScreen = false;
    if (formManager())
        formManager()->pushForm(viewer);
    else
        delete viewer;
}

void QImageBrowser::openImage(const QString &str, int index)
{
    qDebug() << "[QImageBrowser::openImage]: " << str;
    pushViewer(str, index, false);
}

void QImageBrowser::startSlideshow()
{
    if (m_image->rowCount() == 0) {
        qDebug() << "[QImageBrowser::startSlideshow]: no image for start";
        return;
    }
    // Starts at the first picture of the library, whatever page is showing.
    const QString path = ui->list->pathAt(0);
    ImageState::slideshowFromList = true;
    ImageState::slideshowStartIndex = 0;
    ImageState::slideshowStartPath = path;
    qDebug() << "[QImageBrowser::startSlideshow]: start slideshow";
    pushViewer(path, 0, true);
}

void QImageBrowser::showSettings()
{
    auto *page = new QImageSettings(this);
    // Card and USB changes reach this screen first; while settingsShown is true the handlers below
    // pass them on through these signals.
    connect(this, &QImageBrowser::signalMmcChanged, page, &QImageSettings::handleMmcChanged);
    connect(this, &QImageBrowser::signalUsbChanged, page, &QImageSettings::handleUsbMountStateChanged);
    ImageState::settingsShown = true;
    qDebug() << "[QImageBrowser::showSettings]: image settings";
    ImageState::leaveImageScreen = false;
    if (formManager())
        formManager()->pushForm(page);
    else
        delete page;
}

void QImageBrowser::showSort()
{
    qDebug() << "[QImageBrowser::showSort]";
    // The pop-up is a window of its own, so its position must be in global coordinates.
    m_sort->move(mapToGlobal(QPoint(ui->sortButton->x(), ui->tool->y())));
    m_sort->exec();
}

void QImageBrowser::setSortText(const QString &text)
{
    ui->sortText->setText(text);
}

void QImageBrowser::updateTopIndex(int index)
{
    // A page turn that did not move reports -1: the page stays.
    if (index >= 0)
        m_topIndex = index;
}

void QImageBrowser::modeleChange()
{
    // Off screen no pop-up is shown; activateForm() makes the thumbnails on the next entry.
    if (ImageState::onFocus)
        runBusyPopup(tr("Please wait..."));
    qDebug() << "[QImageBrowser::modeleChange]: finished";
}

void QImageBrowser::sortChange()
{
    if (ImageState::onFocus)
        runBusyPopup(tr("Please wait..."));
    qDebug() << "[QImageBrowser::sortChange]: finished";
}

void QImageBrowser::openSearch()
{
    cancelSearch();
    m_search = new VelaSearch(this);
    connect(m_search, &VelaSearch::okPressed, this, &QImageBrowser::confirmSearch);
    connect(m_search, &VelaSearch::cancelPressed, this, &QImageBrowser::cancelSearch);
    // A dialog as high as it may be ends at the panel's bottom edge, over the
    // 92-pixel menu bar below this screen.
    const int x = (width() - m_search->width()) / 2;
    // For example, a screen 700 high and a dialog of at most 300 give 700 + 92 - 300 = 492.
    const int y = height() + 92 - m_search->maximumHeight();
    m_search->move(mapToGlobal(QPoint(x, y)));
    m_search->exec();
}

void QImageBrowser::confirmSearch(const QString &text)
{
    auto *search = new QImageSearch(text, nullptr);
    if (formManager())
        formManager()->pushForm(search);
    else
        delete search;
    // Done last: text may belong to the dialog that is still emitting okPressed().
    cancelSearch();
}

void QImageBrowser::cancelSearch()
{
    if (m_search) {
        // Deleted later, because this can run inside the dialog's own signal while its exec() is
        // still on the stack.
        m_search->deleteLater();
        m_search = nullptr;
    }
}

void QImageBrowser::resetBackgroundMusic()
{
    // Each setter is called only if there is something to reset, so repeated calls do nothing
    // more.
    if (ImageState::bgmusicSwitcher)
        QImageShow::setBGMusicSwitcher(false);
    if (!ImageState::bgmusicFile.isEmpty()) {
        QImageShow::setBGMusicFile(QString());
        QImageShow::setBGMusicName(tr("None"));
    }
}

void QImageBrowser::handleMmcChanged(bool inserted)
{
    if (VelaPowerSaver::isPoweringOff())
        return;
    qDebug() << "[QImageBrowser::mmcChanged]:" << inserted;
    // The list lets go of the model here, and the page start returns to row 0.
    ui->list->detachModel();
    m_topIndex = 0;
    // The settings page then deals with the event, and the music check below is left out.
    if (ImageState::settingsShown) {
        emit signalMmcChanged(inserted);
        return;
    }
    const QString cardRoot = Vela::mmcPath() + QStringLiteral("/mmc1p1/");
    // Read afresh from the settings, as the tests below and resetBackgroundMusic() go by this
    // value.
    ImageState::bgmusicFile = Vela::settings()->value(QStringLiteral("image/bgmusic/file")).toString();
    if (inserted) {
        // An empty path does not exist either, so a switcher left on without a song is turned off.
        if (!QFileInfo::exists(ImageState::bgmusicFile))
            resetBackgroundMusic();
    } else if (ImageState::bgmusicFile.contains(cardRoot, Qt::CaseInsensitive)) {
        // On removal the path decides, not the file system: with mmcPath() at /card,
        // /card/mmc1p1/a.mp3 is reset and /music/a.mp3 stays.
        resetBackgroundMusic();
    }
}

void QImageBrowser::handleUsbMountStateChanged(bool mounted)
{
    if (VelaPowerSaver::isPoweringOff())
        return;
    qDebug() << "[QImageBrowser::usbMountStateChanged]:" << mounted;
    m_topIndex = 0;
    if (ImageState::settingsShown) {
        emit signalUsbChanged(mounted);
        return;
    }
    ImageState::bgmusicFile = Vela::settings()->value(QStringLiteral("image/bgmusic/file")).toString();
    // Checked for mounting and unmounting alike: a song that cannot be found now is dropped.
    if (!QFileInfo::exists(ImageState::bgmusicFile))
        resetBackgroundMusic();
}

