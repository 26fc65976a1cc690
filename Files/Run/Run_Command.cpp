/*
 * Carries out the commands that create, change, move and destroy instances and that switch rooms.
 * Creation checks the object, lets the room build the instance, and then runs its creation events
 * through FinishCreation. Room commands switch nothing themselves: they store the target in
 * Run_PendingRoom, and a bad target is reported and replaced by ROOM_CHANGE_ABORT. Position
 * commands walk the active list and apply the destroy or change command to each instance covering
 * the point.
 */
#include "Files/Run/Run_Command.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Motion/Motion_Instance.h"
#include "Files/Base/RunState.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <cmath>
#include <string>

namespace {

// The message followed by the number in base 10.
std::string Command_Message(const char* message, int32_t number) { return message + std::to_string(number); }

// Expects a non-null instance. Pre-create runs before create, and created is set after both, so
// code in those events still sees the value from before.
CInstance* FinishCreation(CInstance* instance)
{
    PerformInstanceEvent(instance, instance, ev_pre_create, 0);
    PerformInstanceEvent(instance, instance, ev_create, 0);
    instance->created = 1;
    return instance;
}

bool CheckObject(int32_t object)
{
    if (Object_Exists(object))
        return true;
    RuntimeError_Report(Command_Message("Creating instance for non-existing object: ", object).c_str(), false);
    return false;
}

// Unlike the other reports here, this one passes true to RuntimeError_Report. The abort value is
// stored last, so it replaces any room that was already pending.
void FatalRoomChange(const std::string& message)
{
    RuntimeError_Report(message.c_str(), true);
    Run_PendingRoom = ROOM_CHANGE_ABORT;
}

} // namespace

CInstance* Command_CreateInstance(int32_t object, float x, float y)
{
    CRoom* room = Room_Current();
    // The object is checked first, so a missing object is reported even when there is no room; a
    // missing room alone gives null without a report.
    if (!CheckObject(object) || !room)
        return nullptr;
    return FinishCreation(room->CreateInstance(x, y, object));
}

CInstance* Command_CreateInstanceMoving(int32_t object, float x, float y, float speed, float direction)
{
    CRoom* room = Room_Current();
    if (!CheckObject(object) || !room)
        return nullptr;
    CInstance* instance = room->CreateInstance(x, y, object);
    // Speed and direction are set before the events run, so the create event can already read or
    // override them.
    instance->SetSpeed(speed);
    instance->SetDirection(direction);
    return FinishCreation(instance);
}

CInstance* Command_CreateInstanceDepth(int32_t object, float x, float y, float depth)
{
    CRoom* room = Room_Current();
    if (!CheckObject(object) || !room)
        return nullptr;
    return FinishCreation(room->CreateInstanceAtDepth(x, y, object, depth));
}

namespace {

CInstance* CreateOnLayer(CRoom* room, CLayer* layer, int32_t object, float x, float y)
{
    if (!CheckObject(object))
        return nullptr;
    // Only the object is checked here; the callers have already found the layer.
    return FinishCreation(room->CreateInstanceOnLayer(x, y, layer, object));
}

} // namespace

CInstance* Command_CreateInstanceOnLayer(int32_t object, float x, float y, int32_t layerId)
{
    CRoom* room = Room_Current();
    CLayer* layer = Layer_FindByID(room, layerId);
    if (!layer) {
        // An unknown layer id leaves just a console line, while an unknown layer name raises a
        // runtime error.
        dbg_csol->Output("Specified layer does not exist\n");
        return nullptr;
    }
    return CreateOnLayer(room, layer, object, x, y);
}

CInstance* Command_CreateInstanceOnNamedLayer(int32_t object, float x, float y, const char* layerName)
{
    CRoom* room = Room_Current();
    CLayer* layer = Layer_FindByName(room, layerName);
    if (!layer) {
        // A null name is replaced by an empty one, because formatting a null pointer with %s is
        // undefined.
        RuntimeError("instance_create_layer :: specified layer \"%s\" does not exist", layerName ? layerName : "");
        return nullptr;
    }
    return CreateOnLayer(room, layer, object, x, y);
}

void Command_ChangeInstance(CInstance* instance, int32_t object, bool performEvents)
{
    if (!Object_Exists(object)) {
        RuntimeError_Report(Command_Message("Asking to change into non-existing object: ", object).c_str(), false);
        return;
    }
    // Changing into the object it already has does nothing, so no events run even when
    // performEvents is set.
    if (!instance || instance->objectIndex == object)
        return;
    // These events run before ChangeObject, so they belong to the old object, and the creation
    // events below to the new one. An instance already destroyed does not get destroy and cleanup
    // again.
    if (performEvents && !instance->destroyed) {
        PerformInstanceEvent(instance, instance, ev_destroy, 0);
        PerformInstanceEvent(instance, instance, ev_cleanup, 0);
    }
    instance->ChangeObject(object);
    if (performEvents) {
        PerformInstanceEvent(instance, instance, ev_pre_create, 0);
        PerformInstanceEvent(instance, instance, ev_create, 0);
    }
}

