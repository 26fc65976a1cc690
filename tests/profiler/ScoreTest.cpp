// The high-score table: ranking, the exact "hiscore.dat" bytes, and files that
// lie about their lengths.
#include "Files/Run/Run_Score.h"
#include "Files/Runner/CommandLine.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "support/Process.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the value low byte first: 152 becomes 0x98, 0, 0, 0.
void U32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Text(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// Converts to unsigned char so that padding bytes such as 0xF0 compare equal to the expected ones.
Bytes ReadBytes(const std::string& path)
{
    std::string text = ReadTextFile(path);
    return Bytes(text.begin(), text.end());
}

struct Entry {
    std::string name; // "(null)" for a null name
    int32_t score;
    bool operator==(const Entry&) const = default;
};

// Ranks run from 1 to 10 while the vector starts at 0, so Table()[3] is rank 4.
std::vector<Entry> Table()
{
    std::vector<Entry> out;
    for (int i = 1; i <= kScoreEntries; ++i) {
        const char* name = Score_GetName(i);
        out.push_back({name ? name : "(null)", Score_GetValue(i)});
    }
    return out;
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it has to
// stay in the namespace of Entry.
void PrintTo(const Entry& e, std::ostream* os) { *os << "(" << e.name << ", " << e.score << ")"; }

class ScoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One test changes the default name; resetting the texts before Score_Init keeps that out
        // of the next test.
        g_ScoreTexts = ScoreTexts{};
        Score_Init();
        dir = TestPaths::MakeTempDir("score");
        path = dir + "/hiscore.dat";
        // Clears the changed flag left by an earlier test.
        Score_LoadFromFile(dir + "/none");
    }
    void TearDown() override { Score_Free(); }

    // The table of the byte test: short, padded, aligned and missing names.
    void FillKnownTable()
    {
        // Name lengths 3, 5, 4 and 0 need 1, 3, 0 and 0 bytes of padding, and the last entry adds
        // a negative score.
        Score_Set(1, "Ann", 500);
        Score_Set(2, "Bobby", 400);
        Score_Set(3, "Dave", 300);
        Score_Set(4, nullptr, -7);
    }
    std::string dir, path;
};

TEST_F(ScoreTest, InitFillsTheTableWithNobody)
{
    for (const Entry& e : Table())
        EXPECT_EQ(e, (Entry{"<nobody>", 0}));
    // Ranks just outside 1 to 10 give a null name and a score of 0.
    EXPECT_EQ(Score_GetName(0), nullptr);
    EXPECT_EQ(Score_GetValue(11), 0);
    g_ScoreTexts.nobody = "empty";
    // The replacement text is taken up when the table is cleared, not when it is assigned.
    Score_Clear();
    EXPECT_EQ(Table()[9], (Entry{"empty", 0}));
}

TEST_F(ScoreTest, AddRanksBelowEqualScoresAndDropsTheTenth)
{
    for (int i = 1; i <= kScoreEntries; ++i)
        Score_Set(i, ("p" + std::to_string(i)).c_str(), 1000 - 100 * i); // 900 .. 0
    // Score_Set leaves the changed flag alone; Score_Add raises it when the new score enters the
    // table.
    EXPECT_FALSE(Score_Changed());
    Score_Add("new", 700); // equal to the third entry: placed fourth
    EXPECT_TRUE(Score_Changed());
    std::vector<Entry> t = Table();
    EXPECT_EQ(t[2], (Entry{"p3", 700}));
    EXPECT_EQ(t[3], (Entry{"new", 700}));
    EXPECT_EQ(t[4], (Entry{"p4", 600}));
    EXPECT_EQ(t[9], (Entry{"p9", 100})); // p10 dropped out

    // Saving lowers the flag, so the next check sees the effect of adding "low" alone.
    Score_SaveToFile(path);
    EXPECT_FALSE(Score_Changed());
    // It equals the tenth score, and equal scores rank below existing ones, so it would be
    // eleventh.
    Score_Add("low", 100); // not above any of the ten
    EXPECT_FALSE(Score_Changed());
    EXPECT_EQ(Table(), t);
    Score_Add("top", 5000);
    EXPECT_EQ(Table()[0], (Entry{"top", 5000}));
}

