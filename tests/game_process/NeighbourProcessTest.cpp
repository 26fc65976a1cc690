// The real game played back from an input recording: the second player picks
// "mirlen: p2" in the title's options, starts the game and then holds D; the
// neighbour (its teal shirt) walks away from the player (his orange shirt) on
// the screen, while nothing steers the player.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "GameOnScreen.h"
#include "support/KeyRecording.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDown = 40, kUp = 38, kZ = 'Z', kD = 'D';

// The centre of the pixels of one colour (within 6 in each channel); count 0 when none.
struct Spot {
    double x = 0, y = 0;
    int count = 0;
};
Spot Find(const Grab& grab, int r, int g, int b)
{
    Spot spot;
    for (int y = 0; y < grab.height; y += 2)
        for (int x = 0; x < grab.width; x += 2) {
            const uint8_t* p = grab.At(x, y);
            if (std::abs(p[0] - r) <= 6 && std::abs(p[1] - g) <= 6 && std::abs(p[2] - b) <= 6) {
                spot.x += x;
                spot.y += y;
                ++spot.count;
            }
        }
    if (spot.count) {
        spot.x /= spot.count;
        spot.y /= spot.count;
    }
    return spot;
}

TEST(NeighbourProcess, TheSecondPlayerWalksTheNeighbourWithTheKeys)
{
    if (!fs::exists(XScreen::kServer)) GTEST_SKIP() << "no Xvfb";
    // The recording in a save area of the test's own.
    const fs::path saves = fs::path(TestPaths::MakeTempDir("neighbour_saves"));
    fs::create_directories(saves / "Tarvo & Mirlen's Open Field");
    // The title shows its prompt once its clock has run 4 seconds (the intro
    // takes the first 170 steps); a start key there opens its list: options,
    // down to "mirlen", switched to p2, back, up to "play", started; then D
    // held. A record cut short ends the playback with a line on the log,
    // keeping the last step's input.
    KeyRecording keys;
    keys.Idle(500).Hold(kZ, 1).Idle(19);
    for (const int key : {kDown, kZ, kDown, kDown, kDown, kZ, kDown, kZ, kUp, kZ}) keys.Hold(key, 1).Idle(9);
    keys.Idle(80).Hold(kD, 20);
    std::vector<uint8_t> bytes = keys.Records();
    bytes.resize(bytes.size() + 100);
    {
        std::ofstream file(saves / "Tarvo & Mirlen's Open Field" / "p2.bin", std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    GameOnScreen run("1280x1024x24", "neighbour_playback", {"-playback", "p2.bin"},
                     {"XDG_DATA_HOME=" + saves.string()});
    ASSERT_TRUE(run.started()) << "no X server could be started";
    ASSERT_TRUE(run.WaitForLog("Playback of p2.bin stopped", 300)) << run.Report();
    // Both characters walk out of the start area by themselves once "play" is
    // chosen; then D, still held, walks the neighbour to the player's right,
    // along the camera's x axis (rotation 0 at the start): the neighbour's
    // place on the screen less the player's grows. Only grabs that show both
    // shirts count (a crown or a bush may hide one of them for a while).
    auto rightOfPlayer = [&](double& distance) {
        const Grab grab = GrabWindowOf(run.screen().display(), run.game().Pid());
        const Spot neighbour = Find(grab, 0x65, 0xBF, 0xBD), player = Find(grab, 0xEA, 0x88, 0x3C);
        if (neighbour.count == 0 || player.count == 0) return false;
        distance = neighbour.x - player.x;
        return true;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    double first = 0, now = 0;
    bool seen = false;
    while (!run.game().Ended() && std::chrono::steady_clock::now() < end && !(seen && now >= first + 60)) {
        double distance = 0;
        if (rightOfPlayer(distance)) {
            if (!seen) first = distance;
            seen = true;
            now = distance;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(seen) << "no grab showed both the neighbour's teal shirt and the player's orange one";
    EXPECT_GE(now, first + 60) << "the neighbour stayed at " << first << " -> " << now << " from the player";
    run.game().Signal(SIGTERM);
    const ProcessResult result = run.game().Wait(60);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exitCode, 0) << run.Report();
    EXPECT_EQ(run.log().find("ERROR in"), std::string::npos) << run.Report();
}

} // namespace
