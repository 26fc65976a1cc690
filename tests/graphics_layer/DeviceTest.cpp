// Device start-up with its fallback chain, the frame bracket and its pacing,
// and device reset with its fallbacks, on the recording device.
#include "GraphicsLayerFixture.h"
#include "Files/Base/RunState.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Runner/Runner.h"
#include "support/FakeClock.h"

using namespace Host::Gfx;
using Kind = Host::RecordedCall::Kind;

namespace {
// A refusal function answers true to turn the parameters down. This one looks only at the depth
// format, so changing the swap effect alone does not get past it.
bool RefuseD24S8(const PresentParameters& p, uint32_t) { return p.AutoDepthStencilFormat == FMT_D24S8; }
bool RefuseFlipEx(const PresentParameters& p, uint32_t) { return p.SwapEffect == SWAPEFFECT_FLIPEX; }
bool RefuseAll(const PresentParameters&, uint32_t) { return true; }
// Discard is the one swap effect let through, so a fallback chain has to run down to it before a
// call succeeds.
bool RefuseUnlessDiscard(const PresentParameters& p, uint32_t) { return p.SwapEffect != SWAPEFFECT_DISCARD; }
// Lives as long as the process, so a test that reads the count sets it to 0 first.
int g_resets = 0;
// Refuses each reset and counts it in the same expression: the increment makes the second half
// true, and the short circuit keeps creations, which are let through, out of the count.
bool RefuseResets(const PresentParameters&, uint32_t behaviour)
{
    // Creation passes its behaviour flags; Reset passes 0.
    return behaviour == 0 && ++g_resets > 0;
}

// Gives npos, the largest size_t, for missing text. In a chain of less-than checks a missing
// earlier line therefore fails by itself, and only the last position needs its own check against
// npos.
size_t Find(const std::string& text, const char* what) { return text.find(what); }
} // namespace

TEST_F(GraphicsLayerTest, StartUpCreatesTheDeviceWithTheFixedParameters)
{
    ASSERT_TRUE(Start(800, 600, 8));
    const PresentParameters& pp = g_D3D.presentParameters;
    EXPECT_EQ(pp.BackBufferWidth, 800u);
    EXPECT_EQ(pp.BackBufferHeight, 600u);
    EXPECT_EQ(pp.AutoDepthStencilFormat, uint32_t(FMT_D24S8));
    EXPECT_EQ(pp.SwapEffect, uint32_t(SWAPEFFECT_COPY));
    EXPECT_EQ(pp.PresentationInterval, uint32_t(PRESENT_INTERVAL_IMMEDIATE));
    EXPECT_TRUE(pp.Windowed);
    EXPECT_EQ(g_D3D.backBufferWidth, 800);
    EXPECT_EQ(g_D3D.screenWidth, 800);
    EXPECT_EQ(g_D3D.maxRenderTargets, 4u);
    EXPECT_TRUE(g_D3D.interpolateTextures);
    EXPECT_EQ(g_GPUState.GetSamplerState(5, GPU_SAMP_MAGFILTER), 1u);
    EXPECT_TRUE(GR_D3D_ShadersSupported());
    ASSERT_EQ(g_D3D.adapters.size(), 1u);
    EXPECT_EQ(g_D3D.adapters[0].desktopWidth, 1920);
    EXPECT_FALSE(g_D3D.adapters[0].modes.empty());
    const size_t interfaceLine = Find(silent.text, "Create D3D9 interface\n");
    const size_t creating = Find(silent.text, "Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing\n");
    const size_t end = Find(silent.text, "Graphics initialisation end...\n");
    EXPECT_LT(interfaceLine, creating);
    EXPECT_LT(creating, end);
    EXPECT_NE(end, std::string::npos);
}

TEST_F(GraphicsLayerTest, WithoutTheCompositorTheAlternateSyncMethodIsOff)
{
    // Set before start-up, so that the checks below show start-up itself turning it off when it
    // ends up on the legacy interface.
    g_D3D.alternateSync = true;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(g_D3D.legacyInterface);
    EXPECT_FALSE(g_D3D.alternateSync);
    EXPECT_EQ(g_D3D.presentParameters.BackBufferCount, 1u);
}

