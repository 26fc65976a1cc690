// The display and window built-ins that only keep settings or answer fixed
// values, through the built-in table (no device needed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Base/Timing.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Runner/FrameLoop.h"
#include "support/BuiltinHarness.h"

using namespace harness;

namespace {

// Checks display and window built-ins by calling them through a table and reading the result from
// their getters or from the global state they write. SetUp saves the device state, the reset
// countdown and the sleep margin, and TearDown puts them back, since the tests change them freely.
// Real is for calls that must be quiet and answer a number; setters that answer undefined go
// through the table directly.
class DisplayBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_d3d = g_D3D;
        m_countdown = g_MainWindow.displayChangeCountdown;
        m_margin = g_SleepMargin;
    }
    void TearDown() override
    {
        g_D3D = m_d3d;
        g_MainWindow.displayChangeCountdown = m_countdown;
        g_SleepMargin = m_margin;
        // These two are not saved beforehand, so they return to fixed values: drawing on and the
        // single buffer method.
        g_RunState.drawSwitch = 1;
        GR_D3D_SetVertexBufferMethod(VERTEX_BUFFER_SINGLE);
    }
    double Real(const std::string& name, std::vector<RValue> args = {})
    {
        BuiltinCall c = h.Call(name, std::move(args));
        EXPECT_TRUE(c.Quiet()) << name;
        EXPECT_EQ(c.Kind(), KIND_NUMBER) << name;
        return c.Real();
    }

    BuiltinHarness h{Function_Graphics_Init};
    D3DState m_d3d;
    int32_t m_countdown = 0, m_margin = 0;
};

