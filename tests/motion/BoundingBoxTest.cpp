// Bounding boxes in both rounding modes, the shape tests' box rules, and the
// instance-against-instance test.
#include "Files/Motion/Motion_Instance.h"
#include "Files/Object/Instance_Class.h"
#include "motion/MotionTestSupport.h"

#include <array>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

namespace {

using Box = std::array<int32_t, 4>;

// One row of the box tables below. Rows are filled by position, so a new field must go in the same
// place in every row of both tables.
struct BoxCase {
    const char* name;
    int sprite;      // -1: no sprite
    float x, y;
    float xscale, yscale, angle;
    // Only tree on with boxMode off truncates; the other three combinations round to the nearest
    // integer.
    bool tree, boxMode;
    // Left, top, right, bottom, with right and bottom counted as part of the box.
    Box expected;
};

// The test framework builds a new fixture for each test, so sprites that one test adds do not
// collide with the same ids in another.
class BoundingBoxTest : public ::testing::Test {
protected:
    BoundingBoxTest()
    {
        // After the id come the sprite's own left, top, right and bottom, then its origin. With
        // origin 8, 8 the box of sprite 1 reaches 8 pixels to either side of the position.
        sprites.Add(1, 0, 0, 15, 15, 8, 8);
        sprites.Add(2, 0, 0, 31, 15, 0, 0);
        sprites.Add(3, 4, 2, 11, 13, 0, 0, 0); // no frames
    }
    std::unique_ptr<CInstance> Make(int sprite, float x, float y)
    {
        auto instance = std::make_unique<CInstance>(x, y, 100001, -1, false);
        instance->spriteIndex = sprite;
        // Marks the box as stale. Tests that call a shape or instance test without
        // Compute_BoundingBox rely on this, because the box then has to be worked out inside that
        // call.
        instance->bboxDirty = 1;
        return instance;
    }
    // Copies the four numbers into an array so that one comparison checks the whole box.
    static Box BoxOf(const CInstance& i) { return {i.bbox[0], i.bbox[1], i.bbox[2], i.bbox[3]}; }
    TestSprites sprites;
};

TEST_F(BoundingBoxTest, BoxesFollowSpriteScaleAngleAndRoundingMode)
{
    // Worked through for the first row: left is 100 + (0 - 8) = 92, and right is 100 + (15 + 1 -
    // 8) = 108, less the final 1, so 107. With xscale -1 the edges come out as 108 and 92, so they
    // must be swapped before the 1 is taken off. For the quarter turn, the 32 wide sprite spans 50
    // - 32 = 18 up to 50 in y, giving 18..49.
    const BoxCase cases[] = {
        {"worked example", 1, 100, 50, 1, 1, 0, false, false, {92, 42, 107, 57}},
        {"flipped: left and right swap before the final -1", 1, 100, 50, -1, 1, 0, false, false, {92, 42, 107, 57}},
        {"flipped vertically", 1, 100, 50, 1, -1, 0, false, false, {92, 42, 107, 57}},
        {"no sprite: the position truncated", -1, 10.7f, 3.2f, 1, 1, 0, false, false, {10, 3, 10, 3}},
        {"sprite without frames still gives a box", 3, 0, 0, 1, 1, 0, false, false, {4, 2, 11, 13}},
        {"scaled twice", 1, 100, 50, 2, 0.5f, 0, false, false, {84, 46, 115, 53}},
        {"half goes to even (93.5 -> 94)", 1, 101.5f, 50, 1, 1, 0, false, false, {94, 42, 109, 57}},
        {"tree on, box mode off: truncation (93.5 -> 93)", 1, 101.5f, 50, 1, 1, 0, true, false, {93, 42, 108, 57}},
        {"tree on, box mode on: nearest again", 1, 101.5f, 50, 1, 1, 0, true, true, {94, 42, 109, 57}},
        {"tree off, box mode on: nearest", 1, 101.5f, 50, 1, 1, 0, false, true, {94, 42, 109, 57}},
        {"rotated a quarter turn: the long side points up", 2, 100, 50, 1, 1, 90, false, false, {100, 18, 115, 49}},
        {"rotated half a turn", 2, 100, 50, 1, 1, 180, false, false, {68, 34, 99, 49}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the box is computed, since the mode picks the rounding. It is scoped
        // to one pass of the loop.
        CollisionModeScope mode(c.tree, c.boxMode);
        auto instance = Make(c.sprite, c.x, c.y);
        instance->imageXScale = c.xscale;
        instance->imageYScale = c.yscale;
        instance->imageAngle = c.angle;
        Compute_BoundingBox(instance.get(), false);
        EXPECT_EQ(BoxOf(*instance), c.expected);
        // Computing the box must also clear the stale mark.
        EXPECT_EQ(instance->bboxDirty, 0);
    }
}

// Positions no room holds (a script or a save may set any number) give boxes
// held at +-(2^30 - 1) on the side they lie; the shape tests take them.
TEST_F(BoundingBoxTest, FarAndNonFinitePositionsGiveBoxesAtTheLimit)
{
    // This is 2^30 - 1. Even a box from -kFar to kFar is 2147483646 wide, which still fits in
    // int32_t.
    constexpr int32_t kFar = 1073741823;
    // Edges are limited first and the final 1 is taken off right and bottom afterwards. A sprite
    // far to the right therefore gets left kFar and right kFar - 1, an inverted box that overlaps
    // nothing. Without a sprite nothing is taken off, and not-a-number lands on the negative
    // limit.
    const BoxCase cases[] = {
        {"no sprite, far", -1, 1e10f, -1e10f, 1, 1, 0, false, false, {kFar, -kFar, kFar, -kFar}},
        {"no sprite, not a number", -1, NAN, INFINITY, 1, 1, 0, false, false, {-kFar, kFar, -kFar, kFar}},
        {"sprite, far right, nearest", 1, 1e10f, 50, 1, 1, 0, false, false, {kFar, 42, kFar - 1, 57}},
        {"sprite, far left, truncated", 1, -1e10f, 50, 1, 1, 0, true, false, {-kFar, 42, -kFar - 1, 57}},
        {"sprite, huge scale", 1, 0, 0, 1e30f, 1, 0, false, false, {-kFar, -8, kFar - 1, 7}},
        {"sprite, rotated, far", 2, 1e10f, 1e10f, 1, 1, 45, false, false, {kFar, kFar, kFar - 1, kFar - 1}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionModeScope mode(c.tree, c.boxMode);
        auto instance = Make(c.sprite, c.x, c.y);
        instance->imageXScale = c.xscale;
        instance->imageYScale = c.yscale;
        instance->imageAngle = c.angle;
        Compute_BoundingBox(instance.get(), false);
        EXPECT_EQ(BoxOf(*instance), c.expected);
        const Box& b = c.expected;
        // The expected answer is the plain inclusive overlap of the box with 0..10 on both axes.
        // Only the huge scale row meets it, with -kFar..kFar - 1 across and -8..7 down.
        EXPECT_EQ(Instance_CollisionRectangle(instance.get(), 0, 0, 10, 10, false),
                  b[0] <= 10 && b[2] >= 0 && b[1] <= 10 && b[3] >= 0);
    }
    // An ellipse over the whole plane meets a box around its centre.
    auto wide = Make(1, 0, 0);
    // Changing the scale after Make is fine here because the box is still marked stale.
    wide->imageXScale = 1e30f;
    EXPECT_TRUE(Instance_CollisionEllipse(wide.get(), -1e10f, -1e10f, 1e10f, 1e10f, false));
    EXPECT_TRUE(Instance_CollisionLine(wide.get(), -1e10f, 0, 1e10f, 0, false));
}

TEST_F(BoundingBoxTest, PreciseFlagComesFromTheCollisionSpriteAndMaskWinsOverSprite)
{
    // The last two arguments are the frame count and the precise flag. Both differ from sprite 1,
    // as does the box, so the checks can tell which sprite was used.
    sprites.Add(4, 0, 0, 3, 3, 0, 0, 2, true);
    auto instance = Make(1, 0, 0);
    instance->maskIndex = 4;
    Compute_BoundingBox(instance.get(), false);
    EXPECT_EQ(BoxOf(*instance), (Box{0, 0, 3, 3}));
    EXPECT_EQ(instance->preciseCollision, 1);
    instance->maskIndex = -1;
    // The first call cleared the stale mark, yet a direct call must still recompute and drop the
    // precise flag once sprite 1 is used again.
    Compute_BoundingBox(instance.get(), false);
    EXPECT_EQ(instance->preciseCollision, 0);
}

TEST_F(BoundingBoxTest, PointTestUsesTheInclusiveBoxAndNeedsASpriteWithFrames)
{
    auto instance = Make(1, 100, 50); // 92, 42, 107, 57
    // The right edge covers its whole pixel: 107.5 is inside and 108 is the first miss. Rounding
    // the point to the nearest integer would fail here, and would also let 91.9 in as 92.
    EXPECT_TRUE(Instance_CollisionPoint(instance.get(), 107.5f, 50, false));
    EXPECT_FALSE(Instance_CollisionPoint(instance.get(), 108, 50, false));
    EXPECT_TRUE(Instance_CollisionPoint(instance.get(), 92, 42, false));
    EXPECT_FALSE(Instance_CollisionPoint(instance.get(), 91.9f, 42, false));
    EXPECT_FALSE(Instance_CollisionPoint(instance.get(), 100, 57.999f + 0.01f, false));
    auto empty = Make(3, 0, 0); // box 4, 2, 11, 13 but no frames
    EXPECT_FALSE(Instance_CollisionPoint(empty.get(), 5, 5, false));
    // The point 100, 50 lies inside the box, so only the deletion mark can make this test fail.
    instance->markedForDeletion = 1;
    EXPECT_FALSE(Instance_CollisionPoint(instance.get(), 100, 50, false));
}

TEST_F(BoundingBoxTest, RectangleEllipseAndLineRejectByTheBox)
{
    auto i = Make(1, 100, 50); // 92, 42, 107, 57
    struct ShapeCase {
        const char* name;
        float x1, y1, x2, y2;
        bool rectangle, ellipse, line;
    };
    // The line beside the box rises 1.5 in y for each step in x, so at the box's left edge, x =
    // 92, it is already at y = 78, below the bottom edge 57. The line through the box reaches the
    // top edge 42 at x = 96.
    const ShapeCase cases[] = {
        {"inside", 95, 45, 100, 50, true, true, true},
        {"touching the right edge + 1 exclusive", 108, 45, 120, 50, false, false, false},
        {"just inside the right edge", 107.5f, 45, 120, 50, true, true, true},
        {"corners given reversed", 100, 50, 95, 45, true, true, true},
        {"left of the box", 80, 40, 91.5f, 60, false, false, false},
        // The ellipse inscribed in 60..93 x 20..43 misses the box corner (92, 42).
        {"box corner outside the ellipse", 60, 20, 93, 43, true, false, true},
        // A steep line whose bounding rectangle overlaps the box but which
        // passes below its left part.
        {"line beside the box", 60, 30, 100, 90, true, true, false},
        {"line through the box", 80, 30, 120, 60, true, true, true},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Instance_CollisionRectangle(i.get(), c.x1, c.y1, c.x2, c.y2, false), c.rectangle);
        EXPECT_EQ(Instance_CollisionEllipse(i.get(), c.x1, c.y1, c.x2, c.y2, false), c.ellipse);
        EXPECT_EQ(Instance_CollisionLine(i.get(), c.x1, c.y1, c.x2, c.y2, false), c.line);
        // Swapping the end points must not change the answer, whichever way the line runs.
        EXPECT_EQ(Instance_CollisionLine(i.get(), c.x2, c.y2, c.x1, c.y1, false), c.line) << "right to left";
    }
}

TEST_F(BoundingBoxTest, EllipseContainsPointUsesIntegerCentreAndHalfSizes)
{
    // A point is inside when the squared offsets, each divided by its half size, add up to at most
    // 1. The ends of the axes give exactly 1 and count as inside, while the corner (10, 0) gives 1
    // + 1 = 2.
    const int32_t box[4] = {0, 0, 10, 6}; // centre (5, 3), half sizes 5, 3
    EXPECT_TRUE(Ellipse_ContainsPoint(box, 5, 3));
    EXPECT_TRUE(Ellipse_ContainsPoint(box, 10, 3));
    EXPECT_TRUE(Ellipse_ContainsPoint(box, 5, 0));
    EXPECT_FALSE(Ellipse_ContainsPoint(box, 10, 0));
    EXPECT_FALSE(Ellipse_ContainsPoint(box, 11, 3));
}

TEST_F(BoundingBoxTest, InstancesOverlapByBoxNeverWithThemselvesOrWhenMarked)
{
    auto a = Make(1, 100, 50); // 92..107
    auto b = Make(1, 115, 50); // 107..122: shares column 107
    auto c = Make(1, 116, 50); // 108..123
    // Its box is the single point 100, 50, which lies within the box of a. The expected miss
    // therefore comes from having no sprite, not from the distance.
    auto noSprite = Make(-1, 100, 50);
    EXPECT_TRUE(Collision_Instance(a.get(), b.get(), true));
    EXPECT_TRUE(Collision_Instance(b.get(), a.get(), true));
    EXPECT_FALSE(Collision_Instance(a.get(), c.get(), true));
    // Make passes 100001 to every instance, and a still hits b above, so an instance cannot be
    // recognised as itself by that number.
    EXPECT_FALSE(Collision_Instance(a.get(), a.get(), true));
    EXPECT_FALSE(Collision_Instance(a.get(), noSprite.get(), true));
    b->markedForDeletion = 1;
    EXPECT_FALSE(Collision_Instance(a.get(), b.get(), true));
}

TEST_F(BoundingBoxTest, PreciseTestsRunOnlyWhenAskedAndTheSpriteIsPrecise)
{
    sprites.Add(5, 0, 0, 15, 15, 0, 0, 1, true);
    // The lambda captures nothing, so the counter it shares with the test is static. A static
    // keeps its value if the test runs again in the same process, hence the reset.
    static int calls;
    calls = 0;
    CollisionMaskServices services = Motion_MaskServices();
    // Always answers no, so a false result shows that the mask test overruled the overlapping
    // boxes, 0..15 and 2..17.
    services.instances = [](int32_t, const MaskPlacement&, int32_t, const MaskPlacement&) {
        ++calls;
        return false;
    };
    Motion_SetMaskServices(services);
    auto a = Make(5, 0, 0);
    auto b = Make(1, 10, 10);
    EXPECT_TRUE(Collision_Instance(a.get(), b.get(), false));
    EXPECT_EQ(calls, 0);
    // Sprite 1 is not precise, so one precise instance of the pair is enough to have the mask
    // asked.
    EXPECT_FALSE(Collision_Instance(a.get(), b.get(), true));
    EXPECT_EQ(calls, 1);
}

TEST_F(BoundingBoxTest, PreciseShapeTestsAskTheMaskOnlyForPreciseInstancesWithFrames)
{
    sprites.Add(5, 0, 0, 15, 15, 0, 0, 1, true);
    sprites.Add(6, 0, 0, 15, 15, 0, 0, 0, true); // precise but without frames
    static int calls, lastSprite;
    static bool answer;
    CollisionMaskServices services = Motion_MaskServices();
    services.rectangle = [](int32_t sprite, const MaskPlacement&, int32_t, int32_t, int32_t, int32_t) {
        ++calls, lastSprite = sprite;
        return answer;
    };
    // Rectangle and ellipse tests share one callback taking integer corners; the line callback
    // takes floats.
    services.ellipse = services.rectangle;
    services.line = [](int32_t sprite, const MaskPlacement&, float, float, float, float) {
        ++calls, lastSprite = sprite;
        return answer;
    };
    Motion_SetMaskServices(services);
    struct Case {
        const char* name;
        int sprite, mask;
        bool precise, answer;
        bool expected;
        int expectedCalls;
    };
    // A precise sprite without frames misses without the mask being asked, even though the
    // prepared answer is yes. A sprite that is not precise keeps its box hit, even though the
    // prepared answer is no.
    const Case cases[] = {
        {"not asked for", 5, -1, false, false, true, 0},
        {"precise sprite: the mask decides (no)", 5, -1, true, false, false, 1},
        {"precise sprite: the mask decides (yes)", 5, -1, true, true, true, 1},
        {"the mask sprite is the one asked", 1, 5, true, false, false, 1},
        {"sprite not precise", 1, -1, true, false, true, 0},
        {"precise sprite without frames", 6, -1, true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto i = Make(c.sprite, 100, 100); // boxes cover 101..106 either way
        i->maskIndex = c.mask;
        answer = c.answer;
        calls = 0;
        lastSprite = -1;
        EXPECT_EQ(Instance_CollisionRectangle(i.get(), 101, 101, 106, 106, c.precise), c.expected);
        EXPECT_EQ(Instance_CollisionEllipse(i.get(), 101, 101, 106, 106, c.precise), c.expected);
        EXPECT_EQ(Instance_CollisionLine(i.get(), 101, 101, 106, 106, c.precise), c.expected);
        // Each row runs three shape tests, and each of them may ask the mask at most once.
        EXPECT_EQ(calls, 3 * c.expectedCalls);
        if (c.expectedCalls > 0) {
            // Holds the sprite from the last of the three calls, the line test. A mask sprite,
            // when set, replaces the instance's own.
            EXPECT_EQ(lastSprite, c.mask >= 0 ? c.mask : c.sprite);
        }
    }
    // Without an installed precise test the box answer stands.
    services.rectangle = nullptr;
    Motion_SetMaskServices(services);
    // A call that still reached the old callback would now return no, so the hit below can come
    // only from the box.
    answer = false;
    auto i = Make(5, 100, 100);
    EXPECT_TRUE(Instance_CollisionRectangle(i.get(), 101, 101, 106, 106, true));
}

} // namespace
