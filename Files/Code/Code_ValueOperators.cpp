/*
 * Does script arithmetic in two layers. The compound-assignment cores switch on the left operand's
 * kind and change it in place, converting the right operand to suit. The operator routines leave
 * their operands alone by running a core on copies, or by working directly on the doubles when
 * both are plain numbers. A constant is first wrapped as a number value, except on the right of an
 * addition, which has its own rules.
 */
#include "Files/Code/Code_ValueOperators.h"

#include <cmath>
#include <functional>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Platform/MemoryManager.h"

double MathEpsilon = 1e-10;

namespace {

// Two's-complement arithmetic without overflow checks (signed overflow would be
// undefined behaviour in C++).
int32_t Wrap32(uint32_t v) { return static_cast<int32_t>(v); }
int64_t Wrap64(uint64_t v) { return static_cast<int64_t>(v); }
// The sum is formed in unsigned types, where overflow is defined to wrap: 2147483647 + 1 becomes
// 2147483648, which reads back as -2147483648.
int32_t Add32(int32_t a, int32_t b) { return Wrap32(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Sub32(int32_t a, int32_t b) { return Wrap32(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Mul32(int32_t a, int32_t b) { return Wrap32(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int64_t Add64(int64_t a, int64_t b) { return Wrap64(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t Sub64(int64_t a, int64_t b) { return Wrap64(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
int64_t Mul64(int64_t a, int64_t b) { return Wrap64(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }

// Integer quotients truncate toward 0; INT_MIN / -1 wraps; a zero divisor is
// the interpreter's divide-by-zero error and gives 0 where the error returns.
template <class T>
T DivideInt(T a, T b, T minimum)
{
    // Tested before dividing because integer division by zero is undefined in C++ and can stop the
    // process.
    if (b == 0) {
        RuntimeError("DoDiv :: Divide by zero");
        return 0;
    }
    // The true quotient is one above the largest T. The minimum must be that of the type divided
    // in: an int32 of -2147483648 divided by an int64 of -1 runs in 64 bits and gives 2147483648.
    if (a == minimum && b == -1)
        return minimum;
    return a / b;
}

double RealOf(RValue* right)
{
    return RValue_Kind(right) == KIND_NUMBER ? right->val : RValue_ToReal(right);
}

// The text of the left text and the right text joined; null when neither has
// any, and the empty text (after the runtime error) when the join is longer
// than a string holds.
char* JoinTexts(const RValue* left, const RValue* right)
{
    const auto length = [](const RValue* v) { return v->pRefString ? size_t(v->pRefString->length) : 0; };
    // The lengths are added as size_t and checked first, so an oversized text is not built.
    if (!String_FitsLength(length(left) + length(right), "+"))
        return String_Duplicate("");
    return String_Concat(RValue_GetStringText(left), RValue_GetStringText(right));
}

bool IsNumericKind(uint32_t k)
{
    return k == KIND_NUMBER || k == KIND_BOOL || k == KIND_INT32 || k == KIND_INT64;
}

using Core = void (*)(RValue*, RValue*);

// Copies the operands, applies the core to the left copy, and builds the result
// from it; the operands stay as they were.
RValue* ApplyCore(RValue* result, const RValue* a, const RValue* b, Core core)
{
    RValue left, right;
    RValue_Copy(&left, a);
    // The right operand is copied too because a core may convert it, and converting an array
    // reaches its element 0 for writing.
    RValue_Copy(&right, b);
    core(&left, &right);
    RValue_Copy(result, &left);
    RValue_Free(&left);
    RValue_Free(&right);
    return result;
}

// Two numbers, the common case of compiled code, skip the copies: the result
// takes the left operand's kind and flags with op of the doubles, exactly what
// the core would give.
template <class Op>
inline RValue* Apply(RValue* result, const RValue* a, const RValue* b, Core core, Op op)
{
    // A bool does not qualify and goes through the core. The op must match the core, or the result
    // would depend on the path taken; in division both follow floating-point rules, so 1 / 0 gives
    // infinity and no error.
    if (RValue_Kind(a) == KIND_NUMBER && RValue_Kind(b) == KIND_NUMBER) {
        result->val = op(a->val, b->val);
        result->flags = a->flags;
        result->kind = a->kind;
        return result;
    }
    return ApplyCore(result, a, b, core);
}

// The constant becomes the left operand, so its kind rules: 10 minus an int32 of 3 gives the real
// 7, not an int32.
template <class Op>
RValue* ApplyConstantLeft(RValue* result, double a, const RValue* b, Core core, Op op)
{
    RValue left;
    RValue_SetReal(&left, a);
    return Apply(result, &left, b, core, op);
}

// The kind of a still rules, but the constant counts as a real even when it came as an int32: an
// int32 of 7 times 2 gives the real 14, and divided by 2 gives 3.5.
template <class Op>
RValue* ApplyConstantRight(RValue* result, const RValue* a, double b, Core core, Op op)
{
    RValue right;
    RValue_SetReal(&right, b);
    return Apply(result, a, &right, core, op);
}

const std::plus<double> kAdd;
const std::minus<double> kSub;
const std::multiplies<double> kMul;
const std::divides<double> kDiv;

// Value + constant: numbers add as doubles, int32 and int64 add the constant
// truncated toward 0 and keep their kind, a string raises its error, any other
// kind is copied unchanged.
RValue* AddConstant(RValue* result, const RValue* a, double c)
{
    RValue_Copy(result, a);
    switch (RValue_Kind(a)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        result->val = a->val + c;
        break;
    case KIND_STRING:
        RuntimeError("unable to add a number to string");
        break;
    case KIND_INT32:
        // The constant is truncated before the sum: 10 plus 2.9 gives 12, and 10 plus -2.9 gives
        // 8.
        result->v32 = Add32(a->v32, Real_ToInt32Trunc(c));
        break;
    case KIND_INT64:
        result->v64 = Add64(a->v64, Real_ToInt64Trunc(c));
        break;
    default:
        break;
    }
    return result;
}

} // namespace

// Both texts are needed until the message is raised, and are freed after it. An unset operand
// raises the text form's own error first.
void RValue_OperatorTypeError(const char* op, const RValue* left, const RValue* right)
{
    char* leftText = RValue_TextForm(left);
    char* rightText = RValue_TextForm(right);
    RuntimeError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, leftText,
                 static_cast<int>(RValue_Kind(left)), rightText, static_cast<int>(RValue_Kind(right)));
    MemoryManager::Free(leftText);
    MemoryManager::Free(rightText);
}

// The right operand is fitted to the left one, so order matters: a number on the left converts a
// string on the right, while a string on the left refuses a number.
void RValue_AddAssign(RValue* left, RValue* right)
{
    switch (RValue_Kind(left)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        left->val += RealOf(right);
        break;
    case KIND_STRING:
        if (RValue_Kind(right) == KIND_STRING) {
            const uint32_t flags = left->flags;
            // The join is evaluated before the setter runs, so it still reads the old left text.
            // The flags are saved around the call to survive whatever the setter stores.
            RValue_SetStringOwned(left, JoinTexts(left, right));
            left->flags = flags;
        } else if (IsNumericKind(RValue_Kind(right))) {
            RuntimeError("unable to add a number to string");
        } else {
            RValue_OperatorTypeError("+=", left, right);
        }
        break;
    case KIND_INT32:
        // Addition does not widen: an int64 or real on the right is brought to int32 first and the
        // left value stays an int32, unlike in multiplication and division.
        left->v32 = Add32(left->v32, RValue_ToInt32(right));
        break;
    case KIND_INT64:
        left->v64 = Add64(left->v64, RValue_ToInt64(right));
        break;
    default:
        RValue_OperatorTypeError("+=", left, right);
        break;
    }
}

// Converts as RValue_AddAssign does, but has no string case, so a string on the left ends in the
// type error.
void RValue_SubAssign(RValue* left, RValue* right)
{
    switch (RValue_Kind(left)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        left->val -= RealOf(right);
        break;
    case KIND_INT32:
        left->v32 = Sub32(left->v32, RValue_ToInt32(right));
        break;
    case KIND_INT64:
        left->v64 = Sub64(left->v64, RValue_ToInt64(right));
        break;
    default:
        RValue_OperatorTypeError("-=", left, right);
        break;
    }
}

// An integer on the left gives an integer only when the right is an int32 or int64, and then the
// wider of the two kinds; with another right kind, a bool included, the product is a number.
void RValue_MulAssign(RValue* left, RValue* right)
{
    const uint32_t rk = RValue_Kind(right);
    switch (RValue_Kind(left)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        left->val *= RealOf(right);
        break;
    case KIND_INT32:
        if (rk == KIND_INT32) {
            left->v32 = Mul32(left->v32, right->v32);
        } else if (rk == KIND_INT64) {
            // The left operand widens before multiplying: 100000 times an int64 of 100000 gives
            // 10000000000, where two int32 values wrap to 1410065408.
            left->v64 = Mul64(left->v32, right->v64);
            left->kind = KIND_INT64;
        } else {
            left->val = static_cast<double>(left->v32) * RValue_ToReal(right);
            left->kind = KIND_NUMBER;
        }
        break;
    case KIND_INT64:
        if (rk == KIND_INT64 || rk == KIND_INT32) {
            left->v64 = Mul64(left->v64, rk == KIND_INT64 ? right->v64 : right->v32);
        } else {
            // A double holds every integer only up to 2 to the power 53, so a larger int64 can
            // lose its low digits: 9007199254740993 becomes 9007199254740992.
            left->val = static_cast<double>(left->v64) * RValue_ToReal(right);
            left->kind = KIND_NUMBER;
        }
        break;
    default:
        RValue_OperatorTypeError("*=", left, right);
        break;
    }
}

// Picks the result kind as RValue_MulAssign does. Only a pair of integers reaches DivideInt and
// its error; otherwise a zero divisor gives an infinity or NaN.
void RValue_DivAssign(RValue* left, RValue* right)
{
    const uint32_t rk = RValue_Kind(right);
    switch (RValue_Kind(left)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        left->val /= RealOf(right);
        break;
    case KIND_INT32:
        if (rk == KIND_INT32) {
            left->v32 = DivideInt<int32_t>(left->v32, right->v32, INT32_MIN);
        } else if (rk == KIND_INT64) {
            left->v64 = DivideInt<int64_t>(left->v32, right->v64, INT64_MIN);
            left->kind = KIND_INT64;
        } else {
            left->val = static_cast<double>(left->v32) / RValue_ToReal(right);
            left->kind = KIND_NUMBER;
        }
        break;
    case KIND_INT64:
        if (rk == KIND_INT64 || rk == KIND_INT32) {
            left->v64 = DivideInt<int64_t>(left->v64, rk == KIND_INT64 ? right->v64 : right->v32, INT64_MIN);
        } else {
            left->val = static_cast<double>(left->v64) / RValue_ToReal(right);
            left->kind = KIND_NUMBER;
        }
        break;
    default:
        RValue_OperatorTypeError("/=", left, right);
        break;
    }
}


RValue* RValue_Add_VV(RValue* r, const RValue* a, const RValue* b) { return Apply(r, a, b, RValue_AddAssign, kAdd); }
RValue* RValue_Add_IV(RValue* r, int32_t a, const RValue* b) { return ApplyConstantLeft(r, a, b, RValue_AddAssign, kAdd); }
RValue* RValue_Add_DV(RValue* r, double a, const RValue* b) { return ApplyConstantLeft(r, a, b, RValue_AddAssign, kAdd); }
// The three forms with the constant on the right skip the core: an int32 stays an int32, and an
// array comes back as a copy instead of raising the type error.
RValue* RValue_Add_VI(RValue* r, const RValue* a, int32_t b) { return AddConstant(r, a, b); }
RValue* RValue_Add_VF(RValue* r, const RValue* a, float b) { return AddConstant(r, a, b); }
RValue* RValue_Add_VD(RValue* r, const RValue* a, double b) { return AddConstant(r, a, b); }

RValue* RValue_Sub_VV(RValue* r, const RValue* a, const RValue* b) { return Apply(r, a, b, RValue_SubAssign, kSub); }
RValue* RValue_Sub_VI(RValue* r, const RValue* a, int32_t b) { return ApplyConstantRight(r, a, b, RValue_SubAssign, kSub); }
RValue* RValue_Sub_VF(RValue* r, const RValue* a, float b) { return ApplyConstantRight(r, a, b, RValue_SubAssign, kSub); }
RValue* RValue_Sub_VD(RValue* r, const RValue* a, double b) { return ApplyConstantRight(r, a, b, RValue_SubAssign, kSub); }
RValue* RValue_Sub_IV(RValue* r, int32_t a, const RValue* b) { return ApplyConstantLeft(r, a, b, RValue_SubAssign, kSub); }
RValue* RValue_Sub_FV(RValue* r, float a, const RValue* b) { return ApplyConstantLeft(r, a, b, RValue_SubAssign, kSub); }
RValue* RValue_Sub_DV(RValue* r, double a, const RValue* b) { return ApplyConstantLeft(r, a, b, RValue_SubAssign, kSub); }

RValue* RValue_Mul_VV(RValue* r, const RValue* a, const RValue* b) { return Apply(r, a, b, RValue_MulAssign, kMul); }
RValue* RValue_Mul_VI(RValue* r, const RValue* a, int32_t b) { return ApplyConstantRight(r, a, b, RValue_MulAssign, kMul); }
RValue* RValue_Mul_VF(RValue* r, const RValue* a, float b) { return ApplyConstantRight(r, a, b, RValue_MulAssign, kMul); }
RValue* RValue_Mul_VD(RValue* r, const RValue* a, double b) { return ApplyConstantRight(r, a, b, RValue_MulAssign, kMul); }
RValue* RValue_Mul_IV(RValue* r, int32_t a, const RValue* b) { return ApplyConstantLeft(r, a, b, RValue_MulAssign, kMul); }
RValue* RValue_Mul_FV(RValue* r, float a, const RValue* b) { return ApplyConstantLeft(r, a, b, RValue_MulAssign, kMul); }
RValue* RValue_Mul_DV(RValue* r, double a, const RValue* b) { return ApplyConstantLeft(r, a, b, RValue_MulAssign, kMul); }

RValue* RValue_Div_VV(RValue* r, const RValue* a, const RValue* b) { return Apply(r, a, b, RValue_DivAssign, kDiv); }
RValue* RValue_Div_VD(RValue* r, const RValue* a, double b) { return ApplyConstantRight(r, a, b, RValue_DivAssign, kDiv); }
// The left side is a real here, so an int32 divisor of 0 is converted and gives infinity or NaN,
// not the divide-by-zero error.
RValue* RValue_Div_DV(RValue* r, double a, const RValue* b) { return ApplyConstantLeft(r, a, b, RValue_DivAssign, kDiv); }

float Math_FModF(float a, float b)
{
    // The remainder keeps the sign of a: -7.5 by 2 gives -1.5. A zero b gives NaN.
    return static_cast<float>(std::fmod(static_cast<double>(a), static_cast<double>(b)));
}
