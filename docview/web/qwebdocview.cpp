// The web view: a QtWebKit page turned into screen-sized pages.
#include "docview/web/qwebdocview.h"
#include "docview/web/qwebdocaccess.h"
#include "device/vela.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebHitTestResult>
#include <QWebPage>
#include <QWebSettings>

#include <cmath>

namespace {

const int progressHeight = 20;
const int arrowInset = 10;

// Rounds up so that a partly filled last screen counts: 2000 by 800 gives 3, 1600 by 800 gives 2.
// A divisor of zero or less gives 0, which covers a view that has no height yet.
int ceilDiv(qint64 a, qint64 b)
{
    return b <= 0 ? 0 : int((a + b - 1) / b);
}

QString positionText(double pos)
{
    return QStringLiteral("pos=") + QString::number(pos, 'g', 6);
}

} // namespace

QWebDocView::QWebDocView(QWidget *parent)
    : QDocView(parent)
    , m_arrowLeft(QStringLiteral(":/reader/scroll-left"))
    , m_arrowRight(QStringLiteral(":/reader/scroll-right"))
{
    m_page = new QWebPage(this);
    // The page does not take ownership of its network manager, so the view is its parent. It is
    // installed before the first load, so the document's requests meet its check from the start.
    m_access = new QWebDocAccess(this);
    m_page->setNetworkAccessManager(m_access);
    m_page->setView(this);
    // A clicked link arrives as linkClicked instead of navigating by itself, which leaves the
    // decision to handleLinkClicked.
    m_page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);

    QWebSettings *s = m_page->settings();
    s->setFontFamily(QWebSettings::StandardFont, QStringLiteral("DejaVu Serif"));
    s->setFontFamily(QWebSettings::SerifFont, QStringLiteral("DejaVu Serif"));
    s->setFontFamily(QWebSettings::FixedFont, QStringLiteral("DejaVu Sans Mono"));
    s->setFontFamily(QWebSettings::SansSerifFont, QStringLiteral("DejaVu Sans"));
    const QWebSettings::WebAttribute off[] = {
        QWebSettings::JavaEnabled,
        QWebSettings::PluginsEnabled,
        QWebSettings::JavascriptCanOpenWindows,
        QWebSettings::JavascriptCanAccessClipboard,
        QWebSettings::DeveloperExtrasEnabled,
        QWebSettings::LinksIncludedInFocusChain,
        QWebSettings::OfflineStorageDatabaseEnabled,
        QWebSettings::OfflineWebApplicationCacheEnabled,
        QWebSettings::LocalStorageEnabled,
        // Local pages reach no other local file and nothing on the network.
        QWebSettings::LocalContentCanAccessFileUrls,
        QWebSettings::LocalContentCanAccessRemoteUrls,
    };
    // JavascriptEnabled is not in the list because setUrl switches it with the kind of document.
    for (QWebSettings::WebAttribute a : off)
        s->setAttribute(a, false);

    QWebFrame *f = m_page->mainFrame();
    // Without scroll bars the viewport is as large as the widget, which the page arithmetic on
    // width() and height() relies on.
    f->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    f->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);

    connect(f, &QWebFrame::titleChanged, this, &QDocView::titleChanged);
    connect(f, &QWebFrame::urlChanged, this, &QDocView::urlChanged);
    connect(m_page, &QWebPage::loadStarted, this, &QWebDocView::handleLoadStarted);
    connect(m_page, &QWebPage::loadProgress, this, &QWebDocView::handleLoadProgress);
    connect(m_page, &QWebPage::loadFinished, this, &QWebDocView::handleLoadFinished);
    connect(m_page, &QWebPage::linkClicked, this, &QWebDocView::handleLinkClicked);
}

QWebDocView::~QWebDocView()
{
}

QWebFrame *QWebDocView::frame() const
{
    return m_page->mainFrame();
}

QString QWebDocView::type()
{
    return QStringLiteral("web");
}

QString QWebDocView::title()
{
    return frame()->title();
}

