/*
 * Runs the browser screen: it sets up the web view, checks the network link, picks the address to
 * load and keeps the URL line, zoom and history buttons current. activateForm() starts the flow,
 * in which updateStatus() sets m_netStatus and loads a page when there is a link, and
 * recoverTitle() then words the title from that status. mCurrentUrl holds the full address and is
 * what a later activation loads again, while mUrlHint is the shortened text for display.
 * setURLHint() writes both and has to run before adjustTitle(), which draws the line.
 */
#include "browser/velawebview.h"
#include "ui_velawebview.h"

#include "browser/qcommonwebview.h"
#include "browser/velanetworkaccessmanager.h"
#include "browser/velawebpage.h"
#include "device/vela.h"
#include "device/velaprocess.h"
#include "device/velaroot.h"
#include "device/velawireless.h"
#include "power/velapowersaver.h"
#include "settings/qsettingkeyboard.h"
#include "widgets/velaformmanager.h"
#include "widgets/velainputdialog.h"
#include "widgets/velarefreshdialog.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QLocale>
#include <QTextStream>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebPage>
#include <QWebSettings>

namespace {

// Local pages of the device and the pseudo-address they are shown under.
const char LocalFolder[] = "/usr/local/astrel/etc";
const char PseudoPrefix[] = "http://local/";

// The local page folder on this machine (under the device root, if any).
QString localFolder()
{
    return VelaRoot::path(QLatin1String(LocalFolder));
}

// The closing slash makes a match end at the folder's name, so a neighbour folder whose name only
// begins the same does not match.
QString localPathPrefix()
{
    return localFolder() + QLatin1Char('/');
}

QString localFilePrefix()
{
    return QStringLiteral("file://") + localPathPrefix();
}

// These settings are global: they hold for each page in the process that does not set its own
// value.
void applyWebSettings()
{
    QWebSettings::setMaximumPagesInCache(2);
    // The capacities are in bytes, so the memory cache is held to 32 KiB.
    QWebSettings::setObjectCacheCapacities(32768, 32768, 32768);
    QWebSettings::setOfflineStorageDefaultQuota(0);
    QWebSettings *g = QWebSettings::globalSettings();
    g->setFontSize(QWebSettings::MinimumLogicalFontSize, 12);
    g->setFontFamily(QWebSettings::StandardFont, QStringLiteral("DejaVu Serif"));
    g->setFontFamily(QWebSettings::FixedFont, QStringLiteral("DejaVu Sans Mono"));
    g->setFontFamily(QWebSettings::SerifFont, QStringLiteral("DejaVu Serif"));
    g->setFontFamily(QWebSettings::SansSerifFont, QStringLiteral("DejaVu Sans"));
    // JavaScript itself is not in the list; only its opening of windows and its use of the
    // clipboard are turned off.
    for (QWebSettings::WebAttribute a :
         {QWebSettings::JavaEnabled, QWebSettings::PluginsEnabled, QWebSettings::JavascriptCanOpenWindows,
          QWebSettings::JavascriptCanAccessClipboard, QWebSettings::DeveloperExtrasEnabled,
          QWebSettings::LinksIncludedInFocusChain, QWebSettings::OfflineStorageDatabaseEnabled,
          QWebSettings::OfflineWebApplicationCacheEnabled, QWebSettings::LocalStorageEnabled})
        g->setAttribute(a, false);
}

} // namespace

// In milliseconds; updateStatus() blocks the screen for up to this long while the link tool runs.
int VelaWebView::linkCheckLimit = 2000;

