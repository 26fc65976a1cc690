#pragma once
// The short paths of the hottest instructions (not a public interface): each
// takes only the common case, numbers whose tags check with room on the
// stack, and returns null otherwise, when the instruction's handler runs and
// reports any error. The handlers try them first; the dispatch loop
// (VM_ExecLoop) runs them without a call and calls the handler only when one
// returns null, so both run the same checks. Where the code's stack items
// were proved when its handlers were prepared (the VM_RUN_PROVED_ kinds, with
// proved set), a short path checks only the values' kinds, not the stack's
// bounds and tags; the handler it falls back to checks everything.
#include <cmath>

#include "Files/Code/Code_ValueOperators.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"

// How the dispatch loop runs an instruction, chosen once per instruction when
// its code's handlers are prepared (VMBuffer::PrepareHandlers) from its
// handler, length and types. Each but VM_RUN_CALL and VM_RUN_END has one
// instruction length (4 or 8 bytes).
enum VMRunKind : uint8_t {
    VM_RUN_CALL,       // the handler is called
    VM_RUN_END,        // past the last instruction: the code ends
    VM_RUN_PUSH_LOCAL, // push.l with its operand
    VM_RUN_PUSH_ARG,   // push.v of an argument of the running call (target -13)
    VM_RUN_PUSH_WORD,  // push of a 4-byte number operand (.i, .f, .b)
    VM_RUN_PUSH_IMM,   // the 16-bit immediate push
    VM_RUN_POP_LOCAL,  // pop.v.v to a local
    VM_RUN_CONV_IV,    // conv.i.v
    // add, sub and mul of mode 0: .i.i, .i.v (an int32 on a value), .v.v
    VM_RUN_ADD_II,
    VM_RUN_ADD_IV,
    VM_RUN_ADD_VV,
    VM_RUN_SUB_II,
    VM_RUN_SUB_IV,
    VM_RUN_SUB_VV,
    VM_RUN_MUL_II,
    VM_RUN_MUL_IV,
    VM_RUN_MUL_VV,
    // comparisons of kinds 1 to 6: .i.i, .i.v, .v.v
    VM_RUN_SET_II,
    VM_RUN_SET_IV,
    VM_RUN_SET_VV,
    VM_RUN_B, // the branches
    VM_RUN_BT,
    VM_RUN_BF,
    VM_RUN_CONV_VI,      // conv.v.i (an element index or a target)
    VM_RUN_PUSH_ELEMENT, // push.v of a local's element, the index from the stack
    VM_RUN_PUSH_MEMBER,  // push.v of an instance's variable, the instance id from the stack
    // a comparison (.i.i, .i.v, .v.v) followed by bt, then by bf: the answer
    // goes to the branch without the stack (the branch keeps its own kind
    // for jumps that land on it)
    VM_RUN_SET_II_BT,
    VM_RUN_SET_IV_BT,
    VM_RUN_SET_VV_BT,
    VM_RUN_SET_II_BF,
    VM_RUN_SET_IV_BF,
    VM_RUN_SET_VV_BF,
    // push.l of a local, a push of an int32 (the 16-bit immediate, then the
    // word operand), add.i.v (then sub.i.v) and pop.v.v to the same local:
    // the local's real steps in place
    VM_RUN_LOCAL_ADD_IMM,
    VM_RUN_LOCAL_SUB_IMM,
    VM_RUN_LOCAL_ADD_WORD,
    VM_RUN_LOCAL_SUB_WORD,
    // a loop's test: push.l of a local, a push of an int32 (the 16-bit
    // immediate, then the word operand), set.i.v, then bt or bf; and push.l
    // of two locals, set.v.v, then bt or bf
    VM_RUN_LOCAL_IMM_BT,
    VM_RUN_LOCAL_IMM_BF,
    VM_RUN_LOCAL_WORD_BT,
    VM_RUN_LOCAL_WORD_BF,
    VM_RUN_LOCALS_BT,
    VM_RUN_LOCALS_BF,
    // push.l of a local, conv.v.i, then push.v of a local's element
    // (VM_RUN_PUSH_ELEMENT), then of an instance's variable (VM_RUN_PUSH_MEMBER)
    VM_RUN_LOCAL_ELEMENT,
    VM_RUN_LOCAL_MEMBER,
    // push.l of a local, a value's push, add.v.v (then sub.v.v, mul.v.v) and
    // pop.v.v to the same local (s = s + x): the value pushed by push.l of a
    // local, then read by a local's int32 from a local's element or an
    // instance's variable (VM_RUN_LOCAL_ELEMENT, VM_RUN_LOCAL_MEMBER): the
    // local's real changed in place
    VM_RUN_ACC_ADD_LOCAL,
    VM_RUN_ACC_ADD_ELEMENT,
    VM_RUN_ACC_ADD_MEMBER,
    VM_RUN_ACC_SUB_LOCAL,
    VM_RUN_ACC_SUB_ELEMENT,
    VM_RUN_ACC_SUB_MEMBER,
    VM_RUN_ACC_MUL_LOCAL,
    VM_RUN_ACC_MUL_ELEMENT,
    VM_RUN_ACC_MUL_MEMBER,
    // The same instructions where the code's check proved the items they
    // take (VMBuffer::PrepareHandlers): the short path skips the stack's
    // bounds and tags and checks only the values' kinds. add, sub, mul and
    // the comparisons in the order of VM_RUN_ADD_II to VM_RUN_SET_VV, then
    // the comparisons with their branch in the order of VM_RUN_SET_II_BT to
    // VM_RUN_SET_VV_BF.
    VM_RUN_PROVED_ADD_II,
    VM_RUN_PROVED_ADD_IV,
    VM_RUN_PROVED_ADD_VV,
    VM_RUN_PROVED_SUB_II,
    VM_RUN_PROVED_SUB_IV,
    VM_RUN_PROVED_SUB_VV,
    VM_RUN_PROVED_MUL_II,
    VM_RUN_PROVED_MUL_IV,
    VM_RUN_PROVED_MUL_VV,
    VM_RUN_PROVED_SET_II,
    VM_RUN_PROVED_SET_IV,
    VM_RUN_PROVED_SET_VV,
    VM_RUN_PROVED_SET_II_BT,
    VM_RUN_PROVED_SET_IV_BT,
    VM_RUN_PROVED_SET_VV_BT,
    VM_RUN_PROVED_SET_II_BF,
    VM_RUN_PROVED_SET_IV_BF,
    VM_RUN_PROVED_SET_VV_BF,
    VM_RUN_PROVED_POP_LOCAL,
    VM_RUN_PROVED_CONV_IV,
    VM_RUN_PROVED_CONV_VI,
    VM_RUN_PROVED_BT,
    VM_RUN_PROVED_BF,
    VM_RUN_PROVED_PUSH_ELEMENT,
    VM_RUN_PROVED_PUSH_MEMBER,
    VM_RUN_KINDS
};

