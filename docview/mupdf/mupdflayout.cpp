// The MuPDF layer's layout of a chapter on a thread other than the one
// that uses the document otherwise (see mk_count_chapter_pages_in), and the
// laid-out chapters let go after a chapter's layout.
#include "docview/mupdf/mupdflayer.h"

using namespace mklayer;

namespace mklayer {

// MuPDF keeps every chapter it lays out in its store, to be let go only when
// a later one is stored (after it is laid out, beside them), and holds the
// one laid out last besides. A chapter of a few MiB is laid out into a tree
// of more than a hundred: three such trees were held at once while a book
// of large chapters was counted (the shown one, the last and the new one).
// The cost: the C library gives the memory of the tree let go back to the
// system, and the next chapter's layout takes it again page by page (a
// count of thirty 7.5 MiB chapters took 48 s instead of 40).
void releaseLaidOutChapters(fz_context *ctx, mk_doc *d)
{
    if (!d || liveBytes() <= layoutMemory())
        return;
    // The chapter last laid out is held by the document until another is
    // asked for: the one of the newest page the layer keeps (its tree is
    // held by that page, so it is found in the store, laid out).
    const CachedPage *newest = nullptr;
    for (const CachedPage &c : d->cache)
        if (c.page && (!newest || c.stamp > newest->stamp))
            newest = &c;
    if (newest) {
        const fz_location at = fz_make_location(newest->page->chapter, newest->page->number);
        fz_try(ctx)
            fz_make_bookmark(ctx, d->doc, at);
        fz_catch(ctx)
            failure(ctx, "chapter release");
    }
    // What nothing else holds goes now, on this thread.
    fz_shrink_store(ctx, 0);
}

} // namespace mklayer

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
    releaseLaidOutChapters(ctx, d);
    return r;
}
