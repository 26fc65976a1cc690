// Pictures of the camera's screen overlay and the intro on the OpenGL device
// (run under xvfb-run): the title screen with its start prompt, the pause
// menu with its second entry selected, and the intro's logo, each drawn by the
// game's own Draw End event into a surface of the view's size and compared
// with tests/game/data/camera_*.png (VL_WRITE_REFERENCES=1 writes them); and
// the title and the menu on a 1280 x 720 screen, their lines measured against
// the menu's bullet.
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "DrawScriptsFixture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "support/PictureTest.h"

VLS_FUNCTION(vls_Object_o_camera_Draw_73);
VLS_FUNCTION(vls_Object_intro_Create_0);
VLS_FUNCTION(vls_Object_intro_Alarm_1);
VLS_FUNCTION(vls_Object_intro_Step_0);
VLS_FUNCTION(vls_Object_intro_Draw_73);

VLS_FUNCTION(vls_Script_set_aspect_zoom);

namespace {

// The camera's overlay on a view of the given size, the camera's view size set to match.
template <int Width, int Height> class CameraPictureAt : public GamePictureRoom<Width, Height> {
protected:
    using Room = GamePictureRoom<Width, Height>;
    void SetUp() override
    {
        Room::Enter(Width, Height);
        // The camera's overlay reads the view's size through its own variables too.
        GameCode_Set(Room::camera(), VAR_width, GValue(Width));
        GameCode_Set(Room::camera(), VAR_height, GValue(Height));
        // The world's map of culled instances, which the camera's test for the player reads.
        GameCode_Set(Room::world, VAR_cull_dict, GameCode_Call(Room::caller(), Room::caller(), BFN_ds_map_create));
    }
    void TearDown() override
    {
        GameCode_Call(Room::caller(), Room::caller(), BFN_ds_map_destroy, GameCode_Get(Room::world, VAR_cull_dict));
        Room::Leave();
    }
    void Set(GameVariable v, double value) { GameCode_Set(Room::camera(), v, GValue(value)); }

    // One frame of f into a surface of the view's size over a grass-green field: its
    // BGRA pixels, compared with the reference.
    std::vector<uint8_t> Picture(const std::function<void()>& f, const std::string& reference)
    {
        std::vector<uint8_t> pixels;
        if (!PictureTest_BeginFrame(Width, Height)) return pixels;
        const int target = Surface_Create(Width, Height, -1);
        if (target >= 0 && Surface_SetTarget(0, target)) {
            Draw_Clear(0xFF50A060u);
            f();
            GraphicsFlush();
            pixels = PictureTest_ReadScreen(Width, Height);
        }
        PictureTest_EndFrame();
        if (!pixels.empty()) PictureTest_ExpectReference(reference, pixels.data(), Width, Height, PictureAlpha::Opaque);
        EXPECT_TRUE(Room::errors().empty());
        return pixels;
    }
    void ExpectPicture(const std::function<void()>& f, const std::string& reference)
    {
        ASSERT_FALSE(Picture(f, reference).empty());
    }
    void DrawEnd(CInstance* self) { GameCode_CallScript(vls_Object_o_camera_Draw_73, self, self); }
};

using CameraPicture = CameraPictureAt<640, 360>;

// The title held at its clock's stop before a start key: both title lines,
// the cream over black, and "press x or z" at 85 % of the height; no entry yet.
TEST_F(CameraPicture, TheTitleScreenWithItsPrompt)
{
    Set(VAR_menu, 1);
    Set(VAR_title_t, 4 - 1e-11);
    ExpectPicture([&] { DrawEnd(camera()); }, "tests/game/data/camera_title.png");
    EXPECT_EQ(GameCode_Get(camera(), VAR_title_t).Real(), 4 - 1e-11) << "the clock stays stopped";
}

// The pause menu: "continue", "options" selected (slid right, cream, with the
// orange bullet) and "quit".
TEST_F(CameraPicture, ThePauseMenuWithOptionsSelected)
{
    Set(VAR_escape_menu, 1);
    Set(VAR_xz_pressed, 1);
    Set(VAR_title_t, 10);
    Set(VAR_menu_sel, 1);
    GameCode_Set(camera(), VAR_menu_main_lerp, 0, GValue(0));
    GameCode_Set(camera(), VAR_menu_main_lerp, 1, GValue(1));
    ExpectPicture([&] { DrawEnd(camera()); }, "tests/game/data/camera_pause_menu.png");
    EXPECT_EQ(GameCode_Get(camera(), VAR_menu_main, GameIndex(0, 0)).Text(), std::string("continue"));
}

// The intro 80 steps after its logo showed: the pink screen, the maker's name
// over the settled figure with its hair strokes.
TEST_F(CameraPicture, TheIntroLogo)
{
    CInstance* intro = harness().CreateInstance(OBJ_intro, 128, 128);
    GameCode_CallScript(vls_Object_intro_Create_0, intro, intro);
    GameCode_CallScript(vls_Object_intro_Alarm_1, intro, intro);
    for (int step = 0; step < 80; ++step) GameCode_CallScript(vls_Object_intro_Step_0, intro, intro);
    GameCode_Set(intro, VAR_name_second_started, GValue(1));
    for (int step = 0; step < 9; ++step) GameCode_CallScript(vls_Object_intro_Step_0, intro, intro);
    ExpectPicture([&] { GameCode_CallScript(vls_Object_intro_Draw_73, intro, intro); },
                  "tests/game/data/camera_intro.png");
}

// The camera on a 1280 x 720 screen: its zoom for the screen's size as the
// game's sizing makes it (the view's diagonal over the 800 x 600 it started with).
class ScreenText : public CameraPictureAt<1280, 720> {
protected:
    void SetUp() override
    {
        CameraPictureAt::SetUp();
        Set(VAR_old_w, 800);
        Set(VAR_old_h, 600);
        Set(VAR_aspect_zoom, 1);
        GameCode_CallScript(vls_Script_set_aspect_zoom, camera(), camera());
        s = GameCode_Get(camera(), VAR_aspect_zoom).Real() * 1.2;
    }
    // The rows between which pixels of the colour lie in the columns from x0 to x1 (first, last; -1 when none).
    static std::pair<int, int> Rows(const std::vector<uint8_t>& bgra, int x0, int x1, int y0, int y1,
                                    const std::function<bool(const uint8_t*)>& is)
    {
        std::pair<int, int> rows{-1, -1};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (is(&bgra[size_t(y * 1280 + x) * 4])) {
                    if (rows.first < 0) rows.first = y;
                    rows.second = y;
                    break;
                }
        return rows;
    }
    static bool Black(const uint8_t* p) { return p[0] < 40 && p[1] < 40 && p[2] < 40; }
    static bool Orange(const uint8_t* p) { return p[2] > 200 && p[1] > 110 && p[1] < 160 && p[0] < 90; }
    double s = 0; // the overlay's size factor: aspect_zoom x 1.2
    // The height of a menu line in fnt_waku at the entries' scale (0.45 s, halved by text_draw).
    double LineHeight()
    {
        GameCode_Call(caller(), caller(), BFN_draw_set_font, int(FNT_fnt_waku));
        return GameCode_Call(caller(), caller(), BFN_string_height, "ppp").Real() * 0.45 * s * 0.5;
    }
};

// The pause menu with "options" selected: the orange bullet of radius 10 s sits at
// half the height of its line; the line holds the bullet, the entry's letters are
// as tall as it, and no taller than the room the title leaves them (30 s).
TEST_F(ScreenText, TheMenuLineHoldsItsBullet)
{
    EXPECT_NEAR(s, 1.2 * std::hypot(1280, 720) / 1000, 1e-6);
    Set(VAR_escape_menu, 1);
    Set(VAR_xz_pressed, 1);
    Set(VAR_title_t, 10);
    Set(VAR_menu_sel, 1);
    GameCode_Set(camera(), VAR_menu_main_lerp, 0, GValue(0));
    GameCode_Set(camera(), VAR_menu_main_lerp, 1, GValue(1));
    const std::vector<uint8_t> pixels = Picture([&] { DrawEnd(camera()); }, "tests/game/data/text_menu_1280.png");
    ASSERT_FALSE(pixels.empty());
    const double line = LineHeight();
    EXPECT_GE(line, 20 * s) << "the line holds the bullet's diameter";
    EXPECT_LE(line, 30 * s) << "the title's first line fits above its second";
    // The bullet, left of the centre line.
    const auto bullet = Rows(pixels, 0, 640, 0, 720, Orange);
    ASSERT_GE(bullet.first, 0);
    const double diameter = bullet.second - bullet.first + 1, centre = (bullet.first + bullet.second) / 2.0;
    EXPECT_NEAR(diameter, 20 * s, 2);
    // The selected entry's letters: the black copy under the cream one, right of the bullet.
    const double top = 720 * 0.1 + 50 * s; // its line's top
    EXPECT_NEAR(centre, top + line / 2, 2) << "at half the height of the line";
    const auto letters = Rows(pixels, 560, 900, int(top - 10 * s), int(top + 40 * s), Black);
    ASSERT_GE(letters.first, 0);
    const double ink = letters.second - letters.first + 1;
    EXPECT_GE(ink, 0.8 * diameter) << "the entry's letters are as tall as its bullet";
    EXPECT_LE(ink, line);
    EXPECT_GT(centre, letters.first);
    EXPECT_LT(centre, letters.second);
}

// The title screen on a 1280 x 720 screen: "tarvo & mirlen" and "open field" at
// the top, "press x or z" at 85 % of the height, each in letters a player reads.
TEST_F(ScreenText, TheTitleIsReadable)
{
    Set(VAR_menu, 1);
    Set(VAR_title_t, 4 - 1e-11);
    const std::vector<uint8_t> pixels = Picture([&] { DrawEnd(camera()); }, "tests/game/data/text_title_1280.png");
    ASSERT_FALSE(pixels.empty());
    const int firstTop = int(720 * 0.1);
    // The first title line (at the entries' scale) down to where the second begins.
    const auto first = Rows(pixels, 320, 960, firstTop - 4, int(firstTop + 30 * s) - 2, Black);
    ASSERT_GE(first.first, 0);
    EXPECT_GE(first.second - first.first + 1, 0.5 * LineHeight());
    EXPECT_GE(first.second - first.first + 1, 24) << "pixels";
    // The prompt at the bottom.
    const auto prompt = Rows(pixels, 320, 960, int(720 * 0.85) - 4, 720, Black);
    ASSERT_GE(prompt.first, 0);
    EXPECT_GE(prompt.second - prompt.first + 1, 24) << "pixels";
}

} // namespace
