// Parts of the world as the game draws them after 60 frames on the OpenGL
// device (run under xvfb-run), compared with references in tests/game/data
// (VL_WRITE_REFERENCES=1 writes them): the start area (world_start.png: the
// ground, the meadow discs, the sand patches, the posts, walls, mailbox and
// letter, the trees, bushes and mushrooms, the placed sticks and a roofing
// sheet, and the faint shadows of the crowns and two bodies), and the shed
// (world_shed.png).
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
    // The placed world with the camera over (x, y) at the zoom.
    void Prepare(double x, double y, double zoom)
    {
        // The camera over (x, y): its step keeps it there and computes its projection
        // from these; its full-screen switch of the first step is left out.
        GameCode_SetBuiltin(camera, BVAR_x, GValue(x));
        GameCode_SetBuiltin(camera, BVAR_y, GValue(y));
        for (const auto& [variable, value] : {std::make_pair(VAR_rotation, 0.0), std::make_pair(VAR_pitch, -30.0),
                                              std::make_pair(VAR_game_zoom, zoom)})
            GameCode_Set(camera, variable, GValue(value));
        GameCode_SetBuiltin(camera, BVAR_alarm, 1, GValue(-1));
        // With its angle point set aside the camera's follow waits: it stays over this spot.
        GameCode_Call(camera, camera, BFN_instance_deactivate_object, int(OBJ_camera_angle_point));
        // The intro, which covers the screen for its first 170 steps, is left out.
        CInstance* intro = harness.FirstInstanceOf(OBJ_intro);
        if (intro != nullptr) GameCode_Call(intro, intro, BFN_instance_destroy);
        for (const auto& [variable, value] : {std::make_pair(VAR_menu, 0.0), std::make_pair(VAR_current_arena, -4.0),
                                              std::make_pair(VAR_text_scale, 1.0), std::make_pair(VAR_pixel_scale, 1.0)})
            GameCode_Set(camera, variable, GValue(value));
    }
    CInstance* Create(int object, double x, double y)
    {
        return Instance_FindById(GameCode_Call(camera, camera, BFN_instance_create, x, y, object).Int32());
    }
    // How many pixels of each colour (0xRRGGBB) the picture holds.
    static std::map<uint32_t, int> Colours(const uint8_t* pixels)
    {
        std::map<uint32_t, int> colours;
        for (size_t k = 0; k < size_t(kWidth) * kHeight * 4; k += 4)
            ++colours[uint32_t(pixels[k + 2]) << 16 | uint32_t(pixels[k + 1]) << 8 | pixels[k]];
        return colours;
    }
    // Runs the frames, then draws the room into the application surface and reads it
    // (null on failure; the caller frees the pixels and ends the frame).
    uint8_t* FramesThenPixels(int frames)
    {
        GameWorld_AssumeNeighboursBuilt(true);
        // Texture interpolation as a fresh game starts it, whatever an earlier test left.
        GameCode_Call(camera, camera, BFN_texture_set_interpolation, 0);
        try {
            harness.RunFrames(frames);
        } catch (const ScriptStopped&) {
            ADD_FAILURE() << "the game stopped: " << errors.back();
            return nullptr;
        }
        if (!errors.empty() || !Start_Frame()) return nullptr;
        DrawRoom();
        GraphicsFlush();
        // The room as drawn into the application surface, whatever window earlier tests left.
        const int surface = Surface_GetApplicationSurface();
        if (!Surface_Exists(surface) || Surface_GetWidth(surface) != kWidth) {
            End_Frame(false);
            return nullptr;
        }
        return GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(surface)), 0, 0, kWidth, kHeight);
    }
};

// The shed a second after the start: the tall and the short post standing in their
// holes, the cross beam hanging from its joint, the short beam lying at 45 degrees.
TEST_F(WorldPicture, TheShedAfterSixtyFrames)
{
    Prepare(190, 110, 0.9);
    uint8_t* pixels = FramesThenPixels(60);
    ASSERT_NE(pixels, nullptr) << (errors.empty() ? "" : errors.front());
    PictureTest_ExpectReference("tests/game/data/world_shed.png", pixels, kWidth, kHeight, PictureAlpha::Opaque);
    MemoryManager::Free(pixels);
    End_Frame(false);
    EXPECT_TRUE(errors.empty());
}

TEST_F(WorldPicture, TheStartAreaAfterSixtyFrames)
{
    // The mailbox corner and the start pocket's passage.
    Prepare(620, -420, 0.6);
    // Two bodies in view whose drawing registers shadows.
    CInstance* ball = Create(OBJ_obj_ball, 560, -380);
    ASSERT_NE(ball, nullptr);
    GameCode_Set(ball, VAR_z, GValue(120));
    GameCode_Set(ball, VAR_radius, GValue(40));
    uint8_t* pixels = FramesThenPixels(60);
    ASSERT_NE(pixels, nullptr) << (errors.empty() ? "" : errors.front());
    // The ground, the meadow discs, the post bases, the shadows over the meadow, the
    // trunks, the leaf clusters of the trees (in the commonest leaf colour) and of the two smaller bushes.
    std::map<uint32_t, int> colours = Colours(pixels);
    for (uint32_t rgb : {0x253A2Cu, 0xC9CC78u, 0xF2D296u, 0xC4C775u, 0x996846u, 0x5D8446u, 0x537048u, 0x355440u})
        EXPECT_GT(colours[rgb], 100) << std::hex << rgb;
    PictureTest_ExpectReference("tests/game/data/world_start.png", pixels, kWidth, kHeight, PictureAlpha::Opaque);
    MemoryManager::Free(pixels);
    End_Frame(false);
    EXPECT_TRUE(errors.empty());
}

} // namespace
