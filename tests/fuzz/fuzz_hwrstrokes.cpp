// The handwriting recognizer on any stroke buffer of the canvas's size: the
// engine's entry (preparation, then recognition) with the built-in model.
// The first two bytes choose the filter, the rest are the buffer's words.
#include "input/hwr/hwrrecognizer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static uint8_t work[36864];
    static WORD strokes[16384];
    WORD result[1 + 2 * 10];
    static bool started = false;
    if (!started) {
        hwr_init_builtin();
        started = true;
    }
    if (size < 2)
        return 0;
    const WORD filter = WORD(data[0] | (data[1] << 8));
    std::memset(strokes, 0, sizeof strokes);
    std::memcpy(strokes, data + 2, std::min(size - 2, sizeof strokes));
    hwr_recognize_strokes(work, strokes, result, filter);
    return 0;
}
