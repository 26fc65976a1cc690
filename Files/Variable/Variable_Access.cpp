/*
 * Reads and writes variables by number. An id in the built-in range indexes s_builtins and goes to
 * that entry's getter or setter; an id from VARIABLE_ID_USER up is a cell in an object's slots, at
 * id - VARIABLE_ID_USER. The target functions turn a target number into instances through
 * ForEachSelected: a read uses the first match, a write reaches every match. Variable_AddBuiltin
 * has to fill the table, in id order, before built-in ids resolve. Globals are slots of one global
 * object, and saving and loading them must agree on the stream order.
 */
#include "Files/Variable/Variable_Access.h"

#include <new>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GCContext.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Platform/cARRAY.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/HashMap.h"

// Tells a read that found no instance (1) from one that found it but failed. Variable_GetOnTarget
// clears it first; Variable_TargetObjectName only sets it, so clear it before relying on it there.
uint8_t g_VariableNotFound = 0;

namespace {

constexpr const char* kSource = "Files/Variable/Variable_Access";
// Maps an object that is not an instance to the instance whose built-ins it uses. While this is
// null, such an object counts as no instance for built-ins.
CInstance* (*s_engineSelf)(CInstance* self) = nullptr;

// The index is the variable id. Entries before BuiltinGlobalStart need an instance and the rest
// are called even with a null one, so the order of registration matters.
BuiltinVariable s_builtins[BUILTIN_VARIABLE_CAPACITY];
int s_builtinCount = 0;
// Keys point at the entries' own name copies, so the map must be emptied whenever those are freed.
CHashMap<const char*, int>* s_builtinNames = nullptr;
cARRAY_STRUCTURE<uint8_t> s_globalVarFlags;

int FindBuiltin(const char* name)
{
    if (s_builtinNames == nullptr)
        return -1;
    const int* index = s_builtinNames->FindValue(name);
    return index != nullptr ? *index : -1;
}

// The global object when it has slots, else null.
OBObjectBase* GlobalWithSlots()
{
    OBObjectBase* global = Variable_GlobalObject();
    return global != nullptr && global->slotCount != 0 ? global : nullptr;
}

// The member cell of a user slot, or null when the object cannot hold it.
RValue* UserSlot(OBObjectBase* object, int32_t slot)
{
    // Without a slot array there is no capacity to compare with, so any slot from 0 up goes to
    // SlotRef.
    if (slot < 0 || (object->slots != nullptr && slot >= object->slotCapacity))
        return nullptr;
    return object->SlotRef(slot);
}

bool IsLive(const CInstance* instance) { return !instance->markedForDeletion && !instance->deactivated; }

bool IsOfObject(const CInstance* instance, int32_t target, bool byAncestry)
{
    if (!byAncestry)
        return instance->objectIndex == target;
    const CObjectDef* def = instance->objectDef;
    return def != nullptr && (def->index == target || def->HasAncestor(target));
}

enum class Lists { kAll, kNoDeactivations };

// Calls visit for each instance the target selects, in list order, until it
// returns true. False when the target is of a kind that names nothing here.
template <class Visit>
bool ForEachSelected(int32_t target, bool byAncestry, Lists lists, Visit visit)
{
    if (target == -3) {
        RoomInstances* room = Instance_RoomLists();
        for (CInstance* i = room != nullptr ? room->active.head : nullptr; i != nullptr;) {
            // Read before visit, which may run a setter that unlinks i.
            CInstance* next = i->next;
            if (IsLive(i) && visit(i))
                return true;
            i = next;
        }
        return true;
    }
    // Numbers from 100000 up are instance ids. A deactivated instance is still reached this way,
    // since just the deletion mark is tested, and an unknown id returns true because the kind of
    // target is valid.
    if (target >= 100000) {
        CInstance* instance = Instance_FindById(target);
        if (instance != nullptr && !instance->markedForDeletion)
            visit(instance);
        return true;
    }
    if (target < 0)
        return false;
    // byAncestry plays no part in this list; it filters only the pending lists below.
    if (CObjectDef* def = Object_Get(target)) {
        for (ObjectInstanceNode* node = def->descendantInstances.oldest; node != nullptr;) {
            ObjectInstanceNode* newer = node->newer;
            if (IsLive(node->instance) && visit(node->instance))
                return true;
            node = newer;
        }
    }
    // Goes by index and reads the size on each turn, so entries that visit appends are also seen
    // and a reallocation does not break the walk.
    for (size_t i = 0; i < g_PendingObjectChanges.size(); ++i) {
        CInstance* instance = g_PendingObjectChanges[i];
        if (IsLive(instance) && IsOfObject(instance, target, byAncestry) && visit(instance))
            return true;
    }
    if (lists == Lists::kNoDeactivations)
        return true;
    for (size_t i = 0; i < g_PendingActivationChanges.size(); ++i) {
        CInstance* instance = g_PendingActivationChanges[i];
        if (IsLive(instance) && IsOfObject(instance, target, byAncestry) && visit(instance))
            return true;
    }
    return true;
}

CInstance* FindFirst(int32_t target, bool byAncestry)
{
    CInstance* found = nullptr;
    ForEachSelected(target, byAncestry, Lists::kAll, [&](CInstance* instance) {
        found = instance;
        return true;
    });
    return found;
}

} // namespace

