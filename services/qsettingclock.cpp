/*
 * Works out the system clock as the hardware clock plus a stored number of seconds, and applies
 * the chosen time zone. syncTimeToRtc() and setTimeZone() go from hardware clock and offset to the
 * system clock; syncRtcToTime() goes the other way and stores a new offset, which saveDate() and
 * saveZone() do last, once the system clock is set. The zone comes from a table as a TZ text, and
 * minutesWest() turns it into the minutes the kernel takes. An unreadable hardware clock leaves
 * the stored offset as it is.
 */
#include "services/qsettingclock.h"
#include "services/timezonetable.h"
#include "device/vela.h"
#include "device/velaclock.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

const char offsetKey[] = "setting/time_offset";
const char regionKey[] = "setting/zoneregion";
const char cityKey[] = "setting/zonecity";

// A stored number; anything that is not one reads as 0.
qint64 storedNumber(const char *key, qint64 fallback)
{
    const QVariant v = Vela::settings()->value(QLatin1String(key));
    // The fallback is for a missing key alone: a region stored as "abc" reads as 0, not as the
    // fallback 4.
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

QString text(const QDateTime &dt)
{
    return dt.toString(Qt::TextDate);
}

// A decimal integer with an optional sign; any other text reads as 0.
int decimal(const QString &s)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]+$"));
    if (!number.match(s).hasMatch())
        return 0;
    bool ok = false;
    const int n = s.toInt(&ok);
    // Digits beyond the range of int read as 0 too.
    return ok ? n : 0;
}

} // namespace

// POSIX counts offsets west of Greenwich as positive: "EST5EDT" gives 5 * 60 = 300 and "CST-8"
// gives -480. A text without an offset gives 0.
int QSettingClock::minutesWest(const QString &tz)
{
    QString s = tz;
    // A quoted zone name ("<+0330>-3:30", "<-03>3<-02>,M3.5.0,..."): the
    // offset is the text after it, up to the next name.
    if (s.startsWith(QLatin1Char('<'))) {
        const int close = s.indexOf(QLatin1Char('>'));
        // For "<-03>3<-02>,M3.5.0" the rest is cut at the next "<", leaving "3" and so 180.
        // Without a closing ">" nothing is left and the result is 0.
        s = close < 0 ? QString() : s.mid(close + 1);
        const int next = s.indexOf(QRegularExpression(QStringLiteral("[<A-Za-z,]")));
        if (next >= 0)
            s.truncate(next);
    }
    // 0 is not in the set, so "GMT0" finds no start and gives 0, and a leading zero before another
    // digit is skipped.
    const int start = s.indexOf(QRegularExpression(QStringLiteral("[-+1-9]")));
    if (start < 0)
        return 0;
    int end = s.indexOf(QRegularExpression(QStringLiteral("[a-zA-Z]")), start);
    if (end < 0)
        end = s.size();
    const int colon = s.indexOf(QLatin1Char(':'), start);
    if (colon < 0 || colon >= end)
        return decimal(s.mid(start, end - start)) * 60;
    const int h = decimal(s.mid(start, colon - start));
    const int m = decimal(s.mid(colon + 1, end - colon - 1));
    // "-0:30" reads as hour 0: the sign goes with the minutes.
    const bool negative = h < 0 || s.at(start) == QLatin1Char('-');
    // The minutes take the sign of the hours: "-3:30" gives -180 - 30 = -210, and "-0:30" gives
    // -30.
    return negative ? h * 60 - m : h * 60 + m;
}

void QSettingClock::storedZone(int &region, int &city)
{
    region = int(storedNumber(regionKey, 4));
    city = int(storedNumber(cityKey, 0));
}

QString QSettingClock::storedTz()
{
    int region, city;
    storedZone(region, city);
    return TimeZoneTable::tzString(region, city);
}

void QSettingClock::syncTimeToRtc()
{
    if (!Vela::isRtcValid())
        Vela::setRtcDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    const qint64 offset = storedNumber(offsetKey, 0);
    qDebug("offset: %lld", offset);
    const QDateTime rtc = Vela::rtcDateTime();
    if (!rtc.isValid()) {
        // An unreadable hardware clock gives no time to set.
        qWarning("QSettingTimeEdit::syncTimeToRtc: the hardware clock cannot be read; the system clock stays");
        return;
    }
    qDebug("rtc time: %s", qPrintable(text(rtc)));
    const QDateTime sys = QDateTime::fromSecsSinceEpoch(rtc.toSecsSinceEpoch() + offset);
    qDebug("sys time: %s", qPrintable(text(sys)));
    Vela::setSystemTime(sys);
}

