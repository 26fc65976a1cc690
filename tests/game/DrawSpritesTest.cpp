// The game's sprite, perspective, sizing, paintable-surface and object-detail
// scripts through the game's own container on the recording device.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DrawScriptsFixture.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Surface.h"

// These are the script entry points the tests exercise. A test hands one to Run, whose result
// variables land on caller(), or to GameCode_CallScript when another instance, such as a camera, a
// field or a sheep, has to be the one executing it.
VLS_FUNCTION(vls_Script_sprite);
VLS_FUNCTION(vls_Script_sprite_screen);
VLS_FUNCTION(vls_Script_draw_sprite_pos_fixed);
VLS_FUNCTION(vls_Script_draw_surface_pos);
VLS_FUNCTION(vls_Script_sprite_perspective);
VLS_FUNCTION(vls_Script_surface_perspective);
VLS_FUNCTION(vls_Script_sprite_grounded);
VLS_FUNCTION(vls_Script_surface_grounded);
VLS_FUNCTION(vls_Script_sprite_normal);
VLS_FUNCTION(vls_Script_resize_application_surface);
VLS_FUNCTION(vls_Script_set_pixel_size);
VLS_FUNCTION(vls_Script_check_window_resize);
VLS_FUNCTION(vls_Script_toggle_fullscreen);
VLS_FUNCTION(vls_Script_set_aspect_zoom);
VLS_FUNCTION(vls_Script_paintable_init);
VLS_FUNCTION(vls_Script_paintable_draw);
VLS_FUNCTION(vls_Script_circle_on_paintable);
VLS_FUNCTION(vls_Script_free_surfaces);
VLS_FUNCTION(vls_Script_circle);
VLS_FUNCTION(vls_Script_circle_screen);
VLS_FUNCTION(vls_Script_draw_wol);
VLS_FUNCTION(vls_Script_draw_schaap_ogen);
VLS_FUNCTION(vls_Script_gat_draw);
VLS_FUNCTION(vls_Script_draw_world);

