/*
 * Converts text between UTF-8 and UTF-16 units and builds String objects whose characters are read
 * by unit index. JS_InitString sets g_JSLayer.stringPrototype, which JS_String_Construct gives to
 * a new object along with its text, unit count and the JS_String_GetOwnProperty hook. An index
 * read runs from that hook through UnitsOf, which makes and keeps the object's unit record, to
 * UnitString, whose shared table supplies the one-unit string. Counting, record building and unit
 * lookup share one decoder, JS_UTF8_NextCodePoint, so they agree on positions and on where a text
 * ends.
 */
#include "files/javascript/JS_String.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Variable.h"
#include "Platform/MemoryManager.h"
#include "files/javascript/JS_Exception.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Object.h"

namespace {

constexpr const char* kSource = "files/javascript/JS_String";

} // namespace

// The branch follows the highest bit in use, and each byte after the first carries six bits:
// U+20AC takes the three-byte branch and gives E2 82 AC. Surrogates are not refused, and values up
// to 0x1FFFFF fit the four-byte form, so whatever JS_UTF8_NextCodePoint reads can be written
// again.
void JS_AppendCodePoint(std::string* out, uint32_t c)
{
    if (c < 0x80) {
        out->push_back(char(c));
    } else if (c < 0x800) {
        out->push_back(char(0xC0 | (c >> 6)));
        out->push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(char(0xE0 | (c >> 12)));
        out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(char(0x80 | (c & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (c >> 18)));
        out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(char(0x80 | (c & 0x3F)));
    }
}

void JS_AppendUnits(std::string* out, const uint16_t* units, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            const uint32_t low = units[i + 1];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = U+1F600. The extra step of i
                // keeps the low half from being written a second time.
                JS_AppendCodePoint(out, ((u - 0xD800) << 10) + (low - 0xDC00) + 0x10000);
                ++i;
            }
            // A high surrogate before any other unit is dropped.
            continue;
        }
        JS_AppendCodePoint(out, u);
    }
}

namespace {

constexpr const char* kUnitsName = "[[PrimitiveValue_UTF16]]";

// The UTF-16 record of a String object, made on its first index read (a
// method call on a primitive wraps it and reads no index, so wrapping costs
// no copy of the text); null for any other object.
const C_UTF16String* UnitsOf(OBObjectBase* object)
{
    const RValue* cell = JS_FindMember(object, Variable_FindSlot(object, kUnitsName));
    // Both the kind and the owned flag must fit before the pointer is taken as a unit record; they
    // are set together below.
    if (cell != nullptr && RValue_Kind(cell) == KIND_PTR && (cell->flags & RVALUE_FLAG_OWNED) && cell->pOwned != nullptr)
        return static_cast<const C_UTF16String*>(cell->pOwned);
    const RValue* primitive = object->FindVariable("[[PrimitiveValue]]");
    const char* text = primitive != nullptr ? RValue_GetStringText(primitive) : nullptr;
    RValue* slot = text != nullptr ? object->MemberCell(Variable_FindOrAddSlot(object, kUnitsName)) : nullptr;
    if (slot == nullptr)
        return nullptr;
    auto* units = new C_UTF16String(text);
    // Whatever the slot held is released before the record takes its place. From here the member
    // owns the record, and callers only borrow the pointer.
    RValue_Free(slot);
    slot->pOwned = units;
    slot->flags = RVALUE_FLAG_OWNED;
    slot->kind = KIND_PTR;
    return units;
}

// The one-unit strings that index reads give, by unit (made on first use,
// released with the layer): the hook's result is a borrowed view.
std::vector<RValue>& UnitStrings()
{
    static std::vector<RValue> table;
    return table;
}

const RValue* UnitString(uint16_t unit)
{
    std::vector<RValue>& table = UnitStrings();
    if (table.empty()) {
        // Marking the 65536 entries unset lets JS_IsSet tell a string not yet made from a finished
        // one. The table keeps this size until it is cleared, so pointers into it stay valid until
        // then.
        table.resize(65536);
        for (RValue& v : table)
            JS_SetUnset(&v);
    }
    RValue& v = table[unit];
    if (!JS_IsSet(&v)) {
        std::string text;
        if (unit != 0)
            JS_AppendUnits(&text, &unit, 1);
        RValue_CreateString(&v, text.c_str());
    }
    return &v;
}

} // namespace

// Views handed out by index reads share these strings, so they must be out of use before this
// runs. The emptied table is set up again by the next UnitString call.
void JS_String_ForgetUnitStrings()
{
    for (RValue& v : UnitStrings())
        RValue_Free(&v);
    UnitStrings().clear();
    UnitStrings().shrink_to_fit();
}

