/*
 * Manages script objects from creation to recycling: member storage, registration, marking and
 * release. A plain object comes from the free list or a fresh block and is entered in a
 * process-wide table, whose index doubles as its bit in the collector's bitmap. Members live
 * either in a slot array or in a map of pooled cells, and the accessors test for the array first.
 * Marking follows prototypes, members and the values a script reference holds. Freeing unregisters
 * an object, then empties and recycles it, or deletes it when it is a script reference.
 */
#include "Files/Object/Object_Base.h"

#include <new>

#include "Files/Code/Code_GCContext.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Platform/CBucket.h"
#include "Platform/MemoryManager.h"

GCMarkState g_GCMarkState;
ObjectLayerHooks g_ObjectLayerHooks;

namespace {

constexpr const char* kSource = "Files/Object/Object_Base";

// Variable cells: 16-byte values from 1 MiB pages, made on first use.
using CellPool = CBucket<16, 1048576, 0>;
// The pool is made once and not deleted, so an object destroyed while the program shuts down can
// still hand its cells back.
CellPool& Cells()
{
    static CellPool* pool = [] {
        auto* p = new CellPool();
        p->Init();
        return p;
    }();
    return *pool;
}

struct ObjectTable {
    OBObjectBase** entries = nullptr;
    // One bit per entry, set while it holds an object: the search for a null
    // entry passes 64 held ones a step (a table of long-lived objects with
    // short-lived ones freed among them is otherwise walked entry by entry
    // at every addition).
    uint64_t* held = nullptr;
    int capacity = 0;
    int count = 0;
    // Every entry below the hint is held: an addition moves the hint to the entry it took, a
    // removal lowers it to the entry it cleared.
    int hint = 0;
};
ObjectTable s_table;

// Rounds up to whole words: 128 entries need 2 words, 288 need (288 + 63) / 64 = 5.
size_t HeldWords(int capacity) { return (size_t(capacity) + 63) / 64; }
void SetHeld(int index, bool held)
{
    const uint64_t bit = uint64_t(1) << (index % 64);
    s_table.held[index / 64] = held ? s_table.held[index / 64] | bit : s_table.held[index / 64] & ~bit;
}
// The first null entry at or after index, or -1 when every one there is held.
int FirstNullFrom(int index)
{
    const size_t words = HeldWords(s_table.capacity);
    size_t w = size_t(index) / 64;
    // Bits below index in its word count as held.
    uint64_t free = ~s_table.held[w] & (~uint64_t(0) << (index % 64));
    while (free == 0) {
        if (++w == words)
            return -1;
        free = ~s_table.held[w];
    }
    const int found = int(w * 64) + __builtin_ctzll(free);
    // The last word can have clear bits past the end of the table, such as 288 to 319 at a
    // capacity of 288; they stand for no entry.
    return found < s_table.capacity ? found : -1;
}

// Linked through nextFree, the last one freed on top. These are constructed objects with their
// members released, not raw blocks.
OBObjectBase* s_freeList = nullptr;

using VariableMap = CHashMap<int32_t, RValue*>;

VariableMap* NewVariableMap()
{
    void* block = MemoryManager::Alloc(sizeof(VariableMap), kSource, __LINE__, false);
    return new (block) VariableMap(8);
}

void DeleteVariableMap(VariableMap* map)
{
    map->~VariableMap();
    MemoryManager::Free(map);
}

RValue* NewCell(uint32_t kind)
{
    auto* cell = static_cast<RValue*>(Cells().Alloc(false));
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = kind;
    return cell;
}

void EnsureTable()
{
    if (s_table.entries == nullptr)
        ObjectTable_Init();
}

// Frees each value by kind and leaves it undefined.
void ReleaseValues(RValue* values, int count)
{
    for (int i = 0; i < count; ++i)
        RValue_Release(&values[i]);
}

void MarkValue(const RValue* value, uint32_t* bitmap, int bitCount)
{
    const uint32_t k = RValue_Kind(value);
    if ((k == KIND_OBJECT || k == KIND_ACCESSOR) && value->pObj != nullptr)
        value->pObj->Mark(bitmap, bitCount);
}

} // namespace

// --- Object table ---------------------------------------------------------------

