/*
 * Holds the engine interface's destructor, virtual so that derived engines delete correctly.
 */
#include "input/inputmethodengine.h"

InputMethodEngine::~InputMethodEngine() = default;
