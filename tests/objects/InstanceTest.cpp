#include <algorithm>
#include <cmath>
#include "objects/ObjectTestSupport.h"

namespace {

using InstanceTest = ObjectTest;

TEST_F(InstanceTest, NewInstanceTakesTheObjectsFieldsAndTheDefaults)
{
    const int parent = AddObject();
    const int object = AddObject(parent, 3, 25);
    CObjectDef* def = Object_Get(object);
    def->maskIndex = 2;
    def->flags = OBJECT_FLAG_SOLID | OBJECT_FLAG_PERSISTENT | OBJECT_FLAG_COLLISIONS;

    CInstance instance(12.5f, -4, 100123, object, true);
    EXPECT_EQ(instance.kind, ObjectKind_Instance);
    EXPECT_GE(instance.tableIndex, 0);
    EXPECT_EQ(instance.id, 100123);
    EXPECT_EQ(instance.objectDef, def);
    EXPECT_EQ(instance.spriteIndex, 3);
    EXPECT_EQ(instance.maskIndex, 2);
    EXPECT_EQ(instance.depth, 25);
    EXPECT_TRUE(instance.solid);
    EXPECT_FALSE(instance.visible);
    EXPECT_TRUE(instance.persistent);
    EXPECT_EQ(instance.imageIndex, 0);
    EXPECT_EQ(instance.imageSpeed, 1);
    EXPECT_EQ(instance.imageXScale, 1);
    EXPECT_EQ(instance.imageAlpha, 1);
    EXPECT_EQ(instance.imageBlend, 0xFFFFFFu);
    EXPECT_EQ(instance.gravityDirection, 270);
    for (int a = 0; a < 12; ++a)
        EXPECT_EQ(instance.alarm[a], -1) << a;
    EXPECT_EQ(instance.pathIndex, -1);
    EXPECT_EQ(instance.pathScale, 1);
    EXPECT_EQ(instance.timelineIndex, -1);
    EXPECT_EQ(instance.timelineSpeed, 1);
    EXPECT_EQ(instance.layerId, -1);
    EXPECT_EQ(instance.x, 12.5f);
    EXPECT_EQ(instance.xstart, 12.5f);
    EXPECT_EQ(instance.yprevious, -4);
    EXPECT_TRUE(instance.bboxDirty);
    EXPECT_EQ(instance.collisionCell, -1);
    EXPECT_EQ(instance.withLink.next, &instance.withLink);
    // Entered in its object's lists and in its parent's descendant list.
    EXPECT_EQ(def->instances.count, 1);
    EXPECT_EQ(Object_Get(parent)->descendantInstances.count, 1);
    EXPECT_EQ(Object_Get(parent)->instances.count, 0);
}

TEST_F(InstanceTest, DestructionLeavesTheListsAndTheTable)
{
    const int object = AddObject();
    auto* instance = new CInstance(0, 0, 100001, object, true);
    const int index = instance->tableIndex;
    EXPECT_EQ(ObjectTable_Get(index), instance);
    delete instance;
    EXPECT_EQ(ObjectTable_Get(index), nullptr);
    EXPECT_EQ(Object_Get(object)->instances.count, 0);
    EXPECT_EQ(Object_Get(object)->descendantInstances.count, 0);
}

TEST_F(InstanceTest, DeletedParentLeavesNoLinkToItsDefinition)
{
    const int parent = AddObject();
    const int object = AddObject(parent);
    Object_Delete(parent);
    EXPECT_FALSE(Object_Exists(parent));
    EXPECT_EQ(Object_Get(object)->parent, nullptr);
    EXPECT_EQ(Object_Get(object)->parentIndex, parent);
    // Entering an instance walks the parent links.
    CInstance instance(0, 0, 100001, object, true);
    EXPECT_EQ(Object_Get(object)->descendantInstances.count, 1);
}

// Deleting an object whose instances live: they keep their object index but no
// definition, leave every list of it and its ancestors (also a child's
// instance and one whose change to the object is pending), and deleting them
// afterwards touches no freed memory.
TEST_F(InstanceTest, DeletingAnObjectWithLiveInstancesLeavesThemNoDefinition)
{
    const int grandparent = AddObject();
    const int object = AddObject(grandparent);
    const int child = AddObject(object);
    const int other = AddObject();
    CInstance* own = Make(object);
    CInstance* ofChild = Make(child);
    CInstance* changing = Make(other);
    changing->ChangeObject(object);
    Object_Delete(object);
    EXPECT_EQ(own->objectDef, nullptr);
    EXPECT_EQ(own->objectIndex, object);
    EXPECT_EQ(changing->objectDef, nullptr);
    EXPECT_EQ(ofChild->objectDef, Object_Get(child));
    EXPECT_EQ(Object_Get(grandparent)->descendantInstances.count, 0);
    EXPECT_EQ(Object_Get(child)->instances.count, 1);
    for (CInstance* pending : std::vector<CInstance*>(g_PendingObjectChanges))
        Instance_FinishObjectChange(pending);
    g_PendingObjectChanges.clear();
    EXPECT_EQ(Object_Get(other)->instances.count, 0);
    for (CInstance* instance : {own, ofChild, changing}) {
        Instance_RemoveFromIdTable(instance->id);
        made.erase(std::find(made.begin(), made.end(), instance));
        room.active.Delete(instance, 1);
    }
    EXPECT_EQ(Object_Get(child)->instances.count, 0);
}

TEST_F(InstanceTest, InstanceWithoutObjectHasNoDefinition)
{
    CInstance instance(0, 0, 0, -1, true);
    EXPECT_EQ(instance.objectIndex, 0);
    EXPECT_EQ(instance.objectDef, nullptr);
    EXPECT_EQ(instance.spriteIndex, -1);
}

TEST_F(InstanceTest, DepthListOrdersByDepthThenInsertion)
{
    const int object = AddObject();
    CInstance* a = Make(object, 10);
    CInstance* b = Make(object, 5);
    CInstance* c = Make(object, 10);
    CInstance* d = Make(object, 7);
    std::vector<CInstance*> order;
    for (CInstance* i = room.active.head; i != nullptr; i = i->next)
        order.push_back(i);
    EXPECT_EQ(order, (std::vector<CInstance*>{b, d, a, c}));
    EXPECT_EQ(room.active.tail, c);
    EXPECT_EQ(room.active.count, 4);

    room.active.Unlink(b);
    EXPECT_EQ(room.active.head, d);
    EXPECT_EQ(d->previous, nullptr);
    EXPECT_EQ(room.active.count, 3);
    room.active.Unlink(b); // not in the list: nothing
    EXPECT_EQ(room.active.count, 3);
    room.active.InsertByDepth(b);

    // A depth change is applied by the re-sort after the stage.
    a->depth = 1;
    Instance_QueueDepthChange(a);
    Instance_QueueDepthChange(a);
    ASSERT_EQ(g_PendingDepthChanges.size(), 1u);
    Instance_ReinsertByDepth(a);
    EXPECT_EQ(room.active.head, a);
    EXPECT_EQ(a->sortDepth, 1);
}

// A re-sort puts the instance after the last other instance whose depth is not
// above its new one: where it already stands there, it stays.
TEST_F(InstanceTest, ReinsertionGoesAfterTheLastInstanceOfNoGreaterDepth)
{
    const int object = AddObject();
    struct Case {
        int changed;
        float depth;
        std::vector<int> order;
    };
    const Case cases[] = {
        {1, 4, {0, 2, 1, 3, 4}}, // past its equal
        {2, 3, {0, 1, 2, 3, 4}}, // unchanged, last of its depth: stays
        {1, 3, {0, 2, 1, 3, 4}}, // unchanged, not last of its depth: goes behind the other 3
        {3, 6, {0, 1, 2, 3, 4}}, // between its neighbours: stays
        {0, 0, {0, 1, 2, 3, 4}}, // the head, lower still
        {4, 2, {0, 4, 1, 2, 3}}, // the tail, forward
        {4, 9, {0, 1, 2, 3, 4}}, // the tail, further back
        {3, 0, {3, 0, 1, 2, 4}}, // forward to the head
        {0, 8, {1, 2, 3, 4, 0}}, // the head back to the tail
        {0, 3, {1, 2, 0, 3, 4}}, // back past two equals
    };
    for (const Case& c : cases) {
        std::vector<CInstance*> list;
        for (float depth : {1.0f, 3.0f, 3.0f, 5.0f, 7.0f})
            list.push_back(Make(object, depth));
        list[size_t(c.changed)]->depth = c.depth;
        Instance_ReinsertByDepth(list[size_t(c.changed)]);
        std::vector<int> order;
        for (CInstance* i = room.active.head; i != nullptr; i = i->next)
            order.push_back(int(std::find(list.begin(), list.end(), i) - list.begin()));
        EXPECT_EQ(order, c.order) << c.changed << " to " << c.depth;
        EXPECT_EQ(list[size_t(c.changed)]->sortDepth, c.depth);
        EXPECT_EQ(room.active.tail, list[size_t(order.back())]);
        EXPECT_EQ(room.active.count, 5);
        for (CInstance* i : list) {
            Instance_RemoveFromIdTable(i->id);
            made.erase(std::find(made.begin(), made.end(), i));
            room.active.Delete(i, 1);
        }
    }
}

TEST_F(InstanceTest, SpriteChangeWrapsTheImageIndex)
{
    const int object = AddObject(-1, 1);
    CInstance* instance = Make(object);
    struct Case {
        float imageIndex;
        int sprite;
        float expected;
    } cases[] = {{7.5f, 7, 0}, {3.5f, 7, 3.5f}, {0.5f, 7, 0.5f}, {2, 42, 0}};
    for (const Case& c : cases) {
        instance->imageIndex = c.imageIndex;
        instance->bboxDirty = 0;
        instance->SetSpriteIndex(c.sprite);
        EXPECT_EQ(instance->spriteIndex, c.sprite);
        EXPECT_EQ(instance->imageIndex, c.expected) << c.imageIndex << " on sprite " << c.sprite;
        EXPECT_TRUE(instance->bboxDirty);
    }
    instance->SetSpriteIndex(7);
    EXPECT_EQ(instance->GetImageNumber(), 4);
}

TEST_F(InstanceTest, IdTableAndAlarms)
{
    const int object = AddObject();
    CInstance* instance = Make(object, 0, 100777);
    EXPECT_EQ(Instance_FindById(100777), instance);
    EXPECT_EQ(Instance_FindById(-5), nullptr);
    EXPECT_EQ(Instance_FindById(100778), nullptr);
    Instance_RemoveFromIdTable(100777);
    EXPECT_EQ(Instance_FindById(100777), nullptr);
    Instance_AddToIdTable(instance);

    EXPECT_EQ(instance->GetAlarm(12), -1);
    instance->SetAlarm(12, 5);
    instance->SetAlarm(-1, 5);
    for (int a = 0; a < 12; ++a)
        EXPECT_EQ(instance->alarm[a], -1);
    instance->SetAlarm(11, 5);
    EXPECT_EQ(instance->GetAlarm(11), 5);
}

// Lookups by id are remembered; each answer still follows the table through
// every change: an id asked for before its instance entered, two ids that
// share a place among the remembered answers asked in turn, an instance
// removed, another entered under its id, and the whole table deleted.
TEST_F(InstanceTest, RememberedLookupsByIdFollowEveryChangeOfTheTable)
{
    const int object = AddObject();
    const int32_t id = 100900, sharing = id + int32_t(kInstanceIdRecalls);
    EXPECT_EQ(Instance_FindById(id), nullptr);
    CInstance* first = Make(object, 0, id);
    EXPECT_EQ(Instance_FindById(id), first);
    CInstance* second = Make(object, 0, sharing);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Instance_FindById(id), first);
        EXPECT_EQ(Instance_FindById(sharing), second);
    }
    Instance_RemoveFromIdTable(id);
    EXPECT_EQ(Instance_FindById(id), nullptr);
    EXPECT_EQ(Instance_FindById(sharing), second);
    // The second instance renumbered to the first one's id.
    Instance_RemoveFromIdTable(sharing);
    second->id = id;
    Instance_AddToIdTable(second);
    EXPECT_EQ(Instance_FindById(id), second);
    EXPECT_EQ(Instance_FindById(sharing), nullptr);
    first->id = sharing;
    Instance_AddToIdTable(first);
    EXPECT_EQ(Instance_FindById(sharing), first);

    // Deleting the table's instances forgets them all (the fixture's own
    // instances leave its list first: the table deletes them).
    made.clear();
    room.active.Unlink(first);
    room.active.Unlink(second);
    Instance_DeleteAll();
    EXPECT_EQ(Instance_FindById(id), nullptr);
    EXPECT_EQ(Instance_FindById(sharing), nullptr);
}

