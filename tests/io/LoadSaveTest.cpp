// The save area's folder name, the path rule under it, and whole-file access
// that refuses FIFOs, devices and oversized files.
#include "Files/IO/LoadSave.h"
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

TEST(PathUnder, ResolvesInsideTheFolderOrRefuses)
{
    const std::string folder = "/data/game/";
    struct Case {
        std::string name, path;
    };
    for (const Case& c : {Case{"a.txt", "/data/game/a.txt"}, Case{"sub/../a.txt", "/data/game/a.txt"},
                          Case{"sub\\..\\a.txt", "/data/game/a.txt"}, Case{"slots/./one.sav", "/data/game/slots/one.sav"},
                          Case{"a//b", "/data/game/a/b"}, Case{"../x", ""}, Case{"a/../../x", ""},
                          Case{"/etc/passwd", ""}, Case{"\\abs", ""}, Case{"", ""}, Case{".", ""}, Case{"a/..", ""},
                          Case{"bad\x01name", ""}, Case{"..hidden", "/data/game/..hidden"}}) {
        EXPECT_EQ(LoadSave_PathUnder(folder, c.name), c.path) << c.name;
    }
    EXPECT_EQ(LoadSave_PathUnder("", "a.txt"), ""); // no save area: nothing is placed
    EXPECT_EQ(LoadSave_PathUnder("/data/game", "a.txt"), "");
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
