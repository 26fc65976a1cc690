#include "Files/Runner/Runner.h"
#include "support/Process.h"
#include "support/TestPaths.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The bytes are written without the terminating zero, so a later ReadTextFile compares equal to
// the same literal.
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
    // On POSIX a rename depends on the folder's permissions, not the file's, so a read-only file
    // stays put only because the code declines to move it.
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
    // Read as paths, these would climb to the parent (".."), stay in the same folder ("."),
    // contain an empty part in the middle, at the start or at the end, or carry a drive prefix or
    // a backslash.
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
    // The link points to a plain file, so a check that follows links would take it for one and
    // move it.
    Platform_ExpandAtFileNames(dir.string());
    EXPECT_TRUE(fs::is_symlink(dir / "link@x.txt"));
    EXPECT_FALSE(fs::exists(dir / "link"));
}

TEST(AtFileNames, LinkedFoldersOnTheWayAreNotFollowed)
{
    // A symbolic link in place of a folder of the '@' path, first or later,
    // would carry the file out of the program's folder: nothing moves.
    fs::path dir = TestPaths::MakeTempDir("atlinkdir");
    fs::path outside = TestPaths::MakeTempDir("atoutside");
    fs::create_directory_symlink(outside, dir / "out");
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(outside, dir / "real" / "out");
    // The link is met as the first folder, as the second after a real one, and with a further
    // folder "deeper" still to be made behind it.
    Touch(dir / "out@first.txt", "1");
    Touch(dir / "real@out@second.txt", "2");
    Touch(dir / "real@out@deeper@third.txt", "3");
    Touch(dir / "real@fine.txt", "4");
    for (const char* name : {"out@first.txt", "real@out@second.txt", "real@out@deeper@third.txt"}) {
        EXPECT_FALSE(Platform_MoveAtFile(dir.string(), name)) << name;
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
    // Empty means that not even the folder "deeper" was created through the link.
    EXPECT_TRUE(fs::is_empty(outside));
    // A plain folder on the way still works.
    EXPECT_TRUE(Platform_MoveAtFile(dir.string(), "real@fine.txt"));
    EXPECT_EQ(ReadTextFile((dir / "real" / "fine.txt").string()), "4");
}

TEST(AtFileNames, AnUnknownProgramPathNamesNoFolder)
{
    // The current folder must never stand in for the program's folder.
    EXPECT_EQ(Runner_ProgramFolder(""), "");
    EXPECT_EQ(Runner_ProgramFolder("velmora"), "");
    EXPECT_EQ(Runner_ProgramFolder("/opt/game/velmora"), "/opt/game");
    // The root keeps its slash; cutting it off would give the empty text that stands for an
    // unknown folder.
    EXPECT_EQ(Runner_ProgramFolder("/velmora"), "/");
    fs::path dir = TestPaths::MakeTempDir("atnofolder");
    Touch(dir / "saves@one.dat");
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    Platform_ExpandAtFileNames(Runner_ProgramFolder(""));
    // The current folder belongs to the whole process, so it is put back before the check.
    fs::current_path(previous);
    EXPECT_TRUE(fs::exists(dir / "saves@one.dat"));
}

} // namespace
