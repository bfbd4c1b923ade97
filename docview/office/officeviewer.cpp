// The office kit's viewer: LibreOffice converts, MuPDF pages and draws.
#include "docview/office/officeviewer.h"
#include "docview/mupdf/mupdfimage.h"
#include "device/velaprocess.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

#include <cmath>

namespace {

// Turns an office file into a PDF with a soffice child process, then serves page images, text,
// highlights and searches from it. loadDocument() starts a thread that converts, opens the result
// and announces its pages; loadPage() makes an announced page current, and render() draws it in
// the caller's thread. Loading, page changes and searches have a thread each and report through
// callbacks. m_lock guards the open PDF with the page, zoom, scroll and highlight state;
// g_settingsLock guards the settings shared by all viewers. The threads must be joined before the
// PDF is closed.
QMutex g_settingsLock;
QString g_tempPath;
int g_timeout = 120000;

// The converted document's pages through the MuPDF layer (0-based).
bool hasPage(mk_doc *pdf, int page)
{
    return pdf && page >= 0 && page < mk_count_pages(pdf);
}

// On failure width and height stay untouched, so callers set them to 0 beforehand.
bool pageSize(mk_doc *pdf, int page, float *width, float *height)
{
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!hasPage(pdf, page) || mk_page_bounds(pdf, page, &x0, &y0, &x1, &y1) != 0)
        return false;
    *width = x1 - x0;
    *height = y1 - y0;
    return true;
}

// The characters of a page (mk_free), their number; -1 on failure.
int pageChars(mk_doc *pdf, int page, mk_char **chars)
{
    int n = 0;
    *chars = nullptr;
    if (!hasPage(pdf, page) || mk_page_chars_ex(pdf, page, 0, chars, &n) != 0)
        return -1;
    return n;
}

QString pageString(mk_char *chars, int n)
{
    QString text;
    int line = -1;
    for (int i = 0; i < n; ++i) {
        if (line >= 0 && chars[i].line != line)
            text += QLatin1Char('\n');
        line = chars[i].line;
        // One code point may become two QChars, which is why the character is not appended as a
        // single QChar.
        text += QString::fromUcs4(reinterpret_cast<const uint *>(&chars[i].c), 1);
    }
    return text;
}

} // namespace

OfficeViewer::OfficeViewer() = default;

// Destroying a std::thread that is still joinable ends the program, so the threads are joined
// here. This may call onReset(), so the load callback must still be alive.
OfficeViewer::~OfficeViewer()
{
    closeDocument();
}

// Throws when the path is empty or cannot be created, leaving the old setting in place. The lock
// is held through the sweep, so a conversion asking for tempPath() waits until the old folders are
// gone.
void OfficeViewer::setTempPath(const QString &path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        throw IDocviewerException(IDocviewerException::TempPathFailed);
    QMutexLocker locker(&g_settingsLock);
    g_tempPath = path;
    // The work folders that conversions of an earlier run left behind (it
    // was killed or crashed during one) go, once a run, before this run
    // converts anything there.
    static QSet<QString> swept;
    // The absolute form makes a relative and a full spelling of one folder count as the same entry
    // in swept.
    const QString folder = QDir(path).absolutePath();
    if (swept.contains(folder))
        return;
    swept.insert(folder);
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("convert-*")},
                                             QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        qWarning("OfficeViewer: removing the work folder \"%s\" an earlier conversion left", qPrintable(name));
        QDir(dir.filePath(name)).removeRecursively();
    }
}

QString OfficeViewer::tempPath()
{
    QMutexLocker locker(&g_settingsLock);
    return g_tempPath;
}

// Milliseconds. convert() reads the value once, when its converter has started, so a change does
// not affect a conversion already being waited for.
void OfficeViewer::setConversionTimeout(int ms)
{
    QMutexLocker locker(&g_settingsLock);
    g_timeout = ms;
}

