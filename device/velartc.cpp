// The hardware clock ("/dev/rtc0") and the system time.
#include "device/vela.h"
#include "device/velahelper.h"
#include "device/velanode.h"
#include "device/velaclock.h"
#include "device/velartc.h"

#include <cstring>
#include <fcntl.h>

namespace {

const char rtcNode[] = "/dev/rtc0";

// The kernel's RTC time record; the first six fields are used.
struct RtcTime
{
    qint32 sec, min, hour, mday, mon, year, wday, yday, isdst;
};
static_assert(sizeof(RtcTime) == 36, "nine 32-bit fields");

// A Linux request number carries the record's size in bits 16 to 29: 0x24 is 36, the size asserted
// above, so the record and both numbers have to change together.
const unsigned long RTC_RD_TIME_REQUEST = 0x80247009;
const unsigned long RTC_SET_TIME_REQUEST = 0x4024700A;

} // namespace

int daysInMonth(int month, int year)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 0 || month > 11)
        return 0;
    // Century years are leap years only when 400 divides them: February has 28 days in 1900 and 29
    // in 2000.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 1 && leap ? 29 : days[month];
}

// Invalid when the node does not open, the request fails or the fields make no date; of these,
// only the failed request is logged here.
QDateTime Vela::rtcDateTime()
{
    VelaNode rtc(QLatin1String(rtcNode), O_RDONLY);
    if (!rtc.isOpen())
        return QDateTime();
    RtcTime t = {};
    if (rtc.requestData(RTC_RD_TIME_REQUEST, &t) < 0) {
        qWarning("RTC_RD_TIME ioctl: %s", std::strerror(rtc.error()));
        return QDateTime();
    }
    return rtcRecordDateTime(t.sec, t.min, t.hour, t.mday, t.mon, t.year);
}

QDateTime rtcRecordDateTime(int sec, int min, int hour, int mday, int mon, int year)
{
    // The driver's fields are checked before any arithmetic on them: a
    // damaged record is no date (and no overflow).
    if (year < 0 || year > 9999 - 1900 || mon < 0 || mon > 11)
        return QDateTime();
    // A day or time out of range, such as 31 April or hour 24, makes the QDate or QTime invalid,
    // and the result with it.
    return QDateTime(QDate(year + 1900, mon + 1, mday), QTime(hour, min, sec, 0), Qt::LocalTime);
}

void Vela::setRtcDateTime(const QDateTime &dt)
{
    if (!dt.isValid()) {
        qWarning("Vela::setRtcDateTime: no valid date and time given");
        return;
    }
    VelaNode rtc(QLatin1String(rtcNode), O_RDONLY);
    if (!rtc.isOpen())
        return;
    const QDate d = dt.date();
    const QTime tm = dt.time();
    // The record counts years from 1900 and months from 0, so March 2024 is stored as year 124,
    // month 2. dt's own fields are written without conversion, while rtcRecordDateTime reads them
    // as local time: dt has to be local to read back the same.
    RtcTime t = {};
    t.sec = tm.second();
    t.min = tm.minute();
    t.hour = tm.hour();
    t.mday = d.day();
    t.mon = d.month() - 1;
    t.year = d.year() - 1900;
    if (rtc.requestData(RTC_SET_TIME_REQUEST, &t) < 0)
        qWarning("RTC_SET_TIME failed");
}

bool Vela::isRtcValid()
{
    VelaNode rtc(QLatin1String(rtcNode), O_RDONLY);
    if (!rtc.isOpen()) {
        qWarning("/dev/rtc0: %s", std::strerror(rtc.error()));
        return false;
    }
    RtcTime t = {};
    if (rtc.requestData(RTC_RD_TIME_REQUEST, &t) < 0)
        return false;
    // Accepts the years 2000 to 2099 only, narrower than rtcRecordDateTime.
    return t.year >= 100 && t.year <= 199 && t.sec >= 0 && t.sec <= 59 && t.min >= 0 && t.min <= 59
            && t.mon >= 0 && t.mon <= 11 && t.hour >= 0 && t.hour <= 23 && t.mday >= 1
            && t.mday <= daysInMonth(t.mon, t.year + 1900);
}

void Vela::setSystemTime(const QDateTime &dt)
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return;
    if (!dt.isValid()) {
        qWarning("Vela::setSystemTime: no valid date and time given");
        return;
    }
    // To the second, through the system-clock seam.
    if (!VelaClock::setTime(dt))
        qWarning("Vela::setSystemTime: the clock was not set");
    // Sent after a failed attempt too; an invalid dt has returned before this.
    emit h->device.timeChanged();
}

void Vela::enterScreenSaverMode()
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return;
    qDebug("Vela::enterScreenSaverMode");
    emit h->device.enterScreenSaver();
}
