#pragma once
// The interpreter's typed stack, shared by its instruction handlers (not a
// public interface). Items lie downwards from the block's end; the tag array
// holds one tag per 4-byte word:
//   VM_TAG_PLAIN  number bytes (.d, .f, .i, .l, .b items, or stale room)
//   VM_TAG_STRING a string handle that owns one reference (.s, .ds)
//   VM_TAG_VALUE0..3 the four words of one RValue, written whole by a handler
//   VM_TAG_FRAME  the interpreter's own words (records, the guard at the end)
// A handler takes an item only when its tags say it is of the type asked for;
// numbers may be read as other numbers (their bytes carry no pointer).
#include <cstdint>
#include <cstring>

#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"

constexpr uint8_t VM_TAG_PLAIN = 0;
constexpr uint8_t VM_TAG_STRING = 1;
constexpr uint8_t VM_TAG_FRAME = 2;
constexpr uint8_t VM_TAG_VALUE0 = 4; // + word index 0..3

// Type codes of the instruction word.
enum VMType : int {
    VM_DOUBLE = 0,
    VM_FLOAT = 1,
    VM_INT32 = 2,
    VM_INT64 = 3,
    VM_BOOL = 4,
    VM_VARIABLE = 5,
    VM_STRING = 6,
    VM_DEBUGTEXT = 7,
    VM_NONE = 8,
    VM_UNDEFINED = 9,
    VM_ERROR = 15,
};

// --- string handles -------------------------------------------------------------
// A .s item holds a 32-bit handle (0: the null text) of a table of RefString
// holders; each handle owns one reference, given back when the item is taken.
uint32_t VMString_Add(RefString* holder); // takes over one reference of holder (null gives 0)
RefString* VMString_Get(uint32_t handle);
void VMString_Release(uint32_t handle);
// A handle to the same holder with one more reference.
uint32_t VMString_Share(uint32_t handle);
// Live handles (tests).
int VMString_Count();

// --- words and tags ------------------------------------------------------------
inline uint8_t* VM_TagOf(VMExec* f, const uint8_t* p)
{
    return reinterpret_cast<uint8_t*>(f->tagBias + (reinterpret_cast<uintptr_t>(p) >> 2));
}
// Sets the tag array and block of the frame's stack.
inline void VM_SetBlock(VMExec* f, uint8_t* block, uint8_t* tags)
{
    f->stack = block;
    f->tags = tags;
    f->tagBias = reinterpret_cast<uintptr_t>(tags) - (reinterpret_cast<uintptr_t>(block) >> 2);
}

// True when the size bytes at p are number words inside the block.
inline bool VM_IsPlain(VMExec* f, const uint8_t* p, int size)
{
    if (p < f->stack || p + size > f->stack + f->stackSize) return false;
    const uint8_t* t = VM_TagOf(f, p);
    for (int i = 0; i < size / 4; ++i)
        if (t[i] != VM_TAG_PLAIN) return false;
    return true;
}
inline bool VM_IsString(VMExec* f, const uint8_t* p)
{
    return p >= f->stack && p + 4 <= f->stack + f->stackSize && *VM_TagOf(f, p) == VM_TAG_STRING;
}
// The four tags of a whole value read as one 32-bit word.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "tag words are read little-endian");
constexpr uint32_t VM_VALUE_TAGS = 0x01010101u * VM_TAG_VALUE0 + 0x03020100u;
// True when the 16 bytes at p, which the caller knows lie inside the block, are one whole value.
inline bool VM_IsValueInside(VMExec* f, const uint8_t* p)
{
    uint32_t tags;
    std::memcpy(&tags, VM_TagOf(f, p), 4);
    return tags == VM_VALUE_TAGS;
}
inline bool VM_IsValue(VMExec* f, const uint8_t* p)
{
    if (p < f->stack || p + 16 > f->stack + f->stackSize) return false;
    return VM_IsValueInside(f, p);
}
// True when the item of that type at p may be taken: number types need plain
// words, strings a handle, variables a whole value; types without stack bytes
// always.
inline bool VM_IsItem(VMExec* f, const uint8_t* p, int type)
{
    switch (type) {
    case VM_DOUBLE:
    case VM_INT64: return VM_IsPlain(f, p, 8);
    case VM_FLOAT:
    case VM_INT32:
    case VM_BOOL: return VM_IsPlain(f, p, 4);
    case VM_STRING:
    case VM_DEBUGTEXT: return VM_IsString(f, p);
    case VM_VARIABLE: return VM_IsValue(f, p);
    default: return true;
    }
}
// True when p (inside or at the end of the block) does not cut a value in two.
inline bool VM_IsBoundary(VMExec* f, const uint8_t* p)
{
    if (p == f->stack + f->stackSize) return true;
    uint8_t t = *VM_TagOf(f, p);
    return t < VM_TAG_VALUE0 || t == VM_TAG_VALUE0;
}

