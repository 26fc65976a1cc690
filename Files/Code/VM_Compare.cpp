// Comparison and branch instructions.
#include <cmath>
#include <cstring>

#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Short.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/VMBuffer.h"
#include "Files/Code/Code_ValueOperators.h"
#include "Files/Object/Object_Base.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_Operators.h"

namespace {

// Effective operand types of a comparison.
enum Cmp { C_D, C_F, C_I, C_L, C_B, C_S, C_U };

// One operand decoded from the stack. The type says which payload field counts: d for C_D and C_F,
// i for C_I and C_B, l for C_L, s for C_S. Arrays, pointers and objects are C_I with pointer set
// and i left at 0, so one with a null payload behaves like the integer 0. The string is held as a
// bare pointer, so a Side must not outlive the stack item it was read from.
struct Side {
    Cmp type = C_D;
    double d = 0;
    int32_t i = 0;
    int64_t l = 0;
    const RefString* s = nullptr;
    const void* pointer = nullptr; // array, pointer and object payloads
};

// False for a variable of a kind that cannot be compared.
bool Read(Side* side, int type, const uint8_t* p)
{
    switch (type) {
    case VM_DOUBLE: side->type = C_D, side->d = VM_Read<double>(p); return true;
    case VM_FLOAT: side->type = C_F, side->d = VM_Read<float>(p); return true;
    case VM_INT32: side->type = C_I, side->i = VM_Read<int32_t>(p); return true;
    case VM_INT64: side->type = C_L, side->l = VM_Read<int64_t>(p); return true;
    // A boolean typed by the instruction stays C_B, while one inside a variable becomes C_D below,
    // so the two follow different rules against strings and int64 values.
    case VM_BOOL: side->type = C_B, side->i = VM_Read<int32_t>(p); return true;
    case VM_STRING: side->type = C_S, side->s = VMString_Get(VM_Read<uint32_t>(p)); return true;
    case VM_VARIABLE: {
        RValue v;
        // A bitwise copy for inspection: it adds no reference, and so nothing here frees it.
        std::memcpy(&v, p, 16);
        switch (RValue_Kind(&v)) {
        case KIND_NUMBER:
        case KIND_BOOL: side->type = C_D, side->d = v.val; return true;
        case KIND_STRING: side->type = C_S, side->s = v.pRefString; return true;
        case KIND_ARRAY:
        case KIND_PTR:
        case KIND_OBJECT:
            // The payload is a pointer here: compared as a whole (the same holder is equal).
            side->type = C_I, side->pointer = v.ptr;
            return true;
        case KIND_INT32: side->type = C_I, side->i = v.v32; return true;
        case KIND_INT64: side->type = C_L, side->l = v.v64; return true;
        case KIND_UNDEFINED: side->type = C_U, side->i = v.v32; return true;
        default: return false;
        }
    }
    // Other type codes read as C_U with i at 0, so two of them have a difference of 0.
    default: side->type = C_U; return true;
    }
}

// Gives -1, 0 or 1. Null and empty texts are equal. Otherwise the common length is compared by
// bytes and the shorter text ranks lower on a tie: "ab" against "abc" matches over two bytes, then
// gives -1.
int CompareTexts(const RefString* a, const RefString* b)
{
    const char* x = a && a->text ? a->text : nullptr;
    const char* y = b && b->text ? b->text : nullptr;
    if (x == nullptr || y == nullptr) {
        const char* other = x ? x : y;
        if (other == nullptr || *other == 0) return 0;
        return 1; // a null text against a non-empty text gives 1 on either side
    }
    const int32_t la = a->length, lb = b->length;
    const int r = std::memcmp(x, y, size_t(la < lb ? la : lb));
    if (r != 0) return r < 0 ? -1 : 1;
    return la == lb ? 0 : la < lb ? -1 : 1;
}

// The answer for kinds 1 to 6, which are <, <=, ==, !=, >= and > in that order. The cases run from
// pointers through numbers, texts and boolean with text to undefined, and a pair that none of them
// takes is simply unequal.
bool Compare(int kind, const Side& L, const Side& R)
{
    const double e = MathEpsilon;
    auto numeric = [](Cmp c) { return c == C_D || c == C_I || c == C_L || c == C_B; };
    // Pointer payloads (arrays, pointers, objects) compare as whole pointers.
    if (L.pointer || R.pointer) {
        if (L.type == C_I && R.type == C_I && L.pointer && R.pointer) return VM_CompareByKind(kind, L.pointer == R.pointer ? 0 : 1, 0);
    }
    // An int64 against a boolean is kept out of the numeric path and reaches the last line, where
    // only kind 4 holds.
    if (numeric(L.type) && numeric(R.type) && !((L.type == C_L && R.type == C_B) || (L.type == C_B && R.type == C_L))) {
        double diff;
        const bool smallL = L.type == C_I || L.type == C_B, smallR = R.type == C_I || R.type == C_B;
        // At most one side can still hold a pointer here, since a pair of them was answered above.
        // The low 32 bits of its address serve as the integer.
        const int32_t li = L.pointer ? int32_t(reinterpret_cast<uintptr_t>(L.pointer)) : L.i;
        const int32_t ri = R.pointer ? int32_t(reinterpret_cast<uintptr_t>(R.pointer)) : R.i;
        if (smallL && smallR) {
            // Subtracting as unsigned makes overflow wrap instead of being undefined: 2147483647
            // minus -1 becomes -2147483648.
            diff = double(int32_t(uint32_t(li) - uint32_t(ri)));
        } else if ((L.type == C_I || L.type == C_L) && (R.type == C_I || R.type == C_L)) {
            const int64_t a = L.type == C_L ? L.l : int64_t(li), b = R.type == C_L ? R.l : int64_t(ri);
            diff = double(int64_t(uint64_t(a) - uint64_t(b)));
        } else {
            auto asDouble = [](const Side& s, int32_t i) {
                return s.type == C_D ? s.d : s.type == C_L ? double(s.l) : double(i);
            };
            diff = asDouble(L, li) - asDouble(R, ri);
            // With a boolean on either side the fraction of the difference is dropped, so true
            // against 1.5 gives -0.5, then zero.
            if (L.type == C_B || R.type == C_B) diff = std::trunc(diff);
        }
        return VM_CompareByKind(kind, diff, e);
    }
    if (L.type == C_S && R.type == C_S) {
        const int r = CompareTexts(L.s, R.s);
        switch (kind) {
        case 1: return r < 0;
        case 2: return r < 1;
        case 3: return r == 0;
        case 4: return r != 0;
        case 5: return r >= 0;
        case 6: return r >= 1;
        default: return false;
        }
    }
    // A string counts as 1 when it has a record and 0 when it has none; its text is not looked at,
    // so true against "0" has a difference of 0.
    if ((L.type == C_B && R.type == C_S) || (L.type == C_S && R.type == C_B)) {
        const int32_t a = L.type == C_S ? (L.s != nullptr ? 1 : 0) : L.i;
        const int32_t b = R.type == C_S ? (R.s != nullptr ? 1 : 0) : R.i;
        return VM_CompareByKind(kind, double(int32_t(uint32_t(a) - uint32_t(b))), e);
    }
    if (L.type == C_U && R.type == C_U) return VM_CompareByKind(kind, double(int32_t(uint32_t(L.i) - uint32_t(R.i))), e);
    return kind == 4;
}


// --- object mode (kinds 7 to 15) ---------------------------------------------------

// Kinds 7 to 15 over the two operands as values, through the object layer's
// operators: false when the instruction ends with an exception (thrown here
// or raised by a method a conversion called).
bool ObjectCompare(int kind, const RValue* L, const RValue* R, bool* answer)
{
    const bool unsetL = RValue_Kind(L) == KIND_UNSET, unsetR = RValue_Kind(R) == KIND_UNSET;
    auto missing = [](const char* text) {
        JS_ThrowReferenceError(text);
        return false;
    };
    if (kind <= 10) {
        if (unsetL || unsetR) return missing("could not find lhs variable on assignment");
        RValue r;
        // One less-than test serves four kinds. Kinds 7 and 10 ask L < R, kinds 8 and 9 ask R < L
        // with the operands swapped, and 9 and 10 negate the result. With L = 3 and R = 5, kinds 7
        // and 9 hold. The last argument tells which operand is converted first, so the swap keeps
        // the left one first.
        const int status = kind == 7 || kind == 10 ? JS_Compare(&r, L, R, true) : JS_Compare(&r, R, L, false);
        if (status != JS_DONE) return false;
        // An undefined result means the operands have no order, as with NaN. It has to be tested
        // apart from the negation, or kinds 9 and 10 would answer true.
        const bool undefined = RValue_Kind(&r) == KIND_UNDEFINED;
        *answer = !undefined && (kind <= 8 ? r.val != 0 : r.val == 0);
        return true;
    }
    if (kind == 11) {
        if (unsetL) return missing("could not find variable before 'in'");
        if (unsetR) return missing("could not find variable after 'in'");
        if (RValue_Kind(R) != KIND_OBJECT || R->pObj == nullptr) {
            JS_ThrowTypeError("right-hand side of in operator must be an object");
            return false;
        }
        RValue name;
        const int status = JS_ToString(&name, L);
        // Only JS_NOT_CONVERTIBLE still needs an error thrown here; on other failures the
        // exception is already under way.
        if (status != JS_DONE) {
            RValue_Free(&name);
            if (status == JS_NOT_CONVERTIBLE) JS_ThrowTypeError("could not convert left-hand side of in operator to a string");
            return false;
        }
        // Presence is judged by the kind alone, so a property holding undefined still counts as
        // found.
        RValue found;
        JS_GetProperty(R->pObj, &found, RValue_GetStringText(&name) != nullptr ? RValue_GetStringText(&name) : "");
        RValue_Free(&name);
        *answer = RValue_Kind(&found) != KIND_UNSET;
        return true;
    }
    if (kind <= 13) {
        if (unsetL) return missing("could not find variable before comparison");
        if (unsetR) return missing("could not find variable after comparison");
        RValue r;
        RValue_SetReal(&r, 0.0);
        if (JS_LooseEquals(&r, L, R) != JS_DONE) return false;
        *answer = kind == 12 ? r.val != 0 : r.val == 0;
        return true;
    }
    // Strict equality converts nothing and so has no failure status to check. Kind 14 keeps its
    // answer and kind 15 inverts it.
    if (unsetL) return missing("could not find variable before '==='/'!=='");
    if (unsetR) return missing("could not find variable after '==='/'!=='");
    *answer = JS_StrictEquals(L, R) == (kind == 14);
    return true;
}

} // namespace