TEST_F(InstanceTest, ObjectChangeTakesFieldsNowAndListsAfterTheStage)
{
    const int base = AddObject();
    const int from = AddObject(base, 1, 10);
    const int to = AddObject(-1, 2, -5);
    Object_Get(to)->flags = OBJECT_FLAG_SOLID;
    CInstance* other = Make(from, 0);
    CInstance* instance = Make(from, 10);
    ASSERT_EQ(room.active.tail, instance);

    instance->ChangeObject(to);
    // Phase one: new fields, old lists, pending on the change list.
    EXPECT_EQ(instance->objectIndex, to);
    EXPECT_EQ(instance->spriteIndex, 2);
    EXPECT_EQ(instance->depth, -5);
    EXPECT_TRUE(instance->solid);
    EXPECT_FALSE(instance->visible);
    EXPECT_EQ(instance->pendingOldObject, Object_Get(from));
    EXPECT_EQ(Object_Get(from)->instances.count, 2);
    EXPECT_EQ(Object_Get(to)->instances.count, 0);
    ASSERT_EQ(g_PendingObjectChanges.size(), 1u);
    EXPECT_EQ(g_PendingDepthChanges.size(), 1u);

    // Phase two, after the stage.
    for (CInstance* pending : g_PendingObjectChanges)
        Instance_FinishObjectChange(pending);
    EXPECT_EQ(instance->pendingOldObject, nullptr);
    EXPECT_EQ(Object_Get(from)->instances.count, 1);
    EXPECT_EQ(Object_Get(base)->descendantInstances.count, 1);
    EXPECT_EQ(Object_Get(to)->instances.count, 1);
    EXPECT_EQ(room.active.head, instance);
    EXPECT_EQ(room.active.tail, other);
}