int OfficeViewer::conversionTimeout()
{
    QMutexLocker locker(&g_settingsLock);
    return g_timeout;
}

// The name is a hash of path, size and modification time, so an edited or moved document gets a
// new name and is converted again. Returns an empty string when the path is no file or no
// temporary folder is set, which convert() takes as failure.
QString OfficeViewer::cachedPdf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || tempPath().isEmpty())
        return QString();
    const QByteArray key = info.absoluteFilePath().toUtf8() + '\n' + QByteArray::number(info.size()) + '\n'
                           + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
    const QString name = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex());
    return tempPath() + QStringLiteral("/cache/") + name + QStringLiteral(".pdf");
}

// An empty result means that no filter is forced and LibreOffice chooses for itself.
QString OfficeViewer::importFilter(const QString &fileName)
{
    switch (documentType(fileName)) {
    case 1:
        return QStringLiteral("MS Word 97");
    case 2:
        return QStringLiteral("MS Excel 97");
    case 3:
        return QStringLiteral("MS PowerPoint 97");
    default:
        return QString();
    }
}

// Judges by the first 4096 bytes, in order: known signatures, markup, then control bytes. Detected
// lets LibreOffice choose the filter, BySuffix makes convert() force one, and PlainText makes
// loadThread() refuse the file. An empty file passes the control byte test and counts as
// PlainText.
OfficeViewer::Content OfficeViewer::contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unreadable;
    const QByteArray head = file.read(4096);
    if (head.startsWith(QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8)) || head.startsWith("{\\rtf")
        || head.startsWith("PK\x03\x04"))
        return Detected;
    // Markup may follow a byte-order mark and blank space.
    int at = head.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (at < head.size() && (head.at(at) == ' ' || head.at(at) == '\t' || head.at(at) == '\r' || head.at(at) == '\n'))
        ++at;
    // Sixteen bytes hold the longest prefix compared, "<!doctype html" with 14; lower case makes
    // the match ignore case.
    const QByteArray start = head.mid(at, 16).toLower();
    if (start.startsWith("<!doctype html") || start.startsWith("<html") || start.startsWith("<?xml"))
        return Detected;
    // Text: no NUL and no control byte other than blank space, form feed
    // and escape in what was read.
    for (const char c : head) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes;
        // as uchar, UTF-8 and other 8-bit text stays text.
        const uchar u = uchar(c);
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && u != 0x1b)
            return BySuffix;
    }
    return PlainText;
}

// Looks at the last suffix only, in any case: "A.DOC" gives 1, "a.docx" gives 0.
int OfficeViewer::documentType(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("doc"))
        return 1;
    if (suffix == QLatin1String("xls"))
        return 2;
    if (suffix == QLatin1String("ppt"))
        return 3;
    return 0;
}

void OfficeViewer::setViewRect(const QRect &rect)
{
    QMutexLocker locker(&m_lock);
    m_viewRect = rect;
}

QRect OfficeViewer::viewRect() const
{
    QMutexLocker locker(&m_lock);
    return m_viewRect;
}

// Takes a 1-based page. loadThread() reads it once the PDF is open, so a value set after that
// waits for the next load.
void OfficeViewer::setStartPosition(int position)
{
    QMutexLocker locker(&m_lock);
    m_startPosition = position;
}

int OfficeViewer::currentPosition()
{
    QMutexLocker locker(&m_lock);
    return m_currentPage;
}

int OfficeViewer::currentPage()
{
    QMutexLocker locker(&m_lock);
    return m_currentPage;
}

