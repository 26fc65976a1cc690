// Sprites drawn on the OpenGL device under Xvfb, rotated, scaled, flipped and
// blended, compared pixel by pixel with the committed reference picture
// tests/sprites/data/sprite_draw.png (VL_WRITE_REFERENCES=1 writes it anew).
#include <gtest/gtest.h>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "SpriteTestSupport.h"
#include "support/PictureTest.h"

namespace {

constexpr int kWidth = 128, kHeight = 96;

TEST(SpritePictureTest, RotatedScaledFlippedAndBlendedSpritesMatchTheReference)
{
    ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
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

    const std::vector<uint8_t> pixels = PictureTest_ReadScreen(kWidth, kHeight);
    ASSERT_FALSE(pixels.empty());
    PictureTest_ExpectReference("tests/sprites/data/sprite_draw.png", pixels.data(), kWidth, kHeight,
                                PictureAlpha::Opaque);
    s.reset();
    GR_Texture_DeleteAll();
    GR_D3D_Shutdown();
}

} // namespace