// The short paths are inlined into the dispatch loop whatever their size.
#define VM_SHORT inline __attribute__((always_inline))

// The answer of comparison kind 1 to 6 (<, <=, ==, !=, >=, >) from left - right.
VM_SHORT bool VM_CompareByKind(int kind, double diff, double e)
{
    if (std::isnan(diff)) return false;
    switch (kind) {
    case 1: return diff < -e;
    case 2: return diff <= e;
    case 3: return diff >= -e && diff <= e;
    case 4: return diff < -e || diff > e;
    case 5: return diff >= -e;
    case 6: return diff > e;
    default: return false;
    }
}

// A number, bool, int32 or int64: a value whose copy holds no reference.
VM_SHORT bool VM_IsPlainKind(uint32_t kind)
{
    constexpr uint32_t kPlain = 1u << KIND_NUMBER | 1u << KIND_BOOL | 1u << KIND_INT32 | 1u << KIND_INT64;
    return kind < 32 && ((kPlain >> kind) & 1u) != 0;
}

// The frame's locals as the short paths read them: the slot array and its
// count: the locals object's (none when it keeps no slot array), else those
// kept in the frame (none when the code has no locals). The dispatch loop
// keeps a copy, taken again after every handler call (only a handler makes,
// replaces or grows the locals, or moves the stack block).
struct VMLocalsView {
    RValue* slots;
    uint32_t count;
};
VM_SHORT VMLocalsView VM_LocalsView(const VMExec* f)
{
    if (const OBObjectBase* locals = f->locals) {
        if (locals->slots == nullptr || locals->slotCount <= 0) return {nullptr, 0};
        return {locals->slots, uint32_t(locals->slotCount)};
    }
    if (f->localsBorrowed) return {nullptr, 0};
    VMLocalsView kept;
    kept.slots = VM_KeptLocals(f, &kept.count);
    return kept;
}
// The slot of a local reference (its id in the low 28 bits), or null.
VM_SHORT RValue* VM_LocalSlot(const VMLocalsView& locals, uint32_t ref)
{
    const uint32_t index = (ref & 0x0fffffffu) - 100000u; // below 100000 wraps past every count
    return index < locals.count ? &locals.slots[index] : nullptr;
}