// Ends the work on the previous document first, then resets the state and starts the load thread.
// A width or height of 0 or less keeps the old view size. The callback is called from that thread
// and must stay valid until closeDocument() has called its onReset().
void OfficeViewer::loadDocument(const QString &path, bool, int width, int height,
                                ILoadDocumentCallback *callback, float)
{
    if (path.isEmpty() || !callback)
        return;
    // Must come before mk_close(): the old threads may still be using m_pdf.
    stopThreads();
    {
        QMutexLocker locker(&m_lock);
        if (width > 0 && height > 0)
            m_viewRect = QRect(0, 0, width, height);
        mk_close(m_pdf);
        m_pdf = nullptr;
        m_currentPage = 0;
        m_zoom = 1.0f;
        m_scrollX = m_scrollY = 0;
    }
    // With no page laid out, loadPage() throws and pageText() returns false until the new thread
    // announces pages.
    m_laidOut = 0;
    // stopThreads() leaves the flag set; a thread started before this reset would give up at once.
    m_stop = false;
    m_loadCallback = callback;
    m_loadThread = std::thread(&OfficeViewer::loadThread, this, path, callback);
}

// Converts path to PDF through soffice, or takes the cached conversion.
bool OfficeViewer::convert(const QString &path, QString *pdf)
{
    const QString cached = cachedPdf(path);
    if (cached.isEmpty())
        return false;
    if (QFileInfo(cached).isFile()) {
        *pdf = cached;
        return true;
    }
    const QString base = tempPath();
    const QString work = base + QStringLiteral("/convert-") + QFileInfo(cached).completeBaseName();
    // Output left from an earlier attempt could otherwise be taken for the result of this one.
    QDir(work).removeRecursively();
    if (!QDir().mkpath(work + QStringLiteral("/out")) || !QDir().mkpath(base + QStringLiteral("/cache")))
        return false;
    // The profile inside the work folder keeps this run apart from a LibreOffice already open,
    // which would otherwise take over the request.
    QStringList args = {
        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work + QStringLiteral("/profile")).toString()};
    // A document LibreOffice can tell by its first bytes is left to it
    // (an RTF file or a Word 6 document named ".doc"); any other is read
    // with the suffix's filter, so that it fails to load instead of being
    // taken for text.
    if (contentOf(path) != Detected) {
        const QString filter = importFilter(path);
        if (!filter.isEmpty())
            args << QStringLiteral("--infilter=") + filter;
    }
    args << QStringLiteral("--convert-to") << QStringLiteral("pdf") << QStringLiteral("--outdir")
         << work + QStringLiteral("/out") << path;
    bool ok = false;
    bool ended = true;
    {
        // The launcher (soffice) starts the converter as its child: both run
        // in a group of their own and end together.
        VelaGroupProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Temporary and home files land in the work folder too, so removing it clears them.
        env.insert(QStringLiteral("TMPDIR"), work);
        env.insert(QStringLiteral("HOME"), work);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (VelaProcess::prepare(process, QStringLiteral("soffice"), args)) {
            process.start();
            if (process.waitForStarted(10000)) {
                QElapsedTimer timer;
                timer.start();
                const int limit = conversionTimeout();
                bool finished = false;
                // Waiting in slices of 100 ms lets a stop request or the time limit take effect
                // soon, instead of after the whole conversion.
                while (!finished && !m_stop && timer.elapsed() < limit)
                    finished = process.waitForFinished(100);
                if (finished)
                    ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
            }
        }
        // Stopped or not, nothing of the conversion runs on.
        ended = process.endGroup();
    }
    // LibreOffice names its output after the input without the last suffix: "report.v2.doc"
    // becomes "report.v2.pdf".
    const QString produced = work + QStringLiteral("/out/") + QFileInfo(path).completeBaseName() + QStringLiteral(".pdf");
    // size() is 0 for a missing file as well as an empty one, so one test covers both. Work folder
    // and cache share one base folder, which lets the rename move the file in one step.
    if (ok && QFileInfo(produced).size() > 0 && !m_stop)
        ok = QFile::rename(produced, cached);
    else
        ok = false;
    // Whatever the conversion left behind goes, finished or not, once
    // nothing of it runs any more.
    if (ended)
        QDir(work).removeRecursively();
    else
        qWarning("OfficeViewer: the converter of \"%s\" did not end", qPrintable(path));
    if (ok)
        *pdf = cached;
    return ok;
}

