/*
 * Holds the room table and the room order, and runs the per-step work on the current room's
 * instances. Rooms and their names sit in two parallel arrays indexed by room number; Room_Load
 * fills them, Room_Add and Room_Duplicate append to both, and Room_Assign swaps one entry for a
 * new object. The order list stores room numbers and is kept apart from the table. Instance
 * destruction here runs events and sets marks, leaving the instance in its list.
 */
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_FrameClock.h"

#include <algorithm>

#include "Files/Code/Code_ErrorReport.h"
#include "Platform/MemoryManager.h"
#include "Files/Run/GameData.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Platform/cARRAY.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Base/RunState.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {
// The same index must name the same room in g_rooms and g_names, so both change length together. A
// null room is an empty slot that still uses up its number.
cARRAY_CLASS<CRoom> g_rooms;
cARRAY_MEMORY<char> g_names;
std::vector<int32_t> g_order;

void AppendName(int number)
{
    // The number is the index the new room is about to get: with 12 rooms in the table the name is
    // "__newroom12". Callers append the name before the room.
    char name[128];
    std::snprintf(name, sizeof name, "__newroom%d", number);
    g_names.Append(String_Duplicate(name));
}
} // namespace

void Room_TableReset()
{
    // The current room is let go first, so it does not go on pointing at an entry the table no
    // longer has.
    Room_SetCurrent(nullptr, -1);
    g_rooms.SetLength(0);
    g_names.SetLength(0);
    g_order.clear();
}

void Room_Load(const GameChunk& chunk)
{
    GameDataList list = chunk.ChunkList("room list");
    g_rooms.SetLength(static_cast<int>(list.count));
    g_names.SetLength(static_cast<int>(list.count));
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t at = chunk.Record(list, i, ROOM_RECORD_SIZE, "room record");
        // A record that fails its checks throws: the room made for it must not leak.
        std::unique_ptr<CRoom> room;
        char* name = nullptr;
        // A zero offset marks an unused room number: room and name stay null, and the rooms after
        // it keep their indices.
        if (at != 0) {
            GameData_Charge(chunk, 1, sizeof(CRoom), "rooms");
            room = std::make_unique<CRoom>();
            room->LoadFromChunk(chunk, at);
            name = String_Duplicate(room->name);
        }
        int slot = static_cast<int>(i);
        // The old entry goes only once the new record has loaded, so a record that throws leaves
        // this slot's contents alone.
        delete g_rooms[slot];
        if (MemoryManager::IsAllocated(g_names[slot]))
            MemoryManager::Free(g_names[slot]);
        g_rooms[slot] = room.release();
        g_names[slot] = name;
    }
}

bool Room_Prepare() { return true; }

void Room_TableFree()
{
    Room_TableReset();
    g_RunState.stepCounter = 0;
}

void Room_SetIdCounters(uint32_t lastInstanceId, uint32_t lastTileId)
{
    // Starts from the given ids and raises them to the highest id found in any room's records:
    // with 100005 given and a record using 100010, the instance counter becomes 100010. The rooms
    // must be loaded first, or their ids are not counted.
    int32_t instanceId = static_cast<int32_t>(lastInstanceId);
    int32_t tileId = static_cast<int32_t>(lastTileId);
    for (int i = 0; i < g_rooms.Length(); ++i) {
        const CRoom* room = g_rooms[i];
        if (!room)
            continue;
        for (const RoomInstanceRecord* record : room->definition.instances)
            if (record)
                instanceId = std::max(instanceId, record->id);
        for (const RoomTileRecord* record : room->definition.tiles)
            if (record)
                tileId = std::max(tileId, record->id);
    }
    g_InstanceIdCounter = instanceId;
    g_TileIdCounter = tileId;
}

int Room_GetCount() { return g_rooms.Length(); }
// Null covers a negative index, one past the end and an empty slot alike, so callers need only one
// test.
CRoom* Room_Get(int index) { return index < 0 || index >= g_rooms.Length() ? nullptr : g_rooms[index]; }
bool Room_Exists(int index) { return Room_Get(index) != nullptr; }

