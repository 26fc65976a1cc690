// The interpreter's side of the object layer: running a function object's
// code for the layer, the "Locals" object a new function object captures,
// the try records kept in call records, and the unwinding of a thrown
// exception to the nearest try record.
#include <cstring>

#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/VMBuffer.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Object/Object_Base.h"
#include "Files/Run/GameData.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Object.h"

namespace {

// The record of the frame's running call (the record under the first code at depth 0).
VMCallRecord* CallRecord(VMExec* f)
{
    uint8_t* at = f->stackBase;
    // The record must lie wholly inside the stack block before its tag and mark are read; null
    // tells the callers there is no call record, and so no try record, at stackBase.
    if (at == nullptr || at < f->stack || at + sizeof(VMCallRecord) > f->stack + f->stackSize) return nullptr;
    if (*VM_TagOf(f, at) != VM_TAG_FRAME || VM_Read<uint32_t>(at) != VM_CALL_MARK) return nullptr;
    return reinterpret_cast<VMCallRecord*>(at);
}

JSTryRecord* TryOf(VMExec* f)
{
    const VMCallRecord* record = CallRecord(f);
    return record != nullptr ? record->tryRecord : nullptr;
}

// Moves the frame to a handler's code offset.
void JumpTo(VMExec* f, int32_t offset)
{
    // The map holds one entry per 4 bytes of code, so offset 64 reads entry 16. It is read
    // unchecked: the caller tests the offset with IsInstruction first.
    f->pc = offset;
    f->currentInstruction = offset;
    f->handlerIndex = f->offsetMap[offset >> 2];
}

// A handler offset (from the script's try hook) that names an instruction of the running code.
bool IsInstruction(VMExec* f, int32_t offset) { return f->buffer != nullptr && f->buffer->IsInstructionStart(offset); }

} // namespace

JSInterpreterServices VM_ObjectLayerServices()
{
    JSInterpreterServices services;
    services.execute = VM_ExecuteForObjectLayer;
    services.createLocals = VM_CreateCallLocals;
    services.captureLocals = VM_CaptureLocals;
    services.unwindException = VM_UnwindException;
    services.pushTry = VM_PushTry;
    services.popTry = VM_PopTry;
    return services;
}

// Frees the whole chain and leaves the record with an empty one, so a second call does nothing.
// Each next pointer is read before its record is deleted.
void VM_FreeTryRecords(VMCallRecord* record)
{
    for (JSTryRecord* t = record->tryRecord; t != nullptr;) {
        JSTryRecord* next = t->next;
        delete t;
        t = next;
    }
    record->tryRecord = nullptr;
}

void VM_PushTry(int32_t catchOffset, int32_t finallyOffset)
{
    VMExec* f = VM_CurrentFrame();
    VMCallRecord* record = f != nullptr ? CallRecord(f) : nullptr;
    if (record == nullptr) return;
    // The new record goes in front, so the head is the innermost try block of the running call. An
    // offset of -1 means that the block has no such handler.
    record->tryRecord = new JSTryRecord{record->tryRecord, catchOffset, finallyOffset};
}

void VM_PopTry()
{
    VMExec* f = VM_CurrentFrame();
    VMCallRecord* record = f != nullptr ? CallRecord(f) : nullptr;
    if (record == nullptr || record->tryRecord == nullptr) return;
    JSTryRecord* head = record->tryRecord;
    record->tryRecord = head->next;
    delete head;
}

// At least one slot is asked for even when the game declares no locals, because
// VM_ExecuteForObjectLayer puts the arguments object into slot 0.
OBObjectBase* VM_CreateCallLocals() { return VM_CreateLocals(g_GameData.localCount > 0 ? g_GameData.localCount : 1); }

OBObjectBase* VM_CaptureLocals()
{
    VMExec* f = VM_CurrentFrame();
    if (f == nullptr || VM_FrameLocals(f) == nullptr) return nullptr;
    f->locals->flags |= OBJECT_FLAG_CAPTURED;
    return f->locals;
}

