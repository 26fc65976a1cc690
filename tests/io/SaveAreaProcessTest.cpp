// The save area and the files around the game in whole runs: a hostile game
// name cannot lead the writes out of the save area, and FIFOs, devices and
// oversized files beside the game neither block nor exhaust the runner.
#include "support/Process.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A link (or copy) of the fixture runner in its own folder: "hiscore.dat"
// beside the game is beside the executable when the container is embedded.
std::string FixtureRunnerIn(const fs::path& dir)
{
    // The link keeps one fixed name in whatever folder is passed, so the caller must pass an
    // existing folder and gives each run its own.
    const fs::path exe = dir / "velmora_fixtures";
    std::error_code error;
    // A hard link cannot cross file systems. The overload with an error code reports that instead
    // of throwing, and the copy then takes over.
    fs::create_hard_link(TestPaths::FixtureRunnerExecutable(), exe, error);
    if (error)
        fs::copy_file(TestPaths::FixtureRunnerExecutable(), exe, fs::copy_options::overwrite_existing);
    return exe.string();
}

// Every file below the folder, as paths relative to it.
std::vector<std::string> FilesBelow(const fs::path& root)
{
    std::vector<std::string> files;
    // Folders are left out of the list, so an empty folder left behind by a run does not show in a
    // comparison.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.push_back(fs::relative(entry.path(), root).string());
    // Directory iteration has no fixed order. Sorting by bytes lets callers compare with a literal
    // list, which must be written in the same order.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(SaveAreaProcess, AHostileGameNameStaysOneFolderOfTheSaveArea)
{
    const fs::path root = TestPaths::MakeTempDir("savearea");
    // The data folder lies deep enough for an escape to stay visible: data/../../../x would be
    // a/x, which is still below root and would turn up in the listing.
    const fs::path data = root / "a" / "b" / "c" / "data";
    fs::create_directories(data);
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    // env sets the variables for the child alone, so the test's own environment stays as it was.
    // Its name appears twice because the list starts with the program's own argv[0].
    ProcessResult result = RunProcess("/usr/bin/env",
                                      {"/usr/bin/env", "VELMORA_FIXTURE=scores", "VELMORA_GAME_NAME=../../../x",
                                       "XDG_DATA_HOME=" + data.string(), exe, "-headless", "-profiledump", "prof.txt",
                                       "0"},
                                      60, root.string());
    // The exit code means something only if the process ended by itself, so this is asserted
    // before the code is compared.
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("saved"), std::string::npos) << result.output;
    // Each slash of the name becomes an underscore, which turns ../../../x into the single folder
    // .._.._.._x. The bare name prof.txt given to -profiledump lands in that folder too.
    const std::vector<std::string> expected = {"a/b/c/data/.._.._.._x/hiscore.dat", "a/b/c/data/.._.._.._x/prof.txt",
                                               "a/b/c/data/.._.._.._x/slot.sav"};
    // The whole tree is compared, not just the expected names, so one stray file elsewhere below
    // root fails the test.
    EXPECT_EQ(FilesBelow(root), expected);
}

TEST(SaveAreaProcess, AGameWithoutANameUsesTheFixedFolder)
{
    const fs::path root = TestPaths::MakeTempDir("savearea-noname");
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    // VELMORA_GAME_NAME is set here but empty. Without a profile dump the run leaves two files,
    // both in the folder with the fixed name.
    ProcessResult result = RunProcess("/usr/bin/env",
                                      {"/usr/bin/env", "VELMORA_FIXTURE=scores", "VELMORA_GAME_NAME=",
                                       "XDG_DATA_HOME=" + root.string(), exe, "-headless"},
                                      60, root.string());
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::vector<std::string> expected = {"Velmora Game/hiscore.dat", "Velmora Game/slot.sav"};
    EXPECT_EQ(FilesBelow(root), expected);
}

