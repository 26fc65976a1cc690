#pragma once
// The conversions the built-in variable setters apply to a script value, and
// the number a getter produces. Private to the built-in variable files.
#include <cmath>
#include <cstdint>

#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"

namespace BuiltinConvert {

// A number value unchanged, any other kind through the real conversion.
inline double Number(RValue* v) { return RValue_Kind(v) == KIND_NUMBER ? v->val : RValue_ToReal(v); }
// Nearest integer, halves to even (the default rounding mode).
inline int32_t RoundHalfEven(double d) { return Real_ToInt32Trunc(std::nearbyint(d)); }
inline int32_t Rounded(RValue* v) { return RoundHalfEven(Number(v)); }
inline float Single(RValue* v) { return static_cast<float>(Number(v)); }
inline int32_t SingleRounded(RValue* v) { return RoundHalfEven(static_cast<double>(Single(v))); }
inline int32_t Truncated(RValue* v) { return Real_ToInt32Trunc(Number(v)); }
inline bool OnRounded(RValue* v) { return Rounded(v) > 0.5; }
inline bool OnNonZero(RValue* v) { return SingleRounded(v) != 0; }
inline bool OnAboveHalf(RValue* v) { return Number(v) > 0.5; }

// Writes a number without releasing what out held.
inline bool Real(RValue* out, double d)
{
    RValue_SetReal(out, d);
    return true;
}

// An index of 0 to last, anything else (the no-index marker included) 0.
inline int Clamp(int32_t index, int last) { return index >= 0 && index <= last ? index : 0; }

} // namespace BuiltinConvert
