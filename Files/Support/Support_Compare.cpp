/*
 * Orders two script values whose kinds the inline RValue_Compare does not settle, and holds the
 * tolerance that data-structure comparisons pass in. RValue_CompareSlow picks a rule from the pair
 * of kinds: reals by tolerance, integers by wrapped difference, strings by bytes, arrays by
 * identity. The first matching test decides, and pairs that none of them covers reach a fixed
 * result at the end.
 */
#include "Files/Support/Support_Data_Structures.h"

#include <cmath>

double DsPrecision = 1e-08;

// The sign is dropped because RValue_RealOrder tests epsilon >= |d|: under a negative tolerance
// even identical numbers would differ.
void DsPrecision_Set(double x) { DsPrecision = std::fabs(x); }

namespace {

int SignOf(int64_t d) { return d == 0 ? 0 : d > 0 ? 1 : -1; }
// The sign of the difference computed with wrap-around in the width named.
int Sign64(int64_t a, int64_t b) { return SignOf(static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b))); }
// Unsigned subtraction keeps overflow defined: INT32_MIN against 1 wraps to 2147483647 and gives
// 1.
int Sign32(int32_t a, int32_t b) { return SignOf(static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b))); }

bool IsReal(uint32_t k) { return k == KIND_NUMBER || k == KIND_BOOL; }

int CompareStrings(const RValue* a, const RValue* b)
{
    const RefString* ra = a->pRefString;
    const RefString* rb = b->pRefString;
    if (!ra || !rb)
        return 1;
    // Bytes compare as unsigned, so those above 0x7F order after ASCII.
    if (ra->text && rb->text) {
        const auto* pa = reinterpret_cast<const unsigned char*>(ra->text);
        const auto* pb = reinterpret_cast<const unsigned char*>(rb->text);
        while (*pa && *pa == *pb) {
            ++pa;
            ++pb;
        }
        return *pa < *pb ? -1 : *pa > *pb ? 1 : 0;
    }
    // A missing text equals an empty one; against a non-empty text the result is 1 whichever side
    // lacks it.
    const char* present = ra->text ? ra->text : rb->text;
    return !present || *present == '\0' ? 0 : 1;
}

} // namespace

int RValue_CompareSlow(const RValue* a, const RValue* b, double epsilon)
{
    const uint32_t ka = RValue_Kind(a), kb = RValue_Kind(b);
    if (IsReal(ka) && IsReal(kb))
        return RValue_RealOrder(a->val - b->val, epsilon);
    if (ka == KIND_NUMBER && kb == KIND_INT32) {
        // Both sides are rounded to float first, so 16777216.0 equals the int32 16777217.
        double d = static_cast<double>(static_cast<float>(a->val)) - static_cast<double>(static_cast<float>(b->v32));
        return RValue_RealOrder(static_cast<float>(d), epsilon);
    }
    if (ka == KIND_INT32 && kb == KIND_NUMBER) {
        double d = static_cast<double>(static_cast<float>(a->v32)) - static_cast<double>(static_cast<float>(b->val));
        return RValue_RealOrder(static_cast<float>(d), epsilon);
    }
    // From here on epsilon plays no part.
    if (IsReal(ka) && kb == KIND_INT64)
        return Sign64(Real_ToInt64Trunc(a->val), b->v64);
    if (ka == KIND_INT64 && IsReal(kb))
        return Sign64(a->v64, Real_ToInt64Trunc(b->val));
    if (ka == KIND_INT64 && kb == KIND_INT32)
        return Sign64(a->v64, b->v32);
    if (ka == KIND_INT32 && kb == KIND_INT64)
        return Sign64(a->v32, b->v64);
    if (ka == KIND_INT64 && kb == KIND_INT64)
        return Sign64(a->v64, b->v64);
    if (ka == KIND_INT32 && kb == KIND_INT32)
        return Sign32(a->v32, b->v32);
    if (ka == KIND_INT32 && kb == KIND_BOOL)
        return Sign32(a->v32, Real_ToInt32Trunc(b->val));
    if (ka == KIND_BOOL && kb == KIND_INT32)
        return Sign32(Real_ToInt32Trunc(a->val), b->v32);
    if (ka == KIND_STRING && kb == KIND_STRING)
        return CompareStrings(a, b);
    // Contents are not examined, and two null arrays count as different.
    if (ka == KIND_ARRAY && kb == KIND_ARRAY)
        return a->pRefArray && a->pRefArray == b->pRefArray ? 0 : 1;
    if (ka == KIND_PTR && kb == KIND_PTR) {
        auto pa = reinterpret_cast<uintptr_t>(a->ptr), pb = reinterpret_cast<uintptr_t>(b->ptr);
        return pa == pb ? 0 : pa < pb ? 1 : -1;
    }
    if (ka == KIND_UNDEFINED && kb == KIND_UNDEFINED)
        return 0;
    return ka == KIND_NUMBER ? -1 : 1;
}
