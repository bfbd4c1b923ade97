// The MuPDF layer's layout of a chapter on a thread other than the one
// that uses the document otherwise (see mk_count_chapter_pages_in).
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
