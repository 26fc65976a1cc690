/*
 * Holds the run's shared state and its ways out: a pending code for the frame loop, or an
 * immediate process exit.
 */
#include "Files/Base/RunState.h"

#include <cstdio>
#include <cstdlib>

RunState g_RunState;
int32_t Run_PendingRoom = ROOM_CHANGE_NONE;
bool g_LaunchedByChange = false;

RunHooks g_RunHooks;

[[noreturn]] void Runner_Exit(int code)
{
    std::fflush(stdout);
    std::exit(code & 0xFF);
}

[[noreturn]] void Run_ExitReleasing(int code)
{
    if (g_RunHooks.exitReleasing)
        g_RunHooks.exitReleasing(code);
    // Reached without a hook, or when the hook returns.
    Runner_Exit(code);
}

void Command_GameEnd() { Run_PendingRoom = ROOM_CHANGE_END_GAME; }

void Command_GameRestart() { Run_PendingRoom = ROOM_CHANGE_RESTART; }

void EndGame() { Command_GameEnd(); }
