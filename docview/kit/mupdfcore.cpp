// Plain functions around MuPDF; see mupdfcore.h. No function here holds a
// C++ object with a destructor across fz_try, and the stream callbacks that
// call back into the host never let an exception out (the host's read
// function is noexcept by contract and wrapped below).
#include "docview/kit/mupdfcore.h"
#include "docview/kit/devicefontbridge.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <mupdf/ucdn.h>
}

#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The one MuPDF context that the functions here share. It stays null until mk_init succeeds, and
// the calls that take an open document or archive rely on it without asking again.
fz_context *g_ctx = nullptr;
bool g_failed = false;
// Error and warning text gathered by appendMessage until mk_take_messages fetches and clears it.
// It must always hold a terminated string, since both sides measure it by its zero byte.
char g_messages[4096];

const int kPageCache = 6;
const size_t kChunk = 32768;

// Copies with truncation and always terminates. A null source gives an empty string, and a null or
// zero-sized target is left alone, so callers may pass no error buffer at all.
void copyText(char *to, size_t size, const char *from)
{
    if (!to || size == 0)
        return;
    snprintf(to, size, "%s", from ? from : "");
}

void appendMessage(void *, const char *message)
{
    size_t used = strlen(g_messages);
    // Once more than 3896 of the 4096 bytes are used, the gathered text is thrown away and the new
    // message starts the buffer afresh. A message longer than the space left is cut by snprintf,
    // never written past the end.
    if (used > sizeof(g_messages) - 200) {
        g_messages[0] = 0;   // keep the newest only
        used = 0;
    }
    snprintf(g_messages + used, sizeof(g_messages) - used, "%s%s", used ? "\n" : "", message);
}

// One slot of a document's page cache. The slot is empty exactly when page is null; number and
// stamp mean nothing then and may hold old values.
struct CachedPage
{
    int number;
    fz_page *page;
    unsigned long stamp;
};

// What a host stream carries: a copy of the host's callbacks and the chunk read last. MuPDF's read
// and write pointers (rp, wp) point into buffer, so the state has to live as long as the stream.
struct StreamState
{
    mk_source source;
    unsigned char buffer[kChunk];
};

// Refills the chunk when MuPDF has used it up. By MuPDF's rule the first new byte is returned and
// rp moves past it, or EOF is returned with rp equal to wp. A missing or failing read callback
// becomes a MuPDF exception.
int streamNext(fz_context *ctx, fz_stream *stm, size_t max)
{
    StreamState *s = static_cast<StreamState *>(stm->state);
    // The size asked for is only what the caller needs at once (a single
    // byte while parsing): a whole chunk spares the host a read per byte.
    (void)max;
    int64_t got = s->source.read ? s->source.read(s->source.opaque, stm->pos, s->buffer, kChunk) : -1;
    if (got < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error at offset %lld", (long long)stm->pos);
    stm->rp = s->buffer;
    stm->wp = s->buffer + got;
    // pos is the offset of the end of the chunk, not of the next byte to be handed out. streamSeek
    // works out where the chunk begins from that, so both must keep the same meaning.
    stm->pos += got;
    if (got == 0)
        return EOF;
    return *stm->rp++;
}

void streamSeek(fz_context *ctx, fz_stream *stm, int64_t offset, int whence)
{
    StreamState *s = static_cast<StreamState *>(stm->state);
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target = stm->pos + offset;
    else if (whence == SEEK_END)
        target = s->source.length + offset;
    // Targets outside the source are clamped rather than refused: in a source of 1000 bytes, 1200
    // becomes 1000, and the next read there finds the end.
    if (target < 0)
        target = 0;
    if (target > s->source.length)
        target = s->source.length;
    // A place inside the chunk already read is served from it: the parser
    // seeks back and forth within a few bytes all the time.
    const int64_t start = stm->pos - (stm->wp - s->buffer);
    // With the first 32768 bytes loaded, pos is 32768 and start is 0, so a seek to 100 only moves
    // rp to buffer + 100 and pos stays. A target equal to pos leaves rp at wp, and the next read
    // fetches a new chunk.
    if (stm->wp > s->buffer && target >= start && target <= stm->pos) {
        stm->rp = s->buffer + (target - start);
        (void)ctx;
        return;
    }
    // Outside the chunk, the buffer is marked empty by making rp and wp equal, which forces
    // streamNext to read from the new pos. Nothing is read here, so a seek followed by another
    // seek costs the host nothing.
    stm->pos = target;
    stm->rp = stm->wp = s->buffer;
    (void)ctx;
}

// MuPDF calls this when the last reference to the stream goes. The document or archive keeps such
// a reference, so the host's source is released only when that is dropped.
void streamDrop(fz_context *ctx, void *state)
{
    StreamState *s = static_cast<StreamState *>(state);
    if (s->source.drop)
        s->source.drop(s->source.opaque);
    fz_free(ctx, s);
}

} // namespace

// An open document with its recently used pages. stamp is a counter that grows with each page
// request and orders the cache by last use; calloc's zeros are a valid empty start.
struct mk_doc
{
    fz_document *doc;
    CachedPage cache[kPageCache];
    unsigned long stamp;
};

namespace {

// Answers a page from the cache, or loads it into the slot used longest ago. The page stays the
// cache's: callers must not drop it, nor hold it over a later loadPage or mk_drop_cache, which may
// release it.
fz_page *loadPage(mk_doc *d, int number)
{
    // Called inside fz_try only.
    unsigned long oldest = ~0ul;
    int slot = 0;
    for (int i = 0; i < kPageCache; ++i) {
        if (d->cache[i].page && d->cache[i].number == number) {
            d->cache[i].stamp = ++d->stamp;
            return d->cache[i].page;
        }
        // An empty slot counts as stamp 0. Real stamps start at 1 because the counter is raised
        // before use, so an empty slot is taken before a page is evicted, and the strict
        // comparison picks the first empty one.
        const unsigned long st = d->cache[i].page ? d->cache[i].stamp : 0;
        if (st < oldest) {
            oldest = st;
            slot = i;
        }
    }
    // The new page is loaded before the old one is dropped. If loading throws, the cache is
    // unchanged and still holds valid pages.
    fz_page *page = fz_load_page(g_ctx, d->doc, number);
    if (d->cache[slot].page)
        fz_drop_page(g_ctx, d->cache[slot].page);
    d->cache[slot].page = page;
    d->cache[slot].number = number;
    d->cache[slot].stamp = ++d->stamp;
    return page;
}

} // namespace

// ---- The device font (devicefontbridge.h)
//
// MuPDF asks these hooks for the fonts a document does not carry: a CID font
// without a font program, and the fallback for characters of Chinese,
// Japanese or Korean text that the text's own font lacks. They answer a MuPDF
// font over the device font's file (or, when that file cannot be had, over
// MuPDF's own font for the collection) whose name marks it as the device
// font: MuPDF lays text out in it, and the drawing device below draws its
// glyphs through the font provider.

