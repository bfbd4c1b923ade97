// The MuPDF layer's text of pages, links, outline and metadata.
#include "docview/mupdf/mupdflayer.h"

#include <cstdlib>
#include <cstring>

using namespace mklayer;

// Reads text, links, outline and metadata from an open document through MuPDF and returns them as
// plain arrays, strings and page numbers. The calls that return arrays share one shape: the
// outputs start empty, MuPDF's work runs in fz_try, its objects are dropped in fz_always, and a
// failure frees the partial array and reports null, 0 and -1. Targets inside the document go
// through an fz_location to a flat page number, where -1 means that there is no such page.
int mk_page_chars(mk_doc *d, int page, mk_char **chars, int *count)
{
    return mk_page_chars_ex(d, page, MK_TEXT_LINE_ENDS, chars, count);
}

int mk_page_chars_ex(mk_doc *d, int page, int flags, mk_char **chars, int *count)
{
    enter();
    *chars = nullptr;
    *count = 0;
    fz_context *ctx = d->ctx;
    const bool lineEnds = flags & MK_TEXT_LINE_ENDS;
    fz_stext_page *text = nullptr;
    mk_char *out = nullptr;
    int n = 0;
    int r = 0;
    // MuPDF's fz_try rests on setjmp, so a local changed inside it may hold a stale value once an
    // error jumps out. fz_var keeps these readable in fz_always and fz_catch, which free them.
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
        // The first pass only counts, the second fills. Both must skip the same blocks and treat
        // line ends alike, or the second would write past the array. Two lines of 3 and 2
        // characters with line ends count 3+1+2+1 = 7.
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
        // The spare record keeps the size above zero on a page without text, so a null here can
        // only mean that memory ran out. Such a page returns an array that is not null, with a
        // count of 0.
        out = static_cast<mk_char *>(malloc(sizeof(mk_char) * (total + 1)));
        if (!out)
            fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
        // Numbers run on through the whole page and do not start again at each block, so two
        // records share a number only when they are on the same line.
        int line = 0;
        for (fz_stext_block *b = text->first_block; b; b = b->next) {
            if (b->type != FZ_STEXT_BLOCK_TEXT)
                continue;
            for (fz_stext_line *l = b->u.t.first_line; l; l = l->next) {
                fz_rect last = fz_empty_rect;
                for (fz_stext_char *c = l->first_char; c; c = c->next) {
                    // The quad of slanted or rotated text is reduced to the upright rectangle
                    // around it.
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
                    // The line feed has no width and sits on the right edge of the last character:
                    // one spanning x 90 to 96 gives x0 = x1 = 96. A line without characters leaves
                    // the empty rectangle here.
                    out[n].x0 = out[n].x1 = last.x1;
                    out[n].y0 = last.y0;
                    out[n].y1 = last.y1;
                    out[n].line = line;
                    ++n;
                }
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

// Gives one record for each link in MuPDF's order. Links that lead out of the document or cannot
// be resolved are kept too, with page -1, so their areas are still known.
int mk_page_links(mk_doc *d, int page, mk_link **links, int *count)
{
    enter();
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
            out[n].page = -1;
            out[n].y = 0;
            if (l->uri && !fz_is_external_link(ctx, l->uri)) {
                float lx = 0, ly = 0;
                fz_location loc = fz_resolve_link(ctx, d->doc, l->uri, &lx, &ly);
                // An unresolved link comes back with a negative location. Otherwise chapter and
                // page, both counted from 0, become one number: after a first chapter of 10 pages,
                // chapter 1 page 2 is page 12.
                if (loc.chapter >= 0 && loc.page >= 0) {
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

// Counts siblings in the loop and children by recursion: an entry with two children and one
// sibling gives 4. The result sizes the array that flattenOutline fills, so both must visit the
// same entries.
int countOutline(fz_outline *o)
{
    int n = 0;
    for (; o; o = o->next)
        n += 1 + countOutline(o->down);
    return n;
}

// Writes the tree in reading order, each entry before its children, with depth telling the levels
// apart. The index n is shared by all levels of the recursion, and out must have room for
// countOutline entries.
void flattenOutline(mk_doc *d, fz_outline *o, int depth, mk_outline *out, int *n)
{
    fz_context *ctx = d->ctx;
    for (; o; o = o->next) {
        // The count goes up before the entry is filled, and the title is set before any MuPDF call
        // that may throw. The cleanup in mk_outline_items therefore frees the title of a
        // half-filled entry too.
        mk_outline *item = &out[(*n)++];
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
    enter();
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
        // A document without an outline is a success with null and 0, not an error.
        if (total > 0) {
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
        mk_free_outline(out, n);
        out = nullptr;
        n = 0;
        r = -1;
    }
    *items = out;
    *count = n;
    return r;
}

// Frees the titles first, since they are reachable only through the array. The count must be the
// one handed out with the items, or titles leak or memory past the end is read.
void mk_free_outline(mk_outline *items, int count)
{
    if (!items)
        return;
    for (int i = 0; i < count; ++i)
        free(items[i].title);
    free(items);
}

// Returns MuPDF's own result: the bytes the value needs with its terminator, which exceeds size
// when the text was cut, or -1 when the key is not found.
int mk_metadata(mk_doc *d, const char *key, char *buffer, int size)
{
    enter();
    fz_context *ctx = d->ctx;
    int r = -1;
    fz_var(r);
    if (size > 0)
        buffer[0] = 0;
    fz_try(ctx) {
        // A repaired PDF's information dictionary is a guess of the repair
        // (the first dictionary that looks like one, often an embedded
        // figure's): only an intact file's trailer names it for sure.
        // (Reading it may be what makes the repair happen: asked after.)
        r = fz_lookup_metadata(ctx, d->doc, key, buffer, size);
        // Null for a document that is not a PDF, so the check for a repair leaves other formats
        // alone.
        pdf_document *pdf = pdf_specifics(ctx, d->doc);
        if (pdf && strncmp(key, "info:", 5) == 0 && pdf_was_repaired(ctx, pdf)) {
            // The lookup has already filled the buffer, so the text is cleared along with the
            // result.
            r = -1;
            if (size > 0)
                buffer[0] = 0;
        }
    }
    fz_catch(ctx)
        r = -1;
    return r;
}

// Gives -1 both for a target that resolves to no page and for an error in MuPDF; a caller cannot
// tell the two apart.
int mk_resolve_page(mk_doc *d, const char *uri)
{
    enter();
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
