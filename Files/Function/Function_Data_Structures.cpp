#include "Files/Function/Function_Data_Structures.h"

#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_DsSecure.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

namespace {

const char kSource[] = "Files/Function/Function_Data_Structures.cpp";
const char kNoIndex[] = "Data structure with index does not exist.";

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
            MemoryManager::SetLength(&slots, sizeof(T*) * static_cast<size_t>(count + 16), kSource, __LINE__);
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

DsTable<CDS_Stack> g_stacks;
DsTable<CDS_Queue> g_queues;
DsTable<CDS_List> g_lists;
DsTable<CDS_Map> g_maps;
DsTable<CDS_Priority> g_priorities;
DsTable<CDS_Grid> g_grids;

void ReportNoIndex() { RuntimeError_Report(kNoIndex, false); }

// The structure of the id in the table, or null after the id message.
template <typename T>
T* Checked(const DsTable<T>& table, int32_t id)
{
    T* object = table.Get(id);
    if (!object)
        ReportNoIndex();
    return object;
}

// Copies the stored value into the result; undefined when there is none. The
// list and map forms clear the marks in the copy.
void Hand(RValue& result, const RValue* stored, bool clearMarks)
{
    RValue_Release(&result);
    if (!stored)
        return;
    RValue_Copy(&result, stored);
    if (clearMarks)
        result.kind &= KIND_MASK;
}

void SetTextResult(RValue& result, char* text) { RValue_SetStringOwned(&result, text); }

// The legacy flag of the read built-ins: read only with exactly three arguments.
bool LegacyFlag(int argc, RValue* args) { return argc == 3 && OBGI32(args, 2) > 0; }

void ReadRefused(const char* name)
{
    dbg_csol->Output("%s: the text is not a valid data structure; nothing was read\n", name);
}

// Structures being cleared or destroyed right now (under DsMutex): a marked
// entry naming one of them is not followed again.
std::vector<const void*> g_clearing;

bool BeingCleared(const void* object) { return std::find(g_clearing.begin(), g_clearing.end(), object) != g_clearing.end(); }

template <typename T>
void DestroyFollowed(DsTable<T>& table, int32_t id)
{
    T* object = table.Get(id);
    if (!object || BeingCleared(object))
        return;
    DsClearingScope scope(object);
    table.Destroy(id);
}

} // namespace

DsClearingScope::DsClearingScope(const void* structure) { g_clearing.push_back(structure); }
DsClearingScope::~DsClearingScope() { g_clearing.pop_back(); }

void Ds_DestroyMarked(const RValue* entry)
{
    if ((entry->kind & 0xFFFFu) != 0 || (entry->kind & (DS_MARK_LIST | DS_MARK_MAP)) == 0)
        return;
    DsMutexGuard lock;
    int32_t id = Real_ToInt32Trunc(entry->val);
    if (entry->kind & DS_MARK_MAP)
        DestroyFollowed(g_maps, id);
    else
        DestroyFollowed(g_lists, id);
}

// --- Tables --------------------------------------------------------------------------

CDS_Stack** DsStack_GetTable(int32_t* count)
{
    *count = g_stacks.count;
    return g_stacks.slots;
}
CDS_Queue** DsQueue_GetTable(int32_t* count)
{
    *count = g_queues.count;
    return g_queues.slots;
}
CDS_Priority** DsPriority_GetTable(int32_t* count)
{
    *count = g_priorities.count;
    return g_priorities.slots;
}
CDS_Grid** DsGrid_GetTable(int32_t* count)
{
    *count = g_grids.count;
    return g_grids.slots;
}
CDS_List** DsList_GetTable(int32_t* count)
{
    *count = g_lists.count;
    return g_lists.slots;
}
CDS_Map** DsMap_GetTable(int32_t* count, int32_t* capacity)
{
    DsMutexGuard lock;
    *count = g_maps.count;
    *capacity = g_maps.capacity;
    return g_maps.slots;
}

int32_t DsStack_NewIndex()
{
    int32_t id = g_stacks.NewIndex();
    g_stacks.slots[id] = new CDS_Stack();
    return id;
}

int32_t DsList_NewIndex() { return g_lists.NewIndex(); }

int32_t DsMap_NewIndex()
{
    DsMutexGuard lock;
    return g_maps.NewIndex();
}

int32_t DsGrid_Create(int32_t width, int32_t height)
{
    auto* grid = new CDS_Grid(width, height);
    if (grid->Width() != width || grid->Height() != height) {
        // A size no grid can have: no id is taken.
        delete grid;
        return -1;
    }
    int32_t id = g_grids.NewIndex();
    g_grids.slots[id] = grid;
    return id;
}