namespace {

// The device font's file is read once and kept here, so that the fonts made later under different
// names share the same bytes.
fz_buffer *g_deviceFontFile = nullptr;
int g_deviceFontIndex = 0;
bool g_deviceFontTried = false;

// Inside MuPDF's own fz_try: may throw through MuPDF.
fz_font *newDeviceFont(fz_context *ctx, const char *name, int ordering)
{
    // The flag is set before the attempt, so a font file that is missing or cannot be read is not
    // looked for again with each font a document asks for.
    if (!g_deviceFontTried) {
        g_deviceFontTried = true;
        char path[4096];
        int index = 0;
        if (mk_device_font_file(path, sizeof(path), &index)) {
            // A failed read is swallowed by this inner try, so that it leads to the fallback below
            // instead of ending the page that wanted the font.
            fz_try(ctx)
                g_deviceFontFile = fz_read_file(ctx, path);
            fz_catch(ctx)
                g_deviceFontFile = nullptr;
            g_deviceFontIndex = index;
        }
    }
    fz_font *font = nullptr;
    // font is assigned inside fz_try and read after it. MuPDF's exceptions use setjmp and longjmp,
    // so without fz_var its value could be lost when one is thrown; the other fz_var lines serve
    // the same purpose.
    fz_var(font);
    if (g_deviceFontFile) {
        fz_try(ctx)
            font = fz_new_font_from_buffer(ctx, name, g_deviceFontFile, g_deviceFontIndex, 0);
        fz_catch(ctx)
            font = nullptr;
    }
    if (!font) {
        // The metrics of MuPDF's own font; the glyphs are still the device font's.
        int len = 0, index = 0;
        const unsigned char *data = fz_lookup_cjk_font(ctx, ordering, &len, &index);
        if (!data)
            return nullptr;
        // The name given is still the device font's, and that name is what fdFillText tests. Text
        // laid out with these metrics is therefore still drawn by the provider.
        font = fz_new_font_from_memory(ctx, name, data, len, index, 0);
    }
    return font;
}

// Asked for a CID font that the document does not embed. ordering tells the character collection;
// the bridge turns it, with the serif wish, into a marked name, and null says that this hook has
// no font to offer.
fz_font *cjkFontHook(fz_context *ctx, const char *, int ordering, int serif)
{
    char name[32];
    if (!mk_device_font_cid_name(ordering, serif, name, sizeof(name)))
        return nullptr;
    return newDeviceFont(ctx, name, ordering);
}

fz_font *fallbackFontHook(fz_context *ctx, int script, int language, int, int, int)
{
    char name[32];
    if (!mk_device_font_fallback_name(script, language, name, sizeof(name)))
        return nullptr;
    // A script is not a character collection, so one fixed ordering is passed. It matters only
    // when the device font's file is unavailable and MuPDF's own font has to supply the metrics.
    return newDeviceFont(ctx, name, FZ_ADOBE_GB);
}

// A device in front of the draw device: text in a device font is drawn from
// the provider's glyph bitmaps, everything else passes through unchanged.
struct FontDevice
{
    fz_device super;
    fz_device *target;
    int reflowable;
};

fz_device *targetOf(fz_device *dev)
{
    return reinterpret_cast<FontDevice *>(dev)->target;
}

bool isQuote(int c)
{
    // The range takes in the curly single and double quotation marks from U+2018 to U+201D,
    // including the low and reversed forms between them. Straight ASCII quotes are not in it.
    return c >= 0x2018 && c <= 0x201D;
}

// Draws one glyph bitmap of the device font at the pen position of trm.
void drawDeviceGlyph(fz_context *ctx, fz_device *target, const char *fontName, int wmode, fz_matrix trm, int ucs,
                     float slot, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp)
{
    // Only the linear part goes to the provider: size, slant and rotation decide the bitmap, while
    // the position is applied below when it is placed.
    const float m[4] = {trm.a, trm.b, trm.c, trm.d};
    mk_glyph *g = mk_device_glyph(fontName, wmode, ucs, m);
    if (!g)
        fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for a device font glyph");
    // A glyph without ink, such as a space, has no bitmap to draw. It is not an error, but the
    // provider's block still has to be freed.
    if (g->width <= 0 || g->height <= 0) {
        free(g);
        return;
    }
    fz_pixmap *pix = nullptr;
    fz_image *image = nullptr;
    fz_var(pix);
    fz_var(image);
    fz_try(ctx) {
        // No colour space and one alpha channel make a pixmap of one byte per pixel, which is
        // coverage only. The colour arrives later through the image mask.
        pix = fz_new_pixmap(ctx, nullptr, g->width, g->height, nullptr, 1);
        // Rows are copied one at a time because the pixmap's stride is its own, while the
        // provider's rows are packed at exactly width bytes.
        for (int row = 0; row < g->height; ++row)
            memcpy(pix->samples + row * pix->stride, g->data + row * g->width, size_t(g->width));
        image = fz_new_image_from_pixmap(ctx, pix, nullptr);
        // The provider's frame: x along the line, y down from the baseline,
        // in pixels of the size it drew at; trm gives the line's direction.
        const float size = fmaxf(fmaxf(fabsf(trm.a), fabsf(trm.b)), fmaxf(fabsf(trm.c), fabsf(trm.d)));
        const float s = size > 0 ? size : 1;
        // For a size above zero this comes to 1 / pixelSize, which takes the provider's pixels
        // back to units of the em. With trm (12, 0, 0, -12) and pixelSize 12, k is 1/12 and o
        // becomes (1, 0, 0, 1): one bitmap pixel per device pixel. A zero matrix avoids the
        // division.
        const float k = (size > 0 ? size / float(g->pixelSize) : 1) / s;
        fz_matrix o = fz_make_matrix(trm.a * k, trm.b * k, -trm.c * k, -trm.d * k, trm.e, trm.f);
        // Straight means the text runs along an axis, either upright or turned by a quarter. For
        // other angles the bitmap is resampled anyway, so rounding its position would only make
        // letters jump.
        const bool straight = (fabsf(o.b) < 1e-4f && fabsf(o.c) < 1e-4f) || (fabsf(o.a) < 1e-4f && fabsf(o.d) < 1e-4f);
        if (straight) {
            // Whole pixels, so the bitmap lands on the pixel grid as drawn.
            o.e = floorf(o.e + 0.5f);
            o.f = floorf(o.f + 0.5f);
        }
        float x = float(g->x);
        if (slot >= 0) {
            // A glyph drawn in the place of another font's: centred in its slot.
            x = floorf((slot * float(g->pixelSize) - float(g->width)) / 2 + 0.5f);
        }
        // MuPDF draws an image into the unit square. This matrix stretches the square to the
        // bitmap's size and moves it to its offset from the pen, and o then takes it to the page.
        const fz_matrix place = fz_make_matrix(float(g->width), 0, 0, float(g->height), x, float(g->y));
        fz_fill_image_mask(ctx, target, image, fz_concat(place, o), cs, color, alpha, cp);
    }
    fz_always(ctx) {
        fz_drop_image(ctx, image);
        fz_drop_pixmap(ctx, pix);
        // g is set before fz_try and never changed inside, so it is reliable here without fz_var.
        // The image holds its own reference to the pixmap, which is why both are dropped.
        free(g);
    }
    fz_catch(ctx)
        fz_rethrow(ctx);
}

// A look ahead that lets ordinary text go to the target as one untouched object. It must recognise
// at least the cases that fdFillText replaces, or those glyphs would be drawn in the original
// font.
bool needsProvider(fz_context *ctx, const fz_text *text, bool vertical)
{
    for (const fz_text_span *span = text->head; span; span = span->next) {
        if (mk_is_device_font_name(fz_font_name(ctx, span->font)))
            return true;
        if (vertical) {
            for (int i = 0; i < span->len; ++i) {
                if (isQuote(span->items[i].ucs))
                    return true;
            }
        }
    }
    return false;
}

// Splits a text object: glyphs of the device font, and quotes in vertical text, are drawn at once
// as bitmaps, while the others are gathered in rest and filled together at the end. The incoming
// text belongs to MuPDF and is not changed.
void fdFillText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
                const float *color, float alpha, fz_color_params cp)
{
    fz_device *target = targetOf(dev);
    // In vertical text, quotation marks of any font of a reflowable page
    // take the device font's vertical form.
    const bool vertical = reinterpret_cast<FontDevice *>(dev)->reflowable && mk_device_vertical();
    if (!needsProvider(ctx, text, vertical)) {
        fz_fill_text(ctx, target, text, ctm, cs, color, alpha, cp);
        return;
    }
    // Filled only for vertical text. The tests below ask for vertical before they look at
    // quoteFont[0], so the unset buffer is never read.
    char quoteFont[32];
    if (vertical && !mk_device_font_fallback_name(UCDN_SCRIPT_HAN, FZ_LANG_UNSET, quoteFont, sizeof(quoteFont)))
        quoteFont[0] = 0;
    fz_text *rest = nullptr;
    fz_var(rest);
    fz_try(ctx) {
        rest = fz_new_text(ctx);
        for (const fz_text_span *span = text->head; span; span = span->next) {
            const char *name = fz_font_name(ctx, span->font);
            const bool device = mk_is_device_font_name(name);
            for (int i = 0; i < span->len; ++i) {
                const fz_text_item &item = span->items[i];
                fz_matrix trm = span->trm;
                // The span's matrix gives size and direction only; each item carries its own
                // position, which goes into the translation part.
                trm.e = item.x;
                trm.f = item.y;
                // An item may lack a character or a glyph, which MuPDF marks with -1 where
                // characters and glyphs do not pair one to one. The provider is asked by
                // character, so such items take the ordinary path below.
                if (device && item.ucs > 0 && item.gid >= 0) {
                    drawDeviceGlyph(ctx, target, name, span->wmode, fz_concat(trm, ctm), item.ucs, -1, cs, color, alpha, cp);
                } else if (!device && vertical && quoteFont[0] && isQuote(item.ucs) && item.gid >= 0) {
                    const float slot = fz_advance_glyph(ctx, span->font, item.gid, span->wmode);
                    // The quote is drawn with writing mode 0 whatever the span uses, and is
                    // centred in the advance of the glyph it replaces, so the text around it does
                    // not move.
                    drawDeviceGlyph(ctx, target, quoteFont, 0, fz_concat(trm, ctm), item.ucs, slot, cs, color, alpha, cp);
                } else {
                    // The matrix is passed without ctm here, since ctm is applied once when rest
                    // is filled. Font, bidi level, direction and language are carried over from
                    // the span.
                    fz_show_glyph(ctx, rest, span->font, trm, item.gid, item.ucs, span->wmode, span->bidi_level,
                                  fz_bidi_direction(span->markup_dir), fz_text_language(span->language));
                }
            }
        }
        if (rest->head)
            fz_fill_text(ctx, target, rest, ctm, cs, color, alpha, cp);
    }
    fz_always(ctx)
        fz_drop_text(ctx, rest);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

// Closing the font device closes its target as well, so mk_render has to close only the outer one.
// From here on the functions hand each call to the target with its arguments unchanged.
void fdCloseDevice(fz_context *ctx, fz_device *dev) { fz_close_device(ctx, targetOf(dev)); }
void fdFillPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm, fz_colorspace *cs,
                const float *color, float alpha, fz_color_params cp)
{
    fz_fill_path(ctx, targetOf(dev), path, evenOdd, ctm, cs, color, alpha, cp);
}
void fdStrokePath(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke, fz_matrix ctm,
                  fz_colorspace *cs, const float *color, float alpha, fz_color_params cp)
{
    fz_stroke_path(ctx, targetOf(dev), path, stroke, ctm, cs, color, alpha, cp);
}
void fdClipPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_path(ctx, targetOf(dev), path, evenOdd, ctm, scissor);
}
void fdClipStrokePath(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke, fz_matrix ctm,
                      fz_rect scissor)
{
    fz_clip_stroke_path(ctx, targetOf(dev), path, stroke, ctm, scissor);
}
// Only filled text is replaced by bitmaps. Stroked text, and text used as a clip, needs outlines,
// so it goes to the target in MuPDF's font even when that is a device font.
void fdStrokeText(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke, fz_matrix ctm,
                  fz_colorspace *cs, const float *color, float alpha, fz_color_params cp)
{
    fz_stroke_text(ctx, targetOf(dev), text, stroke, ctm, cs, color, alpha, cp);
}
void fdClipText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_text(ctx, targetOf(dev), text, ctm, scissor);
}
void fdClipStrokeText(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke, fz_matrix ctm,
                      fz_rect scissor)
{
    fz_clip_stroke_text(ctx, targetOf(dev), text, stroke, ctm, scissor);
}
void fdIgnoreText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    fz_ignore_text(ctx, targetOf(dev), text, ctm);
}
void fdFillShade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha, fz_color_params cp)
{
    fz_fill_shade(ctx, targetOf(dev), shade, ctm, alpha, cp);
}
void fdFillImage(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, float alpha, fz_color_params cp)
{
    fz_fill_image(ctx, targetOf(dev), image, ctm, alpha, cp);
}
void fdFillImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_colorspace *cs,
                     const float *color, float alpha, fz_color_params cp)
{
    fz_fill_image_mask(ctx, targetOf(dev), image, ctm, cs, color, alpha, cp);
}
void fdClipImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_image_mask(ctx, targetOf(dev), image, ctm, scissor);
}
void fdPopClip(fz_context *ctx, fz_device *dev) { fz_pop_clip(ctx, targetOf(dev)); }
void fdBeginMask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs, const float *bc,
                 fz_color_params cp)
{
    fz_begin_mask(ctx, targetOf(dev), area, luminosity, cs, bc, cp);
}
void fdEndMask(fz_context *ctx, fz_device *dev) { fz_end_mask(ctx, targetOf(dev)); }
void fdBeginGroup(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated, int knockout,
                  int blendmode, float alpha)
{
    fz_begin_group(ctx, targetOf(dev), area, cs, isolated, knockout, blendmode, alpha);
}
void fdEndGroup(fz_context *ctx, fz_device *dev) { fz_end_group(ctx, targetOf(dev)); }
// The result matters: a nonzero value tells MuPDF that the target already has this tile cached and
// its content need not be run again. It has to come from the target, not from this device.
int fdBeginTile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm, int id)
{
    return fz_begin_tile_id(ctx, targetOf(dev), area, view, xstep, ystep, ctm, id);
}
void fdEndTile(fz_context *ctx, fz_device *dev) { fz_end_tile(ctx, targetOf(dev)); }
void fdRenderFlags(fz_context *ctx, fz_device *dev, int set, int clear) { fz_render_flags(ctx, targetOf(dev), set, clear); }
void fdSetDefaultColorspaces(fz_context *ctx, fz_device *dev, fz_default_colorspaces *dcs)
{
    fz_set_default_colorspaces(ctx, targetOf(dev), dcs);
}
void fdBeginLayer(fz_context *ctx, fz_device *dev, const char *name) { fz_begin_layer(ctx, targetOf(dev), name); }
void fdEndLayer(fz_context *ctx, fz_device *dev) { fz_end_layer(ctx, targetOf(dev)); }