// Each failure sends its own code and then LayoutDone, so the receiver gets an end message either
// way. Once m_stop is set no further message is begun.
void OfficeViewer::loadThread(QString path, ILoadDocumentCallback *callback)
{
    QString pdfPath;
    if (contentOf(path) == PlainText) {
        qWarning("OfficeViewer: \"%s\" is plain text, not an office document", qPrintable(path));
        if (!m_stop) {
            callback->onRecieveLoadMsg(NotADocument);
            callback->onRecieveLoadMsg(LayoutDone);
        }
        return;
    }
    if (!convert(path, &pdfPath)) {
        if (!m_stop) {
            callback->onRecieveLoadMsg(ConvertFailed);
            callback->onRecieveLoadMsg(LayoutDone);
        }
        return;
    }
    // Opened in a context of its own: the load, paint and GUI threads use it
    // in turn, under the lock.
    const QByteArray pdfFile = QFile::encodeName(pdfPath);
    mk_open_options open;
    open.magic = "application/pdf";
    open.path = pdfFile.constData();
    open.contextKind = MK_CONTEXT_CLONED;
    mk_doc *pdf = mk_open(open, nullptr, 0);
    if (pdf && mk_count_pages(pdf) < 1) {
        mk_close(pdf);
        pdf = nullptr;
    }
    if (!pdf) {
        // A damaged conversion is not kept for the next open.
        QFile::remove(pdfPath);
        if (!m_stop) {
            callback->onRecieveLoadMsg(OpenFailed);
            callback->onRecieveLoadMsg(LayoutDone);
        }
        return;
    }
    int start = 1;
    {
        QMutexLocker locker(&m_lock);
        // From here the viewer owns the PDF; loadDocument() or closeDocument() closes it after
        // joining this thread.
        m_pdf = pdf;
        start = m_startPosition;
    }
    const int count = mk_count_pages(pdf);
    // A stored position may lie outside this document: 12 of 8 pages becomes 8, and 0 becomes 1.
    // The loop below thus meets the start page.
    start = qBound(1, start, count);
    for (int page = 1; page <= count && !m_stop; ++page) {
        // Set before the message, so that a receiver may call loadPage() for this page straight
        // away.
        m_laidOut = page;
        callback->onRecieveLoadMsg(PageLaidOut);
        if (page == start)
            callback->onRecieveLoadMsg(StartPageLaidOut);
    }
    if (!m_stop)
        callback->onRecieveLoadMsg(LayoutDone);
}

// Pages are 1-based, and one not yet laid out throws. The outcome comes later through the
// callback, as PageReady or PageError.
void OfficeViewer::loadPage(int page, ILoadPageCallback *callback)
{
    if (page < 1 || page > m_laidOut.load())
        throw IDocviewerException(IDocviewerException::PageOutOfRange);
    bool start;
    {
        // A request while one runs only changes the target page.
        QMutexLocker locker(&m_lock);
        m_targetPage = page;
        start = !m_painting;
        if (start)
            m_painting = true;
    }
    if (!start)
        return;
    // The old thread cleared m_painting as its last act, so this wait is short, but assigning to a
    // joinable std::thread would end the program. The lock is already released here, which lets
    // that thread finish.
    if (m_paintThread.joinable())
        m_paintThread.join();
    m_paintThread = std::thread(&OfficeViewer::paintThread, this, callback);
}

// Makes the target page current; the drawing itself is done by render(). If pages 4 and 5 are
// asked for while 3 is being reported, the next round sees only 5.
void OfficeViewer::paintThread(ILoadPageCallback *callback)
{
    int done = 0;
    for (;;) {
        int target;
        bool ok;
        {
            QMutexLocker locker(&m_lock);
            // The target is compared and m_painting cleared under one lock, so a request arrives
            // either before the test and is served, or after it and starts a new thread.
            if (m_stop || m_targetPage == done) {
                m_painting = false;
                return;
            }
            target = m_targetPage;
            float w = 0, h = 0;
            ok = pageSize(m_pdf, target - 1, &w, &h);
            if (ok) {
                // Only a page that could be measured becomes current; after an error the former
                // page and its scroll position stay.
                m_currentPage = target;
                m_scrollX = m_scrollY = 0;
            }
        }
        done = target;
        // Called without the lock, so the receiver can call methods that take it.
        callback->onRecieveLoadMsg(ok ? PageReady : PageError);
    }
}

