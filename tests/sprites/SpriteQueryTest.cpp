// The collision queries of a running game use the sprite table: boxes and
// origins from the SPRT records and the precise tests from their stored masks.
#include <gtest/gtest.h>

#include <functional>

#include "Files/Motion/Motion_Instance.h"
#include "Files/Run/Run_Collision.h"
#include "Files/Run/Run_CollisionQuery.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/RingSprite.h"

namespace {

// Checks that the collision queries answer from the sprite's stored mask when asked precisely and
// from its bounding box when not. The fixture builds a game of two sprites, two objects and one
// empty room; each test loads it through the harness and then creates its own instances. Queries
// go both through single shapes against one instance and through pairs of instances.
class SpriteQueryTest : public ::testing::Test {
protected:
    SpriteQueryTest()
    {
        game.sprites = {RingSprite(game, "spr_ring", true), RingSprite(game, "spr_block", false)};
        game.objects = {MakeObject("obj_ring", {}), MakeObject("obj_block", {})};
        // Sprites are linked by their place in game.sprites, so the order of that list must match
        // these numbers.
        game.objects[0].sprite = 0;
        game.objects[1].sprite = 1;
        game.rooms = {MakeRoom("room0", {})};
    }
    vlpack::GameDescription game;
    GameHarness harness;
};

TEST_F(SpriteQueryTest, ShapeTestsOfPreciseInstancesReadTheStoredMask)
{
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    CInstance* ring = harness.CreateInstance(0, 100, 100);
    // The box fields are read directly below, so the box is computed first. With x = 100 and
    // origin 4, left is 100 - 4 = 96 and right is 96 + 8 - 1 = 103, an inclusive edge.
    Instance_RefreshBox(ring);
    // Box from the record: 8 x 8 around the origin (4, 4).
    EXPECT_EQ(ring->bbox[0], 96);
    EXPECT_EQ(ring->bbox[2], 103);
    EXPECT_EQ(ring->preciseCollision, 1);
    struct Case {
        const char* what;
        bool expected;
        std::function<bool(bool precise)> test;
    } cases[] = {
        {"point on the border", true, [&](bool p) { return Instance_CollisionPoint(ring, 96, 100, p); }},
        {"point in the hole", false, [&](bool p) { return Instance_CollisionPoint(ring, 100, 100, p); }},
        {"rectangle in the hole", false, [&](bool p) { return Instance_CollisionRectangle(ring, 98, 98, 101, 101, p); }},
        {"rectangle over the border", true,
         [&](bool p) { return Instance_CollisionRectangle(ring, 101, 98, 106, 101, p); }},
        {"ellipse in the hole", false, [&](bool p) { return Instance_CollisionEllipse(ring, 97, 97, 102, 102, p); }},
        {"line in the hole", false, [&](bool p) { return Instance_CollisionLine(ring, 98, 98, 101, 102, p); }},
        {"line across the border", true, [&](bool p) { return Instance_CollisionLine(ring, 90, 90, 101, 102, p); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.test(true), c.expected) << c.what;
        // Every shape in the table touches the 96 to 103 box, so even those in the hole must hit
        // once the mask is left out.
        EXPECT_TRUE(c.test(false)) << c.what << ": the box alone";
    }
    EXPECT_EQ(Command_CollisionPoint(nullptr, 100, 100, -3, true, false), nullptr);
    EXPECT_EQ(Command_CollisionPoint(nullptr, 97, 96, -3, true, false), ring);
}

TEST_F(SpriteQueryTest, InstancePairsCollideWhereTheirMasksMeet)
{
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    CInstance* ring = harness.CreateInstance(0, 100, 100);
    CInstance* block = harness.CreateInstance(1, 100, 100);
    block->imageXScale = block->imageYScale = 0.25f; // 2 x 2 inside the hole
    // The scales were written straight to the fields, so the box has to be marked stale before the
    // next test.
    block->MarkBoxDirty();
    EXPECT_FALSE(Collision_Instance(ring, block, true));
    EXPECT_TRUE(Collision_Instance(ring, block, false));
    block->SetPosition(97, 100); // onto the left border
    EXPECT_TRUE(Collision_Instance(ring, block, true));
    // Deleting the sprite from under the instance: it no longer collides.
    ASSERT_TRUE(Sprite_Delete(0));
    // Forces the box to be worked out again now that its sprite is gone.
    ring->MarkBoxDirty();
    EXPECT_FALSE(Collision_Instance(ring, block, true));
    EXPECT_FALSE(Instance_CollisionPoint(ring, 96, 100, true));
}

} // namespace
