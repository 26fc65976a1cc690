// Text drawn on the OpenGL device under Xvfb: a texture font from the
// container, the built-in font, a file font, wrapped and aligned text, the
// colour and transformed draws, compared pixel by pixel with the committed
// reference tests/fonts/data/text_picture.png (VL_WRITE_REFERENCES=1
// rewrites it).
#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Passes.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "TextureFont.h"
#include "support/PictureTest.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;

class TextPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
    }
    static void TearDownTestSuite() { GR_D3D_Shutdown(); }

    void SetUp() override
    {
        g_GameHeader = GameHeader();
        g_GameHeader.newFormat = true;
        Draw_InitDefaults();
        Text_ResetState();
    }
    void TearDown() override
    {
        Font_Init();
        Draw_FreeDefaultFont();
        GR_Texture_DeleteAll();
        g_GameData.texturePages = nullptr;
        ForgetSaveFolder();
    }

    // A container with a texture font (font 0) read as the second pass reads
    // it: the font records, the page entries and the page textures.
    void LoadTextureFont()
    {
        vlpack::GameDescription game;
        game.header.majorVersion = 2; // a new-format game, as the header set up says
        std::vector<uint16_t> codes = vlpack::CodeRange(32, 126);
        codes.push_back(0x25AF);
        game.fonts = {vlpack::MakeTextureFont(game, kDejaVuSans, 15, codes, "fnt_menu")};
        vlpack::Room room;
        room.name = "room0";
        game.rooms = {room};
        container_ = vlpack::Pack(game).container;
        Font_Init();
        // The header pass starts the load (and its memory budget) the readers below take from.
        ASSERT_TRUE(GameData_ReadHeader(container_.data(), uint32_t(container_.size()))) << GameData_GetError();
        GameChunk_Walk(container_.data(), uint32_t(container_.size()), [](const GameChunk& chunk) {
            if (chunk.tag == GameChunk_Tag("FONT")) Font_Load(chunk);
            if (chunk.tag == GameChunk_Tag("TPAG")) g_GameData.texturePages = chunk.Data();
            if (chunk.tag == GameChunk_Tag("TXTR")) TXTR_Load(chunk);
        });
        ASSERT_TRUE(Font_Exists(0));
    }

    // The picture drawn so far (BGRA rows, top first).
    std::vector<uint8_t> Picture()
    {
        GraphicsFlush();
        std::vector<uint8_t> pixels = PictureTest_ReadScreen(kWidth, kHeight);
        EXPECT_FALSE(pixels.empty());
        return pixels;
    }

    std::vector<uint8_t> container_;
};

} // namespace

