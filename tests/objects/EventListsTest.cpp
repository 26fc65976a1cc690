// The per-event object lists and the collision pair list, as the game's start
// builds them: inherited events, the subtypes each kind is built to, one pair
// for two objects that collide with each other (list mode), only the flags
// with collision tracking on (marking mode), and a rebuild when a parent changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_ObjectLists.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "support/BuiltinCall.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

std::vector<int32_t> List(int kind, int subtype)
{
    const int32_t* objects = ObjectLists_Objects(kind, subtype);
    return std::vector<int32_t>(objects, objects + ObjectLists_Count(kind, subtype));
}

std::vector<std::pair<int32_t, int32_t>> Pairs()
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t i = 0; i < CollisionPairs_Count(); ++i) {
        const CollisionPair& p = CollisionPairs_Get()[i];
        EXPECT_EQ(p.ownerDef, Object_Get(p.owner));
        EXPECT_EQ(p.otherDef, Object_Get(p.other));
        EXPECT_EQ(p.made, 1);
        pairs.push_back({p.owner, p.other});
    }
    return pairs;
}

std::vector<bool> CollisionFlags()
{
    std::vector<bool> flags;
    for (int32_t i = 0; i < Object_Count(); ++i)
        flags.push_back((Object_Get(i)->flags & OBJECT_FLAG_COLLISION_EVENTS) != 0);
    return flags;
}

void ClearCollisionFlags()
{
    for (int32_t i = 0; i < Object_Count(); ++i)
        Object_Get(i)->flags &= ~OBJECT_FLAG_COLLISION_EVENTS;
}

// Objects: 0 "base" (Step, Draw, a collision with 2); 1 "child" of base (an
// Alarm 12, a Step 17 and a key 129, which no list holds); 2 "target" (a
// collision with 0); 3 "plain" (nothing).
vlpack::GameDescription ListsGame()
{
    vlpack::GameDescription game;
    game.objects = {MakeObject("base", {{ev_step, 0}, {ev_draw, 0}, {ev_collision, 2}}),
                    MakeObject("child", {{ev_alarm, 12}, {ev_step, 17}, {ev_keyboard, 129}}, false, 0),
                    MakeObject("target", {{ev_collision, 0}}), MakeObject("plain", {})};
    game.rooms = {MakeRoom("room0", {})};
    return game;
}

TEST(EventLists, ListsHoldOwnAndInheritedEventsAndOnePairForEachMeetingObjects)
{
    GameHarness harness;
    const bool savedTree = g_GameOptions.collisionTree;
    g_GameOptions.collisionTree = false;
    ASSERT_TRUE(harness.Load(ListsGame())) << harness.Error();
    harness.Start();
    struct Case {
        int kind, subtype;
        std::vector<int32_t> objects;
    } cases[] = {
        {ev_step, 0, {0, 1}},   // the child inherits its parent's Step
        {ev_draw, 0, {0, 1}},
        {ev_alarm, 12, {1}},    // alarms are built up to 12
        {ev_step, 17, {}},      // steps only up to 16
        {ev_keyboard, 129, {}}, // keys only up to 128
        {ev_collision, 2, {}},  // collisions use the pair list
        {ev_create, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(List(c.kind, c.subtype), c.objects) << c.kind << " " << c.subtype;

    // List mode: base and target meet each other, which makes one pair, the one
    // met first; the child's inherited collision with target makes another.
    EXPECT_EQ(Pairs(), (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {1, 2}}));
    EXPECT_EQ(CollisionFlags(), (std::vector<bool>{true, true, true, false}));

    // Marking mode (collision tracking on, objects that are not physics
    // objects): no pairs, the flags set again.
    g_GameOptions.collisionTree = true;
    ClearCollisionFlags();
    Object_RebuildEventLists();
    EXPECT_TRUE(Pairs().empty());
    EXPECT_EQ(CollisionFlags(), (std::vector<bool>{true, true, true, false}));
    // Every object a physics object: list mode again.
    for (int32_t i = 0; i < Object_Count(); ++i) Object_Get(i)->usesPhysics = true;
    Object_RebuildEventLists();
    EXPECT_EQ(Pairs().size(), 2u);
    for (int32_t i = 0; i < Object_Count(); ++i) Object_Get(i)->usesPhysics = false;
    g_GameOptions.collisionTree = false;

    // A new parent with a Draw event puts the object in the Draw list.
    RValue r = Builtin_CallNumbers("object_set_parent", {3, 0});
    RValue_Free(&r);
    EXPECT_EQ(List(ev_draw, 0), (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(List(ev_step, 0), (std::vector<int32_t>{0, 1, 3}));
    // Target's collision with base now also meets plain, base's child; that
    // pair is met first from target's side.
    EXPECT_EQ(Pairs(), (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {1, 2}, {2, 3}}));
    EXPECT_EQ(CollisionFlags(), (std::vector<bool>{true, true, true, true}));
    harness.End();
    g_GameOptions.collisionTree = savedTree;
}

} // namespace
