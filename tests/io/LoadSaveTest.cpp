// The save area's folder name, the path rules, and whole-file access
// that refuses FIFOs, devices and oversized files.
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "support/RecordingConsole.h"
#include "Host/FileSystem/HostFileSystem.h"
#include "support/Process.h"
#include "support/TestPaths.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

TEST(SaveFolderName, IsOneSafeComponent)
{
    struct Case {
        std::string given, folder;
    };
    for (const Case& c : {Case{"My Game", "My Game"}, Case{"../../../x", ".._.._.._x"}, Case{"a/b\\c", "a_b_c"},
                          Case{"", kSaveFolderFallback}, Case{".", kSaveFolderFallback},
                          Case{"..", kSaveFolderFallback}, Case{"/", kSaveFolderFallback},
                          Case{"\x1b[2J", "_[2J"}, Case{"tab\there", "tab_here"},
                          Case{"caf\xc3\xa9", "caf\xc3\xa9"}}) {
        EXPECT_EQ(LoadSave_SaveFolderName(c.given), c.folder) << c.given;
    }
    const std::string longName = std::string(254, 'a') + "\xc3\xa9" + std::string(10, 'b');
    EXPECT_EQ(LoadSave_SaveFolderName(longName), std::string(254, 'a')); // cut before a split character
    EXPECT_EQ(LoadSave_SaveFolderName(std::string(400, 'n')).size(), 255u);
}

// A program folder, a save area and a folder outside both, with the current
// directory in the program folder.
class PathRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::weakly_canonical(TestPaths::MakeTempDir("pathrules")).string();
        program = root + "/prog";
        save = root + "/data/Game";
        outside = root + "/outside";
        for (const std::string& dir : {program + "/sub", program + "/Data", save, outside})
            fs::create_directories(dir);
        WriteBinaryFile(program + "/Data/Level.TXT", {1});
        WriteBinaryFile(outside + "/secret.txt", {2});
        fs::create_directory_symlink(outside, program + "/link");
        fs::create_directory_symlink(outside, save + "/link");
        savedCwd = fs::current_path();
        fs::current_path(program);
        Platform_SetProgramDirectory(program + "/");
        Platform_SetSavePrePend(save + "/");
        savedConsole = dbg_csol;
        dbg_csol = &console;
    }
    void TearDown() override
    {
        dbg_csol = savedConsole;
        fs::current_path(savedCwd);
        Platform_SetProgramDirectory("");
        Platform_SetSavePrePend("");
        g_OpenDialogPaths.nodes.clear();
        g_SaveDialogPaths.nodes.clear();
    }
    std::string root, program, save, outside;
    fs::path savedCwd;
    RecordingConsole console;
    tagIConsole* savedConsole = nullptr;
};

TEST_F(PathRulesTest, NamesResolveBesideTheGameForReadsAndIntoTheSaveAreaForWrites)
{
    struct Case {
        std::string name, read, write;
    };
    const Case cases[] = {
        {"a.txt", program + "/a.txt", save + "/a.txt"},
        {"sub\\..\\a.txt", program + "/a.txt", save + "/a.txt"},
        {"./sub//b.txt", program + "/sub/b.txt", save + "/sub/b.txt"},
        {program + "/c.txt", program + "/c.txt", save + "/c.txt"},
        {"data\\level.txt", program + "/Data/Level.TXT", save + "/data/level.txt"}, // letter case found for reads
        {"/etc/passwd", "", ""},
        {"../outside/secret.txt", "", ""},        // ".." cannot leave the current directory
        {"../../../../../../etc/passwd", "", ""},
        {root + "/progs/x.txt", "", ""},          // "/prog" is no prefix of "/progs"
        {"link/secret.txt", "", ""},             // links that point out, beside the game and in the save area
        {save + "/s.txt", "", save + "/s.txt"},   // already in the save area
        {save + "/link/secret.txt", "", ""},      // a link in the save area that points out
        {"", "", ""},
        {"bad\x01name", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadSave_MakeBundlePath(c.name.c_str()), c.read) << c.name;
        EXPECT_EQ(LoadSave_MakeSavePath(c.name.c_str()), c.write) << c.name;
    }
    EXPECT_EQ(LoadSave_MakeBundlePath(nullptr), "");
    EXPECT_EQ(LoadSave_MakeSavePath(nullptr), "");
    EXPECT_NE(console.text.find("Error! not allowing save with filename '/etc/passwd'\n"), std::string::npos) << console.text;
    EXPECT_NE(console.text.find("Error! not allowing save with filename '" + save + "/link/secret.txt'"), std::string::npos);
    EXPECT_EQ(console.text.find("Warning!"), std::string::npos);
}

