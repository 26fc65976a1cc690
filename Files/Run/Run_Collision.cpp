/*
 * Finds overlapping instances and runs their collision events, in one of two ways chosen by the
 * collision tree option. With the tree on, instances that need work wait in two circular lists: a
 * pass refreshes boxes, searches the tree around each waiting instance, gathers the pairs, and
 * only then runs events, because events can move, deactivate or mark instances. With it off, the
 * pairs of object types are walked and their instances tested one against another. Both ways meet
 * in ResolvePair, and Collision_Init installs the hooks by which instance code reports changes.
 */
#include "Files/Run/Run_Collision.h"

#include <algorithm>

#include "Files/Debug/Debug_Profiler.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Motion/Motion_Instance.h"
#include "Files/Motion/Motion_Mask.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Event/Event_Dispatch.h"
#include "Files/Event/Event_ObjectLists.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kSource = "Files/Run/Run_Collision";
constexpr int kTreeNodesPerBlock = 1024;
constexpr int kRefreshLink = 0;
constexpr int kTestLink = 1;

// A circular list of instances through one of their collision links.
struct LinkList {
    // The head is itself a node of the circle: an empty list is a head that points to itself, so
    // adding and removing need no null checks. Links hold the head's address, so a list must not
    // be copied or moved.
    InstanceLink head;
    LinkList() { head.Reset(); }
    bool Empty() const { return head.next == &head; }
    void PushFront(InstanceLink* link, CInstance* owner)
    {
        // The link must be in no list at this point, or its old neighbours would go on pointing to
        // it; callers unlink it first.
        link->owner = owner;
        link->previous = &head;
        link->next = head.next;
        head.next->previous = link;
        head.next = link;
    }
    int Count() const
    {
        int n = 0;
        for (const InstanceLink* link = head.next; link != &head; link = link->next)
            ++n;
        return n;
    }
};

void Unlink(InstanceLink* link)
{
    // A link in no list points to itself, so unlinking twice does nothing. The Reset at the end
    // restores that state.
    if (link->next == link)
        return;
    link->previous->next = link->next;
    link->next->previous = link->previous;
    link->Reset();
}

struct FoundPair {
    CInstance* tested;
    CInstance* found;
};

struct CollisionState {
    CollisionTree* tree = nullptr;
    LinkList refresh;
    LinkList test;
    int32_t passNumber = 0;
    FoundPair* pairs = nullptr;
    int pairCount = 0;
    int pairCapacity = 0;
};

CollisionState& State()
{
    // Made on first use and not destroyed at exit, so it can be used whatever the order in which
    // static objects come and go.
    static CollisionState* state = new CollisionState();
    return *state;
}

bool Tracked(const CInstance* instance)
{
    return !instance->markedForDeletion && !instance->deactivated && instance->objectDef != nullptr &&
           (instance->objectDef->flags & OBJECT_FLAG_COLLISIONS) != 0;
}

CollisionTree::Rect Normalised(const int32_t box[4])
{
    // Puts the corners in order, since a box may be stored with its sides swapped: {10, 0, 4, 8}
    // becomes {4, 0, 10, 8}.
    return CollisionTree::Rect{std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]),
                               std::max(box[1], box[3])};
}

CollisionTree& EnsureTree()
{
    CollisionState& s = State();
    if (s.tree == nullptr)
        s.tree = new CollisionTree(kTreeNodesPerBlock);
    return *s.tree;
}

void AppendPair(CInstance* tested, CInstance* found)
{
    CollisionState& s = State();
    if (s.pairCount == s.pairCapacity) {
        // The first growth gives 64 places, then 128, 256 and so on. The array is kept between
        // passes, which only set the count back to 0.
        s.pairCapacity = 2 * std::max(s.pairCapacity, 32);
        MemoryManager::SetLength(&s.pairs, sizeof(FoundPair) * size_t(s.pairCapacity), kSource, __LINE__);
    }
    s.pairs[s.pairCount++] = FoundPair{tested, found};
}

// Either object has a collision event for the other (through parents).
bool ObjectsCollide(const CInstance* a, const CInstance* b)
{
    if (a->objectDef == nullptr || b->objectDef == nullptr)
        return false;
    return a->objectDef->GetEventRecursive(ev_collision, b->objectIndex) != nullptr ||
           b->objectDef->GetEventRecursive(ev_collision, a->objectIndex) != nullptr;
}

bool SearchCallback(CInstance* found, void* user)
{
    auto* tested = static_cast<CInstance*>(user);
    // collisionCell holds the number of the pass in which an instance last made its own search. If
    // A has searched in pass 7 and B then finds A, A already bears 7 and the pair is left out, as
    // A's search has dealt with it. So a pair is not listed from both sides.
    if (found != tested && ObjectsCollide(tested, found) && found->collisionCell != State().passNumber)
        AppendPair(tested, found);
    return true;
}

