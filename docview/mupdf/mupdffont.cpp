// The MuPDF layer's device font (mk_font_hooks) and the device every page
// is drawn through.
//
// MuPDF asks these hooks for the fonts a document does not carry: a CID font
// without a font program, and the fallback for characters of Chinese,
// Japanese or Korean text that the text's own font lacks. They answer a MuPDF
// font over the device font's file (or, when that file cannot be had, over
// MuPDF's own font for the collection) whose name marks it as the device
// font: MuPDF lays text out in it, and the drawing device below draws its
// glyphs through the host's font. The host is asked on the GUI thread only;
// elsewhere MuPDF's own fonts serve.
#include "docview/mupdf/mupdflayer.h"
#include "docview/mupdf/mupdfguard.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace mklayer;

namespace {

mk_font_hooks g_fonts;

fz_buffer *g_deviceFontFile = nullptr;
int g_deviceFontIndex = 0;
bool g_deviceFontTried = false;

// The device font's file, read once (on the GUI thread: the host tells it).
void readDeviceFontFile(fz_context *ctx)
{
    if (!g_deviceFontTried) {
        g_deviceFontTried = true;
        char path[4096];
        int index = 0;
        if (g_fonts.font_file && g_fonts.font_file(path, sizeof(path), &index)) {
            fz_try(ctx)
                g_deviceFontFile = fz_read_file(ctx, path);
            fz_catch(ctx)
                g_deviceFontFile = nullptr;
            g_deviceFontIndex = index;
        }
    }
}

// The device font's names for reflowable text of each script code (2 to 5,
// mk_cjk_script_code), asked of the host on the GUI thread before chapters
// are laid out on other threads, which take them from here.
char g_threadFallbackNames[6][32];
std::atomic<bool> g_threadFallbackReady {false};

// Inside MuPDF's own fz_try: may throw through MuPDF.
fz_font *newDeviceFont(fz_context *ctx, const char *name, int ordering)
{
    if (onHomeThread())
        readDeviceFontFile(ctx);
    fz_font *font = nullptr;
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
        font = fz_new_font_from_memory(ctx, name, data, len, index, 0);
    }
    return font;
}

fz_font *cjkFontHook(fz_context *ctx, const char *, int ordering, int serif)
{
    char name[32];
    if (!g_fonts.cid_name || !onHomeThread() || !g_fonts.cid_name(ordering, serif, name, sizeof(name)))
        return nullptr;
    return newDeviceFont(ctx, name, ordering);
}

fz_font *fallbackFontHook(fz_context *ctx, int script, int language, int, int, int)
{
    char name[32];
    if (!onHomeThread()) {
        const int code = mk_cjk_script_code(script, language);
        if (!g_threadFallbackReady || code < 2 || code > 5 || !g_threadFallbackNames[code][0])
            return nullptr;
        return newDeviceFont(ctx, g_threadFallbackNames[code], FZ_ADOBE_GB);
    }
    if (!g_fonts.fallback_name || !onHomeThread() || !g_fonts.fallback_name(script, language, name, sizeof(name)))
        return nullptr;
    return newDeviceFont(ctx, name, FZ_ADOBE_GB);
}

// A device in front of the draw device: text in a device font is drawn from
// the provider's glyph bitmaps, everything else passes through unchanged.
struct FontDevice
{
    fz_device super;
    fz_device *target;
    int reflowable;
    int fonts;   // the device font's glyphs are drawn (GUI thread only)
};

fz_device *targetOf(fz_device *dev)
{
    return reinterpret_cast<FontDevice *>(dev)->target;
}

bool isQuote(int c)
{
    return c >= 0x2018 && c <= 0x201D;
}

