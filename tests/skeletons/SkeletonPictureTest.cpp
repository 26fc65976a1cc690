// Pictures of a skeleton sprite on the OpenGL device (run under xvfb-run): the
// fixture skeleton shown by an instance of a room at speed 60, animating
// through the real frames (its default drawing poses it at its image index),
// compared after the first step and half a second later with the references
// in tests/skeletons/data (VL_WRITE_REFERENCES=1 writes them instead); the
// bounds outline of draw_skeleton_collision.
#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "SkeletonGame.h"
#include "support/BuiltinCall.h"
#include "support/GamePictureTest.h"

#include <gtest/gtest.h>

namespace {

constexpr int kDraw = 8;

using SkeletonPictureTest = GamePictureTest;

TEST_F(SkeletonPictureTest, InstanceAnimatesThroughTheFrames)
{
    ASSERT_TRUE(harness.Load(SkeletonGame())) << harness.Error();
    harness.Start();
    CInstance* hero = harness.FirstInstanceOf(0);
    ASSERT_NE(hero, nullptr);
    harness.RunFrames(1);
    ExpectPicture("tests/skeletons/data/skeleton_step1.png");
    harness.RunFrames(30); // half a second on: the arm a further 45 degrees round
    ExpectPicture("tests/skeletons/data/skeleton_step31.png");
    CSkeletonInstance* state = Skeleton_InstanceOf(hero);
    ASSERT_NE(state, nullptr);
    EXPECT_GT(state->StoredFrame(), 0);
}

TEST_F(SkeletonPictureTest, CollisionOutlineAndAFreelyPosedCopy)
{
    // A Draw event that draws the sprite at a fixed time and its bounds outline.
    harness.On(vlpack::EventFunctionName("hero", kDraw, 0), [](CInstance* self, CInstance*, RValue*, int, RValue**) {
        Draw_SetColour(0x00FF00);
        Builtin_CallNumbers("draw_skeleton_collision", {0, 0, 0, 160, 120, 2, 2, 0, 0});
        RValue args[11];
        for (RValue& a : args) RValue_SetReal(&a, 0);
        RValue_CreateString(&args[1], "swing");
        RValue_CreateString(&args[2], "");
        const double numbers[] = {0.75, 200, 180, 1, 1, 0, 0xFFFFFF, 0.5};
        for (int i = 0; i < 8; ++i) RValue_SetReal(&args[3 + i], numbers[i]);
        RValue result = Builtin_Call("draw_skeleton_time", std::vector<RValue>(args, args + 11), self);
        EXPECT_EQ(result.val, -1);
    });
    ASSERT_TRUE(harness.Load(SkeletonGame({{kDraw, 0}}))) << harness.Error();
    harness.Start();
    harness.RunFrames(1);
    ExpectPicture("tests/skeletons/data/skeleton_collision_time.png");
}

} // namespace
