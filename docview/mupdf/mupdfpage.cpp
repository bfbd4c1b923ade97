// The MuPDF layer's pages: passwords, layout, page counts and bounds, and
// drawing into the caller's pixels.
#include "docview/mupdf/mupdflayer.h"

using namespace mklayer;

namespace mklayer {

// The cache keeps the page's reference, so callers use the pointer without dropping it, and only
// until the slot is reused or mk_drop_cache runs. A number of -2 or less packs a chapter and its
// page as -2 - (chapter * 65536 + page): -65541 gives 65539, which is page 3 of chapter 1.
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
        // An empty slot counts as stamp 0, below the 1 that the first cached page gets, so empty
        // slots fill before the least recently used page is replaced.
        const unsigned long st = d->cache[i].page ? d->cache[i].stamp : 0;
        if (st < oldest) {
            oldest = st;
            slot = i;
        }
    }
    // A page named by its chapter (mk_chapter_page).
    fz_page *page = number <= -2 ? fz_load_chapter_page(d->ctx, d->doc, (-2 - number) / 65536, (-2 - number) % 65536)
                                 : fz_load_page(d->ctx, d->doc, number);
    // The old page goes only after the new one has loaded: a load that throws leaves the cache as
    // it was.
    if (d->cache[slot].page)
        fz_drop_page(d->ctx, d->cache[slot].page);
    d->cache[slot].page = page;
    d->cache[slot].number = number;
    d->cache[slot].stamp = ++d->stamp;
    return page;
}

} // namespace mklayer

namespace {

// A question to a document answered by one MuPDF call: fallback when it
// fails (logged when what names it).
int docQuery(mk_doc *d, int (*ask)(fz_context *, fz_document *), const char *what, int fallback)
{
    int r = fallback;
    // fz_try rests on setjmp; without fz_var, r could hold a stale value after a throw.
    fz_var(r);
    fz_try(d->ctx)
        r = ask(d->ctx, d->doc);
    fz_catch(d->ctx) {
        // With a null what the failure leaves no record, and the caller sees just the fallback.
        if (what)
            failure(d->ctx, what);
        r = fallback;
    }
    return r;
}

} // namespace

// A failed check also answers 0; only the recorded error tells it from a document that needs no
// password.
int mk_needs_password(mk_doc *d)
{
    enter();
    return docQuery(d, fz_needs_password, "password check", 0);
}

int mk_authenticate(mk_doc *d, const char *password)
{
    enter();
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

int mk_is_reflowable(mk_doc *d)
{
    enter();
    return docQuery(d, fz_is_document_reflowable, nullptr, 0);
}

int mk_layout(mk_doc *d, float w, float h, float em, char *err, size_t errlen)
{
    enter();
    // Cached pages are found by number alone, and a new layout can put other content under the
    // same number, so they go first, even if the layout then fails.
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

int mk_count_pages(mk_doc *d)
{
    enter();
    return docQuery(d, fz_count_pages, "page count", -1);
}

int mk_count_chapters(mk_doc *d)
{
    enter();
    return docQuery(d, fz_count_chapters, "chapter count", 0);
}

int mk_count_chapter_pages(mk_doc *d, int chapter)
{
    enter();
    int r = -1;
    fz_var(r);
    fz_try(d->ctx)
        r = fz_count_chapter_pages(d->ctx, d->doc, chapter);
    fz_catch(d->ctx) {
        failure(d->ctx, "chapter layout");
        r = -1;
    }
    // Reached after a failed count too; it does nothing while MuPDF holds no more than
    // layoutMemory().
    releaseLaidOutChapters(d->ctx, d);
    return r;
}

// The page counts of the chapters before it are added up, which may lay them out: after chapters
// of 4, 10 and 6 pages, chapter 3 starts at page 20. A failure gives -1 and is not logged.
int mk_chapter_first_page(mk_doc *d, int chapter)
{
    enter();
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
    enter();
    int r = 0;
    fz_var(r);
    // Stays the empty rectangle when loading or measuring throws; the four outputs are written
    // even then, so the return value must be checked.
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
    // An empty area counts as drawn, and the page is not even loaded.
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
            pix = fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), w, h, nullptr, 1, int(stride), samples);
            fz_clear_pixmap_with_value(ctx, pix, 0xff);
        } else {
            // Not cleared, unlike the colour branch: the page is drawn over what samples already
            // holds, so the caller sets the background.
            pix = fz_new_pixmap_with_data(ctx, fz_device_gray(ctx), w, h, nullptr, 0, int(stride), samples);
        }
        // Places the first sample at device pixel (x, y). A 595 by 842 page from the origin,
        // turned 90 degrees at scale 1, spans -842 to 0 across, so x is -842.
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
        // Closing finishes the drawing and may throw, so it belongs inside the try.
        fz_close_device(ctx, target);
    }
    fz_always(ctx) {
        // The front device goes before the draw device it passes to but does not own. The page is
        // not dropped, as the cache holds it.
        fz_drop_device(ctx, dev);
        fz_drop_device(ctx, draw);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) {
        // The caller's pixels may already be cleared or partly drawn by now.
        failure(ctx, "draw", err, errlen);
        r = -1;
    }
    return r;
}

} // namespace

int mk_render(mk_doc *d, int page, const float m[6], unsigned char *samples, int x, int y, int w, int h,
              ptrdiff_t stride, char *err, size_t errlen)
{
    enter();
    return renderInto(d, page, m, samples, x, y, w, h, stride, false, err, errlen);
}

int mk_render_rgb(mk_doc *d, int page, const float m[6], unsigned char *samples, int x, int y, int w, int h,
                  ptrdiff_t stride, char *err, size_t errlen)
{
    enter();
    return renderInto(d, page, m, samples, x, y, w, h, stride, true, err, errlen);
}
