// The pixel work of the screen driver on plain buffers: grey levels, the
// walk over the dirty rectangles (what is counted, what is copied), the
// screen rotations, and the framebuffer connection over simulated nodes.
#include "drivertest.h"

#include "drivers/velaframebuffer.h"
#include "drivers/velapixels.h"
#include "drivers/velascreen.h"

#include <QRandomGenerator>

using namespace DriverTest;

namespace {

// A small panel: rows padded beyond the pixels, as a real line step may be.
VelaPanelLayout layout16(int w = 16, int h = 8)
{
    VelaPanelLayout l;
    l.width = w;
    l.height = h;
    l.depth = 16;
    // In bytes: 16 pixels give 16 * 2 + 6 = 38. The step stays even, so every row can be read as
    // quint16 values.
    l.lineStep = w * 2 + 6;
    return l;
}

VelaPanelLayout layout4(int w = 16, int h = 8)
{
    VelaPanelLayout l;
    l.width = w;
    l.height = h;
    l.depth = 4;
    // Rounded up so that the last pixel of an odd width still has a byte: 13 pixels need 7 bytes,
    // plus 3 of padding.
    l.lineStep = (w + 1) / 2 + 3;
    return l;
}

quint16 rgb16(int r5, int g6, int b5)
{
    // The parts are not masked, so red and blue must stay within 0..31 and green within 0..63, or
    // they spill into their neighbours.
    return quint16((r5 << 11) | (g6 << 5) | b5);
}

const quint16 white16 = 0xffff;
const quint16 black16 = 0x0000;

// The two sides of a scan: shadow is the picture to show, fb is what the panel holds. Both begin
// with the same fill, so a scan finds as changed just those pixels a test sets in one of them.
struct Buffers
{
    // The default 0xff is white at both depths: 0xffff as a 16-bit pixel, level 15 in either
    // nibble.
    explicit Buffers(const VelaPanelLayout &l, uchar fill = 0xff)
        : layout(l)
        , shadow(int(l.bytes()), char(fill))
        , fb(int(l.bytes()), char(fill))
    {
    }
    VelaPanelLayout layout;
    QByteArray shadow;
    QByteArray fb;

    void set16(QByteArray &b, int x, int y, quint16 v)
    {
        // The row offset is in bytes and has to be added before the cast; x then counts whole
        // 16-bit pixels.
        reinterpret_cast<quint16 *>(b.data() + y * layout.lineStep)[x] = v;
    }
    quint16 get16(const QByteArray &b, int x, int y) const
    {
        return reinterpret_cast<const quint16 *>(b.constData() + y * layout.lineStep)[x];
    }
    void set4(QByteArray &b, int x, int y, int level)
    {
        // Two columns share this byte, so the other nibble is kept. The even column is the high
        // one. A level above 15 would damage the neighbour, as it is not masked.
        uchar &c = reinterpret_cast<uchar &>(b.data()[y * layout.lineStep + x / 2]);
        c = (x & 1) ? uchar((c & 0xf0) | level) : uchar((c & 0x0f) | (level << 4));
    }
    int get4(const QByteArray &b, int x, int y) const
    {
        const uchar c = uchar(b.at(y * layout.lineStep + x / 2));
        return (x & 1) ? (c & 0x0f) : (c >> 4);
    }
    // Not const, because the scan copies from shadow into fb while it compares them. With compare
    // off it copies and counts nothing.
    VelaPanelScan scan(const QRegion &region, bool compare = true)
    {
        return velaScanPanel(layout, reinterpret_cast<const uchar *>(shadow.constData()),
                             reinterpret_cast<uchar *>(fb.data()), region, compare);
    }
};

} // namespace

// The scan and conversion tests work on plain buffers they build themselves. The framebuffer tests
// use nodes under the simulated root, and driverPlugins() borrows the global screen pointer and
// puts it back.
class TestPanelPixels : public QObject
{
    Q_OBJECT

private slots:
    void greyLevels_data();
    void greyLevels();
    void greyDepth();