void ObjectTable_Init()
{
    // Objects registered before keep their old tableIndex; ObjectTable_Remove copes by comparing
    // the entry with the object before it clears anything.
    MemoryManager::Free(s_table.entries);
    MemoryManager::Free(s_table.held);
    s_table.capacity = 128;
    s_table.entries = static_cast<OBObjectBase**>(
        MemoryManager::Alloc(sizeof(OBObjectBase*) * size_t(s_table.capacity), kSource, __LINE__, true));
    s_table.held = static_cast<uint64_t*>(
        MemoryManager::Alloc(sizeof(uint64_t) * HeldWords(s_table.capacity), kSource, __LINE__, true));
    s_table.count = 0;
    s_table.hint = 0;
}

int ObjectTable_Add(OBObjectBase* object)
{
    EnsureTable();
    if (s_table.count >= s_table.capacity) {
        const int grown = s_table.capacity * 3 / 2;
        MemoryManager::SetLength(&s_table.entries, sizeof(OBObjectBase*) * size_t(grown), kSource, __LINE__);
        for (int i = s_table.capacity; i < grown; ++i)
            s_table.entries[i] = nullptr;
        // Bits past the old capacity were never set, so only whole new words need clearing: word 2
        // when 128 entries grow to 192, words 3 and 4 when 192 grow to 288.
        const size_t words = HeldWords(s_table.capacity);
        MemoryManager::SetLength(&s_table.held, sizeof(uint64_t) * HeldWords(grown), kSource, __LINE__);
        for (size_t w = words; w < HeldWords(grown); ++w)
            s_table.held[w] = 0;
        s_table.capacity = grown;
    }
    // The first null entry from the hint, wrapping to entry 0 (growth above
    // leaves one).
    int index = FirstNullFrom(s_table.hint);
    if (index < 0)
        index = FirstNullFrom(0);
    s_table.entries[index] = object;
    SetHeld(index, true);
    ++s_table.count;
    s_table.hint = index;
    return index;
}

void ObjectTable_Remove(OBObjectBase* object)
{
    // A second removal does nothing, as the first left tableIndex at -1. The comparison also
    // protects an entry that has since gone to another object.
    const int index = object->tableIndex;
    if (index < 0 || index >= s_table.capacity || s_table.entries[index] != object)
        return;
    s_table.entries[index] = nullptr;
    SetHeld(index, false);
    if (index < s_table.hint)
        s_table.hint = index;
    --s_table.count;
    object->tableIndex = -1;
}

OBObjectBase* ObjectTable_Get(int index)
{
    return index >= 0 && index < s_table.capacity ? s_table.entries[index] : nullptr;
}
int ObjectTable_Capacity() { return s_table.capacity; }
int ObjectTable_Count() { return s_table.count; }
int ObjectTable_Hint() { return s_table.hint; }

int ObjectCells_InUse() { return Cells().InUseCount(); }
int ObjectCells_Free() { return Cells().FreeCount(); }

// --- Construction ------------------------------------------------------------------

void* CInstanceBase::operator new(size_t size) { return MemoryManager::Alloc(size, kSource, __LINE__, true); }
void CInstanceBase::operator delete(void* p) { MemoryManager::Free(p); }

// Does not enter the object in the table; Alloc and the CScriptRef constructor do that. Both
// stamps take the current collection number, so Mark passes over the new object until the counter
// moves on.
OBObjectBase::OBObjectBase(int count, uint32_t kindOfNewSlots)
    : slotCount(count), markStamp(g_GCMarkState.collectionCounter),
      creationStamp(g_GCMarkState.collectionCounter), defaultKind(kindOfNewSlots)
{
    Cells();
    if (g_GCMarkState.traceCreation) {
        creationTrace = MemoryTrace_BackTrace();
        creationCallStack = g_EmptyText;
    }
}

OBObjectBase::~OBObjectBase()
{
    ReleaseMembers();
    MemoryManager::Free(creationTrace);
    creationTrace = nullptr;
    prototype = nullptr;
    slotCount = 0;
}

void OBObjectBase::ClearFixedCells()
{
    MemoryManager::Free(fixedCells);
    fixedCells = nullptr;
    fixedPlaces = nullptr;
    fixedKnown = 0;
    fixedCapacity = 0;
}

