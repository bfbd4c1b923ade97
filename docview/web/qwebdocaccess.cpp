// Local file access of the web view, limited to the document's storage.
#include "docview/web/qwebdocaccess.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

QWebDocAccess::QWebDocAccess(QObject *parent)
    : QNetworkAccessManager(parent)
{
}

void QWebDocAccess::setRoot(const QString &folder)
{
    m_root = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

bool QWebDocAccess::isAllowed(const QUrl &url) const
{
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return true;
    if (m_root.isEmpty())
        return false;
    // Links are resolved, so a link inside the folder that points out of it
    // is refused too; a file that does not exist has nothing to give.
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (path.isEmpty())
        return false;
    return path == m_root || path.startsWith(m_root.endsWith(QLatin1Char('/')) ? m_root : m_root + QLatin1Char('/'));
}

QNetworkReply *QWebDocAccess::createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData)
{
    if (!isAllowed(request.url())) {
        qWarning("[QWebDocView] refused local file outside the document's storage");
        return new QWebDocDeniedReply(op, request, this);
    }
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
}

QWebDocDeniedReply::QWebDocDeniedReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request,
                                       QObject *parent)
    : QNetworkReply(parent)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    setError(ContentAccessDenied, QStringLiteral("Access denied"));
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QTimer::singleShot(0, this, &QWebDocDeniedReply::fail);
}

void QWebDocDeniedReply::fail()
{
    setFinished(true);
    // Both the current and the older error signal, whichever the page uses.
    QMetaObject::invokeMethod(this, "errorOccurred", Qt::DirectConnection,
                              Q_ARG(QNetworkReply::NetworkError, ContentAccessDenied));
    QMetaObject::invokeMethod(this, "error", Qt::DirectConnection,
                              Q_ARG(QNetworkReply::NetworkError, ContentAccessDenied));
    emit finished();
}

void QWebDocDeniedReply::abort()
{
}

qint64 QWebDocDeniedReply::bytesAvailable() const
{
    return 0;
}

qint64 QWebDocDeniedReply::readData(char *, qint64)
{
    return -1;
}
