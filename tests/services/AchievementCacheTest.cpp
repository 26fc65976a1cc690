// The achievement cache: its file in the save area read at start-up and
// written back, the queue's limit, the bounded reader, and the sender's states
// with the service switched on.
#include "support/BuiltinHarness.h"
#include "support/TestPaths.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "Files/Function/Ombra_Functions.h"
#include "Files/IO/LoadSave.h"

namespace fs = std::filesystem;

namespace {

// Builds one record in the layout the cache file uses: a four-byte kind, the name with its
// terminating zero, then a four-byte value, both numbers lowest byte first. The name "a" gives 4 +
// 1 + 1 + 4 = 10 bytes.
std::vector<uint8_t> Record(int32_t kind, const std::string& name, uint32_t value)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(uint32_t(kind) >> (8 * i)));
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
    return bytes;
}

// Copies the float's bit pattern instead of converting its number, so 2.5f becomes 0x40200000 and
// fits the record's integer value field.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

class AchievementCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trailing slash matters because Path() joins the file name straight onto this prefix.
        save = fs::weakly_canonical(TestPaths::MakeTempDir("achievementcache")).string() + "/";
        Platform_SetSavePrePend(save);
        // The queue is global and outlives each fixture object, so it is emptied both before and
        // after a test.
        AchievementCache_Clear();
    }
    void TearDown() override
    {
        AchievementCache_Clear();
        Achievements_SetAvailable(false);
        Platform_SetSavePrePend("");
    }
    std::string Path() const { return save + "playerachievementcache.dat"; }
    void WriteFile(const std::vector<uint8_t>& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the next call reads them. An existing file is replaced.
        std::ofstream(Path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::vector<uint8_t> ReadFile() const
    {
        // A missing file yields an empty vector, not an error.
        std::ifstream in(Path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The records take 20, 14 and 14 bytes, 48 in all; the truncation cases below depend on these
    // sizes.
    std::vector<uint8_t> ThreeKinds() const
    {
        std::vector<uint8_t> file;
        for (const auto& r : {Record(1, "first_blood", 0x12345678), Record(2, "score", Bits(2.5f)),
                              Record(7, "\xc3\xa9t\xc3\xa9", 99)})
            file.insert(file.end(), r.begin(), r.end());
        return file;
    }

    std::string save;
};

TEST_F(AchievementCacheTest, FileIsLoadedInOrderAndWrittenBackUnchangedAtShutdown)
{
    const std::vector<uint8_t> file = ThreeKinds();
    WriteFile(file);
    {
        // The file must exist before this line, as initialisation loads it; the test never calls
        // AchievementCache_Load itself.
        BuiltinHarness h({OmbraServices_Init});
        // This must be an ASSERT: the checks below follow two next pointers and would dereference
        // null on a shorter list.
        ASSERT_EQ(AchievementCache_Count(), 3);
        const AchievementCacheEntry* e = AchievementCache_Head();
        EXPECT_EQ(e->kind, 1);
        EXPECT_STREQ(e->name, "first_blood");
        EXPECT_EQ(e->value, 0x12345678u);
        EXPECT_EQ(e->next->kind, 2);
        EXPECT_EQ(e->next->next->kind, 7);
        // Switched off here: updates and posts change nothing.
        for (int i = 0; i < 700; ++i)
            OmbraServices_Update();
        h.Call("achievement_post", {harness::Str("x"), harness::Num(1)});
        EXPECT_EQ(AchievementCache_Count(), 3);
        // With the old file gone, the final comparison can only succeed if shutdown writes a new
        // one.
        fs::remove(Path());
        OmbraServices_Shutdown();
    }
    EXPECT_EQ(ReadFile(), file);
}

TEST_F(AchievementCacheTest, QueueHoldsAtMost2049Entries)
{
    for (int i = 0; i < 2048; ++i)
        AchievementCache_Add(1, "a", uint32_t(i));
    EXPECT_EQ(AchievementCache_Count(), 2048);
    AchievementCache_Add(1, "b", 0); // the 2049th is accepted
    EXPECT_EQ(AchievementCache_Count(), 2049);
    AchievementCache_Add(1, "c", 0); // the 2050th is refused
    EXPECT_EQ(AchievementCache_Count(), 2049);
    // No shutdown has run, so the additions themselves wrote the file. Its size also shows that
    // the refused entry was not stored.
    EXPECT_EQ(ReadFile().size(), 2049u * 10u);
}

TEST_F(AchievementCacheTest, DamagedFilesAreReadOnlyAsFarAsTheirRecordsAreWhole)
{
    std::vector<uint8_t> file = ThreeKinds();
    // Keeping 8 bytes cuts into the first name, 20 ends exactly after the first record, and 47
    // lacks only the last byte of the third value.
    const struct {
        size_t keep;
        size_t records;
    } cases[] = {{0, 0}, {8, 0}, {20, 1}, {file.size() - 1, 2}, {file.size(), 3}};
    for (const auto& c : cases)
        EXPECT_EQ(AchievementCache_Parse(file.data(), c.keep).size(), c.records) << c.keep;
    // A name without its terminating zero.
    const std::vector<uint8_t> open = {1, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_TRUE(AchievementCache_Parse(open.data(), open.size()).empty());
    // Many tiny records are bounded by the queue's limit.
    std::vector<uint8_t> many;
    for (int i = 0; i < 3000; ++i) {
        const auto r = Record(1, "", 0);
        many.insert(many.end(), r.begin(), r.end());
    }
    EXPECT_EQ(AchievementCache_Parse(many.data(), many.size()).size(), 2049u);
    // Repeats the 47-byte case through the real file, so loading keeps the two whole records.
    WriteFile(std::vector<uint8_t>(file.begin(), file.end() - 1));
    AchievementCache_Load();
    EXPECT_EQ(AchievementCache_Count(), 2);
}

TEST_F(AchievementCacheTest, SenderWaitsForReportsAndCountsDownAfterDropsAndFailures)
{
    WriteFile(ThreeKinds());
    AchievementCache_Load();
    Achievements_SetAvailable(true);
    AchievementCache_Update();
    EXPECT_EQ(AchievementCache_State(), ACH_IN_FLIGHT);
    AchievementCache_Update();
    EXPECT_EQ(AchievementCache_State(), ACH_IN_FLIGHT); // until a report arrives
    // A report takes effect through the update that follows it, so each one here is paired with an
    // update before the checks.
    AchievementCache_Report(true);
    AchievementCache_Update();
    EXPECT_EQ(AchievementCache_Count(), 2);
    EXPECT_EQ(AchievementCache_State(), ACH_IDLE);
    AchievementCache_Update(); // hands over the kind-2 entry
    AchievementCache_Report(false);
    AchievementCache_Update(); // the failed entry goes behind the others
    EXPECT_EQ(AchievementCache_State(), ACH_WAITING);
    EXPECT_EQ(AchievementCache_Head()->kind, 7);
    // The countdown ends in the idle state with nothing handed over yet; acting on the head takes
    // one more update.
    for (int i = 0; i < 601; ++i)
        AchievementCache_Update();
    EXPECT_EQ(AchievementCache_State(), ACH_IDLE);
    AchievementCache_Update(); // the kind-7 head is dropped
    EXPECT_EQ(AchievementCache_Count(), 1);
    EXPECT_EQ(AchievementCache_State(), ACH_WAITING);
    for (int i = 0; i < 601; ++i)
        AchievementCache_Update();
    // The entry handed over is the kind-2 one that failed earlier, so a failure postpones an entry
    // while a drop removes it.
    AchievementCache_Update(); // the 602nd after the drop hands over the next head
    EXPECT_EQ(AchievementCache_State(), ACH_IN_FLIGHT);
    EXPECT_EQ(AchievementCache_Head()->kind, 2);
    // Removing the last entry leaves the file as it was.
    const std::vector<uint8_t> before = ReadFile();
    AchievementCache_Report(true);
    AchievementCache_Update();
    EXPECT_EQ(AchievementCache_Count(), 0);
    EXPECT_EQ(ReadFile(), before);
}

} // namespace
