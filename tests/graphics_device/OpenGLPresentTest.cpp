// What Present puts in the window: the back buffer upright (its first row at
// the top). Mesa's software rasteriser keeps the window's back buffer after
// the swap, which is read here.
#include "GraphicsDeviceFixture.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

using namespace Host;
using namespace Host::Gfx;

TEST_F(GraphicsDeviceTest, PresentShowsTheBackBufferUpright)
{
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    DrawQuad(0, 0, 64, 8, 0xFFFF0000u);  // the top eight rows
    device->EndScene();
    ASSERT_EQ(device->Present(), OK);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    uint32_t top = 0, bottom = 0;
    // The window's rows count from its bottom.
    glReadPixels(5, 60, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &top);
    glReadPixels(5, 2, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &bottom);
    EXPECT_EQ(top, 0xFFFF0000u);
    EXPECT_EQ(bottom, 0xFF000000u);
    device->BeginScene();
}