// Builds the screen without loading a page: the first load comes from activateForm(). The page and
// its access manager are put in place first, then the signals, the scroll bars and the start
// values.
VelaWebView::VelaWebView(QWidget *parent)
    : VelaForm(parent)
    , mUi(new Ui::VelaWebView)
    , mDispositionRequest(QUrl())
{
    qDebug("VelaWebView begin");
    applyWebSettings();

    mUi->setupUi(this);
    QCommonWebView *view = mUi->webview;
    view->setDragMode(true);
    view->setGrabMode(true);
    mProgress = 0;
    m_netStatus = 0;
    connect(view, &QCommonWebView::wheel, this, &VelaWebView::doWheel);

    auto *page = new VelaWebPage(this);
    view->setPage(page);
    connect(page, &VelaWebPage::tryDownload, this, &VelaWebView::download);
    // One access manager for the screen's whole life: it adds the device
    // code to plain-HTTP requests and is in place before the first load.
    auto *manager = new VelaNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::sslErrors, this, &VelaWebView::errorListener);
    page->setNetworkAccessManager(manager);

    connect(view, &QWebView::loadFinished, this, &VelaWebView::adjustLocation);
    connect(view, &QWebView::titleChanged, this, &VelaWebView::adjustTitle);
    connect(view, &QWebView::loadProgress, this, &VelaWebView::setProgress);

    connect(mUi->url, &QPushButton::clicked, this, &VelaWebView::showKeyboard);
    mUi->url->setStyleSheet(QStringLiteral("QPushButton{text-align : left; background-image: url(:/Vela/white)}"));
    // The pen presses the screen's buttons: none keeps the focus, with the
    // style's dotted frame around it, after a press.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setFocusPolicy(Qt::NoFocus);

    // Without this the page never emits unsupportedContent, and content the engine cannot show
    // would not reach unsupportedContentProcess().
    page->setForwardUnsupportedContent(true);
    connect(page, &QWebPage::unsupportedContent, this, &VelaWebView::unsupportedContentProcess);
    connect(this, &VelaWebView::closeDialog, this, &VelaWebView::prepareCloseDialog);

    // Connected to pressed, these act as soon as the pen goes down; the two favourites buttons
    // wait for a full click.
    connect(mUi->backbtn, &QPushButton::pressed, view, &QWebView::back);
    connect(mUi->forwardbtn, &QPushButton::pressed, view, &QWebView::forward);
    connect(mUi->reloadbtn, &QPushButton::pressed, view, &QWebView::reload);
    connect(mUi->stopbtn, &QPushButton::pressed, view, &QWebView::stop);
    connect(mUi->addfavobtn, &QPushButton::clicked, this, &VelaWebView::addtofavo);
    connect(mUi->favobtn, &QPushButton::clicked, this, &VelaWebView::showfavo);
    connect(mUi->zoomInBtn, &QPushButton::pressed, this, &VelaWebView::handleZoomIn);
    connect(mUi->zoomOutBtn, &QPushButton::pressed, this, &VelaWebView::handleZoomOut);
    connect(mUi->homeBtn, &QPushButton::pressed, this, &VelaWebView::handleHomeBtnPress);

    // Taken from the view before the button states are worked out, since updateZoomBtnStates()
    // reads it.
    mZoomFactor = float(view->zoomFactor());
    updateZoomBtnStates();

    mProcess = new QProcess(this);
    connect(view, &QWebView::selectionChanged, this, &VelaWebView::handleSelectionChange);

    initialWebViewBars();
    connect(mUi->verticalScrollBar, &QScrollBar::valueChanged, this, &VelaWebView::handleVScrollBarValueChanged);
    connect(mUi->horizontalScrollBar, &QScrollBar::valueChanged, this, &VelaWebView::handleHScrollBarValueChanged);
    mUi->verticalScrollBar->setRange(0, 0);
    mUi->horizontalScrollBar->setRange(0, 0);
    mUi->verticalScrollFrame->hide();
    mUi->horizontalScrollFrame->hide();
    mUi->spacerButton->hide();
    connect(view, &QWebView::loadStarted, this, &VelaWebView::handleLoadStart);
    resetBars();

    connect(view, &QCommonWebView::newPressPos, this, &VelaWebView::handleViewPressPos);
    connect(view, &QCommonWebView::newReleasePos, this, &VelaWebView::handleViewReleasePos);
    mInputContext = new QWebInputContext(this);
    mSelectWebEdit = false;

    // There is no history yet; handleURLChanged() sets both buttons again with each new address.
    mUi->backbtn->setEnabled(false);
    mUi->forwardbtn->setEnabled(false);
    connect(view, &QWebView::urlChanged, this, &VelaWebView::handleURLChanged);

    connect(mUi->vScrollUpButton, &QPushButton::pressed, this, &VelaWebView::handleScrollUpBtnPress);
    connect(mUi->vScrollDownButton, &QPushButton::pressed, this, &VelaWebView::handleScrollDownBtnPress);
    connect(mUi->hScrollLeftButton, &QPushButton::pressed, this, &VelaWebView::handleScrollLeftBtnPress);
    connect(mUi->hScrollRightButton, &QPushButton::pressed, this, &VelaWebView::handleScrollRightBtnPress);

    // True for as long as this screen exists; the destructor sets it back to false.
    if (QSettings *s = Vela::settings())
        s->setValue(QStringLiteral("setting/wifi/WebViewExist"), true);
    mCurrentUrl = QLatin1String("");
    mSavedBlockLevel = VelaPowerSaver::screenBlockLevel();
    connect(Vela::device(), &Vela::sleepStateChanged, this, &VelaWebView::handleSleptLeave);
    // Single shot, so one start gives at most one timeout, which ends the download by the same
    // method as the destructor's cancel, with another error code.
    mStallTimer.setSingleShot(true);
    connect(&mStallTimer, &QTimer::timeout, this, [this]() {
        qWarning() << "VelaWebView: no data for" << mStallTimer.interval() << "ms; the download ends";
        handleDownLoadError(QNetworkReply::TimeoutError);
    });
    mScrollRefreshCount = 0;
    Vela::refreshScreen(1);
    mDownloadDialog = nullptr;
    // The start page in the program's language where the device has one.
    mHomePage = QStringLiteral("%1/index_%2.html").arg(Vela::etcPath(), QLocale().name());
    // For the locale "de_DE" the first choice is index_de_DE.html; when the device has no such
    // file, index.html is used.
    if (!QFileInfo(mHomePage).isFile())
        mHomePage = QStringLiteral("%1/index.html").arg(Vela::etcPath());
    // The same file that VelaWebFavoModel's constructor names; the two must change together.
    mFavoDbPath = Vela::dataPath() + QStringLiteral("/webfavo.sqlite");
}