namespace {

// White is the blend colour expected when a sprite script is given none, and also the draw colour
// that sends draw_sprite_pos_fixed down its untinted path.
constexpr int kWhite = 0xFFFFFF;
constexpr int kColour = 0x3366CC; // the fixture's draw colour

// Written for a camera looking at (400, 300) with zoom 1 and an 800 by 600 view, so x passes
// through unchanged. A test that calls SetCamera with another zoom cannot use this helper and has
// to spell out its own projection.
double ScreenX(double x) { return (x - 400) + 800 / 2.0; }
// Depth on the ground and height are both halved, and height moves a point up the screen. For
// example y 310 at height 4 gives 5 + 300 - 2 = 303.
double ScreenY(double y, double z) { return (y - 300) * 0.5 + 600 / 2.0 - z * 0.5; }

using DrawSprites = DrawScriptsTest;

// Covers the projection, the default arguments and the optional shadow flag of the sprite script.
// A camera zoom of 2 is used so that a scale which missed the zoom would show up in the expected
// draw.
TEST_F(DrawSprites, SpriteStandsUprightAtTheZoomAndRegistersHalfItsWidth)
{
    SetCamera(0, 2, 0.5, 0.5);
    // The value 11 is a marker: the script projects a point itself, and the check after the draw
    // proves that doing so did not overwrite the caller's own res_screen_x.
    harness().Set(caller(), "res_screen_x", 11);
    ExpectDrawsAs([&] { Run(vls_Script_sprite, SPR_spr_hammer, 0, 420.0, 310.0, 4.0); },
                  [&] {
                      // Worked out, the sprite lands at x 20 * 2 + 400 = 440 and y 10 + 300 - 4 =
                      // 306. Both scales are 2 because the omitted scales count as 1 and are
                      // multiplied by the zoom.
                      GameSprite(caller(), SPR_spr_hammer, 0, float((420 - 400) * 2 + 400.0),
                                 float(10 * (2 * 0.5) + 300 - (4 * 2) * 0.5), 2, 2, 0, kWhite, 1);
                  });
    EXPECT_EQ(harness().GetReal(caller(), "res_screen_x"), 11) << "the caller's result variables stay";
    EXPECT_EQ(Count(VAR_shadow_balls), 0);
    // Every argument: scales, angle, colour; a negative x scale mirrors and gives a negative shadow radius.
    ExpectDrawsAs([&] { Run(vls_Script_sprite, SPR_spr_mond, 2.9, 400.0, 300.0, 0.0, -2.0, 0.5, 30.0, 255, 1.0); },
                  [&] { GameSprite(caller(), SPR_spr_mond, 2, 400, 300, -4, 1, 30, 255, 1); });
    // The trailing 1.0 in the call above is the shadow flag; the first call left it out and
    // registered nothing. This is an ASSERT because element 0 is read next.
    ASSERT_EQ(Count(VAR_shadow_balls), 1);
    // Half the 32 pixel width times the x scale of -2 gives -32. The camera's zoom of 2 does not
    // enter, unlike in the drawn scale of -4.
    EXPECT_EQ(Element(VAR_shadow_bal_r, 0), 32 / 2 * -2.0);
    // A negative frame is the caller's image index.
    harness().Set(caller(), "image_index", 1.7);
    // An image index of 1.7 selects frame 1, so the fraction is dropped here just as the explicit
    // frame 2.9 became 2 above.
    ExpectDrawsAs([&] { Run(vls_Script_sprite, SPR_spr_mond, -1, 400.0, 300.0, 0.0); },
                  [&] { GameSprite(caller(), SPR_spr_mond, 1, 400, 300, 2, 2, 0, kWhite, 1); });
}

// Culling and shadow registration are independent: a sprite outside the view may still throw a
// shadow that matters, so the count has to rise even when nothing is drawn.
TEST_F(DrawSprites, SpriteIsSkippedOnlyBeyondItsWholeLargerSideAndStillCastsItsShadow)
{
    // spr_hammer is 32 x 16: the margin is the larger side times the larger scale.
    const double cases[][2] = {{-10, 1}, {810, 1}, {-33, 0}, {833, 0}};
    // The second column is 1 when a draw is expected. With a larger side of 32 at scale 1 the
    // limits are -32 and 832, so -33 and 833 fall just outside while -10 and 810 are still drawn.
    for (const auto& c : cases)
        EXPECT_EQ(DrawsOf([&] { Run(vls_Script_sprite, SPR_spr_hammer, 0, c[0], 300.0, 0.0, 1.0, 1.0, 0.0, kWhite, 1.0); })
                      .empty(),
                  c[1] == 0)
            << c[0];
    // All four runs passed the flag 1.0, including the two that drew nothing, hence four entries.
    EXPECT_EQ(Count(VAR_shadow_balls), 4);
    Run(vls_Script_sprite, SPR_spr_hammer, 0, 400.0, 300.0, 0.0, 1.0, 1.0, 0.0, kWhite, 0.5);
    EXPECT_EQ(Count(VAR_shadow_balls), 4) << "a flag of 0.5 registers nothing";
    // sprite_screen: the colour given, alpha 1, no camera.
    SetCamera(45, 3, 0.5, 0.5);
    // The position and scales come out exactly as given although the camera is turned and zoomed
    // by 3, which shows that this script works in screen coordinates.
    ExpectDrawsAs([&] { Run(vls_Script_sprite_screen, SPR_spr_hammer, 0, 10.0, 20.0, 1.0, 1.0, 0.0, 255); },
                  [&] { GameSprite(caller(), SPR_spr_hammer, 0, 10, 20, 1, 1, 0, 255, 1); });
}

// The script branches on the current draw colour. White can use the built-in draw_sprite_pos;
// another colour needs textured vertices that each carry the tint.
TEST_F(DrawSprites, SpritePosFixedGoesWhiteThroughDrawSpritePosAndTintsAStripOtherwise)
{
    // Four x, y pairs going round the quad: top left, top right, bottom right, bottom left. The
    // shape is deliberately irregular, so swapped corners change the recorded vertices.
    const double q[8] = {10, 10, 60, 12, 58, 40, 8, 44};
    auto run = [&] { Run(vls_Script_draw_sprite_pos_fixed, SPR_spr_hammer, 0, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]); };
    Draw_SetColour(kWhite);
    ExpectDrawsAs(run, [&] {
        GameCode_Call(caller(), caller(), BFN_draw_sprite_pos, SPR_spr_hammer, 0, q[0], q[1], q[2], q[3], q[4], q[5], q[6],
                      q[7], double(Draw_GetAlpha()));
    });
    Draw_SetColour(kColour);
    ExpectDrawsAs(run, [&] {
        GValue texture = GameCode_Call(caller(), caller(), BFN_sprite_get_texture, SPR_spr_hammer, 0);
        GameCode_Call(caller(), caller(), BFN_draw_primitive_begin_texture, 5, texture);
        const double alpha = Draw_GetAlpha();
        // A triangle strip needs its points in zigzag order, so the corners go out as 1, 2, 4, 3.
        // Sending them in the order of the arguments would make the two triangles overlap and
        // leave part of the quad empty.
        GameCode_Call(caller(), caller(), BFN_draw_vertex_texture_color, q[0], q[1], 0, 0, kColour, alpha);
        GameCode_Call(caller(), caller(), BFN_draw_vertex_texture_color, q[2], q[3], 1, 0, kColour, alpha);
        GameCode_Call(caller(), caller(), BFN_draw_vertex_texture_color, q[6], q[7], 0, 1, kColour, alpha);
        GameCode_Call(caller(), caller(), BFN_draw_vertex_texture_color, q[4], q[5], 1, 1, kColour, alpha);
        GameCode_Call(caller(), caller(), BFN_draw_primitive_end);
    });
}

