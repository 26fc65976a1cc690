/*
 * Declares the string and array built-ins through one macro, so that they share a signature: the
 * result to fill, the self and other instances, the argument count and the argument values. A
 * definition must keep these parameter types, or it becomes another overload and the declared one
 * stays without a body.
 */
#pragma once
// Handlers of the math group shared between its source files (numbers, strings,
// arrays); InitMathFunctions registers them.
struct RValue;
class CInstance;

#define VL_MATH_HANDLER(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Strings.
VL_MATH_HANDLER(F_String);
VL_MATH_HANDLER(F_StringFormat);
VL_MATH_HANDLER(F_Chr);
VL_MATH_HANDLER(F_AnsiChar);
VL_MATH_HANDLER(F_Ord);
VL_MATH_HANDLER(F_StringLength);
VL_MATH_HANDLER(F_StringPos);
VL_MATH_HANDLER(F_StringCopy);
VL_MATH_HANDLER(F_StringCharAt);
VL_MATH_HANDLER(F_StringOrdAt);
VL_MATH_HANDLER(F_StringByteLength);
VL_MATH_HANDLER(F_StringByteAt);
VL_MATH_HANDLER(F_StringSetByteAt);
VL_MATH_HANDLER(F_StringDelete);
VL_MATH_HANDLER(F_StringInsert);
VL_MATH_HANDLER(F_StringLower);
VL_MATH_HANDLER(F_StringUpper);
VL_MATH_HANDLER(F_StringRepeat);
VL_MATH_HANDLER(F_StringLetters);
VL_MATH_HANDLER(F_StringDigits);
VL_MATH_HANDLER(F_StringLettersDigits);
VL_MATH_HANDLER(F_StringReplace);
VL_MATH_HANDLER(F_StringReplaceAll);
VL_MATH_HANDLER(F_StringCount);
VL_MATH_HANDLER(F_StringHashToNewline);

// Arrays.
VL_MATH_HANDLER(F_ArrayLength1D);
VL_MATH_HANDLER(F_ArrayLength2D);
VL_MATH_HANDLER(F_ArrayHeight2D);
VL_MATH_HANDLER(F_ArrayGet);
VL_MATH_HANDLER(F_ArraySet);
// array_set leaves the result alone; the Pre form gives the value just written, the Post form the
// element before the write, or 0 when there was none.
VL_MATH_HANDLER(F_ArraySetPre);
VL_MATH_HANDLER(F_ArraySetPost);
VL_MATH_HANDLER(F_ArrayGet2D);
VL_MATH_HANDLER(F_ArraySet2D);
VL_MATH_HANDLER(F_ArraySet2DPre);
VL_MATH_HANDLER(F_ArraySet2DPost);
VL_MATH_HANDLER(F_ArrayEquals);
VL_MATH_HANDLER(F_ArrayCreate);
VL_MATH_HANDLER(F_ArrayCopy);
