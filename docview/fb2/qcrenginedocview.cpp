// The FB2 view: the engine's pages, positions and texts as a QDocView.
#include "docview/fb2/qcrenginedocview.h"
#include "docview/fb2/fb2engine.h"
#include "docview/fb2/fb2fonts.h"
#include "device/vela.h"
#include "power/velapowermanager.h"
#include "device/velaroot.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QTimer>

#include <memory>

const char *const QCREngineDocView::FontsFolder = "/usr/local/astrel/fonts";
const char *const QCREngineDocView::StyleSheetFile = "/usr/local/astrel/etc/fb2.css";
const char *const QCREngineDocView::HyphenationFile = "/usr/local/astrel/etc/hyph-ru-en.pattern";
const char *const QCREngineDocView::BodyFontFile = "DroidSerif-Regular.ttf";

namespace {

// One node of the contents: the root (index -1) or an entry. The entries
// are a copy of the engine's list, shared by the nodes of one tree.
class QCREngineTOC : public QDocView::TableOfContent
{
public:
    // Only direct children are kept, as indexes into the shared list. With depths 0, 1, 2, 1, 0
    // the node at index 0 gets children 1 and 3: index 2 is a level too deep, and index 4 ends the
    // loop.
    QCREngineTOC(std::shared_ptr<const QVector<Fb2TocEntry>> entries, int index, int pageCount)
        : m_entries(std::move(entries)), m_index(index), m_pageCount(pageCount)
    {
        // The children: the entries one level deeper up to the next entry
        // at this node's level or above.
        const QVector<Fb2TocEntry> &list = *m_entries;
        // The root counts as depth -1, which makes the entries of depth 0 its children and lets
        // its loop run through the whole list.
        const int depth = index < 0 ? -1 : list[index].depth;
        for (int i = index + 1; i < list.size() && list[i].depth > depth; ++i) {
            if (list[i].depth == depth + 1)
                m_children << i;
        }
    }

    QString title() override
    {
        return m_index < 0 ? QString() : (*m_entries)[m_index].title;
    }

    // Returns a new object on each call, for the caller to delete; for the root it carries no
    // position.
    DocLocation *location() override
    {
        auto *loc = new DocLocation;
        if (m_index < 0)
            return loc;
        const Fb2TocEntry &e = (*m_entries)[m_index];
        loc->page = e.page;
        // A fraction of the page count taken when the tree was made: page 5 of 20 gives 0.25.
        loc->pos = m_pageCount > 0 ? double(e.page) / m_pageCount : 0.0;
        loc->bookmark = e.position;
        loc->text = e.title;
        return loc;
    }

    int count() override { return m_children.size(); }

    // Each call makes a new node for the caller. It shares the ownership of the entries, so it
    // stays valid after its parent is deleted.
    TableOfContent *child(int index) override
    {
        if (index < 0 || index >= m_children.size())
            return nullptr;
        return new QCREngineTOC(m_entries, m_children[index], m_pageCount);
    }

private:
    std::shared_ptr<const QVector<Fb2TocEntry>> m_entries;
    int m_index;
    int m_pageCount;
    QVector<int> m_children;
};

// An index outside the text counts as a boundary, so a word at the very start or end of a page
// still passes as whole.
bool isWordBoundary(const QString &s, int index)
{
    if (index < 0 || index >= s.size())
        return true;
    const QChar c = s.at(index);
    return c.isSpace() || c.isPunct();
}

// The hits of a text in the book, page by page.
class QCREngineSearchResult : public QDocView::SearchResult
{
public:
    QCREngineSearchResult(Fb2Engine *engine, const QString &text, const QString &markup, bool wholeWord)
        : m_text(text), m_markup(markup), m_wholeWord(wholeWord), m_engine(engine)
    {
    }

    // Looking ahead has to run the search, so the hit is stored for next(). Repeated calls find it
    // there and skip nothing.
    bool hasNext() override
    {
        if (!m_pending)
            m_pending.reset(find());
        return m_pending != nullptr;
    }

