// The MuPDF layer; see mupdfcore.h. No function here holds a C++ object
// with a destructor across fz_try, and the callbacks that call back into
// the host (its streams, the font hooks) never let an exception out.
#include "docview/mupdf/mupdfcore.h"
#include "docview/mupdf/mupdfguard.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <mupdf/ucdn.h>
}

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <cmath>
#include <mutex>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// ---- The process-wide context, its locks, results and messages

fz_context *g_ctx = nullptr;
// Set when the process-wide context or its document handlers could not be made. It stays set, so
// later calls of mk_init answer false at once instead of trying again.
bool g_failed = false;
// Held through the whole of mk_init: when two threads start the layer at once, the second waits
// and then finds g_ctx already set.
std::mutex g_startLock;
// One mutex for each lock number MuPDF uses. They are global because the process-wide context and
// its clones share a store and fonts, and so have to shut each other out.
std::mutex g_locks[FZ_LOCK_MAX];
std::mutex g_messageLock;
// Messages joined by line feeds and closed by a zero byte. The fill level is taken with strlen, so
// a zero in the first byte means an empty list. g_messageLock guards it.
char g_messages[4096];
// The host's hooks, copied in by mk_set_font_hooks and all zero before that. A null member means
// the host does not offer that hook.
mk_font_hooks g_fonts;
// Written by failure and refuse, and by no successful call. It therefore says something only right
// after a call on the same thread that reported a failure.
thread_local int t_lastError = MK_OK;

// Pages kept loaded per document. A page returned by loadPage is borrowed from this cache and may
// be dropped by a later loadPage, so callers use it at once and do not store it.
const int kPageCache = 6;
const size_t kChunk = 32768;

// MuPDF names the lock by its index, from 0 to FZ_LOCK_MAX - 1. The user pointer goes unused since
// the mutexes are global. They are not recursive: locking the same index twice on one thread would
// hang.
void lockMuPdf(void *, int lock)
{
    g_locks[lock].lock();
}

void unlockMuPdf(void *, int lock)
{
    g_locks[lock].unlock();
}

// MuPDF needs real lock functions to clone a context. callContext and documentContext both clone
// g_ctx for work on other threads, so it has to be created with these.
const fz_locks_context kLocks = {nullptr, &lockMuPdf, &unlockMuPdf};

// MuPDF's memory: malloc, but no single block above mk_max_allocation. A
// damaged archive entry that claims gigabytes of inflated size gets an
// error instead of the memory (MuPDF allocates what the entry claims).
thread_local bool t_refusedAllocation = false;

// A null return makes MuPDF raise its memory error. The thread-local flag lets failure tell a
// refused size (MK_E_TOO_LARGE) from a true shortage (MK_E_MEMORY).
void *boundedMalloc(void *, size_t size)
{
    if (size > size_t(mk_max_allocation)) {
        t_refusedAllocation = true;
        return nullptr;
    }
    return malloc(size);
}

// A refusal leaves the old block untouched and still owned by the caller, as realloc itself does
// when it fails.
void *boundedRealloc(void *, void *old, size_t size)
{
    if (size > size_t(mk_max_allocation)) {
        t_refusedAllocation = true;
        return nullptr;
    }
    return realloc(old, size);
}

// Plain free, the partner of malloc above. handOver depends on this: it gives a MuPDF block to the
// caller, who releases it through mk_free.
void boundedFree(void *, void *block)
{
    free(block);
}

// Used for the process-wide context and for separate ones alike, so the size limit holds in both.
// Clones take it over from the context they are cloned from.
const fz_alloc_context kAlloc = {nullptr, &boundedMalloc, &boundedRealloc, &boundedFree};

// Copies with truncation and a closing zero. A null target or a size of 0 is a no-op, which lets
// callers pass no error buffer; a null text gives an empty string.
void copyText(char *to, size_t size, const char *from)
{
    if (!to || size == 0)
        return;
    snprintf(to, size, "%s", from ? from : "");
}

// Warnings and errors of the process-wide context: kept for the kit's error
// list (mk_take_messages) and logged.
void keepMessage(void *, const char *message)
{
    {
        std::lock_guard<std::mutex> hold(g_messageLock);
        size_t used = strlen(g_messages);
        // With 4096 bytes, the list is emptied once more than 3896 are used, so a message finds at
        // least 200 bytes including its line feed and closing zero. A longer one is cut by
        // snprintf.
        if (used > sizeof(g_messages) - 200) {
            g_messages[0] = 0;   // keep the newest only
            used = 0;
        }
        snprintf(g_messages + used, sizeof(g_messages) - used, "%s%s", used ? "\n" : "", message);
    }
    // Logged after the lock is released. A Qt message handler may call back into mk_take_messages,
    // which takes the same non-recursive mutex.
    qDebug("[MuPDF] %s", message);
}

// Those of any other context are only logged.
void logMessage(void *, const char *message)
{
    qDebug("[MuPDF] %s", message);
}

// The one place where a MuPDF error becomes ours: inside fz_catch, the
// code of the caught error, its message in err, a log line, and the
// calling thread's last error. what names the step that failed.
int failure(fz_context *ctx, const char *what, char *err = nullptr, size_t errlen = 0)
{
    int code = MK_E_FAILED;
    // MuPDF's kinds are folded into the kit's codes. Errors thrown here as FZ_ERROR_GENERIC, such
    // as a missing archive entry or a failed host read, therefore come out as MK_E_DAMAGED; a kind
    // not listed stays MK_E_FAILED.
    switch (fz_caught(ctx)) {
    case FZ_ERROR_MEMORY: code = t_refusedAllocation ? MK_E_TOO_LARGE : MK_E_MEMORY; break;
    case FZ_ERROR_SYNTAX:
    case FZ_ERROR_GENERIC:
    case FZ_ERROR_REPAIRED: code = MK_E_DAMAGED; break;
    default: break;
    }
    // Cleared once it has been used, or a later real shortage of memory on this thread would be
    // reported as too large.
    t_refusedAllocation = false;
    // The text belongs to the context and lasts until its next error, so it is copied out before
    // anything else runs in that context.
    const char *message = fz_caught_message(ctx);
    copyText(err, errlen, message);
    t_lastError = code;
    qWarning("[MuPDF] %s failed (%s): %s", what, mk_result_name(code), message ? message : "");
    return code;
}

// A failure of our own (not a MuPDF error): the same record.
int refuse(int code, const char *what, const char *message, char *err = nullptr, size_t errlen = 0)
{
    // Unlike failure this needs no context, so it also serves where none could be had. It returns
    // the code, which lets callers refuse and return in one statement.
    copyText(err, errlen, message);
    t_lastError = code;
    qWarning("[MuPDF] %s refused (%s): %s", what, mk_result_name(code), message);
    return code;
}

// Whether the caller runs on the thread that may use the process-wide
// context: the application's thread, or without an application the thread
// that started the layer.
std::thread::id g_home;

// Asked anew at each use, because the answer changes once an application object exists: before
// that the thread recorded by mk_init counts, afterwards the application's thread.
bool onHomeThread()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == g_home;
}

// A context for a call made without a document: the process-wide one on
// its thread, else a clone that the caller drops (*owned). Null when the
// layer has not started.
fz_context *callContext(bool *owned)
{
    *owned = false;
    // Unlike documentContext this does not start the layer. Callers tell the two reasons for a
    // null result apart by looking at g_ctx.
    if (!g_ctx)
        return nullptr;
    if (onHomeThread())
        return g_ctx;
    // A context carries its own error stack and may serve one thread at a time, so any other
    // thread gets a clone. The clone shares the store and fonts under kLocks.
    fz_context *clone = fz_clone_context(g_ctx);
    if (clone) {
        // Sent to the log so that work on other threads does not add to the message list kept for
        // the process-wide context.
        fz_set_error_callback(clone, logMessage, nullptr);
        fz_set_warning_callback(clone, logMessage, nullptr);
        *owned = true;
    }
    return clone;
}

// Takes the flag that callContext set. Dropping without that test would release the process-wide
// context itself.
void dropCallContext(fz_context *ctx, bool owned)
{
    if (owned)
        fz_drop_context(ctx);
}

// One slot of a document's page cache. A null page marks the slot as empty, whatever the other two
// members hold.
struct CachedPage
{
    // A plain page number, or for values of -2 and below a chapter and page packed as -2 -
    // (chapter * 65536 + page). For example -65541 gives 65539, which is chapter 1, page 3; -2 is
    // chapter 0, page 0.
    int number;
    fz_page *page;
    // The document's counter at the last use of this page. The smallest one marks the page to
    // replace.
    unsigned long stamp;
};

// The state behind a MuPDF stream over the host's bytes: a copy of the host's table and the chunk
// last read. streamDrop frees it together with the stream.
struct StreamState
{
    mk_source source;
    unsigned char buffer[kChunk];
};

// MuPDF calls this when its read window is used up. stm->pos is the offset just after the bytes in
// the buffer, so it is also where the next read starts. The window from rp to wp is refilled and
// the first byte handed back, as MuPDF's stream contract asks.
int streamNext(fz_context *ctx, fz_stream *stm, size_t max)
{
    StreamState *s = static_cast<StreamState *>(stm->state);
    // The size asked for is only what the caller needs at once (a single
    // byte while parsing): a whole chunk spares the host a read per byte.
    (void)max;
    // A host without a read function counts as a read error, the same as a negative result.
    int64_t got = s->source.read ? s->source.read(s->source.opaque, stm->pos, s->buffer, kChunk) : -1;
    if (got < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error at offset %lld", (long long)stm->pos);
    stm->rp = s->buffer;
    stm->wp = s->buffer + got;
    stm->pos += got;
    // End of data. rp and wp are equal by now, so the stream is left with an empty window.
    if (got == 0)
        return EOF;
    return *stm->rp++;
}

// Moves the read position, inside the buffered chunk when possible. With the first 32768 bytes
// read, pos is 32768 and the chunk starts at 0, so a seek to 100 just sets rp to the buffer plus
// 100 and costs no host read.
void streamSeek(fz_context *ctx, fz_stream *stm, int64_t offset, int whence)
{
    StreamState *s = static_cast<StreamState *>(stm->state);
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target = stm->pos + offset;
    else if (whence == SEEK_END)
        target = s->source.length + offset;
    // Targets outside the data are pulled to its ends instead of raising an error, so the host is
    // not asked for a negative offset or one past its length.
    if (target < 0)
        target = 0;
    if (target > s->source.length)
        target = s->source.length;
    // A place inside the chunk already read is served from it: the parser
    // seeks back and forth within a few bytes all the time.
    const int64_t start = stm->pos - (stm->wp - s->buffer);
    // The upper end is included: a target equal to pos leaves rp at wp, an empty window, and the
    // next read goes on from pos.
    if (stm->wp > s->buffer && target >= start && target <= stm->pos) {
        stm->rp = s->buffer + (target - start);
        (void)ctx;
        return;
    }
    // Elsewhere the window is emptied, which forces streamNext to read from the new position.
    stm->pos = target;
    stm->rp = stm->wp = s->buffer;
    (void)ctx;
}

// Called by MuPDF when the last reference to the stream goes, which may be long after the open
// call when a document or archive keeps the stream. The host's source has to stay readable until
// then.
void streamDrop(fz_context *ctx, void *state)
{
    StreamState *s = static_cast<StreamState *>(state);
    if (s->source.drop)
        s->source.drop(s->source.opaque);
    fz_free(ctx, s);
}

} // namespace

