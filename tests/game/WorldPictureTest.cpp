// Parts of the world as the game draws them after 60 frames on the OpenGL
// device (run under xvfb-run), compared with references in tests/game/data
// (VL_WRITE_REFERENCES=1 writes them): the start area (world_start.png: the
// ground, the meadow discs, the post bases, the trees, bushes, mushrooms and a
// trunk line, and the faint shadows of the crowns and two bodies) and the
// orchard (world_orchard.png). Some placed objects' own Create events are not
// built yet: the test gives the variables they set.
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
    // The camera over (x, y): its step keeps it there (the player character's events, which it
    // follows, are not built yet) and computes its projection from these; its full-screen switch
    // of the first step and the intro, which covers the screen for its first 170 steps, are
    // left out. The placed objects whose own Create is not built get the variables it sets.
    void Overlook(double x, double y)
    {
        GameCode_SetBuiltin(camera, BVAR_x, GValue(x));
        GameCode_SetBuiltin(camera, BVAR_y, GValue(y));
        for (const auto& [variable, value] : {std::make_pair(VAR_rotation, 0.0), std::make_pair(VAR_pitch, -30.0),
                                              std::make_pair(VAR_game_zoom, 0.6)})
            GameCode_Set(camera, variable, GValue(value));
        GameCode_SetBuiltin(camera, BVAR_alarm, 1, GValue(-1));
        // With its angle point set aside the camera's follow waits: it stays over this spot.
        GameCode_Call(camera, camera, BFN_instance_deactivate_object, int(OBJ_camera_angle_point));
        CInstance* intro = harness.FirstInstanceOf(OBJ_intro);
        ASSERT_NE(intro, nullptr);
        GameCode_Call(intro, intro, BFN_instance_destroy);
        for (const auto& [variable, value] :
             {std::make_pair(VAR_menu, 0.0), std::make_pair(VAR_current_arena, -4.0),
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
    }
    CInstance* Create(int object, double x, double y)
    {
        return Instance_FindById(GameCode_Call(camera, camera, BFN_instance_create, x, y, object).Int32());
    }
    // Runs the frames with the neighbours' waits over, draws the room into the application
    // surface and compares it with the reference; the colours of the picture come back.
    std::map<uint32_t, int> ExpectAfterFrames(int frames, const char* reference)
    {
        std::map<uint32_t, int> colours;
        GameWorld_AssumeNeighboursBuilt(true);
        harness.RunFrames(frames);
        EXPECT_TRUE(errors.empty()) << errors.front();
        if (!errors.empty() || !Start_Frame()) return colours;
        DrawRoom();
        GraphicsFlush();
        // The room as drawn into the application surface, whatever window earlier tests left.
        const int surface = Surface_GetApplicationSurface();
        EXPECT_TRUE(Surface_Exists(surface));
        EXPECT_EQ(Surface_GetWidth(surface), kWidth);
        uint8_t* pixels =
            GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(surface)), 0, 0, kWidth, kHeight);
        EXPECT_NE(pixels, nullptr);
        if (pixels != nullptr) {
            for (size_t k = 0; k < size_t(kWidth) * kHeight * 4; k += 4)
                ++colours[uint32_t(pixels[k + 2]) << 16 | uint32_t(pixels[k + 1]) << 8 | pixels[k]];
            PictureTest_ExpectReference(reference, pixels, kWidth, kHeight, PictureAlpha::Opaque);
            MemoryManager::Free(pixels);
        }
        End_Frame(false);
        EXPECT_TRUE(errors.empty());
        return colours;
    }
};

TEST_F(WorldPicture, TheStartAreaAfterSixtyFrames)
{
    // Over the mailbox corner and the start pocket's passage.
    Overlook(620, -420);
    // Two bodies in view whose drawing registers shadows.
    CInstance* ball = Create(OBJ_obj_ball, 560, -380);
    ASSERT_NE(ball, nullptr);
    GameCode_Set(ball, VAR_z, GValue(120));
    GameCode_Set(ball, VAR_radius, GValue(40));
    std::map<uint32_t, int> colours = ExpectAfterFrames(60, "tests/game/data/world_start.png");
    // The ground, the meadow discs, the post bases, the shadows over the meadow, the
    // trunks, the leaf clusters of the trees (in the commonest leaf colour) and of the two smaller bushes.
    for (uint32_t rgb : {0x253A2Cu, 0xC9CC78u, 0xF2D296u, 0xC4C775u, 0x996846u, 0x5D8446u, 0x537048u, 0x355440u})
        EXPECT_GT(colours[rgb], 100) << std::hex << rgb;
}

// The orchard: its tree with an apple hanging in the crown, the free apple on
// the ground, bushes, mushrooms and meadow, and what the player brings about
// there: a hole with a planted apple beside it, a grass patch, a weed and a flower.
// (A suite of its own: its device is made afresh, as for the start area.)
class OrchardPicture : public WorldPicture {};

TEST_F(OrchardPicture, TheOrchardAfterSixtyFrames)
{
    Overlook(-680, 520);
    CInstance* tree = nullptr;
    ForEach(OBJ_obj_tree, [&](CInstance* i) {
        if (GameCode_GetBuiltin(i, BVAR_x).Real() == -820) tree = i;
    });
    ASSERT_NE(tree, nullptr);
    GameCode_Call(camera, camera, BFN_random_set_seed, 54);
    CInstance* apple = Create(OBJ_obj_apple, -800, 480);
    const GValue crown = GameCode_Get(tree, VAR_top);
    GameCode_Set(apple, VAR_my_tree_top, crown);
    GameCode_Set(apple, VAR_tree_top_offset_x, GValue(12));
    GameCode_Set(apple, VAR_tree_top_offset_y, GValue(10));
    Create(OBJ_obj_gat, -610, 600);
    Create(OBJ_obj_applehole, -560, 560);
    Create(OBJ_obj_graspatch, -640, 640);
    Create(OBJ_obj_onkruid, -720, 620);
    Create(OBJ_obj_flower, -520, 620);
    std::map<uint32_t, int> colours = ExpectAfterFrames(60, "tests/game/data/world_orchard.png");
    // The meadow, the trunks, the apples' red, the planted apple's disc, the grass patch, the weed's stem.
    for (uint32_t rgb : {0xC9CC78u, 0x996846u, 0xFF515Du, 0xEFBE75u, 0x8C9E4Fu, 0x7C6B5Au})
        EXPECT_GT(colours[rgb], 0) << std::hex << rgb;
    EXPECT_EQ(GameCode_Get(apple, VAR_my_tree_top).Real(), crown.Real()) << "the apple still hangs";
}

} // namespace
