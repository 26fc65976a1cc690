/*
 * Keeps six id tables of live structures and lets engine code create, fill, empty and destroy them
 * by id. An entry can be marked as naming a list or map, and destruction then follows it into that
 * structure: DestroyFollowed and Ds_DestroyMarked do this, with g_clearing stopping them on
 * cycles. Since ids are reused, a serial number tells the structure an id named earlier from the
 * one it names now. Work on maps takes DsMutex, often several times over in nested calls, so that
 * lock has to be re-entrant.
 */
#include "Files/Support/Support_DsTables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Variable/Variable_BuiltIn.h"

// DsTable has no destructor, so structures still in a slot at exit go away only through Ds_FreeAll
// or the destroy calls.
DsTable<CDS_Stack> g_DsStacks;
DsTable<CDS_Queue> g_DsQueues;
DsTable<CDS_List> g_DsLists;
DsTable<CDS_Map> g_DsMaps;
DsTable<CDS_Priority> g_DsPriorities;
DsTable<CDS_Grid> g_DsGrids;

namespace {

const char kNoIndex[] = "Data structure with index does not exist.";

// Structures being cleared or destroyed right now (under DsMutex): a marked
// entry naming one of them is not followed again.
std::vector<const void*> g_clearing;

// While an engine map is destroyed by identity (under DsMutex): its marked
// children as they were, followed only while their ids still name them.
const DsMarkedChildren* g_knownChildren = nullptr;

// Ds_NewSerial increments before it returns, so the first serial is 1 and 0 stays free to mean no
// structure.
std::atomic<uint64_t> g_serials{0};

// A list and a map may share an id, so the lowest bit tells them apart: list 7 gives 14, map 7
// gives 15. Widening to 64 bits before doubling keeps large ids from overflowing.
int64_t ChildKey(bool isMap, int32_t id) { return int64_t(id) * 2 + (isMap ? 1 : 0); }

// The serial of the structure a marked value names, 0 for none.
uint64_t MarkedSerial(const RValue* value, bool* isMap, int32_t* id)
{
    // The id sits in val as a real, so an entry with any of the low 16 kind bits set is turned
    // away before val is read.
    if ((value->kind & 0xFFFFu) != 0 || (value->kind & (DS_MARK_LIST | DS_MARK_MAP)) == 0)
        return 0;
    *isMap = (value->kind & DS_MARK_MAP) != 0;
    *id = Real_ToInt32Trunc(value->val);
    if (*isMap) {
        const CDS_Map* map = g_DsMaps.Get(*id);
        return map != nullptr ? map->Serial() : 0;
    }
    const CDS_List* list = g_DsLists.Get(*id);
    return list != nullptr ? list->Serial() : 0;
}

bool BeingCleared(const void* object) { return std::find(g_clearing.begin(), g_clearing.end(), object) != g_clearing.end(); }

// Does nothing for an id without a structure. Two guards end cycles: Destroy empties the slot
// before it deletes, so coming back to the id finds nothing, and g_clearing catches a structure
// that is being cleared while its slot is still filled.
template <typename T>
void DestroyFollowed(DsTable<T>& table, int32_t id)
{
    T* object = table.Get(id);
    if (!object || BeingCleared(object))
        return;
    DsClearingScope scope(object);
    table.Destroy(id);
}

// The caller owns the string and has to free the value; AddToMap does so for its arguments.
RValue Text(const char* text)
{
    RValue v;
    RValue_SetUndefined(&v);
    RValue_SetString(&v, text);
    return v;
}

// Adds key and value to the map of the id (the report for an id naming no
// map), then frees both.
void AddToMap(int32_t index, RValue key, RValue value)
{
    // Held over both the lookup and the Add, so no other thread can destroy the map between them.
    // The arguments were built before the call, outside this lock.
    DsMutexGuard lock;
    if (CDS_Map* map = Ds_Checked(g_DsMaps, index))
        map->Add(&key, &value);
    // Reached on every path, also when the map is missing or the key is already present, so
    // callers can pass temporaries and forget them.
    RValue_Free(&key);
    RValue_Free(&value);
}

RValue Int64(int64_t number)
{
    RValue v;
    v.v64 = number;
    v.flags = 0;
    v.kind = KIND_INT64;
    return v;
}

RValue Number(double number)
{
    RValue v;
    RValue_SetReal(&v, number);
    return v;
}

// Appends the value to the list of the id (the report for an id naming no
// list), then frees it.
void AddToList(int32_t index, RValue value)
{
    if (CDS_List* list = g_DsLists.Get(index))
        list->Add(&value);
    else
        Ds_ReportNoIndex();
    RValue_Free(&value);
}

} // namespace