// Two changes in one stage (A->B->A, A->B->C) queue the instance once: after the
// stage it sits once in the final object's list and nowhere else, and deleting
// it leaves no pointer behind.
TEST_F(InstanceTest, TwoObjectChangesInOneStageQueueTheInstanceOnce)
{
    const int a = AddObject();
    const int b = AddObject();
    const int c = AddObject();
    struct Case {
        int second;
        int final;
    };
    for (Case change : {Case{a, a}, Case{c, c}}) {
        CInstance* instance = Make(a, 0);
        instance->ChangeObject(b);
        instance->ChangeObject(change.second);
        ASSERT_EQ(g_PendingObjectChanges.size(), 1u);
        for (CInstance* pending : std::vector<CInstance*>(g_PendingObjectChanges))
            Instance_FinishObjectChange(pending);
        g_PendingObjectChanges.clear();
        for (int object : {a, b, c})
            EXPECT_EQ(Object_Get(object)->instances.count, object == change.final ? 1 : 0) << object;
        EXPECT_EQ(instance->objectIndex, change.final);
        EXPECT_EQ(room.active.count, 1);
        Instance_RemoveFromIdTable(instance->id);
        made.pop_back();
        room.active.Delete(instance, 1);
        for (int object : {a, b, c})
            EXPECT_EQ(Object_Get(object)->instances.count, 0);
    }
}