TEST_F(GraphicsLayerTest, ADeviceRefusingFlipExGetsOneBufferAndTheCopySwapEffect)
{
    // As after a start-up that found the compositor.
    g_D3D.legacyInterface = false;
    g_D3D.alternateSync = true;
    Host::RecordingFaults faults;
    // Only the flip swap effect is refused, so the start succeeds once the alternate sync method
    // has been given up, and with it the second buffer.
    faults.refuse = RefuseFlipEx;
    HostGraphics_SetRecordingFaults(faults);
    ASSERT_TRUE(Start(640, 480, 2));
    EXPECT_FALSE(g_D3D.alternateSync);
    EXPECT_TRUE(g_D3D.vsync);
    EXPECT_EQ(g_D3D.presentParameters.BackBufferCount, 1u);
    EXPECT_EQ(g_D3D.presentParameters.SwapEffect, uint32_t(SWAPEFFECT_COPY));
    // Vsync outlives the fallback: with the copy swap effect it is carried by the default
    // presentation interval, which waits for the vertical retrace.
    EXPECT_EQ(g_D3D.presentParameters.PresentationInterval, uint32_t(PRESENT_INTERVAL_DEFAULT));
}

TEST_F(GraphicsLayerTest, ADeviceRefusingD24S8GetsD16DiscardAndSoftwareProcessing)
{
    Host::RecordingFaults faults;
    faults.refuse = RefuseD24S8;
    HostGraphics_SetRecordingFaults(faults);
    ASSERT_TRUE(Start());
    // The retry that succeeds changes three things together: the depth format, the swap effect and
    // the vertex processing. The two log lines below show that D24S8 was tried before it.
    EXPECT_EQ(g_D3D.presentParameters.AutoDepthStencilFormat, uint32_t(FMT_D16));
    EXPECT_EQ(g_D3D.presentParameters.SwapEffect, uint32_t(SWAPEFFECT_DISCARD));
    const size_t first = Find(silent.text, "Creating D3D device - ARGB=32bit, D24S8");
    const size_t second = Find(silent.text, "Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
    EXPECT_LT(first, second);
    EXPECT_NE(second, std::string::npos);
}

TEST_F(GraphicsLayerTest, NoInterfaceIsAFailureWithItsMessage)
{
    Host::RecordingFaults faults;
    faults.failInit = true;
    HostGraphics_SetRecordingFaults(faults);
    // Capturing has to begin before the start, because the message is written to stderr during it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Start());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to create Direct3D 9 device"), std::string::npos);
    EXPECT_EQ(GR_D3D_Device(), nullptr);
    // With no device both ends of the frame bracket must return false instead of reaching for one.
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(End_Frame(true));
}

TEST_F(GraphicsLayerTest, ThreeRefusedCreationsEndTheProcessWithMinusOne)
{
    // In this style the child process runs the test again from its beginning instead of going on
    // from a fork, so the faults and the hook are set up afresh in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Host::RecordingFaults faults;
    faults.refuse = RefuseAll;
    HostGraphics_SetRecordingFaults(faults);
    // The runner's release at a fatal failure, as start-up connects it: the
    // window and its gamepads go before the exit.
    g_RunHooks.exitReleasing = Runner_ExitReleasing;
    // The process ends with -1, but only the low eight bits of an exit status reach the parent: -1
    // & 0xFF = 255.
    EXPECT_EXIT(Start(), testing::ExitedWithCode(255), "Failed to create Direct3D Device. Please check that your drivers");
}

TEST_F(GraphicsLayerTest, FullScreenStartTakesTheDesktopSize)
{
    ASSERT_TRUE(Start(640, 480, WINDOW_FLAG_FULLSCREEN));
    EXPECT_EQ(g_D3D.backBufferWidth, 1920);
    EXPECT_EQ(g_D3D.backBufferHeight, 1080);
    EXPECT_FALSE(g_D3D.presentParameters.Windowed);
    EXPECT_TRUE(GR_Window_GetFullScreen());
    // The 640 asked for is not lost: it is recorded as the width to go back to when full screen is
    // left.
    EXPECT_EQ(g_MainWindow.preFullScreenWidth, 640);
}

TEST_F(GraphicsLayerTest, AnIntelAdapterTurnsManualClearsOnUnlessVanilla)
{
    Host::RecordingFaults faults;
    // The odd mix of cases checks that the adapter's name is matched without regard to case.
    faults.adapterDescription = "Mobile InTeL(R) HD Graphics";
    // The two values are joined as bits and must arrive in multisampleSupport as 4 | 8 = 12.
    faults.multiSampleCounts = 4 | 8;
    HostGraphics_SetRecordingFaults(faults);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(g_D3D.manualClears);
    EXPECT_TRUE(g_D3D.oneBatchPerBuffer);
    EXPECT_NE(silent.text.find("Switching to manual clears\n"), std::string::npos);
    EXPECT_EQ(g_D3D.multisampleSupport, 12u);
    GR_D3D_Shutdown();
    // The order matters: shut down while the state still describes the device, then start from a
    // fresh state so that manualClears is not left over from the first start, and read the options
    // only after that, or the fresh state would wipe them.
    g_D3D = D3DState();
    g_Options.vanillaGFX = true;
    GR_D3D_ReadOptions();
    ASSERT_TRUE(GR_D3D_Init(640, 480, 0));
    EXPECT_FALSE(g_D3D.manualClears);
    // "-intel" turns them on whatever the adapter, "-software" the software vertex processing.
    GR_D3D_Shutdown();
    g_D3D = D3DState();
    // vanillaGFX is still on from the step above, so this also shows that asking for manual clears
    // outright wins over vanilla, which only holds back the choice made from the adapter.
    g_Options.manualClears = g_Options.oneBatchPerVertexBuffer = g_Options.softwareVertexProcessing = true;
    GR_D3D_ReadOptions();
    ASSERT_TRUE(GR_D3D_Init(640, 480, 0));
    EXPECT_TRUE(g_D3D.manualClears);
    EXPECT_NE(silent.text.find("Software vertex processing"), std::string::npos);
}

TEST_F(GraphicsLayerTest, TheFrameBracketScenesClearsAndPresents)
{
    ASSERT_TRUE(Start());
    ClearCalls();
    GR_D3D_Clear(0xFF0000FF, 1.0f, 0, 7); // outside a frame: nothing
    EXPECT_TRUE(Start_Frame());
    EXPECT_EQ(g_D3D.frameBracketCount, 1);
    EXPECT_TRUE(Start_Frame()); // a second start does nothing
    GR_D3D_Clear(0xFF0000FF, 1.0f, 0, 0); // no flags: nothing
    GR_D3D_Clear(0x800000FF, 1.0f, 0, CLEAR_TARGET);
    // A clear of the target marks the window as having something to show; the presenting frame end
    // takes the mark away again.
    EXPECT_TRUE(g_D3D.windowPending);
    EXPECT_TRUE(End_Frame(true));
    EXPECT_FALSE(g_D3D.windowPending);
    EXPECT_EQ(g_D3D.frameBracketCount, 0);
    std::vector<Kind> kinds;
    for (const Host::RecordedCall& call : Calls())
        if (call.kind == Kind::BeginScene || call.kind == Kind::EndScene || call.kind == Kind::Present || call.kind == Kind::Clear)
            kinds.push_back(call.kind);
    // One BeginScene for two starts, and one Clear for three requests: the call outside the frame
    // and the one without flags never reached the device.
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::BeginScene, Kind::Clear, Kind::EndScene, Kind::Present}));
    for (const Host::RecordedCall& call : Calls()) {
        if (call.kind == Kind::Clear) {
            // Colours come in with red in the low byte and the device wants it above green and
            // blue: 0x800000FF becomes 0x80FF0000, with the alpha byte left in place.
            EXPECT_EQ(call.args[2], 0x80FF0000u); // red and blue exchanged
        }
    }
    ClearCalls();
    Start_Frame();
    End_Frame(false);
    EXPECT_EQ(Count(Kind::Present), 0u);
}

