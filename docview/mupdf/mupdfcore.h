#ifndef MUPDFCORE_H
#define MUPDFCORE_H

// The one layer over MuPDF: the document kit, the FB2 engine and the office
// viewer reach MuPDF only through these functions, and only this folder
// includes MuPDF's headers. MuPDF reports errors with setjmp/longjmp, so
// every MuPDF call lives here, in functions that hold no C++ object with a
// destructor across a MuPDF call; errors come back as result codes (with
// the message copied into a buffer where asked) and as one log line each.
//
// One process-wide MuPDF context, with real locks, holds the store, the
// font and glyph caches. The GUI thread uses it directly. A document used
// from other threads (one at a time) gets a context of its own, cloned from
// it (sharing its caches); a book with its own style sheet and fonts gets a
// separate context altogether (see mk_context_kind).

#include <cstddef>
#include <cstdint>

extern "C++" {

struct mk_doc;

// Result codes (0 is success).
enum mk_result
{
    MK_OK = 0,
    MK_E_FAILED = -1,        // any other failure
    MK_E_TOO_LARGE = -2,     // above one of the size bounds below
    MK_E_DAMAGED = -3,       // not readable as the kind of document or archive it claims to be
    MK_E_MEMORY = -4,        // MuPDF ran out of memory
    MK_E_NOT_STARTED = -5,   // mk_init was not called or failed
    MK_E_TOO_DEEP = -6,      // markup nested deeper than mk_max_markup_depth
};
// The calling thread's result of its last failed call (MK_OK after none).
int mk_last_error();
// "E_MUPDF_TOO_LARGE"... for logs and error lists.
const char *mk_result_name(int result);

// Size bounds of what MuPDF is given to parse and lay out whole (inflated
// bytes). A chapter or style sheet is laid out at many times its size in
// memory; pictures and fonts are decoded as they are drawn.
constexpr int64_t mk_max_markup_entry = 8 * 1024 * 1024;     // a markup entry of a package
constexpr int64_t mk_max_entry = 32 * 1024 * 1024;           // any other entry of a package
constexpr int64_t mk_max_package = 256 * 1024 * 1024;        // all entries of a package together
constexpr int64_t mk_max_markup_document = 8 * 1024 * 1024;  // a whole XHTML or SVG document
constexpr int64_t mk_max_fb2_book = 16 * 1024 * 1024;        // an FB2 book, also when read from a ZIP
// The largest block of memory MuPDF is given at once (a damaged entry may
// claim any inflated size, and MuPDF allocates what it claims; a picture
// is decoded whole however small it is drawn): a larger request fails the
// call with MK_E_TOO_LARGE. 256 MiB holds an 8192 x 8192 colour picture.
constexpr int64_t mk_max_allocation = 256 * 1024 * 1024;
// The largest picture decoded whole (pixels); one its header claims larger
// (or a progressive JPEG whose decoder would hold more than
// mk_max_allocation) is drawn as the broken-picture mark: a grey box with
// a cross.
constexpr int64_t mk_max_picture_pixels = int64_t(8192) * 8192;
// The deepest nesting of elements in markup that MuPDF builds and lays out
// (it does so by recursion: thousands of levels overflow the stack).
constexpr int mk_max_markup_depth = 1000;
// The store (cached fonts, pictures, pages) of the whole process.
constexpr size_t mk_store_size = size_t(256) << 20;
// Above this much memory held by MuPDF after a chapter is laid out, the
// laid-out chapters that no kept page holds are let go from the store then
// (and laid out again when drawn): a book of large chapters is counted with
// two trees at most, the shown chapter's and the one being laid out.
constexpr int64_t mk_layout_memory = int64_t(128) << 20;
// Sets that bound (tests lower it to let go at every chapter).
void mk_set_layout_memory(int64_t bytes);

// Whether MIME type magic names a document laid out whole from markup
// (XHTML, SVG), and an FB2 book.
bool mk_is_markup_type(const char *magic);
bool mk_is_fb2_type(const char *magic);
// The bound for a document of this type: mk_max_markup_document,
// mk_max_fb2_book or -1 (none: the document is read in parts).
int64_t mk_document_bound(const char *magic);

// The bytes of a document, read by the host. read answers the number of
// bytes read (0 at the end) or -1 on an error; it must not throw.
struct mk_source
{
    void *opaque;
    int64_t length;
    int64_t (*read)(void *opaque, int64_t offset, unsigned char *buffer, size_t length);
    void (*drop)(void *opaque);
};

struct mk_char
{
    int c;
    float x0, y0, x1, y1;   // page units
    int line;               // line number within the page
};

struct mk_link
{
    float x0, y0, x1, y1;
    int page;               // -1: not inside the document
    float y;                // target position on the page
};

struct mk_outline
{
    char *title;
    int depth;
    int page;               // -1: none
    float y;
};

// Starts MuPDF once; false when it cannot.
bool mk_init();
// The messages MuPDF reported since the last call (warnings and errors),
// newest last; the buffer is cleared.
void mk_take_messages(char *buffer, size_t size);

// The context a document is opened in.
enum mk_context_kind
{
    MK_CONTEXT_PROCESS = 0,   // the process-wide one (GUI thread only)
    MK_CONTEXT_CLONED = 1,    // a clone of it, for a document used from other threads
    MK_CONTEXT_SEPARATE = 2,  // its own store, fonts and style sheet (an FB2 book)
};

// A context of the kind asked for documents opened one after another in
// it (the parts of one book): they share its store and fonts. Every
// document opened in it is closed before it is dropped.
struct mk_context;
mk_context *mk_new_context(int contextKind);
void mk_drop_context(mk_context *context);

// What mk_open opens and how. The bytes come from source when it is set,
// else from the file path when it is set, else from a copy of data.
struct mk_open_options
{
    // The kind: a MIME type or a file name; null: told by path.
    const char *magic = nullptr;
    // The host's bytes, read in parts as they are parsed; the call drops
    // the source (also when it fails).
    mk_source *source = nullptr;
    // A file, read in parts (or whole when the kind is laid out whole).
    const char *path = nullptr;
    // Bytes the document copies.
    const unsigned char *data = nullptr;
    size_t length = 0;
    // The context: context when set (not dropped with the document), else
    // a new one of contextKind. The process-wide context is used only after
    // mk_init (MK_E_NOT_STARTED before); the others start the layer.
    int contextKind = MK_CONTEXT_PROCESS;
    mk_context *context = nullptr;
    // The user style sheet of a reflowable document in a separate context
    // (null: none); other contexts share the process-wide one's.
    const char *css = nullptr;
};
// Opens a document; null on failure (the message in err, the code in
// mk_last_error()).
mk_doc *mk_open(const mk_open_options &options, char *err, size_t errlen);
void mk_close(mk_doc *doc);

int mk_needs_password(mk_doc *doc);
int mk_authenticate(mk_doc *doc, const char *password);
int mk_is_reflowable(mk_doc *doc);
// Lays a reflowable document out; 0 on success.
int mk_layout(mk_doc *doc, float w, float h, float em, char *err, size_t errlen);
// -1 on failure.
int mk_count_pages(mk_doc *doc);
// Chapter of a page and page within it; chapter starts.
int mk_count_chapters(mk_doc *doc);
int mk_chapter_first_page(mk_doc *doc, int chapter);
// Lays one chapter out (when it is not yet) and answers its pages; -1 on
// failure. Above mk_layout_memory, the chapters laid out that no page kept
// by the layer holds are let go afterwards.
int mk_count_chapter_pages(mk_doc *doc, int chapter);
// The same on another thread, in a context of its own (MK_CONTEXT_CLONED
// of mk_new_context), while no other thread uses the document; the device
// font serves that layout as on the GUI thread once
// mk_prepare_threaded_layout has run (on the GUI thread).
struct mk_context;
int mk_count_chapter_pages_in(mk_context *context, mk_doc *doc, int chapter);
void mk_prepare_threaded_layout();
int mk_page_bounds(mk_doc *doc, int page, float *x0, float *y0, float *x1, float *y1);
// A page of a reflowable document named by its chapter and its page within
// the chapter, for the page functions (mk_page_bounds, mk_render,
// mk_page_chars, mk_page_links): it is loaded without laying out the
// chapters before it, so a chapter can be shown before the pages ahead of
// it are counted. -1 (no page) beyond 32766 chapters or 65535 pages.
constexpr int mk_chapter_page(int chapter, int page)
{
    return chapter < 0 || chapter > 32766 || page < 0 || page > 65535 ? -1 : -2 - (chapter * 65536 + page);
}
// Draws a page into 8-bit grey pixels: the rectangle (x, y, w, h) of the
// target at samples (its first pixel), rows stride bytes apart; ctm maps page
// units to target pixels (a, b, c, d, e, f). 0 on success.
int mk_render(mk_doc *doc, int page, const float ctm[6], unsigned char *samples, int x, int y, int w, int h,
              ptrdiff_t stride, char *err, size_t errlen);
// Draws a page on white into 32-bit pixels (bytes B, G, R, 255 in memory:
// QImage::Format_RGB32), otherwise as mk_render.
int mk_render_rgb(mk_doc *doc, int page, const float ctm[6], unsigned char *samples, int x, int y, int w, int h,
                  ptrdiff_t stride, char *err, size_t errlen);
// The characters of a page in reading order (malloc'd array, mk_free),
// each line ended by a '\n' of its own.
int mk_page_chars(mk_doc *doc, int page, mk_char **chars, int *count);
// The same with flags: MK_TEXT_LINE_ENDS adds the line feeds,
// MK_TEXT_KEEP_SPACES keeps white space as the document has it.
enum { MK_TEXT_LINE_ENDS = 1, MK_TEXT_KEEP_SPACES = 2 };
int mk_page_chars_ex(mk_doc *doc, int page, int flags, mk_char **chars, int *count);
int mk_page_links(mk_doc *doc, int page, mk_link **links, int *count);
int mk_outline_items(mk_doc *doc, mk_outline **items, int *count);
void mk_free_outline(mk_outline *items, int count);
// Metadata by MuPDF key ("info:Title"...); the length, or -1.
int mk_metadata(mk_doc *doc, const char *key, char *buffer, int size);
// The page a link inside the document leads to, or -1.
int mk_resolve_page(mk_doc *doc, const char *uri);
// ZIP archives (EPUB packages) through MuPDF's archive reader, over the
// host's bytes; null on failure (the message in err; the source is dropped).
struct mk_archive;
mk_archive *mk_open_zip(mk_source *source, char *err, size_t errlen);
// The same over a copy of data.
mk_archive *mk_open_zip_memory(const unsigned char *data, size_t length, char *err, size_t errlen);
void mk_close_archive(mk_archive *archive);
int mk_archive_count(mk_archive *archive);
// The name of entry i, copied into buffer; false when there is none.
bool mk_archive_name(mk_archive *archive, int i, char *buffer, size_t size);
// Reads an entry's inflated bytes, at most limit of them. keep: *data gets
// them (malloc'd, mk_free), else they are only counted. Answers the entry's
// length, limit + 1 when it is longer than limit (then nothing is kept), or
// -1 when the entry is missing or damaged.
int64_t mk_archive_read(mk_archive *archive, const char *name, int64_t limit, bool keep, unsigned char **data);
// Whether an entry is parsed as markup (bound mk_max_markup_entry) rather
// than decoded as a picture, font or the like (mk_max_entry).
bool mk_is_markup_entry(const char *name);
// Inflates every entry without keeping it: MK_OK, or MK_E_TOO_LARGE with
// the first entry over its bound (or that brings all of them over
// mk_max_package) named in what, or MK_E_TOO_DEEP with the first markup
// entry nested deeper than mk_max_markup_depth. With emptyEndTag, it is also told whether
// a markup entry holds an empty end tag before a tag (see mupdfguard.h).
int mk_archive_check_sizes(mk_archive *archive, char *what, size_t size, bool *emptyEndTag = nullptr);
// The first entry whose name ends in suffix (any case), read whole when it
// inflates to at most limit bytes: MK_OK with *data (malloc'd, mk_free) and
// *length, MK_E_TOO_LARGE above limit, MK_E_DAMAGED when the archive is
// damaged or has no such entry.
int mk_unzip_first(const unsigned char *zip, size_t zipLength, const char *suffix, int64_t limit,
                   unsigned char **data, size_t *length);

// ---- Fonts of reflowable layout
//
// The device font, which the kit installs: MuPDF asks for it for a PDF CID
// font without a font program and for the fallback of Chinese, Japanese and
// Korean text; its glyphs are drawn from the host's bitmaps. Asked on the
// GUI thread only. The functions never throw.
struct mk_glyph
{
    int x, y, width, height;
    int pixelSize;
    unsigned char data[1];
};

struct mk_font_hooks
{
    // The device font's file; false when it cannot be told.
    bool (*font_file)(char *path, size_t size, int *index);
    // A font name for reflowable text's fallback (MuPDF's script and
    // language codes); false when the device font does not serve it.
    bool (*fallback_name)(int script, int language, char *name, size_t size);
    // A font name for a PDF CID font (MuPDF's ordering, the serif flag).
    bool (*cid_name)(int ordering, int serif, char *name, size_t size);
    bool (*is_device_font)(const char *name);
    // One glyph bitmap (malloc'd, free()), or null.
    mk_glyph *(*glyph)(const char *name, int wmode, int code, const float m[4]);
    bool (*vertical)();
};
// Installs the hooks (copied); before mk_init.
void mk_set_font_hooks(const mk_font_hooks *hooks);
// The reflowable script code (2 Japanese, 3 Korean, 4 simplified and 5
// traditional Chinese) of MuPDF's script and language codes; 0 for others.
int mk_cjk_script_code(int script, int language);
// MuPDF's codes of the scripts and languages that tell the device font's
// faces apart, as the fallback hook receives them.
enum mk_script_name
{
    MK_SCRIPT_LATIN,
    MK_SCRIPT_ARABIC,
    MK_SCRIPT_HAN,
    MK_SCRIPT_HIRAGANA,
    MK_SCRIPT_KATAKANA,
    MK_SCRIPT_HANGUL,
    MK_SCRIPT_BOPOMOFO
};
enum mk_language_name
{
    MK_LANGUAGE_UNSET,
    MK_LANGUAGE_ZH,
    MK_LANGUAGE_ZH_HANS,
    MK_LANGUAGE_ZH_HANT,
    MK_LANGUAGE_JA,
    MK_LANGUAGE_KO
};
int mk_script_code(enum mk_script_name script);
int mk_language_code(enum mk_language_name language);
// Drops cached pages (after a relayout).
void mk_drop_cache(mk_doc *doc);
void mk_free(void *p);

}

#endif