// --- Built-in variable table -----------------------------------------------------------

void Variable_ResetBuiltins()
{
    // This also empties the global flags, so Variable_InitGlobalVarFlags has to come after a
    // reset.
    Variable_FreeBuiltins();
    if (s_builtinNames == nullptr) {
        void* block = MemoryManager::Alloc(sizeof(CHashMap<const char*, int>), kSource, __LINE__, false);
        s_builtinNames = new (block) CHashMap<const char*, int>(128);
    } else {
        s_builtinNames->Init(128);
    }
    Variable_SetBuiltinLookup(FindBuiltin, Variable_BuiltinName);
}

// The position in the call order becomes the variable's id. A null setter makes the entry
// read-only, which Variable_Set tests before calling. When the table is full, the variable is
// dropped after a message box.
void Variable_AddBuiltin(const char* name, BuiltinGetter getter, BuiltinSetter setter)
{
    if (s_builtinCount >= BUILTIN_VARIABLE_CAPACITY) {
        Platform_MessageBox("INTERNAL ERROR: Adding too many variables");
        return;
    }
    if (s_builtinNames == nullptr)
        Variable_ResetBuiltins();
    BuiltinVariable& entry = s_builtins[s_builtinCount];
    MemoryManager::Free(entry.name);
    entry.name = String_Duplicate(name);
    entry.getter = getter;
    entry.setter = setter;
    entry.canSet = setter != nullptr;
    // The map keeps the table's own copy, which lives as long as the entry.
    s_builtinNames->Insert(entry.name, s_builtinCount);
    ++s_builtinCount;
}

const char* Variable_BuiltinName(int index)
{
    if (index < 0 || index >= s_builtinCount)
        return "<unknown built-in variable>";
    return s_builtins[index].name;
}

int Variable_BuiltinCount() { return s_builtinCount; }

void Variable_SetEngineSelf(CInstance* (*engineSelf)(CInstance* self)) { s_engineSelf = engineSelf; }
bool Variable_EngineSelfConnected() { return s_engineSelf != nullptr; }

const BuiltinVariable* Variable_BuiltinEntry(int index)
{
    return index >= 0 && index < s_builtinCount ? &s_builtins[index] : nullptr;
}

// Compares addresses with the entries that need an instance, so it answers for a function, not an
// id. The pointer must not be null, since the null setter of a read-only entry would match it.
bool Variable_BuiltinNeedsInstance(const void* getterOrSetter)
{
    for (int i = 0; i < BuiltinGlobalStart && i < s_builtinCount; ++i)
        if (reinterpret_cast<const void*>(s_builtins[i].getter) == getterOrSetter ||
            reinterpret_cast<const void*>(s_builtins[i].setter) == getterOrSetter)
            return true;
    return false;
}

void Variable_FreeBuiltins()
{
    // Clears the whole array and then the map; no lookup may run between the two steps, as the
    // map's keys are the names freed here.
    for (BuiltinVariable& entry : s_builtins) {
        MemoryManager::Free(entry.name);
        entry = BuiltinVariable{};
    }
    s_builtinCount = 0;
    if (s_builtinNames != nullptr)
        s_builtinNames->Init(128);
    s_globalVarFlags.SetLength(0);
}

// --- One instance ---------------------------------------------------------------------------

bool Variable_Get(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* out)
{
    if (id >= 0 && id < VARIABLE_ID_BUILTIN_LIMIT) {
        // An object of the object mode reads the stand-in's (an instance is its own).
        if (instance != nullptr && instance->kind != ObjectKind_Instance)
            instance = s_engineSelf ? s_engineSelf(instance) : nullptr;
        // The instance block needs an instance; the global block ignores it.
        if (id >= s_builtinCount || (instance == nullptr && id < BuiltinGlobalStart))
            return false;
        return s_builtins[id].getter(instance, arrayIndex, out);
    }
    if (id < VARIABLE_ID_USER || instance == nullptr || instance->slotCount == 0)
        return false;
    RValue* slot = UserSlot(instance, id - VARIABLE_ID_USER);
    return slot != nullptr && RValue_GetIndexed(out, slot, arrayIndex);
}

