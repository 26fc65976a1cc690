/*
 * Works out in advance which objects respond to which event, so that a reader can walk a short
 * list instead of asking every object. Object_RebuildEventLists resets the counts, tests the
 * object definitions for each kind and subtype, and appends the indices that answer; collisions go
 * to a separate pair list. Storage is kept between rebuilds until ObjectLists_Free. A rebuild may
 * move or refill the arrays, so count and pointer must be fetched again afterwards.
 */
#include "Files/Event/Event_ObjectLists.h"

#include "Files/Event/Event_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Platform/MemoryManager.h"

#include <algorithm>

namespace {
EventObjectList g_lists[EVENT_KIND_COUNT][EVENT_SUBTYPE_COUNT];
// Says how many entries of the matching g_lists array are valid; anything beyond is left from
// earlier builds. A reset can thus leave storage and capacity alone.
int32_t g_counts[EVENT_KIND_COUNT][EVENT_SUBTYPE_COUNT];
CollisionPair* g_pairs = nullptr;
int32_t g_pairCount = 0;
int32_t g_pairCapacity = 0;

void ResetCounts(int kind)
{
    for (int s = 0; s < EVENT_SUBTYPE_COUNT; ++s)
        g_counts[kind][s] = 0;
}

// Grows five entries at a time: the sixth object finds count 5 equal to capacity 5 and raises it
// to 10. Order and duplicates are up to the caller.
void Append(int kind, int subtype, int32_t objectIndex)
{
    EventObjectList& list = g_lists[kind][subtype];
    int32_t& count = g_counts[kind][subtype];
    if (count >= list.capacity) {
        list.capacity += 5;
        MemoryManager::SetLength(&list.objects, sizeof(int32_t) * static_cast<size_t>(list.capacity),
                                 "Files/Object/Object_Lists", __LINE__);
    }
    list.objects[count++] = objectIndex;
}

// Adds to what is already listed, so the count must be reset first or objects would appear twice.
// Walking the indices upward gives the lists their ascending order.
void FillSubtype(int kind, int subtype)
{
    for (int32_t i = 0; i < Object_Count(); ++i) {
        CObjectDef* object = Object_Get(i);
        if (object && object->GetEventRecursive(kind, subtype))
            Append(kind, subtype, i);
    }
}

// Pairs are stored as met, yet this finds them either way round because owners are walked upward.
// If 2 and 5 have events for each other, {2, 5} is stored first; the later (5, 2) is looked up as
// low 2, high 5 and dropped.
bool PairListed(int32_t a, int32_t b)
{
    int32_t low = std::min(a, b), high = std::max(a, b);
    for (int32_t i = 0; i < g_pairCount; ++i)
        if (g_pairs[i].owner == low && g_pairs[i].other == high)
            return true;
    return false;
}
} // namespace

// The highest subtype is included: 12 fills lists 0 to 12. Those above it end up empty, since the
// whole kind is reset.
void Object_BuildEventTypeLists(int kind, int highestSubtype)
{
    ResetCounts(kind);
    for (int s = 0; s <= highestSubtype && s < EVENT_SUBTYPE_COUNT; ++s)
        FillSubtype(kind, s);
}

void Object_BuildCollisionPairs()
{
    // The previous pair list is dropped; its storage is reused.
    g_pairCount = 0;
    // With the collisionTree option on, one object without physics switches the whole build to
    // marking: objects get their flags, but the pair list stays empty.
    bool marking = false;
    for (int32_t i = 0; i < Object_Count(); ++i) {
        CObjectDef* object = Object_Get(i);
        if (object && !object->usesPhysics && g_GameOptions.collisionTree) {
            marking = true;
            break;
        }
    }
    for (int32_t a = 0; a < Object_Count(); ++a) {
        CObjectDef* first = Object_Get(a);
        if (!first)
            continue;
        for (int32_t b = 0; b < Object_Count(); ++b) {
            CObjectDef* second = Object_Get(b);
            if (!second || !first->GetEventRecursive(ev_collision, b))
                continue;
            // Skipping a listed pair loses nothing, as both objects were flagged when it was
            // stored.
            if (!marking && PairListed(a, b))
                continue;
            first->flags |= OBJECT_FLAG_COLLISION_EVENTS;
            second->flags |= OBJECT_FLAG_COLLISION_EVENTS;
            if (marking)
                continue;
            if (g_pairCount >= g_pairCapacity) {
                g_pairCapacity += 5;
                MemoryManager::SetLength(&g_pairs, sizeof(CollisionPair) * static_cast<size_t>(g_pairCapacity),
                                         "Files/Object/Object_Lists", __LINE__);
            }
            // The pair borrows both definition pointers, so it is usable only while those
            // definitions exist.
            g_pairs[g_pairCount++] = {a, b, first, second, 1};
        }
    }
}

void Object_RebuildEventLists()
{
    for (int kind : {ev_create, ev_destroy}) {
        ResetCounts(kind);
        FillSubtype(kind, 0);
    }
    Object_BuildEventTypeLists(ev_alarm, 12);
    Object_BuildEventTypeLists(ev_step, 16);
    // Collision subtypes are object indices, so this kind gets no subtype lists; the pairs built
    // at the end serve it.
    ResetCounts(ev_collision);
    Object_BuildEventTypeLists(ev_keyboard, 128);
    Object_BuildEventTypeLists(ev_mouse, 128);
    Object_BuildEventTypeLists(ev_other, 128);
    ResetCounts(ev_draw);
    FillSubtype(ev_draw, 0);
    Object_BuildEventTypeLists(ev_keypress, 128);
    Object_BuildEventTypeLists(ev_keyrelease, 128);
    Object_BuildEventTypeLists(ev_gesture, 128);
    ResetCounts(ev_pre_create);
    FillSubtype(ev_pre_create, 0);
    Object_BuildCollisionPairs();
}

int32_t ObjectLists_Count(int kind, int subtype)
{
    if (kind < 0 || kind >= EVENT_KIND_COUNT || subtype < 0 || subtype >= EVENT_SUBTYPE_COUNT)
        return 0;
    return g_counts[kind][subtype];
}

// Read no further than ObjectLists_Count entries; the pointer is null for a list that has not yet
// held an object.
const int32_t* ObjectLists_Objects(int kind, int subtype)
{
    if (kind < 0 || kind >= EVENT_KIND_COUNT || subtype < 0 || subtype >= EVENT_SUBTYPE_COUNT)
        return nullptr;
    return g_lists[kind][subtype].objects;
}

int32_t CollisionPairs_Count() { return g_pairCount; }
const CollisionPair* CollisionPairs_Get() { return g_pairs; }

void ObjectLists_Free()
{
    for (auto& kind : g_lists)
        for (EventObjectList& list : kind) {
            MemoryManager::Free(list.objects);
            // Pointer and capacity are cleared together: a capacity left behind would let a later
            // Append write without allocating.
            list = EventObjectList{};
        }
    for (auto& kind : g_counts)
        for (int32_t& count : kind)
            count = 0;
    MemoryManager::Free(g_pairs);
    g_pairs = nullptr;
    g_pairCount = g_pairCapacity = 0;
}
