// The real game played back from a committed key recording on a 640 x 360
// screen of its own: the intro's logo, the title and its prompt, a first Z that
// brings in the title's list, a second Z (150 steps later) that plays, the
// player walking out of the start area on his own, Escape opening the pause
// menu, down, down and X quitting with exit code 0.
//
// Steps run in real time, so the test cannot grab a given step: for each stage
// it grabs the window until the picture equals the stage's reference (within
// the stage's region) or the stage's check holds, and the recording holds each
// stage for several seconds. The pause menu opens only while the player is
// under control (`controlled` = 1), so its stage shows that the walk out gave
// control back.
//
// The runner with the probe (tests/game_process/probe) also reports the
// state at the steps the intro's and the menus' descriptions give: after 100
// steps the maker's first half typed out and the second not begun, after 169
// the logo gone, the title's prompt by step 450, and control handed back to
// the player once "play" has led him out of the start area.
//
// VL_WRITE_REFERENCES=1 writes the recording and the logo's reference anew:
// the first picture, after the start, that holds still for the stage's time
// (look at it before committing).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "GameOnScreen.h"
#include "support/GameRecordings.h"
#include "support/PictureTest.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640, kHeight = 360;
// The game's save area below XDG_DATA_HOME, where playback looks first.
constexpr const char* kSaveFolder = "Tarvo & Mirlen's Open Field";

// The intro's background, #FF2070, as BGRA.
bool Pink(const uint8_t* p) { return p[2] == 0xFF && p[1] == 0x20 && p[0] == 0x70; }