TEST_F(InstanceTest, DeletingAnInstanceWithAPendingChangeLeavesNoTrace)
{
    const int from = AddObject();
    const int to = AddObject();
    auto* instance = new CInstance(0, 0, 100500, from, true);
    instance->ChangeObject(to);
    delete instance;
    EXPECT_TRUE(g_PendingObjectChanges.empty());
    EXPECT_TRUE(g_PendingDepthChanges.empty());
    EXPECT_EQ(Object_Get(from)->instances.count, 0);
    EXPECT_EQ(Object_Get(to)->instances.count, 0);
}

TEST_F(InstanceTest, CopyTakesTheVariablesAndFields)
{
    const int object = AddObject(-1, 4, 3);
    CInstance* source = Make(object);
    source->x = 9;
    source->alarm[3] = 8;
    RValue_SetString(source->SlotRef(1), "shared");
    CInstance copy(0, 0, 0, -1, false);
    copy.CopyFrom(source, true);
    EXPECT_EQ(copy.id, source->id);
    EXPECT_EQ(copy.x, 9);
    EXPECT_EQ(copy.alarm[3], 8);
    EXPECT_EQ(copy.objectDef, Object_Get(object));
    EXPECT_EQ(Object_Get(object)->instances.count, 2);
    ASSERT_NE(copy.FindCell(1), nullptr);
    EXPECT_STREQ(RValue_GetStringText(copy.FindCell(1)), "shared");
    EXPECT_NE(copy.FindCell(1), source->FindCell(1));
}

