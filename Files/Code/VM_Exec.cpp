#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Listing.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Short.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/VMBuffer.h"
#include "Files/Object/Object_Base.h"
#include "Files/Run/GameData.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"
#include "files/javascript/JS_Exception.h"

namespace {

constexpr int32_t kBlockSize = 32768;
constexpr int32_t kGrowStep = 16384;
// Stack a run may take before it is stopped: runaway recursion of interpreted
// scripts (about 70,000 calls deep) or pushes end with the stack-overflow error.
constexpr int64_t kLargestStack = 8 * 1024 * 1024;
// The interpreter's words at the end of the block and the record under the first code.
constexpr int32_t kGuardBytes = 16;
constexpr int32_t kRecordBytes = int32_t(sizeof(VMCallRecord));

VMExec* s_current = nullptr;
uint32_t s_loops = 0;
void (*s_pump)() = nullptr;
const char* const* s_watchTexts = nullptr;
int s_watchCount = 0;

// Room handed out below the lowest position asked for: the reach moves a
// step at a time, so that VM_ReserveGrow runs rarely.
constexpr int64_t kReachStep = 512;

// Blocks of kBlockSize bytes with their tag arrays, all tags plain, kept for
// the next run (the pool never shrinks).
struct PooledBlock {
    uint8_t* block;
    uint8_t* tags;
};
std::vector<PooledBlock> s_freeBlocks;

// String handles: slot h - 1 holds the holder of handle h.
std::vector<RefString*> s_strings;
std::vector<uint32_t> s_freeHandles;
int s_liveHandles = 0;

// The reach for a lowest position at offset low from the block's start.
uint8_t* ReachFor(VMExec* f, int64_t low) { return f->stack + std::max<int64_t>(0, low - kReachStep); }

} // namespace

// --- string handles ----------------------------------------------------------------

uint32_t VMString_Add(RefString* holder)
{
    if (holder == nullptr) return 0;
    uint32_t handle;
    if (!s_freeHandles.empty()) {
        handle = s_freeHandles.back();
        s_freeHandles.pop_back();
        s_strings[handle - 1] = holder;
    } else {
        s_strings.push_back(holder);
        handle = uint32_t(s_strings.size());
    }
    ++s_liveHandles;
    return handle;
}

RefString* VMString_Get(uint32_t handle)
{
    return handle != 0 && handle <= s_strings.size() ? s_strings[handle - 1] : nullptr;
}

void VMString_Release(uint32_t handle)
{
    RefString* holder = VMString_Get(handle);
    if (holder == nullptr) return;
    s_strings[handle - 1] = nullptr;
    s_freeHandles.push_back(handle);
    --s_liveHandles;
    RefString_Release(holder);
}

uint32_t VMString_Share(uint32_t handle)
{
    RefString* holder = VMString_Get(handle);
    if (holder == nullptr) return 0;
    ++holder->refCount;
    return VMString_Add(holder);
}

int VMString_Count() { return s_liveHandles; }

// --- items ------------------------------------------------------------------------

int VM_StackItemSize(int type)
{
    switch (type) {
    case VM_DOUBLE:
    case VM_INT64: return 8;
    case VM_VARIABLE: return 16;
    case VM_FLOAT:
    case VM_INT32:
    case VM_BOOL:
    case VM_STRING: return 4;
    default: return 0;
    }
}

const uint8_t* VM_StackItemToValue(RValue* out, int type, const uint8_t* p)
{
    switch (type) {
    case VM_DOUBLE:
        out->val = VM_Read<double>(p), out->kind = KIND_NUMBER;
        return p + 8;
    case VM_FLOAT:
        out->val = VM_Read<float>(p), out->kind = KIND_NUMBER;
        return p + 4;
    case VM_INT32:
        out->val = VM_Read<int32_t>(p), out->kind = KIND_NUMBER;
        return p + 4;
    case VM_INT64:
        out->val = double(VM_Read<int64_t>(p)), out->kind = KIND_NUMBER;
        return p + 8;
    case VM_BOOL:
        out->val = VM_Read<int32_t>(p), out->kind = KIND_BOOL;
        return p + 4;
    case VM_VARIABLE:
        std::memcpy(out, p, 16);
        return p + 16;
    case VM_STRING:
        out->pRefString = VMString_Get(VM_Read<uint32_t>(p)), out->kind = KIND_STRING;
        return p + 4;
    case VM_UNDEFINED:
        out->v64 = 0, out->kind = KIND_UNDEFINED;
        return p;
    default: return p;
    }
}

void VM_ReleaseItem(VMExec*, uint8_t* p, int type)
{
    if (type == VM_STRING || type == VM_DEBUGTEXT) {
        VMString_Release(VM_Read<uint32_t>(p));
    } else if (type == VM_VARIABLE) {
        RValue v;
        std::memcpy(&v, p, 16);
        RValue_Free(&v);
    }
}

void VM_SetTagsOf(VMExec* f, uint8_t* p, int size, uint8_t tag)
{
    uint8_t* t = VM_TagOf(f, p);
    int count = size / 4;
    if (count > 64) {
        std::memset(t, tag, size_t(count));
        return;
    }
    // Records and a call's arguments: eight tags a store, no library call.
    for (; count >= 8; count -= 8, t += 8) VM_Write<uint64_t>(t, 0x0101010101010101u * tag);
    for (; count >= 4; count -= 4, t += 4) VM_Write<uint32_t>(t, 0x01010101u * tag);
    for (; count > 0; --count) *t++ = tag;
}