// push.l of a local holding a number (copied bit for bit: it holds no reference).
VM_SHORT uint8_t* VM_PushLocalShort(const VMLocalsView& locals, const uint8_t* operand, uint8_t* sp, VMExec* f)
{
    const RValue* slot = VM_LocalSlot(locals, VM_Read<uint32_t>(operand));
    if (slot == nullptr || !VM_IsPlainKind(RValue_Kind(slot)) || sp - f->reach < 16) return nullptr;
    sp -= 16;
    std::memcpy(sp, slot, 16);
    VM_TagValue(f, sp);
    return sp;
}

// The reference word of a variable push or store: no element index, an
// instance id added to the target, the target in the word itself.
constexpr uint32_t kRefNoIndex = 0x80000000u;
constexpr uint32_t kRefAddInstance = 0x40000000u;
constexpr uint32_t kRefImmediateTarget = 0x20000000u;

// push.v of an argument (target -13, depth 0) that holds a number (a script
// reading its arguments): copied bit for bit.
VM_SHORT uint8_t* VM_PushArgumentShort(const uint8_t* operand, uint8_t* sp, VMExec* f)
{
    const uint32_t ref = VM_Read<uint32_t>(operand);
    const int32_t k = int32_t(ref & 0xff);
    if ((ref & (kRefNoIndex | kRefImmediateTarget | kRefAddInstance | 0xff00u)) != (kRefNoIndex | kRefImmediateTarget) ||
        k >= f->argumentCount)
        return nullptr;
    const RValue* argument = &f->arguments[k];
    if (!VM_IsPlainKind(RValue_Kind(argument)) || sp - f->reach < 16) return nullptr;
    sp -= 16;
    std::memcpy(sp, argument, 16);
    VM_TagValue(f, sp);
    return sp;
}

// pop.v.v to a local: a number on top goes into a local that holds nothing to release.
// (proved: the value on top was proved when the code was loaded.)
VM_SHORT uint8_t* VM_PopLocalShort(const VMLocalsView& locals, const uint8_t* operand, uint8_t* sp, VMExec* f,
                                   bool proved = false)
{
    const uint32_t ref = VM_Read<uint32_t>(operand);
    RValue* slot = VM_LocalSlot(locals, ref);
    if ((ref & 0xa0000000u) != 0xa0000000u || slot == nullptr ||
        (!proved && (sp + 16 > f->stackBase || !VM_IsValueInside(f, sp))))
        return nullptr;
    if (!VM_IsPlainKind(VM_Read<uint32_t>(sp + 12) & KIND_MASK) || RValue_IsReleasable(slot)) return nullptr;
    std::memcpy(slot, sp, 16);
    VM_SetTags(f, sp, 16, VM_TAG_PLAIN);
    return sp + 16;
}

