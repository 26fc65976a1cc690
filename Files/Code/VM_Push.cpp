// Push, pop and duplicate instructions, and the built-in call.
#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Short.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Object/Object_Base.h"
#include "Files/Run/GameData.h"
#include "Files/Variable/Variable_Access.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Global.h"

namespace {

// A value copy of a variable slot onto the stack (room reserved): strings and
// arrays gain a reference, an array without owner takes the stack slot.
uint8_t* PushCopy(VMExec* f, uint8_t* sp, const RValue* slot)
{
    RValue copy;
    RValue_Copy(&copy, slot);
    sp = VM_PushValue(f, sp, copy);
    if (RValue_Kind(&copy) == KIND_ARRAY && copy.pRefArray != nullptr && copy.pRefArray->owner == &copy)
        copy.pRefArray->owner = reinterpret_cast<RValue*>(sp);
    return sp;
}

// The locals slot of a local id (in the locals object, else kept in the
// frame), or null when the locals cannot hold it.
inline RValue* LocalSlot(VMExec* f, int32_t id)
{
    OBObjectBase* locals = f->locals;
    if (locals == nullptr) return VM_LocalSlot(VM_LocalsView(f), uint32_t(id));
    const int32_t index = id - 100000;
    if (index < 0) return nullptr;
    if (locals->slots != nullptr && index >= locals->slotCount) return nullptr;
    return locals->SlotRef(index);
}

} // namespace

uint8_t* DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* f)
{
    const int type = int((word >> 16) & 0xf);
    switch (type) {
    case VM_DOUBLE:
    case VM_INT64:
        VM_RESERVE(8);
        return VM_PushPlain64(f, sp, VM_Read<uint64_t>(operand));
    case VM_FLOAT:
    case VM_INT32:
    case VM_BOOL:
        VM_RESERVE(4);
        return VM_PushPlain32(f, sp, VM_Read<uint32_t>(operand));
    case VM_ERROR:
        VM_RESERVE(4);
        return VM_PushPlain32(f, sp, uint32_t(int32_t(int16_t(word & 0xffff))));
    case VM_STRING:
    case VM_DEBUGTEXT: {
        VM_RESERVE(4);
        const uint32_t index = VM_Read<uint32_t>(operand);
        const char* text = type == VM_STRING ? GameData_String(index) : VM_WatchString(index);
        return VM_PushString(f, sp, text ? VMString_Add(new RefString(text)) : 0);
    }
    case VM_VARIABLE: return VM_PushVariable(word, sp, operand, f);
    default: return sp;
    }
}

uint8_t* DoPushLocal(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec* f)
{
    if (uint8_t* done = VM_PushLocalShort(VM_LocalsView(f), operand, sp, f)) return done;
    const int32_t id = int32_t(VM_Read<uint32_t>(operand) & 0x0fffffff);
    RValue* slot = LocalSlot(f, id);
    if (slot == nullptr || RValue_Kind(slot) == KIND_UNSET) {
        VM_RuntimeError(f, "local variable %s(%d, %d) not set before reading it.", Variable_GetName(f->codeName, -7, id),
                        id, int32_t(0x80000000));
        return sp;
    }
    VM_RESERVE(16);
    return PushCopy(f, sp, LocalSlot(f, id));
}

uint8_t* DoPushGlobal(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec* f)
{
    const int32_t id = int32_t(VM_Read<uint32_t>(operand) & 0x0fffffff);
    OBObjectBase* global = Variable_GlobalObject();
    RValue* slot = nullptr;
    if (global != nullptr && id >= 100000 && (global->slots == nullptr || id - 100000 < global->slotCount))
        slot = global->SlotRef(id - 100000);
    if (slot == nullptr || RValue_Kind(slot) == KIND_UNSET) {
        VM_RuntimeError(f, "global variable name '%s' index (%d) not set before reading it.",
                        Variable_GetName(f->codeName, -5, id), id);
        return sp;
    }
    VM_RESERVE(16);
    return PushCopy(f, sp, slot);
}

