// Pictures of a physics room on the OpenGL device (run under xvfb-run): boxes
// fall onto the ground and stack, a chain hung from a fixed post swings, and a
// Draw event shows the world with physics_world_draw_debug (shapes, joints and
// centres of mass), compared after the first and the hundred-and-eightieth step with the
// references in tests/physics/data (VL_WRITE_REFERENCES=1 writes them instead).
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/Run_Command.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "Platform/MemoryManager.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/PictureTest.h"

#include <gtest/gtest.h>

namespace {

using harness::Num;

constexpr int kWidth = 320, kHeight = 240;
constexpr int kDraw = 8;

class PhysicsPictureTest : public ::testing::Test {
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
        DrawRoom();
        GraphicsFlush();
        PictureTest_ExpectApplicationSurface(reference, kWidth, kHeight);
        End_Frame(false);
    }
    // A body of a box (half sizes in pixels) of the density for a new instance of the object.
    CInstance* Box(int object, float x, float y, double halfWidth, double halfHeight, double density)
    {
        CInstance* instance = Command_CreateInstance(object, x, y);
        const double f = Builtin_CallNumbers("physics_fixture_create", {}).val;
        Builtin_CallNumbers("physics_fixture_set_box_shape", {f, halfWidth, halfHeight});
        Builtin_CallNumbers("physics_fixture_set_density", {f, density});
        Builtin_CallNumbers("physics_fixture_set_friction", {f, 0.6});
        Builtin_Call("physics_fixture_bind", {Num(f), Num(-1)}, instance);
        Builtin_CallNumbers("physics_fixture_delete", {f});
        return instance;
    }
    GameHarness harness;
};

TEST_F(PhysicsPictureTest, BoxesStackAndAChainSwings)
{
    vlpack::GameDescription game;
    game.header.windowWidth = kWidth;
    game.header.windowHeight = kHeight;
    // Boxes collide with the ground and with each other; the chain's links with nothing.
    game.objects = {MakeObject("obj_ground", {{4, 1}}), MakeObject("obj_box", {{4, 0}, {4, 1}}),
                    MakeObject("obj_link", {}), MakeObject("obj_view", {{kDraw, 0}})};
    vlpack::Room room = MakeRoom("room", {Placed(3, 100001, 0, 0)});
    room.width = kWidth;
    room.height = kHeight;
    room.speed = 60;
    room.colour = 0x202020;
    room.physicsWorld = true;
    room.gravityX = 0;
    room.gravityY = 10;
    room.pixelsToMetres = 0.1f;
    game.rooms = {room};
    harness.On(vlpack::EventFunctionName("obj_view", kDraw, 0), [](CInstance*, CInstance*, RValue*, int, RValue**) {
        Builtin_CallNumbers("physics_world_draw_debug", {1 | 2 | 4});
    });
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    harness.Start();
    Draw_InitDefaults(); // the start-up's circle precision, whatever ran before

    Box(0, 110, 220, 100, 8, 0);
    for (int i = 0; i < 3; ++i)
        Box(1, 100.0f + 3 * i, 150.0f - 40 * i, 12, 12, 1);
    // A chain of six links hung level from a post, free to turn.
    CInstance* previous = Box(2, 230, 30, 4, 4, 0);
    for (int i = 1; i <= 6; ++i) {
        CInstance* link = Box(2, 230 + 12.0f * i, 30, 6, 2, 1);
        Builtin_Call("physics_joint_revolute_create",
                     {Num(previous->id), Num(link->id), Num(224 + 12.0f * i), Num(30), Num(0), Num(0), Num(0), Num(0),
                      Num(0), Num(0), Num(0)},
                     nullptr);
        previous = link;
    }

    harness.RunFrames(1);
    ExpectPicture("tests/physics/data/physics_step1.png");
    harness.RunFrames(179);
    ExpectPicture("tests/physics/data/physics_step180.png");
}

} // namespace
