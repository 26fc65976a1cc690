// String.prototype's methods over primitive texts. Positions count UTF-16
// units (charAt, charCodeAt, indexOf, lastIndexOf, slice, substring) or bytes
// of the UTF-8 text (replace's position, split's pieces, localeCompare).
#include <cstring>
#include <string>
#include <string_view>
#include <utf8proc.h>

#include "Files/Base/UTF8.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "files/javascript/JS_Array.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_GlobalFunctions.h"
#include "files/javascript/JS_Method.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_RegExp.h"
#include "files/javascript/JS_String.h"
#include "files/javascript/JS_ToObject.h"

namespace {

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A negative position counts from the end (at least 0); others stop at n.
int32_t FromEnd(int32_t v, int32_t n) { return v < 0 ? (n + v > 0 ? n + v : 0) : (v < n ? v : n); }

// Compares the class name's text, and a value that holds no object or an unnamed one is simply not
// of the class.
bool IsClass(const RValue* value, const char* className)
{
    const OBObjectBase* object = JS_ObjectIn(value);
    return object != nullptr && object->className != nullptr && std::strcmp(object->className, className) == 0;
}

// The UTF-16 unit of this text at the first argument's position (0 outside it);
// false when this is no text (the error is set).
bool ThisUnitAt(CInstance* self, int argc, RValue* args, uint16_t* unit)
{
    std::string s;
    if (!JS_ThisText(self, &s))
        return false;
    // JS_UTF8_UnitAt reads from a value, so the text is wrapped for the call and released
    // afterwards.
    RValue text;
    RValue_CreateString(&text, s.c_str());
    *unit = JS_UTF8_UnitAt(&text, JS_Position(JS_Arg(argc, args, 0)));
    RValue_Free(&text);
    return true;
}

void CharAt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    uint16_t unit = 0;
    if (!ThisUnitAt(self, argc, args, &unit))
        return;
    std::string out;
    // Unit 0 stands for a position outside the text and leaves the string empty. Half of a
    // surrogate pair comes out alone, as a three-byte sequence.
    if (unit != 0)
        JS_AppendUnits(&out, &unit, 1);
    JS_ResultText(result, out);
}

void CharCodeAt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    uint16_t unit = 0;
    if (!ThisUnitAt(self, argc, args, &unit))
        return;
    JS_ResultNumber(result, unit);
}

void Concat(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s, piece;
    if (!JS_ThisText(self, &s))
        return;
    for (int i = 0; i < argc; ++i) {
        // A failed conversion returns without touching the result, so the pieces joined so far are
        // not handed out.
        if (!JS_TextOf(&args[i], &piece))
            return;
        // JS_AppendText refuses a text that would grow too large; the result is then the empty
        // string, not a shortened one.
        if (!JS_AppendText(&s, piece)) {
            s.clear();
            break;
        }
    }
    JS_ResultText(result, s);
}

// True when every byte is below 0x80: such a text's UTF-16 units are its bytes.
bool IsAscii(const std::string& t)
{
    // The bytes are merged with OR and the top bits are tested once at the end. A text of 11 bytes
    // takes one block of eight and then three single bytes.
    uint64_t high = 0;
    size_t i = 0;
    for (uint64_t word; i + 8 <= t.size(); i += 8) {
        std::memcpy(&word, t.data() + i, 8);
        high |= word;
    }
    for (; i < t.size(); ++i)
        high |= uint8_t(t[i]);
    return (high & 0x8080808080808080u) == 0;
}

void IndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s, search;
    if (!JS_ThisText(self, &s) || !JS_TextOf(JS_Arg(argc, args, 0), &search))
        return;
    // Both texts must be ASCII, because only then is a byte offset also a unit position. This path
    // skips building two unit records and gives the same answers: an empty search is found at the
    // start position, at most n.
    if (IsAscii(s) && IsAscii(search)) {
        const int32_t n = int32_t(s.size());
        const int32_t start = argc < 2 ? 0 : Clamp(JS_Position(&args[1]), 0, n);
        const size_t found = std::string_view(s).find(search, size_t(start));
        JS_ResultNumber(result, found == std::string_view::npos ? -1 : double(found));
        return;
    }
    const C_UTF16String a(s.c_str()), b(search.c_str());
    const int32_t start = argc < 2 ? 0 : Clamp(JS_Position(&args[1]), 0, a.count);
    JS_ResultNumber(result, a.IndexOf(b, start));
}

void LastIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s, search;
    if (!JS_ThisText(self, &s) || !JS_TextOf(JS_Arg(argc, args, 0), &search))
        return;
    const C_UTF16String a(s.c_str()), b(search.c_str());
    const int32_t pos = argc < 2 ? a.count : JS_Position(&args[1]);
    // The last place where the search still fits is a.count - b.count: for "bc" in "abcabc" that
    // is 6 - 2 = 4, where it matches at once. A search longer than the text makes k negative, so
    // the loop does not run and the answer is -1.
    int64_t k = std::min<int64_t>(pos, int64_t(a.count) - b.count);
    // The test for an empty search comes before memcmp because b.units is null when b.count is 0.
    for (; k >= 0; --k)
        if (b.count == 0 || std::memcmp(a.units + k, b.units, sizeof(uint16_t) * size_t(b.count)) == 0)
            break;
    JS_ResultNumber(result, double(k >= 0 ? k : -1));
}

void LocaleCompare(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s, t;
    if (!JS_ThisText(self, &s) || !JS_TextOf(JS_Arg(argc, args, 0), &t))
        return;
    // Compares bytes without regard to a locale. For valid UTF-8 that is the order of the code
    // points, so "Z" sorts before "a". The sign is reduced to -1, 0 or 1, since strcmp promises no
    // particular size.
    const int c = std::strcmp(s.c_str(), t.c_str());
    JS_ResultNumber(result, c < 0 ? -1 : (c > 0 ? 1 : 0));
}

void Slice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!JS_ThisText(self, &s))
        return;
    const C_UTF16String a(s.c_str());
    const RValue* end = JS_Arg(argc, args, 1);
    // Both ends go through FromEnd, which keeps them within 0 and a.count, as
    // C_UTF16String::Substring requires. For "hello", slice(-3, -1) gives 2 and 4, hence "ll".
    const int32_t from = FromEnd(JS_Position(JS_Arg(argc, args, 0)), a.count);
    const int32_t to = FromEnd(RValue_Kind(end) == KIND_UNDEFINED ? a.count : JS_Position(end), a.count);
    // Ends in the wrong order give an empty string here, while Substring swaps them.
    a.Substring(&result, from, to > from ? to - from : 0);
}

void Substring(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!JS_ThisText(self, &s))
        return;
    const C_UTF16String a(s.c_str());
    const RValue* end = JS_Arg(argc, args, 1);
    // Negative positions become 0 instead of counting from the end as in Slice.
    int32_t from = Clamp(JS_Position(JS_Arg(argc, args, 0)), 0, a.count);
    int32_t to = Clamp(RValue_Kind(end) == KIND_UNDEFINED ? a.count : JS_Position(end), 0, a.count);
    // The swap keeps the length below from being negative: substring(4, 1) reads the units from 1
    // up to 4.
    if (from > to)
        std::swap(from, to);
    a.Substring(&result, from, to - from);
}

// Each code point through the simple case mapping (code points above
// U+10FFFF stay). U+00DF keeps its upper case as in Unicode 8.0, which has
// no one-to-one mapping for it (the library's newer tables give U+1E9E).
template <bool Upper> void ChangeCase(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    std::string s, out;
    if (!JS_ThisText(self, &s))
        return;
    // Only a first guess, since a mapping can change the byte length: U+0131 takes two bytes and
    // its upper case "I" takes one.
    out.reserve(s.size());
    Utf8Cursor cursor(s.c_str());
    for (int32_t c; (c = JS_UTF8_NextCodePoint(&cursor)) != 0;) {
        if (c <= 0x10FFFF && !(Upper && c == 0xDF))
            c = Upper ? utf8proc_toupper(c) : utf8proc_tolower(c);
        JS_AppendCodePoint(&out, uint32_t(c));
    }
    JS_ResultText(result, out);
}

bool IsTrimSpace(int32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20 || c == 0xA0 || c == 0x2028 || c == 0x2029;
}

void Trim(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    std::string s;
    if (!JS_ThisText(self, &s))
        return;
    // One forward pass finds both ends, because the decoder cannot step backwards. For " a b "
    // first becomes 1 and end moves to 2 and then 4, so the three bytes "a b" remain.
    Utf8Cursor cursor(s.c_str());
    size_t first = std::string::npos, end = 0;
    for (;;) {
        const size_t at = size_t(cursor.current - cursor.start);
        const int32_t c = JS_UTF8_NextCodePoint(&cursor);
        if (c == 0)
            break;
        if (IsTrimSpace(c))
            continue;
        if (first == std::string::npos)
            first = at;
        // Moved past every code point that is not a space, so spaces inside the text are kept and
        // only those after the last such code point are cut. Offsets count bytes, which is what
        // substr needs.
        end = size_t(cursor.current - cursor.start);
    }
    JS_ResultText(result, first == std::string::npos ? std::string() : s.substr(first, end - first));
}

