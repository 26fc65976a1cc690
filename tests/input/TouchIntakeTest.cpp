// A touch screen's fingers: the SDL window gives the fingers after the first
// (which SDL makes the mouse) the mouse devices 1-9, and the input state holds
// them as those devices' left button and raw position.
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Host/System/HostSystem.h"
#include "Host/Window/HostWindow.h"

#include <SDL.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(TouchIntake, FurtherFingersAreDevicesOneToNineHoldingTheLeftButton)
{
    HostWindow_Init(Host::WindowBackend::Null);
    IO_Init();
    IO_Update();
    IO_OnTouchDown(1, 30, 40);
    IO_OnTouchDown(9, 5, 6);
    IO_OnTouchDown(10, 7, 8); // no such device
    IO_OnTouchDown(0, 7, 8);  // the mouse's own device takes no touches
    IO_Update();
    EXPECT_TRUE(IO_MouseDown(1, 1));
    EXPECT_TRUE(IO_MousePressed(1, 1));
    EXPECT_EQ(IO_GetMouseButton(1), 1);
    EXPECT_EQ(Mouse_GetRawX(1), 30);
    EXPECT_EQ(Mouse_GetRawY(1), 40);
    EXPECT_TRUE(IO_MouseDown(1, 9));
    EXPECT_FALSE(IO_MouseDown(1, 0));
    EXPECT_EQ(Mouse_GetRawX(10), 0);
    EXPECT_EQ(g_LivePointers[1].state, static_cast<int32_t>(0x80000003u));
    EXPECT_EQ(g_LivePointers[1].x, 30);
    EXPECT_EQ(g_LivePointers[0].state, 0);

    IO_OnTouchMove(1, 33, 44);
    IO_Update();
    EXPECT_TRUE(IO_MouseDown(1, 1));
    EXPECT_FALSE(IO_MousePressed(1, 1));
    EXPECT_EQ(Mouse_GetRawX(1), 33);

    // Up, down and up again between two steps: released, as a mouse button is.
    IO_OnTouchUp(9, 5, 6);
    IO_OnTouchDown(9, 5, 6);
    IO_OnTouchUp(9, 5, 6);
    IO_OnTouchUp(1, 35, 45);
    IO_Update();
    EXPECT_FALSE(IO_MouseDown(1, 1));
    EXPECT_TRUE(IO_MouseReleased(1, 1));
    EXPECT_EQ(Mouse_GetRawX(1), 35);
    EXPECT_EQ(IO_GetMouseButton(1), 0);
    EXPECT_EQ(IO_GetLastMouseButton(1), 1);
    EXPECT_FALSE(IO_MouseDown(1, 9));
    EXPECT_FALSE(IO_MousePressed(1, 9));
    EXPECT_TRUE(IO_MouseReleased(1, 9));
    EXPECT_EQ(g_LivePointers[1].state, 0);
    IO_Shutdown();
    HostWindow_Shutdown();
}

// Finger events pushed into SDL's queue come out of the window as touches of devices 1-9.
TEST(TouchIntake, TheSdlWindowGivesFingersTheirDevices)
{
    if (!HostSystem_GetEnv("DISPLAY") || !HostWindow_Init(Host::WindowBackend::SDL))
        GTEST_SKIP() << "no display";
    Host::WindowDesc desc;
    desc.width = 400;
    desc.height = 300;
    desc.visible = false;
    ASSERT_TRUE(HostWindow_Create(desc));
    Host::Event drained;
    while (HostWindow_PollEvent(&drained)) {
    }
    auto push = [](Uint32 type, SDL_TouchID touch, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.tfinger.type = type;
        e.tfinger.touchId = touch;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    };
    // The touches that came out, as "down|up|move device x y".
    auto touches = [] {
        std::vector<std::string> out;
        Host::Event event;
        while (HostWindow_PollEvent(&event)) {
            const char* kind = event.kind == Host::EventKind::TouchDown ? "down"
                               : event.kind == Host::EventKind::TouchUp ? "up"
                               : event.kind == Host::EventKind::TouchMove ? "move"
                                                                         : nullptr;
            if (kind)
                out.push_back(std::string(kind) + " " + std::to_string(event.touch) + " " + std::to_string(event.x) +
                              " " + std::to_string(event.y));
        }
        return out;
    };
    using Lines = std::vector<std::string>;
    push(SDL_FINGERDOWN, 7, 1, 0.5f, 0.5f); // the first finger: SDL's mouse
    push(SDL_FINGERDOWN, 7, 2, 0.25f, 0.5f);
    push(SDL_FINGERDOWN, 7, 3, 0.75f, 0.1f);
    push(SDL_FINGERMOTION, 7, 1, 0.6f, 0.5f);
    push(SDL_FINGERMOTION, 7, 2, 0.5f, 0.5f);
    push(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.1f, 0.1f); // made from the mouse
    EXPECT_EQ(touches(), (Lines{"down 1 100 150", "down 2 300 30", "move 1 200 150"}));
    push(SDL_FINGERUP, 7, 1, 0.6f, 0.5f);
    push(SDL_FINGERDOWN, 7, 4, 0.1f, 0.1f); // the next finger on its own becomes the mouse
    push(SDL_FINGERUP, 7, 2, 0.5f, 0.5f);
    push(SDL_FINGERDOWN, 7, 5, 0.0f, 0.0f); // takes the lowest free device
    EXPECT_EQ(touches(), (Lines{"up 1 200 150", "down 1 0 0"}));
    HostWindow_Destroy();
    HostWindow_Init(Host::WindowBackend::Null);
}

} // namespace
