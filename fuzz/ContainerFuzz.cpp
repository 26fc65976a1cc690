// libFuzzer target of the data container reader: every input runs both
// passes (as a bytecode game, then as a compiled game with a small function
// table) and the debug-information walk; a container that loads as a compiled
// game is played for a few steps. Bad input must be refused with a message,
// never read out of bounds.
#include <cstdint>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Event/Event_ObjectLists.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/Run_Collision.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Runner/RunnerHooks.h"
#include "Files/Script/Script_Main.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

RValue* Stub(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }

CompiledFunctionEntry g_functions[4] = {{"f0", Stub}, {"f1", Stub}, {"f2", Stub}, {"f3", Stub}};

// A container that loads is prepared and played for a few steps, as the
// runner would: rooms start, instances get boxes, collisions and events run.
void PlaySteps()
{
    if (!Script_Prepare() || !TimeLine_Prepare() || !Object_Prepare()) return;
    Object_RebuildEventLists();
    g_InstanceIdCounter = int32_t(g_GameHeader.lastInstanceId);
    g_TileIdCounter = int32_t(g_GameHeader.lastTileId);
    Run_PendingRoom = ROOM_CHANGE_NONE;
    g_RunState.running = 1;
    g_RunState.frameWait = 0;
    Game_Start();
    for (int step = 0; step < 3 && g_RunState.running == 1; ++step) Runner_Frame();
    Game_End();
    g_RunState.running = 0;
    Run_PendingRoom = ROOM_CHANGE_NONE;
    g_PendingObjectChanges.clear();
    g_PendingDepthChanges.clear();
    g_PendingActivationChanges.clear();
}

// Every font of the FONT chunk lays out and measures a text, wrapped and not.
void MeasureFonts()
{
    for (int i = 0; i < Font_Count(); ++i) {
        Text_SetFont(i);
        Text_Width("Garden #1\r\nof the   neighbour\xe2\x96\xaf", -1, 40);
        Text_Height("Garden #1\r\nof the   neighbour", -1, -1);
    }
    Text_ResetState();
}

void RunPasses(const uint8_t* data, size_t size, CompiledGameLink* link, bool texturesOnDemand)
{
    std::vector<uint8_t> copy(data, data + size);
    // Without a device only textures made on demand read their page images.
    GR_Texture_SetCreateOnDemand(texturesOnDemand);
    GameLink_Set(link);
    g_GameHeader = GameHeader();
    if (GameData_ReadHeader(copy.data(), uint32_t(size)) && GameData_ProcessChunks(copy.data(), uint32_t(size))) {
        MeasureFonts();
        if (link != nullptr)
            PlaySteps();
    }
    // As the runner does: the tables go before the container they point into.
    Font_Init();
    Game_FreeTables();
    GR_Texture_DeleteAll();
    GameData_Forget();
    GameLink_Set(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DummyConsole quiet;
    dbg_csol = silent_csol = rel_csol = &quiet;
    static bool connected = false;
    if (!connected) {
        // The runner's services, without the built-in registration (nothing calls built-ins here).
        Collision_Init();
        Runner_ConnectHooks();
        g_GameDataHooks.registerBuiltins = nullptr;
        g_GameDataHooks.requestEndGame = nullptr;
        Variable_InitBuiltins();
        Run_Init();
        // Errors are noted, never shown in a dialog or ending the process.
        g_Options.errorDialog = false;
        RuntimeError_SetHandler([](const char*) {});
        connected = true;
    }
    if (size > 0xffffffffu) return 0;
    RunPasses(data, size, nullptr, false);
    CompiledGameLink link;
    link.functionCount = 4;
    link.functions = g_functions;
    RunPasses(data, size, &link, true);
    std::vector<uint8_t> debug(data, data + size);
    DebugInfo_Load(debug.data(), uint32_t(size));
    return 0;
}
