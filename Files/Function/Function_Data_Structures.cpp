/*
 * Turns script calls on stacks, queues, lists, maps, priority queues and grids into calls on the
 * container objects held in one global table per kind. A typical handler converts the id in
 * argument 0, looks the object up, acts on it and copies the outcome into the result. Operations
 * that several kinds share are templates over the container type and its table. Map handlers also
 * work under DsMutex. InitDSFunctions registers the names and has to run first, after which
 * DsGrid_BindAccessors can swap the plain grid reader and writer between their checked and
 * unchecked forms.
 */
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

// Copies the stored value into the result; undefined when there is none. The
// list and map forms clear the marks in the copy.
void Hand(RValue& result, const RValue* stored, bool clearMarks)
{
    // The old result is released before the copy is made, so the stored value must not be the
    // result itself.
    RValue_Release(&result);
    if (!stored)
        return;
    RValue_Copy(&result, stored);
    // The marks sit in the kind bits outside KIND_MASK. Only the copy loses them, and the stored
    // entry stays marked.
    if (clearMarks)
        result.kind &= KIND_MASK;
}

void SetTextResult(RValue& result, char* text) { RValue_SetStringOwned(&result, text); }

// The legacy flag of the read built-ins: read only with exactly three arguments.
bool LegacyFlag(int argc, RValue* args) { return argc == 3 && OBGI32(args, 2) > 0; }

// Only writes to the debug console. The script goes on and gets no sign of the failure in its
// result.
void ReadRefused(const char* name)
{
    dbg_csol->Output("%s: the text is not a valid data structure; nothing was read\n", name);
}

} // namespace

