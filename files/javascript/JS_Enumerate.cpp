/*
 * Lists the keys of an object in phases and keeps the running for-in loops of scripts. NextOwnKey
 * yields raw key and value pairs from String indices, the member map and the element store; Next
 * filters them and then goes on through a child iterator on the prototype. A script holds its loop
 * as a handle into s_loops, made by JS_ForInLoop_Make and resolved by SlotOf on each use, so a
 * stale handle finds nothing. The collector reaches the objects of live loops through
 * JS_ForInLoop_MarkAll. JS_ObjectToJson uses the same iterator on the stack, for own keys only.
 */
#include "files/javascript/JS_Enumerate.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <json-c/json.h>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Variable.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_String.h"

namespace {

// "[[" alone counts as an ordinary name. The tests stop at the first mismatch, so short names are
// not read past their terminator.
bool IsInternalName(const char* name) { return name[0] == '[' && name[1] == '[' && name[2] != '\0'; }

// The element at position of an element store (raw), or unset.
RValue ElementAt(OBObjectBase* store, int position)
{
    // A gap in the elements comes back unset, which Next then drops.
    const RValue* cell = JS_FindMember(store, position);
    RValue v;
    if (cell != nullptr)
        v = *cell;
    else
        JS_SetUnset(&v);
    return v;
}

// Live for-in loops by handle: the payload of an iterator value is
// (generation << 32) | (slot + 1), checked before every use.
struct LoopSlot {
    ForInIterator* iterator = nullptr;
    // Raised at each deletion, so handles to a slot's earlier loops stop matching once it is
    // reused.
    uint32_t generation = 0;
};
std::vector<LoopSlot> s_loops;
std::vector<uint32_t> s_freeSlots;
int s_liveLoops = 0;

const char kInbalance[] = "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";

LoopSlot* SlotOf(const RValue* value)
{
    if (RValue_Kind(value) != KIND_ITERATOR)
        return nullptr;
    const uint64_t handle = uint64_t(value->v64);
    // A low half of 0 wraps round to a huge index and fails the size test. Payload
    // 0x0000000200000001 names slot 0 in generation 2.
    const uint64_t index = (handle & 0xFFFFFFFFu) - 1;
    if (index >= s_loops.size())
        return nullptr;
    LoopSlot& slot = s_loops[size_t(index)];
    return slot.iterator != nullptr && slot.generation == uint32_t(handle >> 32) ? &slot : nullptr;
}

} // namespace

ForInIterator::ForInIterator(OBObjectBase* object, uint32_t mask, bool walkPrototypes, bool internalNames)
    : m_object(object), m_mask(mask), m_walkPrototypes(walkPrototypes), m_internalNames(internalNames)
{
    // Phase 2 ends only the own keys; Next can still go on to the prototype of an empty object.
    if (object == nullptr || object->slotCount == 0 || object->variables == nullptr)
        m_phase = 2;
    else if (JS_String_IndexCount(object) > 0)
        m_phase = 3;
}

// Each child deletes its own child in turn, so the whole prototype chain of iterators goes.
ForInIterator::~ForInIterator() { delete m_child; }

