// The device font for the document kit; see qfontprovider.h.
#include "docview/kit/qfontprovider.h"

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <cstdlib>
#include <cstring>

namespace {

// Measures single characters of the application's default font and draws them as 8-bit coverage
// bitmaps. glyphAdvance works from metrics at one fixed size, while renderGlyph sets m_font to the
// size asked for and keeps the reference cell's measures until that size changes. Both pass the
// character through mapVertical, which decides whether it stays upright and may exchange it.
// renderGlyph then draws into a scratch image held between calls and copies the alpha values out,
// turned if need be.
const uint kReference = 0x738B;     // one full character cell
const uint kMidlineEllipsis = 0x22EF;
const int kMetricsSize = 1024;
const int kKeepPixels = 32768;      // larger scratch images are given up after use

QAtomicPointer<QAdobeFontProvider> g_provider;
QAtomicInt g_gone;

void dropProvider()
{
    // The flag goes up before the pointer is emptied, so an instance() call that finds no provider
    // afterwards returns null and does not make a second one.
    g_gone.storeRelease(1);
    delete g_provider.fetchAndStoreOrdered(nullptr);
}

QFont deviceFont()
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(kMetricsSize);
    return f;
}

bool inRange(uint c, uint low, uint high)
{
    return c >= low && c <= high;
}

// Characters that turn with the line in vertical text.
bool turnsWithLine(uint c)
{
    static const uint ranges[][2] = {
        {0x2010, 0x2011}, {0x2013, 0x2015}, {0x2025, 0x2026}, {0x3008, 0x3011}, {0x3014, 0x301C},
        {0xFB00, 0xFDFF}, {0xFE58, 0xFE5E}, {0xFE63, 0xFE66}, {0xFE70, 0xFEFF}, {0xFF08, 0xFF09},
        {0xFF0D, 0xFF0D}, {0xFF1C, 0xFF1E}, {0xFF3B, 0xFF3B}, {0xFF3D, 0xFF3D}, {0xFF5B, 0xFF5B},
        {0xFF5D, 0xFF5E},
    };
    // Latin and everything else up to 0x2000 turns; the table of inclusive ranges only matters
    // above that.
    if (c <= 0x2000)
        return true;
    for (const auto &r : ranges) {
        if (inRange(c, r[0], r[1]))
            return true;
    }
    return false;
}

// Expects the code as mapVertical leaves it: 0x25CB has become 0x3007 by then and so counts as a
// corner character.
bool isCorner(uint c)
{
    switch (c) {
    case 0x2025: case 0x2026: case 0x3001: case 0x3002: case 0x3007: case 0xFE50: case 0xFE51:
    case 0xFE52: case 0xFF01: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF1F:
        return true;
    default:
        return false;
    }
}

QString text(uint c)
{
    return QString(QChar(ushort(c)));
}

unsigned char *newCoverage(int width, int height)
{
    const int n = qMax(0, width) * qMax(0, height);
    // At least one byte is allocated, so an empty glyph still has data that is not null and can be
    // given to delete[].
    unsigned char *data = new unsigned char[n > 0 ? n : 1];
    std::memset(data, 0, n > 0 ? n : 1);
    return data;
}

} // namespace

QAdobeFontProvider *QAdobeFontProvider::instance()
{
    if (QAdobeFontProvider *p = g_provider.loadAcquire())
        return p;
    if (g_gone.loadAcquire() || !QCoreApplication::instance())
        return nullptr;
    auto *made = new QAdobeFontProvider;
    // Two threads may both construct a provider, but one pointer is installed. Only the winner
    // registers dropProvider, so it is registered once.
    if (g_provider.testAndSetOrdered(nullptr, made)) {
        qAddPostRoutine(dropProvider);
        return made;
    }
    delete made;   // another caller was first
    return g_provider.loadAcquire();
}

bool QAdobeFontProvider::isMade()
{
    return g_provider.loadAcquire() != nullptr;
}

QAdobeFontProvider::QAdobeFontProvider()
    : m_font(deviceFont()), m_emMetrics(deviceFont())
{
}

QAdobeFontProvider::~QAdobeFontProvider() = default;