// Pixels per page point, or 0 when the page cannot be measured. The caller must hold m_lock. A
// page of 600 x 800 points in a view of 600 x 400 gives min(1, 0.5) = 0.5, and zoom 2 makes it
// 1.0.
float OfficeViewer::pageScale(int page)
{
    float w = 0, h = 0;
    if (!pageSize(m_pdf, page - 1, &w, &h) || w <= 0 || h <= 0)
        return 0;
    // Zoom 1.0 shows the whole page in the view.
    return qMin(float(m_viewRect.width()) / w, float(m_viewRect.height()) / h) * m_zoom;
}

QImage OfficeViewer::pageImage(int page, float scale)
{
    if (!hasPage(m_pdf, page - 1))
        return QImage();
    return mk_page_image(m_pdf, page - 1, scale);
}

// Draws the current page shifted by the scroll offset. Without a document, page or image the
// pixmap keeps its former content.
void OfficeViewer::render(QPixmap *pixmap)
{
    if (!pixmap)
        return;
    QMutexLocker locker(&m_lock);
    if (!m_pdf || m_currentPage < 1)
        return;
    const float scale = pageScale(m_currentPage);
    const QImage image = pageImage(m_currentPage, scale);
    if (image.isNull())
        return;
    QPainter painter(pixmap);
    painter.drawImage(QPoint(-m_scrollX, -m_scrollY), image);
    // Highlights: the page's rectangles darkened through a multiply.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    for (const QRect &r : m_highlights.value(m_currentPage)) {
        // Highlights are kept in page points, so scale and scroll are applied at each drawing. The
        // multiply turns white into grey 160 and leaves black text black.
        const QRectF shown(r.x() * scale - m_scrollX, r.y() * scale - m_scrollY, r.width() * scale, r.height() * scale);
        painter.fillRect(shown, QColor(160, 160, 160));
    }
}

// Fits the whole page into the pixmap, independent of zoom and scroll, starting at the top left.
void OfficeViewer::thumbnail(QPixmap *pixmap)
{
    if (!pixmap)
        return;
    QMutexLocker locker(&m_lock);
    if (!m_pdf || m_currentPage < 1)
        return;
    float w = 0, h = 0;
    if (!pageSize(m_pdf, m_currentPage - 1, &w, &h) || w <= 0 || h <= 0)
        return;
    const float scale = qMin(pixmap->width() / w, pixmap->height() / h);
    const QImage image = pageImage(m_currentPage, scale);
    QPainter painter(pixmap);
    painter.drawImage(QPoint(0, 0), image);
}

void OfficeViewer::scrollBy(int dx, int dy)
{
    QMutexLocker locker(&m_lock);
    if (!m_pdf || m_currentPage < 1)
        return;
    float w = 0, h = 0;
    pageSize(m_pdf, m_currentPage - 1, &w, &h);
    const float scale = pageScale(m_currentPage);
    const int pageW = int(std::ceil(w * scale)), pageH = int(std::ceil(h * scale));
    // The limit is the part of the page that does not fit: 1200 pixels in a view of 800 allow 0 to
    // 400. A page smaller than the view stays at 0.
    m_scrollX = qBound(0, m_scrollX + dx, qMax(0, pageW - m_viewRect.width()));
    m_scrollY = qBound(0, m_scrollY + dy, qMax(0, pageH - m_viewRect.height()));
}

