#ifndef FOLDERRECORD_H
#define FOLDERRECORD_H

#include "library/bookinfo.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

struct VelaWalkFile;

// The library scan's record of one folder of books: for each book the
// record its info file gives, with the book's and the info file's size and
// modification time when it was read. A rescan takes a book's record from
// there while both are as they were, and reads the info file otherwise;
// the info files stay what counts, the record is only a faster way to
// them. It lives beside the info files, one file a folder (".folder.info"
// in the folder's ".info", or in the data folder's place for the folder's
// info files when ".info" cannot be written), and is written whole through
// a temporary file renamed into place. A missing, damaged or foreign one
// costs the reads of the info files, which make it again.
struct FolderRecordEntry
{
    enum Place : quint8 { Primary = 0, Fallback = 1 };

    qint64 bookSize = -1;
    qint64 bookModified = 0;   // milliseconds since the epoch
    quint8 place = Primary;
    qint64 infoSize = -1;
    qint64 infoModified = 0;   // nanoseconds since the epoch
    BookInfo info;             // all but filePath
};

namespace FolderRecord {

using Entries = QList<QPair<QString, FolderRecordEntry>>;

// The record's file name inside an info folder.
QString fileName();
// Reads a record: false when it is not a whole record of this kind (cut,
// damaged, of another version), entries then empty. Sizes and counts are
// believed only as far as the bytes at hand hold them.
bool read(const QByteArray &data, QHash<QString, FolderRecordEntry> *entries);
QByteArray write(const Entries &entries);
// The bytes of a record's body followed by their check sum, as a record
// ends.
QByteArray sealed(QByteArray body);

// The largest record read (a folder of many thousand books fits many
// times over); a larger file counts as damaged.
extern qint64 sizeLimit;
// An info file changed this recently (milliseconds before its folder's scan
// began) is not taken into the record: a change within the file system's
// time step, of the same size, would not be seen.
extern qint64 settleTime;

} // namespace FolderRecord

// One walk of the library over folders of books: enter() each folder as
// the walk comes to it, then book() for each of its books; the folder's
// record is written, when it changed, as the next folder is entered, at
// finish() or at the end.
class FolderScan
{
public:
    FolderScan() = default;
    ~FolderScan() { finish(); }
    FolderScan(const FolderScan &) = delete;
    FolderScan &operator=(const FolderScan &) = delete;

    void enter(const QString &folder);
    void book(const VelaWalkFile &file, BookInfo *info);
    void finish();

private:
    void readRecord();
    bool cached(const QString &name, const VelaWalkFile &file, BookInfo *info);

    QString m_folder;   // absolute, with a slash at the end; empty: none
    int m_infoFolder = -1;   // the folder's ".info", open to look into
    int m_fallbackFolder = -1;   // its place under the data folder: -1 not looked at, 0 none, 1 there
    bool m_madeInfoFolder = false;   // the folder's ".info" was made by this scan
    qint64 m_started = 0;
    bool m_changed = false;
    QHash<QString, FolderRecordEntry> m_old;
    QVector<QString> m_kept;        // the names of m_old's records still current
    FolderRecord::Entries m_new;    // records made by this scan
    QByteArray m_buffer;            // where the records are read
};

#endif
