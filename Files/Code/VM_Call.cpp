// Calls, returns and with blocks: script calls push a call record under
// their arguments and switch the frame to the callee's code; returns restore
// the caller; pushenv and popenv keep a with record on the stack while the
// block visits its instances.
#include <cstddef>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/VMBuffer.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Run/GameData.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Global.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_ToObject.h"

namespace {

template <class Record> Record ReadRecord(const uint8_t* p)
{
    Record r;
    std::memcpy(&r, p, sizeof r);
    return r;
}

// True when a whole record of the interpreter's own words with that mark lies at p.
bool IsRecord(VMExec* f, const uint8_t* p, int bytes, uint32_t mark, const uint8_t* limit)
{
    if (p < f->stack || p + bytes > limit) return false;
    const uint8_t* t = VM_TagOf(f, p);
    for (int i = 0; i < bytes / 4; ++i)
        if (t[i] != VM_TAG_FRAME) return false;
    return VM_Read<uint32_t>(p) == mark;
}

// Removes a record that lies at p (its words become plain room).
uint8_t* DropRecord(VMExec* f, uint8_t* p, int bytes)
{
    VM_SetTags(f, p, bytes, VM_TAG_PLAIN);
    return p + bytes;
}

// The frame runs code from its start offset with its handlers (prepared).
void EnterCode(VMExec* f, CCode* code)
{
    VMBuffer* buffer = code->bytecode;
    f->buffer = buffer;
    f->code = buffer->code;
    f->codeSize = buffer->size;
    f->codeName = code->name;
    f->lineTable = code->lineTable;
    f->sourceText = code->sourceText;
    f->handlers = buffer->handlers;
    f->offsetMap = buffer->offsetMap;
    f->pc = code->startOffset;
    f->handlerIndex = f->offsetMap[f->pc >> 2];
}

bool IsLive(const CInstance* instance) { return instance != nullptr && !instance->markedForDeletion && !instance->deactivated; }

// Jumps to the word's displacement (bits 0 to 22) from the instruction being run.
void JumpBy(VMExec* f, uint32_t word)
{
    f->pc = f->currentInstruction + 4 * (int32_t(word << 9) >> 9);
    f->handlerIndex = f->offsetMap[f->pc >> 2];
}

uint8_t* PushWith(VMExec* f, uint8_t* sp, const VMWithRecord& record)
{
    sp -= sizeof(VMWithRecord);
    std::memcpy(sp, &record, sizeof record);
    VM_SetTags(f, sp, int(sizeof record), VM_TAG_FRAME);
    return sp;
}

} // namespace

// --- script calls ---------------------------------------------------------------------

