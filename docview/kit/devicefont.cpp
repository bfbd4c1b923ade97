// The device font inside the document kit; see devicefont.h and
// devicefontbridge.h.
#include "docview/kit/devicefont.h"
#include "docview/kit/devicefontbridge.h"
#include "docview/kit/qfontprovider.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QtGui/private/qfontengine_p.h>
#include <QtGui/private/qrawfont_p.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const int kTableSize = 640;
const int kMaxGlyphs = 2048;      // per bitmap cache, then it starts again
const int kMaxCaches = 16;        // per font
const int kMaxDrawnSize = 512;    // larger glyphs are drawn at this size and scaled
// The leading byte 1 keeps these names apart from ordinary font names, and the trailing space lets
// the kind letter follow directly. The functions that write, parse and test names all share this
// prefix.
const char kNamePrefix[] = "\001VelaDevice ";
} // namespace

// ---- AstrelFont

AstrelFont::AstrelFont(QFontProvider *provider, bool plainFlag, bool fontVertical, int collection)
    : m_provider(provider), m_plainFlag(plainFlag), m_fontVertical(fontVertical), m_collection(collection)
{
}

// Private, so a font must live on the heap and go away through release(). The caches hold a bare
// pointer back to the font and go with it.
AstrelFont::~AstrelFont()
{
    qDeleteAll(m_caches);
}

void AstrelFont::release()
{
    // The count starts at 1 for whoever made the font, so a holder that never called addRef()
    // still owes one release(). Nothing may touch the object after this call.
    if (--m_refs <= 0)
        delete this;
}

void AstrelFont::bbox(float out[4]) const
{
    std::memcpy(out, m_box, sizeof(m_box));
}

void AstrelFont::matrix(float out[6]) const
{
    std::memcpy(out, m_matrix, sizeof(m_matrix));
}

AstrelFontBitmapCache *AstrelFont::bitmapCache(double a, double b, double c, double d)
{
    // Transformations that round to the same size and turn share a cache. The low bit is the turn:
    // (22.4, 0, 0, 22.4) gives 44, and (0, 22.4, 22.4, 0) gives 45.
    const qint64 key = qint64(AstrelFontBitmapCache::pixelSizeOf(a, b, c, d)) * 2
        + (AstrelFontBitmapCache::turnedBy(b, c) ? 1 : 0);
    if (AstrelFontBitmapCache *cache = m_caches.value(key))
        return cache;
    // A seventeenth size or turn drops all sixteen caches at once, so cache pointers and glyphs
    // obtained earlier from this font die here. Callers must not keep them across calls.
    if (m_caches.size() >= kMaxCaches) {
        qDeleteAll(m_caches);
        m_caches.clear();
    }
    auto *cache = new AstrelFontBitmapCache(this, a, b, c, d);
    m_caches.insert(key, cache);
    return cache;
}

// ---- AstrelFontBitmapCache

int AstrelFontBitmapCache::pixelSizeOf(double a, double b, double c, double d)
{
    // The largest absolute coefficient counts as the size, so a quarter turn has the same size as
    // upright text. Halves round up: 21.5 becomes 22, 0.3 becomes 0. The bound below keeps the
    // conversion to int in range.
    const double m = std::max(std::max(std::fabs(a), std::fabs(b)), std::max(std::fabs(c), std::fabs(d)));
    if (!std::isfinite(m) || m > 1e6)
        return 1000000;
    return int(std::floor(m + 0.5));
}

AstrelFontBitmapCache::AstrelFontBitmapCache(AstrelFont *font, double a, double b, double c, double d)
    : m_font(font), m_pixelSize(pixelSizeOf(a, b, c, d)), m_turned(turnedBy(b, c))
{
}

AstrelFontBitmapCache::~AstrelFontBitmapCache()
{
    clear();
}

void AstrelFontBitmapCache::clear()
{
    // The cache owns both the glyph record and its separately allocated pixel array.
    for (QFontGlyph *g : qAsConst(m_glyphs)) {
        delete[] g->data;
        delete g;
    }
    m_glyphs.clear();
}

