#ifndef VELAFILESCAN_H
#define VELAFILESCAN_H

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <limits>

class QFileInfo;

// The files below the given folders whose names match one of the patterns
// ("*.mp3"; case is ignored), in walk order. Empty folder names are
// skipped; symbolic links to folders are never followed.
QStringList velaFindFiles(const QStringList &folders, const QStringList &patterns);

// Walks one folder tree in name order: in each folder first the readable
// files matching the patterns (case ignored), each given to file(), then
// the sub-folders in name order, depth first. enter() is asked for every
// folder (the top one included) before it is listed; false skips it.
// Hidden entries are not listed; symbolic links to folders are never
// followed.
void velaWalkFolder(const QString &folder, const QStringList &patterns,
                    const std::function<bool(const QString &folder)> &enter,
                    const std::function<void(const QFileInfo &file)> &file);

// One file found by velaWalkFiles: its absolute path and name (the path's
// last part), its modification time in milliseconds since the epoch and
// its size in bytes (a link's target's; unseen and -1 when it could not be
// looked at).
struct VelaWalkFile
{
    static constexpr qint64 unseen = std::numeric_limits<qint64>::min();

    QString path;
    QString name;
    qint64 modified = unseen;
    qint64 size = -1;
};

// The same walk, giving each file's path, modification time and size.
void velaWalkFiles(const QString &folder, const QStringList &patterns,
                   const std::function<bool(const QString &folder)> &enter,
                   const std::function<void(const VelaWalkFile &file)> &file);

// Writes all of data to an open file, going on after interruptions and
// short writes; false on an error.
bool velaWriteAll(int fd, const QByteArray &data);

#endif
