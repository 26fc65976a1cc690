// The debug overlay drawn at the frame's end on the recording device: the
// timing bars and quarter ticks as exact rectangles and lines in window
// pixels, the frame-rate line in the debug font, the panel, the tab rule of
// its text, and a click on the panel's "CLOSE" read from the mouse.
#include "DrawFixture.h"

#include "Files/Debug/Debug_Overlay.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/IO/IO_Main.h"
#include "support/FakeClock.h"

namespace {

constexpr float kScale = 66666.664f;

class DebugOverlayDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
        Open(640, 480);
        g_DebugOverlay = DebugOverlayState{};
        DebugOverlay_Init();
    }
    void TearDown() override
    {
        g_DebugOverlay = DebugOverlayState{};
        Font_FreeDefault();
        DrawTest::TearDown();
    }
    // The glyph quads of a text (characters that are drawn).
    static size_t Drawn(const std::string& text)
    {
        size_t n = 0;
        for (char c : text)
            n += c != ' ' && c != '\t' && BuiltinFont_Glyph(static_cast<unsigned char>(c)) ? 1 : 0;
        return n;
    }
    static void ExpectQuad(const VertexTex* v, float x1, float y1, float x2, float y2, float z, uint32_t colour)
    {
        const float corners[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, corners[i][0]) << i;
            EXPECT_FLOAT_EQ(v[i].y, corners[i][1]) << i;
            EXPECT_EQ(v[i].z, z) << i;
            EXPECT_EQ(v[i].colour, colour) << i;
        }
    }
    FakeClock clock{0};
};

TEST_F(DebugOverlayDrawTest, TimingBarsTicksAndTheRateLineAreDrawnAcrossTheTop)
{
    g_DebugOverlay.switches = DEBUG_OVERLAY_TIMING;
    DebugOverlay_BeginFrame(); // "Total" from 0
    clock.Advance(10000);
    DebugOverlay_BeginTiming(0xff0000ff, "Update");
    clock.Advance(20000);
    DebugOverlay_EndTiming();
    clock.Advance(5000);
    g_DebugOverlay.presentTime = 5000;
    ClearCalls();
    DebugOverlay_EndFrame();
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 3u);

    // Bars: 640 pixels are 66,666.664 microseconds; colours with red and blue exchanged.
    const float k = 640.0f / kScale;
    EXPECT_EQ(draws[0].type, unsigned(PRIM_TRIANGLELIST));
    const std::vector<VertexTex> bars = draws[0].Vertices<VertexTex>();
    ASSERT_EQ(bars.size(), 12u);
    ExpectQuad(&bars[0], 0, 10, 35000 * k, 20, 0.5f, 0xFF800000u);
    ExpectQuad(&bars[6], 10000 * k, 10, 30000 * k, 20, 0.5f, 0xFFFF0000u);

    // Ticks at the quarters, from y 8 to 20.
    EXPECT_EQ(draws[1].type, unsigned(PRIM_LINELIST));
    const std::vector<VertexTex> ticks = draws[1].Vertices<VertexTex>();
    ASSERT_EQ(ticks.size(), 10u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ticks[2 * i].x, 160.0f * i);
        EXPECT_EQ(ticks[2 * i + 1].x, 160.0f * i);
        EXPECT_EQ(ticks[2 * i].y, 8.0f);
        EXPECT_EQ(ticks[2 * i + 1].y, 20.0f);
        EXPECT_EQ(ticks[2 * i].z, 0.4f);
        EXPECT_EQ(ticks[2 * i].colour, 0xFFFFFFFFu);
    }

    // "25fps\t\t(..)(..)": four black outlines at (+-1, +-1), then white at (0, 0), on the font's page.
    EXPECT_EQ(g_DebugOverlay.displayedRate, 25);
    const std::string line = "25fps\t\t(" + std::to_string(g_DebugOverlay.textureChanges) + ")(" +
                             std::to_string(g_DebugOverlay.drawBatches) + ")";
    const std::vector<VertexTex> text = draws[2].Vertices<VertexTex>();
    const size_t glyphs = Drawn(line);
    ASSERT_EQ(text.size(), 5 * 6 * glyphs);
    const BuiltinGlyph* two = BuiltinFont_Glyph('2');
    const float origins[5][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, 0}};
    for (int pass = 0; pass < 5; ++pass) {
        const VertexTex* first = &text[pass * 6 * glyphs];
        ExpectQuad(first, origins[pass][0], origins[pass][1], origins[pass][0] + two->advance,
                   origins[pass][1] + two->height, 0.7f, pass < 4 ? 0xFF000000u : 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(first[0].u, two->x / 256.0f);
        EXPECT_FLOAT_EQ(first[0].v, two->y / 128.0f);
    }
    // "25fps" ends at five advances (45): the first tab moves to 64, where the second stays.
    ASSERT_EQ(5 * two->advance, 45);
    EXPECT_FLOAT_EQ(text[4 * 6 * glyphs + 6 * 5].x, 64.0f);
}