const char kDsInvalidList[] = "Invalid list index for value";
const char kDsInvalidMap[] = "Invalid map index for value";

void Ds_ReportNoIndex() { RuntimeError_Report(kNoIndex, false); }

// The destructor pops the last entry, whatever it is, so scopes must end in the reverse order of
// their start and DsMutex must stay held throughout.
DsClearingScope::DsClearingScope(const void* structure) { g_clearing.push_back(structure); }
DsClearingScope::~DsClearingScope() { g_clearing.pop_back(); }

void Ds_DestroyMarked(const RValue* entry)
{
    if ((entry->kind & 0xFFFFu) != 0 || (entry->kind & (DS_MARK_LIST | DS_MARK_MAP)) == 0)
        return;
    DsMutexGuard lock;
    bool isMap = false;
    int32_t id = -1;
    const uint64_t serial = MarkedSerial(entry, &isMap, &id);
    // Example: list 4 had serial 10 when the children were taken, and a script has since replaced
    // it with its own list 4 of serial 25. 25 differs from 10, so the new list is left alone. An
    // id that is not among the children is followed as usual.
    if (g_knownChildren != nullptr) {
        auto known = g_knownChildren->find(ChildKey(isMap, id));
        if (known != g_knownChildren->end() && known->second != serial)
            return; // the id names another structure now
    }
    if (isMap)
        DestroyFollowed(g_DsMaps, id);
    else
        DestroyFollowed(g_DsLists, id);
}

uint64_t Ds_NewSerial() { return ++g_serials; }

// --- Tables --------------------------------------------------------------------------

CDS_Stack** DsStack_GetTable(int32_t* count)
{
    *count = g_DsStacks.count;
    // NewIndex may move the array when it grows the table, so the pointer and count are good only
    // until the next creation. The same holds for the other tables.
    return g_DsStacks.slots;
}
CDS_Queue** DsQueue_GetTable(int32_t* count)
{
    *count = g_DsQueues.count;
    return g_DsQueues.slots;
}
CDS_Priority** DsPriority_GetTable(int32_t* count)
{
    *count = g_DsPriorities.count;
    return g_DsPriorities.slots;
}
CDS_Grid** DsGrid_GetTable(int32_t* count)
{
    *count = g_DsGrids.count;
    return g_DsGrids.slots;
}
CDS_List** DsList_GetTable(int32_t* count)
{
    *count = g_DsLists.count;
    return g_DsLists.slots;
}
CDS_Map** DsMap_GetTable(int32_t* count, int32_t* capacity)
{
    DsMutexGuard lock;
    *count = g_DsMaps.count;
    *capacity = g_DsMaps.capacity;
    // The lock ends with this return; a caller that walks the slots while other threads may use
    // maps has to hold DsMutex itself.
    return g_DsMaps.slots;
}

int32_t DsStack_NewIndex()
{
    int32_t id = g_DsStacks.NewIndex();
    g_DsStacks.slots[id] = new CDS_Stack();
    return id;
}

// The slot stays null, and so counts as free, until the caller stores a structure in it: a second
// call before that returns the same id.
int32_t DsList_NewIndex() { return g_DsLists.NewIndex(); }

int32_t DsMap_NewIndex()
{
    // This lock ends on return, so the caller must already hold DsMutex and keep it until the slot
    // is filled, as DsMap_Create does.
    DsMutexGuard lock;
    return g_DsMaps.NewIndex();
}

int32_t DsGrid_Create(int32_t width, int32_t height)
{
    auto* grid = new CDS_Grid(width, height);
    if (grid->Width() != width || grid->Height() != height) {
        // A size no grid can have: no id is taken.
        delete grid;
        return -1;
    }
    int32_t id = g_DsGrids.NewIndex();
    g_DsGrids.slots[id] = grid;
    return id;
}

