// The twin game (tests/fixtures/TwinGame.twin) run both ways as whole
// processes: its bytecode in the interpreter (the runner given the container
// of TwinGame_Description(true)) and its native functions through the link
// table (velmora_fixtures with VELMORA_FIXTURE=twin). Both print the same
// lines, and those are the lines the description makes: objects and their
// events, scripts, with-loops over objects, an instance, noone and a loop that
// destroys one of its instances, arrays, lists and maps, a save and a load.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

#include "fixtures/TwinGame.h"
#include "support/Process.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// The lines the game printed: from "main created" on (the runner's own lines come first).
std::vector<std::string> GameLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log.substr(std::min(log.find("main created"), log.size())));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs a process headless with its debug output in a log of its own and a
// save area of its own; the log's text.
std::string RunHeadless(const fs::path& dir, const std::string& executable, std::vector<std::string> arguments,
                        ProcessResult* result)
{
    const std::string log = (dir / "log.txt").string();
    setenv("XDG_DATA_HOME", (dir / "save").string().c_str(), 1);
    arguments.insert(arguments.begin(), executable);
    for (const char* a : {"-headless", "-output"}) arguments.emplace_back(a);
    arguments.push_back(log);
    *result = RunProcess(executable, arguments, 120);
    unsetenv("XDG_DATA_HOME");
    return ReadTextFile(log);
}

TEST(TwinGame, BytecodeAndNativeCodePrintTheSameLines)
{
    const fs::path root = TestPaths::MakeTempDir("twin");
    fs::create_directories(root / "bytecode");
    fs::create_directories(root / "native");
    const std::vector<uint8_t> container = vlpack::Pack(TwinGame_Description(true)).container;
    const std::string game = (root / "bytecode" / "game.win").string();
    WriteBinaryFile(game, std::vector<unsigned char>(container.begin(), container.end()));
    ProcessResult bytecodeRun, nativeRun;
    const std::vector<std::string> bytecode =
        GameLines(RunHeadless(root / "bytecode", TestPaths::RunnerExecutable(), {"-game", game}, &bytecodeRun));
    setenv("VELMORA_FIXTURE", "twin", 1);
    const std::vector<std::string> native =
        GameLines(RunHeadless(root / "native", TestPaths::FixtureRunnerExecutable(), {}, &nativeRun));
    unsetenv("VELMORA_FIXTURE");
    for (const ProcessResult* run : {&bytecodeRun, &nativeRun}) {
        EXPECT_TRUE(run->exited) << run->output;
        EXPECT_EQ(run->exitCode, 0) << run->output;
    }
    EXPECT_EQ(bytecode, native);

    // What the description makes the game print (the with-loops over three
    // or more instances visit them from the last made to the first).
    const std::vector<std::string> expected = {
        "main created", "turn 1", "with total 130", "user total 140", "weigh 42 fact 720", "execute 12", "array 3",
        "list sum 30", "map 7", "counter 2 marks 4", "first counter 7", "one c1", "both", "turn 2",
        "changed 100 -1", "turn 3", "load asked", "turn 4", "loaded 7 140 4", "destroyed c4",
        "destroyed inside the loop, left 3", "turn 5", "visit c3", "visit c2", "visit c1"};
    EXPECT_EQ(bytecode, expected);
}

} // namespace
