// The game's drawing scripts through the game's own container and link
// record on the recording device: what each draws (compared vertex for vertex
// with the engine's drawing entries given the values the game's rules
// produce), what it registers with the world's shadow stores, and what it
// leaves in the caller's variables.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DrawScriptsFixture.h"
#include "Files/Base/RunState.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "game/Game_Draw.h"

VLS_FUNCTION(vls_Script_color_hex);
VLS_FUNCTION(vls_Script_circle);
VLS_FUNCTION(vls_Script_draw_shadow);
VLS_FUNCTION(vls_Script_circle_half);
VLS_FUNCTION(vls_Script_circle_half_hires);
VLS_FUNCTION(vls_Script_circle_screen);
VLS_FUNCTION(vls_Script_roundrect_screen);
VLS_FUNCTION(vls_Script_line);
VLS_FUNCTION(vls_Script_line_rounded);
VLS_FUNCTION(vls_Script_line_screen);
VLS_FUNCTION(vls_Script_sprite_line);
VLS_FUNCTION(vls_Script_triangle);
VLS_FUNCTION(vls_Script_triangle_screen);
VLS_FUNCTION(vls_Script_quad);
VLS_FUNCTION(vls_Script_sprite);
VLS_FUNCTION(vls_Script_bezier);
VLS_FUNCTION(vls_Script_bezier_part);
VLS_FUNCTION(vls_Script_bezier_screen);
VLS_FUNCTION(vls_Script_cubic_bezier);
VLS_FUNCTION(vls_Script_continous_bezier);

