// The interaction group's keyboard, mouse, wait and joystick built-ins,
// called by name as compiled code calls them.
#include "Files/Base/Thread.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/FrameLoop.h"
#include "Host/Window/HostWindow.h"
#include "support/BuiltinHarness.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using harness::Num;

// Calls the interaction built-ins by name and checks them against input put in through the IO_On
// calls or injected into the host window. Checks such as keyboard_check read the step's copy, so
// tests update with IO_Update between sending input and asking. Injected keys take a longer way:
// they wait as window messages until something handles them, and reach the checks after the next
// update. The constructor makes the first update, which drops earlier input, and the quit flag is
// reset before and after, since it is a global that the wait built-ins set.
class InteractionBuiltinsTest : public ::testing::Test {
protected:
    InteractionBuiltinsTest() : builtins({InitInteractionFunctions})
    {
        Thread_MarkMainThread();
        HostWindow_Init(Host::WindowBackend::Null);
        IO_Init();
        IO_Update();
        g_RunState.quit = 0;
    }
    ~InteractionBuiltinsTest() override
    {
        IO_Shutdown();
        HostWindow_Shutdown();
        g_RunState.quit = 0;
    }
    // Turns the result into a number, so built-ins that return text are called through builtins
    // directly.
    double Call(const char* name, std::vector<RValue> args = {}) { return builtins.Call(name, std::move(args)).Real(); }

    BuiltinHarness builtins;
};

// Key 0 asks for no key and key 1 for any key, and the check is made per kind of event. With D
// just pressed, keyboard_check_released still gives 1 for key 0, because no key was released in
// this step.
TEST_F(InteractionBuiltinsTest, KeyboardCheckOfNoKeyAnyKeyAndOutOfRange)
{
    IO_Update();
    EXPECT_EQ(Call("keyboard_check", {Num(0)}), 1);
    EXPECT_EQ(Call("keyboard_check", {Num(1)}), 0);
    EXPECT_EQ(Call("keyboard_check_pressed", {Num(0)}), 1);
    IO_OnKeyDown('D', false);
    IO_Update();
    struct Case {
        const char* name;
        double key;
        double expected;
    } cases[] = {
        {"keyboard_check", 0, 0},          {"keyboard_check", 1, 1},          {"keyboard_check", 'D', 1},
        {"keyboard_check", 'E', 0},        {"keyboard_check", 256, 0},        {"keyboard_check", -5, 0},
        {"keyboard_check_pressed", 0, 0},  {"keyboard_check_pressed", 1, 1},  {"keyboard_check_pressed", 'D', 1},
        {"keyboard_check_released", 0, 1}, {"keyboard_check_released", 1, 0}, {"keyboard_check_released", 'D', 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.name, {Num(c.key)}), c.expected) << c.name << "(" << c.key << ")";
    // The function behind the built-in follows the same rules when called from C++.
    EXPECT_TRUE(Keyboard_Check('D'));
    EXPECT_FALSE(Keyboard_Check(0));
    EXPECT_FALSE(Keyboard_Check(1000));
}

TEST_F(InteractionBuiltinsTest, KeyMapBuiltins)
{
    Call("keyboard_set_map", {Num(65), Num(66)});
    EXPECT_EQ(Call("keyboard_get_map", {Num(65)}), 66);
    EXPECT_EQ(Call("keyboard_get_map", {Num(300)}), 300);
    Call("keyboard_unset_map");
    EXPECT_EQ(Call("keyboard_get_map", {Num(65)}), 65);
}