    // Hands over the stored hit, or searches when hasNext() was not called first. The caller owns
    // the result; null means there are no more hits.
    DocLocation *next() override
    {
        if (!m_pending)
            m_pending.reset(find());
        return m_pending.release();
    }

private:
    // The book's parts are laid out as the search reaches them, so a page
    // is the last one when the book has no page after it.
    bool isLastPage(int page) { return !m_engine->hasPage(page + 1); }

    DocLocation *find()
    {
        if (m_text.isEmpty() || m_engine->pageCount() < 1)
            return nullptr;
        // A position of -1 marks a search that has run through the last page, so later calls end
        // here instead of starting that page again.
        if (m_position == -1 && isLastPage(m_page))
            return nullptr;
        for (;;) {
            // Line ends count as spaces, so a phrase broken over two lines
            // is found.
            QString pageText = m_engine->pageText(m_page);
            // One character replaces one character, so offsets found here also fit the engine's
            // text of the page.
            pageText.replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (m_position < 0)
                m_position = 0;
            int i = pageText.indexOf(m_text, m_position, Qt::CaseInsensitive);
            // A rejected match moves the search on by one character only. For the whole word "art"
            // in "start art", the match at 2 fails because a "t" precedes it, and the one at 6 is
            // taken.
            while (i >= 0 && m_wholeWord
                   && !(isWordBoundary(pageText, i - 1) && isWordBoundary(pageText, i + m_text.size())))
                i = pageText.indexOf(m_text, i + 1, Qt::CaseInsensitive);
            if (i < 0) {
                // Pages are searched one at a time, so a phrase that runs over a page break is not
                // matched.
                if (isLastPage(m_page)) {
                    m_position = -1;
                    return nullptr;
                }
                ++m_page;
                m_position = 0;
                continue;
            }
            return makeHit(pageText, i);
        }
    }

    DocLocation *makeHit(const QString &pageText, int i)
    {
        auto *hit = new DocLocation;
        hit->page = m_page;
        const int full = m_engine->fullHeight();
        hit->pos = full > 0 ? double(m_engine->pageTop(m_page)) / full : 0.0;
        hit->bookmark = m_engine->pagePosition(m_page);

        QString source = pageText;
        // The next page's text is added behind, so a hit near the foot of the page still gets its
        // context, and the offset i stays valid.
        if (!isLastPage(m_page))
            source += QLatin1Char('\n') + m_engine->pageText(m_page + 1);
        // Up to 10 characters before the hit and 150 after it are shown. A hit of 5 characters at
        // 30 takes 20 to 30 and 35 to 185, cut to the text there is.
        const int matchEnd = i + m_text.size();
        const int start = qMax(i - 10, 0);
        const int end = qMin(matchEnd + 150, source.size());
        // Book text framed in the caller's markup is escaped.
        const bool escape = !m_markup.isEmpty();
        auto part = [escape](const QString &s) { return escape ? s.toHtmlEscaped() : s; };
        const QString marker = QCoreApplication::translate("QCREngineDocView", " ...");
        QString text;
        if (start < i)
            text += marker + part(source.mid(start, i - start));
        // The hit is shown as the caller typed it, which may differ in case from the page, since
        // matching ignores case.
        if (m_markup.isEmpty())
            text += m_text;
        else
            text += QString(m_markup).replace(QLatin1String("%1"), m_text.toHtmlEscaped());
        if (end > matchEnd)
            text += part(source.mid(matchEnd, end - matchEnd)) + marker;
        hit->text = text.simplified();

        // The next search on this page starts behind the hit, so hits never overlap.
        m_position = matchEnd;
        return hit;
    }

    QString m_text;
    QString m_markup;
    bool m_wholeWord;
    int m_page = 0;
    // Offset in the text of m_page where the next search starts; -1 once the last page is done.
    int m_position = 0;
    // Borrowed from the view, so a search result must not be used after the view is gone.
    Fb2Engine *m_engine;
    std::unique_ptr<DocLocation> m_pending;
};

} // namespace

