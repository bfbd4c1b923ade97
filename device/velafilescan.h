#ifndef VELAFILESCAN_H
#define VELAFILESCAN_H

#include <QStringList>

// The files below the given folders whose names match one of the patterns
// ("*.mp3"; case is ignored), in walk order. Empty folder names are
// skipped; symbolic links to folders are never followed.
QStringList velaFindFiles(const QStringList &folders, const QStringList &patterns);

#endif
