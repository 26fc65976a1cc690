// Quit requests (SIGTERM, SIGINT) at every stage of a whole run: each one ends
// the process promptly with exit code 0 (1 while a refusal or a fatal error is
// shown, as closing its box would), and none is lost.
#include "Assembler.h"
#include "support/GameBuilders.h"
#include "support/Process.h"
#include "support/TestPaths.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Before the mends these runs took 30 seconds or more (or never ended); the
// limit leaves room for a loaded machine.
#ifdef __SANITIZE_ADDRESS__
// The sanitizer's own start-up and leak check at exit add seconds to every
// child, more on a busy machine.
constexpr double kPromptSeconds = 15.0;
constexpr double kFrameWaitSeconds = 15.0;
#else
constexpr double kPromptSeconds = 2.0;
constexpr double kFrameWaitSeconds = 1.0;
#endif

const std::vector<unsigned char> kEmptyContainer = {'F', 'O', 'R', 'M', 0, 0, 0, 0};

std::vector<std::string> SlowGame(const std::string& where)
{
    return {"VELMORA_FIXTURE=slow", "VELMORA_SLOW=" + where};
}

// The processes the given one has started and not yet reaped.
std::vector<int> ChildrenOf(int pid)
{
    std::vector<int> children;
    const std::string list = ReadTextFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(' ', at);
        if (end == std::string::npos)
            end = list.size();
        if (end > at)
            children.push_back(std::stoi(list.substr(at, end - at)));
        at = end + 1;
    }
    return children;
}

// Sends the signal and waits for the end; the seconds from the signal to the end.
double SignalAndTime(ChildProcess& child, int signal, ProcessResult* result)
{
    const Clock::time_point sent = Clock::now();
    child.Signal(signal);
    *result = child.Wait(60);
    return std::chrono::duration<double>(Clock::now() - sent).count();
}

TEST(QuitProcess, SigtermDuringStartUpEndsTheProcessAtOnce)
{
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    ChildProcess child(exe, {exe, "-headless", "-output", "/dev/null"}, "", SlowGame("create"));
    fs::path dir = TestPaths::MakeTempDir("quitstart");
    ASSERT_TRUE(child.WaitForOutput("slow create", 30)) << child.Output();
    ProcessResult result;
    double seconds = SignalAndTime(child, SIGTERM, &result);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_LT(seconds, kPromptSeconds);
    // The request was not lost: the game never entered its frame loop.
    EXPECT_EQ(result.output.find("create\n", result.output.find("slow create") + 11), std::string::npos)
        << result.output;
}

TEST(QuitProcess, SigtermDuringALongFrameWaitEndsTheRunWithinASecond)
{
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    fs::path dir = TestPaths::MakeTempDir("quitwait");
    const std::string log = (dir / "log.txt").string();
    // Room speed 1: every frame waits a second; the negative margin once made
    // the coarse sleep of that wait last far longer.
    ChildProcess child(exe, {exe, "-headless", "-debugoutput", log, "-sleepmargin", "-100000"}, "", SlowGame(""));
    ASSERT_TRUE(child.WaitForOutput("first step", 30)) << child.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // inside the wait after it
    ProcessResult result;
    double seconds = SignalAndTime(child, SIGTERM, &result);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_LT(seconds, kFrameWaitSeconds);
    EXPECT_NE(result.output.find("game end"), std::string::npos) << result.output; // the run ended normally
}

TEST(QuitProcess, ASignalEndsTheProcessNotOnlyThePassBeforeTheExitGame)
{
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    fs::path dir = TestPaths::MakeTempDir("quitexit");
    const std::string exitGame = (dir / "exit.win").string();
    WriteBinaryFile(exitGame, kEmptyContainer);
    const std::string log = (dir / "log.txt").string();
    for (int signal : {SIGTERM, SIGINT}) {
        fs::remove(log);
        ChildProcess child(exe, {exe, "-headless", "-debugoutput", log, "-exit", exitGame}, "", SlowGame(""));
        ASSERT_TRUE(child.WaitForOutput("first step", 30)) << child.Output();
        ProcessResult result;
        double seconds = SignalAndTime(child, signal, &result);
        EXPECT_TRUE(result.exited) << "signal " << result.signal;
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_LT(seconds, kPromptSeconds);
        const std::string text = ReadTextFile(log);
        EXPECT_EQ(text.find("RunnerLoadGame: " + exitGame), std::string::npos) << text; // no second pass
    }
}

