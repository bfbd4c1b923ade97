// Removal of the temporary files that killed writes leave beside the stores.
#include "device/velaleftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace VelaLeftovers {

namespace {

// mkstemp and QSaveFile put "." and six letters or digits after the name.
const int suffixLength = 6;

// A unit of that suffix: an ASCII letter or digit.
bool suffixUnit(unsigned c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool hasTemporarySuffix(const QString &fileName, int nameLength)
{
    if (fileName.size() != nameLength + 1 + suffixLength || fileName.at(nameLength) != QLatin1Char('.'))
        return false;
    for (int i = fileName.size() - suffixLength; i < fileName.size(); ++i) {
        if (!suffixUnit(fileName.at(i).unicode()))
            return false;
    }
    return true;
}

bool temporaryShaped(const char *name)
{
    const size_t size = std::strlen(name);
    if (size < size_t(1 + suffixLength) || name[size - 1 - suffixLength] != '.')
        return false;
    for (size_t i = size - suffixLength; i < size; ++i) {
        if (!suffixUnit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// Lists the folder's names and looks only at those that match (a listing
// with the entries' types would look at every one, and a library scan
// lists every folder of books).
template <typename Matches>
int removeMatching(const QDir &folder, Matches matches)
{
    int removed = 0;
    const QString base = folder.absolutePath() + QLatin1Char('/');
    DIR *dir = ::opendir(QFile::encodeName(base).constData());
    if (!dir)
        return 0;
    QStringList found;
    while (const dirent *e = ::readdir(dir)) {
        // Every temporary name ends in "." and six ASCII letters or digits,
        // bytes the name's encoding gives as they are: other names are
        // passed over before they are decoded.
        if (!temporaryShaped(e->d_name))
            continue;
        const QString name = QFile::decodeName(e->d_name);
        if (name != QLatin1String(".") && name != QLatin1String("..") && matches(name))
            found << name;
    }
    ::closedir(dir);
    found.sort();
    for (const QString &entry : qAsConst(found)) {
        // Files only: no folder, and a link is never followed nor removed.
        const QString path = base + entry;
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))
            continue;
        if (QFile::remove(path)) {
            ++removed;
            qInfo("VelaLeftovers: removed %s, left by a write cut short", qPrintable(path));
        } else {
            qWarning("VelaLeftovers: cannot remove %s", qPrintable(path));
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
    // A missing folder, or one that is no folder, fails to open: no look
    // at it first (a library scan sweeps two a folder of books).
    if (storeSuffix.isEmpty() || folder.isEmpty())
        return 0;
    return removeMatching(QDir(folder),
                          [&storeSuffix](const QString &entry) { return isTemporaryOfAny(entry, storeSuffix); });
}

} // namespace VelaLeftovers
