/*
 * Lets scripts perform events, set alarms, reach variables by name, print debug text, change the
 * game speed and read the call stack. InitMiscFunctions registers the handlers under their script
 * names and then adds the date, external and OS groups. The variable handlers first turn a name
 * into one numeric id, where ids below VARIABLE_ID_USER are built-in variables and the rest are
 * slots, and then read or write through that id. Inherited events depend on the g_CurrentEvent
 * globals, which name the event being run.
 */
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Object/Object_Base.h"

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_Overlay.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_External.h"
#include "Files/Function/Function_GameGroup.h"
#include "Files/Function/Function_OS.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_FrameClock.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

namespace {

// The handlers in this unnamed namespace are reached only through the pointers that
// InitMiscFunctions registers. None of them reads argc, so each relies on the argument count given
// at its registration.
#define HANDLER(name) void name(RValue& result, CInstance* self, CInstance* other, [[maybe_unused]] int argc, RValue* args)

// Valid alarm indices are 0 to 11; alarm_set and alarm_get both test against this bound.
constexpr int ALARM_COUNT = 12;

// --- Events ------------------------------------------------------------------------------

HANDLER(F_EventPerform)
{
    const int32_t type = OBGI32(args, 0), subtype = OBGI32(args, 1);
    // Without a self instance the call does nothing.
    if (self != nullptr)
        PerformInstanceEvent(self, other, type, subtype);
}

HANDLER(F_EventUser)
{
    // User events are the other-event subtypes 10 and up; a number whose
    // subtype does not fit names no event.
    const int64_t subtype = int64_t(OBGI32(args, 0)) + 10;
    // The sum is made in 64 bits because the largest arguments would overflow int32_t: 2147483640
    // gives 2147483650, which fails this test, while 3 gives subtype 13.
    if (self != nullptr && subtype <= INT32_MAX)
        PerformInstanceEvent(self, other, ev_other, int32_t(subtype));
}

HANDLER(F_EventPerformObject)
{
    const int32_t object = OBGI32(args, 0), type = OBGI32(args, 1), subtype = OBGI32(args, 2);
    // Only the object index comes from the script; self and other stay those of the calling code.
    PerformEventGuarded(self, other, object, type, subtype);
}

// The nearest ancestor's code of the running event: performed with the
// parent's object, whose lookup goes on up the chain.
HANDLER(F_EventInherited) { Event_PerformInherited(self, other); }

// --- Alarms --------------------------------------------------------------------------------

HANDLER(F_AlarmSet)
{
    const int32_t index = OBGI32(args, 0), value = OBGI32(args, 1);
    // An index such as 12 or -1 is ignored without an error.
    if (self != nullptr && index >= 0 && index < ALARM_COUNT)
        self->SetAlarm(index, value);
}

HANDLER(F_AlarmGet)
{
    const int32_t index = OBGI32(args, 0);
    // The index is tested before GetAlarm is called; a missing instance or an index out of range
    // reads as -1.
    const bool valid = self != nullptr && index >= 0 && index < ALARM_COUNT;
    RValue_SetReal(&result, valid ? self->GetAlarm(index) : -1);
}

// --- Variables by name -----------------------------------------------------------------------

// The variable's id on the object: a built-in variable's id, else 100000 + the
// slot the name has; -1 when the name has neither.
int32_t VariableId(OBObjectBase* object, const char* name)
{
    if (name == nullptr)
        return -1;
    // Built-in names are tried first, so a built-in hides any slot of the same name. The setters
    // below use the same order, which keeps reads and writes of one name on the same variable.
    const int builtin = Variable_FindBuiltin(name);
    if (builtin >= 0)
        return builtin;
    // The slot is looked up on the object passed in, so the id belongs to that object. Slot 5
    // gives 100005, and a failed lookup stays -1 instead of becoming an id just below the user
    // range.
    const int slot = Variable_FindSlot(object, name);
    return slot >= 0 ? VARIABLE_ID_USER + slot : -1;
}

// The value has been set (a built-in variable always has).
template <class Read>
bool HasValue(int32_t id, Read read)
{
    // The read callback takes an id and a value to fill, and returns whether it succeeded. It is
    // called only for slot ids, so asking about a built-in never reads that variable.
    if (id < 0)
        return false;
    if (id < VARIABLE_ID_USER)
        return true;
    // The scratch value starts as undefined so that the release below has a valid value to work on
    // even when the read fails.
    RValue scratch;
    RValue_SetUndefined(&scratch);
    // A successful read is not enough: a slot can be there while its value is still of the unset
    // kind, which counts as not existing.
    const bool set = read(id, &scratch) && RValue_Kind(&scratch) != KIND_UNSET;
    RValue_Release(&scratch);
    return set;
}

HANDLER(F_VariableGlobalExists)
{
    // The temporary ArgText lasts until the end of this statement, which covers the lookup. The
    // name pointer must not be kept beyond it.
    const int32_t id = VariableId(Variable_GlobalObject(), ArgText(args, 0).get());
    RValue_SetBool(&result, HasValue(id, [](int32_t n, RValue* out) { return Variable_GetGlobal(n, VARIABLE_NO_INDEX, out); }));
}

HANDLER(F_VariableGlobalGet)
{
    const int32_t id = VariableId(Variable_GlobalObject(), ArgText(args, 0).get());
    // The result is made undefined before the checks, so that each early return below leaves it
    // that way.
    RValue_Release(&result);
    RValue_SetUndefined(&result);
    // A global read has no instance to offer, so built-in ids below BuiltinGlobalStart stop here
    // and give undefined. Those from BuiltinGlobalStart up go on to Variable_Get with a null
    // instance.
    if (id < 0 || (id < VARIABLE_ID_USER && id < BuiltinGlobalStart))
        return;
    if (id < VARIABLE_ID_USER) {
        Variable_Get(nullptr, id, VARIABLE_NO_INDEX, &result);
        return;
    }
    // A failed read or an unset value is turned into undefined, so the unset kind does not reach
    // the script.
    if (!Variable_GetGlobal(id, VARIABLE_NO_INDEX, &result) || RValue_Kind(&result) == KIND_UNSET)
        RValue_SetUndefined(&result);
}

HANDLER(F_VariableGlobalSet)
{
    // Held in a named object because the text is used by several calls further down.
    const ArgText text(args, 0);
    const char* name = text.get();
    if (name == nullptr)
        return;
    const int builtin = Variable_FindBuiltin(name);
    if (builtin >= 0) {
        // A write to a built-in below BuiltinGlobalStart is dropped. The return that follows
        // applies to both cases, so no global slot is added under a built-in's name.
        if (builtin >= BuiltinGlobalStart)
            Variable_Set(nullptr, builtin, VARIABLE_NO_INDEX, &args[1]);
        return;
    }
    // Setting a name that has no slot yet adds one, so this call also creates global variables.
    const int slot = Variable_FindOrAddSlot(Variable_GlobalObject(), name);
    if (slot >= 0)
        Variable_SetGlobal(VARIABLE_ID_USER + slot, VARIABLE_NO_INDEX, &args[1]);
}

// Marked and deactivated instances are found; negative ids and object
// indices find nothing.
CInstance* InstanceById(int32_t id) { return id >= 0 ? Instance_FindById(id) : nullptr; }

HANDLER(F_VariableInstanceExists)
{
    const int32_t target = OBGI32(args, 0);
    const ArgText text(args, 1);
    const char* name = text.get();
    CInstanceIterator it;
    // The target may stand for several instances, and self and other are handed over to resolve
    // it. The first live instance that has the variable set decides the answer; the getter and
    // setter below instead take a single instance id.
    it.Init(target, self, other, false);
    for (CInstance* instance = it.Current(); instance != nullptr; instance = it.Next()) {
        if (!Instance_IsLive(instance))
            continue;
        // The id is worked out again for each instance, since the slot lookup depends on the
        // object.
        const int32_t id = VariableId(instance, name);
        if (HasValue(id, [instance](int32_t n, RValue* out) { return Variable_Get(instance, n, VARIABLE_NO_INDEX, out); })) {
            RValue_SetBool(&result, true);
            return;
        }
    }
    RValue_SetBool(&result, false);
}

HANDLER(F_VariableInstanceGet)
{
    CInstance* instance = InstanceById(OBGI32(args, 0));
    const ArgText text(args, 1);
    const char* name = text.get();
    RValue_Release(&result);
    RValue_SetUndefined(&result);
    // The instance is tested before the lookup; with none, the id is -1 and the result stays
    // undefined.
    const int32_t id = instance != nullptr ? VariableId(instance, name) : -1;
    if (id < 0)
        return;
    if (!Variable_Get(instance, id, VARIABLE_NO_INDEX, &result) || RValue_Kind(&result) == KIND_UNSET)
        RValue_SetUndefined(&result);
}

HANDLER(F_VariableInstanceSet)
{
    CInstance* instance = InstanceById(OBGI32(args, 0));
    const ArgText text(args, 1);
    const char* name = text.get();
    if (instance == nullptr || name == nullptr)
        return;
    const int builtin = Variable_FindBuiltin(name);
    // A name that is not built in gets a slot on this instance if it has none, so setting can
    // create the variable.
    const int32_t id = builtin >= 0 ? builtin : VARIABLE_ID_USER + Variable_FindOrAddSlot(instance, name);
    Variable_Set(instance, id, VARIABLE_NO_INDEX, &args[2]);
}

// The names of the set variables an instance keeps in a variable map; an
// instance with a slot array gives an empty array.
HANDLER(F_VariableInstanceGetNames)
{
    CInstance* instance = InstanceById(OBGI32(args, 0));
    RValue_Release(&result);
    result.flags = 0;
    result.kind = KIND_ARRAY;
    // The array is made before the instance is checked, so an unknown id gives an empty array and
    // not undefined.
    result.pRefArray = RefArray_Create(&result);
    if (instance == nullptr || instance->variables == nullptr)
        return;
    int32_t next = 0;
    // The walk covers the map's whole capacity, because used entries lie scattered among empty
    // ones, whose hash is 0. The separate counter next moves only for names that are kept, so
    // three set variables fill indices 0 to 2 without gaps.
    for (int i = 0; i < instance->variables->Capacity(); ++i) {
        const auto& entry = instance->variables->At(i);
        if (entry.hash == 0 || entry.value == nullptr || RValue_Kind(entry.value) == KIND_UNSET)
            continue;
        RValue name;
        RValue_SetUndefined(&name);
        // The entry's key is the slot number, so adding VARIABLE_ID_USER gives the same id that
        // VariableId would.
        RValue_SetString(&name, Variable_GetName(nullptr, -1, VARIABLE_ID_USER + entry.key));
        Array_SetValue(&result, &name, next++);
        RValue_Release(&name);
    }
}

// --- Debug --------------------------------------------------------------------------------

HANDLER(F_ShowDebugMessage) { ShowDebugMessage(&args[0]); }

HANDLER(F_ShowDebugOverlay)
{
    // Only the timing bit changes; other overlay switches keep their state. The cast brings the
    // complement, which is computed as an int, back to the width of the switches.
    if (OBGB(args, 0))
        g_DebugOverlay.switches |= DEBUG_OVERLAY_TIMING;
    else
        g_DebugOverlay.switches &= static_cast<uint8_t>(~DEBUG_OVERLAY_TIMING);
}

// Commands are matched on the first characters of the text, in this order.
// The collector's threads are not switches of this runner: their commands
// match and change nothing.
HANDLER(F_DebugEvent)
{
    const ArgText argument(args, 0);
    const char* text = argument.get();
    if (text == nullptr)
        return;
    // The text is traced before any matching, so unknown commands are recorded too. It goes
    // through "%s" so that percent signs in it are not read as a format.
    MemoryTrace_Event("%s", text);
    struct Command {
        const char* name;
        size_t compared;
        void (*act)();
    };
    // The number is how many leading characters must agree, with case. DumpMemory compares 6, so
    // any text starting with "DumpMe" matches, while "Dump" is too short to match. On and Off
    // already differ within the compared characters, so neither catches the other.
    static const Command commands[] = {
        {"DumpMemory", 6, [] { Console_PrintMemoryTotals(); }},
        {"VMTraceOn", 9, [] { g_GCMarkState.traceCreation = true; }},
        {"VMTraceOff", 10, [] { g_GCMarkState.traceCreation = false; }},
        {"VMBadRefsIgnore", 15, [] { VM_SetIgnoreBadReferences(true); }},
        {"VMBadRefsCrash", 14, [] { VM_SetIgnoreBadReferences(false); }},
        {"MultithreadGCOn", 15, [] {}},
        {"MultithreadGCOff", 15, [] {}},
    };
    for (const Command& command : commands)
        if (std::strncmp(text, command.name, command.compared) == 0) {
            command.act();
            return;
        }
}

// --- Game speed ---------------------------------------------------------------------------

HANDLER(F_GameSetSpeed)
{
    const double speed = OBGR(args, 0);
    const int32_t type = OBGI32(args, 1);
    // A negative speed shows the message and leaves the clock as it was.
    if (speed < 0) {
        RuntimeError_Show("game_set_speed() - game time can't run backwards", false);
        return;
    }
    // Zero is handled before the unit is looked at, which also keeps it out of the division below.
    // Type 0 is frames per second and type 1 microseconds per frame, so 20000 with type 1 sets 50
    // frames per second. Other types change nothing.
    if (speed == 0)
        g_FrameClock.SetFPS(0);
    else if (type == 0)
        g_FrameClock.SetFPS(speed);
    else if (type == 1)
        g_FrameClock.SetFPS(1000000.0 / speed);
}

HANDLER(F_GameGetSpeed)
{
    const int32_t type = OBGI32(args, 0);
    // A fixed rate of 0 or less reads as 0 in either unit, and the division below is not reached.
    if (g_FrameClock.FixedRate() <= 0) {
        RValue_SetReal(&result, 0);
        return;
    }
    const double rate = g_FrameClock.GetFPS();
    // Any type other than 0 gives microseconds per frame: a rate of 50 reads as 20000.
    RValue_SetReal(&result, type == 0 ? rate : 1000000.0 / rate);
}

} // namespace

