#ifndef HWRSTROKE_H
#define HWRSTROKE_H

#include "input/hwr/hwrrecognizer.h"

#include <QMetaType>

// One stroke as a value: its point count and room for 500 points.
struct HWRStroke
{
    WORD count = 0;
    struct Point
    {
        qint32 x;
        qint32 y;
    } points[500];
};
Q_DECLARE_METATYPE(HWRStroke)

// Recognition filter: which groups of the recognizer's model are looked for
// (16 digits, 32 letters, 64 symbols, 515 Chinese characters, 755 all).
typedef int HWRFilterCode;

#endif
