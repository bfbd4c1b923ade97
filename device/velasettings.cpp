// The settings file and the folder search lists.
#include "device/vela.h"
#include "device/velahelper.h"
#include "device/velaroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const char settingsList[] = "/home/settings/:/home/:./:../:/:../Ombrin/etc/";
const char templateList[] = "./etc/:../etc/:/etc/:/home/settings/:/home/:./:../:/:../Ombrin/etc/";

QString programBaseName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).baseName();
}

QString cachedFolder(QString VelaHelper::*member, const char *list, const char *fallback)
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return Vela::findPath(QLatin1String(list), QString(), QLatin1String(fallback));
    QString &cache = h->*member;
    if (cache.isEmpty())
        cache = Vela::findPath(QLatin1String(list), QString(), QLatin1String(fallback));
    return cache;
}

} // namespace

QString Vela::findPath(const QString &list, const QString &name, const QString &fallback)
{
    const QDir base(QCoreApplication::applicationDirPath());
    const QStringList entries = list.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    for (const QString &entry : entries) {
        const QString candidate = entry + name;
        if (candidate.isEmpty())
            continue;
        // Absolute entries are device paths and live under the device root;
        // relative ones are beside the program.
        const QString host = QDir::isAbsolutePath(candidate) ? VelaRoot::path(candidate)
                                                              : base.absoluteFilePath(candidate);
        const QFileInfo fi(host);
        if (fi.exists() || fi.isSymLink())
            return QDir::cleanPath(base.absoluteFilePath(host));
    }
    return QDir::cleanPath(base.absoluteFilePath(fallback + name));
}

QString VelaHelper::settingsFilePath()
{
    return Vela::findPath(QLatin1String(settingsList), programBaseName() + QLatin1String(".ini"),
                          QStringLiteral("./"));
}

QSettings *Vela::settings()
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return nullptr;
    if (h->settings)
        return h->settings;
    const QString path = VelaHelper::settingsFilePath();
    if (!QFileInfo::exists(path)) {
        resetSettings();
        h->timer_reset.stop();   // the first creation announces nothing
    }
    h->settings = new QSettings(path, QSettings::IniFormat);
    h->settings->setIniCodec("UTF-8");
    return h->settings;
}

bool Vela::resetSettings()
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return false;
    const QString templ = findPath(QLatin1String(templateList),
                                   programBaseName() + QLatin1String(".default.ini"),
                                   QStringLiteral("./"));
    if (!QFileInfo(templ).isFile())
        return false;

    QString target;
    if (h->settings) {
        target = h->settings->fileName();
        delete h->settings;   // writes pending changes first
        h->settings = nullptr;
    } else {
        target = VelaHelper::settingsFilePath();
    }

    const QString backup = target + QLatin1String(".bak");
    const bool hadFile = QFileInfo::exists(target);
    if (hadFile) {
        QFile::remove(backup);
        if (!QFile::rename(target, backup)) {
            // Without a backup the old settings must not be touched.
            qWarning("Vela::resetSettings: cannot keep %s", qPrintable(backup));
            return false;
        }
    }
    // The template's contents go to a temporary file that is renamed into
    // place: a power cut in the middle leaves no half-written settings file.
    QFile source(templ);
    QSaveFile out(target);
    // Unbuffered, so that a write that runs out of room is seen at once.
    if (source.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QByteArray data = source.readAll();
        if (source.error() == QFileDevice::NoError && out.write(data) == data.size() && out.commit()) {
            h->timer_reset.start(0, &h->device);
            return true;
        }
    }
    out.cancelWriting();
    qWarning("Vela::resetSettings: cannot copy %s", qPrintable(templ));
    if (hadFile) {
        QFile::remove(target);
        QFile::rename(backup, target);
    }
    return false;
}

QString Vela::booksPath()
{
    return cachedFolder(&VelaHelper::booksFolder, "./books:../books:/home/books:/books:../Ombrin/books", "./books");
}

QString Vela::dataPath()
{
    return cachedFolder(&VelaHelper::dataFolder, "./data:../data:/home/data:/data:../Ombrin/data", "./data");
}

QString Vela::audioPath()
{
    return cachedFolder(&VelaHelper::audioFolder, "./audio:../audio:/home/audio:/audio:../Ombrin/audio", "./audio");
}

QString Vela::imagePath()
{
    return cachedFolder(&VelaHelper::imageFolder, "./image:../image:/home/image:/image:../Ombrin/image", "./image");
}

QString Vela::mmcPath()
{
    return cachedFolder(&VelaHelper::mmcFolder, "/mnt/mmc:./mmc:../mmc:/mmc:../Ombrin/mmc", "./mmc");
}

QString Vela::etcPath()
{
    return cachedFolder(&VelaHelper::etcFolder,
                        "./etc/:../etc/:/etc/:/home/settings/:/home/:./:../:/:../Ombrin/etc/", "./");
}

QString Vela::resPath()
{
    return cachedFolder(&VelaHelper::resFolder, "./res:../res:../Ombrin/res", "./res");
}

QString Vela::mmc1p1Path()
{
    return cachedFolder(&VelaHelper::mmc1p1Folder,
                        "/mnt/mmc/mmc1p1:./mmc/mmc1p1:../mmc/mmc1p1:/mmc/mmc1p1:../Debug/mmc", "./mmc/mmc1p1");
}