const QFontGlyph *AstrelFontBitmapCache::glyph(uint code)
{
    const QAdobeFontProvider *p = QAdobeFontProvider::instance();
    const bool vertical = p && p->isVertical();
    // The vertical mode belongs to the provider and can change between calls, so it is read each
    // time and becomes bit 16 of the key: U+3001 is stored under 0x03001 in horizontal mode and
    // 0x13001 in vertical mode.
    const quint32 key = (code & 0xFFFF) | (vertical ? 0x10000u : 0u);
    if (QFontGlyph *g = m_glyphs.value(key))
        return g;
    // Clearing comes before rendering, so the new glyph survives while every pointer handed out
    // earlier becomes invalid.
    if (m_glyphs.size() >= kMaxGlyphs)
        clear();
    // Only the drawing is capped; m_pixelSize keeps the requested size, so a user of the bitmap
    // has to scale it by the capped size.
    QFontGlyph *g = m_font->provider()->renderGlyph(qMin(m_pixelSize, kMaxDrawnSize), code, m_font->fontVertical(), m_turned);
    // A failed rendering is stored as well, so the provider is not asked again for that key until
    // the cache is cleared.
    if (!g)
        g = new QFontGlyph;   // an empty rectangle
    m_glyphs.insert(key, g);
    return g;
}

// ---- mfont::NativeFont

namespace mfont {

// No addRef() here: the reference the caller holds passes to this object, and the destructor gives
// it back.
NativeFont::NativeFont(AstrelFont *font)
    : m_table(new unsigned char[kTableSize]), m_font(font)
{
    std::memset(m_table + kTableSize - 128, 0, 128);
}

NativeFont::~NativeFont()
{
    delete[] m_table;
    m_font->release();
}

float NativeFont::advance(uint code) const
{
    return m_font->provider()->glyphAdvance(code, m_font->fontVertical());
}

float NativeFont::verticalMetrics(float *ascent, float *descent, float *gap) const
{
    *ascent = -0.8f;
    *descent = 0.2f;
    *gap = 0.2f;
    return -0.8f;
}

int NativeFont::decode(const unsigned char *bytes, int available, int *used) const
{
    // With no input nothing is consumed, so a caller looping over text must stop by itself when
    // the bytes run out.
    if (available <= 0 || !bytes) {
        *used = 0;
        return 0;
    }
    const unsigned lead = bytes[0];
    int need = 4;
    if (lead < 0x80)
        need = 1;
    else if ((lead & 0xE0) == 0xC0)
        need = 2;
    else if ((lead & 0xF0) == 0xE0)
        need = 3;
    int code;
    // A character cut off at the end takes all remaining bytes, so the caller still moves on. Two
    // bytes of a three-byte character give *used = 2 and the answer 0.
    if (available < need) {
        *used = available;
        code = -1;
    } else {
        *used = need;
        switch (need) {
        case 1:
            code = int(lead);
            break;
        case 2:
            code = int((lead & 0x1F) << 6 | (bytes[1] & 0x3F));
            break;
        case 3:
            // For example E7 8E 8B gives 0x7000 | 0x380 | 0x0B = 0x738B.
            code = int((lead & 0x0F) << 12 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F));
            break;
        default:
            code = int((lead & 0x07) << 18 | (bytes[1] & 0x3F) << 12 | (bytes[2] & 0x3F) << 6 | (bytes[3] & 0x3F));
            break;
        }
    }
    // *used is already set, so a caller can step over a character the device font lacks. The sign
    // is tested first because -1 would turn into a huge unsigned code.
    if (code < 0 || !m_font->provider()->hasGlyph(uint(code)))
        return 0;
    return code;
}

} // namespace mfont

// ---- faces and the fonts in use

int collectionOfScript(int scriptCode)
{
    // Script codes and collections number the same scripts differently: 3, 4 and 5 become 4, 2 and
    // 3. Passing one where the other is expected picks another script without any error.
    switch (scriptCode) {
    case 2: return 1;
    case 3: return 4;
    case 4: return 2;
    case 5: return 3;
    default: return 1;
    }
}

int collectionOfOrdering(const char *registry, const char *ordering)
{
    // The comparison is exact, case included. A missing string, another registry or an unlisted
    // ordering gives 0, the value for no collection.
    if (!registry || !ordering || std::strcmp(registry, "Adobe") != 0)
        return 0;
    if (!std::strcmp(ordering, "Japan1"))
        return 1;
    if (!std::strcmp(ordering, "GB1"))
        return 2;
    if (!std::strcmp(ordering, "CNS1"))
        return 3;
    if (!std::strcmp(ordering, "Korea1"))
        return 4;
    return 0;
}

