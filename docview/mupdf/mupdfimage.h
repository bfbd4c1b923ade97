#ifndef MUPDFIMAGE_H
#define MUPDFIMAGE_H

// The MuPDF layer's pages drawn into Qt images.

#include "docview/mupdf/mupdfcore.h"

#include <QImage>

// The whole page drawn on white at scale (pixels per page unit), turned
// clockwise by rotation degrees (a multiple of 90), as a QImage of format
// RGB32; a null image on failure (the code in mk_last_error()).
QImage mk_page_image(mk_doc *doc, int page, float scale, int rotation = 0);

#endif