// A hardware clock at 10:00:00 and a system clock at 12:30:00 store 9000. The hardware clock
// itself is not written.
void QSettingClock::syncRtcToTime()
{
    const QDateTime sys = VelaClock::now();
    qDebug("sys time: %s", qPrintable(text(sys)));
    const QDateTime rtc = Vela::rtcDateTime();
    if (!rtc.isValid()) {
        qWarning("QSettingTimeEdit::syncRtcToTime: the hardware clock cannot be read; the offset stays");
        return;
    }
    qDebug("rtc time: %s", qPrintable(text(rtc)));
    const qint64 offset = sys.toSecsSinceEpoch() - rtc.toSecsSinceEpoch();
    qDebug("offset: %lld", offset);
    Vela::settings()->setValue(QLatin1String(offsetKey), offset);
}

// A stored pair outside the table leaves the process's TZ unchanged and gives the kernel 0
// minutes.
void QSettingClock::setTimeZone()
{
    qDebug("QSettingTimeEdit::setTimeZone()");
    const QDateTime rtc = Vela::rtcDateTime();
    qDebug("rtc time: %s", qPrintable(text(rtc)));
    int region, city;
    storedZone(region, city);
    qDebug("timezone = %d", region);
    qDebug("timecity = %d", city);
    int minutes = 0;
    if (TimeZoneTable::contains(region, city)) {
        const QString tz = TimeZoneTable::tzString(region, city);
        qDebug("TZ = %s", qPrintable(tz));
        VelaClock::setZone(tz);
        minutes = minutesWest(tz);
    }
    qDebug("offsetTime = %d", minutes);
    const qint64 offset = storedNumber(offsetKey, 0);
    qDebug("offset: %lld", offset);
    // The zone first, then the clock: the C library takes no time and zone
    // in one call.
    const bool zoneSet = VelaClock::setKernelZone(minutes);
    // The kernel's zone is already set at this point; only the clock step is left out.
    if (!rtc.isValid()) {
        qWarning("QSettingTimeEdit::setTimeZone: the hardware clock cannot be read; the system clock stays");
        qDebug("ret: %d", zoneSet ? 0 : -1);
        return;
    }
    const QDateTime sys = QDateTime::fromSecsSinceEpoch(rtc.toSecsSinceEpoch() + offset);
    qDebug("sys time: %s", qPrintable(text(sys)));
    const bool timeSet = VelaClock::setTime(sys);
    qDebug("ret: %d", zoneSet && timeSet ? 0 : -1);
}

// The offset is measured after the system clock is set; in the other order the old difference
// would be stored and the new time lost at the next syncTimeToRtc().
void QSettingClock::saveDate(const QDateTime &local)
{
    Vela::setSystemTime(local);
    syncRtcToTime();
}

// A pair without a TZ text changes nothing. Otherwise the zone is stored and applied, and the
// offset is measured again at the end.
void QSettingClock::saveZone(int region, int city)
{
    qDebug("%s", qPrintable(VelaClock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    qDebug("timezone = %d", region);
    qDebug("timecity = %d", city);
    const QString tz = TimeZoneTable::tzString(region, city);
    if (tz.isEmpty()) {
        qWarning("QSettingTimeEdit::saveDateTime: no zone (%d, %d) in the table", region, city);
        return;
    }
    qDebug("TZ = %s", qPrintable(tz));
    const int minutes = minutesWest(tz);
    qDebug("offsetTime = %d", minutes);
    // Stored only after the check above, so a refused pair leaves the old zone in the settings.
    Vela::settings()->setValue(QLatin1String(regionKey), region);
    Vela::settings()->setValue(QLatin1String(cityKey), city);
    qDebug("%s", qPrintable(VelaClock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    // The instant stays; only the kernel's zone changes.
    qDebug("ret: %d", VelaClock::setKernelZone(minutes) ? 0 : -1);
    VelaClock::setZone(tz);
    Vela::setSystemTime(VelaClock::now());
    syncRtcToTime();
    qDebug("%s", qPrintable(VelaClock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
}
