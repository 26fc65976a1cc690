/*
 * Gives scripts the built-ins that create, copy, change, destroy, count and find instances, and
 * offers a few of the same operations to C++ callers. A handler converts its arguments, passes the
 * work to a room or command operation, and writes back a number, a truth value or an instance. How
 * an instance is returned depends on the game header: as an object in object mode, otherwise as an
 * id. The handlers are local to this unit and are reached through the function table, which
 * InitGameFunctions fills. The header must be loaded before that, because it decides which names
 * are added.
 */
#include "Files/Function/Function_Instance.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_GameGroup.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_CollisionQuery.h"
#include "Files/Run/Run_Command.h"

namespace {

// Gives every handler the same signature, so that it fits the function table, and the parameter
// names its body relies on. Most handlers ignore argc because their argument count is fixed at
// registration.
#define HANDLER(name) void name(RValue& result, CInstance* self, CInstance* other, [[maybe_unused]] int argc, RValue* args)

// An instance result: the instance itself in the object mode (a value that
// holds no instance when there is none), else its id or the given number.
void SetInstanceResult(RValue& result, CInstance* instance, double none)
{
    // Releases the old content before either branch writes, while its kind still tells what has to
    // be let go.
    RValue_Release(&result);
    if (g_GameHeader.objectMode) {
        // In object mode the parameter none plays no part: a missing instance becomes an object
        // value with a null pointer, so scripts do not see -1 there.
        result.pObj = instance;
        result.flags = 0;
        result.kind = KIND_OBJECT;
        return;
    }
    RValue_SetReal(&result, instance != nullptr ? instance->id : none);
}

// self and other as the ids of those instances (when there are any).
int32_t ResolveTarget(int32_t target, CInstance* self, CInstance* other)
{
    // A target that still reads self or other afterwards means that there was no such instance.
    // Callers test for exactly that before searching.
    if (target == TARGET_SELF && self != nullptr)
        return self->id;
    if (target == TARGET_OTHER && other != nullptr)
        return other->id;
    return target;
}

// --- Creation -------------------------------------------------------------------------

HANDLER(F_InstanceCreate)
{
    CInstance* made = Command_CreateInstance(OBGI32(args, 2), OBGF(args, 0), OBGF(args, 1));
    SetInstanceResult(result, made, -1);
}

HANDLER(F_InstanceCreateDepth)
{
    CInstance* made = Command_CreateInstanceDepth(OBGI32(args, 3), OBGF(args, 0), OBGF(args, 1), OBGF(args, 2));
    SetInstanceResult(result, made, -1);
}

// The third argument names a layer by name when it is a string, else by id.
HANDLER(F_InstanceCreateLayer)
{
    // Object and position are converted once, ahead of the choice, so both kinds of layer argument
    // behave alike. The temporary text holder lives until the end of the creating call, which is
    // long enough for its pointer.
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    const int32_t object = OBGI32(args, 3);
    CInstance* made = nullptr;
    if (RValue_Kind(&args[2]) == KIND_STRING)
        made = Command_CreateInstanceOnNamedLayer(object, x, y, ArgText(args, 2).c_str());
    else
        made = Command_CreateInstanceOnLayer(object, x, y, OBGI32(args, 2));
    SetInstanceResult(result, made, TARGET_NOONE);
}

HANDLER(F_InstanceCopy)
{
    const bool perform = OBGB(args, 0);
    CRoom* room = Room_Current();
    if (self == nullptr || room == nullptr)
        return;
    CInstance* copy = room->CreateInstance(self->x, self->y, self->objectIndex);
    // CopyFrom overwrites the new instance from the source, so its own id is saved first and put
    // back afterwards. Otherwise two instances could end up answering to one id.
    const int32_t id = copy->id;
    copy->CopyFrom(self, true);
    copy->id = id;
    Instance_QueueDepthChange(copy);
    // The copy is both self and other in its events, and pre-create runs before create. It is
    // marked as created only after both have run.
    if (perform) {
        PerformInstanceEvent(copy, copy, ev_pre_create, 0);
        PerformInstanceEvent(copy, copy, ev_create, 0);
        copy->created = 1;
    }
    // Returns the id as a number even in object mode, unlike the creating built-ins above. Without
    // a self or a room the handler has already left and set no result.
    RValue_SetReal(&result, id);
}

HANDLER(F_InstanceChange)
{
    const int32_t object = OBGI32(args, 0);
    const bool perform = OBGB(args, 1);
    Command_ChangeInstance(self, object, perform);
}

HANDLER(F_InstanceDestroy)
{
    // Registered with a variable argument count, so argc decides what may be read. No arguments
    // destroy the caller with its events; one argument names the target and events still run; the
    // second can switch them off.
    const int32_t target = argc >= 1 ? OBGI32(args, 0) : TARGET_SELF;
    const bool perform = argc >= 2 ? OBGB(args, 1) : true;
    Instance_DestroyTarget(self, other, target, perform);
}

HANDLER(F_InstanceSprite)
{
    const int32_t sprite = OBGI32(args, 0);
    if (self != nullptr)
        Command_SetSprite(self, sprite);
}

// --- Counting and finding ---------------------------------------------------------------

HANDLER(F_InstanceExists) { RValue_SetReal(&result, Instance_Exists(self, other, OBGI32(args, 0)) ? 1 : 0); }

HANDLER(F_InstanceNumber) { RValue_SetReal(&result, Instance_Number(self, other, OBGI32(args, 0))); }

HANDLER(F_InstanceFind)
{
    const int32_t target = ResolveTarget(OBGI32(args, 0), self, other);
    const int32_t n = OBGI32(args, 1);
    // Self and other were turned into ids above, so seeing them here means no instance stood
    // behind them, and the search is skipped.
    CInstance* found = target == TARGET_SELF || target == TARGET_OTHER ? nullptr : Command_InstanceFind(target, n);
    SetInstanceResult(result, found, TARGET_NOONE);
}

HANDLER(F_InstanceIdGet)
{
    const int32_t n = OBGI32(args, 0);
    RoomInstances* room = Instance_RoomLists();
    CInstance* found = nullptr;
    // Position counts from 0 along the active list, so n = 2 gives the third instance. A negative
    // n, a missing room or an n past the end leaves found null. Each call walks from the head, so
    // its cost grows with n.
    if (n >= 0 && room != nullptr) {
        int32_t position = 0;
        for (CInstance* instance = room->active.head; instance != nullptr; instance = instance->next)
            if (position++ == n) {
                found = instance;
                break;
            }
    }
    Instance_SetIdResult(result, found);
}

HANDLER(F_InstanceNearest) { Instance_SetIdResult(result, Command_InstanceNearest(OBGF(args, 0), OBGF(args, 1), OBGI32(args, 2))); }

HANDLER(F_InstanceFurthest) { Instance_SetIdResult(result, Command_InstanceFurthest(OBGF(args, 0), OBGF(args, 1), OBGI32(args, 2))); }

HANDLER(F_InstancePosition)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    const int32_t target = OBGI32(args, 2);
    // Self and other are not resolved here, in contrast to F_PositionMeeting; they simply find
    // nothing.
    const bool named = target != TARGET_SELF && target != TARGET_OTHER;
    Instance_SetIdResult(result, named ? Command_InstancePosition(x, y, target) : nullptr);
}