// Draws one glyph bitmap of the device font at the pen position of trm.
void drawDeviceGlyph(fz_context *ctx, fz_device *target, const char *fontName, int wmode, fz_matrix trm, int ucs,
                     float slot, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp)
{
    const float m[4] = {trm.a, trm.b, trm.c, trm.d};
    mk_glyph *g = g_fonts.glyph ? g_fonts.glyph(fontName, wmode, ucs, m) : nullptr;
    if (!g)
        fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for a device font glyph");
    if (g->width <= 0 || g->height <= 0) {
        free(g);
        return;
    }
    fz_pixmap *pix = nullptr;
    fz_image *image = nullptr;
    fz_var(pix);
    fz_var(image);
    fz_try(ctx) {
        pix = fz_new_pixmap(ctx, nullptr, g->width, g->height, nullptr, 1);
        for (int row = 0; row < g->height; ++row)
            memcpy(pix->samples + row * pix->stride, g->data + row * g->width, size_t(g->width));
        image = fz_new_image_from_pixmap(ctx, pix, nullptr);
        // The provider's frame: x along the line, y down from the baseline,
        // in pixels of the size it drew at; trm gives the line's direction.
        const float size = fmaxf(fmaxf(fabsf(trm.a), fabsf(trm.b)), fmaxf(fabsf(trm.c), fabsf(trm.d)));
        const float s = size > 0 ? size : 1;
        const float k = (size > 0 ? size / float(g->pixelSize) : 1) / s;
        fz_matrix o = fz_make_matrix(trm.a * k, trm.b * k, -trm.c * k, -trm.d * k, trm.e, trm.f);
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
        const fz_matrix place = fz_make_matrix(float(g->width), 0, 0, float(g->height), x, float(g->y));
        fz_fill_image_mask(ctx, target, image, fz_concat(place, o), cs, color, alpha, cp);
    }
    fz_always(ctx) {
        fz_drop_image(ctx, image);
        fz_drop_pixmap(ctx, pix);
        free(g);
    }
    fz_catch(ctx)
        fz_rethrow(ctx);
}

bool isDeviceFont(const char *name)
{
    return g_fonts.is_device_font && g_fonts.is_device_font(name);
}