namespace {

#define HANDLER(name) void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, RValue* args)

HANDLER(F_DsSetPrecision) { DsPrecision_Set(OBGR(args, 0)); }

HANDLER(F_DsExists)
{
    DsMutexGuard lock;
    RValue_SetReal(&result, 1.0);
    int32_t id = OBGI32(args, 0);
    int32_t kind = OBGI32(args, 1);
    bool present = false;
    switch (kind) {
    case DS_TYPE_MAP: present = g_maps.Get(id) != nullptr; break;
    case DS_TYPE_LIST: present = g_lists.Get(id) != nullptr; break;
    case DS_TYPE_STACK: present = g_stacks.Get(id) != nullptr; break;
    case DS_TYPE_QUEUE: present = g_queues.Get(id) != nullptr; break;
    case DS_TYPE_GRID: present = g_grids.Get(id) != nullptr; break;
    case DS_TYPE_PRIORITY: present = g_priorities.Get(id) != nullptr; break;
    default: break;
    }
    RValue_SetReal(&result, present ? 1.0 : 0.0);
}

// --- Built-ins shared by several kinds ----------------------------------------------

template <typename T, DsTable<T>* Table>
HANDLER(F_Clear)
{
    if (T* s = Checked(*Table, OBGI32(args, 0)))
        s->Clear();
}

template <typename T, DsTable<T>* Table>
HANDLER(F_Copy)
{
    T* dest = Table->Get(OBGI32(args, 0));
    T* source = Table->Get(OBGI32(args, 1));
    if (!dest || !source) {
        ReportNoIndex();
        return;
    }
    dest->Copy(source);
}

template <typename T, DsTable<T>* Table>
HANDLER(F_Size)
{
    if (T* s = Checked(*Table, OBGI32(args, 0)))
        RValue_SetReal(&result, s->Size());
}

template <typename T, DsTable<T>* Table>
HANDLER(F_Empty)
{
    if (T* s = Checked(*Table, OBGI32(args, 0)))
        RValue_SetReal(&result, s->Empty() ? 1.0 : 0.0);
}

template <typename T, DsTable<T>* Table>
HANDLER(F_Write)
{
    if (T* s = Checked(*Table, OBGI32(args, 0)))
        SetTextResult(result, s->WriteText());
}

template <typename T, DsTable<T>* Table, const char* const* Name>
HANDLER(F_Read)
{
    ArgText text(args, 1);
    bool legacy = LegacyFlag(argc, args);
    T* s = Checked(*Table, OBGI32(args, 0));
    if (s && text.get() && !s->ReadText(text.get(), legacy))
        ReadRefused(*Name);
}

constexpr const char* kStackRead = "ds_stack_read";
constexpr const char* kQueueRead = "ds_queue_read";
constexpr const char* kListRead = "ds_list_read";
constexpr const char* kGridRead = "ds_grid_read";

// --- Stack ------------------------------------------------------------------------

HANDLER(F_DsStackCreate) { RValue_SetReal(&result, DsStack_NewIndex()); }

HANDLER(F_DsStackPush)
{
    CDS_Stack* s = g_stacks.Get(OBGI32(args, 0));
    if (argc < 2 || !s) {
        ReportNoIndex();
        return;
    }
    for (int i = 1; i < argc; ++i)
        s->Push(&args[i]);
}

HANDLER(F_DsStackPop)
{
    if (CDS_Stack* s = Checked(g_stacks, OBGI32(args, 0)))
        Hand(result, s->Pop(), false);
}

HANDLER(F_DsStackTop)
{
    if (CDS_Stack* s = Checked(g_stacks, OBGI32(args, 0)))
        Hand(result, s->Top(), false);
}

// --- Queue ------------------------------------------------------------------------

HANDLER(F_DsQueueCreate)
{
    int32_t id = g_queues.NewIndex();
    g_queues.slots[id] = new CDS_Queue();
    RValue_SetReal(&result, id);
}

HANDLER(F_DsQueueEnqueue)
{
    CDS_Queue* q = Checked(g_queues, OBGI32(args, 0));
    for (int i = 1; q && i < argc; ++i)
        q->Enqueue(&args[i]);
}

HANDLER(F_DsQueueDequeue)
{
    if (CDS_Queue* q = Checked(g_queues, OBGI32(args, 0)))
        Hand(result, q->Dequeue(), false);
}

HANDLER(F_DsQueueHead)
{
    if (CDS_Queue* q = Checked(g_queues, OBGI32(args, 0)))
        Hand(result, q->Head(), false);
}

HANDLER(F_DsQueueTail)
{
    if (CDS_Queue* q = Checked(g_queues, OBGI32(args, 0)))
        Hand(result, q->Tail(), false);
}

// --- List -------------------------------------------------------------------------

HANDLER(F_DsListCreate)
{
    int32_t id = DsList_NewIndex();
    g_lists.slots[id] = new CDS_List();
    RValue_SetReal(&result, id);
}

HANDLER(F_DsListDestroy)
{
    int32_t id = OBGI32(args, 0);
    if (id < 0 || id >= g_lists.count) {
        ReportNoIndex();
        return;
    }
    DestroyFollowed(g_lists, id); // an emptied slot: nothing, silently
}

HANDLER(F_DsListAdd)
{
    CDS_List* l = g_lists.Get(OBGI32(args, 0));
    if (argc < 2 || !l) {
        ReportNoIndex();
        return;
    }
    for (int i = 1; i < argc; ++i)
        l->Add(&args[i]);
}

HANDLER(F_DsListInsert)
{
    if (CDS_List* l = Checked(g_lists, OBGI32(args, 0)))
        l->Insert(OBGI32(args, 1), &args[2]);
}

HANDLER(F_DsListReplace)
{
    if (CDS_List* l = Checked(g_lists, OBGI32(args, 0)))
        l->Replace(OBGI32(args, 1), &args[2]);
}

HANDLER(F_DsListDelete)
{
    if (CDS_List* l = Checked(g_lists, OBGI32(args, 0)))
        l->Delete(OBGI32(args, 1));
}

HANDLER(F_DsListFindIndex)
{
    if (CDS_List* l = Checked(g_lists, OBGI32(args, 0)))
        RValue_SetReal(&result, l->FindIndex(&args[1]));
}

HANDLER(F_DsListFindValue)
{
    if (CDS_List* l = Checked(g_lists, OBGI32(args, 0)))
        Hand(result, l->Get(OBGI32(args, 1)), true);
}

template <uint32_t Mark>
HANDLER(F_DsListMark)
{
    CDS_List* l = Checked(g_lists, OBGI32(args, 0));
    if (!l)
        return;
    RValue* entry = l->Get(OBGI32(args, 1));
    if (entry)
        entry->kind = (entry->kind & KIND_MASK) | Mark;
    Hand(result, entry, true);
}

HANDLER(F_DsListSort)
{
    if (CDS_List* l = Checked(g_lists, OBGI32(args, 0)))
        l->Sort(OBGB(args, 1) ? 1 : 0);
}

HANDLER(F_DsListShuffle)
{
    if (CDS_List* l = Checked(g_lists, OBGI32(args, 0)))
        l->Shuffle();
}

HANDLER(F_DsListSet)
{
    if (CDS_List* l = Checked(g_lists, OBGI32(args, 0)))
        l->Set(OBGI32(args, 1), &args[2], nullptr);
}

HANDLER(F_DsListSetPost)
{
    CDS_List* l = Checked(g_lists, OBGI32(args, 0));
    if (!l)
        return;
    int32_t index = OBGI32(args, 1);
    if (index < 0)
        return;
    RValue previous;
    RValue_SetUndefined(&previous);
    l->Set(index, &args[2], &previous);
    RValue_Release(&result);
    result = previous;
}

HANDLER(F_DsListSetPre)
{
    if (CDS_List* l = Checked(g_lists, OBGI32(args, 0))) {
        l->Set(OBGI32(args, 1), &args[2], nullptr);
        Hand(result, &args[2], false);
    }
}

// --- Map (every built-in holds DsMutex from its first step to its last) ---------------

HANDLER(F_DsMapCreate)
{
    DsMutexGuard lock;
    int32_t buckets = argc >= 1 ? OBGI32(args, 0) : 256;
    int32_t id = DsMap_NewIndex();
    g_maps.slots[id] = new CDS_Map(buckets);
    RValue_SetReal(&result, id);
}

HANDLER(F_DsMapDestroy)
{
    DsMutexGuard lock;
    int32_t id = OBGI32(args, 0);
    if (id < 0 || id >= g_maps.count) {
        ReportNoIndex();
        return;
    }
    DestroyFollowed(g_maps, id);
}

template <typename Body>
void WithMap(RValue* args, Body body)
{
    DsMutexGuard lock;
    if (CDS_Map* m = Checked(g_maps, OBGI32(args, 0)))
        body(m);
}

HANDLER(F_DsMapClear) { WithMap(args, [](CDS_Map* m) { m->Clear(); }); }

HANDLER(F_DsMapCopy)
{
    DsMutexGuard lock;
    F_Copy<CDS_Map, &g_maps>(result, nullptr, nullptr, argc, args);
}
HANDLER(F_DsMapSize)
{
    DsMutexGuard lock;
    F_Size<CDS_Map, &g_maps>(result, nullptr, nullptr, argc, args);
}
HANDLER(F_DsMapEmpty)
{
    DsMutexGuard lock;
    F_Empty<CDS_Map, &g_maps>(result, nullptr, nullptr, argc, args);
}

HANDLER(F_DsMapAdd)
{
    DsMutexGuard lock;
    RValue_SetReal(&result, 0.0);
    WithMap(args, [&](CDS_Map* m) { RValue_SetReal(&result, m->Add(&args[1], &args[2]) ? 1.0 : 0.0); });
}

HANDLER(F_DsMapSet)
{
    WithMap(args, [&](CDS_Map* m) { m->Set(&args[1], &args[2], nullptr); });
}

HANDLER(F_DsMapSetPre)
{
    DsMutexGuard lock;
    Hand(result, &args[2], false);
    WithMap(args, [&](CDS_Map* m) { m->Set(&args[1], &args[2], nullptr); });
}

HANDLER(F_DsMapSetPost)
{
    WithMap(args, [&](CDS_Map* m) {
        RValue previous;
        RValue_SetUndefined(&previous);
        m->Set(&args[1], &args[2], &previous);
        RValue_Release(&result);
        result = previous;
    });
}

// ds_map_add_list / ds_map_add_map: the value must be a plain number naming a structure of the kind.
template <typename T, DsTable<T>* Table, uint32_t Mark, const char* const* Message>
HANDLER(F_DsMapAddMarked)
{
    DsMutexGuard lock;
    RValue_SetReal(&result, 0.0);
    CDS_Map* m = Checked(g_maps, OBGI32(args, 0));
    if (!m)
        return;
    if (args[2].kind != KIND_NUMBER || !Table->Get(Real_ToInt32Trunc(args[2].val))) {
        RuntimeError_Report(*Message, false);
        return;
    }
    RValue marked = args[2];
    marked.kind = Mark;
    RValue_SetReal(&result, m->Add(&args[1], &marked) ? 1.0 : 0.0);
}

HANDLER(F_DsMapReplace)
{
    DsMutexGuard lock;
    RValue_SetReal(&result, 0.0);
    WithMap(args, [&](CDS_Map* m) { RValue_SetReal(&result, m->Replace(&args[1], &args[2]) ? 1.0 : 0.0); });
}

template <typename T, DsTable<T>* Table, uint32_t Mark, const char* const* Message, bool IsMap>
HANDLER(F_DsMapReplaceMarked)
{
    DsMutexGuard lock;
    RValue_SetReal(&result, 0.0);
    int32_t mapId = OBGI32(args, 0);
    CDS_Map* m = Checked(g_maps, mapId);
    if (!m)
        return;
    int32_t id = OBGI32(args, 2);
    if (IsMap && id == mapId) {
        RuntimeError_Report("Unable to use same map for replace", false);
        return;
    }
    if (!Table->Get(id)) {
        RuntimeError_Report(*Message, false);
        return;
    }
    RValue marked = args[2];
    marked.kind = (marked.kind & 0x0FFFFFFFu) | Mark;
    RValue_SetReal(&result, m->Replace(&args[1], &marked) ? 1.0 : 0.0);
}

constexpr const char* kInvalidList = "Invalid list index for value";
constexpr const char* kInvalidMap = "Invalid map index for value";

HANDLER(F_DsMapDelete)
{
    WithMap(args, [&](CDS_Map* m) { m->Delete(&args[1]); });
}

HANDLER(F_DsMapExists)
{
    WithMap(args, [&](CDS_Map* m) { RValue_SetReal(&result, m->Exists(&args[1]) ? 1.0 : 0.0); });
}

HANDLER(F_DsMapFindValue)
{
    WithMap(args, [&](CDS_Map* m) {
        DsMapPair* pair = m->Find(&args[1]);
        Hand(result, pair ? &pair->value : nullptr, true);
    });
}

template <DsMapPair* (CDS_Map::*Step)(const RValue*)>
HANDLER(F_DsMapFindNeighbour)
{
    WithMap(args, [&](CDS_Map* m) {
        DsMapPair* pair = (m->*Step)(&args[1]);
        Hand(result, pair ? &pair->key : nullptr, true);
    });
}

template <DsMapPair* (CDS_Map::*End)()>
HANDLER(F_DsMapFindEnd)
{
    WithMap(args, [&](CDS_Map* m) {
        DsMapPair* pair = (m->*End)();
        Hand(result, pair ? &pair->key : nullptr, true);
    });
}

HANDLER(F_DsMapWrite)
{
    WithMap(args, [&](CDS_Map* m) { SetTextResult(result, m->WriteText()); });
}

HANDLER(F_DsMapRead)
{
    DsMutexGuard lock;
    ArgText text(args, 1);
    bool legacy = LegacyFlag(argc, args);
    CDS_Map* m = Checked(g_maps, OBGI32(args, 0));
    if (m && !m->ReadText(text.get(), legacy))
        ReadRefused("ds_map_read");
}

// --- Priority queue -----------------------------------------------------------------

HANDLER(F_DsPriorityCreate)
{
    int32_t id = g_priorities.NewIndex();
    g_priorities.slots[id] = new CDS_Priority();
    RValue_SetReal(&result, id);
}

HANDLER(F_DsPriorityAdd)
{
    if (CDS_Priority* p = Checked(g_priorities, OBGI32(args, 0)))
        p->Add(&args[1], &args[2]);
}

HANDLER(F_DsPriorityChangePriority)
{
    if (CDS_Priority* p = Checked(g_priorities, OBGI32(args, 0)))
        p->ChangePriority(&args[1], &args[2]);
}

HANDLER(F_DsPriorityFindPriority)
{
    if (CDS_Priority* p = Checked(g_priorities, OBGI32(args, 0)))
        Hand(result, p->FindPriority(&args[1]), false);
}

HANDLER(F_DsPriorityDeleteValue)
{
    if (CDS_Priority* p = Checked(g_priorities, OBGI32(args, 0)))
        p->DeleteValue(&args[1]);
}

template <bool Maximum>
HANDLER(F_DsPriorityDelete)
{
    if (CDS_Priority* p = Checked(g_priorities, OBGI32(args, 0))) {
        if (Maximum)
            p->DeleteMax(&result);
        else
            p->DeleteMin(&result);
    }
}

template <bool Maximum>
HANDLER(F_DsPriorityFind)
{
    if (CDS_Priority* p = Checked(g_priorities, OBGI32(args, 0)))
        Hand(result, Maximum ? p->FindMax() : p->FindMin(), false);
}

HANDLER(F_DsPriorityRead)
{
    ArgText text(args, 1);
    bool legacy = argc == 3 && OBGB(args, 2);
    CDS_Priority* p = Checked(g_priorities, OBGI32(args, 0));
    if (p && text.get() && !p->ReadText(text.get(), legacy))
        ReadRefused("ds_priority_read");
}

// --- Grid -------------------------------------------------------------------------------

// A grid side as a script gives it, toward zero: -1 for a number below 0 or
// not a number, 2^31 (more than any grid has) for one past 32 bits. The create
// and resize built-ins read their sizes through it alone.
int64_t GridSide(RValue* args, int index)
{
    constexpr double kPast = 2147483648.0;
    const RValue* a = &args[index];
    const uint32_t kind = RValue_Kind(a);
    const double side = kind == KIND_NUMBER || kind == KIND_BOOL ? a->val : OBGR(args, index);
    return !(side >= 0) ? -1 : side >= kPast ? int64_t(kPast) : int64_t(side);
}

bool FitsInt32(int64_t side) { return side >= 0 && side <= INT32_MAX; }

HANDLER(F_DsGridCreate)
{
    const int64_t width = GridSide(args, 0), height = GridSide(args, 1);
    const int32_t id = FitsInt32(width) && FitsInt32(height) ? DsGrid_Create(int32_t(width), int32_t(height)) : -1;
    if (id < 0)
        RuntimeError_Report("Error: Can not create a grid of that size\n", true);
    RValue_SetReal(&result, id);
}

HANDLER(F_DsGridResize)
{
    CDS_Grid* g = Checked(g_grids, OBGI32(args, 0));
    if (!g)
        return;
    const int64_t width = GridSide(args, 1), height = GridSide(args, 2);
    if (width <= 0 || height <= 0) {
        RuntimeError_Report("Error: Can not resize a grid with a dimension of <=0\n", true);
        return;
    }
    if (!FitsInt32(width) || !FitsInt32(height) || !g->Resize(int32_t(width), int32_t(height)))
        RuntimeError_Report("Error: Can not resize a grid to that many cells\n", true);
}

template <bool Height>
HANDLER(F_DsGridDimension)
{
    RValue_SetReal(&result, 0.0);
    if (CDS_Grid* g = Checked(g_grids, OBGI32(args, 0)))
        RValue_SetReal(&result, Height ? g->Height() : g->Width());
}

HANDLER(F_DsGridClear)
{
    if (CDS_Grid* g = Checked(g_grids, OBGI32(args, 0)))
        g->Clear(&args[1]);
}

// The cell of a checked accessor, or null after its message.
RValue* CheckedCell(RValue* args)
{
    int32_t id = OBGI32(args, 0), x = OBGI32(args, 1), y = OBGI32(args, 2);
    CDS_Grid* g = Checked(g_grids, id);
    if (!g)
        return nullptr;
    if (x < 0 || x >= g->Width() || y < 0 || y >= g->Height()) {
        dbg_csol->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", id, x, y, g->Width(),
                         g->Height());
        return nullptr;
    }
    return g->Cell(x, y);
}