namespace {

// Gives every handler below the same signature, so that it can be stored as a BuiltinHandler in
// kEntries. The two instance parameters have no names because no handler here uses them.
#define HANDLER(name) void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, RValue* args)

HANDLER(F_DsSetPrecision) { DsPrecision_Set(OBGR(args, 0)); }

HANDLER(F_DsExists)
{
    // Maps may be in use on another thread, so the lookup runs under the lock even though the
    // other kinds do not need it in their own handlers.
    DsMutexGuard lock;
    RValue_SetReal(&result, 1.0);
    int32_t id = OBGI32(args, 0);
    int32_t kind = OBGI32(args, 1);
    bool present = false;
    // A kind outside the six falls through to false, so the script gets 0 and no message, as it
    // does for an id that names nothing.
    switch (kind) {
    case DS_TYPE_MAP: present = g_DsMaps.Get(id) != nullptr; break;
    case DS_TYPE_LIST: present = g_DsLists.Get(id) != nullptr; break;
    case DS_TYPE_STACK: present = g_DsStacks.Get(id) != nullptr; break;
    case DS_TYPE_QUEUE: present = g_DsQueues.Get(id) != nullptr; break;
    case DS_TYPE_GRID: present = g_DsGrids.Get(id) != nullptr; break;
    case DS_TYPE_PRIORITY: present = g_DsPriorities.Get(id) != nullptr; break;
    default: break;
    }
    RValue_SetReal(&result, present ? 1.0 : 0.0);
}

// --- Built-ins shared by several kinds ----------------------------------------------

template <typename T, DsTable<T>* Table>
HANDLER(F_Clear)
{
    // The table is a template argument, so each kind gets its own handler and an id is looked up
    // among objects of that kind only. List 2 and stack 2 are unrelated.
    if (T* s = Ds_Checked(*Table, OBGI32(args, 0)))
        s->Clear();
}

// Argument 0 is the destination and argument 1 the source. Both are looked up without a message
// first, so a call with two bad ids reports once, and the destination is not touched unless both
// exist.
template <typename T, DsTable<T>* Table>
HANDLER(F_Copy)
{
    T* dest = Table->Get(OBGI32(args, 0));
    T* source = Table->Get(OBGI32(args, 1));
    if (!dest || !source) {
        Ds_ReportNoIndex();
        return;
    }
    dest->Copy(source);
}

template <typename T, DsTable<T>* Table>
HANDLER(F_Size)
{
    // With a bad id the result is left as it came in, since nothing is written outside the branch.
    if (T* s = Ds_Checked(*Table, OBGI32(args, 0)))
        RValue_SetReal(&result, s->Size());
}

template <typename T, DsTable<T>* Table>
HANDLER(F_Empty)
{
    if (T* s = Ds_Checked(*Table, OBGI32(args, 0)))
        RValue_SetReal(&result, s->Empty() ? 1.0 : 0.0);
}

template <typename T, DsTable<T>* Table>
HANDLER(F_Write)
{
    if (T* s = Ds_Checked(*Table, OBGI32(args, 0)))
        SetTextResult(result, s->WriteText());
}

// Name points to a pointer because a string literal cannot be a template argument, while the
// address of a namespace constant can.
template <typename T, DsTable<T>* Table, const char* const* Name>
HANDLER(F_Read)
{
    ArgText text(args, 1);
    bool legacy = LegacyFlag(argc, args);
    T* s = Ds_Checked(*Table, OBGI32(args, 0));
    // An argument that yields no text is passed over in silence. The message is kept for text that
    // ReadText turns down.
    if (s && text.get() && !s->ReadText(text.get(), legacy))
        ReadRefused(*Name);
}

// These need to be named constants at namespace scope, because F_Read takes their addresses as
// template arguments.
constexpr const char* kStackRead = "ds_stack_read";
constexpr const char* kQueueRead = "ds_queue_read";
constexpr const char* kListRead = "ds_list_read";
constexpr const char* kGridRead = "ds_grid_read";

// --- Stack ------------------------------------------------------------------------

HANDLER(F_DsStackCreate) { RValue_SetReal(&result, DsStack_NewIndex()); }

HANDLER(F_DsStackPush)
{
    // The count first: a call without its id has no argument 0 to read.
    CDS_Stack* s = argc < 2 ? nullptr : g_DsStacks.Get(OBGI32(args, 0));
    if (!s) {
        Ds_ReportNoIndex();
        return;
    }
    // Values go on from left to right, so after ds_stack_push(id, 1, 2, 3) the top is 3.
    for (int i = 1; i < argc; ++i)
        s->Push(&args[i]);
}

HANDLER(F_DsStackPop)
{
    if (CDS_Stack* s = Ds_Checked(g_DsStacks, OBGI32(args, 0)))
        Hand(result, s->Pop(), false);
}

HANDLER(F_DsStackTop)
{
    if (CDS_Stack* s = Ds_Checked(g_DsStacks, OBGI32(args, 0)))
        Hand(result, s->Top(), false);
}

// --- Queue ------------------------------------------------------------------------

HANDLER(F_DsQueueCreate)
{
    // The slot is filled before the id reaches the script, so the id names a real queue from its
    // first use.
    int32_t id = g_DsQueues.NewIndex();
    g_DsQueues.slots[id] = new CDS_Queue();
    RValue_SetReal(&result, id);
}

HANDLER(F_DsQueueEnqueue)
{
    // Only a call without any argument is refused here. An id alone is looked up and adds nothing,
    // whereas F_DsStackPush and F_DsListAdd report a call with fewer than two arguments.
    if (argc < 1) {
        Ds_ReportNoIndex();
        return;
    }
    CDS_Queue* q = Ds_Checked(g_DsQueues, OBGI32(args, 0));
    for (int i = 1; q && i < argc; ++i)
        q->Enqueue(&args[i]);
}

HANDLER(F_DsQueueDequeue)
{
    if (CDS_Queue* q = Ds_Checked(g_DsQueues, OBGI32(args, 0)))
        Hand(result, q->Dequeue(), false);
}

HANDLER(F_DsQueueHead)
{
    if (CDS_Queue* q = Ds_Checked(g_DsQueues, OBGI32(args, 0)))
        Hand(result, q->Head(), false);
}

HANDLER(F_DsQueueTail)
{
    if (CDS_Queue* q = Ds_Checked(g_DsQueues, OBGI32(args, 0)))
        Hand(result, q->Tail(), false);
}

// --- List -------------------------------------------------------------------------

HANDLER(F_DsListCreate)
{
    int32_t id = DsList_NewIndex();
    g_DsLists.slots[id] = new CDS_List();
    RValue_SetReal(&result, id);
}

// Lists do not use F_DestroyChecked. The handling of a bad id is left to DsList_Destroy.
HANDLER(F_DsListDestroy) { DsList_Destroy(OBGI32(args, 0)); }

HANDLER(F_DsListAdd)
{
    // The count is tested before argument 0 is read, as in F_DsStackPush. The handler is
    // registered with a variable count, so it has to guard its own arguments.
    CDS_List* l = argc < 2 ? nullptr : g_DsLists.Get(OBGI32(args, 0));
    if (!l) {
        Ds_ReportNoIndex();
        return;
    }
    for (int i = 1; i < argc; ++i)
        l->Add(&args[i]);
}

HANDLER(F_DsListInsert)
{
    // The value is taken from args[2] without a look at argc. This rests on the argument count of
    // 3 given in kEntries, so the two must change together.
    if (CDS_List* l = Ds_Checked(g_DsLists, OBGI32(args, 0)))
        l->Insert(OBGI32(args, 1), &args[2]);
}

HANDLER(F_DsListReplace)
{
    if (CDS_List* l = Ds_Checked(g_DsLists, OBGI32(args, 0)))
        l->Replace(OBGI32(args, 1), &args[2]);
}

HANDLER(F_DsListDelete)
{
    if (CDS_List* l = Ds_Checked(g_DsLists, OBGI32(args, 0)))
        l->Delete(OBGI32(args, 1));
}

HANDLER(F_DsListFindIndex)
{
    if (CDS_List* l = Ds_Checked(g_DsLists, OBGI32(args, 0)))
        RValue_SetReal(&result, l->FindIndex(&args[1]));
}

HANDLER(F_DsListFindValue)
{
    // The marks are cleared in the copy, so a nested list or map comes back as its plain id and
    // the entry still counts as nested.
    if (CDS_List* l = Ds_Checked(g_DsLists, OBGI32(args, 0)))
        Hand(result, l->Get(OBGI32(args, 1)), true);
}

// Serves ds_list_mark_as_list and ds_list_mark_as_map, which differ only in the bits they set.
template <uint32_t Mark>
HANDLER(F_DsListMark)
{
    CDS_List* l = Ds_Checked(g_DsLists, OBGI32(args, 0));
    if (!l)
        return;
    RValue* entry = l->Get(OBGI32(args, 1));
    // The old mark is stripped before the new one goes in, so an entry is marked as a list or as a
    // map but never as both. The value itself, the id, stays the same.
    if (entry)
        entry->kind = (entry->kind & KIND_MASK) | Mark;
    // An index without an entry gives undefined. Otherwise the script gets the value back without
    // the new mark.
    Hand(result, entry, true);
}

HANDLER(F_DsListSort)
{
    if (CDS_List* l = Ds_Checked(g_DsLists, OBGI32(args, 0)))
        l->Sort(OBGB(args, 1) ? 1 : 0);
}

HANDLER(F_DsListShuffle)
{
    if (CDS_List* l = Ds_Checked(g_DsLists, OBGI32(args, 0)))
        l->Shuffle();
}

HANDLER(F_DsListSet)
{
    if (CDS_List* l = Ds_Checked(g_DsLists, OBGI32(args, 0)))
        l->Set(OBGI32(args, 1), &args[2], nullptr);
}

// The post form changes the entry and returns what it held before, as a script's x++ would.
HANDLER(F_DsListSetPost)
{
    CDS_List* l = Ds_Checked(g_DsLists, OBGI32(args, 0));
    if (!l)
        return;
    int32_t index = OBGI32(args, 1);
    // A negative index stops here, before Set, and leaves the result as it came in.
    if (index < 0)
        return;
    RValue previous;
    // Set may have no old value to give, so this has to be a valid undefined beforehand. Otherwise
    // the result could receive an uninitialised value.
    RValue_SetUndefined(&previous);
    l->Set(index, &args[2], &previous);
    RValue_Release(&result);
    // A plain struct assignment moves the old value into the result, which now owns it. Releasing
    // previous as well would drop the same reference twice.
    result = previous;
}

HANDLER(F_DsListSetPre)
{
    if (CDS_List* l = Ds_Checked(g_DsLists, OBGI32(args, 0))) {
        l->Set(OBGI32(args, 1), &args[2], nullptr);
        // The pre form returns the new value. It is copied from the argument and not read back
        // from the list, so it does not depend on what Set did with the index.
        Hand(result, &args[2], false);
    }
}

// --- Map (every built-in holds DsMutex from its first step to its last) ---------------

HANDLER(F_DsMapCreate)
{
    DsMutexGuard lock;
    // Without an argument the map starts with 256 buckets. A first argument, when there is one, is
    // used as the bucket count instead.
    int32_t buckets = argc >= 1 ? OBGI32(args, 0) : 256;
    int32_t id = DsMap_NewIndex();
    g_DsMaps.slots[id] = new CDS_Map(buckets);
    RValue_SetReal(&result, id);
}

HANDLER(F_DsMapDestroy) { DsMap_Destroy(OBGI32(args, 0)); }

// Runs the body under the lock and only with a map that exists, so a body needs no null test. With
// a bad id it is skipped and the result keeps what the caller put there. Several callers already
// hold the lock when they come here, so DsMutex has to allow the same thread to lock it again.
template <typename Body>
void WithMap(RValue* args, Body body)
{
    DsMutexGuard lock;
    if (CDS_Map* m = Ds_Checked(g_DsMaps, OBGI32(args, 0)))
        body(m);
}

HANDLER(F_DsMapClear) { WithMap(args, [](CDS_Map* m) { m->Clear(); }); }

HANDLER(F_DsMapCopy)
{
    // The shared templates take no lock, so the map forms wrap them. The guard lives until the
    // inner handler has finished.
    DsMutexGuard lock;
    F_Copy<CDS_Map, &g_DsMaps>(result, nullptr, nullptr, argc, args);
}
HANDLER(F_DsMapSize)
{
    DsMutexGuard lock;
    F_Size<CDS_Map, &g_DsMaps>(result, nullptr, nullptr, argc, args);
}
HANDLER(F_DsMapEmpty)
{
    DsMutexGuard lock;
    F_Empty<CDS_Map, &g_DsMaps>(result, nullptr, nullptr, argc, args);
}

HANDLER(F_DsMapAdd)
{
    DsMutexGuard lock;
    // Set first so that a bad id gives 0, the same answer as an Add that fails.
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
    // Comes before the lookup, so the script gets the new value back even if the id names no map.
    // F_DsListSetPre differs here: it returns the value only when the list exists.
    Hand(result, &args[2], false);
    WithMap(args, [&](CDS_Map* m) { m->Set(&args[1], &args[2], nullptr); });
}

HANDLER(F_DsMapSetPost)
{
    WithMap(args, [&](CDS_Map* m) {
        // The same steps as in F_DsListSetPost: start from undefined so that a key without an old
        // value is covered, then move the old value into the result without releasing it here.
        RValue previous;
        RValue_SetUndefined(&previous);
        m->Set(&args[1], &args[2], &previous);
        RValue_Release(&result);
        result = previous;
    });
}

// ds_map_add_list / ds_map_add_map.
template <bool IsMap>
HANDLER(F_DsMapAddMarked)
{
    // Both names share one function, which gets the map id unresolved and does the lookup itself.
    // IsMap tells it which kind of child the value names.
    RValue_SetReal(&result, DsMap_AddMarked(OBGI32(args, 0), &args[1], &args[2], IsMap) ? 1.0 : 0.0);
}

HANDLER(F_DsMapReplace)
{
    DsMutexGuard lock;
    RValue_SetReal(&result, 0.0);
    WithMap(args, [&](CDS_Map* m) { RValue_SetReal(&result, m->Replace(&args[1], &args[2]) ? 1.0 : 0.0); });
}

// Stores the id of a list or map under an existing key, marked as a nested structure. The checks
// run in order: the outer map, the child that is the same map, then the child's own table. Nothing
// is stored unless all of them pass, and each refusal leaves the result at 0.
template <typename T, DsTable<T>* Table, uint32_t Mark, const char* const* Message, bool IsMap>
HANDLER(F_DsMapReplaceMarked)
{
    DsMutexGuard lock;
    RValue_SetReal(&result, 0.0);
    int32_t mapId = OBGI32(args, 0);
    CDS_Map* m = Ds_Checked(g_DsMaps, mapId);
    if (!m)
        return;
    int32_t id = OBGI32(args, 2);
    // Map 3 cannot be nested in itself. The test is for maps only, because ids are counted per
    // kind and list 3 inside map 3 is a normal case.
    if (IsMap && id == mapId) {
        RuntimeError_Report("Unable to use same map for replace", false);
        return;
    }
    if (!Table->Get(id)) {
        RuntimeError_Report(*Message, false);
        return;
    }
    // The mark goes on a shallow copy, so the script's own argument stays unmarked. The copy owns
    // nothing and must not be released.
    RValue marked = args[2];
    // Clears the top four bits of the kind before the mark goes in, so a mark already on the
    // argument cannot mix with the new one.
    marked.kind = (marked.kind & 0x0FFFFFFFu) | Mark;
    RValue_SetReal(&result, m->Replace(&args[1], &marked) ? 1.0 : 0.0);
}

// Local names for the two messages, so that their addresses can be template arguments in kEntries.
constexpr const char* kInvalidList = kDsInvalidList;
constexpr const char* kInvalidMap = kDsInvalidMap;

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
        // A missing key gives undefined, which a script cannot tell from a stored undefined
        // without asking F_DsMapExists.
        DsMapPair* pair = m->Find(&args[1]);
        Hand(result, pair ? &pair->value : nullptr, true);
    });
}