VelaWebView::~VelaWebView()
{
    // A download still open is ended first, as cancelled, while the dialogs and the widgets of the
    // screen still exist.
    if (mDownloadDialog || mDownloadReply)
        handleDownLoadError(QNetworkReply::OperationCanceledError);
    delete mProcess;
    mProcess = nullptr;
    // The keyboard and the input dialog may never have been opened; deleting a null pointer does
    // nothing.
    delete mUrlKeyBoard;
    mUrlKeyBoard = nullptr;
    delete mInputDialog;
    mInputDialog = nullptr;
    if (QSettings *s = Vela::settings())
        s->setValue(QStringLiteral("setting/wifi/WebViewExist"), false);
    delete mUi;
}

void VelaWebView::activateForm()
{
    if (formManager()) {
        if (QWidget *bar = formManager()->menuBar())
            bar->setVisible(false);
    }
    // Must come before recoverTitle(), which reads the status set here. It also loads the current
    // page again on each activation.
    updateStatus();
    recoverTitle();
}

void VelaWebView::deactivateForm()
{
    qDebug("Internet is deactived");
}

// Each step multiplies by 1.5. From 1 the factor goes to 1.5 and 2.25; the next would be 3.375,
// above the limit of 3, and is refused.
void VelaWebView::handleZoomIn()
{
    const float z = mZoomFactor * 1.5f;
    if (z > 3)
        return;
    mZoomFactor = z;
    // Reads mZoomFactor, so the new factor has to be stored first.
    updateZoomBtnStates();
    mUi->webview->setZoomFactor(qreal(z));
    updateBars(mUi->webview->size());
}

// Steps back by the same ratio: 2.25, 1.5, 1. A further step would give about 0.67 and is refused,
// so a page is not shown below its normal size.
void VelaWebView::handleZoomOut()
{
    const float z = mZoomFactor / 1.5f;
    if (z < 1)
        return;
    mZoomFactor = z;
    updateZoomBtnStates();
    mUi->webview->setZoomFactor(qreal(z));
    updateBars(mUi->webview->size());
}

