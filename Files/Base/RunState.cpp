#include "Files/Base/RunState.h"

#include <cstdio>
#include <cstdlib>

RunState g_RunState;
int32_t Run_PendingRoom = ROOM_CHANGE_NONE;
bool g_LaunchedByChange = false;

[[noreturn]] void Runner_Exit(int code)
{
    std::fflush(stdout);
    std::exit(code & 0xFF);
}
