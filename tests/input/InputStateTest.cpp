// The keyboard and mouse state: the window intake writes the pending copy,
// IO_Update makes the step's copy, and the accessors read it.
#include "Files/Base/Thread.h"
#include "Files/Base/UTF8.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowIntake.h"
#include "Files/IO/IO_Main.h"
#include "Files/Runner/FrameLoop.h"
#include "Host/Window/HostWindow.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Checks the input state without running a game. Raw input enters through GR_Window_HandleEvent or
// the IO_On calls and lands in a pending copy, IO_Update turns that into the step's copy, and the
// accessors read the result. Most tests therefore send input, update and then check, and a second
// update shows what lasts longer than one step. SetUp already makes the first update, because that
// one drops earlier input, and TearDown shuts the state down so that the next test starts afresh.
class InputStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Thread_MarkMainThread();
        HostWindow_Init(Host::WindowBackend::Null);
        IO_Init();
        // The first step takes the step's copy as the pending one (input before it is dropped).
        IO_Update();
    }
    void TearDown() override
    {
        IO_Shutdown();
        HostWindow_Shutdown();
    }
    // A window event as the window procedure gets it.
    static void Key(int key, bool down, bool extended = false, bool repeat = false)
    {
        Host::Event event;
        event.kind = down ? Host::EventKind::KeyDown : Host::EventKind::KeyUp;
        event.key = key;
        // Tells the right Control and Alt from the left ones, which share a key code: 0x11 with
        // the flag becomes 163, without it 162.
        event.extended = extended;
        event.repeat = repeat;
        GR_Window_HandleEvent(event);
    }
    static void Type(const std::string& text)
    {
        // The cast keeps bytes from 0x80 up positive where char is signed.
        for (char c : text)
            IO_OnChar(static_cast<uint8_t>(c));
    }
};

TEST_F(InputStateTest, AHeldKeyIsPressedInItsFirstStepOnlyAndRepeatsNeverPressAgain)
{
    Key('A', true);
    IO_Update();
    EXPECT_TRUE(IO_KeyDown('A'));
    EXPECT_TRUE(IO_KeyPressed('A'));
    for (int step = 0; step < 3; ++step) {
        // Down, extended, repeat: a held key keeps sending key-down messages, and the repeat flag
        // is what stops them from counting as presses.
        Key('A', true, false, true);
        IO_Update();
        EXPECT_TRUE(IO_KeyDown('A'));
        EXPECT_FALSE(IO_KeyPressed('A'));
        EXPECT_FALSE(IO_KeyReleased('A'));
    }
    Key('A', false);
    IO_Update();
    EXPECT_FALSE(IO_KeyDown('A'));
    EXPECT_TRUE(IO_KeyReleased('A'));
    // A release, like a press, shows for one step.
    IO_Update();
    EXPECT_FALSE(IO_KeyReleased('A'));
}

// Pressed and released are noted as the messages arrive, while down is the state left at the end.
// A tap shorter than a step is therefore still seen.
TEST_F(InputStateTest, APressBetweenTwoStepsShowsPressedAndReleasedButNotDown)
{
    IO_Update();
    Key('Z', true);
    Key('Z', false);
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed('Z'));
    EXPECT_TRUE(IO_KeyReleased('Z'));
    EXPECT_FALSE(IO_KeyDown('Z'));
    EXPECT_EQ(IO_GetLastKey(), 'Z');
}

TEST_F(InputStateTest, TheCurrentKeyFallsBackToTheKeyHeldBefore)
{
    // With A still held, releasing B makes A current again. The last key stays B, as it follows
    // presses and not releases.
    Key('A', true);
    Key('B', true);
    Key('B', false);
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 'A');
    EXPECT_EQ(IO_GetLastKey(), 'B');

    Key('B', true);
    // A goes up while B is current, so when B goes up too there is no held key to return to and
    // the current key is 0.
    Key('A', false);
    Key('B', false);
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 0);
}

TEST_F(InputStateTest, TheKeyMapTranslatesIncomingKeys)
{
    IO_SetKeyMap(65, 66);
    // The map is applied on the way in: the message for 65 is stored as 66, and 65 itself never
    // shows as down.
    Key(65, true);
    IO_Update();
    EXPECT_TRUE(IO_KeyDown(66));
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_EQ(IO_GetKeyMap(65), 66);
    // A key outside the table maps to itself.
    EXPECT_EQ(IO_GetKeyMap(300), 300);
    IO_ResetKeyMap();
    EXPECT_EQ(IO_GetKeyMap(65), 65);
}

