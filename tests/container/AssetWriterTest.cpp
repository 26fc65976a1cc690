// The container writer's asset chunks (sprite records in both layouts, texture
// pages and their entries, sounds, audio groups and audio entries), read back
// by the container passes and walked by the dump tool.
#include "ContainerFixture.h"
#include "Dump.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "TexturePages.h"

#include <sstream>

namespace {

vlpack::Image Solid(uint32_t width, uint32_t height, uint8_t shade)
{
    vlpack::Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(size_t(width) * height * 4, shade);
    return image;
}

vlpack::GameDescription SpriteGame(uint32_t majorVersion, bool extendedHeader)
{
    vlpack::GameDescription game = SmallGame();
    game.header.majorVersion = majorVersion;
    std::vector<int32_t> entries = vlpack::PlaceOnPages(game, {Solid(10, 6, 200), Solid(10, 6, 100), Solid(3, 40, 50)}, 64);
    vlpack::Sprite flag;
    flag.name = "spr_flag";
    flag.width = 10, flag.height = 6, flag.originX = 5, flag.originY = 3;
    flag.precise = true;
    flag.extendedHeader = extendedHeader;
    flag.frames = {entries[0], entries[1]};
    if (!extendedHeader || majorVersion >= 2) flag.masks = {std::vector<uint8_t>(12, 0xC0)};
    vlpack::Sprite empty;
    empty.present = false;
    vlpack::Sprite pole;
    pole.name = "spr_pole";
    pole.width = 3, pole.height = 40;
    pole.frames = {entries[2]};
    game.sprites = {flag, empty, pole};
    if (extendedHeader && majorVersion < 2) game.sprites = {empty};
    return game;
}

std::string DumpOf(const std::vector<uint8_t>& image)
{
    std::ostringstream out;
    EXPECT_TRUE(vldump::Dump(image, out)) << out.str();
    return out.str();
}

TEST_F(ContainerTest, SpritesInTheOlderRecordLayoutAreReadAndDumped)
{
    Pack(SpriteGame(1, false));
    ASSERT_TRUE(BothPasses()) << debug.text;
    EXPECT_EQ(Sprite_Count(), 3);
    std::string text = DumpOf(image);
    EXPECT_NE(text.find("  [0] \"spr_flag\" 10x6 origin 5,3 box mode 0 precise 1 frames 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  [1] (empty)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  [2] \"spr_pole\" 3x40 origin 0,0 box mode 0 precise 0 frames 1\n"), std::string::npos) << text;
    // The tallest image comes first on the page, each with a border of two pixels.
    EXPECT_NE(text.find("    frame 0: 2,2 3x40 texture 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    frame 0: 9,2 10x6 texture 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    frame 1: 23,2 10x6 texture 0\n"), std::string::npos) << text;
    // One mask of 6 rows of 2 bytes behind the frames.
    uint32_t record = Word(ChunkData("SPRT") + 4);
    EXPECT_EQ(Word(record + 56), 2u);
    EXPECT_EQ(Word(record + 68), 1u);
    EXPECT_EQ(image[record + 72], 0xC0);
}

TEST_F(ContainerTest, SpritesInTheNewerRecordLayoutCarryKindAndPlaybackSpeed)
{
    Pack(SpriteGame(2, true));
    ASSERT_TRUE(BothPasses()) << debug.text;
    uint32_t record = Word(ChunkData("SPRT") + 4);
    EXPECT_EQ(int32_t(Word(record + 56)), -1);
    EXPECT_EQ(Word(record + 64), 0u); // a bitmap sprite
    float speed;
    std::memcpy(&speed, &image[record + 68], 4);
    EXPECT_EQ(speed, 30.0f);
    EXPECT_EQ(Word(record + 76), 2u); // the frame count opens the body
    std::string text = DumpOf(image);
    EXPECT_NE(text.find("\"spr_flag\" 10x6 origin 5,3 box mode 0 precise 1 kind 0 frames 2\n"), std::string::npos) << text;
}

TEST_F(ContainerTest, TheWriterRefusesSpritesItCannotWriteFaithfully)
{
    vlpack::GameDescription game = SpriteGame(1, true);
    game.sprites[0] = SpriteGame(1, false).sprites[0];
    game.sprites[0].extendedHeader = true; // an old-format reader would take no frames
    EXPECT_THROW(vlpack::Pack(game), std::invalid_argument);
    game = SpriteGame(1, false);
    game.sprites[0].frames.push_back(99);
    EXPECT_THROW(vlpack::Pack(game), std::invalid_argument);
    game = SpriteGame(1, false);
    game.sprites[0].masks[0].pop_back();
    EXPECT_THROW(vlpack::Pack(game), std::invalid_argument);
    EXPECT_THROW(vlpack::PlaceOnPages(game, {Solid(70, 2, 1)}, 64), std::invalid_argument);
    EXPECT_THROW(vlpack::PlaceOnPages(game, {vlpack::Image()}, 64), std::invalid_argument);
}

TEST_F(ContainerTest, ImagesThatFillAPageGoOnTheNext)
{
    // 28 x 28 images take 32 x 32 with their borders: four fill a 64 x 64 page.
    vlpack::GameDescription game;
    std::vector<vlpack::Image> images(5, Solid(28, 28, 7));
    std::vector<int32_t> entries = vlpack::PlaceOnPages(game, images, 64);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(game.textures.size(), 2u);
    const int expected[5][3] = {{2, 2, 0}, {34, 2, 0}, {2, 34, 0}, {34, 34, 0}, {2, 2, 1}};
    for (size_t i = 0; i < 5; ++i) {
        const vlpack::TexturePage& page = game.texturePages[size_t(entries[i])];
        EXPECT_EQ(page.x, expected[i][0]) << i;
        EXPECT_EQ(page.y, expected[i][1]) << i;
        EXPECT_EQ(page.texture, expected[i][2]) << i;
        EXPECT_EQ(page.width, 28);
        EXPECT_EQ(page.fullHeight, 28);
    }
}

} // namespace

