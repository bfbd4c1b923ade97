#ifndef FB2CORE_H
#define FB2CORE_H

/*
 * The FB2 engine's contact with MuPDF, through the MuPDF layer
 * (docview/mupdf): plain results only.
 *
 * One Fb2Core holds at most one laid-out book, in a MuPDF context of its
 * own. A core is used from one thread at a time.
 */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Fb2Core Fb2Core;

/* One character of a page with its box in page pixels. Characters follow in
 * reading order; line grows by one for each new line of the page. */
typedef struct Fb2Char
{
    int c;
    int line;
    float x0, y0, x1, y1;
} Fb2Char;

/* One entry of the book's contents, in document order; depth 0 for the
 * top level. title is UTF-8, owned by the list. */
typedef struct Fb2OutlineEntry
{
    char *title;
    int page;
    float y;
    int depth;
} Fb2OutlineEntry;

/* A core with its own MuPDF context; null when MuPDF cannot start. */
Fb2Core *fb2core_new(void);
void fb2core_free(Fb2Core *core);

/* Opens an FB2 book from its XML bytes (the core keeps its own copy), with
 * the style sheet css (UTF-8, may be null). 0 on success. */
int fb2core_open(Fb2Core *core, const char *data, size_t length, const char *css);

/* Lays the open book out into pages of width x height pixels at a font
 * size of em pixels. 0 on success. */
int fb2core_layout(Fb2Core *core, float width, float height, float em);

/* Pages of the current layout; 0 when nothing is laid out. */
int fb2core_page_count(Fb2Core *core);

/* Draws a page on white into the core's page buffer (32-bit, byte order
 * B, G, R, A); the buffer stays valid until the next draw, layout or free.
 * Null on failure. */
const unsigned char *fb2core_render(Fb2Core *core, int page, int *width, int *height, int *stride);

/* The characters of a page: a new array (free with fb2core_free_chars) in
 * *chars and its length as the result; -1 on failure. */
int fb2core_page_chars(Fb2Core *core, int page, Fb2Char **chars);
void fb2core_free_chars(Fb2Char *chars);

/* The contents of the current layout, flattened in document order: a new
 * array in *entries and its length as the result (0 when the book has
 * none, -1 on failure). */
int fb2core_outline(Fb2Core *core, Fb2OutlineEntry **entries);
void fb2core_free_outline(Fb2OutlineEntry *entries, int count);

/* Reads the first member of a ZIP archive whose name ends in ".fb2" (any
 * case). At most limit bytes are taken: a member that is larger fails
 * with 2. 0 on success with a malloc'd copy in *out (free with
 * fb2core_free_bytes) and its length in *length; 1 when the archive is
 * damaged or holds no book. */
int fb2core_unzip_book(const char *zip, size_t zipLength, size_t limit, char **out, size_t *length);
void fb2core_free_bytes(char *bytes);

#ifdef __cplusplus
}
#endif

#endif
