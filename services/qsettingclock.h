#ifndef QSETTINGCLOCK_H
#define QSETTINGCLOCK_H

#include <QDateTime>
#include <QString>

// The clock of the date and time settings. The user's time is never written
// into the hardware clock: the system clock is the hardware clock plus
// "setting/time_offset" seconds, and the time zone is the TZ text of the
// stored zone ("setting/zoneregion", "setting/zonecity") of the time-zone
// table. The date and time editor (QSettingTimeEdit) is this class with its
// pages; the power layer and the main window use the static operations.
class QSettingClock
{
public:
    // The system clock from the hardware clock and the offset (at start and
    // after every wake). A hardware clock without a valid date is reset to
    // 2000-01-01 00:00:00 first.
    static void syncTimeToRtc();
    // Stores the difference between system clock and hardware clock.
    static void syncRtcToTime();
    // Applies the stored zone (TZ and the kernel's zone) and sets the system
    // clock to the second (at start).
    static void setTimeZone();
    // Minutes west of Greenwich of a TZ text: its standard time's offset.
    static int minutesWest(const QString &tz);

    // The clock steps of saving in the editor: a local date and time
    // (the zone unchanged), or a zone of the table (the instant unchanged).
    static void saveDate(const QDateTime &local);
    static void saveZone(int region, int city);

    // The stored zone, and its TZ text when it is a row of the table (an
    // empty text otherwise).
    static void storedZone(int &region, int &city);
    static QString storedTz();
};

#endif
