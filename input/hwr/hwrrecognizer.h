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
// Recognizes the strokes with at most `most` candidates into the result
// record. A model with a join distance (header byte 229) also reads each
// of the longest straight pieces inside a written stroke as the pen's way
// between two strokes joined in one pen-down, and the characters found so
// pay that distance (Chinese groups, no flags, most at most 32, prepared
// strokes); the strokes as written are matched last, so a repeat with the
// group mask 2 matches their features.
int hwr_recognize(WORD *strokes, int filter, int most, WORD *result);
void hwr_normalize(WORD *strokes);
int hwr_reduce(WORD *strokes);
int hwr_check_strokes(WORD *strokes);
WORD hwr_recognize_strokes(uint8_t *work, WORD *strokes, WORD *result, WORD filter);
int hwr_command(void);

// Makes the installed model ready for a first recognition as quick as the
// ones after it: binds the work area, reads every page of the model once
// and runs the model's self test. 0 when the self test passed (also when
// no model is installed: nothing to make ready); its failing value else.
int hwr_prepare(uint8_t *work);

// How much a character is used (larger: more used) and how many strokes
// it is written with; 0 for a character not known.
typedef uint32_t (*HwrUseWeight)(WORD code);
typedef int (*HwrStrokeCount)(WORD code);
// The distance within which two candidates of as many strokes count as
// alike enough for the more used one to go first.
enum { HWR_USE_TIE = 600 };
// Reorders a result record so that the more used of two look-alikes comes
// first: characters of as many strokes whose distances lie within
// `within` of each other, which differ in their proportions only, which
// the features leave out (日 and 曰). A candidate moves up past the ones
// before it while they are less used, of its stroke count and within
// reach; anything else stops it.
void hwr_rank_by_use(WORD *result, int within, HwrUseWeight weight, HwrStrokeCount strokes);

// The model compiled into the program and its size in bytes.
extern "C" {
extern const uint8_t hwr_builtin_model[];
extern const uint32_t hwr_builtin_model_size;
}

#endif