struct mk_doc
{
    // The context the document was opened in. Pages, links and text of this document are loaded
    // and dropped with it, so it has to outlive them.
    fz_context *ctx;
    // Whether mk_close drops the context. False for the process-wide context and for one that
    // belongs to an mk_context.
    bool ownsContext;
    fz_document *doc;
    fz_buffer *data;   // the bytes of a book opened from memory
    CachedPage cache[kPageCache];
    // Counts page uses. It is raised before it is stored, so a filled slot has a stamp of at least
    // 1 and an empty slot, taken as 0, wins the search for a place.
    unsigned long stamp;
};

namespace {

// Returns the page from the cache or loads it into the slot used longest ago. The reference stays
// with the cache, so callers must not drop the page. It throws through MuPDF when the page cannot
// be loaded.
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
        const unsigned long st = d->cache[i].page ? d->cache[i].stamp : 0;
        // The strict comparison picks the first of several empty slots. Once all are filled, the
        // one with the smallest stamp is replaced.
        if (st < oldest) {
            oldest = st;
            slot = i;
        }
    }
    // A page named by its chapter (mk_chapter_page).
    fz_page *page = number <= -2 ? fz_load_chapter_page(d->ctx, d->doc, (-2 - number) / 65536, (-2 - number) % 65536)
                                 : fz_load_page(d->ctx, d->doc, number);
    // The old page goes only after the new one has loaded. If loading throws, the slot still holds
    // a valid page with its own number.
    if (d->cache[slot].page)
        fz_drop_page(d->ctx, d->cache[slot].page);
    d->cache[slot].page = page;
    d->cache[slot].number = number;
    d->cache[slot].stamp = ++d->stamp;
    return page;
}

} // namespace

// ---- The device font (mk_font_hooks)
//
// MuPDF asks these hooks for the fonts a document does not carry: a CID font
// without a font program, and the fallback for characters of Chinese,
// Japanese or Korean text that the text's own font lacks. They answer a MuPDF
// font over the device font's file (or, when that file cannot be had, over
// MuPDF's own font for the collection) whose name marks it as the device
// font: MuPDF lays text out in it, and the drawing device below draws its
// glyphs through the host's font. The host is asked on the GUI thread only;
// elsewhere MuPDF's own fonts serve.

