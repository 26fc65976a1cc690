/*
 * Runs the life of a game and its rooms: starting and ending the game, building or re-entering a
 * room, and moving persistent instances between rooms. g_roomStates has one slot per room index,
 * and a null slot means the room is built from its definition on entry. Room_Switch calls Room_End
 * and then Room_Start, which hand instances over through g_carried: the end fills it with copies,
 * the start empties it into the new room. Room requests travel through Run_PendingRoom. Events
 * only mark instances for deletion; RemoveMarked takes them out afterwards.
 */
#include "Files/Extension/Extension_Main.h"
#include "Files/Run/Run_Room.h"

#include "Files/Base/Random.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Debug/Debug_Tags.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_ObjectLists.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Font/Font_Main.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/IO/Gesture_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Particle/Particle_Effect.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Collision.h"
#include "Files/Run/Run_Score.h"
#include "Files/Path/Path_Main.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Option/Option_Main.h"
#include "Files/Base/RunState.h"
#include "Files/Object/Instance_Class.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/IO_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "Files/Object/Object_Base.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {
// Owns its rooms. Room_Start or Room_SetState fills a slot, and Room_End puts it back to null when
// it deletes a room that is not persistent.
std::vector<CRoom*> g_roomStates;
std::vector<CInstance*> g_carried;

GameChangeRequest g_change;

// Called after a round of events and not within it, so an instance that an event marks stays in
// the room until the round is over. Does nothing without a current room.
void RemoveMarked()
{
    if (CRoom* room = Room_Current())
        room->RemoveMarkedInstances();
}

// A copy of the instance's whole state that no list knows.
// Deletes the carried copies that no room start took (a game end or restart
// carries its persistent instances too, and nothing takes them).
void FreeCarried()
{
    for (CInstance* carried : g_carried)
        delete carried;
    // Emptied at once, because Room_End, Game_Start and Run_FreeLists all come through here and a
    // second call must not delete the same copies again.
    g_carried.clear();
}

// The copy keeps the original's id, which is how Room_Start later finds out whether the new room
// already holds that instance. The caller owns the result.
CInstance* CarryCopy(CInstance* instance)
{
    CInstance* copy = new CInstance(instance->x, instance->y, instance->id, instance->objectIndex, false);
    copy->CopyFrom(instance, false);
    return copy;
}

// The code gets a throwaway instance with id 0 and object index -1, deleted as soon as the code
// returns, so nothing may keep a pointer to it.
void RunCreationCode(CRoom* room)
{
    if (!room->creationCode)
        return;
    RValue result;
    RValue_SetUndefined(&result);
    // Outside object mode the code runs with a temporary instance as self and other.
    CInstance* temporary = new CInstance(0, 0, 0, -1, false);
    Code_RunShowingErrors(temporary, temporary, room->creationCode, &result, nullptr);
    delete temporary;
    RValue_Free(&result);
}
} // namespace

// Null means either an index outside the table or a room with no live state; callers need not
// check the range first.
CRoom* Room_State(int32_t room)
{
    return room >= 0 && room < static_cast<int32_t>(g_roomStates.size()) ? g_roomStates[static_cast<size_t>(room)] : nullptr;
}

int32_t Room_StateCount() { return static_cast<int32_t>(g_roomStates.size()); }

// Overwrites every slot with null and deletes nothing, so the rooms held before must already be
// gone, as ApplyRooms in Run_SaveLoad.cpp sees to.
void Room_SetStateCount(int32_t count) { g_roomStates.assign(static_cast<size_t>(count), nullptr); }

// An index outside the table is ignored, so the slot count has to be set before the slots are
// filled.
void Room_SetState(int32_t room, CRoom* state)
{
    if (room >= 0 && room < Room_StateCount())
        g_roomStates[static_cast<size_t>(room)] = state;
}

