/*
 * Keeps the game's paths in two parallel arrays, one of CPath pointers and one of names, both
 * indexed by path number and sized by one shared count. The table is filled from the container or
 * grown one slot at a time at run time, and a deleted path leaves a null slot behind. The script
 * built-ins take the path number as argument 0 and resolve it through Path_Get, so a missing path
 * reaches them as null; they then answer with a fallback value, report an error or do nothing. The
 * geometry work itself is done by CPath, and the built-ins must be registered through
 * Path_RegisterFunctions before scripts can reach any of it.
 */
#include "Files/Path/Path_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Path/Path_Class.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kSource = "Files/Path/Path_Main";

// Slot i of both arrays belongs to path number i. The table owns the CPath objects and the name
// texts; a null path marks an empty slot.
CPath** s_paths = nullptr;
char** s_names = nullptr;
int s_count = 0;

// Sets the length of both arrays together so that they cannot drift apart. Only slots from the old
// count upward are cleared, so s_count must keep its old value until the loop is done. Shrinking
// would drop pointers without freeing them; the callers here only grow the table or start from an
// empty one.
void Resize(int count)
{
    MemoryManager::SetLength(&s_paths, sizeof(CPath*) * size_t(count), kSource, __LINE__);
    MemoryManager::SetLength(&s_names, sizeof(char*) * size_t(count), kSource, __LINE__);
    for (int i = s_count; i < count; ++i) {
        s_paths[i] = nullptr;
        s_names[i] = nullptr;
    }
    s_count = count;
}

} // namespace

void Path_FreeAll()
{
    // The arrays hold only pointers, so the objects and names have to go before the arrays
    // themselves do.
    for (int i = 0; i < s_count; ++i) {
        delete s_paths[i];
        MemoryManager::Free(s_names[i]);
    }
    MemoryManager::Free(s_paths);
    MemoryManager::Free(s_names);
    // Nulled along with the count so that the next Resize starts from nothing instead of from
    // freed arrays.
    s_paths = nullptr;
    s_names = nullptr;
    s_count = 0;
}

void Path_ResetTable() { Path_FreeAll(); }

void Path_Load(const GameChunk& chunk)
{
    // The list is looked up before the old table is freed, so if that lookup throws, the previous
    // paths are still in place.
    const GameDataList list = chunk.ChunkList("path list");
    Path_FreeAll();
    Resize(int(list.count));
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t record = chunk.Record(list, i, 20, "path record");
        // The slot stays null but keeps its number: a list of three records with the middle offset
        // 0 gives paths 0 and 2, and Path_Exists(1) is false.
        if (record == 0)
            continue;
        auto* path = new CPath();
        // Stored in the table before it is loaded. LoadFromChunk can throw GameDataError, and the
        // path is then already owned by the table and goes with the next Path_FreeAll.
        s_paths[i] = path;
        path->LoadFromChunk(chunk, record);
        // A record without a name text gets an empty name.
        const char* name = chunk.String(chunk.U32(record, "path name"), "path name");
        s_names[i] = String_Duplicate(name != nullptr ? name : "");
    }
}

int Path_GetCount() { return s_count; }

// The range tests come first and guard the array access, so any integer from a script may be
// passed in.
bool Path_Exists(int index) { return index >= 0 && index < s_count && s_paths[index] != nullptr; }

CPath* Path_Get(int index) { return Path_Exists(index) ? s_paths[index] : nullptr; }

const char* Path_GetName(int index)
{
    if (!Path_Exists(index))
        return "<undefined>";
    // An existing path can have a null name, for example one that Path_Assign created in an
    // emptied slot. The returned text belongs to the table and dies with the path.
    return s_names[index] != nullptr ? s_names[index] : "";
}

int Path_Find(const char* name)
{
    if (name == nullptr)
        return -1;
    // A linear search; the null tests keep strcmp away from emptied slots and unnamed paths. With
    // duplicate names the lowest path number wins.
    for (int i = 0; i < s_count; ++i)
        if (s_paths[i] != nullptr && s_names[i] != nullptr && std::strcmp(s_names[i], name) == 0)
            return i;
    return -1;
}

int Path_Add()
{
    // Taken before Resize, which raises s_count. Emptied slots are not reused: with paths 0 to 2
    // and path 1 deleted, the next path is still number 3.
    const int index = s_count;
    Resize(s_count + 1);
    char name[256];
    std::snprintf(name, sizeof name, "__newpath%d", index);
    s_names[index] = String_Duplicate(name);
    s_paths[index] = new CPath();
    return index;
}

int Path_Duplicate(int index)
{
    if (!Path_Exists(index))
        return -1;
    // Path_Add may move the arrays, so the source pointer is read from s_paths only afterwards.
    // The copy keeps its generated "__newpath" name; only the path's contents are assigned.
    const int copy = Path_Add();
    s_paths[copy]->Assign(s_paths[index]);
    return copy;
}

