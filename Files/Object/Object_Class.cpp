/*
 * Holds what the game knows about each kind of object: its settings, its events sorted by subtype,
 * and lists of its live instances. A definition is filled from game data, its events are compiled,
 * and event lookups then climb the parent chain until one with code turns up. Results of that
 * climb are remembered per definition and dropped when a shared generation counter shows that
 * events or parents have changed. Lookups climb by parentIndex, while the instance lists are kept
 * up through the parent pointer, so the two have to agree.
 */
#include "Files/Object/Object_Class.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Current.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kMaxEventSubtype = 65536;
constexpr const char* kSource = "Files/Object/Object_Class";

void ReportInvalidEvent() { RuntimeError_Report("Invalid event argument", true); }

// Counts changes of events, parents and definitions; a definition's
// remembered lookups hold while their generation is the current one.
uint64_t s_eventsGeneration = 1;

} // namespace

// --- Instance lists --------------------------------------------------------------------

void ObjectInstanceList::Add(CInstance* instance)
{
    // New nodes go to the newest end, so a walk from oldest follows the order of adding.
    // Duplicates are not looked for: an instance added twice has two nodes.
    auto* node = static_cast<ObjectInstanceNode*>(MemoryManager::Alloc(sizeof(ObjectInstanceNode), "Platform/SLinkedList", __LINE__, false));
    node->instance = instance;
    node->newer = nullptr;
    node->older = newest;
    if (newest != nullptr)
        newest->newer = node;
    else
        oldest = node;
    newest = node;
    ++count;
}

bool ObjectInstanceList::Remove(CInstance* instance)
{
    // Takes out the first match from the oldest end and returns at once, as the loop must not step
    // on from a freed node.
    for (ObjectInstanceNode* node = oldest; node != nullptr; node = node->newer) {
        if (node->instance != instance)
            continue;
        if (node->older != nullptr)
            node->older->newer = node->newer;
        else
            oldest = node->newer;
        if (node->newer != nullptr)
            node->newer->older = node->older;
        else
            newest = node->older;
        MemoryManager::Free(node);
        --count;
        return true;
    }
    return false;
}

// Frees the nodes only; the instances themselves are not touched.
void ObjectInstanceList::Clear()
{
    while (oldest != nullptr) {
        ObjectInstanceNode* next = oldest->newer;
        MemoryManager::Free(oldest);
        oldest = next;
    }
    newest = nullptr;
    count = 0;
}

// Must follow each change of events or parents. It costs one increment, since each definition
// empties its remembered lookups at its next one.
void Object_EventsChanged() { ++s_eventsGeneration; }

// --- Event lists ---------------------------------------------------------------------------

CEvent** ObjectEventList::FindSlot(int32_t subtype) const
{
    // A binary search, which relies on entries being sorted by subtype. The result points into the
    // array, so Set can swap the event in place, and it is stale once the array is resized.
    ObjectEvent* end = entries + count;
    ObjectEvent* at = std::lower_bound(entries, end, subtype, [](const ObjectEvent& e, int32_t s) { return e.subtype < s; });
    return at != end && at->subtype == subtype ? &at->event : nullptr;
}

CEvent* ObjectEventList::Find(int32_t subtype) const
{
    CEvent** slot = FindSlot(subtype);
    return slot != nullptr ? *slot : nullptr;
}

void ObjectEventList::Set(int32_t subtype, CEvent* event)
{
    Object_EventsChanged();
    if (CEvent** slot = FindSlot(subtype)) {
        // The list owns its events, so the replaced one is deleted.
        delete *slot;
        *slot = event;
        return;
    }
    MemoryManager::SetLength(&entries, sizeof(ObjectEvent) * size_t(count + 1), kSource, __LINE__);
    // Searched after SetLength, since the block may have moved. With subtypes 1, 4, 9 and a new 5,
    // this points at 9 and one entry is shifted up.
    ObjectEvent* at = std::lower_bound(entries, entries + count, subtype,
                                       [](const ObjectEvent& e, int32_t s) { return e.subtype < s; });
    std::memmove(at + 1, at, sizeof(ObjectEvent) * size_t(entries + count - at));
    *at = ObjectEvent{subtype, event};
    ++count;
}

void ObjectEventList::Clear()
{
    Object_EventsChanged();
    for (int i = 0; i < count; ++i)
        delete entries[i].event;
    MemoryManager::Free(entries);
    entries = nullptr;
    count = 0;
}

// --- Definition --------------------------------------------------------------------------

void* CObjectDef::operator new(size_t size) { return MemoryManager::Alloc(size, kSource, __LINE__, true); }
void CObjectDef::operator delete(void* p) { MemoryManager::Free(p); }

