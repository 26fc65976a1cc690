// The runner as a whole process: a fixture room plays a sound on creation and
// the output device writes what it mixes to a file (SDL's disk driver).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/Process.h"
#include "support/TestPaths.h"

namespace {

TEST(SoundProcess, ARoomPlaysASoundOnCreationAndTheOutputIsNotSilent)
{
    std::string dir = TestPaths::MakeTempDir("sound_process");
    std::string raw = dir + "/out.raw";
    ChildProcess child(TestPaths::FixtureRunnerExecutable(), {TestPaths::FixtureRunnerExecutable(), "-headless"}, dir,
                       {"VELMORA_FIXTURE=sound", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw});
    ProcessResult result = child.Wait(30);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("voice 400001 playing 1\n"), std::string::npos) << result.output;
    // 40 steps at room speed 60 outlast the quarter-second sound.
    EXPECT_NE(result.output.find("sound playing 0\n"), std::string::npos) << result.output;

    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4u) << result.output;
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    size_t loud = 0, firstLoud = samples.size(), lastLoud = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 2000) {
            ++loud;
            if (firstLoud == samples.size()) firstLoud = i;
            lastLoud = i;
        }
    // The quarter second of tone is in the file (two channels), in one stretch.
    EXPECT_GT(loud, size_t(8000)) << "of " << samples.size() << " samples";
    EXPECT_GT(lastLoud - firstLoud, size_t(15000));
    EXPECT_LT(lastLoud - firstLoud, size_t(2 * 48000 * 0.4));
}

} // namespace
