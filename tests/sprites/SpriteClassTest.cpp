// CSprite: strips, frame wrapping, bounding radius and box, default masks, the
// mask builder's kinds and box modes, copies and merges.
#include <gtest/gtest.h>

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "SpriteTestSupport.h"
#include "support/RecordingConsole.h"

namespace {

class SpriteClassTest : public ::testing::Test {
protected:
    SpriteTextures textures;
};

std::vector<std::string> Filled(int width, int height) { return std::vector<std::string>(size_t(height), std::string(size_t(width), '#')); }

TEST_F(SpriteClassTest, StripsSplitByFrameCount)
{
    struct Case {
        int width, frames;
        int frameCount, frameWidth;
    } cases[] = {
        {100, 3, 3, 33}, // the strip's last column is not used
        {100, 0, 1, 100},
        {100, -4, 1, 100},
        {10, 10, 10, 1},
        {4, 1000, 4, 1}, // more frames than columns: held to the strip's width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        auto s = PictureSprite(Filled(c.width, 20), c.frames);
        EXPECT_EQ(s->m_frameCount, c.frameCount);
        EXPECT_EQ(s->m_width, c.frameWidth);
        EXPECT_EQ(s->m_height, 20);
        ASSERT_EQ(s->m_bitmaps.size(), size_t(c.frameCount));
        EXPECT_EQ(s->m_bitmaps.back()->GetWidth(), c.frameWidth);
        EXPECT_EQ(s->m_textures.size(), size_t(c.frameCount));
    }
}

TEST_F(SpriteClassTest, FrameIndicesWrapIntoTheFrames)
{
    auto s = PictureSprite(Filled(8, 2), 4);
    ASSERT_EQ(s->m_frameCount, 4);
    EXPECT_EQ(s->GetFrameTexture(-1), s->m_textures[3]);
    EXPECT_EQ(s->GetFrameTexture(7), s->m_textures[3]);
    EXPECT_EQ(s->GetFrameTexture(4), s->m_textures[0]);
    EXPECT_EQ(s->WrapFrame(-5), 3);
    EXPECT_EQ(s->FrameEntry(-1), s->FrameEntry(3));
    CSprite empty;
    EXPECT_EQ(empty.GetFrameTexture(0), -1);
    EXPECT_EQ(empty.WrapFrame(3), -1);
    // Each run-time frame has an entry of its own naming its texture.
    EXPECT_EQ(s->FrameEntry(2)->textureId, s->m_textures[2]);
    EXPECT_EQ(s->FrameEntry(2)->cropWidth, 2);
}

TEST_F(SpriteClassTest, BoundingRadiusIsTheFarthestCornerRoundedUp)
{
    struct Case {
        int ox, oy, radius;
    } cases[] = {{5, 5, 8}, {0, 0, 15}, {10, 10, 15}, {-3, 0, 17}};
    for (const Case& c : cases) {
        auto s = PictureSprite(Filled(10, 10), 1, c.ox, c.oy);
        EXPECT_EQ(s->m_boundingRadius, c.radius) << c.ox << "," << c.oy;
    }
}

TEST_F(SpriteClassTest, BoxFollowsTheOpaquePixelsOfEveryFrame)
{
    auto s = PictureSprite({"......", "..#...", "....#.", "......"}, 2);
    // Frame 0 holds (2, 1); frame 1 holds (1, 2) of its own columns.
    EXPECT_EQ(s->m_bbox[0], 1);
    EXPECT_EQ(s->m_bbox[1], 1);
    EXPECT_EQ(s->m_bbox[2], 2);
    EXPECT_EQ(s->m_bbox[3], 2);
    s->SetBBoxMode(1);
    EXPECT_EQ(s->m_bbox[2], 2);
    EXPECT_EQ(s->m_bbox[3], 3);
    // An unknown mode and the current mode change nothing; a box is taken in mode 2 only.
    const int32_t box[4] = {0, 0, 1, 1};
    s->SetBBox(box);
    EXPECT_EQ(s->m_bbox[2], 2);
    s->SetBBoxMode(3);
    EXPECT_EQ(s->m_bboxMode, 1);
    s->SetBBoxMode(2);
    s->SetBBox(box);
    EXPECT_EQ(s->m_bbox[2], 1);
}

TEST_F(SpriteClassTest, DefaultMasksNeedPreciseAndTransparent)
{
    auto s = PictureSprite({"#.", ".#"});
    ASSERT_TRUE(s->m_masksBuilt);
    EXPECT_EQ(s->m_masks[0].cells, (std::vector<uint8_t>{1, 0, 0, 1}));
    s->SetPrecise(false);
    EXPECT_FALSE(s->m_masksBuilt);
    s->SetPrecise(true);
    EXPECT_TRUE(s->m_masksBuilt);
    auto loose = PictureSprite({"#.", ".#"}, 1, 0, 0, false);
    EXPECT_FALSE(loose->m_masksBuilt);
}

TEST_F(SpriteClassTest, MaskBuilderKindsAndToleranceFollowTheBox)
{
    auto s = PictureSprite(Filled(10, 10));
    // Tolerance 255: no alpha is above it, so the box is empty and so is the mask.
    s->BuildMask(true, 0, nullptr, 0, 255);
    EXPECT_EQ(s->m_bbox[0] + s->m_bbox[1] + s->m_bbox[2] + s->m_bbox[3], 0);
    EXPECT_EQ(std::count(s->m_masks[0].cells.begin(), s->m_masks[0].cells.end(), 1), 0);
    // Ellipse in a 0..9 box: centre 4, radius 4.5.
    s->BuildMask(true, 1, nullptr, 2, 0);
    auto cell = [&](int x, int y) { return s->m_masks[0].cells[size_t(y) * 10 + size_t(x)]; };
    EXPECT_EQ(cell(9, 4), 0);
    EXPECT_EQ(cell(8, 4), 1);
    EXPECT_EQ(cell(4, 0), 1);
    EXPECT_EQ(cell(0, 0), 0);
    // Diamond: |dx| + |dy| < 1.
    s->BuildMask(true, 1, nullptr, 3, 0);
    EXPECT_EQ(cell(4, 4), 1);
    EXPECT_EQ(cell(6, 6), 1);
    EXPECT_EQ(cell(7, 7), 0);
    // Rectangle in a manual box, clamped to the frame.
    const int32_t manual[4] = {-5, 2, 3, 40};
    s->BuildMask(true, 2, manual, 1, 0);
    EXPECT_EQ(s->m_bbox[0], 0);
    EXPECT_EQ(s->m_bbox[3], 9);
    EXPECT_EQ(cell(3, 2), 1);
    EXPECT_EQ(cell(4, 2), 0);
    EXPECT_EQ(cell(3, 1), 0);
    // Kinds outside 0..3 leave the mask empty.
    s->BuildMask(true, 1, nullptr, 9, 0);
    EXPECT_EQ(std::count(s->m_masks[0].cells.begin(), s->m_masks[0].cells.end(), 1), 0);
}

TEST_F(SpriteClassTest, MaskBuilderTrimsOwnedEntriesOnceAndJoinsFramesWhenNotSeparate)
{
    auto s = PictureSprite({"......", ".#...#", "......"}, 2);
    s->BuildMask(false, 0, nullptr, 0, 0);
    // Frame 1's mask also holds frame 0's cell.
    EXPECT_EQ(s->m_masks[1].cells[3 + 1], 1);
    EXPECT_EQ(s->m_masks[1].cells[3 + 2], 1);
    EXPECT_EQ(s->m_masks[0].cells[3 + 2], 0);
    for (int pass = 0; pass < 2; ++pass) {
        s->BuildMask(true, 0, nullptr, 0, 0);
        const TexturePageEntry* e = s->FrameEntry(1);
        EXPECT_EQ(e->x, 2) << pass;
        EXPECT_EQ(e->xOffset, 2) << pass;
        EXPECT_EQ(e->yOffset, 1) << pass;
        EXPECT_EQ(e->width, 1) << pass;
        EXPECT_EQ(e->cropHeight, 1) << pass;
    }
}

TEST_F(SpriteClassTest, AssignCopiesBitmapSpritesOnlyAndMergeNeedsBitmaps)
{
    auto source = PictureSprite({"#..", ".#.", "..#"}, 1, 1, 1);
    CSprite copy;
    copy.Assign(*source);
    EXPECT_EQ(copy.m_frameCount, 1);
    EXPECT_EQ(copy.m_originX, 1);
    EXPECT_EQ(copy.m_boundingRadius, source->m_boundingRadius);
    EXPECT_NE(copy.m_textures[0], source->m_textures[0]);
    EXPECT_EQ(copy.m_masks[0].cells, source->m_masks[0].cells);

    CSprite vector;
    vector.m_kind = kSpriteKindVector;
    copy.Assign(vector); // a vector sprite is not copied
    EXPECT_EQ(copy.m_frameCount, 1);

    copy.Merge(*source);
    EXPECT_EQ(copy.m_frameCount, 2);
    EXPECT_EQ(copy.m_textures.size(), 2u);

    // Reports are printed (headless), not shown.
    RecordingConsole release;
    tagIConsole* savedRelease = rel_csol;
    const bool savedHeadless = g_Options.headless;
    rel_csol = &release;
    g_Options.headless = true;
    CSprite empty;
    empty.Merge(*source);
    rel_csol = savedRelease;
    g_Options.headless = savedHeadless;
    g_RuntimeErrors.errorSeen = false;
    g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
    EXPECT_NE(release.text.find("sprite_merge() requires the destination sprite to have been duplicated"),
              std::string::npos)
        << release.text;
    EXPECT_EQ(empty.m_frameCount, 0);
}

} // namespace