// Compares the perspective scripts with the flat quad scripts they end in, then checks when a quad
// is dropped. No SetCamera call is made here, so ScreenX and ScreenY apply.
TEST_F(DrawSprites, PerspectiveSpritesAreDrawnUnlessEveryCornerLiesBeyondOneSide)
{
    // Shifts the whole quad sideways by dx. Only the fourth corner has a height, 4, so a script
    // that used one height for all corners would be caught.
    auto corners = [&](double dx) {
        return Run(vls_Script_sprite_perspective, SPR_spr_hammer, 0, 380.0 + dx, 290.0, 0.0, 420.0 + dx, 290.0, 0.0,
                   420.0 + dx, 310.0, 0.0, 380.0 + dx, 310.0, 4.0);
    };
    ExpectDrawsAs([&] { corners(0); },
                  [&] {
                      // Each corner is projected on its own. The two lower corners share y 310,
                      // yet corner 4 ends at screen y 303 and corner 3 at 305 because of the
                      // height.
                      Run(vls_Script_draw_sprite_pos_fixed, SPR_spr_hammer, 0, ScreenX(380), ScreenY(290, 0),
                          ScreenX(420), ScreenY(290, 0), ScreenX(420), ScreenY(310, 0), ScreenX(380), ScreenY(310, 4));
                  });
    // All corners left of the view: nothing, but the caller keeps corner 4's screen point.
    EXPECT_TRUE(DrawsOf([&] { corners(-500); }).empty());
    // Unlike the sprite script, this one leaves its projection result on the caller. Corner 4 is
    // projected last, so the values are x -120 and y 303, even though the quad was not drawn.
    EXPECT_EQ(harness().GetReal(caller(), "res_screen_x"), ScreenX(380 - 500));
    EXPECT_EQ(harness().GetReal(caller(), "res_screen_y"), ScreenY(310, 4));
    // One corner inside is enough.
    EXPECT_FALSE(DrawsOf([&] { corners(-410); }).empty());
    // A surface is drawn even when every corner lies outside the view.
    const int surface = Surface_Create(16, 16, -1);
    ASSERT_GE(surface, 0);
    // These corners span x -900 to -800, far left of the view, where the sprite version above
    // draws nothing.
    EXPECT_FALSE(DrawsOf([&] {
                     Run(vls_Script_surface_perspective, surface, -900.0, 0.0, 0.0, -800.0, 0.0, 0.0, -800.0, 50.0, 0.0,
                         -900.0, 50.0, 0.0);
                 }).empty());
    // The surface version uses the same zigzag order, 1, 2, 4, 3, but its vertices carry no colour
    // or alpha of their own.
    ExpectDrawsAs([&] { Run(vls_Script_draw_surface_pos, surface, 1.0, 2.0, 30.0, 2.0, 30.0, 40.0, 1.0, 40.0); },
                  [&] {
                      GValue texture = GameCode_Call(caller(), caller(), BFN_surface_get_texture, surface);
                      GameCode_Call(caller(), caller(), BFN_draw_primitive_begin_texture, 5, texture);
                      GameCode_Call(caller(), caller(), BFN_draw_vertex_texture, 1, 2, 0, 0);
                      GameCode_Call(caller(), caller(), BFN_draw_vertex_texture, 30, 2, 1, 0);
                      GameCode_Call(caller(), caller(), BFN_draw_vertex_texture, 1, 40, 0, 1);
                      GameCode_Call(caller(), caller(), BFN_draw_vertex_texture, 30, 40, 1, 1);
                      GameCode_Call(caller(), caller(), BFN_draw_primitive_end);
                  });
}