QCREngineDocView::QCREngineDocView(QWidget *parent)
    : QDocView(parent)
{
    // Qt no longer clears the background before painting, so paintEvent has to fill the area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Set even if init fails, because a failed init keeps its hold and the destructor must give it
    // back.
    m_fontManager = true;
    if (!Fb2FontManager::init(VelaRoot::path(QLatin1String(FontsFolder))))
        qDebug("InitFontManager failed");

    // Hyphenation patterns: the engine breaks lines by its own rules, so
    // the pattern file is only looked for; a missing file is no error.
    QFile hyphenation(VelaRoot::path(QLatin1String(HyphenationFile)));
    if (hyphenation.open(QIODevice::ReadOnly))
        hyphenation.close();

    // Has to come before styleSheet(), which gives no font rules until a font is registered.
    Fb2FontManager::registerFont(QLatin1String(BodyFontFile));
    m_engine.reset(new Fb2Engine);

    QString css = Fb2FontManager::styleSheet();
    QFile sheet(VelaRoot::path(QLatin1String(StyleSheetFile)));
    if (sheet.open(QIODevice::ReadOnly)) {
        // The file's rules follow the font rules, so by the CSS cascade they win where both are
        // equally specific.
        const QString text = QString::fromUtf8(sheet.read(sheet.size()));
        if (!text.isEmpty())
            css += text;
    }
    m_engine->setStyleSheet(css);
    m_engine->setFontSize(int(DefaultFontSize));

    // The parts of a large book are counted in the background, one part a
    // turn of the event loop; the timer goes with the view.
    m_countTimer = new QTimer(this);
    m_countTimer->setSingleShot(true);
    // With no delay the timer fires as soon as the event loop is free. Being single-shot, it is
    // armed again by startCounting() for each further part.
    m_countTimer->setInterval(0);
    connect(m_countTimer, &QTimer::timeout, this, &QCREngineDocView::countStep);
}

QCREngineDocView::~QCREngineDocView()
{
    // The engine goes first, while the font manager still holds the fonts its style sheet refers
    // to.
    m_engine.reset();
    if (m_fontManager)
        Fb2FontManager::shutdown();
}

QString QCREngineDocView::type()
{
    return QStringLiteral("fb2");
}

QString QCREngineDocView::title()
{
    return m_engine->description().title;
}

DocMetaData *QCREngineDocView::metaData()
{
    if (!m_engine)
        return nullptr;
    const Fb2Description &d = m_engine->description();
    auto *meta = new DocMetaData;
    meta->title = d.title;
    meta->creator = d.authorText();
    meta->description = d.annotation;
    return meta;
}

// Reads the description from the given file and not from the loaded book, so the two may differ.
DocMetaData *QCREngineDocView::readMetaData(const QUrl &url, const QString &)
{
    auto *meta = new DocMetaData;
    const Fb2Description d = Fb2Engine::readDescriptionFromFile(url.toLocalFile());
    meta->title = d.title;
    meta->creator = d.authorText();
    meta->description = d.annotation;
    return meta;
}

QUrl QCREngineDocView::url()
{
    return m_url;
}

// Reports Loading at once and Error before returning. Loaded follows only from the event loop,
// through updateLoadState(), after the caller has had its turn.
void QCREngineDocView::setUrl(const QUrl &url)
{
    m_url = url;
    const QString path = url.toLocalFile();
    emit stateChanged(Loading);

    bool ok = false;
    {
        QFile file(path);
        // Opening is only a test, as the engine is given the path and not this file. A missing
        // file has size 0, so it passes the size limit and is turned away by open().
        if (file.size() <= MaxFileSize && file.open(QIODevice::ReadOnly)) {
            file.close();
            // Without a single font file the book is not loaded and the view ends in the Error
            // state.
            if (!m_fontManager || Fb2FontManager::fontCount() == 0) {
                qDebug("[QCREngineDocView] GetFontCount failed");
            } else {
                qDebug("[QCREngineDocView]  LoadDocument .... ");
                ok = m_engine->loadDocument(path);
                if (!ok)
                    qDebug("[QCREngineDocView]  LoadDocument failed");
            }
        }
    }
    if (!ok) {
        emit stateChanged(Error);
        return;
    }
    VelaPowerManager::delayOpMode(1);
    QTimer::singleShot(0, this, &QCREngineDocView::updateLoadState);
    qDebug("[QCREngineDocView]  setUrl end ");
}