void OBObjectBase::ReleaseMembers()
{
    // Must come first: the fixed cells hold addresses of the cells that go back to the pool below.
    ClearFixedCells();
    if (variables != nullptr) {
        for (int i = variables->Next(0); i >= 0; i = variables->Next(i + 1)) {
            RValue* cell = variables->At(i).value;
            RValue_Free(cell);
            Cells().FreeElement(cell);
        }
        DeleteVariableMap(variables);
        variables = nullptr;
    }
    if (slots != nullptr) {
        // Goes by slotCapacity, the length of the array, so that each allocated element is
        // released whatever slotCount says.
        ReleaseValues(slots, slotCapacity);
        MemoryManager::Free(slots);
        slots = nullptr;
    }
    slotCapacity = 0;
    if ((regexCode != nullptr || regexExtra != nullptr) && g_ObjectLayerHooks.releaseRegex)
        g_ObjectLayerHooks.releaseRegex(regexCode, regexExtra);
    // Cleared so that the destructor, which comes here again after FreeVariables, does not release
    // the pattern twice.
    regexCode = nullptr;
    regexExtra = nullptr;
}

// With makeSlots the members get an array of count values. Without it slots stays null and cells
// are made in the map as they are asked for, so code that uses slotCapacity has to test slots as
// well.
OBObjectBase* OBObjectBase::Alloc(int count, uint32_t kindOfNewSlots, bool makeSlots)
{
    OBObjectBase* object = s_freeList;
    if (object != nullptr) {
        s_freeList = object->nextFree;
        object->nextFree = nullptr;
        object->slotCount = count;
        object->defaultKind = kindOfNewSlots;
        object->kind = ObjectKind_Plain;
        // A recycled object starts as a new one: extensible, without the
        // hooks, class or prototype of its former life.
        object->flags = OBJECT_FLAG_EXTENSIBLE;
        object->getOwnProperty = nullptr;
        object->deleteProperty = nullptr;
        object->defineOwnProperty = nullptr;
        // FreeVariables left slots null and the capacity 0, so for a count of 3 the array is made
        // here and all three values become undefined before the default kind is written over them.
        if (object->slotCapacity < count) {
            if (makeSlots) {
                MemoryManager::SetLength(&object->slots, sizeof(RValue) * size_t(count), kSource, __LINE__);
                for (int i = object->slotCapacity; i < count; ++i)
                    RValue_SetUndefined(&object->slots[i]);
            }
            object->slotCapacity = count;
        }
        if (kindOfNewSlots != KIND_UNDEFINED && object->slots != nullptr)
            for (int i = 0; i < count; ++i)
                object->slots[i].kind = kindOfNewSlots;
    } else {
        object = new OBObjectBase(count, kindOfNewSlots);
    }
    if (makeSlots && object->slots == nullptr && count > 0) {
        object->slots = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(count), kSource, __LINE__, true));
        object->slotCapacity = count;
        if (kindOfNewSlots != KIND_UNDEFINED)
            for (int i = 0; i < count; ++i)
                object->slots[i].kind = kindOfNewSlots;
    }
    object->tableIndex = ObjectTable_Add(object);
    object->generation = 0;
    object->creationStamp = g_GCMarkState.collectionCounter;
    return object;
}

void OBObjectBase::Free(OBObjectBase* object)
{
    if (object == nullptr)
        return;
    // A CScriptRef is a derived type with members of its own, so it is deleted and not reused as a
    // plain object. Its destructor calls ObjectTable_Remove again, which finds tableIndex -1 and
    // returns.
    if (object->kind == ObjectKind_ScriptRef) {
        ObjectTable_Remove(object);
        delete object;
        return;
    }
    ObjectTable_Remove(object);
    object->generation = 0;
    // The dispose call needs the members, so it comes before FreeVariables. Objects with a slot
    // array are passed over.
    if (object->kind == ObjectKind_Plain && object->slots == nullptr && g_GCMarkState.disposeSwitch &&
        g_ObjectLayerHooks.callDispose)
        g_ObjectLayerHooks.callDispose(object);
    object->className = nullptr;
    object->prototype = nullptr;
    object->FreeVariables();
    object->outerScope = nullptr;
    object->nextFree = s_freeList;
    s_freeList = object;
}

void OBObjectBase::Discard(OBObjectBase* object)
{
    if (object != nullptr && (object->flags & OBJECT_FLAG_CAPTURED) == 0)
        Free(object);
}

void OBObjectBase::ClearFreeList()
{
    while (s_freeList != nullptr) {
        OBObjectBase* next = s_freeList->nextFree;
        delete s_freeList;
        s_freeList = next;
    }
}

int OBObjectBase::FreeListCount()
{
    int n = 0;
    for (OBObjectBase* o = s_freeList; o != nullptr; o = o->nextFree)
        ++n;
    return n;
}

// --- Members -------------------------------------------------------------------------

RValue* OBObjectBase::GetSlot(int index) { return SlotRef(index); }