// conv.i.v: the int32 on top becomes a real value.
VM_SHORT uint8_t* VM_ConvIntToVarShort(uint8_t* sp, VMExec* f, bool proved = false)
{
    if ((!proved && (sp + 4 > f->stackBase || *VM_TagOf(f, sp) != VM_TAG_PLAIN)) || sp - f->reach < 12) return nullptr;
    const double v = double(VM_Read<int32_t>(sp));
    sp -= 12;
    VM_Write(sp, v);
    VM_Write<uint64_t>(sp + 8, uint64_t(KIND_NUMBER) << 32);
    VM_TagValue(f, sp);
    return sp;
}

// conv.v.i: a real (or bool) value on top becomes an int32 (truncated).
VM_SHORT uint8_t* VM_ConvVarToIntShort(uint8_t* sp, VMExec* f, bool proved = false)
{
    if (!proved && (sp + 16 > f->stackBase || !VM_IsValueInside(f, sp))) return nullptr;
    const uint32_t kind = VM_Read<uint32_t>(sp + 12) & KIND_MASK;
    if (kind != KIND_NUMBER && kind != KIND_BOOL) return nullptr;
    const int32_t i = Real_ToInt32Trunc(VM_Read<double>(sp));
    VM_SetTags(f, sp, 16, VM_TAG_PLAIN);
    sp += 12;
    VM_Write(sp, uint32_t(i));
    return sp;
}

// Pushes a copy of a number value in place of the taken int32 at sp (an
// index or a target); the room below is checked here.
VM_SHORT uint8_t* VM_ReplaceIntByNumber(uint8_t* sp, VMExec* f, const RValue* value)
{
    if (!VM_IsPlainKind(RValue_Kind(value)) || sp - 12 < f->reach) return nullptr;
    sp -= 12;
    std::memcpy(sp, value, 16);
    VM_TagValue(f, sp);
    return sp;
}

// The element of a local (an array of one row or more) that push.v of the
// reference at operand reads at index, when it exists; else null.
VM_SHORT const RValue* VM_LocalElement(const VMLocalsView& locals, const uint8_t* operand, int32_t index)
{
    const uint32_t ref = VM_Read<uint32_t>(operand);
    if ((ref & (kRefNoIndex | kRefImmediateTarget | kRefAddInstance)) != kRefImmediateTarget) return nullptr;
    const RValue* variable = VM_LocalSlot(locals, ref);
    if (variable == nullptr || RValue_Kind(variable) != KIND_ARRAY || variable->pRefArray == nullptr) return nullptr;
    const RefArray* array = variable->pRefArray;
    // An index of the first row (the common one) needs no division.
    if (uint32_t(index) < uint32_t(ARRAY_ROW_STRIDE) && array->rowCount > 0 && index < array->rows[0].length)
        return &array->rows[0].values[index];
    const int32_t row = index / ARRAY_ROW_STRIDE, column = index % ARRAY_ROW_STRIDE;
    if (index == ARRAY_NO_INDEX || row < 0 || row >= array->rowCount || column < 0 || column >= array->rows[row].length)
        return nullptr;
    return &array->rows[row].values[column];
}