namespace {

constexpr int kWhite = 0xFFFFFF;
constexpr int kColour = 0x3366CC; // the fixture's draw colour

// The fixture's camera (at 400, 300; rotation 0; yscale and zscale 0.5; view
// 800 x 600) projects a world point to this screen point.
double ScreenX(double x, double zoom = 1) { return (x - 400) * zoom + 800 / 2.0; }
double ScreenY(double y, double z, double zoom = 1) { return (y - 300) * (zoom * 0.5) + 600 / 2.0 - (z * zoom) * 0.5; }

GValue Array(std::vector<double> reals)
{
    GValue array;
    RValue_MakeRealArray(&array.value, int32_t(reals.size()), reals.data());
    return array;
}

using DrawScripts = DrawScriptsTest;

TEST_F(DrawScripts, ColorHexSwapsRedAndBlueAndDropsHigherBits)
{
    const double cases[][2] = {
        {0xF2D296, 0x96D2F2}, {0xF2D296 + 0x1000000, 0x96D2F2}, {0, 0}, {0xFF, 0xFF0000}, {0x123456, 0x563412}};
    for (const auto& c : cases) {
        GValue colour = Run(vls_Script_color_hex, c[0]);
        EXPECT_EQ(colour.Kind(), KIND_INT64) << c[0];
        EXPECT_EQ(colour.Int64Value(), int64_t(c[1])) << c[0];
    }
}

TEST_F(DrawScripts, CircleDrawsTheSmallestDiscSpriteThatHoldsItsScreenRadius)
{
    struct Case {
        double r, zoom, xs, ys, angle;
        int sprite;
        double base;
    };
    const Case cases[] = {
        {8, 1, 1, 1, 0, SPR_spr_circle_8, 8},      {8.5, 1, 1, 1, 0, SPR_spr_circle_16, 16},
        {300, 1, 1, 1, 0, SPR_spr_circle_256, 256}, {4, 2, 1, 1, 0, SPR_spr_circle_8, 8},
        {10, 1, 2, 0.5, 30, SPR_spr_circle_32, 32}, {64, 1, 1, 1, 0, SPR_spr_circle_64, 64},
        {100, 1, 1, 1, 0, SPR_spr_circle_128, 128}, {32 + 5e-11, 1, 1, 1, 0, SPR_spr_circle_32, 32}, {32 + 2e-10, 1, 1, 1, 0, SPR_spr_circle_64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        SetCamera(0, c.zoom, 0.5, 0.5);
        ExpectDrawsAs([&] { Run(vls_Script_circle, 420.0, 310.0, 4.0, c.r, c.xs, c.ys, c.angle); },
                      [&] {
                          const double scale = c.r / c.base;
                          GameSprite(caller(), c.sprite, 0, ScreenX(420, c.zoom), ScreenY(310, 4, c.zoom),
                                 c.xs * scale * c.zoom, c.ys * scale * c.zoom, c.angle, kColour, Draw_GetAlpha());
                      });
    }
    // Four arguments: upright, unstretched, and no shadow.
    ExpectDrawsAs([&] { Run(vls_Script_circle, 400.0, 300.0, 0.0, 8.0); },
                  [&] { GameSprite(caller(), SPR_spr_circle_8, 0, 400, 300, 1, 1, 0, kColour, Draw_GetAlpha()); });
    EXPECT_EQ(Count(VAR_shadow_balls), 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(DrawScripts, CircleRegistersTheShadowItIsAskedForEvenOffTheView)
{
    struct Case {
        GValue shadow;
        int tag; // -1: nothing registered
    };
    const Case cases[] = {{0.9, -1}, {1.0, 0}, {2.5, 0}, {"bezier", 1}, {"0.5", -1}, {"letters", -1}, {"1", 0}};
    int count = 0;
    for (const Case& c : cases) {
        // Far off the view: nothing is drawn, the shadow is still registered.
        EXPECT_TRUE(DrawsOf([&] { Run(vls_Script_circle, -5000.0, 2000.0, 3.0, 7.0, 3.0, 1.0, 0.0, c.shadow); }).empty());
        if (c.tag >= 0) ++count;
        ASSERT_EQ(Count(VAR_shadow_balls), count);
        if (c.tag < 0) continue;
        EXPECT_EQ(Element(VAR_shadow_bal_x, count - 1), -5000);
        EXPECT_EQ(Element(VAR_shadow_bal_y, count - 1), 2000);
        EXPECT_EQ(Element(VAR_shadow_bal_z, count - 1), 3);
        EXPECT_EQ(Element(VAR_shadow_bal_r, count - 1), 7) << "the stretch is not applied";
        EXPECT_EQ(Element(VAR_shadow_bal_bezier, count - 1), c.tag);
    }
    // draw_shadow registers with tag 0, draws nothing and reads no camera.
    harness().Set(caller(), "camera", GAME_NOONE);
    EXPECT_TRUE(DrawsOf([&] { Run(vls_Script_draw_shadow, 1.0, 2.0, 3.0, 4.0); }).empty());
    EXPECT_EQ(Count(VAR_shadow_balls), count + 1);
    EXPECT_EQ(Element(VAR_shadow_bal_r, count), 4);
    EXPECT_EQ(Element(VAR_shadow_bal_bezier, count), 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(DrawScripts, EveryWorldInstanceReceivesTheRegistrationAtTheFirstOnesCount)
{
    CInstance* second = harness().CreateInstance(OBJ_world);
    GameCode_SetOn(GValue(second->id), VAR_shadow_balls, GValue(5));
    Run(vls_Script_draw_shadow, 1.0, 2.0, 3.0, 4.0);
    // The count is read from the first active world and written to all of them.
    const double first = Count(VAR_shadow_balls);
    EXPECT_EQ(GameCode_GetOn(GValue(second->id), VAR_shadow_balls).Real(), first);
    const int at = int(first) - 1;
    EXPECT_EQ(GameCode_GetOn(GValue(world->id), VAR_shadow_bal_r, at).Real(), 4);
    EXPECT_EQ(GameCode_GetOn(GValue(second->id), VAR_shadow_bal_r, at).Real(), 4);
    Run(vls_Script_line, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 1.0);
    EXPECT_EQ(GameCode_GetOn(GValue(second->id), VAR_shadow_lines).Real(), Count(VAR_shadow_lines));
    EXPECT_EQ(GameCode_GetOn(GValue(second->id), VAR_shadow_line_w, int(Count(VAR_shadow_lines)) - 1).Real(), 7);
}

TEST_F(DrawScripts, WithoutAWorldTheShadowCountStopsTheGameWithTheIncrementError)
{
    world->markedForDeletion = 1;
    EXPECT_THROW(Run(vls_Script_draw_shadow, 1.0, 2.0, 3.0, 4.0), ScriptStopped);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].rfind("invalid type for ++ lhs=undefined", 0), 0u) << errors()[0];
}

TEST_F(DrawScripts, HalfCirclesDrawTheirHalfDiscSpriteAtTheScreenRadius)
{
    struct Case {
        CompiledFunction script;
        int argc; // 4 or 8
        double r, zoom, xs, angle;
        int sprite;
        double scale;
        int shadows; // balls registered
    };
    const Case cases[] = {
        {vls_Script_circle_half, 4, 64, 1, 1, 0, SPR_spr_circle_64_half, 1, 0},
        {vls_Script_circle_half_hires, 4, 64, 1, 1, 0, SPR_spr_circle_256_half, 0.25, 1},
        {vls_Script_circle_half, 8, 32, 2, 2, 180, SPR_spr_circle_64_half, 0.5, 0},
        {vls_Script_circle_half_hires, 8, 128, 1, 1, 90, SPR_spr_circle_256_half, 0.5, 0},
    };
    for (const Case& c : cases) {
        SetCamera(0, c.zoom, 0.5, 0.5);
        const double before = Count(VAR_shadow_balls);
        ExpectDrawsAs(
            [&] {
                if (c.argc == 4)
                    Run(c.script, 430.0, 300.0, 0.0, c.r);
                else
                    Run(c.script, 430.0, 300.0, 0.0, c.r, c.xs, 1.0, c.angle, 0.0);
            },
            [&] {
                GameSprite(caller(), c.sprite, 0, ScreenX(430, c.zoom), ScreenY(300, 0, c.zoom), c.xs * c.scale * c.zoom,
                       c.scale * c.zoom, c.angle, kColour, Draw_GetAlpha());
            });
        EXPECT_EQ(Count(VAR_shadow_balls) - before, c.shadows);
    }
    // A shadow ball keeps the radius whatever the stretch.
    Run(vls_Script_circle_half, 1.0, 2.0, 3.0, 9.0, 2.0, 1.0, 0.0, 1.0);
    EXPECT_EQ(Element(VAR_shadow_bal_r, int(Count(VAR_shadow_balls)) - 1), 9);
}

TEST_F(DrawScripts, LineDrawsThePixelStretchedAlongItsScreenSegment)
{
    struct Case {
        double x1, y1, x2, y2, width, zoom;
        float direction;
    };
    const Case cases[] = {
        {380, 300, 420, 300, 4, 1, 0},    // left to right
        {400, 340, 400, 260, 4, 1, 90},   // bottom to top
        {380, 300, 420, 300, 4, 2, 0},    // twice the zoom: 8 pixels thick
        {410, 305, 410, 305, 6, 1, 0},    // one point: length 0, direction 0
        {300, 400, 500, 200, 2, 1, 0},    // a slant
    };
    for (const Case& c : cases) {
        SetCamera(0, c.zoom, 0.5, 0.5);
        const double sx1 = ScreenX(c.x1, c.zoom), sy1 = ScreenY(c.y1, 0, c.zoom);
        const double sx2 = ScreenX(c.x2, c.zoom), sy2 = ScreenY(c.y2, 0, c.zoom);
        const float direction = Math_PointDirection(float(sx1), float(sy1), float(sx2), float(sy2));
        if (c.x1 != 300) EXPECT_EQ(direction, c.direction);
        const double length = GameCode_Call(caller(), caller(), BFN_point_distance, sx1, sy1, sx2, sy2).Real();
        ExpectDrawsAs([&] { Run(vls_Script_line, c.x1, c.y1, 0.0, c.x2, c.y2, 0.0, c.width); },
                      [&] {
                          GameSprite(caller(), SPR_spr_pixel, 0, (sx1 + sx2) / 2, (sy1 + sy2) / 2, length / 2,
                                 c.width / 2 * c.zoom, direction, kColour, Draw_GetAlpha());
                      });
        EXPECT_EQ(harness().GetReal(caller(), "res_line_screen_dir"), double(direction));
    }
    EXPECT_EQ(Count(VAR_shadow_lines), 0) << "seven arguments register no shadow";
}

// While the room is drawn a camera's view is read at the draw's first drawing
// and kept through that draw (the game sets its camera in Step events only);
// the next draw reads it again, and drawing outside a room draw reads it every time.
TEST_F(DrawScripts, WhileTheRoomIsDrawnTheCameraIsReadOnceADraw)
{
    struct RoomDraw {
        RoomDraw()
        {
            ++g_RunState.roomDraws;
            g_RunState.drawingRoom = 1;
        }
        ~RoomDraw() { g_RunState.drawingRoom = 0; }
    };
    auto expectLineAtZoom = [&](double zoom, const char* when) {
        SCOPED_TRACE(when);
        const double sx1 = ScreenX(380, zoom), sx2 = ScreenX(420, zoom), sy = ScreenY(300, 0, zoom);
        const double length = GameCode_Call(caller(), caller(), BFN_point_distance, sx1, sy, sx2, sy).Real();
        ExpectDrawsAs([&] { Run(vls_Script_line, 380.0, 300.0, 0.0, 420.0, 300.0, 0.0, 4.0); },
                      [&] {
                          GameSprite(caller(), SPR_spr_pixel, 0, (sx1 + sx2) / 2, sy, length / 2, 2 * zoom, 0, kColour,
                                 Draw_GetAlpha());
                      });
    };
    SetCamera(0, 1, 0.5, 0.5);
    expectLineAtZoom(1, "outside a room draw");
    SetCamera(0, 2, 0.5, 0.5);
    expectLineAtZoom(2, "outside a room draw, after the camera changed");
    {
        RoomDraw draw;
        expectLineAtZoom(2, "the draw's first drawing");
        SetCamera(0, 1, 0.5, 0.5);
        expectLineAtZoom(2, "later in the same draw");
    }
    {
        RoomDraw draw;
        expectLineAtZoom(1, "the next draw");
    }
    SetCamera(0, 3, 0.5, 0.5);
    expectLineAtZoom(3, "outside a room draw again");
}

TEST_F(DrawScripts, LineRegistersAShadowLineAboveHalfAndBeforeItsViewTest)
{
    const double flags[][2] = {{0.5, 0}, {0.51, 1}, {1, 1}, {0, 0}};
    int count = 0;
    for (const auto& f : flags) {
        Run(vls_Script_line, 10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 7.0, f[0]);
        count += int(f[1]);
        ASSERT_EQ(Count(VAR_shadow_lines), count) << f[0];
    }
    const double expected[] = {10, 20, 30, 40, 50, 60, 7};
    const GameVariable arrays[] = {VAR_shadow_line_x1, VAR_shadow_line_y1, VAR_shadow_line_z1, VAR_shadow_line_x2,
                                   VAR_shadow_line_y2, VAR_shadow_line_z2, VAR_shadow_line_w};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Element(arrays[i], 1), expected[i]) << i;
    // Wholly left of the view by more than a quarter of its thickness: not
    // drawn, the direction stays, the shadow line is registered.
    harness().Set(caller(), "res_line_screen_dir", 77);
    EXPECT_TRUE(DrawsOf([&] { Run(vls_Script_line, -10.0, 300.0, 0.0, -2.0, 300.0, 0.0, 4.0, 1.0); }).empty());
    EXPECT_EQ(harness().GetReal(caller(), "res_line_screen_dir"), 77);
    EXPECT_EQ(Count(VAR_shadow_lines), count + 1);
    // Within a quarter of its thickness of the left edge it is drawn (x up to -1 + 2 / 2 reaches 0).
    EXPECT_FALSE(DrawsOf([&] { Run(vls_Script_line, -9.0, 300.0, 0.0, -1.0, 300.0, 0.0, 4.0); }).empty());
}

// The line on numbers that the streaks and the shadow layer draw through
// (GameDraw_Line) draws, registers and sets what the script does with the same
// numbers: on a camera of numbers, on one holding a 64-bit integer (the value
// path), off the view, of no length, and with and without a shadow line.
TEST_F(DrawScripts, TheLineOnNumbersDoesWhatTheLineScriptDoes)
{
    struct Case {
        const char* name;
        double ends[6], width;
        bool shadow, integerZoom;
    };
    const Case cases[] = {
        {"slanted, shadow", {360, 280, 4, 440, 320, 20}, 6, true, false},
        {"level, no shadow", {380, 300, 0, 420, 300, 0}, 4, false, false},
        {"one point", {410, 305, 2, 410, 305, 2}, 3, true, false},
        {"off the view", {-10, 300, 0, -2, 300, 0}, 4, true, false},
        {"integer zoom", {360, 280, 4, 440, 320, 20}, 6, true, true},
        {"integer zoom, off the view", {-10, 300, 0, -2, 300, 0}, 4, false, true},
    };
    const GameVariable stores[] = {VAR_shadow_line_x1, VAR_shadow_line_y1, VAR_shadow_line_z1, VAR_shadow_line_x2,
                                   VAR_shadow_line_y2, VAR_shadow_line_z2, VAR_shadow_line_w};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCamera(0, 2, 0.5, 0.5);
        if (c.integerZoom) GameCode_Set(camera(), VAR_zoom, GValue::Int64(2));
        const auto& e = c.ends;
        auto registered = [&] {
            std::vector<double> last;
            const int n = int(Count(VAR_shadow_lines));
            last.push_back(n);
            if (n > 0)
                for (GameVariable v : stores) last.push_back(Element(v, n - 1));
            return last;
        };
        harness().Set(caller(), "res_line_screen_dir", 77);
        const std::vector<RecordedDraw> typed = DrawsOf([&] { GameDraw_Line(caller(), caller(), c.ends, c.width, c.shadow); });
        const double typedDirection = harness().GetReal(caller(), "res_line_screen_dir");
        const std::vector<double> typedShadow = registered();
        harness().Set(caller(), "res_line_screen_dir", 77);
        const std::vector<RecordedDraw> script = DrawsOf(
            [&] { Run(vls_Script_line, e[0], e[1], e[2], e[3], e[4], e[5], c.width, c.shadow ? 1.0 : 0.0); });
        EXPECT_EQ(typed.empty(), std::strstr(c.name, "off the view") != nullptr);
        ASSERT_EQ(typed.size(), script.size());
        for (size_t i = 0; i < typed.size(); ++i) {
            EXPECT_EQ(typed[i].type, script[i].type);
            EXPECT_EQ(typed[i].primitives, script[i].primitives);
            EXPECT_EQ(typed[i].texture, script[i].texture);
            EXPECT_TRUE(typed[i].bytes == script[i].bytes) << "draw " << i << ": the vertices differ";
        }
        EXPECT_EQ(typedDirection, harness().GetReal(caller(), "res_line_screen_dir"));
        std::vector<double> scriptShadow = registered();
        if (c.shadow) {
            // The script registered the same line once more.
            ASSERT_EQ(scriptShadow[0], typedShadow[0] + 1);
            scriptShadow[0] -= 1;
        }
        EXPECT_EQ(typedShadow, scriptShadow);
        EXPECT_TRUE(errors().empty());
    }
}

TEST_F(DrawScripts, LineRoundedIsALineBetweenTwoDiscsWithOnlyAShadowLine)
{
    ExpectDrawsAs([&] { Run(vls_Script_line_rounded, 380.0, 300.0, 0.0, 420.0, 320.0, 5.0, 6.0, 1.0); },
                  [&] {
                      Run(vls_Script_circle, 380.0, 300.0, 0.0, 3.0);
                      Run(vls_Script_line, 380.0, 300.0, 0.0, 420.0, 320.0, 5.0, 6.0);
                      Run(vls_Script_circle, 420.0, 320.0, 5.0, 3.0);
                  });
    EXPECT_EQ(Count(VAR_shadow_lines), 1);
    EXPECT_EQ(Element(VAR_shadow_line_w, 0), 6);
    EXPECT_EQ(Count(VAR_shadow_balls), 0);
}

TEST_F(DrawScripts, LineScreenIsWidthPixelsThickWhateverTheCamera)
{
    SetCamera(45, 3, 0.2, 0.9);
    ExpectDrawsAs([&] { Run(vls_Script_line_screen, 10.0, 20.0, 40.0, 60.0, 4.0); },
                  [&] { GameSprite(caller(), SPR_spr_pixel, 0, 25, 40, 25, 2, Math_PointDirection(10, 20, 40, 60), kColour,
                               Draw_GetAlpha()); });
}

TEST_F(DrawScripts, SpriteLineStretchesTheSpriteUntintedBetweenItsEnds)
{
    // 185 pixels apart on screen, thickness 31: spr_skelter_balk (370 x 31) at half its width.
    ExpectDrawsAs([&] { Run(vls_Script_sprite_line, SPR_spr_skelter_balk, 0, 307.5, 300.0, 0.0, 492.5, 300.0, 0.0, 31.0); },
                  [&] { GameSprite(caller(), SPR_spr_skelter_balk, 0, 400, 300, 0.5, 1, 0, -1, 1.0f); });
    EXPECT_EQ(Count(VAR_shadow_lines), 0) << "nine arguments register no shadow";
    // A shadow line is twice the thickness wide, also beyond the right edge of the view.
    EXPECT_TRUE(DrawsOf([&] {
                    Run(vls_Script_sprite_line, SPR_spr_skelter_balk, 0, 5000.0, 300.0, 0.0, 5100.0, 300.0, 0.0, 5.0, 1.0);
                }).empty());
    EXPECT_EQ(Count(VAR_shadow_lines), 1);
    EXPECT_EQ(Element(VAR_shadow_line_w, 0), 10);
    EXPECT_EQ(Element(VAR_shadow_line_x1, 0), 5000);
}

TEST_F(DrawScripts, TrianglesAndQuadsFillTheirCornersWithoutShadows)
{
    auto call = [&](std::vector<double> a) {
        GameCode_Call(caller(), caller(), BFN_draw_triangle, a[0], a[1], a[2], a[3], a[4], a[5], 0);
    };
    SetCamera(30, 2, 0.5, 0.5);
    // The heights lift the corners one pixel each, without the camera.
    ExpectDrawsAs([&] { Run(vls_Script_triangle, 10.0, 20.0, 5.0, 30.0, 40.0, 0.0, 50.0, 60.0, 10.0); },
                  [&] { call({10, 15, 30, 40, 50, 50}); });
    ExpectDrawsAs([&] { Run(vls_Script_triangle, 10.0, 20.0, 5.0, 30.0, 40.0, 0.0, 50.0, 60.0, 10.0, 99.0); },
                  [&] { call({10, 15, 30, 40, 50, 50}); });
    ExpectDrawsAs([&] { Run(vls_Script_triangle_screen, 0.0, 0.0, 10.0, 0.0, 0.0, 10.0); },
                  [&] { call({-1, -1, 10, 0, 0, 10}); });
    // A quad: four projected points as one triangle strip; res_screen_x/y keep the fourth.
    SetCamera(0, 1, 0.5, 0.5);
    const double p[4][3] = {{380, 280, 0}, {420, 280, 0}, {380, 320, 10}, {420, 320, 10}};
    ExpectDrawsAs(
        [&] {
            Run(vls_Script_quad, p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1], p[2][2],
                p[3][0], p[3][1], p[3][2]);
        },
        [&] {
            GameCode_Call(caller(), caller(), BFN_draw_primitive_begin, 5);
            for (const auto& q : p)
                GameCode_Call(caller(), caller(), BFN_draw_vertex, ScreenX(q[0]), ScreenY(q[1], q[2]));
            GameCode_Call(caller(), caller(), BFN_draw_primitive_end);
        });
    EXPECT_EQ(harness().GetReal(caller(), "res_screen_x"), ScreenX(420));
    EXPECT_EQ(harness().GetReal(caller(), "res_screen_y"), ScreenY(320, 10));
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFF, uint32_t(kColour));
    EXPECT_EQ(Count(VAR_shadow_balls) + Count(VAR_shadow_lines), 0);
}