// A font device in front of target (which it does not own). reflowable marks
// pages of a reflowable document.
fz_device *newFontDevice(fz_context *ctx, fz_device *target, int reflowable)
{
    // MuPDF allocates the derived device zeroed. A hook left null is skipped silently rather than
    // passed on, so whatever the target must see needs a line of its own below.
    FontDevice *dev = fz_new_derived_device(ctx, FontDevice);
    dev->target = target;
    dev->reflowable = reflowable;
    // No drop hook is set, so dropping this device leaves the target alive. The target must
    // outlive it, and the caller drops it separately.
    dev->super.close_device = fdCloseDevice;
    dev->super.fill_path = fdFillPath;
    dev->super.stroke_path = fdStrokePath;
    dev->super.clip_path = fdClipPath;
    dev->super.clip_stroke_path = fdClipStrokePath;
    dev->super.fill_text = fdFillText;
    dev->super.stroke_text = fdStrokeText;
    dev->super.clip_text = fdClipText;
    dev->super.clip_stroke_text = fdClipStrokeText;
    dev->super.ignore_text = fdIgnoreText;
    dev->super.fill_shade = fdFillShade;
    dev->super.fill_image = fdFillImage;
    dev->super.fill_image_mask = fdFillImageMask;
    dev->super.clip_image_mask = fdClipImageMask;
    dev->super.pop_clip = fdPopClip;
    dev->super.begin_mask = fdBeginMask;
    dev->super.end_mask = fdEndMask;
    dev->super.begin_group = fdBeginGroup;
    dev->super.end_group = fdEndGroup;
    dev->super.begin_tile = fdBeginTile;
    dev->super.end_tile = fdEndTile;
    dev->super.render_flags = fdRenderFlags;
    dev->super.set_default_colorspaces = fdSetDefaultColorspaces;
    dev->super.begin_layer = fdBeginLayer;
    dev->super.end_layer = fdEndLayer;
    return &dev->super;
}

} // namespace

