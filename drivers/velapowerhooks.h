#ifndef VELAPOWERHOOKS_H
#define VELAPOWERHOOKS_H

// What the drivers give the power layer above them, and the hooks through
// which they reach it. The drivers include nothing of the power layer; it
// installs the hooks when the program starts. Unset, a hook is not called.
// GUI thread only.

// The input descriptors, -1 while the device is not open: the power layer
// reads pending records before and after a suspend.
extern int keypadFd;
extern int pointerFd;

// The screen driver's question "is a panel update still pending?" (set by
// the screen while it exists).
extern bool (*velaScreenUpdatePending)();

// Re-arms the op mode manager's timer after every panel update request.
extern void (*velaOpModeRearm)(int ms);

// Holds op mode off for ms after the keypad's monitor code (67) arrived.
extern void (*velaKeypadHoldOff)(int ms);

#endif
