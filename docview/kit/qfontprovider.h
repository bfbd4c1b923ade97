#ifndef QFONTPROVIDER_H
#define QFONTPROVIDER_H

// The device font as the document kit draws with it: whether the font has a
// character, how wide a character is, and its glyph as an 8-bit coverage
// bitmap at a pixel size. Text that brings no font of its own for Chinese,
// Japanese or Korean characters is drawn through it (devicefont.h).

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRect>

// One glyph bitmap. The caller owns the record and its data (delete[] data,
// then delete the record).
struct QFontGlyph
{
    int x = 0;          // left edge relative to the pen position, pixels
    int y = 0;          // top edge relative to the baseline, downwards positive
    int width = 0;
    int height = 0;
    unsigned char *data = nullptr;   // width x height coverage bytes, row by row
};

class QFontProvider
{
public:
    virtual ~QFontProvider() {}
    virtual bool hasGlyph(uint code) = 0;
    // Advance width in em units.
    virtual float glyphAdvance(uint code, bool fontVertical) = 0;
    // Never null.
    virtual QFontGlyph *renderGlyph(int pixelSize, uint code, bool fontVertical, bool turned) = 0;
};

// The provider over the application's default font. Vertical-text mode: whole
// pages are laid out as horizontal lines and shown turned by 90 degrees
// clockwise, so characters that must stay upright are handed out turned
// counter-clockwise, and some punctuation is exchanged for its vertical form
// or centred in the character cell.
class QAdobeFontProvider : public QFontProvider
{
public:
    // The one provider of the process, made on first use; null once the
    // application has ended.
    static QAdobeFontProvider *instance();
    // Whether the provider has been made (without making it).
    static bool isMade();

    void setVertical(bool on) { m_vertical = on; }
    bool isVertical() const { return m_vertical; }

    bool hasGlyph(uint code) override;
    float glyphAdvance(uint code, bool fontVertical) override;
    QFontGlyph *renderGlyph(int pixelSize, uint code, bool fontVertical, bool turned) override;

    // The vertical-text classification: true when the character stays
    // upright. May replace *code; corner (optional) tells whether the
    // character is small punctuation centred in its cell.
    bool mapVertical(uint *code, bool fontVertical, bool force, bool *corner = nullptr) const;

    // The drawing surface kept between glyphs (empty when none is kept).
    QSize scratchSize() const { return m_scratch.size(); }

    QAdobeFontProvider();
    ~QAdobeFontProvider() override;

private:
    void measureReference(int pixelSize);

    QFont m_font;
    QFontMetricsF m_emMetrics;
    QImage m_scratch;
    QRect m_refBox;   // empty: (0, 0, -1, -1)
    int m_em = 0;
    int m_ascent = 0;
    int m_descent = 0;
    bool m_vertical = false;
};

#endif