TEST_F(InputStateTest, SidedKeysShowWithTheirGenericKey)
{
    // Right Shift is polled from the keyboard; right Control and Alt come with the message.
    HostWindow_InjectKey(0xA1, true);
    // Handling the messages is what brings the injected right Shift into the pending state, so it
    // has to come before the update.
    Platform_ProcessMessages();
    // The flag picks the right-hand key: 17 shows together with 163. Alt comes without it below,
    // so 18 shows together with 164.
    Key(0x11, true, true);
    Key(0x12, true, false);
    IO_Update();
    EXPECT_TRUE(IO_KeyDown(16));
    EXPECT_TRUE(IO_KeyDown(161));
    EXPECT_TRUE(IO_KeyPressed(161));
    EXPECT_FALSE(IO_KeyDown(160));
    EXPECT_TRUE(IO_KeyDown(17));
    EXPECT_TRUE(IO_KeyDown(163));
    EXPECT_FALSE(IO_KeyDown(162));
    EXPECT_TRUE(IO_KeyDown(18));
    EXPECT_TRUE(IO_KeyDown(164));
    EXPECT_FALSE(IO_KeyDown(165));

    // Without new messages the right Shift stays down but is no longer pressed.
    IO_Update();
    EXPECT_TRUE(IO_KeyDown(161));
    EXPECT_FALSE(IO_KeyPressed(161));
    HostWindow_InjectKey(0xA1, false);
    Platform_ProcessMessages();
    IO_Update();
    EXPECT_FALSE(IO_KeyDown(161));
    EXPECT_TRUE(IO_KeyReleased(161));
    EXPECT_FALSE(IO_KeyDown(16));
    Key(0x12, false);
}

TEST_F(InputStateTest, TypedTextRestartsFromItsLastUnitAt1023)
{
    // 76 characters more than the 1,024 that cause the restart, so the result also shows that
    // typing carries on normally after it.
    Type(std::string(1100, 'x'));
    IO_Update();
    // 1,023 units, then the 1,024th restarts the text holding one and appends: 2 + 76 more.
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(78, 'x'));
}

TEST_F(InputStateTest, BackspaceRemovesAUnitAndOnEmptyTextOnlySetsTheLastCharacter)
{
    Type("ab");
    IO_OnChar(8);
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "a");
    // The first backspace empties the text and the second finds nothing to remove. The 7 adds no
    // text but still becomes the last character.
    IO_OnChar(8);
    IO_OnChar(8);
    IO_OnChar(7); // a control character only re-terminates
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_GetLastChar(), 7);
}