int32_t JS_UTF16Count(const char* utf8)
{
    Utf8Cursor cursor(utf8 != nullptr ? utf8 : "");
    const char* const end = cursor.start + cursor.length;
    int64_t n = 0;
    for (;;) {
        // Runs of ASCII eight bytes at a time (the text holds no zero byte before its end).
        for (uint64_t word; end - cursor.current >= 8; cursor.current += 8, n += 8) {
            std::memcpy(&word, cursor.current, 8);
            // A top bit set in one of the eight bytes means a longer sequence, so the block goes
            // to the decoder, which takes one code point before the next block is tried.
            if (word & 0x8080808080808080u)
                break;
        }
        const int32_t c = JS_UTF8_NextCodePoint(&cursor);
        if (c == 0)
            break;
        n += c >= 0x10000 ? 2 : 1;
    }
    return int32_t(n);
}

int32_t JS_String_IndexCount(OBObjectBase* object)
{
    // The hook doubles as the mark of a String object, so an object with another hook lists no
    // index properties even if it has a "length".
    if (object == nullptr || object->getOwnProperty != JS_String_GetOwnProperty)
        return 0;
    const RValue* length = JS_FindMember(object, Variable_FindSlot(object, "length"));
    return length != nullptr && RValue_Kind(length) == KIND_NUMBER ? int32_t(length->val) : 0;
}

int32_t JS_UTF8_NextCodePoint(Utf8Cursor* cursor)
{
    const auto* p = reinterpret_cast<const unsigned char*>(cursor->current);
    const uint32_t b0 = p[0];
    if (b0 == 0)
        return 0;
    int following;
    uint32_t c;
    if (b0 < 0x80) {
        c = b0;
        following = 0;
    } else if (b0 >= 0xF0) {
        c = b0 & 0x07;
        following = 3;
    } else if (b0 >= 0xE0) {
        c = b0 & 0x0F;
        following = 2;
    } else {
        // Bytes 0x80 to 0xBF, which cannot start a sequence in valid UTF-8, also land here and are
        // read as the lead of a two-byte one.
        c = b0 & 0x1F;
        following = 1;
    }
    int used = 1;
    for (int i = 0; i < following; ++i) {
        const uint32_t b = p[used];
        // For E2 82 AC, c starts as 2, becomes (2 << 6) | 2 = 0x82, then (0x82 << 6) | 0x2C =
        // 0x20AC.
        c = (c << 6) | (b & 0x3F);
        if (b != 0)
            ++used; // a cut sequence reads the missing bytes as 0 and stops at the terminator
    }
    cursor->current += used;
    return int32_t(c);
}

C_UTF16String::C_UTF16String(const char* utf8)
{
    // The count sizes the buffer exactly. It comes from the same decoder as the fill loop below,
    // so a change to the counting of units in one must be made in the other too.
    count = JS_UTF16Count(utf8);
    if (count == 0)
        return;
    units = static_cast<uint16_t*>(MemoryManager::Alloc(sizeof(uint16_t) * size_t(count), kSource, __LINE__, true));
    Utf8Cursor reading(utf8);
    int32_t at = 0;
    for (int32_t c; (c = JS_UTF8_NextCodePoint(&reading)) != 0;) {
        if (c < 0x10000) {
            units[at++] = uint16_t(c);
        } else {
            // U+1F600 leaves v = 0xF600 and gives D83D DE00. The masks keep both halves in the
            // surrogate ranges even for values above U+10FFFF, which the decoder can return.
            const uint32_t v = uint32_t(c) - 0x10000;
            units[at++] = uint16_t(0xD800 | ((v >> 10) & 0x3FF));
            units[at++] = uint16_t(0xDC00 | (v & 0x3FF));
        }
    }
}

C_UTF16String::~C_UTF16String() { MemoryManager::Free(units); }

void C_UTF16String::Substring(RValue* result, int32_t start, int32_t length) const
{
    std::string text;
    JS_AppendUnits(&text, units + start, length);
    RValue_SetString(result, text.c_str());
}

int32_t C_UTF16String::IndexOf(const C_UTF16String& pattern, int32_t start) const
{
    const int32_t n = count, m = pattern.count;
    // An empty pattern is found at once, at start or at the end of the text. This also keeps its
    // null units pointer out of the memcmp below.
    if (m == 0)
        return start < n ? start : n;
    if (start >= n)
        return -1;
    for (int32_t k = start < 0 ? 0 : start; k + m <= n; ++k)
        if (std::memcmp(units + k, pattern.units, sizeof(uint16_t) * size_t(m)) == 0)
            return k;
    return -1;
}

