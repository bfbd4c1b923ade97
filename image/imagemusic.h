#ifndef IMAGEMUSIC_H
#define IMAGEMUSIC_H

#include <QString>

class QAbstractItemModel;
class QModelIndex;

// What the background-music picker uses of the music library. The library
// lives beside the image screens, so the program plugs it in here
// (installImageMusicLibrary); without it the picker lists nothing.
struct ImageMusicLibrary
{
    // Reads the library again from the storage and returns its model.
    QAbstractItemModel *(*reload)() = nullptr;
    // Sorts the library: 0 by time, anything else by file name.
    void (*sort)(int sortType) = nullptr;
    // The song of a row: its path and its name as shown (false: no song).
    bool (*song)(const QModelIndex &index, QString *path, QString *name) = nullptr;
};

void installImageMusicLibrary(const ImageMusicLibrary &library);
const ImageMusicLibrary &imageMusicLibrary();

#endif
