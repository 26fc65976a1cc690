// SPRT records read into the sprite table in both record layouts: frames,
// boxes, stored masks (9 pixels wide: two bytes a row), vector and skeleton
// bodies, and the refusal of records that do not fit their chunk.
#include "ContainerFixture.h"
#include "Dump.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "TexturePages.h"
#include "support/VectorBlock.h"

#include <sstream>

namespace {

// Packs sprites in the older and the extended record layout, loads them and compares the sprite
// table with the packed values, then damages single words of a record and expects the load to be
// refused. BitsGame supplies the common 9 x 3 sprite, ExpectBitsSprite checks what both layouts
// share, and Refused runs the first pass and checks its error. A word is patched only after Pack,
// since packing builds the image anew. The sprite table is global, so it is emptied after each
// test.
class SpriteRecordTest : public ContainerTest {
public:
    void TearDown() override
    {
        Sprite_DeleteAll();
        ContainerTest::TearDown();
    }

    static vlpack::Image Solid(uint32_t width, uint32_t height)
    {
        vlpack::Image image;
        image.width = width, image.height = height;
        // Four bytes a pixel, all 255, gives opaque white; a 9 x 3 image takes 108 bytes.
        image.rgba.assign(size_t(width) * height * 4, 255);
        return image;
    }

    // A 9 x 3 sprite "spr_bits" with two frames and two stored masks: mask 0
    // has pixel 0 and pixel 8 of row 1 solid, mask 1 the whole row 2.
    static vlpack::GameDescription BitsGame(uint32_t majorVersion, bool extended)
    {
        vlpack::GameDescription game = SmallGame();
        game.header.majorVersion = majorVersion;
        // The frames refer to the entries returned here, so the images must be placed before the
        // sprite is filled in.
        std::vector<int32_t> entries = vlpack::PlaceOnPages(game, {Solid(9, 3), Solid(9, 3)}, 64);
        vlpack::Sprite s;
        s.name = "spr_bits";
        s.width = 9, s.height = 3;
        s.boxLeft = 1, s.boxRight = 8, s.boxBottom = 2, s.boxTop = 0;
        s.originX = 4, s.originY = 1;
        s.precise = true;
        s.boxMode = 2;
        s.extendedHeader = extended;
        s.playbackSpeed = 15.0f, s.playbackSpeedType = 1;
        s.frames = {entries[0], entries[1]};
        // Each row takes two bytes, so a mask of three rows has 6. The leftmost pixel is the
        // highest bit: 0x80, 0x80 in row 1 sets pixels 0 and 8, and 0xFF, 0x80 fills a whole row.
        s.masks = {{0x00, 0x00, 0x80, 0x80, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0xFF, 0x80}};
        // An absent sprite keeps its index, so the table has two slots and the second one is
        // empty.
        vlpack::Sprite none;
        none.present = false;
        game.sprites = {s, none};
        return game;
    }