// The cell of an unchecked accessor: an id or cell that names nothing gives null, silently.
RValue* UncheckedCell(RValue* args)
{
    CDS_Grid* g = g_grids.Get(OBGI32(args, 0));
    int32_t x = OBGI32(args, 1), y = OBGI32(args, 2);
    return g && x >= 0 && x < g->Width() && y >= 0 && y < g->Height() ? g->Cell(x, y) : nullptr;
}

enum class SetForm { Plain, Pre, Post };

template <RValue* (*Locate)(RValue*), SetForm Form>
HANDLER(F_DsGridSetCell)
{
    RValue* cell = Locate(args);
    if (!cell)
        return;
    if (Form == SetForm::Post)
        Hand(result, cell, false);
    RValue tmp;
    RValue_Copy(&tmp, &args[3]);
    RValue_Free(cell);
    *cell = tmp;
    if (Form == SetForm::Pre)
        Hand(result, &args[3], false);
}

template <RValue* (*Locate)(RValue*)>
HANDLER(F_DsGridGetCell)
{
    RValue* cell = Locate(args);
    Hand(result, cell, false);
}

template <int Op>
HANDLER(F_DsGridOpCell)
{
    int32_t id = OBGI32(args, 0);
    if (CDS_Grid* g = Checked(g_grids, id))
        g->OpCell(id, Op, OBGI32(args, 1), OBGI32(args, 2), &args[3]);
}

