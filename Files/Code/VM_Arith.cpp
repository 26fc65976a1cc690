// Arithmetic, logical and conversion instructions over typed stack items.
// Mode 0 is typed; modes 1 (object-mode semantics) and 2 (numeric) convert
// the operands as the object layer does, and their errors are the layer's
// exceptions, which the interpreter unwinds to the nearest try block.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/VM_Short.h"
#include "Files/Code/VM_Stack.h"
#include "Platform/MemoryManager.h"
#include "files/javascript/JS_Conversions.h"
#include "files/javascript/JS_Exception.h"

namespace {

// The arithmetic class of an operand, whatever item or variable kind it came from. E_F stays apart
// from E_D: IsNum leaves it out, so Compute answers EXEC for a float operand, while DoConv accepts
// both as real numbers.
enum Eff { E_D, E_F, E_I, E_L, E_B, E_S, E_BAD };
// The order carries meaning. The value indexes kNames, FastPair takes the operators up to DIV, and
// ModeBinary treats everything up to MOD as arithmetic on reals and the rest as work on 32-bit
// integers.
enum Op { ADD, SUB, MUL, DIV, REM, MOD, AND, OR, XOR, SHL, SHR };

// An operand resolved by its type (and, for a variable, by its kind).
struct Operand {
    // Stays E_BAD for an item type Decode does not know; no branch of Compute accepts it, so the
    // operator ends with its execution error.
    Eff eff = E_BAD;
    // Holds the value for E_D and E_F; a float is widened on reading.
    double d = 0;
    // Holds the value for E_I, and the raw 32 bits of a bool item for E_B.
    int32_t i = 0;
    int64_t l = 0;
    // Borrowed from the stack item, which keeps the reference. It may be null, which counts as
    // empty text, and it must not be used once the item has been released.
    RefString* s = nullptr;
    bool variable = false;
};

// Messages of one handler.
struct Names {
    // Also the prefix of the divide by zero message and the name given to VM_BadItem.
    const char* name;
    // Decode picks an entry by position, so the order here has to match its cases for array,
    // pointer, undefined and everything else.
    const char* varRight[4]; // array, pointer, undefined, malformed
    const char* varLeft[4];
    // Decode returns these texts as its error and null means success. A null entry is therefore
    // allowed only for operators to which Binary passes strings as allowed, which are ADD and MUL.
    const char* stringRightVar; // null: strings allowed
    const char* stringRightTyped;
    const char* stringLeftVar;
    const char* stringLeftTyped;
    const char* exec;
};

// Builds the four texts by joining adjacent literals, so p has to be a string literal and carries
// its own trailing space.
#define VAR4(p) {p "illegal array use", p "illegal pointer use", p "undefined value", p "Malformed variable"}
// Starts with a space because it is glued directly to a prefix such as "DoSub ::".
#define CANNOT " Execution Engine - Cannot operate on string type"

// Indexed by Op, one row for each operator in enumerator order; a new operator needs its row at
// the same position.
const Names kNames[11] = {
    {"DoAdd", VAR4("DoAdd :1: "), VAR4("DoAdd :2: "), nullptr, nullptr, nullptr, nullptr, "DoAdd :: Execution Error"},
    {"DoSub", VAR4("DoSub :1: "), VAR4("DoSub :2: "), "DoSub ::" CANNOT, "DoSub ::" CANNOT, "DoSub ::" CANNOT,
     "DoSub ::" CANNOT, "DoSub:: Execution Error"},
    {"DoMul",
     {"illegal array use", "illegal pointer use", "undefined value", "Variable is malformed"},
     {"Variable is malformed", "illegal pointer use", "undefined value", "Variable is malformed"},
     nullptr, nullptr, nullptr, nullptr, "DoMul :: Execution Error"},
    {"DoDiv", VAR4("DoDiv :1: "), VAR4("DoDiv :2: "), "DoDiv :1:" CANNOT, "DoDiv ::" CANNOT, "DoDiv ::" CANNOT,
     "DoDiv ::" CANNOT, "DoDiv :: Execution Error"},
    {"DoRem", VAR4("DoRem :1: "), VAR4("DoRem :2: "), "DoRem :1:" CANNOT, "DoRem ::" CANNOT, "DoRem ::" CANNOT,
     "DoRem ::" CANNOT, "DoRem :: Execution Error"},
    {"DoMod", VAR4("DoMod :1: "), VAR4("DoMod :2: "), "DoMod :1:" CANNOT, "DoMod ::" CANNOT, "DoMod ::" CANNOT,
     "DoMod ::" CANNOT, "DoMod :: Execution Error"},
    {"DoAnd", VAR4("DoAnd :1: "), VAR4("DoAnd :2: "), "DoAnd :1:" CANNOT, "DoAnd ::" CANNOT, "DoAnd :2:" CANNOT,
     "DoAnd ::" CANNOT, "DoAnd :: Execution Error"},
    {"DoOr", VAR4("DoOr :1: "), VAR4("DoOr :2: "), "DoOr :1:" CANNOT, "DoOr ::" CANNOT, "DoOr :2:" CANNOT,
     "DoOr :2:" CANNOT, "DoOr :: Execution Error"},
    {"DoXor", VAR4("DoXor :1: "), VAR4("DoXor :2: "), "DoXor :1:" CANNOT, "DoXor :1:" CANNOT, "DoXor :2:" CANNOT,
     "DoXor :2:" CANNOT, "DoXor :: Execution Error"},
    {"DoShl", VAR4("DoShl :: "), VAR4("DoShl :2: "), "DoShl ::" CANNOT, "DoShl ::" CANNOT, "DoShl :2:" CANNOT,
     "DoShl :2:" CANNOT, "DoShl :: Execution Error"},
    {"DoShr", VAR4("DoShr :1: "), VAR4("DoShr :2: "), "DoShr :1:" CANNOT, "DoShr :1:" CANNOT, "DoShr :2:" CANNOT,
     "DoShr :2:" CANNOT, "DoShr :: Execution Error"},
};

// Reads the item of that type at p; an error text when it cannot take part.
const char* Decode(Operand* o, int type, const uint8_t* p, bool right, const Names& n, bool stringsAllowed)
{
    // The same fault has a different text on each side of the operator, so the caller has to say
    // which operand this is.
    const char* const* var = right ? n.varRight : n.varLeft;
    switch (type) {
    case VM_DOUBLE: o->eff = E_D, o->d = VM_Read<double>(p); return nullptr;
    case VM_FLOAT: o->eff = E_F, o->d = VM_Read<float>(p); return nullptr;
    case VM_INT32: o->eff = E_I, o->i = VM_Read<int32_t>(p); return nullptr;
    case VM_INT64: o->eff = E_L, o->l = VM_Read<int64_t>(p); return nullptr;
    case VM_BOOL: o->eff = E_B, o->i = VM_Read<int32_t>(p); return nullptr;
    case VM_STRING:
        if (!stringsAllowed) return right ? n.stringRightTyped : n.stringLeftTyped;
        // A typed string item holds only a handle; the holder comes from the string table, and no
        // reference is added here.
        o->eff = E_S, o->s = VMString_Get(VM_Read<uint32_t>(p));
        return nullptr;
    case VM_VARIABLE: {
        RValue v;
        // A plain byte copy that takes no reference: a string in v still belongs to the stack
        // item, which Binary releases after the result exists.
        std::memcpy(&v, p, 16);
        o->variable = true;
        switch (RValue_Kind(&v)) {
        case KIND_NUMBER:
        // A bool variable keeps its truth as a real in val, so it counts as a number here. Two
        // bool variables under AND thus give a real, while two bool items give a bool.
        case KIND_BOOL: o->eff = E_D, o->d = v.val; return nullptr;
        case KIND_INT32: o->eff = E_I, o->i = v.v32; return nullptr;
        case KIND_INT64: o->eff = E_L, o->l = v.v64; return nullptr;
        case KIND_STRING:
            if (!stringsAllowed) return right ? n.stringRightVar : n.stringLeftVar;
            o->eff = E_S, o->s = v.pRefString;
            return nullptr;
        case KIND_ARRAY: return var[0];
        case KIND_PTR: return var[1];
        case KIND_UNDEFINED: return var[2];
        default: return var[3];
        }
    }
    // Not reported here: null lets the caller go on, and Compute then fails on E_BAD.
    default: o->eff = E_BAD; return nullptr;
    }
}

// Float and bool operands are not numbers in this sense; the bitwise operators have their own
// branches for bools.
bool IsNum(Eff e) { return e == E_D || e == E_I || e == E_L; }
// Meaningful only after IsNum. An int64 beyond 2^53 in magnitude may be rounded.
double AsDouble(const Operand& o) { return o.eff == E_D ? o.d : o.eff == E_I ? double(o.i) : double(o.l); }
int64_t AsInt64(const Operand& o)
{
    return o.eff == E_D ? Real_ToInt64Trunc(o.d) : o.eff == E_L ? o.l : int64_t(o.i);
}
int64_t Shl64(int64_t v, int64_t count)
{
    // Only the low 8 bits of the count matter, and 64 to 255 are answered without shifting,
    // because C++ leaves such a shift undefined. A count of 256 shifts by 0, and -1 becomes 255
    // and gives 0.
    const uint32_t c = uint32_t(count) & 0xff;
    return c >= 64 ? 0 : int64_t(uint64_t(v) << c);
}
int64_t Sar64(int64_t v, int64_t count)
{
    // The count is cut as in Shl64, but a count of 64 or more fills with the sign: -8 shifted by
    // 70 gives -1, and 8 shifted by 70 gives 0.
    const uint32_t c = uint32_t(count) & 0xff;
    return c >= 64 ? (v < 0 ? -1 : 0) : v >> c;
}

// The computed result.
struct Result {
    // Tells which one of the fields below is set; Binary reads only that one.
    uint32_t kind = KIND_NUMBER; // KIND_NUMBER, KIND_INT32, KIND_INT64, KIND_BOOL, KIND_STRING
    double d = 0;
    int32_t i = 0;
    int64_t l = 0;
    // A new holder made by Compute. Binary hands it on, either inside the pushed value or to the
    // string table.
    RefString* s = nullptr;
};

// Compute reports failures this way and leaves the frame alone; Binary turns EXEC and DIVZERO into
// the operator's runtime error.
enum Status { OK, EXEC, DIVZERO };

Result Real(double d)
{
    Result r;
    r.kind = KIND_NUMBER, r.d = d;
    return r;
}
Result Int(int32_t i)
{
    Result r;
    r.kind = KIND_INT32, r.i = i;
    return r;
}
Result Long(int64_t l)
{
    Result r;
    r.kind = KIND_INT64, r.l = l;
    return r;
}
Result Bool(bool b)
{
    Result r;
    r.kind = KIND_BOOL, r.i = b ? 1 : 0;
    return r;
}

size_t TextLength(const RefString* s) { return s ? size_t(s->length) : 0; }

// a then b in a new holder; the caller has checked that the sum fits.
RefString* NewString(const RefString* a, const RefString* b)
{
    // Starts without text, since the buffer is sized and filled below instead of being copied from
    // a C string.
    auto* holder = new RefString(nullptr);
    const size_t la = TextLength(a), lb = TextLength(b), length = la + lb;
    // One byte more than the text for the closing zero, so joining two empty strings still
    // allocates a valid empty text.
    holder->text = static_cast<char*>(MemoryManager::Alloc(length + 1, "Files/Code/VM_Exec", __LINE__, false));
    // The length test also keeps a null holder from being read, because TextLength gives 0 for it.
    if (la > 0) std::memcpy(holder->text, a->text, la);
    if (lb > 0) std::memcpy(holder->text + la, b->text, lb);
    holder->text[length] = 0;
    holder->length = int32_t(length);
    return holder;
}

// The truncated quotient of two integers, of the wider kind; dividing the
// least integer by -1 wraps instead of trapping.
Status IntegerQuotient(const Operand& L, const Operand& R, bool ints, Result* out)
{
    // Two int32 operands stay int32. 7 by -2 gives -3, as C++ truncates toward zero. A divisor of
    // -1 is answered by unsigned negation: -2147483648 becomes 0 - 0x80000000, which is
    // -2147483648 again.
    if (ints) {
        if (R.i == 0) return DIVZERO;
        *out = Int(R.i == -1 ? int32_t(0u - uint32_t(L.i)) : L.i / R.i);
        return OK;
    }
    // At least one side is int64 here; an int32 partner is sign extended, and the result is int64
    // even when it would fit in 32 bits.
    const int64_t x = AsInt64(L), y = AsInt64(R);
    if (y == 0) return DIVZERO;
    *out = Long(y == -1 ? int64_t(0ull - uint64_t(x)) : x / y);
    return OK;
}

// Works only on decoded operands, so the stack is still untouched when it fails. For numbers, a
// real on either side makes the result real, two int32 give int32, and any other mix gives int64.
// L is the operand pushed first.
Status Compute(Op op, const Operand& L, const Operand& R, bool unsignedShift, Result* out)
{
    const Eff a = L.eff, b = R.eff;
    const bool nums = IsNum(a) && IsNum(b);
    const bool anyD = a == E_D || b == E_D;
    const bool ints = a == E_I && b == E_I;
    switch (op) {
    case ADD:
    case SUB:
    case MUL:
        if (nums) {
            if (anyD) {
                const double x = AsDouble(L), y = AsDouble(R);
                *out = Real(op == ADD ? x + y : op == SUB ? x - y : x * y);
            } else if (ints) {
                // Unsigned arithmetic makes overflow wrap instead of being undefined: 2147483647 +
                // 1 gives -2147483648. The result is not widened to int64.
                const uint32_t x = uint32_t(L.i), y = uint32_t(R.i);
                *out = Int(int32_t(op == ADD ? x + y : op == SUB ? x - y : x * y));
            } else {
                const uint64_t x = uint64_t(AsInt64(L)), y = uint64_t(AsInt64(R));
                *out = Long(int64_t(op == ADD ? x + y : op == SUB ? x - y : x * y));
            }
            return OK;
        }
        // A text longer than a string holds is an execution error, before any allocation.
        if (op == ADD && a == E_S && b == E_S) {
            // NewString stores the length as an int32 and relies on this check.
            if (TextLength(L.s) + TextLength(R.s) > STRING_MAX_BYTES) return EXEC;
            out->kind = KIND_STRING;
            out->s = NewString(L.s, R.s);
            return OK;
        }
        // Repeats a text, with the count on the left and the string on the right; a string on the
        // left or an int64 count falls through to the execution error.
        if (op == MUL && (a == E_D || a == E_I) && b == E_S) {
            const int32_t n = a == E_D ? Real_ToInt32Trunc(L.d) : L.i;
            const int32_t length = R.s ? R.s->length : 0;
            // Multiplied in 64 bits, so two large int32 factors cannot overflow before the limit
            // is checked. 3.0 * "ab" has n 3 and length 2, so total is 6. A zero or negative count
            // gives an empty string.
            const int64_t total = n > 0 ? int64_t(n) * length : 0;
            if (total > int64_t(STRING_MAX_BYTES)) return EXEC;
            auto* holder = new RefString(nullptr);
            // The count is passed as 0 when nothing is to be copied, because a negative n cast to
            // size_t would become a huge number.
            holder->text = String_Repeat(R.s ? R.s->text : "", size_t(length), total > 0 ? size_t(n) : 0);
            holder->length = int32_t(total);
            out->kind = KIND_STRING, out->s = holder;
            return OK;
        }
        return EXEC;
    case DIV:
        if (!nums) return EXEC;
        // Only the integer quotient reports a zero divisor. With a real on either side the
        // division follows floating point rules and gives an infinity or NaN.
        if (anyD) {
            *out = Real(AsDouble(L) / AsDouble(R));
        } else {
            return IntegerQuotient(L, R, ints, out);
        }
        return OK;
    // Gives the whole quotient, not what is left over: 7 and 2 give 3 here, while MOD gives 1.
    case REM:
        if (!nums) return EXEC;
        if (anyD) {
            // With a real on either side, both operands are cut to integers before dividing, and
            // the quotient is returned as a real. The divisor goes through int32 when the left
            // side is an int32, and through int64 otherwise.
            int64_t x = AsInt64(L), y;
            if (b == E_D)
                y = a == E_I ? int64_t(Real_ToInt32Trunc(R.d)) : Real_ToInt64Trunc(R.d);
            else
                y = AsInt64(R);
            // A real divisor with a magnitude below 1, such as 0.5, is cut to 0 and counts as a
            // division by zero.
            if (b == E_D && Real_ToInt64Trunc(std::fabs(R.d)) == 0) return DIVZERO;
            // Covers integer divisors, and real ones that became 0 on their way through int32; the
            // division below needs y to be nonzero.
            if (y == 0) return DIVZERO;
            *out = Real(double(y == -1 ? int64_t(0ull - uint64_t(x)) : x / y));
        } else {
            return IntegerQuotient(L, R, ints, out);
        }
        return OK;
    case MOD:
        if (!nums) return EXEC;
        if (anyD) {
            const double y = AsDouble(R);
            // A real divisor closer to zero than 1e-10 counts as zero, while an integer divisor is
            // compared exactly. The result of fmod takes the sign of the left operand, so -7.0 and
            // 3.0 give -1.0.
            if (b == E_D ? std::fabs(y) < 1e-10 : y == 0) return DIVZERO;
            *out = Real(std::fmod(AsDouble(L), y));
        } else if (ints) {
            // Zero is refused first. A divisor of -1 gives 0 without dividing, since the least
            // integer modulo -1 overflows in C++; the int64 branch does the same.
            if (R.i == 0) return DIVZERO;
            *out = Int(R.i == -1 ? 0 : L.i % R.i);
        } else {
            const int64_t x = AsInt64(L), y = AsInt64(R);
            if (y == 0) return DIVZERO;
            *out = Long(y == -1 ? 0 : x % y);
        }
        return OK;
    case AND:
    case OR:
    case XOR: {
        // Works in 64 bits for all widths. An int32 is sign extended on the way in, so the low 32
        // bits of the outcome are the right int32 result.
        auto apply = [&](int64_t x, int64_t y) { return op == AND ? x & y : op == OR ? x | y : x ^ y; };
        if (nums) {
            // Reals are cut to int64, combined and turned back: 6.0 and 3.0 under AND give 2.0.
            if (anyD)
                *out = Real(double(apply(AsInt64(L), AsInt64(R))));
            else if (ints)
                *out = Int(int32_t(apply(L.i, R.i)));
            else
                *out = Long(apply(AsInt64(L), AsInt64(R)));
            return OK;
        }
        // Two bool items combine by truth and not by bits, so nonzero patterns such as 1 and 2 are
        // both true and the result is 0 or 1.
        if (a == E_B && b == E_B) {
            *out = Bool(op == AND ? (L.i != 0 && R.i != 0) : op == OR ? (L.i != 0 || R.i != 0) : ((L.i == 0) != (R.i == 0)));
            return OK;
        }
        // A real may meet a bool item on either side, but not for XOR, which falls to the
        // execution error. With true as 1, AND on 6.0 gives 0.0 and OR gives 7.0.
        if (op != XOR && ((a == E_D && b == E_B) || (a == E_B && b == E_D))) {
            const Operand& dOp = a == E_D ? L : R;
            const Operand& bOp = a == E_B ? L : R;
            const int64_t bit = op == AND ? int64_t(bOp.i) : (bOp.i == 1 ? 1 : 0);
            *out = Real(double(apply(Real_ToInt64Trunc(dOp.d), bit)));
            return OK;
        }
        return EXEC;
    }
    case SHL:
    case SHR: {
        if (!nums) return EXEC;
        const bool left = op == SHL;
        // Shared by all pairs that are not int32 on the left with int32 or real on the right.
        // Counts of 64 and more give 0, or the sign fill, through Shl64 and Sar64.
        auto shift64 = [&](int64_t v, int64_t count) {
            int64_t r = left ? Shl64(v, count) : Sar64(v, count);
            if (!left && unsignedShift) r = int64_t(uint64_t(r) & 0x7fffffffffffffffull);
            return r;
        };
        // Here the count wraps at 32 instead, so 33 shifts by 1. The left shift is done unsigned
        // to keep negative values defined.
        auto shift32 = [&](int32_t v, int32_t count) {
            int32_t r = left ? int32_t(uint32_t(v) << (count & 31)) : (v >> (count & 31));
            if (!left && unsignedShift) r = int32_t(uint32_t(r) & 0x7fffffffu);
            return r;
        };
        if (a == E_I && b == E_I) {
            *out = Int(shift32(L.i, R.i));
        } else if (a == E_I && b == E_D) {
            // Shifted as an int32 but returned as a real. A right shift has its bits read as
            // unsigned first: -8 by 1.0 gives 4294967292.0, where two int32 operands give -4 when
            // the word does not ask for an unsigned shift.
            const int32_t r = shift32(L.i, Real_ToInt32Trunc(R.d));
            *out = Real(left ? double(r) : double(uint32_t(r)));
        } else if (a == E_D) {
            // Only the low 8 bits of the count reach the shift in the end, so the pass through
            // uint32_t does not change the outcome.
            const int64_t count = b == E_D ? Real_ToInt64Trunc(R.d) : int64_t(uint32_t(AsInt64(R)));
            const int64_t r = shift64(Real_ToInt64Trunc(L.d), count);
            *out = Real(left ? double(r) : double(uint64_t(r)));
        } else if (a == E_L && b == E_D) {
            const int64_t r = shift64(L.l, Real_ToInt64Trunc(R.d));
            *out = Real(left ? double(r) : double(uint64_t(r)));
        } else {
            *out = Long(shift64(AsInt64(L), AsInt64(R)));
        }
        return OK;
    }
    }
    return EXEC;
}

// The common typed pairs (int32 with int32, double with double) of the
// operators that cannot fail on them, without the general decoding.
inline uint8_t* FastPair(Op op, uint32_t word, uint8_t* sp, VMExec* f)
{
    // The operator goes to VM_ArithShort as a bare number, so reordering Op would silently select
    // another operation without this check.
    static_assert(ADD == 0 && SUB == 1 && MUL == 2 && DIV == 3, "the short path's operator numbers");
    // Null means the short path did not take the pair, and Binary goes on with the general one.
    // Operators after DIV have no short path.
    return op <= DIV ? VM_ArithShort(int(op), word, sp, f) : nullptr;
}

// --- modes 1 and 2 --------------------------------------------------------------

// Texts of one operator in the object-mode and numeric modes.
struct ModeTexts {
    // The first two texts go with the ReferenceError for an operand without a value, the last two
    // with a failed number conversion.
    const char* unsetLeft;
    const char* unsetRight;
    const char* convLeft;
    const char* convRight;
};

// Chooses the texts and thereby whether a mode applies at all: for null, Binary treats the word as
// a typed one. The tables are static because the pointer outlives the call.
const ModeTexts* TextsOf(Op op, uint32_t word)
{
    static const ModeTexts kSub = {"could not find variable before '-'", "could not find variable after '-'",
                                   "Could not convert left-hand-side of subtraction operator to a number",
                                   "Could not convert right-hand-side of subtraction operator to a number"};
    static const ModeTexts kMul = {"could not find lhs variable on multiply", "could not find lhs variable on multiply",
                                   "Could not convert left-hand-side of '*' operator to a number",
                                   "Could not convert right-hand-side of '*' operator to a number"};
    static const ModeTexts kDiv = {"could not find lhs variable on div", "could not find lhs variable on div",
                                   "Could not convert left-hand-side of '*' operator to a number",
                                   "Could not convert right-hand-side of '*' operator to a number"};
    static const ModeTexts kMod = {"could not find lhs variable on mod", "could not find lhs variable on mod",
                                   "Could not convert left-hand-side of '%' operator to a number",
                                   "Could not convert right-hand-side of '%' operator to a number"};
    static const ModeTexts kAnd = {"could not find variable before '&'", "could not find variable after '&'",
                                   "DoAdd - could not convert lhs expr to a number",
                                   "DoAdd - could not convert rhs expr to a number"};
    static const ModeTexts kOr = {"could not find variable before '|'", "could not find variable after '|'",
                                  "DoOr - could not convert lhs expr to a number",
                                  "DoOr - could not convert rhs expr to a number"};
    static const ModeTexts kXor = {"could not find variable before '^'", "could not find variable after '^'",
                                   "DoXor - could not convert lhs expr to a number",
                                   "DoXor - could not convert rhs expr to a number"};
    static const ModeTexts kShl = {"could not find variable before '<<'", "could not find variable after '<<'",
                                   "DoOr - could not convert lhs expr to a number",
                                   "DoOr - could not convert rhs expr to a number"};
    static const ModeTexts kShrU = {"could not find variable before '>>'", "could not find variable after '>>'",
                                    "DoOr - could not convert lhs expr to a number #1",
                                    "DoOr - could not convert rhs expr to a number #1"};
    static const ModeTexts kShr = {"could not find variable before '>>'", "could not find variable after '>>'",
                                   "DoOr - could not convert lhs expr to a number #2",
                                   "DoOr - could not convert rhs expr to a number #2"};
    static const ModeTexts kAdd1 = {"could not find variable before '+' operator", "could not find variable after '+' operator",
                                    "Could not convert left-hand-side of add operator to a number",
                                    "Could not convert right-hand-side of add operator to a number"};
    static const ModeTexts kAdd2 = {"could not find variable before '+'", "could not find variable after '+'",
                                    "Could not convert left-hand-side of add operator to a number # 2",
                                    "Could not convert right-hand-side of add operator to a number # 2"};
    const uint32_t mode = word & 0xf00;
    // The arithmetic operators know mode 0x100 only, except ADD, which also has 0x200. REM has
    // none. The bitwise and shift operators accept any nonzero mode, which Binary has tested
    // before the call.
    switch (op) {
    case ADD: return mode == 0x100 ? &kAdd1 : mode == 0x200 ? &kAdd2 : nullptr;
    case SUB: return mode == 0x100 ? &kSub : nullptr;
    case MUL: return mode == 0x100 ? &kMul : nullptr;
    case DIV: return mode == 0x100 ? &kDiv : nullptr;
    case MOD: return mode == 0x100 ? &kMod : nullptr;
    case AND: return &kAnd;
    case OR: return &kOr;
    case XOR: return &kXor;
    case SHL: return &kShl;
    case SHR: return (word & 0x8000) ? &kShrU : &kShr;
    default: return nullptr;
    }
}

// A stack item as a value for the modes 1 and 2 (unset for types without one).
RValue ItemValue(int type, const uint8_t* p)
{
    RValue v;
    // Set to unset before the call, because callers recognise an item without a value by this
    // kind. The value is only a view: callers release the stack item and never free v itself.
    v.v64 = 0, v.flags = 0, v.kind = KIND_UNSET;
    VM_StackItemToValue(&v, type, p);
    return v;
}

// A failure of a mode-1 or mode-2 word: the object layer's exception (a
// ReferenceError for a missing operand, a TypeError for a conversion that
// failed; error -1 when a called method's exception is pending already). The
// operands (size bytes at sp) leave the stack; nothing takes their place.
uint8_t* ModeThrow(VMExec* f, uint8_t* sp, int size, int error, const char* text)
{
    // A negative error leaves the pending exception as it is instead of replacing it.
    if (error >= 0) JS_ThrowError(error, text);
    VM_ReleaseRange(f, sp, sp + size);
    // The slots are marked plain once their items are released, as at the other pops here. The
    // stack grows toward lower addresses, so adding size removes the operands.
    VM_SetTags(f, sp, size, VM_TAG_PLAIN);
    return sp + size;
}
// The error of a conversion status: 1 raises the TypeError, 2 is pending.
int ConversionError(int status) { return status == JS_EXCEPTION ? -1 : JS_TYPE_ERROR; }

// The two operands of a mode-1 or mode-2 word: both are taken; the result
// (a real value, or a string value from "+") takes their place.
uint8_t* ModeBinary(Op op, const ModeTexts& t, uint32_t word, uint8_t* sp, VMExec* f)
{
    // Bits 16 to 19 of the word name the type of the right operand and bits 20 to 23 that of the
    // left.
    const int typeR = int((word >> 16) & 0xf), typeL = int((word >> 20) & 0xf);
    const int sizeR = VM_StackItemSize(typeR), sizeL = VM_StackItemSize(typeL);
    // The right operand was pushed last and lies at sp; the left one follows at the higher
    // address, so its place depends on the size of the right one.
    uint8_t* left = sp + sizeR;
    // The bounds test comes first, so neither item is looked at unless both lie below the base of
    // the stack.
    if (left + sizeL > f->stackBase || !VM_IsItem(f, sp, typeR) || !VM_IsItem(f, left, typeL))
        return VM_BadItem(f, sp, kNames[op].name);
    RValue R = ItemValue(typeR, sp), L = ItemValue(typeL, left);
    const int operands = sizeR + sizeL;
    // The left operand is tested first, so its error is the one raised when both are missing.
    if (RValue_Kind(&L) == KIND_UNSET) return ModeThrow(f, sp, operands, JS_REFERENCE_ERROR, t.unsetLeft);
    if (RValue_Kind(&R) == KIND_UNSET) return ModeThrow(f, sp, operands, JS_REFERENCE_ERROR, t.unsetRight);
    RValue result;
    RValue_SetReal(&result, 0.0);
    const uint32_t mode = word & 0xf00;
    bool concatenate = false;
    RValue lp, rp; // primitives of "+" in mode 1
    // Only ADD in mode 0x100 fills these, but they are freed for all operators below, so they
    // start as undefined, which owns nothing.
    lp.v64 = rp.v64 = 0, lp.flags = rp.flags = 0, lp.kind = rp.kind = KIND_UNDEFINED;
    // Whether "+" joins or adds is known only after both sides are primitives: "1" and 2 give
    // "12", while 1 and 2 give 3. In mode 0x200 this step is skipped and both sides are converted
    // to numbers.
    if (op == ADD && mode == 0x100) {
        if (const int status = F_JS_ToPrimitive(&lp, &L, 0); status != JS_DONE)
            return ModeThrow(f, sp, operands, ConversionError(status),
                             "Could not convert left-hand-side of add operator to a primitive");
        if (const int status = F_JS_ToPrimitive(&rp, &R, 0); status != JS_DONE) {
            // The left primitive is already owned at this point and would leak, because the throw
            // releases only the stack items.
            RValue_Free(&lp);
            return ModeThrow(f, sp, operands, ConversionError(status),
                             "Could not convert right-hand-side of add operator to a primitive");
        }
        concatenate = RValue_Kind(&lp) == KIND_STRING || RValue_Kind(&rp) == KIND_STRING;
    }
    // The primitives replace the operands from here on, so an object's conversion does not run a
    // second time.
    const RValue& a = op == ADD && mode == 0x100 ? lp : L;
    const RValue& b = op == ADD && mode == 0x100 ? rp : R;
    const char* failed = nullptr;
    int failure = JS_TYPE_ERROR;
    if (concatenate) {
        RValue ls, rs;
        if (JS_ToString(&ls, &a) != JS_DONE || JS_ToString(&rs, &b) != JS_DONE) {
            failed = "Could not convert an operand of add operator to a string"; // primitives always convert
        } else {
            std::string text = std::string(ls.pRefString && ls.pRefString->text ? ls.pRefString->text : "") +
                               (rs.pRefString && rs.pRefString->text ? rs.pRefString->text : "");
            RValue_CreateString(&result, text.c_str());
        }
        RValue_Free(&ls);
        // The arithmetic operators compute on reals whatever the operand types were. The right
        // side is converted only if the left succeeded, so a left side that throws keeps the right
        // one's conversion from running.
        RValue_Free(&rs);
    } else if (op <= MOD) {
        RValue x, y;
        RValue_SetReal(&x, 0.0), RValue_SetReal(&y, 0.0);
        if (const int status = JS_ToNumber(&x, &a); status != JS_DONE) {
            failed = t.convLeft, failure = ConversionError(status);
        } else if (const int other = JS_ToNumber(&y, &b); other != JS_DONE) {
            failed = t.convRight, failure = ConversionError(other);
        } else {
            const double l = x.val, r = y.val;
            // There is no test for zero, unlike in Compute: 1 / 0 gives infinity, and fmod with a
            // zero divisor gives NaN. REM never arrives here, so the last case is MOD.
            RValue_SetReal(&result, op == ADD ? l + r : op == SUB ? l - r : op == MUL ? l * r : op == DIV ? l / r
                                                                                               : std::fmod(l, r));
        }
    } else {
        const bool unsignedShift = op == SHR && (word & 0x8000);
        RValue x, y;
        RValue_SetReal(&x, 0.0), RValue_SetReal(&y, 0.0);
        // Only the left operand of an unsigned right shift is read as uint32; the count goes
        // through int32 in either case.
        auto convert = unsignedShift ? JS_ToUint32 : JS_ToInt32;
        if (const int status = convert(&x, &a); status != JS_DONE) {
            failed = t.convLeft, failure = ConversionError(status);
        } else if (const int other = JS_ToInt32(&y, &b); other != JS_DONE) {
            failed = t.convRight, failure = ConversionError(other);
        } else {
            // Goes through int64 because val may hold a uint32 such as 4294967295, which does not
            // fit an int32; the casts below then take the low 32 bits.
            const int64_t l = int64_t(x.val);
            // Only five bits of the count are used, so 33 shifts by 1 and -1 by 31.
            const uint32_t count = uint32_t(int64_t(y.val)) & 31u;
            double r = 0;
            switch (op) {
            case AND: r = int32_t(uint32_t(l) & uint32_t(int64_t(y.val))); break;
            case OR: r = int32_t(uint32_t(l) | uint32_t(int64_t(y.val))); break;
            case XOR: r = int32_t(uint32_t(l) ^ uint32_t(int64_t(y.val))); break;
            case SHL: r = int32_t(uint32_t(l) << count); break;
            // With a count of 28, a left side of -1 gives 15 when unsigned (4294967295 >> 28) and
            // -1 when signed.
            default: r = unsignedShift ? double(uint32_t(l) >> count) : double(int32_t(l) >> count); break;
            }
            RValue_SetReal(&result, r);
        }
    }
    // Freed before the failure test, so that both ways out are covered.
    RValue_Free(&lp);
    RValue_Free(&rp);
    if (failed != nullptr) {
        RValue_Free(&result);
        return ModeThrow(f, sp, operands, failure, failed);
    }
    // Released only now, because L and R, and with them a and b, are views of these items until
    // the result has been computed.
    VM_ReleaseItem(f, sp, typeR);
    VM_ReleaseItem(f, left, typeL);
    VM_SetTags(f, sp, sizeR + sizeL, VM_TAG_PLAIN);
    sp = left + sizeL;
    uint8_t* room = VM_Reserve(f, sp, 16);
    if (room == nullptr) {
        // Without room the result has no owner and must be freed here. The operands are gone
        // already, so the returned sp lies above them.
        RValue_Free(&result);
        return sp;
    }
    return VM_PushValue(f, room, result);
}

// Tries the short path first, then the object layer's modes, then typed decoding. Runtime errors
// on the typed path return sp unchanged with both operands still in place, whereas a mode's
// exception removes them.
uint8_t* Binary(Op op, uint32_t word, uint8_t* sp, VMExec* f)
{
    if (uint8_t* done = FastPair(op, word, sp, f)) return done;
    const Names& n = kNames[op];
    const int typeR = int((word >> 16) & 0xf), typeL = int((word >> 20) & 0xf);
    // A mode for which TextsOf has no texts does not fail; the word continues below as if it were
    // typed.
    if ((word & 0xf00) != 0) {
        if (const ModeTexts* texts = TextsOf(op, word)) return ModeBinary(op, *texts, word, sp, f);
    }
    const int sizeR = VM_StackItemSize(typeR), sizeL = VM_StackItemSize(typeL);
    uint8_t* left = sp + sizeR;
    if (left + sizeL > f->stackBase || !VM_IsItem(f, sp, typeR) || !VM_IsItem(f, left, typeL))
        return VM_BadItem(f, sp, n.name);
    // Must agree with the null string texts in kNames, or Decode would return null for a refused
    // string and the operand would pass as E_BAD.
    const bool strings = op == ADD || op == MUL;
    Operand R, L;
    // The right operand is decoded first, so its message is the one shown when neither can take
    // part.
    if (const char* e = Decode(&R, typeR, sp, true, n, strings)) {
        VM_RuntimeError(f, "%s", e);
        return sp;
    }
    if (const char* e = Decode(&L, typeL, left, false, n, strings)) {
        VM_RuntimeError(f, "%s", e);
        return sp;
    }
    Result result;
    // Has to run before the release below, since the decoded strings are borrowed from the
    // operands.
    const Status status = Compute(op, L, R, (word & 0x8000) != 0, &result);
    if (status == DIVZERO) {
        VM_RuntimeError(f, "%s :: Divide by zero", n.name);
        return sp;
    }
    if (status == EXEC) {
        VM_RuntimeError(f, "%s", n.exec);
        return sp;
    }
    // The operands leave (strings and values released), the result takes their place.
    VM_ReleaseItem(f, sp, typeR);
    VM_ReleaseItem(f, left, typeL);
    uint8_t* top = left + sizeL;
    VM_SetTags(f, sp, sizeR + sizeL, VM_TAG_PLAIN);
    sp = top;
    // A variable on either side makes the result a 16-byte value, even when the other side was
    // typed: a variable int32 5 plus an int32 item 3 gives a variable holding int32 8. Two typed
    // operands give a plain item.
    if (typeR == VM_VARIABLE || typeL == VM_VARIABLE) {
        VM_RESERVE(16);
        RValue v;
        v.v64 = 0, v.flags = 0, v.kind = result.kind;
        switch (result.kind) {
        case KIND_NUMBER: v.val = result.d; break;
        case KIND_INT32: v.v32 = result.i; break;
        case KIND_INT64: v.v64 = result.l; break;
        // Bool values keep 1.0 or 0.0 in val, which is where Decode and DoConv read them.
        case KIND_BOOL: v.val = result.i; break;
        default: v.pRefString = result.s; break;
        }
        return VM_PushValue(f, sp, v);
    }
    VM_RESERVE(8);
    switch (result.kind) {
    // The push takes raw bits, so the double is read as a 64-bit pattern and not converted.
    case KIND_NUMBER: return VM_PushPlain64(f, sp, VM_Read<uint64_t>(reinterpret_cast<const uint8_t*>(&result.d)));
    case KIND_INT64: return VM_PushPlain64(f, sp, uint64_t(result.l));
    case KIND_INT32:
    case KIND_BOOL: return VM_PushPlain32(f, sp, uint32_t(result.i));
    // A typed string item is a handle, so the new holder is entered in the string table first.
    default: return VM_PushString(f, sp, VMString_Add(result.s));
    }
}


// The top item (released) gives way to a real value, or to a bool item.
uint8_t* ReplaceTop(VMExec* f, uint8_t* sp, int type, int size, const RValue& value, bool asBool, bool truth = false)
{
    // The new value must not borrow from the old item, which is gone after this line; the callers
    // pass a fresh real or an already computed truth.
    VM_ReleaseItem(f, sp, type);
    VM_SetTags(f, sp, size, VM_TAG_PLAIN);
    sp += size;
    // The result can be larger than what was removed, such as a 16-byte value in place of a 4-byte
    // int32.
    VM_RESERVE(16);
    if (asBool) return VM_PushPlain32(f, sp, truth ? 1u : 0u);
    return VM_PushValue(f, sp, value);
}

} // namespace