TEST_F(TextPictureTest, TextureBuiltInAndFileFontsWrappedAndAligned)
{
    LoadTextureFont();
    SaveFolderWith("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "serif.ttf");
    const int serif = Font_Add("serif.ttf", 11, false, false, 32, 127);

    ASSERT_TRUE(Start_Frame());
    GR_D3D_SetViewport(0, 0, kWidth, kHeight);
    GR_D3D_SetViewArea(0, 0, float(kWidth), float(kHeight), 0);
    Draw_Clear(0xFF403020u);

    Draw_SetColour(0xFFFFFF);
    Text_SetFont(0);
    Text_Draw(6, 4, "Tarvo & Mirlen's Open Field", -1, -1);
    Text_SetFont(-1);
    Draw_SetColour(0x00FFFF);
    Text_Draw(6, 26, "debug font 0123 {x}", -1, -1);
    Text_SetFont(serif);
    Draw_SetColour(0x80FF80);
    Text_Draw(6, 48, "A file font, rendered\r\nby FreeType: g\xC3\xA9", -1, -1);

    // Wrapped at 120 pixels, centred on x = 250, the block's middle at y = 100.
    Text_SetFont(0);
    Text_SetHAlign(1);
    Text_SetVAlign(1);
    Draw_SetColour(0xC0C0FF);
    Text_Draw(250, 100, "wrapped and centred text in a speech bubble", 16, 120);
    Text_SetVAlign(0);
    Text_SetHAlign(2);
    Draw_SetColour(0xFFFFFF);
    Draw_SetAlpha(0.5f);
    Text_Draw(314, 150, "right, half alpha", -1, -1);
    Draw_SetAlpha(1.0f);
    Text_SetHAlign(0);

    Text_DrawColour(6, 100, "Colours \xE2\x96\xAF\xC3\xA9", -1, -1, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1.0f);
    Text_DrawTransformed(30, 150, "turned", -1, -1, 1.5f, 1.0f, 20.0f);
    Text_SetFont(serif);
    Text_DrawTransformedColour(120, 176, "scaled", -1, -1, 2.0f, 1.0f, 0.0f, 0x00FFFF, 0x00FFFF, 0xFF00FF, 0xFF00FF, 1.0f);

    std::vector<uint8_t> picture = Picture();
    End_Frame(false);
    ASSERT_FALSE(picture.empty());
    PictureTest_ExpectReference("tests/fonts/data/text_picture.png", picture.data(), kWidth, kHeight,
                                PictureAlpha::Compare);
}

TEST_F(TextPictureTest, AFileFontWhoseCacheIsSmallerThanALineStillDrawsEveryCharacter)
{
    SaveFolderWith(kDejaVuSans, "sans.ttf");
    g_BuiltinGlobals.fontTexturePageSize = 64; // a handful of cells
    const int small = Font_Add("sans.ttf", 12, false, false, 32, 127);
    const int roomy = (g_BuiltinGlobals.fontTexturePageSize = 1024, Font_Add("sans.ttf", 12, false, false, 32, 127));
    ASSERT_LT(Font_Get(small)->GetGlyphCache().CellCount(), 26);
    const char* alphabet = "abcdefghijklmnopqrstuvwxyz";

    auto draw = [&](int font) {
        EXPECT_TRUE(Start_Frame());
        GR_D3D_SetViewport(0, 0, kWidth, kHeight);
        GR_D3D_SetViewArea(0, 0, float(kWidth), float(kHeight), 0);
        Draw_Clear(0xFF000000u);
        Draw_SetColour(0xFFFFFF);
        Text_SetFont(font);
        Text_Draw(4, 4, alphabet, -1, -1);
        std::vector<uint8_t> picture = Picture();
        End_Frame(false);
        return picture;
    };
    // Cells are reused within the line after the batch that samples them is drawn.
    EXPECT_EQ(draw(small), draw(roomy));
}

// A sprite font of four frames: blocks of growing width in orange, a white
// bar across the top of each, drawn plain, proportional, scaled and turned,
// and with the colour gradient.
TEST_F(TextPictureTest, ASpriteFontDrawsOneFramePerCharacter)
{
    constexpr int kFrames = 4, kFrameWidth = 10, kFrameHeight = 12;
    std::vector<uint32_t> pixels(size_t(kFrames * kFrameWidth) * kFrameHeight, 0u);
    for (int f = 0; f < kFrames; ++f)
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 1; x <= 2 + 2 * f && x < kFrameWidth; ++x)
                pixels[size_t(y) * kFrames * kFrameWidth + size_t(f * kFrameWidth + x)] =
                    y < 2 ? 0xFFFFFFFFu : 0xFFFF8040u;
    Sprite_DeleteAll();
    const int32_t sprite = Sprite_AddNew();
    Sprite_Get(sprite)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), kFrames * kFrameWidth,
                                       kFrameHeight, kFrames, false, true, false, 0, 0, true);
    Sprite_Get(sprite)->CreateTextures();
    Font_Init();
    const int fixed = Font_AddSpriteExt(sprite, "abcd", false, 2);
    const int proportional = Font_AddSpriteExt(sprite, "abcd", true, 1);

    ASSERT_TRUE(Start_Frame());
    GR_D3D_SetViewport(0, 0, kWidth, kHeight);
    GR_D3D_SetViewArea(0, 0, float(kWidth), float(kHeight), 0);
    Draw_Clear(0xFF403020u);
    Draw_SetColour(0xFFFFFF);
    Text_SetFont(fixed);
    Text_Draw(6, 6, "abcd dcba", -1, -1);
    Text_SetFont(proportional);
    Text_Draw(6, 26, "abcd dcba", -1, -1);
    Draw_SetColour(0x00FF00);
    Draw_SetAlpha(0.5f);
    Text_Draw(6, 46, "ddd", -1, -1);
    Draw_SetAlpha(1.0f);
    Text_DrawTransformed(40, 80, "abcd", -1, -1, 2.0f, 1.5f, 0.0f);
    Text_DrawTransformed(180, 120, "abcd", -1, -1, 1.5f, 1.5f, 30.0f);
    Text_DrawColour(6, 150, "dddd", -1, -1, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1.0f);
    Text_DrawTransformedColour(150, 170, "dcba", -1, -1, 2.0f, 1.0f, -20.0f, 0x00FFFF, 0xFF00FF, 0xFF00FF, 0x00FFFF,
                               1.0f);

    std::vector<uint8_t> picture = Picture();
    End_Frame(false);
    Font_Init();
    Sprite_DeleteAll();
    ASSERT_FALSE(picture.empty());
    PictureTest_ExpectReference("tests/fonts/data/sprite_font.png", picture.data(), kWidth, kHeight,
                                PictureAlpha::Compare);
}