template <int Op>
HANDLER(F_DsGridOpRegion)
{
    if (CDS_Grid* g = Checked(g_grids, OBGI32(args, 0)))
        g->OpRegion(Op, OBGI32(args, 1), OBGI32(args, 2), OBGI32(args, 3), OBGI32(args, 4), &args[5]);
}

template <int Op>
HANDLER(F_DsGridOpDisk)
{
    if (CDS_Grid* g = Checked(g_grids, OBGI32(args, 0)))
        g->OpDisk(Op, OBGR(args, 1), OBGR(args, 2), OBGR(args, 3), &args[4]);
}

template <int Op>
HANDLER(F_DsGridOpGridRegion)
{
    CDS_Grid* g = g_grids.Get(OBGI32(args, 0));
    CDS_Grid* source = g_grids.Get(OBGI32(args, 1));
    if (!g || !source) {
        ReportNoIndex();
        return;
    }
    g->OpGridRegion(Op, source, OBGI32(args, 2), OBGI32(args, 3), OBGI32(args, 4), OBGI32(args, 5), OBGI32(args, 6),
                    OBGI32(args, 7));
}

template <void (CDS_Grid::*Query)(RValue*, int32_t, int32_t, int32_t, int32_t)>
HANDLER(F_DsGridRegionQuery)
{
    if (CDS_Grid* g = Checked(g_grids, OBGI32(args, 0)))
        (g->*Query)(&result, OBGI32(args, 1), OBGI32(args, 2), OBGI32(args, 3), OBGI32(args, 4));
}

