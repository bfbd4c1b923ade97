// The office document view.
#include "docview/office/qworddocview.h"
#include "docview/office/corvinwordmodel.h"
#include "device/vela.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>

#include <memory>

namespace {

// Hits of a text in the pages laid out so far.
class QWordSearchResult : public QDocView::SearchResult
{
public:
    // Loads the text of page 1 at once, so that the first find() has a page to search. The object
    // keeps the model's raw pointer, so it must be dropped before the view, whose destructor
    // deletes that model.
    QWordSearchResult(CorvinWordModel *model, const QString &text, const QString &markup)
        : m_model(model), m_text(text), m_markup(markup)
    {
        m_model->getAllTextInThePage(m_page, m_pageText);
    }

    // Looks one hit ahead and parks it in m_pending, so repeated calls without next() do not skip
    // hits.
    bool hasNext() override
    {
        if (!m_pending)
            m_pending.reset(find());
        return m_pending != nullptr;
    }

    // Hands over the parked hit, or searches for one when hasNext() was not called first. The
    // caller owns the returned location; null means the search has ended.
    DocLocation *next() override
    {
        if (!m_pending)
            m_pending.reset(find());
        return m_pending.release();
    }

    DocLocation *find()
    {
        // An empty text would match at every index, so it counts as no hit.
        if (m_text.isEmpty() || m_done)
            return nullptr;
        for (;;) {
            // The search resumes one character after the start of the last hit, not after its end,
            // so overlapping hits count: "aa" in "aaa" is found at 0 and at 1.
            const int from = m_last < 0 ? 0 : m_last + 1;
            const int i = m_pageText.indexOf(m_text, from, Qt::CaseInsensitive);
            if (i >= 0) {
                m_last = i;
                return makeHit(i);
            }
            ++m_page;
            m_last = -1;
            // The count is read again for each page because it can grow during a search. Once the
            // search has run past it, m_done stays set and the result gives no more hits.
            if (m_page > m_model->pageCount()) {
                m_done = true;
                return nullptr;
            }
            m_pageText.clear();
            m_model->getAllTextInThePage(m_page, m_pageText);
        }
    }

    DocLocation *makeHit(int i)
    {
        auto *hit = new DocLocation;
        // The page field is 0-based while the bookmark holds the 1-based number: a hit on page 12
        // gets page 11 and "pos=0.12", which gotoBookmark() turns back into page 11.
        hit->page = m_page - 1;
        hit->bookmark = QStringLiteral("pos=0.%1").arg(m_page);
        const int count = m_model->pageCount();
        hit->pos = count > 0 ? double(m_page - 1) / count : 0.0;
        // The excerpt runs from 20 characters before the hit's start to 20 after it, cut at the
        // start of the page. For i = 50 it takes 40 characters from 30; for i = 5 it takes 25 from
        // 0, since the 15 missing in front are taken off the length.
        const int start = qMax(0, i - 20);
        const int length = 40 - (start - (i - 20));
        // Document text is escaped before the markup frames the hits.
        QString excerpt = m_pageText.mid(start, length).toHtmlEscaped();
        // The markup is copied before "%1" is replaced, because replace() changes the string in
        // place and later hits need the placeholder again.
        const QString framed = m_markup.isEmpty() ? m_text.toHtmlEscaped()
                                                  : QString(m_markup).replace(QLatin1String("%1"), m_text.toHtmlEscaped());
        excerpt.replace(m_text.toHtmlEscaped(), framed, Qt::CaseSensitive);
        const QString dots = QCoreApplication::translate("QDocView", "...");
        hit->text = dots + excerpt + dots;
        return hit;
    }

    CorvinWordModel *m_model;
    QString m_text;
    QString m_markup;
    int m_page = 1;
    int m_last = -1;
    bool m_done = false;
    QString m_pageText;
    std::unique_ptr<DocLocation> m_pending;
};

} // namespace

