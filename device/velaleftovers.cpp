// Removal of the temporary files that killed writes leave beside the stores.
#include "device/velaleftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace VelaLeftovers {

bool isTemporaryOf(const QString &fileName, const QString &storeName)
{
    // mkstemp and QSaveFile put six letters or digits after the name.
    const int suffix = 6;
    if (storeName.isEmpty() || fileName.size() != storeName.size() + 1 + suffix || !fileName.startsWith(storeName)
        || fileName.at(storeName.size()) != QLatin1Char('.'))
        return false;
    for (int i = fileName.size() - suffix; i < fileName.size(); ++i) {
        const ushort c = fileName.at(i).unicode();
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

int removeTemporaries(const QString &storePath)
{
    const QFileInfo store(storePath);
    const QString name = store.fileName();
    if (name.isEmpty())
        return 0;
    const QDir folder = store.absoluteDir();
    int removed = 0;
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        if (!isTemporaryOf(entry, name))
            continue;
        if (QFile::remove(folder.filePath(entry))) {
            ++removed;
            qInfo("VelaLeftovers: removed %s, left by a write cut short", qPrintable(folder.filePath(entry)));
        } else {
            qWarning("VelaLeftovers: cannot remove %s", qPrintable(folder.filePath(entry)));
        }
    }
    return removed;
}

} // namespace VelaLeftovers
