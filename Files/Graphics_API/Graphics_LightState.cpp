/*
 * Defines the shared light state and resets it by overwriting it whole with a default-constructed
 * one.
 */
#include "Files/Graphics_API/Graphics_LightState.h"

LightState g_LightState;

void LightState_Reset() { g_LightState = LightState(); }
