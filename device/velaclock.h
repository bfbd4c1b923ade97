#ifndef VELACLOCK_H
#define VELACLOCK_H

#include <QDateTime>
#include <QString>

// The system clock and the kernel's time zone. On the device the clock is set
// with the "date" program (to the second) and the kernel zone with
// settimeofday (the zone alone: the C library refuses a time and a zone in
// one call, so callers set the zone first, then the clock).
//
// Under a device root nothing of the host is set: the "date" program of the
// root still runs (and logs its arguments), and the wanted time is kept as a
// difference in seconds to the host's clock in /var/lib/sim/clock under the
// root, which every reading adds; the kernel zone is appended to
// /var/log/timezone.log under the root as "<minutes west> <daylight type>".
namespace VelaClock {

// The current date and time as local time of the zone in force.
QDateTime now();

// Seconds since 1970-01-01 00:00:00 UTC of the system clock.
qint64 secondsSinceEpoch();

// Sets the system clock to the second; false when the date program failed
// (the clock is then unchanged).
bool setTime(const QDateTime &when);

// Sets the kernel's time zone (minutes west of Greenwich, daylight type 0);
// false on failure.
bool setKernelZone(int minutesWest);

// Makes tz the process's time zone (the TZ variable, inherited by child
// programs) and has the C library read it again.
void setZone(const QString &tz);

} // namespace VelaClock

#endif