CObjectDef::CObjectDef(int32_t objectIndex)
{
    Reset();
    index = objectIndex;
    parent = nullptr;
}

// Reset leaves the physics points alone. They come from std::malloc, unlike the name and the
// lists, and so go back through std::free.
CObjectDef::~CObjectDef()
{
    Reset();
    std::free(points);
}

void CObjectDef::ClearEvents()
{
    for (ObjectEventList& list : events)
        list.Clear();
}

// Keeps index and the physics fields. The instance lists are emptied without telling the
// instances, and parent becomes null, so it has to be linked again before AddInstance can reach
// the ancestors.
void CObjectDef::Reset()
{
    spriteIndex = -1;
    parentIndex = -1;
    maskIndex = -1;
    depth = 0;
    flags = OBJECT_FLAG_VISIBLE | OBJECT_FLAG_COLLISIONS;
    parent = nullptr;
    Object_EventsChanged();
    MemoryManager::Free(name);
    name = nullptr;
    ClearEvents();
    instances.Clear();
    descendantInstances.Clear();
}

void CObjectDef::SetName(const char* text)
{
    SetNameOwned(text != nullptr && text[0] != '\0' ? String_Duplicate(text) : nullptr);
}

// Takes over the text, which must be a memory-manager block because it is freed as one.
void CObjectDef::SetNameOwned(char* text)
{
    MemoryManager::Free(name);
    name = text;
}