bool ForInIterator::NextOwnKey(RValue* key, RValue* value)
{
    if (m_phase == 3) {
        // A String object's indices: enumerable placeholders (the hook serves their values).
        if (m_position < JS_String_IndexCount(m_object)) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", m_position++);
            RValue_CreateString(key, text);
            RValue_SetUndefined(value);
            value->flags = JS_ATTRIBUTES;
            return true;
        }
        // Falls through to the member map within the same call.
        m_phase = 0;
        m_position = 0;
    }
    if (m_phase == 0) {
        // m_position is a place in the hash table, not a count of members, so the search resumes
        // one past the last entry found.
        CHashMap<int32_t, RValue*>* map = m_object->variables;
        const int i = map != nullptr ? map->Next(m_position) : -1;
        if (i >= 0) {
            const auto& entry = map->At(i);
            m_position = i + 1;
            const char* name = Variable_InstanceName(entry.key);
            RValue_CreateString(key, name != nullptr ? name : "");
            *value = *entry.value;
            if (name == nullptr)
                JS_SetUnset(value); // a member without a name is never listed
            return true;
        }
        // The element store sits in slot 1, so an object with fewer than two slots can't have one.
        m_phase = m_object->slotCount < 2 ? 2 : 1;
        m_position = 0;
    }
    if (m_phase == 1) {
        // Store and count are fetched anew on each call, so a store that changes during the loop
        // is seen as it is now.
        OBObjectBase* store = JS_ElementStore(m_object);
        const int count = store != nullptr ? store->slotCount : 0;
        if (count > 0 && m_position < count) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", m_position);
            RValue_CreateString(key, text);
            *value = ElementAt(store, m_position);
            if (++m_position >= count)
                m_phase = 2;
            return true;
        }
        // With no element left to give, one empty key with an unset value is returned; Next
        // discards it and stops on phase 2.
        RValue_CreateString(key, "");
        JS_SetUnset(value);
        m_phase = 2;
        return true;
    }
    return false;
}

bool ForInIterator::Next(RValue* key)
{
    while (m_phase != 2) {
        RValue value;
        if (!NextOwnKey(key, &value))
            break;
        const char* name = RValue_GetStringText(key);
        bool keep = RValue_Kind(key) == KIND_STRING && name != nullptr;
        if (keep && !m_internalNames && IsInternalName(name))
            keep = false;
        if (keep && !JS_IsSet(&value))
            keep = false;
        // Bit 0 of the mask asks for enumerable properties; with mask 0 this test is skipped and
        // flags don't matter.
        if (keep && (m_mask & 1) && (value.flags & m_mask) == 0)
            keep = false;
        // Runs only on prototypes. If the first object has x = 1 and this prototype x = 2, the two
        // lookups differ and x is dropped here, as it belongs to the nearer object.
        if (keep && m_firstObject != nullptr) {
            RValue seenFirst, seenHere;
            JS_GetProperty(m_firstObject, &seenFirst, name);
            JS_GetProperty(m_object, &seenHere, name);
            keep = seenFirst.kind == seenHere.kind && seenFirst.v64 == seenHere.v64;
        }
        if (keep)
            return true;
        // NextOwnKey made a new string for the rejected key; it must be released before the next
        // round overwrites it.
        RValue_Free(key);
        RValue_SetUndefined(key);
    }
    RValue_SetUndefined(key);
    if (!m_walkPrototypes)
        return false;
    if (m_child == nullptr) {
        if (m_object == nullptr || m_object->prototype == nullptr)
            return false;
        m_child = new ForInIterator(m_object->prototype, m_mask, true, m_internalNames);
        // The starting object is handed down unchanged, so deeper prototypes are compared with it
        // and not with their direct neighbour.
        m_child->m_firstObject = m_firstObject != nullptr ? m_firstObject : m_object;
    }
    if (m_child->Next(key))
        return true;
    delete m_child;
    m_child = nullptr;
    return false;
}

void ForInIterator::Mark(uint32_t* bitmap, int bitCount) const
{
    if (m_object != nullptr)
        m_object->Mark(bitmap, bitCount);
    // The first object is marked as well, because Next still looks up properties on it.
    if (m_firstObject != nullptr)
        m_firstObject->Mark(bitmap, bitCount);
    if (m_child != nullptr)
        m_child->Mark(bitmap, bitCount);
}

// --- for-in loops ------------------------------------------------------------------------

