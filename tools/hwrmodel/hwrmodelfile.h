#ifndef HWRMODELFILE_H
#define HWRMODELFILE_H

// The handwriting model's file layout, written from its parts; and running
// the recognizer's own feature code over a sample.

#include "input/hwr/hwrrecognizer.h"

#include <QVector>

#include <cstdint>
#include <vector>

struct ModelTemplate
{
    ushort code = 0;
    int mask = 0;
    int strokes = 0;
    uint8_t packed[48] = {};   // template orientation: low nibble dimension 2i
};

struct ModelParts
{
    std::vector<uint8_t> projIndex = std::vector<uint8_t>(96 * 1024, 0);  // [dim][counter]
    int16_t weights[10][256] = {};
    uint8_t nibble[48][128] = {};
    uint16_t fineWeight[256] = {};
    uint8_t values[48][32] = {};
    QVector<ModelTemplate> templates;      // in group order
    QVector<WORD> selfTestStrokes;         // prepared strokes of the stored sample
    ushort selfTestCode = 0;
    uint8_t extraStroke = 0;               // distance per stroke a template has beyond the written ones, in 16ths
    uint8_t join = 0;                      // distance a written stroke read as two joined ones pays, in 16ths
    uint8_t selfTestByte = 0;
};

// Groups the templates (sorted by mask order and stroke count, at most 200
// a group) and lays the model out. The templates are reordered.
std::vector<uint8_t> layoutModel(ModelParts &parts);

// The recognizer's features of one sample under a model: raw counters,
// projected values, stroke count and complexity. False when the strokes are
// rejected (thinning, dot, nothing left).
struct SampleFeatures
{
    uint8_t raw[1024];
    uint8_t projected[96];
    uint8_t packed[48];
    int strokes;
    int complexity;
};
bool sampleFeatures(const uint8_t *model, QVector<WORD> strokes, SampleFeatures *out);

#endif
