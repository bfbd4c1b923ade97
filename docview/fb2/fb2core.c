/* MuPDF calls of the FB2 engine (see fb2core.h). */
#include "docview/fb2/fb2core.h"

#include <mupdf/fitz.h>

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

/* Turns a book's bytes into plain C results: page pixels, character boxes and contents entries, or
   a book unpacked from an archive. The calls build on one another: new, open, layout, then the
   page and contents queries, which fail or give 0 until laidOut is set. Opening or laying out
   again discards the results of the earlier step. MuPDF reports errors by jumping out of fz_try,
   so each function catches them and returns a value instead. Character and outline arrays are
   malloc memory that outlives the core, while rendered pixels stay the core's own. */
struct Fb2Core
{
    /* The members below are released through this context, so it has to be dropped last. */
    fz_context *ctx;
    fz_buffer *data;
    fz_document *doc;
    /* The last page drawn; fb2core_render hands out a pointer into it, so dropping it ends the
       caller's pixels. */
    fz_pixmap *pixmap;
    /* Set only once a layout and its page count have both succeeded. */
    int laidOut;
};

Fb2Core *fb2core_new(void)
{
    /* calloc leaves the book members null, which drop_book relies on: MuPDF's drop functions
       accept null. */
    Fb2Core *core = calloc(1, sizeof *core);
    if (!core)
        return NULL;
    core->ctx = fz_new_context(NULL, NULL, FZ_STORE_DEFAULT);
    if (!core->ctx) {
        free(core);
        return NULL;
    }
    fz_try(core->ctx) {
        /* Without registered handlers no document type can be opened, so a failure here gives up
           the whole core. */
        fz_register_document_handlers(core->ctx);
    }
    fz_catch(core->ctx) {
        fz_drop_context(core->ctx);
        free(core);
        return NULL;
    }
    /* MuPDF's own warnings about odd books are not ours to print. */
    fz_set_warning_callback(core->ctx, NULL, NULL);
    fz_set_error_callback(core->ctx, NULL, NULL);
    return core;
}

/* Takes the core back to the state of a new one but keeps its context. Each pointer is cleared
   after its drop, so a second call, or one after a half-finished open, releases nothing twice. */
static void drop_book(Fb2Core *core)
{
    fz_drop_pixmap(core->ctx, core->pixmap);
    core->pixmap = NULL;
    fz_drop_document(core->ctx, core->doc);
    core->doc = NULL;
    fz_drop_buffer(core->ctx, core->data);
    core->data = NULL;
    core->laidOut = 0;
}

void fb2core_free(Fb2Core *core)
{
    if (!core)
        return;
    drop_book(core);
    fz_drop_context(core->ctx);
    free(core);
}

/* The previous book is dropped before the new one is tried, so after a failure the core holds no
   book at all. A book opened here still needs fb2core_layout before it has pages. */
int fb2core_open(Fb2Core *core, const char *data, size_t length, const char *css)
{
    fz_context *ctx;
    /* An error jumps straight to fz_always and fz_catch. A local changed inside fz_try is declared
       volatile and passed to fz_var so that its current value is seen there. */
    fz_stream *volatile stream = NULL;
    int failed = 0;

    if (!core || !data)
        return -1;
    ctx = core->ctx;
    drop_book(core);
    fz_var(stream);
    fz_try(ctx) {
        /* The style sheet is a setting of the context, not of the document, so it has to be in
           place before the open. A null css also replaces the sheet of the book before. */
        fz_set_user_css(ctx, css);
        core->data = fz_new_buffer_from_copied_data(ctx, (const unsigned char *)data, length);
        stream = fz_open_buffer(ctx, core->data);
        /* The type is named outright because a stream over memory has no file name to tell it by. */
        core->doc = fz_open_document_with_stream(ctx, "application/x-fictionbook", stream);
    }
    fz_always(ctx) {
        /* Runs with and without an error; stream is still null if an earlier call threw. */
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) {
        failed = 1;
    }
    if (failed) {
        /* The buffer may exist without a document here, so everything is dropped together. */
        drop_book(core);
        return -1;
    }
    return 0;
}

/* A size below 1 is refused before anything changes. Past that check the old layout and its drawn
   page are gone, even when the new layout fails. */