bool Path_Assign(int destination, int source)
{
    // The source must exist, but the destination only has to lie inside the table: an emptied slot
    // is accepted and filled again below.
    if (!Path_Exists(source) || destination < 0 || destination >= s_count)
        return false;
    if (destination == source) {
        RuntimeError_Report("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    // A path revived this way has no name, so Path_GetName gives an empty text and Path_Find does
    // not find it.
    if (s_paths[destination] == nullptr)
        s_paths[destination] = new CPath();
    s_paths[destination]->Assign(s_paths[source]);
    return true;
}

bool Path_Delete(int index)
{
    if (!Path_Exists(index))
        return false;
    delete s_paths[index];
    MemoryManager::Free(s_names[index]);
    // Both entries are nulled so that lookups see an empty slot and Path_FreeAll does not free
    // them a second time. The count stays as it is.
    s_paths[index] = nullptr;
    s_names[index] = nullptr;
    return true;
}

// --- Built-ins --------------------------------------------------------------------------

namespace {

// Resolves argument 0 to a path, or to null when there is none. Nearly every built-in below goes
// through this and must test the result.
CPath* ArgPath(RValue* args) { return Path_Get(OBGI32(args, 0)); }

void F_PathName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetString(&result, Path_GetName(OBGI32(args, 0)));
}

void F_PathExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, Path_Exists(OBGI32(args, 0)) ? 1.0 : 0.0);
}

void F_PathGetLength(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CPath* path = ArgPath(args);
    // -1 stands for a missing path; an existing path without points has length 0, so the two can
    // be told apart.
    RValue_SetReal(&result, path ? path->GetLength() : -1.0);
}

void F_PathGetTime(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CPath* path = ArgPath(args);
    RValue_SetReal(&result, path ? double(path->GetTime() * OBGF(args, 1)) : -1.0);
}

void F_PathGetKind(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CPath* path = ArgPath(args);
    RValue_SetReal(&result, path ? double(path->GetKind()) : -1.0);
}

void F_PathGetClosed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CPath* path = ArgPath(args);
    // A missing path and an open path both give 0 here, unlike the -1 of the neighbouring queries.
    RValue_SetReal(&result, path && path->GetClosed() ? 1.0 : 0.0);
}

void F_PathGetPrecision(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CPath* path = ArgPath(args);
    RValue_SetReal(&result, path ? path->GetPrecision() : -1.0);
}

void F_PathGetNumber(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CPath* path = ArgPath(args);
    RValue_SetReal(&result, path ? path->GetCount() : -1.0);
}

// path_get_point_x / _y / _speed.
template <float PathPoint::*Field>
void F_PathGetPointField(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CPath* path = ArgPath(args);
    // The member pointer picks the field, so one body serves three built-ins. A bad point index is
    // not an error: GetPoint then supplies 0 for x and y and 1 for speed, while -1 is kept for a
    // missing path.
    RValue_SetReal(&result, path ? double(path->GetPoint(OBGI32(args, 1)).*Field) : -1.0);
}

// path_get_x / _y / _speed.
template <float (CPath::*Query)(float) const>
void F_PathGetAt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CPath* path = ArgPath(args);
    // Argument 1 is the fraction of the path's length, handed to the CPath query chosen by the
    // template argument.
    RValue_SetReal(&result, path ? double((path->*Query)(OBGF(args, 1))) : -1.0);
}

void F_PathSetKind(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // A negative number turns into a large unsigned one, which SetKind treats like any value above
    // 1: -1 becomes 4294967295 and ends up as 0, straight.
    if (CPath* path = ArgPath(args))
        path->SetKind(uint32_t(OBGI32(args, 1)));
}

void F_PathSetClosed(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPath* path = ArgPath(args))
        path->SetClosed(OBGB(args, 1));
}

void F_PathSetPrecision(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Out of range values are clamped by the path, so 12 is stored as 8 and -3 as 0.
    if (CPath* path = ArgPath(args))
        path->SetPrecision(OBGI32(args, 1));
}

void F_PathAdd(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, Path_Add()); }

void F_PathDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int index = OBGI32(args, 0);
    // Tested here so that the failure is reported; the script then gets 0 instead of the -1 that
    // Path_Duplicate itself would return.
    if (Path_Get(index) == nullptr) {
        RuntimeError_Report("Trying to duplicate non-existing path.", false);
        RValue_SetReal(&result, 0.0);
        return;
    }
    RValue_SetReal(&result, Path_Duplicate(index));
}

void F_PathAssign(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Assigning a path to itself gives two reports, the specific one from Path_Assign and then
    // this general one.
    if (!Path_Assign(OBGI32(args, 0), OBGI32(args, 1)))
        RuntimeError_Report("Error assigning a path.", false);
}