namespace {

TEST_F(ContainerTest, SoundsAudioGroupsAndWavEntriesAreReadAndDumped)
{
    vlpack::GameDescription game = SmallGame();
    game.audioFiles = {{'R', 'I', 'F', 'F', 1, 2}, {'O', 'g', 'g', 'S'}};
    vlpack::Sound step;
    step.name = "snd_step";
    step.fileName = "snd_step.wav";
    step.volume = 0.5f;
    step.audioIndex = 0;
    vlpack::Sound none;
    none.present = false;
    vlpack::Sound music = step;
    music.name = "snd_music";
    music.flags = 102;
    music.type = ".ogg";
    music.audioIndex = 1;
    game.sounds = {step, none, music};
    game.audioGroups = {"audiogroup_default"};
    Pack(game);
    ASSERT_TRUE(BothPasses()) << debug.text;
    EXPECT_EQ(Audio_GetNameCount(), 3);
    EXPECT_EQ(Audio_GetSound(1), nullptr);
    EXPECT_EQ(AudioGroup_Count(), 1);
    // Both entries are bound to their sounds.
    ASSERT_NE(Audio_GetSound(2), nullptr);
    EXPECT_EQ(Audio_GetSound(0)->dataSize, 6u);
    EXPECT_EQ(Audio_GetSound(2)->dataSize, 4u);
    std::string text = DumpOf(image);
    EXPECT_NE(text.find("  [0] \"snd_step\" flags 101 file \"snd_step.wav\" volume 0.5 group 0 audio 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  [1] (empty)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  [0] 6 bytes RIFF\n  [1] 4 bytes\n"), std::string::npos) << text;

    game.sounds[0].audioIndex = 2;
    EXPECT_THROW(vlpack::Pack(game), std::invalid_argument);
}

} // namespace