// Tells which page borders the view touches: a page 1000 pixels high in a view of 800 is at the
// bottom from scroll 200 on. A page that fits entirely touches all four and gives 0, as does a
// missing document; a view touching none gives NoEdge.
int OfficeViewer::edgeFlags()
{
    QMutexLocker locker(&m_lock);
    if (!m_pdf || m_currentPage < 1)
        return 0;
    float w = 0, h = 0;
    pageSize(m_pdf, m_currentPage - 1, &w, &h);
    const float scale = pageScale(m_currentPage);
    const int pageW = int(std::ceil(w * scale)), pageH = int(std::ceil(h * scale));
    int flags = 0;
    if (m_scrollY <= 0)
        flags |= EdgeTop;
    if (m_scrollY + m_viewRect.height() >= pageH)
        flags |= EdgeBottom;
    if (m_scrollX <= 0)
        flags |= EdgeLeft;
    if (m_scrollX + m_viewRect.width() >= pageW)
        flags |= EdgeRight;
    if (flags == (EdgeTop | EdgeBottom | EdgeLeft | EdgeRight))
        return 0;
    return flags == 0 ? int(NoEdge) : flags;
}

// A factor of 0 or less keeps the zoom, but the view returns to the top left in either case.
void OfficeViewer::zoom(float factor)
{
    QMutexLocker locker(&m_lock);
    if (factor > 0)
        m_zoom = factor;
    m_scrollX = m_scrollY = 0;
}

void OfficeViewer::zoomAt(float factor, int x, int y)
{
    QMutexLocker locker(&m_lock);
    if (factor <= 0)
        return;
    // Keep the page point under (x, y) where it was.
    const float ratio = factor / m_zoom;
    m_zoom = factor;
    // From zoom 1 to 2 with no scroll and x = 100, the point moves to 200, so the scroll becomes
    // 100 and it shows at 100 again.
    m_scrollX = qMax(0, int((m_scrollX + x) * ratio) - x);
    m_scrollY = qMax(0, int((m_scrollY + y) * ratio) - y);
}

// Takes view pixels and has two modes: an area returns the characters its boxes touch, while a
// single point returns the whole word under it.
QString OfficeViewer::textInRect(const QRect &rect)
{
    QMutexLocker locker(&m_lock);
    if (!m_pdf || m_currentPage < 1)
        return QString();
    const float scale = pageScale(m_currentPage);
    if (scale <= 0)
        return QString();
    // A side of 0 is widened to one pixel, since an empty rectangle would intersect nothing.
    const QRectF area((rect.x() + m_scrollX) / scale, (rect.y() + m_scrollY) / scale,
                      qMax(1, rect.width()) / scale, qMax(1, rect.height()) / scale);
    mk_char *chars = nullptr;
    const int n = pageChars(m_pdf, m_currentPage - 1, &chars);
    QString text;
    int hit = -1;
    for (int i = 0; i < n; ++i) {
        const QRectF box(QPointF(chars[i].x0, chars[i].y0), QPointF(chars[i].x1, chars[i].y1));
        if (!box.intersects(area))
            continue;
        // Multiplying by scale gives pixels again; 1.5 admits a one-pixel side despite rounding
        // and excludes two pixels.
        if (area.width() * scale <= 1.5 && area.height() * scale <= 1.5) {
            hit = i;    // a point: the word around it
            break;
        }
        text += QString::fromUcs4(reinterpret_cast<const uint *>(&chars[i].c), 1);
    }
    if (hit >= 0) {
        // A word ends at the line's end and at anything but a letter or digit. A point on a space
        // or a punctuation mark therefore gives an empty string.
        const auto isWordChar = [&](int i) {
            return i >= 0 && i < n && chars[i].line == chars[hit].line && QChar::isLetterOrNumber(uint(chars[i].c));
        };
        int first = hit, last = hit;
        while (isWordChar(first - 1))
            --first;
        while (isWordChar(last + 1))
            ++last;
        if (isWordChar(hit))
            for (int i = first; i <= last; ++i)
                text += QString::fromUcs4(reinterpret_cast<const uint *>(&chars[i].c), 1);
    }
    mk_free(chars);
    return text;
}