    void scan16();
    void scan16CountsGreyNotColour();
    void scanScatteredPixels();
    void scanSeveralRectangles();
    void scan4CopiesWholeBytes_data();
    void scan4CopiesWholeBytes();
    void copyOnlyCountsNothing();
    void scanClipsToPanel();
    void scanMatchesPixelByPixel_data();
    void scanMatchesPixelByPixel();

    void rotationMapping_data();
    void rotationMapping();
    void conversionFollowsRotation_data();
    void conversionFollowsRotation();

    void framebufferConnects_data();
    void framebufferConnects();
    void framebufferRefused_data();
    void framebufferRefused();
    void driverPlugins();
};

void TestPanelPixels::greyLevels_data()
{
    QTest::addColumn<int>("pixel");
    QTest::addColumn<int>("level");
    QTest::newRow("black") << int(black16) << 0;
    // The weights add up to 32, so white gives 32 * 31 = 992, and 992 >> 6 = 15, the highest
    // level.
    QTest::newRow("white") << int(white16) << 15;
    QTest::newRow("red") << int(rgb16(31, 0, 0)) << 5;        // 11 * 31 >> 6
    QTest::newRow("green") << int(rgb16(0, 63, 0)) << 7;      // 16 * 31 >> 6
    QTest::newRow("blue") << int(rgb16(0, 0, 31)) << 2;       // 5 * 31 >> 6
    // Green has six bits but is weighed with its upper five: 62 >> 1 and 63 >> 1 are both 31, so
    // this pixel is as light as white.
    QTest::newRow("low green bit ignored") << int(rgb16(31, 62, 31)) << 15;
    // 16 in each part, green being halved from 32, gives 32 * 16 = 512, and 512 >> 6 = 8.
    QTest::newRow("mid grey") << int(rgb16(16, 32, 16)) << 8;
}

void TestPanelPixels::greyLevels()
{
    QFETCH(int, pixel);
    QFETCH(int, level);
    // The table is indexed by the raw 16-bit pixel. Later tests read it directly without filling
    // it themselves.
    velaFillGreyLevelTable();
    QCOMPARE(int(greyLevelTable[pixel]), level);
}

void TestPanelPixels::greyDepth()
{
    // The depth is how many of the level's four bits, from the top, are needed to write it. 8 is
    // 1000 and needs one, 4 is 0100 and needs two, 10 is 1010 and needs three, and odd levels need
    // all four. Level 0 counts as one.
    const QList<int> expected = {1, 4, 3, 4, 2, 4, 3, 4, 1, 4, 3, 4, 2, 4, 3, 4};
    for (int level = 0; level < 16; ++level)
        QCOMPARE(velaGreyDepth(level), expected.at(level));
}

void TestPanelPixels::scan16()
{
    Buffers b(layout16());
    b.set16(b.shadow, 3, 2, black16);
    b.set16(b.shadow, 5, 4, rgb16(16, 32, 16));   // grey 8: depth 1
    b.set16(b.shadow, 6, 4, rgb16(20, 40, 20));   // grey 10: depth 3
    // Columns 2 to 9 and rows 1 to 5, so all three changed pixels lie inside.
    const VelaPanelScan s = b.scan(QRegion(2, 1, 8, 5));
    QCOMPARE(s.dirtyArea, qint64(40));
    QCOMPARE(s.changed, qint64(3));
    // White counts the new picture's pixels whether they changed or not: 40 in the rectangle less
    // the three that were darkened.
    QCOMPARE(s.white, qint64(37));
    // The highest depth among the changed pixels wins: 1 for black, 1 for grey 8, 3 for grey 10.
    QCOMPARE(s.greyDepth, 3);
    QCOMPARE(s.changedBox, QRect(QPoint(3, 2), QPoint(6, 4)));
    QCOMPARE(b.get16(b.fb, 3, 2), black16);
    QCOMPARE(b.get16(b.fb, 6, 4), rgb16(20, 40, 20));
    // A second pass finds nothing left to change.
    QCOMPARE(b.scan(QRegion(2, 1, 8, 5)).changed, qint64(0));
}

