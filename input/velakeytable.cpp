/*
 * Holds the constant table behind the on-screen keyboard and the functions that turn a position
 * and a layer into a picture, a key code and a label. A face either falls back on its position's
 * defaults or overrides them; the functions apply that rule, so code that reads positions directly
 * must apply it too. Picture numbers index pictures, but the two negative ones are markers and
 * must be ruled out with isRowBreak and isAbsent first. No function checks its arguments: pos must
 * be 0 to 53 and layer 0 to 6.
 */
#include "input/velakeytable.h"

#include "input/velainputmodes.h"

namespace {

using VelaInput::StrokeKeys;
using VelaInput::ToneKeys;

// Face shorthands: a plain face shows the position's default picture.
#define F(l) {l, 0, 0, 0}
// State 1 suppresses only the drawing of the label: label() still returns l, because the picture
// already shows the symbol.
#define S1(l, p) {l, 1, p, 0}
#define S1K(l, p, k) {l, 1, p, k}
// State 2 draws the label on top of the face's own picture. A k of 0 would fall back to the
// position's key code.
#define S2K(l, p, k) {l, 2, p, k}
// State 1 is what makes -2 count: with state 0, picture() would return the position's default and
// the key would appear in the layer.
#define NO {0, 1, -2, 0}
// All faces are zero, so picture() gives -1 in every layer and isAbsent is false for a break.
#define BREAK {-1, 0x00, {}}
// A key that exists only in the Zhuyin layer.
#define ZHUYIN_ONLY(zy) {0, 0x01, {NO, NO, NO, NO, NO, NO, F(zy)}}

} // namespace

// Five rows, each closed by a break: 11 + 11 + 11 + 11 + 10 = 54. A surplus entry does not
// compile, but a missing one leaves a zeroed position at the end that reads as an ordinary key
// with picture 0.
const VelaKeyPosition VelaKeyTable::positions[PositionCount] = {
    // Row 1
    {0, 0x51, {F('q'), F('Q'), F('1'), F('~'), F('q'), S1(StrokeKeys[0], 9), F(0x3105)}},
    {0, 0x57, {F('w'), F('W'), F('2'), F('`'), F('w'), S1(StrokeKeys[1], 10), F(0x3109)}},
    {0, 0x45, {F('e'), F('E'), F('3'), F('!'), F('e'), S1(StrokeKeys[2], 11), S1(ToneKeys[2], 19)}},
    {0, 0x52, {F('r'), F('R'), F('4'), F('#'), F('r'), S1(StrokeKeys[3], 12), S1(ToneKeys[3], 20)}},
    {0, 0x54, {F('t'), F('T'), F('5'), F('$'), F('t'), S1(StrokeKeys[4], 13), F(0x3113)}},
    {0, 0x59, {F('y'), F('Y'), F('6'), F('%'), F('y'), S1(StrokeKeys[5], 14), S1(ToneKeys[1], 18)}},
    {0, 0x55, {F('u'), F('U'), F('7'), F('^'), F('u'), NO, S1(ToneKeys[4], 21)}},
    {0, 0x49, {F('i'), F('I'), F('8'), F('&'), F('i'), NO, F(0x311A)}},
    {0, 0x4F, {F('o'), F('O'), F('9'), F('('), F('o'), NO, F(0x311E)}},
    {0, 0x50, {F('p'), F('P'), F('0'), F(')'), F('p'), NO, F(0x3122)}},
    BREAK,
    // Row 2: Zhuyin only
    ZHUYIN_ONLY(0x3106), ZHUYIN_ONLY(0x310A), ZHUYIN_ONLY(0x310D), ZHUYIN_ONLY(0x3110),
    ZHUYIN_ONLY(0x3114), ZHUYIN_ONLY(0x3117), ZHUYIN_ONLY(0x3127), ZHUYIN_ONLY(0x311B),
    ZHUYIN_ONLY(0x311F), ZHUYIN_ONLY(0x3123),
    BREAK,
    // Row 3
    {0, 0x41, {F('a'), F('A'), F('?'), F('?'), F('a'), F('?'), F(0x3107)}},
    {0, 0x53, {F('s'), F('S'), F('<'), F('<'), F('s'), F('<'), F(0x310B)}},
    {0, 0x44, {F('d'), F('D'), F('>'), F('>'), F('d'), F('>'), F(0x310E)}},
    {0, 0x46, {F('f'), F('F'), F('\''), F('\''), F('f'), F('\''), F(0x3111)}},
    {0, 0x47, {F('g'), F('G'), F('"'), F('"'), F('g'), F('"'), F(0x3115)}},
    {0, 0x48, {F('h'), F('H'), F(';'), F(';'), F('h'), F(';'), F(0x3118)}},
    {0, 0x4A, {F('j'), F('J'), F('{'), F('{'), F('j'), F('{'), F(0x3128)}},
    {0, 0x4B, {F('k'), F('K'), F('}'), F('}'), F('k'), F('}'), F(0x311C)}},
    {0, 0x4C, {F('l'), F('L'), F('\\'), F('\\'), F('l'), F('\\'), F(0x3120)}},
    ZHUYIN_ONLY(0x3124),
    BREAK,
    // Row 4
    {3, 0x01000020, {S1(0, 3), S1(0, 3), S1(0, 6), S1(0, 5), S1(0, 7), S1(0, 7), S2K(0x3108, 0, 0x01)}},
    {0, 0x5A, {F('z'), F('Z'), F('_'), F('_'), F('z'), F('_'), F(0x310C)}},
    {0, 0x58, {F('x'), F('X'), F('+'), F('+'), F('x'), F('+'), F(0x310F)}},
    {0, 0x43, {F('c'), F('C'), F('-'), F('-'), F('c'), F('-'), F(0x3112)}},
    {0, 0x56, {F('v'), F('V'), F('='), F('='), F('v'), F('='), F(0x3116)}},
    {0, 0x42, {F('b'), F('B'), F('*'), F('*'), F('b'), F('*'), F(0x3119)}},
    {0, 0x4E, {F('n'), F('N'), F('['), F('['), F('n'), F('['), F(0x3129)}},
    {0, 0x4D, {F('m'), F('M'), F(']'), F(']'), F('m'), F(']'), F(0x311D)}},
    {0, 0x2F, {F('/'), F('/'), F('/'), F('/'), F('/'), F('/'), F(0x3121)}},
    {0, 0x3A, {F(':'), F(':'), F(':'), F(':'), F(':'), F(':'), S2K(0x3125, 0, 0x01)}},
    BREAK,
    // Row 5
    {0, 0x01, {NO, NO, NO, NO, NO, NO, S1K(0, 7, 0x01000023)}},
    {5, 0x01000025, {S1(0, 5), S1(0, 5), S1(0, 7), S1(0, 7), S1(0, 5), S1(0, 5), S1(0, 5)}},
    {0, 0x40, {F('@'), F('@'), F('@'), F('@'), F('@'), F('@'), S2K(0x20, 22, 0x20)}},
    {0, 0x2E, {F('.'), F('.'), F('.'), F('.'), F('.'), F('.'), S2K(0xFF0C, 0, 0x01)}},
    {1, 0x20, {F(' '), F(' '), F(' '), F(' '), F(' '), F(' '), S1K(0, 6, 0x01000020)}},
    {0, 0x2C, {F(','), F(','), F(','), F(','), F(','), F(','), S1K(0x0A, 16, 0x01000004)}},
    {16, 0x01000004, {F(0x0A), F(0x0A), F(0x0A), F(0x0A), F(0x0A), F(0x0A), S1K(0, 2, 0x01000003)}},
    {8, 0x01000022, {F(0), F(0), F(0), F(0), F(0), F(0), S1K(0, 8, 0x01000022)}},
    {2, 0x01000003, {F(0), F(0), F(0), F(0), F(0), F(0), S2K(0x3126, 0, 0x01)}},
    BREAK,
};

