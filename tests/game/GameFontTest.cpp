// The game's fonts fnt_waku and fnt_editor: fonts 0 and 1 of the embedded
// container, texture fonts of the printable ASCII codes, and text drawn with it on the OpenGL device
// (under Xvfb) compared with tests/game/data/fnt_waku.png.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Run/GameChunk.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Passes.h"
#include "game/Game_Container.h"
#include "support/PictureTest.h"

namespace {

constexpr int kWidth = 480, kHeight = 160;

// The font table, the page entries and the page textures of the embedded container.
// The readers keep pointers into the copy, which lives as long as the test program.
void LoadGameFonts()
{
    static std::vector<uint8_t> container;
    container.assign(g_GameContainer, g_GameContainerEnd);
    Font_Init();
    // The header pass starts the load (and its memory budget) the readers below take from.
    EXPECT_TRUE(GameData_ReadHeader(container.data(), uint32_t(container.size()))) << GameData_GetError();
    GameChunk_Walk(container.data(), uint32_t(container.size()), [](const GameChunk& chunk) {
        if (chunk.tag == GameChunk_Tag("FONT")) Font_Load(chunk);
        if (chunk.tag == GameChunk_Tag("TPAG")) g_GameData.texturePages = chunk.Data();
        if (chunk.tag == GameChunk_Tag("TXTR")) TXTR_Load(chunk);
    });
}

TEST(GameFont, WakuAndEditorAreFontsZeroAndOneWithThePrintableCodesAndTheCharacterMap)
{
    LoadGameFonts();
    ASSERT_EQ(Font_Count(), 2);
    const char* const names[] = {"fnt_waku", "fnt_editor"};
    for (int index = 0; index < 2; ++index) {
        EXPECT_STREQ(Font_GetName(index), names[index]);
        EXPECT_EQ(Font_Find(names[index]), index);
        const CFontVL* font = Font_Get(index);
        ASSERT_NE(font, nullptr) << names[index];
        EXPECT_EQ(font->GetGlyphCount(), 126 - 32 + 1) << names[index];
        EXPECT_EQ(font->GetFirst(), 32) << names[index];
        EXPECT_EQ(font->GetLast(), 126) << names[index];
        EXPECT_NE(font->GetPageEntry(), nullptr) << names[index];
    }
    EXPECT_EQ(Font_CharMap(65), 65);
    EXPECT_EQ(Font_CharMap(127), 127);
    EXPECT_EQ(Font_CharMap(128), 63);
    EXPECT_EQ(Font_CharMap(255), 63);
    Font_Init();
    GR_Texture_DeleteAll();
    g_GameData.texturePages = nullptr;
}

TEST(GameFont, TextDrawnWithWakuMatchesTheReference)
{
    ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
    LoadGameFonts();
    ASSERT_TRUE(Font_Exists(0));

    ASSERT_TRUE(Start_Frame());
    Draw_InitDefaults();
    Text_ResetState();
    GR_D3D_SetViewport(0, 0, kWidth, kHeight);
    GR_D3D_SetViewArea(0, 0, float(kWidth), float(kHeight), 0);
    Draw_Clear(0xFF305070u);
    Text_SetFont(0);
    Draw_SetColour(0xFFFFFF);
    Text_DrawTransformed(8, 4, "Tarvo & Mirlen's Open Field", -1, -1, 0.28f, 0.28f, 0.0f);
    // Centred text at smaller scales, as the game draws it; "#" breaks the line
    // in this old-format game.
    Text_SetHAlign(1);
    Draw_SetColour(0x000000);
    Text_DrawTransformed(240, 60, "Press [space] to talk: 0123456789!?", -1, -1, 0.17f, 0.17f, 0.0f);
    Draw_SetColour(0x0080FF);
    Text_DrawTransformed(240, 100, "{ptr} ~ @ # $ %", -1, -1, 0.25f, 0.25f, 0.0f);
    Text_SetHAlign(0);
    GraphicsFlush();

    const std::vector<uint8_t> pixels = PictureTest_ReadScreen(kWidth, kHeight);
    End_Frame(false);
    ASSERT_FALSE(pixels.empty());
    PictureTest_ExpectReference("tests/game/data/fnt_waku.png", pixels.data(), kWidth, kHeight, PictureAlpha::Opaque);

    Font_Init();
    Draw_FreeDefaultFont();
    GR_Texture_DeleteAll();
    g_GameData.texturePages = nullptr;
    GR_D3D_Shutdown();
}

} // namespace
