/*
 * Builds a simulated storage tree under a test root and answers the modal dialogs that open during
 * a test. The constructor installs a "df" that prints a text file, so setInternalFree() changes
 * the reported space by rewriting that file. The file helpers resolve their paths below the mount
 * folder, which clear() deletes and recreates. ModalWatcher polls by timer, so it needs a running
 * event loop, which a dialog's own loop provides.
 */
#include "fmfixture.h"

#include "widgets/velaconfirmdialog.h"
#include "widgets/velainfodialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

StorageRoot::StorageRoot()
{
    registerPictureBundle();
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    root.writeFile("/home/settings/" + base + ".ini", "[setting]\ninitial=false\n");
    for (const char *dir : {"/home/books", "/home/data", "/home/audio", "/home/image", "/tmp", "/proc"})
        QDir().mkpath(root.host(QLatin1String(dir)));
    setInternalFree(1000000);
    root.addProgram(QStringLiteral("/bin/df"), QStringLiteral("cat '%1'").arg(root.host("/var/lib/sim/df.txt")));
    clear();
}

void StorageRoot::clear() const
{
    QDir(mmc()).removeRecursively();
    for (const QString &d : {internal(), card(), mmc() + QStringLiteral("/mmc0p4")})
        QDir().mkpath(d);
}

bool StorageRoot::put(const QString &relative, const QByteArray &data) const
{
    return root.writeFile(QStringLiteral("/mnt/mmc/") + relative, data);
}

bool StorageRoot::putDir(const QString &relative) const
{
    return QDir().mkpath(mmc() + QLatin1Char('/') + relative);
}

bool StorageRoot::exists(const QString &relative) const
{
    const QFileInfo info(mmc() + QLatin1Char('/') + relative);
    // exists() follows links and is false for a dangling one; isSymLink() makes that count as
    // present too.
    return info.exists() || info.isSymLink();
}

QByteArray StorageRoot::read(const QString &relative) const
{
    QFile f(mmc() + QLatin1Char('/') + relative);
    // A file that can't be opened reads the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void StorageRoot::setInternalFree(qint64 kilobytes) const
{
    root.writeFile("/var/lib/sim/df.txt",
                   "Filesystem           1K-blocks      Used Available Use% Mounted on\n"
                   "/dev/mmcblk0p2 9999999999 1 " + QByteArray::number(kilobytes) + " 1% /mnt/mmc0p2\n"
                   "/dev/mmcblk1p1 7757824 1048576 6709248 14% /mnt/mmc1p1\n");
}

ModalWatcher::ModalWatcher(std::function<void(QWidget *)> handler)
    : m_handler(std::move(handler))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
    m_timer.start(5);
}

ModalWatcher::~ModalWatcher() = default;

void ModalWatcher::poll()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible())
        return;
    // A destroyed dialog's QPointer turns null, so a new dialog at the same address still counts
    // as new.
    for (const QPointer<QWidget> &p : m_seen) {
        if (p == w)
            return;
    }
    // Recorded before the handler runs: if that spins an event loop, the next tick must not hand
    // over the same dialog again.
    m_seen.append(w);
    m_handler(w);
}

QString dialogText(QWidget *dialog)
{
    if (auto *info = qobject_cast<VelaInfoDialog *>(dialog))
        return info->text();
    if (auto *confirm = qobject_cast<VelaConfirmDialog *>(dialog))
        return confirm->text();
    return QString();
}
