/*
 * Runs built-ins and scripts by index, steps through the instances of with statements and collects
 * unreachable objects. A with statement goes from WithIterator_Begin, which saves self and other
 * and gathers the targets on one shared temporary list, through WithIterator_Next to
 * WithIterator_End, which restores both. The list is moved into the iterator's own array before
 * the body runs, and that is what lets with statements nest. GC_Collect marks from the hooks in
 * g_GCRoots, the room's lists and the registered instances, then frees what stayed unmarked.
 */
#include "Files/Code/Code_Execute.h"

#include "Files/Base/Thread.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/GameLink.h"
#include "Files/Script/Script_Main.h"
#include "Host/Concurrency/HostConcurrency.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {
// Largest argument block copied on the native stack; longer calls use the heap.
constexpr int kStackArguments = 32;
// Native stack a script call must leave for the calls it makes and for the
// error report: recursion deeper than that stops with a runtime error.
constexpr size_t kStackReserve = 256 * 1024;
} // namespace

RValue* CallBuiltin(CInstance* self, CInstance* other, RValue* result, int argc, int builtinIndex, RValue* args)
{
    RValue stackCopies[kStackArguments];
    // Up to 32 arguments fit the stack array; with 33 the whole block goes to the heap, which the
    // pointer comparison below detects for freeing.
    RValue* copies = argc <= kStackArguments ? stackCopies : new RValue[argc];
    // A bit copy changes no reference counts. The handler can overwrite its slots without altering
    // the caller's array.
    if (argc > 0)
        std::memcpy(static_cast<void*>(copies), args, sizeof(RValue) * static_cast<size_t>(argc));
    RValue_Release(result);
    Function_CallHandler(builtinIndex, *result, self, other, argc, copies);
    if (copies != stackCopies)
        delete[] copies;
    return result;
}

RValue* CallScript(CInstance* self, CInstance* other, RValue* result, int argc, int scriptIndex, RValue** args)
{
    // Set up front because the early returns rely on it: a missing script, a stack shortage and a
    // script without a compiled function all give 0.
    RValue_SetReal(result, 0.0);
    CScript* script = Script_Get(scriptIndex);
    if (!script)
        return result;
    // Tested before the script is entered, while there is still stack for the error report itself.
    // An installed handler may return, so the call must still end with a valid result.
    if (HostConcurrency_StackLeft() < kStackReserve) {
        RuntimeError("Stack overflow detected - %s", Script_GetName(scriptIndex));
        return result;
    }
    const CompiledFunctionEntry* entry = script->compiledEntry;
    if (script->codeIndex >= 0 && entry && entry->function)
        entry->function(self, other, result, argc, args);
    return result;
}

// --- with statements ----------------------------------------------------------

namespace {

// The temporary list a with statement over an object collects its instances on.
InstanceLink g_withList = {&g_withList, &g_withList, nullptr};

// The list is circular with g_withList as its sentinel, so the first and last entries need no
// special case. WithList_Holds recognises a free link by its next pointing to itself.
void WithList_Unlink(CInstance* instance)
{
    InstanceLink& link = instance->withLink;
    link.previous->next = link.next;
    link.next->previous = link.previous;
    link.Reset();
}

bool WithList_Holds(CInstance* instance)
{
    return instance->withLink.next != &instance->withLink && instance->withLink.owner == instance;
}

void WithList_Append(CInstance* instance)
{
    // An instance met twice is moved to the end instead of being linked twice, so the body runs
    // once for it.
    if (WithList_Holds(instance))
        WithList_Unlink(instance);
    InstanceLink& link = instance->withLink;
    link.owner = instance;
    link.previous = g_withList.previous;
    link.next = &g_withList;
    g_withList.previous->next = &link;
    g_withList.previous = &link;
}

void WithList_Empty()
{
    // Unlinking one by one also resets each instance's own link; resetting only the sentinel would
    // leave them looking held.
    while (g_withList.next != &g_withList)
        WithList_Unlink(g_withList.next->owner);
}

// The single-instance cases of WithIterator_Begin write nothing into their one slot, so they rely
// on the block arriving zeroed to have their null end marker.
CInstance** NewInstanceArray(int32_t count)
{
    return static_cast<CInstance**>(
        MemoryManager::Alloc(sizeof(CInstance*) * static_cast<size_t>(count), "Files/Code/Code_Execute", __LINE__, true));
}

bool Selectable(const CInstance* instance) { return !instance->markedForDeletion && !instance->deactivated; }

// Moves the collected instances into the iterator's array, in list order after
// the null end marker, so the cursor hands them out from the last to the first;
// the last becomes self. The count of instances.
int32_t WithList_TakeInto(WithIterator* it, CInstance** self, CInstance** other)
{
    int32_t count = 0;
    for (InstanceLink* link = g_withList.next; link != &g_withList; link = link->next)
        ++count;
    // An empty selection leaves self and other as they were and instances null, which
    // WithIterator_Next takes as finished and WithIterator_End has nothing to free for.
    if (count == 0)
        return 0;
    it->instances = NewInstanceArray(count);
    CInstance** write = it->instances;
    CInstance* previous = nullptr;
    // With A, B and C collected, the array becomes null, A, B; self is C and the cursor stands one
    // past B. WithIterator_Next then gives B, then A, then meets the null.
    while (g_withList.next != &g_withList) {
        CInstance* instance = g_withList.next->owner;
        *write++ = previous;
        WithList_Unlink(instance);
        previous = instance;
    }
    *self = previous;
    *other = it->savedSelf;
    it->cursor = write;
    return count;
}

} // namespace

