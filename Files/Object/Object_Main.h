#pragma once
// The object table: definitions by object index, read from the OBJT chunk,
// parents linked, event code prepared at start-up, objects added and deleted
// at run time; and the iterator over the instances an object argument selects.
#include <cstdint>

#include "Files/Run/GameChunk.h"

class CObjectDef;
class CInstance;

// Empties the object table (512 buckets), count 0.
void Object_InitTable();
// One definition per non-zero offset of the chunk's list, then the parents.
// Throws GameDataError for a record that does not fit the container, more
// than 15 event kinds, or a parent chain that loops.
void Object_Load(const GameChunk& chunk);
void Object_LinkParents();
// Prepares every definition's event code; false when one fails.
bool Object_Prepare();
// object_add: a definition named "__newobject" + the count; its index.
int Object_Add();
void Object_Delete(int32_t index);
bool Object_Exists(int32_t index);
CObjectDef* Object_Get(int32_t index);
// The name, or "<undefined>".
const char* Object_GetName(int32_t index);
// The first definition in table order with exactly that name; -1 when none.
int Object_Find(const char* name);
// Number of object indices (the OBJT entries plus objects added since).
int Object_Count();
void Object_ClearAllInstanceLists();
// Frees the definitions and the fixed-place tables (after the instances).
void Object_FreeAll();

// Fixed variables: the compiled game's own variables, numbered 0 to count - 1
// (0 for a game without compiled code). Each object numbers the ones its
// instances use in order of first use, so that an instance keeps one address
// per variable it uses (CInstance::FixedCell). A table lives until
// Object_FreeAll, also past Object_Delete, and a place once given never changes.
constexpr uint16_t OBJECT_NO_FIXED_PLACE = 0xFFFF;
void Object_SetFixedVariableCount(uint32_t count);
uint32_t Object_FixedVariableCount();
// The object's place of fixed variable k, given now when it has none (the
// table made on first use); OBJECT_NO_FIXED_PLACE for k outside the count, a
// negative object index, or an object whose places are all given. *places
// receives the object's table (null with OBJECT_NO_FIXED_PLACE).
uint32_t Object_FixedPlace(int32_t objectIndex, uint32_t k, const uint16_t** places);

// The instances a target selects: -1 self, -2 other, -3 the room's active
// list, an id above 99999 that instance, any other value the instances of
// that object and its descendants (then those waiting on the pending object
// change and activation lists, and with includeDeactivated the room's
// deactivated instances of the object or its descendants).
class CInstanceIterator {
public:
    void Init(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated);
    CInstance* Current() const { return m_current; }
    CInstance* Next();

private:
    void Settle();

    int32_t m_target = 0;
    int m_phase = 0;
    bool m_includeDeactivated = false;
    CInstance* m_current = nullptr;
    const void* m_node = nullptr; // descendant list node (phase 0)
    size_t m_position = 0;       // pending list position (phases 1, 2)
    CInstance* m_deactivated = nullptr; // room's deactivated list (phase 3)
    bool m_single = false;
};