// Calls the code with the arguments at sp: the call record goes under them
// and the frame runs the code. Locals: none when the code asks for none, the
// given object (owned by the call when owned is set), else kept in the frame
// between the arguments and the record (VM_KeptLocals), unset.
static uint8_t* CallCode(CCode* code, int argc, uint8_t* sp, VMExec* f, OBObjectBase* locals, bool owned)
{
    if (VM_Trace()) dbg_csol->Output("script call = %s\n", code->name ? code->name : "");
    VMBuffer* buffer = code->bytecode;
    buffer->PrepareHandlers(code->startOffset);
    const int kept = locals == nullptr && (code->argumentFlags & 4) == 0 ? buffer->frameLocals : 0;
    VM_RESERVE(int(sizeof(VMCallRecord)) + 16 * kept);
    uint8_t* end = f->stack + f->stackSize;
    VM_WriteUnsetLocals(f, sp - 16 * kept, kept);
    // Written field by field in place (a record built aside and copied costs twice).
    uint8_t* at = sp - 16 * kept - sizeof(VMCallRecord);
    const int32_t profiled = g_ProfilerActive ? 1 : 0;
#define VM_RECORD_SET(field, value) VM_Write<decltype(VMCallRecord::field)>(at + offsetof(VMCallRecord, field), (value))
    VM_RECORD_SET(mark, VM_CALL_MARK);
    VM_RECORD_SET(pc, f->pc);
    VM_RECORD_SET(savedWord, f->savedWord);
    VM_RECORD_SET(argumentCount, f->argumentCount);
    VM_RECORD_SET(stackBaseFromEnd, end - f->stackBase);
    VM_RECORD_SET(argumentsFromEnd, end - reinterpret_cast<uint8_t*>(f->arguments));
    VM_RECORD_SET(self, f->self);
    VM_RECORD_SET(other, f->other);
    VM_RECORD_SET(buffer, f->buffer);
    VM_RECORD_SET(lineTable, f->lineTable);
    VM_RECORD_SET(sourceText, f->sourceText);
    VM_RECORD_SET(codeName, f->codeName);
    VM_RECORD_SET(locals, f->locals);
    VM_RECORD_SET(localsBorrowed, f->localsBorrowed);
    VM_RECORD_SET(profiled, profiled);
    VM_RECORD_SET(tryRecord, nullptr);
    VM_RECORD_SET(padding, 0);
#undef VM_RECORD_SET
    static_assert(sizeof(VMCallRecord) == offsetof(VMCallRecord, padding) + sizeof(uint64_t), "every field written");
    VM_SetTags(f, at, int(sizeof(VMCallRecord)), VM_TAG_FRAME);

    EnterCode(f, code);
    f->savedWord = 0;
    f->stackBase = at;
    f->arguments = reinterpret_cast<RValue*>(sp);
    f->argumentCount = argc;
    Script_SetCurrentArguments(f->arguments, argc);
    if (code->argumentFlags & 4) {
        f->locals = nullptr;
        f->localsBorrowed = 1;
    } else if (locals != nullptr) {
        f->locals = locals;
        f->localsBorrowed = owned ? 0 : 1;
    } else {
        // As VM_Execute: owned locals, kept in the frame (VM_FrameLocals makes
        // an object when something takes them as one).
        f->locals = nullptr;
        f->localsBorrowed = 0;
    }
    ++f->callDepth;
    if (profiled) g_Profiler.BeginMark(PROFILE_KIND_CODE, uint32_t(code->index));
    return at;
}

uint8_t* VM_CallScript(CScript* script, int argc, uint8_t* sp, VMExec* f, OBObjectBase* locals)
{
    if (script == nullptr) {
        VM_RuntimeError(f, "call to non-existent script\n");
        return sp;
    }
    CCode* code = script->GetCode();
    if (code == nullptr || code->bytecode == nullptr) {
        // Nothing to run: the arguments give way to the real 0.
        VM_ReleaseRange(f, sp, sp + 16 * argc);
        VM_SetTags(f, sp, 16 * argc, VM_TAG_PLAIN);
        sp += 16 * argc;
        RValue zero;
        RValue_SetReal(&zero, 0.0);
        VM_RESERVE(16);
        return VM_PushValue(f, sp, zero);
    }
    return CallCode(code, argc, sp, f, locals, false);
}

