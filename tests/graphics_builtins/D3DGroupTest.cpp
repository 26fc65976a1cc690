// The 3D built-in group: its three blocks by game format, in their fixed
// order between the interaction and particle groups, and the two flushes
// with draw_texture_flush's debugger tag in new-format games only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Debug/Debug_Tags.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/Runner.h"
#include "support/BuiltinHarness.h"

namespace {

// Builds the table of built-ins under either game format and checks which 3D names it holds, where
// they stand and what a few of them do. The format flag in the global header must be set before a
// table is built, because registration reads it. Building the full table for a new-format game
// also changes the draw colour, so TearDown puts back the header, the debug tags and the colour.
class D3DGroupTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        g_GameHeader = GameHeader();
        Debug_FrameUpdateTags();
        Draw_SetColour(0);
    }
    static std::vector<std::string> Group(bool newFormat)
    {
        g_GameHeader.newFormat = newFormat;
        BuiltinHarness h{D3D_RegisterFunctions};
        return h.Names();
    }
};

TEST_F(D3DGroupTest, OldFormatGamesGetTheLegacyBlockAndNewFormatGamesTheStateBlock)
{
    const std::vector<std::string> old = Group(false), fresh = Group(true);
    // The 14 shared names come last in old-format games, after 89 legacy ones, and first in
    // new-format games, before 90 others. Index 89 in one list and index 0 in the other are
    // therefore both matrix_get.
    ASSERT_EQ(old.size(), 89u + 14u);
    ASSERT_EQ(fresh.size(), 14u + 90u);
    EXPECT_EQ(old.front(), "d3d_start");
    EXPECT_EQ(old[87], "Ombra_EnableAlphaBlend");
    EXPECT_EQ(old[88], "draw_enable_alphablend");
    EXPECT_EQ(old[89], "matrix_get");
    EXPECT_EQ(old.back(), "draw_flush");
    EXPECT_EQ(fresh.front(), "matrix_get");
    EXPECT_EQ(fresh[12], "draw_texture_flush");
    EXPECT_EQ(fresh[14], "matrix_stack_push");
    EXPECT_EQ(fresh.back(), "draw_get_lighting");
    // Counts and flags of the shared block's flushes.
    BuiltinHarness h{D3D_RegisterFunctions};
    for (const char* name : {"draw_texture_flush", "draw_flush"}) {
        const char* found = nullptr;
        BuiltinHandler handler = nullptr;
        // The starting values differ from the expected ones, so an output that was never filled in
        // would fail.
        int count = -2;
        uint8_t flag = 0xFF;
        Function_GetEntry(h.IndexOf(name), &found, &handler, &count, &flag);
        EXPECT_STREQ(found, name);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(flag, 0);
    }
}

TEST_F(D3DGroupTest, TheGroupSitsBetweenTheInteractionAndParticleGroups)
{
    g_GameHeader.newFormat = false;
    BuiltinHarness whole{InitVLSFunctions};
    const int first = whole.IndexOf("d3d_start");
    ASSERT_GT(first, 0);
    // draw_flush is the last of the 14 shared names, hence 13 places after the 89 legacy ones.
    EXPECT_EQ(whole.IndexOf("draw_flush"), first + 89 + 13);
    // New-format games start drawing in opaque white.
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFFu, 0u);
    g_GameHeader.newFormat = true;
    BuiltinHarness fresh{InitVLSFunctions};
    EXPECT_EQ(Draw_GetColour(), 0xFFFFFFFFu);
}

TEST_F(D3DGroupTest, FlushesAnswerZeroAndTheTextureFlushIsTaggedInNewFormatGames)
{
    // A tag needs both a new-format game and an enabled debugger; the other two rows each lack one
    // of these.
    const struct {
        bool newFormat, debuggerDisabled;
        int tags;
    } cases[] = {{true, false, 1}, {true, true, 0}, {false, false, 0}};
    for (const auto& c : cases) {
        g_GameHeader.newFormat = c.newFormat;
        g_GameHeader.debuggerDisabled = c.debuggerDisabled;
        BuiltinHarness h{D3D_RegisterFunctions};
        // Clears the tags of the previous case, so the count belongs to this one alone.
        Debug_FrameUpdateTags();
        EXPECT_EQ(h.Call("draw_flush", {}).Real(), 0);
        EXPECT_EQ(h.Call("draw_texture_flush", {}).Real(), 0);
        // Both flushes have run, yet one tag at most is expected: draw_flush adds none.
        ASSERT_EQ(Debug_TagCount(), c.tags) << c.newFormat << c.debuggerDisabled;
        if (c.tags) {
            EXPECT_EQ(Debug_GetTag(0).kind, uint32_t(DEBUG_TAG_GRAPHICS));
            EXPECT_EQ(Debug_GetTag(0).text, "Flushed all textures");
        }
    }
}

TEST_F(D3DGroupTest, LegacyNamesDoTheirWorkWithoutAConsoleLine)
{
    g_GameHeader.newFormat = false;
    BuiltinHarness h{D3D_RegisterFunctions};
    BuiltinCall start = h.Call("d3d_start", {});
    EXPECT_EQ(start.Real(), 1);
    EXPECT_EQ(start.console, "");
    EXPECT_EQ(h.Call("d3d_end", {}).Real(), 1);
}

} // namespace
