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
extern bool g_LaunchedByChange;

struct CompiledGameLink;
// The compiled game whose link record RunnerLoadGame fills (null: none).
void RunnerLoadGame_SetCompiledGame(void (*fillLink)(CompiledGameLink* link));

// Chooses and reads the container, "options.ini" and the debug-information file.
bool RunnerLoadGame();
// The container's second pass.
bool LoadGameData();
void Runner_FreeGameData();

const std::string& Platform_GetExePath();
const std::string& Platform_GetProgramDirectory();
const std::string& Platform_GetSavePrePend();
// Forgets the cached save prefix (a game change sets a new one).
void Platform_SetSavePrePend(const std::string& prefix);
// Sets the program directory (ending in '/'); empty: found again from the game file.
void Platform_SetProgramDirectory(const std::string& folder);