uint8_t* VM_ReturnFromCall(VMExec* f)
{
    --f->callDepth;
    uint8_t* at = f->stackBase;
    // Each field read in place, as CallCode wrote it.
#define VM_RECORD_GET(field) VM_Read<decltype(VMCallRecord::field)>(at + offsetof(VMCallRecord, field))
    if (VM_RECORD_GET(profiled)) g_Profiler.EndMark();
    const int argc = f->argumentCount;
    uint8_t* const arguments = reinterpret_cast<uint8_t*>(f->arguments);
    uint8_t* end = f->stack + f->stackSize;
    if (!f->localsBorrowed && f->locals != nullptr) OBObjectBase::Discard(f->locals);
    if (VM_RECORD_GET(tryRecord) != nullptr) VM_FreeTryRecords(reinterpret_cast<VMCallRecord*>(at));
    f->locals = VM_RECORD_GET(locals);
    f->localsBorrowed = VM_RECORD_GET(localsBorrowed);
    f->self = VM_RECORD_GET(self);
    f->other = VM_RECORD_GET(other);
    f->savedWord = VM_RECORD_GET(savedWord);
    const int64_t stackBaseFromEnd = VM_RECORD_GET(stackBaseFromEnd);
    f->stackBase = stackBaseFromEnd < 0 ? nullptr : end - stackBaseFromEnd;
    VMBuffer* buffer = VM_RECORD_GET(buffer);
    f->buffer = buffer;
    f->code = buffer->code;
    f->codeSize = buffer->size;
    f->handlers = buffer->handlers;
    f->offsetMap = buffer->offsetMap;
    f->lineTable = VM_RECORD_GET(lineTable);
    f->sourceText = VM_RECORD_GET(sourceText);
    f->codeName = VM_RECORD_GET(codeName);
    f->pc = VM_RECORD_GET(pc);
    f->handlerIndex = f->offsetMap[f->pc >> 2];
    const int64_t argumentsFromEnd = VM_RECORD_GET(argumentsFromEnd);
    const int32_t callerArgumentCount = VM_RECORD_GET(argumentCount);
#undef VM_RECORD_GET
    uint8_t* past = DropRecord(f, at, int(sizeof(VMCallRecord)));
    // The locals kept in the frame and the arguments above them are whole
    // values (a store to one writes a whole value); anything else there goes
    // through the general release.
    const int64_t values = int64_t(uint64_t(arguments - past) >> 4) + argc;
    for (int64_t i = 0; i < values; ++i) {
        uint8_t* argument = past + 16 * i;
        if (VM_IsValueInside(f, argument)) {
            RValue value;
            std::memcpy(&value, argument, 16);
            RValue_Free(&value);
        } else {
            VM_ReleaseRange(f, argument, argument + 16);
        }
        VM_SetTags(f, argument, 16, VM_TAG_PLAIN);
    }
    f->arguments = reinterpret_cast<RValue*>(end - argumentsFromEnd);
    f->argumentCount = callerArgumentCount;
    Script_SetCurrentArguments(f->arguments, f->argumentCount);
    return past + 16 * values;
}

// A call of the running frame returns: what the callee left above its record
// is released; the caller's stack position past the record and arguments.
static uint8_t* LeaveCall(VMExec* f, uint8_t* sp)
{
    if (sp < f->stackBase) {
        VM_ReleaseRange(f, sp, f->stackBase);
        VM_SetTags(f, sp, int(f->stackBase - sp), VM_TAG_PLAIN);
    }
    return VM_ReturnFromCall(f);
}

uint8_t* VM_ReturnWithValue(VMExec* f, uint8_t* sp, const RValue& value)
{
    sp = LeaveCall(f, sp);
    // The record and arguments gave at least its size unless the call had no arguments.
    uint8_t* room = VM_Reserve(f, sp, 16);
    if (room == nullptr) {
        RValue copy = value;
        RValue_Free(&copy);
        return sp;
    }
    return VM_PushValue(f, room, value);
}

uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* f)
{
    if (f->callDepth == 0) {
        f->pc = f->codeSize;
        return sp;
    }
    // The value becomes a whole value for the caller (a typed item is
    // converted; types without stack bytes give undefined).
    const int typeByte = int((word >> 16) & 0xff);
    RValue value;
    if (typeByte == VM_VARIABLE && sp + 16 <= f->stackBase && VM_IsValueInside(f, sp)) {
        // A whole value, the common return: it moves to the caller as it is.
        std::memcpy(&value, sp, 16);
        VM_SetTags(f, sp, 16, VM_TAG_PLAIN);
        return VM_ReturnWithValue(f, sp + 16, value);
    }
    RValue_SetUndefined(&value);
    if (typeByte <= VM_STRING) {
        const int size = VM_StackItemSize(typeByte);
        if (sp + size > f->stackBase || !VM_IsItem(f, sp, typeByte)) return VM_BadItem(f, sp, "DoRet");
        value.v64 = 0, value.flags = 0;
        VM_StackItemToValue(&value, typeByte, sp);
        if (typeByte == VM_STRING) {
            // The handle's reference moves to the value.
            if (value.pRefString != nullptr) ++value.pRefString->refCount;
            VM_ReleaseItem(f, sp, VM_STRING);
        }
        // The item is the value's now: its words are plain room.
        VM_SetTags(f, sp, size, VM_TAG_PLAIN);
        sp += size;
    }
    return VM_ReturnWithValue(f, sp, value);
}

