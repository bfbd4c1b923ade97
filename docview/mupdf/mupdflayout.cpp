// The MuPDF layer's layout of a chapter on a thread other than the one
// that uses the document otherwise (see mk_count_chapter_pages_in), and
// the laid-out chapters kept in memory or let go.
#include "docview/mupdf/mupdflayer.h"

using namespace mklayer;

int mk_count_chapter_pages_in(mk_context *c, mk_doc *d, int chapter)
{
    enter();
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

struct mk_pin
{
    fz_page *page;
};

mk_pin *mk_pin_chapter_in(mk_context *c, mk_doc *d, int chapter)
{
    enter();
    if (!c || !d)
        return nullptr;
    fz_context *ctx = c->ctx;
    fz_page *page = nullptr;
    fz_var(page);
    fz_try(ctx)
        page = fz_load_chapter_page(ctx, d->doc, chapter, 0);   // holds its chapter's tree
    fz_catch(ctx) {
        failure(ctx, "chapter pin");
        return nullptr;
    }
    mk_pin *pin = static_cast<mk_pin *>(calloc(1, sizeof(mk_pin)));
    if (!pin) {
        fz_drop_page(ctx, page);
        return nullptr;
    }
    pin->page = page;
    return pin;
}

void mk_unpin(mk_doc *d, mk_pin *pin)
{
    enter();
    if (!pin)
        return;
    if (d)
        fz_drop_page(d->ctx, pin->page);
    free(pin);
}

void mk_release_unused_layouts(mk_doc *d)
{
    enter();
    if (!d)
        return;
    fz_shrink_store(d->ctx, 0);
}
