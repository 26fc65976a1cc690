// Recorded playthroughs that reach the game's goals: the real game (the
// runner with the probe, tests/game_process/probe) plays back recordings
// written by the key recorder from the key scripts of PlaythroughRoutes.h,
// headless and without the frame wait, with the probe's fixed seed (a
// recording holds no seed: the mailbox's throw and the sheep's wandering
// draw from the generator). At given steps the probe reports the player and
// the watched variables; the checks are what the game's descriptions say
// must have happened by then, not values of an earlier run.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GameOnScreen.h"
#include "support/GameRecordings.h"
#include "support/PictureTest.h"
#include "support/Process.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// The game's save area below XDG_DATA_HOME, where playback looks first.
constexpr const char* kSaveFolder = "Tarvo & Mirlen's Open Field";
// The seed the scripts were steered with.
constexpr const char* kSeed = "7";

// What the probe reported: per step, the player ("man") and each watch.
class Reports {
public:
    explicit Reports(const std::string& output) : m_output(output)
    {
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);) {
            int step = 0;
            char rest[1024] = {};
            if (std::sscanf(line.c_str(), "probe after %d steps: %1023[^\n]", &step, rest) != 2) continue;
            const std::string text = rest;
            const size_t eq = text.find(" = ");
            if (eq != std::string::npos)
                m_values[step][text.substr(0, eq)] = text.substr(eq + 3);
            else
                m_values[step][text.substr(0, text.find(' '))] = text;
        }
    }
    std::string Text(int step, const std::string& watch) const
    {
        const auto s = m_values.find(step);
        if (s == m_values.end()) return "missing";
        const auto w = s->second.find(watch);
        return w == s->second.end() ? "missing" : w->second;
    }
    double Number(int step, const std::string& watch) const { return std::atof(Text(step, watch).c_str()); }
    // x or y of a place report ("obj x .. y .. z .. item ..").
    double Coordinate(int step, const std::string& who, const char* axis) const
    {
        std::istringstream in(Text(step, who));
        std::string word;
        while (in >> word)
            if (word == axis) {
                double v = NAN;
                in >> v;
                return v;
            }
        return NAN;
    }
    // The item part of a place report ("noone", or the object and its name).
    std::string Item(int step, const std::string& who) const
    {
        const std::string text = Text(step, who);
        const size_t at = text.find(" item ");
        return at == std::string::npos ? "missing" : text.substr(at + 6);
    }
    const std::string& Output() const { return m_output; }
    // How many of the watches hold at the step.
    template <class Holds>
    int CountWhere(int step, const std::vector<std::string>& watches, Holds holds) const
    {
        int n = 0;
        for (const std::string& w : watches) n += holds(step, w);
        return n;
    }

private:
    std::string m_output;
    std::map<int, std::map<std::string, std::string>> m_values;
};