TEST_F(GraphicsLayerTest, ManualClearsDrawAQuadAndKeepDepthWhenOnlyTheTargetIsCleared)
{
    ASSERT_TRUE(Start());
    g_D3D.manualClears = true;
    Start_Frame();
    ClearCalls();
    GR_D3D_Clear(0xFF00FF00, 1.0f, 0, CLEAR_TARGET);
    EXPECT_EQ(Count(Kind::Clear), 0u);
    EXPECT_EQ(Count(Kind::DrawPrimitiveUP), 1u);
    // The clearing quad would overwrite depth if depth writes stayed on. The switch has to be
    // looked for among the states sent, because the requested state is already back to 1 by now.
    bool depthWritesOff = false;
    for (auto [state, value] : RenderStatesSent())
        if (state == RS_ZWRITEENABLE && value == 0)
            depthWritesOff = true;
    EXPECT_TRUE(depthWritesOff);
    // The requested states are back as they were.
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ZWRITEENABLE), 1u);
    // An empty stack shows that the states saved for the quad were all restored; a leftover entry
    // would upset the next restore.
    EXPECT_EQ(g_GPUState.StackCount(), 0u);
    End_Frame(false);
}

TEST_F(GraphicsLayerTest, ALostDeviceIsResetAtTheNextFrameStart)
{
    ASSERT_TRUE(Start());
    // The loss is only signalled here; the frame start has to notice it and make the single reset
    // before the frame goes on.
    Device()->SignalDeviceLoss();
    ClearCalls();
    Start_Frame();
    EXPECT_EQ(Count(Kind::Reset), 1u);
    EXPECT_EQ(Device()->TestCooperativeLevel(), OK);
    End_Frame(true);
}