HANDLER(F_InstancePlace)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    const int32_t target = OBGI32(args, 2);
    // Same rule for self and other as in F_InstancePosition. The search also needs the calling
    // instance, so without one the answer is that nothing was found.
    const bool named = target != TARGET_SELF && target != TARGET_OTHER;
    Instance_SetIdResult(result, named && self != nullptr ? Command_InstancePlace(self, x, y, target) : nullptr);
}

// --- Points -----------------------------------------------------------------------------

HANDLER(F_PositionEmpty) { RValue_SetReal(&result, Command_PositionMeeting(OBGF(args, 0), OBGF(args, 1), TARGET_ALL) ? 0 : 1); }

HANDLER(F_PositionMeeting)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    // Resolving first lets a script test a point against itself or the other instance, which are
    // then looked up by id.
    const int32_t target = ResolveTarget(OBGI32(args, 2), self, other);
    const bool named = target != TARGET_SELF && target != TARGET_OTHER;
    RValue_SetBool(&result, named && Command_PositionMeeting(x, y, target));
}

HANDLER(F_PositionDestroy) { Command_PositionDestroy(OBGF(args, 0), OBGF(args, 1)); }

HANDLER(F_PositionChange)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    const int32_t object = OBGI32(args, 2);
    Command_PositionChange(x, y, object, OBGB(args, 3));
}