// Files opened for writing keep the resolved path and pass it through the
// write rule again when they close, so a path in the save area must resolve to
// itself, also when the save area lies below the current directory (a game
// started from the home folder, whose data folder is below it).
TEST_F(PathRulesTest, APathInTheSaveAreaStaysWhereItIsWhenTheSaveAreaIsBelowTheCurrentDirectory)
{
    fs::current_path(root);
    EXPECT_EQ(LoadSave_MakeSavePath((save + "/s.txt").c_str()), save + "/s.txt");
    EXPECT_EQ(LoadSave_MakeSavePath("a.txt"), save + "/a.txt");
    EXPECT_EQ(LoadSave_MakeSavePath(LoadSave_MakeSavePath("sub/a.txt").c_str()), save + "/sub/a.txt");
    EXPECT_EQ(LoadSave_MakeSavePath("data/Game/link/secret.txt"), ""); // a link in the save area still leads nowhere
}

// Started from a folder inside the game's folder (its save area below it, as
// when the data folder lies there, or any other folder of it), a name still
// stands for the file beside the game, not for one in the current directory;
// writes still go to the save area.
TEST_F(PathRulesTest, FromACurrentDirectoryInsideTheGamesFolderNamesAreReadBesideTheGame)
{
    const std::string inner = program + "/saves/Game";
    fs::create_directories(inner);
    WriteBinaryFile(program + "/tone.au", {3});
    Platform_SetSavePrePend(inner + "/");
    for (const std::string& current : {inner, program + "/saves", program + "/sub"}) {
        SCOPED_TRACE(current);
        fs::current_path(current);
        EXPECT_EQ(LoadSave_MakeBundlePath("tone.au"), program + "/tone.au");
        EXPECT_EQ(LoadSave_MakeBundlePath("data\\level.txt"), program + "/Data/Level.TXT");
        EXPECT_EQ(LoadSave_MakeSavePath("tone.au"), inner + "/tone.au");
        EXPECT_EQ(LoadSave_ExistingPath("tone.au"), program + "/tone.au");
    }
    // From above the game's folder a name that walks into it keeps its place.
    fs::current_path(root);
    EXPECT_EQ(LoadSave_MakeBundlePath("prog/tone.au"), program + "/tone.au");
    EXPECT_EQ(LoadSave_MakeBundlePath("tone.au"), program + "/tone.au");
}

TEST_F(PathRulesTest, PathsChosenInDialogsPass)
{
    const std::string picked = outside + "/Picked.TXT";
    EXPECT_EQ(LoadSave_MakeBundlePath(picked.c_str()), "");
    DialogPathList_Add(&g_OpenDialogPaths, (outside + "/picked.txt").c_str(), false);
    EXPECT_EQ(LoadSave_MakeBundlePath(picked.c_str()), picked); // compared without letter case
    EXPECT_EQ(LoadSave_MakeSavePath(picked.c_str()), "");

    DialogPathList_Add(&g_SaveDialogPaths, picked.c_str(), false);
    console.text.clear();
    EXPECT_EQ(LoadSave_MakeSavePath(picked.c_str()), picked);
    EXPECT_EQ(console.text, "");
    // Chosen inside the current directory: redirected into the save area, with the warning.
    DialogPathList_Add(&g_SaveDialogPaths, (program + "/mine.sav").c_str(), false);
    EXPECT_EQ(LoadSave_MakeSavePath("mine.sav"), save + "/mine.sav");
    EXPECT_EQ(console.text, "Warning! Save location - redirected to: '" + save + "/mine.sav'\n");
    // A prefix entry admits everything below it.
    DialogPathList_Add(&g_SaveDialogPaths, (outside + "/tmp").c_str(), true);
    EXPECT_TRUE(DialogPathList_ContainsPrefix(&g_SaveDialogPaths, outside + "/tmp/a/b.bin"));
    EXPECT_FALSE(DialogPathList_ContainsPrefix(&g_SaveDialogPaths, picked));
    EXPECT_EQ(LoadSave_MakeSavePath((outside + "/tmp/a.bin").c_str()), outside + "/tmp/a.bin");
}