// The quadratic curve's point of t, coordinate by coordinate, as lerp gives it.
double Lerp(double a, double b, double t) { return a + t * (b - a); }
double Quadratic(double p0, double p1, double p2, double t) { return Lerp(Lerp(p0, p1, t), Lerp(p1, p2, t), t); }

TEST_F(DrawScripts, BezierWalksItsStepsWithDiscsAtTheInnerJoints)
{
    const double p[9] = {360, 300, 0, 400, 200, 20, 440, 320, 0};
    // The expected walk: t from 0 by 1 / steps up to 1 + epsilon (or up to the end fraction).
    auto walk = [&](double steps, double end) {
        const double step = 1 / steps;
        double previous[3] = {};
        for (double t = 0; t - 1 <= 1e-10; t += step) {
            const bool last = t >= end - 1e-10;
            if (last) t = end;
            const double x = Quadratic(p[0], p[3], p[6], t), y = Quadratic(p[1], p[4], p[7], t),
                         z = Quadratic(p[2], p[5], p[8], t);
            if (t > 1e-10 && t - 1 < -1e-10) Run(vls_Script_circle, x, y, z, 3.0, 1.0, 1.0, 0.0, 0.0);
            if (t > 1e-10) Run(vls_Script_line, previous[0], previous[1], previous[2], x, y, z, 6.0, 0.0);
            previous[0] = x, previous[1] = y, previous[2] = z;
            if (last) break;
        }
    };
    for (double steps : {4.0, 10.0, 2.5, 1.0})
        ExpectDrawsAs([&] { Run(vls_Script_bezier, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], 6.0, steps); },
                      [&] { walk(steps, 2); });
    for (double end : {0.6, 1.0, 3.0})
        ExpectDrawsAs(
            [&] { Run(vls_Script_bezier_part, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], 6.0, 4.0, end); },
            [&] { walk(4, end); });
    // Nothing for an end fraction of 0 or below, for steps 0, and for negative steps (which would never end).
    EXPECT_TRUE(DrawsOf([&] { Run(vls_Script_bezier_part, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], 6.0, 4.0, 0.0); }).empty());
    EXPECT_TRUE(DrawsOf([&] { Run(vls_Script_bezier, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], 6.0, 0.0); }).empty());
    EXPECT_TRUE(DrawsOf([&] { Run(vls_Script_bezier, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], 6.0, -2.0); }).empty());
    // No curve registers a shadow.
    EXPECT_EQ(Count(VAR_shadow_balls) + Count(VAR_shadow_lines), 0);
}

