/*
 * Maps paths between the device's file system and a simulated tree named by VELA_ROOT. path() and
 * devicePath() are opposites built on root(), which keeps no state; without a root both hand their
 * argument back. Neither tests the root itself: that is left to unusableReason(), to be asked
 * beforehand.
 */
#include "device/velaroot.h"

#include <QDir>
#include <QFileInfo>

namespace VelaRoot {

QString root()
{
    QString r = QString::fromLocal8Bit(qgetenv("VELA_ROOT"));
    // One "/" is left, so "///" becomes "/" and not "", which would count as no root.
    while (r.size() > 1 && r.endsWith(QLatin1Char('/')))
        r.chop(1);
    return r;
}

bool active()
{
    return !root().isEmpty();
}

bool required()
{
#ifdef VELA_DEVICE_BUILD
    return false;
#else
    return true;
#endif
}

const char markerFile[] = ".vela-device-root";

QString unusableReason()
{
    const QString r = root();
    if (r.isEmpty())
        return QStringLiteral("VELA_ROOT is not set");
    const QFileInfo info(r);
    if (!info.isDir())
        return QStringLiteral("VELA_ROOT (%1) is not a folder").arg(r);
    // Links and "." or ".." resolved: the folder it really is.
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || real == QLatin1String("/"))
        return QStringLiteral("VELA_ROOT (%1) is this computer's own root folder").arg(r);
    if (!QFileInfo(QDir(r).filePath(QLatin1String(markerFile))).isFile())
        return QStringLiteral("VELA_ROOT (%1) is not a simulated device tree (it has no %2)")
            .arg(r, QLatin1String(markerFile));
    return QString();
}

QString path(const QString &devicePath)
{
    const QString r = root();
    if (r.isEmpty() || !devicePath.startsWith(QLatin1Char('/')))
        return devicePath;
    // Collapse doubled separators ("//dev//keypad_cmd") and any "..", so a
    // device path can never climb out of the root.
    QString clean = QDir::cleanPath(devicePath);
    // "/../../etc" loses three characters a turn until "/etc" is left; "/..etc" is an ordinary
    // name and stays.
    while (clean.startsWith(QLatin1String("/..")) && (clean.size() == 3 || clean.at(3) == QLatin1Char('/')))
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    if (clean == QLatin1String("/"))
        return r;
    return r + clean;
}

QString devicePath(const QString &hostPath)
{
    const QString r = root();
    if (r.isEmpty())
        return hostPath;
    if (hostPath == r)
        return QStringLiteral("/");
    // The added "/" keeps siblings out: with root "/tmp/sim", "/tmp/sim2/x" is not inside it.
    if (hostPath.startsWith(r + QLatin1Char('/')))
        return hostPath.mid(r.size());
    return hostPath;
}

} // namespace VelaRoot