// Pops the right operand from the top and the left from beneath it, then pushes a 32-bit 0 or 1.
// The word holds the kind in bits 8 to 11, the right type in bits 16 to 19 and the left type in
// bits 20 to 23: 0x00520100 is kind 1, right type 2, left type 5.
uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* f)
{
    const int kind = int((word >> 8) & 0xf);
    const int typeR = int((word >> 16) & 0xf), typeL = int((word >> 20) & 0xf);
    if (kind == 0) {
        // Kind 0 is not defined.
        VM_RuntimeError(f, "DoSet :: Execution Error");
        return sp;
    }
    if (kind > 6) {
        // The object layer's comparisons over the operands as values (right first).
        const int sizeR = VM_StackItemSize(typeR), sizeL = VM_StackItemSize(typeL);
        uint8_t* left = sp + sizeR;
        // The stack grows down from stackBase, so the far end of the left operand is checked
        // against it before the items themselves are examined.
        if (left + sizeL > f->stackBase || !VM_IsItem(f, sp, typeR) || !VM_IsItem(f, left, typeL))
            return VM_BadItem(f, sp, "DoSet");
        RValue R, L;
        R.v64 = L.v64 = 0, R.flags = L.flags = 0, R.kind = L.kind = KIND_UNSET;
        VM_StackItemToValue(&R, typeR, sp);
        VM_StackItemToValue(&L, typeL, left);
        bool answer = false;
        const bool compared = ObjectCompare(kind, &L, &R, &answer);
        // Released only after the comparison, which may still use what the operands refer to.
        VM_ReleaseItem(f, sp, typeR);
        VM_ReleaseItem(f, left, typeL);
        VM_SetTags(f, sp, sizeR + sizeL, VM_TAG_PLAIN);
        sp = left + sizeL;
        // After an exception the operands are gone and no answer is pushed.
        if (!compared) return sp;
        VM_RESERVE(4);
        return VM_PushPlain32(f, sp, answer ? 1u : 0u);
    }
    // A non-null return is the new stack pointer of a comparison already completed; null leaves
    // the operands to the general path below.
    if (uint8_t* done = VM_SetShort(word, sp, f)) return done;
    const int sizeR = VM_StackItemSize(typeR), sizeL = VM_StackItemSize(typeL);
    uint8_t* left = sp + sizeR;
    if (left + sizeL > f->stackBase || !VM_IsItem(f, sp, typeR) || !VM_IsItem(f, left, typeL))
        return VM_BadItem(f, sp, "DoSet");
    Side R, L;
    // On a malformed variable both operands stay on the stack. The right one is read first, so it
    // is the one reported when both are bad.
    if (!Read(&R, typeR, sp)) {
        VM_RuntimeError(f, "DoSet :1: Malformed variable");
        return sp;
    }
    if (!Read(&L, typeL, left)) {
        VM_RuntimeError(f, "DoSet :2: Malformed variable");
        return sp;
    }
    // Must precede the releases, because both sides may point at strings that the stack items
    // hold.
    const bool result = Compare(kind, L, R);
    VM_ReleaseItem(f, sp, typeR);
    VM_ReleaseItem(f, left, typeL);
    VM_SetTags(f, sp, sizeR + sizeL, VM_TAG_PLAIN);
    sp = left + sizeL;
    VM_RESERVE(4);
    return VM_PushPlain32(f, sp, result ? 1u : 0u);
}