// The user variable that push.v of the reference at operand reads on the
// instance the target names (p.x of a struct-like instance), when the
// target is an instance id and the variable exists; else null.
VM_SHORT const RValue* VM_InstanceMember(const uint8_t* operand, int32_t target, VMExec*)
{
    const uint32_t ref = VM_Read<uint32_t>(operand);
    const int64_t slot = int64_t(ref & 0x0fffffffu) - VARIABLE_ID_USER;
    if ((ref & (kRefNoIndex | kRefImmediateTarget)) != kRefNoIndex || slot < 0) return nullptr;
    if (ref & kRefAddInstance) target = int32_t(uint32_t(target) + 100000u);
    if (target < 100000) return nullptr;
    const CInstance* instance = Instance_FindById(target);
    if (instance == nullptr || instance->markedForDeletion || instance->slotCount == 0) return nullptr;
    // A slot array's element, or the variable map's cell when it exists (the
    // handler makes a missing one).
    return instance->slots != nullptr ? (slot < instance->slotCapacity ? &instance->slots[slot] : nullptr)
                                      : instance->FindCell(int(slot));
}

// push.v of a local's element with the int32 index on top, or of an
// instance's variable with the instance id on top (member set): the number
// it holds in place of the int32, else null.
VM_SHORT uint8_t* VM_PushByIntShort(bool member, const VMLocalsView& locals, const uint8_t* operand, uint8_t* sp,
                                    VMExec* f, bool proved = false)
{
    if (!proved && (sp + 4 > f->stackBase || *VM_TagOf(f, sp) != VM_TAG_PLAIN)) return nullptr;
    const int32_t key = VM_Read<int32_t>(sp);
    const RValue* cell = member ? VM_InstanceMember(operand, key, f) : VM_LocalElement(locals, operand, key);
    return cell != nullptr ? VM_ReplaceIntByNumber(sp, f, cell) : nullptr;
}
VM_SHORT uint8_t* VM_PushLocalElementShort(const VMLocalsView& locals, const uint8_t* operand, uint8_t* sp, VMExec* f,
                                           bool proved = false)
{
    return VM_PushByIntShort(false, locals, operand, sp, f, proved);
}
VM_SHORT uint8_t* VM_PushMemberShort(const uint8_t* operand, uint8_t* sp, VMExec* f, bool proved = false)
{
    return VM_PushByIntShort(true, VMLocalsView{nullptr, 0}, operand, sp, f, proved);
}

// push.l of a local holding a real (or bool), conv.v.i and push.v of an
// element (member clear) or instance variable (member set) by that int32
// (a[i], p.x): the number read pushed at once (code: the push.l's bytes),
// else null where any of the three short paths would not apply.
VM_SHORT uint8_t* VM_PushByLocalShort(bool member, const VMLocalsView& locals, const uint8_t* code, uint8_t* sp, VMExec* f)
{
    const RValue* local = VM_LocalSlot(locals, VM_Read<uint32_t>(code + 4));
    if (local == nullptr || (RValue_Kind(local) != KIND_NUMBER && RValue_Kind(local) != KIND_BOOL)) return nullptr;
    const int32_t key = Real_ToInt32Trunc(local->val);
    const RValue* cell = member ? VM_InstanceMember(code + 16, key, f) : VM_LocalElement(locals, code + 16, key);
    if (cell == nullptr || !VM_IsPlainKind(RValue_Kind(cell)) || sp - f->reach < 16) return nullptr;
    sp -= 16;
    std::memcpy(sp, cell, 16);
    VM_TagValue(f, sp);
    return sp;
}

