// Activation and deactivation: a change sets or clears the instance's flag at
// once (queries skip a deactivated instance immediately) and appends the
// instance to the pending active-state list; after the step stage the room
// moves every instance to the list its flag asks for.
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_GameGroup.h"
#include "Files/Motion/Motion_Instance.h"
#include "Files/Motion/Motion_Mask.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Object/Instance_Class.h"

namespace {

#define HANDLER(name) void name(RValue&, CInstance* self, CInstance* other, [[maybe_unused]] int argc, RValue* args)

using Visitor = void (*)(CInstance* instance);

// Shared by the walks: emptied at the start of each, kept between calls.
std::vector<CInstance*>& Scratch()
{
    static std::vector<CInstance*> list = [] {
        std::vector<CInstance*> made;
        made.reserve(32);
        return made;
    }();
    return list;
}

void Deactivate(CInstance* instance)
{
    g_PendingActivationChanges.push_back(instance);
    instance->SetDeactivated(true);
}

void Activate(CInstance* instance)
{
    g_PendingActivationChanges.push_back(instance);
    instance->SetDeactivated(false);
}

// Both room lists (an instance stays in its list until the stage ends).
template <class Take>
std::vector<CInstance*>& Instance_ForEach(Take take)
{
    std::vector<CInstance*>& scratch = Scratch();
    scratch.clear();
    RoomInstances* room = Instance_RoomLists();
    if (room == nullptr)
        return scratch;
    for (InstanceList* list : {&room->active, &room->deactivated})
        for (CInstance* instance = list->head; instance != nullptr; instance = instance->next)
            take(instance);
    return scratch;
}

// Every live instance: to the visitor, or into the scratch list without one.
std::vector<CInstance*>& Instance_ForEachActive(Visitor visitor)
{
    return Instance_ForEach([visitor](CInstance* instance) {
        if (!Instance_IsLive(instance))
            return;
        if (visitor != nullptr)
            visitor(instance);
        else
            Scratch().push_back(instance);
    });
}

// Every deactivated, unmarked instance: to the visitor when there is one, and
// into the scratch list.
std::vector<CInstance*>& Instance_ForEachInactive(Visitor visitor)
{
    return Instance_ForEach([visitor](CInstance* instance) {
        if (!instance->deactivated || instance->markedForDeletion)
            return;
        if (visitor != nullptr)
            visitor(instance);
        Scratch().push_back(instance);
    });
}

// The region of the running region call.
struct Region {
    float left, top, right, bottom;
    bool inside;
};
Region s_region;

// Edges are compared strictly in double precision: touching counts as overlap.
bool OutsideRegion(double left, double top, double right, double bottom)
{
    return s_region.left > right || left > s_region.right || s_region.top > bottom || top > s_region.bottom;
}

bool BoxOutsideRegion(CInstance* instance)
{
    Instance_RefreshBox(instance);
    return OutsideRegion(instance->bbox[0], instance->bbox[1], instance->bbox[2], instance->bbox[3]);
}

void SetRegion(RValue* args, bool inside)
{
    const float left = OBGF(args, 0), top = OBGF(args, 1), width = OBGF(args, 2), height = OBGF(args, 3);
    s_region = {left, top, left + width, top + height, inside};
}

// A copy of an array argument; matches an instance when an element of the
// first row, read as a number, is its object index, its id, or an ancestor
// object of it. A filter without an array matches nothing.
struct InstanceFilter {
    RValue array;
    InstanceFilter() { RValue_SetUndefined(&array); }
    void Take(RValue* argument)
    {
        RValue_Release(&array);
        if (argument != nullptr && RValue_Kind(argument) == KIND_ARRAY)
            RValue_Copy(&array, argument);
    }
    void Release() { RValue_Release(&array); }
    bool Matches(const CInstance* instance) const
    {
        const RefArray* refs = RValue_Kind(&array) == KIND_ARRAY ? array.pRefArray : nullptr;
        if (refs == nullptr || refs->rowCount < 1 || refs->rows[0].values == nullptr)
            return false;
        for (int32_t i = 0; i < refs->rows[0].length; ++i) {
            RValue element = refs->rows[0].values[i];
            const double number = RValue_ToReal(&element);
            if (number == instance->objectIndex || number == instance->id)
                return true;
            const int32_t object = Real_ToInt32Trunc(number);
            if (Object_Exists(object) && instance->objectDef != nullptr && instance->objectDef->HasAncestor(object))
                return true;
        }
        return false;
    }
};
InstanceFilter s_keep, s_deactivate;

void DeactivateRegion_Visit(CInstance* instance)
{
    if (BoxOutsideRegion(instance) != s_region.inside)
        Deactivate(instance);
}

void DeactivateRegionSpecial_Visit(CInstance* instance)
{
    if (s_deactivate.Matches(instance)) {
        Deactivate(instance);
        return;
    }
    if (s_keep.Matches(instance))
        return;
    DeactivateRegion_Visit(instance);
}

void ActivateRegion_Visit(CInstance* instance)
{
    CollisionSpriteInfo info;
    const auto sprite = [&info](int32_t index) { return Motion_SpriteInfo(index, &info); };
    const bool outside = sprite(instance->spriteIndex) || sprite(instance->maskIndex)
                             ? BoxOutsideRegion(instance)
                             : OutsideRegion(instance->x, instance->y, instance->x, instance->y);
    if (outside != s_region.inside && !instance->markedForDeletion && instance->deactivated)
        Activate(instance);
}

// notme: the caller, deactivated by the walk, is activated again.
void KeepCaller(CInstance* self, bool notMe)
{
    if (notMe && self != nullptr && !self->markedForDeletion && self->deactivated)
        Activate(self);
}

HANDLER(F_InstanceDeactivateAll)
{
    const bool notMe = OBGB(args, 0);
    for (CInstance* instance : Instance_ForEachActive(nullptr))
        if (Instance_IsLive(instance))
            Deactivate(instance);
    if (notMe && self != nullptr && !self->markedForDeletion)
        Activate(self);
}

HANDLER(F_InstanceDeactivateObject)
{
    const int32_t target = OBGI32(args, 0);
    // The iterator walks the pending list too: it is appended to afterwards.
    std::vector<CInstance*> collected;
    collected.reserve(32);
    CInstanceIterator it;
    it.Init(target, self, other, false);
    for (CInstance* instance = it.Current(); instance != nullptr; instance = it.Next()) {
        if (!Instance_IsLive(instance))
            continue;
        collected.push_back(instance);
        instance->SetDeactivated(true);
    }
    g_PendingActivationChanges.insert(g_PendingActivationChanges.end(), collected.begin(), collected.end());
}

HANDLER(F_InstanceDeactivateRegion)
{
    SetRegion(args, OBGB(args, 4));
    const bool notMe = OBGB(args, 5);
    Instance_ForEachActive(DeactivateRegion_Visit);
    KeepCaller(self, notMe);
}

HANDLER(F_InstanceDeactivateRegionSpecial)
{
    SetRegion(args, OBGB(args, 4));
    const bool notMe = OBGB(args, 5);
    s_keep.Take(argc > 6 ? &args[6] : nullptr);
    s_deactivate.Take(argc > 7 ? &args[7] : nullptr);
    Instance_ForEachActive(DeactivateRegionSpecial_Visit);
    s_keep.Release();
    s_deactivate.Release();
    KeepCaller(self, notMe);
}

HANDLER(F_InstanceActivateAll)
{
    for (CInstance* instance : Instance_ForEachInactive(nullptr))
        if (instance->deactivated && !instance->markedForDeletion)
            Activate(instance);
}

HANDLER(F_InstanceActivateObject)
{
    const int32_t target = OBGI32(args, 0);
    if (target == TARGET_SELF || target == TARGET_OTHER) {
        CInstance* named = target == TARGET_SELF ? self : other;
        if (named != nullptr && !named->markedForDeletion)
            Activate(named);
        return;
    }
    if (target >= TARGET_FIRST_ID) {
        CInstance* named = Instance_FindById(target);
        if (named != nullptr && !named->markedForDeletion && named->deactivated)
            Activate(named);
        return;
    }
    std::vector<CInstance*>& inactive = Instance_ForEachInactive(nullptr);
    // Re-read at every step: the list is the shared scratch list.
    for (size_t i = 0; i < inactive.size(); ++i) {
        CInstance* instance = inactive[i];
        if (target == TARGET_ALL || instance->objectIndex == target ||
            (instance->objectDef != nullptr && instance->objectDef->HasAncestor(target)))
            Activate(instance);
    }
}

HANDLER(F_InstanceActivateRegion)
{
    SetRegion(args, OBGB(args, 4));
    Instance_ForEachInactive(ActivateRegion_Visit);
}

} // namespace

void Activation_RegisterFunctions()
{
    Function_Add("instance_deactivate_all", F_InstanceDeactivateAll, 1, 1);
    Function_Add("instance_deactivate_object", F_InstanceDeactivateObject, 1, 1);
    Function_Add("instance_deactivate_region", F_InstanceDeactivateRegion, 6, 1);
    Function_Add("instance_deactivate_region_special", F_InstanceDeactivateRegionSpecial, 8, 1);
    Function_Add("instance_activate_all", F_InstanceActivateAll, 0, 1);
    Function_Add("instance_activate_object", F_InstanceActivateObject, 1, 1);
    Function_Add("instance_activate_region", F_InstanceActivateRegion, 5, 1);
}
