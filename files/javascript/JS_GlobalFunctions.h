#pragma once
// The global functions parseInt, parseFloat, isNaN and isFinite, the handler
// of every standard function the layer lists but does not implement, and the
// JSON object (parse and stringify over json-c).
//
// JSON and the global functions (JS_GlobalFunctions: JSON.parse over json-c with the grammar check
// Files/Base/JsonGrammar.h, which json_decode shares; JSON.stringify writes other values through
// g_JSJson.fromValue, the io floor's JSON_FromValue, which the runner connects).
#include "Files/Code/Code_Value.h"

class CInstance;
struct json_object;

void JS_parseInt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_parseFloat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_isNaN(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_isFinite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Raises ReferenceError "unimplemented function".
void JS_UnimplementedFunction(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Adds the eight global functions to the global object (attribute bits 6).
void JS_AddGlobalFunctions(OBObjectBase* global);

// What JSON.stringify asks of the io floor (the engine's JSON form of values
// other than the layer's objects); the runner connects it at start-up.
struct JSJsonServices {
    json_object* (*fromValue)(const RValue* value) = nullptr;
};
extern JSJsonServices g_JSJson;

void JS_JSON_parse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_JSON_stringify(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The JSON object on the global object.
void JS_InitJSON();