template <void (CDS_Grid::*Query)(RValue*, double, double, double)>
HANDLER(F_DsGridDiskQuery)
{
    if (CDS_Grid* g = Checked(g_grids, OBGI32(args, 0)))
        (g->*Query)(&result, OBGR(args, 1), OBGR(args, 2), OBGR(args, 3));
}

template <int What>
HANDLER(F_DsGridValue)
{
    if (CDS_Grid* g = Checked(g_grids, OBGI32(args, 0)))
        g->ValueFind(&result, What, OBGI32(args, 1), OBGI32(args, 2), OBGI32(args, 3), OBGI32(args, 4), &args[5]);
}

template <int What>
HANDLER(F_DsGridValueDisk)
{
    if (CDS_Grid* g = Checked(g_grids, OBGI32(args, 0)))
        g->ValueDiskFind(&result, What, OBGR(args, 1), OBGR(args, 2), OBGR(args, 3), &args[4]);
}

HANDLER(F_DsGridShuffle)
{
    if (CDS_Grid* g = Checked(g_grids, OBGI32(args, 0)))
        g->Shuffle();
}

HANDLER(F_DsGridSort)
{
    if (CDS_Grid* g = Checked(g_grids, OBGI32(args, 0)))
        g->Sort(OBGI32(args, 1), OBGB(args, 2) ? 1 : -1);
}

template <typename T, DsTable<T>* Table>
HANDLER(F_DestroyChecked)
{
    // Stacks, queues, priority queues and grids: an emptied slot reports too.
    int32_t id = OBGI32(args, 0);
    if (Checked(*Table, id))
        Table->Destroy(id);
}

#undef HANDLER

} // namespace

// --- Engine entry points ------------------------------------------------------------------

int32_t DsMap_CreateFromEntries(int32_t count, ...)
{
    auto* map = new CDS_Map();
    va_list entries;
    va_start(entries, count);
    for (int32_t i = 0; i < count; ++i) {
        const char* key = va_arg(entries, const char*);
        double number = va_arg(entries, double);
        const char* text = va_arg(entries, const char*);
        map->AddKeyValue(key, number, text);
    }
    va_end(entries);
    DsMutexGuard lock;
    int32_t id = g_maps.NewIndex();
    g_maps.slots[id] = map;
    return id;
}

CDS_Map* DsMap_Get(int32_t index)
{
    DsMutexGuard lock;
    return index >= 0 && index < g_maps.capacity && index < g_maps.count ? g_maps.slots[index] : nullptr;
}