void JS_ForInLoop_Make(RValue* result, OBObjectBase* object)
{
    uint32_t index;
    if (!s_freeSlots.empty()) {
        index = s_freeSlots.back();
        s_freeSlots.pop_back();
    } else {
        index = uint32_t(s_loops.size());
        s_loops.emplace_back();
    }
    // Taken only after emplace_back, which may move the slots and would leave an earlier reference
    // dangling.
    LoopSlot& slot = s_loops[index];
    slot.iterator = new ForInIterator(object, 1, true, false);
    ++s_liveLoops;
    // The 1 added to the index keeps the low half from being 0: slot 0 in generation 0 gives
    // payload 1. What result held before is not released here.
    result->v64 = int64_t(uint64_t(slot.generation) << 32 | (uint64_t(index) + 1));
    result->flags = 0;
    result->kind = KIND_ITERATOR;
}

ForInIterator* JS_ForInLoop_Find(const RValue* value)
{
    LoopSlot* slot = SlotOf(value);
    return slot != nullptr ? slot->iterator : nullptr;
}

void JS_ForInLoop_Delete(const RValue* value)
{
    LoopSlot* slot = SlotOf(value);
    // A second deletion of the same loop ends here, so a slot can't enter the free list twice.
    if (slot == nullptr)
        return;
    delete slot->iterator;
    slot->iterator = nullptr;
    // Must change before the slot is reused, or the old value would name the new loop.
    ++slot->generation;
    s_freeSlots.push_back(uint32_t(slot - s_loops.data()));
    --s_liveLoops;
}

int JS_ForInLoop_Count() { return s_liveLoops; }

void JS_ForInLoop_MarkAll(uint32_t* bitmap, int bitCount)
{
    for (const LoopSlot& slot : s_loops)
        if (slot.iterator != nullptr)
            slot.iterator->Mark(bitmap, bitCount);
}

void JS_ForInLoop_DeleteAll()
{
    for (LoopSlot& slot : s_loops)
        delete slot.iterator;
    // The generations go with the table and start at 0 again, so iterator values from before this
    // call must not be used afterwards.
    s_loops.clear();
    s_freeSlots.clear();
    s_liveLoops = 0;
}

void JS_ForInIteratorGetNext(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ForInIterator* iterator = argc > 0 ? JS_ForInLoop_Find(&args[0]) : nullptr;
    if (iterator == nullptr) {
        RuntimeError("%s", kInbalance);
        return;
    }
    RValue key;
    RValue_SetUndefined(&key);
    // The return value isn't needed: at the end the key is left undefined, and that is what the
    // script receives.
    iterator->Next(&key);
    RValue_Free(&result);
    result = key;
}

void JS_ForInIteratorDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const uint32_t k = argc > 0 ? RValue_Kind(&args[0]) : KIND_UNSET;
    // Undefined is accepted quietly, as there is no iterator to delete; a missing argument counts
    // as unset and raises the error.
    if (k == KIND_UNDEFINED)
        return;
    if (k != KIND_ITERATOR) {
        RuntimeError("%s", kInbalance);
        return;
    }
    // A handle that is no longer live is ignored here, whereas JS_ForInIteratorGetNext raises an
    // error for it.
    JS_ForInLoop_Delete(&args[0]);
}

json_object* JS_ObjectToJson(const RValue* value, json_object* (*convert)(const RValue*))
{
    json_object* members = json_object_new_object();
    OBObjectBase* object = JS_ObjectIn(value);
    // A value that isn't an object gives an empty JSON object, not null.
    if (object == nullptr)
        return members;
    ForInIterator keys(object, 1, false, false);
    RValue key;
    while (keys.Next(&key)) {
        RValue member;
        JS_GetProperty(object, &member, RValue_GetStringText(&key));
        // One listing names each key once: json-c need not look for it first.
        json_object_object_add_ex(members, RValue_GetStringText(&key), convert(&member), JSON_C_OBJECT_ADD_KEY_IS_NEW);
        // json-c keeps its own copy of the name, so the key can go; the converted member now
        // belongs to members.
        RValue_Free(&key);
    }
    return members;
}
