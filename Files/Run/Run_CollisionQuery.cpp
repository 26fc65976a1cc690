/*
 * Answers point, shape, place, count and distance queries over the instances of the current room.
 * Scan walks an instance list and stops at the first live instance its test accepts; rectangle,
 * line and place queries go through the collision tree instead when it is chosen and exists. A
 * tree search carries its arguments and its result in one TreeQuery, which the per-entry callbacks
 * read and fill, and stale boxes have to be recomputed before it starts. Rectangle and line
 * queries apply the same shape test on both routes, so the route affects which hit comes first.
 * Place queries move self for the length of the call and put it back on return.
 */
#include "Files/Run/Run_CollisionQuery.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Motion/Motion_Instance.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Run/Run_Collision.h"

namespace {

constexpr int32_t kFirstInstanceId = 100000;
// Both plans are positive, because callers of Collision_ChooseSearch take a negative plan to mean
// that nothing can match.
constexpr int kSearchTree = 1;
constexpr int kSearchScan = 2;

bool Live(const CInstance* instance) { return !instance->markedForDeletion && !instance->deactivated; }

// The first live instance of the filter's scan that passes the test.
template <class Test>
CInstance* Scan(int32_t filter, Test&& test)
{
    // An id names at most one instance, so it is looked up directly and still has to be live and
    // pass the test.
    if (filter >= kFirstInstanceId) {
        CInstance* instance = Instance_FindById(filter);
        return instance != nullptr && Live(instance) && test(instance) ? instance : nullptr;
    }
    if (filter == QUERY_ALL) {
        RoomInstances* room = Instance_RoomLists();
        for (CInstance* instance = room != nullptr ? room->active.head : nullptr; instance != nullptr; instance = instance->next)
            if (Live(instance) && test(instance))
                return instance;
        return nullptr;
    }
    // Negative filters other than QUERY_ALL name no object and end here with null, as does an
    // object that does not exist.
    CObjectDef* object = filter >= 0 ? Object_Get(filter) : nullptr;
    if (object == nullptr)
        return nullptr;
    // The list also holds instances of descendant objects, so a parent object matches its
    // children. The walk goes from oldest to newest, which decides the hit when several instances
    // pass.
    for (ObjectInstanceNode* node = object->descendantInstances.oldest; node != nullptr; node = node->newer)
        if (Live(node->instance) && test(node->instance))
            return node->instance;
    return nullptr;
}

// One query: its arguments, the shape test of the filtered queries, and the
// state shared with the tree callbacks.
struct TreeQuery {
    CInstance* self;
    int32_t filter;
    bool notMe;
    bool precise;
    float x1, y1, x2, y2;
    const char* filterWarning;
    bool (*shape)(TreeQuery& query, CInstance* entry);
    CInstance* result = nullptr;
    bool noHit = true;
    bool solidOnly = false;
};

// Does for tree entries what the choice of list does in Scan: the tree holds instances of every
// object, so each entry's object and ancestors are compared with the filter here.
bool PassesFilter(TreeQuery& q, CInstance* entry)
{
    if (q.filter == QUERY_ALL)
        return true;
    if (q.filter >= kFirstInstanceId)
        return entry->id == q.filter;
    if (q.filter < 0) {
        dbg_csol->Output("%s\n", q.filterWarning);
        return false;
    }
    return entry->objectIndex == q.filter || (entry->objectDef != nullptr && entry->objectDef->HasAncestor(q.filter));
}

// Per-entry test of the filtered searches (rectangle, line, instance place).
bool FilteredEntry(CInstance* entry, void* user)
{
    TreeQuery& q = *static_cast<TreeQuery*>(user);
    // The cheap checks come first, so that the shape test, which may be precise, runs just for
    // entries that can still be the answer.
    if (!Live(entry) || !PassesFilter(q, entry))
        return true;
    if (q.notMe && entry == q.self)
        return true;
    if (!q.shape(q, entry))
        return true;
    q.result = entry;
    return false;
}

// Per-entry test of place_empty and place_free.
bool PlaceEntry(CInstance* entry, void* user)
{
    // Self is skipped by id, since its own entry in the tree may meet the search rectangle. With
    // solidOnly set, non-solid instances are passed over too.
    TreeQuery& q = *static_cast<TreeQuery*>(user);
    if (Collision_IsExcluded(entry) || !Live(entry) || entry->id == q.self->id || (q.solidOnly && !entry->solid))
        return true;
    if (!Collision_Instance(entry, q.self, true))
        return true;
    // One overlap settles the answer, so the search stops without recording which instance it was.
    q.noHit = false;
    return false;
}

bool RectangleShape(TreeQuery& q, CInstance* entry)
{
    return Instance_CollisionRectangle(entry, q.x1, q.y1, q.x2, q.y2, q.precise);
}
bool LineShape(TreeQuery& q, CInstance* entry) { return Instance_CollisionLine(entry, q.x1, q.y1, q.x2, q.y2, q.precise); }
bool PlaceShape(TreeQuery& q, CInstance* entry) { return entry != q.self && Collision_Instance(entry, q.self, true); }

TreeQuery MakeQuery(CInstance* self, int32_t filter, bool precise, bool notMe, float x1, float y1, float x2, float y2)
{
    // The empty braces leave shape null and keep the defaults of result, noHit and solidOnly. A
    // caller that searches with FilteredEntry must set shape first, as that callback calls it
    // unchecked.
    TreeQuery q{};
    q.self = self;
    q.filter = filter;
    q.precise = precise;
    q.notMe = notMe;
    q.x1 = x1, q.y1 = y1, q.x2 = x2, q.y2 = y2;
    q.filterWarning = "not sure if this should happen";
    return q;
}

// Self moved to (x, y) for the length of a place query, then back.
class TemporaryPlace {
public:
    TemporaryPlace(CInstance* self, float x, float y) : m_self(self), m_x(self->x), m_y(self->y)
    {
        self->SetPosition(x, y);
        // The tree search takes its rectangle from self's box, so the box must match the new
        // position before the search begins.
        Instance_RefreshBox(self);
    }
    ~TemporaryPlace() { m_self->SetPosition(m_x, m_y); }
    TemporaryPlace(const TemporaryPlace&) = delete;
    TemporaryPlace& operator=(const TemporaryPlace&) = delete;

private:
    CInstance* m_self;
    float m_x, m_y;
};

bool UseTree(int32_t filter, int* plan)
{
    *plan = Collision_ChooseSearch(filter);
    return *plan == kSearchTree && Collision_Tree() != nullptr;
}

// The rectangle and line queries: a tree search (search runs it for the
// prepared query) when the search plan says so, else a scan; the query's
// shape test decides either way.
template <class TreeSearch>
CInstance* ShapeQuery(TreeQuery q, TreeSearch search)
{
    // With self excluded, a filter equal to self's own id leaves no candidate.
    if (q.notMe && q.self != nullptr && q.filter == q.self->id)
        return nullptr;
    int plan;
    if (UseTree(q.filter, &plan)) {
        Collision_RefreshBoxes();
        search(q);
        return q.result;
    }
    // A plan of kSearchTree also gets this far when no tree exists yet, and then falls through to
    // the scan.
    if (plan < 0)
        return nullptr;
    return Scan(q.filter, [&](CInstance* i) { return !(q.notMe && i == q.self) && q.shape(q, i); });
}

// Shared by place_empty and place_free; solidOnly is what separates them. Without a tree it goes
// through the whole active list and stops at the first overlap.
bool PlaceTest(CInstance* self, float x, float y, bool solidOnly)
{
    TemporaryPlace place(self, x, y);
    if (Collision_TrackingOn() && Collision_Tree() != nullptr) {
        Collision_RefreshBoxes();
        // PlaceEntry does its own filtering and never calls shape, so shape stays null here.
        TreeQuery q = MakeQuery(self, QUERY_ALL, true, true, 0, 0, 0, 0);
        q.solidOnly = solidOnly;
        Collision_Tree()->Search(Collision_NormalisedBox(self), PlaceEntry, &q);
        return q.noHit;
    }
    RoomInstances* room = Instance_RoomLists();
    for (CInstance* other = room != nullptr ? room->active.head : nullptr; other != nullptr; other = other->next)
        if ((!solidOnly || other->solid) && Collision_Instance(other, self, true))
            return false;
    return true;
}

} // namespace