// The step forward or back is a pointer to a map method, so one handler serves both directions. It
// returns the neighbour's key, not its value, and undefined once there is no neighbour, which ends
// a loop that began with F_DsMapFindEnd.
template <DsMapPair* (CDS_Map::*Step)(const RValue*)>
HANDLER(F_DsMapFindNeighbour)
{
    WithMap(args, [&](CDS_Map* m) {
        DsMapPair* pair = (m->*Step)(&args[1]);
        Hand(result, pair ? &pair->key : nullptr, true);
    });
}

// Gives the key at either end of the map, or undefined when there is no pair.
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
    CDS_Map* m = Ds_Checked(g_DsMaps, OBGI32(args, 0));
    if (m && !m->ReadText(text.get(), legacy))
        ReadRefused("ds_map_read");
}

// --- Priority queue -----------------------------------------------------------------

HANDLER(F_DsPriorityCreate)
{
    int32_t id = g_DsPriorities.NewIndex();
    g_DsPriorities.slots[id] = new CDS_Priority();
    RValue_SetReal(&result, id);
}

HANDLER(F_DsPriorityAdd)
{
    if (CDS_Priority* p = Ds_Checked(g_DsPriorities, OBGI32(args, 0)))
        p->Add(&args[1], &args[2]);
}

HANDLER(F_DsPriorityChangePriority)
{
    if (CDS_Priority* p = Ds_Checked(g_DsPriorities, OBGI32(args, 0)))
        p->ChangePriority(&args[1], &args[2]);
}

