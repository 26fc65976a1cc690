/*
 * Draws one frame of a harness-run game and compares the application surface with a reference
 * picture. The device is opened once for the suite and shared by its tests, while each test has
 * its own harness and surfaces, which TearDown releases.
 */
#include "support/GamePictureTest.h"

#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "support/PictureTest.h"

void GamePictureTest::SetUpTestSuite()
{
    g_Options = CommandLineOptions();
    g_D3D = D3DState();
    g_MainWindow.displayChangeCountdown = 0;
    Surface_SetApplicationSurface(NoApplicationSurface);
    g_AppSurface = AppSurfaceState();
    ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
    ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
}

void GamePictureTest::TearDownTestSuite() { PictureTest_CloseDevice(); }

void GamePictureTest::TearDown()
{
    // The game ends before the surfaces are freed, so its closing events can still use them.
    harness.End();
    Surface_FreeAll();
    Surface_SetApplicationSurface(NoApplicationSurface);
    g_AppSurface = AppSurfaceState();
}

void GamePictureTest::ExpectPicture(const char* reference)
{
    ASSERT_TRUE(Start_Frame());
    GR_D3D_SetTextureInterpolation(false);
    DrawRoom();
    // Batched drawing has to reach the surface before it is compared, and the comparison comes
    // before End_Frame closes the frame.
    GraphicsFlush();
    PictureTest_ExpectApplicationSurface(reference, kWidth, kHeight);
    End_Frame(false);
}