QUrl QWebDocView::url()
{
    return frame()->url();
}

// The folder a local document's pages may reach: the whole storage it was
// opened from (the books folder or the card), else its own folder.
QString QWebDocView::localRoot(const QString &file)
{
    // The canonical path has symbolic links and ".." resolved, so the comparison is between real
    // places. It is empty for a file that does not exist, which then gets the fallback below.
    const QString path = QFileInfo(file).canonicalFilePath();
    if (!path.isEmpty()) {
        for (const QString &storage : {Vela::booksPath(), Vela::mmcPath()}) {
            const QString root = QFileInfo(storage).canonicalFilePath();
            // The added slash makes the match end at a folder name: a root "/a/books" must not
            // take in "/a/books2/x.html". A storage that resolves to "/" is skipped, since it
            // would open the whole file system.
            if (!root.isEmpty() && root != QLatin1String("/") && path.startsWith(root + QLatin1Char('/')))
                return root;
        }
    }
    return QFileInfo(file).absolutePath();
}

void QWebDocView::setUrl(const QUrl &url)
{
    // A local document may reach the storage it lies in; a page from the
    // network no local file at all. Scripts run only on pages from the network.
    const bool local = url.isLocalFile();
    // Root and script setting must be in place before load starts the first request. A followed
    // link goes straight to load, so it keeps the root of the document it was found in.
    m_access->setRoot(local ? localRoot(url.toLocalFile()) : QString());
    m_page->settings()->setAttribute(QWebSettings::JavascriptEnabled, !local);
    load(url);
}

void QWebDocView::load(const QUrl &url)
{
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        // Only local files are measured. A file of exactly 2097152 bytes is refused, one byte less
        // is loaded.
        if (info.exists() && info.size() >= MaxFileSize) {
            m_state = Loading;
            emit stateChanged(Loading);
            // Set before the page is emptied: the signals of that empty load would otherwise
            // replace the Error state below with Loading or Loaded.
            m_ignoreLoad = true;
            m_loadPending = false;
            // No finished load will follow that could apply a waiting location, so it is dropped
            // here.
            m_pendingBookmark.clear();
            frame()->load(QUrl());
            m_state = Error;
            emit stateChanged(Error);
            return;
        }
    }
    // Both flags are set before the frame loads, because its signals can arrive during the call
    // and a gotoBookmark right after it must already see the load as pending.
    m_ignoreLoad = false;
    m_loadPending = true;
    frame()->load(url);
}

void QWebDocView::handleLoadStarted()
{
    if (m_ignoreLoad)
        return;
    m_progress = 0;
    m_state = Loading;
    emit stateChanged(Loading);
}

void QWebDocView::handleLoadProgress(int progress)
{
    if (m_ignoreLoad)
        return;
    const int before = m_progress;
    m_progress = progress;
    // The step is measured from the previous report: 30 to 35 leaves the bar as it is, 30 to 40
    // repaints it. Only the bar's strip is updated, not the document.
    if (progress >= 100 || progress >= before + 10)
        update(m_progressRect);
}

void QWebDocView::handleLoadFinished(bool ok)
{
    if (m_ignoreLoad)
        return;
    // Must be cleared before gotoBookmark is called below, which would otherwise store the
    // location again instead of going there.
    m_loadPending = false;
    m_progress = 100;
    m_state = ok ? Loaded : Error;
    emit stateChanged(m_state);
    emit scaleFactorChanged(frame()->zoomFactor());
    // The height of the contents is known now, so this is the first page count that holds for the
    // new document.
    updatePageNumber();
    if (!m_pendingBookmark.isEmpty()) {
        // Copied and cleared first, so a failed load also forgets the location and it cannot be
        // applied to a later document.
        const QString location = m_pendingBookmark;
        m_pendingBookmark.clear();
        if (ok)
            gotoBookmark(location);
    }
    update();
}