void TestPanelPixels::scan16CountsGreyNotColour()
{
    Buffers b(layout16());
    // 11 * 31 + 16 * 31 + 5 * 25 = 962, and 962 >> 6 is still 15; level 15 begins at 960.
    const quint16 paleYellow = rgb16(31, 63, 25);   // still grey 15
    QCOMPARE(int(greyLevelTable[paleYellow]), 15);
    b.set16(b.shadow, 1, 1, paleYellow);
    const VelaPanelScan s = b.scan(QRegion(0, 0, 4, 4));
    // Changes are judged by grey level, so a colour that looks the same on the panel asks for no
    // update.
    QCOMPARE(s.changed, qint64(0));
    QVERIFY(s.changedBox.isEmpty());
    QCOMPARE(b.get16(b.fb, 1, 1), paleYellow);   // copied all the same
}

void TestPanelPixels::scanScatteredPixels()
{
    // A diagonal from top right to bottom left: the box holds all of it.
    Buffers b(layout16(32, 32));
    // x runs from 25 down to 6 while y runs from 5 up to 24. Each further row therefore moves the
    // left edge of the box, and the right edge comes from the first row alone.
    for (int i = 0; i < 20; ++i)
        b.set16(b.shadow, 25 - i, 5 + i, black16);
    const VelaPanelScan s = b.scan(QRegion(0, 0, 32, 32));
    QCOMPARE(s.changed, qint64(20));
    QCOMPARE(s.changedBox, QRect(QPoint(6, 5), QPoint(25, 24)));
}

void TestPanelPixels::scanSeveralRectangles()
{
    Buffers b(layout16(32, 32));
    b.set16(b.shadow, 2, 2, black16);
    // Grey 2 is 0010, which needs three bits.
    b.set16(b.shadow, 20, 25, rgb16(0, 0, 31));   // grey 2: depth 3
    QRegion region(0, 0, 5, 5);
    region += QRect(18, 20, 6, 6);
    const VelaPanelScan s = b.scan(region);
    // The areas of the two rectangles, not of the box around them.
    QCOMPARE(s.dirtyArea, qint64(25 + 36));
    QCOMPARE(s.changed, qint64(2));
    QCOMPARE(s.greyDepth, 3);
    // One box covers the changes of both rectangles, including the untouched space between them.
    QCOMPARE(s.changedBox, QRect(QPoint(2, 2), QPoint(20, 25)));
}

void TestPanelPixels::scan4CopiesWholeBytes_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QList<int>>("copiedColumns");   // of row 1, columns 0..9
    // Columns 2 to 5 are exactly two bytes, so nothing outside the rectangle moves.
    QTest::newRow("even to odd: exactly the rectangle") << QRect(2, 1, 4, 1) << QList<int>{2, 3, 4, 5};
    // Columns 3 to 5: column 3 shares its byte with column 2, which is copied along.
    QTest::newRow("odd start: the even neighbour too") << QRect(3, 1, 3, 1) << QList<int>{2, 3, 4, 5};
    // Columns 2 to 4: column 4 shares its byte with column 5.
    QTest::newRow("even end: the odd neighbour too") << QRect(2, 1, 3, 1) << QList<int>{2, 3, 4, 5};
    QTest::newRow("one odd column") << QRect(5, 1, 1, 1) << QList<int>{4, 5};
    QTest::newRow("one even column") << QRect(4, 1, 1, 1) << QList<int>{4, 5};
}

