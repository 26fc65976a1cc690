#pragma once
// A game run by the in-process harness on the recording device (a 640 x 480
// window and device), with the surfaces and the application surface reset
// after each test.
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "../graphics_layer/GraphicsLayerFixture.h"

class RoomGameTest : public GraphicsLayerTest {
protected:
    void SetUp() override
    {
        GraphicsLayerTest::SetUp();
        ASSERT_TRUE(Start(640, 480));
    }
    void TearDown() override
    {
        harness.End();
        Surface_FreeAll();
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
        GraphicsLayerTest::TearDown();
    }
    GameHarness harness;
};
