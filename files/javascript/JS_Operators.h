#pragma once
// The operators of the object layer: typeof, strict and abstract equality,
// the relational comparison, SameValue, instanceof, new and the start of a
// for-in loop. The comparisons return the status of the conversions: 0 done,
// 1 failed with a TypeError raised, 2 an exception pending.
#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;

// "@@typeof@@": the type name of argument 0 as a new string.
void JS_TypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The type name of a value ("number", "function", "[[unknown]]", ...).
const char* JS_TypeName(const RValue* value);
// False when the kinds are equal or both among number, int32, int64 and bool.
bool JS_DifferentTypes(uint32_t a, uint32_t b);
// ===: 1 === true holds here, "1" === 1 does not.
bool JS_StrictEquals(const RValue* x, const RValue* y);
// ==: the result's payload receives the double 1 or 0 (its kind word is left).
int JS_LooseEquals(RValue* result, const RValue* x, const RValue* y);
// x < y: the result becomes the number 1 or 0, or undefined (a NaN operand).
int JS_Compare(RValue* result, const RValue* x, const RValue* y, bool leftFirst);
// The value comparison of property definition (two bools are never the same).
bool JS_SameValue(const RValue* x, const RValue* y);
// The double's exponent bits are all ones (NaN or an infinity).
bool JS_IsNonFinite(double d);

// "@@instanceof@@" (the constructor, then the value).
void JS_InstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@ForInIterator@@" (the value to enumerate): an iterator value, or
// undefined for undefined and null.
void JS_ForInIteratorBegin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@new@@" (the constructor, then the construction's arguments).
void JS_New(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
