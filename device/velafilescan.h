#ifndef VELAFILESCAN_H
#define VELAFILESCAN_H

#include <QStringList>

#include <functional>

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

#endif
