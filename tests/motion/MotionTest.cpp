// Speed and direction kept in step, friction, gravity and following a path
// with each end action.
#include "Files/Motion/Motion_Instance.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "motion/MotionTestSupport.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

// Checks movement on bare instances, built directly without a game or room. One part sets speeds
// through the setters and applies friction and gravity, checking that the horizontal and vertical
// speeds agree with direction and speed. The other part follows a straight path 100 long, so a
// path position times 100 is the distance along it. Paths live in a global table, which the
// fixture resets before a test and frees after it.
std::unique_ptr<CInstance> Make(float x = 0, float y = 0)
{
    return std::make_unique<CInstance>(x, y, 100001, -1, false);
}

// Directions run counter-clockwise in degrees while y grows downwards, so a vertical speed of -3
// is direction 90. Speeds 1 and -1 give direction 45 and the square root of 2.
TEST(MotionTest, DirectionAndSpeedSnapToIntegers)
{
    struct Case {
        float h, v;
        float direction, speed;
    };
    const Case cases[] = {
        {0, -3, 90, 3}, {3, 0, 0, 3}, {0, 3, 270, 3}, {-2, 0, 180, 2}, {0, 0, 0, 0}, {1, -1, 45, 1.4142135f},
    };
    for (const Case& c : cases) {
        auto i = Make();
        i->SetHSpeed(c.h);
        i->SetVSpeed(c.v);
        EXPECT_FLOAT_EQ(i->direction, c.direction) << c.h << ", " << c.v;
        EXPECT_FLOAT_EQ(i->speed, c.speed) << c.h << ", " << c.v;
    }
    auto i = Make();
    i->SetSpeed(2);
    // Turns the existing speed of 2 upwards, so all of it moves into vspeed with a negative sign.
    i->SetDirection(90);
    EXPECT_EQ(i->hspeed, 0.0f); // snapped: cos 90 is not exactly 0 in floating point
    EXPECT_EQ(i->vspeed, -2.0f);
    // Directions are brought into the range from 0 up to 360: -90 becomes 270 and 720 becomes 0.
    i->SetDirection(-90);
    EXPECT_EQ(i->direction, 270.0f);
    i->SetDirection(720);
    EXPECT_EQ(i->direction, 0.0f);
}

// Friction works on the size of the speed: 0.5 turns -2 into -1.5. A speed smaller than the
// friction ends at 0 instead of changing sign, as with 0.3 and -0.3.
TEST(MotionTest, FrictionSlowsToZeroAndNegativeFrictionSpeedsUp)
{
    struct Case {
        float friction, speed, expected;
    };
    const Case cases[] = {
        {0.5f, 0.3f, 0}, {-0.5f, 1, 1.5f}, {0.5f, 2, 1.5f}, {0.5f, -2, -1.5f}, {0.5f, -0.3f, 0}, {0.5f, 0, 0}, {0, 3, 3},
    };
    for (const Case& c : cases) {
        auto i = Make();
        // With direction 0 the horizontal speed equals the speed, so both can be checked against
        // one number.
        i->SetDirection(0);
        i->SetSpeed(c.speed);
        i->friction = c.friction;
        Instance_ApplyFrictionGravity(i.get());
        EXPECT_FLOAT_EQ(i->speed, c.expected) << c.friction << " on " << c.speed;
        EXPECT_FLOAT_EQ(i->hspeed, c.expected);
    }
}

TEST(MotionTest, GravityAddsMotionInItsDirection)
{
    auto i = Make();
    i->gravity = 0.5f;
    Instance_ApplyFrictionGravity(i.get()); // gravity_direction 270: down
    EXPECT_FLOAT_EQ(i->vspeed, 0.5f);
    EXPECT_FLOAT_EQ(i->direction, 270);
    // The steps build on each other: the downward 0.5 stays and 0.5 to the right joins it, giving
    // 315. Adding 0.5 upwards then cancels the vertical part and leaves direction 0.
    i->gravityDirection = 0;
    Instance_ApplyFrictionGravity(i.get());
    EXPECT_FLOAT_EQ(i->hspeed, 0.5f);
    EXPECT_FLOAT_EQ(i->direction, 315);
    Instance_AddMotion(i.get(), 90, 0.5f);
    // Compared with a tolerance, as the cancelled parts may leave a tiny rounding rest.
    EXPECT_NEAR(i->vspeed, 0, 1e-6);
    EXPECT_FLOAT_EQ(i->direction, 0);
}

class PathFollowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Path_ResetTable();
        line = Path_Add(); // (0,0) to (100,0), open and straight: length 100
        // Keeps the length at 100; a closed path would also run back to its first point.
        Path_Get(line)->SetClosed(false);
        Path_Get(line)->AddPoint(0, 0, 100);
        Path_Get(line)->AddPoint(100, 0, 100);
    }
    void TearDown() override { Path_FreeAll(); }
    // An instance on the line path at the position, moving by pathSpeed 5
    // (0.05 of the length per step).
    std::unique_ptr<CInstance> OnLine(float position, float speed, int endAction)
    {
        auto i = Make(0, 0);
        Instance_StartPath(i.get(), line, speed, 1, 0, false, endAction);
        // Must follow Instance_StartPath, which sets the position to 0 or 1 itself. The instance's
        // x is not touched here; advancing the path computes it from the position.
        i->pathPosition = position;
        return i;
    }
    int line = -1;
};

