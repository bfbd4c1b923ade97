#ifndef HWRRECOGNIZER_H
#define HWRRECOGNIZER_H

// The handwriting recognizer: plain functions over one process-wide command
// record. It allocates nothing and calls no library: all scratch memory is
// the work area the caller lends, all knowledge of characters the read-only
// model. Not re-entrant; GUI thread only.
//
// Stroke buffer (16-bit words): word 0 the stroke count, then per stroke its
// point count n and n pairs (x, y). Preparation changes it in place.
// Result record: a count, then up to `count` pairs (character code,
// distance), best first.

#include <stdint.h>

typedef uint16_t WORD;

enum HwrCommandCode {
    HWR_CMD_INIT = 2,      // start with a model: the work size it needs
    HWR_CMD_BIND = 3,      // bind the work area: the block table
    HWR_CMD_RECOGNIZE = 4,
    HWR_CMD_USER = 5,      // user sample list (sub-command in count)
    HWR_CMD_CODES = 7,     // template indexes in the result to codes
    HWR_CMD_SELFTEST = 8
};

enum HwrFlag {
    HWR_FLAG_SMALL = 0x01,     // the model's smaller work size
    HWR_FLAG_BYTES = 0x02,     // command 4 reads the strokes as bytes
    HWR_FLAG_INDEXES = 0x04,   // leave template indexes in the result
    HWR_FLAG_KEEPDUPS = 0x08,  // keep duplicate codes
    HWR_FLAG_CHECKSUM = 0x80   // checksums of intermediate results
};

struct HwrCommandRecord
{
    uint8_t command;
    uint8_t flags;
    uint16_t filter;       // group mask; 2 repeats the previous features
    const uint8_t *model;
    uint8_t *work;
    uint8_t *user;         // optional user sample list
    WORD *strokes;
    WORD *result;
    uint16_t count;        // most candidates; sub-command of command 5
    uint16_t index;        // work size (command 2); entry index (command 5)
    uint16_t check;        // check code in; user distance / templates out
    uint16_t userIndex;
    uint32_t reserved;
};

// The one command record.
HwrCommandRecord *hwr_record(void);
// Whether a model was installed by hwr_init_builtin().
int hwr_ready(void);

int hwr_init(const uint8_t *model);
int hwr_init_builtin(void);
int hwr_set_workspace(uint8_t *work);
int hwr_recognize(WORD *strokes, int filter, int most, WORD *result);
void hwr_normalize(WORD *strokes);
int hwr_reduce(WORD *strokes);
int hwr_check_strokes(WORD *strokes);
WORD hwr_recognize_strokes(uint8_t *work, WORD *strokes, WORD *result, WORD filter);
int hwr_command(void);

// The model compiled into the program and its size in bytes.
extern "C" {
extern const uint8_t hwr_builtin_model[];
extern const uint32_t hwr_builtin_model_size;
}

#endif