HANDLER(F_DsPriorityFindPriority)
{
    if (CDS_Priority* p = Ds_Checked(g_DsPriorities, OBGI32(args, 0)))
        Hand(result, p->FindPriority(&args[1]), false);
}

HANDLER(F_DsPriorityDeleteValue)
{
    if (CDS_Priority* p = Ds_Checked(g_DsPriorities, OBGI32(args, 0)))
        p->DeleteValue(&args[1]);
}

// The queue writes the removed value straight into the result, so no pointer to an entry that is
// already gone has to pass through Hand.
template <bool Maximum>
HANDLER(F_DsPriorityDelete)
{
    if (CDS_Priority* p = Ds_Checked(g_DsPriorities, OBGI32(args, 0))) {
        if (Maximum)
            p->DeleteMax(&result);
        else
            p->DeleteMin(&result);
    }
}

template <bool Maximum>
HANDLER(F_DsPriorityFind)
{
    // Unlike the delete form this leaves the entry in the queue and copies only its value.
    if (CDS_Priority* p = Ds_Checked(g_DsPriorities, OBGI32(args, 0)))
        Hand(result, Maximum ? p->FindMax() : p->FindMin(), false);
}

HANDLER(F_DsPriorityRead)
{
    ArgText text(args, 1);
    // The flag is read as a boolean here, while LegacyFlag tests an integer above 0. That is why
    // this kind has its own reader and does not use F_Read.
    bool legacy = argc == 3 && OBGB(args, 2);
    CDS_Priority* p = Ds_Checked(g_DsPriorities, OBGI32(args, 0));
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
    // Numbers and booleans are taken straight from the value, so a NaN or an infinity reaches the
    // range tests unchanged. Other kinds go through the usual conversion.
    const double side = kind == KIND_NUMBER || kind == KIND_BOOL ? a->val : OBGR(args, index);
    // The negated comparison also catches NaN, which fails every comparison. Both limits are
    // tested before the cast, because converting a double that does not fit is undefined in C++.
    // So -0.5 gives -1, 0.5 gives 0, 7.9 gives 7 and 5e9 gives 2147483648.
    return !(side >= 0) ? -1 : side >= kPast ? int64_t(kPast) : int64_t(side);
}