// Repeats the limits of handleZoomIn() and handleZoomOut(), so a button is enabled just when its
// next step would be taken. At 1 only zooming in is possible, at 2.25 only zooming out. A change
// of ratio or limit belongs in all three methods.
void VelaWebView::updateZoomBtnStates()
{
    const double z = double(mZoomFactor);
    mUi->zoomOutBtn->setEnabled(!(z / 1.5 < 1.0));
    mUi->zoomInBtn->setEnabled(!(z * 1.5 > 3.0));
}

void VelaWebView::updateHistoryButtons()
{
    QWebHistory *history = mUi->webview->history();
    // One entry is enough to know that there is somewhere to go, so no more are asked for.
    mUi->backbtn->setEnabled(!history->backItems(1).isEmpty());
    mUi->forwardbtn->setEnabled(!history->forwardItems(1).isEmpty());
}

void VelaWebView::prepareCloseDialog()
{
    // A repeated closeDialog signal ends here, without a second delete or another updateList.
    if (!mDownloadDialog)
        return;
    mDownloadDialog->close();
    delete mDownloadDialog;
    mDownloadDialog = nullptr;
    emit updateList();
}

void VelaWebView::handleKey(int key, QString label)
{
    // sendEvent() delivers before it returns, so the event can live on the stack; a posted one
    // would have to be made with new.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, label, false, 1);
    QApplication::sendEvent(mUi->webview, &event);
}

void VelaWebView::changeLocation()
{
}

void VelaWebView::handleSelectionChange()
{
}

// ---------------------------------------------------------------------------
// Link check, start page and URL line.

QStringList VelaWebView::interfaceAddresses()
{
    return VelaWireless::allAddresses();
}

// Decides between connected and not connected, and loads a page only when connected. Two things
// are needed: an address other than the loopback one, and a link tool that ran and reported no
// missing link. A failed check counts as not connected. The address loaded is mCurrentUrl if there
// is one, else the card's start address, else the home page.
void VelaWebView::updateStatus()
{
    qDebug("VelaWebView::updateStatus");
    bool hasAddress = false;
    for (const QString &a : interfaceAddresses()) {
        if (a != QLatin1String("127.0.0.1")) {
            hasAddress = true;
            break;
        }
    }

    bool offline = false;
    // When the command cannot be prepared, nothing is started and the failure branch below is
    // taken.
    bool ran = VelaProcess::prepare(*mProcess, QStringLiteral("/usr/local/sbin/iwconfig"), QStringList());
    if (ran) {
        mProcess->start(QIODevice::ReadWrite);
        // Normal exit means only that the tool did not crash; its exit code is not looked at.
        ran = mProcess->waitForFinished(linkCheckLimit) && mProcess->exitStatus() == QProcess::NormalExit;
    }
    if (!ran) {
        qDebug("qprocess operation timed out or if an error occurred =  %s", qPrintable(mProcess->errorString()));
        // The same QProcess serves the next activation, so a tool that hangs is stopped here and
        // given up to a second to end.
        mProcess->kill();
        mProcess->waitForFinished(1000);
        m_netStatus = 1;
        qDebug("VelaWebView::updateStatus ok");
        return;
    }
    mProcess->kill();
    const QByteArray output = mProcess->readAllStandardOutput();
    qDebug("iwconfig output =  %s", output.constData());
    if (!linkReported(output)) {
        qDebug("wifi connection do not exist!");
        offline = true;
    } else {
        qDebug("wifi connection exist!");
    }

    // Returns before any load, so the view keeps what it showed.
    if (!hasAddress || offline) {
        m_netStatus = 1;
        qDebug("VelaWebView::updateStatus ok");
        return;
    }

    m_netStatus = 0;
    QString card;
    getSdData(card);
    if (!card.isEmpty()) {
        qDebug("\"%s\"", qPrintable(card));
        // The card's address counts only until a page has been opened; coming back to the screen
        // returns to the page last shown.
        if (mCurrentUrl.isEmpty()) {
            loadAddress(card);
        } else {
            qDebug("CurrentURL= %s", qPrintable(mCurrentUrl));
            loadAddress(mCurrentUrl);
        }
    } else {
        QString path = mHomePage;
        if (!mCurrentUrl.isEmpty()) {
            path = mCurrentUrl;
            qDebug("CurrentURL= %s", qPrintable(mCurrentUrl));
        }
        qDebug("browser path: %s", qPrintable(path));
        loadAddress(path);
        // Shows the address at once, before the view reports its own through handleURLChanged().
        setURLHint(path);
        adjustTitle();
    }
    qDebug("VelaWebView::updateStatus ok");
}

