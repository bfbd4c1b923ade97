// The built-in handwriting model: the model file made by tools/hwrmodel,
// put into the program as read-only data.
#include "input/hwr/hwrrecognizer.h"

#ifdef VELA_HWR_MODEL_FILE
__asm__(".section .rodata\n"
        ".global hwr_builtin_model\n"
        ".type hwr_builtin_model, @object\n"
        ".balign 16\n"
        "hwr_builtin_model:\n"
        ".incbin \"" VELA_HWR_MODEL_FILE "\"\n"
        "hwr_builtin_model_end:\n"
        ".global hwr_builtin_model_size\n"
        ".type hwr_builtin_model_size, @object\n"
        ".balign 4\n"
        "hwr_builtin_model_size:\n"
        ".long hwr_builtin_model_end - hwr_builtin_model\n"
        ".previous\n");
#else
// No model: the recognizer never becomes ready.
extern "C" {
const uint8_t hwr_builtin_model[1] = {0};
const uint32_t hwr_builtin_model_size = 0;
}
#endif
