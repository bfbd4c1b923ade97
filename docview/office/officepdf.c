/* MuPDF calls of the office viewer (see officepdf.h). */
#include "docview/office/officepdf.h"

#include <mupdf/fitz.h>

#include <stdlib.h>
#include <string.h>

/* Opens a PDF and hands out page sizes, bitmaps and characters as plain C data, so the caller
   needs no MuPDF types. officepdf_open() builds the handle that the other calls take, and
   officepdf_close() ends it. Page access goes through load_page(), which checks the number and
   turns a MuPDF error into null. Bitmaps and character arrays are malloc copies that outlive both
   the page and the handle. */
struct OfficePdf
{
    fz_context *ctx;
    fz_document *doc;
    int pages;
};

OfficePdf *officepdf_open(const char *path)
{
    OfficePdf *pdf;
    fz_context *ctx;
    /* Assigned inside fz_try and read after a possible longjmp; without volatile and fz_var the
       cleanup below could see a stale pointer. */
    fz_document *volatile doc = NULL;
    volatile int pages = 0;
    int failed = 0;

    ctx = fz_new_context(NULL, NULL, FZ_STORE_DEFAULT);
    if (!ctx)
        return NULL;
    fz_set_warning_callback(ctx, NULL, NULL);
    fz_set_error_callback(ctx, NULL, NULL);
    fz_var(doc);
    fz_var(pages);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, path);
        pages = fz_count_pages(ctx, doc);
    }
    fz_catch(ctx) {
        failed = 1;
    }
    /* fz_drop_document() accepts null, so this branch serves a failed open, a failed page count
       and a document without pages alike. */
    if (failed || pages < 1) {
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
        return NULL;
    }
    pdf = calloc(1, sizeof *pdf);
    if (!pdf) {
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
        return NULL;
    }
    pdf->ctx = ctx;
    pdf->doc = doc;
    pdf->pages = pages;
    return pdf;
}

void officepdf_close(OfficePdf *pdf)
{
    if (!pdf)
        return;
    /* The document goes first, because dropping it still needs the context. */
    fz_drop_document(pdf->ctx, pdf->doc);
    fz_drop_context(pdf->ctx);
    free(pdf);
}

int officepdf_page_count(OfficePdf *pdf)
{
    return pdf ? pdf->pages : 0;
}

/* Numbers are 0-based: with 3 pages, 0 to 2 are accepted and 3 gives null. The caller owns the
   page and must drop it. */
static fz_page *load_page(OfficePdf *pdf, int number)
{
    fz_page *page = NULL;
    if (!pdf || number < 0 || number >= pdf->pages)
        return NULL;
    fz_try(pdf->ctx) {
        page = fz_load_page(pdf->ctx, pdf->doc, number);
    }
    fz_catch(pdf->ctx) {
        page = NULL;
    }
    return page;
}

int officepdf_page_size(OfficePdf *pdf, int number, float *width, float *height)
{
    fz_page *page = load_page(pdf, number);
    int ok = 1;
    if (!page)
        return 0;
    fz_try(pdf->ctx) {
        fz_rect r = fz_bound_page(pdf->ctx, page);
        *width = r.x1 - r.x0;
        *height = r.y1 - r.y0;
    }
    fz_catch(pdf->ctx) {
        ok = 0;
    }
    fz_drop_page(pdf->ctx, page);
    return ok;
}

/* The output sizes are written only on success. A page of 612 x 792 points at scale 2 gives 1224 x
   1584 pixels and, with four bytes a pixel, a stride of 4896. */
unsigned char *officepdf_render(OfficePdf *pdf, int number, float scale, int *width, int *height, int *stride)
{
    fz_context *ctx;
    fz_page *page;
    fz_device *volatile device = NULL;
    fz_pixmap *volatile pixmap = NULL;
    unsigned char *out = NULL;
    int failed = 0;

    page = load_page(pdf, number);
    if (!page || scale <= 0)
        return NULL;
    ctx = pdf->ctx;
    fz_var(device);
    fz_var(pixmap);
    fz_try(ctx) {
        fz_matrix m = fz_scale(scale, scale);
        fz_irect box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), m));
        pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_bgr(ctx), box, NULL, 1);
        /* Filling colour and alpha with 0xff makes the ground opaque white; a new pixmap's
           contents are undefined. */
        fz_clear_pixmap_with_value(ctx, pixmap, 0xff);
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        fz_run_page(ctx, page, device, m, NULL);
        /* Closing flushes what the device still holds, so it must come before the samples are
           read. */
        fz_close_device(ctx, device);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        failed = 1;
    }
    /* The pixmap is not dropped in fz_always, since a successful run still needs it for the copy
       below. */
    if (failed) {
        fz_drop_pixmap(ctx, pixmap);
        return NULL;
    }
    *width = fz_pixmap_width(ctx, pixmap);
    *height = fz_pixmap_height(ctx, pixmap);
    *stride = fz_pixmap_stride(ctx, pixmap);
    /* The product is formed in size_t so that a large page does not overflow int. */
    out = malloc((size_t)*stride * (size_t)*height);
    if (out)
        memcpy(out, fz_pixmap_samples(ctx, pixmap), (size_t)*stride * (size_t)*height);
    fz_drop_pixmap(ctx, pixmap);
    return out;
}

/* Two passes over the text blocks: the first counts characters to size the array, the second fills
   it. Image blocks are skipped in both, so the counts agree. */
int officepdf_page_chars(OfficePdf *pdf, int number, OfficePdfChar **chars)
{
    fz_context *ctx;
    fz_page *page;
    fz_stext_page *volatile text = NULL;
    OfficePdfChar *volatile out = NULL;
    volatile int count = 0;
    int failed = 0;

    *chars = NULL;
    page = load_page(pdf, number);
    if (!page)
        return -1;
    ctx = pdf->ctx;
    fz_var(text);
    fz_var(out);
    fz_var(count);
    fz_try(ctx) {
        fz_stext_block *block;
        fz_stext_line *line;
        fz_stext_char *ch;
        /* Line numbers run on across blocks, so two characters share a number only if they stand
           in the same line. */
        int total = 0, lineNo = -1;
        text = fz_new_stext_page_from_page(ctx, page, NULL);
        for (block = text->first_block; block; block = block->next) {
            if (block->type != FZ_STEXT_BLOCK_TEXT)
                continue;
            for (line = block->u.t.first_line; line; line = line->next)
                for (ch = line->first_char; ch; ch = ch->next)
                    ++total;
        }
        /* At least one element is allocated, so a page without text returns 0 with a non-null
           array, apart from the -1 of a failure. */
        out = malloc((size_t)(total > 0 ? total : 1) * sizeof(OfficePdfChar));
        if (!out)
            fz_throw(ctx, FZ_ERROR_GENERIC, "out of memory");
        for (block = text->first_block; block; block = block->next) {
            if (block->type != FZ_STEXT_BLOCK_TEXT)
                continue;
            for (line = block->u.t.first_line; line; line = line->next) {
                ++lineNo;
                for (ch = line->first_char; ch; ch = ch->next) {
                    fz_rect r = fz_rect_from_quad(ch->quad);
                    OfficePdfChar *c = &out[count++];
                    c->c = ch->c;
                    c->line = lineNo;
                    c->x0 = r.x0;
                    c->y0 = r.y0;
                    c->x1 = r.x1;
                    c->y1 = r.y1;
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
        free(out);
        return -1;
    }
    *chars = out;
    return count;
}

void officepdf_free(void *memory)
{
    free(memory);
}
