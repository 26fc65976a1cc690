#pragma once
// Where the game's data container comes from, and the paths the runner keeps.
#include <cstdint>
#include <string>

struct GameImage {
    uint8_t* data = nullptr; // writable copy of the container
    uint32_t size = 0;
    uint8_t* debugInfo = nullptr; // the ".obdebug" file beside the game, when present
    uint32_t debugInfoSize = 0;
};
extern GameImage g_GameImage;

// Launched-by-change switch: set when this pass was started by a game change that
// named an exit game; fatal load failures then request the game's end instead of exiting.

struct CompiledGameLink;
// The compiled game whose link record RunnerLoadGame fills (null: none).
void RunnerLoadGame_SetCompiledGame(void (*fillLink)(CompiledGameLink* link));

// Chooses and reads the container, "options.ini" and the debug-information file.
bool RunnerLoadGame();
// The container's second pass.
bool LoadGameData();
void Runner_FreeGameData();
// The debug-information file read beside the game file: its name with everything
// from the extension's dot replaced by ".obdebug"; empty when the name has no dot.
std::string Runner_DebugInfoFileName(const std::string& gameFile);