int Collision_ChooseSearch(int32_t filter)
{
    // A single id needs no search, and without tracking there is no tree to ask, so both cases
    // scan.
    if (filter >= kFirstInstanceId || !Collision_TrackingOn())
        return kSearchScan;
    if (filter == QUERY_ALL)
        return kSearchTree;
    CObjectDef* object = filter >= 0 ? Object_Get(filter) : nullptr;
    if (object == nullptr)
        return -1;
    // Few instances are quicker to walk than the tree is to descend. With a tree of height 3, an
    // object with 2 instances is scanned and one with 3 uses the tree. Without a tree the height
    // is 0, so the count is never below it and the plan is kSearchTree, which UseTree then turns
    // down.
    const int height = Collision_Tree() != nullptr ? Collision_Tree()->Height() : 0;
    return object->descendantInstances.count < height ? kSearchScan : kSearchTree;
}

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t filter, bool precise, bool notMe)
{
    // Points are always scanned, so the hit is the first match in list order, whether tracking is
    // on or off.
    return Scan(filter, [&](CInstance* i) {
        return !(notMe && i == self) && Instance_CollisionPoint(i, x, y, precise);
    });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t filter, bool precise,
                                   bool notMe)
{
    if (notMe && self != nullptr && filter == self->id)
        return nullptr;
    return Scan(filter, [&](CInstance* i) {
        return !(notMe && i == self) && Instance_CollisionEllipse(i, x1, y1, x2, y2, precise);
    });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t filter, bool precise,
                                     bool notMe)
{
    TreeQuery query = MakeQuery(self, filter, precise, notMe, x1, y1, x2, y2);
    query.shape = RectangleShape;
    return ShapeQuery(query, [](TreeQuery& q) {
        // The low corner is floored (not truncated toward zero) so that a
        // rectangle reaching into negative coordinates still meets the boxes
        // the exact test accepts.
        const CollisionTree::Rect rect{Motion_BoxCoordinate(std::floor(std::min(q.x1, q.x2))),
                                       Motion_BoxCoordinate(std::floor(std::min(q.y1, q.y2))),
                                       Motion_BoxCoordinate(std::max(q.x1, q.x2)),
                                       Motion_BoxCoordinate(std::max(q.y1, q.y2))};
        Collision_Tree()->Search(rect, FilteredEntry, &q);
    });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t filter, bool precise,
                                bool notMe)
{
    TreeQuery query = MakeQuery(self, filter, precise, notMe, x1, y1, x2, y2);
    query.shape = LineShape;
    return ShapeQuery(query, [](TreeQuery& q) {
        Collision_Tree()->SearchSegment(Motion_BoxCoordinate(q.x1), Motion_BoxCoordinate(q.y1), Motion_BoxCoordinate(q.x2),
                                        Motion_BoxCoordinate(q.y2), FilteredEntry, &q);
    });
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t filter)
{
    int plan;
    if (UseTree(filter, &plan)) {
        Collision_RefreshBoxes();
        // Lives to the end of this block, so the search sees self at (x, y) and self is back in
        // place once the function returns.
        TemporaryPlace place(self, x, y);
        TreeQuery q = MakeQuery(self, filter, true, true, 0, 0, 0, 0);
        q.shape = PlaceShape;
        q.filterWarning = "wnot sure if this should happen";
        Collision_Tree()->Search(Collision_NormalisedBox(self), FilteredEntry, &q);
        return q.result;
    }
    if (plan < 0)
        return nullptr;
    TemporaryPlace place(self, x, y);
    return Scan(filter, [&](CInstance* i) { return Collision_Instance(i, self, true); });
}

