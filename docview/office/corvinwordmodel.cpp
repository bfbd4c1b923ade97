// The office model: the office kit's messages turned into reading state.
#include "docview/office/corvinwordmodel.h"
#include "device/vela.h"
#include "device/velaroot.h"
#include "power/velapowermanager.h"

#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QMetaObject>
#include <QPixmap>

// Drives an OfficeViewer from a widget that is never shown, and turns the viewer's callbacks into
// a page count, a page picture and signals. Settings builds the viewer, the pixmap and the
// callbacks; LoadDocument starts the layout, whose messages count pages and request the starting
// page; page messages then render into m_pPixmap and update the parent. Messages are queued with a
// generation number, so those of a viewer that showView has replaced are ignored. Power management
// is suspended through one shared flag while work is pending.
const char *const CorvinWordModel::TempFolder = "/home/data/temp";

// The message is queued by method name, so handleLoadMessage runs later from the model's event
// loop and not inside the kit's call. Both numbers are copied into the event, which makes it
// independent of this callback object. The method's name and its int parameters must match, or Qt
// finds nothing to call.
void FormatMsgCallback::onRecieveLoadMsg(int code)
{
    qDebug() << "FormatMsgCallback::onRecieveLoadMsg" << code;
    QMetaObject::invokeMethod(m_p, "handleLoadMessage", Qt::QueuedConnection, Q_ARG(int, m_generation),
                              Q_ARG(int, code));
}

// Acts at once and not through the queue, and without a check of the generation.
void FormatMsgCallback::onReset()
{
    m_p->setPageCount(0);
}

// Takes the same queued route to handlePageMessage. It serves page requests and text searches
// alike, since FindText passes the same callback.
void LoadPageMsgCallback::onRecieveLoadMsg(int code)
{
    qDebug() << "LoadPageMsgCallback::onRecieveLoadMsg" << code;
    QMetaObject::invokeMethod(m_p, "handlePageMessage", Qt::QueuedConnection, Q_ARG(int, m_generation),
                              Q_ARG(int, code));
}

CorvinWordModel::CorvinWordModel(QWidget *parent)
    : QWidget(parent), m_parent(parent)
{
    setAttribute(Qt::WA_DontShowOnScreen);
    hide();
    // The same size that LoadDocument uses for a model without a parent.
    Settings(600, 700);
}

CorvinWordModel::~CorvinWordModel()
{
    releaseKit();
    if (m_bPmSuspended) {
        m_bPmSuspended = false;
        VelaPowerManager::resumePM();
    }
    m_fileName.clear();
}

// The document is closed and the viewer deleted before the callbacks, because the viewer was given
// pointers to them. Clearing the pointers makes a second call harmless, but Settings must run
// before the model is used again.
void CorvinWordModel::releaseKit()
{
    if (m_pViewer)
        m_pViewer->closeDocument();
    delete m_pPixmap;
    m_pPixmap = nullptr;
    delete m_pViewer;
    m_pViewer = nullptr;
    delete m_pFormatCallback;
    m_pFormatCallback = nullptr;
    delete m_pPageCallback;
    m_pPageCallback = nullptr;
}

// Allocates a new pixmap, viewer and callbacks without freeing earlier ones, so releaseKit must
// come first whenever the model already has them.
void CorvinWordModel::Settings(int width, int height)
{
    qDebug() << "void CorvinWordModel::Settings(int width, int height)" << width << height;
    m_nCurrentPage = 1;
    m_nPageCount = 0;
    m_bLayoutFlag = false;
    // At least one pixel each way: a pixmap with a zero side is null and cannot be painted on.
    m_pPixmap = new QPixmap(qMax(1, width), qMax(1, height));
    m_pPixmap->fill(Qt::white);
    // Raised before the callbacks are made, as they carry the number in their messages. A message
    // queued under 1 is dropped once this has become 2.
    ++m_generation;
    m_pFormatCallback = new FormatMsgCallback(this, m_generation);
    m_pPageCallback = new LoadPageMsgCallback(this, m_generation);
    m_pViewer = new OfficeViewer;
    // A temporary folder that cannot be made refuses the document.
    m_bKitFailed = false;
    const QString temp = VelaRoot::path(QLatin1String(TempFolder));
    // The error is only noted here, so the viewer still exists for the other methods; LoadDocument
    // then does the refusing.
    try {
        if (!QDir(temp).exists())
            QDir().mkpath(temp);
        OfficeViewer::setTempPath(temp);
    } catch (const IDocviewerException &e) {
        qDebug() << "void CorvinWordModel::Settings: temporary folder" << e.code();
        m_bKitFailed = true;
    }
    m_pViewer->setViewRect(QRect(0, 0, width - 1, height - 1));
}