// Walks from the start of the text, so the cost grows with the index. In "a", U+1F600, "b" the
// units are 0x61, D83D, DE00 and 0x62: index 2 is the low half and index 3 is "b".
uint16_t JS_UTF8_UnitAt(const RValue* value, int32_t index)
{
    const char* text = RValue_GetStringText(value);
    if (text == nullptr || index < 0)
        return 0;
    Utf8Cursor cursor(text);
    int64_t i = 0;
    for (int32_t c; (c = JS_UTF8_NextCodePoint(&cursor)) != 0;) {
        if (c < 0x10000) {
            if (i == index)
                return uint16_t(c);
            i += 1;
        } else {
            const uint32_t v = uint32_t(c) - 0x10000;
            if (i == index)
                return uint16_t(0xD800 | ((v >> 10) & 0x3FF));
            if (i + 1 == index)
                return uint16_t(0xDC00 | (v & 0x3FF));
            i += 2;
        }
    }
    return 0;
}

void JS_String_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OBObjectBase* object = JS_NewPlainObject();
    RValue_Free(&result);
    // The object is in the result before the conversion, so a failed conversion leaves it there
    // without its text and "length", and JS_String_IndexCount then gives 0.
    JS_SetObject(&result, object);
    object->className = "String";
    object->prototype = g_JSLayer.stringPrototype;
    object->getOwnProperty = JS_String_GetOwnProperty;
    RValue text;
    RValue_SetUndefined(&text);
    if (argc >= 1) {
        const int status = JS_ToString(&text, &args[0]);
        if (status == JS_EXCEPTION)
            return;
        if (status != JS_DONE) {
            JS_ThrowTypeError("Could not convert argument to a string in new String");
            return;
        }
    } else {
        RValue_SetString(&text, "");
    }
    // The text is shared, not copied; the index properties are listed from
    // "length" (JS_String_IndexCount) and read through the hook.
    object->AddValue("[[PrimitiveValue]]", &text, 0);
    object->AddInt("length", JS_UTF16Count(RValue_GetStringText(&text)), 0);
    RValue_Free(&text);
}

void JS_String_Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Free(&result);
    if (argc == 0 || !JS_IsSet(&args[0])) {
        RValue_SetString(&result, "");
        return;
    }
    RValue_SetUndefined(&result);
    const int status = JS_ToString(&result, &args[0]);
    if (status == JS_NOT_CONVERTIBLE) {
        RValue_SetUndefined(&result);
        JS_ThrowTypeError("NoMessage");
    }
}

void JS_String_GetOwnProperty(OBObjectBase* object, RValue* result, const char* name)
{
    // Stored members such as "length" are tried first. A negative index means no lookup, and a
    // member holding undefined falls through to the index test.
    const int index = Variable_FindInstance(name);
    if (const RValue* cell = index >= 0 ? JS_FindMember(object, index) : nullptr) {
        *result = *cell;
        if (JS_IsSet(result) && RValue_Kind(result) != KIND_UNDEFINED)
            return;
    }
    RValue key;
    RValue_CreateString(&key, name);
    const double integer = JS_ToInteger(&key);
    RValue_Free(&key);
    const int32_t v = Real_ToInt32Trunc(integer);
    RValue magnitude, canonical;
    // A name is an index only if it equals the number's own spelling. "01" gives "1" and differs,
    // "abc" gives "0", and "-1" fails because the sign is removed here, so v is not negative
    // below.
    RValue_SetReal(&magnitude, std::fabs(double(v)));
    JS_ToString(&canonical, &magnitude);
    const bool isIndex = RValue_GetStringText(&canonical) != nullptr && std::strcmp(RValue_GetStringText(&canonical), name) == 0;
    RValue_Free(&canonical);
    if (!isIndex) {
        JS_SetUnset(result);
        return;
    }
    // Comparing with "length" first means a read past the end does not build the unit record.
    const C_UTF16String* units = v < JS_String_IndexCount(object) ? UnitsOf(object) : nullptr;
    if (units == nullptr || v >= units->count) {
        RValue_SetUndefined(result);
        return;
    }
    // Read-only and enumerable: index properties cannot be written or reconfigured.
    *result = *UnitString(units->units[v]);
    result->flags = JS_ENUMERABLE;
}

void JS_InitString()
{
    OBObjectBase* prototype = JS_NewPlainObject();
    prototype->className = "[[String]]";
    JS_AddStringMethods(prototype);
    prototype->AddInt("length", 0, 0);
    prototype->AddString("[[PrimitiveValue]]", "", 0);
    // JS_String_Construct copies this pointer into its objects, so it must be set before the first
    // String object is made.
    g_JSLayer.stringPrototype = prototype;
    CScriptRef* function = JS_NewBuiltinFunction(JS_String_Call, 1, false);
    function->AddObject("fromCharCode", JS_NewBuiltinFunction(JS_String_fromCharCode, 1, false), 0);
    // A plain call converts its argument to a primitive string, while construction goes through
    // this callback and gives a wrapper object.
    function->construct = JS_String_Construct;
    prototype->AddObject("constructor", function, 0);
    if (RValue* slot = function->MemberCell(JS_PROTOTYPE_SLOT))
        JS_SetObject(slot, prototype);
    if (OBObjectBase* global = Variable_GlobalObject())
        global->AddObject("String", function, 0);
}