namespace {

// The target of a branch word at the current instruction (checked at load).
inline void Jump(uint32_t word, VMExec* f)
{
    // The shifts sign-extend the low 23 bits. The displacement counts 4-byte words from the branch
    // itself, not from the instruction after it: 2 lands 8 bytes ahead, and 0x7fffff is -1, the
    // word before.
    const int32_t displacement = int32_t(word << 9) >> 9;
    f->pc = f->currentInstruction + displacement * 4;
    // The handler index has to move together with pc, or the two would name different
    // instructions.
    f->handlerIndex = f->offsetMap[f->pc >> 2];
}

} // namespace

// The pump comes after the jump, so that what it does to the frame (a run
// ended from inside it) is not undone by the jump.
uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* f)
{
    Jump(word, f);
    VM_CountBranch();
    return sp;
}

// Pops a 32-bit condition and jumps on any nonzero value. When the branch is not taken, pc keeps
// the value it had on entry. A bad operand is still counted as a branch but never jumps.
uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* f)
{
    if (sp + 4 > f->stackBase || !VM_IsPlain(f, sp, 4)) {
        VM_CountBranch();
        return VM_BadItem(f, sp, "DoBranchTrue");
    }
    if (VM_Read<int32_t>(sp) != 0) Jump(word, f);
    VM_CountBranch();
    return sp + 4;
}

// The mirror of DoBranchTrue: only an exact 0 jumps, and the condition is popped either way.
uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* f)
{
    if (sp + 4 > f->stackBase || !VM_IsPlain(f, sp, 4)) {
        VM_CountBranch();
        return VM_BadItem(f, sp, "DoBranchFalse");
    }
    if (VM_Read<int32_t>(sp) == 0) Jump(word, f);
    VM_CountBranch();
    return sp + 4;
}