void ReturnToPrevious(CInstance* instance)
{
    instance->SetPosition(instance->xprevious, instance->yprevious);
    instance->SetPathPosition(instance->pathPositionPrevious);
}

// The events and the solid rule of one overlapping pair.
void ResolvePair(CInstance* t, CInstance* f)
{
    // With a solid partner, both go back to their previous places before the events run, so the
    // events see them there.
    if (t->solid || f->solid) {
        ReturnToPrevious(t);
        ReturnToPrevious(f);
    }
    PerformInstanceEvent(t, f, ev_collision, f->objectIndex);
    PerformInstanceEvent(f, t, ev_collision, t->objectIndex);
    // Read again because the events may have changed solid. Both then take their path step and add
    // their speed, so x 100 with hspeed 4 becomes 104; if they overlap there, both go back once
    // more.
    if (t->solid || f->solid) {
        Instance_AdvancePath(t);
        Instance_AdvancePath(f);
        t->SetPosition(t->x + t->hspeed, t->y + t->vspeed);
        f->SetPosition(f->x + f->hspeed, f->y + f->vspeed);
        if (Collision_Instance(t, f, true)) {
            ReturnToPrevious(t);
            ReturnToPrevious(f);
        }
    }
}

void Collision_ProcessPair(CInstance* t, CInstance* f)
{
    // The pair was gathered before any event of this pass ran, and events of earlier pairs may
    // have moved or deactivated either instance, so the overlap is tested afresh.
    if (!Collision_Instance(t, f, true) || t->deactivated || f->deactivated)
        return;
    // Puts the found instance on the list for the next pass, whose search from it meets the pair
    // again if the overlap lasts.
    Collision_MarkToTest(f);
    ResolvePair(t, f);
}

// The animated precise instances are tested again in the next pass.
bool NeedsRetest(const CInstance* instance)
{
    // With a precise mask and several frames, the overlap can change as the image advances even
    // while the box stays the same.
    if (!instance->preciseCollision)
        return false;
    CollisionSpriteInfo info;
    return Motion_SpriteInfo(Motion_CollisionSprite(instance), &info) && info.frames > 1;
}

void HandleCollisionTracked()
{
    CollisionState& s = State();
    s.pairCount = 0;
    LinkList retest;
    if (s.tree != nullptr) {
        // The searches below use the stored boxes, so pending changes have to be worked in first.
        Collision_RefreshBoxes();
        while (!s.test.Empty()) {
            InstanceLink* link = s.test.head.next;
            CInstance* instance = link->owner;
            // Taken out at once, so the loop also moves on past skipped instances and the same
            // link is free for the retest list.
            Unlink(link);
            if (instance->markedForDeletion || instance->deactivated)
                continue;
            s.tree->Search(Collision_NormalisedBox(instance), SearchCallback, instance);
            if (NeedsRetest(instance))
                retest.PushFront(link, instance);
            instance->collisionCell = s.passNumber;
        }
    }
    // The new number makes the marks of this pass stale. Without a tree the loop above did not
    // run, so the test list is emptied here.
    ++s.passNumber;
    while (!s.test.Empty())
        Unlink(s.test.head.next);
    // retest lives on the stack, so its links have to leave it before the function returns. This
    // comes before the events, whose own marks then join the same list for the next pass.
    while (!retest.Empty()) {
        InstanceLink* link = retest.head.next;
        CInstance* instance = link->owner;
        Unlink(link);
        s.test.PushFront(link, instance);
    }
    for (int i = 0; i < s.pairCount; ++i)
        Collision_ProcessPair(s.pairs[i].tested, s.pairs[i].found);
}

bool SkippedByPass(const CInstance* instance, uint64_t serial)
{
    // A higher createSerial marks an instance made after the current pair of types began its turn.
    // Leaving it out keeps events that create instances from feeding the loops without end.
    return instance->markedForDeletion || instance->deactivated || instance->createSerial > serial;
}

void HandleCollisionByPairs()
{
    const CollisionPair* pairs = CollisionPairs_Get();
    for (int32_t p = 0; p < CollisionPairs_Count(); ++p) {
        const CollisionPair& pair = pairs[p];
        if (!pair.made || pair.ownerDef->instances.count == 0)
            continue;
        // Each pair of types takes its own serial, so instances created during an earlier pair can
        // take part in a later one.
        const uint64_t serial = Event_AdvanceDispatchSerial();
        for (ObjectInstanceNode* a = pair.ownerDef->instances.oldest; a != nullptr; a = a->newer) {
            CInstance* i = a->instance;
            if (SkippedByPass(i, serial))
                continue;
            for (ObjectInstanceNode* b = pair.otherDef->instances.oldest; b != nullptr; b = b->newer) {
                CInstance* j = b->instance;
                if (!SkippedByPass(j, serial) && Collision_Instance(i, j, true))
                    ResolvePair(i, j);
            }
        }
    }
}

} // namespace