// The map holds pointers to cells, not the values themselves, so a returned address stays valid
// while the map grows, until the members are released. Merely asking for a missing index creates
// its cell.
RValue* OBObjectBase::SlotRef(int index)
{
    if (slots != nullptr)
        return &slots[index];
    if (variables == nullptr)
        variables = NewVariableMap();
    if (RValue** found = variables->FindValue(index))
        return *found;
    RValue* cell = NewCell(defaultKind);
    variables->Insert(index, cell);
    return cell;
}

RValue* OBObjectBase::MemberCell(int index)
{
    if (index < 0)
        return nullptr;
    if (slots != nullptr)
        return index < slotCount && index < slotCapacity ? &slots[index] : nullptr;
    return SlotRef(index);
}

RValue* OBObjectBase::FindCell(int index) const
{
    if (variables == nullptr)
        return nullptr;
    RValue** found = variables->FindValue(index);
    return found != nullptr ? *found : nullptr;
}

bool OBObjectBase::HasVariable(const char* name)
{
    if (variables == nullptr)
        return false;
    const int index = Variable_FindSlot(this, name);
    if (index < 0)
        return false;
    // A cell can exist just because SlotRef was asked for it; while its kind is unset, the
    // variable counts as missing.
    const RValue* cell = FindCell(index);
    return cell != nullptr && RValue_Kind(cell) != KIND_UNSET;
}

// Adds no name, but for a known one MemberCell may still create this object's cell.
RValue* OBObjectBase::FindVariable(const char* name)
{
    return MemberCell(Variable_FindSlot(this, name));
}

// Does not test IsExtensible, unlike the Add setters.
RValue* OBObjectBase::GetOrAddVariable(const char* name) { return MemberCell(Variable_FindOrAddSlot(this, name)); }

RValue* OBObjectBase::NewMember(const char* name, uint32_t propertyFlags)
{
    // Tested before the lookup, so that a refused member does not add its name.
    if (!IsExtensible())
        return nullptr;
    return NewMemberAt(Variable_FindOrAddSlot(this, name), propertyFlags);
}

RValue* OBObjectBase::NewMemberAt(int index, uint32_t propertyFlags)
{
    if (!IsExtensible())
        return nullptr;
    RValue* slot = MemberCell(index);
    if (slot == nullptr)
        return nullptr;
    // Releases the value being replaced; the caller then writes the payload and the kind.
    RValue_Free(slot);
    slot->flags = propertyFlags;
    return slot;
}

RValue* OBObjectBase::AddObject(const char* name, OBObjectBase* object, uint32_t propertyFlags)
{
    return AddObjectAt(IsExtensible() ? Variable_FindOrAddSlot(this, name) : -1, object, propertyFlags);
}

RValue* OBObjectBase::AddObjectAt(int index, OBObjectBase* object, uint32_t propertyFlags)
{
    RValue* slot = NewMemberAt(index, propertyFlags);
    if (slot != nullptr) {
        slot->pObj = object;
        slot->kind = KIND_OBJECT;
    }
    return slot;
}

RValue* OBObjectBase::AddBool(const char* name, bool value, uint32_t propertyFlags)
{
    RValue* slot = NewMember(name, propertyFlags);
    if (slot != nullptr) {
        slot->val = value ? 1.0 : 0.0;
        slot->kind = KIND_BOOL;
    }
    return slot;
}

RValue* OBObjectBase::AddInt(const char* name, int value, uint32_t propertyFlags)
{
    // Kept as a double, which holds every 32-bit integer exactly.
    return AddReal(name, double(value), propertyFlags);
}

RValue* OBObjectBase::AddReal(const char* name, double value, uint32_t propertyFlags)
{
    RValue* slot = NewMember(name, propertyFlags);
    if (slot != nullptr) {
        slot->val = value;
        slot->kind = KIND_NUMBER;
    }
    return slot;
}

RValue* OBObjectBase::AddString(const char* name, const char* text, uint32_t propertyFlags)
{
    return AddStringAt(IsExtensible() ? Variable_FindOrAddSlot(this, name) : -1, text, propertyFlags);
}

RValue* OBObjectBase::AddStringAt(int index, const char* text, uint32_t propertyFlags)
{
    RValue* slot = NewMemberAt(index, propertyFlags);
    if (slot != nullptr) {
        RValue_CreateString(slot, text);
        // Written after the text, so that the member ends with these flags whatever
        // RValue_CreateString left there.
        slot->flags = propertyFlags;
    }
    return slot;
}

