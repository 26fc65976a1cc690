#pragma once
// One object definition: flags, sprite, mask, depth, parent, physics settings,
// the event code by kind and subtype with lookup through the parents, and the
// lists of its own live instances and of those of its descendants.
#include <cstdint>

#include "Files/Run/GameChunk.h"

class CEvent;
class CInstance;

constexpr int OBJECT_EVENT_KINDS = 15;
constexpr uint32_t OBJECT_FLAG_SOLID = 1;
constexpr uint32_t OBJECT_FLAG_VISIBLE = 2;
constexpr uint32_t OBJECT_FLAG_PERSISTENT = 4;
// Set by the collision-pair list's rebuild on both objects of every pair
// where one has a collision event with the other (never cleared: clear means
// no collision event either way with any object).
constexpr uint32_t OBJECT_FLAG_COLLISION_EVENTS = 8;
constexpr uint32_t OBJECT_FLAG_COLLISIONS = 16;

// One event of a kind.
struct ObjectEvent {
    int32_t subtype;
    CEvent* event;
};
// The events of one kind, in order of subtype: the list grows with the events
// it holds, not with the largest subtype.
struct ObjectEventList {
    int32_t count = 0;
    ObjectEvent* entries = nullptr;

    // The event of the subtype, or null.
    CEvent* Find(int32_t subtype) const;
    // Where the event of the subtype is held, or null when there is none.
    CEvent** FindSlot(int32_t subtype) const;
    // Holds the event at the subtype, in place of (and deleting) one held there.
    void Set(int32_t subtype, CEvent* event);
    // Deletes every event and frees the list.
    void Clear();
};

// Live instances, oldest to newest.
struct ObjectInstanceNode {
    ObjectInstanceNode* newer;
    ObjectInstanceNode* older;
    CInstance* instance;
};
struct ObjectInstanceList {
    ObjectInstanceNode* oldest = nullptr;
    ObjectInstanceNode* newest = nullptr;
    int32_t count = 0;

    void Add(CInstance* instance);
    // False when the instance is not in the list.
    bool Remove(CInstance* instance);
    void Clear();
};

struct PhysicsPoint {
    float x;
    float y;
};

// Event lookups through the parents, remembered per definition: a few
// recently asked (kind, subtype) pairs with what the walk found (the event or
// none, and where). Every change of events, parents or definitions calls
// Object_EventsChanged, which makes every definition forget its answers.
struct ResolvedEvent {
    int32_t key = -1; // kind * 65536 + subtype, -1 for an empty slot
    int32_t foundIn = -1;
    CEvent* event = nullptr;
};
constexpr int RESOLVED_EVENT_SLOTS = 32;

// Every definition's remembered event lookups stop holding.
void Object_EventsChanged();

class CObjectDef {
public:
    uint32_t flags = 0;
    int32_t spriteIndex = -1;
    int32_t depth = 0;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;
    char* name = nullptr;
    int32_t index = 0;
    uint8_t usesPhysics = 0;
    uint8_t sensor = 0;
    int32_t shape = 0;
    int32_t collisionGroup = 0;
    float density = 0;
    float restitution = 0;
    float linearDamping = 0;
    float angularDamping = 0;
    float friction = 0;
    uint8_t awake = 0;
    uint8_t kinematic = 0;
    int32_t pointCount = 0;
    PhysicsPoint* points = nullptr;
    CObjectDef* parent = nullptr;
    ObjectEventList events[OBJECT_EVENT_KINDS];
    ObjectInstanceList instances;
    ObjectInstanceList descendantInstances;

    explicit CObjectDef(int32_t index);
    ~CObjectDef();
    CObjectDef(const CObjectDef&) = delete;
    CObjectDef& operator=(const CObjectDef&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* p);

    void Reset();
    // Fills the definition from the OBJT record at container offset at.
    void LoadFromChunk(const GameChunk& chunk, uint32_t at);
    // A copy of the text (empty or null leaves no name).
    void SetName(const char* text);
    // Takes over a memory-manager text.
    void SetNameOwned(char* text);
    bool Compile();

    // The definition named by parentIndex, or null.
    CObjectDef* ParentDef() const;
    // This definition's own event with code, or null.
    CEvent* GetEvent(int kind, int subtype) const;
    // The event through the parents, with the collision fallback through the
    // other object's parents; foundIn (when given) receives the index of the
    // definition that has it.
    CEvent* GetEventRecursive(int kind, int subtype, int32_t* foundIn = nullptr) const;
    bool HasEvent(int kind, int subtype) const;
    bool HasAncestor(int32_t objectIndex) const;

    void AddInstance(CInstance* instance);
    void RemoveInstance(CInstance* instance);

private:
    // The entry with code at (kind, subtype), no argument check.
    CEvent* OwnEvent(int kind, int subtype) const;
    // The own event of this definition or of its nearest ancestor with one.
    CEvent* FindThroughParents(int kind, int subtype, int32_t* foundIn) const;
    void ClearEvents();
    // FindThroughParents answered from the remembered lookups where it can.
    CEvent* ResolveThroughParents(int kind, int subtype, int32_t* foundIn) const;

    mutable uint64_t m_resolvedGeneration = 0;
    mutable ResolvedEvent m_resolved[RESOLVED_EVENT_SLOTS];
};
