/*
 * Walks script values recursively into json-c trees for printing, and walks parsed json-c trees
 * back into new maps and lists. JSON_FromValue is the hub of the outward path: it picks a
 * converter by mark or kind, and the container converters call it again for each element.
 * ValueFromJSON plays that part inward, with FillMap and DsList_NewFromJSONArray storing what it
 * yields. The recursion shares g_converting, which stops cycles and excessive depth. A json-c tree
 * is released by the function that started the conversion, while nested values belong to their
 * parent once added.
 */
#include "Files/IO/JSON_Convert.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <json-c/json.h>
#include <vector>

#include "Files/Base/JsonGrammar.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Object/Object_Base.h"

namespace {

// The maps and lists being converted (DsMutex held): a structure that holds
// itself, directly or through others, prints as null where it repeats, and so
// does anything nested deeper than MaxDepth.
std::vector<const void*> g_converting;
// Counts the structures open at one time, which bounds the recursion: the 201st level of a nest
// prints as null.
constexpr size_t MaxDepth = 200;

// Keeps a structure listed as open while its converter runs. The scopes are locals of nested
// calls, so they end in reverse order and pop_back removes the entry this one pushed. A list held
// twice side by side prints in full both times, because the first scope has ended before the
// second begins.
class ConvertingScope {
public:
    explicit ConvertingScope(const void* structure) : entered_(g_converting.size() < MaxDepth)
    {
        for (const void* open : g_converting)
            if (open == structure)
                entered_ = false;
        if (entered_)
            g_converting.push_back(structure);
    }
    ~ConvertingScope()
    {
        if (entered_)
            g_converting.pop_back();
    }
    // A copy would pop the same entry a second time.
    ConvertingScope(const ConvertingScope&) = delete;
    ConvertingScope& operator=(const ConvertingScope&) = delete;
    bool Entered() const { return entered_; }

private:
    bool entered_;
};

// A double as json-c writes it with the format "%lf": moderate finite values
// through std::to_chars, which gives printf's digits without its cost; the
// others (NaN, the infinities, values whose text is long) through json-c.
int WriteDouble(json_object* number, printbuf* out, int level, int flags)
{
    const double value = json_object_get_double(number);
    // The comparison is negated so that NaN, which fails every comparison, also goes to json-c. So
    // does the NOZERO flag, because the short path does not trim trailing zeros.
    if (!(std::fabs(value) < 1e15) || (flags & JSON_C_TO_STRING_NOZERO))
        return json_object_double_to_json_string(number, out, level, flags);
    // Below 1e15 the longest text is a sign, 15 digits, the point and 6 decimals, 23 characters,
    // so to_chars cannot run out of room.
    char text[64];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return printbuf_memappend(out, text, static_cast<int>(written.ptr - text));
}

// Doubles print with six decimals ("1.000000").
json_object* NewDouble(double value)
{
    json_object* number = json_object_new_double(value);
    // The "%lf" travels as the serializer's user data, where json-c's own double writer looks for
    // its format when WriteDouble hands a number over. It is a literal, hence no delete function.
    json_object_set_serializer(number, WriteDouble, const_cast<char*>("%lf"), nullptr);
    return number;
}

// The index a marked entry names (its number truncated), or -1.
int32_t MarkedIndex(const RValue* value)
{
    double index = std::trunc(value->val);
    // NaN fails the first comparison and gives -1; the upper bound keeps the cast within int32_t.
    // An id of 3.7 names entry 3.
    return index >= 0 && index < 2147483647.0 ? static_cast<int32_t>(index) : -1;
}

CDS_List* ListOf(int32_t index)
{
    int32_t count = 0;
    CDS_List** lists = DsList_GetTable(&count);
    return index >= 0 && index < count ? lists[index] : nullptr;
}

json_object* ListToJSON(CDS_List* list)
{
    ConvertingScope scope(list);
    if (!scope.Entered())
        return nullptr;
    json_object* array = json_object_new_array();
    for (int32_t i = 0; i < list->Size(); ++i)
        json_object_array_add(array, JSON_FromValue(list->Get(i)));
    return array;
}

json_object* ArrayToJSON(const RefArray* values)
{
    ConvertingScope scope(values);
    if (!scope.Entered())
        return nullptr;
    json_object* array = json_object_new_array();
    // A null array prints as [], unlike a repeated one, which prints as null.
    if (!values)
        return array;
    // Rows are joined into one flat JSON array: rows of 2 and 3 values print as 5 elements.
    for (int32_t row = 0; row < values->rowCount; ++row)
        for (int32_t i = 0; i < values->rows[row].length; ++i)
            json_object_array_add(array, JSON_FromValue(&values->rows[row].values[i]));
    return array;
}

// The object's named members (its variable map).
json_object* ObjectToJSON(OBObjectBase* object)
{
    ConvertingScope scope(object);
    if (!scope.Entered())
        return nullptr;
    json_object* members = json_object_new_object();
    if (!object || !object->variables)
        return members;
    for (int i = object->variables->Next(0); i >= 0; i = object->variables->Next(i + 1)) {
        const auto& entry = object->variables->At(i);
        // The map is keyed by variable id, so each id is turned back into its name; an entry
        // without one is left out.
        if (const char* name = Variable_InstanceName(entry.key))
            json_object_object_add(members, name, JSON_FromValue(entry.value));
    }
    return members;
}

// A JSON value as a script value to store: nested objects and arrays become
// new maps and lists, marked as owned. False for JSON null.
bool ValueFromJSON(json_object* json, RValue* out, bool nullAsZero)
{
    // The value starts as the number 0, which is what a caller passing nullAsZero gets for JSON
    // null.
    RValue_SetReal(out, 0.0);
    switch (json_object_get_type(json)) {
    case json_type_null:
        return nullAsZero;
    case json_type_object:
        out->val = DsMap_NewFromJSONObject(json);
        // The number is the new structure's id, and the mark is what lets JSON_FromValue tell it
        // from a plain number later.
        out->kind = KIND_NUMBER | DS_MARK_MAP;
        return true;
    case json_type_array:
        out->val = DsList_NewFromJSONArray(json, nullptr);
        out->kind = KIND_NUMBER | DS_MARK_LIST;
        return true;
    case json_type_boolean:
        out->val = json_object_get_boolean(json) ? 1.0 : 0.0;
        return true;
    case json_type_double:
    case json_type_int:
        // Integers become doubles too, so above 2^53 they may lose their last digits:
        // 9007199254740993 is stored as 9007199254740992.
        out->val = json_object_get_double(json);
        return true;
    case json_type_string:
        RValue_SetString(out, json_object_get_string(json));
        return true;
    }
    return nullAsZero;
}

void FillMap(CDS_Map* map, json_object* object)
{
    json_object_object_foreach(object, key, member)
    {
        RValue value;
        // Null members are dropped, so {"a": null, "b": 1} adds only "b".
        if (!ValueFromJSON(member, &value, false))
            continue;
        RValue name;
        RValue_SetUndefined(&name);
        RValue_SetString(&name, key);
        map->Add(&name, &value);
        RValue_Free(&name);
        RValue_Free(&value);
    }
}

// The cast matters because std::isspace is undefined for negative values, which bytes above 127
// are where char is signed.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string Wrapped(const char* format, const std::string& text)
{
    // The first call only measures and the second writes; its extra byte is the terminator, which
    // falls on the string's own. The format must hold exactly one %s.
    int length = std::snprintf(nullptr, 0, format, text.c_str());
    std::string out(static_cast<size_t>(length), '\0');
    std::snprintf(out.data(), out.size() + 1, format, text.c_str());
    return out;
}

} // namespace