mfont::FontFaceInfo *createDeviceFontFace(mfont::FontFaceInfo *place, quintptr namePayload, int, int scriptCode)
{
    // Checked before anything is allocated, so on failure place is left untouched.
    QFontProvider *provider = QAdobeFontProvider::instance();
    if (!provider || !place)
        return nullptr;
    // The name value is only tested for being non-zero, which becomes the plain flag; it is not
    // read as a pointer.
    auto *font = new AstrelFont(provider, namePayload != 0, false, collectionOfScript(scriptCode));
    auto *dict = new mfont::FontDictData;
    dict->font = new mfont::NativeFont(font);   // holds the one reference
    *place = mfont::FontFaceInfo();
    place->dict = dict;
    return place;
}

namespace {

// One record for each combination of kind, code, plain flag and writing mode. Only 'R' records
// fill info; for 'P' its dict stays null.
struct Face
{
    char kind;          // 'R' reflowable, 'P' PDF
    int code;           // script code (R) or collection (P)
    bool plain;
    bool vertical;
    AstrelFont *font;   // held by the face below (R) or owned (P)
    mfont::FontFaceInfo info;
};

// The faces and fonts live as long as the process (MuPDF's fonts may point
// at them until its context is gone). The lists are never destroyed, so
// they stay reachable to the end instead of being lost at exit.
QVector<Face *> &faces()
{
    static auto *list = new QVector<Face *>;
    return *list;
}

QVector<AstrelFont *> &madeFonts()
{
    static auto *list = new QVector<AstrelFont *>;
    return *list;
}

Face *findFace(char kind, int code, bool plain, bool vertical)
{
    // All four fields form the key. The code alone is ambiguous: 2 means Japanese for 'R' but
    // simplified Chinese for 'P'.
    for (Face *f : qAsConst(faces())) {
        if (f->kind == kind && f->code == code && f->plain == plain && f->vertical == vertical)
            return f;
    }
    return nullptr;
}

} // namespace

namespace DeviceFonts {

AstrelFont *reflowable(int scriptCode, bool plain)
{
    // Reflowable faces are always horizontal, hence the fixed false here and in the new record.
    if (Face *f = findFace('R', scriptCode, plain, false))
        return f->font;
    auto *face = new Face{'R', scriptCode, plain, false, nullptr, mfont::FontFaceInfo()};
    // A failure is not recorded, so a later request tries again once a provider exists.
    if (!createDeviceFontFace(&face->info, plain ? 1 : 0, 0, scriptCode)) {
        delete face;
        return nullptr;
    }
    face->font = face->info.dict->font->font();
    faces().append(face);
    madeFonts().append(face->font);
    return face->font;
}

AstrelFont *pdf(int collection, bool plain, bool fontVertical)
{
    if (Face *f = findFace('P', collection, plain, fontVertical))
        return f->font;
    QFontProvider *provider = QAdobeFontProvider::instance();
    if (!provider)
        return nullptr;
    // The record keeps the font's initial reference for the life of the process. Callers borrow
    // the pointer and must not release it without an addRef() of their own.
    auto *face = new Face{'P', collection, plain, fontVertical, new AstrelFont(provider, plain, fontVertical, collection),
                          mfont::FontFaceInfo()};
    faces().append(face);
    madeFonts().append(face->font);
    return face->font;
}

const QVector<AstrelFont *> &made()
{
    return madeFonts();
}

} // namespace DeviceFonts

// ---- the plain functions for the MuPDF layer

namespace {

bool parseName(const char *name, char *kind, int *code, int *plain)
{
    // The terminating zero is left out of the length, so only the prefix has to match and the rest
    // may differ.
    const size_t n = sizeof(kNamePrefix) - 1;
    if (!name || std::strncmp(name, kNamePrefix, n) != 0)
        return false;
    // All three fields must be read: after the prefix, "R 4 1" gives kind 'R', code 4, plain 1. %c
    // does not skip blanks, so the kind must come right after the prefix.
    return std::sscanf(name + n, "%c %d %d", kind, code, plain) == 3 && (*kind == 'R' || *kind == 'P');
}

} // namespace