// Each script here only works out four corners and passes them on, so the expected side calls the
// perspective script with corners computed by hand.
TEST_F(DrawSprites, GroundedAndNormalSpritesBuildTheirCorners)
{
    // spr_hammer 32 x 16 at scales 2 and 1: hw 32, hh 8; at 90 degrees the corners turn a quarter.
    const double x = 400, y = 300, hw = 32, hh = 8;
    ExpectDrawsAs([&] { Run(vls_Script_sprite_grounded, SPR_spr_hammer, 0, x, y, 5.0, 2.0, 1.0, 90.0); },
                  [&] {
                      // Turning by 90 degrees with y growing downwards maps an offset (a, b) to
                      // (b, -a). The first corner (-32, -8) therefore becomes (-8, 32), that is x
                      // - hh, y + hw.
                      Run(vls_Script_sprite_perspective, SPR_spr_hammer, 0, x - hh, y + hw, 5.0, x - hh, y - hw, 5.0,
                          x + hh, y - hw, 5.0, x + hh, y + hw, 5.0);
                  });
    // A horizontal normal (1, 0, 0) stands the frame upright, its right edge towards smaller y.
    const double nhw = 16, nhh = 8;
    // With no scales given both count as 1, so the half sizes are 16 and 8. The height of 20 is
    // the middle of the frame, which reaches from 12 to 28.
    ExpectDrawsAs([&] { Run(vls_Script_sprite_normal, SPR_spr_hammer, 0, x, y, 20.0, 1.0, 0.0, 0.0); },
                  [&] {
                      Run(vls_Script_sprite_perspective, SPR_spr_hammer, 0, x, y + nhw, 20 + nhh, x, y - nhw, 20 + nhh, x,
                          y - nhw, 20 - nhh, x, y + nhw, 20 - nhh);
                  });
    // The normal's length does not matter.
    ExpectDrawsAs([&] { Run(vls_Script_sprite_normal, SPR_spr_hammer, 0, x, y, 0.0, 0.0, 0.0, 5.0, 2.0, 0.5); },
                  [&] { Run(vls_Script_sprite_normal, SPR_spr_hammer, 0, x, y, 0.0, 0.0, 0.0, 1.0, 2.0, 0.5, 99.0); });
    // A surface lies at height 0 whatever height it is given.
    const int surface = Surface_Create(20, 10, -1);
    // Height 30 is passed on purpose, while the expected corners all use 0. The 20 by 10 surface
    // gives half sizes 10 and 5.
    ExpectDrawsAs([&] { Run(vls_Script_surface_grounded, surface, x, y, 30.0, 1.0, 1.0, 0.0); },
                  [&] {
                      Run(vls_Script_surface_perspective, surface, x - 10, y - 5, 0.0, x + 10, y - 5, 0.0, x + 10, y + 5,
                          0.0, x - 10, y + 5, 0.0);
                  });
}

// The window's size as the sizing scripts read it, set by the tests.
double g_windowWidth = 0, g_windowHeight = 0, g_fullscreen = 0, g_setFullscreen = -1;
// These replacements stand in for the window functions, so a test can choose the window size and
// mode without depending on a real window.
void WindowWidth(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, g_windowWidth); }
void WindowHeight(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, g_windowHeight); }
void Fullscreen(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, g_fullscreen); }
// Records the requested mode instead of switching. g_setFullscreen starts at -1, which is neither
// mode, so a request can be told from no request at all.
void SetFullscreen(RValue&, CInstance*, CInstance*, int, RValue* args) { g_setFullscreen = args[0].val; }

// Fixture for scripts that resize the view and the application surface. It supplies an 800 by 600
// application surface, a world with a shadow surface to free, and a camera at pixel scale 1.
class Sizing : public DrawScriptsTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, because the lines below already use its
        // harness, world and camera.
        DrawScriptsTest::SetUp();
        Function_Replace("window_get_width", WindowWidth);
        Function_Replace("window_get_height", WindowHeight);
        Function_Replace("window_get_fullscreen", Fullscreen);
        Function_Replace("window_set_fullscreen", SetFullscreen);
        application = Surface_Create(800, 600, -1);
        Surface_SetApplicationSurface(application);
        // The resize frees the world's surfaces, so both variables need a value beforehand: a real
        // shadow surface whose release can be checked, and GAME_NOONE for the absent world
        // surface.
        GameCode_SetOn(GValue(world->id), VAR_shadow_surface, GValue(Surface_Create(8, 8, -1)));
        GameCode_SetOn(GValue(world->id), VAR_world_surface, GValue(GAME_NOONE));
        harness().Set(camera(), "pixel_scale", 1);
        harness().Set(camera(), "camera", camera()->id); // its Create event finds itself
    }
    void TearDown() override
    {
        // Unregisters the application surface before the base fixture is torn down, so its id does
        // not remain registered for a later test.
        Surface_SetApplicationSurface(NoApplicationSurface);
        DrawScriptsTest::TearDown();
    }
    // Only changes what the replaced functions report; the view stays as it was until a sizing
    // script runs.
    void Window(double width, double height)
    {
        g_windowWidth = width;
        g_windowHeight = height;
    }
    double View(GameBuiltinVariable variable) { return GameCode_GetBuiltin(caller(), variable, 0).Real(); }
    int application = -1;
};

