#pragma once
// The steam_* built-in functions.
//
// Steam_Functions (the built-ins; each answers its not-initialised value while the layer is off or
// the interface it needs is missing). The tests load a stand-in library
// (tests/services/standin/SteamStandin.c) copied beside a hard link of the fixture runner.

// Starts the Steam layer (Steam_Init), then registers the 82 names in their
// fixed order, each with flag 0.
void InitSteamFunctions();