TEST_F(GraphicsLayerTest, ResetFallsBackWithoutAlternateSyncThenToDiscard)
{
    ASSERT_TRUE(Start());
    g_D3D.alternateSync = true;
    g_D3D.multisampleType = 0;
    Host::RecordingFaults faults;
    faults.refuse = RefuseUnlessDiscard;
    HostGraphics_SetRecordingFaults(faults);
    ClearCalls();
    EXPECT_TRUE(GR_D3D_ResetDevice());
    // The three tries are the parameters as they stand, the same without alternate sync, and then
    // discard, the only one the fault lets through.
    EXPECT_EQ(Count(Kind::Reset), 3u);
    EXPECT_FALSE(g_D3D.alternateSync); // off for good
    EXPECT_EQ(g_D3D.swapEffectChoice, uint32_t(SWAPEFFECT_DISCARD));
    EXPECT_NE(debug.text.find("Reset() Failed: 8876086A\n"), std::string::npos);
    EXPECT_NE(debug.text.find("Change SWAP+Multisample type effect, try Reset() again\n"), std::string::npos);
    // After the reset every render state and stage 0's samplers were sent again.
    EXPECT_GE(Count(Kind::SetRenderState), 29u);
}

TEST_F(GraphicsLayerTest, AResetRefusedThreeTimesLeavesTheDeviceLost)
{
    ASSERT_TRUE(Start());
    g_resets = 0;
    Host::RecordingFaults faults;
    faults.refuse = RefuseResets;
    HostGraphics_SetRecordingFaults(faults);
    // The faults are set after the start, so the device exists and only its resets fail.
    EXPECT_FALSE(GR_D3D_ResetDevice());
    EXPECT_EQ(g_resets, 2); // no alternate sync: the first try and the discard try
    EXPECT_FALSE(GR_D3D_ApplyDisplayChange());
}