// Unless force or the vertical mode is on, only 0x25CB is exchanged and the result is false. When
// classifying, 0x0041 turns with the line (false), 0x201C becomes 0x300C (false), and 0x4E00 stays
// upright (true).
bool QAdobeFontProvider::mapVertical(uint *code, bool fontVertical, bool force, bool *corner) const
{
    if (corner)
        *corner = false;
    uint c = *code & 0xFFFF;
    if (c == 0x25CB)
        c = 0x3007;
    *code = c;
    bool upright = false;
    bool classify = force || m_vertical;
    if (classify) {
        if (c != 0 && turnsWithLine(c)) {
            classify = false;
        } else if (c == 0x2018 || c == 0x201A || c == 0x201C) {
            *code = c = 0x300C;
            classify = false;
        } else if (c == 0x2019 || c == 0x201B || c == 0x201D) {
            *code = c = 0x300D;
            classify = false;
        } else {
            upright = true;
        }
    }
    if (!upright && !fontVertical)
        return false;
    if (corner)
        *corner = isCorner(c);
    return upright;
}

bool QAdobeFontProvider::hasGlyph(uint code)
{
    return m_emMetrics.inFont(QChar(ushort(code & 0xFFFF)));
}

float QAdobeFontProvider::glyphAdvance(uint code, bool fontVertical)
{
    uint c = code & 0xFFFF;
    // The ellipsis and upright characters take a full cell along the line, whatever their own
    // width, to match what renderGlyph draws.
    if (c == kMidlineEllipsis)
        c = kReference;
    else if (mapVertical(&c, fontVertical, false))
        c = kReference;
    // An advance of 512 pixels at size 1024 gives 0.5 em.
    return float(m_emMetrics.horizontalAdvance(QChar(ushort(c))) * (1.0 / kMetricsSize));
}

void QAdobeFontProvider::measureReference(int pixelSize)
{
    m_font.setPixelSize(qMax(1, pixelSize));
    const QFontMetrics fm(m_font);
    m_em = fm.horizontalAdvance(QChar(ushort(kReference)));
    m_refBox = fm.boundingRect(QChar(ushort(kReference)));
    m_ascent = fm.ascent();
    m_descent = fm.descent();
}