TEST_F(DrawScripts, ScreenBezierAndCubicBezierFollowTheirFormulas)
{
    ExpectDrawsAs([&] { Run(vls_Script_bezier_screen, 10.0, 10.0, 50.0, 90.0, 90.0, 10.0, 4.0, 2.0); },
                  [&] {
                      const double x = Quadratic(10, 50, 90, 0.5), y = Quadratic(10, 90, 10, 0.5);
                      Run(vls_Script_circle_screen, x, y, 2.0, 1.0, 1.0, 0.0);
                      Run(vls_Script_line_screen, 10.0, 10.0, x, y, 4.0);
                      Run(vls_Script_line_screen, x, y, 90.0, 10.0, 4.0);
                  });
    const double p[12] = {360, 300, 0, 380, 250, 10, 420, 350, 10, 440, 300, 0};
    ExpectDrawsAs(
        [&] {
            Run(vls_Script_cubic_bezier, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], 5.0,
                3.0);
        },
        [&] {
            double previous[3] = {p[0], p[1], p[2]};
            double t = 0;
            for (int k = 1; k <= 3; ++k) {
                t += 1.0 / 3;
                const double u = 1 - t, uu = u * u, tt = t * t, uuu = uu * u, ttt = tt * t;
                double q[3];
                for (int c = 0; c < 3; ++c)
                    q[c] = ((uuu * p[c] + 3 * uu * t * p[c + 3]) + 3 * u * tt * p[c + 6]) + ttt * p[c + 9];
                if (k < 3) Run(vls_Script_circle, q[0], q[1], q[2], 2.5, 1.0, 1.0, 0.0, 0.0);
                Run(vls_Script_line, previous[0], previous[1], previous[2], q[0], q[1], q[2], 5.0);
                for (int c = 0; c < 3; ++c) previous[c] = q[c];
            }
        });
    // The last segment's direction stays with the caller.
    const double direction = harness().GetReal(caller(), "res_line_screen_dir");
    Run(vls_Script_line, p[6], p[7], p[8], p[9], p[10], p[11], 5.0);
    EXPECT_NE(direction, harness().GetReal(caller(), "res_line_screen_dir"));
}

