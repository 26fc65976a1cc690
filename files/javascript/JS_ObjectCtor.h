#pragma once
// Object.prototype, the root of the layer's prototype chains, with its seven
// methods, and the Object constructor with its thirteen functions.
#include "Files/Code/Code_Value.h"

class CInstance;

// Builds Object.prototype and the Object constructor (after Function.prototype
// and the global object, which it links to Object.prototype).
void JS_InitObject();
// Object.prototype.toString: "[object " + class name + "]".
void JS_Object_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