// Reads the record at offset at: fixed fields, a physics block from format version 6 on, then the
// event lists. It sets parentIndex but leaves the parent pointer null.
void CObjectDef::LoadFromChunk(const GameChunk& chunk, uint32_t at)
{
    Reset();
    uint32_t sprite = chunk.U32(uint64_t(at) + 4, "object sprite");
    // The top bit is dropped only when the three bits below it are clear: 0x80000005 becomes
    // sprite 5, while 0xFFFFFFFF stays whole and reads as -1.
    if ((sprite & 0x70000000u) == 0)
        sprite &= 0x7FFFFFFFu;
    spriteIndex = int32_t(sprite);
    flags &= ~(OBJECT_FLAG_SOLID | OBJECT_FLAG_VISIBLE | OBJECT_FLAG_PERSISTENT);
    if (chunk.U32(uint64_t(at) + 8, "object visible") != 0)
        flags |= OBJECT_FLAG_VISIBLE;
    if (chunk.U32(uint64_t(at) + 12, "object solid") != 0)
        flags |= OBJECT_FLAG_SOLID;
    depth = chunk.S32(uint64_t(at) + 16, "object depth");
    if (chunk.U32(uint64_t(at) + 20, "object persistent") != 0)
        flags |= OBJECT_FLAG_PERSISTENT;
    parentIndex = chunk.S32(uint64_t(at) + 24, "object parent");
    maskIndex = chunk.S32(uint64_t(at) + 28, "object mask");

    // Cleared before any further reading, so that a refusal part way leaves no freed pointer for
    // the destructor.
    std::free(points);
    points = nullptr;
    pointCount = 0;
    usesPhysics = 0;
    // The event section follows whatever comes before it: at + 32 without physics, or at + 80 + 3
    // * 8 = at + 104 in version 9 with three points.
    uint64_t eventsAt = uint64_t(at) + 32;
    const int version = g_GameHeader.formatVersion;
    if (version > 5) {
        usesPhysics = chunk.U32(uint64_t(at) + 32, "object physics") != 0;
        sensor = chunk.U32(uint64_t(at) + 36, "object sensor") != 0;
        shape = chunk.S32(uint64_t(at) + 40, "object shape");
        density = chunk.F32(uint64_t(at) + 44, "object density");
        restitution = chunk.F32(uint64_t(at) + 48, "object restitution");
        collisionGroup = chunk.S32(uint64_t(at) + 52, "object collision group");
        linearDamping = chunk.F32(uint64_t(at) + 56, "object linear damping");
        angularDamping = chunk.F32(uint64_t(at) + 60, "object angular damping");
        const uint32_t count = chunk.U32(uint64_t(at) + 64, "object point count");
        uint64_t pointsAt = uint64_t(at) + 68;
        if (version >= 9) {
            friction = chunk.F32(uint64_t(at) + 68, "object friction");
            awake = chunk.U32(uint64_t(at) + 72, "object awake") != 0;
            kinematic = chunk.U32(uint64_t(at) + 76, "object kinematic") != 0;
            pointsAt = uint64_t(at) + 80;
        } else {
            friction = 0.2f;
            awake = 1;
            kinematic = 0;
        }
        // Checks the range before anything is allocated for the count. The 64-bit product matters:
        // 0x20000000 points of 8 bytes would wrap to 0 in 32 bits.
        const uint8_t* bytes = chunk.Bytes(pointsAt, uint64_t(count) * 8, "object physics points");
        GameData_Charge(chunk, count, sizeof(PhysicsPoint), "physics points");
        if (count > 0) {
            points = static_cast<PhysicsPoint*>(std::malloc(sizeof(PhysicsPoint) * count));
            std::memcpy(points, bytes, sizeof(PhysicsPoint) * count);
        }
        pointCount = int32_t(count);
        eventsAt = pointsAt + uint64_t(count) * 8;
    }

    const uint32_t kinds = chunk.U32(eventsAt, "object event kinds");
    if (kinds > uint32_t(OBJECT_EVENT_KINDS))
        GameData_Fail(chunk.Name(), "object at offset %u has %u event kinds", at, kinds);
    chunk.Bytes(eventsAt + 4, uint64_t(kinds) * 4, "object event lists");
    // The events of one list as they are read; a refusal part way frees them.
    struct LoadedEvents {
        std::vector<ObjectEvent> items;
        ~LoadedEvents()
        {
            for (const ObjectEvent& e : items)
                delete e.event;
        }
    } loaded;
    for (uint32_t k = 0; k < kinds; ++k) {
        const uint32_t listAt = chunk.U32(eventsAt + 4 + uint64_t(k) * 4, "event list");
        const uint32_t count = chunk.U32(listAt, "event list");
        chunk.Bytes(uint64_t(listAt) + 4, uint64_t(count) * 4, "event list");
        GameData_Charge(chunk, count, sizeof(ObjectEvent) + sizeof(CEvent), "events");
        for (uint32_t e = 0; e < count; ++e) {
            const uint32_t eventAt = chunk.U32(uint64_t(listAt) + 4 + uint64_t(e) * 4, "event record");
            const int32_t subtype = chunk.S32(eventAt, "event subtype");
            if (subtype < 0)
                GameData_Fail(chunk.Name(), "event at offset %u has a negative subtype", eventAt);
            // Subtypes are key codes, event numbers or object indices; a larger one is damage.
            if (subtype >= kMaxEventSubtype)
                GameData_Fail(chunk.Name(), "event at offset %u has subtype %d beyond %d", eventAt, subtype,
                              kMaxEventSubtype - 1);
            auto* event = new CEvent();
            // Handed to loaded before it is read, so that a refusal inside LoadFromChunk still
            // frees it.
            loaded.items.push_back(ObjectEvent{subtype, event});
            event->LoadFromChunk(chunk, eventAt + 4);
        }
        // In order of subtype; of two records for one subtype the later one holds.
        std::vector<ObjectEvent>& items = loaded.items;
        // The sort must be stable, so that of equal subtypes the later record stays last. Records
        // 3, 7, 3 become 3, 3, 7; the first 3 is deleted and the list ends with two entries.
        std::stable_sort(items.begin(), items.end(),
                         [](const ObjectEvent& a, const ObjectEvent& b) { return a.subtype < b.subtype; });
        ObjectEventList& list = events[k];
        list.entries = static_cast<ObjectEvent*>(MemoryManager::Alloc(sizeof(ObjectEvent) * items.size(), kSource, __LINE__, false));
        for (size_t i = 0; i < items.size(); ++i) {
            if (i + 1 < items.size() && items[i + 1].subtype == items[i].subtype)
                delete items[i].event;
            else
                list.entries[list.count++] = items[i];
        }
        // The list owns the events now; left in items, they would be deleted a second time.
        items.clear();
    }
    // The lists were filled directly and not through Set, so lookups remembered since Reset must
    // be dropped here.
    Object_EventsChanged();
}

bool CObjectDef::Compile()
{
    for (int kind = 0; kind < OBJECT_EVENT_KINDS; ++kind) {
        const ObjectEventList& list = events[kind];
        for (int i = 0; i < list.count; ++i) {
            CEvent* event = list.entries[i].event;
            if (event == nullptr)
                continue;
            // Set before each compile, so that the globals name the event being compiled.
            g_CurrentEventType = kind;
            g_CurrentEventNumber = list.entries[i].subtype;
            if (!event->Compile())
                return false;
        }
    }
    return true;
}

// An event without code counts as missing, which lets a parent's event take its place. Callers
// check the range of kind.
CEvent* CObjectDef::OwnEvent(int kind, int subtype) const
{
    CEvent* event = events[kind].Find(subtype);
    return event != nullptr && event->HasCode() ? event : nullptr;
}

