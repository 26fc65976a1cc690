// The main window: sizing to the screen, the event intake, resize requests
// and their countdown, full screen, cursor and caption.
#include "GraphicsLayerFixture.h"

#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Base/RunState.h"
#include "Files/Runner/GameFile.h"

#include <string>
#include <vector>

namespace {
// Feeds made-up host events and direct calls to the main window on the null display and checks
// what they change: g_MainWindow, g_D3D, the host window, or the lines the intake callbacks add to
// g_log. An event either goes on to the intake or, for sizes and full screen, leaves a request and
// a countdown that a later device reset carries out. There is no frame loop here, so tests that
// need the countdown to run lower it themselves. g_log is shared by all these tests and is emptied
// before each one.
std::vector<std::string> g_log;

// Builds an intake whose callbacks each add one line to g_log, so a test can compare the order as
// well as the content of what was forwarded. The lambdas capture nothing and can therefore only
// reach the log as a global.
WindowIntake RecordingIntake()
{
    WindowIntake intake;
    intake.keyDown = [](int key, bool repeat) { g_log.push_back("down " + std::to_string(key) + (repeat ? " repeat" : "")); };
    intake.keyUp = [](int key) { g_log.push_back("up " + std::to_string(key)); };
    intake.charTyped = [](uint32_t c) { g_log.push_back("char " + std::to_string(c)); };
    intake.mouseDown = [](int b, int x, int y) { g_log.push_back("press " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y)); };
    // The release line leaves the position out, so the expected logs say nothing about where a
    // button was let go.
    intake.mouseUp = [](int b, int, int) { g_log.push_back("release " + std::to_string(b)); };
    intake.wheel = [](bool up) { g_log.push_back(up ? "wheel up" : "wheel down"); };
    intake.clear = [] { g_log.push_back("clear"); };
    intake.pauseRequested = [] { g_log.push_back("pause"); };
    return intake;
}

// Builds a key event. The key is a virtual key code, and extended picks the right-hand twin of Alt
// or Control.
Host::Event Key(Host::EventKind kind, int key, bool extended = false, bool repeat = false)
{
    Host::Event e;
    e.kind = kind;
    e.key = key;
    e.extended = extended;
    e.repeat = repeat;
    return e;
}

// A size event carries its width and height in the x and y fields.
Host::Event Sized(int width, int height)
{
    Host::Event e;
    e.kind = Host::EventKind::Resized;
    e.x = width;
    e.y = height;
    return e;
}
} // namespace

// Adds to the base fixture an empty g_log and a cleared g_LaunchedByChange. The flag is cleared
// before and after each test, so a value set in one cannot reach the next.
class WindowTest : public GraphicsLayerTest {
protected:
    void SetUp() override
    {
        GraphicsLayerTest::SetUp();
        g_log.clear();
        g_LaunchedByChange = false;
    }
    void TearDown() override
    {
        g_LaunchedByChange = false;
        GraphicsLayerTest::TearDown();
    }
    // Hands the event straight to the window's handler, past the host's queue, so its effects can
    // be checked on the next line.
    void Send(const Host::Event& e) { GR_Window_HandleEvent(e); }
};

TEST(WindowFit, AGameLargerThanTheScreenShrinks)
{
    struct Case {
        int width, height, allowance;
        bool keepAspect;
        int expectedWidth, expectedHeight;
    };
    // The limits are the screen width, 1920, and the screen height less the allowance, 1080 - 30 =
    // 1050. When the aspect is kept, the other side shrinks by the same factor: 1050 / 2000 =
    // 0.525 turns a width of 1000 into 525.
    const Case cases[] = {
        {640, 480, 30, false, 640, 480},    // fits
        {3840, 1000, 30, false, 1920, 1000}, // only the offending side changes
        {3840, 1000, 30, true, 1920, 500},  // the other side by the same factor
        {1000, 2000, 30, true, 525, 1050},  // height limited by the caption and frame
        {1000, 2000, 0, false, 1000, 1080},
    };
    for (const Case& c : cases) {
        // The function changes the size through its pointers, so it works on copies and the row
        // stays intact for the messages.
        int w = c.width, h = c.height;
        GR_Window_FitToScreen(&w, &h, 1920, 1080, c.allowance, c.keepAspect);
        EXPECT_EQ(w, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.expectedHeight) << c.width << "x" << c.height;
    }
}