QWordDocView::QWordDocView(QWidget *parent)
    : QDocView(parent),
      m_arrowUp(QStringLiteral(":/reader/scroll-up")),
      m_arrowDown(QStringLiteral(":/reader/scroll-down")),
      m_arrowLeft(QStringLiteral(":/reader/scroll-left")),
      m_arrowRight(QStringLiteral(":/reader/scroll-right"))
{
    m_pModel = new CorvinWordModel(this);
    connect(m_pModel, &CorvinWordModel::LoadDocumentFail, this, &QWordDocView::vLoadFail);
    connect(m_pModel, &CorvinWordModel::LoadDocumentRefused, this, &QWordDocView::vLoadRefused);
    connect(m_pModel, &CorvinWordModel::UpdatePageNumber, this, &QWordDocView::vUpdateNumber);
    qDebug("QWordDocView::QWordDocView");
}

QWordDocView::~QWordDocView()
{
    if (m_timer.isActive()) {
        m_timer.stop();
        Vela::refreshScreen(1);
    }
    // Deleted here although it is also a child of the view: its signals are connected to this
    // view's slots, so it goes while the view is still whole. Qt takes a deleted child off its
    // parent's list, so it is not deleted twice.
    delete m_pModel;
    m_pModel = nullptr;
}

QString QWordDocView::type()
{
    return QStringLiteral("MsWord");
}

