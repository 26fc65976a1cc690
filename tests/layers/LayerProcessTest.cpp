// Hostile room layer records given to the real runner: counts and sizes that
// claim more than the container holds are refused with the reader's message
// and exit code 1, and a small container whose layer list entries all name one
// record cannot make the runner take much memory.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GameDescription.h"
#include "support/GameBuilders.h"
#include "support/Process.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

using Image = std::vector<uint8_t>;

// memcpy because a word may lie at an unaligned offset. The caller must keep at + 4 within the
// image.
uint32_t Word(const Image& image, uint32_t at)
{
    uint32_t v;
    std::memcpy(&v, &image[at], 4);
    return v;
}
void PutWord(Image& image, uint32_t at, uint32_t v) { std::memcpy(&image[at], &v, 4); }

// Walks the chunks by their sizes and returns the offset just past the tag and size words, or 0
// when no chunk has the tag.
uint32_t ChunkData(const Image& image, const char* tag)
{
    // The first 8 bytes are the container's own header, so the chunks start after them.
    for (size_t pos = 8; pos + 8 <= image.size();) {
        if (std::memcmp(&image[pos], tag, 4) == 0) return uint32_t(pos + 8);
        pos += 8 + Word(image, uint32_t(pos + 4));
    }
    return 0;
}

// The first room's layer list.
uint32_t LayerList(const Image& image) { return Word(image, Word(image, ChunkData(image, "ROOM") + 4) + 88); }
// The list is a count word followed by one offset per layer, counted from the start of the
// container; entry 1 therefore lies 8 bytes into the list.
uint32_t LayerRecord(const Image& image, uint32_t i) { return Word(image, LayerList(image) + 4 + 4 * i); }

// The tests rely on the order: record 0 is the tile layer of 4 by 1 cells, record 1 the instance
// layer. Extra layers follow with ids from 3.
vlpack::GameDescription Game(int extraLayers = 0, int ids = 2)
{
    vlpack::GameDescription game;
    game.header.majorVersion = 2;
    game.objects = {MakeObject("a", {})};
    vlpack::Room room = MakeRoom("r", {});
    room.views.clear();
    room.backgrounds.clear();
    vlpack::RoomLayer tiles, instances;
    tiles.id = 1, tiles.type = 4, tiles.width = 4, tiles.height = 1, tiles.cells = {1, 2, 3, 4};
    instances.id = 2, instances.type = 2;
    for (int i = 0; i < ids; ++i)
        instances.instances.push_back(100001 + i);
    room.layers = {tiles, instances};
    for (int i = 0; i < extraLayers; ++i) {
        vlpack::RoomLayer empty;
        empty.id = 3 + i;
        room.layers.push_back(empty);
    }
    game.rooms = {room};
    return game;
}

ProcessResult RunRunner(const Image& container, const char* name)
{
    fs::path dir = TestPaths::MakeTempDir("layers");
    WriteBinaryFile((dir / name).string(), std::vector<unsigned char>(container.begin(), container.end()));
    return RunProcess(TestPaths::RunnerExecutable(),
                      {TestPaths::RunnerExecutable(), "-headless", "-game", (dir / name).string()}, 60);
}

TEST(LayerProcess, LayerRecordsThatClaimMoreThanTheContainerHoldsAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(Image&)> damage;
        const char* message;
    };
    // Each count or size passes what the file can hold. 0x7FFF by 0x7FFF cells of 4 bytes need
    // about 4.29 thousand million bytes, and 0x7FFFFFFF ids of 4 bytes no longer fit a 32-bit byte
    // count. The last case starts a record inside the file, but only 8 bytes before its end.
    const Case cases[] = {
        {"layer-count", [](Image& c) { PutWord(c, LayerList(c), 0x10000000); }, "room layer list at offset"},
        {"tile-size",
         [](Image& c) {
             PutWord(c, LayerRecord(c, 0) + 40, 0x7FFF);
             PutWord(c, LayerRecord(c, 0) + 44, 0x7FFF);
         },
         "room tile layer cells at offset"},
        {"tile-negative", [](Image& c) { PutWord(c, LayerRecord(c, 0) + 40, uint32_t(-4)); }, "has a size of -4 by 1 cells"},
        {"instance-count", [](Image& c) { PutWord(c, LayerRecord(c, 1) + 36, 0x7FFFFFFF); }, "room instance layer ids at offset"},
        {"layer-offset", [](Image& c) { PutWord(c, LayerList(c) + 4, uint32_t(c.size() - 8)); }, "room layer at offset"},
    };
    for (const Case& c : cases) {
        // Packed anew for each case, so one damage never hides another.
        Image container = vlpack::Pack(Game()).container;
        c.damage(container);
        ProcessResult result = RunRunner(container, "game.win");
        EXPECT_TRUE(result.exited) << c.name << ": " << result.output;
        EXPECT_EQ(result.exitCode, 1) << c.name << ": " << result.output;
        EXPECT_NE(result.output.find("Unable to load the game: bad game file: ROOM chunk: "), std::string::npos)
            << c.name << ": " << result.output;
        // The case's own message proves that the intended check refused the file, not another one
        // in the same chunk.
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.name << ": " << result.output;
    }
}

// Every entry of the layer list names the instance layer of 30 ids: the
// elements it would make are charged to the load budget and refused.
TEST(LayerProcess, ASmallContainerOfSharedLayerRecordsIsRefusedWithinLittleMemory)
{
    // Two layers plus ten extra make 12 entries; once all name the 30-id record, they ask for 360
    // elements.
    Image container = vlpack::Pack(Game(10, 30)).container;
    ASSERT_LE(container.size(), 1536u);
    const uint32_t list = LayerList(container), shared = LayerRecord(container, 1);
    for (uint32_t i = 0; i < Word(container, list); ++i)
        PutWord(container, list + 4 + 4 * i, shared);
    ProcessResult result = RunRunner(container, "shared.win");
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("bad game file: ROOM chunk: "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("take more memory than a file of"), std::string::npos) << result.output;
    // RUSAGE_CHILDREN gives the peak of the largest child waited for so far, not a sum, so runners
    // started by earlier tests in this process count too. The limit is 300 MiB.
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 300 * 1024) << "kilobytes at the peak of the largest child";
}

} // namespace
