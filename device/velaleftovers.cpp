// Removal of the temporary files that killed writes leave beside the stores.
#include "device/velaleftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace VelaLeftovers {

namespace {

// mkstemp and QSaveFile put "." and six letters or digits after the name.
const int suffixLength = 6;

bool hasTemporarySuffix(const QString &fileName, int nameLength)
{
    if (fileName.size() != nameLength + 1 + suffixLength || fileName.at(nameLength) != QLatin1Char('.'))
        return false;
    for (int i = fileName.size() - suffixLength; i < fileName.size(); ++i) {
        const ushort c = fileName.at(i).unicode();
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

template <typename Matches>
int removeMatching(const QDir &folder, Matches matches)
{
    int removed = 0;
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        if (!matches(entry))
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

} // namespace

bool isTemporaryOf(const QString &fileName, const QString &storeName)
{
    return !storeName.isEmpty() && fileName.startsWith(storeName) && hasTemporarySuffix(fileName, storeName.size());
}

bool isTemporaryOfAny(const QString &fileName, const QString &storeSuffix)
{
    const int nameLength = fileName.size() - 1 - suffixLength;
    return !storeSuffix.isEmpty() && nameLength > storeSuffix.size() && hasTemporarySuffix(fileName, nameLength)
           && QStringRef(&fileName, 0, nameLength).endsWith(storeSuffix);
}

int removeTemporaries(const QString &storePath)
{
    const QFileInfo store(storePath);
    const QString name = store.fileName();
    if (name.isEmpty())
        return 0;
    return removeMatching(store.absoluteDir(), [&name](const QString &entry) { return isTemporaryOf(entry, name); });
}

int removeTemporariesIn(const QString &folder, const QString &storeSuffix)
{
    if (storeSuffix.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    return removeMatching(QDir(folder),
                          [&storeSuffix](const QString &entry) { return isTemporaryOfAny(entry, storeSuffix); });
}

} // namespace VelaLeftovers