void TestPanelPixels::scan4CopiesWholeBytes()
{
    QFETCH(QRect, rect);
    QFETCH(QList<int>, copiedColumns);
    Buffers b(layout4());
    for (int x = 0; x < 10; ++x)
        b.set4(b.shadow, x, 1, 0);   // every pixel of the row turns black
    const VelaPanelScan s = b.scan(QRegion(rect));
    // Only the pixels inside the rectangle count...
    QCOMPARE(s.changed, qint64(rect.width()));
    // The box is not rounded out to whole bytes, although the copy is.
    QCOMPARE(s.changedBox, rect);
    // ...but whole bytes move.
    QList<int> copied;
    // The shadow row is black and fb began white, so a black pixel in fb is one that was copied.
    for (int x = 0; x < 10; ++x) {
        if (b.get4(b.fb, x, 1) == 0)
            copied << x;
    }
    QCOMPARE(copied, copiedColumns);
    QCOMPARE(b.get4(b.fb, 3, 0), 15);   // other rows untouched
}

void TestPanelPixels::copyOnlyCountsNothing()
{
    for (const VelaPanelLayout &l : {layout16(), layout4()}) {
        // Shadow is all black and fb is made all white, so every copied pixel shows.
        Buffers b(l, 0x00);
        b.fb.fill(char(0xff));
        // Without the comparison the result keeps its empty values, yet the pixels still have to
        // arrive in fb.
        const VelaPanelScan s = b.scan(QRegion(1, 1, 5, 3), false);
        QCOMPARE(s.dirtyArea, qint64(0));
        QCOMPARE(s.changed, qint64(0));
        QVERIFY(s.changedBox.isEmpty());
        for (int x = 1; x <= 5; ++x) {
            const int v = l.depth == 4 ? b.get4(b.fb, x, 2) : b.get16(b.fb, x, 2);
            QCOMPARE(v, 0);
        }
        // Column 8 is clear of the rectangle even at 4 bits, where column 5 is the odd half of the
        // byte for columns 4 and 5.
        const int outside = l.depth == 4 ? b.get4(b.fb, 8, 2) : b.get16(b.fb, 8, 2);
        QVERIFY(outside != 0);
    }
}

void TestPanelPixels::scanClipsToPanel()
{
    Buffers b(layout16());
    b.shadow.fill(0);
    const VelaPanelScan s = b.scan(QRegion(-4, -4, 100, 100));
    // The region is cut to the 16 x 8 panel before anything is counted, so the area is 128 and not
    // 100 * 100.
    QCOMPARE(s.dirtyArea, qint64(16 * 8));
    QCOMPARE(s.changedBox, QRect(0, 0, 16, 8));
    // Nothing outside the panel, nothing at all for a null layout.
    QCOMPARE(b.scan(QRegion(20, 20, 5, 5)).dirtyArea, qint64(0));
    // The buffers are null here, so a layout without pixels must end the scan before it reads or
    // writes.
    QCOMPARE(velaScanPanel(VelaPanelLayout(), nullptr, nullptr, QRegion(0, 0, 5, 5), true).changed, qint64(0));
}

void TestPanelPixels::scanMatchesPixelByPixel_data()
{
    QTest::addColumn<int>("depth");
    QTest::newRow("16 bits") << 16;
    QTest::newRow("4 bits") << 4;
}