CEvent* CObjectDef::GetEvent(int kind, int subtype) const
{
    if (kind < 0 || kind >= OBJECT_EVENT_KINDS || subtype < 0) {
        ReportInvalidEvent();
        return nullptr;
    }
    return OwnEvent(kind, subtype);
}

CObjectDef* CObjectDef::ParentDef() const { return parentIndex < 0 ? nullptr : Object_Get(parentIndex); }

// The nearest definition wins, starting with this one. foundIn is written only on success, and the
// climb ends only where there is no parent, so parents must not form a ring.
CEvent* CObjectDef::FindThroughParents(int kind, int subtype, int32_t* foundIn) const
{
    for (const CObjectDef* def = this; def != nullptr; def = def->ParentDef()) {
        if (CEvent* event = def->OwnEvent(kind, subtype)) {
            if (foundIn != nullptr)
                *foundIn = def->index;
            return event;
        }
    }
    return nullptr;
}

CEvent* CObjectDef::ResolveThroughParents(int kind, int subtype, int32_t* foundIn) const
{
    // Larger subtypes bypass the table because their keys would overlap: kind 0 with subtype 65536
    // gives the same key as kind 1 with subtype 0.
    if (subtype >= kMaxEventSubtype)
        return FindThroughParents(kind, subtype, foundIn);
    if (m_resolvedGeneration != s_eventsGeneration) {
        for (ResolvedEvent& slot : m_resolved)
            slot.key = -1;
        m_resolvedGeneration = s_eventsGeneration;
    }
    const int32_t key = kind * kMaxEventSubtype + subtype;
    // Each key has one possible slot and displaces what was there; key 65536, for example, hashes
    // to slot 15.
    ResolvedEvent& slot = m_resolved[(uint32_t(key) * 0x9E3779B1u) >> (32 - 5)];
    static_assert(RESOLVED_EVENT_SLOTS == 1 << 5, "the slot is the key's top five hashed bits");
    if (slot.key != key) {
        // A miss is remembered too, as a null event under its key, so repeated queries for an
        // absent event do not climb again.
        slot.foundIn = -1;
        slot.event = FindThroughParents(kind, subtype, &slot.foundIn);
        slot.key = key;
    }
    if (slot.event != nullptr && foundIn != nullptr)
        *foundIn = slot.foundIn;
    return slot.event;
}

CEvent* CObjectDef::GetEventRecursive(int kind, int subtype, int32_t* foundIn) const
{
    if (kind < 0 || kind >= OBJECT_EVENT_KINDS || subtype < 0) {
        ReportInvalidEvent();
        return nullptr;
    }
    if (CEvent* event = ResolveThroughParents(kind, subtype, foundIn))
        return event;
    if (kind != ev_collision)
        return nullptr;
    // If C has parent B, a collision with C is first sought under C through this object's whole
    // chain, and only then under B.
    const CObjectDef* other = Object_Get(subtype);
    for (const CObjectDef* ancestor = other != nullptr ? other->ParentDef() : nullptr; ancestor != nullptr;
         ancestor = ancestor->ParentDef())
        if (CEvent* event = ResolveThroughParents(ev_collision, ancestor->index, foundIn))
            return event;
    return nullptr;
}

bool CObjectDef::HasEvent(int kind, int subtype) const
{
    // Unlike GetEventRecursive, reports nothing for bad arguments and does not try the ancestors
    // of the other object in a collision.
    return kind >= 0 && kind < OBJECT_EVENT_KINDS && subtype >= 0 && ResolveThroughParents(kind, subtype, nullptr) != nullptr;
}

bool CObjectDef::HasAncestor(int32_t objectIndex) const
{
    // An object is not its own ancestor. The index is compared before the parent is fetched, so a
    // parent without a definition still counts.
    for (const CObjectDef* def = this; def != nullptr && def->parentIndex >= 0; def = Object_Get(def->parentIndex))
        if (def->parentIndex == objectIndex)
            return true;
    return false;
}

// For C with parent B and grandparent A, the instance enters C's own list and the descendant lists
// of C, B and A.
void CObjectDef::AddInstance(CInstance* instance)
{
    instances.Add(instance);
    for (CObjectDef* def = this; def != nullptr; def = def->parent)
        def->descendantInstances.Add(instance);
}

// Has to run while the parent chain is the same as at AddInstance; otherwise a former ancestor
// would keep the instance in its list.
void CObjectDef::RemoveInstance(CInstance* instance)
{
    instances.Remove(instance);
    for (CObjectDef* def = this; def != nullptr; def = def->parent)
        def->descendantInstances.Remove(instance);
}
