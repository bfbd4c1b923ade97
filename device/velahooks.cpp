/*
 * Defines the hooks, unset until installed, and three shared power-state variables.
 */
#include "device/velahooks.h"

void (*velaSetTransformation)(int rot) = nullptr;
VelaScreenHooks velaScreenHooks;
VelaPowerHooks velaPowerHooks;

bool sleepKeyPressed = false;
bool monitorEvent = false;
int inOpMode = 0;