void VM_ReleaseRange(VMExec* f, uint8_t* from, uint8_t* to)
{
    for (uint8_t* p = from; p < to;) {
        uint8_t tag = *VM_TagOf(f, p);
        if (tag == VM_TAG_FRAME && VM_ReleaseWithRecord(f, p)) {
            p += sizeof(VMWithRecord);
        } else if (tag == VM_TAG_FRAME && p + sizeof(VMCallRecord) <= f->stack + f->stackSize &&
                   VM_Read<uint32_t>(p) == VM_CALL_MARK) {
            // A call record is passed over whole: its words are never read as another record's.
            VM_FreeTryRecords(reinterpret_cast<VMCallRecord*>(p));
            p += sizeof(VMCallRecord);
        } else if (tag == VM_TAG_STRING) {
            VM_ReleaseItem(f, p, VM_STRING);
            *VM_TagOf(f, p) = VM_TAG_PLAIN;
            p += 4;
        } else if (tag == VM_TAG_VALUE0 && VM_IsValue(f, p)) {
            VM_ReleaseItem(f, p, VM_VARIABLE);
            VM_SetTags(f, p, 16, VM_TAG_PLAIN);
            p += 16;
        } else {
            p += 4;
            // Plain words hold nothing to release: runs of them (the unused
            // part of a block) are passed eight tags at a time.
            static_assert(VM_TAG_PLAIN == 0, "eight plain tags read as a zero word");
            while (p + 32 <= to) {
                uint64_t tags;
                std::memcpy(&tags, VM_TagOf(f, p), 8);
                if (tags != 0) break;
                p += 32;
            }
        }
    }
}

uint8_t* VM_ReserveGrow(VMExec* f, uint8_t* sp, int64_t bytes)
{
    const int64_t low = (sp - f->stack) - bytes;
    if (low >= 0) {
        f->reach = ReachFor(f, low);
        return sp;
    }
    // At least 16 KB more, and at least twice the size: a run that keeps
    // pushing copies its stack a bounded number of times.
    int64_t need = -low;
    int64_t grow = (need + kGrowStep - 1) / kGrowStep * kGrowStep;
    if (grow < f->stackSize) grow = f->stackSize;
    int64_t size = int64_t(f->stackSize) + grow;
    if (size > kLargestStack) {
        VM_RuntimeError(f, "Stack overflow detected - %s", f->codeName ? f->codeName : "<unknown>");
        return nullptr;
    }
    uint8_t* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), "Files/Code/VM_Exec", __LINE__, false));
    uint8_t* tags = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size) / 4, "Files/Code/VM_Exec", __LINE__, false));
    std::memcpy(block + grow, f->stack, size_t(f->stackSize));
    std::memset(tags, VM_TAG_PLAIN, size_t(grow) / 4);
    std::memcpy(tags + grow / 4, f->tags, size_t(f->stackSize) / 4);
    const ptrdiff_t move = (block + grow) - f->stack;
    const ptrdiff_t usedFrom = f->reach - f->stack;
    auto inside = [&](const void* p) {
        auto* b = static_cast<const uint8_t*>(p);
        return b >= f->stack && b <= f->stack + f->stackSize;
    };
    if (inside(f->arguments)) {
        f->arguments = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(f->arguments) + move);
        Script_SetCurrentArguments(f->arguments, f->argumentCount);
    }
    f->stackBase += move;
    sp += move;
    MemoryManager::Free(f->stack);
    MemoryManager::Free(f->tags);
    VM_SetBlock(f, block, tags);
    f->stackSize = int32_t(size);
    // An array a value on the stack owned (a kept local's, an argument's) is
    // owned by it at its new place: it is still written in place, not copied.
    for (uint8_t* p = block + grow + usedFrom; p + 16 <= block + size;) {
        if (!VM_IsValueInside(f, p)) {
            p += 4;
            continue;
        }
        RValue* value = reinterpret_cast<RValue*>(p);
        if (RValue_Kind(value) == KIND_ARRAY && value->pRefArray != nullptr &&
            value->pRefArray->owner == reinterpret_cast<RValue*>(p - move))
            value->pRefArray->owner = value;
        p += 16;
    }
    f->reach = ReachFor(f, (sp - f->stack) - bytes);
    return sp;
}

// --- errors -------------------------------------------------------------------------

