#ifndef RAWPICTURE_H
#define RAWPICTURE_H

#include <QImage>
#include <QString>
#include <QVector>

// A raw picture message of the panel's "show picture" request, as the
// simulated framebuffer logs it: the 32-bit words after the request.
struct RawPicture
{
    QVector<qint32> header;   // the seven header words
    QByteArray pixels;        // 4-bit pixels, two a byte, low nibble left
    bool valid = false;

    int left() const { return header.value(1); }
    int top() const { return header.value(2); }
    int width() const { return header.value(3); }
    int height() const { return header.value(4); }
    int byteCount() const { return header.value(6); }

    // The pixels as a grey picture (0 black .. 15 white).
    QImage image() const;
};

// Parses one log line "0xffe2 <word> <word> ...".
RawPicture rawPictureFromLog(const QString &line);

#endif