void F_PathAppend(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CPath* destination = ArgPath(args);
    CPath* source = Path_Get(OBGI32(args, 1));
    // Both sides are tested separately, so a call with two missing paths reports both before it
    // gives up.
    if (destination == nullptr)
        RuntimeError_Report("Appending to non-existing path.", false);
    if (source == nullptr)
        RuntimeError_Report("Appending a non-existing path.", false);
    if (destination != nullptr && source != nullptr)
        destination->Append(source);
}

void F_PathDelete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int index = OBGI32(args, 0);
    if (Path_Get(index) == nullptr) {
        RuntimeError_Report("Trying to delete non-existing path.", false);
        RValue_SetReal(&result, 0.0);
        return;
    }
    Path_Delete(index);
    RValue_SetReal(&result, 1.0);
}

void F_PathAddPoint(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The editing built-ins from here on ignore a missing path silently and leave the result value
    // untouched.
    if (CPath* path = ArgPath(args))
        path->AddPoint(OBGF(args, 1), OBGF(args, 2), OBGF(args, 3));
}

void F_PathInsertPoint(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPath* path = ArgPath(args))
        path->InsertPoint(OBGI32(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4));
}

void F_PathChangePoint(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPath* path = ArgPath(args))
        path->ChangePoint(OBGI32(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4));
}

void F_PathDeletePoint(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPath* path = ArgPath(args))
        path->DeletePoint(OBGI32(args, 1));
}

// path_clear_points, path_reverse, path_mirror, path_flip.
template <void (CPath::*Edit)()>
void F_PathEdit(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The template argument names the CPath method to run; it must take no arguments and return
    // nothing, which is why rotating, scaling and shifting have functions of their own.
    if (CPath* path = ArgPath(args))
        (path->*Edit)();
}

void F_PathRotate(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPath* path = ArgPath(args))
        path->Rotate(OBGF(args, 1));
}

void F_PathRescale(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPath* path = ArgPath(args))
        path->Scale(OBGF(args, 1), OBGF(args, 2));
}

void F_PathShift(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPath* path = ArgPath(args))
        path->Shift(OBGF(args, 1), OBGF(args, 2));
}

} // namespace

void Path_RegisterFunctions()
{
    // The first number is the argument count and has to cover the highest argument index the
    // handler reads: path_insert_point reads arguments 0 to 4 and is registered with 5. path_name
    // and path_get_name share one handler.
    Function_Add("path_name", F_PathName, 1, 1);
    Function_Add("path_exists", F_PathExists, 1, 1);
    Function_Add("path_get_name", F_PathName, 1, 1);
    Function_Add("path_get_length", F_PathGetLength, 1, 1);
    Function_Add("path_get_time", F_PathGetTime, 2, 1);
    Function_Add("path_get_kind", F_PathGetKind, 1, 1);
    Function_Add("path_get_closed", F_PathGetClosed, 1, 1);
    Function_Add("path_get_precision", F_PathGetPrecision, 1, 1);
    Function_Add("path_get_number", F_PathGetNumber, 1, 1);
    Function_Add("path_get_point_x", F_PathGetPointField<&PathPoint::x>, 2, 1);
    Function_Add("path_get_point_y", F_PathGetPointField<&PathPoint::y>, 2, 1);
    Function_Add("path_get_point_speed", F_PathGetPointField<&PathPoint::speed>, 2, 1);
    Function_Add("path_get_x", F_PathGetAt<&CPath::GetX>, 2, 1);
    Function_Add("path_get_y", F_PathGetAt<&CPath::GetY>, 2, 1);
    Function_Add("path_get_speed", F_PathGetAt<&CPath::GetSpeed>, 2, 1);
    Function_Add("path_set_kind", F_PathSetKind, 2, 1);
    Function_Add("path_set_closed", F_PathSetClosed, 2, 1);
    Function_Add("path_set_precision", F_PathSetPrecision, 2, 1);
    Function_Add("path_add", F_PathAdd, 0, 1);
    Function_Add("path_duplicate", F_PathDuplicate, 1, 1);
    Function_Add("path_assign", F_PathAssign, 2, 1);
    Function_Add("path_append", F_PathAppend, 2, 1);
    Function_Add("path_delete", F_PathDelete, 1, 1);
    Function_Add("path_add_point", F_PathAddPoint, 4, 1);
    Function_Add("path_insert_point", F_PathInsertPoint, 5, 1);
    Function_Add("path_change_point", F_PathChangePoint, 5, 1);
    Function_Add("path_delete_point", F_PathDeletePoint, 2, 1);
    Function_Add("path_clear_points", F_PathEdit<&CPath::Clear>, 1, 1);
    Function_Add("path_reverse", F_PathEdit<&CPath::Reverse>, 1, 1);
    Function_Add("path_mirror", F_PathEdit<&CPath::Mirror>, 1, 1);
    Function_Add("path_flip", F_PathEdit<&CPath::Flip>, 1, 1);
    Function_Add("path_rotate", F_PathRotate, 2, 1);
    Function_Add("path_rescale", F_PathRescale, 3, 1);
    Function_Add("path_shift", F_PathShift, 3, 1);
}