// Fixed cells are the map's cells, found once: a value written through either
// is read through the other; each object numbers the variables its instances
// use; an object change, a copy and freed variables forget the addresses.
TEST_F(InstanceTest, FixedCellsAreTheMapsCellsFoundOnce)
{
    Object_SetFixedVariableCount(4);
    const int a = AddObject();
    const int b = AddObject();
    CInstance* first = Make(a);
    CInstance* second = Make(a);
    RValue_SetReal(first->FixedCell(2, 2), 7);
    EXPECT_EQ(first->SlotRef(2)->val, 7);
    EXPECT_EQ(first->FixedCell(2, 2), first->SlotRef(2));
    RValue_SetReal(second->SlotRef(0), 3);
    EXPECT_EQ(second->FixedCell(0, 0)->val, 3);
    // One numbering per object, in order of first use; the cells stay each instance's own.
    EXPECT_EQ(first->fixedPlaces, second->fixedPlaces);
    ASSERT_NE(first->fixedPlaces, nullptr);
    EXPECT_EQ(first->fixedPlaces[2], 0);
    EXPECT_EQ(first->fixedPlaces[0], 1);
    EXPECT_NE(first->FixedCell(2, 2), second->FixedCell(2, 2));
    EXPECT_EQ(RValue_Kind(second->FixedCell(2, 2)), KIND_UNSET);
    // Another object numbers its own; the change keeps the values.
    first->ChangeObject(b);
    EXPECT_EQ(first->fixedPlaces, nullptr);
    EXPECT_EQ(first->FixedCell(2, 2)->val, 7);
    EXPECT_NE(first->fixedPlaces, second->fixedPlaces);
    EXPECT_EQ(first->fixedPlaces[2], 0);
    // A copy has cells of its own.
    CInstance copy(0, 0, 0, -1, false);
    RValue_SetReal(copy.FixedCell(1, 1), 1);
    copy.CopyFrom(second, false);
    EXPECT_EQ(copy.FixedCell(0, 0)->val, 3);
    EXPECT_NE(copy.FixedCell(0, 0), second->FixedCell(0, 0));
    EXPECT_EQ(RValue_Kind(copy.FixedCell(1, 1)), KIND_UNSET);
    // Numbers outside the count, and an instance without a definition, take the map's cell unnumbered.
    EXPECT_EQ(second->FixedCell(9, 3), second->SlotRef(3));
    CInstance loose(0, 0, 0, -1, false);
    EXPECT_EQ(loose.FixedCell(1, 1), loose.SlotRef(1));
    EXPECT_EQ(loose.fixedPlaces, nullptr);
    // Freed variables and negative slots give none.
    EXPECT_EQ(second->FixedCell(3, -1), nullptr);
    second->FreeVariables();
    EXPECT_EQ(second->fixedCells, nullptr);
    EXPECT_EQ(second->FixedCell(0, 0), nullptr);
    Object_SetFixedVariableCount(0);
}