// Button 0 asks for no button and -1 for any button, so with nothing held they give 1 and 0, and
// with button 2 down they swap. Button 4 is outside the range and gives 0.
TEST_F(InteractionBuiltinsTest, MouseButtonConstants)
{
    IO_Update();
    EXPECT_EQ(Call("mouse_check_button", {Num(0)}), 1);
    EXPECT_EQ(Call("mouse_check_button", {Num(-1)}), 0);
    IO_OnMouseDown(2, 0, 0);
    IO_Update();
    struct Case {
        const char* name;
        double button;
        double expected;
    } cases[] = {
        {"mouse_check_button", 0, 0},          {"mouse_check_button", -1, 1},
        {"mouse_check_button", 2, 1},          {"mouse_check_button", 1, 0},
        {"mouse_check_button", 4, 0},          {"mouse_check_button_pressed", 2, 1},
        {"mouse_check_button_pressed", -1, 1}, {"mouse_check_button_released", 0, 1},
        {"mouse_check_button_released", 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.name, {Num(c.button)}), c.expected) << c.name << "(" << c.button << ")";
    EXPECT_TRUE(IO_CheckMouseButton(2, 0));
    // Buttons are kept per device, so the press on device 0 does not show on device 1.
    EXPECT_FALSE(IO_CheckMouseButton(2, 1));
}

TEST_F(InteractionBuiltinsTest, ClearsTakeKeysAndButtonsAway)
{
    IO_OnKeyDown('K', false);
    IO_OnMouseDown(1, 0, 0);
    IO_OnMouseDown(2, 0, 0);
    IO_OnMouseDown(3, 0, 0);
    IO_Update();
    Call("keyboard_clear", {Num('K')});
    EXPECT_EQ(Call("keyboard_check", {Num('K')}), 0);
    // K has had no key-up, yet the update does not bring it back.
    IO_Update();
    EXPECT_EQ(Call("keyboard_check", {Num('K')}), 0); // until it is pressed again
    // The value for any button clears all three at once, within the current step.
    Call("mouse_clear", {Num(-1)});
    for (int button = 1; button <= 3; ++button)
        EXPECT_EQ(Call("mouse_check_button", {Num(button)}), 0) << button;
    // Clearing does not block the key: a new key-down counts as usual.
    IO_OnKeyDown('K', false);
    IO_Update();
    EXPECT_EQ(Call("keyboard_check", {Num('K')}), 1);
    // Takes effect in the step's copy at once, with no update before the check.
    Call("io_clear");
    EXPECT_EQ(Call("keyboard_check", {Num('K')}), 0);
}

TEST_F(InteractionBuiltinsTest, WheelChecksReadTheStep)
{
    IO_OnWheelDown();
    IO_Update();
    EXPECT_EQ(Call("mouse_wheel_down"), 1);
    EXPECT_EQ(Call("mouse_wheel_up"), 0);
    // Wheel movement belongs to one step and is gone after the next update.
    IO_Update();
    EXPECT_EQ(Call("mouse_wheel_down"), 0);
}

TEST_F(InteractionBuiltinsTest, InjectedKeysComeBackAsMessagesAtTheNextStep)
{
    Call("keyboard_key_press", {Num('J')});
    // The direct check asks the host keyboard and sees the injected key immediately. The ordinary
    // check gives 0 until the message has been handled and the step's copy renewed.
    EXPECT_EQ(Call("keyboard_check_direct", {Num('J')}), 1);
    EXPECT_EQ(Call("keyboard_check", {Num('J')}), 0);
    Call("io_handle");
    IO_Update();
    EXPECT_EQ(Call("keyboard_check", {Num('J')}), 1);
    Call("keyboard_key_release", {Num('J')});
    EXPECT_EQ(Call("keyboard_check_direct", {Num('J')}), 0);
    // Handles the waiting messages like io_handle above, here for the key-up.
    Platform_ProcessMessages();
    IO_Update();
    EXPECT_EQ(Call("keyboard_check_released", {Num('J')}), 1);
}