QString QWordDocView::title()
{
    qDebug("QWordDocView::title()");
    const QString path = m_url.toLocalFile();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

DocMetaData *QWordDocView::metaData()
{
    return nullptr;
}

QUrl QWordDocView::url()
{
    return m_url;
}

// Only records the URL and starts the polling timer. The load itself begins later, through
// startWhenShown(), a location or a page-number request, whichever comes first.
void QWordDocView::setUrl(const QUrl &url)
{
    m_url = url;
    emit stateChanged(Loading);
    qDebug() << "QWordDocView::setUrl" << url;
    m_timer.start(500, this);
    startWhenShown();
}

void QWordDocView::startWhenShown()
{
    // Deferred, so that a location given right after the document (the
    // reading screen's last-read position) opens it there instead.
    QTimer::singleShot(0, this, [this]() {
        // Checked when the event loop runs this, not when it was queued. Both setUrl() and
        // showEvent() queue it, and a location may have started the load in between, so
        // loadStarted() keeps the document from being loaded twice.
        if (isVisible() && !m_url.isEmpty() && !m_pModel->loadStarted())
            startLoad();
    });
}

void QWordDocView::startLoad()
{
    m_pModel->LoadDocument(m_url.toLocalFile());
    m_pModel->setLoadStarted(true);
    emit pageNumberChanged(0, 0, m_pModel->pageCount());
}

void QWordDocView::showEvent(QShowEvent *event)
{
    QDocView::showEvent(event);
    // A view on the screen loads its document by itself, from the start
    // unless it was given a location first.
    startWhenShown();
}

int QWordDocView::pageMode()
{
    return m_bReflow ? 4 : 3;
}

bool QWordDocView::isPageModeSupported(int)
{
    return true;
}

bool QWordDocView::setPageMode(int mode)
{
    m_bReflow = mode == 4;
    m_pModel->reflowView(m_bReflow);
    return true;
}

double QWordDocView::fitScaleFactor(int fitMode)
{
    return fitMode == 2 ? 0.7 : 1.0;
}

int QWordDocView::autoFitMode()
{
    return 2;
}

void QWordDocView::setAutoFitMode(int fitMode)
{
    qDebug() << "QWordDocView::setAutoFitMode" << fitMode << m_bFull;
    // Mode 3 asks the model for a view that depends on m_bFull, which paintEvent() sets. With
    // other modes a set flag is only cleared, which lets the next paint of the full height switch
    // the view again.
    if (fitMode == 3) {
        m_pModel->showView(m_bFull ? 0 : 1);
    } else if (m_bFull) {
        m_bFull = false;
    } else {
        m_pModel->showView(1);
    }
}

double QWordDocView::zoomStep()
{
    return 0.2;
}

double QWordDocView::scaleFactor()
{
    return m_dScale;
}

double QWordDocView::maximumScaleFactor()
{
    return 2.0;
}

// Serves both zooming and panning. With dx and dy both non-zero it zooms at a point; with one of
// them it scrolls a page that reaches past the screen; otherwise it applies the factor. True means
// that it zoomed at a point or scrolled, false that the plain zoom path was taken, even if the
// factor was unchanged.
bool QWordDocView::setScaleFactor(double f, double dx, double dy)
{
    emit arrowChanged(ARROW_NONE);
    const int w = width(), h = height();
    if (dx != 0 && dy != 0) {
        const double f1 = f + zoomStep();
        // Shifts the offsets, which are fractions of the view, towards the middle. At scale 1.0 d
        // is 1.0 / 1.2 * 0.5, about 0.417, so dx = 0.1 in a view 1000 wide gives x = 516.
        const double d = m_dScale / (m_dScale + 0.2) * 0.5;
        m_pModel->Show_Zoom(f1, QPoint(int((dx + d) * w), int((dy + d) * h)));
        // The scale kept is one step above the requested one, the same value the model was given.
        m_dScale = f1;
        return true;
    }
    if (m_bReflow) {
        m_pModel->Show_Zoom(f);
        m_dScale = f;
        emit scaleFactorChanged(f);
        return false;
    }
    // A set bit means the page's edge on that side is already in view, so a move is made only
    // where the bit is missing. At the edge the code falls through to the zoom check, which does
    // nothing when f equals the current scale.
    const int flags = m_pModel->EdgeFlags();
    if (flags != 0) {
        if (!(flags & OfficeViewer::EdgeBottom) && dy > 0) {
            // Moving down or right leaves 30 pixels of overlap, so a line cut at the border can be
            // read on: a view 800 high moves by 770. Moves up and left use the full size.
            m_pModel->ScrollBy(0, h - 30);
            return true;
        }
        if (!(flags & OfficeViewer::EdgeTop) && dy < 0) {
            m_pModel->ScrollBy(0, -h);
            return true;
        }
        if (!(flags & OfficeViewer::EdgeLeft) && dx < 0) {
            m_pModel->ScrollBy(-w, 0);
            return true;
        }
        if (!(flags & OfficeViewer::EdgeRight) && dx > 0) {
            m_pModel->ScrollBy(w - 30, 0);
            return true;
        }
    }
    if (f != m_dScale) {
        m_pModel->Show_Zoom(f);
        m_dScale = f;
        emit scaleFactorChanged(f);
    }
    return false;
}

int QWordDocView::pageCount()
{
    return m_pModel->pageCount();
}

// Not a plain getter: the first call starts the load if nothing else has. The model counts pages
// from 1 and the view from 0, so a model page of 0 comes out as -1.
int QWordDocView::pageNumberForScreen(int *)
{
    qDebug() << "QWordDocView::pageNumberForScreen" << m_pModel->loadStarted();
    if (!m_pModel->loadStarted())
        startLoad();
    qDebug() << " nCurrentPage " << m_pModel->currentPage();
    return m_pModel->currentPage() - 1;
}

bool QWordDocView::renderThumbnail(QPaintDevice *device)
{
    const QPixmap *image = m_pModel->pixmap();
    // An empty image is refused before its sizes are used as divisors below.
    if (!image || image->width() < 1 || image->height() < 1)
        return false;
    // The smaller ratio keeps the whole page visible and its proportions: a 600x800 image on a
    // 150x100 device is scaled by 0.125 to 75x100 and centred.
    const double s = qMin(double(device->width()) / image->width(), double(device->height()) / image->height());
    QRect r(0, 0, int(image->width() * s), int(image->height() * s));
    r.moveCenter(QPoint(device->width() / 2, device->height() / 2));
    QPainter painter(device);
    painter.drawPixmap(r, *image);
    return true;
}

// Returns null until the first page has been shown; afterwards the caller owns the location. It
// also records which page the position belongs to, so gotoBookmark() can later find the page from
// the position alone.
DocLocation *QWordDocView::bookmark()
{
    if (!m_pModel->firstPageShown())
        return nullptr;
    auto *loc = new DocLocation;
    loc->page = pageNumberForScreen(nullptr);
    const int position = m_pModel->CurrentPosition();
    loc->bookmark = QStringLiteral("pos=%1,%2").arg(position).arg(loc->page);
    QString text;
    m_pModel->getAllTextInThePage(loc->page + 1, text);
    loc->text = text.left(40);
    const int count = m_pModel->pageCount();
    loc->pos = count > 0 ? double(loc->page) / count : 0.0;
    m_pagePosMap[loc->page] = position;
    return loc;
}

void QWordDocView::gotoBookmark(const QString &location)
{
    qDebug() << "QWordDocView::gotoBookmark " << m_pModel->loadStarted();
    if (!location.startsWith(QLatin1String("pos=")))
        return;
    const int c = location.indexOf(QLatin1Char(','));
    // Takes the text between "pos=" and the comma, or all the rest when there is no comma:
    // "pos=7,6" gives "7".
    const QString number = c > 4 ? location.mid(4, c - 4) : location.mid(4);
    bool ok = false;
    double v = number.toDouble(&ok);
    if (!ok)
        v = 0;
    if (!m_pModel->loadStarted()) {
        // The position is handed over before the load is started, so the document can open there.
        // No page is shown from here, as there is none yet.
        m_pModel->SetStartPosition(int(v));
        m_pModel->LoadDocument(m_url.toLocalFile());
        m_pModel->setLoadStarted(true);
        return;
    }
    if (v < 1) {
        int n = 0;
        if (location.startsWith(QLatin1String("pos=0."))) {
            // The page of a search hit is read as digits, not from the number in v: as numbers 0.1
            // and 0.10 are equal, which would make pages 1 and 10 the same.
            QString digits;
            for (const QChar ch : location.mid(6)) {
                if (!ch.isDigit())
                    break;
                digits += ch;
            }
            n = digits.toInt();
        }
        gotoPage(n - 1);
        return;
    }
    int page = 0;
    // The map is keyed by page, so the position is looked up by value, and the lowest page wins if
    // several share it.
    for (auto it = m_pagePosMap.constBegin(); it != m_pagePosMap.constEnd(); ++it) {
        if (it.value() == int(v)) {
            page = it.key();
            break;
        }
    }
    // Page 0 also stands for "not found". Then the page after the comma is used, so "pos=7,6"
    // opens page 6 when position 7 was never recorded.
    if (page == 0)
        page = c > 0 ? int(location.mid(c + 1).toDouble()) : 0;
    gotoPage(page);
    emit pageNumberChanged(page, page, m_pModel->pageCount());
}

void QWordDocView::positionForScreen(double *start, double *end)
{
    // The page's share of the document, so ranges of notes and marks work.
    const int count = m_pModel->pageCount();
    // Converts to a 0-based page and keeps it from going below 0 before a page is current. On page
    // 3 of 10 the range is 0.2 to 0.3.
    const int page = qMax(0, m_pModel->currentPage() - 1);
    const double s = count > 0 ? double(page) / count : 0.0;
    const double e = count > 0 ? double(page + 1) / count : 0.0;
    if (start)
        *start = s;
    if (end)
        *end = e;
}

QString QWordDocView::wordAt(QPoint pos)
{
    return m_pModel->TextInRect(QRect(pos, QSize(1, 1)));
}

QDocView::TableOfContent *QWordDocView::tableOfContents()
{
    return nullptr;
}

// The whole-word argument is ignored. The caller owns the result and must delete it before this
// view goes away.
QDocView::SearchResult *QWordDocView::search(const QString &text, const QString &markup, bool)
{
    if (!m_pModel)
        return nullptr;
    return new QWordSearchResult(m_pModel, text, markup);
}

bool QWordDocView::isReflowable()
{
    return false;
}

bool QWordDocView::isVerticalText()
{
    return false;
}

bool QWordDocView::setVerticalText(bool)
{
    return false;
}

void QWordDocView::removeHighlight(int)
{
}

QString QWordDocView::pageText(int, int)
{
    return QString();
}

QString QWordDocView::textInRect(QPoint from, QPoint to)
{
    return m_pModel->TextInRect(QRect(from, to).normalized());
}

// Puts the file in a hidden folder beside the document: "/books/a.doc" gives
// "/books/.bookidxs/a.doc.data". A path without a slash gives an empty name.
QString QWordDocView::highlightFile() const
{
    QString path = m_url.toLocalFile();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    path.insert(slash, QLatin1String("/.bookidxs"));
    return path + QStringLiteral(".data");
}

QString QWordDocView::saveOfficeHighlights()
{
    const QString file = highlightFile();
    m_pModel->SaveHighlights(file);
    return file;
}

QString QWordDocView::officeNothing()
{
    return QString();
}

QString QWordDocView::selectedText()
{
    return m_pModel->TextInRect(m_selRect);
}

bool QWordDocView::addOfficeHighlight(QPoint from, QPoint to)
{
    // Normalized, so a selection dragged up or to the left covers the same area. The rectangle is
    // kept even when the highlight is refused, because selectedText() reads it.
    m_selRect = QRect(from, to).normalized();
    const bool ok = m_pModel->AddHighlight(m_selRect);
    if (ok) {
        update();
        ++m_nHighlightCount;
    }
    return ok;
}

void QWordDocView::loadOfficeHighlights()
{
    m_pModel->LoadHighlights(highlightFile());
}

void QWordDocView::removeOfficeHighlights()
{
    // Passes the area of the view to the model, then writes the file again, so that the stored
    // highlights follow the removal.
    m_pModel->RemoveHighlights(QRect(0, 0, width() - 1, height() - 1));
    m_pModel->SaveHighlights(highlightFile());
}

int QWordDocView::officeHighlightCount()
{
    return m_nHighlightCount;
}

int QWordDocView::officeZero1()
{
    return 0;
}

int QWordDocView::officeZero2()
{
    return 0;
}

void QWordDocView::announcePages()
{
    const int p = m_pModel->currentPage() - 1;
    emit pageNumberChanged(p, p, m_pModel->pageCount());
}

// Reports the Loaded state on each page-number signal of the model, so listeners must accept it
// more than once.
void QWordDocView::vUpdateNumber()
{
    qDebug("QWordDocView::vUpdateNumber");
    emit stateChanged(Loaded);
    announcePages();
}

void QWordDocView::vLoadFail()
{
    qDebug("QWordDocView::vLoadFail");
    emit stateChanged(Error);
    emit errorOccurred(tr("load failed !"), true);
}

void QWordDocView::vLoadRefused()
{
    qDebug("QWordDocView::vLoadRefused");
    emit stateChanged(Error);
    emit errorOccurred(tr("This file is not a document that can be read."), true);
}

// Refreshes the screen every 500 ms while the document loads, and announces the page numbers on
// each tick because the count may have grown.
void QWordDocView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QDocView::timerEvent(event);
        return;
    }
    // The basic timer repeats until it is stopped, so it is stopped first and started again only
    // if another tick is wanted.
    m_timer.stop();
    // Polling ends when the model has loaded or the counter has passed 19. Counting from 0 with
    // the first page shown, that is the 21st tick, after about 10.5 seconds.
    if (m_pModel->loaded() || m_nTimerCount > 19) {
        Vela::refreshScreen(1);
    } else {
        Vela::refreshScreen(0);
        m_timer.start(500, this);
        // While no page has been shown the counter starts over, so polling does not run out during
        // a long conversion. The increment below makes it 1 for the next tick.
        if (m_nTimerCount == 19 && !m_pModel->firstPageShown()) {
            m_nTimerCount = 0;
            Vela::refreshScreen(1);
        }
    }
    announcePages();
    ++m_nTimerCount;
}