int fb2core_layout(Fb2Core *core, float width, float height, float em)
{
    fz_context *ctx;
    int failed = 0;

    if (!core || !core->doc || width < 1 || height < 1 || em < 1)
        return -1;
    ctx = core->ctx;
    fz_drop_pixmap(ctx, core->pixmap);
    core->pixmap = NULL;
    core->laidOut = 0;
    fz_try(ctx) {
        fz_layout_document(ctx, core->doc, width, height, em);
        /* Counting the pages makes MuPDF flow the whole book now. */
        fz_count_pages(ctx, core->doc);
    }
    fz_catch(ctx) {
        failed = 1;
    }
    if (failed)
        return -1;
    core->laidOut = 1;
    return 0;
}

int fb2core_page_count(Fb2Core *core)
{
    int count = 0;
    if (!core || !core->doc || !core->laidOut)
        return 0;
    fz_try(core->ctx) {
        count = fz_count_pages(core->ctx, core->doc);
    }
    fz_catch(core->ctx) {
        count = 0;
    }
    return count;
}

/* The one range check for drawing and text: valid numbers run from 0 to the page count less 1. The
   caller owns the page and has to drop it. */
static fz_page *load_page(Fb2Core *core, int number)
{
    fz_page *page = NULL;
    if (!core || !core->doc || !core->laidOut || number < 0 || number >= fb2core_page_count(core))
        return NULL;
    fz_try(core->ctx) {
        page = fz_load_page(core->ctx, core->doc, number);
    }
    fz_catch(core->ctx) {
        page = NULL;
    }
    return page;
}

/* Draws at scale 1, so the pixels share their coordinates with the boxes from fb2core_page_chars.
   The three sizes are written only on success. */
const unsigned char *fb2core_render(Fb2Core *core, int number, int *width, int *height, int *stride)
{
    fz_context *ctx;
    fz_page *page;
    fz_device *volatile device = NULL;
    fz_pixmap *volatile pixmap = NULL;
    int failed = 0;

    page = load_page(core, number);
    if (!page)
        return NULL;
    ctx = core->ctx;
    /* From here on the pointer from an earlier call is dead, even if this draw fails; a bad page
       number returned above and left it alone. */
    fz_drop_pixmap(ctx, core->pixmap);
    core->pixmap = NULL;
    fz_var(device);
    fz_var(pixmap);
    fz_try(ctx) {
        /* Page bounds are fractions of a pixel: a page from 0 to 599.6 becomes 600 pixels wide. */
        fz_irect box = fz_round_rect(fz_bound_page(ctx, page));
        /* The last argument adds the alpha channel, which makes four bytes a pixel. */
        pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_bgr(ctx), box, NULL, 1);
        /* A new pixmap's memory is not initialised; 0xff in every component is opaque white. */
        fz_clear_pixmap_with_value(ctx, pixmap, 0xff);
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        fz_run_page(ctx, page, device, fz_identity, NULL);
        /* Closing flushes drawing the device still holds back, which dropping it does not do. */
        fz_close_device(ctx, device);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        failed = 1;
    }
    if (failed) {
        fz_drop_pixmap(ctx, pixmap);
        return NULL;
    }
    /* Stored only now, so the core does not keep a page that failed halfway. */
    core->pixmap = pixmap;
    *width = fz_pixmap_width(ctx, pixmap);
    *height = fz_pixmap_height(ctx, pixmap);
    *stride = (int)fz_pixmap_stride(ctx, pixmap);
    return fz_pixmap_samples(ctx, pixmap);
}

/* Goes over the page's text twice, first to count and then to fill, so the array is allocated
   once. An empty page is a success: the result is 0 and the array still has to be freed. */
