// The kit view: opening, states, errors, the password prompt, layout,
// painting and zoom.
#include "docview/kit/qadobedocview.h"

#include "docview/kit/qadobeclient.h"
#include "docview/kit/qadobesurface.h"
#include "docview/kit/qfontprovider.h"
#include "device/vela.h"
#include "widgets/velainputdialog.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace {

// The tolerance scales with the smaller magnitude, so it is relative, not a fixed distance. If one
// value is 0 the tolerance is 0 too, and only an exact 0 matches it.
bool fuzzyEqual(double a, double b)
{
    return std::fabs(a - b) <= 1e-12 * qMin(std::fabs(a), std::fabs(b));
}

// QDocView's page modes to the kit's paging modes; the same table both ways.
int kitMode(int mode)
{
    switch (mode) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 3;
    case 3: return 4;
    case 4: return 2;
    default: return 0;
    }
}

// Undoes kitMode(): view mode 2 goes out as 3 and comes back here as 2. setPageMode() compares the
// two ends, so the tables must change together.
int viewMode(int mode)
{
    switch (mode) {
    case 0: return 0;
    case 1: return 1;
    case 3: return 2;
    case 4: return 3;
    case 2: return 4;
    default: return 0;
    }
}

} // namespace

QDocView *QAdobeDocView::createView(const QString &mimeType, QWidget *parent)
{
    if (!initKit())
        return nullptr;
    QAdobeClient *client = new QAdobeClient;
    dpdoc::Document *document = dpkit::host()->createDocument(client, mimeType.toLatin1());
    if (!document) {
        delete client;
        return nullptr;
    }
    return new QAdobeDocView(document, client, parent);
}

QAdobeDocView::QAdobeDocView(dpdoc::Document *document, QAdobeClient *client, QWidget *parent)
    : QDocView(parent)
    , m_client(client)
    , m_document(document)
    , m_arrowUp(QStringLiteral(":/reader/scroll-up"))
    , m_arrowDown(QStringLiteral(":/reader/scroll-down"))
    , m_arrowLeft(QStringLiteral(":/reader/scroll-left"))
    , m_arrowRight(QStringLiteral(":/reader/scroll-right"))
{
    // Qt no longer clears the background, so paintEvent() has to cover the exposed area itself,
    // with the surface or with paper.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Direct delivery runs each slot inside the emit. paintDirty() depends on it: it clears
    // m_renderFailed, calls the renderer and reads the flag straight after, which a queued signal
    // would set too late.
    connect(m_client, &QAdobeClient::stateChanged, this, &QAdobeDocView::updateState, Qt::DirectConnection);
    connect(m_client, &QAdobeClient::sizeChanged, this, &QAdobeDocView::updateNavigation, Qt::DirectConnection);
    connect(m_client, &QAdobeClient::navigationChanged, this, &QAdobeDocView::updateNavigation, Qt::DirectConnection);
    connect(m_client, &QAdobeClient::errorOccurred, this, &QAdobeDocView::updateError, Qt::DirectConnection);
    connect(m_client, &QAdobeClient::repaintRequested, this, &QAdobeDocView::updateSurface, Qt::DirectConnection);
    connect(m_client, &QAdobeClient::passwordRequested, this, &QAdobeDocView::handlePassword, Qt::DirectConnection);
    connect(m_client, &QAdobeClient::renderFailed, this, [this]() { m_renderFailed = true; }, Qt::DirectConnection);
    connect(m_client, &QAdobeClient::layoutPaused, this, &QAdobeDocView::prerenderBeforeLayout, Qt::DirectConnection);
}

QAdobeDocView::~QAdobeDocView()
{
    if (m_passwordDialog) {
        // The interrupted request ends without this view. The prompt may be
        // in the middle of showing itself: it goes at the next turn of the
        // event loop, not under its own feet.
        VelaInputDialog *dialog = m_passwordDialog.data();
        dialog->reject();
        if (dialog->parent() == this)
            dialog->setParent(nullptr);
        dialog->deleteLater();
    }
    // The cached screens and the selection hold kit locations and go before the renderer. Renderer
    // and document were both created with m_client, so the client is deleted after them.
    m_client->cancelLoading(false);
    endSelection();
    dropCachedScreens();
    if (m_renderer)
        m_renderer->release();
    m_document->release();
    delete m_client;
    delete m_surface;
}