void QWebDocView::handleLinkClicked(const QUrl &url)
{
    if (m_synthetic)
        return;   // our own selection presses open nothing
    // Web links are not followed, not even from a page that came from the network.
    if (url.scheme() != QLatin1String("file"))
        return;
    if (!m_access->isAllowed(url)) {
        qWarning("[QWebDocView] link outside the document's storage not followed");
        return;
    }
    // Going through load applies the size limit to linked files too and leaves the access root
    // unchanged.
    load(url);
}

int QWebDocView::pageMode()
{
    return 3;
}

bool QWebDocView::isPageModeSupported(int mode)
{
    return mode == 3;
}

bool QWebDocView::setPageMode(int mode)
{
    return mode == 3;
}

// Mode 0 keeps the current zoom, 1 is full size and other values fit the width: contents 800 wide
// in a view of 600 give 0.75. Contents that already fit are not enlarged.
double QWebDocView::fitScaleFactor(int fitMode)
{
    if (fitMode == 0)
        return frame()->zoomFactor();
    if (fitMode == 1)
        return 1.0;
    const int cw = frame()->contentsSize().width();
    return cw > width() ? double(width()) / cw : 1.0;
}

int QWebDocView::autoFitMode()
{
    return m_fitMode;
}

void QWebDocView::setAutoFitMode(int fitMode)
{
    setScaleFactor(fitScaleFactor(fitMode), 0, 0);
    // Stored last because setScaleFactor resets the mode to 0.
    m_fitMode = fitMode;
}

double QWebDocView::zoomStep()
{
    return 0.25;
}

double QWebDocView::scaleFactor()
{
    return frame()->zoomFactor();
}

double QWebDocView::maximumScaleFactor()
{
    return 3.0;
}

// A factor set directly ends automatic fitting. dx is a share of the view's width to move
// sideways. The result is true when that move happened or no vertical move was asked for; dy
// itself is not carried out here, and false reports that.
bool QWebDocView::setScaleFactor(double factor, double dx, double dy)
{
    m_fitMode = 0;
    QWebFrame *f = frame();
    if (factor != f->zoomFactor()) {
        f->setZoomFactor(factor);
        emit scaleFactorChanged(factor);
        // Zooming changes the height of the contents and with it the number of pages.
        updatePageNumber();
    }
    if (dx != 0) {
        const QPoint at = f->scrollPosition();
        const int w = width();
        const int cw = f->contentsSize().width();
        // With a view of 600 and contents of 1000, dx 0.5 moves from 0 to 300; a second step would
        // reach 600 and is held at 400, the furthest position.
        const int target = qBound(0, at.x() + int(w * dx), qMax(cw - w, 0));
        if (target != at.x()) {
            f->setScrollPosition(QPoint(target, at.y()));
            update();
            return true;
        }
    }
    return dy == 0;
}

int QWebDocView::pageCount()
{
    const int h = height();
    return h <= 0 ? 0 : ceilDiv(frame()->contentsSize().height(), h);
}

// Rounds up because the frame stops scrolling at the end of the contents. With height 800 and
// contents 2000, page 2 would start at 1600 but the frame stays at 1200, and 1200 by 800 still
// gives 2. One screen shows one page, so last equals the result.
int QWebDocView::pageNumberForScreen(int *last)
{
    const int y = frame()->scrollPosition().y();
    const int h = height();
    const int c = frame()->contentsSize().height();
    int page;
    if (y <= 0 || h <= 0 || c <= 0)
        page = 0;
    else if (c < y + h)
        page = ceilDiv(c, h) - 1;
    else
        page = ceilDiv(y, h);
    if (last)
        *last = page;
    return page;
}

bool QWebDocView::gotoPage(int pos)
{
    // Computed in 64 bits, since a large page number times the height can exceed an int. Page -1,
    // as previousScreen asks for on page 0, gives a negative target and is refused; so is page 3
    // of a 2000 high document at 800 a screen.
    const qint64 target = qint64(pos) * height();
    if (target < 0 || target > frame()->contentsSize().height())
        return false;
    frame()->setScrollPosition(QPoint(frame()->scrollPosition().x(), int(target)));
    updatePageNumber();
    update();
    return true;
}