void ShowDebugMessage(RValue* value)
{
    // Text is made only for values that are not strings, and only that made text is freed at the
    // end; a string's own text still belongs to the value.
    char* made = RValue_Kind(value) == KIND_STRING ? nullptr : RValue_TextForm(value);
    const char* text = made != nullptr ? made : RValue_GetStringText(value);
    if (text == nullptr)
        text = "";
    const size_t length = std::strlen(text);
    if (length <= 1024) {
        rel_csol->Output("%s\n", text);
    } else {
        // Longer text goes out in pieces of 1023 bytes, with the newline only after the last, so
        // it still reads as one line. Taking 1 off the length keeps the last piece from being
        // empty: 2046 bytes give one full piece and a rest of 1023, and 2047 give two and a rest
        // of 1.
        const size_t pieces = (length - 1) / 1023;
        for (size_t i = 0; i < pieces; ++i)
            rel_csol->Output("%.*s", 1023, text + i * 1023);
        rel_csol->Output("%s\n", text + pieces * 1023);
    }
    MemoryManager::Free(made);
}

// The script call stack, innermost frame first: "name" for a built-in's
// frame (line below 0), else "name:line" (the 1-based line), then the real 0.
void F_DebugGetCallstack(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    int32_t count = 0;
    for (const CallstackFrame* frame = Callstack_Head(); frame != nullptr; frame = frame->previous)
        ++count;
    // The frames are counted first so that the array is made at its final size. The extra element
    // is never overwritten and stays as the closing 0: two frames fill indices 0 and 1, and index
    // 2 ends the list.
    const std::vector<double> zeros(size_t(count) + 1, 0.0);
    RValue_Free(&result);
    RValue_MakeRealArray(&result, count + 1, zeros.data());
    int32_t k = 0;
    for (const CallstackFrame* frame = Callstack_Head(); frame != nullptr; frame = frame->previous, ++k) {
        const std::string name = frame->name != nullptr ? frame->name : "";
        RValue text;
        RValue_SetUndefined(&text);
        RValue_CreateString(&text, frame->line < 0 ? name.c_str() : (name + ":" + std::to_string(frame->line + 1)).c_str());
        RValue_SetIndexed(&result, &text, k);
        RValue_Free(&text);
    }
}