uint8_t* DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMExec* f)
{
    if (f->callDepth == 0) {
        f->pc = f->codeSize;
        return sp;
    }
    RValue zero;
    RValue_SetReal(&zero, 0.0);
    return VM_ReturnWithValue(f, sp, zero);
}

uint8_t* DoCallScriptDirect(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* f)
{
    const int argc = int(word & 0xffff);
    const int32_t index = VM_Read<int32_t>(operand);
    if (sp + int64_t(argc) * 16 > f->stackBase) return VM_BadItem(f, sp, "DoCall");
    for (int i = 0; i < argc; ++i)
        if (!VM_IsValue(f, sp + 16 * i)) return VM_BadItem(f, sp, "DoCall");
    return VM_CallScript(Script_Get(index - 100000), argc, sp, f, nullptr);
}

// script_execute: the first argument names the script; it leaves the stack.
static uint8_t* ScriptExecute(uint32_t word, uint8_t* sp, VMExec* f)
{
    int argc = int(word & 0xffff);
    if (argc < 1 || sp + int64_t(argc) * 16 > f->stackBase) return VM_BadItem(f, sp, "DoCall");
    for (int i = 0; i < argc; ++i)
        if (!VM_IsValue(f, sp + 16 * i)) return VM_BadItem(f, sp, "DoCall");
    RValue first;
    std::memcpy(&first, sp, 16);
    const int32_t script = OBGI32(&first, 0);
    VM_ReleaseItem(f, sp, VM_VARIABLE);
    VM_SetTags(f, sp, 16, VM_TAG_PLAIN);
    sp += 16;
    return VM_CallScript(Script_Get(script), argc - 1, sp, f, nullptr);
}

// A call of a method value (the callee on top, the this value under it, then the arguments).
// A member of the object by name (own cell only), or null.
static const RValue* MemberByName(OBObjectBase* object, const char* name)
{
    const int slot = Variable_FindSlot(object, name);
    if (slot < 0) return nullptr;
    if (object->slots != nullptr) return slot < object->slotCount ? &object->slots[slot] : nullptr;
    return object->FindCell(slot);
}

static OBObjectBase* ObjectIn(const RValue* v)
{
    return v != nullptr && RValue_Kind(v) == KIND_OBJECT ? static_cast<OBObjectBase*>(v->pObj) : nullptr;
}

// The values a bound method puts in front of its call's arguments: the slots
// of the object in slot 1 of its "[[BoundArgs]]" object.
static OBObjectBase* BoundArguments(CScriptRef* method)
{
    OBObjectBase* bound = ObjectIn(MemberByName(method, "[[BoundArgs]]"));
    if (bound == nullptr) return nullptr;
    const RValue* held = bound->slots != nullptr ? (bound->slotCount > 1 ? &bound->slots[1] : nullptr) : bound->FindCell(1);
    OBObjectBase* values = ObjectIn(held);
    return values != nullptr && values->slots != nullptr ? values : nullptr;
}

