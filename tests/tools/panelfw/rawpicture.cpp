/*
 * Turns a logged picture request back into its header words and packed pixel bytes, then unpacks
 * those bytes into a grey image. The parser sets valid as its last step, and image() returns a
 * null picture without it.
 */
#include "rawpicture.h"

#include <QStringList>

#include <cstring>

RawPicture rawPictureFromLog(const QString &line)
{
    RawPicture pic;
    const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The request word and seven header words make the minimum of eight fields.
    if (fields.size() < 8 || fields.first().compare(QLatin1String("0xffe2"), Qt::CaseInsensitive) != 0)
        return pic;
    QByteArray bytes;
    bytes.reserve((fields.size() - 1) * 4);
    for (int i = 1; i < fields.size(); ++i) {
        bool ok = false;
        const qint32 w = fields.at(i).toInt(&ok);
        if (!ok)
            return pic;
        char b[4];
        std::memcpy(b, &w, 4);
        bytes.append(b, 4);
    }
    for (int i = 0; i < 7; ++i) {
        qint32 w;
        std::memcpy(&w, bytes.constData() + i * 4, 4);
        pic.header << w;
    }
    pic.pixels = bytes.mid(28);
    pic.valid = true;
    return pic;
}

QImage RawPicture::image() const
{
    const int w = width(), h = height();
    if (!valid || w <= 0 || h <= 0 || pixels.size() < w * h / 2)
        return QImage();
    QImage img(w, h, QImage::Format_Grayscale8);
    const auto *src = reinterpret_cast<const uchar *>(pixels.constData());
    for (int y = 0; y < h; ++y) {
        uchar *out = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar b = src[(y * w + x) / 2];
            const int nibble = (x % 2) ? (b >> 4) : (b & 0x0f);
            // Spreads 0..15 over the full grey range, as 15 * 17 = 255.
            out[x] = uchar(nibble * 17);
        }
    }
    return img;
}