TEST_F(DisplayBuiltinsTest, TimingMethodKeepsOnlyZeroOrOne)
{
    EXPECT_EQ(Real("display_get_timing_method"), 0);
    EXPECT_EQ(h.Call("display_set_timing_method", {Num(1)}).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(Real("display_get_timing_method"), 1);
    h.Call("display_set_timing_method", {Num(5)});
    // 5 is neither 0 nor 1 and is not stored, so the getter still answers 1.
    EXPECT_EQ(Real("display_get_timing_method"), 1);
    // Also leaves the method at 0, the value this test expects at its start, since TearDown does
    // not reset it.
    h.Call("display_set_timing_method", {Num(0)});
    EXPECT_EQ(Real("display_get_timing_method"), 0);
}

TEST_F(DisplayBuiltinsTest, SleepMarginStaysWithinTheFrameWaitsBounds)
{
    h.Call("display_set_sleep_margin", {Num(4)});
    EXPECT_EQ(Real("display_get_sleep_margin"), 4);
    EXPECT_EQ(g_SleepMargin, 4);
    // A negative margin would make the coarse sleep unbounded: it is kept at 0.
    h.Call("display_set_sleep_margin", {Num(-1)});
    // The margin was 4 before, so 0 shows that a negative value is raised to the bound and not
    // just ignored. In the same way, 500 is lowered to the maximum.
    EXPECT_EQ(Real("display_get_sleep_margin"), 0);
    h.Call("display_set_sleep_margin", {Num(500)});
    EXPECT_EQ(Real("display_get_sleep_margin"), kSleepMarginMax);
}

TEST_F(DisplayBuiltinsTest, DisplayResetRequestsAResetWithTheNewSampling)
{
    struct Case {
        double aa;
        bool vsync;
        uint32_t samples, swap;
    };
    // 3 is not accepted as a sample count and becomes 0, while 4 is kept. 0x110 is 272, whose low
    // 8 bits are 0x10, so it gives 16. The swap effect follows from the result: copy without
    // multisampling, discard with it.
    const Case cases[] = {
        {3, true, 0, Host::Gfx::SWAPEFFECT_COPY},
        {4, false, 4, Host::Gfx::SWAPEFFECT_DISCARD},
        {0x110, true, 16, Host::Gfx::SWAPEFFECT_DISCARD}, // the low 8 bits
        {0, false, 0, Host::Gfx::SWAPEFFECT_COPY},
    };
    for (const Case& c : cases) {
        // Set to zero for each case, so the 1 found afterwards comes from this call.
        g_MainWindow.displayChangeCountdown = 0;
        EXPECT_EQ(h.Call("display_reset", {Num(c.aa), Num(c.vsync)}).Kind(), KIND_UNDEFINED);
        EXPECT_EQ(g_D3D.multisampleType, c.samples) << c.aa;
        EXPECT_EQ(g_D3D.swapEffectChoice, c.swap) << c.aa;
        EXPECT_EQ(g_D3D.vsync, c.vsync) << c.aa;
        EXPECT_EQ(g_MainWindow.displayChangeCountdown, 1) << c.aa;
    }
}

TEST_F(DisplayBuiltinsTest, AlternateSyncNeedsTheCompositorInterface)
{
    g_MainWindow.displayChangeCountdown = 0;
    g_D3D.legacyInterface = true;
    // Called directly because Real would fail on the console line. A refusal leaves the setting
    // off and requests no display reset.
    BuiltinCall refused = h.Call("display_set_windows_alternate_sync", {Num(1)});
    EXPECT_EQ(refused.Real(), 0);
    EXPECT_EQ(refused.console, "Alternate Vsync not supported on Windows XP\n");
    EXPECT_EQ(Real("display_get_windows_alternate_sync"), 0);
    EXPECT_EQ(g_MainWindow.displayChangeCountdown, 0);

    g_D3D.legacyInterface = false;
    // Success also answers 0, so the return value does not tell it from a refusal; the getter
    // does.
    EXPECT_EQ(Real("display_set_windows_alternate_sync", {Num(1)}), 0);
    EXPECT_EQ(Real("display_get_windows_alternate_sync"), 1);
    EXPECT_EQ(g_MainWindow.displayChangeCountdown, 1);
    g_D3D.legacyInterface = true;
    Real("display_set_windows_alternate_sync", {Num(0)}); // turning it off is always allowed
    EXPECT_EQ(Real("display_get_windows_alternate_sync"), 0);
}

TEST_F(DisplayBuiltinsTest, VertexBufferMethodTakesOnlyItsThreeModes)
{
    EXPECT_EQ(Real("display_set_windows_vertex_buffer_method", {Num(2)}), 0);
    EXPECT_EQ(Real("display_get_windows_vertex_buffer_method"), 2);
    EXPECT_EQ(Real("display_set_windows_vertex_buffer_method", {Num(7)}), 0);
    EXPECT_EQ(Real("display_get_windows_vertex_buffer_method"), 2);
    // -1 leaves the method at 2, so a value below the range is ignored and not raised to 0.
    Real("display_set_windows_vertex_buffer_method", {Num(-1)});
    EXPECT_EQ(Real("display_get_windows_vertex_buffer_method"), 2);
}

TEST_F(DisplayBuiltinsTest, FixedAnswersAndNamesWithoutEffect)
{
    for (const char* name : {"window_get_showborder", "window_get_showicons", "window_get_stayontop",
                             "window_get_sizeable", "display_get_orientation"})
        EXPECT_EQ(Real(name), 0) << name;
    EXPECT_EQ(Real("window_get_visible"), 1);
    EXPECT_EQ(Real("display_set_ui_visibility", {Num(3)}), 0);
    // A copy of the window state, taken so that the setters below can be shown to leave the
    // countdown and the requested width alone.
    const MainWindowState before = g_MainWindow;
    for (const char* name : {"window_set_showborder", "window_set_visible", "window_set_showicons",
                             "window_set_stayontop", "window_set_sizeable", "window_default", "window_view_mouse_set",
                             "window_views_mouse_set"}) {
        // Each name gets the same three numbers, however many it might use, and must answer
        // undefined without a message.
        BuiltinCall c = h.Call(name, {Num(1), Num(2), Num(3)});
        EXPECT_EQ(c.Kind(), KIND_UNDEFINED) << name;
        EXPECT_TRUE(c.Quiet()) << name;
    }
    EXPECT_EQ(g_MainWindow.displayChangeCountdown, before.displayChangeCountdown);
    EXPECT_EQ(g_MainWindow.requestedWidth, before.requestedWidth);
    // window_set_showborder was called with 1 above, yet the getter keeps its fixed 0.
    EXPECT_EQ(Real("window_get_showborder"), 0);
}

TEST_F(DisplayBuiltinsTest, DrawEventSwitch)
{
    h.Call("draw_enable_drawevent", {Num(0)});
    EXPECT_EQ(g_RunState.drawSwitch, 0);
    h.Call("draw_enable_drawevent", {Num(1)});
    EXPECT_EQ(g_RunState.drawSwitch, 1);
}

TEST_F(DisplayBuiltinsTest, VisibleRectsWithoutMonitorsAreAnEmptyRow)
{
    // TearDown brings the adapters back from the saved device state. With none, the answer is
    // still an array: one row of length 0.
    g_D3D.adapters.clear();
    BuiltinCall c = h.Call("window_get_visible_rects", {Num(0), Num(0), Num(100), Num(100)});
    ASSERT_EQ(c.Kind(), KIND_ARRAY);
    ASSERT_EQ(c.result.pRefArray->rowCount, 1);
    EXPECT_EQ(c.result.pRefArray->rows[0].length, 0);
}

TEST_F(DisplayBuiltinsTest, WrongArgumentKindsNameTheBuiltinAndArgument)
{
    struct Case {
        const char* name;
        RValue bad;
        // Counted from 0, while the message counts from 1: position 2 is reported as argument 3.
        int position;
        const char* message;
    };
    const Case cases[] = {
        {"display_set_timing_method", OfKind(KIND_ARRAY), 0,
         "display_set_timing_method argument 1 incorrect type (array) expecting a Number (OBGI32)"},
        {"display_reset", Str("on"), 1, "display_reset argument 2 incorrect type (string) expecting a Number (OBGB)"},
        {"window_get_visible_rects", Undefined(), 2,
         "window_get_visible_rects argument 3 incorrect type (undefined) expecting a Number (OBGR)"},
        {"screen_save", OfKind(KIND_ARRAY), 0, "screen_save argument 1 incorrect type (array) expecting a String (OBGS)"},
    };
    for (const Case& c : cases) {
        // Starts with four valid numbers and spoils one, so the arguments before the bad one are
        // numbers and cannot cause the error first.
        std::vector<RValue> args = {Num(1), Num(1), Num(1), Num(1)};
        args[size_t(c.position)] = c.bad;
        BuiltinCall call = h.Call(c.name, std::move(args));
        // Stops here if nothing was reported, because front() on an empty list is undefined.
        ASSERT_FALSE(call.fatal.empty()) << c.name;
        EXPECT_EQ(call.fatal.front(), c.message);
    }
}

} // namespace
