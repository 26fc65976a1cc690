/*
 * Joins the debugger link and the interpreter in both directions. VM_ConnectDebugLink fills the
 * link's hook table with functions that write state, edit data structures, run watch code and
 * manage breakpoints. One of those hooks, InstallServer, fills s_linkServer and hands it to the
 * interpreter, which then calls back for conditions, pauses and polls. SetStep and the
 * markServiced hook write to that same object, so what they set counts while it is installed and
 * is lost at the next install. Array addresses named by the debugger are looked up among the live
 * values before they are used.
 */
#include "Files/Code/VM_DebugLink.h"

#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include <unordered_set>
#include <vector>

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_DebugState.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/VMBuffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Host/Clock/HostClock.h"
#include "Platform/MemoryManager.h"

namespace {

// The one server object handed to the interpreter. It has static lifetime because
// VM_SetDebugServer is given its address.
VMDebugServer s_linkServer;
CInstance* s_dummy = nullptr;

uint8_t* AsAddress(uint64_t address) { return reinterpret_cast<uint8_t*>(uintptr_t(address)); }

void PauseLoop() { Debug_PauseLoop(); }

// The hook has no return value, so a failed evaluation is reported through the script-error flag,
// which the interpreter reads after the call.
void EvaluateCondition(RValue* out, IBuffer* condition)
{
    if (!Debug_EvaluateCondition(condition->Data(), size_t(condition->Size()), out))
        g_RuntimeErrors.scriptErrorFlag = true;
}

// Kinds 0 to 4 pick a structure and any other number means a grid. For a grid, start is the column
// to send, not an element position.
void WriteStructure(IBuffer* buffer, uint32_t kind, int32_t id, int32_t start)
{
    switch (kind) {
    case 0: GetDSList(buffer, id, start); break;
    case 1: GetDSMap(buffer, id, start); break;
    case 2: GetDSStack(buffer, id, start); break;
    case 3: GetDSQueue(buffer, id, start); break;
    case 4: GetDSPriority(buffer, id, start); break;
    default: GetDSGrid(buffer, id, start); break;
    }
}

// Uses the same kind numbers as WriteStructure. A grid takes element as x and second as y; the
// other kinds ignore second.
bool SetStructure(uint32_t kind, int32_t id, int32_t element, int32_t second, const RValue* value)
{
    switch (kind) {
    case 0: return SetDSList(id, element, value);
    case 1: return SetDSMap(id, element, value);
    case 2: return SetDSStack(id, element, value);
    case 3: return SetDSQueue(id, element, value);
    case 4: return SetDSPriority(id, element, value);
    default: return SetDSGrid(id, element, second, value);
    }
}

// Arrays reachable from the globals, the instances and the running frames'
// locals: the only addresses the debugger may name.
void CollectArrays(const RValue* value, std::unordered_set<const RefArray*>& seen)
{
    if ((value->kind & KIND_MASK) != KIND_ARRAY || value->pRefArray == nullptr)
        return;
    const RefArray* array = value->pRefArray;
    // The array is recorded before its elements are visited, so an array that contains itself,
    // directly or through another, ends the recursion at the second visit.
    if (!seen.insert(array).second)
        return;
    for (int32_t r = 0; r < array->rowCount; ++r)
        for (int32_t c = 0; c < array->rows[r].length; ++c)
            CollectArrays(&array->rows[r].values[c], seen);
}

void CollectObject(OBObjectBase* object, std::unordered_set<const RefArray*>& seen)
{
    if (object == nullptr)
        return;
    for (int32_t i = 0; object->slots != nullptr && i < object->slotCount; ++i)
        CollectArrays(&object->slots[i], seen);
    // An object can hold members in its slot array and in its variable map, so both are walked.
    if (object->variables != nullptr) {
        CHashMap<int32_t, RValue*>& map = *object->variables;
        for (int i = map.Next(0); i >= 0; i = map.Next(i + 1))
            CollectArrays(map.At(i).value, seen);
    }
}

// Builds the set afresh at each call and compares the given number with the addresses in it. The
// number itself is never dereferenced, so a stale or invented address gives null.
RefArray* FindArray(uint64_t address)
{
    std::unordered_set<const RefArray*> seen;
    CollectObject(Variable_GlobalObject(), seen);
    if (RoomInstances* room = Instance_RoomLists())
        for (CInstance* i = room->active.head; i != nullptr; i = i->next)
            CollectObject(i, seen);
    for (VMExec* f = VM_CurrentFrame(); f != nullptr; f = f->outer) {
        CollectObject(f->locals, seen);
        // A frame without a locals object of its own may still have kept locals, and arrays held
        // there would otherwise not be found.
        if (f->locals == nullptr && !f->localsBorrowed) {
            uint32_t count;
            const RValue* kept = VM_KeptLocals(f, &count);
            for (uint32_t i = 0; i < count; ++i) CollectArrays(&kept[i], seen);
        }
    }
    for (const RefArray* a : seen)
        if (uint64_t(reinterpret_cast<uintptr_t>(a)) == address)
            return const_cast<RefArray*>(a);
    return nullptr;
}

// Runs watch bytes as a temporary code object named "watch". Returns false when the bytes are
// refused, the run fails or a script error was flagged.
bool RunCode(const uint8_t* bytes, uint32_t size, const char* const* strings, int count, RValue* out)
{
    char why[256];
    // Code is made of 4-byte words, so an empty buffer or a size such as 6 is refused before the
    // checker looks at the words.
    if (size == 0 || size % 4 != 0 || !VMBuffer_Check(bytes, size, 0, why, sizeof why))
        return false;
    CCode code(-1, false);
    code.name = "watch";
    code.bytecode = new VMBuffer();
    code.bytecode->code = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    std::memcpy(code.bytecode->code, bytes, size);
    code.bytecode->size = int32_t(size);
    VMExec* current = VM_CurrentFrame();
    CInstance* self = current ? current->self : nullptr;
    CInstance* other = current ? current->other : nullptr;
    // Passing the current frame's locals lets a watch expression read and change the locals of the
    // code that is stopped.
    OBObjectBase* locals = current ? VM_FrameLocals(current) : nullptr;
    if (!current) {
        // With no frame a dummy instance, made once, stands for self and other.
        if (!s_dummy)
            s_dummy = new CInstance(0, 0, 0, 0, false);
        self = other = s_dummy;
    }
    // Both flags are saved because a watch can run while another evaluation is under way; the
    // outer one must find its own values again afterwards.
    const bool watchBefore = g_RuntimeErrors.watchEvaluation;
    const bool errorBefore = g_RuntimeErrors.scriptErrorFlag;
    g_RuntimeErrors.watchEvaluation = true;
    g_RuntimeErrors.scriptErrorFlag = false;
    VM_SetWatchStrings(strings, count);
    const bool ran = VM_Execute(&code, self, other, out, locals, 0, nullptr);
    VM_SetWatchStrings(nullptr, 0);
    // The error flag has to be read here, before the next lines put the earlier value back.
    const bool failed = !ran || g_RuntimeErrors.scriptErrorFlag;
    g_RuntimeErrors.watchEvaluation = watchBefore;
    g_RuntimeErrors.scriptErrorFlag = errorBefore;
    return !failed;
}

// Records where a step starts, so the debug loop can compare later instructions with it. A
// negative mode cancels stepping, and without a running frame the start stays at line -1, no code
// and depth 0.
void SetStep(int32_t mode)
{
    VMDebugServer& s = s_linkServer;
    s.stepMode = mode < 0 ? -1 : mode;
    s.stepLine = -1;
    s.stepCode = nullptr;
    s.stepDepth = 0;
    if (mode < 0)
        return;
    if (const VMExec* f = VM_CurrentFrame()) {
        s.stepLine = VM_FrameLine(f);
        s.stepCode = f->code;
        s.stepDepth = VM_FrameDepth(f);
    }
}

void InstallServer(bool on)
{
    if (on) {
        // Starting from a fresh object drops any step or break request left from an earlier
        // session.
        s_linkServer = VMDebugServer();
        s_linkServer.evaluate = EvaluateCondition;
        s_linkServer.pauseLoop = PauseLoop;
        s_linkServer.tick = Debug_Tick;
        s_linkServer.pollSwitch = true;
        s_linkServer.lastPollMicros = HostClock_Microseconds();
        s_linkServer.writeDebugOutput = Debug_WriteMessages;
        // The hook is copied at this moment, so one set later is not used until the server is
        // installed again.
        s_linkServer.writeTextures = g_DebugLinkHooks.writeSurfaceList;
        s_linkServer.writeLastError = Debug_WriteErrorText;
        VM_SetDebugServer(&s_linkServer);
    } else {
        VM_SetDebugServer(nullptr);
    }
}

} // namespace

