/*
 * Runs the reading screen: it loads a book into a document view, turns keys, pen presses and menu
 * choices into calls on that view, and keeps place, layout and annotations in a mark model.
 * openUrl() closes the old book and shows a busy pop-up, opening() builds the view a moment later,
 * and the view's state signals lead to finishDialog(). closeDoc() undoes this and must store place
 * and layout before the view and path go. Modal pop-ups run through execDialog(), after which the
 * view and the pop-up are checked again. Power holds are paired with their pop-ups.
 */
#include "reader/velareader.h"
#include "reader/dictionary/veladic.h"
#include "reader/searchmodel.h"
#include "reader/tocmodel.h"
#include "reader/veladoclayout.h"
#include "reader/velanote.h"
#include "reader/velainfobrowser.h"
#include "reader/velareadersearch.h"
#include "reader/velatocbrowser.h"
#include "reader/velasubmenu.h"
#include "ui_velanavigation.h"
#include "ui_velareader.h"

#include "device/vela.h"
#include "docview/fb2/qcrenginedocview.h"
#include "library/velalocbrowser.h"
#include "library/velamarkmodel.h"
#include "power/velapowermanager.h"
#include "power/velapowerstate.h"
#include "widgets/velagotopage.h"
#include "widgets/velaformmanager.h"
#include "widgets/velainfodialog.h"
#include "widgets/velarefreshdialog.h"
#include "widgets/velasearch.h"
#include "widgets/velatitlebar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Compared with mimeType() to pick the FB2 path: both page sizes are set before loading, and the
// start location is applied in finishDialog() rather than in opening().
const char *const Fb2Type = "application/fb2+zip";
// Books of this type skip the busy sign and the short delay in runBusy().
const char *const PlainTextType = "text/plain";
// A press this close to an edge of the page pans a zoomed page that way.
const int PanBand = 80;
// Multiplied by a direction of -1, 0 or 1 in panView(): a press in the left band alone gives
// offsets of -0.9 across and 0 down.
const double PanStep = 0.9;
// Scales closer than this (in 1/65536) count as equal.
const qint64 ScaleSlack = 9;

// One factory shared by all readers. As a function-local static it is built on first use, so it
// can be set before a reader exists; while it is empty, opening() falls back to
// QDocView::create().
VelaReader::ViewFactory &viewFactory()
{
    static VelaReader::ViewFactory factory;
    return factory;
}

qint64 fixedPoint(double value)
{
    return qint64(value * 65536.0);
}

} // namespace