void VM_RuntimeError(VMExec* frame, const char* format, ...)
{
    g_RuntimeErrors.scriptErrorFlag = true;
    if (g_RuntimeErrors.watchEvaluation) {
        if (frame) VM_Stop(frame);
        return;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    RuntimeError_SetRunErrorText(message);
    RuntimeError("%s", message);
}

uint8_t* VM_BadItem(VMExec* f, uint8_t* sp, const char* handler)
{
    VM_RuntimeError(f, "%s :: Execution Error - the stack holds no item of the instruction's type", handler);
    return sp;
}

// --- the opcode table -----------------------------------------------------------------

const VMHandler g_VMOpcodeTable[32] = {
    DoPush,      DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, DoPop,         DoDup,      DoConv,
    DoMul,       DoDiv,       DoRem,        DoMod,         DoAdd,           DoSub,         DoAnd,      DoOr,
    DoXor,       DoNeg,       DoNot,        DoShl,         DoShr,           DoSet,         DoBranch,   DoBranchTrue,
    DoBranchFalse, DoCall,    DoPushEnv,    DoPopEnv,      DoRet,           DoExit,        DoPopNull,  DoPopNull,
};

// --- the frame -------------------------------------------------------------------------

VMExec* VM_CurrentFrame() { return s_current; }

void VM_Stop(VMExec* frame)
{
    frame->pc = frame->codeSize;
    frame->stopped = 1;
}
void VM_SetCurrentFrame(VMExec* f) { s_current = f; }
bool g_VMTrace = false;
void VM_SetTrace(bool on) { g_VMTrace = on; }
uint32_t g_VMBranchCount = 0;
uint32_t VM_BranchCount() { return g_VMBranchCount; }
void VM_SetMessagePump(void (*pump)()) { s_pump = pump; }
bool VM_MessagePumpConnected() { return s_pump != nullptr; }
void VM_PumpMessages()
{
    if (s_pump) s_pump();
}

void VM_SetWatchStrings(const char* const* texts, int count)
{
    s_watchTexts = texts;
    s_watchCount = texts ? count : 0;
}

const char* VM_WatchString(uint32_t index)
{
    return s_watchTexts != nullptr && index < uint32_t(s_watchCount) ? s_watchTexts[index] : nullptr;
}

OBObjectBase* VM_CreateLocals(int slotCount)
{
    OBObjectBase* locals = OBObjectBase::Alloc(slotCount, KIND_UNSET, true);
    locals->className = "Locals";
    locals->prototype = nullptr;
    return locals;
}

OBObjectBase* VM_FrameLocals(VMExec* f)
{
    if (f->locals != nullptr || f->localsBorrowed) return f->locals;
    // Every local id the code was checked against has a slot.
    OBObjectBase* made = VM_CreateLocals(g_GameData.localCount > 0 ? g_GameData.localCount : 1);
    // The locals kept in the frame move into it (they stay there as unset
    // values until the call ends); from now on the object holds them.
    uint32_t count;
    RValue* kept = VM_KeptLocals(f, &count);
    for (uint32_t i = 0; i < count && made->slots != nullptr && i < uint32_t(made->slotCount); ++i) {
        RValue_MoveInto(&made->slots[i], &kept[i]);
        kept[i].v64 = 0, kept[i].flags = 0, kept[i].kind = KIND_UNSET;
    }
    f->locals = made;
    return made;
}


void VM_Shutdown() {}

bool VM_CodeEnded(VMExec* frame, uint8_t** sp)
{
    if (frame->callDepth == 0) return false;
    if (frame->stopped) {
        // A stopped run leaves every call it is in.
        VM_ReleaseRange(frame, *sp, frame->stackBase);
        VM_SetTags(frame, *sp, int(frame->stackBase - *sp), VM_TAG_PLAIN);
        *sp = VM_ReturnFromCall(frame);
        frame->pc = frame->codeSize;
        return true;
    }
    // A called code that ends without ret or exit returns the real 0.
    RValue zero;
    RValue_SetReal(&zero, 0.0);
    *sp = VM_ReturnWithValue(frame, *sp, zero);
    return true;
}

void VM_FinishLoop(VMExec* frame, uint8_t* sp, RValue* result)
{
    if (result != nullptr && frame->stackBase - sp >= 16 && VM_IsValue(frame, sp)) {
        RValue_Free(result);
        std::memcpy(result, sp, 16);
        VM_SetTags(frame, sp, 16, VM_TAG_PLAIN);
    }
    VM_ReleaseRange(frame, sp, frame->stackBase);
}

VMExec* VM_EnterLoop(VMExec* frame)
{
    ++s_loops;
    VMExec* outer = s_current;
    s_current = frame;
    return outer;
}

// The dispatch loop: the running code's position (pc and instruction number),
// its code and run kinds stay in registers, each instruction goes straight to the
// next one's label (computed goto over the run kinds), and the hot
// instructions run their short paths here without a call. Every other
// instruction, and a short path that does not apply, calls the handler with
// the frame brought up to date (pc past the instruction, its number, the
// current instruction); only a handler can raise an exception or end the
// run, so the exception test and the reload follow handler calls (and the
// message pump of every 4096th branch) alone.
void VM_ExecLoop(VMExec* frame, RValue* result)
{
    static const void* const kRun[] = {
        &&run_call,   &&run_end,    &&run_push_local, &&run_push_arg, &&run_push_word, &&run_push_imm, &&run_pop_local,
        &&run_conv_iv, &&run_add_ii, &&run_add_iv,    &&run_add_vv,    &&run_sub_ii,   &&run_sub_iv,
        &&run_sub_vv, &&run_mul_ii,  &&run_mul_iv,     &&run_mul_vv,    &&run_set_ii,   &&run_set_iv,
        &&run_set_vv, &&run_b,       &&run_bt,         &&run_bf,       &&run_conv_vi, &&run_push_element,
        &&run_push_member, &&run_set_ii_bt, &&run_set_iv_bt, &&run_set_vv_bt, &&run_set_ii_bf, &&run_set_iv_bf,
        &&run_set_vv_bf, &&run_local_add_imm, &&run_local_sub_imm, &&run_local_add_word, &&run_local_sub_word,
        &&run_local_imm_bt, &&run_local_imm_bf, &&run_local_word_bt, &&run_local_word_bf, &&run_locals_bt,
        &&run_locals_bf, &&run_local_element, &&run_local_member, &&run_acc_add_local, &&run_acc_add_element,
        &&run_acc_add_member, &&run_acc_sub_local, &&run_acc_sub_element, &&run_acc_sub_member, &&run_acc_mul_local,
        &&run_acc_mul_element, &&run_acc_mul_member, &&run_proved_add_ii, &&run_proved_add_iv,
        &&run_proved_add_vv, &&run_proved_sub_ii, &&run_proved_sub_iv, &&run_proved_sub_vv, &&run_proved_mul_ii,
        &&run_proved_mul_iv, &&run_proved_mul_vv, &&run_proved_set_ii, &&run_proved_set_iv, &&run_proved_set_vv,
        &&run_proved_set_ii_bt, &&run_proved_set_iv_bt, &&run_proved_set_vv_bt, &&run_proved_set_ii_bf,
        &&run_proved_set_iv_bf, &&run_proved_set_vv_bf, &&run_proved_pop_local, &&run_proved_conv_iv,
        &&run_proved_conv_vi, &&run_proved_bt, &&run_proved_bf, &&run_proved_push_element, &&run_proved_push_member,
    };
    static_assert(sizeof kRun / sizeof kRun[0] == VM_RUN_KINDS, "a label for every run kind");
    VMExec* const f = frame;
    VMExec* outer = VM_EnterLoop(f);
    uint8_t* sp = f->stackBase;
    const int32_t argc = f->argumentCount;
    bool leftByException = false;
    // The proved run kinds hold while every handler had the effect the
    // code's check expects: after a runtime error (the handler may have
    // left the stack as it was) or a resume at a catch (the stack is the
    // try's, not the path's) the loop runs the unproved ones to its end.
    bool unproved = g_RuntimeErrors.scriptErrorFlag;
    do {
        f->handlerIndex = f->offsetMap[f->pc >> 2];
        // The handler table and offset map stay in the frame: read only by calls
        // and jumps, they would take registers the hot state needs.
        const uint8_t* code;
        const uint8_t* kinds;
        int32_t pc;
        int32_t index;
        VMLocalsView locals;
#define VM_LOAD_STATE()                                                                                                \
    (unproved = unproved || g_RuntimeErrors.scriptErrorFlag, code = f->code,                                           \
     kinds = unproved ? f->buffer->runKinds : f->buffer->provedKinds, pc = f->pc, index = f->handlerIndex,             \
     locals = VM_LocalsView(f))
#define VM_DISPATCH() goto* kRun[kinds[index]]
#define VM_NEXT(bytes)                                                                                                 \
    do {                                                                                                               \
        pc += (bytes);                                                                                                 \
        ++index;                                                                                                       \
        VM_DISPATCH();                                                                                                 \
    } while (0)
// After a handler (or the pump): the exception test, then the state again.
#define VM_AFTER_CALL()                                                                                                \
    do {                                                                                                               \
        if (g_JSException.unwinding) {                                                                                 \
            /* sp's address is never taken: it stays in a register */                                                  \
            uint8_t* unwound = sp;                                                                                     \
            leftByException = VM_LeavesByException(f, &unwound);                                                       \
            sp = unwound;                                                                                              \
            if (leftByException) goto run_end;                                                                         \
            unproved = true;                                                                                           \
        }                                                                                                              \
        VM_LOAD_STATE();                                                                                               \
        if (pc >= f->codeSize) goto run_end;                                                                           \
        VM_DISPATCH();                                                                                                 \
    } while (0)
// A branch of the instruction at `at` was run (pc and index are where it
// goes): every 4096th pumps the messages, with the frame up to date.
#define VM_BRANCHED(at)                                                                                                \
    do {                                                                                                               \
        if ((++g_VMBranchCount & 4095u) == 0) {                                                                        \
            f->currentInstruction = (at);                                                                              \
            f->pc = pc;                                                                                                \
            f->handlerIndex = index;                                                                                   \
            VM_PumpMessages();                                                                                         \
            VM_AFTER_CALL();                                                                                           \
        }                                                                                                              \
        VM_DISPATCH();                                                                                                 \
    } while (0)
// A conditional branch of the instruction at `at`, where pc is: to its
// target when taken, else past it to the instruction after the `instructions`
// it ends.
#define VM_BRANCH_ON(at, taken, instructions)                                                                          \
    do {                                                                                                               \
        if (taken) {                                                                                                   \
            VM_JUMP(VM_Read<uint32_t>(code + (at)));                                                                   \
        } else {                                                                                                       \
            pc += 4;                                                                                                   \
            index += (instructions);                                                                                   \
        }                                                                                                              \
        VM_BRANCHED(at);                                                                                               \
    } while (0)
#define VM_JUMP(word)                                                                                                  \
    (pc += 4 * (int32_t((word) << 9) >> 9), index = f->offsetMap[pc >> 2])
// A short path at the instruction: on success the next instruction, else the handler.
#define VM_SHORT_PATH(length, call)                                                                                    \
    do {                                                                                                               \
        if (uint8_t* done = (call)) {                                                                                  \
            sp = done;                                                                                                 \
            VM_NEXT(length);                                                                                           \
        }                                                                                                              \
        goto run_call;                                                                                                 \
    } while (0)
#define VM_KIND() int((VM_Read<uint32_t>(code + pc) >> 8) & 0xf)

        VM_LOAD_STATE();
        if (pc >= f->codeSize) goto run_end;
        VM_DISPATCH();

    run_call: {
        const uint32_t word = VM_Read<uint32_t>(code + pc);
        f->currentInstruction = pc;
        f->pc = pc + int32_t(VM_InstructionSize(word));
        f->handlerIndex = index + 1;
        sp = f->handlers[index](word, sp, code + pc + 4, f);
        VM_AFTER_CALL();
    }
    run_push_local: VM_SHORT_PATH(8, VM_PushLocalShort(locals, code + pc + 4, sp, f));
    run_push_arg: VM_SHORT_PATH(8, VM_PushArgumentShort(code + pc + 4, sp, f));
    run_push_word:
        if (sp - f->reach < 4) goto run_call;
        sp = VM_PushPlain32(f, sp, VM_Read<uint32_t>(code + pc + 4));
        VM_NEXT(8);
    run_push_imm:
        if (sp - f->reach < 4) goto run_call;
        sp = VM_PushPlain32(f, sp, uint32_t(int32_t(int16_t(VM_Read<uint32_t>(code + pc) & 0xffff))));
        VM_NEXT(4);
    run_pop_local: VM_SHORT_PATH(8, VM_PopLocalShort(locals, code + pc + 4, sp, f));
    run_conv_iv: VM_SHORT_PATH(4, VM_ConvIntToVarShort(sp, f));
    run_conv_vi: VM_SHORT_PATH(4, VM_ConvVarToIntShort(sp, f));
    run_push_element: VM_SHORT_PATH(8, VM_PushLocalElementShort(locals, code + pc + 4, sp, f));
    run_push_member: VM_SHORT_PATH(8, VM_PushMemberShort(code + pc + 4, sp, f));
    run_add_ii: VM_SHORT_PATH(4, VM_ArithInts(0, sp, f));
    run_add_iv: VM_SHORT_PATH(4, VM_ArithValueInt(0, sp, f));
    run_add_vv: VM_SHORT_PATH(4, VM_ArithValues(0, sp, f));
    run_sub_ii: VM_SHORT_PATH(4, VM_ArithInts(1, sp, f));
    run_sub_iv: VM_SHORT_PATH(4, VM_ArithValueInt(1, sp, f));
    run_sub_vv: VM_SHORT_PATH(4, VM_ArithValues(1, sp, f));
    run_mul_ii: VM_SHORT_PATH(4, VM_ArithInts(2, sp, f));
    run_mul_iv: VM_SHORT_PATH(4, VM_ArithValueInt(2, sp, f));
    run_mul_vv: VM_SHORT_PATH(4, VM_ArithValues(2, sp, f));
    run_set_ii: VM_SHORT_PATH(4, VM_SetInts(VM_KIND(), sp, f));
    run_set_iv: VM_SHORT_PATH(4, VM_SetValueInt(VM_KIND(), sp, f));
    run_set_vv: VM_SHORT_PATH(4, VM_SetValues(VM_KIND(), sp, f));
    run_proved_pop_local: VM_SHORT_PATH(8, VM_PopLocalShort(locals, code + pc + 4, sp, f, true));
    run_proved_conv_iv: VM_SHORT_PATH(4, VM_ConvIntToVarShort(sp, f, true));
    run_proved_conv_vi: VM_SHORT_PATH(4, VM_ConvVarToIntShort(sp, f, true));
    run_proved_push_element: VM_SHORT_PATH(8, VM_PushLocalElementShort(locals, code + pc + 4, sp, f, true));
    run_proved_push_member: VM_SHORT_PATH(8, VM_PushMemberShort(code + pc + 4, sp, f, true));
    run_proved_add_ii: VM_SHORT_PATH(4, VM_ArithInts(0, sp, f, true));
    run_proved_add_iv: VM_SHORT_PATH(4, VM_ArithValueInt(0, sp, f, true));
    run_proved_add_vv: VM_SHORT_PATH(4, VM_ArithValues(0, sp, f, true));
    run_proved_sub_ii: VM_SHORT_PATH(4, VM_ArithInts(1, sp, f, true));
    run_proved_sub_iv: VM_SHORT_PATH(4, VM_ArithValueInt(1, sp, f, true));
    run_proved_sub_vv: VM_SHORT_PATH(4, VM_ArithValues(1, sp, f, true));
    run_proved_mul_ii: VM_SHORT_PATH(4, VM_ArithInts(2, sp, f, true));
    run_proved_mul_iv: VM_SHORT_PATH(4, VM_ArithValueInt(2, sp, f, true));
    run_proved_mul_vv: VM_SHORT_PATH(4, VM_ArithValues(2, sp, f, true));
    run_proved_set_ii: VM_SHORT_PATH(4, VM_SetPair(0, VM_KIND(), sp, f, true));
    run_proved_set_iv: VM_SHORT_PATH(4, VM_SetPair(1, VM_KIND(), sp, f, true));
    run_proved_set_vv: VM_SHORT_PATH(4, VM_SetPair(2, VM_KIND(), sp, f, true));
    run_b: {
        const int32_t at = pc;
        VM_JUMP(VM_Read<uint32_t>(code + at));
        VM_BRANCHED(at);
    }
// The conditional branches: jump when the int32 on top is (not) zero.
#define VM_BRANCH_IF(jumpWhenSet, proved)                                                                              \
    do {                                                                                                               \
        if (!(proved) && (sp + 4 > f->stackBase || *VM_TagOf(f, sp) != VM_TAG_PLAIN)) goto run_call;                   \
        const int32_t at = pc;                                                                                         \
        const bool set = VM_Read<int32_t>(sp) != 0;                                                                    \
        sp += 4;                                                                                                       \
        VM_BRANCH_ON(at, set == (jumpWhenSet), 1);                                                                     \
    } while (0)
    run_bt: VM_BRANCH_IF(true, false);
    run_bf: VM_BRANCH_IF(false, false);
    run_proved_bt: VM_BRANCH_IF(true, true);
    run_proved_bf: VM_BRANCH_IF(false, true);
// A comparison of the pair and the conditional branch after it: the answer
// decides the branch at once. When the comparison's short path does not
// apply, its handler runs and the branch follows as its own instruction.
#define VM_SET_BRANCH(pair, jumpWhenSet, proved)                                                                       \
    do {                                                                                                               \
        const int answer = VM_ComparePair((pair), VM_KIND(), sp, f, (proved));                                         \
        if (answer < 0) goto run_call;                                                                                 \
        sp = VM_DropCompared((pair), sp, f);                                                                           \
        const int32_t at = pc + 4;                                                                                     \
        pc = at;                                                                                                       \
        VM_BRANCH_ON(at, (answer != 0) == (jumpWhenSet), 2);                                                           \
    } while (0)
// A local's step (push.l, the int32 push of pushBytes, the operator, the
// store): done in place, else the push.l's handler runs and the others follow.
#define VM_LOCAL_STEP(op, pushBytes)                                                                                   \
    do {                                                                                                               \
        const int32_t k = (pushBytes) == 4 ? int32_t(int16_t(VM_Read<uint32_t>(code + pc + 8) & 0xffff))                \
                                           : VM_Read<int32_t>(code + pc + 12);                                         \
        if (!VM_LocalStepShort((op), locals, VM_Read<uint32_t>(code + pc + 4), k, sp, f)) goto run_call;                \
        pc += 8 + (pushBytes) + 4 + 8;                                                                                 \
        index += 4;                                                                                                    \
        VM_DISPATCH();                                                                                                 \
    } while (0)
    run_local_add_imm: VM_LOCAL_STEP(0, 4);
    run_local_sub_imm: VM_LOCAL_STEP(1, 4);
    run_local_add_word: VM_LOCAL_STEP(0, 8);
    run_local_sub_word: VM_LOCAL_STEP(1, 8);
// A loop's test (the pushes of bytes, the comparison at pc + bytes, the
// branch after it) decided at once, else the first push's handler runs and
// the others follow.
#define VM_TEST_BRANCH(bytes, answer, jumpWhenSet)                                                                     \
    do {                                                                                                               \
        const int32_t at = pc + (bytes) + 4;                                                                           \
        if ((answer) < 0) goto run_call;                                                                               \
        const bool taken = ((answer) != 0) == (jumpWhenSet);                                                           \
        pc = at;                                                                                                       \
        VM_BRANCH_ON(at, taken, 4);                                                                                    \
    } while (0)
#define VM_SET_KIND_AT(offset) int((VM_Read<uint32_t>(code + pc + (offset)) >> 8) & 0xf)
#define VM_LOCAL_TEST(pushBytes, jumpWhenSet)                                                                          \
    do {                                                                                                               \
        const int32_t right = (pushBytes) == 4 ? int32_t(int16_t(VM_Read<uint32_t>(code + pc + 8) & 0xffff))            \
                                               : VM_Read<int32_t>(code + pc + 12);                                     \
        const int answer =                                                                                             \
            VM_LocalTestShort(VM_SET_KIND_AT(8 + (pushBytes)), locals, VM_Read<uint32_t>(code + pc + 4), right, sp, f); \
        VM_TEST_BRANCH(8 + (pushBytes), answer, jumpWhenSet);                                                          \
    } while (0)
#define VM_LOCALS_TEST(jumpWhenSet)                                                                                    \
    do {                                                                                                               \
        const int answer = VM_LocalsTestShort(VM_SET_KIND_AT(16), locals, VM_Read<uint32_t>(code + pc + 4),             \
                                              VM_Read<uint32_t>(code + pc + 12), sp, f);                               \
        VM_TEST_BRANCH(16, answer, jumpWhenSet);                                                                       \
    } while (0)
// push.l, conv.v.i and the push by that int32 (20 bytes, three instructions).
#define VM_PUSH_BY_LOCAL(member)                                                                                       \
    do {                                                                                                               \
        if (uint8_t* done = VM_PushByLocalShort((member), locals, code + pc, sp, f)) {                                 \
            sp = done;                                                                                                 \
            pc += 20;                                                                                                  \
            index += 3;                                                                                                \
            VM_DISPATCH();                                                                                             \
        }                                                                                                              \
        goto run_call;                                                                                                 \
    } while (0)
    run_local_element: VM_PUSH_BY_LOCAL(false);
    run_local_member: VM_PUSH_BY_LOCAL(true);
// s = s op x (push.l, the value's push of one or three instructions, the
// operator, the store): done in place, else the push.l's handler runs and
// the others follow.
#define VM_LOCAL_ACC(op, source)                                                                                       \
    do {                                                                                                               \
        if (!VM_LocalAccumulateShort((op), (source), locals, code + pc, sp, f)) goto run_call;                         \
        pc += (source) == 0 ? 28 : 40;                                                                                 \
        index += (source) == 0 ? 4 : 6;                                                                                \
        VM_DISPATCH();                                                                                                 \
    } while (0)
    run_acc_add_local: VM_LOCAL_ACC(0, 0);
    run_acc_add_element: VM_LOCAL_ACC(0, 1);
    run_acc_add_member: VM_LOCAL_ACC(0, 2);
    run_acc_sub_local: VM_LOCAL_ACC(1, 0);
    run_acc_sub_element: VM_LOCAL_ACC(1, 1);
    run_acc_sub_member: VM_LOCAL_ACC(1, 2);
    run_acc_mul_local: VM_LOCAL_ACC(2, 0);
    run_acc_mul_element: VM_LOCAL_ACC(2, 1);
    run_acc_mul_member: VM_LOCAL_ACC(2, 2);
    run_local_imm_bt: VM_LOCAL_TEST(4, true);
    run_local_imm_bf: VM_LOCAL_TEST(4, false);
    run_local_word_bt: VM_LOCAL_TEST(8, true);
    run_local_word_bf: VM_LOCAL_TEST(8, false);
    run_locals_bt: VM_LOCALS_TEST(true);
    run_locals_bf: VM_LOCALS_TEST(false);
    run_set_ii_bt: VM_SET_BRANCH(0, true, false);
    run_set_iv_bt: VM_SET_BRANCH(1, true, false);
    run_set_vv_bt: VM_SET_BRANCH(2, true, false);
    run_set_ii_bf: VM_SET_BRANCH(0, false, false);
    run_set_iv_bf: VM_SET_BRANCH(1, false, false);
    run_set_vv_bf: VM_SET_BRANCH(2, false, false);
    run_proved_set_ii_bt: VM_SET_BRANCH(0, true, true);
    run_proved_set_iv_bt: VM_SET_BRANCH(1, true, true);
    run_proved_set_vv_bt: VM_SET_BRANCH(2, true, true);
    run_proved_set_ii_bf: VM_SET_BRANCH(0, false, true);
    run_proved_set_iv_bf: VM_SET_BRANCH(1, false, true);
    run_proved_set_vv_bf: VM_SET_BRANCH(2, false, true);
#undef VM_LOAD_STATE
#undef VM_DISPATCH
#undef VM_NEXT
#undef VM_AFTER_CALL
#undef VM_BRANCHED
#undef VM_BRANCH_ON
#undef VM_JUMP
#undef VM_SHORT_PATH
#undef VM_KIND
#undef VM_BRANCH_IF
#undef VM_SET_BRANCH
#undef VM_LOCAL_STEP
#undef VM_PUSH_BY_LOCAL
#undef VM_LOCAL_ACC
#undef VM_TEST_BRANCH
#undef VM_SET_KIND_AT
#undef VM_LOCAL_TEST
#undef VM_LOCALS_TEST
    run_end:
        if (leftByException) break;
        uint8_t* ended = sp;
        const bool goesOn = VM_CodeEnded(f, &ended);
        sp = ended;
        if (!goesOn) break;
    } while (true);
    f->argumentCount = argc;
    // A frame the exception leaves gives no result.
    VM_FinishLoop(f, sp, leftByException ? nullptr : result);
    s_current = outer;
}

bool VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, OBObjectBase* locals, int argc,
                RValue* args)
{
    if (g_VMTrace) {
        dbg_csol->Output("script = %s\n", code->name ? code->name : "");
        Code_List(code->name, code->bytecode, dbg_csol);
    }
    VMBuffer* buffer = code->bytecode;
    buffer->PrepareHandlers(code->startOffset);
    VMExec frame;
    frame.self = self;
    frame.other = other;
    frame.buffer = buffer;
    frame.code = buffer->code;
    frame.codeSize = buffer->size;
    frame.codeName = code->name;
    frame.lineTable = code->lineTable;
    frame.sourceText = code->sourceText;
    frame.handlers = buffer->handlers;
    frame.offsetMap = buffer->offsetMap;

    if (argc < 0 || args == nullptr) argc = 0;
    if (argc > VM_MAX_CALL_ARGUMENTS) {
        RuntimeError("%s :: %d arguments are more than a call takes (%d)", code->name ? code->name : "script", argc,
                     VM_MAX_CALL_ARGUMENTS);
        return false;
    }
    int savedCount;
    RValue* savedArguments = Script_CurrentArguments(&savedCount);
    VM_StackOpen(&frame, argc, args, locals == nullptr ? buffer->frameLocals : 0);
    Script_SetCurrentArguments(frame.arguments, frame.argumentCount);
    frame.pc = code->startOffset;
    frame.callDepth = 0;

    frame.outer = s_current;
    if (s_current) s_current->inner = &frame;

    if (locals != nullptr) {
        frame.locals = locals;
        frame.localsBorrowed = 1;
    } else {
        // Owned locals: kept in the frame, or (a code that names no local) an
        // object made when something takes them as one (VM_FrameLocals).
        frame.locals = nullptr;
        frame.localsBorrowed = 0;
    }

    const bool errorBefore = g_RuntimeErrors.scriptErrorFlag;
    g_RuntimeErrors.scriptErrorFlag = false;
    if (VM_DebugServer() != nullptr)
        VM_ExecLoopDebug(&frame, result, false);
    else
        VM_ExecLoop(&frame, result);
    const bool failed = g_RuntimeErrors.scriptErrorFlag;
    g_RuntimeErrors.scriptErrorFlag = errorBefore || failed;

    s_current = frame.outer;
    if (frame.outer) frame.outer->inner = nullptr;
    VM_StackClose(&frame);
    Script_SetCurrentArguments(savedArguments, savedCount);
    if (!frame.localsBorrowed && frame.locals != nullptr) OBObjectBase::Discard(frame.locals);
    return !failed;
}