// Leaves url null when the card has no readable file, which updateStatus() takes as no start
// address.
void VelaWebView::getSdData(QString &url)
{
    qDebug("getSdData begin");
    if (!url.isNull())
        url = QString();
    const QString path = Vela::mmcPath() + QStringLiteral("/connectInfo.txt");
    qDebug("\"%s\"", qPrintable(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    url = startAddress(file);
    file.close();
    qDebug("getSdData end");
}

// Takes the second '^' field of the first line whose first field begins with "url":
// "url1^ADDRESS^x" gives ADDRESS, with outer blanks removed. Returns a null string when no line
// fits.
QString VelaWebView::startAddress(QIODevice &file)
{
    // A provisioning file is a few lines; more than this is not one.
    const QByteArray data = file.read(256 * 1024);
    QTextStream in(data);
    // The first line naming a start address counts; the card file may hold
    // more, and only one address can be the start page.
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QStringList fields = line.split(QLatin1Char('^'), Qt::KeepEmptyParts);
        // A line without '^' has one field only and is passed over, which also makes sure that
        // field 1 exists below.
        if (fields.size() < 2 || !fields.at(0).startsWith(QLatin1String("url")))
            continue;
        const QString address = fields.at(1).trimmed();
        const QString scheme = QUrl(address, QUrl::TolerantMode).scheme();
        // A first match with another scheme, or with an empty address field, ends the search:
        // later lines are not tried.
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            qDebug("getSdData: start address without http or https ignored");
            return QString();
        }
        return address;
    }
    return QString();
}

// Looks for the two words that tell of a missing link, with case mattering. Any other output
// counts as a link, even an empty one, so the caller checks beforehand that the tool ran.
bool VelaWebView::linkReported(const QByteArray &toolOutput)
{
    return !toolOutput.contains("Disconnected") && !toolOutput.contains("Not-Associated");
}

void VelaWebView::recoverTitle()
{
    VelaFormManager *manager = formManager();
    if (!manager)
        return;
    QString title;
    switch (m_netStatus) {
    case 0:
        title = tr("Internet");
        break;
    case 1:
        title = tr("Internet not connected");
        break;
    case 2:
        title = tr("Web page not found");
        break;
    // For another status the title stays as it is.
    default:
        return;
    }
    qDebug("VelaWebView::recoverTitle %s", qPrintable(title));
    manager->updateTitle(title);
}

// Stores the address whole in mCurrentUrl for loading and a display form in mUrlHint. The display
// form may be cut and so must not be used for loading.
void VelaWebView::setURLHint(QString url)
{
    qDebug("VelaWebView::setURLHint");
    mCurrentUrl = url;
    mUrlHint = getHiddenPathURL(url);
    const QFontMetrics fm(mUi->url->font());
    const int width = mUi->url->width();
    if (fm.horizontalAdvance(mUrlHint) > width) {
        const int room = width - fm.horizontalAdvance(QStringLiteral("(00) "));
        // On a very narrow line the room would be negative, so 0 is the least passed on.
        mUrlHint = fm.elidedText(mUrlHint, Qt::ElideRight, qMax(0, room));
    }
}

// Writes the URL line, not the form's title; the page title that titleChanged brings is not used.
void VelaWebView::adjustTitle()
{
    qDebug("VelaWebView::adjustTitle");
    const QString text = getHiddenPathURL(mUrlHint);
    // Progress shows from 1 to 94 only: 45 adds " (45%)", while 0 and 95 or more leave the plain
    // address.
    if (mProgress >= 1 && mProgress <= 94)
        mUi->url->setText(QStringLiteral("%1 (%2%)").arg(text).arg(mProgress));
    else
        mUi->url->setText(text);
}