VelaReader::VelaReader(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::VelaReader)
    , nav(new Ui::VelaNavigation)
{
    // The outer form comes first, because the navigation form is then built inside its
    // ui->navigation widget.
    ui->setupUi(this);
    nav->setupUi(ui->navigation);
    ui->navigation->setMinimumHeight(80);
    // The model and both timers are children of the reader, so Qt deletes them and the destructor
    // leaves them alone.
    m_markModel = new VelaMarkModel(this);
    m_errorTimer = new QTimer(this);
    connect(m_errorTimer, &QTimer::timeout, this, &VelaReader::checkError);
    m_countTimer = new QTimer(this);
    // Polling backs up the page and state signals while a count wait is open; the timer runs only
    // between startCountWait() and the end of the wait.
    m_countTimer->setInterval(250);
    connect(m_countTimer, &QTimer::timeout, this, &VelaReader::checkCountWait);
    // opening() adds the document view to this layout, so the view fills the body without a
    // margin.
    auto *bodyLayout = new QVBoxLayout(ui->body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    // Without a focus policy the reader could not take the keyboard focus that keyPressEvent()
    // depends on.
    setFocusPolicy(Qt::StrongFocus);

    connect(ui->backButton, &QPushButton::clicked, this, &VelaReader::closeDictionary);
    connect(ui->deleteHighlight, &QPushButton::clicked, this, &VelaReader::deleteHighlight);
    connect(ui->saveHighlight, &QPushButton::clicked, this, &VelaReader::saveHighlight);
    // The buttons go through the busy variants, which show a sign first and do the slow work from
    // a timer.
    connect(nav->zoomIn, &QPushButton::clicked, this, &VelaReader::zoomInBusy);
    connect(nav->zoomOut, &QPushButton::clicked, this, &VelaReader::zoomOutBusy);
    connect(nav->fullPage, &QPushButton::clicked, this, &VelaReader::setFullPageBusy);
    connect(nav->fitPage, &QPushButton::clicked, this, &VelaReader::fitScreenBusy);
    // The handle is kept so that this one connection can be cut below when the menu key setting is
    // on.
    const QMetaObject::Connection menuHandle
        = connect(nav->subMenu, &QPushButton::clicked, this, &VelaReader::setMenuVisible);
    connect(nav->pageWidget, &VelaPageSlider::buttonClicked, this, &VelaReader::handleGoToPageMenu);
    if (Vela *device = Vela::device())
        connect(device, &Vela::readyUnmountAll, this, &VelaReader::readyUnmountAll);

    // With the menu key setting the Menu key alone opens the menu.
    if (Vela::settings()->value(QStringLiteral("setting/menukey")).toBool()) {
        nav->subMenu->hide();
        nav->pageWidget->setMinimumHeight(80);
        disconnect(menuHandle);
    }

    ui->dictionary->hide();
    ui->highlight->hide();
    // The definition panel must stay on its own text: with both switches off, a click on a link
    // neither loads another document into it nor starts an outside program.
    ui->text->setOpenLinks(false);
    ui->text->setOpenExternalLinks(false);
}

// Pending search hits come from the view, so they go before it, in the same order as in
// closeDoc(). Nothing is stored here: place and layout are written by closeDoc() and
// deactivateForm().
VelaReader::~VelaReader()
{
    delete m_pendingHits;
    delete m_view;
    delete ui;
    delete nav;
}

// Takes effect at the next opening() that creates a view, in whichever reader that happens; a view
// already open is not replaced.
void VelaReader::setViewFactory(const ViewFactory &factory)
{
    viewFactory() = factory;
}

// Worked out from m_path at each call, so the answer describes the open book only while that path
// is set; handleError() and closeDoc() clear it.
QString VelaReader::mimeType() const
{
    return QDocView::mimeTypeForUrl(QUrl::fromLocalFile(m_path));
}

bool VelaReader::isFb2() const
{
    return mimeType() == QLatin1String(Fb2Type);
}

// Covers the page bar and the zoom and page buttons but not the menu button or the bar itself.
// openUrl() hides them, and opening() and finishDialog() bring back those that suit the book.
void VelaReader::setNavigationVisible(bool on)
{
    // The casts give the list one element type; pointers to different widget classes would not
    // form an initializer list.
    for (QWidget *w : {static_cast<QWidget *>(nav->pageWidget), static_cast<QWidget *>(nav->fullPage),
                       static_cast<QWidget *>(nav->fitPage), static_cast<QWidget *>(nav->zoomOut),
                       static_cast<QWidget *>(nav->zoomIn)})
        w->setVisible(on);
}

// ---------------------------------------------------------------------------
// Opening and closing

void VelaReader::openUrl(const QString &path, const QString &bookmark)
{
    // An empty path or a file that is not there leaves the current book open and untouched.
    if (path.isEmpty() || !QFile::exists(path))
        return;
    // Kept until the view can jump: opening() uses it for other types, finishDialog() for FB2.
    m_startLocation = bookmark;
    setNavigationVisible(false);
    m_reversePaging = Vela::settings()->value(QStringLiteral("setting/turn_page_R2L"), false).toBool();
    // A book that failed must not pass for one already open: with the path cleared, the same path
    // compares as changed below and is loaded anew.
    if (m_loadState == QDocView::Error && !m_path.isNull())
        m_path = QString();
    m_pathChanged = path != m_path;
    // The same book asked for again keeps its view. opening() then takes its second branch, which
    // refreshes the controls and applies the new start location without loading.
    if (!m_pathChanged) {
        QTimer::singleShot(100, this, &VelaReader::opening);
        return;
    }
    // titleText() picks its text by the load state, so the state is set before the title is asked
    // for; closeDoc() then puts the state back to Idle.
    m_loadState = QDocView::Loading;
    handleTitle(titleText());
    closeDoc();
    // Set after closeDoc(), which stores the old book's place under the old path and then clears
    // it.
    m_path = path;
    showDialog();
}

void VelaReader::setMediaRemoved()
{
    // From here on storePosition() and closeDoc() write nothing for this book. The flag falls
    // again in closeDoc() or at the end of the next opening().
    m_mediaRemoved = true;
}

void VelaReader::showDialog()
{
    // One pop-up and one op-mode hold at a time.
    if (m_busyDialog) {
        delete m_busyDialog.data();
        VelaPowerManager::popPM();
    }
    m_busyDialog = new VelaRefreshDialog(tr("Opening..."), this);
    // The filter lets eventFilter() see the Back key pressed on the pop-up, which gives the
    // opening up.
    m_busyDialog->installEventFilter(this);
    // open() returns at once, unlike exec(), so the timer below can fire while the pop-up is up.
    m_busyDialog->open();
    m_busyDialog->raise();
    VelaPowerManager::pushPM();
    // The delay hands control back to the event loop, so the pop-up can be painted before the
    // loading starts.
    QTimer::singleShot(100, this, &VelaReader::opening);
}

// Runs from a timer after openUrl(). With m_pathChanged set it creates and loads a new view,
// otherwise it brings the present view back up; both branches then share the reset of panels,
// modes and pop-up pointers at the end.
void VelaReader::opening()
{
    Vela::flushScreen();
    // Taken before loading, because handleError() clears m_path and the type is needed again
    // further down.
    const QString type = mimeType();
    if (m_pathChanged) {
        // closeDoc() may have run between openUrl() and this timer, for instance after Back on the
        // busy pop-up; the path is then empty and there is nothing to open.
        if (m_path.isEmpty())
            return;
        // Created without a parent; adding it to the body's layout further down gives it one.
        m_view = viewFactory() ? viewFactory()(type, nullptr) : QDocView::create(type, nullptr);
        if (!m_view) {
            // No view for this book: nothing is open, the hold is released
            // and the user is told.
            qWarning("VelaReader: no view for %s (%s)", qPrintable(m_path), qPrintable(type));
            // The state is cleared before finishDialog() and titleText() read it: with no view and
            // Idle, the page and zoom buttons are hidden and the title becomes "Untitled".
            m_pathChanged = false;
            m_path = QString();
            m_loadState = QDocView::Idle;
            m_errorMessage = QString();
            finishDialog();
            handleTitle(titleText());
            showErrorDialog();
            return;
        }
        // Two quick openUrl() calls leave two timers pending. The first to fire loads the latest
        // path and clears this flag, so the second takes the other branch and does not create a
        // second view.
        m_pathChanged = false;
        m_loaded = false;
        m_announced = false;
        m_layoutApplied = false;
        if (type == QLatin1String(Fb2Type)) {
            nav->pageWidget->show();
            nav->fullPage->show();
            nav->fitPage->show();
            nav->zoomOut->show();
            nav->zoomIn->show();
            // The view factory may supply another kind of view for this type, so the FB2 calls
            // depend on the cast.
            if (auto *fb2 = qobject_cast<QCREngineDocView *>(m_view)) {
                const int navHeight = ui->navigation->height();
                const int titleHeight = formManager() && formManager()->titleBar()
                                            ? formManager()->titleBar()->height() : 0;
                // The first size is for the form as it stands, the second for a turned screen,
                // hence the swapped sides. With a 600 by 800 screen, a bar of 80 and a title of
                // 40, the second size is 800 by 600 - 80 - 40 = 480. Both are given before the
                // load starts.
                fb2->setPageSizes(width(), height() - navHeight, Vela::screenHeight(),
                                  Vela::screenWidth() - navHeight - titleHeight);
            }
        }
        m_fatalError = false;
        m_errorMessage = QString();
        ui->body->layout()->addWidget(m_view);
        // Loaded before setUrl(), since applyStoredLayout() reads the page mode and font size from
        // the model as soon as the view reports a state.
        m_markModel->load(m_path);
        // The signals are connected before setUrl(), so states and errors reported during that
        // call are not missed.
        connect(m_view, &QDocView::stateChanged, this, &VelaReader::handleLoadState);
        connect(m_view, &QDocView::titleChanged, this, &VelaReader::handleTitle);
        connect(m_view, &QDocView::pageNumberChanged, this, &VelaReader::handlePageChange);
        connect(m_view, &QDocView::scaleFactorChanged, this, &VelaReader::handleZoomChange);
        connect(m_view, &QDocView::errorOccurred, this, &VelaReader::handleError);
        m_view->setUrl(QUrl::fromLocalFile(m_path));
        // closeDoc() sets m_view to null, so the view is checked again in case the book was closed
        // while setUrl() ran.
        if (!m_view)
            return;
    } else {
        if (!m_view)
            return;
        // Asking for an open book again counts as a new opening, so announceBook() may emit once
        // more for it.
        m_announced = false;
        nav->pageWidget->show();
        nav->fullPage->show();
        VelaPowerManager::delayOpMode(110);
        handleZoomChange(m_view->scaleFactor());
        if (m_fatalError || !m_errorMessage.isEmpty())
            showErrorDialog();
        if (!m_view)
            return;
    }

    handleTitle(titleText());
    // An FB2 book jumps to its start location in finishDialog() instead, once its state has been
    // reported.
    if (type != QLatin1String(Fb2Type) && !m_startLocation.isEmpty())
        m_view->gotoBookmark(m_startLocation);
    updateTitleIcon();
    refreshNotes();
    ui->dictionary->hide();
    m_dictionaryMode = false;
    // Words tapped in the previous session are dropped; a look-up timer still pending then finds
    // an empty queue and does nothing.
    m_dictionaryQueue.clear();
    m_dictionaryWord = QString();
    ui->backButton->show();
    // A book opened while the panel was up gets its navigation bar back.
    if (!m_fullPage)
        ui->navigation->show();
    m_view->setDictionaryMode(false);
    // The highlights stored for this book are handed to the view, which holds them from then on;
    // saveHighlight() reads them back from it.
    m_view->setHighlights(m_markModel->highlightBookmarks());
    ui->highlight->hide();
    m_mediaRemoved = false;
    m_highlightMode = false;
    m_menu = nullptr;
    m_goToPage = nullptr;
    m_noteEditor = nullptr;
    m_layoutDialog = nullptr;
    m_searchDialog = nullptr;
    // The book becomes the one to continue once its view has loaded it: a
    // book that fails to open never takes the place of the last good one.
    announceBook();
}

void VelaReader::announceBook()
{
    // Reached both at the end of opening() and from a timer after the Loaded state, whichever
    // comes last. m_announced keeps it to one signal per opening, and an empty path, as after an
    // error, gives none.
    if (m_loaded && !m_announced && !m_path.isEmpty()) {
        m_announced = true;
        emit readingFinished(m_path);
    }
}

// Back on the busy box gives the opening up: the box goes, the view stops
// what it was doing (a conversion among it) and the reader leaves.
bool VelaReader::eventFilter(QObject *watched, QEvent *event)
{
    // The pop-up is looked at for key presses only: other events reach the
    // filter while it is being destroyed.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Back
        && m_countDialog && watched == m_countDialog.data()) {
        event->accept();
        // Put off until the key event is finished: endCountWait() deletes the very pop-up that is
        // receiving this event.
        QTimer::singleShot(0, this, &VelaReader::endCountWait);
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Back
        && m_busyDialog && watched == m_busyDialog.data()) {
        event->accept();
        // Deferred for the same reason, as closeDoc() deletes the busy pop-up.
        QTimer::singleShot(0, this, &VelaReader::abandonOpening);
        return true;
    }
    return VelaForm::eventFilter(watched, event);
}

void VelaReader::abandonOpening()
{
    // Between the key press and this call the opening may have ended by itself; a book that is
    // loaded, or whose pop-up is gone, stays open.
    if (!m_busyDialog || m_loaded)
        return;
    qDebug("VelaReader::abandonOpening");
    // closeDoc() also removes the busy pop-up and gives its power hold back, so neither is done
    // here.
    closeDoc();
    closeForm();
}

// The book's stored page mode and font size. A reflowable kit book takes
// them when its loading starts, so it is laid out once, with them.
void VelaReader::applyStoredLayout()
{
    // Set before the view is touched, so a state change raised by the calls below does not start
    // the same work again.
    m_layoutApplied = true;
    m_pageMode = m_markModel->pageMode();
    if (m_view)
        m_view->setPageMode(m_pageMode);
    // A font size of 0 or less means that none is stored, and the view keeps its own scale.
    if (m_markModel->fontSize() > 0 && m_view)
        m_view->setScaleFactor(m_markModel->fontSize(), 0, 0);
}

bool VelaReader::showsPagesWhileLoading() const
{
    // True just for reflowable books of the "adobe" view type; others keep the busy pop-up until
    // they are loaded or fail.
    return m_view && m_view->type() == QLatin1String("adobe") && m_view->isReflowable();
}