// The handlers return the new stack pointer. The third parameter, the instruction's operand, is
// unnamed because the operators take everything from the word and the stack.
uint8_t* DoAdd(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* f) { return Binary(ADD, w, sp, f); }
uint8_t* DoSub(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* f) { return Binary(SUB, w, sp, f); }
uint8_t* DoMul(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* f) { return Binary(MUL, w, sp, f); }
uint8_t* DoDiv(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* f) { return Binary(DIV, w, sp, f); }
uint8_t* DoRem(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* f) { return Binary(REM, w, sp, f); }
uint8_t* DoMod(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* f) { return Binary(MOD, w, sp, f); }
uint8_t* DoAnd(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* f) { return Binary(AND, w, sp, f); }
uint8_t* DoOr(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* f) { return Binary(OR, w, sp, f); }
uint8_t* DoXor(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* f) { return Binary(XOR, w, sp, f); }
uint8_t* DoShl(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* f) { return Binary(SHL, w, sp, f); }
uint8_t* DoShr(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* f) { return Binary(SHR, w, sp, f); }

// Typed items are negated in place, so sp does not move; the object layer's modes replace the item
// with a real value.
uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* f)
{
    const int type = int((word >> 16) & 0xf);
    const int size = VM_StackItemSize(type);
    if (sp + size > f->stackBase || !VM_IsItem(f, sp, type)) return VM_BadItem(f, sp, "DoNeg");
    const uint32_t mode = word & 0xf00;
    if (mode == 0x100 || mode == 0x200) {
        // Unary minus (mode 1) and unary plus (mode 2) of the object layer.
        RValue v = ItemValue(type, sp);
        if (RValue_Kind(&v) == KIND_UNSET)
            return ModeThrow(f, sp, size, JS_REFERENCE_ERROR,
                             mode == 0x100 ? "could not find lhs variable in unary-" : "could not find lhs variable in unary - #2");
        RValue number;
        RValue_SetReal(&number, 0.0);
        if (const int status = JS_ToNumber(&number, &v); status != JS_DONE)
            return ModeThrow(f, sp, size, ConversionError(status), "Unary - could not convert expr to a number");
        if (mode == 0x100) {
            // NaN is written with one fixed bit pattern with a clear sign, instead of having its
            // sign flipped.
            if (std::isnan(number.val)) {
                const uint64_t bits = 0x7fffffffffffffffull;
                std::memcpy(&number.val, &bits, 8);
            } else {
                number.val = -number.val;
            }
        }
        return ReplaceTop(f, sp, type, size, number, false);
    }
    switch (type) {
    // Flipping the sign bit also turns 0.0 into -0.0, which subtracting from zero would not do.
    case VM_DOUBLE: VM_Write(sp, VM_Read<uint64_t>(sp) ^ 0x8000000000000000ull); break;
    case VM_FLOAT: VM_Write(sp, VM_Read<uint32_t>(sp) ^ 0x80000000u); break;
    case VM_INT32:
    // Negated as unsigned, so that the least int32, -2147483648, wraps to itself without undefined
    // behaviour.
    case VM_BOOL: VM_Write(sp, 0u - VM_Read<uint32_t>(sp)); break;
    case VM_INT64: VM_Write(sp, 0ull - VM_Read<uint64_t>(sp)); break;
    case VM_STRING: VM_RuntimeError(f, "DoNeg :: Execution Engine - Cannot operate on string type"); break;
    case VM_VARIABLE: {
        RValue v;
        std::memcpy(&v, sp, 16);
        switch (RValue_Kind(&v)) {
        case KIND_NUMBER:
        // v64 and val share their bytes, so this is the same sign flip as for a double item.
        case KIND_BOOL: v.v64 ^= int64_t(0x8000000000000000ull); break;
        case KIND_INT32: v.v32 = int32_t(0u - uint32_t(v.v32)); break;
        case KIND_INT64: v.v64 = int64_t(0ull - uint64_t(v.v64)); break;
        // The error cases return before the copy is written back, which leaves the variable on the
        // stack as it was.
        case KIND_STRING: VM_RuntimeError(f, "DoNeg :1: Execution Engine - Cannot operate on string type"); return sp;
        case KIND_ARRAY: VM_RuntimeError(f, "DoNeg :1: illegal array use"); return sp;
        case KIND_PTR: VM_RuntimeError(f, "DoNeg :1: illegal pointer use"); return sp;
        case KIND_UNDEFINED: VM_RuntimeError(f, "DoNeg :1: undefined value"); return sp;
        default: VM_RuntimeError(f, "DoNeg :1: Malformed variable"); return sp;
        }
        std::memcpy(sp, &v, 16);
        break;
    }
    default: break;
    }
    return sp;
}

uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* f)
{
    const int type = int((word >> 16) & 0xf);
    const int size = VM_StackItemSize(type);
    if (sp + size > f->stackBase || !VM_IsItem(f, sp, type)) return VM_BadItem(f, sp, "DoNot");
    const uint32_t mode = word & 0xf00;
    if (mode == 0x100 || mode == 0x200) {
        // Logical not (mode 1, a bool item) and bitwise not (mode 2, a real value).
        RValue v = ItemValue(type, sp);
        if (RValue_Kind(&v) == KIND_UNSET)
            return ModeThrow(f, sp, size, JS_REFERENCE_ERROR,
                             mode == 0x100 ? "could not find lhs variable in logical not" : "could not find lhs variable in binary not");
        RValue number;
        RValue_SetReal(&number, 0.0);
        // The truth is worked out as an argument, before ReplaceTop releases the item it was read
        // from; number only fills the unused value parameter.
        if (mode == 0x100) return ReplaceTop(f, sp, type, size, number, true, !JS_ToBoolean(&v));
        if (const int status = JS_ToInt32(&number, &v); status != JS_DONE)
            return ModeThrow(f, sp, size, ConversionError(status), "Unary ~ could not convert expr to a number");
        // The complement is taken in 32 bits: 5 gives -6.
        RValue_SetReal(&number, double(~int32_t(int64_t(number.val))));
        return ReplaceTop(f, sp, type, size, number, false);
    }
    switch (type) {
    // Cut to an int64, inverted and converted back, so 5.0 gives -6.0. A float item goes through
    // int32 instead.
    case VM_DOUBLE: VM_Write(sp, double(~Real_ToInt64Trunc(VM_Read<double>(sp)))); break;
    case VM_FLOAT: VM_Write(sp, float(~Real_ToInt32Trunc(VM_Read<float>(sp)))); break;
    case VM_INT32: VM_Write(sp, ~VM_Read<uint32_t>(sp)); break;
    case VM_INT64: VM_Write(sp, ~VM_Read<uint64_t>(sp)); break;
    // A bool item is inverted logically, so any nonzero pattern becomes 0.
    case VM_BOOL: VM_Write(sp, VM_Read<int32_t>(sp) == 0 ? 1 : 0); break;
    case VM_STRING: VM_RuntimeError(f, "DoNot :: Execution Engine - Cannot operate on string type"); break;
    case VM_VARIABLE: {
        RValue v;
        std::memcpy(&v, sp, 16);
        switch (RValue_Kind(&v)) {
        case KIND_NUMBER:
        case KIND_BOOL: v.val = double(~Real_ToInt64Trunc(v.val)); break;
        case KIND_INT32: v.v32 = ~v.v32; break;
        case KIND_INT64: v.v64 = ~v.v64; break;
        case KIND_STRING: VM_RuntimeError(f, "DoNot :: Execution Engine - Cannot operate on string type"); return sp;
        case KIND_ARRAY: VM_RuntimeError(f, "DoNot :: illegal array use"); return sp;
        // Unlike in DoNeg, pointers and undefined values have no text of their own and end here.
        default: VM_RuntimeError(f, "DoNot :: Malformed variable"); return sp;
        }
        std::memcpy(sp, &v, 16);
        break;
    }
    default: break;
    }
    return sp;
}