// Mode-0 add (op 0), sub (1), mul (2) and div (3, two doubles only). Every
// position read lies between sp and the stack base, inside the block.
VM_SHORT double VM_ApplyArith(int op, double l, double r)
{
    return op == 0 ? l + r : op == 1 ? l - r : op == 2 ? l * r : l / r;
}
// x = x + k (op 0) or x - k (op 1) of a local holding a real, as its push,
// the int32 push, the operator and the store would leave it (a real without
// flags); false, with nothing done, where any of their short paths would not
// apply (the stack room of the push and the int32 included).
VM_SHORT bool VM_LocalStepShort(int op, const VMLocalsView& locals, uint32_t localRef, int32_t k, uint8_t* sp, VMExec* f)
{
    RValue* slot = VM_LocalSlot(locals, localRef);
    if (slot == nullptr || RValue_Kind(slot) != KIND_NUMBER || sp - f->reach < 20) return false;
    slot->val = VM_ApplyArith(op, slot->val, double(k));
    slot->flags = 0;
    slot->kind = KIND_NUMBER;
    return true;
}
// s = s op x of a local holding a real (op as VM_ApplyArith), x the real
// pushed by push.l of a local (source 0), or read by a local's int32 from a
// local's element (1) or an instance's variable (2) (code: the first push.l's
// bytes): as its push, the value's push, the operator and the store would
// leave it (a real without flags); false, with nothing done, where any of
// their short paths would not apply (the room of both pushes included).
VM_SHORT bool VM_LocalAccumulateShort(int op, int source, const VMLocalsView& locals, const uint8_t* code, uint8_t* sp,
                                      VMExec* f)
{
    RValue* slot = VM_LocalSlot(locals, VM_Read<uint32_t>(code + 4));
    if (slot == nullptr || RValue_Kind(slot) != KIND_NUMBER || sp - f->reach < 32) return false;
    const RValue* right = VM_LocalSlot(locals, VM_Read<uint32_t>(code + 12));
    if (right != nullptr && source != 0) {
        if (RValue_Kind(right) != KIND_NUMBER && RValue_Kind(right) != KIND_BOOL) return false;
        const int32_t key = Real_ToInt32Trunc(right->val);
        right = source == 2 ? VM_InstanceMember(code + 24, key, f) : VM_LocalElement(locals, code + 24, key);
    }
    if (right == nullptr || RValue_Kind(right) != KIND_NUMBER) return false;
    slot->val = VM_ApplyArith(op, slot->val, right->val);
    slot->flags = 0;
    slot->kind = KIND_NUMBER;
    return true;
}
// Two int32s (not div). (proved, here and below: the items were proved when
// the code was loaded, and only the values' kinds are checked.)
VM_SHORT uint8_t* VM_ArithInts(int op, uint8_t* sp, VMExec* f, bool proved = false)
{
    if (!proved && (sp + 8 > f->stackBase || VM_Read<uint16_t>(VM_TagOf(f, sp)) != 0)) return nullptr;
    const uint32_t r = VM_Read<uint32_t>(sp), l = VM_Read<uint32_t>(sp + 4);
    VM_Write(sp + 4, op == 0 ? l + r : op == 1 ? l - r : l * r);
    return sp + 4;
}
// A real variable and an int32 on it (a counter's step): the value is rewritten in place (not div).
VM_SHORT uint8_t* VM_ArithValueInt(int op, uint8_t* sp, VMExec* f, bool proved = false)
{
    if ((!proved && (sp + 20 > f->stackBase || *VM_TagOf(f, sp) != VM_TAG_PLAIN || !VM_IsValueInside(f, sp + 4))) ||
        (VM_Read<uint32_t>(sp + 16) & KIND_MASK) != KIND_NUMBER)
        return nullptr;
    VM_Write(sp + 4, VM_ApplyArith(op, VM_Read<double>(sp + 4), double(VM_Read<int32_t>(sp))));
    VM_Write<uint64_t>(sp + 12, uint64_t(KIND_NUMBER) << 32);
    return sp + 4;
}
// Two real variables: the left value takes the result in place (not div).
VM_SHORT uint8_t* VM_ArithValues(int op, uint8_t* sp, VMExec* f, bool proved = false)
{
    if ((!proved && (sp + 32 > f->stackBase || !VM_IsValueInside(f, sp) || !VM_IsValueInside(f, sp + 16))) ||
        (VM_Read<uint32_t>(sp + 12) & KIND_MASK) != KIND_NUMBER || (VM_Read<uint32_t>(sp + 28) & KIND_MASK) != KIND_NUMBER)
        return nullptr;
    VM_Write(sp + 16, VM_ApplyArith(op, VM_Read<double>(sp + 16), VM_Read<double>(sp)));
    VM_Write<uint64_t>(sp + 24, uint64_t(KIND_NUMBER) << 32);
    VM_SetTags(f, sp, 16, VM_TAG_PLAIN);
    return sp + 16;
}
// Two doubles.
VM_SHORT uint8_t* VM_ArithDoubles(int op, uint8_t* sp, VMExec* f)
{
    if (sp + 16 > f->stackBase || VM_Read<uint32_t>(VM_TagOf(f, sp)) != 0) return nullptr;
    VM_Write(sp + 8, VM_ApplyArith(op, VM_Read<double>(sp + 8), VM_Read<double>(sp)));
    return sp + 8;
}
// The short path of the instruction word's types, or null.
VM_SHORT uint8_t* VM_ArithShort(int op, uint32_t word, uint8_t* sp, VMExec* f)
{
    if ((word & 0xf00) != 0) return nullptr;
    switch ((word >> 16) & 0xff) { // right type low, left type high
    case 0x22: return op <= 2 ? VM_ArithInts(op, sp, f) : nullptr;
    case 0x52: return op <= 2 ? VM_ArithValueInt(op, sp, f) : nullptr;
    case 0x55: return op <= 2 ? VM_ArithValues(op, sp, f) : nullptr;
    case 0x00: return op <= 3 ? VM_ArithDoubles(op, sp, f) : nullptr;
    default: return nullptr;
    }
}

