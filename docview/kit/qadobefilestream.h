#ifndef QADOBEFILESTREAM_H
#define QADOBEFILESTREAM_H

#include "docview/kit/dpkit.h"

#include <QString>

class QFile;
class QIODevice;
class QUrl;

// A local file read by the kit: its length and type first, then byte ranges
// in chunks of at most 32768 bytes from a buffer inside the stream.
class QAdobeFileStream : public dpio::Stream
{
public:
    enum { ChunkSize = 32768 };

    // A stream over a "file" URL that can be opened read-only, else null.
    static QAdobeFileStream *create(const QUrl &url);
    // Takes ownership of an opened file.
    explicit QAdobeFileStream(QFile *file);
    ~QAdobeFileStream() override;

    QString mimeType() const { return m_mimeType; }

    void release() override;
    void setStreamClient(dpio::StreamClient *client) override;
    unsigned int getCapabilities() override;
    void requestInfo() override;
    void requestBytes(int64_t offset, size_t length) override;
    void reportWriteError(const dp::String &error) override;

private:
    dpio::StreamClient *m_client = nullptr;
    unsigned char m_buffer[ChunkSize];
    QString m_mimeType;
    QIODevice *m_device;
};

#endif