TEST(QuitProcess, ASecondSignalEndsTheProcessWhileTheFirstIsStillEndingTheRun)
{
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    fs::path dir = TestPaths::MakeTempDir("quitsecond");
    const std::string log = (dir / "log.txt").string();
    ChildProcess child(exe, {exe, "-headless", "-debugoutput", log}, "", SlowGame("end"));
    ASSERT_TRUE(child.WaitForOutput("first step", 30)) << child.Output();
    child.Signal(SIGTERM);
    ASSERT_TRUE(child.WaitForOutput("slow game end", 10)) << child.Output();
    ProcessResult result;
    double seconds = SignalAndTime(child, SIGINT, &result);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_LT(seconds, kPromptSeconds);
}

TEST(QuitProcess, SigtermWhileTheErrorDialogIsOpenEndsTheRun)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    const char* lsan = std::getenv("LSAN_OPTIONS");
    std::vector<std::string> environment = SlowGame("step");
    // The desktop stack's own leaks at exit are not ours (see RunnerProcessTest).
    environment.push_back(std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0");
    ChildProcess child(exe, {exe}, "", environment);
    ASSERT_TRUE(child.WaitForOutput("raising", 30)) << child.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the box is up
    // The box may be shown by a helper process: it must not outlive the runner.
    const std::vector<int> helpers = ChildrenOf(child.Pid());
    ProcessResult result;
    double seconds = SignalAndTime(child, SIGTERM, &result);
    EXPECT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.output;
    EXPECT_EQ(result.exitCode, 1); // the fatal error's code, as closing the box gives
    // Closing the open box's display connection takes seconds more on a loaded machine
    // (5.4 s at a load of 30); the bound only has to tell an ended run from a box that
    // holds it open.
    EXPECT_LT(seconds, kPromptSeconds + 10.0);
    // The helper ends on its parent-death signal; a loaded machine may take a few
    // seconds to schedule its exit, while a box that holds on never ends.
    for (int helper : helpers) {
        bool ended = false;
        for (int i = 0; i < 1000 && !ended; ++i) {
            const std::string state = ReadTextFile("/proc/" + std::to_string(helper) + "/stat");
            const size_t close = state.rfind(')');
            ended = close == std::string::npos || state.compare(close + 2, 1, "Z") == 0;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(ended) << "helper " << helper << " outlived the runner";
    }
}

TEST(QuitProcess, ARefusalKeepsItsExitCodeWhenASignalClosesItsBox)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    const fs::path dir = TestPaths::MakeTempDir("quitrefusal");
    const std::string missing = (dir / "missing.win").string();
    const char* lsan = std::getenv("LSAN_OPTIONS");
    // The desktop stack's own leaks at exit are not ours (see RunnerProcessTest).
    ChildProcess child(exe, {exe, "-game", missing}, "",
                       {std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0"});
    ASSERT_TRUE(child.WaitForOutput("FAILED to load File", 30)) << child.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // "Unable to find game!!" is up
    ProcessResult result;
    SignalAndTime(child, SIGTERM, &result);
    EXPECT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.output;
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // Without a box the refusal ends with the same code.
    ProcessResult headless = RunProcess(exe, {exe, "-headless", "-game", missing}, 60);
    EXPECT_EQ(headless.exitCode, 1) << headless.output;
}

// A bytecode game whose event of the given kind (0 Create, 3 Step, 8 Draw)
// says "looping" and then branches to itself for ever.
std::string BusyGame(const fs::path& dir, int eventKind)
{
    vlpack::GameDescription game;
    game.header.gameName = "Busy Fixture";
    game.objects = {MakeObject("obj_busy", {{eventKind, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    game.bytecode.localCount = 1;
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_busy", eventKind, 0), R"(
        push.s "looping"
        conv.s.v
        call.i show_debug_message 1
        popz.v
    loop:
        b loop
    )");
    const std::vector<uint8_t> container = vlpack::Pack(game).container;
    const std::string path = (dir / ("busy" + std::to_string(eventKind) + ".win")).string();
    WriteBinaryFile(path, std::vector<unsigned char>(container.begin(), container.end()));
    return path;
}

// A script that never leaves its loop in a Create, Step or Draw event: a quit
// request ends the run (exit code 0) headless and in a window. A Create event
// runs before the frame loop, where a request ends the process at once; the
// Step and Draw loops are stopped by the interpreter's own pump.
TEST(QuitProcess, SigtermEndsAScriptThatNeverLeavesItsLoop)
{
    const fs::path dir = TestPaths::MakeTempDir("quitbusy");
    const std::string exe = TestPaths::RunnerExecutable();
    const char* lsan = std::getenv("LSAN_OPTIONS");
    for (bool windowed : {false, true}) {
        if (windowed && !std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        for (int kind : {0, 3, 8}) {
            SCOPED_TRACE(std::string(windowed ? "windowed" : "headless") + ", event kind " + std::to_string(kind));
            const std::string log = (dir / ("log" + std::to_string(kind) + (windowed ? "w" : "h") + ".txt")).string();
            std::vector<std::string> arguments = {exe, "-game", BusyGame(dir, kind), "-output", log};
            if (!windowed)
                arguments.push_back("-headless");
            // A windowed run loads the desktop stack, whose leaks at exit are not ours.
            ChildProcess child(exe, arguments, "",
                               {std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0"});
            ASSERT_TRUE(WaitForFileText(log, "looping", 60)) << child.Output();
            std::this_thread::sleep_for(std::chrono::milliseconds(200)); // deep in the loop
            ProcessResult result;
            double seconds = SignalAndTime(child, SIGTERM, &result);
            EXPECT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.output;
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_LT(seconds, kPromptSeconds + (windowed ? 5.0 : 0.0));
        }
    }
}

// SIGHUP (the terminal closed) and SIGQUIT (its quit key) are quit requests
// as SIGINT and SIGTERM are: the run ends through its own end, exit code 0.
TEST(QuitProcess, HangupAndQuitSignalsEndTheRunAsTermDoes)
{
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    fs::path dir = TestPaths::MakeTempDir("quithup");
    for (int signal : {SIGHUP, SIGQUIT, SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const std::string log = (dir / ("log" + std::to_string(signal) + ".txt")).string();
        ChildProcess child(exe, {exe, "-headless", "-debugoutput", log}, "", SlowGame(""));
        ASSERT_TRUE(child.WaitForOutput("first step", 30)) << child.Output();
        ProcessResult result;
        double seconds = SignalAndTime(child, signal, &result);
        EXPECT_TRUE(result.exited) << "signal " << result.signal;
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_LT(seconds, kFrameWaitSeconds + kPromptSeconds);
        EXPECT_NE(result.output.find("game end"), std::string::npos) << result.output; // the run ended normally
    }
}

// libcurl and the libraries it needs are not loaded at start, where they took
// a fraction of a second before main could install the quit handlers: a
// running game that sends nothing has none of them mapped.
TEST(QuitProcess, TheHttpLibraryIsNotLoadedAtStart)
{
    const std::string exe = TestPaths::RunnerExecutable();
    fs::path dir = TestPaths::MakeTempDir("quitcurl");
    const std::string log = (dir / "log.txt").string();
    const char* lsan = std::getenv("LSAN_OPTIONS");
    ChildProcess child(exe, {exe, "-headless", "-debugoutput", log}, "",
                       {std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0"});
    ASSERT_TRUE(WaitForFileText(log, "Entering main loop.", 60)) << child.Output();
    const std::string maps = ReadTextFile("/proc/" + std::to_string(child.Pid()) + "/maps");
    EXPECT_NE(maps.find("libSDL2"), std::string::npos) << "the maps were read";
    EXPECT_EQ(maps.find("libcurl"), std::string::npos);
    ProcessResult result;
    SignalAndTime(child, SIGTERM, &result);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exitCode, 0);
}

} // namespace