TEST_F(DebugOverlayDrawTest, NothingIsDrawnWhileTheSwitchesShowNothing)
{
    g_DebugOverlay.switches = DEBUG_OVERLAY_SWITCH_MENU; // the menu alone shows nothing without the panel
    DebugOverlay_BeginFrame();
    ClearCalls();
    DebugOverlay_EndFrame();
    EXPECT_TRUE(Flushed().empty());
}

TEST_F(DebugOverlayDrawTest, ThePanelIsABandWithItsLinesAndTheSwitchMenu)
{
    g_DebugOverlay.switches = DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_SWITCH_MENU;
    DebugOverlay_BeginFrame();
    ClearCalls();
    DebugOverlay_EndFrame();
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 2u);
    const std::vector<VertexTex> band = draws[0].Vertices<VertexTex>();
    ASSERT_EQ(band.size(), 6u);
    ExpectQuad(band.data(), 0, 0, 640, 100, 0.5f, 0xC0000000u);
    // Version line (centred), "CLOSE" at (560, 80), and the two switch lines.
    const std::string version = "Ombra Runner v1.0(999)[r32908] ";
    const std::string lines[] = {version, "CLOSE", "FPS : OFF", "AUDIO : OFF"};
    size_t glyphs = 0;
    for (const std::string& l : lines)
        glyphs += Drawn(l);
    const std::vector<VertexTex> text = draws[1].Vertices<VertexTex>();
    ASSERT_EQ(text.size(), 6 * glyphs);
    EXPECT_FLOAT_EQ(text[0].x, (641 - DebugOverlay_TextWidth(version.data(), int(version.size()))) / 2);
    EXPECT_EQ(text[0].y, 40.0f);
    const VertexTex& close = text[6 * Drawn(version)];
    EXPECT_EQ(close.x, 560.0f);
    EXPECT_EQ(close.y, 80.0f);
    const VertexTex& fps = text[6 * (Drawn(version) + Drawn("CLOSE"))];
    EXPECT_EQ(fps.x, 10.0f);
    EXPECT_EQ(fps.y, 10.0f);
}

TEST_F(DebugOverlayDrawTest, ATabAtTenMovesTheNextCharacterTo64)
{
    ClearCalls();
    const float width = DebugOverlay_Text(10, 0, 1, 1, 0xFFFFFFFFu, "\tA\t", 3);
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, 64.0f);
    // After "A" the next tab goes on to 128.
    EXPECT_EQ(width, 128.0f - 10.0f);
    EXPECT_EQ(DebugOverlay_TextWidth("\t", 1), 0.0f); // x = 0 is a tab stop already
}

TEST_F(DebugOverlayDrawTest, AClickOnCloseReadFromTheMouseClosesThePanel)
{
    IO_Init();
    g_DebugOverlay.switches = DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_SWITCH_MENU | DEBUG_OVERLAY_TIMING;
    IO_OnMouseMove(600, 90);
    IO_OnMouseDown(1, 600, 90);
    IO_Update();
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
    EXPECT_EQ(g_DebugOverlay.switches, DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_SWITCH_MENU | DEBUG_OVERLAY_TIMING);
    IO_OnMouseUp(1, 600, 90);
    IO_Update();
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
    EXPECT_EQ(g_DebugOverlay.switches, DEBUG_OVERLAY_TIMING);
    IO_Shutdown();
}

} // namespace