bool VM_Run(CCode* code, CInstance* self, CInstance* other, RValue* result)
{
    // The arguments of a script run by Script_Perform (none for other code).
    int argc;
    RValue* args = Script_CurrentArguments(&argc);
    return VM_Execute(code, self, other, result, nullptr, argc, args);
}

void VM_StackOpen(VMExec* frame, int argc, const RValue* args, int localSlots)
{
    frame->stackSize = kBlockSize;
    if (!s_freeBlocks.empty()) {
        VM_SetBlock(frame, s_freeBlocks.back().block, s_freeBlocks.back().tags);
        s_freeBlocks.pop_back();
    } else {
        VM_SetBlock(frame, static_cast<uint8_t*>(MemoryManager::Alloc(kBlockSize, "Files/Code/VM_Exec", __LINE__, false)),
                    static_cast<uint8_t*>(MemoryManager::Alloc(kBlockSize / 4, "Files/Code/VM_Exec", __LINE__, false)));
        std::memset(frame->tags, VM_TAG_PLAIN, kBlockSize / 4);
    }
    // The guard at the block's end, the arguments, the record under them.
    uint8_t* end = frame->stack + frame->stackSize;
    std::memset(end - kGuardBytes, 0, kGuardBytes);
    VM_SetTags(frame, end - kGuardBytes, kGuardBytes, VM_TAG_FRAME);
    // VM_Execute refuses more than VM_MAX_CALL_ARGUMENTS, which fill half the block at most.
    static_assert(VM_MAX_CALL_ARGUMENTS * 16 <= kBlockSize / 2);
    if (argc < 0 || args == nullptr || argc > VM_MAX_CALL_ARGUMENTS) argc = 0;
    uint8_t* argumentsAt = end - kGuardBytes - 16 * argc;
    for (int i = 0; i < argc; ++i) {
        RValue copy;
        RValue_Copy(&copy, &args[i]);
        std::memcpy(argumentsAt + 16 * i, &copy, 16);
        VM_TagValue(frame, argumentsAt + 16 * i);
    }
    frame->arguments = reinterpret_cast<RValue*>(argumentsAt);
    frame->argumentCount = argc;
    // At most kMostFrameLocals locals: 8 KB, beside 16 KB of arguments at most.
    static_assert(VMBuffer::kMostFrameLocals * 16 + kRecordBytes + kGuardBytes <= kBlockSize / 2);
    if (localSlots < 0 || localSlots > VMBuffer::kMostFrameLocals) localSlots = 0;
    VM_WriteUnsetLocals(frame, argumentsAt - 16 * localSlots, localSlots);
    frame->stackBase = argumentsAt - 16 * localSlots - kRecordBytes;
    VMCallRecord record{};
    record.mark = VM_CALL_MARK;
    record.stackBaseFromEnd = -1;
    std::memcpy(frame->stackBase, &record, sizeof record);
    VM_SetTags(frame, frame->stackBase, kRecordBytes, VM_TAG_FRAME);
    frame->reach = ReachFor(frame, frame->stackBase - frame->stack);
}

void VM_StackClose(VMExec* frame)
{
    // The arguments (and anything a run left) are released with the block;
    // below the reach nothing was written, and the guard holds nothing.
    uint8_t* end = frame->stack + frame->stackSize;
    VM_ReleaseRange(frame, frame->reach, end - kGuardBytes);
    if (frame->stackSize == kBlockSize) {
        VM_SetTags(frame, frame->reach, int(end - frame->reach), VM_TAG_PLAIN);
        s_freeBlocks.push_back({frame->stack, frame->tags});
    } else {
        MemoryManager::Free(frame->stack);
        MemoryManager::Free(frame->tags);
    }
    frame->stack = frame->tags = frame->reach = nullptr;
    frame->tagBias = 0;
}