TEST_F(WindowTest, CreationTakesTheHeaderSizeCaptionAndCursor)
{
    // Must come before Start, because the window takes its caption from the header while it is
    // being created.
    g_GameHeader.displayName = "Open Field";
    ASSERT_TRUE(Start(800, 600, WINDOW_FLAG_SHOW_CURSOR));
    EXPECT_EQ(GR_Window_GetWidth(), 800);
    EXPECT_EQ(GR_Window_GetDesiredWidth(), 800);
    EXPECT_STREQ(GR_Window_GetCaption(), "Open Field");
    EXPECT_EQ(GR_Window_GetCursor(), 0);
    g_GameHeader.infoFlags = 0; // no show-cursor bit
    // The cursor flag is read at creation too, so clearing it shows only once the window is made
    // again.
    ASSERT_TRUE(GR_Window_Create(800, 600));
    EXPECT_EQ(GR_Window_GetCursor(), -1);
    EXPECT_EQ(g_MainWindow.currentCursor, -1);
}

TEST_F(WindowTest, TheWindowTakesTheIconCompiledIntoTheProgram)
{
    int width = 0, height = 0;
    uint8_t* icon = Image_DecodePNG(g_WindowIcon, g_WindowIconSize, &width, &height, false);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    EXPECT_EQ(icon[3], 0); // a corner outside the disc is transparent
    // Four bytes per pixel with alpha last: this is the alpha of row 32, column 4, inside the
    // disc.
    EXPECT_EQ(icon[(32 * 64 + 4) * 4 + 3], 255);
    // The decoded pixels belong to the caller and are given back through this function.
    ReadPNG_Free(icon);
    ASSERT_TRUE(Start(320, 200));
    EXPECT_TRUE(g_MainWindow.bigIcon);
    EXPECT_TRUE(g_MainWindow.smallIcon);
}

TEST_F(WindowTest, ABadWindowSizeFromTheGameIsReplaced)
{
    // Both sides are invalid. Start must still succeed, with the size replaced and the console
    // told about it.
    ASSERT_TRUE(Start(0, -5));
    EXPECT_EQ(GR_Window_GetWidth(), 640);
    EXPECT_EQ(GR_Window_GetHeight(), 480);
    EXPECT_NE(debug.text.find("The game's window size 0x-5 is not valid; using 640x480\n"), std::string::npos);
}

TEST_F(WindowTest, TheFirstSizeEventIsSwallowedAndLaterOnesRequestAResize)
{
    ASSERT_TRUE(Start(800, 600));
    // A new window has ignoreNextSize set, so the first size event only clears it. The same size
    // sent again is then a real request and starts the countdown at 10.
    Send(Sized(1024, 768));
    EXPECT_EQ(g_MainWindow.displayChangeCountdown, 0);
    EXPECT_EQ(g_MainWindow.requestedWidth, -1);
    Send(Sized(1024, 768));
    EXPECT_EQ(g_MainWindow.displayChangeCountdown, 10);
    EXPECT_EQ(g_MainWindow.requestedWidth, 1024);
    EXPECT_EQ(g_MainWindow.requestedHeight, 768);
    EXPECT_TRUE(g_MainWindow.userResized);
    // One zero side is enough to drop the whole request: both sides go back to -1 and the valid
    // 768 is not kept.
    Send(Sized(0, 768));
    EXPECT_EQ(g_MainWindow.requestedWidth, -1);
    EXPECT_EQ(g_MainWindow.requestedHeight, -1);
    // While sizing or in full screen nothing is recorded.
    g_MainWindow.displayChangeCountdown = 0;
    g_MainWindow.inSizing = true;
    Send(Sized(900, 700));
    g_MainWindow.inSizing = false;
    g_D3D.fullScreen = true;
    Send(Sized(900, 700));
    EXPECT_EQ(g_MainWindow.displayChangeCountdown, 0);
}

