#include "Files/Runner/Runner.h"
#include "support/Process.h"
#include "support/TestPaths.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& path, const char* text = "x")
{
    WriteBinaryFile(path.string(), std::vector<unsigned char>(text, text + std::strlen(text)));
}

TEST(AtFileNames, MovesPlainFilesIntoTheMarkedFolders)
{
    fs::path dir = TestPaths::MakeTempDir("atfiles");
    Touch(dir / "saves@slot1.dat", "one");
    Touch(dir / "music@menu@theme.ogg", "two");
    Touch(dir / "plain.txt");
    Touch(dir / ".hidden@file");
    Touch(dir / "locked@file");
    chmod((dir / "locked@file").c_str(), 0444);
    fs::create_directory(dir / "folder@name");

    Platform_ExpandAtFileNames(dir.string());

    EXPECT_EQ(ReadTextFile((dir / "saves" / "slot1.dat").string()), "one");
    EXPECT_EQ(ReadTextFile((dir / "music" / "menu" / "theme.ogg").string()), "two");
    EXPECT_FALSE(fs::exists(dir / "saves@slot1.dat"));
    EXPECT_TRUE(fs::exists(dir / "plain.txt"));
    EXPECT_TRUE(fs::exists(dir / ".hidden@file"));
    EXPECT_TRUE(fs::exists(dir / "locked@file"));
    EXPECT_TRUE(fs::is_directory(dir / "folder@name"));
}

TEST(AtFileNames, RefusesUnsafeNamesAndNeverOverwrites)
{
    fs::path dir = TestPaths::MakeTempDir("atunsafe");
    const char* unsafe[] = {"..@escape.txt", ".@dot.txt", "a@@b.txt", "@lead.txt", "trail@", "c:@drive.txt",
                            "back\\slash@x.txt"};
    for (const char* name : unsafe) {
        Touch(dir / name);
        EXPECT_FALSE(Platform_MoveAtFile(dir.string(), name)) << name;
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.txt"));

    fs::create_directory(dir / "keep");
    Touch(dir / "keep" / "old.txt", "old");
    Touch(dir / "keep@old.txt", "new");
    EXPECT_FALSE(Platform_MoveAtFile(dir.string(), "keep@old.txt"));
    EXPECT_EQ(ReadTextFile((dir / "keep" / "old.txt").string()), "old");
}

TEST(AtFileNames, SymlinksAreNotMoved)
{
    fs::path dir = TestPaths::MakeTempDir("atlink");
    Touch(dir / "target.txt");
    fs::create_symlink(dir / "target.txt", dir / "link@x.txt");
    Platform_ExpandAtFileNames(dir.string());
    EXPECT_TRUE(fs::is_symlink(dir / "link@x.txt"));
    EXPECT_FALSE(fs::exists(dir / "link"));
}

} // namespace
