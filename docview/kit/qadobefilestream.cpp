/*
 * Feeds a local file to the kit as a stream and answers through a StreamClient. create() opens the
 * file and hands it to the stream, whose destructor closes and deletes it; release() destroys the
 * stream itself, so it must not be used afterwards. Requests made before setStreamClient() has
 * given a client are ignored; the others are answered inside the call.
 */
#include "docview/kit/qadobefilestream.h"

#include "docview/qdocview.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

QAdobeFileStream *QAdobeFileStream::create(const QUrl &url)
{
    if (url.scheme() != QLatin1String("file"))
        return nullptr;
    QFile *file = new QFile(url.toLocalFile());
    // Only plain files: a folder or a device node is no document.
    if (!QFileInfo(file->fileName()).isFile() || !file->open(QIODevice::ReadOnly)) {
        delete file;
        return nullptr;
    }
    return new QAdobeFileStream(file);
}

QAdobeFileStream::QAdobeFileStream(QFile *file)
    : m_device(file)
{
    m_mimeType = QDocView::mimeTypeForUrl(QUrl::fromLocalFile(file->fileName()));
    if (m_mimeType == QLatin1String("file"))
        m_mimeType = QStringLiteral("application/octet-stream");
}

QAdobeFileStream::~QAdobeFileStream()
{
    m_device->close();
    delete m_device;
}

void QAdobeFileStream::release()
{
    delete this;
}

void QAdobeFileStream::setStreamClient(dpio::StreamClient *client)
{
    m_client = client;
}

unsigned int QAdobeFileStream::getCapabilities()
{
    return 3;
}

void QAdobeFileStream::requestInfo()
{
    if (!m_client)
        return;
    m_client->totalLengthReady(m_device->size());
    m_client->propertyReady("Content-Type", m_mimeType.toLatin1());
    m_client->propertiesReady();
}

void QAdobeFileStream::requestBytes(int64_t offset, size_t length)
{
    if (!m_client)
        return;
    // A bad offset or failed seek is answered with no data and the final flag set, so the client
    // is not left waiting.
    if (offset < 0 || !m_device->seek(offset)) {
        m_client->bytesReady(offset, nullptr, 0, true);
        return;
    }
    if (length == 0)
        return;
    size_t remaining = length;
    while (true) {
        const qint64 want = qint64(qMin<size_t>(remaining, ChunkSize));
        const qint64 got = m_device->read(reinterpret_cast<char *>(m_buffer), want);
        if (got <= 0) {
            m_client->bytesReady(offset, nullptr, 0, true);
            return;
        }
        // The flag marks the end of the file, not of the request: a range that stops earlier ends
        // without it. The next read overwrites m_buffer, so a chunk is good only during the call.
        const bool final = m_device->atEnd();
        m_client->bytesReady(offset, m_buffer, size_t(got), final);
        if (final || remaining <= size_t(got))
            return;
        offset += got;
        remaining -= size_t(got);
    }
}

void QAdobeFileStream::reportWriteError(const dp::String &error)
{
    qWarning("QAdobeFileStream::reportWriteError=%s", error.constData());
}