int fb2core_page_chars(Fb2Core *core, int number, Fb2Char **chars)
{
    fz_context *ctx;
    fz_page *page;
    fz_stext_page *volatile text = NULL;
    Fb2Char *volatile out = NULL;
    volatile int count = 0;
    int failed = 0;

    *chars = NULL;
    page = load_page(core, number);
    if (!page)
        return -1;
    /* Read after load_page, which has checked core for null. */
    ctx = core->ctx;
    fz_var(text);
    fz_var(out);
    fz_var(count);
    fz_try(ctx) {
        fz_stext_block *block;
        fz_stext_line *line;
        fz_stext_char *ch;
        int total = 0, lineNo = -1;
        fz_stext_options options;
        memset(&options, 0, sizeof options);
        options.flags = FZ_STEXT_PRESERVE_WHITESPACE;
        text = fz_new_stext_page_from_page(ctx, page, &options);
        for (block = text->first_block; block; block = block->next) {
            if (block->type != FZ_STEXT_BLOCK_TEXT)
                continue;
            for (line = block->u.t.first_line; line; line = line->next)
                for (ch = line->first_char; ch; ch = ch->next)
                    ++total;
        }
        out = fz_malloc(ctx, (size_t)(total > 0 ? total : 1) * sizeof(Fb2Char));
        for (block = text->first_block; block; block = block->next) {
            if (block->type != FZ_STEXT_BLOCK_TEXT)
                continue;
            for (line = block->u.t.first_line; line; line = line->next) {
                ++lineNo;
                for (ch = line->first_char; ch; ch = ch->next) {
                    /* A quad may be slanted; this takes the upright box around it. */
                    fz_rect r = fz_rect_from_quad(ch->quad);
                    Fb2Char *c = &out[count];
                    c->c = ch->c;
                    c->line = lineNo;
                    c->x0 = r.x0;
                    c->y0 = r.y0;
                    c->x1 = r.x1;
                    c->y1 = r.y1;
                    ++count;
                }
            }
        }
    }
    fz_always(ctx) {
        fz_drop_stext_page(ctx, text);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        failed = 1;
    }
    if (failed) {
        fz_free(ctx, out);
        return -1;
    }
    /* Hand the array over in memory the caller can free without a context. */
    {
        Fb2Char *copy = malloc((size_t)(count > 0 ? count : 1) * sizeof(Fb2Char));
        if (!copy) {
            fz_free(ctx, out);
            return -1;
        }
        if (count > 0)
            memcpy(copy, out, (size_t)count * sizeof(Fb2Char));
        fz_free(ctx, out);
        *chars = copy;
    }
    return count;
}

void fb2core_free_chars(Fb2Char *chars)
{
    free(chars);
}

/* Has to visit the same nodes as flatten_outline, because its result is the size of the array that
   one fills. */
static int count_outline(const fz_outline *node)
{
    int n = 0;
    for (; node; node = node->next)
        n += 1 + count_outline(node->down);
    return n;
}

/* Writes a node before its children and returns the next free slot, so index runs on through the
   recursion. For A with a child A1, followed by B, slots 0, 1 and 2 get depths 0, 1 and 0. */
static int flatten_outline(fz_context *ctx, fz_document *doc, const fz_outline *node, int depth,
                           Fb2OutlineEntry *out, int index)
{
    for (; node; node = node->next) {
        Fb2OutlineEntry *e = &out[index++];
        size_t length = node->title ? strlen(node->title) : 0;
        e->title = malloc(length + 1);
        /* When memory runs out the entry stays, with a null title. */
        if (e->title) {
            if (length)
                memcpy(e->title, node->title, length);
            e->title[length] = 0;
        }
        /* Turns a chapter and page pair into one page number. It can throw, leaving the remaining
           entries unfilled. */
        e->page = fz_page_number_from_location(ctx, doc, node->page);
        e->y = node->y;
        e->depth = depth;
        index = flatten_outline(ctx, doc, node->down, depth + 1, out, index);
    }
    return index;
}

int fb2core_outline(Fb2Core *core, Fb2OutlineEntry **entries)
{
    fz_context *ctx;
    fz_outline *volatile outline = NULL;
    Fb2OutlineEntry *volatile out = NULL;
    volatile int count = 0;
    int failed = 0;

    *entries = NULL;
    if (!core || !core->doc || !core->laidOut)
        return -1;
    ctx = core->ctx;
    fz_var(outline);
    fz_var(out);
    fz_var(count);
    fz_try(ctx) {
        outline = fz_load_outline(ctx, core->doc);
        count = count_outline(outline);
        if (count > 0) {
            /* Zeroed memory, so that titles not reached before an error are null and
               fb2core_free_outline can go over the whole array. */
            out = calloc((size_t)count, sizeof(Fb2OutlineEntry));
            if (!out)
                fz_throw(ctx, FZ_ERROR_GENERIC, "out of memory");
            flatten_outline(ctx, core->doc, outline, 0, out, 0);
        }
    }
    fz_always(ctx) {
        fz_drop_outline(ctx, outline);
    }
    fz_catch(ctx) {
        failed = 1;
    }
    if (failed) {
        fb2core_free_outline(out, count);
        return -1;
    }
    *entries = out;
    return count;
}

