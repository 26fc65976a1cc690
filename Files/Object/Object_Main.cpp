/*
 * Keeps object definitions in a hash table by index, answers lookups by index or name, and walks
 * the instances that a target selects. Loading fills the table first and links parents second;
 * preparing compiles the event code and links again. Linking, adding and deleting each drop the
 * remembered event lookups. A separate store, indexed by object, hands out compact places for
 * fixed variables and does not depend on a definition existing. The iterator keeps its position
 * between calls and moves through phases, from the descendant list to the pending lists and then
 * the deactivated list.
 */
#include "Files/Object/Object_Main.h"

#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Event/Event_Current.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/GameData.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

namespace {

CHash<CObjectDef>* s_table = nullptr;
// The next index to hand out, not the number of definitions: gaps in the loaded list count, and
// Object_Delete does not lower it.
int s_count = 0;

// One object's fixed places: count entries, OBJECT_NO_FIXED_PLACE until given.
struct FixedPlaceTable {
    uint16_t* places = nullptr;
    // Places handed out so far, which is also the next place to give.
    uint32_t given = 0;
};
uint32_t s_fixedCount = 0;
std::vector<FixedPlaceTable> s_fixedTables;

void FreeFixedTables()
{
    // The struct has no destructor, so the arrays must be freed before the vector is cleared.
    for (FixedPlaceTable& table : s_fixedTables)
        MemoryManager::Free(table.places);
    s_fixedTables.clear();
    s_fixedTables.shrink_to_fit();
}

CHash<CObjectDef>& Table()
{
    // Made on first use, so loading or adding works without Object_InitTable.
    if (s_table == nullptr)
        s_table = new CHash<CObjectDef>(512);
    return *s_table;
}

} // namespace

void Object_InitTable()
{
    Object_FreeAll();
    Table();
}

void Object_Load(const GameChunk& chunk)
{
    GameDataList list = chunk.ChunkList("object list");
    s_count = int(list.count);
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t at = GameChunk::Entry(list, i);
        // A zero offset leaves a gap: with 5 entries and entry 2 zero, index 2 has no definition,
        // the count is still 5, and the next added object gets 5.
        if (at == 0)
            continue;
        GameData_Charge(chunk, 1, sizeof(CObjectDef), "objects");
        auto* def = new CObjectDef(int32_t(i));
        Table().Insert(int32_t(i), def);
        def->LoadFromChunk(chunk, at);
        // The first word of the record is the offset of the name.
        def->SetName(chunk.NamedString(chunk.U32(at, "object record"), "object name"));
    }
    // References to missing parents and parent loops were refused by the
    // container's checks (GameCheck.h) before this chunk is read.
    Object_LinkParents();
}

void Object_LinkParents()
{
    // Remembered answers came from walking the old parent links.
    Object_EventsChanged();
    CHashIterator<CObjectDef> it;
    for (CObjectDef* def = it.Begin(&Table()); def != nullptr; def = it.Next()) {
        // Object indices end at 99999; the iterator takes larger numbers as instance ids.
        if (def->parentIndex < 0 || def->parentIndex > 99999)
            continue;
        if (CObjectDef* parent = Object_Get(def->parentIndex))
            def->parent = parent;
    }
}

bool Object_Prepare()
{
    dbg_csol->Output("Preparing %d objects:\n", s_count);
    CHashIterator<CObjectDef> it;
    for (CObjectDef* def = it.Begin(&Table()); def != nullptr; def = it.Next()) {
        dbg_csol->Output("\tObjects %d: %s\n", def->index, def->name != nullptr ? def->name : "");
        g_CurrentEventObject = def->index;
        // The first failure ends the pass: later definitions stay unprepared and the parents are
        // not linked again.
        if (!def->Compile())
            return false;
    }
    Object_LinkParents();
    return true;
}

int Object_Add()
{
    const int index = s_count;
    auto* def = new CObjectDef(index);
    // With a count of 12 the name is "__newobject12" and the index 12.
    def->SetName(("__newobject" + std::to_string(index)).c_str());
    Table().Insert(index, def);
    ++s_count;
    Object_EventsChanged();
    return index;
}

