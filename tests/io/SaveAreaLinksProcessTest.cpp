// Every writing built-in and "-record" in a whole run, against what may stand
// in the save area in a file's place: no write leaves the save area through a
// symbolic link (dangling or to a folder outside), none overwrites an outside
// file through a hard link, none blocks on a FIFO, and every refusal says why
// on the debug console.
#include "support/Process.h"
#include "support/TestPaths.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The files the writers fixture writes below "w/" of its save area, and the
// folder it makes there.
const std::vector<std::string> kWritten = {
    "buffer_save",       "buffer_save_ext",    "file_copy",          "file_text_open_write", "file_text_open_append",
    "file_bin_open1",    "file_bin_open2",     "ini_close",          "game_save",            "ds_map_secure_save",
    "screen_save",       "screen_save_part",   "surface_save",       "surface_save_part",    "record"};
const std::string kFolder = "directory_create";

// The lines of a text file.
std::vector<std::string> Lines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::istringstream text(ReadTextFile(path.string()));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// Whether a line of the log names w/<name> and says why it was refused: what
// stands in its place, or the write rule's refusal of a name whose folder
// leads out of the save area.
bool SaysWhy(const std::vector<std::string>& log, const std::string& name)
{
    const char* reasons[] = {"symbolic link", "hard link", "not a regular file", "not a folder", "not allowing save",
                             "not a file of the save area"};
    for (const std::string& line : log) {
        if (line.find("w/" + name) == std::string::npos)
            continue;
        for (const char* reason : reasons)
            if (line.find(reason) != std::string::npos)
                return true;
    }
    return false;
}

enum class Planted { Nothing, DanglingLink, FolderLink, HardLink, Fifo };

const char* Name(Planted p)
{
    switch (p) {
    case Planted::Nothing: return "nothing";
    case Planted::DanglingLink: return "a dangling link";
    case Planted::FolderLink: return "a link to an outside folder";
    case Planted::HardLink: return "a hard link to an outside file";
    case Planted::Fifo: return "a FIFO";
    }
    return "";
}

bool IsFifo(const fs::path& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

TEST(SaveAreaLinksProcess, NoWriterLeavesTheSaveAreaOrBlocks)
{
    for (Planted planted : {Planted::Nothing, Planted::DanglingLink, Planted::FolderLink, Planted::HardLink, Planted::Fifo}) {
        SCOPED_TRACE(Name(planted));
        const fs::path root = TestPaths::MakeTempDir("savearea-links");
        const fs::path area = root / "data" / "Writers Fixture";
        const fs::path outside = root / "outside";
        fs::create_directories(area);
        fs::create_directories(outside);
        if (planted == Planted::FolderLink)
            fs::create_directory_symlink(outside, area / "w");
        else
            fs::create_directories(area / "w");
        std::vector<std::string> targets = kWritten;
        targets.push_back(kFolder);
        for (const std::string& name : targets) {
            const fs::path inArea = area / "w" / name;
            if (planted == Planted::DanglingLink) {
                fs::create_symlink(outside / name, inArea);
            } else if (planted == Planted::HardLink) {
                WriteBinaryFile((outside / name).string(), {'o', 'l', 'd'});
                fs::create_hard_link(outside / name, inArea);
            } else if (planted == Planted::Fifo) {
                ASSERT_EQ(mkfifo(inArea.c_str(), 0600), 0);
            }
        }
        // The current folder lies apart: the save area is not below it.
        fs::create_directories(root / "run");
        const char* lsan = std::getenv("LSAN_OPTIONS");
        const std::string exe = TestPaths::FixtureRunnerExecutable();
        ProcessResult result =
            RunProcess("/usr/bin/env",
                       {"/usr/bin/env", "VELMORA_FIXTURE=writers", "XDG_DATA_HOME=" + (root / "data").string(),
                        std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":detect_leaks=0", exe, "-headless",
                        "-record", "w/record", "-debugoutput", (root / "log.txt").string()},
                       60, (root / "run").string());
        ASSERT_FALSE(result.timedOut) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("written"), std::string::npos) << result.output;
        for (const std::string& name : kWritten) {
            const fs::path inArea = area / "w" / name;
            switch (planted) {
            case Planted::Nothing:
                EXPECT_TRUE(fs::is_regular_file(inArea)) << name; // the fixture reaches every writer
                EXPECT_GT(fs::file_size(inArea), 0u) << name;
                break;
            case Planted::DanglingLink:
                EXPECT_FALSE(fs::exists(outside / name)) << name;
                EXPECT_TRUE(fs::is_symlink(inArea)) << name;
                break;
            case Planted::FolderLink:
                EXPECT_FALSE(fs::exists(outside / name)) << name;
                break;
            case Planted::HardLink:
                EXPECT_EQ(ReadTextFile((outside / name).string()), "old") << name;
                break;
            case Planted::Fifo:
                EXPECT_TRUE(IsFifo(inArea)) << name;
                break;
            }
        }
        // Every refused writer says why on the debug console; none speaks when nothing stands in the way.
        const std::vector<std::string> log = Lines(root / "log.txt");
        for (const std::string& name : targets) {
            if (planted == Planted::Nothing)
                EXPECT_FALSE(SaysWhy(log, name)) << name;
            else
                EXPECT_TRUE(SaysWhy(log, name)) << name << "\n" << ReadTextFile((root / "log.txt").string());
        }
        if (planted == Planted::Nothing)
            EXPECT_TRUE(fs::is_directory(area / "w" / kFolder));
        if (planted == Planted::DanglingLink || planted == Planted::FolderLink)
            EXPECT_FALSE(fs::exists(outside / kFolder));
    }
}

} // namespace
