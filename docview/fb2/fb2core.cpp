// The FB2 engine's MuPDF calls, made through the MuPDF layer (see
// fb2core.h). Each core opens its books in a context of its own: their
// style sheet and fonts are the engine's, not the document kit's.
#include "docview/fb2/fb2core.h"
#include "docview/mupdf/mupdfimage.h"

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <new>

// Keeps one book open through the mk_ calls and converts what they return into the Fb2 types. A
// book goes through open and layout before pages, characters or contents can be asked for, and a
// repeated open or layout discards the drawn page and clears laidOut first. The context stays for
// the life of the core and is shared by the books opened in it one after another. Failures come
// back as null, -1 or a small code.
struct Fb2Core
{
    mk_context *context = nullptr;   // kept from book to book
    mk_doc *doc = nullptr;
    QImage page;   // the last page drawn
    bool laidOut = false;
};

namespace {

// Leaves the context alone, so the core can take another book at once.
void dropBook(Fb2Core *core)
{
    core->page = QImage();
    mk_close(core->doc);
    core->doc = nullptr;
    core->laidOut = false;
}

// The tests run from left to right, so the page count is asked for only when core and doc are
// known to exist.
bool hasPage(Fb2Core *core, int number)
{
    return core && core->doc && core->laidOut && number >= 0 && number < fb2core_page_count(core);
}

} // namespace

// Either a core with a working context is returned or null; a core whose context could not be made
// is deleted here.
Fb2Core *fb2core_new(void)
{
    if (!mk_init())
        return nullptr;
    Fb2Core *core = new (std::nothrow) Fb2Core;
    if (core)
        core->context = mk_new_context(MK_CONTEXT_SEPARATE);
    if (core && !core->context) {
        delete core;
        return nullptr;
    }
    return core;
}

void fb2core_free(Fb2Core *core)
{
    if (!core)
        return;
    // The document was opened in this context, so it is closed before the context goes.
    dropBook(core);
    mk_drop_context(core->context);
    delete core;
}

// The old book is closed before the new one is tried, so a failure leaves the core empty.
int fb2core_open(Fb2Core *core, const char *data, size_t length, const char *css)
{
    if (!core || !data)
        return -1;
    dropBook(core);
    if (!core->context)
        return -1;
    mk_open_options open;
    open.magic = "application/x-fictionbook";
    open.data = reinterpret_cast<const unsigned char *>(data);
    open.length = length;
    open.context = core->context;
    open.css = css;
    core->doc = mk_open(open, nullptr, 0);
    return core->doc ? 0 : -1;
}

int fb2core_layout(Fb2Core *core, float width, float height, float em)
{
    if (!core || !core->doc || width < 1 || height < 1 || em < 1)
        return -1;
    core->page = QImage();
    // Cleared first, so that after a failure fb2core_page_count gives 0 instead of asking about a
    // broken layout.
    core->laidOut = false;
    // Counting the pages makes MuPDF flow the whole book now.
    if (mk_layout(core->doc, width, height, em, nullptr, 0) != 0 || mk_count_pages(core->doc) < 0)
        return -1;
    core->laidOut = true;
    return 0;
}

int fb2core_page_count(Fb2Core *core)
{
    if (!core || !core->doc || !core->laidOut)
        return 0;
    // A negative count is an error, and callers get it as no pages.
    return qMax(0, mk_count_pages(core->doc));
}

// The pointer leads into the image held in core->page; constBits() does not detach, so no copy is
// made. The three sizes are written only on success.
const unsigned char *fb2core_render(Fb2Core *core, int number, int *width, int *height, int *stride)
{
    if (!hasPage(core, number))
        return nullptr;
    // At scale 1 a pixel of the image is a unit of the layout.
    core->page = mk_page_image(core->doc, number, 1.0f);
    if (core->page.isNull())
        return nullptr;
    *width = core->page.width();
    *height = core->page.height();
    *stride = core->page.bytesPerLine();
    return core->page.constBits();
}

// Copies the layer's list into Fb2Char, so both lists exist for a moment. A page without
// characters gives 0 and an array of one unused element, which still has to be freed.
int fb2core_page_chars(Fb2Core *core, int number, Fb2Char **chars)
{
    *chars = nullptr;
    mk_char *all = nullptr;
    int count = 0;
    if (!hasPage(core, number) || mk_page_chars_ex(core->doc, number, MK_TEXT_KEEP_SPACES, &all, &count) != 0)
        return -1;
    // Handed over in memory the caller frees with fb2core_free_chars.
    Fb2Char *out = static_cast<Fb2Char *>(malloc(size_t(count > 0 ? count : 1) * sizeof(Fb2Char)));
    if (!out) {
        mk_free(all);
        return -1;
    }
    for (int i = 0; i < count; ++i)
        out[i] = Fb2Char{all[i].c, all[i].line, all[i].x0, all[i].y0, all[i].x1, all[i].y1};
    mk_free(all);
    *chars = out;
    return count;
}

void fb2core_free_chars(Fb2Char *chars)
{
    free(chars);
}

int fb2core_outline(Fb2Core *core, Fb2OutlineEntry **entries)
{
    *entries = nullptr;
    if (!core || !core->doc || !core->laidOut)
        return -1;
    mk_outline *items = nullptr;
    int count = 0;
    if (mk_outline_items(core->doc, &items, &count) != 0)
        return -1;
    if (count == 0)
        return 0;
    Fb2OutlineEntry *out = static_cast<Fb2OutlineEntry *>(calloc(size_t(count), sizeof(Fb2OutlineEntry)));
    if (!out) {
        mk_free_outline(items, count);
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        out[i].title = items[i].title;   // taken over
        // Cleared so that mk_free_outline below does not release a title that out now owns.
        items[i].title = nullptr;
        out[i].page = items[i].page;
        out[i].y = items[i].y;
        out[i].depth = items[i].depth;
    }
    mk_free_outline(items, count);
    *entries = out;
    return count;
}

void fb2core_free_outline(Fb2OutlineEntry *entries, int count)
{
    if (!entries)
        return;
    for (int i = 0; i < count; ++i)
        free(entries[i].title);
    free(entries);
}

int fb2core_unzip_book(const char *zip, size_t zipLength, size_t limit, char **out, size_t *length)
{
    unsigned char *book = nullptr;
    *out = nullptr;
    *length = 0;
    if (!mk_init())
        return 1;
    // The layer's codes are mapped to the header's 0, 1 and 2; only a member over the limit is
    // told apart from the other failures.
    const int result = mk_unzip_first(reinterpret_cast<const unsigned char *>(zip), zipLength, ".fb2", int64_t(limit),
                                      &book, length);
    if (result == MK_OK) {
        *out = reinterpret_cast<char *>(book);
        return 0;
    }
    return result == MK_E_TOO_LARGE ? 2 : 1;
}

// The bytes come from mk_unzip_first, so they go back through mk_free, unlike the character array,
// which is malloc'd here.
void fb2core_free_bytes(char *bytes)
{
    mk_free(bytes);
}
