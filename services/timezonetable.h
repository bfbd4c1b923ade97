#ifndef TIMEZONETABLE_H
#define TIMEZONETABLE_H

#include <QString>

// The time zones the user can choose: 13 regions, each an ordered list of
// places with their POSIX TZ texts. A zone is the pair (region, city) of
// indices. Names are the English source texts: regions are translated in the
// context "QSettingEditTimeZone", places in "QSettingEditTimeZoneCity".
// Indices outside the table give empty texts and no rows.
class TimeZoneTable
{
public:
    static int regionCount();
    static QString regionName(int region);
    static int cityCount(int region);
    static QString cityName(int region, int city);
    static QString tzString(int region, int city);
    // Whether (region, city) is a row of the table.
    static bool contains(int region, int city);
};

#endif
