/*
 * Takes a game from its description to running frames inside the test process. The three loads
 * differ in where the container and the link record come from, and all end in ReadContainer, which
 * registers the built-ins, reads the chunks and prepares the code. Load fills the link record with
 * pointers into the harness's own vectors, so the harness has to outlive the game it loaded.
 * Native bodies and declarations come before Load, Start follows it, and End or Unload closes the
 * game.
 */
#include "support/GameHarness.h"
#include "support/GameBuilders.h"

#include <chrono>
#include <thread>

#include "Files/Extension/Extension_Main.h"
#include "Files/Variable/Variable_BuiltInGlobal.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Runner/Runner.h"
#include "Files/Event/Event_Dispatch.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Runner/RunnerHooks.h"
#include "Files/Run/Run_Collision.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Event/Event_ObjectLists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Passes.h"
#include "Files/Script/Script_Main.h"
#include "Files/Timeline/TimeLine_Main.h"

#include <utility>

GameHarness::GameHarness() : calls(m_functions.calls), recordIds(m_functions.recordIds)
{
    Instance_SetRoomLists(&m_room);
    // The services the real runner connects at start-up.
    Collision_Init();
    Runner_ConnectHooks();
    Variable_InitBuiltins();
    Run_Init();
    Run_PendingRoom = ROOM_CHANGE_NONE;
}

GameHarness::~GameHarness() { Unload(); }

void GameHarness::Unload()
{
    // The game ends first, while its objects, functions and link record still exist for Game_End
    // to use.
    End();
    Room_TableReset();
    Instance_SetRoomLists(nullptr);
    for (CInstance* i = m_room.active.head; i;) {
        // The next link and the id are both read before Delete, after which the instance can no
        // longer be touched.
        CInstance* next = i->next;
        Instance_RemoveFromIdTable(i->id);
        m_room.active.Delete(i, 1);
        i = next;
    }
    // As the runner's shutdown: a game of the object mode frees its objects,
    // and the object layer forgets what it held.
    GC_FreeAllObjects();
    Game_FreeTables();
    Function_FreeTable();
    g_GameDataHooks.registerBuiltins = nullptr;
    Callstack_SetHeadAddress(nullptr);
    GameLink_Set(nullptr);
    GameData_Forget();
}

void GameHarness::On(const std::string& functionName, NativeFunction body) { m_functions.On(functionName, std::move(body)); }

bool GameHarness::Load(const vlpack::GameDescription& game)
{
    // Tests that answer sprite facts themselves name sprites the game does not hold.
    vlpack::PackResult packed = vlpack::Pack(WithBlankSprites(game));
    // Binding comes before the link record is filled, because the count and entries copied into it
    // below are those of the bound functions.
    if (!m_functions.Bind(packed.functions)) {
        m_error = "too many compiled functions for the harness";
        return false;
    }
    m_image = packed.container;
    m_link = CompiledGameLink();
    m_link.functionCount = m_functions.Count();
    m_link.functions = m_functions.Entries();
    m_variables.clear();
    m_variableRecords.clear();
    // Records are all added before any address is taken: a push_back that grows the vector moves
    // its elements and would leave earlier pointers dangling. The name pointers rely on
    // m_variableNames staying unchanged in the same way.
    for (size_t i = 0; i < m_variableNames.size(); ++i)
        m_variableRecords.push_back({m_variableNames[i].c_str(), static_cast<int32_t>(i)});
    for (CompiledVariable& record : m_variableRecords)
        m_variables.push_back(&record);
    // The null entry ends the list, so it is present even when no variable is declared.
    m_variables.push_back(nullptr);
    m_link.globalCount = m_link.instanceCount = static_cast<int32_t>(m_variableNames.size());
    m_link.variables = m_variables.data();
    m_builtins.clear();
    m_builtinRecords.clear();
    // Built in two passes for the same reason as the variables. Each index starts at -1 and is
    // filled in when the container is read, which is where BuiltinIndex gets its answer.
    for (const std::string& name : m_builtinNames)
        m_builtinRecords.push_back({name.c_str(), -1});
    for (CompiledBuiltin& record : m_builtinRecords)
        m_builtins.push_back(&record);
    m_builtins.push_back(nullptr);
    m_link.builtins = m_builtins.data();
    m_link.callstackHead = &m_callstackHead;
    return ReadContainer();
}

bool GameHarness::LoadCompiledGame(void (*fillLink)(CompiledGameLink* link))
{
    fillLink(&m_link);
    // The container is copied so that all three loads read from m_image.
    m_image.assign(m_link.container, m_link.container + m_link.containerSize);
    return ReadContainer();
}

bool GameHarness::LoadBytecode(const vlpack::GameDescription& game)
{
    // Packed without blank sprites or function binding, since the interpreter runs this game's
    // code.
    m_image = vlpack::Pack(game).container;
    m_link = CompiledGameLink();
    return ReadContainer(false);
}

