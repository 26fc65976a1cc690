// Pictures of the camera's screen overlay and the intro on the OpenGL device
// (run under xvfb-run): the title screen with its start prompt, the pause
// menu with its second entry selected, and the intro's logo, each drawn by the
// game's own Draw End event into a surface of the view's size and compared
// with tests/game/data/camera_*.png (VL_WRITE_REFERENCES=1 writes them).
#include <functional>
#include <gtest/gtest.h>
#include <string>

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

namespace {

constexpr int kWidth = 640, kHeight = 360;

class CameraPicture : public GamePictureRoom<kWidth, kHeight> {
protected:
    void SetUp() override
    {
        Enter(kWidth, kHeight);
        // The camera's overlay reads the view's size through its own variables too.
        GameCode_Set(camera(), VAR_width, GValue(kWidth));
        GameCode_Set(camera(), VAR_height, GValue(kHeight));
        // The world's map of culled instances, which the camera's test for the player reads.
        GameCode_Set(world, VAR_cull_dict, GameCode_Call(caller(), caller(), BFN_ds_map_create));
    }
    void TearDown() override
    {
        GameCode_Call(caller(), caller(), BFN_ds_map_destroy, GameCode_Get(world, VAR_cull_dict));
        Leave();
    }
    void Set(GameVariable v, double value) { GameCode_Set(camera(), v, GValue(value)); }

    // One frame of f into a surface of the view's size over a grass-green field.
    void ExpectPicture(const std::function<void()>& f, const std::string& reference)
    {
        ASSERT_TRUE(PictureTest_BeginFrame(kWidth, kHeight));
        const int target = Surface_Create(kWidth, kHeight, -1);
        ASSERT_TRUE(Surface_SetTarget(0, target));
        Draw_Clear(0xFF50A060u);
        f();
        GraphicsFlush();
        uint8_t* pixels =
            GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(target)), 0, 0, kWidth, kHeight);
        ASSERT_NE(pixels, nullptr);
        PictureTest_ExpectReference(reference, pixels, kWidth, kHeight, PictureAlpha::Opaque);
        MemoryManager::Free(pixels);
        PictureTest_EndFrame();
        EXPECT_TRUE(errors().empty());
    }
    void DrawEnd(CInstance* self) { GameCode_CallScript(vls_Object_o_camera_Draw_73, self, self); }
};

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

} // namespace