// The end of the separator when its bytes occur at the position, else -1.
int64_t SplitMatch(const std::string& s, size_t at, const std::string& separator)
{
    // The length test comes first, so a separator reaching past the end of the text is no match.
    // An empty separator matches everywhere and returns the position itself.
    if (at + separator.size() > s.size() || s.compare(at, separator.size(), separator) != 0)
        return -1;
    return int64_t(at + separator.size());
}

// Appends a text element at the array's length; false when the limit is reached.
bool AppendPiece(OBObjectBase* array, const std::string& piece, int32_t limit)
{
    RValue text;
    RValue_CreateString(&text, piece.c_str());
    JS_Array_Append(array, &text);
    RValue_Free(&text);
    // The limit is checked after the piece is added, so a limit of 0 would still let one piece in;
    // Split returns before that can happen.
    return limit < 0 || JS_Array_Length(array) < uint32_t(limit);
}

void Split(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!JS_ThisText(self, &s))
        return;
    JS_Array_Create(result, nullptr, nullptr, 0, nullptr);
    OBObjectBase* array = JS_ObjectIn(&result);
    int32_t limit = -1;
    if (argc > 1 && RValue_Kind(&args[1]) != KIND_UNDEFINED) {
        RValue n;
        RValue_SetReal(&n, 0);
        JS_ToUint32(&n, &args[1]);
        const double v = JS_NumberOf(&n);
        // Limits from 2147483648 up do not fit int32_t and become negative, which means no limit.
        // An argument of -1 becomes 4294967295 in JS_ToUint32 and so ends here too.
        limit = v >= 2147483648.0 ? INT32_MIN : int32_t(v);
    }
    const RValue* separator = JS_Arg(argc, args, 0);
    if (RValue_Kind(separator) == KIND_UNDEFINED) {
        AppendPiece(array, s, -1);
        return;
    }
    std::string r;
    const bool regExp = IsClass(separator, "RegExp");
    // The separator is converted before the test for a limit of 0, so an error in its conversion
    // is still raised when no pieces are wanted.
    if (!regExp && !JS_TextOf(separator, &r))
        return;
    if (limit == 0)
        return;
    if (regExp) {
        JS_String_SplitRegExp(array, JS_ObjectIn(separator), s, limit);
        return;
    }
    if (s.empty()) {
        // An empty text gives no pieces when the separator matches it, which only an empty
        // separator does, and otherwise one empty piece.
        if (SplitMatch(s, 0, r) < 0)
            AppendPiece(array, s, -1);
        return;
    }
    // p is the start of the current piece and q the place being tried. For "a,b" the match at q =
    // 1 ends at 2, so "a" is added and both move to 2; "b" is left for the last append.
    size_t p = 0, q = 0;
    while (q != s.size()) {
        const int64_t e = SplitMatch(s, q, r);
        // An empty separator matches right at p. Stepping on gives the piece at least one byte,
        // and without it the loop would add empty pieces without moving forward.
        if (e < 0 || size_t(e) == p) {
            ++q;
            continue;
        }
        if (!AppendPiece(array, s.substr(p, q - p), limit))
            return;
        p = size_t(e);
        q = p;
    }
    // The rest after the last separator is a piece even when it is empty, so "a," gives "a" and
    // "".
    AppendPiece(array, s.substr(p), limit);
}

// The "$" forms of a replacement template for one match of the text form;
// false when the text grew too large.
bool ExpandTextTemplate(std::string* out, const std::string& t, const std::string& s, size_t p, const std::string& match)
{
    // Here p is the match's byte offset in s. With s = "abcd", p = 1 and the match "bc", the
    // template "($`-$')" gives "(a-d)". A "$" at the very end is written as it stands, and an
    // unknown form such as "$1" keeps both characters.
    for (size_t i = 0; i < t.size(); ++i) {
        bool fits = true;
        if (t[i] != '$' || i + 1 == t.size()) {
            fits = JS_AppendText(out, &t[i], 1);
        } else {
            const char next = t[++i];
            if (next == '$')
                fits = JS_AppendText(out, "$", 1);
            else if (next == '&')
                fits = JS_AppendText(out, match);
            else if (next == '\'')
                fits = JS_AppendText(out, s.data() + p + match.size(), s.size() - p - match.size());
            else if (next == '`')
                fits = JS_AppendText(out, s.data(), p);
            else
                fits = JS_AppendText(out, &t[i - 1], 2);
        }
        if (!fits)
            return false;
    }
    return true;
}