uint8_t* DoPushBuiltin(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec* f)
{
    const int32_t id = int32_t(VM_Read<uint32_t>(operand) & 0x0fffffff);
    const int count = Variable_BuiltinCount();
    const BuiltinVariable* entry = Variable_BuiltinEntry(id);
    if (id >= count || entry == nullptr) {
        VM_RuntimeError(f, "DoPushBuiltin :: variable index is out of range %d max is %d", id, count);
        return sp;
    }
    VM_RESERVE(16);
    RValue value;
    RValue_SetReal(&value, 0.0);
    // Loading refused every id of an instance variable: these read no instance.
    if (entry->getter) entry->getter(nullptr, int32_t(0x80000000), &value);
    return VM_PushValue(f, sp, value);
}

uint8_t* DoPushImmediate(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* f)
{
    VM_RESERVE(4);
    return VM_PushPlain32(f, sp, uint32_t(int32_t(int16_t(word & 0xffff))));
}

// The shuffle form: the top item (s bytes) and the s bytes below it change
// places (loading refused any other distance), then h bytes leave the stack.
static uint8_t* Shuffle(uint32_t word, uint8_t* sp, VMExec* f)
{
    const int s = VM_StackItemSize(int((word >> 20) & 0xf));
    const int d = 4 * int(int8_t(word & 0xff));
    const int h = 4 * int(int8_t((word >> 8) & 0xff));
    uint8_t* end = f->stackBase;
    if (d != s) {
        VM_RuntimeError(f, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    if (s > 0) {
        if (sp + 2 * s > end || !VM_IsBoundary(f, sp) || !VM_IsBoundary(f, sp + s) || !VM_IsBoundary(f, sp + 2 * s))
            return VM_BadItem(f, sp, "Pop");
        // The interpreter's records are never moved apart.
        for (int i = 0; i < 2 * s / 4; ++i)
            if (VM_TagOf(f, sp)[i] == VM_TAG_FRAME) return VM_BadItem(f, sp, "Pop");
        uint8_t bytes[16], tags[4];
        std::memcpy(bytes, sp, size_t(s));
        std::memcpy(tags, VM_TagOf(f, sp), size_t(s) / 4);
        std::memmove(sp, sp + s, size_t(d));
        std::memmove(VM_TagOf(f, sp), VM_TagOf(f, sp + s), size_t(d) / 4);
        std::memcpy(sp + d, bytes, size_t(s));
        std::memcpy(VM_TagOf(f, sp + d), tags, size_t(s) / 4);
    }
    if (h > 0) {
        if (sp + h > end || !VM_IsBoundary(f, sp + h)) return VM_BadItem(f, sp, "Pop");
        VM_ReleaseRange(f, sp, sp + h);
        return sp + h;
    }
    if (h < 0) {
        VM_RESERVE(-h);
        sp += h;
        std::memset(sp, 0, size_t(-h));
        VM_SetTags(f, sp, -h, VM_TAG_PLAIN);
    }
    return sp;
}

uint8_t* DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* f)
{
    switch ((word >> 16) & 0xf) {
    case VM_ERROR: return Shuffle(word, sp, f);
    case VM_INT32:
    case VM_VARIABLE: return VM_StoreVariable(word, sp, operand, f);
    default: VM_RuntimeError(f, "Pop :: Execution Error - Instruction malformed"); return sp;
    }
}

// A local store of a variable: the value on top goes into the local slot.
// A number without an element index is written without the general decoding.
uint8_t* DoPopLocalDirect(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* f)
{
    if (uint8_t* done = VM_PopLocalShort(VM_LocalsView(f), operand, sp, f)) return done;
    return DoPop(word, sp, operand, f);
}

uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* f)
{
    if ((word >> 24) == 0xff) return VM_Break(word, sp, f, true);
    const int type = int((word >> 16) & 0xf);
    const int size = type == VM_DEBUGTEXT ? 4 : VM_StackItemSize(type);
    if (size == 0) return sp;
    if (sp + size > f->stackBase || !VM_IsItem(f, sp, type)) return VM_BadItem(f, sp, "DoPopNull");
    if (type == VM_VARIABLE && (VM_Read<uint32_t>(sp + 12) & KIND_MASK) == KIND_UNSET) {
        // The object layer's reference error; without it the script error.
        VM_RuntimeError(f, "DoPopNull : Could not find variable");
        return sp;
    }
    VM_ReleaseItem(f, sp, type);
    VM_SetTags(f, sp, size, VM_TAG_PLAIN);
    return sp + size;
}

uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* f)
{
    const int type = int((word >> 16) & 0xff);
    uint8_t* end = f->stackBase;
    // Swap mode: bits 8 to 14 (bit 15 asks the normal mode for one item
    // further down). The top e values go under the next d values.
    if ((word & 0x7f00) != 0) {
        if (type == VM_VARIABLE) {
            const int e = int((word >> 4) & 0xf), d = int(word & 0xf);
            const int64_t top = 16 * int64_t(e), below = 16 * int64_t(d);
            if (sp + top + below > end) return VM_BadItem(f, sp, "DoDup");
            for (int64_t i = 0; i < top + below; i += 16)
                if (!VM_IsValue(f, sp + i)) return VM_BadItem(f, sp, "DoDup");
            if (top > 0 && below > 0) { // otherwise nothing moves
                std::vector<uint8_t> saved(sp, sp + top);
                std::memmove(sp, sp + top, size_t(below));
                std::memcpy(sp + below, saved.data(), size_t(top));
            }
            // Every moved item is a whole value: the tags stay as they were.
        } else if (type <= 4 || type == VM_STRING) {
            RuntimeError("Argument type %d currently unhandled by DoDup swap mode", type);
        }
        return sp;
    }
    const int size = type == VM_VARIABLE ? 16 : (type == 0 || type == 3) ? 8 : (type <= 4 || type == 6) ? 4 : 0;
    if (size == 0) return sp;
    if ((word & 0xffff) == 0 && size <= 8 && type != VM_STRING && sp + size <= end && VM_IsPlain(f, sp, size)) {
        // The top number again: the common form.
        VM_RESERVE(size);
        if (size == 4) return VM_PushPlain32(f, sp, VM_Read<uint32_t>(sp));
        return VM_PushPlain64(f, sp, VM_Read<uint64_t>(sp));
    }
    const int m = int(word & 0x7fff);
    int64_t from, bytes;
    if (word & 0x8000) {
        from = int64_t(m) * size;
        bytes = size;
    } else {
        from = 0;
        bytes = int64_t(m + 1) * size;
    }
    if (sp + from + bytes > end) return VM_BadItem(f, sp, "DoDup");
    for (int64_t i = 0; i < bytes; i += size)
        if (!VM_IsItem(f, sp + from + i, type)) return VM_BadItem(f, sp, "DoDup");
    VM_RESERVE(bytes);
    uint8_t* source = sp + from;
    uint8_t* to = sp - bytes;
    for (int64_t i = 0; i < bytes; i += size) {
        if (type == VM_VARIABLE) {
            RValue v;
            std::memcpy(&v, source + i, 16);
            PushCopy(f, to + i + 16, &v);
        } else if (type == VM_STRING) {
            VM_PushString(f, to + i + 4, VMString_Share(VM_Read<uint32_t>(source + i)));
        } else {
            std::memcpy(to + i, source + i, size_t(size));
            VM_SetTags(f, to + i, size, VM_TAG_PLAIN);
        }
    }
    return to;
}

