#pragma once
// The bridge between the engine's UTF-8 strings and the UTF-16 positions of
// the object layer: the layer's UTF-8 reader, UTF-16 string records, and the
// String wrapper objects (their index properties and "length"; a wrapper
// shares its text and makes its UTF-16 record on its first index read) with the
// String function and String.prototype's methods (JS_StringMethods.cpp).
#include <cstdint>
#include <string>

#include "Files/Code/Code_Value.h"
#include "files/javascript/JS_Conversions.h"

class CInstance;
class OBObjectBase;

// The code point at the cursor (1 to 4 bytes by the lead byte, no
// validation; a terminating zero byte is never stepped over); 0 at the end.
int32_t JS_UTF8_NextCodePoint(Utf8Cursor* cursor);

// A code point in standard UTF-8 (one to four bytes).
void JS_AppendCodePoint(std::string* out, uint32_t codePoint);
// UTF-16 units as UTF-8: pairs joined, a high surrogate at the end written
// alone, a high surrogate before any other unit dropped, a lone low
// surrogate written alone (lone surrogates travel as three-byte sequences).
void JS_AppendUnits(std::string* out, const uint16_t* units, int32_t count);

// A text as UTF-16 code units (owned by a pointer value with the owned flag).
class C_UTF16String : public CValueOwned {
public:
    explicit C_UTF16String(const char* utf8);
    ~C_UTF16String() override;
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    // The result becomes a new string of units [start, start + count) as UTF-8
    // (the caller keeps the range inside the units).
    void Substring(RValue* result, int32_t start, int32_t count) const;
    // The first position at or after start where the pattern's units occur; -1.
    int32_t IndexOf(const C_UTF16String& pattern, int32_t start) const;

    uint16_t* units = nullptr;
    int32_t count = 0;
};

// The number of UTF-16 units of a text as the layer's reader takes it.
int32_t JS_UTF16Count(const char* utf8);

// The UTF-16 unit at a unit index of a string value's text (0 outside).
uint16_t JS_UTF8_UnitAt(const RValue* value, int32_t index);

// The String function's construct callback (also wraps primitives for ToObject).
void JS_String_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Index reads of a String object: a one-unit string (enumerable only) below
// "length", undefined at and past it, nothing for names that are no index.
void JS_String_GetOwnProperty(OBObjectBase* object, RValue* result, const char* name);
// The index properties "0" to "n-1" a String object lists (n, its "length"),
// before its members; 0 for any other object.
int32_t JS_String_IndexCount(OBObjectBase* object);
// Releases the one-unit strings that index reads hand out (the layer's end).
void JS_String_ForgetUnitStrings();
// String.prototype (with its methods) and the String function.
void JS_InitString();

// String.prototype's methods (JS_StringMethods.cpp); match, search and the
// RegExp forms of replace and split in JS_StringRegExp.cpp.
void JS_String_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_fromCharCode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Adds the methods to String.prototype (attribute bits 6).
void JS_AddStringMethods(OBObjectBase* prototype);
