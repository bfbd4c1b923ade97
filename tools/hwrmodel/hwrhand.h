#ifndef HWRHAND_H
#define HWRHAND_H

// A second, independent way of writing a character from its stroke medians,
// for evaluation only: a looser hand than the model tool's training samples,
// made by code, settings and seeds of its own. Each stroke gets its own size
// and place; neighbouring strokes may be written in the other order or
// joined in one pen-down; curves may be written as straight pieces between
// their corners; the pen is sampled as the canvas records it.

#include "hwrsynth.h"

#include <random>

struct HandStyle
{
    double heightMin = 110, heightMax = 240;  // character height on the canvas, pixels
    double proportion = 0.22;    // the width/height ratio lies within exp(+-proportion)
    double strokeSize = 0.25;    // each stroke's size changes by up to +-25 % (each axis)
    double strokeShift = 0.06;   // sd of each stroke's place, share of the box
    double strokeTurn = 0.08;    // sd of each stroke's own turn, radians
    double swapChance = 0.35;    // two neighbouring strokes in the other order
    double joinChance = 0.30;    // two neighbouring strokes joined in one
    double straightChance = 0.5; // a curved stroke written as straight pieces
    double noise = 0.9;          // sd of the pen's point noise, pixels
    double stepMin = 2.5, stepMax = 9;  // distance between pen reports, pixels
};

QVector<WORD> handwrite(const Glyph &g, std::mt19937 &rng, const HandStyle &style);

#endif