int32_t DsMap_CreateFromEntries(int32_t count, ...)
{
    auto* map = new CDS_Map();
    va_list entries;
    va_start(entries, count);
    for (int32_t i = 0; i < count; ++i) {
        // Each entry must pass exactly these three types. Variable arguments are not converted, so
        // a number has to be written 5.0, not 5, and an absent text has to be a null char pointer.
        const char* key = va_arg(entries, const char*);
        double number = va_arg(entries, double);
        const char* text = va_arg(entries, const char*);
        map->AddKeyValue(key, number, text);
    }
    va_end(entries);
    DsMutexGuard lock;
    int32_t id = g_DsMaps.NewIndex();
    g_DsMaps.slots[id] = map;
    return id;
}

CDS_Map* DsMap_Get(int32_t index)
{
    DsMutexGuard lock;
    // The pointer outlives the lock taken here; hold DsMutex around the call and the use if
    // another thread could destroy the map.
    return index >= 0 && index < g_DsMaps.capacity && index < g_DsMaps.count ? g_DsMaps.slots[index] : nullptr;
}

void DsMap_Destroy(int32_t index)
{
    DsMutexGuard lock;
    if (index < 0 || index >= g_DsMaps.count) {
        Ds_ReportNoIndex();
        return;
    }
    DestroyFollowed(g_DsMaps, index);
}

void DsList_Destroy(int32_t index)
{
    if (index < 0 || index >= g_DsLists.count) {
        Ds_ReportNoIndex();
        return;
    }
    DestroyFollowed(g_DsLists, index); // an emptied slot: nothing, silently
}

int32_t DsMap_Create()
{
    // Covers reserving the id and filling its slot as one step; otherwise two threads could be
    // given the same empty slot.
    DsMutexGuard lock;
    int32_t id = DsMap_NewIndex();
    g_DsMaps.slots[id] = new CDS_Map(256);
    return id;
}

DsMapRef DsMap_Ref(int32_t index)
{
    DsMutexGuard lock;
    const CDS_Map* map = g_DsMaps.Get(index);
    return {index, map != nullptr ? map->Serial() : 0};
}

CDS_Map* DsMap_GetRef(DsMapRef ref)
{
    CDS_Map* map = g_DsMaps.Get(ref.id);
    // A reference taken from an empty slot has serial 0 and matches nothing, even after a map has
    // been made in that id.
    return map != nullptr && ref.serial != 0 && map->Serial() == ref.serial ? map : nullptr;
}

void DsMap_DestroyRef(DsMapRef ref)
{
    DsMutexGuard lock;
    if (DsMap_GetRef(ref) != nullptr)
        DestroyFollowed(g_DsMaps, ref.id);
}

DsMarkedChildren DsMap_MarkedChildren(int32_t index)
{
    DsMutexGuard lock;
    DsMarkedChildren children;
    // Holds pointers into the structures themselves, which works because the walk changes none of
    // them and the lock is held.
    std::vector<const RValue*> pending; // nested as deep as they are, without recursion
    if (const CDS_Map* map = g_DsMaps.Get(index))
        map->ForEach([&pending](const DsMapPair& pair) { pending.push_back(&pair.value); });
    while (!pending.empty()) {
        const RValue* value = pending.back();
        pending.pop_back();
        bool isMap = false;
        int32_t id = -1;
        const uint64_t serial = MarkedSerial(value, &isMap, &id);
        // Skips unmarked values, ids that name nothing and children already recorded. The last
        // check ends cycles: if a list leads back to the starting map, that map is recorded once,
        // its entries are walked a second time, and they all turn out to be known.
        if (serial == 0 || !children.emplace(ChildKey(isMap, id), serial).second)
            continue;
        if (isMap) {
            // A nonzero serial came from a live structure, so this lookup and the list's below
            // need no null check.
            g_DsMaps.Get(id)->ForEach([&pending](const DsMapPair& pair) { pending.push_back(&pair.value); });
        } else {
            CDS_List* list = g_DsLists.Get(id);
            for (int32_t i = 0; i < list->Size(); ++i)
                pending.push_back(list->Get(i));
        }
    }
    return children;
}