TEST_F(PathRulesTest, WholeFileRoutinesReadTheSaveCopyFirstAndWriteOnlyThere)
{
    WriteBinaryFile(program + "/both.txt", {'b'});
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(LoadSave_SaveFileExists("both.txt"));
    EXPECT_TRUE(LoadSave_BundleFileExists("both.txt"));
    EXPECT_TRUE(LoadSave_ReadExistingFile("both.txt", &bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>{'b'});
    EXPECT_TRUE(LoadSave_WriteSaveFile("both.txt", "s", 1));
    EXPECT_EQ(ReadTextFile(program + "/both.txt"), "b"); // the copy beside the game is untouched
    EXPECT_TRUE(LoadSave_ReadExistingFile("both.txt", &bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>{'s'});
    EXPECT_EQ(LoadSave_ExistingPath("BOTH.TXT"), save + "/both.txt");
    EXPECT_TRUE(LoadSave_WriteSaveFile("deep/er/x.bin", "", 0)); // parents made; an empty file
    EXPECT_TRUE(LoadSave_ReadSaveFile("deep/er/x.bin", &bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(LoadSave_WriteSaveFile("/etc/x", "s", 1));
    EXPECT_FALSE(LoadSave_WriteSaveFile("link/x", "s", 1));
    EXPECT_FALSE(fs::exists(outside + "/x"));
    EXPECT_TRUE(LoadSave_DeleteFile("both.txt"));
    EXPECT_FALSE(LoadSave_DeleteFile("both.txt"));
    EXPECT_TRUE(fs::exists(program + "/both.txt"));
    EXPECT_EQ(LoadSave_ExistingPath("missing.txt"), "");
}

TEST_F(PathRulesTest, SaveAreaOpensFollowNoLinkAtAnyStep)
{
    // A dangling link: the write would create its target outside.
    fs::create_symlink(outside + "/made.txt", save + "/dangling.txt");
    // A hard link to an outside file: the write would overwrite it.
    WriteBinaryFile(outside + "/hard.txt", {'o', 'l', 'd'});
    fs::create_hard_link(outside + "/hard.txt", save + "/hard.txt");
    // A link that stays inside the save area is not followed either.
    fs::create_directories(save + "/real");
    fs::create_directory_symlink(save + "/real", save + "/alias");
    fs::create_symlink(outside + "/secret.txt", save + "/peek.txt");
    std::string error;
    for (const char* name : {"dangling.txt", "hard.txt", "alias/x.txt", "link/x.txt"}) {
        std::FILE* file = LoadSave_OpenForWrite(save + "/" + name, &error);
        EXPECT_EQ(file, nullptr) << name;
        if (file)
            std::fclose(file);
        EXPECT_FALSE(LoadSave_WriteSaveFile(name, "new", 3)) << name;
    }
    EXPECT_FALSE(fs::exists(outside + "/made.txt"));
    EXPECT_FALSE(fs::exists(outside + "/x.txt"));
    EXPECT_FALSE(fs::exists(save + "/real/x.txt"));
    EXPECT_EQ(ReadTextFile(outside + "/hard.txt"), "old");
    LoadSave_OpenForWrite(save + "/dangling.txt", &error);
    EXPECT_EQ(error, "a symbolic link");
    LoadSave_OpenForWrite(save + "/hard.txt", &error);
    EXPECT_EQ(error, "a file with more than one hard link");
    // Reads and folders below the save area follow no link either.
    std::vector<uint8_t> bytes;
    WriteBinaryFile(save + "/real/in.txt", {'i'});
    EXPECT_FALSE(LoadSave_ReadSaveFile("peek.txt", &bytes));
    EXPECT_FALSE(LoadSave_ReadSaveFile("alias/in.txt", &bytes));
    EXPECT_TRUE(LoadSave_ReadSaveFile("real/in.txt", &bytes));
    EXPECT_FALSE(LoadSave_CreateDirectories(save + "/link/made", &error));
    EXPECT_FALSE(fs::exists(outside + "/made"));
    EXPECT_TRUE(LoadSave_CreateDirectories(save + "/real/a/b", &error)) << error;
    EXPECT_TRUE(fs::is_directory(save + "/real/a/b"));
    // A file with one name is written as before.
    EXPECT_TRUE(LoadSave_WriteSaveFile("real/out.txt", "new", 3));
    EXPECT_TRUE(LoadSave_WriteSaveFile("real/out.txt", "n", 1));
    EXPECT_EQ(ReadTextFile(save + "/real/out.txt"), "n");
}

TEST_F(PathRulesTest, OnlyAFolderOfTheSaveAreaIsOne)
{
    EXPECT_TRUE(LoadSave_IsSaveAreaFolder(save.c_str()));
    EXPECT_TRUE(LoadSave_IsSaveAreaFolder((save + "/slots").c_str()));
    EXPECT_FALSE(LoadSave_IsSaveAreaFolder("/"));
    EXPECT_FALSE(LoadSave_IsSaveAreaFolder(outside.c_str()));
    EXPECT_FALSE(LoadSave_IsSaveAreaFolder((save + "/link").c_str()));
    EXPECT_FALSE(LoadSave_IsSaveAreaFolder((save + "/../../outside").c_str()));
    EXPECT_FALSE(LoadSave_IsSaveAreaFolder((save + "x").c_str()));
    EXPECT_FALSE(LoadSave_IsSaveAreaFolder(""));
}

class FileTypeTest : public ::testing::Test {
protected:
    void SetUp() override { dir = TestPaths::MakeTempDir("filetype"); }
    std::string dir;
};

TEST_F(FileTypeTest, ReadsRefuseFifosDevicesFoldersAndOversizedFilesBeforeReading)
{
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir + "/zero");
    fs::create_directory(dir + "/folder");
    WriteBinaryFile(dir + "/small", {1, 2, 3});
    WriteBinaryFile(dir + "/empty", {});
    struct Case {
        std::string name;
        uint64_t limit;
        Host::FileReadStatus status;
        size_t size;
    };
    for (const Case& c : {Case{"fifo", 100, Host::FileReadStatus::NotRegular, 0},
                          Case{"zero", 100, Host::FileReadStatus::NotRegular, 0},
                          Case{"folder", 100, Host::FileReadStatus::NotRegular, 0},
                          Case{"missing", 100, Host::FileReadStatus::Missing, 0},
                          Case{"small", 2, Host::FileReadStatus::TooLarge, 0},
                          Case{"small", 3, Host::FileReadStatus::Ok, 3}, Case{"empty", 3, Host::FileReadStatus::Ok, 0}}) {
        std::vector<uint8_t> bytes{9};
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(HostFS_ReadRegularFile(dir + "/" + c.name, c.limit, &bytes), c.status) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name; // never blocks
        EXPECT_EQ(bytes.size(), c.size) << c.name;
    }
}

TEST_F(FileTypeTest, WritesMakeTheirFoldersAndRefuseFifosAndDevices)
{
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", dir + "/null");
    std::string error;
    EXPECT_TRUE(LoadSave_WriteFile(dir + "/a/b/c.txt", "abc", 3, &error)) << error;
    EXPECT_EQ(ReadTextFile(dir + "/a/b/c.txt"), "abc");
    EXPECT_TRUE(LoadSave_WriteFile(dir + "/a/b/c.txt", "x", 1, &error)) << error; // replaced whole
    EXPECT_EQ(ReadTextFile(dir + "/a/b/c.txt"), "x");
    for (const char* name : {"fifo", "null"}) {
        error.clear();
        EXPECT_FALSE(LoadSave_WriteFile(dir + "/" + name, "abc", 3, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    // A file where a folder must be made.
    WriteBinaryFile(dir + "/plain", {1});
    error.clear();
    EXPECT_FALSE(LoadSave_WriteFile(dir + "/plain/inner.txt", "abc", 3, &error));
    EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

} // namespace
