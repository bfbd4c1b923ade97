#ifndef BOOKINFOSCAN_H
#define BOOKINFOSCAN_H

#include "library/bookinfo.h"

#include <limits>

// The library scan's way to BookInfoFile::load: the book's modification
// time (milliseconds since the epoch) comes with the folder walk instead of
// a look at the book; velaBookNotSeen when the walk could not look at it.
constexpr qint64 velaBookNotSeen = std::numeric_limits<qint64>::min();
bool velaLoadScannedBook(BookInfoFile &file, BookInfo *info, qint64 bookModified);

// The size above which an info file counts as damaged: only that much of
// it is read (a few thousand annotations fit many times over).
extern qint64 velaInfoFileLimit;

#endif