void Game_Start()
{
    // Nothing of an earlier game (in this process, or before a restart) steers this one.
    Random_Reset();
    // A new-format game starts every run with its own draw colour.
    if (g_GameHeader.newFormat)
        Draw_SetColour(g_GameOptions.drawColour);
    Object_RebuildEventLists();
    Variable_ResetGameGlobals();
    g_RunState.stepCounter = 0;
    if (!Extension_RunInitFunctions())
        return; // no room starts
    // A restart, or the next game of the process, starts with the game's own
    // cursor and texture filtering, whatever the last run left.
    GR_Window_ApplyCursorOptions();
    GR_Window_SetCursor(g_GameOptions.showCursor ? 0 : -1);
    GR_D3D_SetTextureInterpolation(g_D3D.interpolateTextures);
    for (CRoom* state : g_roomStates)
        delete state;
    // With every slot null, each room of this run is built afresh, even one that was persistent in
    // the last run.
    g_roomStates.assign(static_cast<size_t>(Room_GetCount()), nullptr);
    FreeCarried();
    Run_PendingRoom = Room_GetFirst();
    Room_Start(Room_GetFirst(), true);
    // Creation code or start events of the first room may have asked for another room, and that
    // request is served at once. Negative codes are not rooms and stay in Run_PendingRoom, as does
    // a request made while this second room starts.
    if (Run_PendingRoom >= 0)
        Room_Switch(Run_PendingRoom);
    Console_PrintMemoryTotals();
}

// Makes room n current, brings in the carried instances, then sends the creation and start events.
// The order matters: the room's own instances must be in the id table before the carried ones are
// looked up there.
void Room_Start(int32_t n, bool first)
{
    // Cleared before any event runs, so a request made by the events below survives this call.
    Run_PendingRoom = ROOM_CHANGE_NONE;
    if (first)
        IO_Clear();
    if (n < 0)
        return;
    // The table can be shorter than the room index, for instance after a saved game restored fewer
    // slots.
    if (n >= static_cast<int32_t>(g_roomStates.size()))
        g_roomStates.resize(static_cast<size_t>(n) + 1, nullptr);
    CRoom* room = g_roomStates[static_cast<size_t>(n)];
    const bool isNew = room == nullptr;
    // A kept room comes back without creation events. This loop undoes what Room_End did on
    // leaving: the active instances return to their objects' lists, the id table and the collision
    // tracking.
    if (!isNew) {
        Room_SetCurrent(room, n);
        for (CInstance* instance = room->lists.active.head; instance; instance = instance->next) {
            if (instance->objectDef)
                instance->objectDef->AddInstance(instance);
            Instance_AddToIdTable(instance);
            Collision_AddInstance(instance);
        }
    } else {
        room = new CRoom();
        g_roomStates[static_cast<size_t>(n)] = room;
        room->Assign(Room_Get(n), true);
        Room_SetCurrent(room, n);
    }
    if (g_GameHeader.newFormat) {
        g_CameraManager.CreateScriptInstance();
        Room_AttachLayers(room);
    }
    Room_SetWindowSize();
    // Effects last one room; systems on layers take their places in the new room.
    Effect_Clear();
    ParticleSystem_RoomStart();

    // Example: persistent instance 100005 leaves room 0. If room 1 has no such id, a new instance
    // is made there. If room 0 is later rebuilt and places 100005 again, that instance is found
    // and takes over the carried state, so the game never holds two of them.
    for (CInstance* carried : g_carried) {
        CInstance* held = Instance_FindById(carried->id);
        if (held) {
            // The carried state brings its own layer id: the held instance
            // leaves its element and is placed again.
            if (g_GameHeader.newFormat)
                Layer_RemoveInstance(room, held);
            held->CopyFrom(carried, true);
            room->RecreatePhysicsBody(held);
            held->onLayer = 0;
            if (g_GameHeader.newFormat)
                Layer_InsertInstance(room, held);
        } else {
            held = new CInstance(carried->x, carried->y, carried->id, carried->objectIndex, true);
            held->CopyFrom(carried, true);
            room->CreatePhysicsBody(held);
            held->onLayer = 0;
            room->EnterInstance(held);
        }
        // Tells the creation loop below that this instance has had its create events in an earlier
        // room.
        held->carriedOver = 1;
        delete carried;
    }
    g_carried.clear();

    if (isNew) {
        std::vector<int32_t> creation;
        // The list is swapped out, so it is empty afterwards and can be walked even if an event
        // adds to the room's own list.
        creation.swap(room->creationList);
        for (int32_t id : creation) {
            // Looked up by id each time, because the events of an earlier instance may have
            // removed this one.
            CInstance* instance = Instance_FindById(id);
            if (!instance)
                continue;
            if (instance->carriedOver) {
                instance->carriedOver = 0;
                continue;
            }
            if (instance->markedForDeletion)
                continue;
            RValue result;
            RValue_SetUndefined(&result);
            // Fixed order for each instance: pre-create event, pre-create code, create event,
            // creation code. The created flag is set only after all four.
            PerformEventGuarded(instance, instance, instance->objectIndex, ev_pre_create, 0);
            if (instance->preCreateCode)
                Code_RunShowingErrors(instance, instance, instance->preCreateCode, &result, nullptr);
            PerformEventGuarded(instance, instance, instance->objectIndex, ev_create, 0);
            if (instance->creationCode)
                Code_RunShowingErrors(instance, instance, instance->creationCode, &result, nullptr);
            RValue_Free(&result);
            instance->created = 1;
        }
    }
    RemoveMarked();
    if (first) {
        PerformEventAll(ev_other, 2);
        RemoveMarked();
    }
    if (isNew && room->creationCode) {
        // Runs after the create events of all instances and before the event sent on every room
        // entry. A room that was kept does not run it again.
        RunCreationCode(room);
        if (g_Options.headless) {
            // The room table is held by an array that the exit's static
            // destructors free: its rooms go first, so that none is left behind.
            // The input devices the window started go with them.
            Room_TableFree();
            IO_Shutdown();
            Runner_Exit(0);
        }
    }
    PerformEventAll(ev_other, 4);
    RemoveMarked();
}

