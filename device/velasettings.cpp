// The settings file and the folder search lists.
#include "device/vela.h"
#include "device/velahelper.h"
#include "device/velaini.h"
#include "device/velaroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <cstdio>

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

// Where the program lives on the device; relative entries of the search
// lists start there.
const char deviceProgramFolder[] = "/usr/local/astrel/bin";

// The host path of an entry of a search list, clean and absolute: absolute
// entries are device paths and live under the device root. Relative ones
// are beside the program: on the device its own folder; in the PC build
// under a device root the program's folder as the device has it, inside
// the root, so nothing is looked up, made or written beside the PC's copy
// of the program.
QString hostPath(const QString &candidate)
{
    if (QDir::isAbsolutePath(candidate))
        return QDir::cleanPath(VelaRoot::path(candidate));
    if (VelaRoot::required() && VelaRoot::active())
        return QDir::cleanPath(VelaRoot::path(QLatin1String(deviceProgramFolder) + QLatin1Char('/') + candidate));
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(candidate));
}

// Copies a file's contents over another path through a temporary file that
// reaches the disk before it is renamed into place: the destination is at
// every instant either what it was or a whole copy.
bool copyWhole(const QString &from, const QString &to)
{
    // The folder may be new: the program's own folder in a fresh device root.
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile source(from);
    QSaveFile out(to);
    // Unbuffered, so that a write that runs out of room is seen at once.
    if (source.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QByteArray data = source.readAll();
        if (source.error() == QFileDevice::NoError && out.write(data) == data.size() && out.commit())
            return true;
    }
    out.cancelWriting();
    return false;
}

int settingsLockLimitMs = 10000;
// A lock file this old is another program's only while that program holds
// it (QLockFile keeps a lock of the system on it); one left by a program
// that is gone, or cut short empty, is removed then.
const int settingsStaleLockMs = 1000;

// QSettings writes its file under "<file>.lock" and waits for it without
// end. Whether that lock can be had within the limit: taken (a left-over
// lock removed) and given back at once.
bool settingsLockFree(const QString &path)
{
    QLockFile lock(path + QLatin1String(".lock"));
    lock.setStaleLockTime(settingsStaleLockMs);
    if (lock.tryLock(settingsLockLimitMs)) {
        lock.unlock();
        return true;
    }
    qint64 pid = 0;
    QString host, program;
    lock.getLockInfo(&pid, &host, &program);
    qWarning("Vela::syncSettings: %s.lock is held by process %lld (%s) for more than %d ms; the settings are "
             "not written now",
             qPrintable(path), static_cast<long long>(pid), qPrintable(program), settingsLockLimitMs);
    return false;
}

bool syncWithinLimit(QSettings *settings)
{
    if (!settings || !settingsLockFree(settings->fileName()))
        return false;
    settings->sync();
    return settings->status() == QSettings::NoError;
}

// Takes the settings' own deferred write (posted when a value changes) the
// way of Vela::syncSettings; a write the lock stopped is tried again a
// limit later.
class SettingsWriteFilter : public QObject
{
public:
    explicit SettingsWriteFilter(QSettings *settings)
        : QObject(settings)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        if (!syncWithinLimit(static_cast<QSettings *>(watched))) {
            QTimer::singleShot(settingsLockLimitMs, watched, [watched] {
                QCoreApplication::postEvent(watched, new QEvent(QEvent::UpdateRequest));
            });
        }
        return true;
    }
};

} // namespace

bool Vela::syncSettings()
{
    return syncWithinLimit(settings());
}

void Vela::setSettingsLockLimit(int ms)
{
    settingsLockLimitMs = ms;
}

QString Vela::findPath(const QString &list, const QString &name, const QString &fallback)
{
    const QStringList entries = list.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    for (const QString &entry : entries) {
        const QString candidate = entry + name;
        if (candidate.isEmpty())
            continue;
        const QString host = hostPath(candidate);
        const QFileInfo fi(host);
        if (fi.exists() || fi.isSymLink())
            return host;
    }
    return hostPath(fallback + name);
}

// The first folder of the list that holds the settings file, or only its
// backup: a settings file that is missing beside its backup (a restore cut
// short on an older version) is that backup's to put back, not a reason to
// look further.
QString VelaHelper::settingsFilePath()
{
    const QString name = programBaseName() + QLatin1String(".ini");
    for (const QString &entry : QString::fromLatin1(settingsList).split(QLatin1Char(':'))) {
        const QString host = hostPath(entry + name);
        const QFileInfo file(host);
        if (file.exists() || file.isSymLink() || QFileInfo(host + QLatin1String(".bak")).isFile())
            return host;
    }
    return hostPath(name);
}

QSettings *Vela::settings()
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return nullptr;
    if (h->settings)
        return h->settings;
    const QString path = VelaHelper::settingsFilePath();
    const QString backup = path + QLatin1String(".bak");
    if (!QFileInfo::exists(path)) {
        if (QFileInfo(backup).isFile() && copyWhole(backup, path)) {
            qWarning("Vela::settings: %s was missing; its backup %s is put back", qPrintable(path),
                     qPrintable(backup));
        } else {
            resetSettings();
            h->timer_reset.stop();   // the first creation announces nothing
        }
    }
    // Qt's own INI text, read so that a damaged value costs that value only
    // (see VelaIni).
    h->settings = new QSettings(path, VelaIni::format());
    h->settings->installEventFilter(new SettingsWriteFilter(h->settings));
    h->settings->allKeys();
    QSettings::Status status = h->settings->status();
    if (VelaIni::takeDamage(path) && status == QSettings::NoError)
        status = QSettings::FormatError;
    switch (status) {
    case QSettings::NoError:
        break;
    case QSettings::FormatError:
        // What could be read is in use; the next write drops the rest, so
        // the file as it is stays beside it.
        if (copyWhole(path, backup))
            qWarning("Vela::settings: %s is damaged; read what could be read, the file is kept as %s",
                     qPrintable(path), qPrintable(backup));
        else
            qWarning("Vela::settings: %s is damaged and cannot be kept as %s", qPrintable(path), qPrintable(backup));
        break;
    case QSettings::AccessError:
        qWarning("Vela::settings: %s cannot be read", qPrintable(path));
        break;
    }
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
        syncSettings();
        delete h->settings;   // writes what is still pending
        h->settings = nullptr;
    } else {
        target = VelaHelper::settingsFilePath();
    }

    // The old settings are copied aside, then the template's copy takes
    // their place in one rename: a settings file exists at every instant,
    // whenever the device loses power.
    const QString backup = target + QLatin1String(".bak");
    const bool hadFile = QFileInfo::exists(target);
    if (hadFile && !copyWhole(target, backup)) {
        // Without a backup the old settings must not be touched.
        qWarning("Vela::resetSettings: cannot keep %s", qPrintable(backup));
        return false;
    }
    if (copyWhole(templ, target)) {
        h->timer_reset.start(0, &h->device);
        return true;
    }
    qWarning("Vela::resetSettings: cannot copy %s", qPrintable(templ));
    // The old file is still in place; its backup goes back over it, so
    // nothing is left of the attempt.
    if (hadFile)
        ::rename(QFile::encodeName(backup).constData(), QFile::encodeName(target).constData());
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