// The flag makes repeated holds count once. LoadDocument and the RequestPage that follows it both
// call this, yet there is one suspendPM, and a single releaseOpMode undoes it.
void CorvinWordModel::holdOpMode()
{
    if (!m_bPmSuspended) {
        m_bPmSuspended = true;
        VelaPowerManager::suspendPM();
    }
}

void CorvinWordModel::releaseOpMode()
{
    if (m_bPmSuspended) {
        m_bPmSuspended = false;
        VelaPowerManager::resumePM();
    }
}

void CorvinWordModel::LoadDocument(const QString &path)
{
    qDebug() << "void CorvinWordModel::LoadDocument()" << path;
    // Kept even when the load is refused, because showView loads this name again.
    m_fileName = path;
    if (path.isEmpty())
        return;
    if (m_bKitFailed) {
        // The kit has no temporary folder: the document is refused.
        m_bLoadStarted = true;
        // Queued so that the signal arrives after LoadDocument has returned, as the failures
        // reported by the kit do.
        QMetaObject::invokeMethod(this, "LoadDocumentFail", Qt::QueuedConnection);
        return;
    }
    if (m_parent) {
        holdOpMode();
        m_pViewer->loadDocument(path, m_bLayoutFlag, m_parent->width(), m_parent->height(), m_pFormatCallback, 1.0f);
    } else {
        m_pViewer->loadDocument(path, m_bLayoutFlag, 600, 700, m_pFormatCallback, 1.0f);
    }
}

void CorvinWordModel::Update()
{
    qDebug() << "void CorvinWordModel::Update()";
    if (m_parent)
        m_parent->update();
}

// The hold is taken before the request and normally ends in handlePageMessage. When loadPage
// throws, no page is on its way, so it is released here. True means only that the kit took the
// request, not that the page is ready.
bool CorvinWordModel::RequestPage(int page)
{
    holdOpMode();
    try {
        m_pViewer->loadPage(page, m_pPageCallback);
    } catch (...) {
        releaseOpMode();
        return false;
    }
    return true;
}

void CorvinWordModel::Show_Page(int PageNum)
{
    qDebug() << "void CorvinWordModel::Show_Page(int PageNum)" << PageNum;
    const int cur = m_pViewer->currentPage();
    m_nCurrentPage = cur;
    // A page the kit refuses leaves the kit's page current.
    if (cur > 0 && cur <= m_nPageCount && PageNum != cur && RequestPage(PageNum))
        m_nCurrentPage = PageNum;
}

void CorvinWordModel::Show_Next_Page()
{
    qDebug() << "void CorvinWordModel::Show_Next_Page()";
    const int cur = m_pViewer->currentPage();
    m_nCurrentPage = cur;
    if (cur < m_nPageCount) {
        // Set ahead of the page's arrival; a PageBeyond message later puts the kit's own page
        // back. On page 4 of 5 this gives 5, and on page 5 nothing is requested.
        m_nCurrentPage = cur + 1;
        RequestPage(cur + 1);
    }
}

void CorvinWordModel::Show_Previous_Page()
{
    qDebug() << "void CorvinWordModel::Show_Previous_Page()";
    const int cur = m_pViewer->currentPage();
    m_nCurrentPage = cur;
    // Page numbers start at 1, so the first page has no predecessor and the call changes nothing.
    if (cur > 1) {
        m_nCurrentPage = cur - 1;
        RequestPage(cur - 1);
    }
}

void CorvinWordModel::renderPage()
{
    // The pixmap is reused for every picture; without the fill, parts of the last one could remain
    // where the kit paints nothing.
    m_pPixmap->fill(Qt::white);
    m_pViewer->render(m_pPixmap);
}

void CorvinWordModel::Show_Zoom(double factor)
{
    qDebug() << "void CorvinWordModel::Show_Zoom(double factor)" << factor;
    m_pViewer->zoom(float(factor));
    renderPage();
    Update();
}

void CorvinWordModel::Show_Zoom(double factor, const QPoint &point)
{
    qDebug() << "void CorvinWordModel::Show_Zoom(double factor, QPoint point)" << factor << point;
    m_pViewer->zoomAt(float(factor), point.x(), point.y());
    renderPage();
    Update();
}

