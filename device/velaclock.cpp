/*
 * Reads and sets the clock and the time zones, either on the device itself or, under a device
 * root, through files there. No difference is held in memory: now and secondsSinceEpoch read the
 * stored file again on each call, so a setTime shows in the next reading. setZone decides the
 * local time that setTime hands to the date program, so it has to come first.
 */
#include "device/velaclock.h"
#include "device/velaprocess.h"
#include "device/velaroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/time.h>

namespace {

const char simClockFile[] = "/var/lib/sim/clock";
const char simZoneLog[] = "/var/log/timezone.log";

// The difference kept for the simulated clock (0 when there is none or it
// cannot be read).
qint64 simulatedDifference()
{
    QFile f(VelaRoot::path(QLatin1String(simClockFile)));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    // The sign counts: a clock set one hour back is kept as -3600. Text that is not a number
    // leaves ok false and gives 0.
    const qint64 diff = f.readLine(64).trimmed().toLongLong(&ok);
    return ok ? diff : 0;
}

bool storeSimulatedDifference(qint64 diff)
{
    const QString file = VelaRoot::path(QLatin1String(simClockFile));
    QDir().mkpath(QFileInfo(file).path());
    // The old file is replaced only at commit, so a failed write keeps the previous difference.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly)) {
        qWarning("VelaClock: %s cannot be written", qPrintable(file));
        return false;
    }
    f.write(QByteArray::number(diff) + '\n');
    return f.commit();
}

} // namespace

qint64 VelaClock::secondsSinceEpoch()
{
    const qint64 host = QDateTime::currentMSecsSinceEpoch() / 1000;
    return VelaRoot::active() ? host + simulatedDifference() : host;
}

QDateTime VelaClock::now()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (!VelaRoot::active())
        return QDateTime::fromMSecsSinceEpoch(ms);
    // The difference is in seconds, hence the factor 1000; the host's milliseconds are kept.
    return QDateTime::fromMSecsSinceEpoch(ms + simulatedDifference() * 1000);
}

bool VelaClock::setTime(const QDateTime &when)
{
    if (!when.isValid())
        return false;
    // The host's second when the time was asked for, not after the date
    // program ran: setting the clock to what it reads keeps it where it is.
    const qint64 host = QDateTime::currentMSecsSinceEpoch() / 1000;
    const QDateTime local = when.toLocalTime();
    // "date MMddHHmmyyyy.ss": month, day, hour, minute, year and second.
    const QString arg = local.toString(QStringLiteral("MMddHHmmyyyy.ss"));
    if (!VelaProcess::run(QStringLiteral("date"), {arg}, VelaProcess::systemToolLimit).ok())
        return false;
    if (!VelaRoot::active())
        return true;
    // Measured against the bare host clock, so a new setting replaces the old one instead of
    // adding to it. With host 1000 and wanted 4600, 3600 is stored; at host 1010 the clock reads
    // 4610.
    return storeSimulatedDifference(local.toSecsSinceEpoch() - host);
}

bool VelaClock::setKernelZone(int minutesWest)
{
    if (VelaRoot::active()) {
        QFile log(VelaRoot::path(QLatin1String(simZoneLog)));
        QDir().mkpath(QFileInfo(log.fileName()).path());
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
            qWarning("VelaClock: %s cannot be written", qPrintable(log.fileName()));
            return false;
        }
        return log.write(QByteArray::number(minutesWest) + " 0\n") > 0;
    }
    if (VelaRoot::required()) {
        qWarning("VelaClock: no device root (VELA_ROOT): the kernel's time zone is left alone");
        return false;
    }
    struct timezone tz = {};
    // Zones east of Greenwich are negative: UTC+1 is -60.
    tz.tz_minuteswest = minutesWest;
    tz.tz_dsttime = 0;
    if (::settimeofday(nullptr, &tz) != 0) {
        qWarning("VelaClock: settimeofday: %s", std::strerror(errno));
        return false;
    }
    return true;
}

void VelaClock::setZone(const QString &tz)
{
    ::setenv("TZ", tz.toLatin1().constData(), 1);
    ::tzset();
}