static uint8_t* CallValue(uint32_t word, uint8_t* sp, VMExec* f)
{
    int argc = int(word & 0xffff);
    if (sp + 32 + int64_t(argc) * 16 > f->stackBase) return VM_BadItem(f, sp, "DoCall");
    for (int i = 0; i < argc + 2; ++i)
        if (!VM_IsValue(f, sp + 16 * i)) return VM_BadItem(f, sp, "DoCall");
    RValue callee, self;
    std::memcpy(&callee, sp, 16);
    std::memcpy(&self, sp + 16, 16);
    const uint32_t kind = RValue_Kind(&callee);
    OBObjectBase* object = kind == KIND_OBJECT ? static_cast<OBObjectBase*>(callee.pObj) : nullptr;
    CScriptRef* method = object != nullptr && object->kind == ObjectKind_ScriptRef ? static_cast<CScriptRef*>(object) : nullptr;
    if (method == nullptr || (method->nativeFunction == nullptr && (method->code == nullptr || method->code->bytecode == nullptr))) {
        const char* message = method != nullptr         ? "Invalid callv target #1"
                              : kind == KIND_UNSET       ? "Invalid callv target"
                              : VM_IgnoreBadReferences() ? nullptr
                                                         : "Invalid callv target #2";
        VM_ReleaseItem(f, sp, VM_VARIABLE);
        VM_SetTags(f, sp, 16, VM_TAG_PLAIN);
        if (message != nullptr) VM_RuntimeError(f, "%s", message);
        return sp + 16;
    }
    CInstance* newSelf = f->self;
    const RValue* chosen = RValue_Kind(&method->boundSelf) == KIND_OBJECT ? &method->boundSelf : &self;
    const uint32_t chosenKind = RValue_Kind(chosen);
    if (method->nativeFunction == nullptr) {
        // A script method runs with its bound self, else its this value, as
        // self: an object as it is, anything else as its wrapper object. A
        // pointer is no object here (a script can make any pointer).
        RValue wrapped;
        RValue_SetUndefined(&wrapped);
        if (chosenKind == KIND_OBJECT && chosen->pObj != nullptr) {
            newSelf = JS_AsSelf(chosen->pObj);
        } else if (chosenKind != KIND_PTR && F_JS_ToObject(&wrapped, chosen) == JS_DONE &&
                   JS_ObjectIn(&wrapped) != nullptr) {
            newSelf = JS_AsSelf(wrapped.pObj);
        } else {
            // The call is not made: its values give way to undefined.
            VM_ReleaseRange(f, sp, sp + 32 + 16 * int64_t(argc));
            VM_SetTags(f, sp, 32 + 16 * argc, VM_TAG_PLAIN);
            sp += 32 + 16 * int64_t(argc);
            RValue undefined;
            RValue_SetUndefined(&undefined);
            sp = VM_PushValue(f, sp, undefined);
            VM_RuntimeError(f, "could not convert rvalue of kind=%d to object", int(chosenKind));
            return sp;
        }
    } else if (!(method->flags & OBJECT_FLAG_ENGINE_HANDLER)) {
        // A native method of the object layer works on its this value: an
        // object as it is, a primitive as its wrapper object (undefined and
        // null leave the running instance).
        RValue wrapped;
        RValue_SetUndefined(&wrapped);
        if (chosenKind == KIND_OBJECT && chosen->pObj != nullptr)
            newSelf = JS_AsSelf(chosen->pObj);
        else if (chosenKind != KIND_OBJECT && F_JS_ToObject(&wrapped, chosen) == JS_DONE && JS_ObjectIn(&wrapped) != nullptr)
            newSelf = JS_AsSelf(wrapped.pObj);
    } else if (chosenKind == KIND_OBJECT || chosenKind == KIND_PTR) {
        // Engine built-ins keep instances.
        auto* o = static_cast<OBObjectBase*>(chosen->pObj);
        if (o != nullptr && o->kind == ObjectKind_Instance) newSelf = static_cast<CInstance*>(o);
    }
    VM_ReleaseRange(f, sp, sp + 32);
    VM_SetTags(f, sp, 32, VM_TAG_PLAIN);
    sp += 32;
    // A bound method's bound arguments come first.
    if (RValue_Kind(&method->boundSelf) == KIND_OBJECT) {
        if (OBObjectBase* values = BoundArguments(method); values != nullptr && values->slotCount > 0) {
            const int count = values->slotCount;
            VM_RESERVE(16 * int64_t(count));
            sp -= 16 * count;
            for (int i = 0; i < count; ++i) {
                RValue copy;
                RValue_Copy(&copy, &values->slots[i]);
                std::memcpy(sp + 16 * i, &copy, 16);
                VM_TagValue(f, sp + 16 * i);
            }
            argc += count;
        }
    }
    if (method->nativeFunction != nullptr) {
        struct Call {
            CScriptRef* method;
            CInstance* self;
            CInstance* other;
            int argc;
        } call{method, newSelf, f->other, argc};
        RValue result;
        RValue_SetReal(&result, 0.0);
        return VM_CallNative(f, sp, argc, &result, [](void* context, RValue* args, RValue* result) {
            const Call& c = *static_cast<Call*>(context);
            GCContextStack_PopScope scope(nullptr);
            // An engine built-in gets instances (a stand-in for any other object).
            const bool engine = (c.method->flags & OBJECT_FLAG_ENGINE_HANDLER) != 0;
            Function_CallNative(c.method->nativeFunction, c.method->builtinIndex, *result,
                                 engine ? JS_EngineSelf(c.self) : c.self, engine ? JS_EngineSelf(c.other) : c.other, c.argc,
                                 args);
        }, &call);
    }
    // A method declaring more parameters than the call passes gets undefined for the rest.
    if (const RValue* length = MemberByName(method, "length")) {
        const uint32_t kind = RValue_Kind(length);
        const double declared = kind == KIND_NUMBER ? length->val : kind == KIND_INT32 ? length->v32 : 0;
        if (declared > argc && declared <= 0xffff) {
            const int extra = int(declared) - argc;
            VM_RESERVE(16 * int64_t(extra));
            std::memmove(sp - 16 * extra, sp, 16 * size_t(argc));
            sp -= 16 * extra;
            for (int i = argc; i < argc + extra; ++i) {
                RValue undefined;
                RValue_SetUndefined(&undefined);
                std::memcpy(sp + 16 * i, &undefined, 16);
            }
            for (int i = 0; i < argc + extra; ++i) VM_TagValue(f, sp + 16 * i);
            argc += extra;
        }
    }
    CCode* code = method->code;
    OBObjectBase* locals = nullptr;
    if ((code->argumentFlags & 4) == 0) {
        locals = VM_CreateLocals(g_GameData.localCount > 0 ? g_GameData.localCount : 1);
        if (RValue_Kind(&method->scope) == KIND_OBJECT) locals->outerScope = static_cast<OBObjectBase*>(method->scope.pObj);
        // A body that uses "arguments" finds its Arguments object in the
        // locals' first slot (object mode).
        if ((code->argumentFlags & 1) && GC_ObjectMode() && locals->slots != nullptr && locals->slotCount > 0) {
            RValue made;
            JS_MakeArgumentsObject(&made, method, argc, reinterpret_cast<const RValue*>(sp), false);
            GCContextStack_PopScope context(locals);
            RValue_Free(&locals->slots[0]);
            JS_SetObject(&locals->slots[0], JS_ObjectIn(&made), 5);
        }
    }
    const int depth = f->callDepth;
    uint8_t* at = CallCode(code, argc, sp, f, locals, (code->argumentFlags & 2) == 0);
    if (f->callDepth == depth) {
        if (locals != nullptr) OBObjectBase::Free(locals);
        return at;
    }
    f->self = newSelf;
    return at;
}