void QCREngineDocView::updateLoadState()
{
    emit stateChanged(Loaded);
    // Lays the book out at a starting size when the engine has none or its size differs from the
    // view's. The portrait size is used if both its sides are set, else the built-in one; a later
    // resize event can replace it.
    if (m_engine->size().isEmpty() || m_engine->size() != QSize(m_width, m_height)) {
        const bool given = m_portraitWidth > 0 && m_portraitHeight > 0;
        m_width = given ? m_portraitWidth : LoadWidth;
        m_height = given ? m_portraitHeight : LoadHeight;
        m_engine->resize(m_width, m_height);
    }
    qDebug("[QCREngineDocView]  updateLoadState ");
}

// Each side may match either side of the screen, so both orientations pass: on a 600 by 800
// screen, 600 by 800 as well as 800 by 600.
bool QCREngineDocView::isFullSize(int width, int height)
{
    const int sw = Vela::screenWidth();
    const int sh = Vela::screenHeight();
    return (width == sw || width == sh) && (height == sh || height == sw);
}

// Only stores the sizes; nothing is laid out here. They count from the next resize, paint or load
// on.
void QCREngineDocView::setPageSizes(int portraitWidth, int portraitHeight, int landscapeWidth, int landscapeHeight)
{
    m_portraitWidth = portraitWidth;
    m_portraitHeight = portraitHeight;
    m_landscapeWidth = landscapeWidth;
    m_landscapeHeight = landscapeHeight;
}

// While neither width is set, the size of the whole screen is what counts as a page.
bool QCREngineDocView::isPageSize(int width, int height) const
{
    if (m_portraitWidth <= 0 && m_landscapeWidth <= 0)
        return isFullSize(width, height);
    return (width == m_portraitWidth || width == m_landscapeWidth)
        && (height == m_portraitHeight || height == m_landscapeHeight);
}

void QCREngineDocView::resizeEvent(QResizeEvent *event)
{
    qDebug("[resizeEvent] width = %d, height = %d", event->size().width(), event->size().height());
    m_width = event->size().width();
    m_height = event->size().height();
    // The size is recorded above, but a size that is no page size goes no further: laying out a
    // book for a passing size would be wasted work.
    if (!isPageSize(m_width, m_height))
        return;
    // During a search the layout stays as it is, so the engine's pages do not shift under it;
    // endSearch() catches up using the recorded size.
    if (m_holdPaint) {
        QTimer::singleShot(100, this, &QCREngineDocView::updatePageNumber);
        return;
    }
    if (m_engine->size() != QSize(m_width, m_height)) {
        qDebug("text_view->Resize");
        // In dictionary mode the view may change size while the book keeps its layout and page
        // breaks.
        if (!dictionaryMode())
            m_engine->resize(m_width, m_height);
    }
    VelaPowerManager::delayOpMode(101);
    QDocView::resizeEvent(event);
    QTimer::singleShot(100, this, &QCREngineDocView::updatePageNumber);
}

void QCREngineDocView::paintEvent(QPaintEvent *event)
{
    // Dictionary mode paints at any size and even during a search; otherwise the view needs a page
    // size and no hold.
    if (!((isPageSize(m_width, m_height) && !m_holdPaint) || dictionaryMode()))
        return;
    qDebug("[QCREngineDocView]  paintEvent ");
    QPainter painter(this);
    const QImage page = m_engine->pageImage();
    // Only arms the timer, so no further part is counted inside the paint event.
    startCounting();
    if (page.isNull())
        painter.fillRect(event->rect(), Qt::white);
    else
        painter.drawImage(QPoint(0, 0), page);
    paintOverlay(&painter, rect(), event->rect());
}

// Copies the engine's state into the view. bookmark(), positionForScreen() and the page turning
// methods read these copies, so this must run after whatever moves the page or changes the layout.
void QCREngineDocView::updatePageNumber()
{
    const int count = m_engine->pageCount();
    m_currentPage = m_engine->currentPage();
    m_fullHeight = m_engine->fullHeight();
    m_pageTop = m_engine->pageTop(m_currentPage);
    m_pageHeight = m_engine->pageHeight();
    m_shownCount = count;
    qDebug("[QCREngineDocView]  updatePageNumber ");
    emit pageNumberChanged(m_currentPage, m_currentPage, count);
    startCounting();
}