void Collision_Init()
{
    // The hook passes only the instance, so the lambda supplies the second argument.
    g_InstanceServices.computeBoundingBox = [](CInstance* instance) { Compute_BoundingBox(instance, true); };
    g_InstanceServices.collisionMarkDirty = Collision_MarkInstanceDirty;
    g_InstanceServices.collisionRemove = Collision_RemoveInstance;
}

bool Collision_TrackingOn() { return g_GameOptions.collisionTree; }

CollisionTree* Collision_Tree() { return State().tree; }

void Collision_FreeTree()
{
    // The lists and the pass number stay. EnsureTree later makes an empty tree, while
    // Collision_RebuildTree also enters the active instances of the room.
    delete State().tree;
    State().tree = nullptr;
}

CollisionTree::Rect Collision_NormalisedBox(const CInstance* instance) { return Normalised(instance->bbox); }

void Collision_AddInstance(CInstance* instance)
{
    if (!Collision_TrackingOn())
        return;
    // The tree has to exist before the next pass, as HandleCollisionTracked makes no searches
    // without one.
    EnsureTree();
    Compute_BoundingBox(instance, true);
    Collision_MarkToTest(instance);
}

void Collision_UpdateInstance(CInstance* instance, const int32_t previousBox[4])
{
    if (!Collision_TrackingOn() || !Tracked(instance))
        return;
    CollisionTree& tree = EnsureTree();
    // The entry is removed under the box it was stored with, which the caller has to supply
    // because bbox already holds the new one.
    tree.Remove(Normalised(previousBox), instance, true);
    tree.Insert(Collision_NormalisedBox(instance), instance);
}

void Collision_RemoveInstance(CInstance* instance)
{
    CollisionState& s = State();
    if (Collision_TrackingOn() && s.tree != nullptr)
        s.tree->Remove(Collision_NormalisedBox(instance), instance, true);
    // Leaving the lists whatever the option says: no list keeps a dead instance.
    Unlink(&instance->collisionLinks[kRefreshLink]);
    Unlink(&instance->collisionLinks[kTestLink]);
}

void Collision_MarkInstanceDirty(CInstance* instance)
{
    if (!Collision_TrackingOn())
        return;
    InstanceLink* link = &instance->collisionLinks[kRefreshLink];
    // Unlinking first lets an instance be marked any number of times and still stand in the list
    // once, now at the front.
    Unlink(link);
    State().refresh.PushFront(link, instance);
    Collision_MarkToTest(instance);
}

void Collision_MarkToTest(CInstance* instance)
{
    if (!Collision_TrackingOn())
        return;
    InstanceLink* link = &instance->collisionLinks[kTestLink];
    Unlink(link);
    State().test.PushFront(link, instance);
}

void Collision_RefreshBoxes()
{
    LinkList& refresh = State().refresh;
    while (!refresh.Empty()) {
        InstanceLink* link = refresh.head.next;
        CInstance* instance = link->owner;
        Unlink(link);
        if (!instance->markedForDeletion && !instance->deactivated)
            Compute_BoundingBox(instance, true);
    }
}

void Collision_RebuildTree()
{
    CollisionState& s = State();
    delete s.tree;
    s.tree = new CollisionTree(kTreeNodesPerBlock);
    RoomInstances* room = Instance_RoomLists();
    if (room == nullptr)
        return;
    for (CInstance* instance = room->active.head; instance != nullptr; instance = instance->next) {
        if (!Tracked(instance))
            continue;
        // A box marked dirty is out of date, so it is computed anew and not entered as it stands.
        if (instance->bboxDirty)
            Compute_BoundingBox(instance, true);
        else
            s.tree->Insert(Collision_NormalisedBox(instance), instance);
    }
}

bool Collision_IsExcluded(CInstance*) { return false; }

void HandleCollision()
{
    if (g_ProfilerActive)
        g_Profiler.BeginMark(PROFILE_KIND_ENGINE, PROFILE_MARK_HANDLE_COLLISION);
    if (Collision_TrackingOn())
        HandleCollisionTracked();
    else
        HandleCollisionByPairs();
    if (g_ProfilerActive)
        g_Profiler.EndMark();
}

// Both counts walk their whole list, so the cost grows with the number of waiting instances.
int Collision_RefreshListCount() { return State().refresh.Count(); }
int Collision_TestListCount() { return State().test.Count(); }
int32_t Collision_PassNumber() { return State().passNumber; }