QString QAdobeDocView::type()
{
    return QStringLiteral("adobe");
}

QString QAdobeDocView::title()
{
    return m_title;
}

QUrl QAdobeDocView::url()
{
    return m_url;
}

void QAdobeDocView::setUrl(const QUrl &url)
{
    endSelection();
    dropCachedScreens();
    m_vertical = url.path().contains(QLatin1String(".v."), Qt::CaseInsensitive);
    if (QAdobeFontProvider *provider = QAdobeFontProvider::instance())
        provider->setVertical(m_vertical);
    m_failed = false;
    m_lastError = QString();
    m_startBookmark = QString();
    m_pageWidth = width();
    m_pageHeight = height();
    m_client->setDocumentUrl(url);
    m_url = url;
    // The state of the previous load is reset before this call, because client signals arrive
    // directly and may come while it is still running. m_url is set by then too, since
    // updateTitle() falls back on it.
    m_document->setURL(url.toEncoded());
    updateTitle();
    emit urlChanged(m_url);
}

QString QAdobeDocView::metaValue(const char *name)
{
    return QString::fromUtf8(m_document->getMetadata(name, 0));
}

void QAdobeDocView::updateTitle()
{
    QString title = metaValue("DC.title");
    // Without a title in the metadata the last part of the path stands in: "/books/a.epub" gives
    // "a.epub". A path with no slash is kept whole, as lastIndexOf() then returns -1.
    if (title.isEmpty()) {
        title = m_url.path();
        title = title.mid(title.lastIndexOf(QLatin1Char('/')) + 1);
    }
    if (title != m_title) {
        m_title = title;
        emit titleChanged(m_title);
    }
}

void QAdobeDocView::updateState(int state)
{
    switch (state) {
    // State 1 builds the renderer, so nothing can be laid out or drawn before it. The start
    // bookmark is not cleared here, so a renderer built again before state 2 or 3 gets it too.
    case 1:
        updateTitle();
        setupRenderer();
        // The kit shows that place as soon as the chapters up to it are
        // counted, before the rest of the book.
        if (m_renderer && !m_startBookmark.isEmpty())
            navigateToBookmark(m_startBookmark);
        break;
    case 2:
        m_startBookmark = QString();
        updateNaturalSize();
        // updateSurface() takes surface coordinates, so the widget's rectangle is mapped back
        // first. With vertical text a 600 x 800 widget stands over an 800 x 600 surface.
        updateSurface(m_inverseTransform.mapRect(rect()));
        updateNavigation();
        break;
    case 3:
        m_startBookmark = QString();
        emit errorOccurred(m_lastError, true);
        break;
    default:
        break;
    }
    emit stateChanged(state);
}

void QAdobeDocView::updateError(const QString &msg)
{
    const bool wasFailed = m_failed;
    if (msg.startsWith(QLatin1String("W_PDF_STD_SECURITY_PASSWORD"))) {
        emit errorOccurred(tr("Wrong password."), false);
        return;
    }
    // The text sent along is the one already in m_lastError, so whoever aborts must set it
    // beforehand, as handlePassword() does.
    if (msg == QLatin1String("!ABORT")) {
        m_failed = true;
        update();
        if (!wasFailed)
            emit errorOccurred(m_lastError, true);
        return;
    }
    // From here the message itself no longer matters; the document's error list decides. A
    // password error there counts as fatal even when hasFatalErrors() says otherwise.
    dpdoc::ErrorList *list = m_document->getErrorList();
    if (!list)
        return;
    bool fatal = list->hasFatalErrors();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i).startsWith("E_PDF_STD_SECURITY_PASSWORD")) {
            m_lastError = tr("Wrong password.");
            fatal = true;
            break;
        }
    }
    list->release();
    if (fatal) {
        m_failed = true;
        update();
        m_client->cancelLoading(false);
        if (!wasFailed)
            emit errorOccurred(m_lastError, true);
    }
}