void Event_PerformInherited(CInstance* self, CInstance* other)
{
    // The search starts from the object whose event code is running, not from self's own object.
    // Starting from self's object would pick the same parent again when that parent's code asks
    // for its inherited event.
    const CObjectDef* running = Object_Get(g_CurrentEventObject);
    if (running == nullptr || g_CurrentEventType < 0 || g_CurrentEventType >= OBJECT_EVENT_KINDS)
        return;
    const int32_t parent = running->parentIndex;
    // When the parent index names no object, the call ends quietly.
    if (Object_Exists(parent))
        PerformEventGuarded(self, other, parent, g_CurrentEventType, g_CurrentEventNumber);
}

// The number after each handler is the argument count. It must cover the highest args index the
// handler reads, because the handlers do not check it: variable_instance_set reads args[2] and so
// needs 3.
void InitMiscFunctions(bool leaveOutExternalDLL)
{
    Function_Add("event_perform", F_EventPerform, 2, 1);
    Function_Add("event_user", F_EventUser, 1, 1);
    Function_Add("event_perform_object", F_EventPerformObject, 3, 1);
    Function_Add("event_inherited", F_EventInherited, 0, 1);
    Function_Add("alarm_set", F_AlarmSet, 2, 1);
    Function_Add("alarm_get", F_AlarmGet, 1, 1);
    Function_Add("variable_global_exists", F_VariableGlobalExists, 1, 1);
    Function_Add("variable_global_get", F_VariableGlobalGet, 1, 1);
    Function_Add("variable_global_set", F_VariableGlobalSet, 2, 1);
    Function_Add("variable_instance_exists", F_VariableInstanceExists, 2, 1);
    Function_Add("variable_instance_get", F_VariableInstanceGet, 2, 1);
    Function_Add("variable_instance_set", F_VariableInstanceSet, 3, 1);
    Function_Add("variable_instance_get_names", F_VariableInstanceGetNames, 1, 1);
    Function_Add("show_debug_message", F_ShowDebugMessage, 1, 1);
    Function_Add("show_debug_overlay", F_ShowDebugOverlay, 1, 1);
    Function_Add("debug_event", F_DebugEvent, 1, 1);
    Function_Add("game_set_speed", F_GameSetSpeed, 2, 1);
    Function_Add("game_get_speed", F_GameGetSpeed, 1, 1);
    Function_Add("debug_get_callstack", F_DebugGetCallstack, 0, 1);
    InitDateFunctions();
    // When external libraries are left out, their built-ins are not registered at all; the other
    // groups are unaffected.
    if (!leaveOutExternalDLL)
        InitExternalFunctions();
    InitOSFunctions();
}
