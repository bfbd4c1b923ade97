#include "device/velafilescan.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

QStringList velaFindFiles(const QStringList &folders, const QStringList &patterns)
{
    QStringList files;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    return files;
}

void velaWalkFolder(const QString &folder, const QStringList &patterns,
                    const std::function<bool(const QString &folder)> &enter,
                    const std::function<void(const QFileInfo &file)> &file)
{
    if (folder.isEmpty() || (enter && !enter(folder)))
        return;
    QDir dir(folder);
    dir.setNameFilters(patterns);
    // Name filters apply to folders too unless AllDirs is given.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Readable | QDir::AllDirs
                                                        | QDir::NoDotAndDotDot,
                                                    QDir::Name | QDir::DirsFirst);
    QStringList folders;
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (entry.isDir()) {
            if (!entry.isSymLink())
                folders << entry.absoluteFilePath();
        } else if (file) {
            file(entry);
        }
    }
    for (const QString &sub : qAsConst(folders))
        velaWalkFolder(sub, patterns, enter, file);
}