// Works for any page already laid out, not just the current one; findThread() uses it page by
// page. On failure text is left unchanged.
bool OfficeViewer::pageText(int page, QString &text)
{
    if (page < 1 || page > m_laidOut.load())
        return false;
    QMutexLocker locker(&m_lock);
    mk_char *chars = nullptr;
    const int n = pageChars(m_pdf, page - 1, &chars);
    if (n < 0)
        return false;
    text = pageString(chars, n);
    mk_free(chars);
    return true;
}

bool OfficeViewer::addHighlight(const QRect &rect)
{
    QMutexLocker locker(&m_lock);
    const float scale = pageScale(m_currentPage);
    if (scale <= 0 || !rect.isValid())
        return false;
    // Stored in page points, so the mark keeps its place when zoom or scroll changes: x = 50 with
    // scroll 100 at scale 2 becomes 75. Width and height are at least 1, so a thin mark stays
    // visible to QRect.
    const QRect r(int((rect.x() + m_scrollX) / scale), int((rect.y() + m_scrollY) / scale),
                  qMax(1, int(rect.width() / scale)), qMax(1, int(rect.height() / scale)));
    m_highlights[m_currentPage].append(r);
    return true;
}

// Removes the marks on the current page that lie wholly inside the rectangle; one that is only
// partly covered stays.
bool OfficeViewer::removeHighlights(const QRect &rect)
{
    QMutexLocker locker(&m_lock);
    const float scale = pageScale(m_currentPage);
    if (scale <= 0 || !m_highlights.contains(m_currentPage))
        return false;
    const QRectF area((rect.x() + m_scrollX) / scale, (rect.y() + m_scrollY) / scale, rect.width() / scale,
                      rect.height() / scale);
    QVector<QRect> &list = m_highlights[m_currentPage];
    const int before = list.size();
    // Going backwards, a removal shifts only entries already looked at.
    for (int i = list.size() - 1; i >= 0; --i) {
        if (area.contains(QRectF(list[i])))
            list.removeAt(i);
    }
    // Worked out before the entry may be removed, because list refers into the map and is invalid
    // afterwards.
    const bool changed = list.size() != before;
    if (list.isEmpty())
        m_highlights.remove(m_currentPage);
    return changed;
}

// "HIGHLIGHT", page entries, per page its rectangles as two int32 values:
// the top-left corner and the bottom-right corner, each packed as x << 16 | y
// in page points.
bool OfficeViewer::saveHighlights(const QString &file)
{
    QMutexLocker locker(&m_lock);
    if (m_highlights.isEmpty() || !QFileInfo(QFileInfo(file).path()).isDir())
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QDataStream s(&out);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("HIGHLIGHT", 9);
    s << qint32(m_highlights.size());
    for (auto it = m_highlights.constBegin(); it != m_highlights.constEnd(); ++it) {
        s << qint32(it.key()) << qint32(it.value().size());
        for (const QRect &r : it.value()) {
            // x stops at 0x7fff so that the shift keeps the sign bit clear. The point (100, 200)
            // becomes 100 * 65536 + 200 = 6553800.
            s << qint32((qBound(0, r.left(), 0x7fff) << 16) | qBound(0, r.top(), 0xffff));
            s << qint32((qBound(0, r.right(), 0x7fff) << 16) | qBound(0, r.bottom(), 0xffff));
        }
    }
    return s.status() == QDataStream::Ok && out.commit();
}