// The children have to be taken before the script code runs. Taken afterwards, they would hold the
// serials of the script's own structures and so would not protect them.
void DsMap_DestroyRef(DsMapRef ref, const DsMarkedChildren& children)
{
    DsMutexGuard lock;
    // The previous set is put back afterwards, so a call made inside another one does not end the
    // outer call's protection.
    const DsMarkedChildren* outer = g_knownChildren;
    g_knownChildren = &children;
    DsMap_DestroyRef(ref);
    g_knownChildren = outer;
}

void DsMap_Clear(int32_t index)
{
    DsMutexGuard lock;
    if (CDS_Map* map = Ds_Checked(g_DsMaps, index))
        map->Clear();
}

// A real holds every int32 exactly, but int64 only up to 2^53 without gaps, so DsMap_AddInt64
// stores a KIND_INT64 value instead.
void DsMap_AddInt(int32_t index, const char* key, int32_t value) { AddToMap(index, Text(key), Number(value)); }
void DsMap_AddReal(int32_t index, const char* key, double value) { AddToMap(index, Text(key), Number(value)); }
void DsMap_AddInt64(int32_t index, const char* key, int64_t value) { AddToMap(index, Text(key), Int64(value)); }
void DsMap_AddString(int32_t index, const char* key, const char* value) { AddToMap(index, Text(key), Text(value)); }

bool DsMap_AddMarked(int32_t index, const RValue* key, const RValue* value, bool isMap)
{
    DsMutexGuard lock;
    CDS_Map* map = Ds_Checked(g_DsMaps, index);
    if (!map)
        return false;
    // Compares the whole kind, mark bits included, so a value that is already marked is refused.
    // MarkedSerial converts the number in the same way, so the id checked here is the one followed
    // later.
    if (value->kind != KIND_NUMBER ||
        !(isMap ? g_DsMaps.Get(Real_ToInt32Trunc(value->val)) != nullptr
                : g_DsLists.Get(Real_ToInt32Trunc(value->val)) != nullptr)) {
        RuntimeError_Report(isMap ? kDsInvalidMap : kDsInvalidList, false);
        return false;
    }
    RValue marked = *value;
    marked.kind = isMap ? DS_MARK_MAP : DS_MARK_LIST;
    // When the key is present nothing is stored, so the named structure is not tied to this map
    // and stays with the caller.
    return map->Add(key, &marked);
}

// The list must exist before this call, since DsMap_AddMarked looks it up and reports an id that
// names none.
void DsMap_AddList(int32_t index, const char* key, int32_t listIndex)
{
    RValue name = Text(key);
    const RValue number = Number(listIndex);
    DsMap_AddMarked(index, &name, &number, false);
    RValue_Free(&name);
}

bool DsMap_AddRealLocked(int32_t index, const char* key, double value)
{
    DsMutexGuard lock;
    CDS_Map* map = g_DsMaps.Get(index);
    return map && key && map->AddKeyValue(key, value, nullptr);
}

bool DsMap_AddStringLocked(int32_t index, const char* key, const char* value)
{
    DsMutexGuard lock;
    CDS_Map* map = g_DsMaps.Get(index);
    // AddKeyValue takes a null text to mean that the number is the value, so a null string is
    // stored as an empty one.
    return map && key && map->AddKeyValue(key, 0, value ? value : "");
}

bool DsMap_AddDirect(int32_t index, const RValue* key, const RValue* value)
{
    DsMutexGuard lock;
    CDS_Map* map = g_DsMaps.Get(index);
    if (!map) {
        RuntimeError("Data structure with index %d, does not exist", index);
        return false;
    }
    return map->Add(key, value);
}

int32_t DsList_Create()
{
    int32_t id = DsList_NewIndex();
    g_DsLists.slots[id] = new CDS_List();
    return id;
}

void DsList_Clear(int32_t index)
{
    if (CDS_List* list = Ds_Checked(g_DsLists, index))
        list->Clear();
}

void DsList_AddInt64(int32_t index, int64_t value) { AddToList(index, Int64(value)); }

void DsList_AddMap(int32_t listIndex, int32_t mapIndex)
{
    // The id is appended as a plain number and the new last entry is then marked in place. If the
    // list is missing, AddToList has reported it and the second lookup quietly skips the marking.
    // mapIndex is not checked, so pass the id of a live map.
    AddToList(listIndex, Number(mapIndex));
    if (CDS_List* list = g_DsLists.Get(listIndex))
        if (RValue* entry = list->Get(list->Size() - 1))
            entry->kind = (entry->kind & KIND_MASK) | DS_MARK_MAP;
}