void CorvinWordModel::reflowView(bool on)
{
    qDebug() << "void CorvinWordModel::reflowView(bool)" << on;
}

// Changes the view size by building a new kit and loading the same file again. A nonzero full with
// a parent takes the parent's size, anything else the screen's.
void CorvinWordModel::showView(int full)
{
    qDebug() << "void CorvinWordModel::showView(int full)" << full;
    m_bLoadStarted = false;
    // Must be read before releaseKit, since the position goes away with the old viewer. It is
    // given to the new one before the load starts, so reading resumes at the same place.
    const int pos = m_pViewer->currentPosition();
    releaseKit();
    if (full != 0 && m_parent)
        Settings(m_parent->width(), m_parent->height());
    else
        Settings(Vela::screenWidth(), Vela::screenHeight());
    m_pViewer->setStartPosition(pos);
    LoadDocument(m_fileName);
    m_bLoadStarted = true;
    Update();
}

bool CorvinWordModel::getAllTextInThePage(int page, QString &text)
{
    qDebug() << "bool CorvinWordModel::getAllTextInThePage(int page, QString &text)" << page;
    return m_pViewer->pageText(page, text);
}

void CorvinWordModel::ScrollBy(int dx, int dy)
{
    m_pViewer->scrollBy(dx, dy);
    renderPage();
    Update();
}

int CorvinWordModel::EdgeFlags()
{
    return m_pViewer->edgeFlags();
}

QString CorvinWordModel::TextInRect(const QRect &rect)
{
    return m_pViewer->textInRect(rect);
}

int CorvinWordModel::CurrentPosition()
{
    return m_pViewer->currentPosition();
}

void CorvinWordModel::SetStartPosition(int position)
{
    m_pViewer->setStartPosition(position);
}

bool CorvinWordModel::AddHighlight(const QRect &rect)
{
    if (!m_pViewer->addHighlight(rect))
        return false;
    // A new highlight is drawn over the present picture, so no white fill is needed, whereas
    // RemoveHighlights has to clear the old marks first. Neither asks the parent to repaint; that
    // is left to the caller.
    m_pViewer->render(m_pPixmap);
    return true;
}

bool CorvinWordModel::RemoveHighlights(const QRect &rect)
{
    if (!m_pViewer->removeHighlights(rect))
        return false;
    renderPage();
    return true;
}

bool CorvinWordModel::SaveHighlights(const QString &file)
{
    return m_pViewer->saveHighlights(file);
}

bool CorvinWordModel::LoadHighlights(const QString &file)
{
    return m_pViewer->loadHighlights(file);
}

// Tells only that a viewer exists, which holds from Settings until releaseKit, whether or not a
// document is open.
bool CorvinWordModel::HasData()
{
    qDebug() << "bool CorvinWordModel::HasData()";
    return m_pViewer != nullptr;
}

// Looks at the pointer passed in and at nothing in the model.
bool CorvinWordModel::HasModel(void *pointer)
{
    qDebug() << "bool CorvinWordModel::HasModel()";
    return pointer != nullptr;
}

// Works as a switch: a call during a running search cancels it and starts no new one, even if the
// text differs. Results come later to handlePageMessage as FindMoved or FindNone.
void CorvinWordModel::FindText(const QString &match, bool isForward, bool isCaseSenser, bool isFirstFind)
{
    qDebug() << "void CorvinWordModel::FindText()" << isForward << isCaseSenser << isFirstFind;
    if (m_pViewer->isSearching())
        m_pViewer->cancelSearch();
    else
        m_pViewer->findText(match, isForward, isCaseSenser, isFirstFind, m_pPageCallback);
    Update();
}

// Closes the document but keeps the viewer, so later calls still have one to work with.
void CorvinWordModel::DestoryDocument()
{
    qDebug() << "void CorvinWordModel::DestoryDocument()";
    m_pPixmap->fill(Qt::white);
    m_pViewer->closeDocument();
}

void CorvinWordModel::ResumeLoadDocument()
{
    qDebug() << "void CorvinWordModel::ResumeLoadDocument()";
}

void CorvinWordModel::PauseLoadDocument()
{
    qDebug() << "void CorvinWordModel::PauseLoadDocument()";
}

void CorvinWordModel::ReadCurrentContents()
{
    qDebug() << "void CorvinWordModel::ReadCurrentContents()";
}

int CorvinWordModel::GetDocumentType(const QString &fileName)
{
    qDebug() << "int CorvinWordModel::GetDocumentType()";
    return OfficeViewer::documentType(fileName);
}