bool QWebDocView::nextScreen()
{
    return gotoPage(pageNumberForScreen(nullptr) + 1);
}

bool QWebDocView::previousScreen()
{
    return gotoPage(pageNumberForScreen(nullptr) - 1);
}

void QWebDocView::updatePageNumber()
{
    int first = pageNumberForScreen(nullptr);
    const int count = pageCount();
    if (first + 1 >= count)
        first = count - 1;
    emit pageNumberChanged(first, first, count);
}

bool QWebDocView::goBack()
{
    if (!m_page->history()->canGoBack())
        return false;
    m_page->history()->back();
    return true;
}

bool QWebDocView::goForward()
{
    if (!m_page->history()->canGoForward())
        return false;
    m_page->history()->forward();
    return true;
}

void QWebDocView::resizeEvent(QResizeEvent *event)
{
    QDocView::resizeEvent(event);
    // A new size starts again at full zoom. The viewport must follow the widget, as the text is
    // laid out to its width and pages are counted by its height.
    frame()->setZoomFactor(1.0);
    m_page->setViewportSize(size());
    m_progressRect = QRect(0, height() - progressHeight, width(), progressHeight);
    updatePageNumber();
}

void QWebDocView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    if (m_state > Idle) {
        frame()->render(&painter, event->region());
        paintOverlay(&painter, rect(), exposed);

        const int x = frame()->scrollPosition().x();
        const int w = width();
        const int cw = frame()->contentsSize().width();
        // The arrows show that contents continue sideways, with a few pixels of tolerance. At
        // width 600 and contents 1000, position 300 draws the right one (699 > 601), position 400
        // does not (599).
        if (x > 2 && !m_arrowLeft.isNull()) {
            QRect r(QPoint(0, 0), m_arrowLeft.size());
            r.moveCenter(QPoint(m_arrowLeft.width() / 2 + arrowInset, height() / 2));
            if (r.adjusted(-4, -4, 4, 4).intersects(exposed))
                drawMarker(&painter, r, m_arrowLeft);
        }
        if (cw - x - 1 > w + 1 && !m_arrowRight.isNull()) {
            QRect r(QPoint(0, 0), m_arrowRight.size());
            r.moveCenter(QPoint(w - 1 - m_arrowRight.width() / 2 - arrowInset, height() / 2));
            if (r.adjusted(-4, -4, 4, 4).intersects(exposed))
                drawMarker(&painter, r, m_arrowRight);
        }
    }
    // Painted last so that it lies over the document. At 40 percent of a 600 wide strip the dark
    // part is 240 wide.
    if (m_state == Loading && m_progress >= 1 && m_progress <= 99) {
        painter.fillRect(m_progressRect, QColor(0, 0, 0, 30));
        QRect done = m_progressRect;
        done.setWidth(m_progressRect.width() * m_progress / 100);
        painter.fillRect(done, QColor(0, 0, 0, 180));
    }
}

void QWebDocView::mousePressEvent(QMouseEvent *event)
{
    if (noteAt(event->pos()) != 0) {
        event->ignore();   // the reading screen opens the note
        return;
    }
    m_page->event(event);
    // Ignoring the event after the page has had it passes it on to the parent widget as well.
    event->ignore();
}

void QWebDocView::mouseReleaseEvent(QMouseEvent *event)
{
    m_page->event(event);
    event->ignore();
}

// Hands the event directly to the page, so the view's own mouse handlers and its parent do not see
// it. It is handled within the call, so an event on the stack is enough.
void QWebDocView::sendMouse(int type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(QEvent::Type(type), pos, mapToGlobal(pos), button, buttons, Qt::NoModifier);
    m_page->event(&e);
}