QFontGlyph *QAdobeFontProvider::renderGlyph(int pixelSize, uint code, bool fontVertical, bool turned)
{
    const int s = qMax(1, pixelSize);
    // m_font starts at kMetricsSize, so a first request for that very size would match without any
    // measures taken; m_em == 0 catches it.
    if (m_font.pixelSize() != s || m_em == 0)
        measureReference(s);

    auto *g = new QFontGlyph;
    uint c = code & 0xFFFF;

    if (c == kMidlineEllipsis) {
        // A dotted line of n dots across one cell, t pixels thick.
        const int n = s < 5 ? 2 : 3;
        const int t = s < 5 ? 1 : 2;
        // Rounded down to a multiple of n: an m_em of 16 with n = 3 gives 15.
        const int length = qMax(0, (m_em / n) * n);
        if (!turned) {
            g->width = length;
            g->height = t;
            g->x = (m_em - length) / 2;
            // Centres the line between ascent and descent, relative to the baseline: ascent 14,
            // descent 4 and t = 2 give 8 - 14 = -6.
            g->y = (m_ascent + m_descent - t) / 2 - m_ascent;
            g->data = newCoverage(g->width, g->height);
            for (int row = 0; row < t; ++row) {
                // Each blank column is followed by t filled ones: 0, 255, 255 for t = 2.
                for (int i = 0; i < length; ++i)
                    g->data[row * length + i] = (i % (t + 1)) ? 255 : 0;
            }
        } else {
            g->width = t;
            g->height = length;
            g->x = (m_em - t) / 2;
            g->y = (m_em - length) / 2;
            g->data = newCoverage(g->width, g->height);
            for (int i = 0; i < length; ++i) {
                for (int col = 0; col < t; ++col)
                    g->data[i * t + col] = (i % (t + 1)) ? 255 : 0;
            }
        }
        return g;
    }

    bool corner = false;
    // turned is passed as force, so a turned glyph is classified even while the vertical mode is
    // off.
    const bool upright = mapVertical(&c, fontVertical, turned, &corner);

    const QFontMetrics fm(m_font);
    const QRect box = fm.boundingRect(QChar(ushort(c)));
    const int x1 = box.left();
    const int y1 = box.top();
    int w = qMax(0, box.right() - x1 + 1);
    const int h = qMax(0, box.bottom() - y1 + 1);
    // A character that turns with the line gets a bitmap at least as wide as its advance: 7 pixels
    // of ink with an advance of 10 give 10.
    if (!upright && !fontVertical)
        w = qMax(w, fm.horizontalAdvance(QChar(ushort(c))));

    if (m_scratch.isNull() || m_scratch.width() < w || m_scratch.height() < h)
        m_scratch = QImage(qMax(w, 128), qMax(h, 128), QImage::Format_ARGB32_Premultiplied);
    // Only the w x h corner is cleared. Older glyphs may remain outside it, which is why drawing
    // is clipped to it and reading stays within it.
    for (int row = 0; row < h; ++row)
        std::memset(m_scratch.scanLine(row), 0, size_t(w) * 4);
    if (w > 0 && h > 0) {
        // The block ends the painter before the pixels are read.
        QPainter p(&m_scratch);
        p.setFont(m_font);
        p.setClipRect(0, 0, w, h);
        // Moves the box's top left corner to (0, 0): left 1 and top -12 put the pen at (-1, 12).
        p.drawText(QPoint(-x1, -y1), text(c));
    }
    auto alpha = [this](int x, int y) {
        return uchar(qAlpha(reinterpret_cast<const QRgb *>(m_scratch.constScanLine(y))[x]));
    };

    const QRect &R = m_refBox;
    const int RH = R.bottom() - R.top() + 1;
    if (upright) {
        // Turned 90 degrees counter-clockwise: (X, Y) goes to column Y, row w - 1 - X.
        g->width = h;
        // With w = 3 and h = 2 the bitmap is 2 wide and 3 high; pixel (2, 0) lands in row 0,
        // column 0, and pixel (0, 0) in row 2, column 0.
        g->height = w;
        g->data = newCoverage(h, w);
        for (int Y = 0; Y < h; ++Y) {
            for (int X = 0; X < w; ++X)
                g->data[(w - 1 - X) * h + Y] = alpha(X, Y);
        }
        if (corner) {
            g->x = (m_em - h) / 2;
            g->y = R.top() + (RH - w) / 2;
        } else if (qAbs(m_em - w) <= 1 && qAbs(h - w) <= 1) {
            g->x = x1;
            g->y = y1;
        } else {
            const int ad = m_ascent + m_descent;
            // The glyph's top has become its left edge, so the baseline is placed across the cell
            // in the ratio of ascent to full height. With m_em 16, ascent 14 and descent 4 it lies
            // at 224 / 18 = 12, and y1 = -12 gives x = 0.
            g->x = y1 + (ad ? (m_em * m_ascent) / ad : 0);
            g->y = R.top() + (RH - w) / 2;
        }
    } else {
        g->width = w;
        g->height = h;
        g->data = newCoverage(w, h);
        for (int Y = 0; Y < h; ++Y) {
            for (int X = 0; X < w; ++X)
                g->data[Y * w + X] = alpha(X, Y);
        }
        // Reached with corner set only when fontVertical is true, since mapVertical otherwise
        // reports corners for upright characters alone.
        if (corner) {
            g->x = (m_em - w) / 2;
            g->y = R.top() + (RH - h) / 2;
        } else {
            g->x = x1;
            g->y = y1;
        }
    }
    // Applies to upright and other glyphs alike; the dotted line has returned already with its own
    // position.
    if (turned) {
        g->x += (RH - m_em) / 2;
        g->y += R.right();
    }
    // A 128 x 128 image (16384 pixels) is kept, a 200 x 200 one (40000) is released.
    if (qint64(m_scratch.width()) * m_scratch.height() > kKeepPixels)
        m_scratch = QImage();
    return g;
}
