// The frame loop under the profiler: the marks of a frame and the frame wait
// without the profiler's own time.
#include "Files/Base/Thread.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Runner/Runner.h"
#include "support/FakeClock.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

// Runs real frames in-process against the global profiler and a fake clock, then checks the
// recorded mark tree and the wait the frame loop computed. The fixture resets the shared options
// and run state and starts the profiler before each of its tests. Those tests create the clock,
// enter the main loop and then call Runner_Frame, in that order. The last test does without the
// fixture and calls Run_Start, so it sets up and restores the globals itself.
class ProfiledFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Thread_MarkMainThread();
        g_Options = CommandLineOptions{};
        g_RunState = RunState{};
        // With running at 0, Runner_Frame takes the ending path that the third test exercises.
        g_RunState.running = 1;
        Run_PendingRoom = ROOM_CHANGE_NONE;
        std::string dump = TestPaths::MakeTempDir("profiledframe") + "/profile.txt";
        // Naming a dump file switches recording on from the start; interval 0 leaves out the
        // periodic dumps.
        g_Profiler.Init(dump.c_str(), 0);
    }
    void TearDown() override
    {
        g_Profiler.Free();
        g_RunState = RunState{};
    }
    // A key holds the kind in its top 4 bits and the id in the low 28. The root is handled first
    // because it stands for no mark; kinds other than engine marks become "<other>".
    static std::string Name(int32_t node)
    {
        if (node == 0)
            return "root";
        uint32_t key = g_Profiler.Node(node).key;
        const char* name = key >> 28 == PROFILE_KIND_ENGINE ? Profiler_EngineMarkName(key & 0x0FFFFFFF) : nullptr;
        return name ? name : "<other>";
    }
    // "parent/mark" of each node -> its calls.
    static std::map<std::string, int64_t> Tree()
    {
        // Entries are keyed by names, not node numbers, so two nodes with the same parent name and
        // mark name share one entry and the later one's calls remain.
        std::map<std::string, int64_t> out;
        for (int32_t parent = 0; parent < g_Profiler.NodeCount(); ++parent)
            for (int32_t c = g_Profiler.Node(parent).firstChild; c != -1; c = g_Profiler.Node(c).nextSibling)
                out[Name(parent) + "/" + Name(c)] = g_Profiler.Node(c).calls;
        return out;
    }
};

TEST_F(ProfiledFrameTest, AFrameRecordsTheWaitTheStepAndItsStages)
{
    // Each clock read moves time on by 50 microseconds, so steps and profiler overhead get
    // non-zero lengths without real waiting.
    FakeClock clock(50);
    Run_EnterMainLoop();
    Runner_Frame();
    Runner_Frame();
    EXPECT_EQ(g_Profiler.FrameCount(), 2);
    auto tree = Tree(); // the stages' own marks may add more nodes
    // operator[] yields 0 for an absent node, so a missing mark fails here as 0 against 2.
    EXPECT_EQ(tree["root/RoomSpeedSync"], 2);
    EXPECT_EQ(tree["root/DoAStep"], 2);
    // The glue after each of the 13 event stages, after the draw and after the scroll.
    EXPECT_EQ(tree["DoAStep/UpdateActiveLists"], 2 * 15);
    EXPECT_EQ(tree["DoAStep/HandleInstanceMovement"], 2);
    EXPECT_GT(g_Profiler.TotalStepTime(), 0);
}

TEST_F(ProfiledFrameTest, TheFrameWaitDoesNotCountTheProfilersTime)
{
    FakeClock clock(50);
    Run_EnterMainLoop();
    Runner_Frame();
    // Taken before the second frame, whose elapsed time is measured from it.
    uint64_t reference = g_RunState.frameReferenceTime;
    int64_t overheadOfFirstFrame = g_Profiler.Overhead();
    // With no overhead both waits compared below would be equal and the test would prove nothing.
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

TEST(ProfilerStart, RunStartInitialisesTheProfilerUnlessTheHeaderDisablesTheDebugger)
{
    Thread_MarkMainThread();
    FakeClock clock(0);
    g_Options = CommandLineOptions{};
    g_Options.profileDumpFile = "/tmp/folder/profile.txt";
    g_Options.profileDumpInterval = 10;
    // The disabled case goes first so that the loop leaves an initialised profiler behind for the
    // file name check.
    for (bool disabled : {true, false}) {
        g_Profiler.Free();
        g_GameHeader.debuggerDisabled = disabled;
        g_RunState = RunState{};
        g_RunState.running = 1; // the game has started: Run_Start only enters the main loop
        Run_Start();
        EXPECT_EQ(g_Profiler.Initialised(), !disabled);
        EXPECT_EQ(g_Profiler.Enabled(), !disabled);
    }
    EXPECT_EQ(g_Profiler.DumpFileName(), "/tmp/folder/profile.txt");

    g_Options.profileDumpFile.clear(); // no "-profiledump": initialised but off
    // No Free comes before this start, so it also shows that an empty file name switches off a
    // profiler that was enabled.
    Run_Start();
    EXPECT_TRUE(g_Profiler.Initialised());
    EXPECT_FALSE(g_Profiler.Enabled());
    g_Profiler.Free();
    g_GameHeader = GameHeader{};
    g_Options = CommandLineOptions{};
    g_RunState = RunState{};
}

} // namespace