const char* Room_GetName(int index)
{
    if (!Room_Exists(index))
        return "<undefined>";
    // A room without a name gives an empty text, which keeps it distinct from a missing room. The
    // pointer belongs to the table and must not be freed by the caller.
    return g_names[index] ? g_names[index] : "";
}

int Room_Find(const char* name)
{
    // The comparison is case-sensitive and the lowest index wins when two rooms share a name. A
    // null name matches nothing.
    for (int i = 0; i < g_rooms.Length(); ++i)
        if (g_rooms[i] && g_names[i] && name && std::strcmp(g_names[i], name) == 0)
            return i;
    return -1;
}

void Room_SetOrder(const uint8_t* list, uint32_t count)
{
    // count is in entries of 4 bytes, so list must hold count * 4 bytes. They are copied bytewise
    // because the source need not be aligned for int32_t.
    g_order.resize(count);
    if (count != 0)
        std::memcpy(g_order.data(), list, size_t(count) * 4);
}

const std::vector<int32_t>& Room_Order() { return g_order; }
int Room_GetFirst() { return g_order.empty() ? -1 : g_order.front(); }
int Room_GetLast() { return g_order.empty() ? -1 : g_order.back(); }

int Room_Previous(int room)
{
    if (g_order.size() < 2)
        return -1;
    // Starts at the second entry because the first has nothing before it. With the order 3, 0, 5
    // the room before 0 is 3, and asking for 3 gives -1.
    for (size_t i = 1; i < g_order.size(); ++i)
        if (g_order[i] == room)
            return g_order[i - 1];
    return -1;
}

int Room_Next(int room)
{
    if (g_order.size() < 2)
        return -1;
    // The test lowers i before the body runs, so the walk begins at the last entry but one and
    // ends at 0. With the order 3, 0, 5 the room after 0 is 5, and asking for 5 gives -1.
    for (size_t i = g_order.size() - 1; i-- > 0;)
        if (g_order[i] == room)
            return g_order[i + 1];
    return -1;
}

int Room_Add()
{
    // The new room joins the table but not g_order, so next and previous do not lead to it.
    AppendName(g_names.Length());
    CRoom* room = new CRoom();
    room->definition.present = true;
    room->definition.speed = 30;
    // The room gets its own copy of the name, separate from the one in g_names.
    room->name = String_Duplicate(g_names[g_names.Length() - 1]);
    g_rooms.Append(room);
    return g_rooms.Length() - 1;
}

int Room_Duplicate(int index)
{
    CRoom* source = Room_Get(index);
    if (!source)
        return -1;
    AppendName(g_rooms.Length());
    CRoom* room = new CRoom();
    room->madeAtRunTime = true;
    room->name = String_Duplicate(g_names[g_names.Length() - 1]);
    g_rooms.Append(room);
    // Passing false copies the definition without making its instances.
    room->Assign(source, false);
    return g_rooms.Length() - 1;
}

bool Room_Assign(int index, int source)
{
    CRoom* from = Room_Get(source);
    if (!Room_Exists(index) || !from)
        return false;
    // The replacement is complete before the old room is deleted, so assigning a room to itself
    // still copies from a living source. Pointers to the old CRoom must not be used after this
    // call.
    CRoom* room = new CRoom();
    // The room start makes the instances from the copied records.
    room->Assign(from, false);
    // The target keeps its own name; only the contents come from the source.
    room->name = String_Duplicate(g_names[index]);
    delete g_rooms[index];
    g_rooms[index] = room;
    return true;
}

bool Room_CurrentSpeed(int* speed)
{
    CRoom* room = Room_Current();
    // On failure the caller's speed variable is left unwritten.
    if (!room)
        return false;
    *speed = room->speed;
    return true;
}

void Room_SetCurrentSpeed(int speed)
{
    if (CRoom* room = Room_Current())
        room->speed = speed;
}

void Room_ScrollBackgrounds()
{
    if (CRoom* room = Room_Current())
        room->ScrollBackgrounds();
}