bool Motion_PlaceMeeting(CInstance* self, int32_t filter, float x, float y)
{
    return Command_InstancePlace(self, x, y, filter) != nullptr;
}

bool Motion_PlaceEmpty(CInstance* self, float x, float y) { return PlaceTest(self, x, y, false); }

bool Motion_PlaceFree(CInstance* self, float x, float y) { return PlaceTest(self, x, y, true); }

int Command_InstanceNumber(int32_t filter)
{
    int count = 0;
    if (filter >= kFirstInstanceId) {
        CInstance* instance = Instance_FindById(filter);
        return instance != nullptr && Live(instance) ? 1 : 0;
    }
    if (filter == QUERY_ALL) {
        // The test counts and then returns false, so Scan never stops early and visits each live
        // instance.
        Scan(filter, [&](CInstance*) { return ++count, false; });
        return count;
    }
    if (Object_Get(filter) == nullptr)
        return 0;
    Scan(filter, [&](CInstance*) { return ++count, false; });
    // Pending object changes are added for object filters alone, and by exact object index, so a
    // pending instance of a descendant object does not count towards its parent.
    for (CInstance* instance : g_PendingObjectChanges)
        if (Live(instance) && instance->objectIndex == filter)
            ++count;
    return count;
}

CInstance* Command_InstanceFind(int32_t filter, int n)
{
    if (n < 0)
        return nullptr;
    int position = 0;
    CInstanceIterator it;
    it.Init(filter, nullptr, nullptr, false);
    // The position advances for live instances only, because && skips the increment for the
    // others. With live, deleted, live and n = 1, the third instance is returned.
    for (CInstance* instance = it.Current(); instance != nullptr; instance = it.Next())
        if (Live(instance) && position++ == n)
            return instance;
    return nullptr;
}