namespace {

// A MuPDF stream over the host's bytes. Inside fz_try only; *state holds
// the state while no stream owns it yet (the caller frees it and drops the
// source when the call throws before that).
fz_stream *newHostStream(mk_source *source, StreamState **state)
{
    *state = static_cast<StreamState *>(fz_malloc(g_ctx, sizeof(StreamState)));
    (*state)->source = *source;
    // The state already holds a copy of the mk_source struct, so the caller's struct may go away
    // after opening. What its opaque pointer refers to must last until the drop callback runs.
    fz_stream *stm = fz_new_stream(g_ctx, *state, streamNext, streamDrop);
    *state = nullptr;   // the stream owns it now
    // A new MuPDF stream can only be read forward. Zip directories and PDF cross references are
    // found from the end of the file, so seeking has to be supplied.
    stm->seek = streamSeek;
    return stm;
}

void dropUnusedState(StreamState *state)
{
    if (!state)
        return;
    if (state->source.drop)
        state->source.drop(state->source.opaque);
    fz_free(g_ctx, state);
}

// What MuPDF makes of a stream: a document or an archive. Inside fz_try
// only. drop releases what open made.
struct StreamOpener
{
    void *(*open)(fz_stream *stm, const char *magic);
    void (*drop)(void *made);
    const char *nothing;   // the message when open makes nothing
};

void *openDocumentStream(fz_stream *stm, const char *magic)
{
    return fz_open_document_with_stream(g_ctx, magic, stm);
}

void dropDocument(void *made)
{
    fz_drop_document(g_ctx, static_cast<fz_document *>(made));
}

// The magic string has no use for a zip file, which is why mk_open_zip can pass null for it.
void *openZipStream(fz_stream *stm, const char *)
{
    return fz_open_zip_archive_with_stream(g_ctx, stm);
}

void dropArchive(void *made)
{
    fz_drop_archive(g_ctx, static_cast<fz_archive *>(made));
}

const StreamOpener openDocument = {&openDocumentStream, &dropDocument, "no document"};
const StreamOpener openZip = {&openZipStream, &dropArchive, "no archive"};

// Opens what the opener makes of the host's bytes; null on failure (the
// message in err; the source is dropped then).
void *openOverHost(mk_source *source, const char *magic, const StreamOpener *opener, char *err, size_t errlen)
{
    if (!g_ctx) {
        copyText(err, errlen, "kit not started");
        // The source is taken over on this path too. A caller never releases it after a call,
        // whether the call worked or not.
        if (source->drop)
            source->drop(source->opaque);
        return nullptr;
    }
    fz_stream *stm = nullptr;
    void *made = nullptr;
    StreamState *state = nullptr;
    int failed = 0;
    fz_var(stm);
    fz_var(made);
    fz_var(state);
    fz_try(g_ctx) {
        stm = newHostStream(source, &state);
        made = opener->open(stm, magic);
    }
    // The local reference is given up in either case. After success the document or archive keeps
    // the stream alive with its own; after a failed open this drop can be the last one, and
    // streamDrop then releases the host's source.
    fz_always(g_ctx)
        fz_drop_stream(g_ctx, stm);
    fz_catch(g_ctx) {
        copyText(err, errlen, fz_caught_message(g_ctx));
        failed = 1;
    }
    dropUnusedState(state);   // the stream was never made
    if (failed || !made) {
        if (made)
            opener->drop(made);
        // Opening can also end without an exception and without a result. MuPDF has no message
        // then, so the opener's own text is used.
        if (!failed)
            copyText(err, errlen, opener->nothing);
        return nullptr;
    }
    return made;
}

} // namespace