bool Room_CurrentIsPersistent() { return Room_Current() && Room_Current()->persistent; }

void Room_UpdateActiveLists()
{
    if (CRoom* room = Room_Current())
        room->UpdateActiveLists();
}

void Instance_AdvanceImage(CInstance* instance)
{
    // Old-format games, and instances without a sprite, advance by the image
    // speed a step; new-format games scale it by the sprite's playback speed,
    // given in frames a game frame or in frames a second of the frame clock.
    SpriteFacts facts;
    if (!g_GameHeader.newFormat || !g_InstanceServices.spriteFacts ||
        !g_InstanceServices.spriteFacts(instance->spriteIndex, &facts)) {
        instance->imageIndex += instance->imageSpeed;
    } else if (facts.playbackSpeedType == 1) {
        // Type 1 is frames per game frame: a playback speed of 0.5 with image speed 1 moves half a
        // frame each step.
        instance->imageIndex = float(double(instance->imageIndex) + double(instance->imageSpeed) * facts.playbackSpeed);
    } else if (const double fps = g_FrameClock.GetFPS(); fps != 0.0) {
        instance->imageIndex =
            float(double(instance->imageIndex) + double(facts.playbackSpeed) / fps * double(instance->imageSpeed));
    }
    // Wraps by one whole length, which keeps the fraction: with 4 frames, 4.25 becomes 0.25 and
    // -0.25 becomes 3.75. An index still in range returns without an event.
    int frames = instance->GetImageNumber();
    if (Real_ToInt32Trunc(instance->imageIndex) >= frames) {
        instance->imageIndex -= static_cast<float>(frames);
    } else if (instance->imageIndex < 0) {
        instance->imageIndex += static_cast<float>(frames);
    } else {
        return;
    }
    // Reached only after a wrap, at either end, and after imageIndex is corrected, so the event
    // sees the wrapped value.
    PerformInstanceEvent(instance, instance, ev_other, 7);
}

void Room_AdvanceInstances(bool* anyTimelineRunning, bool* anyOnPath)
{
    *anyTimelineRunning = false;
    *anyOnPath = false;
    CRoom* room = Room_Current();
    if (!room)
        return;
    for (CInstance* instance = room->lists.active.head; instance;) {
        // Read before the image advances, since that may run an event; the walk then goes on from
        // here even if the event changes this instance's links.
        CInstance* next = instance->next;
        instance->xprevious = instance->x;
        instance->yprevious = instance->y;
        instance->pathPositionPrevious = instance->pathPosition;
        Instance_AdvanceImage(instance);
        // Checked after the image event, so a timeline or path started by that event already
        // counts in this step.
        if (instance->timelineRunning)
            *anyTimelineRunning = true;
        if (instance->pathIndex >= 0)
            *anyOnPath = true;
        instance = next;
    }
}

void Command_DestroyInstance(CInstance* instance)
{
    if (!instance || instance->destroyed)
        return;
    // Set before the events run, so a destroy event that destroys its own instance again stops at
    // the test above instead of recursing.
    instance->destroyed = 1;
    PerformInstanceEvent(instance, instance, ev_destroy, 0);
    PerformInstanceEvent(instance, instance, ev_cleanup, 0);
    // Marked only after both events have run; the instance is not unlinked or freed here.
    instance->markedForDeletion = 1;
    ++g_InstanceChangeCount;
}

void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool performEvents)
{
    CInstanceIterator it;
    it.Init(target, self, other, false);
    for (CInstance* instance = it.Current(); instance != nullptr; instance = it.Next()) {
        // An event run for an earlier match may already have destroyed this one, so each is tested
        // just before its turn.
        if (!Instance_IsLive(instance))
            continue;
        if (performEvents) {
            Command_DestroyInstance(instance);
            continue;
        }
        // Without events the destroy event is skipped, but the clean-up event still runs before
        // the instance is marked.
        PerformInstanceEvent(instance, instance, ev_cleanup, 0);
        instance->markedForDeletion = 1;
        ++g_InstanceChangeCount;
    }
}