// A step of 0.05 from 0.98 reaches 1.03. Stopping clamps this to 1, restarting keeps the surplus
// 0.03, and reversing mirrors it to 0.97 with the speed negated. Continuing also keeps 0.03 but
// shifts the path's start to its old end, so x is 103. Backwards from 0.02 the same rules apply at
// 0.
TEST_F(PathFollowTest, EndActionsAtTheEndOfThePath)
{
    struct Case {
        const char* name;
        float position, speed;
        int endAction;
        float expectedPosition, expectedSpeed, expectedX;
        // Whether the instance is still on the path afterwards, and whether the advance reported
        // reaching an end. Both are true for actions that carry on.
        bool keepsPath, ended;
    };
    const Case cases[] = {
        {"moving on", 0.5f, 5, 0, 0.55f, 5, 55, true, false},
        {"stop at the end", 0.98f, 5, 0, 1, 5, 100, false, true},
        {"restart", 0.98f, 5, 1, 0.03f, 5, 3, true, true},
        {"continue from the end point", 0.98f, 5, 2, 0.03f, 5, 103, true, true},
        {"reverse", 0.98f, 5, 3, 0.97f, -5, 97, true, true},
        {"unknown action stops", 0.98f, 5, 7, 1, 5, 100, false, true},
        {"stop at the start going backwards", 0.02f, -5, 0, 0, -5, 0, false, true},
        {"restart going backwards", 0.02f, -5, 1, 0.97f, -5, 97, true, true},
        {"reverse at the start", 0.02f, -5, 3, 0.03f, 5, 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto i = OnLine(c.position, c.speed, c.endAction);
        EXPECT_EQ(Instance_AdvancePath(i.get()), c.ended);
        EXPECT_NEAR(i->pathPosition, c.expectedPosition, 1e-5);
        EXPECT_FLOAT_EQ(i->pathSpeed, c.expectedSpeed);
        EXPECT_NEAR(i->x, c.expectedX, 1e-3);
        EXPECT_EQ(i->pathIndex, c.keepsPath ? line : -1);
        // The instance keeps the path's direction of travel with zero speed.
        EXPECT_EQ(i->speed, 0.0f);
    }
}

TEST_F(PathFollowTest, StartPathPlacesTheInstanceOrKeepsItRelative)
{
    auto absolute = Make(40, 40);
    Instance_StartPath(absolute.get(), line, 4, 1, 0, false, 0);
    EXPECT_EQ(absolute->x, 0.0f);
    EXPECT_EQ(absolute->pathXStart, 0.0f);
    EXPECT_EQ(absolute->pathPosition, 0.0f);

    auto backwards = Make(40, 40);
    // A negative speed starts at the far end, position 1, so x is 100.
    Instance_StartPath(backwards.get(), line, -4, 1, 0, false, 0);
    EXPECT_EQ(backwards->x, 100.0f);
    EXPECT_EQ(backwards->pathPosition, 1.0f);

    auto relative = Make(40, 40);
    Instance_StartPath(relative.get(), line, 4, 2, 90, true, 0);
    EXPECT_EQ(relative->x, 40.0f);
    EXPECT_EQ(relative->pathXStart, 40.0f);
    // Speed 4 on a path scaled to length 200 is 0.02 of it, which is still 4 pixels. Turned by 90
    // degrees they point up, so y goes from 40 to 36.
    Instance_AdvancePath(relative.get()); // 0.02 along, scaled 2, turned 90 degrees: up
    EXPECT_NEAR(relative->x, 40, 1e-4);
    EXPECT_NEAR(relative->y, 36, 1e-4);
    EXPECT_FLOAT_EQ(relative->direction, 90);

    // An unknown path index and a negative scale are both refused, leaving the instance without a
    // path. The same holds for the path without points below.
    for (auto [path, scale] : {std::pair{999, 1.0f}, std::pair{line, -1.0f}}) {
        auto none = Make();
        Instance_StartPath(none.get(), path, 4, scale, 0, false, 0);
        EXPECT_EQ(none->pathIndex, -1);
    }
    const int empty = Path_Add();
    auto onEmpty = Make();
    Instance_StartPath(onEmpty.get(), empty, 4, 1, 0, false, 0);
    EXPECT_EQ(onEmpty->pathIndex, -1);
}

TEST_F(PathFollowTest, PointSpeedScalesTheAdvance)
{
    // Halfway between 100 and 300 the point speed is 200 percent, so the usual step of 0.05
    // doubles and 0.5 becomes 0.6.
    Path_Get(line)->ChangePoint(1, 100, 0, 300); // speed 100 at 0, 300 at the end
    auto i = OnLine(0.5f, 5, 0);                // point speed 200 there
    Instance_AdvancePath(i.get());
    EXPECT_NEAR(i->pathPosition, 0.6f, 1e-6);
}

} // namespace