uint8_t* DoConvIntToVar(uint32_t, uint8_t* sp, const uint8_t*, VMExec* f)
{
    if (uint8_t* done = VM_ConvIntToVarShort(sp, f)) return done;
    if (sp + 4 > f->stackBase || !VM_IsPlain(f, sp, 4)) return VM_BadItem(f, sp, "DoConv");
    const int32_t v = VM_Read<int32_t>(sp);
    VM_RESERVE(12);
    RValue value;
    RValue_SetReal(&value, double(v));
    return VM_PushValue(f, sp + 4, value);
}

uint8_t* VM_CallNative(VMExec* f, uint8_t* sp, int argc, RValue* result, void (*call)(void*, RValue*, RValue*), void* context)
{
    if (sp + int64_t(argc) * 16 > f->stackBase) return VM_BadItem(f, sp, "DoCall");
    for (int i = 0; i < argc; ++i)
        if (!VM_IsValue(f, sp + 16 * i)) return VM_BadItem(f, sp, "DoCall");
    {
        // The callee may run code that grows this frame's block, which moves
        // every position by the room added at its start: sp is re-read from
        // the block's end.
        const ptrdiff_t fromEnd = (f->stack + f->stackSize) - sp;
        // The copies of a call's usual few arguments lie on the machine stack,
        // exactly argc of them (a handler reading past them stays detectable).
        constexpr int kOnStack = 16;
        std::vector<RValue> many(static_cast<size_t>(argc > kOnStack ? argc : 0));
        RValue* args = argc > kOnStack ? many.data() : static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * size_t(argc)));
        if (argc > 0) std::memcpy(static_cast<void*>(args), sp, 16 * size_t(argc));
        call(context, args, result);
        VM_SetCurrentFrame(f);
        sp = f->stack + f->stackSize - fromEnd;
    }
    if (g_JSException.unwinding) {
        // A thrown exception: the loop unwinds from here and releases the arguments.
        RValue_Free(result);
        return sp;
    }
    for (int i = 0; i < argc; ++i) VM_ReleaseItem(f, sp + 16 * i, VM_VARIABLE);
    VM_SetTags(f, sp, 16 * argc, VM_TAG_PLAIN);
    sp += 16 * argc;
    // Room for the result: the arguments made at least 16 bytes unless there were none.
    uint8_t* room = VM_Reserve(f, sp, 16);
    if (room == nullptr) {
        RValue_Free(result);
        return sp;
    }
    return VM_PushValue(f, room, *result);
}

// The built-in branch of a call: the arguments (first on top) go to the
// handler; they are released and replaced by the result.
uint8_t* DoCallBuiltinDirect(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* f)
{
    const int argc = int(word & 0xffff);
    const int32_t index = VM_Read<int32_t>(operand);
    BuiltinFunction* entry = Function_Get(index);
    if (entry == nullptr) {
        VM_RuntimeError(f, "DoCall :: Execution Engine type error");
        return sp;
    }
    struct Call {
        BuiltinFunction* entry;
        int32_t index;
        VMExec* f;
        int argc;
    } call{entry, index, f, argc};
    RValue result;
    RValue_SetReal(&result, 0.0);
    return VM_CallNative(f, sp, argc, &result, [](void* context, RValue* args, RValue* result) {
        const Call& c = *static_cast<Call*>(context);
        const bool profiled = g_ProfilerActive;
        if (profiled) g_Profiler.BeginMark(PROFILE_KIND_BUILTIN, uint32_t(c.index));
        CallstackFrameGuard guard(c.entry->name, -1);
        // The object mode's self may be any object: the engine's built-ins get instances.
        CInstance* self = c.f->self;
        CInstance* other = c.f->other;
        if ((!JS_IsInstanceOrNull(self) || !JS_IsInstanceOrNull(other)) && !JS_IsHookBuiltin(c.entry->handler)) {
            self = JS_EngineSelf(self);
            other = JS_EngineSelf(other);
        }
        Function_CallHandler(c.index, *result, self, other, c.argc, args);
        if (profiled) g_Profiler.EndMark();
    }, &call);
}