void QAdobeDocView::handlePassword()
{
    // A view that works out of sight (the file search's content test)
    // asks no one: the document stays closed.
    if (property("velaNoPrompts").toBool()) {
        m_lastError = tr("Cancelled by user.");
        m_client->cancelLoading(true);
        return;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // exec() runs an event loop of its own in which both the view and the prompt can be destroyed,
    // so each is watched by a QPointer. The view is tested first, because m_passwordDialog is a
    // member of it.
    QPointer<QAdobeDocView> self(this);
    QPointer<VelaInputDialog> dialog = new VelaInputDialog(window(), Qt::WindowFlags(), QString());
    m_passwordDialog = dialog;
    dialog->setHint(tr("Password:"));
    dialog->exec();
    // The view may have gone while the prompt ran; it took the prompt along.
    if (!self)
        return;
    m_passwordDialog = nullptr;
    if (!dialog)
        return;
    const QString text = dialog->text();
    delete dialog.data();
    if (!text.isEmpty()) {
        QByteArray password = text.toUtf8();
        m_document->setDocumentPassword(password);
        password.fill('\0');
        return;
    }
    m_lastError = tr("Cancelled by user.");
    m_client->cancelLoading(true);
}

void QAdobeDocView::updateUrl(const QUrl &url)
{
    if (url.scheme() != m_url.scheme() || url.authority() != m_url.authority() || !m_url.isParentOf(url))
        return;
    const QByteArray whole = url.toEncoded();
    const QByteArray base = m_url.toEncoded();
    dpdoc::Location *location = m_document->getLocationFromBookmark(whole.mid(base.size()));
    if (location && m_renderer) {
        m_renderer->navigateToLocation(location);
    }
    if (location)
        location->release();
}

void QAdobeDocView::setupRenderer()
{
    if (m_renderer) {
        endSelection();
        dropCachedScreens();
        m_renderer->release();
        m_renderer = nullptr;
    }
    m_renderer = m_document->createRenderer(m_client);
    if (!m_renderer)
        return;
    dpdoc::Matrix identity;
    m_renderer->setNavigationMatrix(identity);
    m_renderer->setUseInternalRenderers(false);
    // -1 matches no real size, so the next updateLayout() passes the viewport to the new renderer
    // even if the view has not changed size.
    m_viewportWidth = m_viewportHeight = -1;

    // A renderer that takes another font size reflows its text.
    const double f0 = m_renderer->getFontSize();
    // The trial size must differ from the present one: 18 is tried as 19, and 12, say, as 18. If
    // getFontSize() then reports a change, the text reflows and m_scale holds a font size;
    // otherwise m_scale is a zoom factor.
    m_renderer->setFontSize(fuzzyEqual(f0, 18.0) ? 19.0 : 18.0);
    const double f1 = m_renderer->getFontSize();
    m_reflowable = !fuzzyEqual(f0, f1);
    if (m_reflowable)
        m_scale = f1;
    updateNaturalSize();
    setPageMode(0);
}

// ---------------------------------------------------------------- layout

bool QAdobeDocView::updateNaturalSize()
{
    if (!m_renderer)
        return false;
    double w = 0, h = 0;
    bool fixed = false;
    m_renderer->getNaturalSize(&w, &h, &fixed);
    // Compared as floats, because the members are floats: a double such as 595.28 would differ
    // from its own rounded copy on each call, and updateNavigation() would lay out again every
    // time.
    const bool changed = float(w) != m_pageWidth || float(h) != m_pageHeight;
    m_pageWidth = float(w);
    m_pageHeight = float(h);
    return changed;
}

QRectF QAdobeDocView::pageRect()
{
    if (!m_renderer)
        return QRectF(QPointF(0, 0), QSizeF(size()));
    // The page in surface coordinates: its corner is the matrix offset, its size the natural size
    // times the scale. In mode 4 m_scale is divided out again, so 400 wide at a = 2 and m_scale =
    // 2 stays 400.
    const dpdoc::Matrix m = m_renderer->getNavigationMatrix();
    double w = m_pageWidth * m.a;
    double h = m_pageHeight * m.d;
    if (m_pageMode == 4 && m_scale > 0) {
        w /= m_scale;
        h /= m_scale;
    }
    return QRectF(m.e, m.f, w, h);
}

void QAdobeDocView::updatePan()
{
    if (!m_renderer)
        return;
    const QRectF page = pageRect();
    // The pan is the share of the page left of or above the surface: x = -150 on a page 600 wide
    // gives 0.25. Being a share, it keeps the place when the scale changes. A centred page gives a
    // negative value, which applyScale() does not use as a shift.
    m_panX = page.width() > 0 ? -page.x() / page.width() : 0.0;
    m_panY = page.height() > 0 ? -page.y() / page.height() : 0.0;
}

bool QAdobeDocView::updateLayout()
{
    if (!m_surface) {
        dropCachedScreens();
        const QSize s = m_vertical ? QSize(height(), width()) : size();
        m_surface = new QAdobeSurface(s.width(), s.height(), m_paperColour);
        m_dirty = m_surface->rect();
        update();
    }
    if (m_renderer) {
        double f = 1.0;
        if (m_pageMode == 4) {
            const double fit = fitScaleFactor(m_autoFitMode);
            f = fit > 0 ? 1.0 / fit : 1.0;
        }
        const int w = int(m_surface->width() * f);
        const int h = int(m_surface->height() * f);
        if (w != m_viewportWidth || h != m_viewportHeight) {
            dropCachedScreens();
            m_renderer->setViewport(w, h, true);
            updateNaturalSize();
            m_viewportWidth = w;
            m_viewportHeight = h;
        }
    }
    m_paintTransform = QTransform();
    if (m_vertical) {
        // A surface point (x, y) lands at (width - y, x) on the widget. For a 600 x 800 widget the
        // surface's origin is the top right corner and its far end (800, 600) the bottom left.
        m_paintTransform.translate(width(), 0);
        m_paintTransform.rotate(90);
    }
    m_inverseTransform = m_paintTransform.inverted();
    return applyScale();
}

bool QAdobeDocView::applyScale()
{
    // m_inLayout stops a second entry: the matrix and font calls below can raise navigation
    // signals, which arrive directly and would lead back here through updateNavigation().
    if (!m_renderer || !m_surface || m_inLayout)
        return false;
    m_inLayout = true;
    m_scale = fitScaleFactor(m_autoFitMode);
    // Reflowable text is sized by its font, with m_scale as the font size, so its matrix stays at
    // 1.
    const double s = m_reflowable ? 1.0 : m_scale;
    const double w = m_pageWidth * s;
    const double h = m_pageHeight * s;
    const double W = m_surface->width();
    const double H = m_surface->height();
    // A page narrower than the surface is centred: 400 in 600 gives 100. A wider one is shifted by
    // its pan, 1200 * 0.25 giving -300. The shift is held between 0 and w - W so no gap opens at
    // either edge, and cut to whole pixels.
    const double tx = w < W ? (W - w) * 0.5 : -std::trunc(qMin(qMax(w * m_panX, 0.0), w - W));
    const double ty = h < H ? (H - h) * 0.5 : -std::trunc(qMin(qMax(h * m_panY, 0.0), h - H));

    dpdoc::Matrix m = m_renderer->getNavigationMatrix();
    const double oldA = m.a;
    // Scales are compared in steps of 1/65536 and up to 9 steps count as equal, offsets up to one
    // pixel. Small rounding differences then do not cause a new matrix, dropped screens and fresh
    // signals.
    const bool sameScale = std::llabs((long long)(m.a * 65536) - (long long)(s * 65536)) <= 9;
    bool changed = false;
    if (!(sameScale && std::llabs((long long)m.e - (long long)tx) <= 1 && std::llabs((long long)m.f - (long long)ty) <= 1)) {
        if (!sameScale)
            m.a = m.d = s;
        if (std::llabs((long long)m.e - (long long)tx) > 1)
            m.e = tx;
        if (std::llabs((long long)m.f - (long long)ty) > 1)
            m.f = ty;
        m_renderer->setNavigationMatrix(m);
        m = m_renderer->getNavigationMatrix();
        changed = true;
    }
    bool fontChanged = false;
    if (m_reflowable) {
        if (std::llabs((long long)(m_renderer->getFontSize() * 65536) - (long long)(m_scale * 65536)) > 9) {
            m_renderer->setFontSize(m_scale);
            fontChanged = true;
        }
    } else {
        m_scale = m.a;
    }
    updatePan();
    if (!sameScale || fontChanged)
        dropCachedScreens();
    if (changed || fontChanged)
        emitPageNumbers();
    // Cleared before the signal, so a receiver that sets another scale is not turned away by the
    // check at the top.
    m_inLayout = false;
    if (s != oldA || fontChanged)
        emit scaleFactorChanged(m_scale);
    return changed;
}

int QAdobeDocView::pageMode()
{
    return m_pageMode;
}

bool QAdobeDocView::isPageModeSupported(int mode)
{
    return m_reflowable ? mode == 0 : true;
}

bool QAdobeDocView::setPageMode(int mode)
{
    if (!m_renderer)
        return false;
    // The kit answers with the mode it took. If that is another one, m_pageMode still follows the
    // kit and the call fails before any layout is done.
    m_pageMode = viewMode(m_renderer->setPagingMode(kitMode(mode)));
    if (m_pageMode != mode)
        return false;
    if (m_pageMode == 2) {
        dpdoc::PageDecoration d;
        d.pageGap = 1.0;
        d.borderWidth = 1.0;
        d.shadowWidth = 0.0;
        d.shadowOffset = 2.5;
        d.backgroundColor = 0xFFFFFF;
        d.borderColor = 0x66645C;
        d.shadowColor = 0x808080;
        d.pageColor = 0x000000;
        m_renderer->setPageDecoration(d);
    }
    dropCachedScreens();
    updateNaturalSize();
    updatePan();
    setAutoFitMode(1);
    return true;
}

bool QAdobeDocView::isReflowable()
{
    return m_reflowable;
}

double QAdobeDocView::fitScaleFactor(int fit)
{
    // Fit 0 means the scale was set by hand and is kept. The result has the unit of m_scale: a
    // font size for reflowable text, otherwise a zoom factor.
    if (!m_renderer || !m_surface || fit == 0)
        return m_scale;
    if (m_reflowable)
        return fit == 2 ? 14.0 : 18.0;
    if (m_pageMode == 4)
        return 2.0;
    const float sw = float(m_surface->width());
    const float sh = float(m_surface->height());
    const float pw = m_pageWidth > 0 ? m_pageWidth : sw;
    const float ph = m_pageHeight > 0 ? m_pageHeight : sh;
    const float widthFit = sw / pw;
    if (fit == 1 && Vela::orientation() != 0)
        return widthFit;
    if (fit == 1 || fit == 2) {
        // A paged view must show the whole page, so the tighter side wins: a 600 x 900 page on 600
        // x 800 gives min(1, 0.89) = 0.89. The other modes fit the width alone.
        if (isPaged())
            return qMin(widthFit, sh / ph);
        return widthFit;
    }
    if (fit == 3)
        return widthFit;
    if (fit == 4)
        return sh / ph;
    return 1.0;
}

int QAdobeDocView::autoFitMode()
{
    return m_autoFitMode;
}

void QAdobeDocView::setAutoFitMode(int mode)
{
    m_autoFitMode = mode;
    updateLayout();
}

double QAdobeDocView::zoomStep()
{
    return m_reflowable ? 2.0 : 0.25;
}

double QAdobeDocView::scaleFactor()
{
    return m_scale;
}

double QAdobeDocView::maximumScaleFactor()
{
    return m_reflowable ? 24.0 : 3.0;
}

bool QAdobeDocView::setScaleFactor(double factor, double dx, double dy)
{
    if (m_surface) {
        const QRectF page = pageRect();
        // dx and dy are shares of the surface; the point they name becomes the new left or top
        // edge, as far as the page reaches. With a 600 wide page at x = 0 on a 600 wide surface,
        // dx = 0.25 gives a pan of 0.25, and at factor 2 the page is shifted by 300.
        m_panX = page.width() > 0 ? (-page.x() + m_surface->width() * dx) / page.width() : 0.0;
        m_panY = page.height() > 0 ? (-page.y() + m_surface->height() * dy) / page.height() : 0.0;
    } else {
        m_panX = m_panY = 0.0;
    }
    const double fit = fitScaleFactor(2);
    // A factor at or below the fit snaps to it and turns automatic fitting on, so asking
    // reflowable text for 12 gives 14. A larger one sets fit 0, or the next layout would overwrite
    // it.
    if (fit >= factor) {
        m_scale = fit;
        m_autoFitMode = 2;
    } else {
        m_scale = factor;
        m_autoFitMode = 0;
    }
    return updateLayout();
}

bool QAdobeDocView::isVerticalText()
{
    return m_vertical;
}

bool QAdobeDocView::setVerticalText(bool on)
{
    if (!m_reflowable)
        return false;
    if (on == m_vertical)
        return true;
    m_vertical = on;
    if (QAdobeFontProvider *provider = QAdobeFontProvider::instance())
        provider->setVertical(on);
    if (!m_renderer)
        return true;
    delete m_surface;
    m_surface = nullptr;
    updateLayout();
    updateSurface(m_surface->rect());
    return true;
}

void QAdobeDocView::resizeEvent(QResizeEvent *event)
{
    QDocView::resizeEvent(event);
    // A resize to the size the surface already has changes nothing.
    const QSize wanted = m_vertical ? QSize(height(), width()) : size();
    if (m_surface && m_surface->size() == wanted)
        return;
    delete m_surface;
    m_surface = nullptr;
    updateLayout();
}

void QAdobeDocView::updateSurface(const QRect &area)
{
    if (m_inPrerender)
        return;
    // The area is in surface coordinates and is collected here until paintDirty() draws it; only
    // the update request is turned into widget coordinates.
    m_dirty = m_dirty.isEmpty() ? area : (m_dirty | area);
    update(m_paintTransform.mapRect(area) & rect());
}

void QAdobeDocView::updateNavigation()
{
    if (m_inPrerender || m_inLayout || !m_renderer)
        return;
    if (updateNaturalSize()) {
        updatePan();
        applyScale();
        return;
    }
    if (!m_pressPos.isNull() && !m_reflowable && m_renderer->getNavigationMatrix().a != m_scale) {
        updatePan();
        applyScale();
        return;
    }
    updatePan();
    emitPageNumbers();
}

void QAdobeDocView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    QString message;
    if (m_failed)
        // Blank while the owner shows the failure in a box of its own.
        message = property("velaFailureBoxShown").toBool() ? QStringLiteral(" ") : tr("The document can't be opened.");
    else if (!m_renderer || !m_surface)
        message = QStringLiteral(" ");
    // A single space is a message too: it leaves a plain sheet of paper and keeps the code below
    // from using a missing renderer or surface.
    if (!message.isEmpty()) {
        painter.fillRect(event->rect(), m_paperColour);
        QFont font = painter.font();
        font.setPixelSize(20);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(rect().adjusted(50, 50, -50, -50), Qt::AlignCenter | Qt::TextWordWrap, message);
        return;
    }

    paintDirty();

    if (!m_vertical) {
        painter.drawImage(event->rect(), *m_surface, event->rect());
    } else {
        painter.setTransform(m_paintTransform);
        // The exposed area is turned back into surface coordinates. Source and target are then the
        // same rectangle, as the painter's transform does the rotation.
        const QRect source = m_inverseTransform.mapRect(event->rect()) & m_surface->rect();
        painter.drawImage(source, *m_surface, source);
        painter.resetTransform();
    }
    paintOverlay(&painter, rect(), event->rect());
    paintScrollArrows(&painter, event->rect());
}

