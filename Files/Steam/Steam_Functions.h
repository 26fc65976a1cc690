#pragma once
// The steam_* built-in functions.

// Starts the Steam layer (Steam_Init), then registers the 82 names in their
// fixed order, each with flag 0.
void InitSteamFunctions();