template <class T> inline void VM_Write(uint8_t* p, T v);
// Sets the tags of size bytes at p (whole words) to tag.
void VM_SetTagsOf(VMExec* f, uint8_t* p, int size, uint8_t tag);
inline void VM_SetTags(VMExec* f, uint8_t* p, int size, uint8_t tag)
{
    if (size == 16) {
        VM_Write<uint32_t>(VM_TagOf(f, p), 0x01010101u * tag); // one value: no call
        return;
    }
    // A size known here becomes stores; any other runs the loop of VM_SetTagsOf.
    if (__builtin_constant_p(size) && size <= 256)
        std::memset(VM_TagOf(f, p), tag, size_t(size) / 4);
    else
        VM_SetTagsOf(f, p, size, tag);
}
inline void VM_TagValue(VMExec* f, uint8_t* p)
{
    const uint32_t tags = VM_VALUE_TAGS;
    std::memcpy(VM_TagOf(f, p), &tags, 4);
}
// Writes count unset values at p (a call's locals kept in its frame).
inline void VM_WriteUnsetLocals(VMExec* f, uint8_t* p, int count)
{
    for (int i = 0; i < count; ++i, p += 16) {
        VM_Write<uint64_t>(p, 0);
        VM_Write<uint64_t>(p + 8, uint64_t(KIND_UNSET) << 32);
        VM_TagValue(f, p);
    }
}

// The frame's stack block (from the pool, its tags plain) with the guard at
// its end, copies of the arguments, localSlots unset locals kept in the frame
// (VM_KeptLocals) and the record under them; stackBase is where the first
// item goes. VM_StackClose releases what lies between the reach and the
// block's end and gives the block back with plain tags.
void VM_StackOpen(VMExec* f, int argc, const RValue* args, int localSlots);
void VM_StackClose(VMExec* f);

// Makes room for bytes more below sp (the reach moves down, and the block
// grows, moving every position into it, when fewer lie between sp and its
// start); the new sp position of the same item. Null after the runtime error
// "Stack overflow detected - <code name>" when the block would pass its
// largest size (8 MB).
uint8_t* VM_ReserveGrow(VMExec* f, uint8_t* sp, int64_t bytes);
inline uint8_t* VM_Reserve(VMExec* f, uint8_t* sp, int64_t bytes)
{
    // Compared as a distance: sp - bytes could fall below the address space's
    // start for a block at a low address, and such a pointer would compare as high.
    return sp - f->reach >= bytes ? sp : VM_ReserveGrow(f, sp, bytes);
}

// Reserves bytes below sp inside a handler whose frame is f; on failure the
// handler returns sp unchanged (the error is reported).
#define VM_RESERVE(bytes)                                                                                              \
    do {                                                                                                               \
        uint8_t* reserved_ = VM_Reserve(f, sp, (bytes));                                                               \
        if (reserved_ == nullptr) return sp;                                                                           \
        sp = reserved_;                                                                                                \
    } while (0)

