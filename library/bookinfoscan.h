#ifndef BOOKINFOSCAN_H
#define BOOKINFOSCAN_H

#include "library/bookinfo.h"

#include <limits>

// The library scan's way to BookInfoFile::load: the book's modification
// time (milliseconds since the epoch) comes with the folder walk instead of
// a look at the book; velaBookNotSeen when the walk could not look at it.
// noFallbackFolder: the scan found no folder for the book's folder under
// the data folder's info folder, so no info file is looked for there.
// newInfoFolder: the scan made the book's folder's info folder a moment
// ago, so no info file is looked for in it (the new file's write still
// checks that none is there).
constexpr qint64 velaBookNotSeen = std::numeric_limits<qint64>::min();
bool velaLoadScannedBook(BookInfoFile &file, BookInfo *info, qint64 bookModified, bool noFallbackFolder = false,
                         bool newInfoFolder = false);
// Whether a book's record as its info file holds it is current for a book
// of that modification time: what velaLoadScannedBook checks before it
// makes the record again from the book.
bool velaScannedInfoCurrent(const BookInfo &info, qint64 bookModified);
// The primary info path of a book (BookInfoFile::primaryPath), quick for
// the clean absolute paths the library's walk gives.
QString velaPrimaryInfoPath(const QString &bookPath);

// Reads a small file whole: Missing exactly when QFileInfo::exists would
// say false; Unreadable for a file that is there but cannot be read (a
// folder among them); TooLarge for a file above limit bytes, of which only
// that much is read.
enum class VelaFileRead { Missing, Unreadable, Read, TooLarge };
VelaFileRead velaReadBounded(const QString &path, QByteArray *data, qint64 limit);

// How many times an info file was opened to be read (the whole file or
// what is left of a damaged one), for tests and measurements.
extern quint64 velaInfoFileReads;

// The size above which an info file counts as damaged: only that much of
// it is read (a few thousand annotations fit many times over).
extern qint64 velaInfoFileLimit;

#endif
