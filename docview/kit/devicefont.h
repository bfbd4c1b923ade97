#ifndef DEVICEFONT_H
#define DEVICEFONT_H

// The device font inside the document kit. Text whose font a document does
// not carry -- CID-keyed Chinese, Japanese or Korean fonts of a PDF without a
// font program, and the characters of a reflowable book that its fonts lack
// in those scripts -- is drawn in the device font through the font provider
// (qfontprovider.h). MuPDF lays such text out with a font of its own over the
// same font file (mupdffont.cpp); every glyph it draws in that font comes here
// for its bitmap.
//
// AstrelFont is the kit-side record of one such font, with a bitmap cache per
// drawing transformation (AstrelFontBitmapCache); mfont::NativeFont is its
// face for reflowable text, which createDeviceFontFace makes.

#include <QHash>
#include <QVector>

class QFontProvider;
struct QFontGlyph;
class AstrelFontBitmapCache;

class AstrelFont
{
public:
    // Collections: 1 Japanese, 2 simplified Chinese, 3 traditional Chinese,
    // 4 Korean, 0 none.
    AstrelFont(QFontProvider *provider, bool plainFlag, bool fontVertical, int collection);

    void addRef() { ++m_refs; }
    void release();
    int refs() const { return m_refs; }

    QFontProvider *provider() const { return m_provider; }
    bool plainFlag() const { return m_plainFlag; }
    bool fontVertical() const { return m_fontVertical; }
    int collection() const { return m_collection; }
    // Font bounding box in em units (-1, -1, 1, 1) and the font matrix (identity).
    void bbox(float out[4]) const;
    void matrix(float out[6]) const;

    // The bitmap cache for a transformation (a, b, c, d); the font keeps it.
    AstrelFontBitmapCache *bitmapCache(double a, double b, double c, double d);

private:
    ~AstrelFont();
    QFontProvider *m_provider;
    bool m_plainFlag;
    bool m_fontVertical;
    int m_collection;
    int m_refs = 1;
    float m_box[4] = {-1, -1, 1, 1};
    float m_matrix[6] = {1, 0, 0, 1, 0, 0};
    QHash<qint64, AstrelFontBitmapCache *> m_caches;
};

// The glyph bitmaps of one font under one transformation.
class AstrelFontBitmapCache
{
public:
    AstrelFontBitmapCache(AstrelFont *font, double a, double b, double c, double d);
    ~AstrelFontBitmapCache();

    int pixelSize() const { return m_pixelSize; }
    bool turned() const { return m_turned; }

    // The bitmap of one character (owned by the cache; valid until the next
    // call). Never null.
    const QFontGlyph *glyph(uint code);

    // The pixel size and turn of a transformation.
    static int pixelSizeOf(double a, double b, double c, double d);
    static bool turnedBy(double b, double c) { return b > 0 && c > 0; }

private:
    void clear();
    AstrelFont *m_font;
    int m_pixelSize;
    bool m_turned;
    QHash<quint32, QFontGlyph *> m_glyphs;   // key: code, plus the vertical mode
};

namespace mfont {

// The device font as a face for reflowable text.
class NativeFont
{
public:
    explicit NativeFont(AstrelFont *font);   // takes one reference
    ~NativeFont();

    AstrelFont *font() const { return m_font; }
    // Advance of a character code in em units.
    float advance(uint code) const;
    // Writes ascent, descent and line gap (-0.8, 0.2, 0.2); answers the ascent.
    float verticalMetrics(float *ascent, float *descent, float *gap) const;
    void bbox(float out[4]) const { m_font->bbox(out); }
    // Decodes one UTF-8 character of at most available bytes: *used gets the
    // bytes taken; the answer is the code when the device font has it, else 0.
    int decode(const unsigned char *bytes, int available, int *used) const;

private:
    unsigned char *m_table;   // 640 bytes for the font layer; its last 128 start cleared
    AstrelFont *m_font;
    unsigned char m_flag = 0;
};

struct FontDictData
{
    NativeFont *font = nullptr;
};

struct FontFaceInfo
{
    int a = 1, b = 1, weight = 400, d = 0;
    FontDictData *dict = nullptr;
};

} // namespace mfont

// Script codes of reflowable text: 2 Japanese, 3 Korean, 4 simplified
// Chinese, 5 traditional Chinese. Makes the device face for a request that
// names a font the document does not carry (namePayload: the name value
// without its tag bits); the face owns its NativeFont. Null when the provider
// is gone.
mfont::FontFaceInfo *createDeviceFontFace(mfont::FontFaceInfo *place, quintptr namePayload, int ignored, int scriptCode);
// The collection of a reflowable script code (any other code: Japanese).
int collectionOfScript(int scriptCode);
// The collection of a CIDSystemInfo (Registry "Adobe" and an Ordering).
int collectionOfOrdering(const char *registry, const char *ordering);

// The device fonts in use, made on first request and kept for the process:
// one per path (reflowable or PDF), collection, plain flag and writing mode.
namespace DeviceFonts {
AstrelFont *reflowable(int scriptCode, bool plain);
AstrelFont *pdf(int collection, bool plain, bool fontVertical);
// Every font made so far, oldest first (tests look at the last).
const QVector<AstrelFont *> &made();
}

#endif
