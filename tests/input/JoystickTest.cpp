// The legacy joystick built-ins over SDL's joysticks, driven by an SDL virtual
// joystick (no hardware).
#include "Files/Function/Function_Interaction.h"
#include "Host/Joystick/HostJoystick.h"
#include "support/BuiltinHarness.h"

#include <SDL.h>

#include <gtest/gtest.h>

namespace {

using harness::Num;

// Drives an SDL virtual joystick and checks what the joystick built-ins report for it. The
// constructor starts the host layer and SDL's joystick subsystem, then attaches and opens the
// device; each test first asserts that this gave a joystick. Stick and the SDL setters change the
// device, SDL_JoystickUpdate makes the change visible, and Call reads it back through a built-in
// as a real. The destructor undoes the set-up in reverse and copes with one that stopped early.
class JoystickTest : public ::testing::Test {
protected:
    JoystickTest() : builtins({InitInteractionFunctions})
    {
        started = HostJoystick_Init(Host::JoystickBackend::SDL) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        if (!started)
            return;
        // 6 axes, 34 buttons and 1 hat: two buttons more than the 32 that joystick_check_button
        // answers for.
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 34, 1);
        joystick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
    }
    ~JoystickTest() override
    {
        if (joystick)
            SDL_JoystickClose(joystick);
        if (device >= 0)
            SDL_JoystickDetachVirtual(device);
        if (started)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        HostJoystick_Shutdown();
    }
    // Sets the stick in the 0..65535 range of the joystick built-ins.
    void Stick(int x, int y)
    {
        // Shifts the range onto SDL's signed axis: 0 becomes -32768, 32768 becomes 0 and 65535
        // becomes 32767, so nothing overflows.
        SDL_JoystickSetVirtualAxis(joystick, 0, static_cast<Sint16>(x - 32768));
        SDL_JoystickSetVirtualAxis(joystick, 1, static_cast<Sint16>(y - 32768));
        SDL_JoystickUpdate();
    }
    double Call(const char* name, std::vector<RValue> args) { return builtins.Call(name, std::move(args)).Real(); }

    BuiltinHarness builtins;
    bool started = false;
    int device = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(JoystickTest, TheStickGivesANumericKeypadDirection)
{
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    // A direction is 96 plus a keypad digit: 101 is centre, 97 down-left. 20000 and 44000 still
    // count as centred; 19999 and 44001 are the first values past them.
    const struct {
        int x, y, direction;
    } cases[] = {{20000, 44000, 101}, {19999, 44001, 97}, {44001, 19999, 105}, {32768, 0, 104},
                 {65535, 32768, 102}, {0, 65535, 97}};
    for (const auto& c : cases) {
        Stick(c.x, c.y);
        EXPECT_EQ(Call("joystick_direction", {Num(1)}), c.direction) << c.x << "," << c.y;
        EXPECT_EQ(Joystick_Direction(0), c.direction);
    }
    // Id 2 is the second joystick, which does not exist.
    EXPECT_EQ(Call("joystick_direction", {Num(2)}), 101);
    EXPECT_EQ(Call("joystick_exists", {Num(2)}), 0);
    EXPECT_EQ(Call("joystick_exists", {Num(1)}), 1);
}

TEST_F(JoystickTest, AxesButtonsAndTheHat)
{
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    Stick(0, 65535);
    EXPECT_FLOAT_EQ(Call("joystick_xpos", {Num(1)}), -1.0);
    // 65535 / 32767 - 1 is about 1.00003, so full deflection goes slightly over 1.
    EXPECT_NEAR(Call("joystick_ypos", {Num(1)}), 1.00003, 1e-5);
    SDL_JoystickSetVirtualButton(joystick, 0, 1);
    SDL_JoystickSetVirtualButton(joystick, 32, 1);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_LEFT);
    SDL_JoystickUpdate();
    EXPECT_EQ(Call("joystick_check_button", {Num(1), Num(1)}), 1);
    EXPECT_EQ(Call("joystick_check_button", {Num(1), Num(2)}), 0);
    EXPECT_EQ(Call("joystick_check_button", {Num(1), Num(0)}), 0);
    // Id 33 would be SDL button 32, which is held, yet the answer is 0: ids run from 1 to 32.
    EXPECT_EQ(Call("joystick_check_button", {Num(1), Num(33)}), 0);
    EXPECT_EQ(Call("joystick_pov", {Num(1)}), 270);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_CENTERED);
    SDL_JoystickUpdate();
    EXPECT_EQ(Call("joystick_pov", {Num(1)}), -1);
    EXPECT_EQ(Call("joystick_axes", {Num(1)}), 6);
    EXPECT_EQ(Call("joystick_buttons", {Num(1)}), 34);
    EXPECT_EQ(Call("joystick_has_pov", {Num(1)}), 1);
    EXPECT_FALSE(builtins.Call("joystick_name", {Num(1)}).Text().empty());
}

} // namespace
