#pragma once
// ECMAScript 5 conversions over script values of every kind, and the small type
// tests the object layer asks. int32 and int64 values are numbers here.
//
// Conversions return a status: 0 done, 1 not convertible (the caller raises
// its TypeError), 2 an exception raised by called script code is pending.
#include <cstdint>

#include "Files/Code/Code_Value.h"

constexpr int JS_DONE = 0;
constexpr int JS_NOT_CONVERTIBLE = 1;
constexpr int JS_EXCEPTION = 2;

// The layer's NaN: bit pattern 0x7FFFFFFFFFFFFFFF.
double JS_NaN();

// ToNumber. Strings: surrounding white space, "0x" hexadecimal (a wrapping
// 32-bit accumulator), "Infinity" with either sign, decimal notation; anything
// else NaN. undefined NaN, null 0, objects through ToPrimitive. Engine kinds
// (array, pointer, vectors, accessor, iterator, unset) leave result untouched.
int JS_ToNumber(RValue* result, const RValue* value);
// ToString into a fresh result.
int JS_ToString(RValue* result, const RValue* value);
bool JS_ToBoolean(const RValue* value);
// ToPrimitive; hint 1 asks for a string, 0 (7, 10) for a number. Objects go
// to the object layer's [[DefaultValue]] (the value runtime's object hooks);
// without the layer they are not convertible.
int F_JS_ToPrimitive(RValue* result, const RValue* value, int hint);
double JS_ToInteger(const RValue* value);
int JS_ToInt32(RValue* result, const RValue* value);
int JS_ToUint32(RValue* result, const RValue* value);
int JS_ToUint16(RValue* result, const RValue* value);

// True for the kinds number, string, undefined, int32, int64, null and bool.
bool JS_IsPrimitive(const RValue* value);
// The numeric value of a number, int32, int64 or bool value.
double JS_NumberOf(const RValue* v);
bool JS_IsGenericDescriptor(const RValue* value);
bool JS_IsWhiteSpace(uint32_t codePoint);
int JS_RadixDigitValue(int ch, int radix);
bool JS_IsRadixDigit(int ch, int radix);
bool JS_IsGlobalBuiltinName(const char* name);

// A cursor over a UTF-8 text, stepped one code point at a time.
struct Utf8Cursor {
    const char* start;
    const char* current;
    int32_t length; // bytes, without the terminator

    explicit Utf8Cursor(const char* text);
};
// The code point at the cursor (1 to 3 bytes chosen by the lead byte, at most
// 16 bits) and the cursor moved past it; 0 at the terminator, which it never
// steps over.
uint32_t Utf8Cursor_Next(Utf8Cursor* cursor);