void TestPanelPixels::scanMatchesPixelByPixel()
{
    // The walk against a plain pixel-by-pixel reading of the same rules,
    // on random pictures where about half the pixels stay the same.
    QFETCH(int, depth);
    // A fixed seed makes every run use the same pictures, so a failure can be repeated.
    QRandomGenerator random(depth);
    for (int round = 0; round < 50; ++round) {
        // The odd width of 37 leaves the last column alone in its byte at 4 bits.
        Buffers b(depth == 4 ? layout4(37, 23) : layout16(37, 23));
        // The loop covers the padding of each row too. Its bytes differ between the buffers, so a
        // copy running past the row's pixels would show in the final comparison of fb.
        for (int i = 0; i < b.shadow.size(); ++i) {
            b.fb[i] = char(random.bounded(256));
            b.shadow[i] = random.bounded(2) ? b.fb.at(i) : char(random.bounded(256));
        }
        // The corner lies on the panel and both sides are at least 1, so the rectangle is not
        // empty after clipping. It may still run over the right or bottom edge.
        const QRect rect(random.bounded(37), random.bounded(23), 1 + random.bounded(37), 1 + random.bounded(23));
        const QRect r = rect.intersected(QRect(0, 0, 37, 23));

        qint64 changed = 0, white = 0;
        int greyDepth = 1;
        QRect box;
        // Taken before the scan, which changes b.fb. The expected picture is built here on its
        // own.
        QByteArray expectedFb = b.fb;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const int n = depth == 4 ? b.get4(b.shadow, x, y) : greyLevelTable[b.get16(b.shadow, x, y)];
                // The old level comes from b.fb, not from expectedFb: at 4 bits the copy for an
                // even column has already replaced its odd neighbour there, and that neighbour's
                // change would be missed.
                const int o = depth == 4 ? b.get4(b.fb, x, y) : greyLevelTable[b.get16(b.fb, x, y)];
                white += n == 15;
                if (n != o) {
                    ++changed;
                    // A pixel that turns white adds no depth, although level 15 on its own would
                    // need four bits.
                    if (n != 15)
                        greyDepth = qMax(greyDepth, velaGreyDepth(n));
                    box |= QRect(x, y, 1, 1);
                }
                // The whole byte moves, so a neighbour just outside the rectangle is expected to
                // be copied as well.
                if (depth == 4)
                    expectedFb[y * b.layout.lineStep + x / 2] = b.shadow.at(y * b.layout.lineStep + x / 2);
                else
                    b.set16(expectedFb, x, y, b.get16(b.shadow, x, y));
            }
        }
        const VelaPanelScan scan = b.scan(QRegion(rect));
        QCOMPARE(scan.changed, changed);
        QCOMPARE(scan.white, white);
        QCOMPARE(scan.changedBox, box);
        // Without a changed pixel the depth carries no meaning, so it is left unchecked.
        if (changed)
            QCOMPARE(scan.greyDepth, greyDepth);
        QCOMPARE(b.fb, expectedFb);
    }
}

void TestPanelPixels::rotationMapping_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QPoint>("device");
    QTest::addColumn<QPoint>("logical");
    QTest::newRow("none") << 0 << QPoint(10, 20) << QPoint(10, 20);
    // For a quarter turn the logical x is 799 minus the device y, and the logical y is the device
    // x.
    QTest::newRow("quarter: device top-left is logical top-right") << 1 << QPoint(0, 0) << QPoint(799, 0);
    QTest::newRow("quarter: device bottom-left is logical top-left") << 1 << QPoint(0, 799) << QPoint(0, 0);
    // Both axes are mirrored: 599 - 10 = 589 and 799 - 20 = 779.
    QTest::newRow("half") << 2 << QPoint(10, 20) << QPoint(589, 779);
    QTest::newRow("three quarters: device top-right is logical top-left") << 3 << QPoint(599, 0) << QPoint(0, 0);
    // The logical x is the device y, 700, and the logical y is 599 - 100 = 499.
    QTest::newRow("three quarters") << 3 << QPoint(100, 700) << QPoint(700, 499);
}

void TestPanelPixels::rotationMapping()
{
    QFETCH(int, rotation);
    QFETCH(QPoint, device);
    QFETCH(QPoint, logical);
    const QSize size(600, 800);
    // Both directions are checked with the same pair of points, so the two mappings must be exact
    // inverses of each other.
    QCOMPARE(velaMapFromDevice(device, size, rotation), logical);
    QCOMPARE(velaMapToDevice(logical, size, rotation), device);
    // Odd rotations swap width and height, even ones keep them.
    QCOMPARE(velaLogicalSize(size, rotation), (rotation & 1) ? QSize(800, 600) : size);
    // Every corner of the logical screen lands on a corner of the panel.
    const QSize l = velaLogicalSize(size, rotation);
    QCOMPARE(velaMapRectToDevice(QRect(QPoint(0, 0), l), size, rotation), QRect(0, 0, 600, 800));
}

void TestPanelPixels::conversionFollowsRotation_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("depth");
    for (int depth : {16, 4}) {
        for (int rotation = 0; rotation < 4; ++rotation)
            QTest::addRow("rotation %d, depth %d", rotation, depth) << rotation << depth;
    }
}

