#pragma once
// The Number and Boolean constructors, their prototypes and the wrapper
// objects ToObject makes of primitive numbers and bools: plain objects of
// class "Number" or "Boolean" holding the value in "[[PrimitiveValue]]".
#include "Files/Code/Code_Value.h"

class CInstance;

void JS_InitBoolean();
void JS_InitNumber();

void JS_Boolean_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Boolean_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Boolean_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Boolean_valueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

void JS_Number_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_toLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_valueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_toFixed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_toExponential(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_toPrecision(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