void VelaWebView::setProgress(int p)
{
    qDebug("VelaWebView::setProgress,p= %d ,URL= \"%s\"", p,
           qPrintable(mUi->webview->url().toString(QUrl::FullyEncoded)));
    // At the end of a load the address is read from the view again, so a redirect's final address
    // is shown and kept.
    if (p == 100)
        setURLHint(mUi->webview->url().toString(QUrl::FullyEncoded));
    // Set before the call below, which reads it.
    mProgress = p;
    adjustTitle();
}

void VelaWebView::handleURLChanged(QUrl url)
{
    qDebug("VelaWebView::handleURLChanged");
    setURLHint(url.toString());
    // The history changes along with the address, so this is the place to refresh the back and
    // forward buttons.
    updateHistoryButtons();
    adjustTitle();
}

// Loads what was typed on the URL keyboard. The translated address goes to the view; setURLHint()
// turns a local one back into its pseudo-address for display.
void VelaWebView::processUrl()
{
    if (!mUrlKeyBoard)
        return;
    const QString address = getTranslatedURL(mUrlKeyBoard->text());
    // Empty both when nothing was typed and when the address was refused; the present page then
    // stays.
    if (address.isEmpty())
        return;
    loadAddress(address);
    setURLHint(address);
    adjustTitle();
}

void VelaWebView::handleHomeBtnPress()
{
    loadAddress(mHomePage);
    setURLHint(mHomePage);
    adjustTitle();
}

// Takes full addresses and plain file paths alike.
void VelaWebView::loadAddress(const QString &address)
{
    QUrl url(address, QUrl::TolerantMode);
    // The home page is kept as a path and has no scheme. Such a text is made absolute and turned
    // into a file address.
    if (url.scheme().isEmpty())
        url = QUrl::fromLocalFile(QFileInfo(address).absoluteFilePath());
    mUi->webview->load(url);
}

// Turns a pseudo-address into the file address of a local page and returns any other text
// unchanged. An empty result means the path leads out of the local folder. getHiddenPathURL() is
// the way back for display.
QString VelaWebView::getTranslatedURL(QString url)
{
    qDebug("VelaWebView::getTranslatedURL");
    const QString pseudo = QLatin1String(PseudoPrefix);
    if (url.left(pseudo.size()) != pseudo)
        return url;
    // The rest names a local page: it must stay inside the local folder,
    // however it is written ("..", doubled or encoded separators).
    QString rest = url.mid(pseudo.size());
    QString tail;
    // The query or fragment is split off before decoding: "a/b.html?x#y" gives "a/b.html" and
    // "?x#y". An encoded question mark in a file name thus stays part of the name.
    const int cut = rest.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0) {
        tail = rest.mid(cut);
        rest.truncate(cut);
    }
    // Decoding has to come before cleaning, so that "%2e%2e/x" is seen as "../x" and resolved like
    // it.
    const QString decoded = QUrl::fromPercentEncoding(rest.toUtf8());
    const QString folder = localFolder();
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + decoded);
    // Compared with the slash included: "../etc2/a.html" cleans to a path in the neighbour folder
    // "etc2", which begins like the local folder but is refused.
    if (path != folder && !path.startsWith(folder + QLatin1Char('/'))) {
        qDebug("VelaWebView::getTranslatedURL: address outside the local pages refused");
        return QString();
    }
    // The decoded path is encoded anew, so "a%20b.html" comes out as it went in; the tail is added
    // as typed.
    const QString result = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + tail;
    qDebug("VelaWebView::getTranslatedURL: %s", qPrintable(result));
    return result;
}

// Local pages reach this as file addresses from the view or as plain paths, so both prefixes are
// tried. A text already in the pseudo form matches neither and comes back unchanged, which is why
// adjustTitle() can apply this to mUrlHint a second time.
QString VelaWebView::getHiddenPathURL(QString url)
{
    qDebug("VelaWebView::getHiddenPathURL");
    const QString pseudo = QLatin1String(PseudoPrefix);
    const QString filePrefix = localFilePrefix();
    const QString pathPrefix = localPathPrefix();
    if (url.left(filePrefix.size()) == filePrefix)
        return pseudo + url.mid(filePrefix.size());
    if (url.left(pathPrefix.size()) == pathPrefix)
        return pseudo + url.mid(pathPrefix.size());
    return url;
}