// Comparisons of kind 1 to 6 (checked by the caller). Each compare takes
// its items' checks and answer (-1 when the short path does not apply; the
// stack is then untouched); each set leaves the answer as an int32 in place
// of the items, and a set followed by a conditional branch takes the answer
// straight to the branch (VM_ExecLoop).
// Two int32 items (8 bytes): the common loop test.
VM_SHORT int VM_CompareInts(int kind, uint8_t* sp, VMExec* f, bool proved = false)
{
    if (!proved && (sp + 8 > f->stackBase || VM_Read<uint16_t>(VM_TagOf(f, sp)) != 0)) return -1;
    const double diff = double(int32_t(VM_Read<uint32_t>(sp + 4) - VM_Read<uint32_t>(sp)));
    return VM_CompareByKind(kind, diff, MathEpsilon) ? 1 : 0;
}
// A real variable against an int32 (20 bytes): the compiled loop test of a counter.
VM_SHORT int VM_CompareValueInt(int kind, uint8_t* sp, VMExec* f, bool proved = false)
{
    if ((!proved && (sp + 20 > f->stackBase || *VM_TagOf(f, sp) != VM_TAG_PLAIN || !VM_IsValueInside(f, sp + 4))) ||
        (VM_Read<uint32_t>(sp + 16) & KIND_MASK) != KIND_NUMBER)
        return -1;
    const double diff = VM_Read<double>(sp + 4) - double(VM_Read<int32_t>(sp));
    return VM_CompareByKind(kind, diff, MathEpsilon) ? 1 : 0;
}
// Two real (or bool) variables (32 bytes): a loop test against a counted length.
VM_SHORT int VM_CompareValues(int kind, uint8_t* sp, VMExec* f, bool proved = false)
{
    if (!proved && (sp + 32 > f->stackBase || !VM_IsValueInside(f, sp) || !VM_IsValueInside(f, sp + 16))) return -1;
    const uint32_t kindR = VM_Read<uint32_t>(sp + 12) & KIND_MASK, kindL = VM_Read<uint32_t>(sp + 28) & KIND_MASK;
    if ((kindR != KIND_NUMBER && kindR != KIND_BOOL) || (kindL != KIND_NUMBER && kindL != KIND_BOOL)) return -1;
    const double diff = VM_Read<double>(sp + 16) - VM_Read<double>(sp);
    return VM_CompareByKind(kind, diff, MathEpsilon) ? 1 : 0;
}
// The compared items' bytes by type pair (0 .i.i, 1 .i.v, 2 .v.v).
constexpr int kCompareBytes[3] = {8, 20, 32};
// Removes the compared items (values' words become plain room); the position past them.
VM_SHORT uint8_t* VM_DropCompared(int pair, uint8_t* sp, VMExec* f)
{
    if (pair == 1) VM_SetTags(f, sp + 4, 16, VM_TAG_PLAIN);
    if (pair == 2) VM_SetTags(f, sp, 32, VM_TAG_PLAIN);
    return sp + kCompareBytes[pair];
}
// The set of the pair: the answer as an int32 in place of the items, or null.
// The answer of the pair's compare, or -1.
VM_SHORT int VM_ComparePair(int pair, int kind, uint8_t* sp, VMExec* f, bool proved = false)
{
    return pair == 0 ? VM_CompareInts(kind, sp, f, proved) : pair == 1 ? VM_CompareValueInt(kind, sp, f, proved)
                                                                       : VM_CompareValues(kind, sp, f, proved);
}
VM_SHORT uint8_t* VM_SetPair(int pair, int kind, uint8_t* sp, VMExec* f, bool proved = false)
{
    const int answer = VM_ComparePair(pair, kind, sp, f, proved);
    if (answer < 0) return nullptr;
    sp = VM_DropCompared(pair, sp, f) - 4;
    VM_Write<uint32_t>(sp, uint32_t(answer));
    return sp;
}
VM_SHORT uint8_t* VM_SetInts(int kind, uint8_t* sp, VMExec* f) { return VM_SetPair(0, kind, sp, f); }
VM_SHORT uint8_t* VM_SetValueInt(int kind, uint8_t* sp, VMExec* f) { return VM_SetPair(1, kind, sp, f); }
VM_SHORT uint8_t* VM_SetValues(int kind, uint8_t* sp, VMExec* f) { return VM_SetPair(2, kind, sp, f); }
// A loop's test of a local against an int32 (push.l, the int32 push,
// set.i.v of that kind): the answer, or -1 where the short paths of the push
// (room for both items included) and the comparison would not apply.
VM_SHORT int VM_LocalTestShort(int kind, const VMLocalsView& locals, uint32_t localRef, int32_t right, uint8_t* sp,
                               VMExec* f)
{
    const RValue* slot = VM_LocalSlot(locals, localRef);
    if (slot == nullptr || RValue_Kind(slot) != KIND_NUMBER || sp - f->reach < 20) return -1;
    return VM_CompareByKind(kind, slot->val - double(right), MathEpsilon) ? 1 : 0;
}
// A loop's test of two locals (push.l of each, set.v.v of that kind).
VM_SHORT int VM_LocalsTestShort(int kind, const VMLocalsView& locals, uint32_t leftRef, uint32_t rightRef, uint8_t* sp,
                                VMExec* f)
{
    const RValue* left = VM_LocalSlot(locals, leftRef);
    const RValue* right = VM_LocalSlot(locals, rightRef);
    if (left == nullptr || right == nullptr || sp - f->reach < 32) return -1;
    const uint32_t kindL = RValue_Kind(left), kindR = RValue_Kind(right);
    if ((kindL != KIND_NUMBER && kindL != KIND_BOOL) || (kindR != KIND_NUMBER && kindR != KIND_BOOL)) return -1;
    return VM_CompareByKind(kind, left->val - right->val, MathEpsilon) ? 1 : 0;
}
// The short path of the comparison word's kind and types, or null.
VM_SHORT uint8_t* VM_SetShort(uint32_t word, uint8_t* sp, VMExec* f)
{
    const int kind = int((word >> 8) & 0xf);
    if (kind == 0 || kind > 6) return nullptr;
    switch ((word >> 16) & 0xff) {
    case 0x22: return VM_SetInts(kind, sp, f);
    case 0x52: return VM_SetValueInt(kind, sp, f);
    case 0x55: return VM_SetValues(kind, sp, f);
    default: return nullptr;
    }
}