void TestPanelPixels::conversionFollowsRotation()
{
    QFETCH(int, rotation);
    QFETCH(int, depth);
    // A panel of odd width, so that the nibble edges are reached.
    const VelaPanelLayout l = depth == 4 ? layout4(13, 7) : layout16(13, 7);
    // 13 x 7 for rotations 0 and 2, 7 x 13 for 1 and 3.
    const QSize logical = velaLogicalSize(l.size(), rotation);
    QImage screen(logical, QImage::Format_RGB16);
    for (int y = 0; y < logical.height(); ++y) {
        for (int x = 0; x < logical.width(); ++x)
            screen.setPixel(x, y, QRandomGenerator::global()->bounded(65536));
    }
    QByteArray shadow(int(l.bytes()), char(0x5a));
    uchar *s = reinterpret_cast<uchar *>(shadow.data());
    // In two parts: a rectangle starting and ending on odd columns, then
    // the rest.
    const QRect part(1, 1, logical.width() - 2, logical.height() - 3);
    const QRect devicePart = velaConvertToPanel(screen, part, rotation, l, s);
    QCOMPARE(devicePart, velaMapRectToDevice(part, l.size(), rotation));
    // This call takes the whole logical screen, the first part included, and reports the full
    // panel rectangle.
    QCOMPARE(velaConvertToPanel(screen, QRect(QPoint(0, 0), logical), rotation, l, s), l.rect());

    // Used for its pixel readers alone; no scan runs here.
    Buffers b(l);
    b.shadow = shadow;
    for (int y = 0; y < logical.height(); ++y) {
        for (int x = 0; x < logical.width(); ++x) {
            const QPoint d = velaMapToDevice(QPoint(x, y), l.size(), rotation);
            // Read straight from the picture's memory, so that both sides are compared as stored
            // 16-bit pixels.
            const quint16 p = reinterpret_cast<const quint16 *>(screen.constScanLine(y))[x];
            if (depth == 4)
                QCOMPARE(b.get4(b.shadow, d.x(), d.y()), int(greyLevelTable[p]));
            else
                QCOMPARE(b.get16(b.shadow, d.x(), d.y()), p);
        }
    }
    // Outside the picture, nothing is written.
    QVERIFY(velaConvertToPanel(screen, QRect(100, 100, 5, 5), rotation, l, s).isEmpty());
    // A screen image of the wrong size is refused.
    QVERIFY(velaConvertToPanel(QImage(3, 3, QImage::Format_RGB16), QRect(0, 0, 3, 3), rotation, l, s).isEmpty());
}

void TestPanelPixels::framebufferConnects_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("lineStep");
    // 40 pixels of 2 bytes make a step of 80, and 30 rows of it make 2400 bytes.
    QTest::newRow("16 bits") << "vela" << "/dev/fb0" << "4600 40 30 40 30 0 0 16" << 2400 << 16 << 80;
    // 41 pixels at two a byte round up to 21 bytes, and 21 * 30 = 630.
    QTest::newRow("4 bits, other device") << "vela:/dev/fb1" << "/dev/fb1" << "4600 41 30 41 30 0 0 4 1" << 630 << 4 << 21;
    // The step follows the virtual width of 48, not the visible 40: 48 * 2 = 96, and 96 * 30 =
    // 2880.
    QTest::newRow("wider virtual screen") << "/dev/fb2" << "/dev/fb2" << "4600 40 30 48 30 0 0 16" << 2880 << 16 << 96;
}