bool Variable_Set(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* value)
{
    if (id >= 0 && id < VARIABLE_ID_BUILTIN_LIMIT) {
        if (instance != nullptr && instance->kind != ObjectKind_Instance)
            instance = s_engineSelf ? s_engineSelf(instance) : nullptr;
        if (id >= s_builtinCount || !s_builtins[id].canSet || (instance == nullptr && id < BuiltinGlobalStart))
            return false;
        return s_builtins[id].setter(instance, arrayIndex, value);
    }
    if (id < VARIABLE_ID_USER)
        return false;
    // For a user id the result stays true even when nothing could be stored: a null instance, no
    // slots or a slot out of range are passed over silently. Variable_Get returns false in those
    // cases.
    if (instance != nullptr && instance->slotCount != 0)
        if (RValue* slot = UserSlot(instance, id - VARIABLE_ID_USER))
            RValue_SetIndexed(slot, value, arrayIndex);
    return true;
}

// --- Globals ----------------------------------------------------------------------------------

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* out)
{
    OBObjectBase* global = GlobalWithSlots();
    if (global == nullptr || id < VARIABLE_ID_USER)
        return false;
    RValue* slot = UserSlot(global, id - VARIABLE_ID_USER);
    if (slot == nullptr)
        return false;
    const bool result = RValue_GetIndexed(out, slot, arrayIndex);
    if (RValue_Kind(out) != KIND_UNSET)
        return result;
    // An unset global named after a built-in function reads as that function.
    // Scripts and extension functions share the name space but have no
    // handler here: those stay unset.
    int function = -1;
    if (!Function_Find(Variable_GetName(nullptr, -5, id), &function) || function < 0 || function >= Function_Count())
        return result;
    const BuiltinFunction* entry = Function_Get(function);
    BuiltinHandler handler = entry != nullptr ? entry->handler : nullptr;
    if (handler == nullptr)
        return result;
    // The reference goes into out alone. The global's own slot stays unset, so each such read
    // builds a new one.
    auto* ref = new CScriptRef(0, KIND_UNSET);
    ref->nativeFunction = handler;
    ref->builtinIndex = function;
    ref->flags |= OBJECT_FLAG_ENGINE_HANDLER;
    out->pObj = ref;
    out->flags = 0;
    out->kind = KIND_OBJECT;
    return true;
}

void Variable_SetGlobal(int32_t id, int32_t arrayIndex, RValue* value)
{
    OBObjectBase* global = Variable_GlobalObject();
    if (global == nullptr)
        return;
    GCContextStack_PopScope context(global);
    if (global->slotCount == 0 || id < VARIABLE_ID_USER)
        return;
    RValue* slot = UserSlot(global, id - VARIABLE_ID_USER);
    if (slot == nullptr)
        return;
    // Kind and flags are read before the store can change them. A first assignment gives the slot
    // flags 7; a later one puts back the flags it had.
    const bool wasUnset = RValue_Kind(slot) == KIND_UNSET;
    const uint32_t flags = slot->flags;
    RValue_SetIndexed(slot, value, arrayIndex);
    slot->flags = wasUnset ? 7 : flags;
}

bool Variable_IsGlobalVar(int32_t id)
{
    // Done in 64 bits, since subtracting from a very negative id would overflow 32.
    const int64_t index = int64_t(id) - VARIABLE_ID_USER;
    return index >= 0 && index < s_globalVarFlags.Length() && s_globalVarFlags[int(index)] != 0;
}

void Variable_InitGlobalVarFlags()
{
    s_globalVarFlags.SetLength(0);
    s_globalVarFlags.SetLength(10000);
}

int Variable_GlobalVarFlagCount() { return s_globalVarFlags.Length(); }

// --- Targets ----------------------------------------------------------------------------------

CInstance* Variable_FirstOnTarget(int32_t target, bool byAncestry) { return FindFirst(target, byAncestry); }

bool Variable_GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out)
{
    g_VariableNotFound = 0;
    CInstance* instance = FindFirst(target, true);
    if (instance == nullptr) {
        g_VariableNotFound = 1;
        return false;
    }
    return Variable_Get(instance, id, arrayIndex, out);
}

// Takes a bare slot number, not an id. True means an instance was found, even if the slot cannot
// be reached and out was left alone; g_VariableNotFound is not touched.
bool Variable_GetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* out)
{
    CInstance* instance = FindFirst(target, false);
    if (instance == nullptr)
        return false;
    RValue* cell = UserSlot(instance, slot);
    if (cell != nullptr)
        RValue_GetIndexed(out, cell, arrayIndex);
    return true;
}

