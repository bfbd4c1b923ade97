/*
 * Starts every shared descriptor and hook in its unset state.
 */
#include "drivers/velapowerhooks.h"

int keypadFd = -1;
int pointerFd = -1;
bool (*velaScreenUpdatePending)() = nullptr;
void (*velaOpModeRearm)(int ms) = nullptr;
void (*velaKeypadHoldOff)(int ms) = nullptr;
