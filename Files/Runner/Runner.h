#pragma once
// The program entry, the one-time set-up, the start-up sequence and the
// relaunch loop.
//
// Program entry and start-up (Runner.h; the start-up splash in Runner_Splash.cpp: the built-in
// wide picture when the header's flags have bit 0x10000, else "splash.png" beside the program,
// letterboxed in window pixels for five frames).
//
// Runner_ExitReleasing for failures the run cannot go on from (a refused start-up, a device that
// cannot be created, a fatal runtime error: scores, profile dump, recording, game, device and
// window are released before the exit).
//
// Main -> Runner_Main (the relaunch loop): 1. marks the main thread, installs the quit signals
// (main has installed them already), moves "@" files of the program's folder; 2. per pass:
// "data.win" beside the executable, ParseCommandLine, headless crash handler,
// Runner_InitSubsystems (timing, CRC table, constants, run state, built-in variables, error
// report, collision tracking, overlay), Runner_StartUp (banner, RunnerLoadGame: link record,
// container copy, "options.ini" (virtual buttons, "Windows", "DEFAULT"), ".obdebug"; then the
// interpreter's trace, the executor ("-oldexec") and the creation traces of script objects
// ("-vmtrace", MemoryTrace_BackTrace over HostCrash_BackTrace) are set from the command line and
// the file; header pass GameData_ReadHeader, which registers the built-in constants again for the
// game's format and calls InitVLSFunctions; GR_Window_Create; InitGraphics (device); PrepareGame:
// LoadGameData (second pass), Runner_PrepareAssets, Run_Start -> Game_Start -> Room_Start of the
// first room, Run_EnterMainLoop); the start-up's immediate-exit stretch ends, then the "Entering
// main loop." banner (Run_AnnounceMainLoop); 3. while the running state is 1: the live pointer
// table is copied into the input state (IO_CopyLivePointers), Runner_Frame, then
// Platform_ProcessMessages; 4. Game_End, Runner_End, Runner_Shutdown, Runner_PrepareRelaunch;
// another pass when a game change or "-exit" asked for one (its arguments are a token list).
#include <string>
#include <vector>

#include "Files/Base/RunState.h"

struct CompiledGameLink;
// The compiled game's entry that fills the link record (null: no compiled game).
using CompiledGameFill = void (*)(CompiledGameLink* link);

// The program entry: runs the relaunch loop over the given tokens (argv whole,
// the first being the program path) for the compiled game. Returns the process
// exit code.
int Runner_Main(const std::vector<std::string>& arguments, CompiledGameFill fillLink);
// Ends the process on a failure the run cannot go on from (a refused start-up,
// a device that cannot be created, a fatal runtime error): closes the input
// recording and the profile dump, frees what the passes and start-up have
// acquired (the game, its tables, the device and the window), then Runner_Exit.
// A failure raised while releasing ends the process at once.
[[noreturn]] void Runner_ExitReleasing(int code);

bool Runner_InitSubsystems();
void Runner_StartUp();
void InitVLSFunctions();
bool InitGraphics();
bool PrepareGame();
bool Runner_PrepareAssets();
void Run_Start();
// The end of a pass: the profile's last dump and the input recording closed.
void Runner_End();
// Frees every subsystem's state of the pass (the device and window aside).
void Runner_Shutdown();
// Sets the next pass's arguments from a game change or the "-exit" game.
void Runner_PrepareRelaunch();
void Runner_FreeGlobals();

void Platform_Init();
// Moves the plain files of the folder whose names hold '@' into the folder
// path the '@' characters mark; an empty folder name moves nothing.
void Platform_ExpandAtFileNames(const std::string& folder);
// The folder of the program's path; "" when the path is unknown (empty) or
// names no folder.
std::string Runner_ProgramFolder(const std::string& exePath);
bool Platform_MoveAtFile(const std::string& folder, const std::string& name);
// The start-up splash: shown when the game header's flags have bit 0x10000
// (the built-in picture) or "splash.png" lies beside the game; five frames of
// it, the last four each held half a second; nothing in headless runs.
std::string Platform_SplashPath();
bool Platform_HasSplash();
void ShowSplash();
// Draws the splash picture (step >= 0; from step 1 on it then waits 500 ms) or
// frees it (-1).
void Platform_DrawSplash(int step);

// The arguments of the next pass of the relaunch loop (a game change sets them).
extern bool g_RelaunchSwitch;
extern bool g_FirstPass;
extern std::vector<std::string> g_CommandLine;
