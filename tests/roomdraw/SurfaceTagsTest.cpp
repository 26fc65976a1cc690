// The debugger's graphics tags of the surface built-ins in a running game:
// collected during the frame in new-format games whose header leaves the
// debugger on, never in old-format games, and dropped at the frame's end.
#include "Files/Debug/Debug_Tags.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "support/BuiltinCall.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "../graphics_layer/GraphicsLayerFixture.h"

#include <string>
#include <vector>

namespace {

constexpr int kStep = 3;

class SurfaceTagsTest : public GraphicsLayerTest {
protected:
    void SetUp() override
    {
        GraphicsLayerTest::SetUp();
        ASSERT_TRUE(Start(640, 480));
    }
    void TearDown() override
    {
        harness.End();
        Surface_FreeAll();
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
        Debug_FrameUpdateTags();
        GraphicsLayerTest::TearDown();
    }
    // Runs one frame of a game whose Step event creates, resizes and frees a
    // surface; the tags held at the end of the Step event.
    std::vector<std::string> TagsOfOneStep(uint32_t majorVersion, bool debuggerDisabled)
    {
        vlpack::GameDescription game;
        game.header.majorVersion = majorVersion;
        game.header.debuggerDisabled = debuggerDisabled;
        game.objects = {MakeObject("obj", {{kStep, 0}})};
        game.rooms = {MakeRoom("room", {Placed(0, 100001)})};
        std::vector<std::string> tags;
        harness.On(vlpack::EventFunctionName("obj", kStep, 0), [&tags](CInstance*, CInstance*, RValue*, int, RValue**) {
            RValue id = Builtin_CallNumbers("surface_create", {32, 16});
            Builtin_CallNumbers("surface_resize", {id.val, 64, 8});
            Builtin_CallNumbers("surface_free", {id.val});
            Builtin_CallNumbers("surface_free", {999}); // tagged whether or not it existed
            for (int i = 0; i < Debug_TagCount(); ++i)
                tags.push_back(std::to_string(Debug_GetTag(i).kind) + " " + Debug_GetTag(i).text);
        });
        EXPECT_TRUE(harness.Load(game)) << harness.Error();
        AppSurface_Init(640, 480);
        harness.Start();
        harness.RunFrames(1);
        return tags;
    }
    GameHarness harness;
};

TEST_F(SurfaceTagsTest, NewFormatGamesTagSurfaceCreationResizeAndFree)
{
    const std::vector<std::string> tags = TagsOfOneStep(2, false);
    ASSERT_EQ(tags.size(), 4u);
    const int id = std::stoi(tags[0].substr(tags[0].rfind(' ') + 1));
    EXPECT_GE(id, 0);
    const std::string n = std::to_string(id);
    EXPECT_EQ(tags[0], "4 Create 32x16 surface (id " + n + ")");
    EXPECT_EQ(tags[1], "4 Resize surface to 64x8 (id " + n + ")");
    EXPECT_EQ(tags[2], "4 Free surface (id " + n + ")");
    EXPECT_EQ(tags[3], "4 Free surface (id 999)");
    // The frame's end stands in for the debugger's frame update.
    EXPECT_EQ(Debug_TagCount(), 0);
}

TEST_F(SurfaceTagsTest, OldFormatGamesAddNoTags)
{
    EXPECT_TRUE(TagsOfOneStep(1, false).empty());
}

TEST_F(SurfaceTagsTest, AHeaderThatSwitchesTheDebuggerOffAddsNoTags)
{
    EXPECT_TRUE(TagsOfOneStep(2, true).empty());
}

} // namespace