TEST_F(ScoreTest, TheFileBytesAreExactlyTheFormat)
{
    FillKnownTable();
    ASSERT_TRUE(Score_SaveToFile(path));
    Bytes expected;
    Text(expected, "HISC");
    // 8 bytes of header, then entries of 12, 16, 12 and 8 bytes, then six of 16: 8 + 48 + 96 =
    // 152. An entry is a length, the name padded to a multiple of 4, and a score.
    U32(expected, 152); // total length
    U32(expected, 3);
    Text(expected, "Ann");
    expected.push_back(0xF0);
    U32(expected, 500);
    U32(expected, 5); // a 5-byte name takes 3 bytes of 0xF0
    Text(expected, "Bobby");
    expected.insert(expected.end(), {0xF0, 0xF0, 0xF0});
    U32(expected, 400);
    U32(expected, 4);
    Text(expected, "Dave");
    U32(expected, 300);
    U32(expected, 0); // no name
    // Stored in two's complement, so -7 is written as 0xFFFFFFF9.
    U32(expected, static_cast<uint32_t>(-7));
    for (int i = 5; i <= 10; ++i) {
        U32(expected, 8);
        Text(expected, "<nobody>");
        U32(expected, 0);
    }
    ASSERT_EQ(expected.size(), 152u);
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(ScoreTest, AWrittenTableReadsBackTheSame)
{
    FillKnownTable();
    // Combines the longest name the reader accepts, 256 bytes, with the largest 32-bit score.
    Score_Set(10, std::string(256, 'x').c_str(), 2147483647);
    std::vector<Entry> written = Table();
    written[3].name = "(null)"; // an empty name comes back as no name
    ASSERT_TRUE(Score_SaveToFile(dir + "/sub/folder/hiscore.dat")); // folders are created
    // Resets the table so that the comparison can succeed only with data read from the file.
    Score_Init();
    Score_LoadFromFile(dir + "/sub/folder/hiscore.dat");
    EXPECT_EQ(Table(), written);
}

TEST_F(ScoreTest, MissingShortAndForeignFilesLeaveTheTable)
{
    FillKnownTable();
    std::vector<Entry> before = Table();
    // Raises the changed flag, so the loop below also shows that a load which rejects its file
    // still lowers it.
    Score_Add("x", 1000);
    before = Table();
    Bytes good;
    Text(good, "HISC");
    // A bare header whose length, 8, matches its own size; the two damaged files are made from it
    // by changing one byte each.
    U32(good, 8);
    Bytes foreign = good;
    foreign[0] = 'h';
    Bytes longer = good; // claims more bytes than it has
    longer[4] = 9;
    for (const Bytes& file : {Bytes{}, Bytes{'H', 'I', 'S'}, foreign, longer}) {
        WriteBinaryFile(path, file);
        Score_LoadFromFile(path);
        EXPECT_EQ(Table(), before) << file.size();
        EXPECT_FALSE(Score_Changed());
    }
    Score_LoadFromFile(dir + "/does-not-exist");
    EXPECT_EQ(Table(), before);
}

TEST_F(ScoreTest, ACutFileKeepsTheWholeEntriesAndEmptiesTheRest)
{
    FillKnownTable();
    ASSERT_TRUE(Score_SaveToFile(path));
    const Bytes full = ReadBytes(path);
    const std::vector<Entry> table = Table();
    // End offset of each entry in the file.
    const size_t ends[kScoreEntries] = {20, 36, 48, 56, 72, 88, 104, 120, 136, 152};
    // Starts at 8, a header with no entries, and tries every length up to the complete file, so
    // cuts fall inside lengths, names, padding and scores.
    for (size_t cut = 8; cut <= full.size(); ++cut) {
        Bytes file(full.begin(), full.begin() + static_cast<long>(cut));
        for (int i = 0; i < 4; ++i) // the stored length says the file ends at the cut
            file[4 + i] = static_cast<unsigned char>(cut >> (8 * i));
        WriteBinaryFile(path, file);
        Score_Init();
        Score_Add("stale", 1); // a name that the read must release, not keep
        Score_LoadFromFile(path);
        std::vector<Entry> got = Table();
        for (int i = 0; i < kScoreEntries; ++i) {
            // An entry survives only if its last byte lies before the cut. At cut 47 the entries
            // ending at 20 and 36 are kept, while the third, ending at 48, becomes "<nobody>" with
            // 0.
            Entry want = ends[i] <= cut ? table[i] : Entry{"<nobody>", 0};
            // The fourth name was stored with length 0, which reads back as a null name.
            if (i == 3 && ends[i] <= cut)
                want.name = "(null)";
            EXPECT_EQ(got[i], want) << "cut " << cut << " entry " << i;
        }
        EXPECT_FALSE(Score_Changed());
    }
}

// Each file has one good entry followed by an entry with the length under test. A rejected length
// must keep the first entry and reset the other nine; 256 is the largest accepted length and must
// yield all ten.
TEST_F(ScoreTest, HostileNameLengthsEndTheReading)
{
    struct Case {
        const char* what;
        uint32_t length;
        // Number of leading entries expected to survive; those after it must hold the default.
        int keptEntries;
    } cases[] = {
        {"257 bytes", 257, 1},
        {"beyond the file", 200, 1},
        {"all bits set", 0xFFFFFFFFu, 1},
        {"256 bytes", 256, 10},
    };
    for (const Case& c : cases) {
        Bytes file;
        Text(file, "HISC");
        U32(file, 0); // patched below
        U32(file, 2);
        Text(file, "Al");
        file.insert(file.end(), {0xF0, 0xF0});
        U32(file, 99);
        U32(file, c.length);
        // The name bytes are present just for the accepted length; 256 is already a multiple of 4
        // and needs no padding.
        if (c.length == 256)
            Text(file, std::string(256, 'n'));
        U32(file, 42);
        // Entries 3 to 10 have no name and use their rank as score, hence the null name and 10
        // expected in the last place.
        for (int i = 3; i <= 10 && c.length == 256; ++i) {
            U32(file, 0);
            U32(file, static_cast<uint32_t>(i));
        }
        // Writes the finished size over the placeholder at offset 4; a wrong total would have the
        // file rejected before any name length is read.
        for (int i = 0; i < 4; ++i)
            file[4 + i] = static_cast<unsigned char>(file.size() >> (8 * i));
        WriteBinaryFile(path, file);
        Score_Init();
        Score_LoadFromFile(path);
        std::vector<Entry> got = Table();
        EXPECT_EQ(got[0], (Entry{"Al", 99})) << c.what;
        for (int i = c.keptEntries; i < kScoreEntries; ++i)
            EXPECT_EQ(got[i], (Entry{"<nobody>", 0})) << c.what << " entry " << i;
        if (c.keptEntries == 10) {
            EXPECT_EQ(got[1], (Entry{std::string(256, 'n'), 42}));
            EXPECT_EQ(got[9], (Entry{"(null)", 10}));
        }
    }
}

TEST_F(ScoreTest, LoadAndSaveUseTheSaveAreaThenTheGameFolder)
{
    std::string saveArea = dir + "/save/";
    std::string gameFolder = TestPaths::MakeTempDir("score-game");
    Platform_SetSavePrePend(saveArea);
    g_GameFile = gameFolder + "/game.win";

    // Only beside the game.
    Score_Set(1, "beside", 10);
    // The game folder is derived from g_GameFile, and the fallback load below depends on it.
    ASSERT_EQ(Platform_GetProgramDirectory(), gameFolder + "/");
    ASSERT_TRUE(Score_SaveToFile(gameFolder + "/hiscore.dat"));
    Score_Init();
    // The save area holds no file yet, so this load falls back to the one beside the game.
    Score_Load();
    EXPECT_EQ(Table()[0], (Entry{"beside", 10}));

    // An unchanged table is not written; a changed one goes to the save area,
    // which is then read first.
    Score_Save();
    EXPECT_FALSE(std::filesystem::exists(saveArea + "hiscore.dat"));
    Score_Add("saved", 20);
    Score_Save();
    EXPECT_FALSE(Score_Changed());
    Score_Init();
    Score_Load();
    // The file beside the game still has "beside" first, so "saved" on top proves that the save
    // area was read.
    EXPECT_EQ(Table()[0], (Entry{"saved", 20}));
    EXPECT_EQ(Table()[1], (Entry{"beside", 10}));

    // Both settings are global and would otherwise redirect files in later tests.
    Platform_SetSavePrePend("");
    g_GameFile.clear();
}

} // namespace