// May be called at any time: it does nothing while the timer is running, without a book, or once
// all parts are counted, which is also what ends the chain of steps.
void QCREngineDocView::startCounting()
{
    if (!m_countTimer->isActive() && m_engine->isLoaded() && !m_engine->isCounted())
        m_countTimer->start();
}

// One part of the book laid out, with the events served between parts;
// page numbers that changed are shown at once, in the panel's fast mode.
void QCREngineDocView::countStep()
{
    VelaPowerManager::delayOpMode(110);
    // Page numbers go out only if the page or the count differs from those last shown, which
    // spares the panel needless updates.
    if (m_engine->countStep()
        && (m_engine->currentPage() != m_currentPage || m_engine->pageCount() != m_shownCount)) {
        // The mode has to be set before the signal in updatePageNumber(), since its receivers may
        // redraw.
        Vela::setScreenUpdateMode(0, true);
        updatePageNumber();
    }
    if (m_engine->isCounted())
        qDebug("[QCREngineDocView]  pages counted: %d", m_engine->pageCount());
    startCounting();
}

int QCREngineDocView::pageMode()
{
    return 3;
}

bool QCREngineDocView::isPageModeSupported(int mode)
{
    return mode == 3;
}

bool QCREngineDocView::setPageMode(int mode)
{
    return mode == 3;
}

// Scale factors in this view are font sizes and not zoom ratios.
double QCREngineDocView::fitScaleFactor(int fitMode)
{
    return fitMode == 1 ? 22.0 : 18.0;
}

int QCREngineDocView::autoFitMode()
{
    return 3;
}

void QCREngineDocView::setAutoFitMode(int fitMode)
{
    if (fitMode == 2 || fitMode == 3)
        setScaleFactor(18.0, 0, 0);
}

double QCREngineDocView::zoomStep()
{
    return 1.0;
}

double QCREngineDocView::scaleFactor()
{
    return m_scale;
}

double QCREngineDocView::maximumScaleFactor()
{
    return 34.0;
}

bool QCREngineDocView::setScaleFactor(double factor, double dx, double dy)
{
    if (factor != m_scale) {
        // The engine takes a difference in whole steps, cut toward zero: from 18 to 22 it gets 4,
        // from 18 to 18.5 it gets 0. The size it returns is kept and announced, not the one asked
        // for.
        m_scale = m_engine->zoomFont(int(factor - m_scale));
        update();
        emit scaleFactorChanged(m_scale);
        VelaPowerManager::delayOpMode(101);
        QTimer::singleShot(100, this, &QCREngineDocView::updatePageNumber);
    }
    // The offsets are not applied; the result only says whether both were zero.
    return dx == 0 && dy == 0;
}

int QCREngineDocView::pageCount()
{
    return m_engine->pageCount();
}

// A screen shows one page, so first and last are the same; a negative page is given as 0.
int QCREngineDocView::pageNumberForScreen(int *last)
{
    const int page = qMax(m_currentPage, 0);
    if (last)
        *last = page;
    return page;
}

bool QCREngineDocView::renderThumbnail(QPaintDevice *device)
{
    // Grabbing the widget runs its paintEvent, so the conditions for painting hold for the
    // thumbnail too.
    const QPixmap pixmap = grab();
    if (pixmap.isNull() || pixmap.width() < 1 || pixmap.height() < 1)
        return false;
    // The smaller ratio keeps the proportions: a 600 by 800 page on a 150 by 100 device is scaled
    // by 0.125 to 75 by 100 and centred.
    const double s = qMin(double(device->width()) / pixmap.width(), double(device->height()) / pixmap.height());
    QRect target(0, 0, int(pixmap.width() * s), int(pixmap.height() * s));
    target.moveCenter(QPoint(device->width() / 2, device->height() / 2));
    QPainter painter(device);
    painter.drawPixmap(target, pixmap);
    return true;
}