// The visitor returns false to go on to the next instance, so the result is that of the last one
// written.
bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* value)
{
    bool result = false;
    bool any = false;
    const bool named = ForEachSelected(target, true, Lists::kAll, [&](CInstance* instance) {
        any = true;
        result = Variable_Set(instance, id, arrayIndex, value);
        return false;
    });
    // A target kind that names nothing returns false quietly. A valid kind without a match, such
    // as object 3 with no live instance or id 100005 already gone, raises an error below.
    if (!named || any)
        return result;
    if (target >= 0 && target < 100000) {
        const CObjectDef* def = Object_Get(target);
        RuntimeError("Unable to find any instance for object index '%d' name '%s'", target,
                     def != nullptr && def->name != nullptr ? def->name : "(null)");
    } else {
        RuntimeError("Unable to find any instance for object index '%d'", target);
    }
    return false;
}

bool Variable_SetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* value)
{
    return Variable_SetSlotsOnTarget(target, 1, &slot, arrayIndex, value);
}

// Each instance gets values[k] in slots[k]. Having no instance still returns true and raises no
// error, unlike Variable_SetOnTarget, and the pending activation list is skipped.
bool Variable_SetSlotsOnTarget(int32_t target, int32_t count, const int32_t* slots, int32_t arrayIndex, RValue* values)
{
    return ForEachSelected(target, false, Lists::kNoDeactivations, [&](CInstance* instance) {
        for (int32_t k = 0; k < count; ++k)
            if (RValue* cell = UserSlot(instance, slots[k]))
                RValue_SetIndexed(cell, &values[k], arrayIndex);
        return false;
    });
}

const char* Variable_TargetObjectName(int32_t target)
{
    if (target == -3) {
        CInstance* first = FindFirst(-3, true);
        if (first == nullptr) {
            g_VariableNotFound = 1;
            return "<unknown_object>";
        }
        return Object_GetName(first->objectIndex);
    }
    if (target >= 0 && target < 100000)
        return Object_GetName(target);
    if (target >= 100000) {
        CInstance* instance = Instance_FindById(target);
        if (instance != nullptr && !instance->markedForDeletion)
            return Object_GetName(instance->objectIndex);
    }
    return "<unknown_object>";
}

// --- Saved games ------------------------------------------------------------------------------

void Variable_SaveGlobals(IValueStream* stream)
{
    // The stream holds the value count, the values, the flag count and the flags. A slot that
    // cannot be reached is written as unset, so the number of values matches the count.
    const int count = Variable_GlobalCount();
    OBObjectBase* global = Variable_GlobalObject();
    stream->WriteS32(count);
    for (int i = 0; i < count; ++i) {
        RValue* slot = global != nullptr ? UserSlot(global, i) : nullptr;
        RValue unset{};
        unset.kind = KIND_UNSET;
        RValue_Serialise(slot != nullptr ? slot : &unset, stream);
    }
    stream->WriteS32(s_globalVarFlags.Length());
    for (int i = 0; i < s_globalVarFlags.Length(); ++i)
        stream->WriteS32(s_globalVarFlags[i]);
}

bool Variable_LoadGlobals(IValueStream* stream)
{
    int32_t saved = 0;
    if (!stream->ReadS32(&saved) || saved < 0)
        return false;
    const int count = Variable_GlobalCount();
    if (saved != count)
        RuntimeError("Save game format has changed");
    OBObjectBase* global = Variable_GlobalObject();
    // Goes by the saved count: with 12 saved and 10 known, values 10 and 11 are read and freed, so
    // the stream then stands at the flag count. A failed read returns false and leaves the globals
    // already replaced as they are.
    for (int32_t i = 0; i < saved; ++i) {
        RValue value{};
        if (!RValue_Deserialise(&value, stream))
            return false;
        RValue* slot = i < count && global != nullptr ? UserSlot(global, i) : nullptr;
        if (slot != nullptr) {
            // The old value is freed, then the struct copy hands over ownership, so value is not
            // freed on this path.
            RValue_Free(slot);
            *slot = value;
        } else {
            RValue_Free(&value);
        }
    }
    int32_t flagCount = 0;
    // Each flag takes 4 bytes, so 10000 flags need 40000 left. Testing this first keeps a wrong
    // count from sizing the array, and the 64-bit product cannot wrap.
    if (!stream->ReadS32(&flagCount) || flagCount < 0 || int64_t(flagCount) * 4 > stream->BytesLeft())
        return false;
    s_globalVarFlags.SetLength(flagCount);
    for (int32_t i = 0; i < flagCount; ++i) {
        int32_t flag = 0;
        stream->ReadS32(&flag);
        s_globalVarFlags[i] = uint8_t(flag);
    }
    return true;
}