// Follows the view through its loading. The Loading state matters only to books that show pages
// early; Loaded and Error both end the opening, by way of timers because this runs inside a signal
// of the view.
void VelaReader::handleLoadState(int state)
{
    m_loadState = state;
    if (state == QDocView::Loading && !m_layoutApplied && showsPagesWhileLoading()) {
        // Its pages may show before it is loaded: the title says it loads.
        handleTitle(titleText());
        applyStoredLayout();
    }
    if (state != QDocView::Loaded && state != QDocView::Error)
        return;
    // A count wait is looked at again now, since the end of loading may be what it was waiting
    // for.
    if (m_countWait != NoCountWait)
        QTimer::singleShot(0, this, &VelaReader::checkCountWait);
    if (state == QDocView::Loaded) {
        m_loaded = true;
        // After the opening that may still be on its way.
        QTimer::singleShot(0, this, &VelaReader::announceBook);
    }
    handleTitle(titleText());
    // Books that did not get their stored layout when loading began get it here.
    if (!m_layoutApplied)
        applyStoredLayout();
    // Without a pop-up there is nothing to finish: finishDialog() may have run already, when the
    // first counted page arrived.
    if (m_busyDialog)
        QTimer::singleShot(0, this, &VelaReader::finishDialog);
}

// Ends an opening, good or bad: it makes the late FB2 jump, shows the controls that fit and
// removes the busy pop-up. It is called from load states, page changes, errors and a failed view
// creation, so it must bear being called more than once.
void VelaReader::finishDialog()
{
    qDebug("VelaReader::finishDialog");
    if (m_view && isFb2()) {
        if (!m_startLocation.isEmpty())
            m_view->gotoBookmark(m_startLocation);
        if (auto *fb2 = qobject_cast<QCREngineDocView *>(m_view))
            fb2->endSearch();
    }
    nav->pageWidget->show();
    if (m_view) {
        nav->fullPage->show();
        handleZoomChange(m_view->scaleFactor());
    } else {
        nav->fullPage->hide();
        nav->fitPage->hide();
        nav->zoomIn->hide();
        nav->zoomOut->hide();
    }
    // The hold taken with the pop-up is given back once, however many
    // routes lead here.
    const bool held = m_busyDialog;
    // Whether a hold exists was noted just above, because deleting the pop-up loses that
    // knowledge.
    delete m_busyDialog.data();
    m_busyDialog = nullptr;
    Vela::flushScreen();
    if (held)
        VelaPowerManager::popPM();
}

QString VelaReader::titleText()
{
    switch (m_loadState) {
    case QDocView::Loading:
        return tr("Loading...");
    case QDocView::Loaded:
        return m_view ? m_view->title() : tr("Untitled");
    case QDocView::Error:
        return tr("Error");
    default:
        return tr("Untitled");
    }
}

void VelaReader::handleTitle(const QString &title)
{
    if (formManager())
        formManager()->updateTitle(title);
}

// Shows "bookmark" when the screen holds a bookmark and "doc" when it does not; without a view, or
// while the form is not active, the icon is cleared.
void VelaReader::updateTitleIcon()
{
    qDebug("VelaReader::updateTitleIcon");
    if (!formManager())
        return;
    if (m_view && m_active)
        formManager()->updateTitleIcon(hasBookmarkOnScreen() ? QStringLiteral("bookmark") : QStringLiteral("doc"));
    else
        formManager()->updateTitleIcon(QString());
}

// The scale at which the page fits: mode 3 on a turned screen, mode 2 upright. fitScreen() picks
// the same modes, and the two must stay in step or the fit button would not vanish after a fit.
double VelaReader::fitScale()
{
    if (!m_view)
        return 1.0;
    return m_view->fitScaleFactor(m_rotation != 0 ? 3 : 2);
}

// Shows only the zoom buttons that would do something. With a fit of 1.0 and a maximum of 2.0, a
// factor of 1.0 leaves just zoom in; 1.5 shows zoom in, zoom out and fit; 0.5 shows zoom in and
// fit, since zoomOut() does not go below the fit.
void VelaReader::handleZoomChange(double factor)
{
    if (!m_view)
        return;
    const qint64 f = fixedPoint(factor);
    const qint64 m = fixedPoint(m_view->maximumScaleFactor());
    const qint64 p = fixedPoint(fitScale());
    nav->zoomIn->setVisible(f - m < -ScaleSlack);
    if (qAbs(f - p) <= ScaleSlack) {
        nav->zoomOut->hide();
        nav->fitPage->hide();
    } else {
        nav->zoomOut->setVisible(f - p > ScaleSlack);
        nav->fitPage->show();
    }
}

bool VelaReader::hasBookmarkOnScreen()
{
    if (!m_view)
        return false;
    double start = 0, end = 0;
    m_view->positionForScreen(&start, &end);
    return m_markModel->hasBookmark(start, end);
}

// Gives the view the notes that lie on the present screen, so it must be called after a page
// change and after a note is added or removed. In full page the notes are taken off.
void VelaReader::refreshNotes()
{
    if (!m_view)
        return;
    if (m_fullPage) {
        m_view->clearNotes();
        return;
    }
    double start = 0, end = 0;
    m_view->positionForScreen(&start, &end);
    m_view->setNotes(m_markModel->noteIds(start, end));
}

void VelaReader::handleError(const QString &msg, bool fatal)
{
    // The message box waits for the timer, so it does not run inside the view's signal. Several
    // errors before the timer fires restart it and end in one box with the last message.
    m_errorTimer->start(0);
    nav->pageWidget->setPage(0, 1);
    // A book that did not open has no pages to count or turn: its error
    // screen has no page bar (a book opened next brings it back).
    if (fatal)
        ui->navigation->hide();
    // A fatal error switches off the reader's page keys and pen handling and ends a count wait at
    // its next check.
    m_fatalError = fatal;
    m_errorMessage = msg;
    // Clearing the path keeps the failed book from being announced or having its place stored, and
    // lets the same file be tried again.
    m_path = QString();
}

void VelaReader::checkError()
{
    qDebug("checkError");
    // The timer repeats by default; if it were not stopped, this would be called again and again.
    m_errorTimer->stop();
    // The busy pop-up goes first, so that it does not stand in front of the error box.
    finishDialog();
    showErrorDialog();
}

void VelaReader::showErrorDialog()
{
    // The box says why the book did not open: the view paints no failure
    // text of its own under it (a wider text would stick out beside it).
    QPointer<QDocView> view = m_view;
    // Tracked by a guarded pointer, because the book may be closed while the box is open and the
    // view deleted with it.
    if (view) {
        view->setProperty("velaFailureBoxShown", true);
        // repaint() draws at once, so the view has dropped its own failure text before the box
        // appears; update() would wait for the event loop.
        view->repaint();
    }
    QPointer<VelaInfoDialog> dialog = new VelaInfoDialog(this);
    dialog->showOpenError(m_errorMessage);
    delete dialog.data();
    if (view) {
        view->setProperty("velaFailureBoxShown", false);
        view->update();
    }
}

// Runs a pop-up modally at the given edge and returns its result. It gives 0, the same as a
// rejected dialog, when there is no dialog or when it was destroyed during its run, so callers
// treat a lost pop-up as cancelled.
int VelaReader::execDialog(QDialog *dialog, int alignment)
{
    if (!dialog)
        return 0;
    QPointer<QDialog> guard(dialog);
    // Recorded before placing it, since adjustLastDialog() works on this member, also when the
    // screen is turned during the run.
    m_modalDialog = dialog;
    m_modalAlignment = alignment;
    adjustLastDialog();
    const int result = dialog->exec();
    m_modalDialog = nullptr;
    m_modalAlignment = 0;
    return guard ? result : 0;
}

// Places the running pop-up by its alignment flags; without a left, right, top or bottom flag that
// axis is centred. In a 600 by 760 reader a 400 by 200 box with AlignBottom goes to x = 100, y =
// 560, while the menu over a bar that starts at y = 680 goes to y = 480.
void VelaReader::adjustLastDialog()
{
    QDialog *dialog = m_modalDialog;
    if (!dialog)
        return;
    // The page-mode pop-up, the go-to-page box and the keyword entry are as
    // wide as the reading screen: narrower than the page-mode form in
    // portrait, wider than the boxes' forms when the screen is turned.
    if ((m_layoutDialog && dialog == m_layoutDialog.data()) || (m_goToPage && dialog == m_goToPage.data())
        || (m_searchDialog && dialog == m_searchDialog.data()))
        dialog->resize(width(), dialog->height());
    // Read after the widening above, so the position is worked out from the final size.
    const int w = dialog->width();
    const int h = dialog->height();
    int x, y;
    if (m_modalAlignment & Qt::AlignRight)
        x = width() - w;
    else if (m_modalAlignment & Qt::AlignLeft)
        x = 0;
    else
        x = (width() - w) / 2;
    if (m_modalAlignment & Qt::AlignBottom) {
        y = height() - h;
        // The menu stands on the navigation bar, which stays whole under it.
        if (dialog == m_menu && ui->navigation->isVisibleTo(this))
            y = ui->navigation->y() - h;
    } else if (m_modalAlignment & Qt::AlignTop)
        y = 0;
    else
        y = (height() - h) / 2;
    // A dialog is a window of its own and is moved in screen coordinates, hence the mapping.
    dialog->move(mapToGlobal(QPoint(x, y)));
}