void Instance_RegisterFunctions()
{
    // instance_create exists only for the older format; in the new one scripts use the depth or
    // layer forms. The third argument of each entry is the argument count, with -1 for a variable
    // one, and must match the highest index its handler reads.
    if (!g_GameHeader.newFormat)
        Function_Add("instance_create", F_InstanceCreate, 3, 1);
    Function_Add("instance_create_depth", F_InstanceCreateDepth, 4, 1);
    Function_Add("instance_create_layer", F_InstanceCreateLayer, 4, 1);
    Function_Add("instance_copy", F_InstanceCopy, 1, 1);
    Function_Add("instance_change", F_InstanceChange, 2, 1);
    Function_Add("instance_destroy", F_InstanceDestroy, -1, 1);
    Function_Add("instance_sprite", F_InstanceSprite, 1, 1);
    Function_Add("instance_exists", F_InstanceExists, 1, 1);
    Function_Add("instance_number", F_InstanceNumber, 1, 1);
    Function_Add("instance_find", F_InstanceFind, 2, 1);
    Function_Add("instance_id_get", F_InstanceIdGet, 1, 1);
    Function_Add("instance_nearest", F_InstanceNearest, 3, 1);
    Function_Add("instance_furthest", F_InstanceFurthest, 3, 1);
    Function_Add("instance_position", F_InstancePosition, 3, 1);
    Function_Add("instance_place", F_InstancePlace, 3, 1);
    Function_Add("position_empty", F_PositionEmpty, 2, 1);
    Function_Add("position_meeting", F_PositionMeeting, 3, 1);
    Function_Add("position_destroy", F_PositionDestroy, 2, 1);
    Function_Add("position_change", F_PositionChange, 4, 1);
}

} // namespace

void InitGameFunctions()
{
    Instance_RegisterFunctions();
    Activation_RegisterFunctions();
    Motion_RegisterFunctions();
    Collision_RegisterFunctions();
    MotionPlanning_RegisterFunctions();
    RoomControl_RegisterFunctions();
}

int32_t Instance_Create(float x, float y, int32_t object)
{
    // C++ callers always get an id or -1, whatever the object mode.
    CInstance* made = Command_CreateInstance(object, x, y);
    return made != nullptr ? made->id : -1;
}

void Instance_Destroy(CInstance* self, CInstance* other, int argc, RValue** args)
{
    // Here args is an array of pointers to values, not an array of values as in the handlers,
    // hence the direct conversions. The defaults are the same as in F_InstanceDestroy and should
    // stay so.
    const int32_t target = argc >= 1 ? RValue_ToInt32(args[0]) : TARGET_SELF;
    const bool perform = argc >= 2 ? RValue_ToBool(args[1]) : true;
    Instance_DestroyTarget(self, other, target, perform);
}

bool Instance_Exists(CInstance* self, CInstance* other, int32_t target)
{
    CInstanceIterator it;
    // The iterator receives self and other and works out those targets itself, so ResolveTarget is
    // not needed. Each instance it yields is still tested for being live, and the first live one
    // ends the search.
    it.Init(target, self, other, false);
    for (CInstance* instance = it.Current(); instance != nullptr; instance = it.Next())
        if (Instance_IsLive(instance))
            return true;
    return false;
}

int32_t Instance_Number(CInstance* self, CInstance* other, int32_t target)
{
    // Self and other each stand for a single instance, so the count is 1 or 0 depending on whether
    // it is live. Every other target is counted by the command.
    if (target == TARGET_SELF || target == TARGET_OTHER)
        return Instance_IsLive(target == TARGET_SELF ? self : other) ? 1 : 0;
    return Command_InstanceNumber(target);
}

void Game_Restart() { Command_GameRestart(); }