// Takes a 0-based page, while the model wants a 1-based one. The number announced is the one
// requested, not read back from the model.
bool QWordDocView::gotoPage(int pos)
{
    m_pModel->Show_Page(pos + 1);
    emit scaleFactorChanged(m_dScale);
    emit pageNumberChanged(pos, pos, m_pModel->pageCount());
    emit arrowChanged(ARROW_NONE);
    return true;
}

// Scrolls down inside an enlarged page before turning it. Returns true only when the page was
// turned; a scroll keeps the page number, so nothing is announced.
bool QWordDocView::nextScreen()
{
    emit arrowChanged(ARROW_NONE);
    const int flags = m_pModel->EdgeFlags();
    if (flags != 0 && !(flags & OfficeViewer::EdgeBottom)) {
        m_pModel->ScrollBy(0, height() - 30);
        return false;
    }
    m_pModel->Show_Next_Page();
    announcePages();
    return true;
}

// The counterpart of nextScreen(), but it moves by the full height, without the 30 pixels of
// overlap.
bool QWordDocView::previousScreen()
{
    emit arrowChanged(ARROW_NONE);
    const int flags = m_pModel->EdgeFlags();
    if (flags != 0 && !(flags & OfficeViewer::EdgeTop)) {
        m_pModel->ScrollBy(0, -height());
        return false;
    }
    m_pModel->Show_Previous_Page();
    announcePages();
    return true;
}

