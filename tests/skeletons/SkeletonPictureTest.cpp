// Pictures of a skeleton sprite on the OpenGL device (run under xvfb-run): the
// fixture skeleton shown by an instance of a room at speed 60, animating
// through the real frames (its default drawing poses it at its image index),
// compared after the first step and half a second later with the references
// in tests/skeletons/data (VL_WRITE_REFERENCES=1 writes them instead); the
// bounds outline of draw_skeleton_collision.
#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "SkeletonGame.h"
#include "support/BuiltinCall.h"
#include "support/GameHarness.h"
#include "support/PictureTest.h"

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr int kDraw = 8;

class SkeletonPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_Options = CommandLineOptions();
        g_D3D = D3DState();
        g_MainWindow.displayChangeCountdown = 0;
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
        ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
    }
    static void TearDownTestSuite() { PictureTest_CloseDevice(); }
    void TearDown() override
    {
        harness.End();
        Surface_FreeAll();
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
    }
    void ExpectPicture(const char* reference)
    {
        ASSERT_TRUE(Start_Frame());
        // Point sampling whatever an earlier game of the process left.
        GR_D3D_SetTextureInterpolation(false);
        DrawRoom();
        GraphicsFlush();
        PictureTest_ExpectApplicationSurface(reference, kWidth, kHeight);
        End_Frame(false);
    }
    GameHarness harness;
};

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