json_object* JSON_FromValue(const RValue* value)
{
    // Nested conversions take this guard again on the same thread, so DsMutex must allow re-entry.
    DsMutexGuard lock;
    // Marks are tested before the kind, since a marked entry is stored as a number and would
    // otherwise print as its id.
    if (value->kind & DS_MARK_MAP) {
        CDS_Map* map = DsMap_Get(MarkedIndex(value));
        return map ? DsMap_ToJSON(map) : nullptr;
    }
    if (value->kind & DS_MARK_LIST) {
        CDS_List* list = ListOf(MarkedIndex(value));
        return list ? ListToJSON(list) : nullptr;
    }
    switch (RValue_Kind(value)) {
    case KIND_NUMBER:
        return NewDouble(value->val);
    case KIND_STRING:
        return json_object_new_string(value->pRefString && value->pRefString->text ? value->pRefString->text : "");
    case KIND_ARRAY:
        return ArrayToJSON(value->pRefArray);
    case KIND_PTR: {
        char text[32];
        std::snprintf(text, sizeof text, "%p", value->ptr);
        return json_object_new_string(text);
    }
    case KIND_OBJECT:
        return ObjectToJSON(value->pObj);
    case KIND_INT32:
    case KIND_INT64:
        return json_object_new_int(static_cast<int32_t>(value->v64));
    case KIND_BOOL:
        return json_object_new_boolean(value->val != 0.0);
    default:
        return nullptr;
    }
}

json_object* DsMap_ToJSON(CDS_Map* map)
{
    DsMutexGuard lock;
    ConvertingScope scope(map);
    if (!scope.Entered())
        return nullptr;
    json_object* object = json_object_new_object();
    map->ForEach([&](const DsMapPair& pair) {
        std::string key;
        if (RValue_Kind(&pair.key) == KIND_STRING && pair.key.kind == KIND_STRING) {
            key = pair.key.pRefString && pair.key.pRefString->text ? pair.key.pRefString->text : "";
        } else if (pair.key.kind == KIND_NUMBER && std::isfinite(pair.key.val)) {
            char text[32];
            // Truncating first keeps %.0f from rounding: key 2.9 becomes "2", not "3".
            std::snprintf(text, sizeof text, "%.0f", std::trunc(pair.key.val));
            key = text;
        } else {
            return;
        }
        // The object takes over the new value. Keys that end up with the same text collide and the
        // later pair wins, as with the number 2 and the text "2".
        json_object_object_add(object, key.c_str(), JSON_FromValue(&pair.value));
    });
    return object;
}

