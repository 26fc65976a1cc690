// The debug overlay's timing bars and its frame-rate figures.
#include "Files/Base/Console.h"
#include "Files/Debug/Debug_Overlay.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "support/FakeClock.h"
#include "support/RecordingConsole.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class DebugOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The overlay's state is global, so bars, counters and statistics of an earlier test are
        // wiped before the set-up call.
        g_DebugOverlay = DebugOverlayState{};
        DebugOverlay_Init();
    }
    FakeClock clock{0};
};

TEST_F(DebugOverlayTest, BarsNestAndTheFrameMeasuresItsRate)
{
    // The times run as follows: Total from 0 to 10000, Update from 1000 to 5000 and Inner from
    // 4000 to 5000, all in microseconds after the frame's start.
    DebugOverlay_BeginFrame();
    uint64_t start = g_DebugOverlay.frameStart;
    clock.Advance(1000);
    DebugOverlay_BeginTiming(0xff0000ff, "Update");
    clock.Advance(3000);
    DebugOverlay_BeginTiming(0xff808080, "Inner");
    clock.Advance(1000);
    // Ends carry no name and close the innermost open bar, so this one closes Inner and the next
    // closes Update.
    DebugOverlay_EndTiming();
    DebugOverlay_EndTiming();
    clock.Advance(5000);
    // The present time counts towards the displayed rate but not towards fpsReal, which is why the
    // two figures below differ.
    g_DebugOverlay.presentTime = 2500;
    DebugOverlay_EndFrame();

    const DebugOverlayState& o = g_DebugOverlay;
    ASSERT_EQ(o.barCount, 3);
    EXPECT_EQ(std::string(o.bars[0].label), "Total");
    EXPECT_EQ(o.bars[0].colour, 0xFF000080u);
    EXPECT_EQ(o.bars[0].end - o.bars[0].start, 10000u);
    EXPECT_EQ(o.bars[1].start - start, 1000u);
    EXPECT_EQ(o.bars[1].end - o.bars[1].start, 4000u);
    EXPECT_EQ(o.bars[2].end - o.bars[2].start, 1000u);
    // Ending the frame has closed Total as well, so no bar is left open.
    EXPECT_EQ(o.depth, 0);
    EXPECT_FLOAT_EQ(o.fpsReal, 100.0f);     // 1000000 / 10000
    EXPECT_EQ(o.displayedRate, 80);         // 1000000 / (10000 + 2500)
    EXPECT_EQ(o.frameCounter, 1u);
    EXPECT_FALSE(o.inFrame);
}

// The report at shutdown: the least, greatest and mean rate shown over the frames.
TEST_F(DebugOverlayTest, TheFrameStatisticsReportTheLeastGreatestAndMeanRate)
{
    RecordingConsole console;
    // The recording console is a local object, so the global pointer must be put back before the
    // test returns. The checks here are EXPECTs, which carry on after a failure, so the last line
    // is reached.
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    const std::string dashes(40, '-');
    GR_D3D_PrintFPSStats();
    EXPECT_EQ(console.text, dashes + "\nminFPS, maxFPS, avgFPS\n0, 0, 0\n" + dashes + "\n"); // no frame yet
    console.text.clear();
    for (uint64_t frame : {10000u, 40000u, 20000u}) { // 100, 25 and 50 frames a second
        DebugOverlay_BeginFrame();
        clock.Advance(frame);
        DebugOverlay_EndFrame();
    }
    GR_D3D_PrintFPSStats();
    // The mean is taken over the frames' rates: (100 + 25 + 50) / 3 = 58.33, shown as 58. Three
    // frames over the total of 70000 microseconds would have given 42.
    EXPECT_EQ(console.text, dashes + "\nminFPS, maxFPS, avgFPS\n25, 100, 58\n" + dashes + "\n");
    // A new pass starts new statistics.
    DebugOverlay_Init();
    console.text.clear();
    GR_D3D_PrintFPSStats();
    EXPECT_NE(console.text.find("\n0, 0, 0\n"), std::string::npos) << console.text;
    dbg_csol = saved;
}

TEST_F(DebugOverlayTest, ABarOutsideAFrameBeginsOne)
{
    // No frame has been begun, so the call starts one itself: Total becomes the first bar and
    // TimingWait the second.
    DebugOverlay_BeginTiming(0xff804040, "TimingWait");
    EXPECT_TRUE(g_DebugOverlay.inFrame);
    ASSERT_EQ(g_DebugOverlay.barCount, 2);
    EXPECT_EQ(std::string(g_DebugOverlay.bars[0].label), "Total");
    EXPECT_EQ(std::string(g_DebugOverlay.bars[1].label), "TimingWait");
}

TEST_F(DebugOverlayTest, The1025thBarIsIgnoredAndAnEndWithoutAnOpenBarDoesNothing)
{
    DebugOverlay_BeginFrame(); // bar 1: "Total"
    // Counting starts at 1 because Total already holds one place, so the loop fills exactly the
    // rest.
    for (int i = 1; i < kDebugOverlayMaxBars; ++i) {
        DebugOverlay_BeginTiming(0xff00ff00, "Bar");
        DebugOverlay_EndTiming();
    }
    ASSERT_EQ(g_DebugOverlay.barCount, kDebugOverlayMaxBars);
    // The ignored bar does not raise the depth either. An end paired with it therefore closes the
    // bar around it, here Total.
    DebugOverlay_BeginTiming(0xffff0000, "One too many");
    EXPECT_EQ(g_DebugOverlay.barCount, kDebugOverlayMaxBars);
    EXPECT_EQ(g_DebugOverlay.depth, 1);
    DebugOverlay_EndTiming(); // closes "Total"
    EXPECT_EQ(g_DebugOverlay.depth, 0);
    uint64_t end = g_DebugOverlay.bars[0].end;
    // Moving the clock makes a second write to the bar's end time visible; without it both values
    // would be equal anyway.
    clock.Advance(50);
    DebugOverlay_EndTiming();
    EXPECT_EQ(g_DebugOverlay.bars[0].end, end);
    EXPECT_EQ(g_DebugOverlay.depth, 0);
}