/* count has to be the value fb2core_outline returned, as each title is a separate allocation. */
void fb2core_free_outline(Fb2OutlineEntry *entries, int count)
{
    int i;
    if (!entries)
        return;
    for (i = 0; i < count; ++i)
        free(entries[i].title);
    free(entries);
}

/* At least one character has to stand before the suffix: "a.FB2" passes, ".fb2" alone does not. */
static int ends_with_fb2(const char *name)
{
    size_t n = name ? strlen(name) : 0;
    return n > 4 && name[n - 4] == '.' && tolower((unsigned char)name[n - 3]) == 'f'
        && tolower((unsigned char)name[n - 2]) == 'b' && name[n - 1] == '2';
}

/* Uses a context of its own, so it needs no core. */
int fb2core_unzip_book(const char *zip, size_t zipLength, size_t limit, char **out, size_t *length)
{
    fz_context *ctx;
    fz_buffer *volatile buffer = NULL;
    fz_stream *volatile stream = NULL;
    fz_archive *volatile archive = NULL;
    fz_stream *volatile member = NULL;
    unsigned char *volatile bytes = NULL;
    volatile size_t got = 0;
    /* Starts as failure, so an archive without a matching name ends as 1 with no further test. */
    volatile int result = 1;

    *out = NULL;
    *length = 0;
    ctx = fz_new_context(NULL, NULL, FZ_STORE_UNLIMITED);
    if (!ctx)
        return 1;
    fz_set_warning_callback(ctx, NULL, NULL);
    fz_set_error_callback(ctx, NULL, NULL);
    fz_var(buffer);
    fz_var(stream);
    fz_var(archive);
    fz_var(member);
    fz_var(bytes);
    fz_var(got);
    fz_var(result);
    fz_try(ctx) {
        int i, count;
        const char *name = NULL;
        buffer = fz_new_buffer_from_copied_data(ctx, (const unsigned char *)zip, zipLength);
        stream = fz_open_buffer(ctx, buffer);
        archive = fz_open_zip_archive_with_stream(ctx, stream);
        count = fz_count_archive_entries(ctx, archive);
        /* name points into the archive's own list, so the archive stays open until the member has
           been read. */
        for (i = 0; i < count && !name; ++i) {
            const char *entry = fz_list_archive_entry(ctx, archive, i);
            if (ends_with_fb2(entry))
                name = entry;
        }
        if (name) {
            /* Read in steps, so a member that inflates beyond the limit is
             * stopped there instead of filling memory. */
            size_t capacity = 65536;
            member = fz_open_archive_entry(ctx, archive, name);
            bytes = malloc(capacity);
            if (!bytes)
                fz_throw(ctx, FZ_ERROR_GENERIC, "out of memory");
            for (;;) {
                size_t n;
                /* The buffer is full and doubles, unless it is already larger than limit. With a
                   limit of 100000 it goes from 65536 to 131072 bytes, and a member that fills
                   those ends with 2. */
                if (got == capacity) {
                    unsigned char *grown;
                    if (capacity > limit) {
                        result = 2;
                        break;
                    }
                    capacity *= 2;
                    grown = realloc(bytes, capacity);
                    if (!grown)
                        fz_throw(ctx, FZ_ERROR_GENERIC, "out of memory");
                    /* Replaced only after success, so a failed realloc leaves the old block in
                       bytes to be freed below. */
                    bytes = grown;
                }
                n = fz_read(ctx, member, bytes + got, capacity - got);
                if (n == 0)
                    break;
                got += n;
            }
            /* The member ended inside the buffer, which may be larger than limit: 110000 bytes
               against a limit of 100000 still give 2. */
            if (result != 2)
                result = got > limit ? 2 : 0;
        }
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, member);
        fz_drop_archive(ctx, archive);
        fz_drop_stream(ctx, stream);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) {
        result = 1;
    }
    /* bytes came from malloc, not from the context, so it outlives this drop. */
    fz_drop_context(ctx);
    if (result != 0) {
        free(bytes);
        return result;
    }
    *out = (char *)bytes;
    *length = got;
    return 0;
}

void fb2core_free_bytes(char *bytes)
{
    free(bytes);
}