// Plays the recording of the named key script back through the probe, headless and fast,
// and returns its reports at the steps once the last has been printed.
Reports Play(const std::string& name, const std::vector<int>& steps, const std::vector<std::string>& watches)
{
    const fs::path data = TestPaths::MakeTempDir("playthrough");
    fs::create_directories(data / kSaveFolder);
    WriteGameRecording(name, (data / kSaveFolder).string());
    std::string stepList, watchList;
    for (int s : steps) stepList += (stepList.empty() ? "" : ",") + std::to_string(s);
    for (const std::string& w : watches) watchList += (watchList.empty() ? "" : ",") + w;
    const char* lsan = std::getenv("LSAN_OPTIONS");
    ChildProcess game(TestPaths::ProbeExecutable(),
                      {TestPaths::ProbeExecutable(), "-headless", "-debugoutput", (data / "log.txt").string(),
                       "-playback", name},
                      "",
                      {"XDG_DATA_HOME=" + data.string(), "VELMORA_PROBE_STEPS=" + stepList,
                       "VELMORA_PROBE_WATCH=" + watchList, "VELMORA_PROBE_FAST=1",
                       std::string("VELMORA_PROBE_SEED=") + kSeed,
                       std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0"});
    const std::string last = "probe after " + std::to_string(steps.back()) + " steps: ";
    // A few thousand steps without the frame wait; a sanitizer build on a busy machine is far slower.
    const bool reported = game.WaitForOutput(last, 600);
    game.Signal(SIGTERM);
    const ProcessResult result = game.Wait(60);
    EXPECT_TRUE(reported) << game.Output();
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    const std::string log = ReadTextFile((data / "log.txt").string());
    EXPECT_EQ(log.find("ERROR in"), std::string::npos) << log;
    for (const char* complaint : {"playback file", "Playback of"})
        EXPECT_EQ(log.find(complaint), std::string::npos) << log;
    return Reports(game.Output());
}

// What a player sees of a recording: the game on a screen of its own, the
// recording of the key script played back seeded and fast and stopped after
// the step, its window grabbed (waiting until it has the screen's size) and
// the rectangle compared with the reference. The probe reports the watches
// at that step, so the caller checks the picture shows the state it names.
Reports ExpectPictureOnScreen(const std::string& name, int step, int width, int height, PictureRegion crop,
                              const std::string& reference, const std::vector<std::string>& watches = {})
{
    const fs::path data = TestPaths::MakeTempDir("picture_on_screen");
    fs::create_directories(data / kSaveFolder);
    WriteGameRecording(name, (data / kSaveFolder).string());
    std::string watchList;
    for (const std::string& w : watches) watchList += (watchList.empty() ? "" : ",") + w;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    GameOnScreen run(screen.c_str(), "picture_on_screen", {"-playback", name},
                     {"XDG_DATA_HOME=" + data.string(), "VELMORA_PROBE_FAST=1",
                      std::string("VELMORA_PROBE_SEED=") + kSeed, "VELMORA_PROBE_PAUSE=" + std::to_string(step),
                      "VELMORA_PROBE_STEPS=" + std::to_string(step), "VELMORA_PROBE_WATCH=" + watchList},
                     TestPaths::ProbeExecutable());
    EXPECT_TRUE(run.started()) << "no X server could be started";
    if (!run.started()) return Reports("");
    // Drawn, a whole game takes minutes on a loaded machine (its ctest limit is 900 s).
    const bool paused = run.game().WaitForOutput("probe paused after " + std::to_string(step) + " steps", 870);
    EXPECT_TRUE(paused) << run.Report();
    Grab grab;
    const bool shown = paused && run.WaitForWindow(width, height, 10, grab);
    EXPECT_TRUE(shown) << grab.width << "x" << grab.height;
    if (shown) {
        std::vector<uint8_t> bgra(size_t(crop.width) * size_t(crop.height) * 4);
        for (int y = 0; y < crop.height; ++y)
            for (int x = 0; x < crop.width; ++x) {
                const uint8_t* p = grab.At(crop.x + x, crop.y + y);
                uint8_t* q = &bgra[(size_t(y) * size_t(crop.width) + size_t(x)) * 4];
                q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
            }
        PictureTest_ExpectReference(reference, bgra.data(), crop.width, crop.height, PictureAlpha::Opaque);
    }
    run.game().Signal(SIGTERM);
    const ProcessResult result = run.game().Wait(60);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(run.log().find("ERROR in"), std::string::npos) << run.Report();
    return Reports(run.game().Output());
}

// The letter being read, as a player sees it on a 1280 x 720 screen (full
// screen: a 1280 x 720 view, aspect zoom 1.47): the middle of the screen,
// where the overlay shows the letter's 300 x 330 picture 1.47 times as large.
void ExpectLetterOnScreen(const std::string& name, int step, const std::string& reference)
{
    ExpectPictureOnScreen(name, step, 1280, 720, {400, 110, 480, 500}, reference);
}

// The mailbox's letter read as a player sees it, in the middle of a 1280 x
// 720 screen: whom it is for, the four jobs of the garden each with its
// picture and a place for its stamp, and what they bring.
TEST(PlaythroughProcess, TheMailboxsLetterReadOnA1280By720ScreenShowsTheFourJobs)
{
#ifdef __SANITIZE_ADDRESS__
    // 1,400 steps drawn on a 1280 x 720 screen: more than the sanitizer build's time allows. The
    // camera's tests draw the overlay there and the headless route reads the letter.
    GTEST_SKIP() << "too long for the sanitizer build's time";
#endif
    if (!fs::exists(XScreen::kServer)) GTEST_SKIP() << "no Xvfb";
    // Taken at step 1343 and read from then on (kLetterOnScreen).
    ExpectLetterOnScreen("letter_on_screen.rec", 1402, "tests/game_process/data/letter_intro.png");
}

// From the start to the mailbox: the player takes the box and pulls it more
// than 60 from its foot, it tears out of his grip and, once moving, throws
// its letter out (the mailbox's description); he takes the letter and reads
// it with the use key: it rises to the middle of the screen (the letter's and
// the overlay's descriptions). Then he takes the mailbox corner's stick to
// another stick and lets go there: "make ladder" (the recipe list).
TEST(PlaythroughProcess, TheLetterIsTakenFromTheMailboxAndReadAndTwoSticksMakeALadder)
{
    // The steps of the route: the box held, torn loose, the letter out, taken, read; the stick held; the end.
    constexpr int kHeld = 1218, kTorn = 1273, kThrown = 1313, kTaken = 1384, kRead = 1444, kStick = 1540,
                  kEnd = 1776;
    const Reports r = Play("letter_and_ladder.rec",
                           {kHeld - 1, kHeld, kTorn, kThrown, kTaken, kRead, kStick, kEnd},
                           {"obj_brievenbus", "obj_letter.in_brievenbus", "obj_brievenbus.doe_het",
                            "obj_letter.do_animation", "obj_letter.animation_t", "obj_letter.draw_y",
                            "obj_letter.letter_target", "#obj_ladder"});
    const std::string& out = r.Output();
    // The letter waits in the mailbox while the player holds the box.
    EXPECT_EQ(r.Item(kHeld - 1, "man"), "noone") << out;
    EXPECT_EQ(r.Item(kHeld, "man"), "obj_brievenbus \"mailbox\"") << out;
    EXPECT_EQ(r.Text(kHeld, "obj_letter.in_brievenbus"), "1") << out;
    // Torn loose: more than 60 from its foot (466, -300), out of the player's hands, still holding the letter.
    EXPECT_EQ(r.Text(kTorn, "obj_brievenbus.doe_het"), "1") << out;
    EXPECT_GT(std::hypot(r.Coordinate(kTorn, "obj_brievenbus", "x") - 466,
                         r.Coordinate(kTorn, "obj_brievenbus", "y") + 300),
              60)
        << out;
    EXPECT_EQ(r.Item(kTorn, "man"), "noone") << out;
    EXPECT_EQ(r.Text(kTorn, "obj_letter.in_brievenbus"), "1") << out;
    // Thrown out: the letter is free, the box has emptied.
    EXPECT_EQ(r.Text(kThrown, "obj_letter.in_brievenbus"), "0") << out;
    EXPECT_EQ(r.Text(kThrown, "obj_brievenbus.doe_het"), "0") << out;
    // Taken, then read for 60 steps: the reading eases a tenth of the gap a step (1 - 0.9^60 > 0.99)
    // and the overlay has brought it to the middle of the screen.
    EXPECT_EQ(r.Item(kTaken, "man"), "obj_letter \"letter\"") << out;
    EXPECT_EQ(r.Item(kRead, "man"), "obj_letter \"letter\"") << out;
    EXPECT_EQ(r.Text(kRead, "obj_letter.do_animation"), "1") << out;
    EXPECT_GT(r.Number(kRead, "obj_letter.animation_t"), 0.99) << out;
    EXPECT_NEAR(r.Number(kRead, "obj_letter.draw_y"), r.Number(kRead, "obj_letter.letter_target"), 1) << out;
    // The stick taken to the other and let go: a ladder, the hands empty.
    EXPECT_EQ(r.Item(kStick, "man"), "obj_stok \"stick\"") << out;
    EXPECT_EQ(r.Text(kStick, "#obj_ladder"), "0") << out;
    EXPECT_EQ(r.Text(kEnd, "#obj_ladder"), "1") << out;
    EXPECT_EQ(r.Item(kEnd, "man"), "noone") << out;
}

// Player two (the options' "mirlen: p2"): D minus A and S minus W are the
// neighbour's steering, turned by the camera as the player's arrows are, N
// jumps and M grabs (the neighbour's description).
TEST(PlaythroughProcess, PlayerTwoWalksWithWASDJumpsWithNAndGrabsWithM)
{
    constexpr int kControl = 887, kJump = 1167, kUp = 1175, kHeld = 1588;
    // Each key held from its first step for 40 steps.
    const struct {
        const char* key;
        int from;
        double ix, iy; // the steering it gives
    } walks[] = {{"W", 887, 0, -1}, {"A", 957, -1, 0}, {"S", 1027, 0, 1}, {"D", 1097, 1, 0}};
    std::vector<int> steps = {kControl};
    for (const auto& w : walks) steps.insert(steps.end(), {w.from, w.from + 40});
    steps.insert(steps.end(), {kJump, kUp, kHeld});
    const Reports r = Play("player_two.rec", steps,
                           {"buurman", "buurman.controlled", "buurman.on_ground", "o_camera.mirlen_AI",
                            "o_camera.m00", "o_camera.m01", "o_camera.m10", "o_camera.m11"});
    const std::string& out = r.Output();
    EXPECT_EQ(r.Text(kControl, "o_camera.mirlen_AI"), "0") << out;
    EXPECT_EQ(r.Text(kControl, "buurman.controlled"), "1") << out;
    for (const auto& w : walks) {
        const int to = w.from + 40;
        const double dx = r.Coordinate(to, "buurman", "x") - r.Coordinate(w.from, "buurman", "x");
        const double dy = r.Coordinate(to, "buurman", "y") - r.Coordinate(w.from, "buurman", "y");
        // The camera's matrix turns the steering into the world direction.
        const double ex = w.ix * r.Number(w.from, "o_camera.m00") + w.iy * r.Number(w.from, "o_camera.m01");
        const double ey = w.ix * r.Number(w.from, "o_camera.m10") + w.iy * r.Number(w.from, "o_camera.m11");
        EXPECT_GT(std::hypot(dx, dy), 40) << w.key << "\n" << out;
        EXPECT_GT((dx * ex + dy * ey) / (std::hypot(dx, dy) * std::hypot(ex, ey)), std::cos(30 * M_PI / 180))
            << w.key << " walks the neighbour along (" << ex << ", " << ey << ")\n" << out;
    }
    // N: off the ground and rising.
    EXPECT_EQ(r.Text(kJump, "buurman.on_ground"), "1") << out;
    EXPECT_EQ(r.Text(kUp, "buurman.on_ground"), "0") << out;
    EXPECT_GT(r.Coordinate(kUp, "buurman", "z"), r.Coordinate(kJump, "buurman", "z") + 10) << out;
    // M by the mailbox corner's stick: the neighbour holds it, the player holds nothing.
    EXPECT_EQ(r.Item(kHeld, "buurman"), "obj_stok \"stick\"") << out;
    EXPECT_EQ(r.Item(kHeld, "man"), "noone") << out;
}

// From the start to the world's only shovel: X takes it, Z digs a hole where
// its blade is (the shovel's description); carried to the playground, a
// second hole beside the buried tyre makes it pop out of the ground (the
// tyre's description). Then the dug-out tyre and the playground's free tyre,
// each let go at a bare wheel of the go-kart, make "fix wheel": the wheel's
// tyre is mounted and the tyre is used up (the wheel's description and the
// recipe list). The go-kart's task wants all four wheels: with two it stays
// open and no treasure-map piece appears (the world's task checks).
TEST(PlaythroughProcess, TheWorldsShovelDigsOutTheBuriedTyreAndTwoTyresAreMountedOnTheGoKart)
{
    constexpr int kShovel = 1899, kDug = 1975, kPlayground = 2545, kPopped = 2650, kFirstHeld = 2737,
                  kFirstFixed = 2879, kSecondHeld = 2932, kSecondFixed = 3007;
    const std::vector<std::string> tyres = {"obj_autoband@0.ingegraven", "obj_autoband@1.ingegraven",
                                            "obj_autoband@2.ingegraven", "obj_autoband@3.ingegraven"};
    std::vector<std::string> watches = {"#obj_gat", "#obj_autoband", "#obj_treasure_map", "world.skelter_completed"};
    watches.insert(watches.end(), tyres.begin(), tyres.end());
    std::vector<std::string> wheels;
    for (int k = 0; k < 4; ++k) wheels.push_back("obj_skelter_wiel@" + std::to_string(k) + ".attached");
    watches.insert(watches.end(), wheels.begin(), wheels.end());
    const Reports r = Play("shovel_and_kart.rec",
                           {kShovel - 1, kShovel, kDug, kPlayground, kPopped, kFirstHeld, kFirstFixed, kSecondHeld,
                            kSecondFixed},
                           watches);
    const std::string& out = r.Output();
    EXPECT_EQ(r.Item(kShovel - 1, "man"), "noone") << out;
    EXPECT_EQ(r.Item(kShovel, "man"), "obj_schep \"shovel\"") << out;
    // One hole more once the dig has run.
    EXPECT_EQ(r.Number(kDug, "#obj_gat"), r.Number(kShovel, "#obj_gat") + 1) << out;
    EXPECT_EQ(r.Item(kDug, "man"), "obj_schep \"shovel\"") << out;
    // At the playground all four tyres are in view and one of them is buried; after the second hole none is.
    auto buried = [&](int step) {
        return r.CountWhere(step, tyres, [&](int at, const std::string& t) { return r.Text(at, t) == "1"; });
    };
    EXPECT_EQ(r.Text(kPlayground, "#obj_autoband"), "4") << out;
    EXPECT_EQ(buried(kPlayground), 1) << out;
    EXPECT_EQ(r.Number(kPopped, "#obj_gat"), r.Number(kPlayground, "#obj_gat") + 1) << out;
    EXPECT_EQ(buried(kPopped), 0) << out;
    EXPECT_EQ(r.Text(kPopped, "#obj_autoband"), "4") << out;
    // The go-kart starts with four bare wheels; each tyre let go at one is mounted there and used up.
    auto mounted = [&](int step) {
        return r.CountWhere(step, wheels, [&](int at, const std::string& w) { return r.Text(at, w) == "1"; });
    };
    EXPECT_EQ(mounted(kPopped), 0) << out;
    EXPECT_EQ(r.Item(kFirstHeld, "man"), "obj_autoband \"tire\"") << out;
    EXPECT_EQ(mounted(kFirstFixed), 1) << out;
    EXPECT_EQ(r.Text(kFirstFixed, "#obj_autoband"), "3") << out;
    EXPECT_EQ(r.Item(kFirstFixed, "man"), "noone") << out;
    EXPECT_EQ(r.Item(kSecondHeld, "man"), "obj_autoband \"tire\"") << out;
    EXPECT_EQ(mounted(kSecondFixed), 2) << out;
    EXPECT_EQ(r.Text(kSecondFixed, "#obj_autoband"), "2") << out;
    // Two wheels of four: the task is open and no map piece has appeared.
    for (int step : {kPopped, kSecondFixed}) {
        EXPECT_EQ(r.Text(step, "world.skelter_completed"), "0") << out;
        EXPECT_EQ(r.Text(step, "#obj_treasure_map"), "0") << out;
    }
}

// The go-kart task (the world's task checks): the buried tyre dug out and the
// playground's free tyre mounted; a character landing on a lying tyre is
// thrown up (the landing's tyre bounce), high enough to take the balloon's
// tyre at the low of its bobbing; the stuck saw taken in the air from a jump
// off a post, held until it comes loose (its alarm), and stroked across the
// trunk of the tree the swing's tyre hangs from until that tree falls (the
// saw's cut, tree felling); a hanging tyre whose tree no longer exists drops
// (the tyre's description). Each tyre let go at a bare wheel is mounted (fix
// wheel); the moment all four wheels are fixed the task is done and the first
// piece of the treasure map of this game (number 0) appears in the mailbox.
TEST(PlaythroughProcess, FourTyresFromTheGroundTheBalloonAndTheFelledSwingTreeRepairTheGoKart)
{
#ifdef __SANITIZE_ADDRESS__
    // 5,800 steps: more than the sanitizer build's time allows. The tyre's, the saw's, the felling's and
    // the task checks' own tests run there.
    GTEST_SKIP() << "too long for the sanitizer build's time";
#endif
    constexpr int kFirstFixed = 2952, kBeforeBalloon = 3194, kBalloonTaken = 3195, kSecondFixed = 3276,
                  kBalloonLoose = 3277, kSawTaken = 4073, kSawLoose = 4193, kSawAgain = 4236, kSawing = 4900,
                  kFelled = 5248, kSwingTyreTaken = 5327, kThirdFixed = 5631, kBeforeDone = 5767, kDone = 5781;
    std::vector<std::string> wheels, tyres, trees;
    for (int k = 0; k < 4; ++k) wheels.push_back("obj_skelter_wiel@" + std::to_string(k) + ".attached");
    for (int k = 0; k < 4; ++k) tyres.push_back("obj_autoband@" + std::to_string(k));
    for (int k = 0; k < 16; ++k) trees.push_back("obj_tree@" + std::to_string(k));
    std::vector<std::string> watches = {"man.klim_targ", "buurman.klim_targ", "obj_ballon.attached_to",
                                        "obj_zaag.in_boom", "world.skelter_completed",
                                        "#obj_treasure_map", "obj_treasure_map.in_brievenbus",
                                        "obj_treasure_map.image_index", "obj_treasure_map.name"};
    watches.insert(watches.end(), wheels.begin(), wheels.end());
    watches.insert(watches.end(), tyres.begin(), tyres.end());
    for (const std::string& t : trees) watches.insert(watches.end(), {t, t + ".omzaag_t"});
    const Reports r = Play("go_kart.rec",
                           {kFirstFixed - 1, kFirstFixed, kBeforeBalloon, kBalloonTaken, kSecondFixed, kBalloonLoose,
                            kSawTaken, kSawLoose, kSawAgain, kSawing, kFelled, kSwingTyreTaken, kThirdFixed,
                            kBeforeDone, kDone},
                           watches);
    const std::string& out = r.Output();
    auto mounted = [&](int step) {
        return r.CountWhere(step, wheels, [&](int at, const std::string& w) { return r.Text(at, w) == "1"; });
    };
    // The tree of the swing (117, 2258) among the active trees: its index, or -1.
    auto swingTree = [&](int step) {
        for (size_t k = 0; k < trees.size(); ++k)
            if (r.Coordinate(step, trees[k], "x") == 117 && r.Coordinate(step, trees[k], "y") == 2258) return int(k);
        return -1;
    };
    // Both high tyres are reached without climbing: neither character has a ladder to climb, from its
    // creation (the climbing target starts noone) to the end.
    for (int step : {kFirstFixed - 1, kDone})
        for (const char* who : {"man.klim_targ", "buurman.klim_targ"})
            EXPECT_EQ(r.Text(step, who), "-4") << who << "\n" << out;
    // The playground's free tyre at the first bare wheel.
    EXPECT_EQ(mounted(kFirstFixed - 1), 0) << out;
    EXPECT_EQ(mounted(kFirstFixed), 1) << out;
    // The balloon's tyre taken in the air, far above where a jump from the ground reaches (about 100).
    EXPECT_EQ(r.Item(kBeforeBalloon, "man"), "noone") << out;
    EXPECT_EQ(r.Item(kBalloonTaken, "man"), "obj_autoband \"tire\"") << out;
    EXPECT_GT(r.Coordinate(kBalloonTaken, "man", "z"), 150) << out;
    EXPECT_GE(r.Number(kBalloonTaken, "obj_ballon.attached_to"), 100000) << out;
    // Mounted: used up, so the balloon has lost its tyre and floats away.
    EXPECT_EQ(mounted(kSecondFixed), 2) << out;
    EXPECT_EQ(r.Text(kBalloonLoose, "obj_ballon.attached_to"), "-4") << out;
    // The saw taken in the air while stuck in its tree; loose 120 steps later, it drops the player's grip.
    EXPECT_EQ(r.Item(kSawTaken, "man"), "obj_zaag \"saw\"") << out;
    EXPECT_GT(r.Coordinate(kSawTaken, "man", "z"), 100) << out;
    EXPECT_EQ(r.Text(kSawTaken, "obj_zaag.in_boom"), "1") << out;
    EXPECT_EQ(r.Text(kSawLoose, "obj_zaag.in_boom"), "0") << out;
    EXPECT_EQ(r.Item(kSawLoose, "man"), "noone") << out;
    EXPECT_EQ(r.Item(kSawAgain, "man"), "obj_zaag \"saw\"") << out;
    // The swing's tree being cut: the cut grows toward its target of 100; then the tree is gone.
    const int cut = swingTree(kSawing);
    ASSERT_GE(cut, 0) << out;
    EXPECT_GT(r.Number(kSawing, trees[cut] + ".omzaag_t"), 0) << out;
    EXPECT_LT(r.Number(kSawing, trees[cut] + ".omzaag_t"), 100) << out;
    // Before the fall its tyre hangs out of reach beside the crown; after it, none hangs there.
    auto hanging = [&](int step) {
        return r.CountWhere(step, tyres, [&](int at, const std::string& t) {
            return std::hypot(r.Coordinate(at, t, "x") - 122, r.Coordinate(at, t, "y") - 2234) < 10 &&
                   r.Coordinate(at, t, "z") > 200;
        });
    };
    EXPECT_EQ(hanging(kSawing), 1) << out;
    EXPECT_EQ(swingTree(kFelled), -1) << out;
    EXPECT_EQ(hanging(kSwingTyreTaken), 0) << out;
    EXPECT_EQ(r.Item(kSwingTyreTaken, "man"), "obj_autoband \"tire\"") << out;
    EXPECT_EQ(mounted(kThirdFixed), 3) << out;
    // Three wheels of four: the task is open, no map piece.
    EXPECT_EQ(mounted(kBeforeDone), 3) << out;
    EXPECT_EQ(r.Text(kBeforeDone, "world.skelter_completed"), "0") << out;
    EXPECT_EQ(r.Text(kBeforeDone, "#obj_treasure_map"), "0") << out;
    // The tyre the player bounced off on the fourth: done, and the first piece of the map waits in the mailbox.
    EXPECT_EQ(mounted(kDone), 4) << out;
    EXPECT_EQ(r.Text(kDone, "world.skelter_completed"), "1") << out;
    EXPECT_EQ(r.Text(kDone, "#obj_treasure_map"), "1") << out;
    EXPECT_EQ(r.Text(kDone, "obj_treasure_map.in_brievenbus"), "1") << out;
    EXPECT_EQ(r.Text(kDone, "obj_treasure_map.image_index"), "0") << out;
    EXPECT_EQ(r.Text(kDone, "obj_treasure_map.name"), "\"piece of map\"") << out;
}

// The sheep pen task (the world's task checks): from the start to the
// world's shovel, a hole dug beside the middle post of the sheep fold's fence
// knocks the post down (a hole within 30 of a post, the posts' description),
// and a hole beside the post the open land's sheep is tethered to unties the
// rope (a rope end whose target is gone comes loose). The apple taken and
// held, both sheep follow it (a sheep with wool follows an apple somebody
// holds within 300 of its head) into the sheep pen: the moment the third
// sheep is within 400 of (1160, 29), the task is done and a piece of the
// treasure map appears in the mailbox, the first piece (number 0).
TEST(PlaythroughProcess, TwoSheepLedWithAnAppleIntoThePenCompleteTheTaskAndAMapPieceAppears)
{
#ifdef __SANITIZE_ADDRESS__
    // The sheep walk about half a unit a step behind the apple: the route is 5,700 steps, some two
    // minutes in the sanitizer build, more than the suite's time allows. The normal build plays it;
    // the sanitizer build runs the fence, the knocked-down posts and the rope's end in the world's tests.
    GTEST_SKIP() << "too long for the sanitizer build's time";
#endif
    constexpr int kShovel = 1919, kBeforeFold = 2100, kFoldDug = 2170, kBeforeRope = 2480, kRopeDug = 2482,
                  kLetGo = 2504, kBeforeApple = 2710, kApple = 2711, kTwoIn = 5660, kThreeIn = 5685;
    const std::vector<std::string> sheep = {"obj_schaap@0", "obj_schaap@1", "obj_schaap@2"};
    std::vector<std::string> watches = {"#obj_gat", "obj_rope.end_attached_to", "world.sheep_pen_completed",
                                        "#obj_treasure_map", "obj_treasure_map.in_brievenbus",
                                        "obj_treasure_map.image_index", "obj_treasure_map.name"};
    watches.insert(watches.end(), sheep.begin(), sheep.end());
    const Reports r = Play("sheep_pen.rec",
                           {kShovel, kBeforeFold, kFoldDug, kBeforeRope, kRopeDug, kLetGo, kBeforeApple, kApple, kTwoIn,
                            kThreeIn},
                           watches);
    const std::string& out = r.Output();
    EXPECT_EQ(r.Item(kShovel, "man"), "obj_schep \"shovel\"") << out;
    // Each dig makes one hole more; the second unties the rope's end from its post.
    EXPECT_EQ(r.Number(kFoldDug, "#obj_gat"), r.Number(kBeforeFold, "#obj_gat") + 1) << out;
    EXPECT_GE(r.Number(kBeforeRope, "obj_rope.end_attached_to"), 100000) << out;
    EXPECT_EQ(r.Number(kRopeDug, "#obj_gat"), r.Number(kBeforeRope, "#obj_gat") + 1) << out;
    EXPECT_EQ(r.Text(kRopeDug, "obj_rope.end_attached_to"), "-4") << out;
    EXPECT_EQ(r.Item(kLetGo, "man"), "noone") << out;
    EXPECT_EQ(r.Item(kBeforeApple, "man"), "noone") << out;
    EXPECT_EQ(r.Item(kApple, "man"), "obj_apple \"apple\"") << out;
    // The sheep within the pen's circle.
    auto inPen = [&](int step) {
        return r.CountWhere(step, sheep, [&](int at, const std::string& s) {
            return std::hypot(r.Coordinate(at, s, "x") - 1160, r.Coordinate(at, s, "y") - 29) < 400;
        });
    };
    // Two of the three: the task is open, no map piece.
    EXPECT_EQ(inPen(kTwoIn), 2) << out;
    EXPECT_EQ(r.Text(kTwoIn, "world.sheep_pen_completed"), "0") << out;
    EXPECT_EQ(r.Text(kTwoIn, "#obj_treasure_map"), "0") << out;
    // All three, the apple still held: done, and the first piece of the map waits in the mailbox.
    EXPECT_EQ(inPen(kThreeIn), 3) << out;
    EXPECT_EQ(r.Item(kThreeIn, "man"), "obj_apple \"apple\"") << out;
    EXPECT_EQ(r.Text(kThreeIn, "world.sheep_pen_completed"), "1") << out;
    EXPECT_EQ(r.Text(kThreeIn, "#obj_treasure_map"), "1") << out;
    EXPECT_EQ(r.Text(kThreeIn, "obj_treasure_map.in_brievenbus"), "1") << out;
    EXPECT_EQ(r.Text(kThreeIn, "obj_treasure_map.image_index"), "0") << out;
    EXPECT_EQ(r.Text(kThreeIn, "obj_treasure_map.name"), "\"piece of map\"") << out;
}

// The orchard task (the world's task checks): from the start to the world's
// shovel, three holes dug in the orchard; an apple put into a hole is
// planted (the recipe list's "plant apple"), and the watering can poured on
// it for more than 50 steps makes it grow into a tree of the player's own
// (the planted apple's and the can's descriptions). The orchard's apple, an
// apple shaken from the open land's tree by its trunk and then one from the
// first grown tree: the moment the third of the player's trees stands within
// 300 of (-643, 543), the task is done and a piece of the treasure map
// appears in the mailbox, the first piece of this game (number 0).
TEST(PlaythroughProcess, ThreeApplesPlantedAndWateredGrowTheOrchardAndAMapPieceAppears)
{
#ifdef __SANITIZE_ADDRESS__
    // 5,400 steps: more than the sanitizer build's time allows. The plants' and tools' tests run the
    // planting, the watering and the growing there.
    GTEST_SKIP() << "too long for the sanitizer build's time";
#endif
    constexpr int kShovel = 1919, kHoles = 2290, kFirstPlanted = 2545, kFirstTree = 2958, kShaken = 3803,
                  kSecondTree = 4583, kThirdPlanted = 5145, kBeforeDone = 5343, kDone = 5344;
    // Every active tree (the culling keeps those near the camera, in no fixed order).
    std::vector<std::string> trees;
    for (int k = 0; k < 16; ++k) trees.push_back("obj_tree@" + std::to_string(k));
    std::vector<std::string> watches = {"#obj_gat", "#obj_applehole", "#obj_tree", "world.orchard_completed",
                                        "#obj_treasure_map", "obj_treasure_map.in_brievenbus",
                                        "obj_treasure_map.image_index", "obj_treasure_map.name"};
    for (const std::string& t : trees) watches.insert(watches.end(), {t, t + ".player_made"});
    const Reports r = Play("orchard.rec",
                           {kShovel, kHoles, kFirstPlanted, kFirstTree, kShaken, kSecondTree, kThirdPlanted,
                            kBeforeDone, kDone},
                           watches);
    const std::string& out = r.Output();
    EXPECT_EQ(r.Item(kShovel, "man"), "obj_schep \"shovel\"") << out;
    EXPECT_EQ(r.Number(kHoles, "#obj_gat"), r.Number(kShovel, "#obj_gat") + 3) << out;
    EXPECT_EQ(r.Item(kHoles, "man"), "noone") << out;
    // Each apple let go at a hole is planted; watered, it turns into a tree.
    EXPECT_EQ(r.Text(kFirstPlanted, "#obj_applehole"), "1") << out;
    EXPECT_EQ(r.Text(kFirstTree, "#obj_applehole"), "0") << out;
    EXPECT_EQ(r.Item(kFirstTree, "man"), "obj_gieter \"watering can\"") << out;
    EXPECT_EQ(r.Item(kShaken, "man"), "obj_apple \"apple\"") << out;
    EXPECT_EQ(r.Text(kSecondTree, "#obj_applehole"), "0") << out;
    EXPECT_EQ(r.Text(kThirdPlanted, "#obj_applehole"), "1") << out;
    // Two trees of the player's own: the task is open, no map piece.
    EXPECT_EQ(r.Text(kBeforeDone, "world.orchard_completed"), "0") << out;
    EXPECT_EQ(r.Text(kBeforeDone, "#obj_treasure_map"), "0") << out;
    // The third: three trees of the player's own within the orchard's circle, the task done, and
    // the first piece of the map waits in the mailbox.
    EXPECT_EQ(r.Text(kDone, "#obj_applehole"), "0") << out;
    EXPECT_EQ(r.CountWhere(kDone, trees,
                           [&](int at, const std::string& t) {
                               return r.Text(at, t + ".player_made") == "1" &&
                                      std::hypot(r.Coordinate(at, t, "x") + 643, r.Coordinate(at, t, "y") - 543) < 300;
                           }),
              3)
        << out;
    EXPECT_EQ(r.Text(kDone, "world.orchard_completed"), "1") << out;
    EXPECT_EQ(r.Text(kDone, "#obj_treasure_map"), "1") << out;
    EXPECT_EQ(r.Text(kDone, "obj_treasure_map.in_brievenbus"), "1") << out;
    EXPECT_EQ(r.Text(kDone, "obj_treasure_map.image_index"), "0") << out;
    EXPECT_EQ(r.Text(kDone, "obj_treasure_map.name"), "\"piece of map\"") << out;
}

// The whole game in one run (the world's task checks, the mailbox's, the
// treasure map's, the camera's and the ending areas' descriptions): the sheep
// pen as in its own route, then, the apple carried back and the shovel
// fetched, the orchard. A task once done stays done; each done task creates
// one piece of the map in the mailbox, numbered in the order the tasks were
// done: the sheep pen's piece 0, the orchard's piece 1. Back at the mailbox
// the player pulls it until it tears loose and throws out all that waits in
// it; one piece let go at the other combines them ("combine pieces"): one map
// holding two pieces, radius 18, still "piece of map", the camera's map flag
// still clear. Then the go-kart: its fourth wheel's tyre mounted, the task is
// done and the third piece, number 2, appears in the mailbox. Then the house:
// its second roofing sheet fastened twice, the fourth piece, number 3. The
// mailbox, sprung back to its foot, pulled again throws both out; combined
// with each other and then with the first map they make one map of all four
// pieces, radius 26, "treasure map!", and the camera's map flag is set. With
// it, the camera turns to the treasure spot once the player is within the
// ending arena's radius, and a hole dug there brings up the end letter (the
// ending's picture, in no mailbox) and the cart; the camera's ending framing
// blends in fully and stays.
TEST(PlaythroughProcess, InOneGameTheFourTasksMakeTheTreasureMapAndTheHoleAtTheRedCrossBringsUpTheEnd)
{
#ifdef __SANITIZE_ADDRESS__
    // 30,000 steps: more than the sanitizer build's time allows (the sheep pen alone is skipped there).
    GTEST_SKIP() << "too long for the sanitizer build's time";
#endif
    constexpr int kPenDone = 5685, kShovelAgain = 7005, kOrchardSpot = 7480, kBeforeOrchard = 10458,
                  kOrchardDone = 10459, kBoxHeld = 11445, kTorn = 11496, kThrown = 11521, kPieceHeld = 11601,
                  kLetGo = 11626, kCombined = 11640, kEnd = 11705, kBeforeKart = 16923, kKartDone = 16924;
    constexpr int kBeforeHouse = 25320, kHouseDone = 25321, kBoxAgain = 25818, kTornAgain = 25876,
                  kThrownAgain = 25901, kNewPiecesCombined = 25977, kMapLetGo = 26072, kBeforeComplete = 26085,
                  kComplete = 26086, kShovelTaken = 27478, kBeforeTurn = 29266, kTurn = 29267, kBeforeDug = 29457,
                  kDug = 29458, kEnding = 29860;
    std::vector<std::string> trees;
    for (int k = 0; k < 16; ++k) trees.push_back("obj_tree@" + std::to_string(k));
    const std::vector<std::string> pieces = {"obj_treasure_map@0", "obj_treasure_map@1"};
    std::vector<std::string> watches = {"world.sheep_pen_completed", "world.orchard_completed", "#obj_treasure_map",
                                        "obj_brievenbus.doe_het", "obj_letter.in_brievenbus",
                                        "o_camera.schatkaart_complete", "world.skelter_completed"};
    std::vector<std::string> wheels;
    for (int k = 0; k < 4; ++k) wheels.push_back("obj_skelter_wiel@" + std::to_string(k) + ".attached");
    watches.insert(watches.end(), wheels.begin(), wheels.end());
    for (const std::string& p : pieces)
        watches.insert(watches.end(), {p + ".image_index", p + ".in_brievenbus", p + ".radius", p + ".name"});
    // The maps culled or not (the culling may put a new piece away in the step it appears).
    const std::vector<std::string> maps = {"~obj_treasure_map@0", "~obj_treasure_map@1", "~obj_treasure_map@2",
                                           "~obj_treasure_map@3"};
    watches.push_back("#~obj_treasure_map");
    for (const std::string& m : maps) {
        watches.insert(watches.end(), {m + ".image_index", m + ".in_brievenbus", m + ".radius", m + ".name"});
        for (int k = 0; k < 4; ++k) watches.push_back(m + ".pieces[" + std::to_string(k) + "]");
    }
    watches.insert(watches.end(), {"world.house_completed", "o_camera.in_einde", "o_camera.einde_lerp",
                                   "obj_einde_arena.dug_out", "#obj_end_letter", "#obj_karretje",
                                   "obj_end_letter.letter_sprite", "obj_end_letter.in_brievenbus",
                                   "obj_karretje.ground_z", "obj_karretje.z"});
    for (const std::string& t : trees) watches.insert(watches.end(), {t, t + ".player_made"});
    const Reports r = Play("one_game.rec",
                           {kPenDone, kShovelAgain, kOrchardSpot, kBeforeOrchard, kOrchardDone, kBoxHeld, kTorn,
                            kThrown, kPieceHeld, kLetGo, kCombined, kEnd, kBeforeKart, kKartDone, kBeforeHouse,
                            kHouseDone, kBoxAgain, kTornAgain, kThrownAgain, kNewPiecesCombined, kMapLetGo,
                            kBeforeComplete, kComplete, kShovelTaken, kBeforeTurn, kTurn, kBeforeDug, kDug, kEnding},
                           watches);
    const std::string& out = r.Output();
    // The pen: the first piece, number 0, in the mailbox; the orchard still open.
    EXPECT_EQ(r.Text(kPenDone, "world.sheep_pen_completed"), "1") << out;
    EXPECT_EQ(r.Text(kPenDone, "world.orchard_completed"), "0") << out;
    EXPECT_EQ(r.Text(kPenDone, "#obj_treasure_map"), "1") << out;
    EXPECT_EQ(r.Text(kPenDone, "obj_treasure_map@0.image_index"), "0") << out;
    EXPECT_EQ(r.Text(kPenDone, "obj_treasure_map@0.in_brievenbus"), "1") << out;
    // The shovel taken again and carried to the orchard.
    EXPECT_EQ(r.Item(kShovelAgain, "man"), "noone") << out;
    EXPECT_EQ(r.Item(kOrchardSpot, "man"), "obj_schep \"shovel\"") << out;
    EXPECT_LT(std::hypot(r.Coordinate(kOrchardSpot, "man", "x") + 643, r.Coordinate(kOrchardSpot, "man", "y") - 543),
              300)
        << out;
    EXPECT_EQ(r.Text(kBeforeOrchard, "world.orchard_completed"), "0") << out;
    EXPECT_EQ(r.Text(kBeforeOrchard, "#obj_treasure_map"), "1") << out;
    // The orchard: three trees of the player's own in its circle, the second piece, number 1, in the mailbox
    // beside the first; the pen stays done.
    EXPECT_EQ(r.CountWhere(kOrchardDone, trees,
                           [&](int at, const std::string& t) {
                               return r.Text(at, t + ".player_made") == "1" &&
                                      std::hypot(r.Coordinate(at, t, "x") + 643, r.Coordinate(at, t, "y") - 543) < 300;
                           }),
              3)
        << out;
    EXPECT_EQ(r.Text(kOrchardDone, "world.orchard_completed"), "1") << out;
    EXPECT_EQ(r.Text(kOrchardDone, "world.sheep_pen_completed"), "1") << out;
    EXPECT_EQ(r.Text(kOrchardDone, "#obj_treasure_map"), "2") << out;
    EXPECT_EQ(r.Text(kOrchardDone, "obj_treasure_map@1.image_index"), "1") << out;
    for (const std::string& p : pieces) {
        EXPECT_EQ(r.Text(kOrchardDone, p + ".in_brievenbus"), "1") << p << "\n" << out;
        EXPECT_EQ(r.Text(kBoxHeld, p + ".in_brievenbus"), "1") << p << "\n" << out;
        EXPECT_EQ(r.Text(kTorn, p + ".in_brievenbus"), "1") << p << "\n" << out;
    }
    // The box held, torn loose, then everything in it thrown out: the letter and both pieces.
    EXPECT_EQ(r.Item(kBoxHeld, "man"), "obj_brievenbus \"mailbox\"") << out;
    EXPECT_EQ(r.Text(kTorn, "obj_brievenbus.doe_het"), "1") << out;
    EXPECT_EQ(r.Item(kTorn, "man"), "noone") << out;
    EXPECT_EQ(r.Text(kThrown, "obj_letter.in_brievenbus"), "0") << out;
    for (const std::string& p : pieces) EXPECT_EQ(r.Text(kThrown, p + ".in_brievenbus"), "0") << p << "\n" << out;
    // One piece carried to the other and let go: one map left, holding both, radius 10 + 4 x 2.
    EXPECT_EQ(r.Item(kPieceHeld, "man"), "obj_treasure_map \"piece of map\"") << out;
    EXPECT_EQ(r.Text(kPieceHeld, "#obj_treasure_map"), "2") << out;
    EXPECT_EQ(r.Item(kLetGo, "man"), "noone") << out;
    for (int step : {kCombined, kEnd}) {
        EXPECT_EQ(r.Text(step, "#obj_treasure_map"), "1") << out;
        EXPECT_EQ(r.Text(step, "obj_treasure_map@0.radius"), "18") << out;
        EXPECT_EQ(r.Text(step, "obj_treasure_map@0.name"), "\"piece of map\"") << out;
        // Two of four: the map is not complete.
        EXPECT_EQ(r.Text(step, "o_camera.schatkaart_complete"), "0") << out;
    }
    // The go-kart: its four wheels' tyres mounted, the task done the step after, the third piece, number 2,
    // in the mailbox beside the combined map (far from the player and the camera, both may be culled there).
    EXPECT_EQ(r.CountWhere(kBeforeKart, wheels, [&](int at, const std::string& w) { return r.Text(at, w) == "1"; }),
              4)
        << out;
    EXPECT_EQ(r.Text(kBeforeKart, "world.skelter_completed"), "0") << out;
    EXPECT_EQ(r.Text(kKartDone, "world.skelter_completed"), "1") << out;
    EXPECT_EQ(r.Text(kKartDone, "world.sheep_pen_completed"), "1") << out;
    EXPECT_EQ(r.Text(kKartDone, "world.orchard_completed"), "1") << out;
    EXPECT_EQ(r.Text(kBeforeKart, "#~obj_treasure_map"), "1") << out;
    EXPECT_EQ(r.Text(kKartDone, "#~obj_treasure_map"), "2") << out;
    EXPECT_EQ(r.CountWhere(kKartDone, maps,
                           [&](int at, const std::string& m) {
                               return r.Text(at, m + ".image_index") == "2" && r.Text(at, m + ".in_brievenbus") == "1";
                           }),
              1)
        << out;
    EXPECT_EQ(r.CountWhere(kKartDone, maps, [&](int at, const std::string& m) { return r.Text(at, m + ".radius") == "18"; }),
              1)
        << out;
    EXPECT_EQ(r.Text(kKartDone, "o_camera.schatkaart_complete"), "0") << out;
    // The maps holding exactly the given pieces (those of the set, no other).
    auto holding = [&](int step, std::initializer_list<int> set) {
        return r.CountWhere(step, maps, [&](int at, const std::string& m) {
            for (int k = 0; k < 4; ++k) {
                const bool wanted = std::find(set.begin(), set.end(), k) != set.end();
                if (r.Text(at, m + ".pieces[" + std::to_string(k) + "]") != (wanted ? "1" : "0")) return false;
            }
            return true;
        });
    };
    auto inMailbox = [&](int step) {
        return r.CountWhere(step, maps, [&](int at, const std::string& m) { return r.Text(at, m + ".in_brievenbus") == "1"; });
    };
    // The house: the fourth task done, the fourth piece, number 3, in the mailbox beside the third.
    EXPECT_EQ(r.Text(kBeforeHouse, "world.house_completed"), "0") << out;
    EXPECT_EQ(r.Text(kBeforeHouse, "#~obj_treasure_map"), "2") << out;
    for (const char* task : {"world.sheep_pen_completed", "world.orchard_completed", "world.skelter_completed",
                             "world.house_completed"})
        EXPECT_EQ(r.Text(kHouseDone, task), "1") << task << "\n" << out;
    EXPECT_EQ(r.Text(kHouseDone, "#~obj_treasure_map"), "3") << out;
    EXPECT_EQ(holding(kHouseDone, {0, 1}), 1) << out;
    EXPECT_EQ(holding(kHouseDone, {2}), 1) << out;
    EXPECT_EQ(holding(kHouseDone, {3}), 1) << out;
    EXPECT_EQ(inMailbox(kHouseDone), 2) << out;
    EXPECT_EQ(r.Text(kHouseDone, "o_camera.schatkaart_complete"), "0") << out;
    // The box taken again and pulled until it tears loose; then both pieces are thrown out.
    EXPECT_EQ(r.Item(kBoxAgain, "man"), "obj_brievenbus \"mailbox\"") << out;
    EXPECT_EQ(r.Text(kTornAgain, "obj_brievenbus.doe_het"), "1") << out;
    EXPECT_EQ(r.Item(kTornAgain, "man"), "noone") << out;
    EXPECT_EQ(inMailbox(kTornAgain), 2) << out;
    EXPECT_EQ(inMailbox(kThrownAgain), 0) << out;
    EXPECT_EQ(r.Text(kThrownAgain, "#~obj_treasure_map"), "3") << out;
    // The two new pieces combined: a map of pieces 2 and 3 beside the map of 0 and 1.
    EXPECT_EQ(r.Text(kNewPiecesCombined, "#~obj_treasure_map"), "2") << out;
    EXPECT_EQ(holding(kNewPiecesCombined, {0, 1}), 1) << out;
    EXPECT_EQ(holding(kNewPiecesCombined, {2, 3}), 1) << out;
    // That map let go at the first: one map of all four, the treasure map, and the camera's flag.
    EXPECT_EQ(r.Item(kMapLetGo, "man"), "noone") << out;
    EXPECT_EQ(r.Text(kBeforeComplete, "o_camera.schatkaart_complete"), "0") << out;
    EXPECT_EQ(r.Text(kComplete, "#~obj_treasure_map"), "1") << out;
    EXPECT_EQ(holding(kComplete, {0, 1, 2, 3}), 1) << out;
    EXPECT_EQ(r.Text(kComplete, "~obj_treasure_map@0.radius"), "26") << out;
    EXPECT_EQ(r.Text(kComplete, "~obj_treasure_map@0.name"), "\"treasure map!\"") << out;
    EXPECT_EQ(r.Text(kComplete, "o_camera.schatkaart_complete"), "1") << out;
    // The shovel fetched; on the way to the treasure spot the camera keeps its ordinary framing until the
    // player is within the ending arena's radius, then turns (its ending blend starts).
    EXPECT_EQ(r.Item(kShovelTaken, "man"), "obj_schep \"shovel\"") << out;
    EXPECT_EQ(r.Text(kBeforeTurn, "o_camera.in_einde"), "0") << out;
    EXPECT_EQ(r.Text(kBeforeTurn, "o_camera.einde_lerp"), "0") << out;
    EXPECT_EQ(r.Text(kTurn, "o_camera.in_einde"), "1") << out;
    EXPECT_GT(r.Number(kTurn, "o_camera.einde_lerp"), 0) << out;
    EXPECT_EQ(r.Item(kTurn, "man"), "obj_schep \"shovel\"") << out;
    // The hole at the red cross: nothing before it; then the end letter, out of any mailbox, showing the
    // ending's picture, and a cart in the hole.
    EXPECT_EQ(r.Text(kBeforeDug, "obj_einde_arena.dug_out"), "0") << out;
    EXPECT_EQ(r.Text(kBeforeDug, "#obj_end_letter"), "0") << out;
    EXPECT_EQ(r.Text(kDug, "obj_einde_arena.dug_out"), "1") << out;
    EXPECT_EQ(r.Text(kDug, "#obj_end_letter"), "1") << out;
    EXPECT_EQ(r.Number(kDug, "#obj_karretje"), r.Number(kBeforeDug, "#obj_karretje") + 1) << out;
    EXPECT_EQ(r.Text(kDug, "obj_end_letter.in_brievenbus"), "0") << out;
    EXPECT_EQ(r.Text(kDug, "obj_end_letter.letter_sprite"), "30") << out; // spr_letter_end
    EXPECT_EQ(r.Text(kDug, "obj_karretje.ground_z"), "-50") << out;
    EXPECT_LT(r.Number(kDug, "obj_karretje.z"), 0) << out;
    // The ending: the camera in its ending framing, blended in fully (0.007 a step), the map complete, the
    // letter and the cart at the spot.
    EXPECT_EQ(r.Text(kEnding, "o_camera.in_einde"), "1") << out;
    EXPECT_GE(r.Number(kEnding, "o_camera.einde_lerp"), 1) << out;
    EXPECT_EQ(r.Text(kEnding, "o_camera.schatkaart_complete"), "1") << out;
    EXPECT_EQ(r.Text(kEnding, "#obj_end_letter"), "1") << out;
    EXPECT_EQ(r.Text(kEnding, "#obj_karretje"), r.Text(kDug, "#obj_karretje")) << out;
}

// The whole game in another order (the world's task checks, the mailbox's,
// the treasure map's and the ending areas' descriptions, the camera's ending
// framing): the one game above as far as the go-kart, then the third piece
// thrown out of the mailbox before the house and let go at the two-piece
// map: one map holding three pieces, radius 22, still "piece of map". The
// house: two roofing sheets fastened by both ends on the shed's beams, the
// task done and the fourth piece, number 3, in the mailbox. Thrown out and let go at the three-piece map: the map holds
// all four pieces, is named "treasure map!", radius 26, and sets the camera's
// `schatkaart_complete`. With the shovel carried to the red cross, the camera
// takes its ending framing once the player is within the ending arena's
// radius; the hole dug there brings up the end letter (the ending's picture,
// out of any mailbox) and the cart, and the letter is taken and read.
TEST(PlaythroughProcess, InOneGameAllFourTasksCompleteTheMapTheCameraTurnsAndTheTreasureIsDugUp)
{
#ifdef __SANITIZE_ADDRESS__
    // 30,000 steps: more than the sanitizer build's time allows (the one game above is skipped there).
    GTEST_SKIP() << "too long for the sanitizer build's time";
#endif
    constexpr int kKartDone = 16924, kThirdBoxHeld = 19065, kThirdTorn = 19116, kThirdThrown = 19141,
                  kThirdPieceHeld = 19247, kThirdLetGo = 19276, kThreeCombined = 19291, kBeforeHouse = 26212,
                  kHouseDone = 26213, kFourthBoxHeld = 26593, kFourthTorn = 26644, kFourthThrown = 26669,
                  kFourthPieceHeld = 26750, kFourthLetGo = 26793, kBeforeComplete = 26806, kComplete = 26807,
                  kShovel = 28177, kOutside = 29798, kBeforeEnding = 29808, kEnding = 29809, kBeforeDug = 29998, kDug = 29999,
                  kLetterTaken = 30156, kRead = 30216;
    // The maps wherever they lie, culled or not (the mailbox is far from the shed and the red cross).
    const std::vector<std::string> maps = {"~obj_treasure_map@0", "~obj_treasure_map@1"};
    std::vector<std::string> watches = {"world.house_completed", "#~obj_treasure_map", "obj_brievenbus.doe_het",
                                        "o_camera.schatkaart_complete", "o_camera.in_einde", "o_camera.einde_lerp",
                                        "obj_einde_arena", "obj_einde_arena.radius", "obj_einde_arena.dug_out",
                                        "#obj_end_letter", "#~obj_karretje", "obj_end_letter.letter_sprite",
                                        "obj_end_letter.in_brievenbus", "obj_end_letter.do_animation",
                                        "obj_end_letter.animation_t", "obj_end_letter.draw_y",
                                        "obj_end_letter.letter_target"};
    for (const std::string& m : maps)
        watches.insert(watches.end(), {m + ".image_index", m + ".in_brievenbus", m + ".radius", m + ".name"});
    const Reports r = Play("whole_game.rec",
                           {kKartDone, kThirdBoxHeld, kThirdTorn, kThirdThrown, kThirdPieceHeld, kThirdLetGo,
                            kThreeCombined, kBeforeHouse, kHouseDone, kFourthBoxHeld, kFourthTorn, kFourthThrown,
                            kFourthPieceHeld, kFourthLetGo, kBeforeComplete, kComplete, kShovel, kOutside, kBeforeEnding,
                            kEnding, kBeforeDug, kDug, kLetterTaken, kRead},
                           watches);
    const std::string& out = r.Output();
    // The map out of the mailbox (the one whose in_brievenbus is 0) and the piece in it, at the step.
    auto mapWhere = [&](int step, const char* inBox) {
        for (const std::string& m : maps)
            if (r.Text(step, m + ".in_brievenbus") == inBox) return m;
        return std::string("none");
    };
    // The go-kart's piece, number 2, waits in the mailbox beside the two-piece map.
    EXPECT_EQ(r.Text(kKartDone, "#~obj_treasure_map"), "2") << out;
    EXPECT_EQ(r.Text(kKartDone, mapWhere(kKartDone, "1") + ".image_index"), "2") << out;
    EXPECT_EQ(r.Text(kKartDone, mapWhere(kKartDone, "0") + ".radius"), "18") << out;
    // The box held, torn loose, the piece thrown out; carried to the map and let go: three pieces in one map.
    EXPECT_EQ(r.Item(kThirdBoxHeld, "man"), "obj_brievenbus \"mailbox\"") << out;
    EXPECT_EQ(r.Text(kThirdTorn, "obj_brievenbus.doe_het"), "1") << out;
    EXPECT_EQ(r.Item(kThirdTorn, "man"), "noone") << out;
    EXPECT_EQ(mapWhere(kThirdThrown, "1"), "none") << out;
    EXPECT_EQ(r.Item(kThirdPieceHeld, "man"), "obj_treasure_map \"piece of map\"") << out;
    EXPECT_EQ(r.Item(kThirdLetGo, "man"), "noone") << out;
    EXPECT_EQ(r.Text(kThirdLetGo, "#~obj_treasure_map"), "2") << out;
    for (int step : {kThreeCombined, kBeforeHouse}) {
        EXPECT_EQ(r.Text(step, "#~obj_treasure_map"), "1") << step << "\n" << out;
        EXPECT_EQ(r.Text(step, maps[0] + ".radius"), "22") << step << "\n" << out;
        EXPECT_EQ(r.Text(step, maps[0] + ".name"), "\"piece of map\"") << step << "\n" << out;
        EXPECT_EQ(r.Text(step, "o_camera.schatkaart_complete"), "0") << step << "\n" << out;
        EXPECT_EQ(r.Text(step, "world.house_completed"), "0") << step << "\n" << out;
    }
    // The house roofed: the fourth piece, number 3, in the mailbox.
    EXPECT_EQ(r.Text(kHouseDone, "world.house_completed"), "1") << out;
    EXPECT_EQ(r.Text(kHouseDone, "#~obj_treasure_map"), "2") << out;
    EXPECT_EQ(r.Text(kHouseDone, mapWhere(kHouseDone, "1") + ".image_index"), "3") << out;
    EXPECT_EQ(r.Text(kHouseDone, mapWhere(kHouseDone, "0") + ".radius"), "22") << out;
    // Out of the mailbox and let go at the map: one map of all four pieces, the camera's flag set.
    EXPECT_EQ(r.Item(kFourthBoxHeld, "man"), "obj_brievenbus \"mailbox\"") << out;
    EXPECT_EQ(r.Text(kFourthTorn, "obj_brievenbus.doe_het"), "1") << out;
    EXPECT_EQ(mapWhere(kFourthThrown, "1"), "none") << out;
    EXPECT_EQ(r.Item(kFourthPieceHeld, "man"), "obj_treasure_map \"piece of map\"") << out;
    EXPECT_EQ(r.Item(kFourthLetGo, "man"), "noone") << out;
    EXPECT_EQ(r.Text(kBeforeComplete, "o_camera.schatkaart_complete"), "0") << out;
    EXPECT_EQ(r.Text(kComplete, "#~obj_treasure_map"), "1") << out;
    EXPECT_EQ(r.Text(kComplete, maps[0] + ".radius"), "26") << out;
    EXPECT_EQ(r.Text(kComplete, maps[0] + ".name"), "\"treasure map!\"") << out;
    for (int step : {kComplete, kShovel, kRead}) EXPECT_EQ(r.Text(step, "o_camera.schatkaart_complete"), "1") << out;
    // The ending framing: off until the player, carrying the shovel, comes within the arena's radius.
    EXPECT_EQ(r.Item(kShovel, "man"), "obj_schep \"shovel\"") << out;
    auto fromArena = [&](int step) {
        return std::hypot(r.Coordinate(step, "man", "x") - r.Coordinate(step, "obj_einde_arena", "x"),
                          r.Coordinate(step, "man", "y") - r.Coordinate(step, "obj_einde_arena", "y"));
    };
    // (The camera reads the player's place before he moves in a step: the framing follows a step later.)
    EXPECT_GE(fromArena(kOutside), r.Number(kOutside, "obj_einde_arena.radius")) << out;
    for (int step : {kOutside, kBeforeEnding}) EXPECT_EQ(r.Text(step, "o_camera.in_einde"), "0") << out;
    EXPECT_EQ(r.Text(kEnding, "o_camera.in_einde"), "1") << out;
    EXPECT_LT(fromArena(kEnding), r.Number(kEnding, "obj_einde_arena.radius")) << out;
    EXPECT_EQ(r.Item(kEnding, "man"), "obj_schep \"shovel\"") << out;
    // The hole at the cross: the end letter with the ending's picture, out of any mailbox, and one cart more.
    EXPECT_EQ(r.Text(kBeforeDug, "obj_einde_arena.dug_out"), "0") << out;
    EXPECT_EQ(r.Text(kBeforeDug, "#obj_end_letter"), "0") << out;
    EXPECT_EQ(r.Text(kDug, "obj_einde_arena.dug_out"), "1") << out;
    EXPECT_EQ(r.Text(kDug, "#obj_end_letter"), "1") << out;
    EXPECT_EQ(r.Number(kDug, "#~obj_karretje"), r.Number(kBeforeDug, "#~obj_karretje") + 1) << out;
    EXPECT_EQ(r.Text(kDug, "obj_end_letter.in_brievenbus"), "0") << out;
    EXPECT_EQ(r.Text(kDug, "obj_end_letter.letter_sprite"), "30") << out; // spr_letter_end
    // The letter taken and read for 60 steps, in the middle of the screen; the camera still in its ending
    // framing, blended in by now.
    EXPECT_EQ(r.Item(kLetterTaken, "man"), "obj_end_letter \"letter\"") << out;
    EXPECT_EQ(r.Item(kRead, "man"), "obj_end_letter \"letter\"") << out;
    EXPECT_EQ(r.Text(kRead, "obj_end_letter.do_animation"), "1") << out;
    EXPECT_GT(r.Number(kRead, "obj_end_letter.animation_t"), 0.99) << out;
    EXPECT_NEAR(r.Number(kRead, "obj_end_letter.draw_y"), r.Number(kRead, "obj_end_letter.letter_target"), 1) << out;
    for (int step : {kDug, kRead}) EXPECT_EQ(r.Text(step, "o_camera.in_einde"), "1") << step << "\n" << out;
    EXPECT_GT(r.Number(kRead, "o_camera.einde_lerp"), r.Number(kEnding, "o_camera.einde_lerp")) << out;
}

// The treasure spot (the ending areas' description): from the start to the
// world's shovel, carried to the red cross in the forest's eastern lobe, a
// hole dug less than 90 from its centre brings the treasure up, whether or
// not the map is complete: the end letter (its picture the ending's, not in
// the mailbox) and the cart, its ground 50 below the ground in the hole. The
// player takes the letter and reads it: it rises to the middle of the
// screen. Without a complete map the camera keeps its ordinary framing.
TEST(PlaythroughProcess, AHoleDugAtTheRedCrossBringsUpTheEndLetterAndTheCart)
{
#ifdef __SANITIZE_ADDRESS__
    // 3,400 steps carrying the shovel across the garden: more than the sanitizer build's time allows.
    // The world's and the camera's tests run the dig-out and the ending framing there.
    GTEST_SKIP() << "too long for the sanitizer build's time";
#endif
    constexpr int kShovel = 1919, kArrived = 3138, kBeforeDug = 3194, kDug = 3195, kLetGo = 3215, kTaken = 3300,
                  kRead = 3360;
    const Reports r = Play("red_cross.rec", {kShovel, kArrived, kBeforeDug, kDug, kLetGo, kTaken, kRead},
                           {"obj_einde_arena", "obj_einde_arena.dug_out", "#obj_end_letter", "#obj_karretje",
                            "obj_end_letter.letter_sprite", "obj_end_letter.in_brievenbus",
                            "obj_end_letter.do_animation", "obj_end_letter.animation_t", "obj_end_letter.draw_y",
                            "obj_end_letter.letter_target", "obj_karretje.ground_z", "obj_karretje.z",
                            "o_camera.schatkaart_complete", "o_camera.in_einde"});
    const std::string& out = r.Output();
    EXPECT_EQ(r.Item(kShovel, "man"), "obj_schep \"shovel\"") << out;
    // The ending arena where the layout places it; the player beside it with the shovel.
    EXPECT_EQ(r.Coordinate(kArrived, "obj_einde_arena", "x"), 1691) << out;
    EXPECT_EQ(r.Coordinate(kArrived, "obj_einde_arena", "y"), 1691) << out;
    EXPECT_LT(std::hypot(r.Coordinate(kArrived, "man", "x") - 1691, r.Coordinate(kArrived, "man", "y") - 1691), 90)
        << out;
    EXPECT_EQ(r.Item(kArrived, "man"), "obj_schep \"shovel\"") << out;
    // Nothing comes up before the hole.
    for (int step : {kArrived, kBeforeDug}) {
        EXPECT_EQ(r.Text(step, "obj_einde_arena.dug_out"), "0") << out;
        EXPECT_EQ(r.Text(step, "#obj_end_letter"), "0") << out;
    }
    // The hole: the end letter, out of any mailbox, showing the ending's picture, and a cart in the hole.
    EXPECT_EQ(r.Text(kDug, "obj_einde_arena.dug_out"), "1") << out;
    EXPECT_EQ(r.Text(kDug, "#obj_end_letter"), "1") << out;
    EXPECT_EQ(r.Number(kDug, "#obj_karretje"), r.Number(kBeforeDug, "#obj_karretje") + 1) << out;
    EXPECT_EQ(r.Text(kDug, "obj_end_letter.in_brievenbus"), "0") << out;
    EXPECT_EQ(r.Text(kDug, "obj_end_letter.letter_sprite"), "30") << out; // spr_letter_end
    EXPECT_EQ(r.Text(kDug, "obj_karretje.ground_z"), "-50") << out;
    EXPECT_LT(r.Number(kDug, "obj_karretje.z"), 0) << out;
    // The shovel let go, the letter taken and read for 60 steps: in the middle of the screen.
    EXPECT_EQ(r.Item(kLetGo, "man"), "noone") << out;
    EXPECT_EQ(r.Item(kTaken, "man"), "obj_end_letter \"letter\"") << out;
    EXPECT_EQ(r.Item(kRead, "man"), "obj_end_letter \"letter\"") << out;
    EXPECT_EQ(r.Text(kRead, "obj_end_letter.do_animation"), "1") << out;
    EXPECT_GT(r.Number(kRead, "obj_end_letter.animation_t"), 0.99) << out;
    EXPECT_NEAR(r.Number(kRead, "obj_end_letter.draw_y"), r.Number(kRead, "obj_end_letter.letter_target"), 1) << out;
    // No map pieces: the ending's framing stays off at the spot.
    for (int step : {kDug, kRead}) {
        EXPECT_EQ(r.Text(step, "o_camera.schatkaart_complete"), "0") << out;
        EXPECT_EQ(r.Text(step, "o_camera.in_einde"), "0") << out;
    }
}

// The ending as a player sees it in the game's own 800 x 600 window: the
// whole game above played back drawn (its route follows the headless run
// there; a larger screen widens the view and the culling around it, and the
// route drifts) and stopped while the end letter dug up at the red cross is
// read: its message in the middle of the window, over the garden seen from
// the camera's ending framing.
TEST(PlaythroughProcess, TheEndLetterReadInTheEndingsFramingOnTheGamesOwnWindow)
{
#ifdef __SANITIZE_ADDRESS__
    // 30,216 steps drawn: far more than the sanitizer build's time allows.
    GTEST_SKIP() << "too long for the sanitizer build's time";
#endif
    if (!fs::exists(XScreen::kServer)) GTEST_SKIP() << "no Xvfb";
    constexpr int kRead = 30216; // the whole game's letter read (kRead there)
    const Reports r = ExpectPictureOnScreen(
        "whole_game.rec", kRead, 800, 600, {0, 0, 800, 600}, "tests/game_process/data/ending.png",
        {"o_camera.schatkaart_complete", "o_camera.in_einde", "obj_einde_arena.dug_out",
         "obj_end_letter.letter_sprite", "obj_end_letter.do_animation", "obj_end_letter.animation_t"});
    // The drawn run reached the same ending as the headless one: the map complete, the camera in its
    // ending framing, the hole dug and its letter, the ending's, held and raised to be read.
    const std::string& out = r.Output();
    EXPECT_EQ(r.Text(kRead, "o_camera.schatkaart_complete"), "1") << out;
    EXPECT_EQ(r.Text(kRead, "o_camera.in_einde"), "1") << out;
    EXPECT_EQ(r.Text(kRead, "obj_einde_arena.dug_out"), "1") << out;
    EXPECT_EQ(r.Item(kRead, "man"), "obj_end_letter \"letter\"") << out;
    EXPECT_EQ(r.Text(kRead, "obj_end_letter.letter_sprite"), "30") << out; // spr_letter_end
    EXPECT_EQ(r.Text(kRead, "obj_end_letter.do_animation"), "1") << out;
    EXPECT_GT(r.Number(kRead, "obj_end_letter.animation_t"), 0.99) << out;
}

// The house task (the world's task checks, the joints' and the roofing
// sheet's descriptions): a held roofing sheet is offered only the sheet
// points of beams held by two joints or more that stand in no hole, and at
// the start only the cross beam has a joint (to the short post). From the
// start, the scissors snipped at the sheep pen's sheep shear it: two wools. A
// wool let go near an end of a beam flies there and winds itself round it, a
// new rope point. With a rope point at each end, the orchard's beam is tied
// by one to the tall post's knot and by the other to the short post's knot,
// where the cross beam is tied: the orchard's beam and the cross beam are
// each held by two joints and lie free. Each roofing sheet is let go with one
// rope point by a free sheet point of one of them (one joint: fastened, not
// yet counted) and then with its other by one of the other beam. The moment
// the second sheet is fastened twice, two sheets fastened at two points or
// more lie within 300 of (235, 122): the task is done and a piece of the
// treasure map appears in the mailbox, the first piece of this game (number 0).
TEST(PlaythroughProcess, TwoRoofingSheetsFastenedByBothEndsOnTheShedsBeamsCompleteTheHouse)
{
#ifdef __SANITIZE_ADDRESS__
    // 7,900 steps: more than the sanitizer build's time allows. The beams', the wool's and the sheet's tests
    // run the rope points, the joints and the fastening there.
    GTEST_SKIP() << "too long for the sanitizer build's time";
#endif
    constexpr int kScissors = 1315, kShorn = 1434, kFirstRope = 3917, kSecondRope = 4270, kToPost = 4869,
                  kToCross = 5045, kFirstSheetOnce = 6061, kFirstSheetTwice = 6290, kSecondSheetOnce = 7666,
                  kBeforeDone = 7912, kDone = 7913;
    // Every active beam (exactly obj_balk: the posts, the cross beam, the short beam and the orchard's).
    std::vector<std::string> beams;
    for (int k = 0; k < 6; ++k) beams.push_back("obj_balk@" + std::to_string(k));
    const std::vector<std::string> sheets = {"obj_golfplaat@0", "obj_golfplaat@1"};
    std::vector<std::string> watches = {"#obj_wol", "world.house_completed", "#obj_treasure_map",
                                        "obj_treasure_map.in_brievenbus", "obj_treasure_map.image_index",
                                        "obj_treasure_map.name"};
    for (const std::string& b : beams)
        watches.insert(watches.end(), {b + ".vastgemaakt_count", b + ".my_gat", b + ".touwen"});
    for (const std::string& s : sheets) watches.insert(watches.end(), {s, s + ".vastgemaakt_count"});
    const Reports r = Play("roof.rec",
                           {kScissors, kShorn - 1, kShorn, kFirstRope - 1, kFirstRope, kSecondRope - 1, kSecondRope,
                            kToPost - 1, kToPost, kToCross - 1, kToCross, kFirstSheetOnce - 1, kFirstSheetOnce,
                            kFirstSheetTwice - 1, kFirstSheetTwice, kSecondSheetOnce - 1, kSecondSheetOnce,
                            kBeforeDone, kDone},
                           watches);
    const std::string& out = r.Output();
    // The rope points and joints of all active beams, and the beams a held sheet would be offered.
    auto sum = [&](int step, const char* variable) {
        double total = 0;
        for (const std::string& b : beams)
            if (r.Text(step, b + "." + variable) != "none") total += r.Number(step, b + "." + variable);
        return total;
    };
    auto sheetBeams = [&](int step) {
        return r.CountWhere(step, beams, [&](int at, const std::string& b) {
            return r.Text(at, b + ".vastgemaakt_count") != "none" && r.Number(at, b + ".vastgemaakt_count") >= 2 &&
                   r.Text(at, b + ".my_gat") == "-4";
        });
    };
    // The sheets fastened at exactly n points, and those fastened at two or more within the house's circle.
    auto fastened = [&](int step, int n) {
        return r.CountWhere(step, sheets, [&](int at, const std::string& s) {
            return r.Text(at, s + ".vastgemaakt_count") == std::to_string(n);
        });
    };
    auto roofing = [&](int step) {
        return r.CountWhere(step, sheets, [&](int at, const std::string& s) {
            return r.Number(at, s + ".vastgemaakt_count") >= 2 &&
                   std::hypot(r.Coordinate(at, s, "x") - 235, r.Coordinate(at, s, "y") - 122) < 300;
        });
    };
    EXPECT_EQ(r.Item(kScissors, "man"), "obj_schaar \"scissors\"") << out;
    // The snip: two wools.
    EXPECT_EQ(r.Text(kShorn - 1, "#obj_wol"), "0") << out;
    EXPECT_EQ(r.Text(kShorn, "#obj_wol"), "2") << out;
    // Each wool let go at an end of the orchard's beam becomes a rope point of it.
    EXPECT_EQ(r.Text(kFirstRope, "#obj_wol"), "1") << out;
    EXPECT_EQ(sum(kFirstRope, "touwen"), sum(kFirstRope - 1, "touwen") + 1) << out;
    EXPECT_EQ(r.Text(kSecondRope, "#obj_wol"), "0") << out;
    EXPECT_EQ(sum(kSecondRope, "touwen"), sum(kSecondRope - 1, "touwen") + 1) << out;
    // Each tie is one joint, counted on each of the two bodies' leaders: two more.
    EXPECT_EQ(sum(kToPost, "vastgemaakt_count"), sum(kToPost - 1, "vastgemaakt_count") + 2) << out;
    EXPECT_EQ(sum(kToCross, "vastgemaakt_count"), sum(kToCross - 1, "vastgemaakt_count") + 2) << out;
    // Before the second tie no free beam is held twice; after it two are: the orchard's and the cross beam.
    for (int step : {kScissors, kSecondRope, kToPost, kToCross - 1}) EXPECT_EQ(sheetBeams(step), 0) << step << "\n" << out;
    for (int step : {kToCross, kDone}) EXPECT_EQ(sheetBeams(step), 2) << step << "\n" << out;
    // The sheets: loose until the first is let go by a sheet point, once, then twice; then the second.
    EXPECT_EQ(fastened(kFirstSheetOnce - 1, 0), 2) << out;
    EXPECT_EQ(fastened(kFirstSheetOnce, 1), 1) << out;
    EXPECT_EQ(fastened(kFirstSheetTwice - 1, 1), 1) << out;
    EXPECT_EQ(fastened(kFirstSheetTwice, 2), 1) << out;
    EXPECT_EQ(fastened(kSecondSheetOnce - 1, 0), 1) << out;
    EXPECT_EQ(fastened(kSecondSheetOnce, 1), 1) << out;
    // One sheet fastened twice, the other once: the task is open, no map piece.
    for (int step : {kFirstSheetTwice, kBeforeDone}) {
        EXPECT_EQ(roofing(step), 1) << step << "\n" << out;
        EXPECT_EQ(r.Text(step, "world.house_completed"), "0") << step << "\n" << out;
        EXPECT_EQ(r.Text(step, "#obj_treasure_map"), "0") << step << "\n" << out;
    }
    // Both: done, and the first piece of the map waits in the mailbox.
    EXPECT_EQ(roofing(kDone), 2) << out;
    EXPECT_EQ(r.Item(kDone, "man"), "noone") << out;
    EXPECT_EQ(r.Text(kDone, "world.house_completed"), "1") << out;
    EXPECT_EQ(r.Text(kDone, "#obj_treasure_map"), "1") << out;
    EXPECT_EQ(r.Text(kDone, "obj_treasure_map.in_brievenbus"), "1") << out;
    EXPECT_EQ(r.Text(kDone, "obj_treasure_map.image_index"), "0") << out;
    EXPECT_EQ(r.Text(kDone, "obj_treasure_map.name"), "\"piece of map\"") << out;
}

// The end letter read at the red cross as a player sees it on a 1280 x 720
// screen: the ending's message under its red cross.
TEST(PlaythroughProcess, TheEndLetterReadOnA1280By720ScreenShowsTheEndingsMessage)
{
#ifdef __SANITIZE_ADDRESS__
    // 3,360 steps drawn on a 1280 x 720 screen: more than the sanitizer build's time allows.
    GTEST_SKIP() << "too long for the sanitizer build's time";
#endif
    if (!fs::exists(XScreen::kServer)) GTEST_SKIP() << "no Xvfb";
    ExpectLetterOnScreen("red_cross.rec", 3360, "tests/game_process/data/letter_end.png");
}

} // namespace