int32_t WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, int32_t target)
{
    // Saved before the target is examined, so WithIterator_End can restore both after any return
    // value, 0 and -1 included.
    it->savedSelf = *self;
    it->savedOther = *other;
    it->instances = nullptr;
    it->cursor = nullptr;
    switch (target) {
    case -1:
    case -6:
        it->instances = NewInstanceArray(1);
        it->cursor = it->instances + 1;
        *other = it->savedSelf;
        return 1;
    // Self and other trade places: the body runs as the old other and sees the old self as its
    // other.
    case -2:
        it->instances = NewInstanceArray(1);
        it->cursor = it->instances + 1;
        *self = it->savedOther;
        *other = it->savedSelf;
        return 1;
    case -3: {
        RoomInstances* room = Instance_RoomLists();
        WithList_Empty();
        for (CInstance* i = room ? room->active.head : nullptr; i; i = i->next)
            if (Selectable(i))
                WithList_Append(i);
        return WithList_TakeInto(it, self, other);
    }
    case -4:
    case -5:
    case -7:
        return -1;
    default:
        break;
    }
    if (target < 0)
        return 0;
    if (target < 100000)
        return WithIterator_BeginObject(it, self, other, target);
    CInstance* instance = Instance_FindById(target);
    if (!instance || !Selectable(instance))
        return 0;
    it->instances = NewInstanceArray(1);
    it->cursor = it->instances + 1;
    *other = it->savedSelf;
    *self = instance;
    return 1;
}

// Relies on WithIterator_Begin having prepared the iterator: savedSelf must be set, since it
// becomes other, and instances must be null in case nothing is found.
int32_t WithIterator_BeginObject(WithIterator* it, CInstance** self, CInstance** other, int32_t objectIndex)
{
    CObjectDef* object = Object_Get(objectIndex);
    if (!object)
        return 0;
    WithList_Empty();
    // Collected from oldest to newer and handed out from the end, so later entries run first.
    for (ObjectInstanceNode* node = object->descendantInstances.oldest; node; node = node->newer) {
        if (!node->instance)
            break;
        if (Selectable(node->instance))
            WithList_Append(node->instance);
    }
    // Pending instances are matched by this exact object index. Being appended last, they are
    // handed out before the others.
    for (const std::vector<CInstance*>* pending : {&g_PendingObjectChanges, &g_PendingActivationChanges})
        for (CInstance* instance : *pending)
            if (instance && Selectable(instance) && instance->objectIndex == object->index)
                WithList_Append(instance);

    return WithList_TakeInto(it, self, other);
}

// Instances are not tested again here, so one deactivated since the start is still handed out. Do
// not call again after false: the cursor then stands on element 0 and would move before the array.
bool WithIterator_Next(WithIterator* it, CInstance** self)
{
    if (!it->instances)
        return false;
    --it->cursor;
    CInstance* next = *it->cursor;
    if (!next)
        return false;
    *self = next;
    return true;
}

void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other)
{
    if (it->instances) {
        MemoryManager::Free(it->instances);
        // Cleared so that a second call does not free the array twice.
        it->instances = nullptr;
    }
    *self = it->savedSelf;
    *other = it->savedOther;
}

