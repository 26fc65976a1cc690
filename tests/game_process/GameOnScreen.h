#pragma once
// The real game on an X server of the test's own, its debug output in a file.
// Everything waits on what the game shows or writes, with limits generous
// enough for a sanitizer build on a busy machine, and stops early when the
// game has ended; Report() gives the log and the process output for a failure.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TestPaths.h"
#include "support/XScreen.h"

class GameOnScreen {
public:
    // environment: "NAME=value" entries for the game besides its display;
    // program: the runner (null) or the runner with the probe (TestPaths::ProbeExecutable).
    GameOnScreen(const char* screenSize, const std::string& name, std::vector<std::string> arguments = {},
                 std::vector<std::string> environment = {}, const char* program = nullptr)
        : m_screen(screenSize)
    {
        if (!m_screen.display()) return;
        if (!program) program = TestPaths::RunnerExecutable();
        m_log = (std::filesystem::path(TestPaths::MakeTempDir(name.c_str())) / "log.txt").string();
        std::vector<std::string> argv = {program, "-debugoutput", m_log};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // Leaks are the in-process tests' business; the runner's X and GL libraries hold some at exit.
        const char* lsan = std::getenv("LSAN_OPTIONS");
        environment.push_back("DISPLAY=" + m_screen.name());
        environment.push_back(std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0");
        m_game = std::make_unique<ChildProcess>(program, argv, "", environment);
    }

    bool started() const { return m_game != nullptr; }
    XScreen& screen() { return m_screen; }
    ChildProcess& game() { return *m_game; }
    std::string log() const { return ReadTextFile(m_log); }

    // Waits until the log holds the text; false when the time is up or the game has ended.
    bool WaitForLog(const std::string& text, double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (log().find(text) != std::string::npos) return true;
            if (m_game->Ended() || std::chrono::steady_clock::now() >= end) return log().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // What the game shows, waiting until its window has the size (false when the
    // time is up or the game has ended).
    bool WaitForWindow(int width, int height, double seconds, Grab& grab)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            grab = GrabWindowOf(m_screen.display(), m_game->Pid());
            if (grab.width == width && grab.height == height) return true;
            if (m_game->Ended() || std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // The log and the game's own output (sanitizer reports go there).
    std::string Report() const
    {
        std::string output = m_game ? m_game->Output() : std::string();
        if (output.size() > 8000) output = "..." + output.substr(output.size() - 8000);
        return "--- log ---\n" + log() + "\n--- output ---\n" + output;
    }

private:
    XScreen m_screen;
    std::string m_log;
    std::unique_ptr<ChildProcess> m_game;
};