// The text between two points, selected as a pen drag would select it.
QString QWebDocView::selectText(QPoint from, QPoint to)
{
    QString result;
    const QWebHitTestResult hit = frame()->hitTestContent(from);
    // A press on a link would drag the link instead of selecting text, so its text is taken whole
    // and the drag begins at its right edge.
    if (!hit.linkUrl().isEmpty()) {
        result = hit.linkText();
        from = hit.boundingRect().topRight();
    }
    m_synthetic = true;
    sendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(QEvent::MouseMove, from, Qt::NoButton, Qt::LeftButton);
    sendMouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    result += m_page->selectedText();
    // A click in the corner removes the selection again; it could hit a link there, so m_synthetic
    // stays set until after it.
    sendMouse(QEvent::MouseButtonPress, QPoint(0, 0), Qt::LeftButton, Qt::LeftButton);
    sendMouse(QEvent::MouseButtonRelease, QPoint(0, 0), Qt::LeftButton, Qt::NoButton);
    m_synthetic = false;
    return result;
}

DocLocation *QWebDocView::bookmark()
{
    const int y = frame()->scrollPosition().y();
    const int c = frame()->contentsSize().height();
    auto *location = new DocLocation;
    location->page = pageNumberForScreen(nullptr);
    location->pos = c > 0 ? double(y) / c : 0.0;
    location->bookmark = positionText(location->pos);
    // The excerpt is the text of the whole visible screen, cut to 200 characters.
    QString text = selectText(QPoint(0, 0), QPoint(width() - 1, height() - 1));
    if (text.size() > 200)
        text = text.left(200) + tr(" ...");
    location->text = text;
    return location;
}

void QWebDocView::gotoBookmark(const QString &location)
{
    if (!location.startsWith(QLatin1String("pos=")))
        return;
    // The page's height is known only once it has loaded.
    if (m_loadPending) {
        m_pendingBookmark = location;
        return;
    }
    bool ok = false;
    double p = location.mid(4).toDouble(&ok);
    if (!ok || std::isnan(p))
        p = 0;
    // "nan" parses as a number but has no integer value, hence the check above; the bounds keep
    // huge values within the integer range. Values up to 2 remain, and gotoPage refuses those
    // beyond the end.
    p = qBound(-1.0, p, 2.0);
    const qint64 d = qint64(p * frame()->contentsSize().height());
    const int h = height();
    // Rounding up matches pageNumberForScreen and absorbs a pixel lost in the fraction: 799 and
    // 800 both lead to page 1 at height 800.
    const int page = d <= 0 || h <= 0 ? 0 : ceilDiv(d, h);
    gotoPage(page);
}

void QWebDocView::positionForScreen(double *start, double *end)
{
    const double c = frame()->contentsSize().height();
    const int y = frame()->scrollPosition().y();
    const double s = c > 0 ? y / c : 0.0;
    const double e = c > 0 ? (y + m_page->viewportSize().height()) / c : 0.0;
    if (start)
        *start = s;
    if (end)
        *end = e;
}

QString QWebDocView::wordAt(QPoint pos)
{
    const QWebHitTestResult hit = frame()->hitTestContent(pos);
    if (!hit.linkUrl().isEmpty())
        return hit.linkText();
    // Both drags start at the point, one to each edge, and together give the line. "the qu" and
    // "ick fox" are joined, and the length of the left part, 6, marks the place in the word.
    const QString left = selectText(pos, QPoint(0, pos.y()));
    const QString right = selectText(pos, QPoint(width() - 1, pos.y()));
    return wordAtPosition(left + right, left.size());
}

QString QWebDocView::pageText(int first, int last)
{
    // The text is not divided by pages: page 0 or the range -1 to -1 returns all of it, other
    // pages return nothing, so a walk over the pages gets it once.
    if (first == 0 || (first == -1 && last == -1))
        return frame()->toPlainText();
    return QString();
}

bool QWebDocView::renderThumbnail(QPaintDevice *device)
{
    if (!device)
        return false;
    QPainter painter(device);
    frame()->render(&painter);
    return true;
}

QDocView::SearchResult *QWebDocView::search(const QString &text, const QString &markup, bool)
{
    return new QWebSearchResult(m_page, text, markup);
}

