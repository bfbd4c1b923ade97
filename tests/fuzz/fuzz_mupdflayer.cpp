// The MuPDF layer over any bytes, every kind of document it opens: the first
// byte chooses the kind (PDF, EPUB, XPS, CBZ, FB2 and an FB2 inside a ZIP)
// and the page size. The document is opened with the size bounds, laid out
// when it is reflowable, and its first pages are measured, drawn, read as
// text with links; then its outline and metadata.
#include "fuzzsupport.h"

#include "docview/mupdf/mupdfcore.h"
#include "docview/mupdf/mupdfimage.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    mk_init();
    return 0;
}

namespace {

void readPages(mk_doc *doc, int choice)
{
    if (mk_needs_password(doc) && !mk_authenticate(doc, "fuzz"))
        return;
    if (mk_is_reflowable(doc)) {
        const float width = choice & 16 ? 600 : 97, height = choice & 32 ? 800 : 61;
        if (mk_layout(doc, width, height, choice & 64 ? 18 : 7, nullptr, 0) != 0)
            return;
    }
    const int pages = mk_count_pages(doc);
    for (int page = 0; page < pages && page < 3; ++page) {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (mk_page_bounds(doc, page, &x0, &y0, &x1, &y1) != 0)
            continue;
        // Small pictures: the drawing is what counts, not its size.
        const float side = std::max(x1 - x0, y1 - y0);
        const float scale = side > 0 ? std::min(1.0f, 120 / side) : 1;
        mk_page_image(doc, page, scale, (choice >> 6) * 90);
        const float ctm[6] = {scale, 0, 0, scale, 0, 0};
        unsigned char grey[64 * 64];
        mk_render(doc, page, ctm, grey, 0, 0, 64, 64, 64, nullptr, 0);
        mk_char *chars = nullptr;
        int count = 0;
        mk_page_chars_ex(doc, page, page % 2 ? MK_TEXT_LINE_ENDS : MK_TEXT_KEEP_SPACES, &chars, &count);
        mk_free(chars);
        mk_link *links = nullptr;
        mk_page_links(doc, page, &links, &count);
        mk_free(links);
    }
    mk_outline *items = nullptr;
    int count = 0;
    mk_outline_items(doc, &items, &count);
    mk_free_outline(items, count);
    char buffer[256];
    mk_metadata(doc, "info:Title", buffer, sizeof(buffer));
    mk_metadata(doc, "format", buffer, sizeof(buffer));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 256 * 1024)
        return 0;
    static const char *const kinds[] = {"application/pdf", "application/epub+zip", "application/oxps",
                                        "application/x-cbz", "application/x-fictionbook", "fb2 in zip"};
    const int choice = data[0];
    const int kind = (choice & 15) % 6;
    const unsigned char *bytes = data + 1;
    const size_t length = size - 1;
    mk_doc *doc = nullptr;
    if (kind == 1 || kind == 2 || kind == 3) {
        // Packages are refused above the bounds before MuPDF lays them out.
        mk_archive *zip = mk_open_zip_memory(bytes, length, nullptr, 0);
        if (!zip)
            return 0;
        const int sizes = mk_archive_check_sizes(zip, nullptr, 0);
        mk_close_archive(zip);
        if (sizes != MK_OK)
            return 0;
    }
    mk_open_options open;
    open.magic = kinds[kind];
    open.data = bytes;
    open.length = length;
    if (kind == 4) {
        open.contextKind = MK_CONTEXT_SEPARATE;
        open.css = "p { margin: 0 }";
        doc = mk_open(open, nullptr, 0);
    } else if (kind == 5) {
        unsigned char *book = nullptr;
        size_t bookLength = 0;
        if (mk_unzip_first(bytes, length, ".fb2", mk_max_fb2_book, &book, &bookLength) != MK_OK)
            return 0;
        open.magic = kinds[4];
        open.data = book;
        open.length = bookLength;
        open.contextKind = MK_CONTEXT_SEPARATE;
        doc = mk_open(open, nullptr, 0);
        mk_free(book);
    } else {
        doc = mk_open(open, nullptr, 0);
    }
    if (!doc)
        return 0;
    readPages(doc, choice);
    mk_close(doc);
    return 0;
}