TEST(SaveAreaProcess, AFifoOrADeviceAsHiscoreDatIsPassedOver)
{
    // Both kinds punish a plain open and read: opening a FIFO for reading waits for a writer that
    // never comes, and /dev/zero never reaches an end. The device is reached through a symbolic
    // link, so a check of the link alone would not notice it.
    for (const char* kind : {"fifo", "zero"}) {
        const fs::path dir = TestPaths::MakeTempDir((std::string("hiscore-") + kind).c_str());
        const std::string exe = FixtureRunnerIn(dir);
        if (std::string(kind) == "fifo")
            ASSERT_EQ(mkfifo((dir / "hiscore.dat").c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", dir / "hiscore.dat");
        // The test does not create this folder; the run has to make it before it can save.
        const fs::path data = dir / "data";
        ProcessResult result = RunProcess("/usr/bin/env",
                                          {"/usr/bin/env", "VELMORA_FIXTURE=scores", "VELMORA_GAME_NAME=g",
                                           "XDG_DATA_HOME=" + data.string(), exe, "-headless"},
                                          30);
        EXPECT_FALSE(result.timedOut) << kind;
        EXPECT_EQ(result.exitCode, 0) << kind << ": " << result.output;
        // No score came from the special file, so the table starts without a name. The check below
        // shows that the run still writes its own hiscore.dat to the save area.
        EXPECT_NE(result.output.find("best <nobody>"), std::string::npos) << kind << ": " << result.output;
        EXPECT_TRUE(fs::exists(data / "g" / "hiscore.dat")) << kind;
    }
}

TEST(SaveAreaProcess, AProfileDumpInAFolderMakesItOrSaysWhyItCannot)
{
    const fs::path root = TestPaths::MakeTempDir("profilefolder");
    // A regular file of one byte takes the name blocked, so no folder of that name can be made for
    // blocked/prof.txt.
    WriteBinaryFile((root / "blocked").string(), {1});
    ASSERT_EQ(mkfifo((root / "fifo.txt").c_str(), 0600), 0);
    const std::string exe = TestPaths::FixtureRunnerExecutable();
    // The reason is looked for in the log only when the dump is not written, so it stays empty for
    // the successful case.
    struct Case {
        std::string dump;
        bool written;
        std::string reason;
    };
    // A dump path with a folder in it is taken from root, not from the save area as a bare name
    // is. That is why the FIFO is given as ./fifo.txt.
    for (const Case& c : {Case{"made/inner/prof.txt", true, ""}, Case{"blocked/prof.txt", false, "blocked"},
                          Case{"./fifo.txt", false, "not a regular file"}}) {
        const std::string log = (root / "log.txt").string();
        // The log is removed before each run, so a message from an earlier case cannot satisfy a
        // later one. Removing a file that does not exist is no error.
        fs::remove(log);
        ProcessResult result = RunProcess("/usr/bin/env",
                                          {"/usr/bin/env", "VELMORA_FIXTURE=scores", "VELMORA_GAME_NAME=g",
                                           "XDG_DATA_HOME=" + (root / "data").string(), exe, "-headless",
                                           "-profiledump", c.dump, "0", "-debugoutput", log},
                                          30, root.string());
        EXPECT_FALSE(result.timedOut) << c.dump;
        // A dump that cannot be written is only reported: the game still ends with code 0 in all
        // three cases.
        EXPECT_EQ(result.exitCode, 0) << c.dump;
        const std::string text = ReadTextFile(log);
        if (c.written) {
            EXPECT_NE(ReadTextFile((root / c.dump).string()).find("CALL"), std::string::npos) << c.dump;
        } else {
            EXPECT_NE(text.find("...FAILED to open file\n"), std::string::npos) << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
    }
}

TEST(SaveAreaProcess, TheGameFileIsCheckedBeforeItIsRead)
{
    const fs::path dir = TestPaths::MakeTempDir("gamefile");
    ASSERT_EQ(mkfifo((dir / "fifo.win").c_str(), 0600), 0);
    {
        // A sparse file over the limit: refused by its size, never read.
        std::FILE* file = std::fopen((dir / "huge.win").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        // 0x80000000 is 2147483648, one byte more than the limit of 2147483647 named in the
        // message below.
        fs::resize_file(dir / "huge.win", 0x80000000ull);
    }
    struct Case {
        std::string game, message;
    };
    // A missing file has its own wording, "Unable to find"; the three that exist but are refused
    // say "Unable to load" and give the reason after the path.
    for (const Case& c : {Case{(dir / "missing.win").string(), "Unable to find game!!: " + (dir / "missing.win").string()},
                          Case{(dir / "fifo.win").string(), "Unable to load game!!: " + (dir / "fifo.win").string() +
                                                                " is not a regular file"},
                          Case{"/dev/zero", "Unable to load game!!: /dev/zero is not a regular file"},
                          Case{(dir / "huge.win").string(), "Unable to load game!!: " + (dir / "huge.win").string() +
                                                                " is too large (the limit is 2147483647 bytes)"}}) {
        ProcessResult result =
            RunProcess(TestPaths::RunnerExecutable(), {TestPaths::RunnerExecutable(), "-headless", "-game", c.game}, 30);
        EXPECT_FALSE(result.timedOut) << c.game;
        EXPECT_TRUE(result.exited) << c.game;
        EXPECT_EQ(result.exitCode, 1) << c.game;
        // The line break is part of the search, so nothing may follow the reason on its line.
        EXPECT_NE(result.output.find(c.message + "\n"), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find(": Unable"), std::string::npos) << result.output; // no empty caption
    }
}

} // namespace
