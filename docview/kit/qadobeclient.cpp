/*
 * Answers a document engine's callbacks: it opens the streams the engine asks for and turns its
 * reports into Qt signals. Stream requests all pass through resourceStream, which chooses by URL
 * scheme and holds disk paths to the resource folder or the document's own folder. setDocumentUrl
 * fixes that document folder, so it belongs before the first load. Cancelling only raises a flag,
 * which the engine sees when it next calls canContinueProcessing.
 */
#include "docview/kit/qadobeclient.h"

#include "docview/kit/qadobefilestream.h"
#include "device/vela.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const int kMaxResUrl = 1024;
// This is 2^30 - 1, so the width of a rectangle between two clamped edges still fits an int: from
// -1073741823 to 1073741823 is 2147483646.
const int kCoordLimit = 1073741823;

int clampCoord(int v)
{
    return qBound(-kCoordLimit, v, kCoordLimit);
}

// The canonical form of a path, or of its folder joined with its name when
// the file does not exist (so the check still applies).
QString canonical(const QString &path)
{
    const QFileInfo info(path);
    const QString c = info.canonicalFilePath();
    // canonicalFilePath() is empty for a missing file, so the folder's links are resolved instead;
    // if the folder is missing too, the path is only tidied as text.
    if (!c.isEmpty())
        return c;
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + QLatin1Char('/') + info.fileName();
}

bool inside(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // The trailing slash stops a sibling with the same prefix from matching: "/books/ab/x" is not
    // inside "/books/a". The folder itself does not count as inside.
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(base);
}
} // namespace

namespace {
QString resourceOverride;
}

QString QAdobeClient::resourceFolder()
{
    return resourceOverride.isEmpty() ? Vela::resPath() : resourceOverride;
}

// Shared by all clients; an empty folder brings back Vela::resPath().
void QAdobeClient::setResourceFolder(const QString &folder)
{
    resourceOverride = folder;
}

QAdobeClient::QAdobeClient()
    : QObject(nullptr)
{
}

QAdobeClient::~QAdobeClient() = default;

void QAdobeClient::cancelLoading(bool notify)
{
    // Set before the signal, so a directly connected slot already sees processing refused.
    m_cancelled = true;
    if (notify)
        emit errorOccurred(QStringLiteral("!ABORT"));
}

void QAdobeClient::setDocumentUrl(const QUrl &url)
{
    // Cleared first, so a URL that is not local leaves no earlier document's folder permitted.
    m_documentPath.clear();
    m_documentFolder.clear();
    if (!url.isLocalFile())
        return;
    m_documentPath = canonical(url.toLocalFile());
    m_documentFolder = QFileInfo(m_documentPath).absolutePath();
}

bool QAdobeClient::allowedFile(const QString &path) const
{
    const QString c = canonical(path);
    return c == m_documentPath || inside(c, m_documentFolder);
}

dpio::Stream *QAdobeClient::resourceStream(const QByteArray &url)
{
    if (url.isNull())
        return nullptr;
    if (url.startsWith("data:"))
        return dpio::createDataURLStream(url);
    if (url.startsWith("res:///") && url.size() < kMaxResUrl) {
        // A resource of the program: it must stay inside the resource folder.
        const QString root = QDir(resourceFolder()).canonicalPath();
        if (root.isEmpty())
            return nullptr;
        const QString relative = QString::fromUtf8(QByteArray::fromPercentEncoding(url.mid(7)));
        const QString path = canonical(root + QLatin1Char('/') + relative);
        if (!inside(path, root))
            return nullptr;
        QFile *file = new QFile(path);
        if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly)) {
            delete file;
            return nullptr;
        }
        return new QAdobeFileStream(file);
    }
    const QUrl parsed = QUrl::fromEncoded(url, QUrl::TolerantMode);
    if (parsed.scheme() != QLatin1String("file"))
        return nullptr;
    // The first file asked for is the document itself when the view did not
    // name it; after that only its own file and its folder's files.
    if (m_documentPath.isEmpty())
        setDocumentUrl(parsed);
    if (!allowedFile(parsed.toLocalFile()))
        return nullptr;
    return QAdobeFileStream::create(parsed);
}

dpio::Stream *QAdobeClient::getResourceStream(const dp::String &url, unsigned int)
{
    return resourceStream(url);
}

bool QAdobeClient::canContinueProcessing(int kind)
{
    if (m_cancelled)
        return false;
    return kind != 0;
}

void QAdobeClient::reportLoadingState(int state)
{
    switch (state) {
    case 0:
        m_started = false;
        break;
    case 1:
    case 2:
        // State 1 is announced once per load, even if the engine goes straight to 2: reports 0, 2
        // emit 1, then 2. State 0 rearms this without a signal.
        if (!m_started) {
            m_started = true;
            emit stateChanged(1);
        }
        if (state == 2)
            emit stateChanged(2);
        break;
    case 3:
        emit stateChanged(3);
        break;
    default:
        break;
    }
}

void QAdobeClient::reportDocumentError(const dp::String &error)
{
    emit errorOccurred(QString::fromUtf8(error));
}

void QAdobeClient::reportErrorListChange()
{
    emit errorOccurred(QStringLiteral("!ERRORS"));
}

void QAdobeClient::requestDocumentPassword()
{
    emit passwordRequested();
}

void QAdobeClient::documentSerialized()
{
    qDebug("QAdobeClient::documentSerialized");
}

double QAdobeClient::getUnitsPerInch()
{
    return double(Vela::screenDpi());
}

void QAdobeClient::requestRepaint(int x0, int y0, int x1, int y1)
{
    x0 = clampCoord(x0);
    y0 = clampCoord(y0);
    x1 = clampCoord(x1);
    y1 = clampCoord(y1);
    // The incoming right and bottom edges are exclusive but QRect's corners are inclusive, hence
    // the - 1: 0 to 100 gives 0 to 99, width 100.
    emit repaintRequested(QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)));
}

void QAdobeClient::navigateToURL(const dp::String &url, const dp::String &)
{
    emit navigationRequested(QUrl::fromEncoded(url, QUrl::TolerantMode));
}

void QAdobeClient::reportInternalNavigation()
{
    emit navigationChanged();
}

void QAdobeClient::reportDocumentSizeChange()
{
    emit sizeChanged();
}

void QAdobeClient::reportRendererError(const dp::String &error)
{
    // The text goes only to the log; renderFailed carries no detail.
    qDebug("QAdobeClient::reportRendererError=%s", error.constData());
    emit renderFailed();
}
