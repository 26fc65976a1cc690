// The audio engine's reading of SOND and AUDO from damaged containers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Run/GameData.h"
#include "Files/Run/Run_Passes.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sound/Audio_Main.h"
#include "GameDescription.h"
#include "support/GameBuilders.h"
#include "support/RecordingConsole.h"
#include "support/WavImage.h"

namespace {

// Two sounds with an audio entry each, so that a test can damage one and still see the other read:
// snd_a uses entry 0 and snd_b entry 1.
std::vector<uint8_t> Container()
{
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_a", {})};
    game.rooms = {MakeRoom("room0", {})};
    game.audioFiles = {SquareWav(8000, 0.1, 440, 8000), SquareWav(8000, 0.1, 220, 8000)};
    vlpack::Sound a;
    a.name = "snd_a", a.fileName = "a.wav", a.audioIndex = 0, a.flags = 101;
    vlpack::Sound b = a;
    b.name = "snd_b", b.audioIndex = 1;
    game.sounds = {a, b};
    return vlpack::Pack(game).container;
}

// The container offset of the chunk's data.
uint32_t ChunkData(const std::vector<uint8_t>& file, const char* tag)
{
    // The walk starts behind the container's own 8 byte header. Each chunk is a 4 byte tag, a 4
    // byte length and the data, so the next one lies 8 + length further on. A tag that is not
    // found gives 0, which no chunk's data can have as its offset.
    for (size_t pos = 8; pos + 8 <= file.size();) {
        uint32_t length;
        std::memcpy(&length, &file[pos + 4], 4);
        if (std::memcmp(&file[pos], tag, 4) == 0) return uint32_t(pos + 8);
        pos += 8 + size_t(length);
    }
    return 0;
}

void Put(std::vector<uint8_t>& file, uint32_t at, uint32_t value) { std::memcpy(&file[at], &value, 4); }

class SoundChunks : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = dbg_csol;
        dbg_csol = &console;
    }
    void TearDown() override
    {
        Game_FreeTables();
        GameData_Forget();
        dbg_csol = saved;
    }
    bool Read(std::vector<uint8_t>& file)
    {
        // A fresh header for each read, so that one container's values do not carry over to the
        // next in the tests that read several.
        g_GameHeader = GameHeader();
        return GameData_ReadHeader(file.data(), uint32_t(file.size())) &&
               GameData_ProcessChunks(file.data(), uint32_t(file.size()));
    }
    RecordingConsole console;
    tagIConsole* saved = nullptr;
};

TEST_F(SoundChunks, AnAudioIndexPastTheEntriesLeavesTheSoundWithoutData)
{
    std::vector<uint8_t> file = Container();
    uint32_t sond = ChunkData(file, "SOND");
    uint32_t record;
    // The chunk's data is a count followed by one offset per sound, so sound 1's stands at 4 + 4.
    // The offsets count from the start of the container.
    std::memcpy(&record, &file[sond + 8], 4); // the record of sound 1
    // The audio index is at byte 32 of the record. With two entries 0 and 1 are valid, and 2 is
    // the first value past them.
    Put(file, record + 32, 2);
    ASSERT_TRUE(Read(file)) << GameData_GetError();
    EXPECT_NE(Audio_GetSound(0)->data, nullptr);
    EXPECT_EQ(Audio_GetSound(1)->data, nullptr);
    EXPECT_NE(console.text.find("Audio: sound snd_b has audio index 2, outside the 2 audio entries\n"), std::string::npos);
}

TEST_F(SoundChunks, AnEntryOutsideItsChunkLeavesTheSoundWithoutData)
{
    std::vector<uint8_t> file = Container();
    uint32_t audo = ChunkData(file, "AUDO");
    ASSERT_NE(audo, 0u);
    Put(file, audo + 8, 8); // entry 1 points at the first chunk, inside the file
    ASSERT_TRUE(Read(file)) << GameData_GetError();
    ASSERT_NE(Audio_GetSound(0), nullptr);
    EXPECT_NE(Audio_GetSound(0)->data, nullptr);
    EXPECT_EQ(Audio_GetSound(1)->data, nullptr);
    EXPECT_NE(console.text.find("Audio: the audio entry 1 of sound snd_b lies outside its chunk\n"), std::string::npos);
}

TEST_F(SoundChunks, AnEntryLongerThanItsChunkLeavesTheSoundWithoutData)
{
    std::vector<uint8_t> file = Container();
    uint32_t audo = ChunkData(file, "AUDO");
    uint32_t entry;
    std::memcpy(&entry, &file[audo + 4], 4);
    // An entry begins with its length. This one runs past the chunk, and only the sound of entry 0
    // may lose its data.
    Put(file, entry, 0x7fffffff);
    ASSERT_TRUE(Read(file)) << GameData_GetError();
    EXPECT_EQ(Audio_GetSound(0)->data, nullptr);
    EXPECT_NE(Audio_GetSound(1)->data, nullptr);
}

TEST_F(SoundChunks, ADamagedChunkRefusesTheContainer)
{
    // Unlike a bad entry, which costs one sound its data, a broken count or record offset fails
    // the whole read.
    struct Case {
        const char* tag;
        uint32_t at; // from the chunk's data
        uint32_t value;
    } cases[] = {{"AUDO", 0, 0x40000000}, // more entries than the chunk holds
                 {"SOND", 0, 0x40000000}, // more records than the chunk holds
                 {"SOND", 4, 0xfffffff0}}; // a record outside the file
    for (const Case& c : cases) {
        std::vector<uint8_t> file = Container();
        Put(file, ChunkData(file, c.tag) + c.at, c.value);
        EXPECT_FALSE(Read(file)) << c.tag << " " << c.at;
        EXPECT_NE(GameData_GetError().find(c.tag), std::string::npos) << GameData_GetError();
        // TearDown runs once, after the loop, so each round has to free what its own read left
        // behind.
        Game_FreeTables();
        GameData_Forget();
    }
}

} // namespace
