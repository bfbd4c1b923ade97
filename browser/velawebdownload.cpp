#include "browser/velawebdownload.h"
#include "device/vela.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariant>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace VelaWebDownload {

namespace {

const char *const finalPathProperty = "velaDownloadFinalPath";
const char *const failedProperty = "velaDownloadFailed";

WriteFunction writeFunction = nullptr;
int stallLimit = 60000;

} // namespace

QString targetFolder()
{
    return Vela::mmcPath() + QStringLiteral("/mmc0p2");
}

QString dispositionName(const QByteArray &header)
{
    const QString value = QString::fromLatin1(header);
    const int at = value.indexOf(QLatin1String("filename="));
    if (at < 0)
        return QString();
    QString name = value.mid(at + 9);
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    else if (name.size() >= 3 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char(';')))
        name = name.mid(1, name.size() - 3);
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

QString cleanName(const QString &name)
{
    const int slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString clean;
    for (const QChar c : name.mid(slash + 1)) {
        if (c.category() == QChar::Other_Control || c == QChar(0x7f))
            continue;
        clean += c;
    }
    if (clean.isEmpty() || clean.startsWith(QLatin1Char('.')))
        return QString();

    if (clean.toUtf8().size() > maxNameBytes) {
        // Keep a short ending ("book.epub" stays an .epub); cut the rest at
        // a character boundary.
        const int dot = clean.lastIndexOf(QLatin1Char('.'));
        const QString ending = dot > 0 && clean.size() - dot <= 16 ? clean.mid(dot) : QString();
        const QString stem = clean.left(clean.size() - ending.size());
        const int room = maxNameBytes - ending.toUtf8().size();
        // One walk over the name, a character (a surrogate pair being one)
        // at a time: the name can be as long as a header line.
        int keep = 0;
        int bytes = 0;
        while (keep < stem.size()) {
            const int units = stem.at(keep).isHighSurrogate() && keep + 1 < stem.size()
                    && stem.at(keep + 1).isLowSurrogate() ? 2 : 1;
            bytes += stem.midRef(keep, units).toUtf8().size();
            if (bytes > room)
                break;
            keep += units;
        }
        if (keep == 0)
            return QString();
        clean = stem.left(keep) + ending;
    }
    return clean;
}

bool isStoredName(const QString &name)
{
    return name.contains(QLatin1String(".epub")) || name.contains(QLatin1String(".pdf"))
        || name.contains(QLatin1String(".txt"));
}

bool openTemporary(QFile &file, const QString &path)
{
    if (file.isOpen())
        file.close();
    file.setProperty(finalPathProperty, QVariant());
    file.setProperty(failedProperty, QVariant());

    const QFileInfo info(path);
    // A temporary file of a download that never ended (the power went, the
    // program was ended) is left over; downloads run one at a time, so any
    // found now is such a one.
    const QDir folder(info.absolutePath());
    static const QRegularExpression stale(QStringLiteral("^\\.download-[A-Za-z0-9]{6}\\.part$"));
    const QStringList found = folder.entryList({QStringLiteral(".download-*.part")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : found) {
        if (stale.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
    }

    // The name is made and claimed by QTemporaryFile (exclusive create), then
    // reopened through the caller's file object.
    QTemporaryFile claim(info.absolutePath() + QStringLiteral("/.download-XXXXXX.part"));
    claim.setAutoRemove(false);
    if (!claim.open())
        return false;
    const QString temporary = claim.fileName();
    claim.close();

    file.setFileName(temporary);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        QFile::remove(temporary);
        return false;
    }
    file.setProperty(finalPathProperty, info.absoluteFilePath());
    return true;
}

bool write(QFile &file, const QByteArray &data)
{
    if (hasFailed(file) || !file.isOpen()) {
        file.setProperty(failedProperty, true);
        return false;
    }
    const qint64 written = writeFunction ? writeFunction(file, data) : file.write(data);
    if (written != data.size()) {
        file.setProperty(failedProperty, true);
        return false;
    }
    return true;
}

bool hasFailed(const QFile &file)
{
    return file.property(failedProperty).toBool();
}

QString finalPath(const QFile &file)
{
    return file.property(finalPathProperty).toString();
}

bool store(QFile &file)
{
    const QString target = finalPath(file);
    if (!file.isOpen() || target.isEmpty())
        return false;
    bool ok = !hasFailed(file) && file.flush();
    if (ok && file.handle() >= 0) {
        // The temporary file was made readable by its owner only; the
        // stored file is readable by all, as the storage's other files. A
        // file system without modes (FAT) may refuse: that does not matter.
        (void)::fchmod(file.handle(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
        ok = ::fsync(file.handle()) == 0;
    }
    file.close();
    if (ok && file.error() != QFileDevice::NoError)
        ok = false;
    // rename(2) replaces an older file of the name in one step: a reader sees
    // either the old file or the whole new one.
    if (ok)
        ok = std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok)
        QFile::remove(file.fileName());
    file.setProperty(finalPathProperty, QVariant());
    return ok;
}

bool discard(QFile &file)
{
    if (file.isOpen())
        file.close();
    const bool hadTemporary = !finalPath(file).isEmpty();
    file.setProperty(finalPathProperty, QVariant());
    if (!hadTemporary)
        return true;
    return !file.exists() || file.remove();
}

void setWriteFunction(WriteFunction function)
{
    writeFunction = function;
}

int stallTimeout()
{
    return stallLimit;
}

void setStallTimeout(int ms)
{
    stallLimit = ms > 0 ? ms : 60000;
}

} // namespace VelaWebDownload
