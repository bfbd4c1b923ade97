#ifndef HWRSYNTH_H
#define HWRSYNTH_H

// Shared by the model tool and its evaluation: the character data (stroke
// medians), the character ranking, the letter, digit and symbol outlines,
// and pen samples synthesised from them.

#include "input/hwr/hwrrecognizer.h"

#include <QHash>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QVector>

#include <random>

// One character: its strokes in writing order as polylines in a 1024-unit
// box, y growing downward.
struct Glyph
{
    ushort code = 0;
    QVector<QVector<QPointF>> strokes;
};

// Distortion of synthesised samples.
struct Distortion
{
    double heightMin = 150, heightMax = 230;  // character height on the canvas, pixels
    double aspect = 0.08;       // sd of the x/y scale ratio
    double rotate = 0.06;       // sd of the rotation, radians
    double slant = 0.12;        // sd of the shear
    double strokeShift = 22;    // sd of each stroke's offset, box units
    double strokeLength = 0.08; // sd of each stroke's relative length change
    double affine = 0.04;       // sd of each stroke's own small affine change
    double jitter = 0.8;        // sd of the point noise, pixels
    double wobble = 9;          // sd of the slow wobble, box units
    double spacingMin = 3, spacingMax = 9;  // pen point spacing, pixels
    // Looser writing, off unless set:
    double strokeScale = 0;     // sd of each stroke's own size change per axis
    double cornerChance = 0;    // a stroke drawn through its corners only (curves straight)
    double levelChance = 0;     // such a stroke's nearly level or upright pieces drawn exactly so
    double swapChance = 0;      // two neighbouring strokes written in the other order
    double joinChance = 0;      // two neighbouring strokes written in one pen-down
};

// Reads every "<char>.json" of the hanzi-writer-data folder (BMP characters
// only); y is turned to grow downward.
QVector<Glyph> loadMedians(const QString &dir, QString *error);

// The letters, digits and symbols the tool carries, several variants each:
// (code, variant) pairs; mask 0x20 letters, 0x10 digits, 0x40 symbols.
struct Outline
{
    ushort code;
    int mask;
    Glyph glyph;
};
QVector<Outline> outlines();

// Characters by use, most used first, simplified forms (the word list's
// traditional text converted through OpenCC), and the traditional form of a
// simplified character.
struct Ranking
{
    QVector<ushort> simplified;                 // most used first
    QHash<ushort, ushort> traditional;          // simplified -> traditional, where they differ
};
Ranking rankCharacters(const QString &essayFile, const QString &openccDir, QString *error);

// Appends one stroke to a stroke buffer as the canvas records it from the
// pen's reports: a move closer than 5 pixels (on both axes) to the last
// stored point is left out; the lift is always stored. Counts the stroke in
// word 0.
void appendCanvasStroke(const QVector<QPoint> &reports, QVector<WORD> &out);

// One pen sample of the glyph as the canvas records it: word 0 the stroke
// count, then per stroke the point count and the points (canvas pixels).
QVector<WORD> synthesise(const Glyph &g, std::mt19937 &rng, const Distortion &d);

#endif
