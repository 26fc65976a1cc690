#pragma once
// Plays a few steps of a container the fuzz target has just read, as the
// runner would: rooms start, instances get boxes, collisions and events run.
#include "Files/Variable/Variable_BuiltInGlobal.h"
#include "Files/Code/Code_Error.h"
#include "Files/Event/Event_ObjectLists.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Collision.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Runner/RunnerHooks.h"
#include "Files/Script/Script_Main.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace loadedgame {

// Connects the runner's services once, without the built-in registration
// (nothing calls built-ins here); errors are noted, never shown in a dialog
// or ending the process.
inline void Connect()
{
    static bool connected = false;
    if (connected)
        return;
    Collision_Init();
    Runner_ConnectHooks();
    g_GameDataHooks.registerBuiltins = nullptr;
    g_GameDataHooks.requestEndGame = nullptr;
    Variable_InitBuiltins();
    Run_Init();
    g_Options.errorDialog = false;
    RuntimeError_SetHandler([](const char*) {});
    connected = true;
}

// Prepares the read container and plays three steps of it, then ends it.
inline void PlaySteps()
{
    if (!Script_Prepare() || !TimeLine_Prepare() || !Object_Prepare())
        return;
    Object_RebuildEventLists();
    g_InstanceIdCounter = int32_t(g_GameHeader.lastInstanceId);
    g_TileIdCounter = int32_t(g_GameHeader.lastTileId);
    Run_PendingRoom = ROOM_CHANGE_NONE;
    g_RunState.running = 1;
    g_RunState.frameWait = 0;
    Game_Start();
    for (int step = 0; step < 3 && g_RunState.running == 1; ++step)
        Runner_Frame();
    Game_End();
    // As the runner's end: the persistent instances a game end carried go
    // before the object table they point into.
    Run_FreeLists();
    g_RunState.running = 0;
    Run_PendingRoom = ROOM_CHANGE_NONE;
    g_PendingObjectChanges.clear();
    g_PendingDepthChanges.clear();
    g_PendingActivationChanges.clear();
}

} // namespace loadedgame