// The two special answers of GridSide, -1 and 2^31, both fail here, so a side that passes can be
// cast to int32_t without loss.
bool FitsInt32(int64_t side) { return side >= 0 && side <= INT32_MAX; }

HANDLER(F_DsGridCreate)
{
    const int64_t width = GridSide(args, 0), height = GridSide(args, 1);
    // DsGrid_Create is called only when both sides fit, and its own negative answer is treated the
    // same way. Unlike in F_DsGridResize, a side of 0 is passed on to it.
    const int32_t id = FitsInt32(width) && FitsInt32(height) ? DsGrid_Create(int32_t(width), int32_t(height)) : -1;
    if (id < 0)
        RuntimeError_Report("Error: Can not create a grid of that size\n", true);
    RValue_SetReal(&result, id);
}

HANDLER(F_DsGridResize)
{
    CDS_Grid* g = Ds_Checked(g_DsGrids, OBGI32(args, 0));
    if (!g)
        return;
    const int64_t width = GridSide(args, 1), height = GridSide(args, 2);
    // Fractions are cut off before this test, so 0.9 counts as 0 and is refused. NaN arrives as -1
    // and gets the same message.
    if (width <= 0 || height <= 0) {
        RuntimeError_Report("Error: Can not resize a grid with a dimension of <=0\n", true);
        return;
    }
    // The order matters: Resize runs only after both sides are known to fit. A width of 3000000000
    // arrives as 2147483648, passes the test above and stops here.
    if (!FitsInt32(width) || !FitsInt32(height) || !g->Resize(int32_t(width), int32_t(height)))
        RuntimeError_Report("Error: Can not resize a grid to that many cells\n", true);
}