bool OfficeViewer::loadHighlights(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.read(9) != QByteArrayLiteral("HIGHLIGHT"))
        return false;
    QDataStream s(&in);
    s.setByteOrder(QDataStream::LittleEndian);
    qint32 pages = 0;
    s >> pages;
    // Read into a local map first: a damaged or short file returns false and leaves the present
    // highlights alone.
    QMap<int, QVector<QRect>> list;
    for (qint32 p = 0; p < pages && s.status() == QDataStream::Ok; ++p) {
        qint32 page = 0, n = 0;
        s >> page >> n;
        // A rectangle takes 8 bytes, so a count needing more than the file's size is refused
        // before the loop; qint64 keeps the product from overflowing.
        if (n < 0 || qint64(n) * 8 > in.size())
            return false;
        for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
            qint32 a = 0, b = 0;
            s >> a >> b;
            // QRect takes both corners as inclusive, matching the right() and bottom() that were
            // saved, so the size comes back unchanged.
            list[page].append(QRect(QPoint(a >> 16, a & 0xffff), QPoint(b >> 16, b & 0xffff)));
        }
    }
    if (s.status() != QDataStream::Ok)
        return false;
    QMutexLocker locker(&m_lock);
    m_highlights = list;
    return true;
}

// Waits for a running search to end and clears the flag only then, so the next search does not
// stop at once. It must not be called from the search thread, which would be joining itself.
void OfficeViewer::cancelSearch()
{
    m_cancelSearch = true;
    if (m_findThread.joinable())
        m_findThread.join();
    m_cancelSearch = false;
}

void OfficeViewer::findText(const QString &match, bool forward, bool caseSensitive, bool,
                            ILoadPageCallback *callback)
{
    cancelSearch();
    m_searching = true;
    m_findThread = std::thread(&OfficeViewer::findThread, this, match, forward, caseSensitive, callback);
}

// Searches from the current page, itself included, towards the end or the beginning, without
// wrapping round. Only pages laid out when the search starts are covered. pageText() takes the
// lock anew for each page, so drawing can go on between pages.
void OfficeViewer::findThread(QString match, bool forward, bool caseSensitive, ILoadPageCallback *callback)
{
    const int count = m_laidOut.load();
    // The current page is 0 until one has been shown; the search then starts at page 1.
    const int from = qMax(1, currentPage());
    int found = 0;
    for (int page = from; page >= 1 && page <= count && !m_stop && !m_cancelSearch; page += forward ? 1 : -1) {
        QString text;
        if (pageText(page, text) && text.contains(match, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive)) {
            found = page;
            break;
        }
    }
    m_searching = false;
    // A cancelled search reports nothing, so no late result reaches the receiver of the next one.
    if (m_stop || m_cancelSearch)
        return;
    if (found == 0) {
        callback->onRecieveLoadMsg(FindNone);
    } else if (found == from) {
        callback->onRecieveLoadMsg(FindSamePage);
    } else {
        {
            QMutexLocker locker(&m_lock);
            // The page is switched before the message is sent, so a receiver that draws on
            // FindMoved gets the page with the match.
            m_currentPage = found;
            m_scrollX = m_scrollY = 0;
        }
        callback->onRecieveLoadMsg(FindMoved);
    }
}

// Both flags are raised before the first join, so all three threads wind down together. Call it
// without m_lock, which the threads may need to finish, and not from one of them.
void OfficeViewer::stopThreads()
{
    m_stop = true;
    m_cancelSearch = true;
    if (m_loadThread.joinable())
        m_loadThread.join();
    if (m_paintThread.joinable())
        m_paintThread.join();
    if (m_findThread.joinable())
        m_findThread.join();
    m_painting = false;
    m_searching = false;
    m_cancelSearch = false;
}

void OfficeViewer::closeDocument()
{
    stopThreads();
    {
        QMutexLocker locker(&m_lock);
        mk_close(m_pdf);
        m_pdf = nullptr;
        m_currentPage = 0;
        m_targetPage = 0;
    }
    m_laidOut = 0;
    // The member is cleared before the call, so closing twice gives one onReset(). With the
    // threads already joined, no load message can follow it.
    ILoadDocumentCallback *callback = m_loadCallback;
    m_loadCallback = nullptr;
    if (callback)
        callback->onReset();
}
