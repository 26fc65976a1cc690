// The start area as the game draws it after 60 frames on the OpenGL device (run
// under xvfb-run): the ground, the meadow discs, the post bases, the trees,
// bushes, mushrooms and a trunk line, and the faint shadows of the crowns and
// two bodies, compared with tests/game/data/world_start.png
// (VL_WRITE_REFERENCES=1 writes it). Some placed objects' own Create events are
// not built yet: the test gives the variables they set.
#include <gtest/gtest.h>

#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Runner/FrameLoop.h"
#include "GameFixture.h"
#include "game/Game_World.h"
#include "support/FakeClock.h"
#include "Host/Window/HostWindow.h"
#include "support/PictureTest.h"

#include <map>

namespace {

constexpr int kWidth = 800, kHeight = 600;

class WorldPicture : public GameFixture {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
    }
    static void TearDownTestSuite() { PictureTest_CloseDevice(); }
    void SetUp() override
    {
        ownInstances = false;
        // The window at this size (the camera's view follows the window), and the application
        // surface as a fresh window of this size starts it, whatever earlier games left.
        HostWindow_SetSize(kWidth, kHeight);
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
        AppSurface_Init(kWidth, kHeight);
        GameFixture::SetUp();
        harness.Start();
        ASSERT_TRUE(errors.empty()) << errors.front();
        camera = harness.FirstInstanceOf(OBJ_o_camera);
        ASSERT_NE(camera, nullptr);
        caller = camera;
    }
    void TearDown() override
    {
        GameWorld_AssumeNeighboursBuilt(false);
        harness.End();
        GameFixture::TearDown();
        Surface_FreeAll();
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
    }
    // The clock that seeds the generator after each placement: the same world every run.
    FakeClock clock;
    // Every instance of the object (and its children).
    template <class F>
    void ForEach(int object, F f)
    {
        CInstance* self = camera;
        CInstance* other = camera;
        for (GameWith with(self, other, object); with.Next();) f(self);
    }
};

TEST_F(WorldPicture, TheStartAreaAfterSixtyFrames)
{
    // The camera over the mailbox corner and the start pocket's passage: its step keeps it there
    // (the player character's events, which it follows, are not built yet) and computes its
    // projection from these; its full-screen switch of the first step is left out.
    GameCode_SetBuiltin(camera, BVAR_x, GValue(620));
    GameCode_SetBuiltin(camera, BVAR_y, GValue(-420));
    for (const auto& [variable, value] : {std::make_pair(VAR_rotation, 0.0), std::make_pair(VAR_pitch, -30.0),
                                          std::make_pair(VAR_game_zoom, 0.6)})
        GameCode_Set(camera, variable, GValue(value));
    GameCode_SetBuiltin(camera, BVAR_alarm, 1, GValue(-1));
    // With its angle point set aside the camera's follow waits: it stays over this spot.
    GameCode_Call(camera, camera, BFN_instance_deactivate_object, int(OBJ_camera_angle_point));
    // The intro, which covers the screen for its first 170 steps, is left out.
    CInstance* intro = harness.FirstInstanceOf(OBJ_intro);
    ASSERT_NE(intro, nullptr);
    GameCode_Call(intro, intro, BFN_instance_destroy);
    for (const auto& [variable, value] : {std::make_pair(VAR_menu, 0.0), std::make_pair(VAR_current_arena, -4.0),
                                          std::make_pair(VAR_text_scale, 1.0), std::make_pair(VAR_pixel_scale, 1.0)})
        GameCode_Set(camera, variable, GValue(value));
    const GValue cam(double(camera->id));
    ForEach(OBJ_obj_zand_patch, [&](CInstance* i) {
        GameCode_SetBuiltin(i, BVAR_sprite_index, GValue(int(SPR_spr_zandpatch)));
        GameCode_Set(i, VAR_scale, GValue(0.5));
        GameCode_Set(i, VAR_angle, GValue(30));
        GameCode_Set(i, VAR_camera, cam);
    });
    ForEach(OBJ_obj_einde_arena, [&](CInstance* i) { GameCode_Set(i, VAR_camera, cam); });
    // The trunk lines' camera comes from the fence piece's Create.
    ForEach(OBJ_obj_boomstronk, [&](CInstance* i) { GameCode_Set(i, VAR_camera, cam); });
    ForEach(OBJ_obj_golfplaat, [&](CInstance* i) {
        GameCode_Set(i, VAR_draw_radius, GValue(20));
        GameCode_Set(i, VAR_angle, GValue(0));
    });
    ForEach(OBJ_obj_brievenbus, [&](CInstance* i) {
        for (GameVariable v : {VAR_for_x, VAR_for_y, VAR_side_x, VAR_side_y}) GameCode_Set(i, v, GValue(0));
    });
    // Two bodies in view whose drawing registers shadows.
    CInstance* ball = Instance_FindById(
        GameCode_Call(camera, camera, BFN_instance_create, 560, -380, int(OBJ_obj_ball)).Int32());
    ASSERT_NE(ball, nullptr);
    GameCode_Set(ball, VAR_z, GValue(120));
    GameCode_Set(ball, VAR_radius, GValue(40));
    GameWorld_AssumeNeighboursBuilt(true);
    harness.RunFrames(60);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(Start_Frame());
    DrawRoom();
    GraphicsFlush();
    // The room as drawn into the application surface, whatever window earlier tests left.
    const int surface = Surface_GetApplicationSurface();
    ASSERT_TRUE(Surface_Exists(surface));
    ASSERT_EQ(Surface_GetWidth(surface), kWidth);
    uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(surface)), 0, 0, kWidth, kHeight);
    ASSERT_NE(pixels, nullptr);
    // The ground, the meadow discs, the post bases, the shadows over the meadow, the
    // trunks, the leaf clusters of the trees (in the commonest leaf colour) and of the two smaller bushes.
    std::map<uint32_t, int> colours;
    for (size_t k = 0; k < size_t(kWidth) * kHeight * 4; k += 4)
        ++colours[uint32_t(pixels[k + 2]) << 16 | uint32_t(pixels[k + 1]) << 8 | pixels[k]];
    for (uint32_t rgb : {0x253A2Cu, 0xC9CC78u, 0xF2D296u, 0xC4C775u, 0x996846u, 0x5D8446u, 0x537048u, 0x355440u})
        EXPECT_GT(colours[rgb], 100) << std::hex << rgb;
    PictureTest_ExpectReference("tests/game/data/world_start.png", pixels, kWidth, kHeight, PictureAlpha::Opaque);
    MemoryManager::Free(pixels);
    End_Frame(false);
    EXPECT_TRUE(errors.empty());
}

} // namespace