template <bool Height>
HANDLER(F_DsGridDimension)
{
    // A bad id gives 0 here, where F_Size leaves the result alone.
    RValue_SetReal(&result, 0.0);
    if (CDS_Grid* g = Ds_Checked(g_DsGrids, OBGI32(args, 0)))
        RValue_SetReal(&result, Height ? g->Height() : g->Width());
}

HANDLER(F_DsGridClear)
{
    if (CDS_Grid* g = Ds_Checked(g_DsGrids, OBGI32(args, 0)))
        g->Clear(&args[1]);
}

// The cell of a checked accessor, or null after its message.
RValue* CheckedCell(RValue* args)
{
    int32_t id = OBGI32(args, 0), x = OBGI32(args, 1), y = OBGI32(args, 2);
    CDS_Grid* g = Ds_Checked(g_DsGrids, id);
    if (!g)
        return nullptr;
    // Valid cells run from 0 to one less than the side: a 4 by 3 grid takes x from 0 to 3 and y
    // from 0 to 2.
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
    CDS_Grid* g = g_DsGrids.Get(OBGI32(args, 0));
    int32_t x = OBGI32(args, 1), y = OBGI32(args, 2);
    // The bounds are tested here as well; only the console messages are left out. The null test
    // must stay first, since the others read the grid.
    return g && x >= 0 && x < g->Width() && y >= 0 && y < g->Height() ? g->Cell(x, y) : nullptr;
}

// Chooses what the script gets back: Plain leaves the result alone, Pre returns the new value and
// Post the one that was replaced.
enum class SetForm { Plain, Pre, Post };