// Runs a code entry with slot 0 of its locals replaced by the arguments object; this happens only
// in object mode and when the locals have a slot.
void VM_ExecuteForObjectLayer(CCode* code, OBObjectBase* self, OBObjectBase* other, RValue* result,
                              OBObjectBase* locals, int argc, RValue* args, OBObjectBase* argumentsObject)
{
    if (GC_ObjectMode() && locals != nullptr && locals->slots != nullptr && locals->slotCount > 0) {
        GCContextStack_PopScope context(locals);
        RValue_Free(&locals->slots[0]);
        JS_SetObject(&locals->slots[0], argumentsObject, 5);
    }
    // The flag is copied so that BeginMark and EndMark stay paired even if profiling is switched
    // on or off while the code runs.
    const bool profiled = g_ProfilerActive;
    if (profiled) g_Profiler.BeginMark(PROFILE_KIND_CODE, uint32_t(code->index));
    VM_Execute(code, JS_AsSelf(self), JS_AsSelf(other), result, locals, argc, args);
    if (profiled) g_Profiler.EndMark();
}

// Searches from the current frame outwards. Within a frame, calls are returned from until one
// holds a try record or depth 0 is reached. The stack is not cleaned here: the handler's frame,
// resume position and code offset are stored, and VM_ResumeAtHandler does the rest.
void VM_UnwindException()
{
    JSExceptionState& state = g_JSException;
    for (VMExec* f = VM_CurrentFrame(); f != nullptr; f = f->outer) {
        uint8_t* resume = nullptr;
        while (f->callDepth > 0 && TryOf(f) == nullptr) resume = VM_ReturnFromCall(f);
        // No call was returned from, so the handler starts at the running call's stackBase and
        // everything that call had pushed is dropped.
        if (resume == nullptr) resume = f->stackBase;
        state.unwinding = true;
        JSTryRecord* t = TryOf(f);
        if (t == nullptr) continue;
        // Catch wins over finally: offsets 40 and 64 give 40, while -1 and 64 give 64.
        const int32_t offset = t->catchOffset != -1 ? t->catchOffset : t->finallyOffset;
        if (offset == -1 || !IsInstruction(f, offset)) continue;
        JumpTo(f, offset);
        state.resumeAt = resume;
        state.handlerFrame = f;
        return;
    }
    JS_ReportUnhandledException();
}

// Finishes the jump prepared by VM_UnwindException: drops the items from sp up to the resume
// position and pushes the thrown value for the handler. The stack grows downwards, so the resume
// position lies at or above sp; one outside that range is replaced by sp, and nothing is dropped.
uint8_t* VM_ResumeAtHandler(VMExec* f, uint8_t* sp)
{
    JSExceptionState& state = g_JSException;
    uint8_t* at = state.resumeAt;
    state.unwinding = false;
    if (at == nullptr || at < sp || at > f->stack + f->stackSize) at = sp;
    // A with block the jump leaves gives self and other back (the outermost
    // one's); call records are passed over whole.
    for (uint8_t* p = sp; p + 4 <= at;) {
        const bool frameWord = *VM_TagOf(f, p) == VM_TAG_FRAME;
        if (frameWord && p + sizeof(VMCallRecord) <= at && VM_Read<uint32_t>(p) == VM_CALL_MARK) {
            // Stepping over the whole record keeps its contents from being mistaken for a with
            // record.
            p += sizeof(VMCallRecord);
        } else if (frameWord && p + sizeof(VMWithRecord) <= at && VM_Read<uint32_t>(p) == VM_WITH_MARK) {
            VMWithRecord record;
            // The scan moves in steps of 4 bytes, so the record may not be aligned for its
            // pointers and is copied out.
            std::memcpy(&record, p, sizeof record);
            // The scan runs from the innermost block outwards, so a later record overwrites what
            // an earlier one restored.
            f->self = record.savedSelf;
            f->other = record.savedOther;
            p += sizeof(VMWithRecord);
        } else {
            p += 4;
        }
    }
    // The release has to come before the tags are reset, as the tags tell what the dropped bytes
    // are.
    VM_ReleaseRange(f, sp, at);
    VM_SetTags(f, sp, int(at - sp), VM_TAG_PLAIN);
    // Reserving can move the stack block, so from here on the position is room and no longer at.
    // Without room the handler starts without the thrown value.
    uint8_t* room = VM_Reserve(f, at, 16);
    if (room == nullptr) return at;
    RValue thrown;
    RValue_Copy(&thrown, &state.thrown);
    return VM_PushValue(f, room, thrown);
}