// May be called repeatedly: after success it does nothing, and after a failure it keeps answering
// false without trying again.
bool mk_init()
{
    if (g_ctx)
        return true;
    if (g_failed)
        return false;
    // The context is made without locks, which in MuPDF limits it to one thread at a time. Calls
    // into these functions must therefore not overlap, even for different documents.
    g_ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!g_ctx) {
        g_failed = true;
        return false;
    }
    // The callbacks are set before the handlers are registered, so that messages from the
    // registration are gathered as well.
    fz_set_error_callback(g_ctx, appendMessage, nullptr);
    fz_set_warning_callback(g_ctx, appendMessage, nullptr);
    // The null stands for the hook that looks up ordinary fonts by name; only the CJK and fallback
    // hooks are supplied.
    fz_install_load_system_font_funcs(g_ctx, nullptr, cjkFontHook, fallbackFontHook);
    int ok = 1;
    fz_try(g_ctx)
        fz_register_document_handlers(g_ctx);
    fz_catch(g_ctx)
        ok = 0;
    if (!ok) {
        fz_drop_context(g_ctx);
        g_ctx = nullptr;
        g_failed = true;
        return false;
    }
    return true;
}

// Fetches and clears in one step, so each message is handed out once. The store is emptied even
// when the caller's buffer was too small for all of it.
void mk_take_messages(char *buffer, size_t size)
{
    copyText(buffer, size, g_messages);
    g_messages[0] = 0;
}

mk_doc *mk_open(const char *magic, mk_source *source, char *err, size_t errlen)
{
    fz_document *doc = static_cast<fz_document *>(openOverHost(source, magic, &openDocument, err, errlen));
    if (!doc)
        return nullptr;
    // calloc matters here: the zeroed cache reads as six empty slots, and the stamp counter starts
    // at 0 as loadPage expects.
    mk_doc *d = static_cast<mk_doc *>(calloc(1, sizeof(mk_doc)));
    if (!d) {
        // Dropping the document also lets go of the stream beneath it and so of the host's source,
        // which keeps the rule that the source is used up on failure.
        fz_drop_document(g_ctx, doc);
        copyText(err, errlen, "out of memory");
        return nullptr;
    }
    d->doc = doc;
    return d;
}

mk_doc *mk_open_memory(const char *magic, const unsigned char *data, size_t length, char *err, size_t errlen)
{
    if (!g_ctx) {
        copyText(err, errlen, "kit not started");
        return nullptr;
    }
    fz_buffer *buf = nullptr;
    fz_stream *stm = nullptr;
    fz_document *doc = nullptr;
    int failed = 0;
    fz_var(buf);
    fz_var(stm);
    fz_var(doc);
    fz_try(g_ctx) {
        // The bytes are copied, so the caller may free or change data as soon as this returns.
        buf = fz_new_buffer_from_copied_data(g_ctx, data, length);
        stm = fz_open_buffer(g_ctx, buf);
        doc = fz_open_document_with_stream(g_ctx, magic, stm);
    }
    fz_always(g_ctx) {
        // The chain of references runs from the document to the stream to the buffer. The local
        // ones can go at once, and the copied bytes live until the document is dropped.
        fz_drop_stream(g_ctx, stm);
        fz_drop_buffer(g_ctx, buf);
    }
    fz_catch(g_ctx) {
        copyText(err, errlen, fz_caught_message(g_ctx));
        failed = 1;
    }
    if (failed || !doc) {
        if (doc)
            fz_drop_document(g_ctx, doc);
        if (!failed)
            copyText(err, errlen, "no document");
        return nullptr;
    }
    mk_doc *d = static_cast<mk_doc *>(calloc(1, sizeof(mk_doc)));
    if (!d) {
        fz_drop_document(g_ctx, doc);
        return nullptr;
    }
    d->doc = doc;
    return d;
}

// Releases the cached pages but leaves the document open. Setting page to null is what empties a
// slot, so the function can be called again without harm, and loadPage then ignores the old
// stamps.
void mk_drop_cache(mk_doc *d)
{
    if (!d)
        return;
    for (int i = 0; i < kPageCache; ++i) {
        if (d->cache[i].page)
            fz_drop_page(g_ctx, d->cache[i].page);
        d->cache[i].page = nullptr;
    }
}

void mk_close(mk_doc *d)
{
    if (!d)
        return;
    // Pages go before the document they were loaded from, and the wrapper last, since the cache
    // lies inside it.
    mk_drop_cache(d);
    fz_drop_document(g_ctx, d->doc);
    free(d);
}

// An exception is reported as 0, the same answer as for a document that needs no password. A
// caller that must tell them apart finds the reason in mk_take_messages.
int mk_needs_password(mk_doc *d)
{
    int r = 0;
    fz_try(g_ctx)
        r = fz_needs_password(g_ctx, d->doc);
    fz_catch(g_ctx)
        r = 0;
    return r;
}

// Zero means that the password was refused or that the check threw; MuPDF's nonzero values mean
// access was given.
int mk_authenticate(mk_doc *d, const char *password)
{
    int r = 0;
    fz_try(g_ctx)
        r = fz_authenticate_password(g_ctx, d->doc, password);
    fz_catch(g_ctx)
        r = 0;
    return r;
}

int mk_is_reflowable(mk_doc *d)
{
    int r = 0;
    fz_try(g_ctx)
        r = fz_is_document_reflowable(g_ctx, d->doc);
    fz_catch(g_ctx)
        r = 0;
    return r;
}

int mk_layout(mk_doc *d, float w, float h, float em, char *err, size_t errlen)
{
    // Pages loaded under the old layout do not match the new one, so they are dropped first. In a
    // reflowable document, page counts and page numbers obtained earlier, including those of links
    // and outline items, must be asked for again.
    mk_drop_cache(d);
    int r = 0;
    fz_try(g_ctx)
        fz_layout_document(g_ctx, d->doc, w, h, em);
    fz_catch(g_ctx) {
        copyText(err, errlen, fz_caught_message(g_ctx));
        r = -1;
    }
    return r;
}

// Failure is -1, which keeps it apart from a document with no pages. mk_count_chapters answers 0
// instead, so a loop over the chapters simply does not run.
int mk_count_pages(mk_doc *d)
{
    int r = -1;
    fz_try(g_ctx)
        r = fz_count_pages(g_ctx, d->doc);
    fz_catch(g_ctx)
        r = -1;
    return r;
}

int mk_count_chapters(mk_doc *d)
{
    int r = 0;
    fz_try(g_ctx)
        r = fz_count_chapters(g_ctx, d->doc);
    fz_catch(g_ctx)
        r = 0;
    return r;
}

int mk_count_chapter_pages(mk_doc *d, int chapter)
{
    int r = -1;
    fz_try(g_ctx)
        r = fz_count_chapter_pages(g_ctx, d->doc, chapter);
    fz_catch(g_ctx)
        r = -1;
    return r;
}

