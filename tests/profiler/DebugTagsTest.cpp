// The debugger's per-frame tag list: its limit with the message printed once
// per frame update, the text length, growth and the update that empties it.
#include "Files/Base/Console.h"
#include "Files/Debug/Debug_Tags.h"
#include "Files/Run/GameData.h"
#include "support/RecordingConsole.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const char* const kLimitLine = "Tag name array exceeds max length of 4096 per frame (reduce calls to debug_event)\n";

class DebugTagsTest : public ::testing::Test {
protected:
    // The console is swapped first and the update comes after it, which empties the tag list and
    // re-arms the limit message whatever an earlier test left behind.
    void SetUp() override
    {
        m_debug = dbg_csol;
        dbg_csol = &console;
        Debug_FrameUpdateTags();
    }
    // The console dies with the fixture, so the saved pointer has to be restored. The game header
    // is reset because one test changes its flags.
    void TearDown() override
    {
        Debug_FrameUpdateTags();
        dbg_csol = m_debug;
        g_GameHeader = GameHeader();
    }
    // Numbers the texts from 0, so in a list that was empty before, each tag's text names its own
    // index.
    void Fill(int count)
    {
        for (int i = 0; i < count; ++i)
            Debug_AddTag(DEBUG_TAG_SCRIPT, "tag %d", i);
    }
    RecordingConsole console;
    tagIConsole* m_debug = nullptr;
};

TEST_F(DebugTagsTest, TheTagPastTheLimitIsDroppedWithOneMessageUntilTheNextUpdate)
{
    Fill(4096);
    ASSERT_EQ(Debug_TagCount(), 4096);
    // Exactly 4096 tags fit without a message; only the next one triggers it.
    EXPECT_EQ(console.text, "");
    Debug_AddTag(DEBUG_TAG_GRAPHICS, "the 4097th");
    EXPECT_EQ(Debug_TagCount(), 4096);
    EXPECT_EQ(console.text, kLimitLine);
    Debug_AddTag(DEBUG_TAG_GRAPHICS, "the 4098th");
    EXPECT_EQ(console.text, kLimitLine);
    // The last place still holds its own tag, so the extra ones were dropped and did not overwrite
    // it.
    EXPECT_EQ(Debug_GetTag(4095).text, "tag 4095");

    Debug_FrameUpdateTags();
    EXPECT_EQ(Debug_TagCount(), 0);
    Debug_AddTag(DEBUG_TAG_GAME, "next frame");
    ASSERT_EQ(Debug_TagCount(), 1);
    EXPECT_EQ(Debug_GetTag(0).kind, uint32_t(DEBUG_TAG_GAME));
    EXPECT_EQ(Debug_GetTag(0).text, "next frame");
    // The update re-armed the message.
    Fill(4095);
    // The "next frame" tag and the 4095 after it make 4096, so this is the first one over the
    // limit again.
    Debug_AddTag(DEBUG_TAG_SCRIPT, "over");
    EXPECT_EQ(console.text, std::string(kLimitLine) + kLimitLine);
}

TEST_F(DebugTagsTest, TagsKeepTheirKindsInOrderAndAtMost511Characters)
{
    // The lengths sit on both sides of the limit: 511 is kept whole, 512 loses one character and
    // 5000 is cut to 511. An empty text still makes a tag.
    const struct {
        uint32_t kind;
        std::string text, kept;
    } cases[] = {
        {DEBUG_TAG_SCRIPT, "hello", "hello"},
        {DEBUG_TAG_GAME, "", ""},
        {DEBUG_TAG_GRAPHICS, std::string(511, 'a'), std::string(511, 'a')},
        {DEBUG_TAG_GRAPHICS, std::string(512, 'b'), std::string(511, 'b')},
        {DEBUG_TAG_SCRIPT, std::string(5000, 'c'), std::string(511, 'c')},
    };
    for (const auto& c : cases)
        Debug_AddTag(c.kind, "%s", c.text.c_str());
    ASSERT_EQ(Debug_TagCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Debug_GetTag(i).kind, cases[i].kind) << i;
        EXPECT_EQ(Debug_GetTag(i).text, cases[i].kept) << i;
    }
    Debug_AddTag(DEBUG_TAG_GRAPHICS, "Create %ix%i surface (id %i)", 24, 12, 3);
    EXPECT_EQ(Debug_GetTag(5).text, "Create 24x12 surface (id 3)");
}

TEST_F(DebugTagsTest, TheListGrowsPastItsFirstCapacityKeepingEveryTag)
{
    Fill(1000);
    ASSERT_EQ(Debug_TagCount(), 1000);
    // The indexes around 64 and 128 would show a tag lost or moved if the list grew at those
    // sizes.
    for (int i : {0, 62, 63, 64, 127, 128, 999})
        EXPECT_EQ(Debug_GetTag(i).text, "tag " + std::to_string(i));
}

TEST_F(DebugTagsTest, OnlyNewFormatGamesWithTheDebuggerOnCollectTags)
{
    // All four combinations of the two flags; only a new format with the debugger not disabled
    // collects.
    const struct {
        bool newFormat, debuggerDisabled, collected;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        g_GameHeader.newFormat = c.newFormat;
        g_GameHeader.debuggerDisabled = c.debuggerDisabled;
        EXPECT_EQ(Debug_TagsEnabled(), c.collected) << c.newFormat << c.debuggerDisabled;
    }
}

} // namespace