void Object_Delete(int32_t index)
{
    CObjectDef* deleted = Object_Get(index);
    if (deleted == nullptr)
        return;
    // Live instances of the object (and of its descendants, listed with it)
    // leave its lists and those of its ancestors; its own instances, and those
    // changing to it, keep their object index but no definition.
    while (deleted->descendantInstances.oldest != nullptr) {
        // Always takes the oldest entry afresh, because removal changes the list. The loop ends
        // only because RemoveInstance takes the instance off this same list.
        CInstance* instance = deleted->descendantInstances.oldest->instance;
        deleted->RemoveInstance(instance);
        if (instance->objectDef == deleted)
            instance->objectDef = nullptr;
        if (instance->pendingOldObject == deleted)
            instance->pendingOldObject = nullptr;
    }
    // Instances waiting for an object change may be missing from the descendant list, so the loop
    // above would not reach them.
    for (CInstance* instance : g_PendingObjectChanges)
        if (instance->objectDef == deleted)
            instance->objectDef = nullptr;
    // Children keep their parent index, but no link to the freed definition.
    CHashIterator<CObjectDef> it;
    // Must come before the table deletes the definition, or a child's parent walk would follow a
    // dangling pointer.
    for (CObjectDef* def = it.Begin(&Table()); def != nullptr; def = it.Next())
        if (def->parent == deleted)
            def->parent = nullptr;
    Table().Delete(index, 1);
    Object_EventsChanged();
}

bool Object_Exists(int32_t index) { return Object_Get(index) != nullptr; }

CObjectDef* Object_Get(int32_t index) { return s_table != nullptr ? s_table->Find(index) : nullptr; }

const char* Object_GetName(int32_t index)
{
    const CObjectDef* def = Object_Get(index);
    return def != nullptr && def->name != nullptr ? def->name : "<undefined>";
}

int Object_Find(const char* name)
{
    if (name == nullptr || s_table == nullptr)
        return -1;
    // A linear walk over the table, comparing the whole name with case.
    CHashIterator<CObjectDef> it;
    for (CObjectDef* def = it.Begin(s_table); def != nullptr; def = it.Next())
        if (def->name != nullptr && std::string_view(def->name) == name)
            return def->index;
    return -1;
}

int Object_Count() { return s_count; }

void Object_ClearAllInstanceLists()
{
    if (s_table == nullptr)
        return;
    CHashIterator<CObjectDef> it;
    for (CObjectDef* def = it.Begin(s_table); def != nullptr; def = it.Next()) {
        def->instances.Clear();
        def->descendantInstances.Clear();
    }
}

void Object_FreeAll()
{
    FreeFixedTables();
    if (s_table != nullptr) {
        s_table->Clear(1);
        delete s_table;
        s_table = nullptr;
    }
    s_count = 0;
}

// --- Fixed places ---------------------------------------------------------------------------

void Object_SetFixedVariableCount(uint32_t count)
{
    // The arrays are sized by the old count, so a new count discards them along with every place
    // given; the same count keeps them.
    if (count != s_fixedCount)
        FreeFixedTables();
    s_fixedCount = count;
}

uint32_t Object_FixedVariableCount() { return s_fixedCount; }

// Places follow the order of first request: if an object asks for k = 7, then 2, then 7 again, it
// gets 0, 1 and 0.
uint32_t Object_FixedPlace(int32_t objectIndex, uint32_t k, const uint16_t** places)
{
    *places = nullptr;
    if (objectIndex < 0 || k >= s_fixedCount)
        return OBJECT_NO_FIXED_PLACE;
    // Growing moves only the small structs, so array pointers returned earlier stay valid.
    if (size_t(objectIndex) >= s_fixedTables.size())
        s_fixedTables.resize(size_t(objectIndex) + 1);
    FixedPlaceTable& table = s_fixedTables[size_t(objectIndex)];
    if (table.places == nullptr) {
        table.places = static_cast<uint16_t*>(
            MemoryManager::Alloc(sizeof(uint16_t) * s_fixedCount, "Files/Object/Object_Main", __LINE__, false));
        for (uint32_t i = 0; i < s_fixedCount; ++i)
            table.places[i] = OBJECT_NO_FIXED_PLACE;
    }
    if (table.places[k] == OBJECT_NO_FIXED_PLACE) {
        // 0xFFFF marks an empty entry, so the last usable place is 65534. Variables that already
        // have a place are still answered when the table is full.
        if (table.given >= OBJECT_NO_FIXED_PLACE)
            return OBJECT_NO_FIXED_PLACE;
        table.places[k] = uint16_t(table.given++);
    }
    *places = table.places;
    return table.places[k];
}

