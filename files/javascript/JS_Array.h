#pragma once
// Array objects: an element store in member slot 1 (a bare object whose
// member count is the length and whose slot array holds the elements), a
// "length" accessor, hooks that turn digit names into element reads and
// writes, the element write with its growth, the Array function and the two
// literal built-ins. The methods of Array.prototype are in JS_ArrayMethods.cpp
// and JS_ArraySort.cpp.
//
// Array and String objects (JS_Array, JS_String: a String object shares its primitive's text,
// lists its indices from its "length" ahead of its members and makes its UTF-16 copy on its first
// index read, so that wrapping a primitive for a method call copies nothing) with the methods of
// their prototypes (JS_ArrayMethods: generic methods refuse a "length" beyond what an Array object
// holds, and texts they build stop at what a string value holds (JS_AppendText); sort and the
// callback methods in JS_ArraySort: sort orders a copy of the elements with a three-way quicksort
// that falls back to heapsort and writes it back, so a comparison function that changes the array
// cannot reach outside the store; JS_StringMethods).
#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;
class OBObjectBase;

// The most elements an Array object holds (256 MiB of slots): a larger length,
// from the Array function, a "length" write or an element write, is refused
// with RangeError "Unable to resize array".
inline constexpr uint64_t JS_MOST_ELEMENTS = uint64_t{1} << 24;

// The result becomes an Array object with room for capacity elements and length 0.
void JS_Array_Create(RValue& result, CInstance* self, CInstance* other, int capacity, RValue* args);
// The Array function, with or without new.
void JS_Array_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_isArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_GetLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_SetLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_GetOwnProperty(OBObjectBase* object, RValue* result, const char* name);
int JS_Array_DefineOwnProperty(OBObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag);
// The element by a key value (borrowed); false when not found.
bool JS_Array_GetIndex(const RValue* object, const RValue* key, RValue* result);
bool JS_Array_PutByName(OBObjectBase* object, const RValue* value, const char* name);
bool JS_Array_PutIndex(OBObjectBase* object, const RValue* key, const RValue* value);
// Stores at an index, growing the store (RangeError "Unable to resize array"
// past 4 GiB of slots).
bool JS_ElementStore_Set(OBObjectBase* store, uint32_t index, const RValue* value);
// The array's element count (0 for anything that is not an Array object).
uint32_t JS_Array_Length(OBObjectBase* object);
// The element store of an Array object, or null for any other object.
OBObjectBase* JS_Array_StoreOf(OBObjectBase* object);
// Grows the store's slots (new ones unset) to at least capacity; false after
// RangeError "Unable to resize array" when a store cannot hold that many.
bool JS_ElementStore_Reserve(OBObjectBase* store, uint64_t capacity);
// Stores the value at the Array object's length (bits 6); false when refused.
bool JS_Array_Append(OBObjectBase* array, const RValue* value);
// "@@NewArray@@" and "@@NewVLSArray@@".
void JS_NewArrayLiteral(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_NewVLSArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