TEST_F(InteractionBuiltinsTest, NumLockIsSetOnlyWhenItDiffers)
{
    // The state at the start is read first, so the test works whichever way Num Lock is set.
    const bool before = Call("keyboard_get_numlock") == 1;
    Call("keyboard_set_numlock", {Num(before ? 1 : 0)});
    Host::Event event;
    // Setting the state it already has must leave the event queue empty; a key press here would
    // switch Num Lock over.
    EXPECT_FALSE(HostWindow_PollEvent(&event)) << "nothing injected";
    Call("keyboard_set_numlock", {Num(before ? 0 : 1)});
    EXPECT_EQ(Call("keyboard_get_numlock"), before ? 0 : 1);
    // A real change is made by pressing the key: one key-down for 144 and then its key-up.
    ASSERT_TRUE(HostWindow_PollEvent(&event));
    EXPECT_EQ(event.kind, Host::EventKind::KeyDown);
    EXPECT_EQ(event.key, 144);
    ASSERT_TRUE(HostWindow_PollEvent(&event));
    EXPECT_EQ(event.kind, Host::EventKind::KeyUp);
}

TEST_F(InteractionBuiltinsTest, KeyboardWaitEndsWithAKeyEvenWhenTheLastKeyWasSet)
{
    IO_OnKeyDown('A', false);
    IO_Update();
    // A last key is already set, so a wait that merely looked for one would return at once,
    // without taking B.
    ASSERT_EQ(IO_GetLastKey(), 'A');
    // The wait blocks this thread, so the key has to be in the queue before the call. Nothing else
    // in the test handles messages, so B as the last key shows that the wait took it.
    HostWindow_InjectKey('B', true);
    Call("keyboard_wait");
    IO_Update();
    EXPECT_EQ(IO_GetLastKey(), 'B');
}

TEST_F(InteractionBuiltinsTest, WaitsEndWhenTheWindowIsClosed)
{
    // Posted in advance for the same reason: no key ever comes, and the quit message alone has to
    // end the wait.
    HostWindow_PostQuit();
    Call("keyboard_wait");
    EXPECT_EQ(g_RunState.quit, 1);
    // Cleared again so that the second check proves what mouse_wait does by itself.
    g_RunState.quit = 0;
    HostWindow_PostQuit();
    Call("mouse_wait");
    EXPECT_EQ(g_RunState.quit, 1);
}

// The failure values are not all zero: the direction gives 101, the hat position -1 and the name
// an empty text.
TEST_F(InteractionBuiltinsTest, WithoutAJoystickEveryJoystickCallGivesItsFailureValue)
{
    EXPECT_GE(builtins.IndexOf("joystick_exists"), 0) << "old-format games have the joystick built-ins";
    EXPECT_EQ(Call("joystick_exists", {Num(1)}), 0);
    EXPECT_EQ(Call("joystick_direction", {Num(1)}), 101);
    EXPECT_EQ(Call("joystick_pov", {Num(2)}), -1);
    EXPECT_EQ(Call("joystick_xpos", {Num(1)}), 0);
    EXPECT_EQ(Call("joystick_axes", {Num(1)}), 0);
    EXPECT_EQ(Call("joystick_check_button", {Num(1), Num(1)}), 0);
    EXPECT_EQ(builtins.Call("joystick_name", {Num(1)}).Text(), "");
}

TEST_F(InteractionBuiltinsTest, TheGroupRegistersInItsOrderWithItsArgumentCounts)
{
    const std::vector<std::string> names = builtins.Names();
    // A name that is not registered gets the number of names as its position, beyond every real
    // one, so a missing left-hand name fails its comparison.
    auto position = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(position("keyboard_get_numlock"), position("keyboard_set_map"));
    EXPECT_LT(position("keyboard_check_direct"), position("mouse_check_button"));
    EXPECT_LT(position("mouse_wheel_down"), position("joystick_exists"));
    EXPECT_LT(position("joystick_pov"), position("keyboard_clear"));
    EXPECT_EQ(names.back(), "F_GPIO_Set_Function");
    for (const char* stub : {"device_mouse_dbclick_enable", "browser_input_capture", "gpio_set", "gpio_get"})
        EXPECT_TRUE(builtins.Call(stub, {Num(1), Num(2)}).Quiet()) << stub;
}

} // namespace