namespace {

// Filled at most once and kept from then on. Fonts made from it hold references of their own, also
// on threads that lay out chapters.
fz_buffer *g_deviceFontFile = nullptr;
int g_deviceFontIndex = 0;
bool g_deviceFontTried = false;

// The device font's file, read once (on the GUI thread: the host tells it).
void readDeviceFontFile(fz_context *ctx)
{
    if (!g_deviceFontTried) {
        // Set before the attempt, so a missing or unreadable file is not looked for again with
        // each font. A failed read leaves the buffer null and newDeviceFont turns to MuPDF's own
        // data.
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
// Set last by mk_prepare_threaded_layout. A thread that reads true also sees the finished names
// and the font file, which are not written again after that.
std::atomic<bool> g_threadFallbackReady {false};

// Inside MuPDF's own fz_try: may throw through MuPDF.
fz_font *newDeviceFont(fz_context *ctx, const char *name, int ordering)
{
    // Other threads take the buffer as it stands. They get here once g_threadFallbackReady is set,
    // and the file has been read by then.
    if (onHomeThread())
        readDeviceFontFile(ctx);
    fz_font *font = nullptr;
    // fz_try works by long jumps. A local changed inside it and read after a throw has to go
    // through fz_var, or the compiler may leave it with a stale value; the same holds for the
    // other fz_var lines.
    fz_var(font);
    if (g_deviceFontFile) {
        // The error is swallowed here, so a font file MuPDF cannot use leads to the built-in font
        // below instead of a failed page.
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
        // The built-in font data is part of the program, so the font can point at it without a
        // copy or an owner. The font still carries the device font's name, by which the drawing
        // device recognises it.
        font = fz_new_font_from_memory(ctx, name, data, len, index, 0);
    }
    return font;
}

// Answers for CID fonts without a font program. A null result sends MuPDF on to its own font,
// which is what happens off the home thread, without the hook, or when the host declines.
fz_font *cjkFontHook(fz_context *ctx, const char *, int ordering, int serif)
{
    char name[32];
    if (!g_fonts.cid_name || !onHomeThread() || !g_fonts.cid_name(ordering, serif, name, sizeof(name)))
        return nullptr;
    return newDeviceFont(ctx, name, ordering);
}

// Answers for characters the text's own font lacks. On the home thread the host is asked;
// elsewhere the name comes from the table filled beforehand, so no host code runs there.
fz_font *fallbackFontHook(fz_context *ctx, int script, int language, int, int, int)
{
    char name[32];
    if (!onHomeThread()) {
        const int code = mk_cjk_script_code(script, language);
        // Entries 0 and 1 of the table are unused, so a script that is no CJK script (code 0) gets
        // no device font. An empty name means the host had none for that script.
        if (!g_threadFallbackReady || code < 2 || code > 5 || !g_threadFallbackNames[code][0])
            return nullptr;
        // The ordering matters just when the device font's file is not available: it picks which
        // built-in font lends its metrics.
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
    // Has to stay the first member. MuPDF hands the callbacks a pointer to it, and they cast that
    // pointer back to the whole FontDevice.
    fz_device super;
    // Borrowed. It must outlive this device, so renderInto drops the font device first and the
    // draw device after it.
    fz_device *target;
    int reflowable;
    int fonts;   // the device font's glyphs are drawn (GUI thread only)
};

fz_device *targetOf(fz_device *dev)
{
    return reinterpret_cast<FontDevice *>(dev)->target;
}

// Takes in the six code points from U+2018 to U+201D, the curly single and double quotation marks
// with their low and reversed forms.
bool isQuote(int c)
{
    return c >= 0x2018 && c <= 0x201D;
}

// Draws one glyph bitmap of the device font at the pen position of trm.
void drawDeviceGlyph(fz_context *ctx, fz_device *target, const char *fontName, int wmode, fz_matrix trm, int ucs,
                     float slot, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp)
{
    // The host gets the linear part of the matrix alone; the position in trm.e and trm.f is
    // applied below.
    const float m[4] = {trm.a, trm.b, trm.c, trm.d};
    mk_glyph *g = g_fonts.glyph ? g_fonts.glyph(fontName, wmode, ucs, m) : nullptr;
    // Taken as a shortage of memory and thrown, which ends the drawing of the page. A glyph with
    // nothing to show, such as a space, has to come back with a width or height of 0 instead.
    if (!g)
        fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for a device font glyph");
    if (g->width <= 0 || g->height <= 0) {
        // The glyph block is owned here from the hook's return on and is released with free, so
        // the host has to allocate it with malloc.
        free(g);
        return;
    }
    fz_pixmap *pix = nullptr;
    fz_image *image = nullptr;
    fz_var(pix);
    fz_var(image);
    fz_try(ctx) {
        // No colour space and an alpha channel: one byte of coverage per pixel, the form MuPDF
        // takes as an image mask to be filled with the text colour.
        pix = fz_new_pixmap(ctx, nullptr, g->width, g->height, nullptr, 1);
        // Copied row by row, since the host's rows are packed at the glyph's width while the
        // pixmap has a stride of its own.
        for (int row = 0; row < g->height; ++row)
            memcpy(pix->samples + row * pix->stride, g->data + row * g->width, size_t(g->width));
        image = fz_new_image_from_pixmap(ctx, pix, nullptr);
        // The provider's frame: x along the line, y down from the baseline,
        // in pixels of the size it drew at; trm gives the line's direction.
        const float size = fmaxf(fmaxf(fabsf(trm.a), fabsf(trm.b)), fmaxf(fabsf(trm.c), fabsf(trm.d)));
        // A matrix of all zeros has size 0; 1 stands in for it so that nothing is divided by zero.
        const float s = size > 0 ? size : 1;
        // Brings bitmap pixels to device pixels. For trm (12, 0, 0, -12) and a glyph drawn at 12
        // pixels, k is (12 / 12) / 12 and o becomes (1, 0, 0, 1), one to one. Drawn at 24 pixels,
        // k is 1/24 and the bitmap shrinks by half.
        const float k = (size > 0 ? size / float(g->pixelSize) : 1) / s;
        fz_matrix o = fz_make_matrix(trm.a * k, trm.b * k, -trm.c * k, -trm.d * k, trm.e, trm.f);
        // True for text running along either axis, in which one pair of entries is almost zero.
        // Slanted text keeps its exact position, because rounding would not line it up with the
        // pixel grid anyway.
        const bool straight = (fabsf(o.b) < 1e-4f && fabsf(o.c) < 1e-4f) || (fabsf(o.a) < 1e-4f && fabsf(o.d) < 1e-4f);
        if (straight) {
            // Whole pixels, so the bitmap lands on the pixel grid as drawn.
            o.e = floorf(o.e + 0.5f);
            o.f = floorf(o.f + 0.5f);
        }
        // The glyph's own left offset, unless a slot is given. A negative slot means that the
        // glyph keeps its natural place.
        float x = float(g->x);
        if (slot >= 0) {
            // A glyph drawn in the place of another font's: centred in its slot.
            x = floorf((slot * float(g->pixelSize) - float(g->width)) / 2 + 0.5f);
        }
        // Stretches the unit square, in which MuPDF places images, to the bitmap's size and
        // offset. The concatenation with o then takes it to the page. For a slot of 1 em at 24
        // pixels and a glyph 10 wide, x is (24 - 10) / 2 = 7.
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

// Looks before any work is done: text without a device font or a quotation mark to replace goes on
// as it came, with no new text object built. Quotation marks count only in vertical text.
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
    // Without host glyphs, which is the case for any context but the process-wide one, the text
    // passes through whole and MuPDF's glyphs are drawn.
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
    // An empty name switches the replacement of quotation marks off for this text; they then go
    // through with the other glyphs.
    if (vertical && !g_fonts.fallback_name(UCDN_SCRIPT_HAN, FZ_LANG_UNSET, quoteFont, sizeof(quoteFont)))
        quoteFont[0] = 0;
    fz_text *rest = nullptr;
    fz_var(rest);
    fz_try(ctx) {
        // Collects the glyphs MuPDF draws itself. They are filled in one go after the loop, so
        // within a text object the host's glyphs are drawn first.
        rest = fz_new_text(ctx);
        for (const fz_text_span *span = text->head; span; span = span->next) {
            const char *name = fz_font_name(ctx, span->font);
            fz_var(name);
            const bool device = isDeviceFont(name);
            for (int i = 0; i < span->len; ++i) {
                const fz_text_item &item = span->items[i];
                fz_matrix trm = span->trm;
                // A span's matrix holds size and direction; each item brings its own position,
                // which has to be put in before the matrix is used.
                trm.e = item.x;
                trm.f = item.y;
                // Items without a character or a glyph (values below 0) occur where several
                // characters share a glyph or the reverse. They draw nothing by themselves and go
                // to the rest, as does an item with character 0.
                if (device && item.ucs > 0 && item.gid >= 0) {
                    drawDeviceGlyph(ctx, target, name, span->wmode, fz_concat(trm, ctm), item.ucs, -1, cs, color, alpha, cp);
                } else if (!device && vertical && quoteFont[0] && isQuote(item.ucs) && item.gid >= 0) {
                    // The advance of the replaced glyph in its own font, in parts of the em. The
                    // device glyph is centred in that width, so the text around it does not move.
                    const float slot = fz_advance_glyph(ctx, span->font, item.gid, span->wmode);
                    drawDeviceGlyph(ctx, target, quoteFont, 0, fz_concat(trm, ctm), item.ucs, slot, cs, color, alpha, cp);
                } else {
                    fz_show_glyph(ctx, rest, span->font, trm, item.gid, item.ucs, span->wmode, span->bidi_level,
                                  fz_bidi_direction(span->markup_dir), fz_text_language(span->language));
                }
            }
        }
        // When the host drew the whole text nothing is left, and the draw device is not called.
        if (rest->head)
            fz_fill_text(ctx, target, rest, ctm, cs, color, alpha, cp);
    }
    fz_always(ctx)
        fz_drop_text(ctx, rest);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

// Closing the front device closes the draw device behind it, so renderInto makes a single close
// call for both.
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
// Only filled text is drawn from the host's glyphs. Stroked, clipped and ignored text goes on
// unchanged and uses the MuPDF font behind the device font's name.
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
    // Goes from the picture to its mask and on to that one's mask. Four levels at most are looked
    // at, which ends the walk however the masks are linked.
    for (int level = 0; image && level < 4; ++level, image = image->mask) {
        mkguard::PictureHeader claimed;
        claimed.width = image->w;
        claimed.height = image->h;
        if (mkguard::pictureTooLarge(claimed, mk_max_picture_pixels, mk_max_allocation))
            return true;
        // Null for a picture that does not hold compressed bytes; its own numbers are then all
        // there is to go by. The dictionary and the compressed header may disagree, so each is
        // tested on its own.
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
    // The corners are transformed here, so the path is in device space and gets drawn with the
    // identity matrix. A picture of 200 by 100 at the origin gives (0,0), (200,0), (200,100) and
    // (0,100), and a turned one stays turned.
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
    // Dropped on an error alone; on success the path belongs to the caller.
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
        // The frame is a hundredth of the shorter side, but at least one pixel: a box of 400 by
        // 300 gets a line of 3, one of 80 by 50 gets 1 instead of 0.5.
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
    // Decided before MuPDF sees the picture, since the draw device would decode it and allocate
    // for the size it claims. The page goes on with the mark in its place.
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
    // A clip has to be pushed even when the mask is not decoded: the page's later pop_clip would
    // otherwise remove a clip that belongs to something else.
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
// The result must be passed back: MuPDF uses it to tell whether the tile is already cached and its
// contents can be skipped.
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
fz_device *newFontDevice(fz_context *ctx, fz_device *target, int reflowable, int fonts)
{
    // Allocated by MuPDF with the callbacks zeroed. MuPDF skips an operation whose callback is
    // null, so an operation missing from the list below would vanish from the page instead of
    // reaching target.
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


// ---- Results, kinds and bounds

int mk_last_error()
{
    // Reports the calling thread's last failure. Ask it on the thread that made the failed call,
    // before other calls into the kit.
    return t_lastError;
}

const char *mk_result_name(int result)
{
    switch (result) {
    case MK_OK: return "OK";
    case MK_E_TOO_LARGE: return "E_MUPDF_TOO_LARGE";
    case MK_E_DAMAGED: return "E_MUPDF_DAMAGED";
    case MK_E_MEMORY: return "E_MUPDF_MEMORY";
    case MK_E_NOT_STARTED: return "E_MUPDF_NOT_STARTED";
    case MK_E_TOO_DEEP: return "E_MUPDF_TOO_DEEP";
    default: return "E_MUPDF_FAILED";
    }
}

namespace {

// Compares from the end without regard to case: for "a.HTML" and ".html" the loop starts at index
// 1. A null text counts as empty. The cast to unsigned char is needed because tolower is undefined
// for negative values.
bool endsWithNoCase(const char *text, const char *suffix)
{
    const size_t n = text ? strlen(text) : 0, m = strlen(suffix);
    if (n < m)
        return false;
    for (size_t i = 0; i < m; ++i) {
        if (tolower((unsigned char)text[n - m + i]) != tolower((unsigned char)suffix[i]))
            return false;
    }
    return true;
}

} // namespace

// Takes a MIME type, compared exactly, or a file name, compared by its ending in any case.
// ".xhtml" needs an entry of its own, as a name ending so does not end with ".html", dot included.
bool mk_is_markup_type(const char *magic)
{
    if (!magic)
        return false;
    return !strcmp(magic, "application/xhtml+xml") || !strcmp(magic, "image/svg+xml") || endsWithNoCase(magic, ".xhtml")
        || endsWithNoCase(magic, ".html") || endsWithNoCase(magic, ".htm") || endsWithNoCase(magic, ".svg");
}

// Plain "text/xml" is taken for FB2 as well, so such a document falls under the FB2 size bound and
// the depth check.
bool mk_is_fb2_type(const char *magic)
{
    if (!magic)
        return false;
    return !strcmp(magic, "application/x-fictionbook") || !strcmp(magic, "application/x-fictionbook+xml")
        || !strcmp(magic, "text/xml") || endsWithNoCase(magic, ".fb2");
}

// The largest size in bytes for documents that are laid out whole, or -1 for no bound. The same
// answer decides whether tooDeep looks at the data and whether mk_open_file reads the file whole,
// so a type added here gets all three.
int64_t mk_document_bound(const char *magic)
{
    if (mk_is_markup_type(magic))
        return mk_max_markup_document;
    if (mk_is_fb2_type(magic))
        return mk_max_fb2_book;
    return -1;
}

// Gives 2 for Japanese, 3 for Korean, 4 for simplified and 5 for traditional Chinese, and 0 for
// anything else. These codes also index g_threadFallbackNames.
int mk_cjk_script_code(int script, int language)
{
    // A script that belongs to one language decides first: kana in text marked as Chinese still
    // gives 2.
    switch (script) {
    case UCDN_SCRIPT_HIRAGANA:
    case UCDN_SCRIPT_KATAKANA: return 2;
    case UCDN_SCRIPT_HANGUL: return 3;
    case UCDN_SCRIPT_BOPOMOFO: return 5;
    default: break;
    }
    // Then the language decides, for any other script. Han with Japanese gives 2 and with
    // traditional Chinese 5; Han without one of these languages falls through to 4.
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

// Turns the kit's own names into MuPDF's numbers, so callers need no MuPDF headers. Values outside
// the enumeration end in the unknown script after the switch.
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

// The table is copied, so the caller's may go away; the functions in it must stay valid. Set it
// before the first font is asked for, as readDeviceFontFile keeps the outcome of its single
// attempt.
void mk_set_font_hooks(const mk_font_hooks *hooks)
{
    if (hooks)
        g_fonts = *hooks;
    else
        memset(&g_fonts, 0, sizeof(g_fonts));
}

// ---- Contexts

bool mk_init()
{
    // Makes the process-wide context once. Call it first on the application's thread: without an
    // application object, the calling thread becomes the one that may use the context directly.
    std::lock_guard<std::mutex> hold(g_startLock);
    if (g_ctx)
        return true;
    if (g_failed)
        return false;
    fz_context *ctx = fz_new_context(&kAlloc, &kLocks, mk_store_size);
    if (!ctx) {
        g_failed = true;
        return false;
    }
    // These two keep messages for the kit's list. Clones and separate contexts are switched to
    // logMessage where they are made.
    fz_set_error_callback(ctx, keepMessage, nullptr);
    fz_set_warning_callback(ctx, keepMessage, nullptr);
    // Clones share the font hooks set here, so both hooks may be called on any thread and test for
    // the home thread themselves. The null is the place for fonts looked up by name, which MuPDF
    // then serves itself.
    fz_install_load_system_font_funcs(ctx, nullptr, cjkFontHook, fallbackFontHook);
    int ok = 1;
    fz_try(ctx)
        fz_register_document_handlers(ctx);
    fz_catch(ctx)
        ok = 0;
    // Without its document handlers the context could open nothing, so it is dropped and the start
    // counts as failed for good.
    if (!ok) {
        fz_drop_context(ctx);
        g_failed = true;
        return false;
    }
    g_home = std::this_thread::get_id();
    // Published last, when the handlers are registered and the home thread is known, because the
    // rest of the code takes a non-null g_ctx as a layer ready for use.
    g_ctx = ctx;
    return true;
}

void mk_take_messages(char *buffer, size_t size)
{
    std::lock_guard<std::mutex> hold(g_messageLock);
    // What does not fit into the buffer is lost, since the whole list is cleared next. A buffer as
    // large as the list takes all of it.
    copyText(buffer, size, g_messages);
    g_messages[0] = 0;
}

namespace {

// A context of the kind asked for a new document; null when MuPDF cannot
// give one (*owned: the document drops it). The process-wide context off
// its thread is a clone.
fz_context *documentContext(int kind, bool *owned)
{
    *owned = false;
    // Starts the layer if need be. mk_open and mk_open_memory, in contrast, refuse when it has not
    // been started.
    if (!mk_init())
        return nullptr;
    // A separate context has no lock functions, so it cannot be cloned and must be used by one
    // thread at a time. The font hooks are not installed in it either.
    if (kind == MK_CONTEXT_SEPARATE) {
        // Its own store, fonts and style sheet: MuPDF's own fonts serve it.
        fz_context *ctx = fz_new_context(&kAlloc, nullptr, mk_store_size);
        if (!ctx)
            return nullptr;
        fz_set_error_callback(ctx, logMessage, nullptr);
        fz_set_warning_callback(ctx, logMessage, nullptr);
        int ok = 1;
        fz_try(ctx)
            fz_register_document_handlers(ctx);
        fz_catch(ctx)
            ok = 0;
        if (!ok) {
            fz_drop_context(ctx);
            return nullptr;
        }
        *owned = true;
        return ctx;
    }
    // Only here is the shared context itself given out. Any other kind, or a call from another
    // thread, ends in a clone that the new document or mk_context drops.
    if (kind == MK_CONTEXT_PROCESS && onHomeThread())
        return g_ctx;
    fz_context *clone = fz_clone_context(g_ctx);
    if (!clone)
        return nullptr;
    fz_set_error_callback(clone, logMessage, nullptr);
    fz_set_warning_callback(clone, logMessage, nullptr);
    *owned = true;
    return clone;
}

// Zeroed memory gives an empty page cache. The record takes over doc, data and an owned context on
// success only; after a null result they are still the caller's to drop.
mk_doc *newDoc(fz_context *ctx, bool owned, fz_document *doc, fz_buffer *data)
{
    mk_doc *d = static_cast<mk_doc *>(calloc(1, sizeof(mk_doc)));
    if (!d)
        return nullptr;
    d->ctx = ctx;
    d->ownsContext = owned;
    d->doc = doc;
    d->data = data;
    return d;
}

// A MuPDF stream over the host's bytes. Inside fz_try only; *state holds
// the state while no stream owns it yet (the caller frees it and drops the
// source when the call throws before that).
fz_stream *newHostStream(fz_context *ctx, mk_source *source, StreamState **state)
{
    *state = static_cast<StreamState *>(fz_malloc(ctx, sizeof(StreamState)));
    (*state)->source = *source;
    fz_stream *stm = fz_new_stream(ctx, *state, streamNext, streamDrop);
    *state = nullptr;   // the stream owns it now
    // Without a seek function MuPDF could read forwards only, while a ZIP archive and a PDF both
    // have their directory near the end.
    stm->seek = streamSeek;
    return stm;
}

void dropSource(mk_source *source)
{
    if (source->drop)
        source->drop(source->opaque);
}

void dropUnusedState(fz_context *ctx, StreamState *state)
{
    if (!state)
        return;
    dropSource(&state->source);
    fz_free(ctx, state);
}

// What MuPDF makes of a stream: a document or an archive. Inside fz_try
// only. drop releases what open made.
struct StreamOpener
{
    // May throw or return null; openStream turns both into a recorded failure.
    void *(*open)(fz_context *ctx, fz_stream *stm, const char *magic);
    void (*drop)(fz_context *ctx, void *made);
    const char *what;      // the step, for the log
    const char *nothing;   // the message when open makes nothing
};

void *openDocumentStream(fz_context *ctx, fz_stream *stm, const char *magic)
{
    // The magic, a MIME type or a file name, helps MuPDF choose the handler for the stream.
    return fz_open_document_with_stream(ctx, magic, stm);
}

void dropDocument(fz_context *ctx, void *made)
{
    fz_drop_document(ctx, static_cast<fz_document *>(made));
}

void *openZipStream(fz_context *ctx, fz_stream *stm, const char *)
{
    return fz_open_zip_archive_with_stream(ctx, stm);
}

void dropArchive(fz_context *ctx, void *made)
{
    fz_drop_archive(ctx, static_cast<fz_archive *>(made));
}

const StreamOpener openDocument = {&openDocumentStream, &dropDocument, "open", "no document"};
const StreamOpener openZip = {&openZipStream, &dropArchive, "open archive", "no archive"};

// Opens what the opener makes of a stream: over the host's bytes (source)
// or over data. Null on failure (the message in err; the source is
// dropped then).
void *openStream(fz_context *ctx, mk_source *source, fz_buffer *data, const char *magic, const StreamOpener *opener,
                 char *err, size_t errlen)
{
    fz_stream *stm = nullptr;
    void *made = nullptr;
    StreamState *state = nullptr;
    int failed = 0;
    fz_var(failed);
    fz_var(stm);
    fz_var(made);
    fz_var(state);
    fz_try(ctx) {
        // Exactly one of source and data is used: a source wins, and data is read when there is
        // none.
        stm = source ? newHostStream(ctx, source, &state) : fz_open_buffer(ctx, data);
        made = opener->open(ctx, stm, magic);
    }
    // Dropped on success as well. The document or archive holds its own reference and keeps the
    // stream alive for as long as it reads from it.
    fz_always(ctx)
        fz_drop_stream(ctx, stm);
    fz_catch(ctx) {
        failure(ctx, opener->what, err, errlen);
        failed = 1;
    }
    dropUnusedState(ctx, state);   // the stream was never made
    // Two ways to fail: a caught error has been recorded by failure already, while an opener that
    // quietly made nothing is refused here as damaged.
    if (failed || !made) {
        if (made)
            opener->drop(ctx, made);
        if (!failed)
            refuse(MK_E_DAMAGED, opener->what, opener->nothing, err, errlen);
        return nullptr;
    }
    return made;
}

// A copy of data in a MuPDF buffer; null when memory is short.
fz_buffer *copiedBuffer(fz_context *ctx, const unsigned char *data, size_t length)
{
    fz_buffer *buf = nullptr;
    fz_var(buf);
    fz_try(ctx)
        buf = fz_new_buffer_from_copied_data(ctx, data, length);
    fz_catch(ctx) {
        failure(ctx, "copy");
        buf = nullptr;
    }
    return buf;
}

// A document over data (which it keeps) in ctx; null on failure.
mk_doc *openBuffer(fz_context *ctx, bool owned, const char *magic, fz_buffer *data, char *err, size_t errlen)
{
    // Takes over data and, when owned, the context, whatever the outcome. The document's record
    // keeps both, or they are dropped here before null is returned.
    fz_document *doc = static_cast<fz_document *>(openStream(ctx, nullptr, data, magic, &openDocument, err, errlen));
    mk_doc *d = doc ? newDoc(ctx, owned, doc, data) : nullptr;
    if (!d) {
        // The document opened but its record could not be allocated. It has to go before its data
        // and its context. When opening itself failed, the reason is recorded already.
        if (doc) {
            fz_drop_document(ctx, doc);
            refuse(MK_E_MEMORY, "open", "out of memory", err, errlen);
        }
        fz_drop_buffer(ctx, data);
        if (owned)
            fz_drop_context(ctx);
    }
    return d;
}

bool overBound(const char *magic, int64_t length, char *err, size_t errlen)
{
    // A length equal to the bound still passes, and a type without a bound passes at any length.
    const int64_t bound = mk_document_bound(magic);
    if (bound < 0 || length <= bound)
        return false;
    char message[128];
    snprintf(message, sizeof(message), "%lld bytes, more than %lld", (long long)length, (long long)bound);
    refuse(MK_E_TOO_LARGE, "open", message, err, errlen);
    return true;
}

// Whether a document laid out whole from markup (an XHTML, SVG or FB2
// document) nests deeper than MuPDF's recursion can take; refused then.
bool tooDeep(const char *magic, const unsigned char *data, size_t length, char *err, size_t errlen)
{
    // Types without a bound are not laid out whole from markup, so they are not scanned.
    if (mk_document_bound(magic) < 0 || !data)
        return false;
    // A depth equal to the limit is accepted. The limit is handed to the scan as well as being
    // compared with its result.
    if (mkguard::markupDepth(reinterpret_cast<const char *>(data), length, mk_max_markup_depth)
        <= mk_max_markup_depth)
        return false;
    char message[128];
    snprintf(message, sizeof(message), "elements nested more than %d deep", mk_max_markup_depth);
    refuse(MK_E_TOO_DEEP, "open", message, err, errlen);
    return true;
}

} // namespace

// ---- Documents

namespace {

bool isXpsType(const char *magic)
{
    return magic
        && (!strcmp(magic, "application/vnd.ms-xpsdocument") || !strcmp(magic, "application/oxps")
            || endsWithNoCase(magic, ".xps") || endsWithNoCase(magic, ".oxps"));
}

// Whether a page or resource of an XPS package has path data MuPDF would
// read without end (see mupdfguard.h). The archive is closed again; what it
// cannot read is left to MuPDF.
bool xpsLoops(mk_archive *a)
{
    // A package that could not be opened counts as harmless here, so the real open that follows
    // reports its error.
    if (!a)
        return false;
    bool loops = false;
    const int count = mk_archive_count(a);
    char name[4096];
    for (int i = 0; i < count && !loops; ++i) {
        // Pictures, fonts and other known binary endings are skipped; everything else may be a
        // page or a resource with path data.
        if (!mk_archive_name(a, i, name, sizeof(name)) || !mk_is_markup_entry(name))
            continue;
        unsigned char *bytes = nullptr;
        // Kept in memory up to the markup limit. A larger entry comes back as limit + 1 and a
        // failed one as -1; neither is judged.
        const int64_t n = mk_archive_read(a, name, mk_max_markup_entry, true, &bytes);
        // fromRawData does not copy, so bytes must live until the check has returned and is freed
        // only after it.
        if (bytes && n > 0 && n <= mk_max_markup_entry)
            loops = mkguard::xpsPartLoops(QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), int(n)));
        free(bytes);
    }
    mk_close_archive(a);
    return loops;
}

// The host's bytes read whole (a markup document, within its bound);
// null when they cannot be.
QByteArray readWhole(mk_source *source)
{
    // The test comes before the cast to int, so the size fits a QByteArray.
    if (source->length < 0 || source->length > mk_max_markup_document)
        return QByteArray();
    QByteArray all(int(source->length), '\0');
    int64_t done = 0;
    // The host may give fewer bytes than asked, so reading goes on from where it stopped. No
    // progress before the end counts as a failure, or the loop would not finish.
    while (done < source->length) {
        const int64_t n = source->read(source->opaque, done, reinterpret_cast<unsigned char *>(all.data()) + done,
                                       size_t(source->length - done));
        if (n <= 0)
            return QByteArray();
        done += n;
    }
    return all;
}

} // namespace

// Takes over the source. The early refusals call its drop function themselves; after a successful
// open the stream calls it when the document lets go, so the source must stay readable until
// mk_close. The checks for deep nesting and for unreadable XPS paths run before MuPDF's parser
// gets the bytes.
mk_doc *mk_open(const char *magic, mk_source *source, char *err, size_t errlen)
{
    if (!g_ctx) {
        refuse(MK_E_NOT_STARTED, "open", "kit not started", err, errlen);
        dropSource(source);
        return nullptr;
    }
    // Judged by the length the host states, before a byte is read.
    if (overBound(magic, source->length, err, errlen)) {
        dropSource(source);
        return nullptr;
    }
    if (mk_is_markup_type(magic)) {
        // Small by its bound: looked at whole, and opened mended from
        // memory when MuPDF would crash on it.
        const QByteArray all = readWhole(source);
        if (tooDeep(magic, reinterpret_cast<const unsigned char *>(all.constData()), size_t(all.size()), err,
                    errlen)) {
            dropSource(source);
            return nullptr;
        }
        if (mkguard::hasEmptyEndTagBeforeTag(all.constData(), size_t(all.size()))) {
            dropSource(source);
            const QByteArray mended = mkguard::mendEmptyEndTags(all);
            // The source is finished with by now, since the mended text replaces it. The text is
            // copied into a MuPDF buffer on the way, so the local array may go when this returns.
            return mk_open_memory(magic, reinterpret_cast<const unsigned char *>(mended.constData()),
                                  size_t(mended.size()), err, errlen);
        }
    } else if (isXpsType(magic)) {
        // The package looked at over the same bytes; the source stays the
        // caller's (no drop).
        mk_source look = *source;
        // With no drop function in the copy, closing the archive leaves the host's bytes open for
        // the real open below.
        look.drop = nullptr;
        if (xpsLoops(mk_open_zip(&look, nullptr, 0))) {
            refuse(MK_E_DAMAGED, "open", "XPS path data that cannot be read", err, errlen);
            dropSource(source);
            return nullptr;
        }
    }
    bool owned = false;
    fz_context *ctx = documentContext(MK_CONTEXT_PROCESS, &owned);
    if (!ctx) {
        refuse(MK_E_MEMORY, "open", "no context", err, errlen);
        dropSource(source);
        return nullptr;
    }
    // Reads the host's bytes in parts as it parses; they are not copied as a whole.
    fz_document *doc = static_cast<fz_document *>(openStream(ctx, source, nullptr, magic, &openDocument, err, errlen));
    mk_doc *d = doc ? newDoc(ctx, owned, doc, nullptr) : nullptr;
    // openStream has recorded its own failure, so a second one is recorded only when the document
    // exists but its record does not. Dropping the document also drops its stream and through it
    // the source.
    if (!d) {
        if (doc) {
            fz_drop_document(ctx, doc);
            refuse(MK_E_MEMORY, "open", "out of memory", err, errlen);
        }
        if (owned)
            fz_drop_context(ctx);
    }
    return d;
}

mk_doc *mk_open_memory(const char *magic, const unsigned char *data, size_t length, char *err, size_t errlen)
{
    if (!g_ctx) {
        refuse(MK_E_NOT_STARTED, "open", "kit not started", err, errlen);
        return nullptr;
    }
    // Opened in the process-wide context, or a clone of it, without a style sheet. The data is
    // copied and may be freed once this returns.
    return mk_open_book(magic, data, length, nullptr, MK_CONTEXT_PROCESS, err, errlen);
}

namespace {

// A book over a copy of data in ctx (dropped on failure when owned). A
// separate context takes the user style sheet css (null: none).
mk_doc *openBook(fz_context *ctx, bool owned, bool separate, const char *magic, const unsigned char *data,
                 size_t length, const char *css, char *err, size_t errlen)
{
    int ok = 1;
    // Set before the document is opened. A null css also clears the sheet that an earlier book
    // left in the same mk_context. For the other kinds of context css is ignored.
    if (separate) {
        // The style sheet belongs to the context: only a separate one has
        // its own (clones share the process-wide one's).
        fz_try(ctx)
            fz_set_user_css(ctx, css);
        fz_catch(ctx) {
            failure(ctx, "style sheet", err, errlen);
            ok = 0;
        }
    }
    fz_buffer *buf = ok ? copiedBuffer(ctx, data, length) : nullptr;
    if (!buf) {
        if (ok)
            refuse(MK_E_MEMORY, "open", "out of memory", err, errlen);
        if (owned)
            fz_drop_context(ctx);
        return nullptr;
    }
    // From here on openBuffer owns the copy and an owned context, so nothing is left to release in
    // this function.
    return openBuffer(ctx, owned, magic, buf, err, errlen);
}

} // namespace

// A context that several books can be opened in one after another. Documents opened in it point to
// ctx without holding a reference, so close them before mk_drop_context.
struct mk_context
{
    fz_context *ctx;
    bool owned;
    // Whether the context has a style sheet of its own, which openBook may then change for each
    // book.
    bool separate;
};

mk_context *mk_new_context(int contextKind)
{
    bool owned = false;
    fz_context *ctx = documentContext(contextKind, &owned);
    if (!ctx) {
        // documentContext tries to start the layer, so a g_ctx that is still null means the start
        // failed; otherwise the clone or the separate context could not be made.
        refuse(g_ctx ? MK_E_MEMORY : MK_E_NOT_STARTED, "context", "no context");
        return nullptr;
    }
    mk_context *c = static_cast<mk_context *>(calloc(1, sizeof(mk_context)));
    if (!c) {
        if (owned)
            fz_drop_context(ctx);
        return nullptr;
    }
    c->ctx = ctx;
    c->owned = owned;
    c->separate = contextKind == MK_CONTEXT_SEPARATE;
    return c;
}

void mk_drop_context(mk_context *c)
{
    if (!c)
        return;
    if (c->owned)
        fz_drop_context(c->ctx);
    free(c);
}

mk_doc *mk_open_book(const char *magic, const unsigned char *data, size_t length, const char *css, int contextKind,
                     char *err, size_t errlen)
{
    // Size first and nesting second, both before a context is made, so a refusal leaves nothing to
    // release.
    if (overBound(magic, int64_t(length), err, errlen) || tooDeep(magic, data, length, err, errlen))
        return nullptr;
    QByteArray mended;
    if (mk_is_markup_type(magic) && mkguard::hasEmptyEndTagBeforeTag(reinterpret_cast<const char *>(data), length)) {
        mended = mkguard::mendEmptyEndTags(QByteArray(reinterpret_cast<const char *>(data), int(length)));
        // Points into mended, which therefore has to live to the end of the function; openBook
        // copies the bytes before it returns.
        data = reinterpret_cast<const unsigned char *>(mended.constData());
        length = size_t(mended.size());
    } else if (isXpsType(magic) && xpsLoops(mk_open_zip_memory(data, length, nullptr, 0))) {
        refuse(MK_E_DAMAGED, "open", "XPS path data that cannot be read", err, errlen);
        return nullptr;
    }
    bool owned = false;
    fz_context *ctx = documentContext(contextKind, &owned);
    if (!ctx) {
        refuse(g_ctx ? MK_E_MEMORY : MK_E_NOT_STARTED, "open", "no context", err, errlen);
        return nullptr;
    }
    return openBook(ctx, owned, contextKind == MK_CONTEXT_SEPARATE, magic, data, length, css, err, errlen);
}

mk_doc *mk_open_book_in(mk_context *context, const char *magic, const unsigned char *data, size_t length,
                        const char *css, char *err, size_t errlen)
{
    if (!context || overBound(magic, int64_t(length), err, errlen) || tooDeep(magic, data, length, err, errlen))
        return nullptr;
    // Passed as not owned: the context belongs to the mk_context and survives both a failed open
    // and mk_close.
    return openBook(context->ctx, false, context->separate, magic, data, length, css, err, errlen);
}

mk_doc *mk_open_file(const char *path, const char *magic, int contextKind, char *err, size_t errlen)
{
    if (!path)
        return nullptr;
    bool owned = false;
    fz_context *ctx = documentContext(contextKind, &owned);
    if (!ctx) {
        refuse(g_ctx ? MK_E_MEMORY : MK_E_NOT_STARTED, "open", "no context", err, errlen);
        return nullptr;
    }
    // Without a magic the path serves instead, and its ending decides the type and the bound.
    const char *kind = magic ? magic : path;
    const int64_t bound = mk_document_bound(kind);
    fz_buffer *buf = nullptr;
    fz_stream *stm = nullptr;
    fz_document *doc = nullptr;
    int ok = 1;
    fz_var(kind);
    fz_var(buf);
    fz_var(stm);
    fz_var(doc);
    fz_var(ok);
    fz_try(ctx) {
        if (bound < 0) {
            // Read in parts as it is parsed.
            stm = fz_open_file(ctx, path);
            doc = fz_open_document_with_stream(ctx, kind, stm);
        } else {
            // Read whole, so the bound holds for what is parsed, whatever
            // the file does meanwhile.
            FILE *file = fopen(path, "rb");
            if (!file)
                fz_throw(ctx, FZ_ERROR_GENERIC, "cannot open %s", path);
            int64_t size = -1;
            // Closed before any throw below, since a throw jumps out of this block and would leave
            // the file open.
            if (fseek(file, 0, SEEK_END) == 0)
                size = ftell(file);
            fclose(file);
            if (size < 0)
                fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read %s", path);
            // FZ_ERROR_ABORT serves as a marker that the catch block turns into MK_E_TOO_LARGE.
            // This first test spares reading a file that is known to be too large.
            if (size > bound)
                fz_throw(ctx, FZ_ERROR_ABORT, "too large");
            buf = fz_read_file(ctx, path);
            // Tested again on what was really read, because the file may have grown since its size
            // was taken.
            if (int64_t(buf->len) > bound)
                fz_throw(ctx, FZ_ERROR_ABORT, "too large");
        }
    }
    fz_always(ctx)
        fz_drop_stream(ctx, stm);
    fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_ABORT)
            refuse(MK_E_TOO_LARGE, "open", path, err, errlen);
        else
            failure(ctx, "open", err, errlen);
        ok = 0;
    }
    // Only a bounded type has a buffer here. The nesting is checked on the same bytes that are
    // parsed next, not on a second read of the file.
    if (ok && buf && tooDeep(kind, buf->data, buf->len, err, errlen)) {
        fz_drop_buffer(ctx, buf);
        if (owned)
            fz_drop_context(ctx);
        return nullptr;
    }
    // Hands over the buffer and the context, and openBuffer releases both if it fails.
    if (ok && buf)
        return openBuffer(ctx, owned, kind, buf, err, errlen);
    mk_doc *d = ok && doc ? newDoc(ctx, owned, doc, nullptr) : nullptr;
    // Three cases meet here: an error already recorded, no document made, and no memory for the
    // record. The drop functions accept null, so the same clean-up fits all of them.
    if (!d) {
        if (ok)
            refuse(doc ? MK_E_MEMORY : MK_E_DAMAGED, "open", doc ? "out of memory" : "no document", err, errlen);
        fz_drop_document(ctx, doc);
        fz_drop_buffer(ctx, buf);
        if (owned)
            fz_drop_context(ctx);
    }
    return d;
}

void mk_drop_cache(mk_doc *d)
{
    if (!d)
        return;
    // Empties the slots but keeps the document's use counter. Pages from loadPage are invalid
    // afterwards.
    for (int i = 0; i < kPageCache; ++i) {
        if (d->cache[i].page)
            fz_drop_page(d->ctx, d->cache[i].page);
        d->cache[i].page = nullptr;
    }
}

void mk_close(mk_doc *d)
{
    if (!d)
        return;
    // The order matters: pages refer to the document, the document may read from its data, and all
    // three are released through the context, which goes last.
    mk_drop_cache(d);
    fz_drop_document(d->ctx, d->doc);
    fz_drop_buffer(d->ctx, d->data);
    if (d->ownsContext)
        fz_drop_context(d->ctx);
    free(d);
}

namespace {

// A question to a document answered by one MuPDF call: fallback when it
// fails (logged when what names it).
int docQuery(mk_doc *d, int (*ask)(fz_context *, fz_document *), const char *what, int fallback)
{
    // The calls passed in may throw, so they are wrapped once here. With what null a failure gives
    // the fallback without a log line and leaves the last error as it was.
    int r = fallback;
    fz_var(r);
    fz_try(d->ctx)
        r = ask(d->ctx, d->doc);
    fz_catch(d->ctx) {
        if (what)
            failure(d->ctx, what);
        r = fallback;
    }
    return r;
}

} // namespace

int mk_needs_password(mk_doc *d)
{
    return docQuery(d, fz_needs_password, "password check", 0);
}

int mk_authenticate(mk_doc *d, const char *password)
{
    // Gives 0 both for a wrong password and for an error; any other value means the password was
    // accepted.
    int r = 0;
    fz_var(r);
    fz_try(d->ctx)
        r = fz_authenticate_password(d->ctx, d->doc, password);
    fz_catch(d->ctx) {
        failure(d->ctx, "password");
        r = 0;
    }
    return r;
}

// A failure counts as not reflowable and is not logged.
int mk_is_reflowable(mk_doc *d)
{
    return docQuery(d, fz_is_document_reflowable, nullptr, 0);
}

int mk_layout(mk_doc *d, float w, float h, float em, char *err, size_t errlen)
{
    // The cached pages were laid out for the old size, so they must go before the new layout or
    // loadPage would keep returning them.
    mk_drop_cache(d);
    int r = 0;
    fz_var(r);
    fz_try(d->ctx)
        fz_layout_document(d->ctx, d->doc, w, h, em);
    fz_catch(d->ctx) {
        failure(d->ctx, "layout", err, errlen);
        r = -1;
    }
    return r;
}

// Gives -1 on failure, which differs from a document with no pages. For a reflowable book MuPDF
// has to lay out its chapters to count.
int mk_count_pages(mk_doc *d)
{
    return docQuery(d, fz_count_pages, "page count", -1);
}

int mk_count_chapters(mk_doc *d)
{
    return docQuery(d, fz_count_chapters, "chapter count", 0);
}

// Lays out just this chapter when it has not been laid out yet. The result is -1 on failure.
int mk_count_chapter_pages(mk_doc *d, int chapter)
{
    int r = -1;
    fz_var(r);
    fz_try(d->ctx)
        r = fz_count_chapter_pages(d->ctx, d->doc, chapter);
    fz_catch(d->ctx) {
        failure(d->ctx, "chapter layout");
        r = -1;
    }
    return r;
}

void mk_prepare_threaded_layout()
{
    // Runs once, on the home thread, and must be called before other threads lay out chapters.
    // Until then fallbackFontHook gives them no device font.
    if (!g_ctx || !onHomeThread() || g_threadFallbackReady)
        return;
    readDeviceFontFile(g_ctx);
    // Indexed by the code from mk_cjk_script_code. Text in Han with traditional Chinese has code
    // 5, so its name is the one the host gives for Bopomofo.
    const int scripts[6] = {0, 0, UCDN_SCRIPT_HIRAGANA, UCDN_SCRIPT_HANGUL, UCDN_SCRIPT_HAN, UCDN_SCRIPT_BOPOMOFO};
    for (int code = 2; code <= 5; ++code) {
        char *name = g_threadFallbackNames[code];
        name[0] = 0;
        if (!g_fonts.fallback_name || !g_fonts.fallback_name(scripts[code], FZ_LANG_UNSET, name, sizeof(g_threadFallbackNames[code])))
            name[0] = 0;
    }
    // Must stay the last step, because other threads start reading the names and the font file as
    // soon as it is true.
    g_threadFallbackReady = true;
}

// Counts with the given context instead of the document's own. Each context has its own error
// stack, so a thread has to try and catch in the one that belongs to it.
int mk_count_chapter_pages_in(mk_context *c, mk_doc *d, int chapter)
{
    if (!c || !d)
        return -1;
    fz_context *ctx = c->ctx;
    int r = -1;
    fz_var(r);
    fz_try(ctx)
        r = fz_count_chapter_pages(ctx, d->doc, chapter);
    fz_catch(ctx) {
        failure(ctx, "chapter layout");
        r = -1;
    }
    return r;
}

// Page numbers run through the whole document, so the chapters before this one are counted: with 5
// and 7 pages in the first two, chapter 2 starts at page 12. Failure gives -1 and is not logged.
int mk_chapter_first_page(mk_doc *d, int chapter)
{
    int r = -1;
    fz_var(r);
    fz_try(d->ctx)
        r = fz_page_number_from_location(d->ctx, d->doc, fz_make_location(chapter, 0));
    fz_catch(d->ctx)
        r = -1;
    return r;
}

int mk_page_bounds(mk_doc *d, int page, float *x0, float *y0, float *x1, float *y1)
{
    int r = 0;
    fz_var(r);
    // The outputs are written on failure too, with this empty rectangle, so the caller finds
    // defined values beside the -1.
    fz_rect b = fz_empty_rect;
    fz_try(d->ctx) {
        fz_page *p = loadPage(d, page);
        b = fz_bound_page(d->ctx, p);
    }
    fz_catch(d->ctx) {
        failure(d->ctx, "page bounds");
        r = -1;
    }
    *x0 = b.x0;
    *y0 = b.y0;
    *x1 = b.x1;
    *y1 = b.y1;
    return r;
}

namespace {

// Draws a page into the caller's pixels: grey, or 32-bit on white. Pages of
// the process-wide context draw device-font text through the host.
int renderInto(mk_doc *d, int page, const float m[6], unsigned char *samples, int x, int y, int w, int h,
               ptrdiff_t stride, bool colour, char *err, size_t errlen)
{
    // An empty target is a success with nothing drawn, and the page is not even loaded.
    if (w <= 0 || h <= 0)
        return 0;
    fz_context *ctx = d->ctx;
    fz_pixmap *pix = nullptr;
    fz_device *draw = nullptr;
    fz_device *dev = nullptr;
    int r = 0;
    fz_var(r);
    fz_var(pix);
    fz_var(draw);
    fz_var(dev);
    fz_try(ctx) {
        fz_page *p = loadPage(d, page);
        if (colour) {
            // The pixmap lies over the caller's memory, so the drawing lands there directly. Four
            // bytes per pixel in the order blue, green, red, alpha; stride must be at least 4 * w.
            pix = fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), w, h, nullptr, 1, int(stride), samples);
            fz_clear_pixmap_with_value(ctx, pix, 0xff);
        } else {
            // One byte per pixel and no alpha. This branch does not clear the samples, so the
            // caller fills them with the background before the call.
            pix = fz_new_pixmap_with_data(ctx, fz_device_gray(ctx), w, h, nullptr, 0, int(stride), samples);
        }
        // Sets which part of the drawn page the pixels show: with x = 100 the leftmost column is
        // device column 100. This allows a page to be drawn in tiles with the same matrix.
        pix->x = x;
        pix->y = y;
        draw = fz_new_draw_device(ctx, fz_identity, pix);
        // Every page is drawn through it: it keeps pictures that claim too
        // much from their decoders, and on the GUI thread draws the device
        // font.
        dev = newFontDevice(ctx, draw, fz_is_document_reflowable(ctx, d->doc), ctx == g_ctx);
        fz_device *target = dev;
        fz_matrix ctm = fz_make_matrix(m[0], m[1], m[2], m[3], m[4], m[5]);
        fz_run_page(ctx, p, target, ctm, nullptr);
        // Has to happen inside the try, since closing finishes the drawing and may throw, and
        // before the devices are dropped.
        fz_close_device(ctx, target);
    }
    fz_always(ctx) {
        // The front device refers to the draw device and the draw device to the pixmap, so they go
        // in this order. Dropping the pixmap leaves the caller's samples alone.
        fz_drop_device(ctx, dev);
        fz_drop_device(ctx, draw);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) {
        // Whatever was drawn before the error stays in the caller's pixels.
        failure(ctx, "draw", err, errlen);
        r = -1;
    }
    return r;
}

} // namespace

int mk_render(mk_doc *d, int page, const float m[6], unsigned char *samples, int x, int y, int w, int h,
              ptrdiff_t stride, char *err, size_t errlen)
{
    return renderInto(d, page, m, samples, x, y, w, h, stride, false, err, errlen);
}

int mk_render_rgb(mk_doc *d, int page, const float m[6], unsigned char *samples, int x, int y, int w, int h,
                  ptrdiff_t stride, char *err, size_t errlen)
{
    return renderInto(d, page, m, samples, x, y, w, h, stride, true, err, errlen);
}

int mk_page_chars(mk_doc *d, int page, mk_char **chars, int *count)
{
    return mk_page_chars_ex(d, page, MK_TEXT_LINE_ENDS, chars, count);
}

// Walks the page's text twice, first to count and then to fill one malloc block that the caller
// frees with mk_free. With line ends asked for, the lines "ab" and "c" give five entries: a, b,
// line feed, c, line feed, with line numbers 0, 0, 0, 1, 1.
int mk_page_chars_ex(mk_doc *d, int page, int flags, mk_char **chars, int *count)
{
    *chars = nullptr;
    *count = 0;
    fz_context *ctx = d->ctx;
    const bool lineEnds = flags & MK_TEXT_LINE_ENDS;
    fz_stext_page *text = nullptr;
    mk_char *out = nullptr;
    int n = 0;
    int r = 0;
    fz_var(r);
    fz_var(text);
    fz_var(out);
    fz_var(n);
    fz_try(ctx) {
        fz_page *p = loadPage(d, page);
        fz_stext_options opts;
        memset(&opts, 0, sizeof(opts));
        if (flags & MK_TEXT_KEEP_SPACES)
            opts.flags = FZ_STEXT_PRESERVE_WHITESPACE;
        text = fz_new_stext_page_from_page(ctx, p, &opts);
        // Must count exactly what the second loop writes, including the line feeds; change the two
        // loops together.
        int total = 0;
        for (fz_stext_block *b = text->first_block; b; b = b->next) {
            if (b->type != FZ_STEXT_BLOCK_TEXT)
                continue;
            for (fz_stext_line *l = b->u.t.first_line; l; l = l->next) {
                for (fz_stext_char *c = l->first_char; c; c = c->next)
                    ++total;
                if (lineEnds)
                    ++total;
            }
        }
        // One more than needed, so a page without text still gets a block that is not null and
        // does not look like a shortage of memory.
        out = static_cast<mk_char *>(malloc(sizeof(mk_char) * (total + 1)));
        if (!out)
            fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
        int line = 0;
        for (fz_stext_block *b = text->first_block; b; b = b->next) {
            if (b->type != FZ_STEXT_BLOCK_TEXT)
                continue;
            for (fz_stext_line *l = b->u.t.first_line; l; l = l->next) {
                fz_rect last = fz_empty_rect;
                for (fz_stext_char *c = l->first_char; c; c = c->next) {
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
                if (lineEnds) {
                    // A line ends with a line feed at the line's end.
                    out[n].c = '\n';
                    // The line feed gets a box of no width at the right edge of the line's last
                    // character, with that character's height.
                    out[n].x0 = out[n].x1 = last.x1;
                    out[n].y0 = last.y0;
                    out[n].y1 = last.y1;
                    out[n].line = line;
                    ++n;
                }
                // Counts on through all text blocks of the page and does not start again at each
                // block.
                ++line;
            }
        }
    }
    fz_always(ctx)
        fz_drop_stext_page(ctx, text);
    fz_catch(ctx) {
        failure(ctx, "text");
        free(out);
        out = nullptr;
        n = 0;
        r = -1;
    }
    *chars = out;
    *count = n;
    return r;
}

// Gives the page's links in one malloc block, to be freed with mk_free. An empty list is a success
// with a count of 0 and a block that is not null.
int mk_page_links(mk_doc *d, int page, mk_link **links, int *count)
{
    fz_context *ctx = d->ctx;
    *links = nullptr;
    *count = 0;
    fz_link *list = nullptr;
    mk_link *out = nullptr;
    int n = 0;
    int r = 0;
    fz_var(r);
    fz_var(list);
    fz_var(out);
    fz_var(n);
    fz_try(ctx) {
        fz_page *p = loadPage(d, page);
        list = fz_load_links(ctx, p);
        int total = 0;
        for (fz_link *l = list; l; l = l->next)
            ++total;
        out = static_cast<mk_link *>(malloc(sizeof(mk_link) * (total + 1)));
        if (!out)
            fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
        for (fz_link *l = list; l; l = l->next) {
            out[n].x0 = l->rect.x0;
            out[n].y0 = l->rect.y0;
            out[n].x1 = l->rect.x1;
            out[n].y1 = l->rect.y1;
            // Stays -1 for an external link and for a target that cannot be found, so the caller
            // can tell these from a jump to page 0.
            out[n].page = -1;
            out[n].y = 0;
            if (l->uri && !fz_is_external_link(ctx, l->uri)) {
                float lx = 0, ly = 0;
                fz_location loc = fz_resolve_link(ctx, d->doc, l->uri, &lx, &ly);
                if (loc.chapter >= 0 && loc.page >= 0) {
                    // Turns the chapter and page of the target into a number that runs through the
                    // whole document, as the page functions expect.
                    out[n].page = fz_page_number_from_location(ctx, d->doc, loc);
                    out[n].y = ly;
                }
            }
            ++n;
        }
    }
    fz_always(ctx)
        fz_drop_link(ctx, list);
    fz_catch(ctx) {
        failure(ctx, "links");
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

// Counts an entry, its children and its siblings. Two top entries, the first with one child, give
// 3. The result has to match what flattenOutline writes, as it sizes the array.
int countOutline(fz_outline *o)
{
    int n = 0;
    for (; o; o = o->next)
        n += 1 + countOutline(o->down);
    return n;
}

// Writes a parent, then its children one level deeper, then the next sibling, so the flat list
// with its depths still describes the tree. It may throw, so it is called inside fz_try.
void flattenOutline(mk_doc *d, fz_outline *o, int depth, mk_outline *out, int *n)
{
    fz_context *ctx = d->ctx;
    for (; o; o = o->next) {
        // The counter moves on before anything can throw. When resolving a target fails halfway,
        // it covers this item as well and its title gets freed.
        mk_outline *item = &out[(*n)++];
        // Copied, because the MuPDF outline is dropped before the caller sees the items.
        item->title = o->title ? strdup(o->title) : strdup("");
        item->depth = depth;
        item->page = -1;
        item->y = o->y;
        if (o->page.chapter >= 0 && o->page.page >= 0) {
            item->page = fz_page_number_from_location(ctx, d->doc, o->page);
        } else if (o->uri) {
            // Reflowable books name their targets; the page follows the layout.
            float x = 0, y = 0;
            fz_location loc = fz_resolve_link(ctx, d->doc, o->uri, &x, &y);
            if (loc.chapter >= 0 && loc.page >= 0) {
                item->page = fz_page_number_from_location(ctx, d->doc, loc);
                item->y = y;
            }
        }
        flattenOutline(d, o->down, depth + 1, out, n);
    }
}

} // namespace

int mk_outline_items(mk_doc *d, mk_outline **items, int *count)
{
    fz_context *ctx = d->ctx;
    *items = nullptr;
    *count = 0;
    fz_outline *outline = nullptr;
    mk_outline *out = nullptr;
    int n = 0;
    int r = 0;
    fz_var(r);
    fz_var(outline);
    fz_var(out);
    fz_var(n);
    fz_try(ctx) {
        outline = fz_load_outline(ctx, d->doc);
        const int total = countOutline(outline);
        // A document without an outline gives a null array, a count of 0 and success.
        if (total > 0) {
            // Zeroed, so mk_free_outline finds a null title in an item that was not filled in.
            out = static_cast<mk_outline *>(calloc(total, sizeof(mk_outline)));
            if (!out)
                fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
            flattenOutline(d, outline, 0, out, &n);
        }
    }
    fz_always(ctx)
        fz_drop_outline(ctx, outline);
    fz_catch(ctx) {
        failure(ctx, "outline");
        // Frees the titles copied so far together with the array; a plain free would lose them.
        mk_free_outline(out, n);
        out = nullptr;
        n = 0;
        r = -1;
    }
    *items = out;
    *count = n;
    return r;
}

// Releases what mk_outline_items gave. mk_free is not enough here, because each title is a block
// of its own.
void mk_free_outline(mk_outline *items, int count)
{
    if (!items)
        return;
    for (int i = 0; i < count; ++i)
        free(items[i].title);
    free(items);
}

int mk_metadata(mk_doc *d, const char *key, char *buffer, int size)
{
    fz_context *ctx = d->ctx;
    int r = -1;
    fz_var(r);
    // Makes the buffer an empty string for keys that are not found; a size of 0 leaves it
    // untouched.
    if (size > 0)
        buffer[0] = 0;
    fz_try(ctx) {
        // A repaired PDF's information dictionary is a guess of the repair
        // (the first dictionary that looks like one, often an embedded
        // figure's): only an intact file's trailer names it for sure.
        // (Reading it may be what makes the repair happen: asked after.)
        r = fz_lookup_metadata(ctx, d->doc, key, buffer, size);
        pdf_document *pdf = pdf_specifics(ctx, d->doc);
        if (pdf && strncmp(key, "info:", 5) == 0 && pdf_was_repaired(ctx, pdf)) {
            r = -1;
            if (size > 0)
                buffer[0] = 0;
        }
    }
    fz_catch(ctx)
        r = -1;
    return r;
}

// Gives the page an internal link leads to, counted through the whole document, or -1 when it
// leads nowhere or fails. Failures are not logged.
int mk_resolve_page(mk_doc *d, const char *uri)
{
    fz_context *ctx = d->ctx;
    int r = -1;
    fz_var(r);
    fz_try(ctx) {
        float x = 0, y = 0;
        fz_location loc = fz_resolve_link(ctx, d->doc, uri, &x, &y);
        if (loc.chapter >= 0 && loc.page >= 0)
            r = fz_page_number_from_location(ctx, d->doc, loc);
    }
    fz_catch(ctx)
        r = -1;
    return r;
}


// ---- Archives

struct mk_archive
{
    // Either the process-wide context or a clone made for this archive. The archive has to be used
    // on the thread that opened it.
    fz_context *ctx;
    bool ownsContext;
    fz_archive *archive;
    fz_buffer *data;   // the bytes of an archive opened from memory
};

namespace {

// Shared by both ways to open: a non-null source is read in parts through the host, otherwise the
// bytes are copied and the caller's may go. The source is taken over, also when there is no
// context.
mk_archive *openArchive(mk_source *source, const unsigned char *bytes, size_t length, char *err, size_t errlen)
{
    bool owned = false;
    fz_context *ctx = callContext(&owned);
    if (!ctx) {
        refuse(g_ctx ? MK_E_MEMORY : MK_E_NOT_STARTED, "open archive", "kit not started", err, errlen);
        if (source)
            dropSource(source);
        return nullptr;
    }
    fz_buffer *data = source ? nullptr : copiedBuffer(ctx, bytes, length);
    fz_archive *archive = nullptr;
    if (source || data)
        archive = static_cast<fz_archive *>(openStream(ctx, source, data, nullptr, &openZip, err, errlen));
    else
        refuse(MK_E_MEMORY, "open archive", "out of memory", err, errlen);
    // The record is made last. If that fails, the archive goes first, then its data, then a cloned
    // context.
    mk_archive *a = archive ? static_cast<mk_archive *>(calloc(1, sizeof(mk_archive))) : nullptr;
    if (!a) {
        if (archive) {
            fz_drop_archive(ctx, archive);
            refuse(MK_E_MEMORY, "open archive", "out of memory", err, errlen);
        }
        fz_drop_buffer(ctx, data);
        dropCallContext(ctx, owned);
        return nullptr;
    }
    a->ctx = ctx;
    a->ownsContext = owned;
    a->archive = archive;
    a->data = data;
    return a;
}

} // namespace

mk_archive *mk_open_zip(mk_source *source, char *err, size_t errlen)
{
    return openArchive(source, nullptr, 0, err, errlen);
}

mk_archive *mk_open_zip_memory(const unsigned char *data, size_t length, char *err, size_t errlen)
{
    return openArchive(nullptr, data, length, err, errlen);
}

void mk_close_archive(mk_archive *a)
{
    if (!a)
        return;
    // The same order as at a failed open: the archive reads from its data, and both need the
    // context to be released.
    fz_drop_archive(a->ctx, a->archive);
    fz_drop_buffer(a->ctx, a->data);
    dropCallContext(a->ctx, a->ownsContext);
    free(a);
}

// A failure gives 0, so loops over the entries simply do not run.
int mk_archive_count(mk_archive *a)
{
    int r = 0;
    fz_var(r);
    fz_try(a->ctx)
        r = fz_count_archive_entries(a->ctx, a->archive);
    fz_catch(a->ctx) {
        failure(a->ctx, "archive entries");
        r = 0;
    }
    return r;
}

bool mk_archive_name(mk_archive *a, int i, char *buffer, size_t size)
{
    const char *name = nullptr;
    fz_var(name);
    fz_try(a->ctx)
        name = fz_list_archive_entry(a->ctx, a->archive, i);
    fz_catch(a->ctx) {
        failure(a->ctx, "archive entry name");
        name = nullptr;
    }
    if (!name)
        return false;
    // The name belongs to the archive, hence the copy. One longer than the buffer is cut and would
    // then not be found by mk_archive_read.
    copyText(buffer, size, name);
    return true;
}

// Unpacks one entry and returns its real length, limit + 1 when it is larger than limit, or -1 on
// an error. With keep the bytes go to *data, to be freed with mk_free; without it they are just
// counted. The size stated in the archive is not relied on.
int64_t mk_archive_read(mk_archive *a, const char *name, int64_t limit, bool keep, unsigned char **data)
{
    if (data)
        *data = nullptr;
    fz_context *ctx = a->ctx;
    fz_stream *stm = nullptr;
    unsigned char *out = nullptr;
    int64_t total = 0;
    int64_t capacity = 0;
    fz_var(stm);
    fz_var(out);
    fz_var(total);
    fz_var(capacity);
    fz_try(ctx) {
        if (!fz_has_archive_entry(ctx, a->archive, name))
            fz_throw(ctx, FZ_ERROR_GENERIC, "no entry %s", name);
        stm = fz_open_archive_entry(ctx, a->archive, name);
        if (!stm)
            fz_throw(ctx, FZ_ERROR_GENERIC, "no entry %s", name);
        unsigned char chunk[16384];
        // Stops as soon as the limit is passed, so an entry that unpacks to far more costs at most
        // one chunk beyond it.
        while (total <= limit) {
            const size_t n = fz_read(ctx, stm, chunk, sizeof(chunk));
            if (n == 0)
                break;
            // The chunk that passes the limit is not stored, since the result will be thrown away.
            if (keep && total + int64_t(n) <= limit) {
                if (total + int64_t(n) > capacity) {
                    // Doubles from 65536 but does not go beyond limit. With a limit of 100000 the
                    // fifth chunk needs 81920 bytes; 131072 would be next and is cut to 100000,
                    // which still holds everything that may be stored.
                    int64_t grown = capacity ? capacity * 2 : 65536;
                    while (grown < total + int64_t(n))
                        grown *= 2;
                    if (grown > limit)
                        grown = limit;
                    // Plain realloc, so mk_max_allocation does not apply; limit alone bounds the
                    // block. On failure out still holds the old block, which the catch block
                    // frees.
                    unsigned char *bigger = static_cast<unsigned char *>(realloc(out, size_t(grown) + 1));
                    if (!bigger)
                        fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
                    out = bigger;
                    capacity = grown;
                }
                memcpy(out + total, chunk, n);
            }
            total += int64_t(n);
        }
    }
    fz_always(ctx)
        fz_drop_stream(ctx, stm);
    fz_catch(ctx) {
        failure(ctx, "archive entry");
        free(out);
        return -1;
    }
    // Tells too large apart from an error, and *data stays null.
    if (total > limit) {
        free(out);
        return limit + 1;
    }
    if (keep && data) {
        // An empty entry still gets a block, so a null *data does not occur after a successful
        // read unless memory is short.
        if (!out)
            out = static_cast<unsigned char *>(malloc(1));
        *data = out;
    } else {
        free(out);
    }
    return total;
}

// Names the endings that are certainly not markup and takes the rest as markup. An entry with an
// unknown ending or none is therefore checked more strictly, not less.
bool mk_is_markup_entry(const char *name)
{
    static const char *const binary[] = {".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp", ".tif", ".tiff",
                                         ".ttf", ".otf", ".woff", ".woff2", ".mp3", ".mp4", ".m4a", ".ogg",
                                         ".jxr", ".jp2", ".pdf", ".zip"};
    for (const char *ext : binary) {
        if (endsWithNoCase(name, ext))
            return false;
    }
    return true;
}

// Unpacks every entry of the package in turn and adds up the real lengths. The first one that
// breaks a rule ends the check, with its name in what. emptyEndTag may be null; it is set once a
// markup entry with such a tag is met, and tells nothing about entries after a refusal.
int mk_archive_check_sizes(mk_archive *a, char *what, size_t size, bool *emptyEndTag)
{
    copyText(what, size, "");
    if (emptyEndTag)
        *emptyEndTag = false;
    int64_t total = 0;
    const int count = mk_archive_count(a);
    char name[4096];
    for (int i = 0; i < count; ++i) {
        // Entries without a name, and directories, whose names end in a slash, have no contents to
        // check.
        if (!mk_archive_name(a, i, name, sizeof(name)) || !name[0] || name[strlen(name) - 1] == '/')
            continue;
        const bool markup = mk_is_markup_entry(name);
        const int64_t limit = markup ? mk_max_markup_entry : mk_max_entry;
        // Markup is kept a moment to be looked at; one entry at a time.
        unsigned char *bytes = nullptr;
        // Without data to keep, the entry is unpacked and counted only, so a large picture or
        // sound file does not take memory.
        const int64_t length = mk_archive_read(a, name, limit, markup, markup ? &bytes : nullptr);
        bool deep = false;
        if (bytes && length > 0 && length <= limit) {
            const char *text = reinterpret_cast<const char *>(bytes);
            if (emptyEndTag && !*emptyEndTag)
                *emptyEndTag = mkguard::hasEmptyEndTagBeforeTag(text, size_t(length));
            deep = mkguard::markupDepth(text, size_t(length), mk_max_markup_depth) > mk_max_markup_depth;
        }
        free(bytes);
        // An entry that cannot be read gives -1 and adds nothing; it does not make the package
        // fail.
        total += length > 0 ? length : 0;
        // One test for two limits: a single entry over its own bound (reported as limit + 1), or a
        // sum over the bound for the whole package. It comes before the nesting test, so size is
        // reported first.
        if (length > limit || total > mk_max_package) {
            copyText(what, size, name);
            return refuse(MK_E_TOO_LARGE, "archive", name);
        }
        if (deep) {
            copyText(what, size, name);
            return refuse(MK_E_TOO_DEEP, "archive", name);
        }
    }
    return MK_OK;
}

// Unpacks the first entry whose name ends in suffix, in any case, into a block for mk_free. The
// name must be longer than the suffix: for ".fb2", "book.FB2" fits and an entry called just ".fb2"
// does not.
int mk_unzip_first(const unsigned char *zip, size_t zipLength, const char *suffix, int64_t limit,
                   unsigned char **data, size_t *length)
{
    *data = nullptr;
    *length = 0;
    mk_archive *a = mk_open_zip_memory(zip, zipLength, nullptr, 0);
    if (!a)
        return MK_E_DAMAGED;
    // Marks that nothing has been found, so no MK_ result code may have the value 1.
    int result = 1;   // no such entry yet
    const int count = mk_archive_count(a);
    char name[4096];
    for (int i = 0; i < count; ++i) {
        if (!mk_archive_name(a, i, name, sizeof(name)) || !endsWithNoCase(name, suffix)
            || strlen(name) <= strlen(suffix))
            continue;
        unsigned char *bytes = nullptr;
        const int64_t n = mk_archive_read(a, name, limit, true, &bytes);
        if (n > limit) {
            result = refuse(MK_E_TOO_LARGE, "archive", name);
        } else if (n < 0) {
            result = MK_E_DAMAGED;
        } else {
            *data = bytes;
            *length = size_t(n);
            result = MK_OK;
        }
        // The first match decides, even when it is too large or damaged; later entries of the same
        // kind are not tried.
        break;
    }
    if (result == 1)
        result = refuse(MK_E_DAMAGED, "archive", "no entry of the kind asked");
    mk_close_archive(a);
    return result;
}

// ---- Writers

namespace {

// Hands what a writer wrote over to the caller (mk_free): the contexts
// allocate with malloc, so the buffer's memory goes as it is, not copied.
// Inside fz_try only.
void handOver(fz_context *ctx, fz_buffer *buffer, unsigned char **out, size_t *outLength)
{
    unsigned char *bytes = nullptr;
    // Takes the memory out of the buffer, which stays valid but empty, so the caller's later
    // fz_drop_buffer does not free the bytes again.
    const size_t length = fz_buffer_extract(ctx, buffer, &bytes);
    *out = bytes ? bytes : static_cast<unsigned char *>(malloc(1));
    // An empty result is given as a block of one byte, so null can only mean that this small
    // allocation failed.
    if (!*out)
        fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
    *outLength = length;
}

// The bytes a writer gives, grown with malloc outside MuPDF's allocator: a
// package may be larger than the largest block MuPDF itself is given.
struct GrowingBytes
{
    unsigned char *data = nullptr;
    size_t length = 0;
    size_t capacity = 0;
};

void growingWrite(fz_context *ctx, void *state, const void *data, size_t n)
{
    GrowingBytes *b = static_cast<GrowingBytes *>(state);
    // Compared by subtraction, since length + n could overflow. With 60000 of 65536 bytes used, a
    // write of 10000 finds 5536 free and the capacity doubles to 131072.
    if (n > b->capacity - b->length) {
        size_t capacity = b->capacity ? b->capacity : 65536;
        while (capacity - b->length < n)
            capacity *= 2;
        unsigned char *bigger = static_cast<unsigned char *>(realloc(b->data, capacity));
        // The old block is still held by the state, and writeZip frees it after the error.
        if (!bigger)
            fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
        b->data = bigger;
        b->capacity = capacity;
    }
    memcpy(b->data + b->length, data, n);
    b->length += n;
}

// Tells the ZIP writer its position, from which it records the offset of each entry for the
// archive's directory.
int64_t growingTell(fz_context *, void *state)
{
    return int64_t(static_cast<GrowingBytes *>(state)->length);
}

// Writes the entries in the order given into growing memory and hands the block over for mk_free.
// The three arrays must each hold count items.
int writeZip(int count, const char *const *names, const unsigned char *const *data, const size_t *lengths,
             int compress, unsigned char **out, size_t *outLength)
{
    *out = nullptr;
    *outLength = 0;
    bool owned = false;
    fz_context *ctx = callContext(&owned);
    if (!ctx)
        return refuse(MK_E_NOT_STARTED, "write archive", "kit not started");
    GrowingBytes bytes;
    fz_output *output = nullptr;
    fz_zip_writer *zip = nullptr;
    fz_buffer *entry = nullptr;
    int r = 0;
    fz_var(bytes);
    fz_var(r);
    fz_var(output);
    fz_var(zip);
    fz_var(entry);
    fz_try(ctx) {
        // A buffer size of 0 sends each write straight to growingWrite, so length is up to date
        // whenever the position is asked for.
        output = fz_new_output(ctx, 0, &bytes, growingWrite, nullptr, nullptr);
        output->tell = growingTell;
        zip = fz_new_zip_writer_with_output(ctx, output);
        output = nullptr;   // the writer owns it now
        for (int i = 0; i < count; ++i) {
            // The caller's bytes are not copied but read in place, so they must stay unchanged
            // until this function returns.
            entry = fz_new_buffer_from_shared_data(ctx, data[i], lengths[i]);
            fz_write_zip_entry(ctx, zip, names[i], entry, compress);
            fz_drop_buffer(ctx, entry);
            // Cleared after the drop, or the clean-up below would drop the same buffer again if
            // the next entry throws.
            entry = nullptr;
        }
        // Writes the archive's directory. Without it the entries would be there but no reader
        // could find them, so the bytes are handed over only after this has worked.
        fz_close_zip_writer(ctx, zip);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, entry);
        fz_drop_zip_writer(ctx, zip);
        fz_drop_output(ctx, output);
    }
    fz_catch(ctx) {
        failure(ctx, "write archive");
        r = -1;
    }
    if (r == 0 && !bytes.data)
        bytes.data = static_cast<unsigned char *>(malloc(1));
    if (r == 0 && bytes.data) {
        *out = bytes.data;
        *outLength = bytes.length;
    } else {
        // After an error the part written so far is freed and the outputs stay null and 0.
        free(bytes.data);
        r = -1;
    }
    dropCallContext(ctx, owned);
    return r;
}

} // namespace

int mk_write_zip(int count, const char *const *names, const unsigned char *const *data, const size_t *lengths,
                 unsigned char **out, size_t *outLength)
{
    // Stores the entries as they are, which suits data that is already compressed.
    return writeZip(count, names, data, lengths, 0, out, outLength);
}

int mk_write_zip_deflated(int count, const char *const *names, const unsigned char *const *data,
                          const size_t *lengths, unsigned char **out, size_t *outLength)
{
    return writeZip(count, names, data, lengths, 1, out, outLength);
}

// Reads a PDF from memory and writes it again encrypted with the two passwords. The input is
// copied, so the caller's bytes are not touched, and the result goes to the caller for mk_free.
int mk_write_encrypted_pdf(const unsigned char *data, size_t length, const char *user, const char *owner,
                           unsigned char **out, size_t *outLength)
{
    *out = nullptr;
    *outLength = 0;
    bool owned = false;
    fz_context *ctx = callContext(&owned);
    if (!ctx)
        return refuse(MK_E_NOT_STARTED, "write PDF", "kit not started");
    fz_buffer *input = nullptr;
    fz_buffer *output = nullptr;
    fz_stream *stm = nullptr;
    pdf_document *doc = nullptr;
    fz_output *writer = nullptr;
    int result = 0;
    fz_var(input);
    fz_var(output);
    fz_var(stm);
    fz_var(doc);
    fz_var(writer);
    fz_try(ctx) {
        input = fz_new_buffer_from_copied_data(ctx, data, length);
        stm = fz_open_buffer(ctx, input);
        doc = pdf_open_document_with_stream(ctx, stm);
        // A first size close to the input's saves growing the buffer again and again. This buffer
        // comes from MuPDF's allocator, so the result is held to mk_max_allocation, unlike that of
        // writeZip.
        output = fz_new_buffer(ctx, length + 4096);
        writer = fz_new_output_with_buffer(ctx, output);
        pdf_write_options opts = pdf_default_write_options;
        opts.do_encrypt = PDF_ENCRYPT_RC4_128;
        // All bits set: every permission is granted to a reader who opens it with the user
        // password.
        opts.permissions = ~0;
        // The fields start out as zeros from the default options and the last byte is left alone,
        // so a password that is too long is cut but still ends with a zero.
        strncpy(opts.upwd_utf8, user, sizeof(opts.upwd_utf8) - 1);
        strncpy(opts.opwd_utf8, owner, sizeof(opts.opwd_utf8) - 1);
        pdf_write_document(ctx, doc, writer, &opts);
        // Finishes the output before its buffer is taken; bytes taken earlier might not be
        // complete.
        fz_close_output(ctx, writer);
        // Comes last in the block: nothing after it can throw, so a result once handed over is not
        // followed by a failure that would leave it without an owner.
        handOver(ctx, output, out, outLength);
    }
    fz_always(ctx) {
        fz_drop_output(ctx, writer);
        fz_drop_buffer(ctx, output);
        pdf_drop_document(ctx, doc);
        fz_drop_stream(ctx, stm);
        fz_drop_buffer(ctx, input);
    }
    fz_catch(ctx) {
        failure(ctx, "write PDF");
        result = -1;
    }
    dropCallContext(ctx, owned);
    return result;
}

void mk_free(void *p)
{
    // Releases blocks handed out by the kit, such as page characters, links, archive entries and
    // written packages. Going through the kit keeps malloc and free in the same C runtime, which
    // matters on Windows.
    free(p);
}