TEST_F(DrawScripts, ContinousBezierJoinsQuadraticEndsAndCubicMiddles)
{
    const std::vector<double> xs = {360, 390, 420, 450}, ys = {300, 280, 320, 300}, zs = {0, 10, 10, 0};
    // Three points: two quadratic pieces with control points set back along P2 - P0.
    ExpectDrawsAs(
        [&] { Run(vls_Script_continous_bezier, Array({xs[0], xs[1], xs[2]}), Array({ys[0], ys[1], ys[2]}),
                  Array({zs[0], zs[1], zs[2]}), 4.0, 3.0); },
        [&] {
            double d[3] = {(xs[2] - xs[0]) * 0.5 * 0.5, (ys[2] - ys[0]) * 0.5 * 0.5, (zs[2] - zs[0]) * 0.5 * 0.5};
            Run(vls_Script_bezier, xs[0], ys[0], zs[0], xs[1] - d[0], ys[1] - d[1], zs[1] - d[2], xs[1], ys[1], zs[1],
                4.0, 3.0);
            Run(vls_Script_bezier, xs[1], ys[1], zs[1], xs[1] + d[0], ys[1] + d[1], zs[1] + d[2], xs[2], ys[2], zs[2],
                4.0, 3.0);
        });
    // Four points: quadratic, cubic (controls 0.33 * 0.5 of the neighbours' spans), quadratic.
    ExpectDrawsAs(
        [&] { Run(vls_Script_continous_bezier, Array(xs), Array(ys), Array(zs), 4.0, 3.0); },
        [&] {
            auto at = [&](const std::vector<double>& v, int i) { return v[size_t(i)]; };
            double d[3] = {(xs[2] - xs[0]) * 0.5 * 0.5, (ys[2] - ys[0]) * 0.5 * 0.5, (zs[2] - zs[0]) * 0.5 * 0.5};
            Run(vls_Script_bezier, xs[0], ys[0], zs[0], xs[1] - d[0], ys[1] - d[1], zs[1] - d[2], xs[1], ys[1], zs[1],
                4.0, 3.0);
            auto c1 = [&](const std::vector<double>& v) { return at(v, 1) + (at(v, 2) - at(v, 0)) * 0.33 * 0.5; };
            auto c2 = [&](const std::vector<double>& v) { return at(v, 2) - (at(v, 3) - at(v, 1)) * 0.33 * 0.5; };
            Run(vls_Script_cubic_bezier, xs[1], ys[1], zs[1], c1(xs), c1(ys), c1(zs), c2(xs), c2(ys), c2(zs), xs[2],
                ys[2], zs[2], 4.0, 3.0);
            double e[3] = {(xs[3] - xs[1]) * 0.5 * 0.5, (ys[3] - ys[1]) * 0.5 * 0.5, (zs[3] - zs[1]) * 0.5 * 0.5};
            Run(vls_Script_bezier, xs[2], ys[2], zs[2], xs[2] + e[0], ys[2] + e[1], zs[2] + e[2], xs[3], ys[3], zs[3],
                4.0, 3.0);
        });
    // Nothing for an empty list, a single point or a value that is no array.
    EXPECT_TRUE(DrawsOf([&] { Run(vls_Script_continous_bezier, Array({}), Array({}), Array({}), 4.0, 3.0); }).empty());
    EXPECT_TRUE(DrawsOf([&] { Run(vls_Script_continous_bezier, Array({1}), Array({1}), Array({1}), 4.0, 3.0); }).empty());
    EXPECT_TRUE(DrawsOf([&] { Run(vls_Script_continous_bezier, 5.0, 5.0, 5.0, 4.0, 3.0); }).empty());
    EXPECT_TRUE(errors().empty());
    // Two points read a third one: the array error stops the game.
    EXPECT_THROW(Run(vls_Script_continous_bezier, Array({1, 2}), Array({1, 2}), Array({1, 2}), 4.0, 3.0), ScriptStopped);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("index out of bounds request"), std::string::npos) << errors()[0];
}