TEST_F(InputStateTest, SettingTheTypedTextKeepsItsFirst1024Characters)
{
    std::string text;
    // Each character is two bytes in UTF-8, so the limit is shown to count characters: 1,024 of
    // them are kept, which is 2,048 bytes.
    for (int i = 0; i < 2000; ++i)
        text += "\xC3\xA9"; // é
    IO_SetKeyboardString(text.c_str());
    // The new text can be read at once, and it also survives the update, which would bring back
    // the old text if the setter left the pending copy alone.
    EXPECT_EQ(UTF8_Length(IO_GetKeyboardString()), 1024);
    IO_Update();
    EXPECT_EQ(UTF8_Length(IO_GetKeyboardString()), 1024);
    IO_SetKeyboardString(nullptr);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(InputStateTest, TheLastCharacterSetterSignExtendsItsByte)
{
    IO_SetLastChar(0x41);
    EXPECT_EQ(IO_GetLastChar(), 0x41);
    // As a signed byte 0x80 is -128, which widened to 16 bits is 0xFF80; 0x41 is positive and
    // stays as it is.
    IO_SetLastChar(0x80);
    EXPECT_EQ(IO_GetLastChar(), 0xFF80);
}

TEST_F(InputStateTest, ValuesOutsideTheirRangesReadAsFalseOrZero)
{
    // A button and a key are really held, so the values below come from the range checks and not
    // from an idle state. Keys run from 0 to 255, buttons from 1 to 3 and devices from 0 to 9.
    IO_OnMouseDown(1, 5, 5);
    Key(0x41, true);
    IO_Update();
    EXPECT_FALSE(IO_KeyDown(256));
    EXPECT_FALSE(IO_KeyDown(-1));
    EXPECT_FALSE(IO_MouseDown(4, 0));
    EXPECT_FALSE(IO_MouseDown(0, 0));
    EXPECT_FALSE(IO_MouseDown(1, 10));
    EXPECT_EQ(IO_GetMouseButton(10), 0);
    EXPECT_EQ(Mouse_GetRawX(10), 0);
    EXPECT_EQ(Mouse_GetRawX(11), 0);
    EXPECT_EQ(Mouse_GetRawY(11), 0);
    // A setter given a value out of range changes nothing: the current key stays 0x41 and, below,
    // the button stays 1.
    IO_SetCurrentKey(-3);
    EXPECT_EQ(IO_GetCurrentKey(), 0x41);
    IO_SetMouseButton(4, 0);
    EXPECT_EQ(IO_GetMouseButton(0), 1);
}

TEST_F(InputStateTest, MouseButtonsWheelAndPositionReachTheStep)
{
    Host::Event move;
    move.kind = Host::EventKind::MouseMove;
    move.x = 40;
    move.y = 30;
    // Going through the window event also updates the window's own mouse position, which
    // GR_Window_MouseX reads.
    GR_Window_HandleEvent(move);
    IO_OnMouseDown(2, 40, 30);
    IO_OnWheelUp();
    IO_Update();
    EXPECT_TRUE(IO_MouseDown(2, 0));
    EXPECT_TRUE(IO_MousePressed(2, 0));
    EXPECT_EQ(IO_GetMouseButton(0), 2);
    EXPECT_EQ(IO_GetLastMouseButton(0), 2);
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_FALSE(IO_WheelDown(0));
    EXPECT_EQ(IO_MouseX(), 40);
    EXPECT_EQ(Mouse_GetRawY(0), 30);
    EXPECT_EQ(GR_Window_MouseX(), 40);

    // A held button lasts into the next step; its press and the wheel movement do not.
    IO_Update();
    EXPECT_TRUE(IO_MouseDown(2, 0));
    EXPECT_FALSE(IO_MousePressed(2, 0));
    EXPECT_FALSE(IO_WheelUp(0));
    IO_OnMouseUp(2, 40, 30);
    IO_Update();
    EXPECT_FALSE(IO_MouseDown(2, 0));
    EXPECT_TRUE(IO_MouseReleased(2, 0));
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    // The last button is remembered after the release, while the current one returns to 0.
    EXPECT_EQ(IO_GetLastMouseButton(0), 2);
}

// The live pointers change as soon as the button call is made, so no IO_Update is needed before
// reading them.
TEST_F(InputStateTest, TheLeftButtonDrivesPointerZero)
{
    IO_OnMouseDown(1, 11, 22);
    EXPECT_EQ(static_cast<uint32_t>(g_LivePointers[0].state), 0x80000003u);
    EXPECT_EQ(g_LivePointers[0].x, 11);
    EXPECT_EQ(g_LivePointers[0].y, 22);
    IO_OnMouseUp(1, 12, 23);
    EXPECT_EQ(g_LivePointers[0].state, 0);
    EXPECT_EQ(g_LivePointers[0].x, 12);
}

TEST_F(InputStateTest, ClearEmptiesKeysTextAndDeviceZerosButtonsInBothCopies)
{
    Type("hi");
    Key('Q', true);
    IO_OnMouseDown(3, 0, 0);
    IO_Update();
    // Q is in the step's copy and W is still pending. The checks before the next update cover the
    // first copy, those after it the second.
    Key('W', true); // still pending
    IO_Clear();
    EXPECT_FALSE(IO_KeyDown('Q'));
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_FALSE(IO_MouseDown(3, 0));
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    IO_Update();
    EXPECT_FALSE(IO_KeyDown('W'));
    EXPECT_FALSE(IO_KeyDown('Q'));
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_GetLastKey(), 0);
}

TEST_F(InputStateTest, ClearingOneKeyOrButtonLeavesTheRest)
{
    Key('A', true);
    Key('B', true);
    IO_OnMouseDown(1, 0, 0);
    IO_OnMouseDown(2, 0, 0);
    IO_Update();
    IO_ClearKey('A');
    IO_ClearMouseButton(1, 0);
    // The cleared key and button must not come back from the pending copy, although no key-up or
    // button-up arrived.
    IO_Update();
    EXPECT_FALSE(IO_KeyDown('A'));
    EXPECT_TRUE(IO_KeyDown('B'));
    EXPECT_FALSE(IO_MouseDown(1, 0));
    EXPECT_TRUE(IO_MouseDown(2, 0));
}

TEST_F(InputStateTest, FocusChangesClearTheState)
{
    Key('A', true);
    IO_Update();
    Host::Event lost;
    lost.kind = Host::EventKind::FocusLost;
    // The key-up of a held key goes to the window that has the focus by then, so without this
    // clear A would stay down.
    GR_Window_HandleEvent(lost);
    IO_Update();
    EXPECT_FALSE(IO_KeyDown('A'));
}

} // namespace