TEST_F(GraphicsLayerTest, MultisamplingTheAdapterCannotDoFallsBackToCopy)
{
    ASSERT_TRUE(Start());
    GR_D3D_SetMultisample(4);
    GR_D3D_SetVSync(true);
    // Direct3D 9 allows multisampling only with the discard swap effect, so choosing a sample
    // count moves the swap effect too. Whether the adapter can do it is settled at the reset
    // below, which takes both choices back.
    EXPECT_EQ(g_D3D.swapEffectChoice, uint32_t(SWAPEFFECT_DISCARD));
    g_MainWindow.displayChangeCountdown = 1;
    ASSERT_TRUE(GR_D3D_ResetDevice());
    EXPECT_EQ(g_D3D.multisampleType, 0u);
    EXPECT_EQ(g_D3D.swapEffectChoice, uint32_t(SWAPEFFECT_COPY));
    EXPECT_EQ(g_D3D.presentParameters.SwapEffect, uint32_t(SWAPEFFECT_COPY));
    EXPECT_EQ(g_D3D.presentParameters.PresentationInterval, uint32_t(PRESENT_INTERVAL_DEFAULT));
    GR_D3D_SetMultisample(3);
    EXPECT_EQ(g_D3D.multisampleType, 0u);
}

TEST_F(GraphicsLayerTest, LeavingFullScreenRestoresTheRecordedSize)
{
    ASSERT_TRUE(Start(800, 600));
    GR_Window_SetFullScreen(true);
    // Switching only records the wish and starts the countdown; the window and back buffer change
    // at the reset, which the test calls directly.
    EXPECT_EQ(g_MainWindow.displayChangeCountdown, 1);
    EXPECT_EQ(g_MainWindow.preFullScreenWidth, 800);
    ASSERT_TRUE(GR_D3D_ResetDevice());
    EXPECT_EQ(g_D3D.backBufferWidth, 1920);
    EXPECT_TRUE(HostWindow_IsFullscreen());
    GR_Window_SetFullScreen(false);
    ASSERT_TRUE(GR_D3D_ResetDevice());
    EXPECT_FALSE(HostWindow_IsFullscreen());
    EXPECT_EQ(g_D3D.backBufferWidth, 800);
    EXPECT_EQ(g_D3D.backBufferHeight, 600);
    EXPECT_EQ(GR_Window_GetWidth(), 800);
    // -1 means no size is recorded: the restore has used it up, and the next switch to full screen
    // can record a new one.
    EXPECT_EQ(g_MainWindow.preFullScreenWidth, -1);
}

TEST_F(GraphicsLayerTest, ARequestedSizeLargerThanTheScreenKeepsTheBackBuffer)
{
    ASSERT_TRUE(Start(640, 480));
    g_MainWindow.requestedWidth = 2500;
    g_MainWindow.requestedHeight = 1200;
    ASSERT_TRUE(GR_D3D_ApplyDisplayChange());
    EXPECT_EQ(g_D3D.backBufferWidth, 2500);
    // The screen size is held to the 1920 x 1080 desktop while the back buffer keeps the full
    // 2500. The request is then used up and goes back to -1.
    EXPECT_EQ(g_D3D.screenWidth, 1920);
    EXPECT_EQ(g_D3D.screenHeight, 1080);
    EXPECT_EQ(g_MainWindow.windowedWidth, 2500);
    EXPECT_EQ(g_MainWindow.requestedWidth, -1);
}

TEST_F(GraphicsLayerTest, ModesTheDesktopDoesNotHaveAreRefused)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(GR_Display_GetColourDepth(), 32);
    EXPECT_EQ(GR_Display_GetFrequency(), 60);
    EXPECT_TRUE(GR_Display_TestMode(1920, 1080, 60, 32));
    // -1 leaves an item as it is, so this asks only for the 60 Hz the desktop already has and is
    // accepted.
    EXPECT_TRUE(GR_Display_SetMode(-1, -1, 60, -1));
    EXPECT_FALSE(GR_Display_SetSize(800, 600));
    EXPECT_NE(debug.text.find("Display mode change refused: the desktop keeps its mode (1920x1080, 32 bits, 60 Hz)\n"), std::string::npos);
    EXPECT_FALSE(GR_Display_SetColourDepth(16));
    EXPECT_EQ(GR_Display_GetOrientation(), 0);
    // No exact match is needed: 1024 x 768 is 24 and 68 pixels away from the size asked for.
    const DisplayModeEntry nearest = GR_D3D_FindDisplayMode(1000, 700);
    EXPECT_EQ(nearest.width, 1024);
    EXPECT_EQ(nearest.height, 768);
}