bool DsMap_ToJSONText(int32_t mapIndex, std::string* text)
{
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (!map)
        return false;
    json_object* object = DsMap_ToJSON(map);
    *text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_SPACED);
    // The printed text belongs to the object, so it has to be copied out before this release.
    json_object_put(object);
    return true;
}

int32_t DsMap_NewFromJSONObject(json_object* object)
{
    DsMutexGuard lock;
    int32_t id = DsMap_Create();
    if (CDS_Map* map = DsMap_Get(id))
        FillMap(map, object);
    return id;
}

int32_t DsList_NewFromJSONArray(json_object* value, const char* member)
{
    DsMutexGuard lock;
    json_object* array = value;
    if (member && !json_object_object_get_ex(value, member, &array))
        array = nullptr;
    int32_t id = DsList_Create();
    CDS_List* list = ListOf(id);
    // A missing member or a value that is no array still gives a valid id, of an empty list.
    if (!list || !json_object_is_type(array, json_type_array))
        return id;
    for (size_t i = 0; i < json_object_array_length(array); ++i) {
        RValue element;
        // Null elements are stored as 0 rather than skipped, so later elements keep their
        // positions: [null, 5] becomes 0, 5.
        ValueFromJSON(json_object_array_get_idx(array, i), &element, true);
        list->Add(&element);
        RValue_Free(&element);
    }
    return id;
}

int32_t DsMap_FromJSON(const char* text, int32_t mapIndex)
{
    json_object* parsed = text ? json_tokener_parse(text) : nullptr;
    if (!parsed)
        return -1;
    int32_t result = -1;
    if (json_object_is_type(parsed, json_type_object)) {
        DsMutexGuard lock;
        if (mapIndex < 0) {
            result = DsMap_NewFromJSONObject(parsed);
        } else if (CDS_Map* map = DsMap_Get(mapIndex)) {
            // The result stays -1 here even though the members were added, so callers that pass a
            // map id cannot read it as a failure.
            FillMap(map, parsed);
        }
    }
    json_object_put(parsed);
    return result;
}

int32_t JSON_DecodeText(const char* input)
{
    std::string text = input ? input : "";
    size_t first = 0, last = text.size();
    while (first < last && IsSpace(text[first]))
        ++first;
    while (last > first && IsSpace(text[last - 1]))
        --last;
    // The length test guards text[last - 1] when the input is empty or all blanks. Only the ends
    // are looked at here; the grammar check decides the rest.
    const bool object = last > first && text[first] == '{' && text[last - 1] == '}';
    const bool array = last > first && text[first] == '[' && text[last - 1] == ']';
    // An object or array text is parsed only when it is JSON (json-c takes
    // more); otherwise it is kept as a text like any other.
    const bool json = (object || array) && JSON_GrammarError(text.data() + first, last - first) < 0;
    // A JSON string is its own text: it goes in unquoted (quoting it again would break it).
    const bool jsonString = last > first && text[first] == '"' && JSON_GrammarError(text.data() + first, last - first) < 0;
    // An array or a JSON string goes in as it stands, so [1,2] becomes a list under "default";
    // other text gets quotes, so hello becomes the string "hello" there.
    if (!object)
        text = Wrapped(array || jsonString ? "{ \"default\" : %s }" : "{ \"default\" : \"%s\" }", text);
    // Text in braces that fails the grammar skips the parser and falls to the quoted form below:
    // {1} ends up as the string "{1}" under "default".
    int32_t id = (object || array) && !json ? -1 : DsMap_FromJSON(text.c_str(), -1);
    if (id < 0)
        id = DsMap_FromJSON(Wrapped("{ \"default\" : \"%s\" }", text).c_str(), -1);
    return id;
}

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    std::string text;
    // The return value is not needed: for an unknown id the text stays empty and that is the
    // result.
    DsMap_ToJSONText(OBGI32(args, 0), &text);
    RValue_SetString(&result, text.c_str());
}

void F_JsonDecode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (RValue_Kind(&args[0]) == KIND_STRING) {
        const RefString* text = args[0].pRefString;
        RValue_SetReal(&result, JSON_DecodeText(text && text->text ? text->text : ""));
        return;
    }
    // Even the largest double prints as 309 digits with %.2f, so sign, decimals and wrapper fit.
    char text[400];
    // The number is stored as text with two decimals: 3.14159 gives a map whose "default" is the
    // string "3.14".
    std::snprintf(text, sizeof text, "{ \"default\" : \"%.2f\" }", OBGR(args, 0));
    RValue_SetReal(&result, JSON_DecodeText(text));
}
