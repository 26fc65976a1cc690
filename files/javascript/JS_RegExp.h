#pragma once
// RegExp objects over PCRE (the UTF-8 bytes are matched, so offsets and
// "lastIndex" count bytes), and the String methods that use them: match,
// search and the RegExp forms of replace and split. Patterns come from game
// data: every match runs under PCRE's match limits, so a catastrophic pattern
// ends as "no match" with its error line instead of hanging.
//
// RegExp over PCRE with match, search and the RegExp forms of replace and split (JS_RegExp: the
// compiled pattern in the object's regex fields, released through g_ObjectLayerHooks.releaseRegex;
// every search runs under the match limits of its study data, with PCRE's JIT).
#include <string>

#include "Files/Code/Code_Value.h"

class CInstance;
class OBObjectBase;

// RegExp.prototype and the RegExp constructor.
void JS_InitRegExp();
// The constructor (with and without new).
void JS_RegExp_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_RegExp_exec(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Frees a compiled pattern and its study data (objects' release hook).
void JS_RegExp_Release(void* code, void* extra);

void JS_String_match(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_search(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The RegExp form of replace on the text s; the result becomes the new text.
void JS_String_ReplaceRegExp(RValue& result, OBObjectBase* regExp, const std::string& s, const RValue* replacement);
// The RegExp form of split: pieces of s (bytes) appended to the array, at most
// limit of them (a negative limit does not limit).
void JS_String_SplitRegExp(OBObjectBase* array, OBObjectBase* regExp, const std::string& s, int32_t limit);