TEST_F(InstanceTest, MotionSettersKeepSpeedAndDirectionInStep)
{
    CInstance* instance = Make(AddObject());
    instance->SetHSpeed(3);
    instance->SetVSpeed(-4);
    EXPECT_EQ(instance->speed, 5);
    EXPECT_NEAR(instance->direction, 53.1301f, 1e-3);
    instance->SetDirection(450);
    EXPECT_EQ(instance->direction, 90);
    EXPECT_EQ(instance->hspeed, 0);
    EXPECT_EQ(instance->vspeed, -5);
    instance->SetDirection(-90);
    EXPECT_EQ(instance->direction, 270);
    instance->SetDirection(360);
    EXPECT_EQ(instance->direction, 0);
    instance->SetSpeed(2);
    EXPECT_EQ(instance->hspeed, 2);
    EXPECT_EQ(instance->vspeed, 0);
    instance->SetHSpeed(0);
    instance->SetVSpeed(0);
    EXPECT_EQ(instance->direction, 0);
    EXPECT_EQ(instance->speed, 0);
}

TEST_F(InstanceTest, DirectionIsReducedInConstantTimeWhateverTheNumber)
{
    CInstance* instance = Make(AddObject());
    instance->SetSpeed(1);
    const struct {
        float degrees, direction;
    } cases[] = {
        {1e10f, 280},        // 10000000000 = 27777777 * 360 + 280
        {-1e10f, 80},        {3.0e38f, std::fmod(3.0e38f, 360.0f)},
        {725.5f, 5.5f},      {-725.5f, 354.5f},
        {-1e-10f, 0},        // 360 - 1e-10 rounds to 360, which is 0
        {INFINITY, 0},       {-INFINITY, 0},
        {NAN, 0},
    };
    for (const auto& c : cases) {
        instance->SetDirection(c.degrees);
        EXPECT_EQ(instance->direction, c.direction) << c.degrees;
        EXPECT_TRUE(std::isfinite(instance->hspeed) && std::isfinite(instance->vspeed)) << c.degrees;
    }
}

TEST_F(InstanceTest, IteratorVisitsDescendantsThenPendingLists)
{
    const int parent = AddObject();
    const int child = AddObject(parent);
    const int other = AddObject();
    CInstance* p = Make(parent, 5);
    CInstance* c = Make(child, 1);
    CInstance* o = Make(other, 3);
    CInstance* changing = Make(other, 4);
    changing->ChangeObject(parent);          // pending: still in other's lists
    g_PendingActivationChanges.push_back(o); // an activation of an instance of other
    auto* sleeping = new CInstance(0, 0, 100900, child, false);
    sleeping->deactivated = 1;
    room.deactivated.InsertByDepth(sleeping);
    made.push_back(sleeping);

    auto collect = [&](int32_t target, bool deactivated) {
        std::vector<CInstance*> seen;
        CInstanceIterator it;
        it.Init(target, p, o, deactivated);
        for (CInstance* i = it.Current(); i != nullptr; i = it.Next())
            seen.push_back(i);
        return seen;
    };
    EXPECT_EQ(collect(parent, false), (std::vector<CInstance*>{p, c, changing}));
    EXPECT_EQ(collect(parent, true), (std::vector<CInstance*>{p, c, changing, sleeping}));
    EXPECT_EQ(collect(child, true), (std::vector<CInstance*>{c, sleeping}));
    EXPECT_EQ(collect(other, false), (std::vector<CInstance*>{o, changing, o}));
    EXPECT_EQ(collect(-3, false), (std::vector<CInstance*>{c, o, changing, p}));
    EXPECT_EQ(collect(-1, false), (std::vector<CInstance*>{p}));
    EXPECT_EQ(collect(-2, false), (std::vector<CInstance*>{o}));
    EXPECT_EQ(collect(c->id, false), (std::vector<CInstance*>{c}));
    EXPECT_EQ(collect(123456, false), std::vector<CInstance*>{});
    EXPECT_EQ(collect(77, false), std::vector<CInstance*>{});
}

} // namespace