void VelaReader::rejectModalDialog()
{
    if (m_modalDialog)
        m_modalDialog->reject();
}

// Turns the screen when the angle really changes. Any angle but 0 is refused while opModeEnabled
// is set; going back to 0 is still allowed.
void VelaReader::handleTiltSensor(int rot)
{
    if (rot == m_rotation)
        return;
    if (rot != 0 && opModeEnabled)
        return;
    m_rotation = rot;
    Vela::setOrientation(rot);
}

void VelaReader::activateForm()
{
    m_active = true;
    // Each return to the form starts with the title and navigation bars visible, whatever was left
    // before.
    setFullPage(false);
    if (VelaFormManager *manager = formManager()) {
        if (QWidget *bar = manager->menuBar())
            bar->hide();
        manager->updateTitleIcon(QStringLiteral("doc"));
        manager->updateTitle(titleText());
    }
    if (Vela *device = Vela::device()) {
        // The unique connection type keeps repeated activations from adding a second connection,
        // which would call the slot twice per signal.
        connect(device, &Vela::tiltStateChanged, this, &VelaReader::handleTiltSensor, Qt::UniqueConnection);
        connect(device, &Vela::screenRotated, this, &VelaReader::adjustLastDialog, Qt::UniqueConnection);
    }
    // Catches up with a turn made while the form was inactive, when the sensor signal was not
    // connected.
    handleTiltSensor(Vela::tiltState());
    if (m_view && !m_path.isEmpty()) {
        // The stored marks are read again on each return, before the icon and notes that are
        // worked out from them.
        m_markModel->load(m_path);
        updateTitleIcon();
        refreshNotes();
    } else {
        m_markModel->clear();
        updateTitleIcon();
    }
    // Paired with the disablePM() call in deactivateForm().
    VelaPowerManager::enablePM();
    if (opModeEnabled)
        Vela::resetTiltForOpMode();
}

void VelaReader::deactivateForm()
{
    m_active = false;
    if (formManager())
        formManager()->updateTitleIcon(QString());
    VelaPowerManager::disablePM();
    // The place is saved whenever the form is left, not just when the book is closed.
    storePosition();
    if (Vela *device = Vela::device()) {
        disconnect(device, &Vela::tiltStateChanged, this, &VelaReader::handleTiltSensor);
        disconnect(device, &Vela::screenRotated, this, &VelaReader::adjustLastDialog);
    }
    // The screen is put upright after the sensor is disconnected, so a later tilt does not turn it
    // while another form shows.
    handleTiltSensor(0);
}

// The reading position is written only for a book that finished loading,
// so that a failed or unfinished open keeps the one saved before.
void VelaReader::storePosition()
{
    if (!m_view || m_mediaRemoved || !m_loaded || m_path.isEmpty())
        return;
    // The view returns a location that the caller owns and deletes; null means there is no place
    // to store.
    if (DocLocation *location = m_view->bookmark()) {
        m_markModel->setLastRead(location->page, m_view->pageCount(), location->bookmark);
        delete location;
    }
}

void VelaReader::deleteDialogs()
{
    // Pop-ups may be inside their own modal run (a signal of theirs led
    // here): they go once control has left them.
    for (QDialog *dialog : {static_cast<QDialog *>(m_menu.data()), static_cast<QDialog *>(m_goToPage.data()),
                            m_noteEditor.data(), static_cast<QDialog *>(m_searchDialog.data()),
                            static_cast<QDialog *>(m_layoutDialog.data())}) {
        if (dialog) {
            // Hiding a dialog ends its exec() loop, so the waiting caller returns. deleteLater()
            // destroys it afterwards, or the caller's own delete does so first, and Qt then drops
            // the pending event.
            dialog->hide();
            dialog->deleteLater();
        }
    }
    m_menu = nullptr;
    m_goToPage = nullptr;
    m_noteEditor = nullptr;
    m_searchDialog = nullptr;
    m_layoutDialog = nullptr;
}

// Closes the book in a fixed order: forms and pop-ups first, then storing, then search hits and
// the view, and last the state. With no loaded book the storing is skipped and the rest still
// clears up, so an opening given up halfway ends here too.
void VelaReader::closeDoc()
{
    if (m_markList) {
        if (VelaFormManager *manager = m_markList->formManager())
            manager->popForm(m_markList);
    }
    m_markList = nullptr;
    deleteDialogs();

    // A book that did not finish loading, or whose medium is gone, writes neither layout nor
    // place, so the values saved before are kept.
    if (m_view && !m_mediaRemoved && m_loaded && !m_path.isEmpty()) {
        // The scale is stored as the font size and handed back to the view by applyStoredLayout()
        // at the next opening.
        m_markModel->setFontSize(m_view->scaleFactor());
        m_markModel->setPageMode(m_view->pageMode());
        storePosition();
    }

    // The hits belong to a search of this view and must not outlive it.
    delete m_pendingHits;
    m_pendingHits = nullptr;
    endCountWait();
    delete m_view;
    m_view = nullptr;
    if (m_busyDialog) {
        delete m_busyDialog.data();
        m_busyDialog = nullptr;
        VelaPowerManager::popPM();
    }
    // Stopped so that an error still waiting to be shown does not bring up a box for a book
    // already closed.
    m_errorTimer->stop();

    // Cleared only after storePosition(), which does nothing without a path.
    m_path = QString();
    m_loadState = QDocView::Idle;
    m_loaded = false;
    m_layoutApplied = false;
    m_markModel->clear();
    m_mediaRemoved = false;
    m_fatalError = false;
    m_errorMessage = QString();
}

// Lets go of the book before this slot returns, unlike handleFileChange(), so its view is gone
// when control goes back to the sender. The closeFile signal makes the open result, contents and
// information forms leave.
void VelaReader::readyUnmountAll()
{
    rejectModalDialog();
    emit closeFile();
    closeDoc();
    closeForm();
}

void VelaReader::handleFileChange(bool state)
{
    Q_UNUSED(state);
    qDebug("VelaReader::handleFileChange");
    if (m_path.isEmpty())
        return;
    const QFileInfo info(m_path);
    // The directory is read instead of trusting the signal's argument. Hidden and system entries
    // are included, since a book with such a name would otherwise seem to have been deleted.
    const QStringList names = QDir(info.absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    if (names.contains(info.fileName()))
        return;
    rejectModalDialog();
    emit closeFile();
    // Both calls are queued, and they run in this order: the book is closed before the form
    // leaves.
    QTimer::singleShot(0, this, &VelaReader::closeDoc);
    QTimer::singleShot(0, this, &VelaReader::closeForm);
}

// ---------------------------------------------------------------------------
// Page turning, keys and the pen

void VelaReader::previousScreen()
{
    if (m_view)
        m_view->previousScreen();
}

void VelaReader::nextScreen()
{
    // A turn past the pages counted so far waits for the count.
    if (m_view && !m_view->nextScreen() && m_view->isCounting())
        startCountWait(TurnAfterCount);
}

// Shows the busy sign, then runs the action 10 ms later so the sign can be painted. The view may
// be gone by then, so the actions check it themselves. Zoom, fit and full page remove the sign
// through hideBusy(). Plain text runs at once, without a sign.
void VelaReader::runBusy(void (VelaReader::*action)(), int holdOff)
{
    if (!m_view)
        return;
    if (mimeType() == QLatin1String(PlainTextType)) {
        (this->*action)();
        return;
    }
    if (formManager() && formManager()->titleBar())
        formManager()->titleBar()->showBusy();
    QTimer::singleShot(10, this, action);
    VelaPowerManager::delayOpMode(holdOff);
}

void VelaReader::previousScreenBusy()
{
    qDebug("VelaReader::previousScreenBusy");
    runBusy(&VelaReader::previousScreen, 160);
}

void VelaReader::nextScreenBusy()
{
    qDebug("VelaReader::nextScreenBusy");
    runBusy(&VelaReader::nextScreen, 160);
}

void VelaReader::keyPressEvent(QKeyEvent *event)
{
    // While no pages show, or after a fatal error, keys go to the base class, which leaves them
    // unaccepted, so the parent widget gets them; Back then still works there.
    if (!showsPages() || m_fatalError) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageUp:
        previousScreen();
        event->accept();
        break;
    case Qt::Key_PageDown:
        nextScreen();
        event->accept();
        break;
    case Qt::Key_Menu:
        // Accepted before the menu opens, because its modal run lasts until the user is done with
        // it.
        event->accept();
        setMenuVisible();
        break;
    case Qt::Key_Back:
        // Back leaves one mode at a time: the dictionary first, then highlighting, then full page.
        // Only with none of these on does the key go on to the parent.
        if (m_dictionaryMode) {
            closeDictionary();
            event->accept();
        } else if (m_highlightMode) {
            // Leaving highlight mode with Back keeps the highlights; it does the same as the save
            // button.
            saveHighlight();
            event->accept();
        } else if (m_fullPage) {
            setFullPage(false);
            event->accept();
        } else {
            if (m_markList) {
                if (VelaFormManager *manager = m_markList->formManager())
                    manager->popForm(m_markList);
                m_markList = nullptr;
            }
            QWidget::keyPressEvent(event);
        }
        break;
    case Qt::Key_Search:
        event->accept();
        showSearchEntry();
        break;
    default:
        QWidget::keyPressEvent(event);
        break;
    }
}

