/*
 * Implements the script, object definition and asset built-ins, and registers them together with
 * the other resource groups. Each handler converts its script arguments, looks up the script or
 * definition by index and writes its answer into the result value; an object setter changes the
 * shared definition itself rather than an instance. The small templates hold the lookup and the
 * missing-object case, so most object handlers supply only the field to read or write. Changes to
 * parents or events must be followed by a rebuild of the event lists. The helpers after the
 * namespace serve resource built-ins in general: setting string results, reading optional
 * arguments, walking index arrays and deleting with an existence check.
 */
#include "Files/Room/Room_Functions.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_ResourceGroup.h"

#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_ObjectLists.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Timeline/TimeLine_Main.h"

namespace {

// Gives every handler the one signature that Function_Add takes. Only F_ScriptExecute looks at
// argc; the others index args directly and so depend on the argument count given at registration.
#define HANDLER(name) void name(RValue& result, CInstance* self, CInstance* other, [[maybe_unused]] int argc, RValue* args)

// Script calls pass at most this many values: the script index and 15 arguments.
constexpr int kScriptExecuteValues = 16;

// --- Scripts ------------------------------------------------------------------------------

HANDLER(F_ScriptName) { Resource_SetName(result, Script_GetName(OBGI32(args, 0))); }
HANDLER(F_ScriptExists) { RValue_SetReal(&result, Script_Exists(OBGI32(args, 0)) ? 1 : 0); }

HANDLER(F_ScriptGetText)
{
    // An unknown script and a script without text both end as an empty string, so Resource_SetName
    // is not handed a null pointer from here.
    const CScript* script = Script_Get(OBGI32(args, 0));
    const char* text = script != nullptr ? script->GetText() : nullptr;
    Resource_SetName(result, text != nullptr ? text : "");
}

// A call without the script argument is a call of no script.
HANDLER(F_ScriptExecute)
{
    const int32_t script = argc >= 1 ? OBGI32(args, 0) : -1;
    if (!Script_Exists(script)) {
        RuntimeError_Report("Trying to execute non-existing script.", false);
        return;
    }
    // The first value is the script index, so the arguments number one fewer. With argc 20 the cap
    // gives 16 - 1 = 15 and the surplus is dropped; with argc 1 the count is 0 and Script_Perform
    // gets a null array.
    const int count = (argc < kScriptExecuteValues ? argc : kScriptExecuteValues) - 1;
    // Copies by value: Script_Perform releases them after the run.
    RValue arguments[kScriptExecuteValues];
    for (int i = 0; i < count; ++i) {
        // The slot must hold a valid value before RValue_Copy writes to it, hence undefined first;
        // the final copy into the result follows the same order.
        RValue_SetUndefined(&arguments[i]);
        RValue_Copy(&arguments[i], &args[i + 1]);
    }
    RValue local;
    RValue_SetUndefined(&local);
    const bool ok = Script_Perform(script, self, other, count, &local, count > 0 ? arguments : nullptr);
    // A run can fail through its return value or through the shared error flag, so both are
    // checked. The flag is cleared after reporting, otherwise the next script_execute would report
    // this error again even if its own run succeeded.
    if (!ok || g_RuntimeErrors.scriptErrorFlag) {
        RuntimeError_Report(RuntimeError_RunErrorText(), false);
        g_RuntimeErrors.scriptErrorFlag = false;
    }
    // The old result is released before it is overwritten, then the script's value is copied in
    // and the local one released, which leaves the result as the remaining holder. This also
    // happens after a reported error, once the report returns.
    RValue_Release(&result);
    RValue_SetUndefined(&result);
    RValue_Copy(&result, &local);
    RValue_Release(&local);
}

// --- Object definitions --------------------------------------------------------------------

HANDLER(F_ObjectName) { Resource_SetName(result, Object_GetName(OBGI32(args, 0))); }
HANDLER(F_ObjectExists) { RValue_SetReal(&result, Object_Exists(OBGI32(args, 0)) ? 1 : 0); }

// A field of the definition, or the missing value.
template <class Read>
void ObjectField(RValue& result, RValue* args, double missing, Read read)
{
    // The definition is checked before the reader runs, so the lambdas passed in may dereference
    // their pointer without a test of their own.
    const CObjectDef* def = Object_Get(OBGI32(args, 0));
    RValue_SetReal(&result, def != nullptr ? read(def) : missing);
}

// Index and depth getters answer -1 for a missing object, flag getters 0. A script therefore can't
// tell from object_get_parent alone whether the object has no parent or doesn't exist.
HANDLER(F_ObjectGetSprite) { ObjectField(result, args, -1, [](const CObjectDef* d) { return d->spriteIndex; }); }
HANDLER(F_ObjectGetSolid) { ObjectField(result, args, 0, [](const CObjectDef* d) { return d->flags & OBJECT_FLAG_SOLID ? 1 : 0; }); }
HANDLER(F_ObjectGetVisible) { ObjectField(result, args, 0, [](const CObjectDef* d) { return d->flags & OBJECT_FLAG_VISIBLE ? 1 : 0; }); }
HANDLER(F_ObjectGetDepth) { ObjectField(result, args, -1, [](const CObjectDef* d) { return d->depth; }); }
HANDLER(F_ObjectGetPersistent)
{
    ObjectField(result, args, 0, [](const CObjectDef* d) { return d->flags & OBJECT_FLAG_PERSISTENT ? 1 : 0; });
}
HANDLER(F_ObjectGetMask) { ObjectField(result, args, -1, [](const CObjectDef* d) { return d->maskIndex; }); }
HANDLER(F_ObjectGetParent) { ObjectField(result, args, -1, [](const CObjectDef* d) { return d->parentIndex; }); }
HANDLER(F_ObjectGetPhysics) { ObjectField(result, args, 0, [](const CObjectDef* d) { return d->usesPhysics; }); }

// Every value of the parent chain is compared, the negative one that ends it too.
HANDLER(F_ObjectIsAncestor)
{
    const int32_t object = OBGI32(args, 0), ancestor = OBGI32(args, 1);
    // The walk starts at the object's own parent, so an object is not its own ancestor. If 7 has
    // parent 3 and 3 has parent 1, asking for ancestor 1 compares 3, moves to definition 3,
    // compares 1 and answers 1.
    const CObjectDef* def = Object_Get(object);
    // The chain has no loops (the container checks and object_set_parent
    // refuse them); the bound keeps a damaged one from running on.
    for (int steps = 0; def != nullptr && steps <= Object_Count(); ++steps) {
        if (def->parentIndex == ancestor) {
            RValue_SetReal(&result, 1);
            return;
        }
        def = Object_Get(def->parentIndex);
    }
    RValue_SetReal(&result, 0);
}

// Setters do nothing when the object is missing.
template <class Write>
void SetObjectField(RValue* args, Write write)
{
    CObjectDef* def = Object_Get(OBGI32(args, 0));
    if (def != nullptr)
        write(def);
}

// Touches only the given bit: with flags 0101, switching 0100 off leaves 0001, and switching 0010
// on gives 0111.
void SetFlag(CObjectDef* def, uint32_t flag, bool on) { def->flags = on ? def->flags | flag : def->flags & ~flag; }

HANDLER(F_ObjectSetDepth)
{
    const int32_t depth = OBGI32(args, 1);
    SetObjectField(args, [depth](CObjectDef* d) { d->depth = depth; });
}
HANDLER(F_ObjectSetSprite)
{
    const int32_t sprite = OBGI32(args, 1);
    SetObjectField(args, [sprite](CObjectDef* d) { d->spriteIndex = sprite; });
}
HANDLER(F_ObjectSetMask)
{
    const int32_t mask = OBGI32(args, 1);
    SetObjectField(args, [mask](CObjectDef* d) { d->maskIndex = mask; });
}
// The flag is a template parameter, so each instance is a plain function that can be registered as
// a handler, with no need for a captured flag.
template <uint32_t Flag>
HANDLER(F_ObjectSetFlag)
{
    const bool on = OBGB(args, 1);
    SetObjectField(args, [on](CObjectDef* d) { SetFlag(d, Flag, on); });
}

HANDLER(F_ObjectSetParent)
{
    const int32_t object = OBGI32(args, 0), parent = OBGI32(args, 1);
    CObjectDef* def = Object_Get(object);
    if (object == parent || def == nullptr)
        return;
    if (parent < 0) {
        def->parentIndex = -1;
        Object_EventsChanged();
        return;
    }
    // The new parent must exist before its chain can be checked, and both checks come before any
    // write, so a refused call leaves the old parent in place.
    CObjectDef* parentDef = Object_Get(parent);
    if (parentDef == nullptr) {
        RuntimeError_Report("Setting a non-existing parent.", false);
        return;
    }
    // If 3 already descends from 5, making 3 the parent of 5 would close the loop 5, 3, 5. The
    // case of an object as its own parent was already dropped above without an error.
    if (parentDef->HasAncestor(object)) {
        RuntimeError_Report("Creating a cycle in the parent relation.", false);
        return;
    }
    // The index and the pointer describe the same link and must change together, before the event
    // lists are rebuilt from the new relation.
    def->parentIndex = parent;
    def->parent = parentDef;
    Object_EventsChanged();
    Object_RebuildEventLists();
}

HANDLER(F_ObjectAdd) { RValue_SetReal(&result, Object_Add()); }

HANDLER(F_ObjectDelete)
{
    const int32_t object = OBGI32(args, 0);
    if (!Object_Exists(object)) {
        RuntimeError_Report("Trying to delete non-existing object.", false);
        RValue_SetReal(&result, 0);
        return;
    }
    Object_Delete(object);
    RValue_SetReal(&result, 1);
}

HANDLER(F_ObjectEventClear)
{
    const int32_t object = OBGI32(args, 0), kind = OBGI32(args, 1), subtype = OBGI32(args, 2);
    const CObjectDef* def = Object_Get(object);
    if (def == nullptr)
        return;
    // The lists are rebuilt only when an event was found and cleared; an unknown object or event
    // changes nothing.
    if (CEvent* event = def->GetEvent(kind, subtype)) {
        event->Clear();
        Object_RebuildEventLists();
    }
}

HANDLER(F_ObjectEventAdd) { dbg_csol->Output("object_event_add :: deprecated function\n"); }

// --- Assets -------------------------------------------------------------------------------

HANDLER(F_AssetGetIndex)
{
    // The previous result is released first because Constant_Lookup writes straight into it. The
    // temporary text lives until that call returns.
    RValue_Release(&result);
    Constant_Lookup(ArgText(args, 0).c_str(), &result);
}

HANDLER(F_AssetGetType)
{
    // Not in the order of the kinds' numbers: a script and a room of one name answer 6.
    static const struct {
        ConstantAssetKind kind;
        int number;
    } order[] = {{ASSET_OBJECT, 0},   {ASSET_SPRITE, 1}, {ASSET_SOUND, 2},    {ASSET_AUDIO, 2},
                 {ASSET_BACKGROUND, 4}, {ASSET_PATH, 5},  {ASSET_FONT, 7},     {ASSET_TIMELINE, 8},
                 {ASSET_SCRIPT, 6},   {ASSET_ROOM, 3},   {ASSET_SHADER, 10}};
    // Kept in a local so the text stays valid through all the lookups of the loop. The first kind
    // with a match wins: a name shared by an object and a sprite answers 0.
    const ArgText name(args, 0);
    for (const auto& entry : order)
        if (Constant_FindAsset(entry.kind, name.c_str()) >= 0) {
            RValue_SetReal(&result, entry.number);
            return;
        }
    RValue_SetReal(&result, -1);
}

void Script_RegisterFunctions()
{
    Function_Add("script_name", F_ScriptName, 1, 1);
    Function_Add("script_exists", F_ScriptExists, 1, 1);
    Function_Add("script_get_name", F_ScriptName, 1, 1);
    Function_Add("script_get_text", F_ScriptGetText, 1, 1);
    // The count of -1 lets the call take a varying number of arguments, which is why its handler
    // must check argc itself.
    Function_Add("script_execute", F_ScriptExecute, -1, 1);
}

void Object_RegisterFunctions()
{
    const bool oldFormat = !g_GameHeader.newFormat;
    Function_Add("object_name", F_ObjectName, 1, 1);
    Function_Add("object_exists", F_ObjectExists, 1, 1);
    Function_Add("object_get_name", F_ObjectName, 1, 1);
    Function_Add("object_get_sprite", F_ObjectGetSprite, 1, 1);
    Function_Add("object_get_solid", F_ObjectGetSolid, 1, 1);
    Function_Add("object_get_visible", F_ObjectGetVisible, 1, 1);
    // The depth pair exists only for games in the old format. As an index is a place in the table,
    // leaving the pair out moves each later built-in two places down.
    if (oldFormat) {
        Function_Add("object_get_depth", F_ObjectGetDepth, 1, 1);
        Function_Add("object_set_depth", F_ObjectSetDepth, 2, 1);
    }
    Function_Add("object_get_persistent", F_ObjectGetPersistent, 1, 1);
    Function_Add("object_get_mask", F_ObjectGetMask, 1, 1);
    Function_Add("object_get_parent", F_ObjectGetParent, 1, 1);
    Function_Add("object_get_physics", F_ObjectGetPhysics, 1, 1);
    Function_Add("object_is_ancestor", F_ObjectIsAncestor, 2, 1);
    Function_Add("object_set_sprite", F_ObjectSetSprite, 2, 1);
    Function_Add("object_set_solid", F_ObjectSetFlag<OBJECT_FLAG_SOLID>, 2, 1);
    Function_Add("object_set_visible", F_ObjectSetFlag<OBJECT_FLAG_VISIBLE>, 2, 1);
    Function_Add("object_set_persistent", F_ObjectSetFlag<OBJECT_FLAG_PERSISTENT>, 2, 1);
    Function_Add("object_set_mask", F_ObjectSetMask, 2, 1);
    Function_Add("object_set_parent", F_ObjectSetParent, 2, 1);
    Function_Add("object_set_collisions", F_ObjectSetFlag<OBJECT_FLAG_COLLISIONS>, 2, 1);
    Function_Add("object_add", F_ObjectAdd, 0, 1);
    Function_Add("object_delete", F_ObjectDelete, 1, 1);
    Function_Add("object_event_clear", F_ObjectEventClear, 3, 1);
    Function_Add("object_event_add", F_ObjectEventAdd, 4, 1);
}

void Asset_RegisterFunctions()
{
    Function_Add("asset_get_index", F_AssetGetIndex, 1, 1);
    Function_Add("asset_get_type", F_AssetGetType, 1, 1);
}

} // namespace