int mk_chapter_first_page(mk_doc *d, int chapter)
{
    int r = -1;
    // Turns a chapter into a page number counted over the whole document, by adding up the pages
    // of the chapters before it. With chapters of 3, 5 and 2 pages, chapter 2 begins at page 8,
    // counted from 0.
    fz_try(g_ctx)
        r = fz_page_number_from_location(g_ctx, d->doc, fz_make_location(chapter, 0));
    fz_catch(g_ctx)
        r = -1;
    return r;
}

// The four outputs are written on failure too, with MuPDF's empty rectangle, so only the result
// tells whether they can be used. The pointers must not be null.
int mk_page_bounds(mk_doc *d, int page, float *x0, float *y0, float *x1, float *y1)
{
    int r = 0;
    fz_rect b = fz_empty_rect;
    fz_try(g_ctx) {
        fz_page *p = loadPage(d, page);
        b = fz_bound_page(g_ctx, p);
    }
    fz_catch(g_ctx)
        r = -1;
    *x0 = b.x0;
    *y0 = b.y0;
    *x1 = b.x1;
    *y1 = b.y1;
    return r;
}

// Draws a window of a page into the caller's grey samples, one byte per pixel with stride bytes
// from row to row. Nothing is cleared first, so the caller has to fill in the background. An empty
// window counts as success.
int mk_render(mk_doc *d, int page, const float m[6], unsigned char *samples, int x, int y, int w, int h,
              ptrdiff_t stride, char *err, size_t errlen)
{
    if (w <= 0 || h <= 0)
        return 0;
    fz_pixmap *pix = nullptr;
    fz_device *draw = nullptr;
    fz_device *dev = nullptr;
    int r = 0;
    fz_var(pix);
    fz_var(draw);
    fz_var(dev);
    fz_try(g_ctx) {
        fz_page *p = loadPage(d, page);
        // The pixmap only borrows samples, and dropping it does not free them. The caller's memory
        // must hold h rows of stride bytes for the whole call.
        pix = fz_new_pixmap_with_data(g_ctx, fz_device_gray(g_ctx), w, h, nullptr, 0, int(stride), samples);
        // The origin places the window in device space: with x 100 and y 200, the first sample is
        // the device pixel (100, 200). The matrix m can stay the same while a page is drawn in
        // parts.
        pix->x = x;
        pix->y = y;
        draw = fz_new_draw_device(g_ctx, fz_identity, pix);
        dev = newFontDevice(g_ctx, draw, fz_is_document_reflowable(g_ctx, d->doc));
        fz_matrix ctm = fz_make_matrix(m[0], m[1], m[2], m[3], m[4], m[5]);
        fz_run_page(g_ctx, p, dev, ctm, nullptr);
        // Closing lets the draw device finish its work and reports errors by throwing, so it
        // belongs inside the try. Dropping alone only releases memory.
        fz_close_device(g_ctx, dev);
    }
    fz_always(g_ctx) {
        // The outer device is dropped before the one it points to, and the pixmap last, because
        // the draw device writes into it.
        fz_drop_device(g_ctx, dev);
        fz_drop_device(g_ctx, draw);
        fz_drop_pixmap(g_ctx, pix);
    }
    fz_catch(g_ctx) {
        copyText(err, errlen, fz_caught_message(g_ctx));
        r = -1;
    }
    return r;
}

// Gives the page's characters in one array, in MuPDF's order, with a line feed after each line.
// The first pass counts and the second fills, so both must skip the same blocks. The array is the
// caller's to free.
int mk_page_chars(mk_doc *d, int page, mk_char **chars, int *count)
{
    *chars = nullptr;
    *count = 0;
    fz_stext_page *text = nullptr;
    mk_char *out = nullptr;
    int n = 0;
    int r = 0;
    fz_var(text);
    fz_var(out);
    fz_var(n);
    fz_try(g_ctx) {
        fz_page *p = loadPage(d, page);
        fz_stext_options opts;
        memset(&opts, 0, sizeof(opts));
        text = fz_new_stext_page_from_page(g_ctx, p, &opts);
        int total = 0;
        for (fz_stext_block *b = text->first_block; b; b = b->next) {
            if (b->type != FZ_STEXT_BLOCK_TEXT)
                continue;
            for (fz_stext_line *l = b->u.t.first_line; l; l = l->next) {
                for (fz_stext_char *c = l->first_char; c; c = c->next)
                    ++total;
                ++total;   // line end
            }
        }
        // One spare item keeps the size above zero, so a page without text gets a real array and a
        // null always means no memory. Lines of 3 and 2 characters count 3 + 1 + 2 + 1 = 7, and 8
        // items are allocated.
        out = static_cast<mk_char *>(malloc(sizeof(mk_char) * (total + 1)));
        if (!out)
            fz_throw(g_ctx, FZ_ERROR_MEMORY, "out of memory");
        int line = 0;
        for (fz_stext_block *b = text->first_block; b; b = b->next) {
            if (b->type != FZ_STEXT_BLOCK_TEXT)
                continue;
            for (fz_stext_line *l = b->u.t.first_line; l; l = l->next) {
                fz_rect last = fz_empty_rect;
                for (fz_stext_char *c = l->first_char; c; c = c->next) {
                    // MuPDF gives a quad, which may be slanted or turned; what is stored is the
                    // upright rectangle around it.
                    fz_rect q = fz_rect_from_quad(c->quad);
                    out[n].c = c->c;
                    out[n].x0 = q.x0;
                    out[n].y0 = q.y0;
                    out[n].x1 = q.x1;
                    out[n].y1 = q.y1;
                    out[n].line = line;
                    last = q;
                    ++n;
                }
                // A line ends with a line feed at the line's end.
                out[n].c = '\n';
                // The line feed gets a box of no width at the right edge of the last character. If
                // a line has no characters, last is still MuPDF's empty rectangle.
                out[n].x0 = out[n].x1 = last.x1;
                out[n].y0 = last.y0;
                out[n].y1 = last.y1;
                out[n].line = line;
                ++n;
                // Line numbers run on over the whole page and do not start again with each block.
                // Blocks that are not text take no number.
                ++line;
            }
        }
    }
    fz_always(g_ctx)
        fz_drop_stext_page(g_ctx, text);
    fz_catch(g_ctx) {
        // A failure hands back nothing, not even the characters collected so far: the array is
        // freed and the count reset before both reach the caller.
        free(out);
        out = nullptr;
        n = 0;
        r = -1;
    }
    *chars = out;
    *count = n;
    return r;
}

