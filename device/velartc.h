#ifndef VELARTC_H
#define VELARTC_H

// The hardware clock's calendar: days of month 0-11 (January = 0) of a
// four-digit year, Gregorian leap years; 0 for a month out of range.
int daysInMonth(int month, int year);

#endif