namespace {
// Runs a built-in handler with plain arguments and no instances.
RValue RunBuiltin(BuiltinHandler handler, std::vector<RValue> args)
{
    RValue result;
    RValue_SetUndefined(&result);
    handler(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    for (RValue& a : args)
        RValue_Free(&a);
    return result;
}
RValue Number(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}
RValue Text(const char* text)
{
    RValue v;
    RValue_SetUndefined(&v);
    RValue_SetString(&v, text);
    return v;
}
int32_t RoundedId(RValue r)
{
    int32_t id = r.kind == KIND_NUMBER ? static_cast<int32_t>(std::lround(r.val)) : -1;
    RValue_Free(&r);
    return id;
}
void Discard(RValue r) { RValue_Free(&r); }
} // namespace

void DsMap_Destroy(int32_t index) { Discard(RunBuiltin(F_DsMapDestroy, {Number(index)})); }
int32_t DsMap_Create() { return RoundedId(RunBuiltin(F_DsMapCreate, {})); }
void DsMap_Clear(int32_t index) { Discard(RunBuiltin(F_DsMapClear, {Number(index)})); }
void DsMap_AddInt(int32_t index, const char* key, int32_t value)
{
    Discard(RunBuiltin(F_DsMapAdd, {Number(index), Text(key), Number(value)}));
}
void DsMap_AddReal(int32_t index, const char* key, double value)
{
    Discard(RunBuiltin(F_DsMapAdd, {Number(index), Text(key), Number(value)}));
}
void DsMap_AddInt64(int32_t index, const char* key, int64_t value)
{
    RValue v;
    v.v64 = value;
    v.flags = 0;
    v.kind = KIND_INT64;
    Discard(RunBuiltin(F_DsMapAdd, {Number(index), Text(key), v}));
}
void DsMap_AddString(int32_t index, const char* key, const char* value)
{
    Discard(RunBuiltin(F_DsMapAdd, {Number(index), Text(key), Text(value)}));
}
void DsMap_AddList(int32_t index, const char* key, int32_t listIndex)
{
    Discard(RunBuiltin(F_DsMapAddMarked<CDS_List, &g_lists, DS_MARK_LIST, &kInvalidList>,
                       {Number(index), Text(key), Number(listIndex)}));
}

bool DsMap_AddRealLocked(int32_t index, const char* key, double value)
{
    DsMutexGuard lock;
    CDS_Map* map = g_maps.Get(index);
    return map && key && map->AddKeyValue(key, value, nullptr);
}

bool DsMap_AddStringLocked(int32_t index, const char* key, const char* value)
{
    DsMutexGuard lock;
    CDS_Map* map = g_maps.Get(index);
    return map && key && map->AddKeyValue(key, 0, value ? value : "");
}

bool DsMap_AddDirect(int32_t index, const RValue* key, const RValue* value)
{
    DsMutexGuard lock;
    CDS_Map* map = g_maps.Get(index);
    if (!map) {
        RuntimeError("Data structure with index %d, does not exist", index);
        return false;
    }
    return map->Add(key, value);
}

int32_t DsList_Create() { return RoundedId(RunBuiltin(F_DsListCreate, {})); }
void DsList_Clear(int32_t index) { Discard(RunBuiltin(F_Clear<CDS_List, &g_lists>, {Number(index)})); }
void DsList_AddInt64(int32_t index, int64_t value)
{
    RValue v;
    v.v64 = value;
    v.flags = 0;
    v.kind = KIND_INT64;
    Discard(RunBuiltin(F_DsListAdd, {Number(index), v}));
}
void DsList_AddMap(int32_t listIndex, int32_t mapIndex)
{
    Discard(RunBuiltin(F_DsListAdd, {Number(listIndex), Number(mapIndex)}));
    if (CDS_List* l = g_lists.Get(listIndex))
        Discard(RunBuiltin(F_DsListMark<DS_MARK_MAP>, {Number(listIndex), Number(l->Size() - 1)}));
}

int32_t DsQueue_Create() { return RoundedId(RunBuiltin(F_DsQueueCreate, {})); }

void DsQueue_EnqueueValues(int32_t index, int32_t count, ...)
{
    if (index < 0)
        return;
    va_list entries;
    va_start(entries, count);
    for (int32_t i = 0; i < count; ++i) {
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
        Discard(RunBuiltin(F_DsQueueEnqueue, {Number(index), value}));
    }
    va_end(entries);
}

void DsQueue_Dequeue(int32_t index, RValue* result)
{
    if (index < 0)
        return;
    RValue id = Number(index);
    F_DsQueueDequeue(*result, nullptr, nullptr, 1, &id);
}

int32_t DsQueue_Size(int32_t index)
{
    if (index < 0)
        return 0;
    RValue r = RunBuiltin(F_Size<CDS_Queue, &g_queues>, {Number(index)});
    int32_t n = r.kind == KIND_NUMBER ? static_cast<int32_t>(std::lround(r.val)) : 0;
    RValue_Free(&r);
    return n;
}

void DsQueue_Clear(int32_t index)
{
    if (index >= 0)
        Discard(RunBuiltin(F_Clear<CDS_Queue, &g_queues>, {Number(index)}));
}

void DsGrid_BindAccessors(bool checked)
{
    Function_Replace("ds_grid_set", checked ? F_DsGridSetCell<CheckedCell, SetForm::Plain>
                                            : F_DsGridSetCell<UncheckedCell, SetForm::Plain>);
    Function_Replace("ds_grid_get", checked ? F_DsGridGetCell<CheckedCell> : F_DsGridGetCell<UncheckedCell>);
}

void Ds_FreeAll()
{
    DsMutexGuard lock;
    for (int32_t i = 0; i < g_maps.count; ++i)
        Discard(RunBuiltin(F_DsMapDestroy, {Number(i)}));
    for (int32_t i = 0; i < g_lists.count; ++i)
        Discard(RunBuiltin(F_DsListDestroy, {Number(i)}));
    for (int32_t i = 0; i < g_stacks.count; ++i)
        if (g_stacks.slots[i])
            g_stacks.Destroy(i);
    for (int32_t i = 0; i < g_queues.count; ++i)
        if (g_queues.slots[i])
            g_queues.Destroy(i);
    for (int32_t i = 0; i < g_priorities.count; ++i)
        if (g_priorities.slots[i])
            g_priorities.Destroy(i);
    for (int32_t i = 0; i < g_grids.count; ++i)
        if (g_grids.slots[i]) {
            g_grids.slots[i]->SetSize(0, 0);
            g_grids.Destroy(i);
        }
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

void Ds_MarkAll(uint32_t* bitmap, int bitCount)
{
    MarkTable(g_stacks, bitmap, bitCount);
    MarkTable(g_queues, bitmap, bitCount);
    MarkTable(g_lists, bitmap, bitCount);
    MarkTable(g_priorities, bitmap, bitCount);
    MarkTable(g_grids, bitmap, bitCount);
    MarkTable(g_maps, bitmap, bitCount);
}

void InitDSFunctions()
{
    DsMutex(); // made now, before any thread can post a result
    struct Entry {
        const char* name;
        BuiltinHandler handler;
        int argumentCount;
    };
    static const Entry kEntries[] = {
        {"ds_set_precision", F_DsSetPrecision, 1},
        {"ds_exists", F_DsExists, 2},
        // Stacks.
        {"ds_stack_create", F_DsStackCreate, 0},
        {"ds_stack_destroy", F_DestroyChecked<CDS_Stack, &g_stacks>, 1},
        {"ds_stack_clear", F_Clear<CDS_Stack, &g_stacks>, 1},
        {"ds_stack_copy", F_Copy<CDS_Stack, &g_stacks>, 2},
        {"ds_stack_size", F_Size<CDS_Stack, &g_stacks>, 1},
        {"ds_stack_empty", F_Empty<CDS_Stack, &g_stacks>, 1},
        {"ds_stack_push", F_DsStackPush, -1},
        {"ds_stack_pop", F_DsStackPop, 1},
        {"ds_stack_top", F_DsStackTop, 1},
        {"ds_stack_write", F_Write<CDS_Stack, &g_stacks>, 1},
        {"ds_stack_read", F_Read<CDS_Stack, &g_stacks, &kStackRead>, 2},
        // Queues.
        {"ds_queue_create", F_DsQueueCreate, 0},
        {"ds_queue_destroy", F_DestroyChecked<CDS_Queue, &g_queues>, 1},
        {"ds_queue_clear", F_Clear<CDS_Queue, &g_queues>, 1},
        {"ds_queue_copy", F_Copy<CDS_Queue, &g_queues>, 2},
        {"ds_queue_size", F_Size<CDS_Queue, &g_queues>, 1},
        {"ds_queue_empty", F_Empty<CDS_Queue, &g_queues>, 1},
        {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
        {"ds_queue_dequeue", F_DsQueueDequeue, 1},
        {"ds_queue_head", F_DsQueueHead, 1},
        {"ds_queue_tail", F_DsQueueTail, 1},
        {"ds_queue_write", F_Write<CDS_Queue, &g_queues>, 1},
        {"ds_queue_read", F_Read<CDS_Queue, &g_queues, &kQueueRead>, 2},
        // Lists.
        {"ds_list_create", F_DsListCreate, 0},
        {"ds_list_destroy", F_DsListDestroy, 1},
        {"ds_list_clear", F_Clear<CDS_List, &g_lists>, 1},
        {"ds_list_copy", F_Copy<CDS_List, &g_lists>, 2},
        {"ds_list_size", F_Size<CDS_List, &g_lists>, 1},
        {"ds_list_empty", F_Empty<CDS_List, &g_lists>, 1},
        {"ds_list_add", F_DsListAdd, -1},
        {"ds_list_insert", F_DsListInsert, 3},
        {"ds_list_replace", F_DsListReplace, 3},
        {"ds_list_delete", F_DsListDelete, 2},
        {"ds_list_find_index", F_DsListFindIndex, 2},
        {"ds_list_find_value", F_DsListFindValue, 2},
        {"ds_list_mark_as_list", F_DsListMark<DS_MARK_LIST>, 2},
        {"ds_list_mark_as_map", F_DsListMark<DS_MARK_MAP>, 2},
        {"ds_list_sort", F_DsListSort, 2},
        {"ds_list_shuffle", F_DsListShuffle, 1},
        {"ds_list_write", F_Write<CDS_List, &g_lists>, 1},
        {"ds_list_read", F_Read<CDS_List, &g_lists, &kListRead>, 2},
        {"ds_list_set", F_DsListSet, 3},
        {"ds_list_set_post", F_DsListSetPost, 3},
        {"ds_list_set_pre", F_DsListSetPre, 3},
        // Maps.
        {"ds_map_create", F_DsMapCreate, 0},
        {"ds_map_destroy", F_DsMapDestroy, 1},
        {"ds_map_clear", F_DsMapClear, 1},
        {"ds_map_copy", F_DsMapCopy, 2},
        {"ds_map_size", F_DsMapSize, 1},
        {"ds_map_empty", F_DsMapEmpty, 1},
        {"ds_map_add", F_DsMapAdd, 3},
        {"ds_map_set", F_DsMapSet, 3},
        {"ds_map_set_pre", F_DsMapSetPre, 3},
        {"ds_map_set_post", F_DsMapSetPost, 3},
        {"ds_map_add_list", F_DsMapAddMarked<CDS_List, &g_lists, DS_MARK_LIST, &kInvalidList>, 3},
        {"ds_map_add_map", F_DsMapAddMarked<CDS_Map, &g_maps, DS_MARK_MAP, &kInvalidMap>, 3},
        {"ds_map_replace", F_DsMapReplace, 3},
        {"ds_map_replace_list", F_DsMapReplaceMarked<CDS_List, &g_lists, DS_MARK_LIST, &kInvalidList, false>, 3},
        {"ds_map_replace_map", F_DsMapReplaceMarked<CDS_Map, &g_maps, DS_MARK_MAP, &kInvalidMap, true>, 3},
        {"ds_map_delete", F_DsMapDelete, 2},
        {"ds_map_exists", F_DsMapExists, 2},
        {"ds_map_find_value", F_DsMapFindValue, 2},
        {"ds_map_find_previous", F_DsMapFindNeighbour<&CDS_Map::FindPrevious>, 2},
        {"ds_map_find_next", F_DsMapFindNeighbour<&CDS_Map::FindNext>, 2},
        {"ds_map_find_first", F_DsMapFindEnd<&CDS_Map::FindFirst>, 1},
        {"ds_map_find_last", F_DsMapFindEnd<&CDS_Map::FindLast>, 1},
        {"ds_map_write", F_DsMapWrite, 1},
        {"ds_map_read", F_DsMapRead, 2},
        {"ds_map_secure_save", F_DsMapSecureSave, 2},
        {"ds_map_secure_load", F_DsMapSecureLoad, 1},
        {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1},
        {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2},
        // Priority queues.
        {"ds_priority_create", F_DsPriorityCreate, 0},
        {"ds_priority_destroy", F_DestroyChecked<CDS_Priority, &g_priorities>, 1},
        {"ds_priority_clear", F_Clear<CDS_Priority, &g_priorities>, 1},
        {"ds_priority_copy", F_Copy<CDS_Priority, &g_priorities>, 2},
        {"ds_priority_size", F_Size<CDS_Priority, &g_priorities>, 1},
        {"ds_priority_empty", F_Empty<CDS_Priority, &g_priorities>, 1},
        {"ds_priority_add", F_DsPriorityAdd, 3},
        {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
        {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
        {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
        {"ds_priority_delete_min", F_DsPriorityDelete<false>, 1},
        {"ds_priority_find_min", F_DsPriorityFind<false>, 1},
        {"ds_priority_delete_max", F_DsPriorityDelete<true>, 1},
        {"ds_priority_find_max", F_DsPriorityFind<true>, 1},
        {"ds_priority_write", F_Write<CDS_Priority, &g_priorities>, 1},
        {"ds_priority_read", F_DsPriorityRead, 2},
        // Grids.
        {"ds_grid_create", F_DsGridCreate, 2},
        {"ds_grid_destroy", F_DestroyChecked<CDS_Grid, &g_grids>, 1},
        {"ds_grid_copy", F_Copy<CDS_Grid, &g_grids>, 2},
        {"ds_grid_resize", F_DsGridResize, 3},
        {"ds_grid_width", F_DsGridDimension<false>, 1},
        {"ds_grid_height", F_DsGridDimension<true>, 1},
        {"ds_grid_clear", F_DsGridClear, 2},
        {"ds_grid_set", F_DsGridSetCell<CheckedCell, SetForm::Plain>, 4},
        {"ds_grid_set_pre", F_DsGridSetCell<CheckedCell, SetForm::Pre>, 4},
        {"ds_grid_set_post", F_DsGridSetCell<CheckedCell, SetForm::Post>, 4},
        {"ds_grid_add", F_DsGridOpCell<2>, 4},
        {"ds_grid_multiply", F_DsGridOpCell<3>, 4},
        {"ds_grid_set_region", F_DsGridOpRegion<1>, 6},
        {"ds_grid_add_region", F_DsGridOpRegion<2>, 6},
        {"ds_grid_multiply_region", F_DsGridOpRegion<3>, 6},
        {"ds_grid_set_disk", F_DsGridOpDisk<1>, 5},
        {"ds_grid_add_disk", F_DsGridOpDisk<2>, 5},
        {"ds_grid_multiply_disk", F_DsGridOpDisk<3>, 5},
        {"ds_grid_set_grid_region", F_DsGridOpGridRegion<1>, 8},
        {"ds_grid_add_grid_region", F_DsGridOpGridRegion<2>, 8},
        {"ds_grid_multiply_grid_region", F_DsGridOpGridRegion<3>, 8},
        {"ds_grid_get", F_DsGridGetCell<CheckedCell>, 3},
        {"ds_grid_get_sum", F_DsGridRegionQuery<&CDS_Grid::GetSum>, 5},
        {"ds_grid_get_max", F_DsGridRegionQuery<&CDS_Grid::GetMax>, 5},
        {"ds_grid_get_min", F_DsGridRegionQuery<&CDS_Grid::GetMin>, 5},
        {"ds_grid_get_mean", F_DsGridRegionQuery<&CDS_Grid::GetMean>, 5},
        {"ds_grid_get_disk_sum", F_DsGridDiskQuery<&CDS_Grid::GetDiskSum>, 4},
        {"ds_grid_get_disk_max", F_DsGridDiskQuery<&CDS_Grid::GetDiskMax>, 4},
        {"ds_grid_get_disk_min", F_DsGridDiskQuery<&CDS_Grid::GetDiskMin>, 4},
        {"ds_grid_get_disk_mean", F_DsGridDiskQuery<&CDS_Grid::GetDiskMean>, 4},
        {"ds_grid_value_exists", F_DsGridValue<0>, 6},
        {"ds_grid_value_x", F_DsGridValue<1>, 6},
        {"ds_grid_value_y", F_DsGridValue<2>, 6},
        {"ds_grid_value_disk_exists", F_DsGridValueDisk<0>, 5},
        {"ds_grid_value_disk_x", F_DsGridValueDisk<1>, 5},
        {"ds_grid_value_disk_y", F_DsGridValueDisk<2>, 5},
        {"ds_grid_shuffle", F_DsGridShuffle, 1},
        {"ds_grid_write", F_Write<CDS_Grid, &g_grids>, 1},
        {"ds_grid_read", F_Read<CDS_Grid, &g_grids, &kGridRead>, 2},
        {"ds_grid_sort", F_DsGridSort, 3},
    };
    static_assert(sizeof kEntries / sizeof kEntries[0] == 130, "the whole group");
    for (const Entry& entry : kEntries)
        Function_Add(entry.name, entry.handler, entry.argumentCount, 1);
}