// True means that the handler belongs to another frame and this one must be left, with sp
// untouched. False means that f continues at its handler with the new sp.
bool VM_LeavesByException(VMExec* f, uint8_t** sp)
{
    if (g_JSException.handlerFrame != f)
        return true;
    *sp = VM_ResumeAtHandler(f, *sp);
    return false;
}

// --- the scope chain ------------------------------------------------------------------

namespace {

// The cell of a member slot in a scope (none created), when the scope has member slots.
RValue* ScopeCell(OBObjectBase* scope, int32_t id)
{
    return scope->slotCount > 0 ? JS_FindMember(scope, id - VARIABLE_ID_USER) : nullptr;
}

// An unset cell counts as absent, so the searches below go on to the next outer scope.
bool IsSet(const RValue* cell) { return cell != nullptr && RValue_Kind(cell) != KIND_UNSET; }

} // namespace

// The first scope with a set cell wins and hides the same name further out. False means that no
// scope has it, and out is then untouched.
bool VM_ScopeGet(int32_t id, int32_t index, RValue* out)
{
    for (OBObjectBase* scope = Variable_GlobalObject(); scope != nullptr; scope = scope->outerScope) {
        RValue* cell = ScopeCell(scope, id);
        if (!IsSet(cell)) continue;
        if (JS_IsAccessorProperty(cell)) {
            // The result starts as undefined, so a getter that stores nothing yields undefined.
            RValue_SetUndefined(out);
            JS_CallGetter(scope, out, cell);
        } else {
            RValue_GetIndexed(out, cell, index);
        }
        return true;
    }
    return false;
}

void VM_ScopeSet(int32_t id, int32_t index, const RValue* value)
{
    OBObjectBase* head = Variable_GlobalObject();
    OBObjectBase* target = nullptr;
    for (OBObjectBase* scope = head; scope != nullptr && target == nullptr; scope = scope->outerScope)
        if (IsSet(ScopeCell(scope, id))) target = scope;
    // A name set nowhere is created in the scope where the search began, provided it has member
    // slots; otherwise the write is dropped.
    if (target == nullptr) target = head != nullptr && head->slotCount > 0 ? head : nullptr;
    if (target == nullptr) return;
    RValue* cell = target->MemberCell(id - VARIABLE_ID_USER);
    if (cell == nullptr) return;
    if (JS_IsAccessorProperty(cell)) {
        JS_CallSetter(target, value, cell);
        return;
    }
    GCContextStack_PopScope context(target);
    // This has to be read before the write, which sets the cell. A new member gets the default
    // attributes, while an existing one keeps its own, put back after RValue_SetIndexed.
    const bool wasUnset = RValue_Kind(cell) == KIND_UNSET;
    const uint32_t flags = wasUnset ? JS_ATTRIBUTES : cell->flags;
    RValue_SetIndexed(cell, value, index);
    cell->flags = flags;
}

// Deletes only the nearest set member, so the same name in an outer scope becomes visible again. A
// name found nowhere counts as deleted; false is returned only for a member that is not
// configurable.
bool VM_ScopeDelete(int32_t id, int32_t)
{
    for (OBObjectBase* scope = Variable_GlobalObject(); scope != nullptr; scope = scope->outerScope) {
        RValue* cell = ScopeCell(scope, id);
        if (!IsSet(cell)) continue;
        if ((cell->flags & JS_CONFIGURABLE) == 0) return false;
        GCContextStack_PopScope context(scope);
        RValue_Free(cell);
        // The cell stays in its scope and is marked unset, which IsSet treats as missing.
        JS_SetUnset(cell);
        return true;
    }
    return true;
}
