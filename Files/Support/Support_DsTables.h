#pragma once
// The data structures' id tables (stacks, queues, lists, maps, priority queues,
// grids) and the entry points engine parts use to make and fill maps, lists and
// queues; the "DS.." built-ins (Files/Function/Function_Data_Structures.h) work
// on the same tables.
//
// Each kind has its own id table: an id is a slot index; a destroyed
// structure empties its slot and the next creation of that kind takes the
// lowest empty slot. The map table and every map are guarded by DsMutex
// (Support_DsMutex.h); the other tables are used on the main thread only. An id
// that names no structure is reported (not fatal) as "Data structure with index
// does not exist." where the entry points say so.
#include <cstdint>
#include <unordered_map>

#include "Files/Support/Support_DsMutex.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

// Kind codes of ds_exists (the ds_type_* constants).
enum DsKind { DS_TYPE_MAP = 1, DS_TYPE_LIST = 2, DS_TYPE_STACK = 3, DS_TYPE_QUEUE = 4, DS_TYPE_GRID = 5, DS_TYPE_PRIORITY = 6 };

// One kind's id table: slots grow by 16 and never shrink; a null slot is free.
template <typename T>
struct DsTable {
    T** slots = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    // The lowest free id, or a new one at the end.
    int32_t NewIndex()
    {
        for (int32_t i = 0; i < count; ++i)
            if (!slots[i])
                return i;
        if (count >= capacity) {
            MemoryManager::SetLength(&slots, sizeof(T*) * static_cast<size_t>(count + 16), __FILE__, __LINE__);
            capacity = count + 16;
        }
        slots[count] = nullptr;
        return count++;
    }
    T* Get(int32_t id) const { return id >= 0 && id < count ? slots[id] : nullptr; }
    // Empties the slot first, then deletes: a structure reached again while it
    // is being destroyed is no longer found.
    void Destroy(int32_t id)
    {
        T* object = slots[id];
        slots[id] = nullptr;
        delete object;
    }
};

extern DsTable<CDS_Stack> g_DsStacks;
extern DsTable<CDS_Queue> g_DsQueues;
extern DsTable<CDS_List> g_DsLists;
extern DsTable<CDS_Map> g_DsMaps;
extern DsTable<CDS_Priority> g_DsPriorities;
extern DsTable<CDS_Grid> g_DsGrids;

// Reports "Data structure with index does not exist." (not fatal).
void Ds_ReportNoIndex();
// The structure of the id in the table, or null after that report.
template <typename T>
T* Ds_Checked(const DsTable<T>& table, int32_t id)
{
    T* object = table.Get(id);
    if (!object)
        Ds_ReportNoIndex();
    return object;
}

// The slot arrays and their counts (ids in use are below the count).
CDS_Stack** DsStack_GetTable(int32_t* count);
CDS_Queue** DsQueue_GetTable(int32_t* count);
CDS_Priority** DsPriority_GetTable(int32_t* count);
CDS_Grid** DsGrid_GetTable(int32_t* count);
CDS_List** DsList_GetTable(int32_t* count);
// Read under DsMutex.
CDS_Map** DsMap_GetTable(int32_t* count, int32_t* capacity);

int32_t DsStack_NewIndex();
// Reserve an id; the caller stores the new structure in its slot.
int32_t DsList_NewIndex();
int32_t DsMap_NewIndex(); // under DsMutex
// A grid of that size in a new id; -1 when the size cannot be made.
int32_t DsGrid_Create(int32_t width, int32_t height);

// --- Result maps and queues for engine code ----------------------------------
// A new map (256 buckets) from count entries, each (const char* key, double
// number, const char* text or null): the value is a new string of text when
// it is not null, else the number. A repeated key keeps its first value. Safe
// on any thread: the map is filled privately and published under DsMutex.
// Returns the map's id.
int32_t DsMap_CreateFromEntries(int32_t count, ...);
// The map of the id, or null (read under DsMutex).
CDS_Map* DsMap_Get(int32_t index);
// Destroys the map or list of the id and the structures its marked entries
// name (the report for an id outside the table; nothing for an empty slot).
void DsMap_Destroy(int32_t index);
void DsList_Destroy(int32_t index);

