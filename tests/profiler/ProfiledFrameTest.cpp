// The frame loop under the profiler: the marks of a frame and the frame wait
// without the profiler's own time.
#include "Files/Base/Thread.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "support/FakeClock.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

class ProfiledFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Thread_MarkMainThread();
        g_Options = CommandLineOptions{};
        g_RunState = RunState{};
        g_RunState.running = 1;
        Run_PendingRoom = ROOM_CHANGE_NONE;
        std::string dump = TestPaths::MakeTempDir("profiledframe") + "/profile.txt";
        g_Profiler.Init(dump.c_str(), 0);
    }
    void TearDown() override
    {
        g_Profiler.Free();
        g_RunState = RunState{};
    }
    // Name of each node's mark -> {calls, name of the parent's mark}.
    static std::map<std::string, std::pair<int64_t, std::string>> Tree()
    {
        std::map<std::string, std::pair<int64_t, std::string>> out;
        for (int32_t parent = 0; parent < g_Profiler.NodeCount(); ++parent) {
            const char* parentName =
                parent == 0 ? "root" : Profiler_EngineMarkName(g_Profiler.Node(parent).key & 0x0FFFFFFF);
            for (int32_t c = g_Profiler.Node(parent).firstChild; c != -1; c = g_Profiler.Node(c).nextSibling)
                out[Profiler_EngineMarkName(g_Profiler.Node(c).key & 0x0FFFFFFF)] = {g_Profiler.Node(c).calls,
                                                                                      parentName};
        }
        return out;
    }
};

TEST_F(ProfiledFrameTest, AFrameRecordsTheWaitTheStepAndItsStages)
{
    FakeClock clock(50);
    Run_EnterMainLoop();
    Runner_Frame();
    Runner_Frame();
    EXPECT_EQ(g_Profiler.FrameCount(), 2);
    auto tree = Tree();
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_EQ(tree["RoomSpeedSync"], (std::pair<int64_t, std::string>{2, "root"}));
    EXPECT_EQ(tree["DoAStep"], (std::pair<int64_t, std::string>{2, "root"}));
    // The glue after each of the 13 event stages, after the draw and after the scroll.
    EXPECT_EQ(tree["UpdateActiveLists"], (std::pair<int64_t, std::string>{2 * 15, "DoAStep"}));
    EXPECT_EQ(tree["HandleInstanceMovement"], (std::pair<int64_t, std::string>{2, "DoAStep"}));
    EXPECT_GT(g_Profiler.TotalStepTime(), 0);
}

TEST_F(ProfiledFrameTest, TheFrameWaitDoesNotCountTheProfilersTime)
{
    FakeClock clock(50);
    Run_EnterMainLoop();
    Runner_Frame();
    uint64_t reference = g_RunState.frameReferenceTime;
    int64_t overheadOfFirstFrame = g_Profiler.Overhead();
    ASSERT_GT(overheadOfFirstFrame, 0);
    Runner_Frame();
    EXPECT_EQ(g_Profiler.LastFrameOverhead(), overheadOfFirstFrame);
    int64_t elapsed = static_cast<int64_t>(g_RunState.frameStartTime - reference);
    EXPECT_EQ(g_RunState.waitTime, Runner_ComputeWait(60, elapsed - overheadOfFirstFrame));
    EXPECT_NE(g_RunState.waitTime, Runner_ComputeWait(60, elapsed));
}

TEST_F(ProfiledFrameTest, AnEndingGameClosesTheFrameWhenTheWaitEndsIt)
{
    FakeClock clock(50);
    Run_EnterMainLoop();
    g_RunState.running = 0; // a quit arrived during the wait
    EXPECT_EQ(Runner_Frame(), 60);
    EXPECT_EQ(g_Profiler.FrameCount(), 1);
    EXPECT_FALSE(g_Profiler.InFrame());
}

} // namespace