// --- Instance iterator ------------------------------------------------------------------

namespace {
enum : int { kPhaseDescendants = 0, kPhasePendingChanges = 1, kPhaseActivations = 2, kPhaseDeactivated = 3, kPhaseEnd = 4 };
}

void CInstanceIterator::Init(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated)
{
    m_target = target;
    m_includeDeactivated = includeDeactivated;
    m_single = false;
    m_current = nullptr;
    m_node = nullptr;
    m_position = 0;
    m_deactivated = nullptr;
    // These targets select at most one instance, which may be null; Next then ends the walk.
    if (target == -1 || target == -2 || target > 99999) {
        m_single = true;
        m_current = target == -1 ? self : (target == -2 ? other : Instance_FindById(target));
        return;
    }
    if (target == -3) {
        m_single = false;
        m_phase = kPhaseEnd;
        RoomInstances* room = Instance_RoomLists();
        m_current = room != nullptr ? room->active.head : nullptr;
        return;
    }
    m_phase = kPhaseDescendants;
    const CObjectDef* def = Object_Get(target);
    const ObjectInstanceNode* first = def != nullptr ? def->descendantInstances.oldest : nullptr;
    if (first != nullptr && first->instance != nullptr) {
        m_node = first;
        m_current = first->instance;
        return;
    }
    m_phase = kPhasePendingChanges;
    Settle();
}

// Reads the link of the current node or instance at the time of the call, so that one must still
// be valid. Once the result is null it stays null until Init.
CInstance* CInstanceIterator::Next()
{
    if (m_current == nullptr)
        return nullptr;
    if (m_single) {
        m_current = nullptr;
        return nullptr;
    }
    if (m_target == -3) {
        m_current = m_current->next;
        return m_current;
    }
    switch (m_phase) {
    case kPhaseDescendants: {
        const auto* node = static_cast<const ObjectInstanceNode*>(m_node)->newer;
        if (node != nullptr) {
            m_node = node;
            m_current = node->instance;
            return m_current;
        }
        m_phase = kPhasePendingChanges;
        m_position = 0;
        break;
    }
    // Settle tests m_deactivated itself first, so without this step it would return the current
    // instance again. The pending lists need no such step, as their position is already past the
    // current one.
    case kPhaseDeactivated: m_deactivated = m_current->next; break;
    default: break;
    }
    Settle();
    return m_current;
}

// From the current phase and position on, the next instance that qualifies.
void CInstanceIterator::Settle()
{
    m_current = nullptr;
    while (m_phase == kPhasePendingChanges || m_phase == kPhaseActivations) {
        const std::vector<CInstance*>& list =
            m_phase == kPhasePendingChanges ? g_PendingObjectChanges : g_PendingActivationChanges;
        while (m_position < list.size()) {
            CInstance* candidate = list[m_position++];
            // Only the exact object matches here; descendants are matched in the deactivated phase
            // below.
            if (candidate->objectIndex == m_target) {
                m_current = candidate;
                return;
            }
        }
        // The next pending list starts from its beginning.
        m_position = 0;
        if (m_phase == kPhaseActivations) {
            RoomInstances* room = Instance_RoomLists();
            m_phase = m_includeDeactivated && room != nullptr ? kPhaseDeactivated : kPhaseEnd;
            m_deactivated = m_phase == kPhaseDeactivated ? room->deactivated.head : nullptr;
        } else {
            m_phase = kPhaseActivations;
        }
    }
    if (m_phase != kPhaseDeactivated)
        return;
    for (CInstance* candidate = m_deactivated; candidate != nullptr; candidate = candidate->next) {
        // The definition can be null after Object_Delete, and then only the instance's own index
        // can match.
        if (candidate->objectIndex == m_target ||
            (candidate->objectDef != nullptr && candidate->objectDef->HasAncestor(m_target))) {
            m_deactivated = candidate;
            m_current = candidate;
            return;
        }
    }
    m_phase = kPhaseEnd;
}