void TestPanelPixels::framebufferConnects()
{
    QFETCH(QString, spec);
    QFETCH(QString, node);
    QFETCH(QString, answer);
    QFETCH(int, fileSize);
    QFETCH(int, depth);
    QFETCH(int, lineStep);
    // A bare "vela" means /dev/fb0; a path may also follow a colon or stand alone.
    QCOMPARE(VelaFramebuffer::devicePath(spec), node);
    // The file plays the panel's memory and must exist with its full size before open(), which
    // checks the size.
    root().writeFile(node, QByteArray(fileSize, char(0x11)));
    root().addNode(node, {answer});
    VelaFramebuffer fb;
    QVERIFY2(fb.open(spec), qPrintable(fb.errorText()));
    QCOMPARE(fb.layout().depth, depth);
    QCOMPARE(fb.layout().lineStep, lineStep);
    QVERIFY(fb.isSimulated());
    QVERIFY(fb.fd() >= 0);
    QCOMPARE(int(fb.data()[0]), 0x11);
    fb.data()[0] = 0x22;   // the memory is the file
    // Writes through data() must still be in the file once the connection is closed.
    fb.close();
    QCOMPARE(fb.fd(), -1);
    QCOMPARE(root().readFile(node).at(0), char(0x22));
}

void TestPanelPixels::framebufferRefused_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<QString>("error");
    QTest::newRow("no answer") << "" << 2400 << "cannot read the screen information";
    QTest::newRow("zero width") << "4600 0 30 0 30 0 0 16" << 2400 << "no usable screen size";
    QTest::newRow("zero depth") << "4600 40 30 40 30 0 0 0" << 2400 << "no usable screen size";
    // One byte short of the 80 * 30 = 2400 that are needed.
    QTest::newRow("panel memory too small") << "4600 40 30 40 30 0 0 16" << 2399 << "panel memory holds 2399 bytes";
    // The visible part starts at row 30 and is 30 rows high, so it ends at 60 * 80 = 4800 bytes,
    // twice what the file holds.
    QTest::newRow("panned past the memory") << "4600 40 30 40 60 0 30 16" << 2400 << "panel memory holds 2400 bytes";
    QTest::newRow("8 bits: rows too short for 16") << "4600 40 30 40 30 0 0 8" << 2400 << "unsupported depth 8";
}

void TestPanelPixels::framebufferRefused()
{
    QFETCH(QString, answer);
    QFETCH(int, fileSize);
    QFETCH(QString, error);
    root().writeFile("/dev/fb9", QByteArray(fileSize, 0));
    // An empty answer becomes a node without any answers, so the request for the screen
    // information fails.
    root().addNode("/dev/fb9", answer.isEmpty() ? QStringList() : QStringList{answer});
    VelaFramebuffer fb;
    QVERIFY(!fb.open("vela:/dev/fb9"));
    QVERIFY2(fb.errorText().startsWith(error), qPrintable(fb.errorText()));
    // A refused connection must be left fully closed: no descriptor, no memory, and further
    // requests answer -1.
    QVERIFY(!fb.isOpen());
    QCOMPARE(fb.fd(), -1);
    QVERIFY(!fb.data());
    QCOMPARE(fb.request(VELA_PANEL_UPDATE, 0UL), -1);

    // This node was not created, so the error is the system's own text for a missing file.
    VelaFramebuffer missing;
    QVERIFY(!missing.open("vela:/dev/fb8"));
    QCOMPARE(missing.errorText(), QString::fromLocal8Bit(strerror(ENOENT)));
}

void TestPanelPixels::driverPlugins()
{
    // Creating a screen replaces screenInstance and deleting it clears the pointer, so the running
    // one is kept here and put back at the end.
    VelaScreen *const current = screenInstance;
    QCOMPARE(VelaScreenDriverPlugin::instance()->keys(), QStringList{"vela"});
    QVERIFY(!VelaScreenDriverPlugin::instance()->create("linuxfb", 0));
    // Upper case is accepted although the key is listed in lower case.
    VelaScreen *screen = VelaScreenDriverPlugin::instance()->create("VELA", 0);
    QVERIFY(screen);
    QCOMPARE(screenInstance, screen);
    delete screen;
    QVERIFY(!screenInstance);
    QCOMPARE(activeScreen, current);   // the connected screen is still the one in use
    screenInstance = current;
}

VELA_DRIVER_TEST_MAIN(TestPanelPixels, 16)
#include "tst_panelpixels.moc"
