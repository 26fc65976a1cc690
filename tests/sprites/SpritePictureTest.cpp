// Sprites drawn on the OpenGL device under Xvfb, rotated, scaled, flipped and
// blended, compared pixel by pixel with the committed reference picture
// tests/sprites/data/sprite_draw.png. Without the reference, the picture is
// written to the build folder for a person to check and the test fails.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"
#include "SpriteTestSupport.h"
#include "TexturePages.h"
#include "support/TestPaths.h"

namespace {

constexpr int kWidth = 128, kHeight = 96;

TEST(SpritePictureTest, RotatedScaledFlippedAndBlendedSpritesMatchTheReference)
{
    Host::WindowDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.visible = false;
    ASSERT_TRUE(HostWindow_Init(Host::WindowBackend::SDL) && HostWindow_Create(desc)) << "no display: run under xvfb-run";
    g_MainWindow.clientWidth = kWidth;
    g_MainWindow.clientHeight = kHeight;
    ASSERT_TRUE(GR_D3D_Init(kWidth, kHeight, 0));
    ASSERT_TRUE(Start_Frame());
    Draw_InitDefaults();
    GR_D3D_SetViewport(0, 0, kWidth, kHeight);
    GR_D3D_SetViewArea(0, 0, kWidth, kHeight, 0);
    GR_D3D_Device()->Clear(0, nullptr, Host::Gfx::CLEAR_TARGET, 0xFF203040u, 1.0f, 0);

    // An arrow pointing right, so that turns and flips show.
    const std::vector<std::string> arrow = {
        "....#.....", "....##....", "#######...", "########..", "#########.",
        "########..", "#######...", "....##....", "....#.....", "..........",
    };
    auto s = PictureSprite(arrow, 1, 4, 4);
    SpriteDraw(s.get(), 0, 16, 16, 1, 1, 0, 0xFFFFFF, 1);          // plain
    SpriteDraw(s.get(), 0, 48, 16, 2, 2, 30, 0xFFFFFF, 1);         // scaled and turned
    SpriteDraw(s.get(), 0, 88, 16, -2, 1, 0, 0xFFFFFF, 1);         // flipped across
    SpriteDraw(s.get(), 0, 112, 20, 1, -2, 90, 0x0000FF, 1);       // flipped down, turned, red
    SpriteDraw(s.get(), 0, 24, 60, 3, 3, -45, 0xFF8000, 0.5f);     // blended half
    SpriteDrawSimple(s.get(), 0, 70, 64);
    s->DrawStretched(0, 90, 50, 30, 12, 0x00FF00, 1);
    s->DrawPart(0, 0, 2, 6, 6, 90, 76, 2, 2, 0xFFFFFF, 0.75f);
    GraphicsFlush();

    int width = kWidth, height = kHeight;
    uint8_t* pixels = GR_D3D_ReadScreenPixels(kWidth, kHeight, 0, 0, &width, &height);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    // BGRA to RGBA for the picture file.
    vlpack::Image image;
    image.width = kWidth, image.height = kHeight;
    for (int i = 0; i < kWidth * kHeight; ++i)
        image.rgba.insert(image.rgba.end(), {pixels[i * 4 + 2], pixels[i * 4 + 1], pixels[i * 4], 255});

    const std::string reference = std::string(TestPaths::SourceDir()) + "/tests/sprites/data/sprite_draw.png";
    std::ifstream in(reference, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.empty()) {
        const std::vector<uint8_t> png = vlpack::EncodePng(image);
        const std::string out = std::string(TestPaths::BuildDir()) + "/sprite_draw.png";
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        ADD_FAILURE() << "no reference picture: this run's picture is " << out;
    } else {
        int rw = 0, rh = 0;
        uint8_t* expected = Image_DecodePNG(file.data(), file.size(), &rw, &rh, false);
        ASSERT_NE(expected, nullptr);
        ASSERT_EQ(rw, kWidth);
        ASSERT_EQ(rh, kHeight);
        int different = 0;
        for (int i = 0; i < kWidth * kHeight; ++i)
            for (int c = 0; c < 3; ++c)
                if (expected[i * 4 + c] != pixels[i * 4 + c] && different++ < 5)
                    ADD_FAILURE() << "pixel " << i % kWidth << "," << i / kWidth << " channel " << c << ": "
                                  << int(pixels[i * 4 + c]) << " instead of " << int(expected[i * 4 + c]);
        EXPECT_EQ(different, 0);
        ReadPNG_Free(expected);
    }
    MemoryManager::Free(pixels);
    s.reset();
    GR_Texture_DeleteAll();
    GR_D3D_Shutdown();
}

} // namespace