    // Returns true when the first pass refused the image. The error must begin with the SPRT
    // prefix, which is what rfind from position 0 tests, and contain the expected text somewhere
    // behind it.
    bool Refused(const std::string& expected)
    {
        const bool read = FirstPass();
        const std::string error = GameData_GetError();
        EXPECT_FALSE(read);
        EXPECT_EQ(error.rfind("bad game file: SPRT chunk: ", 0), 0u) << error;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        return !read;
    }
};

void ExpectBitsSprite(const CSprite* s)
{
    // This leaves only the helper, not the calling test, so a caller that goes on to use the
    // sprite does so even after a failure here.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_width, 9);
    EXPECT_EQ(s->m_height, 3);
    EXPECT_EQ(s->m_frameCount, 2);
    EXPECT_EQ(s->m_bbox[0], 1); // left
    EXPECT_EQ(s->m_bbox[1], 0); // top
    EXPECT_EQ(s->m_bbox[2], 8); // right
    EXPECT_EQ(s->m_bbox[3], 2); // bottom
    EXPECT_EQ(s->m_originX, 4);
    EXPECT_EQ(s->m_originY, 1);
    EXPECT_EQ(s->m_bboxMode, 2);
    EXPECT_TRUE(s->m_precise);
    // Corners from the origin (4, 1): (5, 2) is the farthest, sqrt(29) rounds up to 6.
    EXPECT_EQ(s->m_boundingRadius, 6);
    ASSERT_NE(s->FrameEntry(0), nullptr);
    ASSERT_NE(s->FrameEntry(1), nullptr);
    EXPECT_EQ(s->FrameEntry(0)->width, 9);
    // Frame numbers wrap around the two frames in both directions: -1 gives frame 1, and 7 gives 7
    // mod 2, also 1.
    EXPECT_EQ(s->FrameEntry(-1), s->FrameEntry(1));
    EXPECT_EQ(s->FrameEntry(7), s->FrameEntry(1));
}

TEST_F(SpriteRecordTest, OlderLayoutLoadsFramesBoxAndMasksNinePixelsWide)
{
    Pack(BitsGame(1, false));
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    EXPECT_EQ(Sprite_Count(), 2);
    CSprite* s = Sprite_Get(0);
    ExpectBitsSprite(s);
    EXPECT_EQ(s->m_playbackSpeed, 30.0f); // the older layout has none
    EXPECT_FALSE(s->m_masksBuilt);        // unpacked on the first precise test
    // Masks stay packed after loading, so the test unpacks them itself before it looks at the
    // cells.
    s->UnpackMasks();
    ASSERT_TRUE(s->m_masksBuilt);
    ASSERT_EQ(s->m_masks.size(), 2u);
    EXPECT_TRUE(s->m_separateMasks);
    // Unpacked masks have one byte per pixel without row padding: 9 x 3 is 27 cells, and pixel x
    // of row y is at y * 9 + x.
    std::vector<uint8_t> mask0(27, 0), mask1(27, 0);
    mask0[9 + 0] = mask0[9 + 8] = 1; // pixel 8 is bit 7 of the row's second byte
    for (int x = 0; x < 9; ++x) mask1[18 + x] = 1;
    EXPECT_EQ(s->m_masks[0].cells, mask0);
    EXPECT_EQ(s->m_masks[1].cells, mask1);
    // Index 1 is the absent sprite and index 2 is past the end; both give null.
    EXPECT_EQ(Sprite_Get(1), nullptr);
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    EXPECT_STREQ(Sprite_GetName(-1), "<undefined>");
    EXPECT_EQ(Sprite_Get(2), nullptr);
    EXPECT_STREQ(Sprite_GetName(0), "spr_bits");
    EXPECT_EQ(Sprite_Find("spr_bits"), 0);
    EXPECT_EQ(Sprite_Find("spr_none"), -1);
}

TEST_F(SpriteRecordTest, NewerLayoutCarriesPlaybackSpeedAndCountsFramesBehindTheHeader)
{
    Pack(BitsGame(2, true));
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    CSprite* s = Sprite_Get(0);
    ExpectBitsSprite(s);
    EXPECT_EQ(s->m_kind, kSpriteKindBitmap);
    // Here the speed comes from the record, in contrast to the 30 that a sprite of the older
    // layout gets.
    EXPECT_EQ(s->m_playbackSpeed, 15.0f);
    EXPECT_EQ(s->m_playbackSpeedType, 1);
    std::ostringstream out;
    EXPECT_TRUE(vldump::Dump(image, out)) << out.str();
    EXPECT_NE(out.str().find("\"spr_bits\" 9x3 origin 4,1 box mode 2 precise 1 kind 0 frames 2\n"), std::string::npos)
        << out.str();
    // Three rows of two bytes make the 6 bytes of each mask.
    EXPECT_NE(out.str().find("    masks 2 of 6 bytes\n"), std::string::npos) << out.str();
}

TEST_F(SpriteRecordTest, ExtendedHeaderOfAnOldFormatGameHasNoFrameCountWord)
{
    // Frame count -1 and kind 0: the word behind the header is the mask count.
    vlpack::GameDescription game = BitsGame(1, true);
    // Without frames there are no texture entries between the header and the mask count.
    game.sprites[0].frames.clear();
    game.sprites[0].masks.resize(1);
    Pack(game);
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    const CSprite* s = Sprite_Get(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_frameCount, 0);
    // The chunk starts with the sprite count, followed by one record offset per sprite, so the
    // word at 4 leads to sprite 0.
    uint32_t record = Word(ChunkData("SPRT") + 4);
    EXPECT_EQ(Word(record + 68), 1u); // the mask count
}

TEST_F(SpriteRecordTest, VectorAndSkeletonRecordsAreKept)
{
    vlpack::GameDescription game = BitsGame(2, true);
    vlpack::Sprite vector;
    vector.name = "spr_vector";
    vector.extendedHeader = true;
    vector.kind = 1;
    vector.frames = {game.sprites[0].frames[0]};
    vector.body = EmptyVectorBlock();
    vlpack::Sprite skeleton;
    skeleton.name = "spr_skeleton";
    skeleton.extendedHeader = true;
    skeleton.kind = 2;
    // The first word, 3, is the length of the JSON text with its zero byte; the 2 matches the
    // letter a and its zero. These words must be changed together with the body.
    skeleton.skeletonWords[0] = 3, skeleton.skeletonWords[1] = 2;
    skeleton.body = {'{', '}', 0, 'a', 0, 0, 0, 0};
    game.sprites = {game.sprites[0], vector, skeleton};
    Pack(game);
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    const CSprite* v = Sprite_Get(1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_kind, kSpriteKindVector);
    EXPECT_TRUE(v->m_loadedFromData);
    // A vector sprite has no texture for a frame, although its record lists a frame entry.
    EXPECT_EQ(v->GetFrameTexture(0), -1);
    ASSERT_NE(v->m_body, nullptr);
    EXPECT_EQ(v->m_body[0], 0);
    ASSERT_NE(v->Vector(), nullptr); // the model read from the body
    EXPECT_EQ(v->Vector()->version, 4);
    const CSprite* k = Sprite_Get(2);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->m_kind, kSpriteKindSkeleton);
    // A skeleton has no list of frames, so its count is the largest 32-bit signed value.
    EXPECT_EQ(k->m_frameCount, 2147483647);
    EXPECT_EQ(k->m_skeletonWords[0], 3u);
    ASSERT_NE(k->m_body, nullptr);
    EXPECT_EQ(k->m_body[0], '{');
    EXPECT_EQ(Sprite_Find("spr_skeleton"), 2);
}

