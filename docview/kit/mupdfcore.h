#ifndef MUPDFCORE_H
#define MUPDFCORE_H

// Plain functions around MuPDF. MuPDF reports errors with setjmp/longjmp,
// so every MuPDF call of the kit lives in these functions, which hold no
// C++ object with a destructor; errors come back as return codes with the
// message copied into a buffer. Everything runs on the GUI thread, over one
// process-wide MuPDF context.

#include <cstddef>
#include <cstdint>

extern "C++" {

struct mk_doc;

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

// Opens a document from the host's bytes. magic is a MIME type or a file
// name. null on failure (the message in err); the source is dropped then.
mk_doc *mk_open(const char *magic, mk_source *source, char *err, size_t errlen);
// The same over a memory buffer that the document copies.
mk_doc *mk_open_memory(const char *magic, const unsigned char *data, size_t length, char *err, size_t errlen);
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
// Lays one chapter out (when it is not yet) and answers its pages; -1 on failure.
int mk_count_chapter_pages(mk_doc *doc, int chapter);
int mk_page_bounds(mk_doc *doc, int page, float *x0, float *y0, float *x1, float *y1);
// Draws a page into 8-bit grey pixels: the rectangle (x, y, w, h) of the
// target at samples (its first pixel), rows stride bytes apart; ctm maps page
// units to target pixels (a, b, c, d, e, f). 0 on success.
int mk_render(mk_doc *doc, int page, const float ctm[6], unsigned char *samples, int x, int y, int w, int h,
              ptrdiff_t stride, char *err, size_t errlen);
// The characters of a page in reading order (malloc'd array, mk_free).
int mk_page_chars(mk_doc *doc, int page, mk_char **chars, int *count);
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
void mk_close_archive(mk_archive *archive);
int mk_archive_count(mk_archive *archive);
// The name of entry i, copied into buffer; false when there is none.
bool mk_archive_name(mk_archive *archive, int i, char *buffer, size_t size);
// Reads an entry's inflated bytes, at most limit of them. keep: *data gets
// them (malloc'd, mk_free), else they are only counted. Answers the entry's
// length, limit + 1 when it is longer than limit (then nothing is kept), or
// -1 when the entry is missing or damaged.
int64_t mk_archive_read(mk_archive *archive, const char *name, int64_t limit, bool keep, unsigned char **data);
// A ZIP archive of the entries, stored uncompressed in the given order,
// written by MuPDF's ZIP writer (malloc'd, mk_free); 0 on success.
int mk_write_zip(int count, const char *const *names, const unsigned char *const *data, const size_t *lengths,
                 unsigned char **out, size_t *outLength);
// Drops cached pages (after a relayout).
void mk_drop_cache(mk_doc *doc);
void mk_free(void *p);

}

#endif
