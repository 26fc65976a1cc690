/*
 * Runs a described game in a separate runner process and collects what it wrote. Each run packs
 * the game into its own temporary folder, where the container, the optional settings and both logs
 * sit together, then waits for the process and reads the logs back. The short form only wraps a
 * time limit in options and calls the full one.
 */
#include "support/GameProcess.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "support/TestPaths.h"

ProcessResult RunGameHeadless(const char* name, const vlpack::GameDescription& game, std::string* log,
                              double timeoutSeconds)
{
    GameRunOptions options;
    options.timeoutSeconds = timeoutSeconds;
    return RunGameHeadless(name, game, log, options);
}

ProcessResult RunGameHeadless(const char* name, const vlpack::GameDescription& game, std::string* log,
                              const GameRunOptions& options)
{
    const std::filesystem::path dir = TestPaths::MakeTempDir(name);
    const std::vector<uint8_t> container = vlpack::Pack(game).container;
    const std::string path = (dir / "game.win").string();
    WriteBinaryFile(path, std::vector<unsigned char>(container.begin(), container.end()));
    if (!options.optionsIni.empty())
        WriteBinaryFile((dir / "options.ini").string(),
                        std::vector<unsigned char>(options.optionsIni.begin(), options.optionsIni.end()));
    const std::string logPath = (dir / "log.txt").string(), debugPath = (dir / "debug.txt").string();
    std::vector<std::string> arguments = {TestPaths::RunnerExecutable(), "-headless", "-game", path, "-output", logPath};
    if (options.debugLog != nullptr) {
        arguments.push_back("-debugoutput");
        arguments.push_back(debugPath);
    }
    // The caller's arguments come last, after the game and log paths.
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    ProcessResult result = RunProcess(TestPaths::RunnerExecutable(), arguments, options.timeoutSeconds);
    *log = ReadTextFile(logPath);
    if (options.debugLog != nullptr)
        *options.debugLog = ReadTextFile(debugPath);
    return result;
}

void ExpectLinesInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        // The search resumes at the start of the previous match, not past it, so one occurrence
        // satisfies the same line listed twice.
        const size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        // A missing line leaves the position alone, so the lines after it are still checked and
        // reported.
        if (found != std::string::npos)
            at = found;
    }
}
