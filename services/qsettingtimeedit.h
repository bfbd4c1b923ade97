#ifndef QSETTINGTIMEEDIT_H
#define QSETTINGTIMEEDIT_H

// The clock operations of the date and time settings.
class QSettingTimeEdit
{
public:
    static void syncTimeToRtc();
    static void syncRtcToTime();
    static void setTimeZone();
};

#endif