// An extension function: its result starts as 16 zero bytes (the real 0),
// which a call that is not made leaves.
static uint8_t* CallExtension(int id, int argc, uint8_t* sp, VMExec* f)
{
    struct Call {
        int id;
        int argc;
    } call{id, argc};
    RValue result;
    std::memset(&result, 0, sizeof result);
    return VM_CallNative(f, sp, argc, &result, [](void* context, RValue* args, RValue* result) {
        const Call& c = *static_cast<Call*>(context);
        Extension_Call(c.id, c.argc, args, result);
    }, &call);
}

uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* f)
{
    const int type = int((word >> 16) & 0xf);
    if (type == VM_INT32 && (word & 0x40000000u)) {
        const int32_t index = VM_Read<int32_t>(operand);
        if (index >= 0 && index < 100000) return DoCallBuiltinDirect(word, sp, operand, f);
        if (index == 499999) return ScriptExecute(word, sp, f);
        if (index >= 100000 && index <= 500000) return DoCallScriptDirect(word, sp, operand, f);
        return CallExtension(index - 500000, int(word & 0xffff), sp, f);
    }
    if (type == VM_VARIABLE) return CallValue(word, sp, f);
    VM_RuntimeError(f, "DoCall :: Execution Engine type error");
    return sp;
}