void VM_ConnectDebugLink()
{
    DebugLinkHooks& h = g_DebugLinkHooks;
    h.writeValue = VM_WriteValue;
    h.writeInstanceDetails = VM_WriteInstanceDetails;
    h.writeObjectProperties = [](IBuffer* buffer, OBObjectBase* object) { VM_WriteObjectProperties(buffer, object, true); };
    h.writeOverview = VM_WriteDebugOverview;
    h.writeState = VM_WriteDebugState;
    h.writeStructure = WriteStructure;
    h.setStructure = SetStructure;
    h.findArray = FindArray;
    h.runCode = RunCode;
    h.addBreakpoint = [](uint64_t address, int32_t size, const uint8_t* condition) {
        VM_AddBreakpoint(AsAddress(address), size, condition);
    };
    h.removeBreakpoint = [](uint64_t address) { VM_RemoveBreakpoint(AsAddress(address)); };
    h.clearBreakpoints = VM_ClearBreakpoints;
    h.armBreakpoints = VM_ArmBreakpoints;
    h.disarmBreakpoints = VM_DisarmBreakpoints;
    h.installServer = InstallServer;
    h.setStep = SetStep;
    // Takes the host clock's time and ignores its argument, so the next poll is measured from the
    // same clock the server started with.
    h.markServiced = [](uint64_t) { s_linkServer.lastPollMicros = HostClock_Microseconds(); };
}
