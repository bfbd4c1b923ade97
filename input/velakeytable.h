#ifndef VELAKEYTABLE_H
#define VELAKEYTABLE_H

#include <QString>

// The on-screen keyboard's key table: 54 positions, each with one face per
// layer (0 English, 1 Shift, 2 Number, 3 Symbol, 4 Pinyin, 5 Stroke,
// 6 Zhuyin). Positions whose default picture is -1 are row breaks; a face
// whose picture is -2 is an absent key in that layer. Constant data.

struct VelaKeyFace
{
    int label;    // one UTF-16 code unit; 0: no label
    int state;    // 1 and 2 take the face's own picture; 1 draws no label
    int picture;  // picture number or -2
    int keyCode;  // 0: the position's default key code
};

struct VelaKeyPosition
{
    int picture;  // default picture; -1 makes the position a row break
    int keyCode;  // default key code
    VelaKeyFace faces[7];
};

namespace VelaKeyTable {

enum { PositionCount = 54, LayerCount = 7, PictureCount = 23, RowBreak = -1, Absent = -2 };

extern const VelaKeyPosition positions[PositionCount];
// The resource names of pictures 0 to 22.
extern const char *const pictures[PictureCount];

// The rules by which a face is read.
int picture(int pos, int layer);
bool isRowBreak(int pos);
bool isAbsent(int pos, int layer);
int keyCode(int pos, int layer);
QString label(int pos, int layer);
bool labelDrawn(int pos, int layer);
int state(int pos, int layer);

} // namespace VelaKeyTable

#endif