bool mk_device_font_file(char *path, size_t size, int *index) noexcept
{
    // An exception leaving a noexcept function would end the process, so a throw from Qt or an
    // allocation is turned into a plain false.
    try {
        if (!QGuiApplication::instance() || !path || size == 0)
            return false;
        const QFont font = QGuiApplication::font();
        // The file Qt draws the reference ideograph from: a fallback of the
        // default family when that family has no Chinese.
        QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
        // The ideograph test catches a font that is valid but has no Chinese; the application font
        // is then taken without regard to script.
        if (!raw.isValid() || !raw.supportsCharacter(QChar(0x738B)))
            raw = QRawFont::fromFont(font);
        if (!raw.isValid())
            return false;
        // The engine is borrowed from raw, so the file name and index are copied out while raw is
        // still alive.
        QFontEngine *engine = QRawFontPrivate::get(raw)->fontEngine;
        if (!engine)
            return false;
        const QFontEngine::FaceId id = engine->faceId();
        // A name exactly as long as the buffer is refused too, because the terminating zero
        // written below needs one more byte.
        if (id.filename.isEmpty() || size_t(id.filename.size()) >= size)
            return false;
        std::memcpy(path, id.filename.constData(), size_t(id.filename.size()));
        path[id.filename.size()] = 0;
        *index = id.index;
        return true;
    } catch (...) {
        return false;
    }
}

bool mk_device_font_fallback_name(int script, int language, char *name, size_t size) noexcept
{
    try {
        const int code = mk_cjk_script_code(script, language);
        // Only the four CJK script codes go on. Without this test collectionOfScript would treat
        // any other code as Japanese.
        if (code < 2 || code > 5 || !QAdobeFontProvider::instance())
            return false;
        // The request always names a font here: the document's own.
        if (!DeviceFonts::reflowable(code, true))
            return false;
        // The name carries what mk_device_glyph needs to find the same font again: simplified
        // Chinese ends in "R 4 1".
        std::snprintf(name, size, "%sR %d 1", kNamePrefix, code);
        return true;
    } catch (...) {
        return false;
    }
}

bool mk_device_font_cid_name(int ordering, int serif, char *name, size_t size) noexcept
{
    try {
        // MuPDF's orderings: 0 CNS1, 1 GB1, 2 Japan1, 3 Korea1.
        static const int collections[4] = {3, 2, 1, 4};
        if (ordering < 0 || ordering > 3 || !QAdobeFontProvider::instance())
            return false;
        // Serif is the inverse of the plain flag: ordering 1 without serif ends in "P 2 1". No
        // font is made yet, since the writing mode is only known when mk_device_glyph is called.
        std::snprintf(name, size, "%sP %d %d", kNamePrefix, collections[ordering], serif ? 0 : 1);
        return true;
    } catch (...) {
        return false;
    }
}

bool mk_is_device_font_name(const char *name) noexcept
{
    // Looser than parseName: a name with a malformed tail passes here, but mk_device_glyph answers
    // null for it.
    return name && std::strncmp(name, kNamePrefix, sizeof(kNamePrefix) - 1) == 0;
}

mk_glyph *mk_device_glyph(const char *name, int wmode, int code, const float m[4]) noexcept
{
    try {
        char kind = 0;
        int n = 0, plain = 0;
        if (!parseName(name, &kind, &n, &plain))
            return nullptr;
        // The writing mode selects between two fonts only for PDF text; reflowable text ignores
        // it.
        AstrelFont *font = kind == 'R' ? DeviceFonts::reflowable(n, plain != 0)
                                       : DeviceFonts::pdf(n, plain != 0, wmode != 0);
        if (!font)
            return nullptr;
        AstrelFontBitmapCache *cache = font->bitmapCache(m[0], m[1], m[2], m[3]);
        const QFontGlyph *g = cache->glyph(uint(code));
        const int w = qMax(0, g->width), h = qMax(0, g->height);
        // The glyph is copied because the cache may free its own at the next call. Header and
        // pixels, one byte each, share one malloc block that passes to the caller.
        auto *out = static_cast<mk_glyph *>(std::malloc(sizeof(mk_glyph) + size_t(w) * size_t(h)));
        if (!out)
            return nullptr;
        out->x = g->x;
        out->y = g->y;
        out->width = w;
        out->height = h;
        // The size really drawn, so that the caller can scale: a request for 1000 pixels reports
        // 512.
        out->pixelSize = qMin(cache->pixelSize(), kMaxDrawnSize);
        if (w && h && g->data)
            std::memcpy(out->data, g->data, size_t(w) * size_t(h));
        return out;
    } catch (...) {
        return nullptr;
    }
}

bool mk_device_vertical() noexcept
{
    const QAdobeFontProvider *p = QAdobeFontProvider::instance();
    return p && p->isVertical();
}
