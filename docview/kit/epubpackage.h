#ifndef EPUBPACKAGE_H
#define EPUBPACKAGE_H

// Reading an EPUB package ourselves: its ZIP directory, container, package
// file, manifest, spine and metadata. Used where MuPDF alone would refuse a
// readable book (references that do not resolve as written, a missing
// container or contents file) and to read descriptive data without laying
// the book out.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "docview/mupdf/mupdfcore.h"

namespace mukit {

// A ZIP archive read through MuPDF's archive reader.
class ZipReader
{
public:
    // read(offset, length) answers the bytes there (fewer at the end).
    using ReadFn = std::function<QByteArray(qint64, int)>;

    // The largest entries and package that a book may have (the MuPDF
    // layer's bounds).
    static constexpr qint64 kMaxMarkup = mk_max_markup_entry;
    static constexpr qint64 kMaxEntry = mk_max_entry;
    static constexpr qint64 kMaxTotal = mk_max_package;

    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    bool open(const ReadFn &read, qint64 size);
    QStringList names() const { return m_order; }
    bool contains(const QString &name) const { return m_names.contains(name); }
    // The inflated contents, or a null array when the entry is missing,
    // damaged or longer than limit.
    QByteArray file(const QString &name, qint64 limit = kMaxEntry) const;
    // Inflates every entry without keeping it: false, with the entry named
    // in *what, when one is above its limit or all of them together are
    // above kMaxTotal, or when markup nests deeper than MuPDF can lay out
    // (*deep set then). *mend (when given) tells whether a markup entry must
    // be mended before MuPDF reads it (mendedEpub).
    bool sizesAllowed(QString *what, bool *mend = nullptr, bool *deep = nullptr) const;
    static bool isMarkup(const QString &name);

private:
    ::mk_archive *m_archive = nullptr;
    QSet<QString> m_names;
    QStringList m_order;
};

struct EpubTocEntry
{
    QString title;
    QString path;     // resolved ZIP path of the target
    int depth = 0;
};

struct EpubPackage
{
    QVector<EpubTocEntry> toc;        // from the navigation document
    QString navPath;
    QString opfPath;                  // inside the ZIP
    QMap<QString, QString> metadata;  // "DC.title" ... first value of each
    QStringList spine;                // resolved ZIP paths, in reading order
    QString ncxPath;                  // resolved, or empty
    bool exact = true;                // every reference resolved as written
    QByteArray metadataXml;           // the package file's metadata element
};

// Reads the package; false when no package file can be found.
bool readEpubPackage(const ZipReader &zip, EpubPackage *package);

// A clean copy of the book that MuPDF opens: the same files, a container
// and a package file whose references all resolve. Empty when the book has
// no readable chapter. mend: markup mended as by mendedEpub.
QByteArray rebuildEpub(const ZipReader &zip, const EpubPackage &package, bool mend = false);
// The book as written, its markup entries mended where MuPDF would crash on
// them (see docview/mupdf/mupdfguard.h); empty when it cannot be written.
QByteArray mendedEpub(const ZipReader &zip);

// A ZIP archive of stored entries, written by MuPDF's ZIP writer.
QByteArray storedZip(const QVector<QPair<QString, QByteArray>> &entries);

} // namespace mukit

#endif