// Both the cell lookup and the return form are fixed at compile time, so each registered name is
// its own function with no test of a mode at run time.
template <RValue* (*Locate)(RValue*), SetForm Form>
HANDLER(F_DsGridSetCell)
{
    RValue* cell = Locate(args);
    if (!cell)
        return;
    // The old value has to be copied out before the cell is freed below.
    if (Form == SetForm::Post)
        Hand(result, cell, false);
    RValue tmp;
    // The new value is copied before the old one is freed. If the argument shares its data with
    // the cell, as when a cell is set to the array it already holds, freeing first could destroy
    // that data. The copy then moves into the cell, so tmp must not be released.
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

// The operation codes follow from the names in kEntries: 1 sets, 2 adds and 3 multiplies. The same
// codes serve the region, disk and grid-to-grid forms, and this one is registered with 2 and 3
// only.
template <int Op>
HANDLER(F_DsGridOpCell)
{
    int32_t id = OBGI32(args, 0);
    if (CDS_Grid* g = Ds_Checked(g_DsGrids, id))
        g->OpCell(id, Op, OBGI32(args, 1), OBGI32(args, 2), &args[3]);
}

template <int Op>
HANDLER(F_DsGridOpRegion)
{
    if (CDS_Grid* g = Ds_Checked(g_DsGrids, OBGI32(args, 0)))
        g->OpRegion(Op, OBGI32(args, 1), OBGI32(args, 2), OBGI32(args, 3), OBGI32(args, 4), &args[5]);
}

template <int Op>
HANDLER(F_DsGridOpDisk)
{
    // The centre and radius are read as reals, so a disk need not be centred on a cell, while
    // region corners are whole cells.
    if (CDS_Grid* g = Ds_Checked(g_DsGrids, OBGI32(args, 0)))
        g->OpDisk(Op, OBGR(args, 1), OBGR(args, 2), OBGR(args, 3), &args[4]);
}

// Combines a block of cells from a second grid into the first. Arguments 2 to 5 are the block's
// corners in the source and 6 and 7 its place in the target. Both ids may name the same grid, in
// which case the source pointer equals the target.
template <int Op>
HANDLER(F_DsGridOpGridRegion)
{
    CDS_Grid* g = g_DsGrids.Get(OBGI32(args, 0));
    CDS_Grid* source = g_DsGrids.Get(OBGI32(args, 1));
    if (!g || !source) {
        Ds_ReportNoIndex();
        return;
    }
    g->OpGridRegion(Op, source, OBGI32(args, 2), OBGI32(args, 3), OBGI32(args, 4), OBGI32(args, 5), OBGI32(args, 6),
                    OBGI32(args, 7));
}

// Sum, maximum, minimum and mean take the same arguments, so the query is a method pointer chosen
// in kEntries. The grid writes its answer directly into the result.
template <void (CDS_Grid::*Query)(RValue*, int32_t, int32_t, int32_t, int32_t)>
HANDLER(F_DsGridRegionQuery)
{
    if (CDS_Grid* g = Ds_Checked(g_DsGrids, OBGI32(args, 0)))
        (g->*Query)(&result, OBGI32(args, 1), OBGI32(args, 2), OBGI32(args, 3), OBGI32(args, 4));
}

template <void (CDS_Grid::*Query)(RValue*, double, double, double)>
HANDLER(F_DsGridDiskQuery)
{
    if (CDS_Grid* g = Ds_Checked(g_DsGrids, OBGI32(args, 0)))
        (g->*Query)(&result, OBGR(args, 1), OBGR(args, 2), OBGR(args, 3));
}

// What selects the answer of one and the same search: 0 whether the value is there, 1 its x and 2
// its y. The disk form uses the same codes.
template <int What>
HANDLER(F_DsGridValue)
{
    if (CDS_Grid* g = Ds_Checked(g_DsGrids, OBGI32(args, 0)))
        g->ValueFind(&result, What, OBGI32(args, 1), OBGI32(args, 2), OBGI32(args, 3), OBGI32(args, 4), &args[5]);
}

template <int What>
HANDLER(F_DsGridValueDisk)
{
    if (CDS_Grid* g = Ds_Checked(g_DsGrids, OBGI32(args, 0)))
        g->ValueDiskFind(&result, What, OBGR(args, 1), OBGR(args, 2), OBGR(args, 3), &args[4]);
}

HANDLER(F_DsGridShuffle)
{
    if (CDS_Grid* g = Ds_Checked(g_DsGrids, OBGI32(args, 0)))
        g->Shuffle();
}

HANDLER(F_DsGridSort)
{
    // The direction goes in as 1 or -1, while the list sort takes 1 or 0. The two must not be
    // mixed up.
    if (CDS_Grid* g = Ds_Checked(g_DsGrids, OBGI32(args, 0)))
        g->Sort(OBGI32(args, 1), OBGB(args, 2) ? 1 : -1);
}

template <typename T, DsTable<T>* Table>
HANDLER(F_DestroyChecked)
{
    // Stacks, queues, priority queues and grids: an emptied slot reports too.
    int32_t id = OBGI32(args, 0);
    // The lookup is there for its message. Destroy itself gets the id, since it has to deal with
    // the slot as well as the object.
    if (Ds_Checked(*Table, id))
        Table->Destroy(id);
}

#undef HANDLER

} // namespace

// Swaps the handlers of ds_grid_set and ds_grid_get only. The pre and post forms keep the checked
// lookup they were registered with. The names must already be registered, so InitDSFunctions has
// to come first.
void DsGrid_BindAccessors(bool checked)
{
    Function_Replace("ds_grid_set", checked ? F_DsGridSetCell<CheckedCell, SetForm::Plain>
                                            : F_DsGridSetCell<UncheckedCell, SetForm::Plain>);
    Function_Replace("ds_grid_get", checked ? F_DsGridGetCell<CheckedCell> : F_DsGridGetCell<UncheckedCell>);
}

