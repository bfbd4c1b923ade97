// Compiled into every program that links the image and music screens:
// gives the slideshow's background-music picker the music library before
// main() runs.
#include "image/imagemusic.h"
#include "music/qmusicmodel.h"

#include <QVariant>

namespace {

QAbstractItemModel *reloadLibrary()
{
    QMusicModel::reloadMusics();
    return QMusicModel::getInstance();
}

void sortLibrary(int sortType)
{
    QMusicModel::getInstance()->sortByType(sortType);
}

bool songAt(const QModelIndex &index, QString *path, QString *name)
{
    if (!index.isValid() || !index.model())
        return false;
    const QVariant v = index.model()->data(index, Qt::DisplayRole);
    if (!v.canConvert<QMusicInfo>())
        return false;
    const QMusicInfo info = v.value<QMusicInfo>();
    *path = info.path;
    *name = info.name;
    return true;
}

struct InstallImageMusic
{
    InstallImageMusic() { installImageMusicLibrary({&reloadLibrary, &sortLibrary, &songAt}); }
} installImageMusic;

} // namespace
