// The frame profiler with a fake clock: the mark tree, the exclusion of its own
// time, per-frame totals, the frame history and the dump report.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Runner/CommandLine.h"
#include "support/FakeClock.h"
#include "support/Process.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t E = PROFILE_KIND_ENGINE;

uint32_t Key(uint32_t kind, uint32_t id) { return kind << 28 | id; }

// Children of a node in link order.
std::vector<int32_t> Children(const CProfiler& p, int32_t node)
{
    std::vector<int32_t> out;
    for (int32_t c = p.Node(node).firstChild; c != -1; c = p.Node(c).nextSibling)
        out.push_back(c);
    return out;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// A "%-30s" field line of the dump's head.
std::string Field(const char* label, const char* format, double value)
{
    char text[200];
    std::string spec = std::string("%-30s ") + format;
    if (std::string(format) == "%d")
        std::snprintf(text, sizeof text, spec.c_str(), label, static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, spec.c_str(), label, value);
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override { dumpPath = TestPaths::MakeTempDir("profiler") + "/profile.txt"; }
    void TearDown() override
    {
        profiler.Free();
        g_ProfilerActive = 0;
    }
    CProfiler profiler;
    std::string dumpPath;
};

TEST_F(ProfilerTest, MarksBuildATreeWithOneNodePerKeyUnderEachParent)
{
    FakeClock clock(0);
    profiler.Init(dumpPath.c_str(), 0);
    profiler.FrameBegin();
    ASSERT_EQ(g_ProfilerActive, 1);
    for (int i = 0; i < 2; ++i) {
        profiler.BeginMark(E, PROFILE_MARK_HANDLE_STEP);
        profiler.BeginMark(E, PROFILE_MARK_UPDATE_ACTIVE_LISTS);
        profiler.EndMark();
        profiler.EndMark();
    }
    profiler.BeginMark(E, PROFILE_MARK_UPDATE_ACTIVE_LISTS); // the same mark under the root
    profiler.EndMark();
    profiler.BeginMark(PROFILE_KIND_BUILTIN, 12);
    EXPECT_EQ(profiler.StackDepth(), 1);
    profiler.EndMark();
    profiler.FrameEnd();

    ASSERT_EQ(profiler.NodeCount(), 5); // root + 4
    std::vector<int32_t> top = Children(profiler, 0);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(profiler.Node(top[0]).key, Key(E, PROFILE_MARK_HANDLE_STEP));
    EXPECT_EQ(profiler.Node(top[0]).calls, 2);
    EXPECT_EQ(profiler.Node(top[1]).key, Key(E, PROFILE_MARK_UPDATE_ACTIVE_LISTS));
    EXPECT_EQ(profiler.Node(top[1]).calls, 1);
    EXPECT_EQ(profiler.Node(top[2]).key, Key(PROFILE_KIND_BUILTIN, 12));
    std::vector<int32_t> nested = Children(profiler, top[0]);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(profiler.Node(nested[0]).key, Key(E, PROFILE_MARK_UPDATE_ACTIVE_LISTS));
    EXPECT_EQ(profiler.Node(nested[0]).calls, 2);
    EXPECT_EQ(profiler.CurrentNode(), 0);
    EXPECT_EQ(profiler.StackDepth(), 0);
}

TEST_F(ProfilerTest, ItsOwnTimeIsKeptOutOfMarksAndTheFrame)
{
    // Every clock read takes 7 microseconds, so each BeginMark costs 7 of overhead.
    FakeClock clock(7);
    profiler.Init(dumpPath.c_str(), 0);
    profiler.FrameBegin();                   // frame start T
    profiler.BeginMark(E, PROFILE_MARK_HANDLE_STEP); // reads T+7, T+14: overhead 7, start T+7
    clock.Advance(1000);
    profiler.BeginMark(E, PROFILE_MARK_HANDLE_OTHER); // reads T+1021, T+1028: overhead 14, start T+1014
    clock.Advance(500);
    profiler.EndMark(); // reads T+1535: 1535 - 14 - 1014
    profiler.EndMark(); // reads T+1542: 1542 - 14 - 7
    EXPECT_EQ(profiler.Overhead(), 14);
    profiler.FrameEnd(); // reads T+1549: 1549 - 14

    std::vector<int32_t> top = Children(profiler, 0);
    ASSERT_EQ(top.size(), 1u);
    int32_t inner = Children(profiler, top[0]).at(0);
    EXPECT_EQ(profiler.Node(inner).totalTime, 507);
    EXPECT_EQ(profiler.Node(top[0]).totalTime, 1521);
    EXPECT_EQ(profiler.TotalFrameTime(), 1535);
    EXPECT_EQ(profiler.FrameCount(), 1);

    // The next frame publishes the overhead for the frame wait and starts from 0.
    profiler.FrameBegin();
    EXPECT_EQ(profiler.LastFrameOverhead(), 14);
    EXPECT_EQ(profiler.Overhead(), 0);
    EXPECT_EQ(profiler.TotalWallTime(), 1556); // from frame start to frame start
}

TEST_F(ProfilerTest, StepTimingAndAFrameWithoutMarks)
{
    FakeClock clock(0);
    profiler.Init(dumpPath.c_str(), 0);
    profiler.FrameBegin();
    clock.Advance(100);
    profiler.FrameEnd();
    EXPECT_EQ(profiler.FrameCount(), 1);
    EXPECT_EQ(profiler.TotalFrameTime(), 100);
    EXPECT_EQ(profiler.NodeCount(), 1); // a frame without marks adds no node

    profiler.FrameBegin();
    profiler.StepBegin();
    clock.Advance(250);
    profiler.StepEnd();
    profiler.FrameEnd();
    EXPECT_EQ(profiler.LastStepTime(), 250);
    EXPECT_EQ(profiler.TotalStepTime(), 250);
    ASSERT_EQ(profiler.NodeCount(), 2);
    EXPECT_EQ(profiler.Node(1).key, Key(E, PROFILE_MARK_DO_A_STEP));
    EXPECT_EQ(profiler.Node(1).totalTime, 250);
}

TEST_F(ProfilerTest, SwitchingOffOrPausingStopsRecordingAtOnce)
{
    FakeClock clock(0);
    profiler.Init(nullptr, 0); // no dump file: off until the debugger switches it on
    profiler.FrameBegin();
    EXPECT_EQ(g_ProfilerActive, 0);
    profiler.FrameEnd();
    EXPECT_EQ(profiler.FrameCount(), 0);

    profiler.SetEnabled(true);
    profiler.FrameBegin();
    EXPECT_EQ(g_ProfilerActive, 1);
    profiler.SetPaused(true);
    EXPECT_EQ(g_ProfilerActive, 0);
    profiler.FrameEnd();
    EXPECT_EQ(profiler.FrameCount(), 0);
    profiler.SetPaused(false);
    profiler.FrameBegin();
    profiler.FrameEnd();
    EXPECT_EQ(profiler.FrameCount(), 1);
    profiler.FrameBegin();
    profiler.SetEnabled(false);
    EXPECT_EQ(g_ProfilerActive, 0);
}

TEST_F(ProfilerTest, WithoutADumpFileAnOldFormatGameKeepsAFrameHistory)
{
    FakeClock clock(0);
    profiler.Init(nullptr, 0);
    ASSERT_TRUE(profiler.KeepsHistory());
    profiler.SetEnabled(true);
    profiler.FrameBegin();
    profiler.FrameEnd(); // only the root: three values
    ASSERT_EQ(profiler.HistoryCount(), 3);
    profiler.FrameBegin();
    profiler.StepBegin();
    profiler.BeginMark(PROFILE_KIND_CODE, 3);
    clock.Advance(40);
    profiler.EndMark();
    profiler.StepEnd();
    profiler.FrameEnd();
    const uint32_t* h = profiler.History() + 3;
    ASSERT_EQ(profiler.HistoryCount(), 3 + 3 + 3 * 3);
    EXPECT_EQ(h[0], 40u); // frame time
    EXPECT_EQ(h[1], 40u); // step time
    EXPECT_EQ(h[2], 3u);  // nodes: root, DoAStep, code 3
    // Per node: kind * 100000 + id, frame time, next sibling << 16 | first child.
    EXPECT_EQ(h[3], 0u);
    EXPECT_EQ(h[5], (0xFFFFu << 16) | 1u);
    EXPECT_EQ(h[6], 6u * 100000 + PROFILE_MARK_DO_A_STEP);
    EXPECT_EQ(h[7], 40u);
    EXPECT_EQ(h[8], (0xFFFFu << 16) | 2u);
    EXPECT_EQ(h[9], 100000u + 3);
    EXPECT_EQ(h[10], 40u);
    EXPECT_EQ(h[11], 0xFFFFFFFFu);
    EXPECT_EQ(profiler.Node(2).frameTime, 0u); // reset once recorded

    CProfiler withFile;
    withFile.Init(dumpPath.c_str(), 0);
    EXPECT_FALSE(withFile.KeepsHistory());
}

TEST_F(ProfilerTest, TheNodeTableAndStackGrow)
{
    FakeClock clock(0);
    profiler.Init(dumpPath.c_str(), 0);
    profiler.FrameBegin();
    for (uint32_t id = 0; id < 300; ++id) { // 300 nested marks: deep stack, many nodes
        profiler.BeginMark(PROFILE_KIND_BUILTIN, id);
        EXPECT_EQ(profiler.StackDepth(), static_cast<int32_t>(id + 1));
    }
    for (int i = 0; i < 300; ++i)
        profiler.EndMark();
    profiler.FrameEnd();
    EXPECT_EQ(profiler.NodeCount(), 301);
    EXPECT_EQ(profiler.Node(300).key, Key(PROFILE_KIND_BUILTIN, 299));
    EXPECT_EQ(profiler.Node(300).calls, 1);
}

TEST_F(ProfilerTest, MarksLeftOpenAtFrameEndAreDroppedAtTheNextFrame)
{
    FakeClock clock(0);
    profiler.Init(dumpPath.c_str(), 0);
    profiler.FrameBegin();
    profiler.BeginMark(E, PROFILE_MARK_DRAW_ROOM);
    profiler.FrameEnd();
    profiler.FrameBegin();
    EXPECT_EQ(profiler.StackDepth(), 0);
    EXPECT_EQ(profiler.CurrentNode(), 0);
    profiler.EndMark(); // nothing open: ignored
    EXPECT_EQ(profiler.Node(1).calls, 0);
}

TEST_F(ProfilerTest, TheDumpMergesNodesByKeyAndNamesEveryKind)
{
    FakeClock clock(0);
    g_GameFile = "/games/field.win";
    int builtin = Function_Add("profiled_builtin", nullptr, 0, 0) - 1;
    CCode code(777, false);
    code.name = "vls_Script_profiled";

    profiler.Init(dumpPath.c_str(), 0);
    for (int frame = 0; frame < 2; ++frame) {
        profiler.FrameBegin();
        profiler.StepBegin();
        // UpdateActiveLists under the step and under the root: one merged line.
        profiler.BeginMark(E, PROFILE_MARK_UPDATE_ACTIVE_LISTS);
        clock.Advance(300);
        profiler.EndMark();
        profiler.BeginMark(PROFILE_KIND_BUILTIN, static_cast<uint32_t>(builtin));
        clock.Advance(100);
        profiler.EndMark();
        profiler.BeginMark(PROFILE_KIND_CODE, 777);
        clock.Advance(50);
        profiler.EndMark();
        profiler.BeginMark(PROFILE_KIND_BUILTIN, 0x0FFFFFF); // past the built-in table
        profiler.EndMark();
        profiler.BeginMark(PROFILE_KIND_CODE, 778); // no such code record
        profiler.EndMark();
        profiler.BeginMark(E, 99); // no such engine mark
        profiler.EndMark();
        profiler.StepEnd();
        profiler.BeginMark(E, PROFILE_MARK_UPDATE_ACTIVE_LISTS);
        clock.Advance(200);
        profiler.EndMark();
        profiler.FrameEnd();
    }
    profiler.Finish();

    std::vector<std::string> lines = Lines(ReadTextFile(dumpPath));
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "/games/field.win (Win32)");
    EXPECT_EQ(lines[1], "");
    // Per frame: a 450 microsecond step and 200 more in the frame.
    EXPECT_EQ(lines[2], Field("Frame Count:", "%d", 2));
    EXPECT_EQ(lines[3], Field("Frame total ms:", "%d", 1));
    EXPECT_EQ(lines[4], Field("Average frame time(ms):", "%.2f", 0.65));
    EXPECT_EQ(lines[5], Field("Average step time(ms):", "%.2f", 0.45));
    EXPECT_EQ(lines[6], "");
    char header[200];
    std::snprintf(header, sizeof header, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    EXPECT_EQ(lines[7], header);

    auto row = [](const char* name, double perFrame, double perCall, double callsPerFrame) {
        char text[200];
        std::snprintf(text, sizeof text, "%-50s %-12.3f %-12.3f %.3f", name, perFrame, perCall, callsPerFrame);
        return std::string(text);
    };
    std::vector<std::string> rows(lines.begin() + 8, lines.end());
    // Largest total first: the two UpdateActiveLists nodes (1000 in all) before
    // the step (900); the three unknown marks (0 microseconds) keep their tree order.
    std::vector<std::string> expected = {
        row("[UpdateActiveLists]", 0.500, 0.250, 2),
        row("[DoAStep]", 0.450, 0.450, 1),
        row("profiled_builtin", 0.100, 0.100, 1),
        row("vls_Script_profiled", 0.050, 0.050, 1),
        row("<?>", 0, 0, 1),
        row("<?>", 0, 0, 1),
        row("<?>", 0, 0, 1),
    };
    EXPECT_EQ(rows, expected);
    g_GameFile.clear();
}

TEST_F(ProfilerTest, PeriodicDumpsFollowTheInterval)
{
    FakeClock clock(0);
    profiler.Init(dumpPath.c_str(), 2);
    auto frame = [&](uint64_t length) {
        profiler.FrameBegin();
        clock.Advance(length);
        profiler.FrameEnd();
    };
    frame(1000); // the first frame sets the last dump time
    frame(1999000);
    EXPECT_FALSE(Exists(dumpPath));
    frame(1000); // two seconds since the first frame ended
    ASSERT_TRUE(Exists(dumpPath));
    EXPECT_NE(ReadTextFile(dumpPath).find(Field("Frame Count:", "%d", 3)), std::string::npos);
}

TEST_F(ProfilerTest, IntervalZeroDumpsOnlyAtTheEnd)
{
    FakeClock clock(0);
    profiler.Init(dumpPath.c_str(), 0);
    for (int i = 0; i < 5; ++i) {
        profiler.FrameBegin();
        clock.Advance(5000000);
        profiler.FrameEnd();
    }
    EXPECT_FALSE(Exists(dumpPath));
    profiler.Finish();
    EXPECT_NE(ReadTextFile(dumpPath).find(Field("Frame Count:", "%d", 5)), std::string::npos);
}

TEST_F(ProfilerTest, ADumpFileThatCannotBeOpenedIsSkipped)
{
    FakeClock clock(0);
    // A missing folder is made; one that cannot be made (a file stands in its
    // place) makes the dump fail.
    WriteBinaryFile(dumpPath, {1});
    std::string bad = dumpPath + "/missing-folder/profile.txt";
    profiler.Init(bad.c_str(), 0);
    profiler.FrameBegin();
    profiler.FrameEnd();
    profiler.Finish(); // reported on the debug console; nothing else happens
    EXPECT_FALSE(Exists(bad));
    profiler.FrameBegin();
    profiler.FrameEnd();
    EXPECT_EQ(profiler.FrameCount(), 2);
}

TEST_F(ProfilerTest, NoFramesGiveZeroAverages)
{
    FakeClock clock(0);
    profiler.Init(dumpPath.c_str(), 0);
    profiler.Finish();
    std::string text = ReadTextFile(dumpPath);
    EXPECT_NE(text.find(Field("Average frame time(ms):", "%.2f", 0.0)), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
}

TEST(ProfilerNames, EngineMarkTable)
{
    EXPECT_STREQ(Profiler_EngineMarkName(0), "HandleCollision");
    EXPECT_STREQ(Profiler_EngineMarkName(PROFILE_MARK_ROOM_SPEED_SYNC), "RoomSpeedSync");
    EXPECT_STREQ(Profiler_EngineMarkName(26), "End_Frame");
    EXPECT_EQ(Profiler_EngineMarkName(27), nullptr);
}

} // namespace
