// The game's generated sprites on the OpenGL device (run under xvfb-run): the
// whole sheet, every frame of every sprite in a cell of its own at most 76
// pixels across, compared with tests/game/data/sprite_sheet.png
// (VL_WRITE_REFERENCES=1 writes it); and the prompt's arrow measured row by row.
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "DrawScriptsFixture.h"
#include "support/PictureTest.h"

namespace {

constexpr int kWidth = 1024, kHeight = 840, kCell = 84, kColumns = kWidth / kCell;

class ArtPicture : public GamePictureRoom<kWidth, kHeight> {
protected:
    void SetUp() override { Enter(kWidth, kHeight); }
    void TearDown() override { Leave(); }
    double Ask(GameBuiltinFunction f, int sprite) { return GameCode_Call(caller(), caller(), f, sprite).Real(); }
    // Draws the frame at its natural colours and the scale, its origin at (x, y).
    void Draw(int sprite, int frame, double x, double y, double scale)
    {
        GameCode_Call(caller(), caller(), BFN_draw_sprite_ext, sprite, frame, x, y, scale, scale, 0, 0xFFFFFF, 1);
    }
    // The pixels of one frame drawn in a surface of the given colour (0xAABBGGRR).
    std::vector<uint8_t> Picture(int width, int height, uint32_t background, const std::function<void()>& draw)
    {
        std::vector<uint8_t> pixels;
        if (!PictureTest_BeginFrame(width, height)) return pixels;
        const int target = PictureTest_FilledSurface(width, height, background);
        if (target >= 0 && Surface_SetTarget(0, target)) {
            draw();
            GraphicsFlush();
            pixels = PictureTest_ReadScreen(width, height);
        }
        PictureTest_EndFrame();
        return pixels;
    }
};

TEST_F(ArtPicture, TheSpriteSheet)
{
    int cell = 0;
    const std::vector<uint8_t> pixels = Picture(kWidth, kHeight, 0xFF50A060u, [&] {
        for (int sprite = 0; sprite < GAME_SPRITE_COUNT; ++sprite) {
            if (!GameCode_True(GameCode_Call(caller(), caller(), BFN_sprite_exists, sprite))) continue;
            const double w = Ask(BFN_sprite_get_width, sprite), h = Ask(BFN_sprite_get_height, sprite);
            const double scale = std::min(1.0, (kCell - 8) / std::max(w, h));
            for (int frame = 0; frame < int(Ask(BFN_sprite_get_number, sprite)); ++frame, ++cell) {
                const double left = (cell % kColumns) * kCell + (kCell - w * scale) / 2;
                const double top = (cell / kColumns) * kCell + (kCell - h * scale) / 2;
                Draw(sprite, frame, left + Ask(BFN_sprite_get_xoffset, sprite) * scale,
                     top + Ask(BFN_sprite_get_yoffset, sprite) * scale, scale);
            }
        }
    });
    ASSERT_FALSE(pixels.empty());
    EXPECT_LE(cell, kColumns * (kHeight / kCell)) << "the sheet holds every frame";
    PictureTest_ExpectReference("tests/game/data/sprite_sheet.png", pixels.data(), kWidth, kHeight,
                                PictureAlpha::Opaque);
    EXPECT_TRUE(errors().empty());
}

// The talk box's arrow, white on black at its own size: a shaft a third of its
// width at the top, the head as wide as the sprite below it, narrowing to a tip
// at the bottom: an arrow pointing down at what the box talks about.
TEST_F(ArtPicture, ThePromptsArrowPointsDown)
{
    const int w = 39, h = 23;
    const std::vector<uint8_t> pixels = Picture(w, h, 0xFF000000u, [&] {
        Draw(SPR_spr_pijltje, 0, Ask(BFN_sprite_get_xoffset, SPR_spr_pijltje),
             Ask(BFN_sprite_get_yoffset, SPR_spr_pijltje), 1);
    });
    ASSERT_EQ(pixels.size(), size_t(w * h * 4));
    auto rowWidth = [&](int y) {
        int lit = 0;
        for (int x = 0; x < w; ++x) lit += pixels[size_t(y * w + x) * 4 + 1] > 128 ? 1 : 0;
        return lit;
    };
    EXPECT_GE(rowWidth(2), 9);
    EXPECT_LE(rowWidth(2), 13);
    int widest = 0;
    for (int y = 8; y < 13; ++y) widest = std::max(widest, rowWidth(y));
    EXPECT_GE(widest, 33);
    for (int y = 12; y < h - 1; ++y) EXPECT_LE(rowWidth(y + 1), rowWidth(y)) << "narrowing at row " << y;
    EXPECT_LE(rowWidth(h - 1), 5);
    EXPECT_TRUE(errors().empty());
}

} // namespace