void VelaReader::wheelEvent(QWheelEvent *event)
{
    // Turning the page in the middle of a selection would pull the text from under it, so the
    // wheel is swallowed.
    if (m_highlightMode) {
        event->accept();
        return;
    }
    if (!showsPages()) {
        event->ignore();
        return;
    }
    const QPoint delta = event->angleDelta();
    const int d = delta.y() != 0 ? delta.y() : delta.x();
    // Reduces the turn to one page per event. A delta of -120 gives step 1, which is forward, or
    // backward when paging is reversed; a delta of 0 gives 0 and the event is passed on.
    const int step = qBound(-1, -d, 1);
    if (step == 0) {
        event->ignore();
        return;
    }
    const bool forward = m_reversePaging ? step < 0 : step > 0;
    if (forward)
        nextScreen();
    else
        previousScreen();
    event->accept();
}

// A press means one thing, tried in this order: a selection in highlight mode, a note under the
// pen, a word in dictionary mode, and last a pan when it is near an edge.
void VelaReader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !showsPages() || m_fatalError || !m_view) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The view's area in the reader's coordinates, in which the press position is given.
    const QRect r(m_view->mapTo(this, QPoint(0, 0)), m_view->size());
    const QPoint pos = event->pos();
    int dx = 0, dy = 0;
    if (r.contains(pos)) {
        const int left = r.left(), top = r.top();
        const int right = left + r.width() - 1, bottom = top + r.height() - 1;
        // For a view 600 wide that starts at 0, right is 599: x up to 80 gives -1, from 519 on
        // gives 1, and between them 0. Near a corner both directions are set.
        dx = pos.x() <= left + PanBand ? -1 : (pos.x() >= right - PanBand ? 1 : 0);
        dy = pos.y() <= top + PanBand ? -1 : (pos.y() >= bottom - PanBand ? 1 : 0);
    }
    const QPoint p = m_view->mapFrom(this, pos);
    if (m_highlightMode) {
        // The first argument is the stage of the selection: 0 at the press, 1 while moving, 2 at
        // the release and 3 when saveHighlight() ends it.
        m_highlightIndex = m_view->selectText(0, p);
        return;
    }
    const int note = m_view->noteAt(p);
    // An id of 0 means there is no note here. With an editor already open a second one is not
    // started.
    if (note != 0 && !m_noteEditor) {
        handleNoteMenu(note);
        return;
    }
    if (m_dictionaryMode) {
        const QString word = m_view->wordAt(p);
        // A press that hits no word falls through to panning, so a zoomed page can still be moved
        // in dictionary mode.
        if (!word.isEmpty()) {
            startLookup(word);
            return;
        }
    }
    panView(dx, dy);
}