// Lists the page's links with their target pages. The address is not handed out: a link that leads
// outside, or whose target cannot be found, still gets an entry, with page -1 and y 0, so its area
// is known.
int mk_page_links(mk_doc *d, int page, mk_link **links, int *count)
{
    *links = nullptr;
    *count = 0;
    fz_link *list = nullptr;
    mk_link *out = nullptr;
    int n = 0;
    int r = 0;
    fz_var(list);
    fz_var(out);
    fz_var(n);
    fz_try(g_ctx) {
        fz_page *p = loadPage(d, page);
        list = fz_load_links(g_ctx, p);
        int total = 0;
        for (fz_link *l = list; l; l = l->next)
            ++total;
        out = static_cast<mk_link *>(malloc(sizeof(mk_link) * (total + 1)));
        if (!out)
            fz_throw(g_ctx, FZ_ERROR_MEMORY, "out of memory");
        for (fz_link *l = list; l; l = l->next) {
            out[n].x0 = l->rect.x0;
            out[n].y0 = l->rect.y0;
            out[n].x1 = l->rect.x1;
            out[n].y1 = l->rect.y1;
            out[n].page = -1;
            out[n].y = 0;
            if (l->uri && !fz_is_external_link(g_ctx, l->uri)) {
                float lx = 0, ly = 0;
                // Resolving may throw for a single bad link. That ends the whole call with -1
                // rather than leaving out the link.
                fz_location loc = fz_resolve_link(g_ctx, d->doc, l->uri, &lx, &ly);
                if (loc.chapter >= 0 && loc.page >= 0) {
                    out[n].page = fz_page_number_from_location(g_ctx, d->doc, loc);
                    out[n].y = ly;
                }
            }
            ++n;
        }
    }
    fz_always(g_ctx)
        fz_drop_link(g_ctx, list);
    fz_catch(g_ctx) {
        free(out);
        out = nullptr;
        n = 0;
        r = -1;
    }
    *links = out;
    *count = n;
    return r;
}

namespace {

// Counts siblings in a loop and children by recursion. flattenOutline walks the tree the same way
// and relies on this number for the size of its array, so the two must change together.
int countOutline(fz_outline *o)
{
    int n = 0;
    for (; o; o = o->next)
        n += 1 + countOutline(o->down);
    return n;
}

// Writes each entry before its children, with depth telling the nesting. An entry A with children
// B and C, followed by D, gives A 0, B 1, C 1, D 0.
void flattenOutline(mk_doc *d, fz_outline *o, int depth, mk_outline *out, int *n)
{
    for (; o; o = o->next) {
        // n is raised before the entry is filled. If resolving a target throws further down, the
        // count already covers this entry and its title gets freed.
        mk_outline *item = &out[(*n)++];
        // Titles are copied because the MuPDF outline is dropped before the caller sees the list.
        // A missing title becomes an empty string rather than null.
        item->title = o->title ? strdup(o->title) : strdup("");
        item->depth = depth;
        item->page = -1;
        item->y = o->y;
        if (o->page.chapter >= 0 && o->page.page >= 0) {
            item->page = fz_page_number_from_location(g_ctx, d->doc, o->page);
        } else if (o->uri) {
            // Reflowable books name their targets; the page follows the layout.
            float x = 0, y = 0;
            fz_location loc = fz_resolve_link(g_ctx, d->doc, o->uri, &x, &y);
            if (loc.chapter >= 0 && loc.page >= 0) {
                item->page = fz_page_number_from_location(g_ctx, d->doc, loc);
                item->y = y;
            }
        }
        flattenOutline(d, o->down, depth + 1, out, n);
    }
}

} // namespace

int mk_outline_items(mk_doc *d, mk_outline **items, int *count)
{
    *items = nullptr;
    *count = 0;
    fz_outline *outline = nullptr;
    mk_outline *out = nullptr;
    int n = 0;
    int r = 0;
    fz_var(outline);
    fz_var(out);
    fz_var(n);
    fz_try(g_ctx) {
        outline = fz_load_outline(g_ctx, d->doc);
        const int total = countOutline(outline);
        // A document without an outline is a success with a null list and a count of 0.
        if (total > 0) {
            // Zeroed memory matters for the error path: an entry reached but not yet given a title
            // holds null, which free accepts.
            out = static_cast<mk_outline *>(calloc(total, sizeof(mk_outline)));
            if (!out)
                fz_throw(g_ctx, FZ_ERROR_MEMORY, "out of memory");
            flattenOutline(d, outline, 0, out, &n);
        }
    }
    fz_always(g_ctx)
        fz_drop_outline(g_ctx, outline);
    fz_catch(g_ctx) {
        mk_free_outline(out, n);
        out = nullptr;
        n = 0;
        r = -1;
    }
    *items = out;
    *count = n;
    return r;
}

// Each title is an allocation of its own, so an outline needs this function and not just mk_free.
// A null list is accepted.
void mk_free_outline(mk_outline *items, int count)
{
    if (!items)
        return;
    for (int i = 0; i < count; ++i)
        free(items[i].title);
    free(items);
}

// Returns what MuPDF's lookup returns: -1 for a key that is unknown or not set, otherwise the
// length of the value, which can be larger than size when the text was cut.
int mk_metadata(mk_doc *d, const char *key, char *buffer, int size)
{
    int r = -1;
    if (size > 0)
        buffer[0] = 0;
    fz_try(g_ctx) {
        // A repaired PDF's information dictionary is a guess of the repair
        // (the first dictionary that looks like one, often an embedded
        // figure's): only an intact file's trailer names it for sure.
        // (Reading it may be what makes the repair happen: asked after.)
        r = fz_lookup_metadata(g_ctx, d->doc, key, buffer, size);
        pdf_document *pdf = pdf_specifics(g_ctx, d->doc);
        // Only keys that begin with "info:" come from the information dictionary. Others, such as
        // "format", keep their value even for a repaired file, and documents that are not PDF have
        // no pdf pointer to test.
        if (pdf && strncmp(key, "info:", 5) == 0 && pdf_was_repaired(g_ctx, pdf)) {
            r = -1;
            if (size > 0)
                buffer[0] = 0;
        }
    }
    fz_catch(g_ctx)
        r = -1;
    return r;
}

// Gives the page number, counted over the whole document, for an internal link target. A target
// that leads nowhere and an error both give -1.
int mk_resolve_page(mk_doc *d, const char *uri)
{
    int r = -1;
    fz_try(g_ctx) {
        float x = 0, y = 0;
        fz_location loc = fz_resolve_link(g_ctx, d->doc, uri, &x, &y);
        if (loc.chapter >= 0 && loc.page >= 0)
            r = fz_page_number_from_location(g_ctx, d->doc, loc);
    }
    fz_catch(g_ctx)
        r = -1;
    return r;
}

struct mk_archive
{
    fz_archive *archive;
};

// Takes over the source exactly as mk_open does, so the caller does not release it after a failure
// either.
mk_archive *mk_open_zip(mk_source *source, char *err, size_t errlen)
{
    fz_archive *archive = static_cast<fz_archive *>(openOverHost(source, nullptr, &openZip, err, errlen));
    if (!archive)
        return nullptr;
    mk_archive *a = static_cast<mk_archive *>(calloc(1, sizeof(mk_archive)));
    if (!a) {
        fz_drop_archive(g_ctx, archive);
        copyText(err, errlen, "out of memory");
        return nullptr;
    }
    a->archive = archive;
    return a;
}