// The scale is 1 up to a width of 1650, 2 up to 2800, 3 up to 4000 and 4 at 4001, with each limit
// belonging to the smaller scale.
TEST_F(Sizing, ThePixelScaleFollowsTheWindowsWidth)
{
    const double cases[][2] = {{1920, 2}, {1650, 1}, {1651, 2}, {2800, 2}, {2801, 3}, {4000, 3}, {4001, 4}, {800, 1}};
    // The same camera goes through all the cases, so each one also changes the scale left by the
    // one before; the last drops from 4 back to 1.
    for (const auto& c : cases) {
        Window(c[0], 1080);
        Run(vls_Script_set_pixel_size);
        EXPECT_EQ(harness().GetReal(camera(), "pixel_scale"), c[1]) << c[0];
        EXPECT_EQ(harness().GetReal(camera(), "new_pixel_scale"), c[1]) << c[0];
        // Width 2801 at scale 3 gives 933.67, so the view is 933 wide. Rounding up would make the
        // view larger than the window can hold at that scale.
        EXPECT_EQ(View(BVAR_view_wview), std::floor(c[0] / c[1])) << c[0];
        EXPECT_EQ(View(BVAR_view_hview), std::floor(1080 / c[1])) << c[0];
        // The port equals the view, so enlarging by the pixel scale does not happen there; the
        // application surface shrinks to the same size, for example 960 for a 1920 window.
        EXPECT_EQ(View(BVAR_view_wport), View(BVAR_view_wview)) << c[0];
        EXPECT_EQ(View(BVAR_view_hport), View(BVAR_view_hview)) << c[0];
        EXPECT_EQ(harness().GetReal(camera(), "width"), View(BVAR_view_wview)) << c[0];
        EXPECT_EQ(harness().GetReal(camera(), "height"), View(BVAR_view_hview)) << c[0];
        EXPECT_EQ(Surface_GetWidth(application), int(View(BVAR_view_wview))) << c[0];
    }
    // Fractions are dropped; the world's shadow surface is freed with the resize.
    harness().Set(camera(), "pixel_scale", 3);
    Window(1366, 768);
    // The resize takes pixel_scale as it finds it. A width of 1366 would choose scale 1 in
    // set_pixel_size, but with 3 already set the view becomes 455 by 256.
    Run(vls_Script_resize_application_surface);
    EXPECT_EQ(View(BVAR_view_wview), 455);
    EXPECT_EQ(View(BVAR_view_hview), 256);
    EXPECT_FALSE(Surface_Exists(GameCode_GetOn(GValue(world->id), VAR_shadow_surface).Int32()));
    EXPECT_TRUE(errors().empty());
}

TEST_F(Sizing, AWindowSmallerThanThePixelScaleIsRefusedByTheSurfaceResize)
{
    // Unlike check_window_resize, the resize itself has no guard: a view of 0 is passed on.
    harness().Set(camera(), "pixel_scale", 2);
    // One pixel divided by a scale of 2 rounds down to 0, the smallest case that yields an invalid
    // surface width.
    Window(1, 600);
    // Emptied so that the search below can only find a message produced by this call.
    release.text.clear();
    Run(vls_Script_resize_application_surface);
    EXPECT_EQ(View(BVAR_view_wview), 0);
    EXPECT_NE(release.text.find("Invalid surface dimensions"), std::string::npos) << release.text;
    EXPECT_EQ(Surface_GetWidth(application), 800) << "the application surface keeps its size";
}

