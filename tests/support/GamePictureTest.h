#pragma once
// Pictures of a game run by the GameHarness and drawn by the real room
// drawing on the OpenGL device (run under xvfb-run), 320 x 240, compared with
// committed reference pictures (support/PictureTest.h).
#include <gtest/gtest.h>

#include "support/GameHarness.h"

class GamePictureTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 320, kHeight = 240;
    // The options, device state and application surface that earlier
    // fixtures of the process left are reset before the device opens.
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Ends the game and frees its surfaces.
    void TearDown() override;
    // Draws the room once (point sampling, whatever an earlier game left) and
    // compares the application surface with the reference.
    void ExpectPicture(const char* reference);
    GameHarness harness;
};