int CorvinWordModel::GetCurrentPosition()
{
    qDebug() << "int CorvinWordModel::GetCurrentPosition()";
    return m_pViewer->currentPosition();
}

// Asks the kit afresh, which also corrects an m_nCurrentPage that was set ahead of a page's
// arrival.
int CorvinWordModel::GetCurrentPageNumber()
{
    qDebug() << "int CorvinWordModel::GetCurrentPageNumber()";
    m_nCurrentPage = m_pViewer->currentPage();
    return m_nCurrentPage;
}

void CorvinWordModel::loadOutlineTbl(QList<IOutLineElement> &list)
{
    qDebug() << "void CorvinWordModel::loadOutlineTbl()";
    if (m_pViewer->hasOutline())
        list.clear();
}

void CorvinWordModel::selectOutline(int position, QList<IOutLineElement> &)
{
    qDebug() << "void CorvinWordModel::selectOutline()" << position;
}

void CorvinWordModel::gobackOutline(QList<IOutLineElement> &)
{
    qDebug() << "void CorvinWordModel::gobackOutline()";
}

void CorvinWordModel::getThumbnailImage(QPixmap *pixmap)
{
    qDebug() << "void CorvinWordModel::getThumbnailImage()";
    m_pViewer->thumbnail(pixmap);
}

void CorvinWordModel::handleLoadMessage(int generation, int code)
{
    // The message was queued by a kit that Settings has since replaced; counting it would spoil
    // the new document's page count.
    if (generation != m_generation)
        return;
    switch (code) {
    case OfficeViewer::PageLaidOut:
        ++m_nPageCount;
        break;
    case OfficeViewer::LayoutDone:
        // Without a parent, handlePageMessage returns before it sets m_bLoadStarted, so the end of
        // the layout sets it instead.
        if (m_parent)
            m_bLoaded = true;
        else
            m_bLoadStarted = true;
        break;
    case OfficeViewer::StartPageLaidOut:
        // The starting page is the last one counted when this message comes: after 7 PageLaidOut
        // messages, page 7 is requested. This relies on the queue keeping the order in which the
        // kit sent them.
        m_nCurrentPage = m_nPageCount;
        RequestPage(m_nPageCount);
        break;
    case OfficeViewer::ConvertFailed:
    case OfficeViewer::OpenFailed:
        m_bLoadStarted = true;
        // The load has ended without a page to show, so the hold taken by LoadDocument is given
        // back before the signal goes out.
        releaseOpMode();
        emit LoadDocumentFail();
        break;
    case OfficeViewer::NotADocument:
        m_bLoadStarted = true;
        releaseOpMode();
        emit LoadDocumentRefused();
        break;
    default:
        break;
    }
}

void CorvinWordModel::handlePageMessage(int generation, int code)
{
    if (generation != m_generation)
        return;
    switch (code) {
    case OfficeViewer::PageReady:
    case OfficeViewer::FindMoved:
        if (m_parent)
            m_pViewer->setViewRect(QRect(0, 0, m_parent->width() - 1, m_parent->height() - 11));
        else
            m_pViewer->setViewRect(QRect(0, 0, 599, 699));
        renderPage();
        if (!m_parent) {
            qDebug("m_p->m_parent == NULL");
            return;
        }
        // The signal goes out for the first page shown only. Settings does not clear the flag, so
        // a reload through showView does not send it again.
        if (!m_bFirstPageShown) {
            qDebug("emit m_p->UpdatePageNumber()");
            emit UpdatePageNumber();
            m_bFirstPageShown = true;
        }
        m_bLoadStarted = true;
        Update();
        // Ends the hold of LoadDocument or RequestPage only after the picture is rendered and the
        // repaint is asked for.
        releaseOpMode();
        break;
    case OfficeViewer::PageError:
        qDebug("LOADPAGE_ERROR_CALLBACK_TYPE");
        // Nothing more will be painted for this request: let the device
        // suspend again.
        releaseOpMode();
        break;
    case OfficeViewer::PageBeyond:
        // Show_Next_Page had already moved the number ahead; the page does not exist, so the kit's
        // current one is taken back.
        m_nCurrentPage = m_pViewer->currentPage();
        break;
    case OfficeViewer::FindNone:
        qDebug("FIND_TEXT_NOT_FIND");
        QMessageBox::information(m_parent, QString(), tr("Don't find the text"));
        break;
    default:
        break;
    }
}
