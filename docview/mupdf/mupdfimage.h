#ifndef MUPDFIMAGE_H
#define MUPDFIMAGE_H

// The MuPDF layer's calls in Qt's terms: pages drawn into images, ZIP
// archives written from byte arrays.

#include "docview/mupdf/mupdfcore.h"

#include <QByteArray>
#include <QImage>
#include <QPair>
#include <QString>
#include <QVector>

// The whole page drawn on white at scale (pixels per page unit), turned
// clockwise by rotation degrees (a multiple of 90), as a QImage of format
// RGB32; a null image on failure (the code in mk_last_error()).
QImage mk_page_image(mk_doc *doc, int page, float scale, int rotation = 0);

// A ZIP archive of the entries (name, bytes) in the given order, stored or
// deflated (mk_write_zip); empty on failure.
QByteArray mk_zip_bytes(const QVector<QPair<QString, QByteArray>> &entries, bool deflated = false);

#endif
