#pragma once
// Script values and data structures as JSON (json-c parses and prints the
// text): a ds_map, with the maps and lists its marked entries own, becomes a
// JSON object, and a JSON object becomes such a tree of new maps and lists.
// Every conversion that reads or makes maps and lists holds DsMutex.
#include <cstdint>
#include <string>

struct RValue;
struct json_object;
class CInstance;
class CDS_Map;

// A new JSON value of a script value, or null (JSON null) for a value that
// has none: a marked entry naming no structure, undefined, or another kind.
json_object* JSON_FromValue(const RValue* value);
// A new JSON object of the map's pairs in iteration order: text keys as they
// are, number keys truncated to integers; other keys are left out.
json_object* DsMap_ToJSON(CDS_Map* map);
// The map's JSON text in json-c's spaced form; false when the id names no map.
bool DsMap_ToJSONText(int32_t mapIndex, std::string* text);
// Parses the text: -1 when it is no JSON object. With a negative index a new
// map is made and its id returned; otherwise the members are added to that
// map and -1 is returned.
int32_t DsMap_FromJSON(const char* text, int32_t mapIndex);
// A new map (its id) filled from a JSON object.
int32_t DsMap_NewFromJSONObject(json_object* object);
// A new list (its id) filled from a JSON array: the member of that name of the
// value, or the value itself when member is null.
int32_t DsList_NewFromJSONArray(json_object* value, const char* member);

// json_decode: the text wrapped into an object when it is none, parsed into a
// new map; -1 when even the wrapped text is no JSON.
int32_t JSON_DecodeText(const char* text);

// The built-ins json_encode (map id) and json_decode (text, or a number).
void F_JsonEncode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JsonDecode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