TEST_F(DebugOverlayTest, AFrameOfNoTimeLeavesTheRatesDefined)
{
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
    // With no time passed there is nothing to divide by, so both rates read 0, yet the frame is
    // still counted.
    EXPECT_EQ(g_DebugOverlay.displayedRate, 0);
    EXPECT_EQ(g_DebugOverlay.fpsReal, 0.0f);
    EXPECT_EQ(g_DebugOverlay.frameCounter, 1u);
}

TEST_F(DebugOverlayTest, ANewFrameForgetsBarsLeftOpen)
{
    DebugOverlay_BeginFrame();
    DebugOverlay_BeginTiming(0xff0000ff, "Update"); // a step that ended early
    // Beginning again without an end drops Total and Update, and the new frame's own Total is the
    // single bar, open at depth 1.
    DebugOverlay_BeginFrame();
    EXPECT_EQ(g_DebugOverlay.barCount, 1);
    EXPECT_EQ(g_DebugOverlay.depth, 1);
}

} // namespace

namespace {

class DebugOverlayClickTest : public ::testing::Test {
protected:
    void SetUp() override { g_DebugOverlay = DebugOverlayState{}; }
    static void Click(int x, int y) { DebugOverlay_HandleClick(x, y, kWidth, kHeight); }
    // A grid cell is 64 x 48 pixels at this size, so the centre of cell (9, 0) is the point (608,
    // 24).
    static constexpr int kWidth = 640, kHeight = 480;
    // Centres of cells of the 10 x 10 grid.
    static void ClickCell(int column, int row) { Click(column * 64 + 32, row * 48 + 24); }
};

TEST_F(DebugOverlayClickTest, TheCornerSequenceOpensThePanelAndThenTheSwitchMenu)
{
    // The four corners clockwise from the top left, the first two once more, then the middle.
    const int panel[7][2] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {9, 0}, {5, 5}};
    for (int i = 0; i < 7; ++i) {
        // Checked before each click, so the panel may open only on the seventh.
        EXPECT_EQ(g_DebugOverlay.switches & DEBUG_OVERLAY_PANEL, 0) << i;
        ClickCell(panel[i][0], panel[i][1]);
    }
    EXPECT_EQ(g_DebugOverlay.switches, DEBUG_OVERLAY_PANEL);

    // With the panel open a second sequence applies: the middle before each corner, again
    // clockwise.
    const int menu[8][2] = {{5, 5}, {0, 0}, {5, 5}, {9, 0}, {5, 5}, {9, 9}, {5, 5}, {0, 9}};
    for (const auto& cell : menu)
        ClickCell(cell[0], cell[1]);
    EXPECT_EQ(g_DebugOverlay.switches, DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_SWITCH_MENU);
}

TEST_F(DebugOverlayClickTest, AMissRestartsTheSequenceAndToleranceIsOneCell)
{
    // Cell (1, 1) passes for (0, 0) and (8, 1) for (9, 0). The third click should be near (9, 9),
    // so (5, 2) breaks the sequence.
    ClickCell(1, 1); // within one cell of the top left
    ClickCell(8, 1);
    ClickCell(5, 2); // a miss
    EXPECT_EQ(g_DebugOverlay.clickSequence, 0u);
    const int panel[7][2] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {9, 0}, {5, 5}};
    for (const auto& cell : panel)
        ClickCell(cell[0], cell[1]);
    EXPECT_EQ(g_DebugOverlay.switches, DEBUG_OVERLAY_PANEL);
}

TEST_F(DebugOverlayClickTest, SwitchMenuTogglesAndClose)
{
    g_DebugOverlay.switches = DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_SWITCH_MENU;
    Click(11, 25); // "FPS"
    EXPECT_TRUE(g_DebugOverlay.switches & DEBUG_OVERLAY_TIMING);
    // The same button again, now near its opposite corner: the first click switched the timing on
    // and this one switches it off.
    Click(73, 11);
    EXPECT_FALSE(g_DebugOverlay.switches & DEBUG_OVERLAY_TIMING);
    Click(11, 31); // "AUDIO": strictly inside (10, 30) .. (74, 46)
    EXPECT_TRUE(g_DebugOverlay.switches & DEBUG_OVERLAY_AUDIO);
    Click(10, 35); // on the edge: nothing
    Click(300, 300); // elsewhere: nothing, and no sequence while the menu is shown
    EXPECT_TRUE(g_DebugOverlay.switches & DEBUG_OVERLAY_AUDIO);
    EXPECT_EQ(g_DebugOverlay.clickSequence, 0u);

    // The x here is 560, exactly on the edge, so the panel stays open. The next click, at 623, is
    // the last column inside.
    Click(kWidth - 80, 88); // "CLOSE" spans x strictly between width - 80 and width - 16
    EXPECT_TRUE(g_DebugOverlay.switches & DEBUG_OVERLAY_PANEL);
    Click(kWidth - 17, 95);
    // Closing clears the panel and the menu together but leaves the chosen displays, such as
    // audio, switched on.
    EXPECT_EQ(g_DebugOverlay.switches & (DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_SWITCH_MENU), 0);
    EXPECT_TRUE(g_DebugOverlay.switches & DEBUG_OVERLAY_AUDIO);
}

} // namespace
