#pragma once
// Small helpers shared by the native methods of the standard objects: the
// argument rule (an argument at or beyond the count reads as undefined), the
// this conversion, positions, and results of the common kinds.
#include <cstdint>
#include <string>

#include "Files/Code/Code_Value.h"

class CInstance;
class OBObjectBase;

// args[i], or undefined at and beyond argc.
const RValue* JS_Arg(int argc, const RValue* args, int i);
// Frees the result and makes it a number, a bool, undefined, null or a new string.
void JS_ResultNumber(RValue& result, double d);
void JS_ResultBool(RValue& result, bool b);
void JS_ResultUndefined(RValue& result);
void JS_ResultNull(RValue& result);
void JS_ResultText(RValue& result, const std::string& text);
// ToString of a value into text. False when the method must stop: a pending
// exception, or a failed conversion (after TypeError with the message given).
bool JS_TextOf(const RValue* value, std::string* text, const char* message = "NoMessage");
// The same for this (the object a method was called on).
bool JS_ThisText(CInstance* self, std::string* text);
// Appends count bytes to a text being built for a string value; false (after
// the engine's "text too large to build" error) when the text would outgrow
// what a string value holds, so that a template or separator repeated many
// times cannot take all memory.
bool JS_AppendText(std::string* out, const char* bytes, size_t count);
inline bool JS_AppendText(std::string* out, const std::string& text) { return JS_AppendText(out, text.data(), text.size()); }
// A position argument: ToInteger truncated to 32 bits; outside that range
// (the infinities included) -2^31.
int32_t JS_Position(const RValue* value);
