#pragma once
// Array.prototype's methods (JS_ArrayMethods.cpp) and its sorting and
// callback-driven methods (JS_ArraySort.cpp), which work on the element store
// of an Array object: they take its count once and skip holes; on anything
// that is not an Array object they see no elements.
#include "Files/Code/Code_Value.h"

class CInstance;
class OBObjectBase;

void JS_Array_sort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_every(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_some(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_forEach(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_map(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_filter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_reduce(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_reduceRight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Adds the methods to Array.prototype (attribute bits 6).
void JS_AddArrayMethods(OBObjectBase* prototype);

// Array.prototype with its methods and the Array function.
void JS_InitArray();