TEST_F(DrawScripts, CircleScreenChoosesItsSpriteByTheLargerSemiAxis)
{
    struct Case {
        double r, xs, ys, angle;
        int argc;
        int sprite;
        double scale;
    };
    const Case cases[] = {
        {8, 1, 1, 0, 3, SPR_spr_circle_8, 1},           {8.5, 1, 1, 0, 3, SPR_spr_circle_16, 0.53125},
        {300, 1, 1, 0, 3, SPR_spr_circle_256, 1.171875}, {10, 2, 0.5, 0, 5, SPR_spr_circle_32, 0.3125},
        {10, 2, 1, 0, 4, SPR_spr_circle_32, 0.3125},     {20, 1, 0.5, 45, 6, SPR_spr_circle_32, 0.625},
        {0, 1, 1, 0, 3, SPR_spr_circle_8, 0},
    };
    for (const Case& c : cases)
        ExpectDrawsAs(
            [&] {
                if (c.argc == 3) Run(vls_Script_circle_screen, 50.0, 60.0, c.r);
                if (c.argc == 4) Run(vls_Script_circle_screen, 50.0, 60.0, c.r, c.xs);
                if (c.argc == 5) Run(vls_Script_circle_screen, 50.0, 60.0, c.r, c.xs, c.ys);
                if (c.argc == 6) Run(vls_Script_circle_screen, 50.0, 60.0, c.r, c.xs, c.ys, c.angle);
            },
            [&] { GameSprite(caller(), c.sprite, 0, 50, 60, c.xs * c.scale, c.ys * c.scale, c.angle, kColour, Draw_GetAlpha()); });
}