// The intro's pink with the maker's whole name in the region: its six letters
// cover some 4,000 pixels of the band and reach some 210 pixels across (its
// first five only some 175).
bool NameOnPink(const std::vector<uint8_t>& bgra, PictureRegion region)
{
    int pink = 0, other = 0, left = region.x + region.width, right = -1;
    for (int y = region.y; y < region.y + region.height; ++y)
        for (int x = region.x; x < region.x + region.width; ++x) {
            if (Pink(&bgra[(size_t(y) * kWidth + size_t(x)) * 4])) {
                ++pink;
                continue;
            }
            ++other;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    return other > 500 && pink > 4 * other && right - left >= 200;
}

// The menus' cream (#FFEECE), in which the title's name, its prompt and the
// selected entry of a list are drawn (the other entries are black): the
// pixels of it in the region.
int CreamIn(const std::vector<uint8_t>& bgra, PictureRegion region)
{
    int cream = 0;
    for (int y = region.y; y < region.y + region.height; ++y)
        for (int x = region.x; x < region.x + region.width; ++x) {
            const uint8_t* p = &bgra[(size_t(y) * kWidth + size_t(x)) * 4];
            cream += p[0] == 0xCE && p[1] == 0xEE && p[2] == 0xFF;
        }
    return cream;
}

// Where the title's name, its first entry ("play") and its prompt stand on the 640 x 360 screen.
constexpr PictureRegion kNameBand{200, 55, 240, 40}, kPlayBand{240, 160, 160, 25}, kPromptBand{220, 298, 200, 22};

bool PromptShown(const std::vector<uint8_t>& bgra, PictureRegion) { return CreamIn(bgra, kPromptBand) >= 40; }
bool ListShown(const std::vector<uint8_t>& bgra, PictureRegion)
{
    return CreamIn(bgra, kPlayBand) >= 20 && CreamIn(bgra, kPromptBand) < 10;
}
bool TitleGone(const std::vector<uint8_t>& bgra, PictureRegion)
{
    return CreamIn(bgra, kNameBand) < 10 && CreamIn(bgra, kPlayBand) < 10;
}
bool SelectedIn(const std::vector<uint8_t>& bgra, PictureRegion region) { return CreamIn(bgra, region) >= 12; }

struct Stage {
    const char* reference; // null: the stage is its check alone
    const char* what;
    PictureRegion region; // empty: the whole window
    size_t differing;     // pixels that may differ
    double still;         // seconds the picture holds when its reference is written
    bool (*check)(const std::vector<uint8_t>& bgra, PictureRegion region);
};

// The logo swings and animates until the intro ends, and its swing moves the
// name's rows by a pixel now and then: the first stage is the band of the name
// above the figure, in which 600 of its 38,400 pixels may differ (some rows of
// the name, or a letter of it). Behind the title and the pause menu the world
// lives on (the neighbour walks, the plants sway, leaves fall, the camera
// moves): those stages are checks of the menus' cream in their bands, the
// pause menu's entries standing beside the player wherever the camera is.
const Stage kStages[] = {
    {"tests/game_process/data/title_to_quit_logo.png", "the intro's pink screen with the maker's name",
     {0, 40, kWidth, 60}, 600, 0.5, NameOnPink},
    {nullptr, "the title with \"press x or z\"", {}, 0, 0, PromptShown},
    {nullptr, "the title's list after the first Z, \"play\" selected", {}, 0, 0, ListShown},
    {nullptr, "the player out of the start area after the second Z, no title", {}, 0, 0, TitleGone},
    {nullptr, "the pause menu after Escape, \"continue\" selected", {240, 25, 160, 30}, 0, 0, SelectedIn},
    {nullptr, "the pause menu after down, down, \"quit\" selected", {240, 145, 160, 30}, 0, 0, SelectedIn},
};

// The game's window as opaque BGRA pixels; empty while it is not shown at the screen's size.
std::vector<uint8_t> GrabBgra(GameOnScreen& run)
{
    const Grab grab = GrabWindowOf(run.screen().display(), run.game().Pid());
    if (grab.width != kWidth || grab.height != kHeight) return {};
    std::vector<uint8_t> bgra(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0, n = size_t(kWidth) * kHeight; i < n; ++i) {
        bgra[i * 4] = grab.rgb[i * 3 + 2];
        bgra[i * 4 + 1] = grab.rgb[i * 3 + 1];
        bgra[i * 4 + 2] = grab.rgb[i * 3];
        bgra[i * 4 + 3] = 255;
    }
    return bgra;
}

bool Within(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const Stage& stage)
{
    return PictureTest_Difference(a.data(), b.data(), kWidth, kHeight, 3, stage.region).pixels <= stage.differing;
}

using Clock = std::chrono::steady_clock;
constexpr auto kStageLimit = std::chrono::seconds(150);

// Grabs until the stage's check holds (the grab then goes to `shown`).
std::string WaitForCheck(GameOnScreen& run, const Stage& stage, std::vector<uint8_t>* shown)
{
    const auto end = Clock::now() + kStageLimit;
    while (!run.game().Ended() && Clock::now() < end) {
        std::vector<uint8_t> bgra = GrabBgra(run);
        if (!bgra.empty() && stage.check(bgra, stage.region)) {
            if (shown) *shown = std::move(bgra);
            return "";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return run.game().Ended() ? "the game ended" : "the time is up";
}

// Grabs until the window shows the stage's reference; the last grab and the
// first differing pixel otherwise.
std::string WaitForStage(GameOnScreen& run, const Stage& stage)
{
    if (!stage.reference) return WaitForCheck(run, stage, nullptr);
    int width = 0, height = 0;
    const std::vector<uint8_t> reference = PictureTest_ReadReference(stage.reference, &width, &height);
    if (reference.empty() || width != kWidth || height != kHeight)
        return std::string("no reference of ") + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " in " +
               stage.reference;
    if (stage.check && !stage.check(reference, stage.region)) return std::string("the reference does not show ") + stage.what;
    std::vector<uint8_t> last;
    const auto end = Clock::now() + kStageLimit;
    while (!run.game().Ended() && Clock::now() < end) {
        std::vector<uint8_t> bgra = GrabBgra(run);
        if (!bgra.empty()) {
            if (Within(reference, bgra, stage)) return "";
            last = std::move(bgra);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string failure = run.game().Ended() ? "the game ended" : "the time is up";
    if (last.empty()) return failure + "; no grab of the window";
    const PictureDifference d = PictureTest_Difference(reference.data(), last.data(), kWidth, kHeight, 3, stage.region);
    const std::string written = PictureTest_RunPicturePath(stage.reference);
    PictureTest_WriteBgra(written, last.data(), kWidth, kHeight, PictureAlpha::Opaque);
    return failure + "; the last grab differs in " + std::to_string(d.pixels) + " pixels, the first at (" +
           std::to_string(d.x) + ", " + std::to_string(d.y) + "): " + written;
}

// Writes the stage's reference: the first picture that differs from the
// previous stage's and then holds still (within the stage's pixels) for the
// stage's time; `previous` becomes this stage's picture.
std::string WriteStage(GameOnScreen& run, const Stage& stage, std::vector<uint8_t>& previous)
{
    if (!stage.reference) return WaitForCheck(run, stage, &previous);
    std::vector<uint8_t> candidate;
    auto since = Clock::now();
    const auto end = Clock::now() + kStageLimit;
    while (!run.game().Ended() && Clock::now() < end) {
        std::vector<uint8_t> bgra = GrabBgra(run);
        const bool shown = !bgra.empty() && (previous.empty() || !Within(previous, bgra, stage)) &&
                           (!stage.check || stage.check(bgra, stage.region));
        if (!shown) {
            candidate.clear();
        } else if (candidate.empty() || !Within(candidate, bgra, stage)) {
            candidate = std::move(bgra);
            since = Clock::now();
        } else if (Clock::now() - since >= std::chrono::duration<double>(stage.still)) {
            previous = candidate;
            const std::string path = PictureTest_ReferencePath(stage.reference);
            return PictureTest_WriteBgra(path, candidate.data(), kWidth, kHeight, PictureAlpha::Opaque)
                       ? ""
                       : "cannot write " + path;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "no still picture came";
}

TEST(TitleToQuitProcess, FromTheLogoThroughTheTitleAndThePauseMenuToQuitting)
{
    if (!fs::exists(XScreen::kServer)) GTEST_SKIP() << "no Xvfb";
    // The committed recording in a save area of the test's own.
    const fs::path data = TestPaths::MakeTempDir("title_to_quit");
    fs::create_directories(data / kSaveFolder);
    WriteGameRecording("title_to_quit.rec", (data / kSaveFolder).string());
    const std::string steps = "100,169,450,905,1204";
    const std::string watches = "#intro,intro.t1,intro.t2,intro.name_second_started,o_camera.menu,o_camera.title_t,"
                                "o_camera.xz_pressed,o_camera.ga_uit_menu,man.controlled";
    GameOnScreen run("640x360x24", "title_to_quit_run", {"-playback", "title_to_quit.rec"},
                     {"XDG_DATA_HOME=" + data.string(), "VELMORA_PROBE_STEPS=" + steps,
                      "VELMORA_PROBE_WATCH=" + watches},
                     TestPaths::ProbeExecutable());
    ASSERT_TRUE(run.started()) << "no X server could be started";
    ASSERT_TRUE(run.WaitForLog("Entering main loop.", 100)) << run.Report();

    std::vector<uint8_t> previous;
    for (const Stage& stage : kStages) {
        const std::string failure =
            PictureTest_WritingReferences() ? WriteStage(run, stage, previous) : WaitForStage(run, stage);
        ASSERT_EQ(failure, "") << stage.what << "\n" << run.Report();
    }
    // X on "quit" ends the game through its shutdown.
    const ProcessResult result = run.game().Wait(120);
    EXPECT_TRUE(result.exited) << "signal " << result.signal << "\n" << run.Report();
    EXPECT_EQ(result.exitCode, 0) << run.Report();
    const std::string log = run.log();
    EXPECT_NE(log.find("minFPS, maxFPS, avgFPS"), std::string::npos) << run.Report();
    EXPECT_EQ(log.find("ERROR in"), std::string::npos) << run.Report();
    // The recording opened and played whole.
    for (const char* complaint : {"playback file", "Playback of"})
        EXPECT_EQ(log.find(complaint), std::string::npos) << run.Report();

    // The steps the descriptions give, as the probe reported them.
    const std::string output = run.game().Output();
    auto at = [&](int step, const std::string& watch) {
        const std::string lead = "probe after " + std::to_string(step) + " steps: " + watch + " = ";
        const size_t from = output.find(lead);
        return from == std::string::npos ? std::string("missing")
                                         : output.substr(from + lead.size(), output.find('\n', from) - from - lead.size());
    };
    auto number = [&](int step, const std::string& watch) { return std::atof(at(step, watch).c_str()); };
    // Step 100: the first half's three letters show (its counter past 3), the second half has not begun.
    EXPECT_EQ(at(100, "#intro"), "1") << output;
    EXPECT_GE(number(100, "intro.t1"), 3) << output;
    EXPECT_EQ(at(100, "intro.name_second_started"), "0") << output;
    EXPECT_EQ(at(100, "intro.t2"), "0") << output;
    // Step 169: the logo is gone (the intro shows the background alone, then removes itself).
    EXPECT_EQ(at(169, "#intro"), "0") << output;
    // By step 450 the title shows its prompt: the title menu open, the clock at 4, no start press yet.
    EXPECT_EQ(at(450, "o_camera.menu"), "1") << output;
    EXPECT_NEAR(number(450, "o_camera.title_t"), 4, 1e-9) << output;
    EXPECT_EQ(at(450, "o_camera.xz_pressed"), "0") << output;
    // "play" (the second Z, steps 903 and 904) closes the title; the player is led out of the start area...
    EXPECT_EQ(at(905, "o_camera.menu"), "0") << output;
    EXPECT_EQ(at(905, "o_camera.ga_uit_menu"), "1") << output;
    EXPECT_EQ(at(905, "man.controlled"), "0") << output;
    // ...and within 300 steps has control again, which ends the leaving.
    EXPECT_EQ(at(1204, "man.controlled"), "1") << output;
    EXPECT_EQ(at(1204, "o_camera.ga_uit_menu"), "0") << output;
}

} // namespace
