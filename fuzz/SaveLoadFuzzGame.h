#pragma once
// A small running game for the fuzz targets and the saved-game seeds: two
// objects, a kept garden room and an orchard, instance and global variables,
// started in-process without a window. Targets of the readers that scripts
// call (data-structure texts, buffers, ini files, fonts, images, sounds) load
// their input while it runs and then play a few of its steps.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Variable/Variable_BuiltInGlobal.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Event/Event_Dispatch.h"
#include "Files/Event/Event_ObjectLists.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Passes.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/Run_Collision.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_SaveLoad.h"
#include "Files/Run/Run_SaveStream.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Runner/Runner.h"
#include "Files/Runner/RunnerHooks.h"
#include "Files/Script/Script_Main.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "GameDescription.h"

namespace savefuzz {

inline void Quiet()
{
    static DummyConsole quiet;
    dbg_csol = silent_csol = rel_csol = &quiet;
    // Script errors (a changed global count) are noted, not fatal.
    RuntimeError_SetHandler([](const char*) {});
}

inline vlpack::GameDescription Description()
{
    vlpack::GameDescription game;
    game.header.gameId = 4242;
    game.header.lastInstanceId = 100020;
    vlpack::Object a, b;
    a.name = "obj_a";
    b.name = "obj_b";
    b.persistent = true;
    game.objects = {a, b};
    vlpack::Room garden, orchard;
    garden.name = "r_garden";
    garden.persistent = true;
    for (int i = 0; i < 3; ++i) {
        vlpack::RoomInstance placed;
        placed.object = i == 2 ? 1 : 0;
        placed.id = 100001 + i;
        placed.x = 10 * i;
        garden.instances.push_back(placed);
    }
    garden.tiles.resize(2);
    garden.tiles[1].id = 10000002;
    orchard.name = "r_orchard";
    vlpack::RoomInstance placed;
    placed.id = 100010;
    orchard.instances = {placed};
    game.rooms = {garden, orchard};
    return game;
}

// Reads the packed game, binds its variables and starts it in the garden,
// with variables of each kind set and one instance deactivated.
class Game {
public:
    Game()
    {
        Quiet();
        // The runner's services (the built-ins are not needed).
        Collision_Init();
        Runner_ConnectHooks();
        g_GameDataHooks.registerBuiltins = nullptr;
        g_Options.errorDialog = false;
        Variable_InitBuiltins();
        Run_Init();
        m_image = vlpack::Pack(Description()).container;
        for (size_t i = 0; i < m_names.size(); ++i)
            m_records.push_back({m_names[i], static_cast<int32_t>(i)});
        for (CompiledVariable& record : m_records)
            m_variables.push_back(&record);
        m_variables.push_back(nullptr);
        m_link.globalCount = m_link.instanceCount = static_cast<int32_t>(m_names.size());
        m_link.variables = m_variables.data();
        m_link.builtins = m_builtins;
        m_link.functions = m_functions;
        m_link.callstackHead = &m_callstackHead;
        GameLink_Set(&m_link);
        Callstack_SetHeadAddress(&m_callstackHead);
        m_ready = GameData_ReadHeader(m_image.data(), static_cast<uint32_t>(m_image.size())) &&
                  GameData_ProcessChunks(m_image.data(), static_cast<uint32_t>(m_image.size())) &&
                  Script_Prepare() && TimeLine_Prepare() && Object_Prepare();
        if (!m_ready)
            return;
        Object_RebuildEventLists();
        Variable_SetGlobalObject(OBObjectBase::Alloc(Variable_GlobalCount(), KIND_UNSET, false));
        g_InstanceIdCounter = static_cast<int32_t>(g_GameHeader.lastInstanceId);
        g_TileIdCounter = static_cast<int32_t>(g_GameHeader.lastTileId);
        g_RunState.running = 1;
        Game_Start();
        CInstance* first = Room_Current()->lists.active.head;
        RValue value{};
        RValue_SetString(&value, "Tarvo");
        Variable_Set(first, VARIABLE_ID_USER + 1, VARIABLE_NO_INDEX, &value);
        RValue_Free(&value);
        RValue_SetReal(&value, 7);
        Variable_Set(first, VARIABLE_ID_USER, 3, &value);
        Variable_SetGlobal(VARIABLE_ID_USER, VARIABLE_NO_INDEX, &value);
        Instance_FindById(100002)->SetDeactivated(true);
        Room_UpdateActiveLists();
    }

    bool Ready() const { return m_ready; }

    // Leaves the garden (it is kept) for the orchard.
    void GoToOrchard() { Room_Switch(1); }

    static std::vector<uint8_t> Save()
    {
        CGameStateStream stream(GAME_SAVE_INITIAL_SIZE);
        Game_SaveState(&stream);
        return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Length());
    }

private:
    std::vector<const char*> m_names{"hp", "name", "bag"};
    std::vector<uint8_t> m_image;
    std::vector<CompiledVariable> m_records;
    std::vector<CompiledVariable*> m_variables;
    CompiledBuiltin* m_builtins[1] = {nullptr};
    CompiledFunctionEntry m_functions[1] = {{"none", nullptr}};
    CallstackFrame* m_callstackHead = nullptr;
    CompiledGameLink m_link;
    bool m_ready = false;
};

// The running game, started on first use (a game that cannot start is a
// fault of the target itself). At exit it ends as the runner ends a game and
// the runner's tables are freed, before the static tables themselves go (the
// exit handler is registered after they were made), so the leak check at
// exit sees what an input left behind, not the game.
inline Game*& RunningGame()
{
    static Game* game = nullptr;
    return game;
}

inline void EndRunning()
{
    Game*& game = RunningGame();
    if (game == nullptr)
        return;
    g_RunState.running = 0;
    Game_End();
    Runner_Shutdown();
    delete game;
    game = nullptr;
}

inline Game& Running()
{
    Game*& game = RunningGame();
    if (game == nullptr) {
        game = new Game();
        if (!game->Ready())
            std::abort();
        std::atexit(EndRunning);
    }
    return *game;
}

// Plays steps of the running game: boxes, collisions, event dispatch, the
// collector, sounds and the draw stage without a device. A room change or end
// the steps requested is dropped, so the next input finds the game running.
inline void PlaySteps(int steps)
{
    g_RunState.frameWait = 0;
    for (int step = 0; step < steps; ++step) {
        g_RunState.running = 1;
        Runner_Frame();
    }
    g_RunState.running = 1;
    Run_PendingRoom = ROOM_CHANGE_NONE;
}

} // namespace savefuzz
