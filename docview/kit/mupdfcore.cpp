// Plain functions around MuPDF; see mupdfcore.h. No function here holds a
// C++ object with a destructor across fz_try, and the stream callbacks that
// call back into the host never let an exception out (the host's read
// function is noexcept by contract and wrapped below).
#include "docview/kit/mupdfcore.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

fz_context *g_ctx = nullptr;
bool g_failed = false;
char g_messages[4096];

const int kPageCache = 6;
const size_t kChunk = 32768;

void copyText(char *to, size_t size, const char *from)
{
    if (!to || size == 0)
        return;
    snprintf(to, size, "%s", from ? from : "");
}

void appendMessage(void *, const char *message)
{
    size_t used = strlen(g_messages);
    if (used > sizeof(g_messages) - 200) {
        g_messages[0] = 0;   // keep the newest only
        used = 0;
    }
    snprintf(g_messages + used, sizeof(g_messages) - used, "%s%s", used ? "\n" : "", message);
}

struct CachedPage
{
    int number;
    fz_page *page;
    unsigned long stamp;
};

struct StreamState
{
    mk_source source;
    unsigned char buffer[kChunk];
};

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
    if (target < 0)
        target = 0;
    if (target > s->source.length)
        target = s->source.length;
    // A place inside the chunk already read is served from it: the parser
    // seeks back and forth within a few bytes all the time.
    const int64_t start = stm->pos - (stm->wp - s->buffer);
    if (stm->wp > s->buffer && target >= start && target <= stm->pos) {
        stm->rp = s->buffer + (target - start);
        (void)ctx;
        return;
    }
    stm->pos = target;
    stm->rp = stm->wp = s->buffer;
    (void)ctx;
}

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
    fz_document *doc;
    CachedPage cache[kPageCache];
    unsigned long stamp;
};

namespace {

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
        if (st < oldest) {
            oldest = st;
            slot = i;
        }
    }
    fz_page *page = fz_load_page(g_ctx, d->doc, number);
    if (d->cache[slot].page)
        fz_drop_page(g_ctx, d->cache[slot].page);
    d->cache[slot].page = page;
    d->cache[slot].number = number;
    d->cache[slot].stamp = ++d->stamp;
    return page;
}

} // namespace

bool mk_init()
{
    if (g_ctx)
        return true;
    if (g_failed)
        return false;
    g_ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!g_ctx) {
        g_failed = true;
        return false;
    }
    fz_set_error_callback(g_ctx, appendMessage, nullptr);
    fz_set_warning_callback(g_ctx, appendMessage, nullptr);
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

void mk_take_messages(char *buffer, size_t size)
{
    copyText(buffer, size, g_messages);
    g_messages[0] = 0;
}

mk_doc *mk_open(const char *magic, mk_source *source, char *err, size_t errlen)
{
    if (!g_ctx) {
        copyText(err, errlen, "kit not started");
        if (source->drop)
            source->drop(source->opaque);
        return nullptr;
    }
    fz_stream *stm = nullptr;
    fz_document *doc = nullptr;
    StreamState *state = nullptr;
    int failed = 0;
    fz_var(stm);
    fz_var(doc);
    fz_var(state);
    fz_try(g_ctx) {
        state = static_cast<StreamState *>(fz_malloc(g_ctx, sizeof(StreamState)));
        state->source = *source;
        stm = fz_new_stream(g_ctx, state, streamNext, streamDrop);
        state = nullptr;   // the stream owns it now
        stm->seek = streamSeek;
        doc = fz_open_document_with_stream(g_ctx, magic, stm);
    }
    fz_always(g_ctx)
        fz_drop_stream(g_ctx, stm);
    fz_catch(g_ctx) {
        copyText(err, errlen, fz_caught_message(g_ctx));
        failed = 1;
    }
    if (state) {
        // The stream was never made: drop the host's source here.
        if (state->source.drop)
            state->source.drop(state->source.opaque);
        fz_free(g_ctx, state);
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
        buf = fz_new_buffer_from_copied_data(g_ctx, data, length);
        stm = fz_open_buffer(g_ctx, buf);
        doc = fz_open_document_with_stream(g_ctx, magic, stm);
    }
    fz_always(g_ctx) {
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
    mk_drop_cache(d);
    fz_drop_document(g_ctx, d->doc);
    free(d);
}

int mk_needs_password(mk_doc *d)
{
    int r = 0;
    fz_try(g_ctx)
        r = fz_needs_password(g_ctx, d->doc);
    fz_catch(g_ctx)
        r = 0;
    return r;
}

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

int mk_chapter_first_page(mk_doc *d, int chapter)
{
    int r = -1;
    fz_try(g_ctx)
        r = fz_page_number_from_location(g_ctx, d->doc, fz_make_location(chapter, 0));
    fz_catch(g_ctx)
        r = -1;
    return r;
}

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

int mk_render(mk_doc *d, int page, const float m[6], unsigned char *samples, int x, int y, int w, int h,
              ptrdiff_t stride, char *err, size_t errlen)
{
    if (w <= 0 || h <= 0)
        return 0;
    fz_pixmap *pix = nullptr;
    fz_device *dev = nullptr;
    int r = 0;
    fz_var(pix);
    fz_var(dev);
    fz_try(g_ctx) {
        fz_page *p = loadPage(d, page);
        pix = fz_new_pixmap_with_data(g_ctx, fz_device_gray(g_ctx), w, h, nullptr, 0, int(stride), samples);
        pix->x = x;
        pix->y = y;
        dev = fz_new_draw_device(g_ctx, fz_identity, pix);
        fz_matrix ctm = fz_make_matrix(m[0], m[1], m[2], m[3], m[4], m[5]);
        fz_run_page(g_ctx, p, dev, ctm, nullptr);
        fz_close_device(g_ctx, dev);
    }
    fz_always(g_ctx) {
        fz_drop_device(g_ctx, dev);
        fz_drop_pixmap(g_ctx, pix);
    }
    fz_catch(g_ctx) {
        copyText(err, errlen, fz_caught_message(g_ctx));
        r = -1;
    }
    return r;
}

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
                out[n].x0 = out[n].x1 = last.x1;
                out[n].y0 = last.y0;
                out[n].y1 = last.y1;
                out[n].line = line;
                ++n;
                ++line;
            }
        }
    }
    fz_always(g_ctx)
        fz_drop_stext_page(g_ctx, text);
    fz_catch(g_ctx) {
        free(out);
        out = nullptr;
        n = 0;
        r = -1;
    }
    *chars = out;
    *count = n;
    return r;
}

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

int countOutline(fz_outline *o)
{
    int n = 0;
    for (; o; o = o->next)
        n += 1 + countOutline(o->down);
    return n;
}

void flattenOutline(mk_doc *d, fz_outline *o, int depth, mk_outline *out, int *n)
{
    for (; o; o = o->next) {
        mk_outline *item = &out[(*n)++];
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
        if (total > 0) {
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
    int r = -1;
    if (size > 0)
        buffer[0] = 0;
    fz_try(g_ctx)
        r = fz_lookup_metadata(g_ctx, d->doc, key, buffer, size);
    fz_catch(g_ctx)
        r = -1;
    return r;
}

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

void mk_free(void *p)
{
    free(p);
}