RValue* OBObjectBase::AddPointer(const char* name, void* pointer, uint32_t propertyFlags)
{
    RValue* slot = NewMember(name, propertyFlags);
    if (slot != nullptr) {
        slot->ptr = pointer;
        slot->kind = KIND_PTR;
    }
    return slot;
}

RValue* OBObjectBase::AddValue(const char* name, const RValue* value, uint32_t propertyFlags)
{
    return AddValueAt(IsExtensible() ? Variable_FindOrAddSlot(this, name) : -1, value, propertyFlags);
}

RValue* OBObjectBase::AddValueAt(int index, const RValue* value, uint32_t propertyFlags)
{
    RValue* slot = NewMemberAt(index, propertyFlags);
    if (slot != nullptr) {
        GCContextStack_PopScope context(this);
        RValue_Copy(slot, value);
        slot->flags = propertyFlags;
    }
    return slot;
}

// Copies the map only, not a slot array, and changes nothing when the other object has no map.
// Each value gets a new cell here, so assigning a member of one object leaves the other's cell
// alone.
void OBObjectBase::CopyVariablesFrom(const OBObjectBase* other)
{
    if (other->variables == nullptr)
        return;
    ClearFixedCells();
    variables = NewVariableMap();
    for (int i = other->variables->Next(0); i >= 0; i = other->variables->Next(i + 1)) {
        const auto& entry = other->variables->At(i);
        RValue* cell = NewCell(KIND_UNSET);
        RValue_Copy(cell, entry.value);
        cell->flags = entry.value->flags;
        variables->Insert(entry.key, cell);
    }
}

// Leaves the object without members or prototype, the state in which Alloc expects to find a
// recycled one.
void OBObjectBase::FreeVariables()
{
    ReleaseMembers();
    slotCount = 0;
    prototype = nullptr;
}

// --- Marking --------------------------------------------------------------------------

void OBObjectBase::Mark(uint32_t* bitmap, int bitCount)
{
    // forceMark lifts only the generation limit, and only for this one call; the stamp test below
    // still applies.
    if (g_GCMarkState.forceMark)
        g_GCMarkState.forceMark = false;
    else if (generation > g_GCMarkState.generationLimit)
        return;
    if (markStamp >= g_GCMarkState.collectionCounter)
        return;
    // Stamped before anything is followed, so that two objects holding each other end the
    // recursion at the stamp test.
    markStamp = g_GCMarkState.collectionCounter;
    ++g_GCMarkState.markedCount;
    flags &= ~OBJECT_FLAG_UNMARKED;
    // These two values lie outside the map and the slots and would not be reached by the loops
    // below.
    if (kind == ObjectKind_ScriptRef) {
        auto* ref = static_cast<CScriptRef*>(this);
        MarkValue(&ref->scope, bitmap, bitCount);
        MarkValue(&ref->boundSelf, bitmap, bitCount);
    }
    // Entry 70 sets bit 6 of word 2. An index at or past bitCount has no bit here, but the
    // object's members are still followed.
    if (tableIndex >= 0 && tableIndex < bitCount)
        bitmap[tableIndex / 32] |= 1u << (tableIndex % 32);
    if (prototype != nullptr)
        prototype->Mark(bitmap, bitCount);
    if (variables != nullptr)
        for (int i = variables->Next(0); i >= 0; i = variables->Next(i + 1))
            MarkValue(variables->At(i).value, bitmap, bitCount);
    if (slots != nullptr)
        for (int i = 0; i < slotCapacity; ++i)
            MarkValue(&slots[i], bitmap, bitCount);
}

void RValue_GCMark(const RValue* value, uint32_t* bitmap, int bitCount) { MarkValue(value, bitmap, bitCount); }

// --- Script references ---------------------------------------------------------------

CScriptRef::CScriptRef(int count, uint32_t kindOfNewSlots) : OBObjectBase(count, kindOfNewSlots)
{
    // The unset kind keeps Mark from following the payload before a real value is stored.
    scope.v64 = 0;
    scope.flags = 0;
    scope.kind = KIND_UNSET;
    boundSelf = scope;
    kind = ObjectKind_ScriptRef;
    tableIndex = ObjectTable_Add(this);
}

CScriptRef::~CScriptRef()
{
    // Needed when the reference is deleted directly and not through Free. The base destructor
    // releases the members afterwards.
    ObjectTable_Remove(this);
    RValue_Free(&scope);
    RValue_Free(&boundSelf);
}