// The index is the picture number used in positions, so inserting a name in the middle would shift
// the pictures of existing keys.
const char *const VelaKeyTable::pictures[PictureCount] = {
    ":/key/key-blank",
    ":/key/key-space",
    ":/key/key-del",
    ":/key/key-shift",
    ":/key/key-shift",
    ":/key/key-num",
    ":/key/key-sym",
    ":/key/key-abc",
    ":/key/key-mode",
    ":/key/key-strokeCHN1",
    ":/key/key-stroke1",
    ":/key/key-stroke1TailLeft",
    ":/key/key-strokeDot",
    ":/key/key-strokeCHN1TailDown",
    ":/key/key-strokeUnknown",
    ":/key/key-space-blank",
    ":/key/key-return",
    ":/key/key-bopomofo-tone1",
    ":/key/key-bopomofo-tone2",
    ":/key/key-bopomofo-tone3",
    ":/key/key-bopomofo-tone4",
    ":/key/key-bopomofo-tone5",
    ":/key/key-space-half",
};

namespace {
const VelaKeyFace &face(int pos, int layer)
{
    return VelaKeyTable::positions[pos].faces[layer];
}
} // namespace

// Position 33 gives 3 in layer 0 (state 1) and 0 in layer 6 (state 2); a state 0 face gives the
// position's default.
int VelaKeyTable::picture(int pos, int layer)
{
    const VelaKeyFace &f = face(pos, layer);
    return (f.state == 1 || f.state == 2) ? f.picture : positions[pos].picture;
}

bool VelaKeyTable::isRowBreak(int pos)
{
    return positions[pos].picture == RowBreak;
}

bool VelaKeyTable::isAbsent(int pos, int layer)
{
    return picture(pos, layer) == Absent;
}

// Position 48 gives its default 0x20 in layer 0, but 0x01000020 in layer 6, where the face has its
// own code.
int VelaKeyTable::keyCode(int pos, int layer)
{
    const int k = face(pos, layer).keyCode;
    return k != 0 ? k : positions[pos].keyCode;
}

QString VelaKeyTable::label(int pos, int layer)
{
    const int l = face(pos, layer).label;
    return l != 0 ? QString(QChar(ushort(l))) : QString(QLatin1String(""));
}

// False does not mean that label() is empty: a state 1 face keeps its text.
bool VelaKeyTable::labelDrawn(int pos, int layer)
{
    return face(pos, layer).label != 0 && face(pos, layer).state != 1;
}

int VelaKeyTable::state(int pos, int layer)
{
    return face(pos, layer).state;
}
