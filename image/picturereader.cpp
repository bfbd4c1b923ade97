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

// The frame type of a JPEG: the marker of its first start-of-frame
// segment (0xc0 baseline, 0xc1 extended sequential, 0xc2 progressive...),
// 0 when the segments before it are cut short or damaged.
int jpegFrameMarker(QIODevice *device)
{
    if (!device || device->isSequential())
        return 0;
    // The header was read already: the reader's device is anywhere in it.
    const qint64 start = device->pos();
    const auto at = [device](qint64 offset, int count) {
        if (!device->seek(offset))
            return QByteArray();
        return device->read(count);
    };
    int frame = 0;
    QByteArray b = at(0, 2);
    if (b.size() == 2 && quint8(b.at(0)) == 0xff && quint8(b.at(1)) == 0xd8) {
        qint64 i = 2;
        // Every segment before the frame header holds at most 64 KiB; a
        // file with more than a few hundred of them is not a photograph.
        for (int segments = 0; segments < 512; ++segments) {
            b = at(i, 4);
            if (b.size() < 4 || quint8(b.at(0)) != 0xff)
                break;
            const int marker = quint8(b.at(1));
            if (marker == 0xff) {   // fill byte
                ++i;
                continue;
            }
            if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
                frame = marker;
                break;
            }
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xda))
                break;   // no frame header before the picture's data
            const int length = quint8(b.at(2)) << 8 | quint8(b.at(3));
            if (length < 2)
                break;
            i += 2 + length;
        }
    }
    device->seek(start);
    return frame;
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
    if (pixels > PixelBudget && !(format == "jpeg" && scalableJpeg(pixels))) {
        qWarning() << "[PictureReader] not decoded:" << m_reader.fileName() << "announces" << size;
        return;
    }
    m_size = size;
}

bool PictureReader::scalableJpeg(qint64 pixels) const
{
    QIODevice *device = m_reader.device();
    if (pixels > ScaledJpegBudget || !device || device->size() < pixels / MinJpegPixelsPerByte)
        return false;
    const int frame = jpegFrameMarker(device);
    return frame == 0xc0 || frame == 0xc1;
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