QWebSearchResult::QWebSearchResult(QWebPage *page, const QString &text, const QString &markup)
    : m_text(text)
    , m_markup(markup)
    , m_page(page)
{
    if (!page)
        return;
    m_y = page->mainFrame()->scrollPosition().y();
    // The caret actions that find uses need an editable page. The scroll position is saved first
    // because moving the caret scrolls.
    page->setContentEditable(true);
    page->triggerAction(QWebPage::MoveToStartOfDocument);
}

QWebSearchResult::~QWebSearchResult()
{
    // The page may have been destroyed before the result, which the QPointer shows as null. The
    // scroll position is restored last, after the caret move that would change it.
    if (m_page) {
        m_page->triggerAction(QWebPage::MoveToStartOfDocument);
        m_page->setContentEditable(false);
        m_page->mainFrame()->setScrollPosition(QPoint(0, m_y));
    }
    delete m_kept;
}

bool QWebSearchResult::hasNext()
{
    return find() != nullptr;
}

DocLocation *QWebSearchResult::next()
{
    DocLocation *hit = find();
    // The hit now belongs to the caller; one that hasNext found but nobody took is deleted by the
    // destructor.
    m_kept = nullptr;
    return hit;
}

DocLocation *QWebSearchResult::find()
{
    // Repeated hasNext calls return the same hit and do not advance the search.
    if (m_kept)
        return m_kept;
    // An empty text would be found at the caret again and again.
    if (m_done || !m_page || m_text.isEmpty())
        return nullptr;
    // The flags stay 0, so the find ignores case and does not wrap around: the first failure means
    // the end of the document.
    if (!m_page->findText(m_text, QWebPage::FindFlags(m_flags))) {
        m_done = true;
        return nullptr;
    }
    QWebFrame *frame = m_page->mainFrame();
    const int y = frame->scrollPosition().y();
    const int viewHeight = qMax(1, m_page->viewportSize().height());
    const int c = frame->contentsSize().height();

    // The page that shows the hit: the find scrolls only as far as needed,
    // so the hit can lie anywhere on screen; its caret tells where.
    m_page->triggerAction(QWebPage::MoveToPreviousChar);
    const QRect caret = m_page->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The caret is relative to the viewport, so the scroll offset is added: offset 1500 and caret
    // top 300 give 1800, which is page 2 at a view height of 800.
    const int hitTop = qMax(0, y + qMax(0, caret.top()));
    const int page = hitTop / viewHeight;

    // The excerpt: the hit's line and the line after it.
    m_page->triggerAction(QWebPage::SelectStartOfLine);
    QString excerpt = m_page->selectedText();
    m_page->triggerAction(QWebPage::SelectEndOfLine);
    m_page->triggerAction(QWebPage::SelectNextLine);
    excerpt += m_page->selectedText();
    // Go on one character after the hit's start, so that the next hit on
    // the same line is found too.
    m_page->triggerAction(QWebPage::MoveToPreviousChar);
    m_page->triggerAction(QWebPage::MoveToNextChar);

    // Cut before escaping, so that the limit cannot split an escaped character.
    excerpt = excerpt.left(200).simplified();
    if (!m_markup.isEmpty()) {
        // Page text is framed in markup: escape it before the hit is marked.
        const QString escapedText = m_text.toHtmlEscaped();
        excerpt = excerpt.toHtmlEscaped();
        excerpt.replace(escapedText, QString(m_markup).replace(QLatin1String("%1"), escapedText));
    }

    auto *hit = new DocLocation;
    hit->page = page;
    // The position is the top of the hit's page, not the hit itself, so gotoBookmark lands on
    // exactly that page.
    hit->pos = c > 0 ? double(qint64(page) * viewHeight) / c : 0.0;
    hit->bookmark = positionText(hit->pos);
    hit->text = QDocView::tr("...") + excerpt + QDocView::tr("...");
    m_kept = hit;
    return hit;
}