// Sends the end events, copies the persistent instances into g_carried, then either parks the room
// or deletes it. With gameEnds the copies are still made, but no start takes them and FreeCarried
// deletes them later.
void Room_End(bool gameEnds)
{
    if (g_GameHeader.newFormat) g_CameraManager.DeleteScriptInstance();
    CRoom* room = Room_Current();
    if (!room)
        return;
    RemoveMarked();
    int32_t pending = Run_PendingRoom;
    // The request is set aside during the end events and restored after them, so a room change
    // asked by those events is dropped and the one already under way holds.
    Run_PendingRoom = ROOM_CHANGE_NONE;
    PerformEventAll(ev_other, 5);
    RemoveMarked();
    if (gameEnds) {
        room->CleanUpPersistent();
        PerformEventAll(ev_other, 3);
        RemoveMarked();
    }
    Run_PendingRoom = pending;
    // Systems leave the room's layers while it still exists.
    ParticleSystem_RoomEnd();
    // Virtual buttons last one room.
    IO_VirtualKeyDeleteAll();

    FreeCarried();
    g_carried.reserve(10);
    for (CInstance* instance = room->lists.active.head; instance; instance = instance->next) {
        // A deactivated persistent instance is not carried; it stays with the room it is in.
        if (instance->markedForDeletion || instance->deactivated || !instance->persistent)
            continue;
        g_carried.push_back(CarryCopy(instance));
        // The original is marked once its copy exists, and the RemoveMarked after the loop takes
        // it out. From then on only the copy in g_carried holds its state.
        instance->markedForDeletion = 1;
        ++g_InstanceChangeCount;
    }
    RemoveMarked();

    // Read now, because the slot of this index is cleared after the room is deleted.
    int32_t index = Room_CurrentIndex();
    if (room->persistent) {
        // The room keeps its instances, but only the running room's take part
        // in collisions and queries.
        for (CInstance* instance = room->lists.active.head; instance; instance = instance->next) {
            Collision_RemoveInstance(instance);
            if (instance->markedForDeletion || instance->deactivated || instance->persistent)
                continue;
            if (instance->objectDef)
                instance->objectDef->RemoveInstance(instance);
            if (g_GameHeader.newFormat)
                Layer_RemoveInstance(room, instance);
            Instance_RemoveFromIdTable(instance->id);
        }
        for (CInstance* instance = room->lists.deactivated.head; instance; instance = instance->next)
            Collision_RemoveInstance(instance);
        Room_DetachLayers(room);
    } else {
        Room_DetachLayers(room);
        room->Clear();
        delete room;
        if (index >= 0 && index < static_cast<int32_t>(g_roomStates.size()))
            g_roomStates[static_cast<size_t>(index)] = nullptr;
        // The room pointer becomes null but the index stays, so Room_CurrentIndex still tells
        // which room was left.
        Room_SetCurrent(nullptr, index);
    }
    // Activation changes still waiting belong to the room just left and must not be applied in the
    // next one.
    g_PendingActivationChanges.clear();
}