void Command_SetSprite(CInstance* instance, int32_t sprite)
{
    SpriteFacts facts;
    // The facts are fetched just to learn whether the sprite exists. While the spriteFacts hook is
    // unset, every sprite is reported as non-existing.
    if (g_InstanceServices.spriteFacts && g_InstanceServices.spriteFacts(sprite, &facts)) {
        instance->SetSpriteIndex(sprite);
        return;
    }
    RuntimeError_Report(Command_Message("Setting instance to non-existing sprite: ", sprite).c_str(), false);
}

void Command_MoveSnap(CInstance* instance, float h, float v)
{
    float x = instance->x, y = instance->y;
    // A step of zero or less leaves its axis alone, which also avoids dividing by zero. With h =
    // 16, x = 37 gives 2.3125, rounds to 2 and lands on 32. Under the default rounding mode halves
    // go to the even multiple, so 40 also gives 32.
    if (h > 0)
        x = static_cast<float>(std::nearbyint(x / h)) * h;
    if (v > 0)
        y = static_cast<float>(std::nearbyint(y / v)) * v;
    instance->SetPosition(x, y);
}

void Command_MoveWrap(CInstance* instance, bool horizontal, bool vertical)
{
    CRoom* room = Room_Current();
    if (!room)
        return;
    // Without sprite facts the margins stay 0 and the instance wraps by the room size alone.
    float marginX = 0, marginY = 0;
    SpriteFacts facts;
    if (g_InstanceServices.spriteFacts && g_InstanceServices.spriteFacts(instance->spriteIndex, &facts)) {
        marginX = static_cast<float>(facts.width) * instance->imageXScale;
        marginY = static_cast<float>(facts.height) * instance->imageYScale;
    }
    float x = instance->x, y = instance->y;
    if (horizontal) {
        // Wrapping needs movement towards the edge that was crossed. In a room 640 wide with a
        // margin of 32, x = -5 moving left becomes 667; that is past the right edge, but the
        // leftward speed keeps it from being wrapped straight back. Moving right, 645 becomes -27.
        if (instance->hspeed < 0 && x < 0)
            x = static_cast<float>(room->width) + x + marginX;
        else if (instance->hspeed > 0 && x >= static_cast<float>(room->width))
            x = x - static_cast<float>(room->width) - marginX;
    }
    if (vertical) {
        if (instance->vspeed < 0 && y < 0)
            y = static_cast<float>(room->height) + y + marginY;
        else if (instance->vspeed > 0 && y >= static_cast<float>(room->height))
            y = y - static_cast<float>(room->height) - marginY;
    }
    instance->SetPosition(x, y);
}

void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed)
{
    // The offset to the point serves as a temporary velocity that supplies the direction. SetSpeed
    // has to come last to replace its length: an offset of (3, 4) with speed 10 ends as (6, 8).
    instance->SetHSpeed(x - instance->x);
    instance->SetVSpeed(y - instance->y);
    instance->SetSpeed(speed);
}

bool Command_RoomGoto(int32_t room)
{
    // Stored before the room is checked; if it does not exist, FatalRoomChange overwrites the
    // value with the abort.
    Run_PendingRoom = room;
    g_BuiltinGlobals.transitionKind = 0;
    if (Room_Exists(room))
        return true;
    FatalRoomChange(Command_Message("Unexisting room number: ", room));
    return false;
}

void Command_RoomGotoPrevious()
{
    // The first room has no predecessor, so this is caught before Room_Previous is asked.
    if (Room_CurrentIndex() == Room_GetFirst()) {
        FatalRoomChange("Moving to previous room before the first room.");
        return;
    }
    Command_RoomGoto(Room_Previous(Room_CurrentIndex()));
}

void Command_RoomGotoNext()
{
    if (Room_CurrentIndex() == Room_GetLast()) {
        FatalRoomChange("Moving to next room after the last room.");
        return;
    }
    Command_RoomGoto(Room_Next(Room_CurrentIndex()));
}

// A restart is a change to the current room, so it also resets the transition kind.
void Command_RoomRestart() { Command_RoomGoto(Room_CurrentIndex()); }

namespace {

// Every instance of the room's list that covers the point (the list read
// ahead, since events may add instances).
template <class Action>
void AtPosition(float x, float y, Action action)
{
    RoomInstances* room = Instance_RoomLists();
    for (CInstance* instance = room != nullptr ? room->active.head : nullptr; instance != nullptr;) {
        CInstance* next = instance->next;
        if (Instance_CollisionPoint(instance, x, y, true))
            action(instance);
        instance = next;
    }
}

} // namespace

void Command_PositionDestroy(float x, float y)
{
    AtPosition(x, y, [](CInstance* instance) { Command_DestroyInstance(instance); });
}

void Command_PositionChange(float x, float y, int32_t object, bool performEvents)
{
    // Checked once up front, so a missing object gives one report instead of one for each instance
    // at the point, and gives it even when none is there.
    if (!Object_Exists(object)) {
        RuntimeError_Report(("Asking to change into non-existing object: " + std::to_string(object)).c_str(), false);
        return;
    }
    AtPosition(x, y, [&](CInstance* instance) { Command_ChangeInstance(instance, object, performEvents); });
}