TEST_F(Sizing, AResizedWindowResizesTheViewAndTheZoomFollowsItsDiagonal)
{
    // The camera runs these itself.
    Window(1600, 900);
    GameCode_CallScript(vls_Script_check_window_resize, camera(), camera());
    EXPECT_EQ(View(BVAR_view_wview), 1600);
    // The remembered size is made equal to the current view, so the first zoom call sees a ratio
    // of 1 and must leave aspect_zoom alone.
    harness().Set(camera(), "old_w", 1600);
    harness().Set(camera(), "old_h", 900);
    harness().Set(camera(), "aspect_zoom", 1);
    GameCode_CallScript(vls_Script_set_aspect_zoom, camera(), camera());
    EXPECT_EQ(harness().GetReal(camera(), "aspect_zoom"), 1) << "an unchanged view keeps the zoom";
    Window(800, 450);
    GameCode_CallScript(vls_Script_check_window_resize, camera(), camera());
    EXPECT_EQ(View(BVAR_view_wview), 800);
    EXPECT_EQ(View(BVAR_view_hview), 450);
    GameCode_CallScript(vls_Script_set_aspect_zoom, camera(), camera());
    // 800 by 450 has exactly half the diagonal of 1600 by 900, so the zoom goes from 1 to 0.5.
    EXPECT_EQ(harness().GetReal(camera(), "aspect_zoom"), 0.5);
    // The script also stores the new size as the old one; otherwise the next call would apply the
    // same change again.
    EXPECT_EQ(harness().GetReal(camera(), "old_w"), 800);
    // A minimised window changes nothing.
    Window(0, 0);
    GameCode_CallScript(vls_Script_check_window_resize, camera(), camera());
    EXPECT_EQ(View(BVAR_view_wview), 800);
    EXPECT_EQ(View(BVAR_view_hview), 450);
    EXPECT_TRUE(errors().empty());
}

TEST_F(Sizing, TogglingFullScreenFlipsTheModeAndSetsTheCamerasAlarm)
{
    for (double mode : {0.0, 1.0}) {
        g_fullscreen = mode;
        // Alarm 0 is reset to -1 in each pass, so the 1 found afterwards must have been set by
        // this toggle.
        GameCode_SetBuiltin(camera(), BVAR_alarm, 0, GValue(-1));
        Run(vls_Script_toggle_fullscreen);
        // The expected request is 1 in the first pass and 0 in the second, so a value left over
        // from the first pass cannot satisfy the second.
        EXPECT_EQ(g_setFullscreen, 1 - mode);
        EXPECT_EQ(GameCode_GetBuiltin(camera(), BVAR_alarm, 0).Real(), 1);
        // This test calls no Window(), so 800 by 600 is the game's own size before the switch,
        // kept for a later comparison with the new one.
        EXPECT_EQ(harness().GetReal(camera(), "old_w"), 800);
        EXPECT_EQ(harness().GetReal(camera(), "old_h"), 600);
    }
}

class Paintable : public DrawScriptsTest {
protected:
    // Makes a field with a 400 by 600 paint surface turned by 60 degrees. The camera is assigned
    // first, and init runs as the field itself because it stores its results there.
    CInstance* Field(float x, float y)
    {
        CInstance* field = harness().CreateInstance(OBJ_obj_voetbalveld, x, y);
        GameCode_Set(field, VAR_camera, GValue(camera()->id));
        GameCode_CallScript(vls_Script_paintable_init, field, field, 400, 600, 60);
        return field;
    }
    // Reads the id afresh on each call, since paintable_draw can replace the surface; an id kept
    // from earlier may refer to a freed one.
    int SurfaceOf(CInstance* field) { return GameCode_Get(field, VAR_paint_surface).Int32(); }
};

