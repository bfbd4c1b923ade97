#ifndef PICTUREREADER_H
#define PICTUREREADER_H

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

class QIODevice;

// Reads one picture of the image folder or the card within a fixed memory
// budget. The header is read first: a picture that is not JPEG, PNG, BMP
// or GIF, whose header gives no size, or whose header announces more than
// PixelBudget pixels is never handed to a decoder (the caller shows it as
// broken). A sequential (baseline) JPEG is the exception: its decoder
// scales while decoding, a strip at a time, so camera photographs up to
// ScaledJpegBudget pixels are read too, as long as the file is large
// enough to hold such a picture. A picture is decoded at the size it is
// shown at, never at the header's size when that is larger.
class PictureReader
{
public:
    // A 24-megapixel camera's photographs (6000 x 4000) and a little more.
    // A decoder needs up to 8 bytes for each pixel the header announces (a
    // progressive CMYK JPEG keeps every coefficient) besides the 4 of the
    // picture itself, so no picture costs much more than 300 MB, whatever
    // its header claims.
    static const qint64 PixelBudget = 25000000;
    // A 100-megapixel camera's photographs; the file must hold at least
    // one byte for every MinJpegPixelsPerByte pixels it announces (an
    // evenly grey picture of a camera's size takes several times that).
    static const qint64 ScaledJpegBudget = 105000000;
    static const qint64 MinJpegPixelsPerByte = 256;

    explicit PictureReader(const QString &path);
    // The device must stay open while the reader is used.
    explicit PictureReader(QIODevice *device);

    // The picture's own size as its header announces it; invalid when the
    // picture is not decoded (see above).
    QSize size() const { return m_size; }
    bool canRead() const { return m_size.isValid(); }
    // The picture decoded and scaled to exactly the given size; null when
    // it cannot be read or does not decode. One read per reader.
    QImage read(const QSize &size, Qt::TransformationMode mode);
    // The picture scaled to fit the box, keeping its aspect ratio.
    QImage readFitting(const QSize &box, Qt::TransformationMode mode);

    // The most pixels one decode has produced since the last reset; the
    // tests measure the readers' memory through it.
    static qint64 largestDecodedPixels();
    static void resetLargestDecoded();

private:
    void readHeader();
    bool scalableJpeg(qint64 pixels) const;

    QImageReader m_reader;
    QSize m_size;
    bool m_used = false;
};

#endif