TEST_F(WindowTest, AUserResizeKeepsTheWindowWhereTheUserPutIt)
{
    ASSERT_TRUE(Start(800, 600));
    HostWindow_SetPosition(33, 44);
    // Clears the mark left by creation; otherwise the single event below would be swallowed and
    // the reset would have no new size to take.
    g_MainWindow.ignoreNextSize = false;
    Send(Sized(1024, 768));
    // The reset takes the requested size for the back buffer, leaves the window at 33, 44 and uses
    // up userResized. The next reset therefore counts as not asked for by the user and centres the
    // window, at (1920 - 1024) / 2 = 448 and (1080 - 768) / 2 = 156.
    ASSERT_TRUE(GR_D3D_ResetDevice());
    EXPECT_EQ(GR_Window_GetX(), 33);
    EXPECT_EQ(g_D3D.backBufferWidth, 1024);
    EXPECT_FALSE(g_MainWindow.userResized);
    // A display reset of an unresized window centres it.
    ASSERT_TRUE(GR_D3D_ResetDevice());
    EXPECT_EQ(GR_Window_GetX(), (1920 - 1024) / 2);
    EXPECT_EQ(GR_Window_GetY(), (1080 - 768) / 2);
}

TEST_F(WindowTest, SetSizeStartsTheCountdownOnlyForARealChange)
{
    ASSERT_TRUE(Start(800, 600));
    GR_Window_SetSize(0, 600);
    GR_Window_SetSize(800, -1);
    EXPECT_EQ(g_MainWindow.requestedWidth, -1);
    EXPECT_NE(debug.text.find("window_set_size: 0x600 is not a window size; nothing changes\n"), std::string::npos);
    // The size the window already has is recorded, but it starts no countdown.
    GR_Window_SetSize(800, 600);
    EXPECT_EQ(g_MainWindow.requestedWidth, 800);
    EXPECT_EQ(g_MainWindow.displayChangeCountdown, 0);
    GR_Window_SetSize(1024, 768);
    EXPECT_EQ(g_MainWindow.displayChangeCountdown, 10);
    g_MainWindow.displayChangeCountdown = 1; // a reset due next frame stays due
    GR_Window_SetSize(1000, 700);
    EXPECT_EQ(g_MainWindow.displayChangeCountdown, 1);
    g_MainWindow.displayChangeCountdown = 0;
    // The move takes effect at once, while the new size waits for the countdown. The call counts
    // as a user resize, so the later reset does not centre the window.
    GR_Window_SetRectangle(10, 20, 640, 400);
    EXPECT_TRUE(g_MainWindow.userResized);
    EXPECT_EQ(GR_Window_GetX(), 10);
    // The countdown: nine frames resize the window, then one reset.
    for (int frame = 0; frame < 9; ++frame) {
        ASSERT_GT(g_MainWindow.displayChangeCountdown, 1);
        GR_D3D_ApplyRequestedWindowSize();
        --g_MainWindow.displayChangeCountdown;
    }
    EXPECT_EQ(GR_Window_GetWidth(), 640);
    EXPECT_EQ(g_D3D.screenWidth, 640);
    EXPECT_EQ(g_MainWindow.displayChangeCountdown, 1);
    // Drops the calls logged so far, so the count below covers only this reset.
    HostGraphics_ClearRecordedCalls(Device());
    ASSERT_TRUE(GR_D3D_ResetDevice());
    EXPECT_EQ(Count(Host::RecordedCall::Kind::Reset), 1u);
    EXPECT_EQ(g_D3D.backBufferWidth, 640);
    EXPECT_EQ(g_D3D.backBufferHeight, 400);
}