// Measures the pacing wait on a fake clock, so the results do not depend on the machine's speed.
// Times are in microseconds: a frame at 60 per second is 1,000,000 / 60 = 16666.
class PacingTest : public GraphicsLayerTest {
protected:
    // The time one paced frame end takes, starting at a fresh frame.
    uint64_t PacedFrame()
    {
        const uint64_t before = clock.Now();
        GR_D3D_WaitForVBlank();
        return clock.Now() - before;
    }
    FakeClock clock{1};
};

TEST_F(PacingTest, WithoutAlternateSyncOrVsyncNothingWaits)
{
    // A wait needs alternate sync and vsync both on and no display change pending; each case below
    // breaks one of these conditions.
    ASSERT_TRUE(Start());
    g_D3D.alternateSync = false;
    g_D3D.vsync = true;
    EXPECT_LT(PacedFrame(), 10u);
    g_D3D.alternateSync = true;
    g_D3D.vsync = false;
    EXPECT_LT(PacedFrame(), 10u);
    g_D3D.vsync = true;
    g_MainWindow.displayChangeCountdown = 1; // a reset is due: no wait
    EXPECT_LT(PacedFrame(), 10u);
}

TEST_F(PacingTest, TheWaitStopsNineTenthsOfARefreshBeforeTheFrame)
{
    ASSERT_TRUE(Start());
    g_D3D.alternateSync = true;
    g_D3D.vsync = true;
    g_RunState.targetSpeed = 60;
    struct Case {
        int refresh;
        bool interlaced;
        int64_t wait; // f - 0.9 p with f = 16666
    };
    // At 60 Hz p is 16666, so the wait is 16666 - 14999 = about 1666. At 120 Hz p is 8333, giving
    // 16666 - 7500 = about 9166. An interlaced 60 Hz mode counts as two fields per refresh and so
    // gives the same as 120 Hz.
    const Case cases[] = {{60, false, 1666}, {120, false, 9166}, {60, true, 9166}};
    for (const Case& c : cases) {
        g_D3D.adapters[0].desktopRefresh = c.refresh;
        g_D3D.adapters[0].interlaced = c.interlaced;
        // Each case starts as if no frame had ended yet and with no slack, so the times of the
        // case before do not shift its wait.
        g_D3D.lastFrameEnd = g_D3D.previousFrameEnd = ~uint64_t(0);
        g_D3D.slack = 0;
        const int64_t took = static_cast<int64_t>(PacedFrame());
        EXPECT_NEAR(took, c.wait, 50) << c.refresh << (c.interlaced ? " interlaced" : "");
    }
}

TEST_F(PacingTest, SlackCarriesDriftIntoTheNextFrameAtMostOneRefresh)
{
    ASSERT_TRUE(Start());
    g_D3D.alternateSync = true;
    g_D3D.vsync = true;
    g_RunState.targetSpeed = 60;
    // Gives the next call a frame end to measure the delay against.
    PacedFrame();
    // A frame that ran 40 ms late: the slack is clamped to one refresh period.
    clock.Advance(40000);
    PacedFrame();
    // Lateness counts as negative slack. 40000 late is more than two refreshes, but only one,
    // 16666, is carried over, so a long stall is not made up by a run of shortened waits.
    EXPECT_EQ(g_D3D.slack, -16666);
    // An early frame moves it back up by the time it was early.
    const int64_t before = g_D3D.slack;
    // Called straight after the last frame end with no time passed in between, so this frame is
    // early and the slack rises, up to one refresh on the positive side.
    PacedFrame();
    EXPECT_GT(g_D3D.slack, before);
    EXPECT_LE(g_D3D.slack, 16666);
}
