#ifndef VELALEFTOVERS_H
#define VELALEFTOVERS_H

#include <QString>

// What a write cut short leaves behind. The stores write a temporary file
// beside their file and rename it into place (mkstemp, QSaveFile); a write
// killed half-way leaves that temporary file, an older copy of the store,
// named as the store plus "." and six letters or digits.
namespace VelaLeftovers {

// Whether fileName is a temporary name of the store named storeName.
bool isTemporaryOf(const QString &fileName, const QString &storeName);
// Whether fileName is a temporary name of a store whose name ends with
// storeSuffix and has more before it (any book's ".info").
bool isTemporaryOfAny(const QString &fileName, const QString &storeSuffix);
// Removes the regular files beside the store at storePath that carry one
// of its temporary names, and nothing else; answers how many went.
int removeTemporaries(const QString &storePath);
// Removes the regular files of folder that carry a temporary name of a
// store whose name ends with storeSuffix, and nothing else; answers how
// many went (0 also when there is no such folder).
int removeTemporariesIn(const QString &folder, const QString &storeSuffix);

} // namespace VelaLeftovers

#endif