TEST_F(WindowTest, AWindowSizeBeyondTheDisplayIsClampedToIt)
{
    ASSERT_TRUE(Start(800, 600));
    GR_Window_SetSize(20000, 20000);
    EXPECT_EQ(g_MainWindow.requestedWidth, 20000); // the request is kept as asked
    for (int frame = 0; frame < 9; ++frame) {
        GR_D3D_ApplyRequestedWindowSize();
        --g_MainWindow.displayChangeCountdown;
    }
    // The null display's desktop is 1920 x 1080.
    int width = 0, height = 0;
    HostWindow_GetSize(&width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    EXPECT_EQ(g_D3D.screenWidth, 1920);
    // The request still says 20000 x 20000, so the reset has to clamp it again and not just the
    // frames before it.
    GR_D3D_ResetDevice();
    HostWindow_GetSize(&width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
}

TEST_F(WindowTest, KeysAreForwardedWithTheirLeftOrRightTwin)
{
    ASSERT_TRUE(Start());
    GR_Window_SetIntake(RecordingIntake());
    // Alt and Control are reported twice, first by their general code and then by their side:
    // extended Alt (18) adds 165, plain Control (17) adds 162. A repeat is marked on both lines.
    // Shift (16) is forwarded alone.
    Send(Key(Host::EventKind::KeyDown, 0x12, true));
    Send(Key(Host::EventKind::KeyUp, 0x12, true));
    Send(Key(Host::EventKind::KeyDown, 0x11));
    Send(Key(Host::EventKind::KeyDown, 0x11, false, true));
    Send(Key(Host::EventKind::KeyUp, 0x11));
    Send(Key(Host::EventKind::KeyDown, 0x10));
    Send(Key(Host::EventKind::KeyUp, 0x10));
    Send(Key(Host::EventKind::KeyDown, 'A'));
    EXPECT_EQ(g_log, (std::vector<std::string>{"down 18", "down 165", "up 18", "up 165", "down 17", "down 162",
                                               "down 17 repeat", "down 162 repeat", "up 17", "up 162", "down 16", "up 16",
                                               "down 65"}));
}

TEST_F(WindowTest, MouseTextFocusReachTheIntake)
{
    ASSERT_TRUE(Start());
    GR_Window_SetIntake(RecordingIntake());
    Host::Event e;
    e.kind = Host::EventKind::MouseButtonDown;
    e.button = 2;
    e.x = 5;
    e.y = 6;
    Send(e);
    EXPECT_EQ(g_MainWindow.captureCount, 1);
    e.kind = Host::EventKind::MouseButtonUp;
    Send(e);
    e.button = 0; // another button counts as the left one
    Send(e);
    // One press was followed by two releases, and the count stops at 0 instead of going negative.
    EXPECT_EQ(g_MainWindow.captureCount, 0);
    e.kind = Host::EventKind::MouseWheel;
    e.y = -1;
    Send(e);
    // A wheel event without movement must add no line to the log.
    e.y = 0;
    Send(e);
    e.kind = Host::EventKind::TextInput;
    // The text is split into code points: "a" gives 97 and the bytes C3 A9 give 233. The stray FF
    // is not valid UTF-8 and yields no character.
    std::snprintf(e.text, sizeof e.text, "a\xC3\xA9\xFF");
    Send(e);
    e.kind = Host::EventKind::FocusLost;
    Send(e);
    EXPECT_FALSE(g_MainWindow.hasFocus);
    e.kind = Host::EventKind::FocusGained;
    Send(e);
    EXPECT_TRUE(g_MainWindow.hasFocus);
    EXPECT_EQ(g_log, (std::vector<std::string>{"press 2 5,6", "release 2", "release 1", "wheel down", "char 97", "char 233",
                                               "clear", "pause", "clear"}));
    // The default keeps device 0's window mouse, as signed 16-bit values.
    GR_Window_ResetIntake();
    e.kind = Host::EventKind::MouseMove;
    // Does not fit in 16 bits and wraps: 70000 - 65536 = 4464. The -3 fits and stays as it is.
    e.x = 70000;
    e.y = -3;
    Send(e);
    EXPECT_EQ(GR_Window_MouseX(), 70000 - 65536);
    EXPECT_EQ(GR_Window_MouseY(), -3);
}

TEST_F(WindowTest, AltEnterTogglesFullScreenOnlyWhenAllowed)
{
    ASSERT_TRUE(Start());
    g_GameOptions.altEnterFullScreen = false;
    Send(Key(Host::EventKind::KeyDown, 0x12));
    Send(Key(Host::EventKind::KeyDown, 0x0D));
    EXPECT_FALSE(GR_Window_GetFullScreen());
    g_GameOptions.altEnterFullScreen = true;
    // Alt is still held from the first key event, so Enter alone completes the pair now that the
    // option is on.
    Send(Key(Host::EventKind::KeyDown, 0x0D));
    EXPECT_TRUE(GR_Window_GetFullScreen());
    // Full screen sets the countdown to 1 instead of 10, so the switch is due on the next frame.
    EXPECT_EQ(g_MainWindow.displayChangeCountdown, 1);
    Send(Key(Host::EventKind::KeyUp, 0x12));
    Send(Key(Host::EventKind::KeyDown, 0x0D)); // Enter alone
    EXPECT_TRUE(GR_Window_GetFullScreen());
}

TEST_F(WindowTest, AltF4ClosesTheWindowUnlessThereIsAGameToReturnTo)
{
    ASSERT_TRUE(Start());
    GR_Window_SetIntake(RecordingIntake());
    Send(Key(Host::EventKind::KeyDown, 0x12));
    Send(Key(Host::EventKind::KeyDown, 0x73));
    Host::Event polled;
    // The handler does not close the window itself but puts a Quit event in the host's queue,
    // where the test picks it up.
    ASSERT_TRUE(HostWindow_PollEvent(&polled));
    EXPECT_EQ(polled.kind, Host::EventKind::Quit);
    EXPECT_EQ(g_log, (std::vector<std::string>{"down 18", "down 164"})); // F4 is not forwarded
}

TEST_F(WindowTest, CursorConstantsSelectTheirTableEntry)
{
    ASSERT_TRUE(Start(640, 480, WINDOW_FLAG_SHOW_CURSOR));
    // Pairs a cursor constant with the table index it must select. Two constants may share an
    // entry, as -12 and -21 do with 10. The last row leaves index 12 selected, which the checks
    // after the loop rely on.
    const struct {
        int constant, index;
    } cases[] = {{-20, 13}, {-2, 0}, {-5, 1}, {-12, 10}, {-21, 10}, {-17, 11}, {-22, 14}, {-19, 12}};
    for (const auto& c : cases) {
        GR_Window_SetCursor(c.constant);
        EXPECT_EQ(g_MainWindow.currentCursor, c.index) << c.constant;
        EXPECT_EQ(GR_Window_GetCursor(), c.constant);
    }
    GR_Window_SetCursor(5); // only recorded
    EXPECT_EQ(GR_Window_GetCursor(), 5);
    EXPECT_EQ(g_MainWindow.currentCursor, 12);
    g_GameOptions.showCursor = false;
    // With the game's cursor option off, even a known constant leaves the current cursor alone, so
    // index 12 stays.
    GR_Window_SetCursor(-3);
    EXPECT_EQ(g_MainWindow.currentCursor, 12);
}

// The cursor a window starts with, applied again when the game starts (its
// options are read after the window is made): the default only while both the
// header's show-cursor flag and the game's option are on.
TEST_F(WindowTest, TheStartCursorFollowsTheHeaderFlagAndTheGamesOption)
{
    const struct {
        uint32_t flags;
        bool option;
        int shown;
    } cases[] = {{WINDOW_FLAG_SHOW_CURSOR, true, 0}, {WINDOW_FLAG_SHOW_CURSOR, false, -1}, {0, true, -1}, {0, false, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.option);
        ASSERT_TRUE(Start(640, 480, c.flags));
        // Sets another cursor first, so the value checked below must come from ApplyCursorOptions
        // and not from creation.
        GR_Window_SetCursor(-3);
        g_GameOptions.showCursor = c.option;
        GR_Window_ApplyCursorOptions();
        EXPECT_EQ(g_MainWindow.currentCursor, c.shown);
        EXPECT_EQ(GR_Window_GetCursor(), c.shown);
        // Each row needs a fresh window and default options. The order matters: TearDown puts the
        // real consoles back before SetUp saves them, or SetUp would save the recording ones as
        // the originals. The SetUp after the last row leaves a fixture for the test's own TearDown
        // to end.
        GraphicsLayerTest::TearDown();
        GraphicsLayerTest::SetUp(); // the options back to their defaults
    }
}

TEST_F(WindowTest, ACaptionThatIsNotUtf8IsRefusedAndTheGameGoesOn)
{
    ASSERT_TRUE(Start());
    GR_Window_SetCaption("Tarvo \xE2\x80\x93 Mirlen");
    EXPECT_STREQ(GR_Window_GetCaption(), "Tarvo \xE2\x80\x93 Mirlen");
    // Four ways to be invalid: a byte that never occurs in UTF-8, an overlong form of "/", an
    // encoded surrogate (U+D800) and a sequence cut off before its last byte. The earlier caption
    // must survive each of them.
    for (const char* bad : {"a\xFFz", "\xC0\xAF", "\xED\xA0\x80", "cut \xE2\x80"}) {
        debug.text.clear();
        GR_Window_SetCaption(bad);
        EXPECT_STREQ(GR_Window_GetCaption(), "Tarvo \xE2\x80\x93 Mirlen");
        EXPECT_EQ(debug.text, "The window caption is not valid UTF-8; the caption is left unchanged\n");
    }
    // Null is not refused like the bad strings but sets an empty caption.
    GR_Window_SetCaption(nullptr);
    EXPECT_STREQ(GR_Window_GetCaption(), "");
}

TEST_F(WindowTest, ColourLimitsAndMouse)
{
    ASSERT_TRUE(Start());
    // The top byte is dropped, so 0x12345678 reads back as 0x345678. The background colour keeps
    // the same digits with full alpha, 0xFF, in front.
    GR_Window_SetColour(0x12345678);
    EXPECT_EQ(GR_Window_GetColour(), 0x345678u);
    EXPECT_EQ(g_MainWindow.backgroundColour, 0xFF345678u);
    GR_Window_SetMaxWidth(800);
    GR_Window_SetMinHeight(100);
    EXPECT_EQ(g_MainWindow.maxWidth, 800);
    EXPECT_EQ(g_MainWindow.minHeight, 100);
    HostWindow_SetPosition(100, 50);
    g_MainWindow.hasFocus = false;
    GR_Window_SetMousePosition(10, 10); // no focus: ignored
    EXPECT_EQ(GR_Display_GetMouseX(), 0);
    g_MainWindow.hasFocus = true;
    // The position is relative to the window, which stands at x = 100, so the display sees 100 +
    // 10 = 110. GR_Display_SetMouse takes display coordinates directly.
    GR_Window_SetMousePosition(10, 10);
    EXPECT_EQ(GR_Display_GetMouseX(), 110);
    GR_Display_SetMouse(300, 200);
    EXPECT_EQ(GR_Display_GetMouseX(), 300);
    EXPECT_EQ(GR_Display_GetMouseY(), 200);
    EXPECT_EQ(GR_Display_GetWidth(), 1920);
}

TEST_F(WindowTest, VisibleRectsClipToEachMonitorsWorkArea)
{
    ASSERT_TRUE(Start());
    // Eight numbers per monitor: the clipped rectangle, then the work area it was clipped to. Here
    // left goes from -100 to 0 and bottom from 1200 to 1040, the end of the work area and not of
    // the 1080-high screen.
    EXPECT_EQ(GR_Window_GetVisibleRects(-100, 1000, 300, 1200), (std::vector<double>{0, 1000, 300, 1040, 0, 0, 1920, 1040}));
    // A rectangle that misses the monitor still gets its eight numbers, with the first four at 0.
    // Only an empty adapter list gives an empty result.
    EXPECT_EQ(GR_Window_GetVisibleRects(2000, 0, 2100, 10), (std::vector<double>{0, 0, 0, 0, 0, 0, 1920, 1040}));
    g_D3D.adapters.clear();
    EXPECT_TRUE(GR_Window_GetVisibleRects(0, 0, 10, 10).empty());
}