void VelaReader::mouseMoveEvent(QMouseEvent *event)
{
    if (m_highlightMode && m_view) {
        m_highlightIndex = m_view->selectText(1, m_view->mapFrom(this, event->pos()));
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void VelaReader::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_highlightMode && m_view) {
        m_highlightIndex = m_view->selectText(2, m_view->mapFrom(this, event->pos()));
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void VelaReader::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
}

// Keeps the scale and passes just the offsets. Presses away from the edges give 0 for both and
// leave the view alone.
void VelaReader::panView(int dx, int dy)
{
    if (!m_view || (dx == 0 && dy == 0))
        return;
    m_view->setScaleFactor(m_view->scaleFactor(), PanStep * dx, PanStep * dy);
}

// A tapped word in dictionary mode: the panel shows the word and
// "Searching..." on the panel before the look-up runs.
void VelaReader::startLookup(const QString &word)
{
    // Hidden while look-ups are pending; searchDictionary() shows it again once the queue is
    // empty.
    ui->backButton->hide();
    ui->searchText->setText(word);
    ui->text->setPlainText(tr("Searching..."));
    // Painted at once and flushed, because the look-up holds up the event loop and a normal update
    // would come after it.
    ui->backButton->repaint();
    ui->searchText->repaint();
    ui->text->repaint();
    Vela::flushScreen();
    m_dictionaryWord = word;
    m_dictionaryQueue << word;
    // One timer per tap matches one queued word per tap, so no word is left waiting.
    QTimer::singleShot(0, this, &VelaReader::searchDictionary);
    VelaPowerManager::delayOpMode(1);
}

void VelaReader::handlePageChange(int start, int end, int count)
{
    // A kit book shows its first page while the rest is still counted: the
    // busy pop-up goes then.
    if (m_loadState == QDocView::Loading && count > 0 && m_busyDialog && showsPagesWhileLoading())
        QTimer::singleShot(0, this, &VelaReader::finishDialog);
    nav->pageWidget->setPage(start, end, count);
    updateTitleIcon();
    refreshNotes();
    if (m_countWait != NoCountWait)
        QTimer::singleShot(0, this, &VelaReader::checkCountWait);
}

void VelaReader::handleGoToPageMenu()
{
    if (!m_view)
        return;
    QPointer<VelaGoToPage> dialog = new VelaGoToPage(this);
    m_goToPage = dialog;
    dialog->setMaxPage(m_view->pageCount());
    const int result = execDialog(dialog, Qt::AlignBottom);
    // The box may have been deleted, or the book closed, during the modal run, so both are checked
    // before the jump.
    if (result != 0 && dialog && m_view)
        m_view->gotoPage(dialog->pageIndex());
    // The guarded pointer is null if the box is already gone, and deleting null does nothing.
    delete dialog.data();
    m_goToPage = nullptr;
}

// Builds the menu afresh each time, so its entries match the present book and screen, then runs it
// on the navigation bar. Choices come back as signals during the modal run.
void VelaReader::setMenuVisible()
{
    if (!showsPages() || !m_view)
        return;
    QPointer<VelaSubMenu> menu = new VelaSubMenu(this);
    m_menu = menu;
    menu->setTocEnabled(m_view->hasTableOfContents());
    menu->setBookmarked(hasBookmarkOnScreen());
    menu->setHighlightSupported(m_view->isHighlightSupported());
    menu->setLayoutEnabled(m_view->isPageModeSupported(1) || m_view->isPageModeSupported(2)
                           || m_view->isPageModeSupported(4));
    connect(menu, &VelaSubMenu::markPressed, this, &VelaReader::handleMarkMenu);
    connect(menu, &VelaSubMenu::notePressed, this, qOverload<>(&VelaReader::handleNoteMenu));
    connect(menu, &VelaSubMenu::infoPressed, this, &VelaReader::handleInfoMenu);
    connect(menu, &VelaSubMenu::highlightPressed, this, &VelaReader::handleHighlightMenu);
    // The contents go through the wait pop-up first, as collecting them can take time or need the
    // page count.
    connect(menu, &VelaSubMenu::tocPressed, this, &VelaReader::showWaitDialog);
    connect(menu, &VelaSubMenu::goToPagePressed, this, &VelaReader::handleGoToPageMenu);
    connect(menu, &VelaSubMenu::dictionaryPressed, this, &VelaReader::handleDictionaryMenu);
    connect(menu, &VelaSubMenu::addMarkPressed, this, &VelaReader::handleBookmark);
    connect(menu, &VelaSubMenu::layoutPressed, this, &VelaReader::handleLayout);
    execDialog(menu, Qt::AlignBottom);
    delete menu.data();
    m_menu = nullptr;
}

// ---------------------------------------------------------------------------
// Zoom, fit, full page and page modes

void VelaReader::fitPage()
{
    if (m_view)
        m_view->setAutoFitMode(2);
}

void VelaReader::fitWidth()
{
    if (m_view)
        m_view->setAutoFitMode(3);
}

void VelaReader::fitBest()
{
    if (m_view)
        m_view->setAutoFitMode(1);
}

// First step of the zoom, fit and full-page actions: it takes away the sign that runBusy() put up.
// A missing form manager or title bar is tolerated.
static void hideBusy(VelaFormManager *manager)
{
    Vela::flushScreen();
    if (manager && manager->titleBar())
        manager->titleBar()->hideBusy();
    VelaPowerManager::delayOpMode(110);
}

void VelaReader::fitScreen()
{
    hideBusy(formManager());
    if (m_rotation != 0)
        fitWidth();
    else
        fitPage();
}

void VelaReader::zoomIn()
{
    qDebug("VelaReader::zoomIn");
    hideBusy(formManager());
    if (!m_view)
        return;
    const double f = m_view->scaleFactor() + m_view->zoomStep();
    m_view->setScaleFactor(f, 0, 0);
    // Saved under the book's font size right away, so the new scale does not depend on the book
    // being closed properly.
    m_markModel->setFontSize(f);
}

void VelaReader::zoomOut()
{
    qDebug("VelaReader::zoomOut");
    hideBusy(formManager());
    if (!m_view)
        return;
    double f = m_view->scaleFactor() - m_view->zoomStep();
    const double fit = fitScale();
    // Stops at the fitting scale: from 1.1 with a step of 0.25 and a fit of 1.0, the result 0.85
    // is raised to 1.0.
    if (fit > f)
        f = fit;
    m_view->setScaleFactor(f, 0, 0);
    m_markModel->setFontSize(f);
}

void VelaReader::setFullPage(bool full)
{
    qDebug("VelaReader::setFullPage");
    hideBusy(formManager());
    // Set before refreshNotes(), which reads it to decide between removing and showing the notes.
    // Closing a panel also reads it before bringing the navigation bar back.
    m_fullPage = full;
    if (formManager() && formManager()->titleBar())
        formManager()->titleBar()->setVisible(!full);
    ui->navigation->setVisible(!full);
    refreshNotes();
}

// An overload without arguments, so that its address can be given to runBusy().
void VelaReader::setFullPage()
{
    setFullPage(true);
}

void VelaReader::zoomInBusy()
{
    qDebug("VelaReader::zoomInBusy");
    runBusy(&VelaReader::zoomIn, 20);
}

void VelaReader::zoomOutBusy()
{
    qDebug("VelaReader::zoomOutBusy");
    runBusy(&VelaReader::zoomOut, 20);
}

void VelaReader::setFullPageBusy()
{
    runBusy(qOverload<>(&VelaReader::setFullPage), 20);
}

void VelaReader::fitScreenBusy()
{
    runBusy(&VelaReader::fitScreen, 20);
}

// Lets the user try page modes on the open book. Each choice is shown at once by
// previewPageMode(); OK makes the last one the book's mode and a cancel sets the old one again.
// From mode 0, trying 2 and cancelling leaves the view and the stored value at 0.
void VelaReader::handleLayout()
{
    if (!m_view)
        return;
    QPointer<VelaDocLayout> dialog = new VelaDocLayout(m_pageMode, this);
    m_layoutDialog = dialog;
    dialog->setSupportedModes(m_view->isPageModeSupported(0), m_view->isPageModeSupported(2),
                              m_view->isPageModeSupported(4));
    connect(dialog, &VelaDocLayout::pageMode, this, &VelaReader::previewPageMode);
    // Starts at the present mode, so OK without a choice changes nothing.
    m_previewPageMode = m_pageMode;
    const int result = execDialog(dialog, Qt::AlignBottom);
    if (m_view) {
        if (result != 0)
            m_pageMode = m_previewPageMode;
        else
            m_view->setPageMode(m_pageMode);
        m_markModel->setPageMode(m_pageMode);
        // Read back from the view, since the scale may differ after a change of mode.
        m_markModel->setFontSize(m_view->scaleFactor());
    }
    delete dialog.data();
    m_layoutDialog = nullptr;
}

void VelaReader::previewPageMode(int docMode)
{
    m_previewPageMode = docMode;
    if (m_view)
        m_view->setPageMode(docMode);
}

// ---------------------------------------------------------------------------
// Bookmarks, notes, highlights and the marks list

namespace {

// An annotation of the open book made from a location of its view.
BookLocation annotationAt(const DocLocation &location, int type, const QString &path)
{
    BookLocation mark;
    mark.type = type;
    mark.text = location.text;
    mark.url = path;
    mark.bookmark = location.bookmark;
    mark.pos = location.pos;
    mark.page = location.page;
    mark.rank = 0;
    // The id is left at 0 here; confirmNote() fills in the note's own number.
    mark.id = 0;
    return mark;
}

} // namespace

// Looks at the storage that the book's path names. A path on neither of the two known partitions
// counts as having room, since there is no figure to check.
bool VelaReader::hasFreeSpace()
{
    Vela::updateFreeSpace();
    int freeKb;
    const char *storage;
    if (m_path.contains(QLatin1String("mmc0p2"))) {
        freeKb = Vela::internalFreeSpace();
        storage = "internal";
    } else if (m_path.contains(QLatin1String("mmc1p1"))) {
        freeKb = Vela::cardFreeSpace();
        storage = "external";
    } else {
        return true;
    }
    qDebug("VelaReader: %s free mem %d MB", storage, freeKb / 1024);
    // Whole megabytes decide: 1023 KB divides down to 0 and counts as full, 1024 KB gives 1 and
    // passes.
    return freeKb / 1024 > 0;
}

void VelaReader::showMemoryFull()
{
    QPointer<VelaInfoDialog> dialog = new VelaInfoDialog(this);
    if (m_path.contains(QLatin1String("mmc0p2")))
        dialog->showWarning(tr("Internal Memory is full,\nplease delete some file."));
    else
        dialog->showWarning(tr("External Memory is full,\nplease delete some file."));
    delete dialog.data();
}

// Switches the bookmark of the present screen. Removal takes away the bookmarks within the
// screen's range and needs no free space; only adding one checks the storage.
void VelaReader::handleBookmark()
{
    if (!m_view)
        return;
    double start = 0, end = 0;
    m_view->positionForScreen(&start, &end);
    if (m_markModel->hasBookmark(start, end)) {
        m_markModel->removeBookmarks(start, end);
    } else {
        if (!hasFreeSpace()) {
            showMemoryFull();
            return;
        }
        if (!m_view)
            return;
        DocLocation *location = m_view->bookmark();
        if (!location)
            return;
        m_markModel->addBookmark(annotationAt(*location, BookLocation::Bookmark, m_path));
        delete location;
    }
    updateTitleIcon();
}

void VelaReader::handleMarkMenu()
{
    // A list that is still open is used again, so there is one at most.
    if (!m_markList) {
        auto *list = new VelaLocBrowser(m_path);
        m_markList = list;
        // Keeps the open list in step with marks that are added or removed while it exists.
        connect(m_markModel, &VelaMarkModel::infoChanged, list, &VelaLocBrowser::resetModel);
        connect(list, &VelaLocBrowser::close, this, &VelaReader::closeBookMark);
    }
    if (formManager())
        formManager()->pushForm(m_markList);
}

void VelaReader::closeBookMark()
{
    // Only the pointer is dropped here, so that the next handleMarkMenu() builds a new list.
    m_markList = nullptr;
}

// Opens the note editor: id 0 writes a new note, another id shows that stored note. The editor's
// result code decides here whether the text is saved or the note removed.
void VelaReader::handleNoteMenu(int id)
{
    // Without a book nothing typed could be kept.
    if (!m_view)
        return;
    QString text;
    if (id != 0) {
        const BookLocation *note = m_markModel->findNote(id);
        if (!note)
            return;
        // Copied out before the modal run, so the editor does not depend on the model's own
        // record.
        text = note->text;
    } else if (!hasFreeSpace()) {
        showMemoryFull();
        return;
    }

    QPointer<VelaNote> editor = new VelaNote(this);
    m_noteEditor = editor.data();
    if (id != 0) {
        editor->setNote(id, text);
        editor->setEditPressedValue(m_rotation);
        // Pressing Edit can change the editor's height, so it is placed against the bottom edge
        // again.
        connect(editor, &VelaNote::editPressed, this, &VelaReader::adjustLastDialog);
    } else {
        // The number for the new note comes from the model now and is read back from the editor
        // when the note is saved.
        editor->setNewNote(m_markModel->info().nextNoteId);
    }
    const int result = execDialog(editor, Qt::AlignBottom);
    // If the editor was destroyed during its run its text is gone too, and nothing is saved or
    // deleted.
    if (editor) {
        switch (result) {
        case VelaNote::Written:
            confirmNote(editor->text(), VelaNote::Written);
            break;
        case VelaNote::Changed:
            confirmNote(editor->text(), VelaNote::Changed);
            break;
        case VelaNote::Deleted:
            deleteNote(editor->noteId());
            break;
        default:
            break;
        }
    }
    delete editor.data();
    m_noteEditor = nullptr;
}

void VelaReader::handleNoteMenu()
{
    handleNoteMenu(0);
}

void VelaReader::confirmNote(const QString &str, int editMode)
{
    auto *editor = qobject_cast<VelaNote *>(m_noteEditor.data());
    // Reads the id from the open editor, so handleNoteMenu() must call this before it clears
    // m_noteEditor.
    if (!m_view || !editor)
        return;
    const int id = editor->noteId();
    DocLocation *location = m_view->bookmark();
    if (!location)
        return;
    // The place is that of the present screen, for a changed note as well as for a new one.
    BookLocation note = annotationAt(*location, BookLocation::Note, m_path);
    note.text = str;
    note.id = id;
    m_markModel->saveNote(note);
    // A changed note keeps its id, so the ids given to the view still hold; a new one has to be
    // added to them.
    if (editMode != VelaNote::Changed)
        refreshNotes();
    delete location;
}

void VelaReader::deleteNote(int id)
{
    m_markModel->removeNote(id);
    refreshNotes();
}

void VelaReader::cancelNote()
{
}

void VelaReader::handleHighlightMenu()
{
    // While this is set, pen events select text instead of turning to notes or panning;
    // saveHighlight() ends it.
    m_highlightMode = true;
    ui->highlight->show();
    ui->dictionary->hide();
    ui->navigation->hide();
}

void VelaReader::deleteHighlight()
{
    // -1 stands for no highlight chosen. The index is reset after a removal too, so a second press
    // cannot remove a neighbour that moved into its place.
    if (m_highlightIndex == -1)
        return;
    if (m_view)
        m_view->removeHighlight(m_highlightIndex);
    m_highlightIndex = -1;
}

void VelaReader::saveHighlight()
{
    if (m_view) {
        m_highlightIndex = m_view->selectText(3, QPoint(0, 0));
        // The stored highlights are replaced as a whole by those the view holds now, so ones
        // removed by deleteHighlight() vanish from the store here. commit() follows once the list
        // is complete.
        m_markModel->clearHighlights();
        for (int i = 0; i < m_view->highlightCount(); ++i) {
            DocLocation *location = m_view->highlight(i);
            if (!location)
                break;
            m_markModel->addHighlight(annotationAt(*location, BookLocation::Highlight, m_path));
            delete location;
        }
        m_markModel->commit();
    }
    ui->highlight->hide();
    m_highlightMode = false;
    if (!m_fullPage)
        ui->navigation->show();
    // The buttons took the focus; without this, page and Back keys would not reach the reader.
    setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------
// Text search, contents and book information

namespace {

// Hits are taken in portions, so the first results show early: 12 hits come as 5, 5 and 2.
const int HitsPerBatch = 5;
const char *const HitMarkup = "<b><i><u>%1</u></i></b>";

} // namespace

void VelaReader::showSearchEntry()
{
    QPointer<VelaSearch> dialog = new VelaSearch(this);
    m_searchDialog = dialog;
    // As tall as the field and the keyboard: no empty room under the field.
    dialog->setFitToContent(true);
    connect(dialog, &VelaSearch::okPressed, this, &VelaReader::confirmSearch);
    connect(dialog, &VelaSearch::cancelPressed, this, &VelaReader::cancelSearch);
    execDialog(dialog, Qt::AlignBottom);
    delete dialog.data();
    m_searchDialog = nullptr;
}

void VelaReader::confirmSearch(const QString &str)
{
    m_keyword = str;
    // A search walks the whole book: it waits for the count first.
    if (m_view && m_view->isCounting()) {
        startCountWait(SearchAfterCount);
        return;
    }
    showSearchDialog(true);
}

void VelaReader::cancelSearch()
{
}

void VelaReader::showSearchDialog(bool isFirst)
{
    // One "Searching..." pop-up at a time.
    delete m_searchingDialog.data();
    m_searchingDialog = new VelaRefreshDialog(tr("Searching..."), this);
    m_searchingDialog->open();
    // The pause lets the pop-up be painted before the search blocks the event loop;
    // searchFinished() removes it.
    if (isFirst)
        QTimer::singleShot(100, this, &VelaReader::searchKeyword);
    else
        QTimer::singleShot(100, this, &VelaReader::searchMore);
}

void VelaReader::addSearchHit(DocLocation *hit, SearchModel *model)
{
    if (!hit || !model)
        return;
    SearchInfo info;
    info.page = hit->page;
    info.location = hit->bookmark;
    info.text = hit->text;
    // Writes to the row just past the last one, so the hit is appended: with 5 rows present it
    // goes to row 5. The caller still owns the hit and deletes it.
    model->setData(model->index(model->rowCount(), 0), QVariant::fromValue(info), Qt::EditRole);
}

void VelaReader::searchKeyword()
{
    // A search that is still open gives way to the new one.
    delete m_pendingHits;
    m_pendingHits = nullptr;
    if (!m_view) {
        // The "Searching..." pop-up is already up, so it has to be removed on this path too.
        QTimer::singleShot(0, this, &VelaReader::searchFinished);
        return;
    }
    // searchMore() compares with this size, so that later hits are numbered by the same pages.
    m_searchSize = m_view->size();
    QDocView::SearchResult *hits = m_view->search(m_keyword, QLatin1String(HitMarkup), false);
    // The FB2 view paints nothing while the hits are walked; the hold is
    // given back on every path.
    QCREngineDocView *fb2 = isFb2() ? qobject_cast<QCREngineDocView *>(m_view) : nullptr;
    if (fb2)
        fb2->beginSearch();
    if (hits) {
        auto *list = new VelaReaderSearch(m_path);
        auto *model = new SearchModel;
        for (int taken = 0; taken < HitsPerBatch && hits->hasNext(); ++taken) {
            DocLocation *hit = hits->next();
            addSearchHit(hit, model);
            delete hit;
        }
        if (hits->hasNext()) {
            // The unfinished search is kept for searchMore(). It is freed when the hits run out,
            // the list is left, a new search starts or the book closes.
            m_pendingHits = hits;
            list->setMore(true);
        } else {
            list->setMore(false);
            delete hits;
        }
        list->setModel(model);
        connect(list, &VelaReaderSearch::exitSearch, this, &VelaReader::handleExitSearch);
        connect(list, &VelaReaderSearch::morePressed, this, &VelaReader::handleFindMore);
        connect(list, &VelaReaderSearch::itemSelected, this, &VelaReader::gotoSearchWordPage);
        connect(this, &VelaReader::setMoreSearch, list, &VelaReaderSearch::setMore);
        connect(this, &VelaReader::resetSearchModel, list, &VelaReaderSearch::setModel);
        connect(this, &VelaReader::closeFile, list, &VelaReaderSearch::popSelf);
        if (formManager())
            formManager()->pushForm(list);
        else
            delete list;
    }
    if (fb2)
        fb2->endSearch();
    QTimer::singleShot(0, this, &VelaReader::searchFinished);
}

void VelaReader::handleFindMore(SearchModel *model)
{
    m_hitModel = model;
    showSearchDialog(false);
}

void VelaReader::searchMore()
{
    SearchModel *model = m_hitModel;
    // Behind the result list the screen's stack may have given the hidden
    // reader another size; a text view would then group its lines into
    // other pages and number the next hits by pages the reader never shows.
    if (m_pendingHits && m_view && !m_view->isVisible() && m_searchSize.isValid()
        && m_view->size() != m_searchSize) {
        const QSize old = m_view->size();
        m_view->resize(m_searchSize);
        // Qt puts off the resize event of a hidden widget until it is shown, so it is sent by hand
        // to make the view lay out its pages now.
        QResizeEvent resized(m_searchSize, old);
        QCoreApplication::sendEvent(m_view, &resized);
    }
    if (m_pendingHits && model) {
        for (int taken = 0; taken < HitsPerBatch && m_pendingHits->hasNext(); ++taken) {
            DocLocation *hit = m_pendingHits->next();
            addSearchHit(hit, model);
            delete hit;
        }
    }
    // False also when no search is open, so the list then stops offering more.
    const bool more = m_pendingHits && m_pendingHits->hasNext();
    emit setMoreSearch(more);
    if (!more) {
        delete m_pendingHits;
        m_pendingHits = nullptr;
    }
    // The list is given its model again so that it takes up the rows just added.
    if (model)
        emit resetSearchModel(model);
    QTimer::singleShot(0, this, &VelaReader::searchFinished);
}

void VelaReader::searchFinished()
{
    delete m_searchingDialog.data();
    m_searchingDialog = nullptr;
}

void VelaReader::gotoSearchWordPage(const QString &location)
{
    if (m_view)
        m_view->gotoBookmark(location);
}

void VelaReader::handleExitSearch()
{
    delete m_pendingHits;
    m_pendingHits = nullptr;
}

void VelaReader::showWaitDialog()
{
    // The contents' pages need the whole book counted.
    if (m_view && m_view->isCounting()) {
        startCountWait(ContentsAfterCount);
        return;
    }
    // One hold at a time: a wait still open gives its hold back first.
    if (m_busyDialog) {
        delete m_busyDialog.data();
        VelaPowerManager::popPM();
    }
    m_busyDialog = new VelaRefreshDialog(tr("Please wait..."), this);
    m_busyDialog->open();
    m_busyDialog->raise();
    VelaPowerManager::pushPM();
    // handleTocMenu() removes the pop-up and gives the hold back when it is done.
    QTimer::singleShot(100, this, &VelaReader::handleTocMenu);
}

// Tells whether keys, pen and menu may act on the view. While loading, that takes an early-showing
// book with the busy pop-up gone and one page counted. Outside Loading it is true even without a
// view, so callers check the view or the error flag themselves.
bool VelaReader::showsPages() const
{
    if (m_loadState != QDocView::Loading)
        return true;
    return showsPagesWhileLoading() && !m_busyDialog && m_view->pageCount() > 0;
}

// Remembers what to do once enough pages are counted. A later request replaces the earlier one but
// shares its pop-up, so one hold is taken however many requests come.
void VelaReader::startCountWait(CountWait what)
{
    m_countWait = what;
    m_countWaitPages = m_view ? m_view->pageCount() : 0;
    if (!m_countDialog) {
        m_countDialog = new VelaRefreshDialog(tr("Please wait..."), this);
        m_countDialog->installEventFilter(this);
        m_countDialog->open();
        m_countDialog->raise();
        VelaPowerManager::pushPM();
    }
    m_countTimer->start();
}

// Looked at as the count grows and when it ends: what waited is done once
// the view counts no more (a turn: once the pages it waited for are there).
void VelaReader::checkCountWait()
{
    // Calls can be queued from the timer, page changes and state changes together; the first that
    // finds the wait over handles it and the rest stop here.
    if (m_countWait == NoCountWait)
        return;
    if (!m_view || m_fatalError) {
        endCountWait();
        return;
    }
    const bool counting = m_view->isCounting();
    // A turn asked for at 40 pages waits while the count stands at 40 and goes ahead at 41, or
    // when counting ends. Contents and search wait for the end of the count.
    if (m_countWait == TurnAfterCount ? counting && m_view->pageCount() <= m_countWaitPages : counting)
        return;
    const CountWait what = m_countWait;
    switch (what) {
    case ContentsAfterCount:
        // The wait is over but its pop-up stays up while the contents are collected; the call at
        // the end of this function takes it down.
        m_countWait = NoCountWait;
        m_countTimer->stop();
        handleTocMenu();
        break;
    case SearchAfterCount:
        // Closed first, because the search puts up a pop-up of its own.
        endCountWait();
        showSearchDialog(true);
        break;
    case TurnAfterCount:
        endCountWait();
        nextScreen();
        break;
    default:
        break;
    }
    endCountWait();
}

// Drops the waiting action and gives the hold back if the pop-up exists. A repeated call finds no
// pop-up and releases nothing twice.
void VelaReader::endCountWait()
{
    m_countWait = NoCountWait;
    if (m_countTimer)
        m_countTimer->stop();
    if (m_countDialog) {
        delete m_countDialog.data();
        m_countDialog = nullptr;
        VelaPowerManager::popPM();
    }
}

// Adds an entry and then, by recursion, what is under it, so the model gets the rows in reading
// order. A chapter with two sections gives levels 1, 2, 2.
void VelaReader::addContentsEntry(int level, QDocView::TableOfContent *node, TOCModel *model)
{
    if (!node || !model)
        return;
    DocLocation *location = node->location();
    // An entry without a place is left out with everything under it.
    if (!location)
        return;
    TOCInfo info;
    info.title = location->text;
    info.location = location->bookmark;
    // The view counts pages from 0 and the list from 1, so page 0 is shown as 1.
    info.page = location->page + 1;
    info.level = level;
    info.childCount = node->count();
    model->append(QVariant::fromValue(info));
    for (int i = 0; i < info.childCount; ++i) {
        QDocView::TableOfContent *child = node->child(i);
        if (!child)
            continue;
        addContentsEntry(level + 1, child, model);
        // child() hands over a node that the caller must delete, here as well as in
        // handleTocMenu().
        delete child;
    }
    delete location;
}

void VelaReader::handleTocMenu()
{
    Vela::flushScreen();
    // Without contents no form is opened, but the pop-up is still taken down below.
    QDocView::TableOfContent *root = m_view ? m_view->tableOfContents() : nullptr;
    if (root) {
        auto *model = new TOCModel;
        const int n = root->count();
        for (int i = 0; i < n; ++i) {
            QDocView::TableOfContent *child = root->child(i);
            if (!child)
                continue;
            addContentsEntry(1, child, model);
            delete child;
        }
        auto *browser = new VelaTOCBrowser(m_path);
        connect(browser, &VelaTOCBrowser::contentSelected, this, &VelaReader::handleContentSelected);
        connect(this, &VelaReader::closeFile, browser, &VelaTOCBrowser::popSelf);
        browser->setModel(model);
        if (formManager())
            formManager()->pushForm(browser);
        else
            delete browser;
        delete root;
    }
    // The hold of the wait pop-up is given back once, and only when it
    // was taken.
    if (m_busyDialog) {
        delete m_busyDialog.data();
        m_busyDialog = nullptr;
        VelaPowerManager::popPM();
    }
}

void VelaReader::handleContentSelected(const QString &location)
{
    if (m_view)
        m_view->gotoBookmark(location);
}

void VelaReader::handleInfoMenu()
{
    if (!m_view)
        return;
    auto *form = new VelaInfoBrowser(m_path, QFileInfo(m_path).fileName());
    QPixmap cover(form->coverSize());
    // A new pixmap has undefined content, so it is made white for parts the thumbnail leaves
    // unpainted.
    cover.fill(Qt::white);
    m_view->renderThumbnail(&cover);
    form->setCover(cover);
    // The caller owns the returned data; with none, the form is shown without it.
    if (DocMetaData *meta = m_view->metaData()) {
        form->setInfo(*meta);
        delete meta;
    }
    connect(this, &VelaReader::closeFile, form, &VelaInfoBrowser::popSelf);
    if (formManager())
        formManager()->pushForm(form);
    else
        delete form;
}

// ---------------------------------------------------------------------------
// Dictionary mode

void VelaReader::handleDictionaryMenu()
{
    // From now on a press on a word starts a look-up; closeDictionary() or a new opening ends the
    // mode.
    m_dictionaryMode = true;
    if (m_view)
        m_view->setDictionaryMode(true);
    ui->dictionary->show();
    ui->navigation->hide();
    ui->highlight->hide();
    ui->backButton->show();
    ui->searchText->setText(tr("Search word"));
    ui->text->setPlainText(tr("Please tap the word you want to lookup"));
}

// Looks up the oldest tapped word that is still waiting. Taps come in
// faster than look-ups when the event loop was busy; each one is looked up
// in turn and the panel ends on the last.
void VelaReader::searchDictionary()
{
    // Leaving the mode or opening a book empties the queue while timers may still be pending.
    if (m_dictionaryQueue.isEmpty())
        return;
    m_dictionaryWord = m_dictionaryQueue.takeFirst();
    VelaDic dic;
    dic.lookup(m_dictionaryWord);
    const QString output = dic.getOutput();
    qDebug("search word output = \"%s\"", qUtf8Printable(output));
    ui->searchText->setText(m_dictionaryWord);
    // A definition is shown as it is: no markup, no links to follow.
    ui->text->setPlainText(output);
    // After two quick taps the first look-up leaves the Back button hidden and the second shows
    // it, so the panel is not closed between them.
    if (m_dictionaryQueue.isEmpty()) {
        VelaPowerManager::delayOpMode(110);
        ui->backButton->show();
    }
    m_dictionaryWord = QString();
    qDebug("end search word");
}

void VelaReader::closeDictionary()
{
    m_dictionaryMode = false;
    // Words still waiting are dropped, and their timers then find nothing to look up.
    m_dictionaryQueue.clear();
    m_dictionaryWord = QString();
    if (m_view)
        m_view->setDictionaryMode(false);
    ui->dictionary->hide();
    ui->backButton->show();
    if (!m_fullPage)
        ui->navigation->show();
    // The dictionaries stay open while the panel is up; leaving it frees
    // them.
    VelaDic::closeDictionaries();
    setFocus(Qt::OtherFocusReason);
}