CInstance* Command_InstancePosition(float x, float y, int32_t filter)
{
    return Scan(filter, [&](CInstance* i) { return Instance_CollisionPoint(i, x, y, true); });
}

bool Command_PositionMeeting(float x, float y, int32_t filter) { return Command_InstancePosition(x, y, filter) != nullptr; }

namespace {

// Strictly better distances win; the first of equals stays.
template <class Better>
CInstance* Extreme(float x, float y, int32_t filter, float start, Better better)
{
    // Instance ids are not accepted here, so nearest and furthest give null for them.
    if (filter >= kFirstInstanceId)
        return nullptr;
    CInstance* best = nullptr;
    float bestDistance = start;
    Scan(filter, [&](CInstance* i) {
        // Squared in double precision; the best so far is kept in single.
        const double dx = double(i->x) - x, dy = double(i->y) - y;
        // Squared distances order the same way as real ones, so no root is taken: an offset of (3,
        // 4) gives 25.
        const double distance = dx * dx + dy * dy;
        if (better(distance, bestDistance)) {
            bestDistance = float(distance);
            best = i;
        }
        // Refusing each instance keeps the scan going, so all candidates are compared before best
        // is returned.
        return false;
    });
    return best;
}

} // namespace

CInstance* Command_InstanceNearest(float x, float y, int32_t filter)
{
    return Extreme(x, y, filter, FLT_MAX, [](double d, float best) { return d < best; });
}

CInstance* Command_InstanceFurthest(float x, float y, int32_t filter)
{
    // Starting at -1 lets an instance exactly at the point, with distance 0, still win when
    // nothing is further away.
    return Extreme(x, y, filter, -1.0f, [](double d, float best) { return d > best; });
}