void QWordDocView::paintEvent(QPaintEvent *event)
{
    qDebug() << "QWordDocView::paintEvent" << " m_bFull: " << m_bFull << " event->rect().height(): "
             << event->rect().height() << " Vela::device()->screenHeight(): " << Vela::screenHeight();
    // A repaint 60 pixels short of the screen height is taken as the switch to the full view. The
    // model is told once, as m_bFull blocks a second call, and this event paints nothing.
    if (!m_bFull && event->rect().height() == Vela::screenHeight() - 60) {
        m_pModel->showView(2);
        m_bFull = true;
        return;
    }
    QPainter painter(this);
    // The same rectangle serves as target and source, so the pixmap is drawn unscaled and its
    // coordinates are those of the view. Only the exposed part is copied.
    if (const QPixmap *image = m_pModel->pixmap())
        painter.drawPixmap(event->rect(), *image, event->rect());
    const int w = width(), h = height();
    const int flags = m_pModel->EdgeFlags();
    // Arrows mark the sides where more of the page lies outside the view. Reflowed pages get none.
    if (!m_bReflow && flags != 0) {
        auto draw = [&](const QPixmap &arrow, QPoint centre) {
            QRect r(QPoint(0, 0), arrow.size());
            r.moveCenter(centre);
            drawMarker(&painter, r, arrow);
        };
        if (!(flags & OfficeViewer::EdgeBottom)) {
            draw(m_arrowDown, QPoint((w - 1) / 2, (h - 1) + 3 - m_arrowDown.height() / 2));
            emit arrowChanged(ARROW_DOWN);
        }
        if (!(flags & OfficeViewer::EdgeTop)) {
            draw(m_arrowUp, QPoint((w - 1) / 2, m_arrowUp.height() / 2 + 3));
            emit arrowChanged(ARROW_UP);
        }
        if (!(flags & OfficeViewer::EdgeLeft)) {
            draw(m_arrowLeft, QPoint(m_arrowLeft.width() / 2 + 3, (h - 1) / 2));
            emit arrowChanged(ARROW_LEFT);
        }
        if (!(flags & OfficeViewer::EdgeRight)) {
            draw(m_arrowRight, QPoint((w - 1) - m_arrowRight.width() / 2 - 3, (h - 1) / 2));
            emit arrowChanged(ARROW_RIGHT);
        }
    }
    // Painted last, so that the overlay lies above the page and the arrows.
    paintOverlay(&painter, QRect(0, 0, w - 1, h - 1), event->rect());
}

// Calls QWidget's handler and so bypasses QDocView's. The default handler ignores the event, which
// lets Qt pass it on to the parent widget; the release handler does the same.
void QWordDocView::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void QWordDocView::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
}