void mk_close_archive(mk_archive *a)
{
    if (!a)
        return;
    fz_drop_archive(g_ctx, a->archive);
    free(a);
}

int mk_archive_count(mk_archive *a)
{
    int r = 0;
    fz_try(g_ctx)
        r = fz_count_archive_entries(g_ctx, a->archive);
    fz_catch(g_ctx)
        r = 0;
    return r;
}

// The name belongs to the archive, so it is copied out. A name longer than the buffer is cut and
// still answers true, and a cut name will not find its entry in mk_archive_read, so the buffer has
// to be generous.
bool mk_archive_name(mk_archive *a, int i, char *buffer, size_t size)
{
    const char *name = nullptr;
    fz_try(g_ctx)
        name = fz_list_archive_entry(g_ctx, a->archive, i);
    fz_catch(g_ctx)
        name = nullptr;
    if (!name)
        return false;
    copyText(buffer, size, name);
    return true;
}

// Unpacks an entry up to limit bytes and returns its size, -1 on error, or limit + 1 when the
// entry is larger. Without keep the bytes are only counted, which measures an entry without
// storing it. Only a result within the limit hands over data.
int64_t mk_archive_read(mk_archive *a, const char *name, int64_t limit, bool keep, unsigned char **data)
{
    if (data)
        *data = nullptr;
    fz_stream *stm = nullptr;
    unsigned char *out = nullptr;
    int64_t total = 0;
    int64_t capacity = 0;
    fz_var(stm);
    fz_var(out);
    fz_var(total);
    fz_var(capacity);
    fz_try(g_ctx) {
        if (!fz_has_archive_entry(g_ctx, a->archive, name))
            fz_throw(g_ctx, FZ_ERROR_GENERIC, "no entry %s", name);
        stm = fz_open_archive_entry(g_ctx, a->archive, name);
        if (!stm)
            fz_throw(g_ctx, FZ_ERROR_GENERIC, "no entry %s", name);
        unsigned char chunk[16384];
        // The test includes equality: after exactly limit bytes, one more read is needed to tell
        // an entry that ends there from one that goes on. Reading stops with the first chunk past
        // the limit, so a small entry that unpacks to a huge size is not followed to its end.
        while (total <= limit) {
            const size_t n = fz_read(g_ctx, stm, chunk, sizeof(chunk));
            if (n == 0)
                break;
            if (keep && total + int64_t(n) <= limit) {
                if (total + int64_t(n) > capacity) {
                    // Capacity starts at 65536 and doubles, but never passes limit. With a limit
                    // of 100000, the fifth full chunk needs 81920 bytes, doubling gives 131072,
                    // and that is cut to 100000. This is still enough, because the condition above
                    // has checked that the chunk fits within the limit.
                    int64_t grown = capacity ? capacity * 2 : 65536;
                    while (grown < total + int64_t(n))
                        grown *= 2;
                    if (grown > limit)
                        grown = limit;
                    unsigned char *bigger = static_cast<unsigned char *>(realloc(out, size_t(grown) + 1));
                    if (!bigger)
                        fz_throw(g_ctx, FZ_ERROR_MEMORY, "out of memory");
                    // out is replaced only after realloc has worked. On failure the old block is
                    // still valid, and the catch below frees it.
                    out = bigger;
                    capacity = grown;
                }
                memcpy(out + total, chunk, n);
            }
            total += int64_t(n);
        }
    }
    fz_always(g_ctx)
        fz_drop_stream(g_ctx, stm);
    fz_catch(g_ctx) {
        free(out);
        // Returning from fz_catch is allowed, since MuPDF's exception frame has been removed by
        // then. A return inside fz_try would leave that frame behind.
        return -1;
    }
    if (total > limit) {
        free(out);
        return limit + 1;
    }
    if (keep && data) {
        // An empty entry never reached realloc. It still gets a pointer of its own, so the caller
        // can free it like any other.
        if (!out)
            out = static_cast<unsigned char *>(malloc(1));
        *data = out;
    } else {
        free(out);
    }
    return total;
}

// Builds a zip file in memory from count entries, written in the order given. On success the
// caller owns *out and frees it; on failure it is null with length 0.
int mk_write_zip(int count, const char *const *names, const unsigned char *const *data, const size_t *lengths,
                 unsigned char **out, size_t *outLength)
{
    *out = nullptr;
    *outLength = 0;
    if (!g_ctx)
        return -1;
    fz_buffer *buffer = nullptr;
    fz_output *output = nullptr;
    fz_zip_writer *zip = nullptr;
    fz_buffer *entry = nullptr;
    int r = 0;
    fz_var(buffer);
    fz_var(output);
    fz_var(zip);
    fz_var(entry);
    fz_try(g_ctx) {
        buffer = fz_new_buffer(g_ctx, 65536);
        output = fz_new_output_with_buffer(g_ctx, buffer);
        zip = fz_new_zip_writer_with_output(g_ctx, output);
        output = nullptr;   // the writer owns it now
        for (int i = 0; i < count; ++i) {
            // The entry's bytes are shared and not copied, so data[i] must stay unchanged for the
            // length of this call.
            entry = fz_new_buffer_from_shared_data(g_ctx, data[i], lengths[i]);
            // The final 0 asks for the entry to be stored without compression.
            fz_write_zip_entry(g_ctx, zip, names[i], entry, 0);
            fz_drop_buffer(g_ctx, entry);
            // Set to null so that the cleanup below does not drop the same buffer twice when a
            // later entry throws.
            entry = nullptr;
        }
        // Closing writes the zip's central directory. It has to come before the buffer is read, or
        // the copied bytes would lack the part by which readers find the entries.
        fz_close_zip_writer(g_ctx, zip);
        unsigned char *bytes = nullptr;
        const size_t length = fz_buffer_storage(g_ctx, buffer, &bytes);
        *out = static_cast<unsigned char *>(malloc(length ? length : 1));
        if (!*out)
            fz_throw(g_ctx, FZ_ERROR_MEMORY, "out of memory");
        if (length)
            memcpy(*out, bytes, length);
        *outLength = length;
    }
    fz_always(g_ctx) {
        fz_drop_buffer(g_ctx, entry);
        fz_drop_zip_writer(g_ctx, zip);
        fz_drop_output(g_ctx, output);
        fz_drop_buffer(g_ctx, buffer);
    }
    fz_catch(g_ctx) {
        free(*out);
        *out = nullptr;
        *outLength = 0;
        r = -1;
    }
    return r;
}

// Fits the single blocks handed out by mk_page_chars, mk_page_links, mk_archive_read and
// mk_write_zip, which come from malloc or realloc. Documents, archives and outlines have their own
// release functions.
void mk_free(void *p)
{
    free(p);
}