// --- garbage collector ------------------------------------------------------------

GCRootHooks g_GCRoots;

namespace {
uint32_t g_collectionCounter = 0;

void MarkInstances(const InstanceList& list, uint32_t* bitmap, int bits)
{
    for (CInstance* i = list.head; i; i = i->next)
        i->Mark(bitmap, bits);
}
} // namespace

void GC_Collect()
{
    if (!GC_ObjectMode())
        return;
    ++g_collectionCounter;
    g_GCMarkState.collectionCounter = g_collectionCounter;
    int capacity = ObjectTable_Capacity();
    // Rounds up to whole 32-bit words: a capacity of 33 gives (33 + 31) / 32 = 2. The bits must
    // start at zero, since a stray one would keep an unreachable object.
    int words = (capacity + 31) / 32;
    uint32_t* bitmap = static_cast<uint32_t*>(
        MemoryManager::Alloc(sizeof(uint32_t) * static_cast<size_t>(words > 0 ? words : 1), "Files/Code/VM_Exec", __LINE__, true));

    if (g_GCRoots.globalObject)
        if (OBObjectBase* global = g_GCRoots.globalObject())
            global->Mark(bitmap, capacity);
    if (g_GCRoots.markObjectLayer)
        g_GCRoots.markObjectLayer(bitmap, capacity);
    if (RoomInstances* room = Instance_RoomLists()) {
        MarkInstances(room->active, bitmap, capacity);
        MarkInstances(room->deactivated, bitmap, capacity);
        if (g_GCRoots.layerScriptInstance)
            if (CInstance* instance = g_GCRoots.layerScriptInstance())
                instance->Mark(bitmap, capacity);
        if (g_GCRoots.otherScriptInstance)
            if (CInstance* instance = g_GCRoots.otherScriptInstance())
                instance->Mark(bitmap, capacity);
        if (g_GCRoots.markDataStructures) {
            DsMutex().Lock();
            // The destructor releases the lock when the block is left, even by an exception.
            struct Unlock {
                ~Unlock() { DsMutex().Unlock(); }
            } unlock;
            g_GCRoots.markDataStructures(bitmap, capacity);
        }
    }

    // Instances that no room list holds (the carried copies of persistent
    // instances, the temporary self of room creation code) are deleted by the
    // room code that made them, never by the collector: they and what they
    // hold stay.
    for (int i = 0; i < capacity; ++i)
        if (OBObjectBase* object = ObjectTable_Get(i))
            if (object->kind == ObjectKind_Instance)
                object->Mark(bitmap, capacity);

    // Every collection sweeps the whole table. The bits past its end count as
    // marked, so a word whose objects are all reachable is passed over whole.
    if (capacity % 32 != 0)
        bitmap[words - 1] |= ~0u << (capacity % 32);
    // With a capacity of 40, the second word has bits 8 to 31 set beforehand, so only slots 32 to
    // 39 are examined there. A clear bit may also belong to an empty slot, hence the null test.
    for (int word = 0; word < words; ++word) {
        if (bitmap[word] == ~0u)
            continue;
        for (int bit = 0; bit < 32; ++bit)
            if (!(bitmap[word] & (1u << bit)))
                if (OBObjectBase* object = ObjectTable_Get(word * 32 + bit))
                    OBObjectBase::Free(object);
    }
    MemoryManager::Free(bitmap);
}

void GC_FreeAllObjects()
{
    if (!GC_ObjectMode())
        return;
    g_GCMarkState.disposeSwitch = false;
    // The table is walked until its count reaches 0, so an object registered behind the index
    // during one pass is caught by the next.
    while (ObjectTable_Count() > 0) {
        for (int i = 0; i < ObjectTable_Capacity(); ++i)
            if (OBObjectBase* object = ObjectTable_Get(i))
                OBObjectBase::Free(object);
    }
    // Called once the objects are gone, so that the object layer keeps no pointers to them.
    if (g_GCRoots.forgetObjectLayer)
        g_GCRoots.forgetObjectLayer();
    g_GCMarkState.disposeSwitch = true;
}

void GC_ResetGenerations()
{
    if (!GC_ObjectMode())
        return;
    // The next GC_Collect counts as number 1 again.
    g_collectionCounter = 0;
    g_GCMarkState.markedCount = 0;
    // The generation records keep their tuning values; the collector does not use them.
}