int32_t DsQueue_Create()
{
    int32_t id = g_DsQueues.NewIndex();
    g_DsQueues.slots[id] = new CDS_Queue();
    return id;
}

void DsQueue_EnqueueValues(int32_t index, int32_t count, ...)
{
    if (index < 0)
        return;
    va_list entries;
    va_start(entries, count);
    for (int32_t i = 0; i < count; ++i) {
        // Both arguments are read for each entry, even if only one is used. A text is stored by
        // address, so it must stay valid for as long as the queued value may be read.
        double number = va_arg(entries, double);
        const char* text = va_arg(entries, const char*);
        RValue value;
        if (text) {
            value.v64 = 0;
            value.ptr = const_cast<char*>(text);
            value.flags = 0;
            value.kind = KIND_PTR;
        } else {
            RValue_SetReal(&value, number);
        }
        // Looked up anew for each entry, so three entries for a missing queue give three reports.
        if (CDS_Queue* queue = Ds_Checked(g_DsQueues, index))
            queue->Enqueue(&value);
    }
    va_end(entries);
}

void DsQueue_Dequeue(int32_t index, RValue* result)
{
    if (index < 0)
        return;
    if (CDS_Queue* queue = Ds_Checked(g_DsQueues, index)) {
        // Comes after the lookup, so an index that names no queue leaves result as it was; an
        // empty queue leaves it released.
        RValue_Release(result);
        if (const RValue* stored = queue->Dequeue())
            RValue_Copy(result, stored);
    }
}

int32_t DsQueue_Size(int32_t index)
{
    if (index < 0)
        return 0;
    CDS_Queue* queue = Ds_Checked(g_DsQueues, index);
    // 0 can mean an empty queue, a negative index or a missing queue; only the missing queue is
    // reported.
    return queue ? static_cast<int32_t>(std::lround(double(queue->Size()))) : 0;
}

void DsQueue_Clear(int32_t index)
{
    if (index < 0)
        return;
    if (CDS_Queue* queue = Ds_Checked(g_DsQueues, index))
        queue->Clear();
}

void Ds_FreeAll()
{
    DsMutexGuard lock;
    // Destroying a map also takes the lists and maps its marked entries name, so this loop and the
    // next meet slots emptied along the way; both destroy calls pass over those silently.
    for (int32_t i = 0; i < g_DsMaps.count; ++i)
        DsMap_Destroy(i);
    for (int32_t i = 0; i < g_DsLists.count; ++i)
        DsList_Destroy(i);
    for (int32_t i = 0; i < g_DsStacks.count; ++i)
        if (g_DsStacks.slots[i])
            g_DsStacks.Destroy(i);
    for (int32_t i = 0; i < g_DsQueues.count; ++i)
        if (g_DsQueues.slots[i])
            g_DsQueues.Destroy(i);
    for (int32_t i = 0; i < g_DsPriorities.count; ++i)
        if (g_DsPriorities.slots[i])
            g_DsPriorities.Destroy(i);
    for (int32_t i = 0; i < g_DsGrids.count; ++i)
        if (g_DsGrids.slots[i]) {
            g_DsGrids.slots[i]->SetSize(0, 0);
            g_DsGrids.Destroy(i);
        }
    // -1 lies outside every table, so it cannot come to name a map made later in a reused id.
    g_BuiltinGlobals.asyncLoad = -1;
}

namespace {
template <typename T>
void MarkTable(const DsTable<T>& table, uint32_t* bitmap, int bitCount)
{
    for (int32_t i = 0; i < table.count; ++i)
        if (const T* structure = table.slots[i])
            structure->Mark(bitmap, bitCount);
}
} // namespace

// Names each table by hand, as Ds_FreeAll does; a new kind of structure has to be added to both.
void Ds_MarkAll(uint32_t* bitmap, int bitCount)
{
    MarkTable(g_DsStacks, bitmap, bitCount);
    MarkTable(g_DsQueues, bitmap, bitCount);
    MarkTable(g_DsLists, bitmap, bitCount);
    MarkTable(g_DsPriorities, bitmap, bitCount);
    MarkTable(g_DsGrids, bitmap, bitCount);
    MarkTable(g_DsMaps, bitmap, bitCount);
}
