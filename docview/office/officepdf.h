#ifndef OFFICEPDF_H
#define OFFICEPDF_H

/*
 * The office viewer's contact with MuPDF: a converted document (PDF) opened,
 * measured, drawn and read. MuPDF reports errors by longjmp, so its calls
 * are made here, in C. One OfficePdf owns one MuPDF context; it is used by
 * one thread at a time (the viewer holds a lock around every call).
 */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OfficePdf OfficePdf;

typedef struct OfficePdfChar
{
    int c;
    int line;
    float x0, y0, x1, y1;   /* in page points */
} OfficePdfChar;

/* Opens a PDF file; null when it cannot be opened or has no pages. */
OfficePdf *officepdf_open(const char *path);
void officepdf_close(OfficePdf *pdf);

int officepdf_page_count(OfficePdf *pdf);
/* Page size in points; 0 on failure. */
int officepdf_page_size(OfficePdf *pdf, int page, float *width, float *height);

/* Draws a 0-based page on white at scale (pixels per point) into a new
 * 32-bit buffer (byte order B, G, R, A) of *width x *height pixels with
 * *stride bytes per row; free it with officepdf_free. Null on failure. */
unsigned char *officepdf_render(OfficePdf *pdf, int page, float scale, int *width, int *height, int *stride);

/* The characters of a 0-based page; -1 on failure. Free with officepdf_free. */
int officepdf_page_chars(OfficePdf *pdf, int page, OfficePdfChar **chars);

void officepdf_free(void *memory);

#ifdef __cplusplus
}
#endif

#endif