// --- with blocks ------------------------------------------------------------------------

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* f)
{
    VMWithRecord record{};
    record.mark = VM_WITH_MARK;
    record.savedSelf = f->self;
    record.savedOther = f->other;
    if (word & 0x00800000u) {
        // The target is a value: an instance held as an object.
        if (sp + 16 > f->stackBase || !VM_IsValue(f, sp)) return VM_BadItem(f, sp, "DoPushEnv");
        RValue v;
        std::memcpy(&v, sp, 16);
        auto* o = RValue_Kind(&v) == KIND_OBJECT ? static_cast<OBObjectBase*>(v.pObj) : nullptr;
        VM_ReleaseItem(f, sp, VM_VARIABLE);
        VM_SetTags(f, sp, 16, VM_TAG_PLAIN);
        sp += 16;
        if (o == nullptr || o->kind != ObjectKind_Instance) {
            VM_RuntimeError(f, "FOo");
            return sp;
        }
        VM_RESERVE(int(sizeof record));
        f->other = f->self;
        f->self = static_cast<CInstance*>(o);
        return PushWith(f, sp, record);
    }
    if (sp + 4 > f->stackBase || !VM_IsPlain(f, sp, 4)) return VM_BadItem(f, sp, "DoPushEnv");
    const int32_t target = VM_Read<int32_t>(sp);
    sp += 4;
    if (target == -7 || target == -5) {
        VM_RuntimeError(f, target == -7 ? "Cannot use local in with statement" : "Cannot use global in with statement");
        return sp;
    }
    VM_RESERVE(int(sizeof record));
    bool skip = false;
    switch (target) {
    case -1:
    case -6: f->other = f->self; break;
    case -2: std::swap(f->self, f->other); break;
    case -4: skip = true; break;
    default:
        if (target >= 100000) {
            CInstance* instance = Instance_FindById(target);
            if (IsLive(instance)) {
                f->other = f->self;
                f->self = instance;
            } else {
                skip = true;
            }
        } else if (target == -3 || target >= 0) {
            // The engine's iterator collects the instances (the last collected first in its array).
            WithIterator it;
            CInstance* self = f->self;
            CInstance* other = f->other;
            const int32_t count = WithIterator_Begin(&it, &self, &other, target);
            if (count <= 0) {
                if (it.instances) MemoryManager::Free(it.instances);
                skip = true;
            } else {
                f->other = record.savedSelf;
                if (count == 1) {
                    f->self = self;
                    MemoryManager::Free(it.instances);
                } else if (count == 2) {
                    // Two instances are visited in list order.
                    f->self = it.instances[1];
                    record.form = 1;
                    record.next = self;
                    MemoryManager::Free(it.instances);
                } else {
                    f->self = self;
                    record.form = 2;
                    record.instances = it.instances;
                    record.cursor = it.cursor;
                }
            }
        } else {
            skip = true;
        }
        break;
    }
    sp = PushWith(f, sp, record);
    if (skip) JumpBy(f, word);
    return sp;
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* f)
{
    if (!IsRecord(f, sp, int(sizeof(VMWithRecord)), VM_WITH_MARK, f->stackBase)) return VM_BadItem(f, sp, "DoPopEnv");
    VMWithRecord record = ReadRecord<VMWithRecord>(sp);
    const bool leaving = ((word >> 16) & 0xff) == 0xf0;
    if (!leaving && record.form == 2) {
        --record.cursor;
        if (*record.cursor != nullptr) {
            f->self = *record.cursor;
            std::memcpy(sp, &record, sizeof record);
            JumpBy(f, word);
            return sp;
        }
    }
    if (!leaving && record.form == 1) {
        f->self = record.next;
        record.form = 0;
        record.next = nullptr;
        std::memcpy(sp, &record, sizeof record);
        JumpBy(f, word);
        return sp;
    }
    if (record.instances != nullptr) MemoryManager::Free(record.instances);
    f->self = record.savedSelf;
    f->other = record.savedOther;
    return DropRecord(f, sp, int(sizeof record));
}

bool VM_ReleaseWithRecord(VMExec* f, uint8_t* p)
{
    if (!IsRecord(f, p, int(sizeof(VMWithRecord)), VM_WITH_MARK, f->stack + f->stackSize)) return false;
    VMWithRecord record = ReadRecord<VMWithRecord>(p);
    if (record.instances != nullptr) MemoryManager::Free(record.instances);
    VM_SetTags(f, p, int(sizeof record), VM_TAG_PLAIN);
    return true;
}
