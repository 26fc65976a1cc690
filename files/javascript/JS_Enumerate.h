#pragma once
// The keys of an object: one iterator over the member representation for
// for-in loops, Object.keys and getOwnPropertyNames, defineProperties, seal,
// freeze and their tests, and the conversion of objects to JSON objects.
//
// Own keys come first: the member map in table order (names beginning with
// two opening square brackets skipped unless asked for), then the elements
// of the element store in member slot 1 as "0", "1", ...; with the walk over
// prototypes, each prototype's keys follow unless the first object sees a
// different property of that name.
#include <cstdint>

#include "Files/Code/Code_Value.h"

class OBObjectBase;
struct json_object;

class ForInIterator {
public:
    // mask 1 lists only enumerable properties, 0 all.
    ForInIterator(OBObjectBase* object, uint32_t mask, bool walkPrototypes, bool internalNames);
    ~ForInIterator();
    ForInIterator(const ForInIterator&) = delete;
    ForInIterator& operator=(const ForInIterator&) = delete;

    // The next key as a new string value (released by the caller); false at
    // the end (the key left undefined).
    bool Next(RValue* key);
    // One raw own key and a raw copy of its value; false when the own keys
    // are exhausted.
    bool NextOwnKey(RValue* key, RValue* value);
    // The objects the iterator holds, for the collector.
    void Mark(uint32_t* bitmap, int bitCount) const;

private:
    OBObjectBase* m_object;
    int32_t m_phase = 0;    // 3 a String object's indices (first), 0 member map, 1 elements, 2 done
    int32_t m_position = 0; // index in phases 3 and 1, map table position in phase 0
    uint32_t m_mask;
    bool m_walkPrototypes;
    bool m_internalNames;
    OBObjectBase* m_firstObject = nullptr;
    ForInIterator* m_child = nullptr;
};

// For-in loops hold their iterator as a value of kind iterator whose payload
// is a checked handle (never an address): these make, find and delete them.
void JS_ForInLoop_Make(RValue* result, OBObjectBase* object);
// The loop's iterator, or null when the value names none (deleted or forged).
ForInIterator* JS_ForInLoop_Find(const RValue* value);
void JS_ForInLoop_Delete(const RValue* value);
int JS_ForInLoop_Count();
void JS_ForInLoop_MarkAll(uint32_t* bitmap, int bitCount);
void JS_ForInLoop_DeleteAll();

// "@@ForInIteratorGetNext@@" and "@@ForInIteratorDelete@@".
void JS_ForInIteratorGetNext(RValue& result, class CInstance* self, class CInstance* other, int argc, RValue* args);
void JS_ForInIteratorDelete(RValue& result, class CInstance* self, class CInstance* other, int argc, RValue* args);

// The enumerable own members of an object value as a new JSON object, each
// member converted by convert (getters are not called).
json_object* JS_ObjectToJson(const RValue* value, json_object* (*convert)(const RValue*));
