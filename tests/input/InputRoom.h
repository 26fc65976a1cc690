#pragma once
// The room the input event tests run on: window pixels are room pixels (a
// 640 x 480 window over rooms of that size, the default), and sprite 1 of the
// test sprites (tests/motion) stands in for the container's sprite table as a
// 16 x 16 sprite of one frame.
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Object/Instance_Class.h"
#include "support/GameHarness.h"

// Loads the game into the harness; false (with the harness's error) when it is refused.
inline bool InputRoom_Load(GameHarness& harness, const vlpack::GameDescription& game)
{
    g_MainWindow.clientWidth = 640;
    g_MainWindow.clientHeight = 480;
    if (!harness.Load(game))
        return false;
    g_InstanceServices.spriteFacts = [](int32_t sprite, SpriteFacts* facts) {
        if (sprite != 1)
            return false;
        facts->width = facts->height = 16;
        facts->frames = 1;
        return true;
    };
    return true;
}