namespace {

// A source value of conv resolved to one of the typed columns.
struct ConvSource {
    // Works as in Operand: d serves E_D and E_F, i serves E_I and E_B, and s is borrowed from the
    // source item.
    Eff eff = E_BAD;
    double d = 0;
    int32_t i = 0;
    int64_t l = 0;
    RefString* s = nullptr;
};

// A missing text reads as empty, so the number conversions below give 0 for it.
const char* TextOf(const RefString* s) { return s && s->text ? s->text : ""; }

} // namespace

uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* f)
{
    // A real (or bool) variable to an int32 without a mode: an element index
    // or a target, before the general checks and decoding.
    constexpr uint32_t kVariableToInt32 = uint32_t(VM_INT32) << 20 | uint32_t(VM_VARIABLE) << 16;
    // The mask covers both type fields and the mode, so a word with a mode never matches. Null
    // from the short path sends the variable through the general conversion.
    if ((word & 0x00ff0f00u) == kVariableToInt32)
        if (uint8_t* done = VM_ConvVarToIntShort(sp, f)) return done;
    const int from = int((word >> 16) & 0xf), to = int((word >> 20) & 0xf);
    const int sizeFrom = VM_StackItemSize(from);
    if (sp + sizeFrom > f->stackBase || !VM_IsItem(f, sp, from)) return VM_BadItem(f, sp, "DoConv");
    const uint32_t mode = word & 0xf00;
    // The mode alone decides the result and the target type in the word is not read: 0x100 pushes
    // a bool item, 0x200 a real value.
    if (mode == 0x100 || mode == 0x200) {
        RValue v;
        v.v64 = 0, v.flags = 0, v.kind = KIND_UNSET;
        VM_StackItemToValue(&v, from, sp);
        if (RValue_Kind(&v) == KIND_UNSET)
            return ModeThrow(f, sp, sizeFrom, JS_REFERENCE_ERROR, "could not find lhs variable on conv");
        RValue number;
        RValue_SetReal(&number, 0.0);
        bool truth = false;
        if (mode == 0x100) {
            truth = JS_ToBoolean(&v);
        } else if (const int status = JS_ToNumber(&number, &v); status != JS_DONE) {
            return ModeThrow(f, sp, sizeFrom, ConversionError(status), "DoConv - could not convert expr to a number");
        }
        VM_ReleaseItem(f, sp, from);
        VM_SetTags(f, sp, sizeFrom, VM_TAG_PLAIN);
        sp += sizeFrom;
        VM_RESERVE(16);
        return mode == 0x100 ? VM_PushPlain32(f, sp, truth ? 1u : 0u) : VM_PushValue(f, sp, number);
    }
    ConvSource s;
    switch (from) {
    case VM_DOUBLE: s.eff = E_D, s.d = VM_Read<double>(sp); break;
    case VM_FLOAT: s.eff = E_F, s.d = VM_Read<float>(sp); break;
    case VM_INT32: s.eff = E_I, s.i = VM_Read<int32_t>(sp); break;
    case VM_INT64: s.eff = E_L, s.l = VM_Read<int64_t>(sp); break;
    case VM_BOOL: s.eff = E_B, s.i = VM_Read<int32_t>(sp); break;
    case VM_STRING: s.eff = E_S, s.s = VMString_Get(VM_Read<uint32_t>(sp)); break;
    case VM_VARIABLE: {
        // A variable has no conversion to a variable; this is refused before its kind is looked
        // at.
        if (to == VM_VARIABLE) {
            VM_RuntimeError(f, "DoConv :: Execution Error");
            return sp;
        }
        RValue v;
        std::memcpy(&v, sp, 16);
        switch (RValue_Kind(&v)) {
        case KIND_NUMBER:
        case KIND_BOOL: s.eff = E_D, s.d = v.val; break;
        case KIND_STRING: s.eff = E_S, s.s = v.pRefString; break;
        case KIND_UNDEFINED:
        case KIND_NULL: s.eff = E_B, s.i = v.v32; break;
        case KIND_INT32: s.eff = E_I, s.i = v.v32; break;
        case KIND_INT64: s.eff = E_L, s.l = v.v64; break;
        case KIND_ARRAY: VM_RuntimeError(f, "DoConv :1: illegal array use"); return sp;
        case KIND_PTR: VM_RuntimeError(f, "DoConv :1: illegal pointer use"); return sp;
        case KIND_UNSET: VM_RuntimeError(f, "DoConv :1: Could not find variable"); return sp;
        default: VM_RuntimeError(f, "DoConv :1: Malformed variable"); return sp;
        }
        break;
    }
    default: VM_RuntimeError(f, "DoConv :: Execution Error"); return sp;
    }
    const int sizeTo = to == VM_VARIABLE ? 16 : VM_StackItemSize(to);
    // Refuses a target without a size while the source is still on the stack.
    if (sizeTo == 0) {
        VM_RuntimeError(f, "DoConv :: Execution Error");
        return sp;
    }
    const bool isNum = s.eff == E_D || s.eff == E_F;
    // Used for double, float and variable targets. atof reads the leading number and ignores the
    // rest, so "12abc" gives 12 and text without a number gives 0.
    const double asDouble = isNum ? s.d : s.eff == E_L ? double(s.l) : s.eff == E_S ? std::atof(TextOf(s.s)) : double(s.i);
    // A string source's holder: released after a conversion to a number or
    // bool, moved into a string or variable result.
    RefString* moved = nullptr;
    RValue v;
    v.v64 = 0, v.flags = 0, v.kind = KIND_NUMBER;
    // Four-byte results sit in the low 32 bits, which is all that the final push takes for them.
    uint64_t bits = 0; // the typed result's bytes
    switch (to) {
    case VM_DOUBLE: {
        double d = asDouble;
        std::memcpy(&bits, &d, 8);
        break;
    }
    case VM_FLOAT: {
        float x = float(asDouble);
        uint32_t b;
        std::memcpy(&b, &x, 4);
        bits = b;
        break;
    }
    case VM_INT32:
        // An int64 keeps its low 32 bits, so 4294967297 gives 1. A bool is brought to 0 or 1
        // whatever nonzero pattern it held.
        bits = uint32_t(isNum ? Real_ToInt32Trunc(s.d) : s.eff == E_L ? int32_t(s.l)
                        : s.eff == E_S ? std::atoi(TextOf(s.s)) : s.eff == E_B ? (s.i != 0 ? 1 : 0) : s.i);
        break;
    case VM_INT64:
        bits = uint64_t(isNum ? Real_ToInt64Trunc(s.d) : s.eff == E_L ? s.l
                        : s.eff == E_S ? int64_t(int32_t(std::atol(TextOf(s.s)))) : s.eff == E_B ? (s.i != 0 ? 1 : 0)
                                                                                    : int64_t(s.i));
        break;
    case VM_BOOL:
        // Each source has its own rule: reals must exceed 0.5 and integers must exceed 0, so 0.5
        // and -3 are both false. A string is true only when it is exactly "true", so "1" gives
        // false.
        bits = (isNum ? s.d > 0.5 : s.eff == E_L ? s.l > 0 : s.eff == E_S ? std::strcmp(TextOf(s.s), "true") == 0
                                                  : s.eff == E_B ? s.i != 0 : s.i > 0) ? 1 : 0;
        break;
    case VM_VARIABLE:
        // An int64 keeps its kind inside the variable, but an int32 becomes a real, like float and
        // double, through the last branch and the kind preset above.
        if (s.eff == E_L) {
            v.kind = KIND_INT64, v.v64 = s.l;
        } else if (s.eff == E_B) {
            v.kind = KIND_BOOL, v.val = s.i != 0 ? 1.0 : 0.0;
        } else if (s.eff == E_S) {
            // The variable takes over the same holder without copying the text; the reference is
            // settled where the source leaves.
            v.kind = KIND_STRING, v.pRefString = s.s, moved = s.s;
        } else {
            v.val = asDouble;
        }
        break;
    case VM_STRING: {
        // Large enough for the longest case, the 20 characters of the least int64.
        char text[64];
        if (s.eff == E_S) {
            moved = s.s;
            break;
        }
        // The %g format keeps six significant digits: 0.5 gives "0.5" and 1234567.0 gives
        // "1.23457e+06".
        if (isNum)
            std::snprintf(text, sizeof text, "%g", s.d);
        else if (s.eff == E_I)
            std::snprintf(text, sizeof text, "%d", s.i);
        else if (s.eff == E_L)
            std::snprintf(text, sizeof text, "%" PRId64, s.l);
        else
            std::snprintf(text, sizeof text, "%s", s.i != 0 ? "true" : "false");
        // A fresh holder differs from s.s, which is null for these sources, so the source is
        // released in the normal way below.
        moved = new RefString(text);
        break;
    }
    default: VM_RuntimeError(f, "DoConv :: Execution Error"); return sp;
    }
    // The source leaves; a moved holder keeps the reference it had.
    if (moved == nullptr || moved != s.s) {
        // Safe to release here because a string source has already been parsed into bits or v.
        VM_ReleaseItem(f, sp, from);
    } else if (from == VM_STRING) {
        // Releasing the handle gives up the item's reference, so the holder gets one more first
        // and survives for the result. A string variable needs neither step: its bytes leave the
        // stack unreleased and its reference passes on.
        const uint32_t handle = VM_Read<uint32_t>(sp);
        if (RefString* holder = VMString_Get(handle)) ++holder->refCount;
        VMString_Release(handle);
    }
    VM_SetTags(f, sp, sizeFrom, VM_TAG_PLAIN);
    sp += sizeFrom;
    // Room for the largest result, a 16-byte variable, since the source may have freed only 4
    // bytes.
    VM_RESERVE(16);
    switch (to) {
    case VM_DOUBLE:
    case VM_INT64: return VM_PushPlain64(f, sp, bits);
    case VM_FLOAT:
    case VM_INT32:
    case VM_BOOL: return VM_PushPlain32(f, sp, uint32_t(bits));
    case VM_VARIABLE: return VM_PushValue(f, sp, v);
    // Only string targets are left here; moved is either the source's own holder or the newly
    // formatted text.
    default: return VM_PushString(f, sp, VMString_Add(moved));
    }
}