// Replaces whatever the result held with a string, releasing the old value first so that it isn't
// lost.
void Resource_SetName(RValue& result, const char* name)
{
    RValue_Release(&result);
    RValue_SetUndefined(&result);
    RValue_SetString(&result, name);
}

bool Resource_CurrentList() { return g_GameHeader.runnerVersion >= 800; }

// An argument the caller left out reads as 0, or false for a flag. The index is compared with argc
// before args is touched, so optional trailing arguments can be read without a separate check.
double ResourceArgs::Real(int i) const { return i < argc ? OBGR(args, i) : 0.0; }
int32_t ResourceArgs::Int(int i) const { return i < argc ? OBGI32(args, i) : 0; }
bool ResourceArgs::Flag(int i) const { return i < argc && OBGB(args, i); }
bool ResourceArgs::Positive(int i) const { return Real(i) > 0; }

void Resource_Unsupported(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    dbg_csol->Output("unsupported function\n");
    RValue_SetReal(&result, -1);
}

void Resource_WalkIndexArray(RValue& result, const RValue& value, const char* name, bool flush,
                             bool (*each)(int32_t index, const char* name, bool flush))
{
    // The failure value is set up front, so each early return below answers -1; only a walk that
    // reaches the end changes it to 0.
    RValue_SetReal(&result, -1);
    if (RValue_Kind(&value) != KIND_ARRAY || value.pRefArray == nullptr) {
        dbg_csol->Output("%s: parameter should be array of sprite indices\n", name);
        return;
    }
    const RefArray* array = value.pRefArray;
    if (array->rowCount != 1 || array->rows == nullptr) {
        dbg_csol->Output("%s: array parameter invalid\n", name);
        return;
    }
    // Flushed once ahead of the whole walk and only after the array has passed its checks; the
    // callback is told through the same flag.
    if (flush)
        GraphicsFlush();
    const RefArrayRow& row = array->rows[0];
    for (int32_t i = 0; i < row.length; ++i) {
        RValue* element = &row.values[i];
        // A wrong entry is logged and skipped without failing the call: for a number, a string and
        // a number, the callback runs twice and the result can still be 0. A callback that returns
        // false stops the walk and leaves -1.
        if (RValue_Kind(element) != KIND_NUMBER) {
            dbg_csol->Output("%s: array entry %d has wrong type\n", name, i);
            continue;
        }
        if (!each(RValue_ToInt32(element), name, flush))
            return;
    }
    RValue_SetReal(&result, 0);
}

void Resource_DeleteChecked(RValue& result, int32_t index, bool (*exists)(int), bool (*remove)(int),
                            const char* message)
{
    // The existence check guards the remover, which runs only for a valid index. A result of 0
    // means either a missing resource, which is also reported, or a remover that returned false.
    if (!exists(index)) {
        RuntimeError_Report(message, false);
        RValue_SetReal(&result, 0);
        return;
    }
    RValue_SetReal(&result, remove(index) ? 1 : 0);
}

// The group in its fixed order: a built-in's index is its place in the table.
void InitResourceFunctions()
{
    // Adding, removing or reordering a registration here or inside a group shifts the index of
    // each built-in registered after it.
    Sprite_RegisterFunctions();
    Background_RegisterFunctions();
    Sound_RegisterFunctions();
    Font_RegisterFunctions();
    Script_RegisterFunctions();
    Path_RegisterFunctions();
    TimeLine_RegisterFunctions();
    Object_RegisterFunctions();
    Room_RegisterFunctions();
    Asset_RegisterFunctions();
}
