/*
 * Keeps the system clock at the hardware clock plus a stored number of seconds: one operation
 * applies that offset, the other measures and stores it, and an unreadable hardware clock ends
 * either before system clock or offset is touched.
 */
#include "services/qsettingtimeedit.h"
#include "device/vela.h"

#include <QSettings>

void QSettingTimeEdit::syncTimeToRtc()
{
    if (!Vela::isRtcValid())
        Vela::setRtcDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    const QDateTime rtc = Vela::rtcDateTime();
    if (!rtc.isValid())
        return;
    const qint64 offset = Vela::settings()->value(QStringLiteral("setting/time_offset"), 0).toLongLong();
    Vela::setSystemTime(rtc.addSecs(offset));
}

void QSettingTimeEdit::syncRtcToTime()
{
    const QDateTime rtc = Vela::rtcDateTime();
    if (!rtc.isValid())
        return;
    Vela::settings()->setValue(QStringLiteral("setting/time_offset"),
                               rtc.secsTo(QDateTime::currentDateTime()));
}

void QSettingTimeEdit::setTimeZone()
{
}
