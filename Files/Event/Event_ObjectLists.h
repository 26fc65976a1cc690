#pragma once
// For each event kind and subtype, the objects (ascending index) whose
// definition has code for that event, its own or inherited; and the list of
// object pairs that have collision events. Rebuilt whole at game start and
// when an object's parent or events change.
#include <cstdint>

class CObjectDef;

constexpr int EVENT_SUBTYPE_COUNT = 256;

struct EventObjectList {
    int32_t* objects = nullptr;
    int32_t capacity = 0;
};

struct CollisionPair {
    int32_t owner;
    int32_t other;
    CObjectDef* ownerDef;
    CObjectDef* otherDef;
    uint8_t made;
};

void Object_RebuildEventLists();
void Object_BuildEventTypeLists(int kind, int highestSubtype);
void Object_BuildCollisionPairs();
// The list of (kind, subtype): its count and object indices.
int32_t ObjectLists_Count(int kind, int subtype);
const int32_t* ObjectLists_Objects(int kind, int subtype);
int32_t CollisionPairs_Count();
const CollisionPair* CollisionPairs_Get();
// Frees every list at shutdown.
void ObjectLists_Free();