bool needsProvider(fz_context *ctx, const fz_text *text, bool vertical)
{
    for (const fz_text_span *span = text->head; span; span = span->next) {
        if (isDeviceFont(fz_font_name(ctx, span->font)))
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

void fdFillText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
                const float *color, float alpha, fz_color_params cp)
{
    fz_device *target = targetOf(dev);
    if (!reinterpret_cast<FontDevice *>(dev)->fonts) {
        fz_fill_text(ctx, target, text, ctm, cs, color, alpha, cp);
        return;
    }
    // In vertical text, quotation marks of any font of a reflowable page
    // take the device font's vertical form.
    const bool vertical = reinterpret_cast<FontDevice *>(dev)->reflowable && g_fonts.vertical && g_fonts.vertical();
    if (!needsProvider(ctx, text, vertical)) {
        fz_fill_text(ctx, target, text, ctm, cs, color, alpha, cp);
        return;
    }
    char quoteFont[32];
    if (vertical && !g_fonts.fallback_name(UCDN_SCRIPT_HAN, FZ_LANG_UNSET, quoteFont, sizeof(quoteFont)))
        quoteFont[0] = 0;
    fz_text *rest = nullptr;
    fz_var(rest);
    fz_try(ctx) {
        rest = fz_new_text(ctx);
        for (const fz_text_span *span = text->head; span; span = span->next) {
            const char *name = fz_font_name(ctx, span->font);
            fz_var(name);
            const bool device = isDeviceFont(name);
            for (int i = 0; i < span->len; ++i) {
                const fz_text_item &item = span->items[i];
                fz_matrix trm = span->trm;
                trm.e = item.x;
                trm.f = item.y;
                if (device && item.ucs > 0 && item.gid >= 0) {
                    drawDeviceGlyph(ctx, target, name, span->wmode, fz_concat(trm, ctm), item.ucs, -1, cs, color, alpha, cp);
                } else if (!device && vertical && quoteFont[0] && isQuote(item.ucs) && item.gid >= 0) {
                    const float slot = fz_advance_glyph(ctx, span->font, item.gid, span->wmode);
                    drawDeviceGlyph(ctx, target, quoteFont, 0, fz_concat(trm, ctm), item.ucs, slot, cs, color, alpha, cp);
                } else {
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
// Whether a picture (or its mask) claims more than is decoded whole: by
// its own numbers (a PDF image dictionary's) or by the header of its
// compressed bytes, which its decoder goes by.
bool pictureTooLarge(fz_context *ctx, fz_image *image)
{
    for (int level = 0; image && level < 4; ++level, image = image->mask) {
        mkguard::PictureHeader claimed;
        claimed.width = image->w;
        claimed.height = image->h;
        if (mkguard::pictureTooLarge(claimed, mk_max_picture_pixels, mk_max_allocation))
            return true;
        fz_compressed_buffer *compressed = fz_compressed_image_buffer(ctx, image);
        if (compressed && compressed->buffer
            && mkguard::readPictureHeader(compressed->buffer->data, compressed->buffer->len, &claimed)
            && mkguard::pictureTooLarge(claimed, mk_max_picture_pixels, mk_max_allocation))
            return true;
    }
    return false;
}

// The path of the picture's box (the unit square through ctm), with its
// diagonals when cross is set, in device space.
fz_path *pictureBox(fz_context *ctx, fz_matrix ctm, bool cross)
{
    const fz_point corners[4] = {fz_transform_point_xy(0, 0, ctm), fz_transform_point_xy(1, 0, ctm),
                                 fz_transform_point_xy(1, 1, ctm), fz_transform_point_xy(0, 1, ctm)};
    fz_path *path = fz_new_path(ctx);
    fz_try(ctx) {
        fz_moveto(ctx, path, corners[0].x, corners[0].y);
        for (int i = 1; i < 4; ++i)
            fz_lineto(ctx, path, corners[i].x, corners[i].y);
        fz_closepath(ctx, path);
        if (cross) {
            fz_moveto(ctx, path, corners[0].x, corners[0].y);
            fz_lineto(ctx, path, corners[2].x, corners[2].y);
            fz_moveto(ctx, path, corners[1].x, corners[1].y);
            fz_lineto(ctx, path, corners[3].x, corners[3].y);
        }
    }
    fz_catch(ctx) {
        fz_drop_path(ctx, path);
        fz_rethrow(ctx);
    }
    return path;
}

// The broken-picture mark in the picture's place: a light grey box, framed
// and crossed in dark grey.
void drawBrokenPicture(fz_context *ctx, fz_device *target, fz_matrix ctm)
{
    fz_path *box = nullptr;
    fz_path *lines = nullptr;
    fz_var(box);
    fz_var(lines);
    fz_try(ctx) {
        box = pictureBox(ctx, ctm, false);
        lines = pictureBox(ctx, ctm, true);
        const float light = 0.9f, dark = 0.4f;
        fz_fill_path(ctx, target, box, 0, fz_identity, fz_device_gray(ctx), &light, 1, fz_default_color_params);
        fz_stroke_state stroke = fz_default_stroke_state;
        const fz_rect area = fz_transform_rect(fz_unit_rect, ctm);
        stroke.linewidth = fz_max(1.0f, fz_min(area.x1 - area.x0, area.y1 - area.y0) / 100.0f);
        fz_stroke_path(ctx, target, lines, &stroke, fz_identity, fz_device_gray(ctx), &dark, 1,
                       fz_default_color_params);
    }
    fz_always(ctx) {
        fz_drop_path(ctx, box);
        fz_drop_path(ctx, lines);
    }
    fz_catch(ctx)
        fz_rethrow(ctx);
}

void fdFillImage(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, float alpha, fz_color_params cp)
{
    if (pictureTooLarge(ctx, image)) {
        fz_warn(ctx, "picture of %d x %d pixels not decoded", image->w, image->h);
        drawBrokenPicture(ctx, targetOf(dev), ctm);
        return;
    }
    fz_fill_image(ctx, targetOf(dev), image, ctm, alpha, cp);
}
void fdFillImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_colorspace *cs,
                     const float *color, float alpha, fz_color_params cp)
{
    if (pictureTooLarge(ctx, image)) {
        fz_warn(ctx, "picture mask of %d x %d pixels not decoded", image->w, image->h);
        drawBrokenPicture(ctx, targetOf(dev), ctm);
        return;
    }
    fz_fill_image_mask(ctx, targetOf(dev), image, ctm, cs, color, alpha, cp);
}
void fdClipImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_rect scissor)
{
    if (pictureTooLarge(ctx, image)) {
        // Clipped to the picture's box instead (the clip is popped as one).
        fz_path *box = pictureBox(ctx, ctm, false);
        fz_try(ctx)
            fz_clip_path(ctx, targetOf(dev), box, 0, fz_identity, scissor);
        fz_always(ctx)
            fz_drop_path(ctx, box);
        fz_catch(ctx)
            fz_rethrow(ctx);
        return;
    }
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
fz_device *newFontDeviceIn(fz_context *ctx, fz_device *target, int reflowable, int fonts)
{
    FontDevice *dev = fz_new_derived_device(ctx, FontDevice);
    dev->target = target;
    dev->reflowable = reflowable;
    dev->fonts = fonts;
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

namespace mklayer {

void installDeviceFontHooks(fz_context *ctx)
{
    fz_install_load_system_font_funcs(ctx, nullptr, cjkFontHook, fallbackFontHook);
}

fz_device *newFontDevice(fz_context *ctx, fz_device *target, int reflowable, int fonts)
{
    return newFontDeviceIn(ctx, target, reflowable, fonts);
}

} // namespace mklayer

int mk_cjk_script_code(int script, int language)
{
    switch (script) {
    case UCDN_SCRIPT_HIRAGANA:
    case UCDN_SCRIPT_KATAKANA: return 2;
    case UCDN_SCRIPT_HANGUL: return 3;
    case UCDN_SCRIPT_BOPOMOFO: return 5;
    default: break;
    }
    switch (language) {
    case FZ_LANG_ja: return 2;
    case FZ_LANG_ko: return 3;
    case FZ_LANG_zh_Hant: return 5;
    case FZ_LANG_zh:
    case FZ_LANG_zh_Hans: return 4;
    default: break;
    }
    return script == UCDN_SCRIPT_HAN ? 4 : 0;
}

int mk_script_code(mk_script_name script)
{
    switch (script) {
    case MK_SCRIPT_LATIN: return UCDN_SCRIPT_LATIN;
    case MK_SCRIPT_ARABIC: return UCDN_SCRIPT_ARABIC;
    case MK_SCRIPT_HAN: return UCDN_SCRIPT_HAN;
    case MK_SCRIPT_HIRAGANA: return UCDN_SCRIPT_HIRAGANA;
    case MK_SCRIPT_KATAKANA: return UCDN_SCRIPT_KATAKANA;
    case MK_SCRIPT_HANGUL: return UCDN_SCRIPT_HANGUL;
    case MK_SCRIPT_BOPOMOFO: return UCDN_SCRIPT_BOPOMOFO;
    }
    return UCDN_SCRIPT_UNKNOWN;
}

int mk_language_code(mk_language_name language)
{
    switch (language) {
    case MK_LANGUAGE_UNSET: return FZ_LANG_UNSET;
    case MK_LANGUAGE_ZH: return FZ_LANG_zh;
    case MK_LANGUAGE_ZH_HANS: return FZ_LANG_zh_Hans;
    case MK_LANGUAGE_ZH_HANT: return FZ_LANG_zh_Hant;
    case MK_LANGUAGE_JA: return FZ_LANG_ja;
    case MK_LANGUAGE_KO: return FZ_LANG_ko;
    }
    return FZ_LANG_UNSET;
}

void mk_set_font_hooks(const mk_font_hooks *hooks)
{
    if (hooks)
        g_fonts = *hooks;
    else
        memset(&g_fonts, 0, sizeof(g_fonts));
}

void mk_prepare_threaded_layout()
{
    enter();
    if (!g_ctx || !onHomeThread() || g_threadFallbackReady)
        return;
    readDeviceFontFile(g_ctx);
    const int scripts[6] = {0, 0, UCDN_SCRIPT_HIRAGANA, UCDN_SCRIPT_HANGUL, UCDN_SCRIPT_HAN, UCDN_SCRIPT_BOPOMOFO};
    for (int code = 2; code <= 5; ++code) {
        char *name = g_threadFallbackNames[code];
        if (!g_fonts.fallback_name || !g_fonts.fallback_name(scripts[code], FZ_LANG_UNSET, name, sizeof(g_threadFallbackNames[code])))
            name[0] = 0;
    }
    g_threadFallbackReady = true;
}