TEST_F(SpriteRecordTest, RecordsThatDoNotFitTheirChunkRefuseTheContainer)
{
    struct Case {
        const char* what;
        uint32_t field; // record offset of the patched word
        uint32_t value;
        const char* message;
    };
    // Older layout: frame count at 56, entries at 60 and 64, mask count at 68.
    const Case cases[] = {
        {"frame count past the chunk", 56, 0x10000000, "frame list of sprite 0"},
        {"negative frame count", 56, uint32_t(-2), "sprite 0 has frame count -2"},
        {"mask count past the chunk", 68, 1000, "the 1000 masks of sprite 0"},
        {"texture entry outside the file", 60, 0x7FFFFFF0, "texture entry 0 of sprite 0"},
        {"texture entry that is no TPAG entry", 64, 8, "texture entry 1 of sprite 0 (offset 8) is not a TPAG entry"},
        {"negative width with masks", 4, uint32_t(-9), "sprite 0 has size -9 x 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Packing again for each case removes the previous patch, so every refusal has a single
        // cause.
        Pack(BitsGame(1, false));
        const uint32_t record = Word(ChunkData("SPRT") + 4);
        PutWord(record + c.field, c.value);
        EXPECT_TRUE(Refused(c.message));
    }
    // The refusal stands in the second pass too: nothing reaches the table.
    Pack(BitsGame(1, false));
    PutWord(Word(ChunkData("SPRT") + 4) + 68, 1000);
    // The first pass is left out here, so the second one has to find the bad mask count by its own
    // check.
    EXPECT_FALSE(SecondPass());
    EXPECT_EQ(Sprite_Count(), 0);
}

TEST_F(SpriteRecordTest, ExtendedRecordsWithBadKindsOrBodiesRefuseTheContainer)
{
    vlpack::GameDescription game = BitsGame(2, true);
    vlpack::Sprite skeleton;
    skeleton.name = "spr_skeleton";
    skeleton.extendedHeader = true;
    skeleton.kind = 2;
    skeleton.skeletonWords[0] = 4;
    skeleton.body = {'{', '}', 0, 0};
    game.sprites = {game.sprites[0], skeleton};
    Pack(game);
    // The offset of record 1 is the third word of the chunk, behind the count and the offset of
    // record 0.
    uint32_t record = Word(ChunkData("SPRT") + 8);
    PutWord(record + 80, 0x01000000); // JSON length past the chunk
    EXPECT_TRUE(Refused("skeleton texts of sprite 1"));
    Pack(game);
    record = Word(ChunkData("SPRT") + 4);
    // The word at 64 is the kind. The tests above load 0, 1 and 2, for bitmap, vector and
    // skeleton.
    PutWord(record + 64, 7);
    EXPECT_TRUE(Refused("sprite 0 has kind 7"));
    Pack(game);
    record = Word(ChunkData("SPRT") + 4);
    // At four bytes an entry this count stands for 0x80000000 bytes, so the check must hold for
    // sizes beyond the signed 32-bit range.
    PutWord(record + 76, 0x20000000); // frame count behind the newer header
    EXPECT_TRUE(Refused("frame list of sprite 0"));
}

} // namespace
