#ifndef EPUBPACKAGE_H
#define EPUBPACKAGE_H

// Reading an EPUB package ourselves: its ZIP directory, container, package
// file, manifest, spine and metadata. Used where MuPDF alone would refuse a
// readable book (references that do not resolve as written, a missing
// container or contents file) and to read descriptive data without laying
// the book out.

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace mukit {

class ZipReader
{
public:
    // read(offset, length) answers the bytes there (fewer at the end).
    using ReadFn = std::function<QByteArray(qint64, int)>;

    bool open(const ReadFn &read, qint64 size);
    QStringList names() const { return m_order; }
    bool contains(const QString &name) const { return m_entries.contains(name); }
    // The inflated contents, or a null array.
    QByteArray file(const QString &name, int limit = 64 * 1024 * 1024) const;

private:
    struct Entry
    {
        quint16 method = 0;
        quint32 compressed = 0;
        quint32 size = 0;
        quint32 offset = 0;
    };
    ReadFn m_read;
    qint64 m_size = 0;
    QHash<QString, Entry> m_entries;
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
// no readable chapter.
QByteArray rebuildEpub(const ZipReader &zip, const EpubPackage &package);

// A ZIP archive of stored entries.
QByteArray storedZip(const QVector<QPair<QString, QByteArray>> &entries);

} // namespace mukit

#endif