TEST_F(DrawScripts, RoundrectScreenIsTwoBandsAndFourCornerDiscs)
{
    auto expected = [&](double x1, double y1, double x2, double y2, double r) {
        Run(vls_Script_line_screen, x1, (y1 + y2) / 2, x2, (y1 + y2) / 2, (y2 - y1) - r * 2);
        Run(vls_Script_line_screen, (x1 + x2) / 2, y1, (x1 + x2) / 2, y2, (x2 - x1) - r * 2);
        Run(vls_Script_circle_screen, x1 + r, y1 + r, r);
        Run(vls_Script_circle_screen, x2 - r, y1 + r, r);
        Run(vls_Script_circle_screen, x1 + r, y2 - r, r);
        Run(vls_Script_circle_screen, x2 - r, y2 - r, r);
    };
    ExpectDrawsAs([&] { Run(vls_Script_roundrect_screen, 100.0, 50.0, 0.0, 0.0, 10.0); },
                  [&] { expected(0, 0, 100, 50, 10); });
    // The radius is at most half of either side: a stadium.
    ExpectDrawsAs([&] { Run(vls_Script_roundrect_screen, 0.0, 0.0, 100.0, 40.0, 30.0); },
                  [&] { expected(0, 0, 100, 40, 20); });
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFF, uint32_t(kColour));
}

} // namespace

namespace {
// The covered runs hold the point: the pixel it lies in, kept inside the layer.
bool Covered(const std::vector<GameCoverRun>& runs, float x, float y, int width, int height)
{
    const int px = std::clamp(int(std::floor(x)), 0, width - 1), py = std::clamp(int(std::floor(y)), 0, height - 1);
    for (const GameCoverRun& r : runs)
        if (px >= r.left && px < r.left + r.width && py >= r.top && py < r.top + r.height) return true;
    return false;
}
int CoveredPixels(const std::vector<GameCoverRun>& runs)
{
    int pixels = 0;
    for (const GameCoverRun& r : runs) pixels += r.width * r.height;
    return pixels;
}
} // namespace