TEST_F(Paintable, InitCreatesTheSurfaceAndPaintingLandsUnderTheWorldPoint)
{
    CInstance* field = Field(500, 500);
    EXPECT_EQ(GameCode_Get(field, VAR_paint_w).Real(), 400);
    EXPECT_EQ(GameCode_Get(field, VAR_paint_h).Real(), 600);
    EXPECT_EQ(GameCode_Get(field, VAR_paint_angle).Real(), 60);
    const int surface = SurfaceOf(field);
    ASSERT_TRUE(Surface_Exists(surface));
    EXPECT_EQ(Surface_GetWidth(surface), 400);
    // 100 units from the field in direction 60 lies over pixel (300, 300); in direction 150 over (200, 200).
    struct Case {
        double direction, px, py;
    };
    // The field's position maps to the middle pixel (200, 300). Direction 60 matches the paint
    // angle, so 100 units go along the surface's x axis to (300, 300); direction 150 is a quarter
    // turn further and goes up to (200, 200).
    for (const Case& c : {Case{60, 300, 300}, Case{150, 200, 200}}) {
        const double x = 500 + 100 * std::cos(c.direction * M_PI / 180);
        // The sine is subtracted because y grows downwards while angles run counterclockwise.
        // Direction 60 gives about (550, 413.4).
        const double y = 500 - 100 * std::sin(c.direction * M_PI / 180);
        const std::vector<RecordedDraw> painted = DrawsOf([&] { Run(vls_Script_circle_on_paintable, field->id, x, y, 5.0); });
        Draw_SetColour(0x123456);
        const std::vector<RecordedDraw> expected = DrawsOf([&] {
            // A failing ASSERT only leaves this lambda, not the test. The check on expected.size()
            // below then stops the test before the vertices are indexed.
            ASSERT_TRUE(Direct_surface_set_target(surface));
            Draw_SetColour(kWhite);
            GameCode_CallScript(vls_Script_circle_screen, field, field, c.px, c.py, 5.0);
            Surface_ResetTarget();
        });
        ASSERT_EQ(painted.size(), 1u) << c.direction;
        ASSERT_EQ(expected.size(), 1u);
        // The same disc within single precision: compare the vertex positions (x, y the first two floats).
        const std::vector<float> got = painted[0].Vertices<float>(), want = expected[0].Vertices<float>();
        // The loop is bounded by got alone, so equal sizes are required before want is indexed
        // with the same v.
        ASSERT_EQ(got.size(), want.size());
        // The recorded stride is in bytes and is converted to floats here, so each step lands on
        // the next vertex's x. The other vertex data is skipped.
        const size_t stride = painted[0].stride / sizeof(float);
        for (size_t v = 0; v < got.size(); v += stride) {
            EXPECT_NEAR(got[v], want[v], 1e-3) << c.direction;
            EXPECT_NEAR(got[v + 1], want[v + 1], 1e-3) << c.direction;
        }
        EXPECT_EQ(Draw_GetColour() & 0xFFFFFF, uint32_t(kWhite)) << "the colour stays white";
    }
    EXPECT_EQ(Surface_StackCount(), 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(Paintable, EveryFieldIsPaintedAndALostSurfaceIsLeftUntilItIsDrawnAgain)
{
    CInstance* first = Field(500, 500);
    CInstance* second = Field(900, 500);
    // Passing the object instead of an instance id addresses both fields, giving one draw for
    // each.
    EXPECT_EQ(DrawsOf([&] { Run(vls_Script_circle_on_paintable, OBJ_obj_voetbalveld, 700.0, 500.0, 5.0); }).size(), 2u);
    // free_surfaces frees the world's surfaces and every field's paint surface, harmlessly twice.
    const int shadow = Surface_Create(8, 8, -1);
    GameCode_SetOn(GValue(world->id), VAR_shadow_surface, GValue(shadow));
    GameCode_SetOn(GValue(world->id), VAR_world_surface, GValue(GAME_NOONE));
    // Remembered before the release, so the test can later tell a newly created surface from the
    // lost one.
    const int lost = SurfaceOf(first);
    Run(vls_Script_free_surfaces);
    Run(vls_Script_free_surfaces);
    EXPECT_FALSE(Surface_Exists(shadow));
    EXPECT_FALSE(Surface_Exists(lost));
    EXPECT_FALSE(Surface_Exists(SurfaceOf(second)));
    // Painting a lost surface paints nothing elsewhere and leaves the colour and the target stack alone.
    Draw_SetColour(kColour);
    EXPECT_TRUE(DrawsOf([&] { Run(vls_Script_circle_on_paintable, first->id, 500.0, 500.0, 5.0); }).empty());
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFF, uint32_t(kColour));
    EXPECT_EQ(Surface_StackCount(), 0);
    // paintable_draw makes a new surface of the recorded size and lays it on the ground.
    EXPECT_FALSE(DrawsOf([&] { GameCode_CallScript(vls_Script_paintable_draw, first, first); }).empty());
    // The field must store the new id, because later painting looks the surface up through this
    // variable. Height 600 shows the size came from the values init recorded.
    EXPECT_NE(SurfaceOf(first), lost);
    EXPECT_TRUE(Surface_Exists(SurfaceOf(first)));
    EXPECT_EQ(Surface_GetHeight(SurfaceOf(first)), 600);
    EXPECT_TRUE(errors().empty());
}

TEST_F(DrawSprites, WoolEyesAndHolesAreDrawnFromCirclesOfTheirOwner)
{
    CInstance* sheep = harness().CreateInstance(OBJ_obj_schaap, 400, 300);
    CInstance* head = harness().CreateInstance(OBJ_obj_moveable, 440, 300);
    GameCode_Set(sheep, VAR_camera, GValue(camera()->id));
    GameCode_Set(sheep, VAR_z, GValue(0));
    GameCode_Set(head, VAR_z, GValue(10));
    GameCode_Set(sheep, VAR_hoofd, GValue(head->id));
    GameCode_Set(sheep, VAR_wol_color, GValue(0x00FF00));
    GameCode_Set(sheep, VAR_wols, GValue(0));
    // With no discs nothing is drawn, but the script has already set the wool colour, as the next
    // check shows.
    EXPECT_TRUE(DrawsOf([&] { GameCode_CallScript(vls_Script_draw_wol, sheep, sheep); }).empty());
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFF, 0x00FF00u);
    // A disc at t 0 lies on the body, one at t 1 on the head, each radius times the scale.
    GameCode_Set(sheep, VAR_wols, GValue(2));
    GameCode_Set(sheep, VAR_wol_scale, GValue(0.5));
    // Disc 0 has offset 0 and radius 8, disc 1 has offset 4 and radius 12. The differing values
    // make it visible if the script reads the wrong element.
    for (int i = 0; i < 2; ++i) {
        GameCode_Set(sheep, VAR_wol_t, i, GValue(i));
        GameCode_Set(sheep, VAR_wol_xoff, i, GValue(4 * i));
        GameCode_Set(sheep, VAR_wol_yoff, i, GValue(0));
        GameCode_Set(sheep, VAR_wol_zoff, i, GValue(0));
        GameCode_Set(sheep, VAR_wol_radius, i, GValue(8 + 4 * i));
    }
    ExpectDrawsAs([&] { GameCode_CallScript(vls_Script_draw_wol, sheep, sheep); },
                  [&] {
                      GameCode_CallScript(vls_Script_circle, sheep, sheep, 400, 300, 0, 4);
                      // The scale of 0.5 applies to the offset as well as the radius: 4 becomes 2
                      // and 12 becomes 6. At t 1 the disc also takes the head's height of 10.
                      GameCode_CallScript(vls_Script_circle, sheep, sheep, 440 + 2, 300, 10, 6);
                  });
    // Eyes at depths 10 and -10 against a head at 0: front 0 draws the first, front 1 the second.
    GameCode_Set(sheep, VAR_hoofd_depth, GValue(0));
    for (int i = 0; i < 2; ++i) {
        GameCode_Set(sheep, VAR_oog_depth, i, GValue(i == 0 ? 10 : -10));
        GameCode_Set(sheep, VAR_oog_x, i, GValue(390 + 20 * i));
        GameCode_Set(sheep, VAR_oog_y, i, GValue(300));
        GameCode_Set(sheep, VAR_oog_z, i, GValue(12));
    }
    for (int front = 0; front < 2; ++front) {
        // Each eye is a circle of radius 2 at its own stored position, so the x of 390 or 410
        // tells which of the two was drawn.
        ExpectDrawsAs([&] { GameCode_CallScript(vls_Script_draw_schaap_ogen, sheep, sheep, front); },
                      [&] { GameCode_CallScript(vls_Script_circle, sheep, sheep, 390 + 20 * front, 300, 12, 2); });
        EXPECT_EQ(Draw_GetColour() & 0xFFFFFF, 0u);
    }
    // A hole: three ellipses flattened by yscale, one unit of height lower each, inner radii not below 0.
    CInstance* hole = harness().CreateInstance(OBJ_obj_gat, 420, 300);
    GameCode_Set(hole, VAR_camera, GValue(camera()->id));
    SetCamera(0, 2, 0.5, 0.5);
    // Radius 40 gives rings of 40, 28 and 23. Radius 6 would give -0.9 and -4.2 for the inner two,
    // so it exercises the limit at 0.
    for (double radius : {40.0, 6.0}) {
        GameCode_Set(hole, VAR_radius, GValue(radius));
        ExpectDrawsAs([&] { GameCode_CallScript(vls_Script_gat_draw, hole, hole); },
                      [&] {
                          // With zoom 2 the hole at x 420 is projected to 20 * 2 + 400 = 440,
                          // while y 300 lies at the view's centre and stays.
                          const double sx = 440, sy = 300;
                          const double inner[3] = {radius, std::max(0.0, radius * 0.85 - 6), std::max(0.0, radius * 0.8 - 9)};
                          const uint32_t colours[3] = {0x96D2F2, 0x7EBCDD, 0x537B9B};
                          // The rings go from largest to smallest, because each later one is
                          // painted over the one before. Their centres sit at y 300, 301 and 302.
                          for (int k = 0; k < 3; ++k) {
                              Draw_SetColour(colours[k]);
                              GameCode_CallScript(vls_Script_circle_screen, hole, hole, sx, sy + (k * 2.0) * 0.5,
                                                  inner[k] * 2, 1, 0.5);
                          }
                      });
    }
    // The last ring leaves a brown draw colour behind, so finding white afterwards shows that
    // draw_world sets it.
    Run(vls_Script_draw_world);
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFF, uint32_t(kWhite));
    EXPECT_TRUE(errors().empty());
}

} // namespace
