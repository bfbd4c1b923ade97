#ifndef MUPDFZIP_H
#define MUPDFZIP_H

// ZIP archives written by MuPDF's ZIP writer (the EPUB packages the kit
// rebuilds), in memory. The writer stores its entries uncompressed (MuPDF's
// writer deflates nothing, whatever it is asked).

#include "docview/mupdf/mupdfcore.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

// A ZIP archive of the entries, stored uncompressed in the given order
// (malloc'd, mk_free); 0 on success.
int mk_write_zip_stored(int count, const char *const *names, const unsigned char *const *data,
                        const size_t *lengths, unsigned char **out, size_t *outLength);

// A ZIP archive of the entries (name, bytes), stored in the given order;
// empty on failure.
QByteArray mk_zip_bytes(const QVector<QPair<QString, QByteArray>> &entries);

#endif
