#ifndef VELARTC_H
#define VELARTC_H

#include <QDateTime>

// The hardware clock's calendar: days of month 0-11 (January = 0) of a
// four-digit year, Gregorian leap years; 0 for a month out of range.
int daysInMonth(int month, int year);

// The date and time of a clock record (the kernel's fields: year since
// 1900, month 0-11); invalid when a field is out of range.
QDateTime rtcRecordDateTime(int sec, int min, int hour, int mday, int mon, int year);

#endif