// The end must come first: it fills g_carried, which the start empties.
void Room_Switch(int32_t n)
{
    if (Debug_TagsEnabled())
        Debug_AddTag(DEBUG_TAG_GAME, "Room switch from %s to %s", Room_GetName(Room_CurrentIndex()), Room_GetName(n));
    Room_End(false);
    Room_Start(n, false);
}

void Game_End()
{
    // The end events run while the game's sounds still play.
    Room_End(true);
    // Room_End has already dealt with the running room, deleting it and clearing its slot unless
    // it was persistent. What remains here are the kept rooms.
    for (CRoom* state : g_roomStates) {
        if (!state)
            continue;
        state->Clear();
        delete state;
    }
    g_roomStates.clear();
    Room_SetCurrent(nullptr, -1);
    Collision_FreeTree();
    // A failing final function leaves the cursor, the sounds and the draw state as they are.
    if (!Extension_RunFinalFunctions())
        return;
    GR_Window_SetCursor(0);
    Audio_StopAll(true);
    Draw_ResetState();
    g_GPUState.Reset();
    GC_Collect();
}

void Run_Init()
{
    g_RunState.running = 0;
    g_RunState.debuggerWait = 0;
    g_RunState.quit = 0;
    g_RunState.stepCounter = 0;
    g_RunState.drawSwitch = 1;
    Variable_ResetGameGlobals();
    g_BuiltinGlobals.health = 100;
    // The old caption is dropped before its replacement is stored, so the function can run again
    // for a later game.
    g_BuiltinGlobals.captionHealth = RefString_Drop(g_BuiltinGlobals.captionHealth);
    g_BuiltinGlobals.captionHealth = new RefString("Health: ");
    g_BuiltinGlobals.captionScore = RefString_Drop(g_BuiltinGlobals.captionScore);
    g_BuiltinGlobals.captionScore = new RefString("");
    g_BuiltinGlobals.captionLives = RefString_Drop(g_BuiltinGlobals.captionLives);
    g_BuiltinGlobals.captionLives = new RefString("");
}

void Run_FreeLists()
{
    FreeCarried();
    g_carried.shrink_to_fit();
}

void Game_FreeTables()
{
    Room_TableFree();
    ObjectLists_Free();
    Object_FreeAll();
    Script_FreeAll();
    TimeLine_FreeAll();
    Path_FreeAll();
    Background_Shutdown();
    Sprite_Shutdown();
    Code_ClearList();
}

// A later request replaces an earlier one. An empty gameFile counts as no request.
void Run_RequestGameChange(const std::string& gameFile, const std::string& exitGame, const std::string& saveFolder)
{
    g_change = {gameFile, exitGame, saveFolder};
}

bool Run_ChangeOfGameRequested() { return !g_change.gameFile.empty(); }

GameChangeRequest Run_TakeGameChange()
{
    GameChangeRequest change = g_change;
    // Reset on taking, so a second call returns empty strings and Run_ChangeOfGameRequested turns
    // false.
    g_change = GameChangeRequest();
    return change;
}

// Leaves a table without slots; Game_Start or Room_Start gives it its size again.
void Room_DeleteStates()
{
    for (CRoom* state : g_roomStates)
        delete state;
    g_roomStates.clear();
}

void Room_RemoveMarkedInstances() { RemoveMarked(); }
