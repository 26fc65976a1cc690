// The quads a line of text becomes, on the recording device: the built-in
// font's quads and texture coordinates reach half a pixel outward, the pen
// moves by the shifts, a tiny angle draws as no angle, the corner codes of
// shader_enable_corner_id, and a line is one batch.
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Text.h"
#include "graphics_draw/DrawFixture.h"

namespace {

class GlyphQuadTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
        Open();
        Text_ResetState();
        font = Font_GetDefault();
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override
    {
        Draw_FreeDefaultFont();
        GR_Texture_DeleteAll();
        DrawTest::TearDown();
    }
    CFontVL* font = nullptr;
};

} // namespace

TEST_F(GlyphQuadTest, BuiltInGlyphsReachHalfAPixelOutwardAndThePenMovesByTheShift)
{
    Draw_SetColour(0x0000FF); // red
    Text_Draw(10, 20, "AB", -1, -1);
    std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u); // one batch for the line
    std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    ASSERT_EQ(v.size(), 12u);
    const BuiltinGlyph* a = BuiltinFont_Glyph('A');
    // Top-left, top-right, bottom-right, bottom-right, bottom-left, top-left.
    EXPECT_FLOAT_EQ(v[0].x, 9.5f);
    EXPECT_FLOAT_EQ(v[0].y, 19.5f);
    EXPECT_FLOAT_EQ(v[1].x, 10.0f + a->advance + 0.5f);
    EXPECT_FLOAT_EQ(v[2].y, 20.0f + a->height + 0.5f);
    EXPECT_FLOAT_EQ(v[0].u, (a->x - 0.5f) / 256.0f);
    EXPECT_FLOAT_EQ(v[0].v, (a->y - 0.5f) / 128.0f);
    EXPECT_FLOAT_EQ(v[2].u, (a->x + a->advance + 0.5f) / 256.0f);
    EXPECT_EQ(v[0].colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(v[6].x, 10.0f + a->advance - 0.5f); // B starts where A's shift ends
}

TEST_F(GlyphQuadTest, ATinyAngleDrawsAsNoAngleWithTheGivenScales)
{
    const uint16_t text[] = {'h', 'i', 0};
    font->DrawStringTransformed(5, 6, text, 2.0f, 3.0f, 0.0005f, 0xFFFFFF, 1.0f);
    std::vector<VertexTex> turned = Flushed()[0].Vertices<VertexTex>();
    ClearCalls();
    font->DrawStringTransformed(5, 6, text, 2.0f, 3.0f, 0.0f, 0xFFFFFF, 1.0f);
    std::vector<VertexTex> straight = Flushed()[0].Vertices<VertexTex>();
    ASSERT_EQ(turned.size(), straight.size());
    for (size_t i = 0; i < turned.size(); ++i) {
        EXPECT_FLOAT_EQ(turned[i].x, straight[i].x) << i;
        EXPECT_FLOAT_EQ(turned[i].y, straight[i].y) << i;
    }
    const BuiltinGlyph* h = BuiltinFont_Glyph('h');
    EXPECT_FLOAT_EQ(straight[1].x, 5.0f + h->advance * 2.0f + 0.5f);
    EXPECT_FLOAT_EQ(straight[2].y, 6.0f + h->height * 3.0f + 0.5f);
}

TEST_F(GlyphQuadTest, CornerCodesDifferOnlyInTheLowBitsOfRedAndBlue)
{
    GR_Texture_SetCornerId(true);
    const uint16_t text[] = {'X', 0};
    font->DrawString(0, 0, text, 0x808080, 1.0f);
    std::vector<VertexTex> v = Flushed()[0].Vertices<VertexTex>();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].colour, 0xFF808080u); // top-left: both clear
    EXPECT_EQ(v[1].colour, 0xFF808081u); // top-right: blue's low bit
    EXPECT_EQ(v[2].colour, 0xFF818080u); // bottom-right: red's low bit
    EXPECT_EQ(v[4].colour, 0xFF818081u); // bottom-left: both
}

TEST_F(GlyphQuadTest, ColourDrawsBlendAcrossTheWholeLine)
{
    const uint16_t text[] = {'a', 'a', 0};
    font->DrawStringColour(0, 0, text, 0x000000, 0x0000FF, 0xFF0000, 0x000000, 1.0f);
    std::vector<VertexTex> v = Flushed()[0].Vertices<VertexTex>();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].colour, 0xFF000000u);          // left end of the top edge: c1
    EXPECT_EQ(v[7].colour, 0xFFFF0000u);          // right end of the top edge: c2 (red)
    EXPECT_EQ(v[1].colour & 0x00FF0000u, 0x00800000u); // half way
    EXPECT_EQ(v[8].colour, 0xFF0000FFu);          // right end of the bottom edge: c3 (blue)
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);                // the colour draws use no edge offset
}

TEST_F(GlyphQuadTest, AlignmentOffsetsOfLinesAndBlocks)
{
    const int width = font->StringWidth(std::vector<uint16_t>{'a', 'b', 'c', 0}.data());
    Text_SetHAlign(1);
    Text_SetVAlign(1);
    Text_Draw(100, 100, "abc\nabc\nabc", 15, -1);
    std::vector<VertexTex> v = Flushed()[0].Vertices<VertexTex>();
    ASSERT_EQ(v.size(), 54u);
    EXPECT_FLOAT_EQ(v[0].x, 100.0f - float(width / 2) - 0.5f); // centred: x - width / 2
    EXPECT_FLOAT_EQ(v[0].y, 100.0f - 22.0f - 0.5f);            // middle: 45 / 2 = 22
    EXPECT_FLOAT_EQ(v[18].y, 100.0f - 22.0f + 15.0f - 0.5f);
    ClearCalls();
    Text_SetHAlign(2);
    Text_SetVAlign(2);
    Text_Draw(100, 100, "abc", -1, -1);
    v = Flushed()[0].Vertices<VertexTex>();
    EXPECT_FLOAT_EQ(v[0].x, 100.0f - float(width) - 0.5f);
    EXPECT_FLOAT_EQ(v[0].y, 100.0f - float(font->TextHeight(nullptr)) - 0.5f);
}

TEST_F(GlyphQuadTest, BlockOffsetsOfHugeSeparationsDoNotOverflow)
{
    // Two lines of 2^30 apart: the block is 2^31 high, past a 32-bit integer.
    Text_SetVAlign(2);
    Text_Draw(0, 0, "a\na", 1 << 30, -1);
    std::vector<RecordedDraw> draws = Flushed();
    ASSERT_FALSE(draws.empty());
    EXPECT_FLOAT_EQ(draws[0].Vertices<VertexTex>()[0].y, -2147483648.0f);
    ClearCalls();
    // Three lines, centred: 3 x 2^30 / 2 above the position.
    Text_SetVAlign(1);
    Text_Draw(0, 0, "a\na\na", 1 << 30, -1);
    draws = Flushed();
    ASSERT_FALSE(draws.empty());
    EXPECT_FLOAT_EQ(draws[0].Vertices<VertexTex>()[0].y, -1610612736.0f);
}

TEST_F(GlyphQuadTest, NothingIsDrawnForEmptyTextOrAZeroWrapWidth)
{
    Text_Draw(0, 0, "", -1, -1);
    Text_Draw(0, 0, nullptr, -1, -1);
    Text_Draw(0, 0, "words", -1, 0);
    Text_Draw(0, 0, "\xFF\xFE\xFD", -1, 0);
    EXPECT_TRUE(Flushed().empty());
}
