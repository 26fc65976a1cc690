#pragma once
// Plays a few steps of a container the fuzz target has just read, as the
// runner would: rooms start, instances get boxes, collisions and events run.
//
// LibFuzzer targets of every reader of outside data: the shader records and the translation of
// their programs (fuzz/run_shader_fuzz.sh).
//
// Zip archives and CSV files (fuzz/run_archive_fuzz.sh: nothing written outside the target folder
// nor past the bound).
//
// The object layer's JSON.parse (fuzz/run_json_parse_fuzz.sh) and RegExp construction with the
// searches on its pattern (fuzz/run_regexp_fuzz.sh, fuzz/ObjectLayerFuzz.h starts the layer) (and
// the controller mapping lines, fuzz/run_gamepad_mapping_fuzz.sh, which drives mapped pads with
// them; what network peers send, the frame reader of a framed server's client, datagrams to a
// script's socket (plain and reliable) and the debugger's packet dispatch with its watch code
// blocks, fuzz/run_network_fuzz.sh; the debug-information file beside a game,
// fuzz/run_debug_info_fuzz.sh).
//
// Vector sprite data blocks (fuzz/run_vector_fuzz.sh: what reads is adopted by a sprite and drawn
// with fringes and clips on the recording device, its items tested and drawn one by one).
//
// The skeleton runtime's atlas and JSON texts (fuzz/run_skeleton_fuzz.sh: an atlas, a zero byte, a
// skeleton; what reads is posed, animated forwards and back with mixes and events, and bounded;
// the runtime being a library of its own, it plays no game steps).
//
// Each of the others plays a few game steps after a load (LoadedGameSteps.h for the targets that
// read a container, the running game of SaveLoadFuzzGame.h for the others, which ends at exit as
// the runner ends a game, so the leak check at exit sees only what inputs left).
// fuzz/run_<target>_fuzz.sh [seconds] [dir] builds (VL_JOBS jobs) and runs one under ASan and
// UBSan (VL_FUZZ_PREBUILT=1 runs what is built; the scripts with several workers run them in a
// folder of their own under dir, where their logs and crashing inputs land).
//
// Inputs that once found faults are kept in fuzz/corpus/<target>/ and copied into the corpus
// (bench_ds_map compares ds_map and ds_list with std::unordered_map, abseil's flat_hash_map and
// std::vector).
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
