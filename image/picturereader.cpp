#include "image/picturereader.h"

#include <QDebug>
#include <QIODevice>

namespace {

qint64 largestPixels = 0;

bool shownFormat(const QByteArray &format)
{
    return format == "jpeg" || format == "png" || format == "bmp" || format == "gif";
}

// A GIF decodes into its logical screen, which may be far larger than the
// first frame the header reports.
QSize gifScreen(QIODevice *device)
{
    if (!device)
        return QSize();
    const QByteArray head = device->peek(10);
    if (head.size() < 10)
        return QSize();
    const auto byte = [&head](int i) { return int(quint8(head.at(i))); };
    return QSize(byte(6) | byte(7) << 8, byte(8) | byte(9) << 8);
}

} // namespace

PictureReader::PictureReader(const QString &path)
    : m_reader(path)
{
    readHeader();
}

PictureReader::PictureReader(QIODevice *device)
    : m_reader(device)
{
    readHeader();
}

void PictureReader::readHeader()
{
    // The content decides the decoder, not the file's suffix (a GIF saved
    // as .png is still read as a GIF), but only among the formats shown.
    m_reader.setDecideFormatFromContent(true);
    m_reader.setAutoTransform(false);
    const QByteArray format = m_reader.format();
    if (!shownFormat(format))
        return;
    QSize size = m_reader.size();
    if (format == "gif" && size.isValid())
        size = size.expandedTo(gifScreen(m_reader.device()));
    if (!size.isValid() || size.isEmpty())
        return;
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > PixelBudget) {
        qWarning() << "[PictureReader] not decoded:" << m_reader.fileName() << "announces" << size;
        return;
    }
    m_size = size;
}

QImage PictureReader::read(const QSize &size, Qt::TransformationMode mode)
{
    if (!canRead() || m_used || size.isEmpty())
        return QImage();
    m_used = true;
    // A decoder that can scale while decoding is asked for the size
    // wanted; the others decode the whole picture, which the budget bounds.
    const QSize target = size;
    if (target != m_size && m_reader.supportsOption(QImageIOHandler::ScaledSize))
        m_reader.setScaledSize(target);
    QImage image = m_reader.read();
    const qint64 pixels = qint64(image.width()) * image.height();
    if (pixels > largestPixels)
        largestPixels = pixels;
    if (image.isNull() || image.size() == target)
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, mode);
}

QImage PictureReader::readFitting(const QSize &box, Qt::TransformationMode mode)
{
    if (!canRead())
        return QImage();
    return read(m_size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)), mode);
}

qint64 PictureReader::largestDecodedPixels()
{
    return largestPixels;
}

void PictureReader::resetLargestDecoded()
{
    largestPixels = 0;
}