void Replace(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s, t;
    if (!JS_ThisText(self, &s))
        return;
    const RValue* search = JS_Arg(argc, args, 0);
    const RValue* replacement = JS_Arg(argc, args, 1);
    if (IsClass(search, "RegExp")) {
        JS_String_ReplaceRegExp(result, JS_ObjectIn(search), s, replacement);
        return;
    }
    if (!JS_TextOf(search, &t))
        return;
    // Only the first occurrence is replaced: "b" by "x" in "abcabc" gives "axcabc". When nothing
    // is found, the text is returned before the replacement is converted or called.
    const char* found = UTF8_Find(s.c_str(), t.c_str());
    if (found == nullptr) {
        JS_ResultText(result, s);
        return;
    }
    // found points into the buffer of s, so s must stay unchanged until the offset is taken.
    const size_t p = size_t(found - s.c_str());
    std::string out = s.substr(0, p);
    if (JS_IsCallable(replacement)) {
        // The function receives the matched text, its byte offset and the whole text. Its answer
        // is inserted as it is, without expanding "$" forms.
        RValue callArgs[3], answer;
        RValue_CreateString(&callArgs[0], t.c_str());
        RValue_SetReal(&callArgs[1], double(p));
        RValue_CreateString(&callArgs[2], s.c_str());
        RValue_SetUndefined(&answer);
        const int status = JS_CallValue(Variable_GlobalObject(), &answer, replacement, 3, callArgs);
        // The arguments are released before the status is looked at, so a failed call frees them
        // too.
        for (RValue& a : callArgs)
            RValue_Free(&a);
        std::string inserted;
        const bool ok = status == 0 && JS_TextOf(&answer, &inserted);
        RValue_Free(&answer);
        if (!ok)
            return;
        out += inserted;
    } else {
        std::string r;
        if (!JS_TextOf(replacement, &r))
            return;
        if (!ExpandTextTemplate(&out, r, s, p, t)) {
            JS_ResultText(result, "");
            return;
        }
    }
    if (!JS_AppendText(&out, s.data() + p + t.size(), s.size() - p - t.size()))
        out.clear();
    JS_ResultText(result, out);
}

void Unimplemented(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    JS_UnimplementedFunction(result, self, other, argc, args);
}

} // namespace

void JS_String_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    OBObjectBase* object = JS_ObjectOf(self);
    // Only objects of class "String" are accepted, and other objects raise a TypeError instead of
    // being converted. The same handler serves valueOf.
    if (object == nullptr || object->className == nullptr || std::strcmp(object->className, "String") != 0) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    const RValue* primitive = object->FindVariable("[[PrimitiveValue]]");
    const char* text = primitive != nullptr ? RValue_GetStringText(primitive) : nullptr;
    RValue_SetString(&result, text != nullptr ? text : "");
}

void JS_String_fromCharCode(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string out;
    std::basic_string<uint16_t> units;
    for (int i = 0; i < argc; ++i) {
        RValue n;
        RValue_SetReal(&n, 0);
        JS_ToUint16(&n, &args[i]);
        // Converting an argument can raise an error, so this is checked before the number is used
        // and before the next argument is converted.
        if (JS_Unwinding())
            return;
        units.push_back(uint16_t(JS_NumberOf(&n)));
    }
    // The units are collected first so that a pair split over two arguments is joined: 0xD83D and
    // 0xDE00 give the four bytes of U+1F600. Appending them one by one would write two lone
    // surrogates of three bytes each.
    JS_AppendUnits(&out, units.data(), int32_t(units.size()));
    // A unit 0 ends the text where it stands.
    RValue_SetString(&result, out.c_str());
}

void JS_AddStringMethods(OBObjectBase* prototype)
{
    const struct {
        const char* name;
        BuiltinHandler handler;
        int length;
    } methods[] = {
        {"toString", JS_String_toString, 0},
        {"valueOf", JS_String_toString, 0},
        {"charAt", CharAt, 1},
        {"charCodeAt", CharCodeAt, 1},
        {"concat", Concat, 1},
        {"indexOf", IndexOf, 1},
        {"lastIndexOf", LastIndexOf, 1},
        {"localeCompare", LocaleCompare, 1},
        {"match", JS_String_match, 1},
        {"replace", Replace, 2},
        {"search", JS_String_search, 1},
        {"slice", Slice, 2},
        {"split", Split, 2},
        {"substring", Substring, 2},
        {"toLowerCase", ChangeCase<false>, 0},
        {"toLocaleLowerCase", Unimplemented, 0},
        {"toUpperCase", ChangeCase<true>, 0},
        {"toLocaleUpperCase", Unimplemented, 0},
        {"trim", Trim, 0},
    };
    for (const auto& m : methods)
        prototype->AddObject(m.name, JS_NewBuiltinFunction(m.handler, m.length, false), JS_CONFIGURABLE | JS_WRITABLE);
}