void InitDSFunctions()
{
    DsMutex(); // made now, before any thread can post a result
    // An argument count of -1 marks a built-in that takes any number of arguments. The three that
    // have it, stack push, enqueue and list add, test argc themselves.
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
        {"ds_stack_destroy", F_DestroyChecked<CDS_Stack, &g_DsStacks>, 1},
        {"ds_stack_clear", F_Clear<CDS_Stack, &g_DsStacks>, 1},
        {"ds_stack_copy", F_Copy<CDS_Stack, &g_DsStacks>, 2},
        {"ds_stack_size", F_Size<CDS_Stack, &g_DsStacks>, 1},
        {"ds_stack_empty", F_Empty<CDS_Stack, &g_DsStacks>, 1},
        {"ds_stack_push", F_DsStackPush, -1},
        {"ds_stack_pop", F_DsStackPop, 1},
        {"ds_stack_top", F_DsStackTop, 1},
        {"ds_stack_write", F_Write<CDS_Stack, &g_DsStacks>, 1},
        {"ds_stack_read", F_Read<CDS_Stack, &g_DsStacks, &kStackRead>, 2},
        // Queues.
        {"ds_queue_create", F_DsQueueCreate, 0},
        {"ds_queue_destroy", F_DestroyChecked<CDS_Queue, &g_DsQueues>, 1},
        {"ds_queue_clear", F_Clear<CDS_Queue, &g_DsQueues>, 1},
        {"ds_queue_copy", F_Copy<CDS_Queue, &g_DsQueues>, 2},
        {"ds_queue_size", F_Size<CDS_Queue, &g_DsQueues>, 1},
        {"ds_queue_empty", F_Empty<CDS_Queue, &g_DsQueues>, 1},
        {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
        {"ds_queue_dequeue", F_DsQueueDequeue, 1},
        {"ds_queue_head", F_DsQueueHead, 1},
        {"ds_queue_tail", F_DsQueueTail, 1},
        {"ds_queue_write", F_Write<CDS_Queue, &g_DsQueues>, 1},
        {"ds_queue_read", F_Read<CDS_Queue, &g_DsQueues, &kQueueRead>, 2},
        // Lists.
        {"ds_list_create", F_DsListCreate, 0},
        {"ds_list_destroy", F_DsListDestroy, 1},
        {"ds_list_clear", F_Clear<CDS_List, &g_DsLists>, 1},
        {"ds_list_copy", F_Copy<CDS_List, &g_DsLists>, 2},
        {"ds_list_size", F_Size<CDS_List, &g_DsLists>, 1},
        {"ds_list_empty", F_Empty<CDS_List, &g_DsLists>, 1},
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
        {"ds_list_write", F_Write<CDS_List, &g_DsLists>, 1},
        {"ds_list_read", F_Read<CDS_List, &g_DsLists, &kListRead>, 2},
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
        {"ds_map_add_list", F_DsMapAddMarked<false>, 3},
        {"ds_map_add_map", F_DsMapAddMarked<true>, 3},
        {"ds_map_replace", F_DsMapReplace, 3},
        {"ds_map_replace_list", F_DsMapReplaceMarked<CDS_List, &g_DsLists, DS_MARK_LIST, &kInvalidList, false>, 3},
        {"ds_map_replace_map", F_DsMapReplaceMarked<CDS_Map, &g_DsMaps, DS_MARK_MAP, &kInvalidMap, true>, 3},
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
        {"ds_priority_destroy", F_DestroyChecked<CDS_Priority, &g_DsPriorities>, 1},
        {"ds_priority_clear", F_Clear<CDS_Priority, &g_DsPriorities>, 1},
        {"ds_priority_copy", F_Copy<CDS_Priority, &g_DsPriorities>, 2},
        {"ds_priority_size", F_Size<CDS_Priority, &g_DsPriorities>, 1},
        {"ds_priority_empty", F_Empty<CDS_Priority, &g_DsPriorities>, 1},
        {"ds_priority_add", F_DsPriorityAdd, 3},
        {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
        {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
        {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
        {"ds_priority_delete_min", F_DsPriorityDelete<false>, 1},
        {"ds_priority_find_min", F_DsPriorityFind<false>, 1},
        {"ds_priority_delete_max", F_DsPriorityDelete<true>, 1},
        {"ds_priority_find_max", F_DsPriorityFind<true>, 1},
        {"ds_priority_write", F_Write<CDS_Priority, &g_DsPriorities>, 1},
        {"ds_priority_read", F_DsPriorityRead, 2},
        // Grids.
        {"ds_grid_create", F_DsGridCreate, 2},
        {"ds_grid_destroy", F_DestroyChecked<CDS_Grid, &g_DsGrids>, 1},
        {"ds_grid_copy", F_Copy<CDS_Grid, &g_DsGrids>, 2},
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
        {"ds_grid_write", F_Write<CDS_Grid, &g_DsGrids>, 1},
        {"ds_grid_read", F_Read<CDS_Grid, &g_DsGrids, &kGridRead>, 2},
        {"ds_grid_sort", F_DsGridSort, 3},
    };
    // A row added or removed stops the build until this number is changed too, which catches a
    // line lost by accident.
    static_assert(sizeof kEntries / sizeof kEntries[0] == 130, "the whole group");
    for (const Entry& entry : kEntries)
        Function_Add(entry.name, entry.handler, entry.argumentCount, 1);
}
