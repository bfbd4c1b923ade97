/*
 * Converts the logical picture to the panel's pixel layout and copies it to the framebuffer while
 * measuring what changed. velaConvertToPanel() turns and converts a part of the picture into the
 * shadow buffer; velaScanPanel() then compares shadow and framebuffer, brings the framebuffer up
 * to date and reports counts, grey depth and a changed box. Both handle depth 4, with two pixels
 * to a byte, and otherwise 16-bit pixels. The mapping functions define the rotations for both
 * directions, and the last two functions turn panel memory back into images.
 */
#include "drivers/velapixels.h"

#include <algorithm>
#include <climits>
#include <cstring>

// The grey level, 0 to 15, of each RGB565 value. It is all zeros until velaFillGreyLevelTable()
// has run, and no function here fills it on demand, so that call must come before any 16-bit
// comparison or conversion to grey.
unsigned char greyLevelTable[65536];

namespace {

bool greyTableFilled = false;

// Grey depth of each level; white never raises the depth, so its entry is
// never read for a changed pixel.
const int greyDepthOfLevel[16] = {1, 4, 3, 4, 2, 4, 3, 4, 1, 4, 3, 4, 2, 4, 3, 4};

inline int nibbleAt(const uchar *row, int x)
{
    // The even column sits in the high half: columns 4 and 5 are the high and low nibble of byte
    // 2.
    const uchar b = row[x >> 1];
    return (x & 1) ? (b & 0x0f) : (b >> 4);
}

inline void setNibble(uchar *row, int x, int level)
{
    uchar &b = row[x >> 1];
    if (x & 1)
        b = uchar((b & 0xf0) | (level & 0x0f));
    else
        b = uchar((b & 0x0f) | ((level & 0x0f) << 4));
}

// The byte range [first, last] that copying columns x0..x1 moves at depth 4.
inline void copyBytes4(const uchar *from, uchar *to, int x0, int x1)
{
    // Whole bytes move, so an odd x0 or an even x1 takes the other pixel of its byte along.
    const int first = x0 >> 1;
    const int last = x1 >> 1;
    std::memcpy(to + first, from + first, size_t(last - first + 1));
}

// Totals for one rectangle. The bounds start inverted and mean nothing until rowChanged() has run,
// so the caller must check count first.
struct RectScan
{
    qint64 count = 0;
    qint64 white = 0;
    int depth = 1;
    int minX = INT_MAX, maxX = -1, minY = INT_MAX, maxY = -1;