// While a layer's coverage is recorded, each shape of the shadow pass (circle,
// line, sprite, quad; turned, slanted, scaled) lies within the covered runs,
// and they cover a small part of the layer: blending the layer over them alone
// gives the same picture as blending all of it.
TEST_F(DrawScripts, ALayersCoverageHoldsEveryShapeDrawnWhileItIsRecorded)
{
    SetCamera(30, 2, 0.5, 0.5);
    struct Case {
        const char* what;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"circle", [&] { Run(vls_Script_circle, 420.0, 290.0, 5.0, 12.0, 1.0, 0.5, 0.0, 0.0); }},
        {"turned oval", [&] { Run(vls_Script_circle, 380.0, 310.0, 0.0, 30.0, 1.5, 0.5, 45.0, 0.0); }},
        {"slanted line", [&] { Run(vls_Script_line, 360.0, 280.0, 0.0, 440.0, 320.0, 20.0, 6.0, 0.0); }},
        {"sprite", [&] { Run(vls_Script_sprite, SPR_spr_letter, 0, 460.0, 220.0, 10.0, 1.5, 0.7, 30.0); }},
        {"quad",
         [&] { Run(vls_Script_quad, 380.0, 280.0, 0.0, 430.0, 285.0, 0.0, 370.0, 330.0, 10.0, 420.0, 320.0, 10.0); }},
    };
    for (const Case& c : cases) {
        GameDraw_CoverBegin(800, 600);
        const std::vector<RecordedDraw> draws = DrawsOf(c.draw);
        GameDraw_CoverEnd();
        const std::vector<GameCoverRun> runs = GameDraw_CoveredRuns();
        ASSERT_FALSE(draws.empty()) << c.what;
        for (const RecordedDraw& d : draws)
            for (size_t at = 0; at + d.stride <= d.bytes.size(); at += d.stride) {
                float xy[2];
                std::memcpy(xy, d.bytes.data() + at, sizeof xy);
                EXPECT_TRUE(Covered(runs, xy[0], xy[1], 800, 600)) << c.what << " at " << xy[0] << ", " << xy[1];
            }
        EXPECT_LT(CoveredPixels(runs), 800 * 600 / 8) << c.what;
    }
    // Nothing recorded outside the two calls: a draw after the end covers nothing.
    GameDraw_CoverBegin(800, 600);
    GameDraw_CoverEnd();
    DrawsOf([&] { Run(vls_Script_circle, 420.0, 290.0, 5.0, 12.0, 1.0, 0.5, 0.0, 0.0); });
    EXPECT_TRUE(GameDraw_CoveredRuns().empty());
}

// The runs: tiles joined along their rows and cut to the layer's size; a bound
// that is not a number covers the whole layer, one wholly off it nothing.
TEST(GameCoverage, RunsJoinAlongRowsAndStayInsideTheLayer)
{
    struct Case {
        const char* what;
        double left, top, right, bottom;
        std::vector<GameCoverRun> runs;
    };
    const Case cases[] = {
        {"inside one tile, cut to the layer's last row", 40, 35, 50, 38, {{32, 32, 32, 8}}},
        {"half a pixel from a tile's edge", 32.5, 10, 40, 20, {{0, 0, 64, 32}}},
        {"across the layer's corner", 60, 20, 500, 30, {{32, 0, 68, 32}}},
        {"off the layer", 200, 200, 300, 300, {}},
        {"before the layer", -300, -300, -2, -2, {}},
        {"infinite", -INFINITY, 10, INFINITY, 10, {{0, 0, 100, 32}}},
        {"not a number", NAN, 0, 1, 1, {{0, 0, 100, 32}, {0, 32, 100, 8}}},
    };
    for (const Case& c : cases) {
        GameDraw_CoverBegin(100, 40);
        GameDraw_Cover(c.left, c.top, c.right, c.bottom);
        GameDraw_CoverEnd();
        const std::vector<GameCoverRun> runs = GameDraw_CoveredRuns();
        ASSERT_EQ(runs.size(), c.runs.size()) << c.what;
        for (size_t k = 0; k < runs.size(); ++k) {
            EXPECT_EQ(runs[k].left, c.runs[k].left) << c.what;
            EXPECT_EQ(runs[k].top, c.runs[k].top) << c.what;
            EXPECT_EQ(runs[k].width, c.runs[k].width) << c.what;
            EXPECT_EQ(runs[k].height, c.runs[k].height) << c.what;
        }
    }
}

// A frame's first outlined draw reads its texels from the texture page's copy
// in memory without flushing the draws batched before it: two draws of the
// same sprite, one before and one after a page read, stay one batch.
TEST_F(DrawScripts, ReadingATexturePageKeepsTheBatchedDrawsBatched)
{
    CSprite* bush = Sprite_Get(SPR_spr_bosje_groot);
    ASSERT_NE(bush, nullptr);
    const TexturePageEntry* entry = bush->FrameEntry(0);
    ASSERT_NE(entry, nullptr);
    NativeTexture* page = GR_Texture_GetNative(entry->textureId);
    const std::vector<RecordedDraw> draws = DrawsOf([&] {
        GameSprite(caller(), SPR_spr_circle_8, 0, 100, 100, 1, 1, 0, kWhite, 1);
        uint8_t* texels = GR_Surface_ReadPixels(page, entry->x, entry->y, entry->width, entry->height);
        ASSERT_NE(texels, nullptr);
        size_t set = 0;
        for (size_t i = 3; i < size_t(entry->width) * size_t(entry->height) * 4; i += 4) set += texels[i] != 0;
        MemoryManager::Free(texels);
        EXPECT_GT(set, 0u) << "the bush's texels are read";
        GameSprite(caller(), SPR_spr_circle_8, 0, 200, 100, 1, 1, 0, kWhite, 1);
    });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitives, 4u);
}