int32_t DsMap_Create();
void DsMap_Clear(int32_t index);

// A map the engine made and frees (or fills) after script code ran: a script
// may destroy it and make a map of its own, which takes the same id, so the
// holder keeps the map's serial beside its id and acts only on the map it made.
struct DsMapRef {
    int32_t id = -1;
    uint64_t serial = 0; // CDS_Map::Serial(); 0 for none
};
// The map the id names now ({id, 0} when none); under DsMutex.
DsMapRef DsMap_Ref(int32_t index);
// The map when the id still names that map, else null; the caller holds DsMutex.
CDS_Map* DsMap_GetRef(DsMapRef ref);
// Destroys the map when the id still names it (under DsMutex).
void DsMap_DestroyRef(DsMapRef ref);
// The lists and maps that marked entries name, keyed by id * 2 + 1 for a map
// (+ 0 for a list), with their serials when taken.
using DsMarkedChildren = std::unordered_map<int64_t, uint64_t>;
// The structures the map's marked entries name, theirs included (under DsMutex).
DsMarkedChildren DsMap_MarkedChildren(int32_t index);
// DsMap_DestroyRef, where a marked entry naming one of the children is
// followed only while its id still names that structure: a script that
// destroyed the child and made its own in the id keeps it.
void DsMap_DestroyRef(DsMapRef ref, const DsMarkedChildren& children);
void DsMap_AddInt(int32_t index, const char* key, int32_t value);
void DsMap_AddReal(int32_t index, const char* key, double value);
void DsMap_AddInt64(int32_t index, const char* key, int64_t value);
void DsMap_AddString(int32_t index, const char* key, const char* value);
void DsMap_AddList(int32_t index, const char* key, int32_t listIndex);
// ds_map_add_list and ds_map_add_map: the value must be a plain number naming a
// list (a map when isMap); it is added marked as one. False when the id names no
// map (reported), the value names no structure of the kind (reported as
// kDsInvalidList or kDsInvalidMap) or the key is present.
bool DsMap_AddMarked(int32_t index, const RValue* key, const RValue* value, bool isMap);
extern const char kDsInvalidList[];
extern const char kDsInvalidMap[];
// Under DsMutex, without messages: false when the id names no map or the key is present.
bool DsMap_AddRealLocked(int32_t index, const char* key, double value);
bool DsMap_AddStringLocked(int32_t index, const char* key, const char* value);
// Compiled code's ds_map_add: an invalid id raises
// "Data structure with index %d, does not exist".
bool DsMap_AddDirect(int32_t index, const RValue* key, const RValue* value);

int32_t DsList_Create();
void DsList_Clear(int32_t index);
void DsList_AddInt64(int32_t index, int64_t value);
void DsList_AddMap(int32_t listIndex, int32_t mapIndex);

int32_t DsQueue_Create();
// count entries, each (double number, const char* text or null): a text is
// queued as a ptr value holding its address (not copied). Nothing for index < 0.
void DsQueue_EnqueueValues(int32_t index, int32_t count, ...);
void DsQueue_Dequeue(int32_t index, RValue* result);
int32_t DsQueue_Size(int32_t index);
void DsQueue_Clear(int32_t index);

// Destroys every structure (shutdown); counts stay, so ids start at 0 again.
void Ds_FreeAll();
// The collector's pass over every structure of the six tables (the caller holds DsMutex).
void Ds_MarkAll(uint32_t* bitmap, int bitCount);

// Destroys the list or map a marked entry names, unless it is being cleared
// already (a structure holding itself or a cycle of them). Under DsMutex.
void Ds_DestroyMarked(const RValue* entry);
// Marks a structure as being cleared for its lifetime (hold DsMutex).
class DsClearingScope {
public:
    explicit DsClearingScope(const void* structure);
    ~DsClearingScope();
    DsClearingScope(const DsClearingScope&) = delete;
    DsClearingScope& operator=(const DsClearingScope&) = delete;
};
