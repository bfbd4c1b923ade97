#ifndef VELAPIXELS_H
#define VELAPIXELS_H

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QtGlobal>

// The pixel work of the e-paper screen driver, free of any screen object so
// that it can be measured and tested on plain buffers.
//
// Panel memory holds rows lineStep bytes apart. At depth 4 a byte holds two
// pixels, the even column in the high nibble and the odd column in the low
// nibble; the nibble is the grey level, 0 black to 15 white. Every other
// depth is handled as 16 bits per pixel (red 5, green 6, blue 5).

struct VelaPanelLayout
{
    int width = 0;
    int height = 0;
    int depth = 16;
    int lineStep = 0;

    bool isValid() const { return width > 0 && height > 0 && lineStep > 0; }
    QRect rect() const { return QRect(0, 0, width, height); }
    QSize size() const { return QSize(width, height); }
    qint64 area() const { return qint64(width) * height; }
    // Bytes of one screen.
    qint64 bytes() const { return qint64(lineStep) * height; }
    // The smallest line step that holds one row of this width and depth.
    static int minimalLineStep(int width, int depth);
};

// Grey level (0 black .. 15 white) of every 16-bit pixel value:
// (11 R + 16 G + 5 B) >> 6 with R bits 15-11, G bits 10-6, B bits 4-0.
extern unsigned char greyLevelTable[65536];
// Fills greyLevelTable once per process; later calls do nothing.
void velaFillGreyLevelTable();
// Grey depth of a level: 4 odd, 3 bit 1 set, 2 bit 2 set, else 1.
int velaGreyDepth(int level);

// What one pass over the dirty rectangles found.
struct VelaPanelScan
{
    qint64 dirtyArea = 0;   // pixels of the rectangles walked
    qint64 changed = 0;     // pixels whose grey level changed
    qint64 white = 0;       // pixels that are white (15) in the new picture
    int greyDepth = 1;      // largest grey depth of a changed, non-white pixel
    QRect changedBox;       // bounding box of the changed pixels (empty: none)
};

// Walks the rectangles of region (each clipped to the panel), copies their
// pixels from shadow to framebuffer and counts what changed. With compare
// false (mode -3) the pixels are only copied. At depth 4 whole bytes move:
// a byte is copied when its odd column is visited, and a row whose last
// column is even also copies the byte holding that column.
VelaPanelScan velaScanPanel(const VelaPanelLayout &layout, const uchar *shadow, uchar *framebuffer,
                            const QRegion &region, bool compare);

// Screen transformation: 0 none, 1 a quarter turn, 2 a half turn, 3 three
// quarters. deviceSize is the panel's own size.
QSize velaLogicalSize(const QSize &deviceSize, int rotation);
QPoint velaMapFromDevice(const QPoint &device, const QSize &deviceSize, int rotation);
QPoint velaMapToDevice(const QPoint &logical, const QSize &deviceSize, int rotation);
QRect velaMapRectToDevice(const QRect &logical, const QSize &deviceSize, int rotation);

// Converts the logical rectangle of the composed screen image (RGB16, in
// logical orientation) into panel pixels in the shadow. Returns the device
// rectangle written (empty when nothing was).
QRect velaConvertToPanel(const QImage &screen, const QRect &logical, int rotation,
                         const VelaPanelLayout &layout, uchar *shadow);

// The panel memory as an image (device orientation): RGB16 as stored at
// 16 bits, grey levels at depth 4.
QImage velaPanelImage(const VelaPanelLayout &layout, const uchar *memory);
// What the e-paper panel shows of its memory: the grey level of every
// pixel (0 black to 15 white, stretched to 0..255).
QImage velaPanelGreyImage(const VelaPanelLayout &layout, const uchar *memory);

#endif
