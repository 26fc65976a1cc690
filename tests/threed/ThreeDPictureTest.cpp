// 3D drawing on the OpenGL device (run under xvfb-run), through the built-ins
// of an old-format game's Draw event as compiled code calls them:
// - a lit, fogged scene in perspective: a textured floor, a block, a
//   cylinder, a cone and an ellipsoid, one directional and one point light,
//   compared with tests/threed/data/lit_scene.png;
// - a model's recorded primitive replayed at three places, the third after
//   the draw colour changed (recoloured), with a model of coloured vertices
//   that keeps its colours, compared with tests/threed/data/model_replay.png.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_Light.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "TexturePages.h"
#include "support/BuiltinCall.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/PictureTest.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr int kDraw = 8;

void Call(const char* name, const std::vector<double>& numbers)
{
    RValue result = Builtin_CallNumbers(name, numbers);
    RValue_Free(&result);
}

double Number(const char* name, const std::vector<double>& numbers)
{
    RValue result = Builtin_CallNumbers(name, numbers);
    const double value = RValue_Kind(&result) == KIND_PTR ? double(reinterpret_cast<intptr_t>(result.ptr))
                         : RValue_Kind(&result) == KIND_NUMBER ? result.val
                                                               : -12345;
    RValue_Free(&result);
    return value;
}

// An old-format game whose one page holds a 16 x 16 checker background.
vlpack::GameDescription SceneGame()
{
    vlpack::Image page;
    page.width = page.height = 16;
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            const uint8_t v = ((x / 8) + (y / 8)) % 2 ? 230 : 110;
            page.rgba.insert(page.rgba.end(), {v, v, uint8_t(v - 40), 255});
        }
    vlpack::GameDescription game;
    game.header.windowWidth = kWidth;
    game.header.windowHeight = kHeight;
    game.textures = {{0, 0, vlpack::EncodePng(page)}};
    vlpack::TexturePage entry;
    entry.width = entry.height = entry.cropWidth = entry.cropHeight = entry.fullWidth = entry.fullHeight = 16;
    game.texturePages = {entry};
    vlpack::Background b;
    b.name = "bg_check";
    b.entry = 0;
    game.backgrounds = {b};
    game.objects = {MakeObject("painter", {{kDraw, 0}})};
    vlpack::Room room = MakeRoom("room", {Placed(0, 100001, 0, 0)});
    room.width = kWidth;
    room.height = kHeight;
    room.colour = 0x806040;
    game.rooms = {room};
    return game;
}

class ThreeDPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
    }
    static void TearDownTestSuite() { PictureTest_CloseDevice(); }
    void TearDown() override
    {
        D3DModel_FreeAll();
        harness.End();
        LightState_Reset();
        Surface_FreeAll();
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
        Background_DeleteAll();
    }
    void Run(const char* reference)
    {
        Draw_InitDefaults();
        ASSERT_TRUE(harness.Load(SceneGame())) << harness.Error();
        harness.Start();
        ASSERT_TRUE(Start_Frame());
        DrawRoom();
        GraphicsFlush();
        PictureTest_ExpectApplicationSurface(reference, kWidth, kHeight);
        End_Frame(false);
    }
    GameHarness harness;
};

TEST_F(ThreeDPictureTest, ALitFoggedSceneInPerspective)
{
    harness.On(vlpack::EventFunctionName("painter", kDraw, 0), [](CInstance*, CInstance*, RValue*, int, RValue**) {
        const double check = Number("background_get_texture", {0});
        Call("d3d_start", {});
        Call("d3d_set_projection_ext", {-170, -210, 150, 0, 0, 10, 0, 0, 1, 45, double(kWidth) / kHeight, 1, 1000});
        Call("d3d_set_lighting", {1});
        Call("d3d_light_define_ambient", {0x303030});
        Call("d3d_light_define_direction", {0, 1, 0.6, -1, 0xB0B0B0});
        Call("d3d_light_enable", {0, 1});
        Call("d3d_light_define_point", {1, 60, -40, 50, 160, 0x2020FF});
        Call("d3d_light_enable", {1, 1});
        Call("d3d_set_fog", {1, 0xC0A080, 260, 480});
        Call("draw_set_colour", {0xFFFFFF});
        Call("d3d_draw_floor", {-150, -150, 0, 150, 150, 0, check, 6, 6});
        Call("draw_set_colour", {0x3080FF});
        Call("d3d_draw_block", {-100, -50, 0, -50, 0, 50, -1, 1, 1});
        Call("draw_set_colour", {0x40E040});
        Call("d3d_draw_cylinder", {-20, -90, 0, 30, -40, 70, -1, 1, 1, 1, 24});
        Call("draw_set_colour", {0xFF8040});
        Call("d3d_draw_cone", {40, 10, 0, 100, 70, 80, -1, 1, 1, 1, 24});
        Call("draw_set_colour", {0xF0F0F0});
        Call("d3d_draw_ellipsoid", {-90, 40, 10, -30, 100, 70, -1, 1, 1, 24});
        Call("d3d_set_fog", {0, 0, 0, 0});
        Call("d3d_set_lighting", {0});
        Call("d3d_end", {});
    });
    Run("tests/threed/data/lit_scene.png");
}

TEST_F(ThreeDPictureTest, ARecordedPrimitiveIsReplayedAndRecoloured)
{
    harness.On(vlpack::EventFunctionName("painter", kDraw, 0), [](CInstance*, CInstance*, RValue*, int, RValue**) {
        const double star = Number("d3d_model_create", {}), coloured = Number("d3d_model_create", {});
        Call("d3d_model_primitive_begin", {star, PRIM_TRIANGLEFAN});
        Call("d3d_model_vertex", {star, 0, 0, 0});
        for (int i = 0; i <= 10; ++i) {
            const double r = i % 2 ? 8 : 20, a = i * 3.14159265 / 5;
            Call("d3d_model_vertex", {star, r * std::cos(a), r * std::sin(a), 0});
        }
        Call("d3d_model_primitive_end", {star});
        Call("d3d_model_primitive_begin", {coloured, PRIM_TRIANGLELIST});
        Call("d3d_model_vertex_colour", {coloured, 0, -16, 0, 0x0000FF, 1});
        Call("d3d_model_vertex_colour", {coloured, 16, 14, 0, 0x00FF00, 1});
        Call("d3d_model_vertex_colour", {coloured, -16, 14, 0, 0xFF0000, 1});
        Call("d3d_model_primitive_end", {coloured});
        Call("draw_set_colour", {0x00FFFF});
        Call("d3d_model_draw", {star, 30, 40, 0, -1});
        Call("d3d_model_draw", {star, 80, 40, 0, -1});
        Call("d3d_model_draw", {coloured, 55, 90, 0, -1});
        Call("draw_set_colour", {0xFF40C0});
        Call("d3d_model_draw", {star, 130, 40, 0, -1});
        Call("d3d_model_draw", {coloured, 115, 90, 0, -1});
    });
    Run("tests/threed/data/model_replay.png");
}

} // namespace