    void rowChanged(int y, int first, int last)
    {
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

// Compares by grey level, not by colour: two different colours of the same level do not count as a
// change. White is counted over all new pixels, changed or not.
void scanRect16(const VelaPanelLayout &l, const uchar *shadow, uchar *fb, const QRect &r, RectScan &s)
{
    const int x0 = r.left();
    const int w = r.width();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto *src = reinterpret_cast<const quint16 *>(shadow + qint64(y) * l.lineStep) + x0;
        auto *dst = reinterpret_cast<quint16 *>(fb + qint64(y) * l.lineStep) + x0;
        int first = -1;
        int last = -1;
        qint64 white = 0;
        qint64 count = 0;
        int depth = s.depth;
        for (int i = 0; i < w; ++i) {
            const quint16 n = src[i];
            const int gn = greyLevelTable[n];
            if (gn == 15)
                ++white;
            const quint16 o = dst[i];
            if (n != o && gn != greyLevelTable[o]) {
                ++count;
                if (gn != 15 && greyDepthOfLevel[gn] > depth)
                    depth = greyDepthOfLevel[gn];
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        // Copied only after the row was compared, as this overwrites the old values. It is done
        // even with no change counted, because the colours may still differ.
        std::memcpy(dst, src, size_t(w) * 2);
        s.white += white;
        s.count += count;
        s.depth = depth;
        if (first >= 0)
            s.rowChanged(y, x0 + first, x0 + last);
    }
}

// Does the work of scanRect16() on packed pixels, a byte at a time where possible. For columns 3
// to 6 it looks at 3 alone, at 4 and 5 as one byte, and at 6 alone.
void scanRect4(const VelaPanelLayout &l, const uchar *shadow, uchar *fb, const QRect &r, RectScan &s)
{
    const int x0 = r.left();
    const int x1 = r.right();
    auto pixel = [&s](int x, int gn, int go, int &first, int &last) {
        if (gn == 15)
            ++s.white;
        if (gn != go) {
            ++s.count;
            if (gn != 15 && greyDepthOfLevel[gn] > s.depth)
                s.depth = greyDepthOfLevel[gn];
            if (first < 0)
                first = x;
            last = x;
        }
    };
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar *src = shadow + qint64(y) * l.lineStep;
        uchar *dst = fb + qint64(y) * l.lineStep;
        int first = -1;
        int last = -1;
        int x = x0;
        if (x & 1) {
            pixel(x, nibbleAt(src, x), nibbleAt(dst, x), first, last);
            ++x;
        }
        // Whole bytes: two pixels at a time, and nothing more to look at
        // than the white ones when the byte did not change.
        for (; x < x1; x += 2) {
            const uchar n = src[x >> 1];
            const uchar o = dst[x >> 1];
            if (n == o) {
                s.white += ((n >> 4) == 15) + ((n & 15) == 15);
                continue;
            }
            pixel(x, n >> 4, o >> 4, first, last);
            pixel(x + 1, n & 15, o & 15, first, last);
        }
        // True only when the last column is even, as its byte then holds just one pixel of the
        // rectangle.
        if (x == x1)
            pixel(x, nibbleAt(src, x), nibbleAt(dst, x), first, last);
        // Every old value of the row has been read: move its bytes.
        copyBytes4(src, dst, x0, x1);
        if (first >= 0)
            s.rowChanged(y, first, last);
    }
}

void copyRect(const VelaPanelLayout &l, const uchar *shadow, uchar *fb, const QRect &r)
{
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar *src = shadow + qint64(y) * l.lineStep;
        uchar *dst = fb + qint64(y) * l.lineStep;
        if (l.depth == 4)
            copyBytes4(src, dst, r.left(), r.right());
        else
            std::memcpy(dst + qint64(r.left()) * 2, src + qint64(r.left()) * 2, size_t(r.width()) * 2);
    }
}

} // namespace

int VelaPanelLayout::minimalLineStep(int width, int depth)
{
    if (width <= 0 || depth <= 0)
        return 0;
    // Rounds up to whole bytes: 601 pixels at depth 4 are 2404 bits and need 301 bytes. The
    // product is taken in 64 bits so that it cannot overflow.
    return int((qint64(width) * depth + 7) / 8);
}

void velaFillGreyLevelTable()
{
    if (greyTableFilled)
        return;
    for (int p = 0; p < 65536; ++p) {
        // Green loses its lowest bit so that all three channels run from 0 to 31. The weights add
        // up to 32, so white gives 992 >> 6 = 15, and pure red gives 341 >> 6 = 5.
        const int r = (p >> 11) & 0x1f;
        const int g = (p >> 6) & 0x1f;
        const int b = p & 0x1f;
        greyLevelTable[p] = uchar((11 * r + 16 * g + 5 * b) >> 6);
    }
    greyTableFilled = true;
}

int velaGreyDepth(int level)
{
    return greyDepthOfLevel[level & 0x0f];
}

// Clips each rectangle of the region to the panel and updates the framebuffer there. Without
// compare it only copies and the result keeps its initial values. Otherwise areas and counts add
// up, the grey depth is the highest found, and the box encloses the changes of all rectangles.
VelaPanelScan velaScanPanel(const VelaPanelLayout &layout, const uchar *shadow, uchar *framebuffer,
                            const QRegion &region, bool compare)
{
    VelaPanelScan result;
    if (!layout.isValid() || !shadow || !framebuffer)
        return result;
    const QRect screen = layout.rect();
    for (const QRect &dirty : region) {
        const QRect r = dirty.intersected(screen);
        if (r.isEmpty())
            continue;
        if (!compare) {
            copyRect(layout, shadow, framebuffer, r);
            continue;
        }
        result.dirtyArea += qint64(r.width()) * r.height();
        RectScan s;
        if (layout.depth == 4)
            scanRect4(layout, shadow, framebuffer, r, s);
        else
            scanRect16(layout, shadow, framebuffer, r, s);
        result.white += s.white;
        // An unchanged rectangle must not touch the box, since its bounds are still inverted.
        if (s.count > 0) {
            result.greyDepth = std::max(result.greyDepth, s.depth);
            result.changedBox |= QRect(QPoint(s.minX, s.minY), QPoint(s.maxX, s.maxY));
            result.changed += s.count;
        }
    }
    return result;
}

QSize velaLogicalSize(const QSize &deviceSize, int rotation)
{
    return (rotation & 1) ? deviceSize.transposed() : deviceSize;
}

// The size is always that of the unturned device. On a 600 by 800 panel with rotation 1, device
// (0, 0) is logical (799, 0), and velaMapToDevice() leads back from there.
QPoint velaMapFromDevice(const QPoint &p, const QSize &d, int rotation)
{
    switch (rotation) {
    case 1:
        return QPoint(d.height() - 1 - p.y(), p.x());
    case 2:
        return QPoint(d.width() - 1 - p.x(), d.height() - 1 - p.y());
    case 3:
        return QPoint(p.y(), d.width() - 1 - p.x());
    default:
        return p;
    }
}

QPoint velaMapToDevice(const QPoint &p, const QSize &d, int rotation)
{
    switch (rotation) {
    case 1:
        return QPoint(p.y(), d.height() - 1 - p.x());
    case 2:
        return QPoint(d.width() - 1 - p.x(), d.height() - 1 - p.y());
    case 3:
        return QPoint(d.width() - 1 - p.y(), p.x());
    default:
        return p;
    }
}

// A turn can make the top left corner a different one, so the corners are sorted again. On a 600
// by 800 panel with rotation 1, a 10 by 20 rectangle at (0, 0) maps to corners (0, 799) and (19,
// 790), giving a 20 by 10 rectangle at (0, 790).
QRect velaMapRectToDevice(const QRect &logical, const QSize &deviceSize, int rotation)
{
    if (logical.isEmpty())
        return QRect();
    const QPoint a = velaMapToDevice(logical.topLeft(), deviceSize, rotation);
    const QPoint b = velaMapToDevice(logical.bottomRight(), deviceSize, rotation);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// Returns the device rectangle it wrote, or an empty one if nothing was done: invalid layout, null
// shadow, a format other than RGB16, a size that does not fit the rotation, or no overlap.
QRect velaConvertToPanel(const QImage &screen, const QRect &logical, int rotation,
                         const VelaPanelLayout &layout, uchar *shadow)
{
    if (!layout.isValid() || !shadow || screen.format() != QImage::Format_RGB16)
        return QRect();
    const QSize dev = layout.size();
    if (screen.size() != velaLogicalSize(dev, rotation))
        return QRect();
    const QRect l = logical.intersected(screen.rect());
    if (l.isEmpty())
        return QRect();
    const QRect d = velaMapRectToDevice(l, dev, rotation);
    const uchar *bits = screen.constBits();
    const qint64 bpl = screen.bytesPerLine();
    // Along a device row the source moves by a fixed step: right, down,
    // left or up in the logical picture, depending on the rotation.
    qint64 step = 2;
    switch (rotation) {
    case 1:
        step = bpl;
        break;
    case 2:
        step = -2;
        break;
    case 3:
        step = -bpl;
        break;
    default:
        break;
    }
    auto pixel = [](const uchar *p) { return *reinterpret_cast<const quint16 *>(p); };

    for (int py = d.top(); py <= d.bottom(); ++py) {
        uchar *row = shadow + qint64(py) * layout.lineStep;
        // Only the row's first pixel is mapped in full; the rest follow by adding the step, which
        // saves a mapping per pixel.
        const QPoint start = velaMapFromDevice(QPoint(d.left(), py), dev, rotation);
        const uchar *src = bits + start.y() * bpl + qint64(start.x()) * 2;
        if (layout.depth != 4) {
            auto *dst = reinterpret_cast<quint16 *>(row);
            if (rotation == 0) {
                std::memcpy(dst + d.left(), src, size_t(d.width()) * 2);
                continue;
            }
            for (int px = d.left(); px <= d.right(); ++px, src += step)
                dst[px] = pixel(src);
        } else {
            int px = d.left();
            if (px & 1) {
                // An odd first column shares its byte with a pixel outside the rectangle, which
                // has to survive. The loop below can then write whole bytes, and the last even
                // column is handled like this one.
                setNibble(row, px, greyLevelTable[pixel(src)]);
                src += step;
                ++px;
            }
            for (; px < d.right(); px += 2, src += 2 * step)
                row[px >> 1] = uchar((greyLevelTable[pixel(src)] << 4) | greyLevelTable[pixel(src + step)]);
            if (px == d.right())
                setNibble(row, px, greyLevelTable[pixel(src)]);
        }
    }
    return d;
}

QImage velaPanelImage(const VelaPanelLayout &layout, const uchar *memory)
{
    if (!layout.isValid() || !memory)
        return QImage();
    // The image made here merely wraps the caller's memory; copy() gives the result its own
    // pixels, so it outlives that memory and later changes to it.
    if (layout.depth != 4)
        return QImage(memory, layout.width, layout.height, layout.lineStep, QImage::Format_RGB16).copy();
    QImage image(layout.width, layout.height, QImage::Format_Grayscale8);
    for (int y = 0; y < layout.height; ++y) {
        const uchar *src = memory + qint64(y) * layout.lineStep;
        uchar *dst = image.scanLine(y);
        // The factor 17 spreads the 16 levels evenly over 0 to 255: level 8 becomes 136 and level
        // 15 becomes 255.
        for (int x = 0; x < layout.width; ++x)
            dst[x] = uchar(nibbleAt(src, x) * 17);
    }
    return image;
}

// Gives the picture in the panel's grey levels at either depth, where velaPanelImage() would keep
// the colours of 16-bit memory.
QImage velaPanelGreyImage(const VelaPanelLayout &layout, const uchar *memory)
{
    if (!layout.isValid() || !memory)
        return QImage();
    if (layout.depth == 4)
        return velaPanelImage(layout, memory);
    QImage image(layout.width, layout.height, QImage::Format_Grayscale8);
    for (int y = 0; y < layout.height; ++y) {
        const auto *src = reinterpret_cast<const quint16 *>(memory + qint64(y) * layout.lineStep);
        uchar *dst = image.scanLine(y);
        for (int x = 0; x < layout.width; ++x)
            dst[x] = uchar(greyLevelTable[src[x]] * 17);
    }
    return image;
}
