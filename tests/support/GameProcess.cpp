#include "support/GameProcess.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "support/TestPaths.h"

ProcessResult RunGameHeadless(const char* name, const vlpack::GameDescription& game, std::string* log,
                              double timeoutSeconds)
{
    const std::filesystem::path dir = TestPaths::MakeTempDir(name);
    const std::vector<uint8_t> container = vlpack::Pack(game).container;
    const std::string path = (dir / "game.win").string();
    WriteBinaryFile(path, std::vector<unsigned char>(container.begin(), container.end()));
    const std::string logPath = (dir / "log.txt").string();
    ProcessResult result = RunProcess(
        TestPaths::RunnerExecutable(),
        {TestPaths::RunnerExecutable(), "-headless", "-game", path, "-output", logPath}, timeoutSeconds);
    *log = ReadTextFile(logPath);
    return result;
}

void ExpectLinesInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        if (found != std::string::npos)
            at = found;
    }
}
