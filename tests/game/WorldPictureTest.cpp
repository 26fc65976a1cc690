// Parts of the world as the game draws them after 60 frames on the OpenGL
// device (run under xvfb-run), compared with references in tests/game/data
// (VL_WRITE_REFERENCES=1 writes them): the start area (world_start.png: the
// ground, the meadow discs, the sand patches, the posts, walls, mailbox and
// letter, the trees, bushes and mushrooms, the placed sticks and a roofing
// sheet, and the faint shadows of the crowns and two bodies), the shed
// (world_shed.png) and the orchard (world_orchard.png); and the craft prompt of
// the talk box in play on a 1280 x 720 screen (text_prompt_1280.png).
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
#include "Files/IO/IO_Main.h"
#include "GameFixture.h"
#include "game/Game_World.h"
#include "support/FakeClock.h"
#include "Host/Window/HostWindow.h"
#include "support/PictureTest.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

VLS_FUNCTION(vls_Script_apples_in_tree);
VLS_FUNCTION(vls_Script_set_pixel_size);

namespace {

// The world as the game draws it into a screen of W x H pixels.
template <int W, int H> class WorldPictureAt : public GameFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(PictureTest_OpenDevice(W, H)) << "no display: run under xvfb-run"; }
    static void TearDownTestSuite() { PictureTest_CloseDevice(); }
    void SetUp() override
    {
        ownInstances = false;
        // The window at this size (the camera's view follows the window), and the application
        // surface as a fresh window of this size starts it, whatever earlier games left.
        HostWindow_SetSize(W, H);
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
        AppSurface_Init(W, H);
        GameFixture::SetUp();
        harness.Start();
        ASSERT_TRUE(errors.empty()) << errors.front();
        camera = harness.FirstInstanceOf(OBJ_o_camera);
        ASSERT_NE(camera, nullptr);
        caller = camera;
    }
    void TearDown() override
    {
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
    // The placed world with the camera over (x, y) at the zoom, turned by the rotation.
    void Prepare(double x, double y, double zoom, double rotation = 0)
    {
        // The camera over (x, y): its step keeps it there and computes its projection
        // from these; its full-screen switch of the first step is left out.
        GameCode_SetBuiltin(camera, BVAR_x, GValue(x));
        GameCode_SetBuiltin(camera, BVAR_y, GValue(y));
        for (const auto& [variable, value] : {std::make_pair(VAR_rotation, rotation), std::make_pair(VAR_pitch, -30.0),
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
    // How many pixels of each colour (0xRRGGBB) the picture holds left of x and above y.
    static std::map<uint32_t, int> Colours(const uint8_t* pixels, int width = W, int height = H)
    {
        std::map<uint32_t, int> colours;
        for (size_t row = 0; row < size_t(height); ++row)
            for (size_t k = row * W * 4; k < (row * W + width) * 4; k += 4)
                ++colours[uint32_t(pixels[k + 2]) << 16 | uint32_t(pixels[k + 1]) << 8 | pixels[k]];
        return colours;
    }
    // Runs the frames, then draws the room into the application surface and reads it
    // (null on failure; the caller frees the pixels and ends the frame).
    uint8_t* FramesThenPixels(int frames)
    {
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
        if (!Surface_Exists(surface) || Surface_GetWidth(surface) != W) {
            End_Frame(false);
            return nullptr;
        }
        return GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(surface)), 0, 0, W, H);
    }
};

using WorldPicture = WorldPictureAt<800, 600>;
constexpr int kWidth = 800, kHeight = 600;

// The shed a second after the start, seen from the south-east (the view turned
// 150 degrees, close): the cross beam hanging from its joint on the short post
// down to the ground by the log, with its two rope points; the feet of both
// posts standing in their holes, the tall post's rope point; the shed's floor.
// The crowns of the trees over the shed hide the posts' tops from every side.
TEST_F(WorldPicture, TheShedAfterSixtyFrames)
{
    Prepare(90, 100, 1.3, 150);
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

// Two games booted one after the other in one process run alike: the start
// area's picture after 60 frames of the second game is the first's, pixel for
// pixel. Nothing of the first (its random generator's state among them)
// steers the second.
TEST_F(WorldPicture, ASecondGameInTheProcessDrawsWhatTheFirstDrew)
{
    std::vector<uint8_t> pictures[2];
    for (std::vector<uint8_t>& picture : pictures) {
        if (&picture != &pictures[0]) {
            harness.Unload();
            clock.Restart(); // the second game starts at the same time of day
            ASSERT_TRUE(harness.LoadCompiledGame(CompiledGame_FillLink)) << harness.Error();
            harness.Start();
            camera = harness.FirstInstanceOf(OBJ_o_camera);
            ASSERT_NE(camera, nullptr);
            caller = camera;
        }
        Prepare(620, -420, 0.6);
        uint8_t* pixels = FramesThenPixels(60);
        ASSERT_NE(pixels, nullptr) << (errors.empty() ? "" : errors.front());
        picture.assign(pixels, pixels + size_t(kWidth) * kHeight * 4);
        MemoryManager::Free(pixels);
        End_Frame(false);
    }
    size_t differing = 0;
    for (size_t i = 0; i < pictures[0].size(); i += 4)
        differing += std::memcmp(&pictures[0][i], &pictures[1][i], 4) != 0;
    EXPECT_EQ(differing, 0u) << "pixels that differ between the two games";
    EXPECT_TRUE(errors.empty());
}

// The orchard: its tree, whose crown the apple supply fills, the free apple on
// the ground, the boulder, bushes, mushrooms, posts and sticks, and what the
// player brings about on the open meadow north of the boulder: a hole, a
// planted apple, a grass patch, a weed and a flower. (A suite of its own: its
// device is made afresh, as for the start area; a second world picture drawn
// on one device shows thin rings at the discs' edges.)
class OrchardPicture : public WorldPicture {};

TEST_F(OrchardPicture, TheOrchardAfterItsAppleSupply)
{
    Prepare(-640, 680, 0.6);
    // The orchard's one tree: the tree within the orchard's extent.
    CInstance* tree = nullptr;
    ForEach(OBJ_obj_tree, [&](CInstance* i) {
        const double x = GameCode_GetBuiltin(i, BVAR_x).Real(), y = GameCode_GetBuiltin(i, BVAR_y).Real();
        if (x >= -855 && x <= -341 && y >= 131 && y <= 899) tree = i;
    });
    ASSERT_NE(tree, nullptr);
    CInstance* crown = Instance_FindById(GameCode_Get(tree, VAR_top).Int32());
    ASSERT_NE(crown, nullptr);
    CInstance* world = harness.FirstInstanceOf(OBJ_world);
    ASSERT_NE(world, nullptr);
    // The player's plants stand on open ground: a character cannot dig or
    // plant inside a cylinder's body (the boulder beside them is one).
    const std::pair<int, std::pair<double, double>> plants[] = {{OBJ_obj_gat, {-400, 395}},
                                                                {OBJ_obj_applehole, {-420, 470}},
                                                                {OBJ_obj_graspatch, {-320, 400}},
                                                                {OBJ_obj_onkruid, {-380, 440}},
                                                                {OBJ_obj_flower, {-300, 430}}};
    for (const auto& [object, at] : plants) {
        ForEach(OBJ_obj_cylinder, [&, at = at](CInstance* c) {
            const double dx = GameCode_GetBuiltin(c, BVAR_x).Real() - at.first;
            const double dy = GameCode_GetBuiltin(c, BVAR_y).Real() - at.second;
            EXPECT_GT(std::hypot(dx, dy), GameCode_Get(c, VAR_radius).Real() + 20) << object;
        });
        ASSERT_NE(Create(object, at.first, at.second), nullptr);
    }
    // A second into the game the orchard's crown still holds no apple: its
    // tree's seed gave it none, and the world holds fewer than five.
    harness.RunFrames(60);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // No game was started: the camera still holds its title menu, and once the
    // title's walk has led the player out of the start area the title's clock
    // runs and its lines would be written over the orchard. The menu is closed
    // (the player is out of the start area by now, so it stays closed).
    GameCode_Set(camera, VAR_menu, GValue(0));
    EXPECT_EQ(GameCode_CallScript(vls_Script_apples_in_tree, camera, camera, crown->id).Real(), 0);
    const double apples = GameCode_GetGlobal(VAR_appels).Real();
    ASSERT_LT(apples, 5);
    // The supply's 240 steps of waiting are taken as spent; from this seed its
    // pick among the active crowns falls on the orchard's.
    GameCode_Set(world, VAR_appel_spawn_timer, GValue(240));
    GameCode_Call(camera, camera, BFN_random_set_seed, 21);
    uint8_t* pixels = FramesThenPixels(30);
    ASSERT_NE(pixels, nullptr) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(GameCode_GetGlobal(VAR_appels).Real(), apples + 1);
    EXPECT_EQ(GameCode_CallScript(vls_Script_apples_in_tree, camera, camera, crown->id).Real(), 1);
    // It hangs 0.6 x the crown's radius from the crown's centre, at its height.
    ForEach(OBJ_obj_apple, [&](CInstance* apple) {
        if (GameCode_Get(apple, VAR_my_tree_top).Real() != crown->id) return;
        EXPECT_NEAR(std::hypot(GameCode_Get(apple, VAR_tree_top_offset_x).Real(),
                               GameCode_Get(apple, VAR_tree_top_offset_y).Real()),
                    0.6 * GameCode_Get(crown, VAR_radius).Real(), 1e-4);
        EXPECT_EQ(GameCode_Get(apple, VAR_tree_top_offset_z).Real(), 0);
    });
    // In the picture's left part, which shows the orchard tree from its crown
    // to its foot: the crown's leaf clusters (in the tree's seeded colour), the
    // supplied apple's red in front of them and the trunk's bark strip (the
    // other apple lies further right).
    std::map<uint32_t, int> left = Colours(pixels, 480, kHeight);
    for (uint32_t rgb : {0xFFB84Fu, 0xFF515Du, 0xE0E0E0u})
        EXPECT_GT(left[rgb], 0) << std::hex << rgb;
    // In the whole picture: the meadow, the brown of the trunk, posts and
    // sticks, the boulder, and colours that only the player's plants draw
    // here: the planted apple's disc, its and the weed's saplings, the grass patch.
    std::map<uint32_t, int> colours = Colours(pixels);
    for (uint32_t rgb : {0xC9CC78u, 0x996846u, 0x8C8C84u, 0xEFBE75u, 0x7C6B5Au, 0x8C9E4Fu})
        EXPECT_GT(colours[rgb], 0) << std::hex << rgb;
    PictureTest_ExpectReference("tests/game/data/world_orchard.png", pixels, kWidth, kHeight, PictureAlpha::Opaque);
    MemoryManager::Free(pixels);
    End_Frame(false);
    EXPECT_TRUE(errors.empty());
}

// A prompt in play on a 1280 x 720 screen: the player holds a stick beside
// another and the talk box over it offers "make ladder" in letters a player reads.
class ScreenPrompt : public WorldPictureAt<1280, 720> {
protected:
    void TearDown() override
    {
        IO_OnKeyUp(kGrabKey);
        WorldPictureAt::TearDown();
    }
    static constexpr int kGrabKey = 88; // X
    // Frames with the grab key held (pressed again before each: the window's own
    // events may take keys the test holds).
    void HoldingGrab(int frames)
    {
        for (int k = 0; k < frames; ++k) {
            IO_OnKeyDown(kGrabKey, false);
            harness.RunFrames(1);
        }
    }
    CInstance* Stick(double x, double y)
    {
        CInstance* stick = Create(OBJ_obj_stok, x, y);
        GameCode_Set(stick, VAR_craftable, GValue(1));
        GameCode_Set(stick, VAR_name, GValue("stick"));
        return stick;
    }
};

TEST_F(ScreenPrompt, TheCraftPromptInPlayIsReadable)
{
    CInstance* man = harness.FirstInstanceOf(OBJ_man);
    ASSERT_NE(man, nullptr);
    Prepare(Pos(man, BVAR_x), Pos(man, BVAR_y), 0.66);
    // The view and the application surface at the screen's size, as the camera's sizing makes them.
    GameCode_CallScript(vls_Script_set_pixel_size, camera, camera);
    // The title's "play" taken: the game walks the player out of the start area and
    // hands him the controls; the camera then stands over him.
    GameCode_Set(camera, VAR_ga_uit_menu, GValue(1));
    GameCode_Set(man, VAR_controlled, GValue(0));
    for (int k = 0; k < 900 && !GameCode_True(GameCode_Get(man, VAR_controlled)); k += 10) harness.RunFrames(10);
    ASSERT_TRUE(GameCode_True(GameCode_Get(man, VAR_controlled)));
    GameCode_SetBuiltin(camera, BVAR_x, GValue(Pos(man, BVAR_x)));
    GameCode_SetBuiltin(camera, BVAR_y, GValue(Pos(man, BVAR_y)));
    harness.RunFrames(30);
    CInstance* held = Stick(Pos(man, BVAR_x) + 30, Pos(man, BVAR_y));
    ASSERT_NE(held, nullptr);
    harness.RunFrames(30);
    for (int k = 0; k < 60 && Get(man, VAR_item) != held->id; ++k) HoldingGrab(1);
    ASSERT_EQ(Get(man, VAR_item), held->id);
    HoldingGrab(30);
    ASSERT_NE(Stick(Pos(held, BVAR_x) + 40, Pos(held, BVAR_y)), nullptr);
    HoldingGrab(29);
    IO_OnKeyDown(kGrabKey, false);
    uint8_t* pixels = FramesThenPixels(1);
    ASSERT_NE(pixels, nullptr) << (errors.empty() ? "" : errors.front());
    CInstance* talkie = Of(man, VAR_my_talkie);
    ASSERT_NE(talkie, nullptr);
    EXPECT_EQ(Text(talkie, VAR_text), "make ladder");
    EXPECT_GT(Get(talkie, VAR_t), 11) << "typed out";
    EXPECT_NEAR(Get(camera, VAR_aspect_zoom), std::hypot(1280, 720) / 1000, 1e-6);
    // The prompt's black letters in its box: their rows.
    const double x = Pos(talkie, BVAR_x), y = Pos(talkie, BVAR_y);
    const double w = Get(talkie, VAR_width), h = Get(talkie, VAR_height);
    int first = -1, last = -1;
    for (int row = std::max(0, int(y - h / 2) - 4); row < std::min(720, int(y + h / 2) + 4); ++row)
        for (int column = std::max(0, int(x - w / 2)); column < std::min(1280, int(x + w / 2)); ++column) {
            const uint8_t* p = pixels + size_t(row * 1280 + column) * 4;
            if (p[0] < 30 && p[1] < 30 && p[2] < 30) {
                if (first < 0) first = row;
                last = row;
                break;
            }
        }
    ASSERT_GE(first, 0) << "no letters in the talk box";
    EXPECT_GE(last - first + 1, 12) << "pixels: the letters of \"make ladder\"";
    EXPECT_GE(h, 18) << "the talk box's line";
    PictureTest_ExpectReference("tests/game/data/text_prompt_1280.png", pixels, 1280, 720, PictureAlpha::Opaque);
    MemoryManager::Free(pixels);
    End_Frame(false);
    EXPECT_TRUE(errors.empty());
}

} // namespace