template <class T> inline T VM_Read(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T> inline void VM_Write(uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }

// Pushes (room already reserved).
inline uint8_t* VM_PushPlain32(VMExec* f, uint8_t* sp, uint32_t bits)
{
    sp -= 4;
    VM_Write(sp, bits);
    *VM_TagOf(f, sp) = VM_TAG_PLAIN;
    return sp;
}
inline uint8_t* VM_PushPlain64(VMExec* f, uint8_t* sp, uint64_t bits)
{
    sp -= 8;
    VM_Write(sp, bits);
    uint8_t* t = VM_TagOf(f, sp);
    t[0] = t[1] = VM_TAG_PLAIN;
    return sp;
}
inline uint8_t* VM_PushString(VMExec* f, uint8_t* sp, uint32_t handle)
{
    sp -= 4;
    VM_Write(sp, handle);
    *VM_TagOf(f, sp) = VM_TAG_STRING;
    return sp;
}
// Moves the value's bits onto the stack (the stack item takes its contents).
inline uint8_t* VM_PushValue(VMExec* f, uint8_t* sp, const RValue& v)
{
    sp -= 16;
    std::memcpy(sp, &v, 16);
    VM_TagValue(f, sp);
    return sp;
}
// Releases what the item of that type at p holds (strings, values).
void VM_ReleaseItem(VMExec* f, uint8_t* p, int type);
// Releases every string and value of the range [from, to) (whole items only).
void VM_ReleaseRange(VMExec* f, uint8_t* from, uint8_t* to);

// The end of the running code: false at call depth 0 (the loop ends);
// otherwise the call returns (the real 0 as its value, or, in a stopped run,
// without one) and the loop goes on in the caller.
bool VM_CodeEnded(VMExec* frame, uint8_t** sp);
// After a loop: the whole value on top goes into result (when given), and
// what is left above the stack base is released.
void VM_FinishLoop(VMExec* frame, uint8_t* sp, RValue* result);
// Increments the run counter of loops and makes frame current; the frame
// that was current.
VMExec* VM_EnterLoop(VMExec* frame);

// The running frame becomes f (after a built-in call that may have run others).
void VM_SetCurrentFrame(VMExec* f);
// A branch was executed: every 4096th pumps the window's messages.
extern uint32_t g_VMBranchCount;
void VM_PumpMessages();
inline void VM_CountBranch()
{
    if ((++g_VMBranchCount & 4095u) == 0) VM_PumpMessages();
}
// The message pump of VM_CountBranch, connected at start-up (the runner's
// pump also stops the interpreter's frames when the run is ending); null: none.
void VM_SetMessagePump(void (*pump)());
bool VM_MessagePumpConnected();
// The watch-expression text of a .ds push, or null.
const char* VM_WatchString(uint32_t index);

// --- records ------------------------------------------------------------------
struct JSTryRecord;
// The interpreter's own words on the stack (tagged VM_TAG_FRAME whole); the
// first word marks the kind, so a handler only takes a record of its kind.
constexpr uint32_t VM_CALL_MARK = 0x4c4c4143u; // "CALL"
constexpr uint32_t VM_WITH_MARK = 0x48544957u; // "WITH"

// Under the arguments of an interpreted call (and, with a null buffer, under
// the first code's): the caller's state. Positions are kept as distances from
// the block's end, which stay true when the block grows.
struct VMCallRecord {
    uint32_t mark;
    int32_t pc;
    int32_t savedWord;
    int32_t argumentCount;
    int64_t stackBaseFromEnd; // -1: none
    int64_t argumentsFromEnd;
    CInstance* self;
    CInstance* other;
    VMBuffer* buffer; // null: the record under the first code
    VMBuffer* lineTable;
    const char* sourceText;
    const char* codeName;
    OBObjectBase* locals;
    int32_t localsBorrowed;
    int32_t profiled;          // the call opened a profiler mark
    JSTryRecord* tryRecord;    // the call's innermost try block (object layer), or null
    uint64_t padding;          // keeps the record a whole number of 16-byte values
};
static_assert(sizeof(VMCallRecord) % 16 == 0, "records keep the values above them 16-byte sized");

// A run's or call's locals kept in its frame (docs/ARCHITECTURE.md, "The
// interpreter's stack"): whole values between its call record and its
// arguments, used while it has no locals object (VM_FrameLocals moves them
// into one when something takes the locals as an object); count gets how
// many there are (0: none are kept).
inline RValue* VM_KeptLocals(const VMExec* f, uint32_t* count)
{
    uint8_t* from = f->stackBase + sizeof(VMCallRecord);
    // The arguments lie at or above the locals' end: an unsigned distance.
    *count = uint32_t(reinterpret_cast<uintptr_t>(f->arguments) - reinterpret_cast<uintptr_t>(from)) >> 4;
    return reinterpret_cast<RValue*>(from);
}

// A with block's record: form 0 no instance waits, 1 next waits, 2 the
// instance array (element 0 the null end marker, the cursor one past the next
// to visit).
struct VMWithRecord {
    uint32_t mark;
    int32_t form;
    CInstance* next;
    CInstance** instances;
    CInstance** cursor;
    CInstance* savedOther;
    CInstance* savedSelf;
};
static_assert(sizeof(VMWithRecord) % 16 == 0, "records keep the values above them 16-byte sized");

// Frees the instance array of a with record at p (a run or call that ends
// inside the block); false when no with record lies there.
bool VM_ReleaseWithRecord(VMExec* f, uint8_t* p);
// Frees the try records a call record holds (the call ends).
void VM_FreeTryRecords(VMCallRecord* record);

// --- exceptions of the object layer ------------------------------------------------
// The frame resumes at the handler the unwinding chose: what lies between sp
// and the resume position is released (with blocks left restore self and
// other), the thrown value is pushed there and the unwinding ends. The new sp.
uint8_t* VM_ResumeAtHandler(VMExec* f, uint8_t* sp);
// After an instruction that left an exception unwinding: false when this
// frame holds the chosen handler (it resumes there, sp moved), true when the
// frame leaves its loop (the handler lies in an outer frame).
bool VM_LeavesByException(VMExec* f, uint8_t** sp);
// The object mode's scope chain (the global object, then the built-ins object,
// each the next through its scope link), by variable id: the read (an
// accessor's getter called; false when no scope holds it set), the write (to
// the first scope that holds it, else the head; an accessor's setter called)
// and the delete (false for a member that may not be deleted).
bool VM_ScopeGet(int32_t id, int32_t index, RValue* out);
void VM_ScopeSet(int32_t id, int32_t index, const RValue* value);
bool VM_ScopeDelete(int32_t id, int32_t index);

// --- calls ---------------------------------------------------------------------
class CScript;
// Calls the script with the argc values at sp (the first on top): the call
// record goes under them and the frame switches to its code; the new stack
// position. A script without bytecode leaves the real 0 in place of its arguments.
uint8_t* VM_CallScript(CScript* script, int argc, uint8_t* sp, VMExec* f, OBObjectBase* locals);
// Returns from the running call to its caller (the stack position past the
// call's record and arguments, which are released).
uint8_t* VM_ReturnFromCall(VMExec* f);
// Returns that value (taken over) to the caller in place of the record and arguments.
uint8_t* VM_ReturnWithValue(VMExec* f, uint8_t* sp, const RValue& value);
// "-trace" is on (VM_SetTrace): each call prints its script's name.
extern bool g_VMTrace;
inline bool VM_Trace() { return g_VMTrace; }

// A call of native code with the argc values at sp (the first on top): call
// gets (context, copies of the arguments, result); then the arguments are
// released and removed and the result pushed in their place.
uint8_t* VM_CallNative(VMExec* f, uint8_t* sp, int argc, RValue* result, void (*call)(void*, RValue*, RValue*),
                       void* context);

// --- variables -----------------------------------------------------------------
// The variable push (DoPush of .v) and the two stores (DoPop of .i and .v).
uint8_t* VM_PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* f);
uint8_t* VM_StoreVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* f);
bool VM_IgnoreBadReferences();

// --- handlers ------------------------------------------------------------------
extern const VMHandler g_VMOpcodeTable[32];

uint8_t* DoPush(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushLocal(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushGlobal(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushBuiltin(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushImmediate(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPop(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoDup(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPopNull(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoConvIntToVar(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPopLocalDirect(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoCallBuiltinDirect(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoCallScriptDirect(uint32_t, uint8_t*, const uint8_t*, VMExec*);

uint8_t* DoConv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoMul(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoDiv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoRem(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoMod(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoAdd(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoSub(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoAnd(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoOr(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoXor(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoNeg(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoNot(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoShl(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoShr(uint32_t, uint8_t*, const uint8_t*, VMExec*);

uint8_t* DoSet(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoBranch(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoBranchTrue(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoBranchFalse(uint32_t, uint8_t*, const uint8_t*, VMExec*);

uint8_t* DoCall(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoRet(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoExit(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPushEnv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoPopEnv(uint32_t, uint8_t*, const uint8_t*, VMExec*);

// The runtime error for an item that is not of the type the word names.
uint8_t* VM_BadItem(VMExec* f, uint8_t* sp, const char* handler);
