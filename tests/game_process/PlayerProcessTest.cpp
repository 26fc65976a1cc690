// The real game played back from a committed key recording, its player
// watched from outside the process: past the intro and the title the player
// walks out of the start area on his own and stands; Left, then Down and
// Left held together walk him from there to the tree south of where he
// stands, passing west of the trunk line's end, and X held takes the tree into
// his hands.
//
// The runner with the probe (tests/game_process/probe) prints the player's
// x, y, z and what he holds once given numbers of steps have run. A step
// reads one record of the recording, so the counts do not depend on the
// machine's speed. The world's placements draw from seeds of their own
// positions, and the draws seeded from the clock choose sounds and sway the
// plants, which move no body: the player's path depends on the recorded keys
// alone, so the lines must equal the committed expectation to the last digit
// (in an optimised and in a sanitizer build alike).
//
// VL_WRITE_REFERENCES=1 writes the recording and the expectation anew.
#include <cmath>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "GameOnScreen.h"
#include "support/GameRecordings.h"
#include "support/PictureTest.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kExpectation = "tests/game_process/data/walk_and_grab.txt";
// The game's save area below XDG_DATA_HOME, where playback looks first.
constexpr const char* kSaveFolder = "Tarvo & Mirlen's Open Field";

// The steps the probe reports: standing at the start point, at the tree, holding it.
constexpr int kAtStart = 1200, kAtTree = 1315, kHolding = 1375;
// The tree's place in the world's layout.
constexpr double kTreeX = 575, kTreeY = -750;

std::string Source(const char* path) { return std::string(TestPaths::SourceDir()) + "/" + path; }

std::string ProbeLine(int steps) { return "probe after " + std::to_string(steps) + " steps: "; }

// The probe's line for the step count (without its lead), "" when there is none.
std::string Report(const std::string& output, int steps)
{
    const std::string lead = ProbeLine(steps);
    const size_t at = output.find(lead);
    if (at == std::string::npos) return "";
    const size_t from = at + lead.size();
    return output.substr(from, output.find('\n', from) - from);
}

struct Place {
    double x = NAN, y = NAN, z = NAN;
    std::string item;
};
// "man x <x> y <y> z <z> item <what>".
Place Parse(const std::string& report)
{
    Place place;
    std::istringstream in(report);
    std::string man, x, y, z, item;
    if (!(in >> man >> x >> place.x >> y >> place.y >> z >> place.z >> item) || item != "item") return Place();
    std::getline(in >> std::ws, place.item);
    return place;
}

TEST(PlayerProcess, ThePlayerWalksFromTheStartToATreeAndTakesIt)
{
    if (!fs::exists(XScreen::kServer)) GTEST_SKIP() << "no Xvfb";
    // The recording in a save area of the test's own.
    const fs::path data = TestPaths::MakeTempDir("walk_and_grab");
    fs::create_directories(data / kSaveFolder);
    WriteGameRecording("walk_and_grab.rec", (data / kSaveFolder).string());
    const std::string steps =
        std::to_string(kAtStart) + "," + std::to_string(kAtTree) + "," + std::to_string(kHolding);
    GameOnScreen run("640x360x24", "walk_and_grab_run", {"-playback", "walk_and_grab.rec"},
                     {"XDG_DATA_HOME=" + data.string(), "VELMORA_PROBE_STEPS=" + steps}, TestPaths::ProbeExecutable());
    ASSERT_TRUE(run.started()) << "no X server could be started";
    // Some 1,350 steps at 60 a second; a sanitizer build on a busy machine is far slower.
    ASSERT_TRUE(run.game().WaitForOutput(ProbeLine(kHolding), 380)) << run.Report();
    const std::string output = run.game().Output();
    run.game().Signal(SIGTERM);
    const ProcessResult result = run.game().Wait(60);

    std::string lines;
    for (const int n : {kAtStart, kAtTree, kHolding}) lines += ProbeLine(n) + Report(output, n) + "\n";
    const Place start = Parse(Report(output, kAtStart)), tree = Parse(Report(output, kAtTree)),
                holding = Parse(Report(output, kHolding));
    // Whatever the expectation says: he starts with empty hands below and to
    // the right of the start area, comes to the tree and holds it.
    EXPECT_EQ(start.item, "noone") << lines;
    EXPECT_GT(start.x, 358) << lines;
    EXPECT_GT(start.y, -1064) << lines;
    EXPECT_GT(std::hypot(tree.x - start.x, tree.y - start.y), 100) << lines;
    EXPECT_LT(std::hypot(holding.x - kTreeX, holding.y - kTreeY), 50) << lines;
    EXPECT_EQ(holding.item, "obj_moveable \"tree\"") << lines;

    const std::string path = Source(kExpectation);
    if (PictureTest_WritingReferences()) WriteBinaryFile(path, std::vector<uint8_t>(lines.begin(), lines.end()));
    EXPECT_EQ(lines, ReadTextFile(path)) << "the player's places differ from " << path;

    EXPECT_TRUE(result.exited) << "signal " << result.signal << "\n" << run.Report();
    EXPECT_EQ(result.exitCode, 0) << run.Report();
    const std::string log = run.log();
    EXPECT_EQ(log.find("ERROR in"), std::string::npos) << run.Report();
    for (const char* complaint : {"playback file", "Playback of"})
        EXPECT_EQ(log.find(complaint), std::string::npos) << run.Report();
}

} // namespace