void QAdobeDocView::paintDirty()
{
    m_dirty &= m_surface->rect();
    if (!m_dirty.isEmpty()) {
        // Paper goes under the whole dirty area, while outside mode 4 the renderer draws only the
        // part on the page, so the margins stay plain.
        QAdobeSurface::fillPaper(m_surface, m_dirty);
        QRect area = m_dirty;
        if (m_pageMode != 4)
            area &= pageRect().toAlignedRect();
        m_renderFailed = false;
        // The right and bottom edges are passed as exclusive, while QRect::right() is the last
        // pixel: 600 columns from 0 give 599, passed as 600.
        if (!area.isEmpty())
            m_renderer->paint(area.left(), area.top(), area.right() + 1, area.bottom() + 1, m_surface);
        if (m_renderFailed)
            paintBrokenPage(area);
        restartPrerender();
    }
    m_dirty = QRect();
}

// A page that cannot be drawn: one line on paper where it would be,
// instead of a blank page.
void QAdobeDocView::paintBrokenPage(const QRect &area)
{
    const QRect target = area & m_surface->rect();
    if (target.isEmpty())
        return;
    QRect page = pageRect().toAlignedRect() & m_surface->rect();
    if (page.isEmpty())
        page = m_surface->rect();
    // Drawn in colour, then put into the surface's greys.
    QImage line(target.size(), QImage::Format_RGB32);
    line.fill(m_surface->paper());
    {
        QPainter painter(&line);
        // The text is laid out for the whole page and shifted by the target's corner, so a message
        // drawn in several dirty strips still joins up.
        painter.translate(-target.topLeft());
        QFont font = painter.font();
        font.setPixelSize(20);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(page.adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                         tr("This page can't be shown."));
    }
    for (int y = 0; y < line.height(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(line.constScanLine(y));
        uchar *to = m_surface->scanLine(target.top() + y) + target.left();
        for (int x = 0; x < line.width(); ++x)
            to[x] = uchar(qGray(from[x]));
    }
}

QAdobeSurface *QAdobeDocView::finishSurface()
{
    if (m_renderer && m_surface && !m_failed)
        paintDirty();
    return m_surface;
}

void QAdobeDocView::paintScrollArrows(QPainter *painter, const QRect &exposed)
{
    const QRectF page = m_paintTransform.mapRect(pageRect());
    const QRect r = rect();
    auto draw = [&](const QPixmap &pixmap, int cx, int cy) {
        if (pixmap.isNull())
            return;
        QRect target(0, 0, pixmap.width(), pixmap.height());
        target.moveCenter(QPoint(cx, cy));
        if (target.adjusted(-4, -4, 4, 4).intersects(exposed))
            drawMarker(painter, target, pixmap);
    };
    // Vertical text that is not paged gets up and down arrows only, other unpaged text left and
    // right only, and the paged modes can show all four.
    const bool sideways = !(m_vertical && !isPaged());
    const bool upDown = isPaged() || m_vertical;
    if (sideways && page.left() < r.left() - 2)
        draw(m_arrowLeft, r.left() + 10 + m_arrowLeft.width() / 2, (r.top() + r.bottom()) / 2);
    if (sideways && page.left() + page.width() > r.right() + 2)
        draw(m_arrowRight, r.right() - m_arrowRight.width() / 2 - 10, (r.top() + r.bottom()) / 2);
    if (upDown && page.top() < r.top() - 2)
        draw(m_arrowUp, (r.left() + r.right()) / 2, r.top() + 10 + m_arrowUp.height() / 2);
    if (upDown && page.top() + page.height() > r.bottom() + 2)
        draw(m_arrowDown, (r.left() + r.right()) / 2, r.bottom() - m_arrowDown.height() / 2 - 10);
}

bool QAdobeDocView::renderThumbnail(QPaintDevice *device)
{
    if (!m_renderer || !m_surface || !device)
        return false;
    const QRect target(0, 0, device->width(), device->height());
    if (m_surface->width() <= 0 || m_surface->height() <= 0)
        return false;
    // The smaller ratio keeps the proportions: a 600 x 800 surface on a 150 x 150 device takes
    // 0.1875 and becomes 112 x 150, centred on paper.
    const double factor = qMin(double(target.width()) / m_surface->width(), double(target.height()) / m_surface->height());
    QRect scaled(0, 0, int(m_surface->width() * factor), int(m_surface->height() * factor));
    scaled.moveCenter(target.center());
    QPainter painter(device);
    painter.fillRect(target, m_paperColour);
    painter.drawImage(scaled, *m_surface);
    return true;
}