QString QCREngineDocView::firstPageText()
{
    const Fb2Description &d = m_engine->description();
    return d.authorText() + d.title + d.annotation;
}

// Page and fraction come from the last updatePageNumber(), the position string straight from the
// engine. Page 0 is described by the book's author, title and annotation instead of its text.
DocLocation *QCREngineDocView::bookmark()
{
    auto *loc = new DocLocation;
    loc->page = m_currentPage;
    loc->pos = m_fullHeight > 0 ? double(m_pageTop) / m_fullHeight : 0.0;
    loc->bookmark = m_engine->currentPosition();
    loc->text = m_currentPage != 0 ? m_engine->currentPageText() : firstPageText();
    return loc;
}

void QCREngineDocView::gotoBookmark(const QString &location)
{
    if (m_engine->goToPosition(location))
        update();
}

// Gives the page's top and bottom as fractions of the whole height: top 1600 and height 800 in
// 8000 give 0.2 and 0.3. Without a laid out page both are 0, and either pointer may be null.
void QCREngineDocView::positionForScreen(double *start, double *end)
{
    double s = 0, e = 0;
    if (m_currentPage >= 0 && m_engine->pageCount() > 0 && m_fullHeight > 0) {
        s = double(m_pageTop) / m_fullHeight;
        e = double(m_pageTop + m_pageHeight) / m_fullHeight;
    }
    if (start)
        *start = s;
    if (end)
        *end = e;
}

QString QCREngineDocView::wordAt(QPoint pos)
{
    // Points more than 8 pixels below the page's height belong to no word.
    if (pos.y() > m_pageHeight + 8)
        return QString();
    return m_engine->wordAt(pos);
}

QDocView::TableOfContent *QCREngineDocView::tableOfContents()
{
    // The tree works on a copy, so it outlives a new layout, but its page numbers remain those of
    // this call.
    auto entries = std::make_shared<const QVector<Fb2TocEntry>>(m_engine->tableOfContents());
    return new QCREngineTOC(entries, -1, m_engine->pageCount());
}

QDocView::SearchResult *QCREngineDocView::search(const QString &text, const QString &markup, bool wholeWord)
{
    return new QCREngineSearchResult(m_engine.get(), text, markup, wholeWord);
}

QString QCREngineDocView::pageText(int, int)
{
    return QString();
}

// A plain flag and not a count: one endSearch() ends the hold, however many times this was called.
void QCREngineDocView::beginSearch()
{
    m_holdPaint = true;
}

void QCREngineDocView::endSearch()
{
    m_holdPaint = false;
    // A full size that arrived while painting was held is laid out now,
    // as its resize would have been.
    if (isPageSize(m_width, m_height) && m_engine->isLoaded() && !dictionaryMode()
        && m_engine->size() != QSize(m_width, m_height)) {
        m_engine->resize(m_width, m_height);
        QTimer::singleShot(100, this, &QCREngineDocView::updatePageNumber);
    }
    // Paint events during the hold drew nothing, so the view has to be painted again.
    update();
}

bool QCREngineDocView::doCommand(int command, int param)
{
    qDebug("[QCREngineDocView] doCommand cmd = %d, param = %d", command, param);
    const bool done = m_engine->doCommand(command, param);
    // Done even if the command failed, and before the repaint, so that nextScreen() and
    // previousScreen() test the page the engine is really on.
    updatePageNumber();
    update();
    return done;
}

bool QCREngineDocView::nextScreen()
{
    // Pages count from 0: with 10 pages the last step goes from 8 to 9. The count is asked anew
    // each time because it can change while parts are still being counted.
    if (!(m_currentPage < m_engine->pageCount() - 1))
        return false;
    doCommand(Fb2Engine::CmdPageForward, 1);
    return true;
}

bool QCREngineDocView::previousScreen()
{
    if (!(m_currentPage > 0))
        return false;
    doCommand(Fb2Engine::CmdPageBack, 1);
    return true;
}

bool QCREngineDocView::gotoPage(int pos)
{
    doCommand(Fb2Engine::CmdGoToPage, pos);
    return true;
}