bool GameHarness::ReadContainer(bool withLink)
{
    // The link record and call-stack head are set before any chunk is read, and cleared for a
    // bytecode game so that nothing of an earlier compiled game stays bound.
    GameLink_Set(withLink ? &m_link : nullptr);
    Callstack_SetHeadAddress(withLink ? m_link.callstackHead : nullptr);
    // The header chunk registers every built-in group, as in the runner.
    Function_FreeTable();
    // The hook has to be in place before the header is read, and the table is emptied first so
    // that a second load does not register on top of the first.
    g_GameDataHooks.registerBuiltins = InitVLSFunctions;

    if (!GameData_ReadHeader(m_image.data(), static_cast<uint32_t>(m_image.size())) ||
        !GameData_ProcessChunks(m_image.data(), static_cast<uint32_t>(m_image.size()))) {
        m_error = GameData_GetError();
        return false;
    }
    // The steps run in this order and stop at the first failure, so the shared message does not
    // tell which one failed.
    if (!Extension_Prepare() || !Script_Prepare() || !TimeLine_Prepare() || !Object_Prepare()) {
        m_error = "preparing the code failed";
        return false;
    }
    Object_RebuildEventLists();
    // Until a room starts, instances made by the test live in the harness's lists.
    Instance_SetRoomLists(&m_room);
    // Ids handed out at run time continue from the last ones the game's header records.
    Room_SetIdCounters(g_GameHeader.lastInstanceId, g_GameHeader.lastTileId);
    return true;
}

void GameHarness::DeclareInstanceVariables(const std::vector<std::string>& names) { m_variableNames = names; }

void GameHarness::DeclareBuiltins(const std::vector<std::string>& names) { m_builtinNames = names; }

int GameHarness::BuiltinIndex(const std::string& name) const
{
    for (const CompiledBuiltin& record : m_builtinRecords)
        if (name == record.name)
            return record.index;
    return -1;
}

void GameHarness::Start()
{
    g_RunState.running = 1;
    g_RunState.frameWait = 0;
    Game_Start();
    m_started = true;
}

void GameHarness::RunFrames(int count)
{
    g_RunState.frameWait = 0;
    // Stops early once the running state is no longer 1, so a game that ends itself in frame 3 of
    // 10 gets no further frames.
    for (int i = 0; i < count && g_RunState.running == 1; ++i)
        Runner_Frame();
}

bool GameHarness::RunFramesUntil(const std::function<bool()>& condition, double seconds)
{
    // A steady clock keeps the limit unaffected by changes to the system time. The condition is
    // tested after a frame, so one that already holds still costs one frame.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        RunFrames(1);
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void GameHarness::End()
{
    if (!m_started)
        return;
    // Cleared before Game_End so that a later End, such as the one in Unload or the destructor,
    // does nothing.
    m_started = false;
    Game_End();
    // The persistent instances carried out of the ended game belong to this
    // game's objects, which go with the harness.
    Run_FreeLists();
    g_RunState.running = 0;
    // The rooms had their own lists while the game ran; the harness's take over again for
    // instances made afterwards.
    Instance_SetRoomLists(&m_room);
}

CInstance* GameHarness::FirstInstanceOf(int objectIndex) const
{
    // These are whichever lists are current, the harness's own or the running room's, and may be
    // null after Unload.
    RoomInstances* lists = Instance_RoomLists();
    for (CInstance* i = lists ? lists->active.head : nullptr; i; i = i->next)
        if (i->objectIndex == objectIndex)
            return i;
    return nullptr;
}

bool GameHarness::Get(CInstance* instance, const std::string& name, RValue* out) const
{
    // A negative id means an unknown name, which gives false here just as a null instance does.
    int id = Variable_Lookup(name.c_str());
    return instance && id >= 0 && Variable_Get(instance, id, VARIABLE_NO_INDEX, out);
}

double GameHarness::GetReal(CInstance* instance, const std::string& name) const
{
    RValue value;
    RValue_SetUndefined(&value);
    if (!Get(instance, name, &value))
        return -987654321.0;
    // The odd negative number marks a missing variable or one that is neither number nor bool, so
    // a test comparing with an expected value fails visibly. The number is taken out before the
    // value is freed.
    double result = RValue_Kind(&value) == KIND_NUMBER || RValue_Kind(&value) == KIND_BOOL ? value.val : -987654321.0;
    RValue_Free(&value);
    return result;
}

bool GameHarness::Set(CInstance* instance, const std::string& name, double number) const
{
    int id = Variable_Lookup(name.c_str());
    RValue value;
    RValue_SetReal(&value, number);
    return instance && id >= 0 && Variable_Set(instance, id, VARIABLE_NO_INDEX, &value);
}

CInstance* GameHarness::CreateInstance(int objectIndex, float x, float y)
{
    // The counter is raised before use, so the first instance gets id 100001; Unload does not
    // reset it, and ids keep rising across loads.
    CInstance* instance = new CInstance(x, y, ++m_nextId, objectIndex, true);
    m_room.active.InsertByDepth(instance);
    Instance_AddToIdTable(instance);
    return instance;
}
