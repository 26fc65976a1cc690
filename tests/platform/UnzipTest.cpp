/*
 * Builds small zip archives, unpacks them with Command_Unzip and checks the return value, the
 * files on disk and the name slots filled in for the caller. The fixture makes a root folder
 * holding both the archive and the destination, so listing the root also reveals files that landed
 * beside the destination. Slots form one flat buffer of fixed-size, null-terminated paths, one per
 * entry in archive order. A refused entry still counts and gets an empty slot, while a damaged
 * entry ends the run and an archive that unpacks to too much is turned down before its first file
 * is written.
 */
#include "Files/Run/Run_Unzip.h"
#include "support/TestPaths.h"
#include "support/ZipArchive.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
    // string, so tests check with Tree that a file is absent.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file and folder below a folder, as paths relative to it.
std::vector<std::string> Tree(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(entry.path(), dir).string());
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

class UnzipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = TestPaths::MakeTempDir("unzip");
        dest = root / "dest";
        fs::create_directories(dest);
        zip = root / "archive.zip";
        // The filler makes untouched bytes visible: 8 slots of 512 bytes are 4096 bytes of X.
        slots.assign(kSlots * kSlotSize, 'X');
    }
    // The arguments change only what the command is told; the buffer keeps its full size, so
    // writes past the stated limit can be seen.
    int Unzip(int numSlots = kSlots, int slotSize = kSlotSize)
    {
        return Command_Unzip(zip.c_str(), dest.c_str(), numSlots, slotSize, slots.data());
    }
    // Reads up to the first null, so it may be used only on a slot the command has filled in.
    std::string Slot(int i) const { return std::string(slots.data() + i * kSlotSize); }

    static constexpr int kSlots = 8;
    static constexpr int kSlotSize = 512;
    fs::path root, dest, zip;
    std::vector<char> slots;
};

TEST_F(UnzipTest, WritesEntriesBelowTheFolderAndNamesThemInSlots)
{
    // The explicit length of 6 is needed because the data begins with a null byte, which would
    // otherwise end the string at once.
    std::string binary("\x00\x01\xff\x00zz", 6);
    MakeZip(zip, {{"a.txt", "alpha"}, {"sub/deep/b.bin", binary}, {"empty.txt", ""}, {"folder/", ""}});
    EXPECT_EQ(Unzip(), 4);
    EXPECT_EQ(ReadFile(dest / "a.txt"), "alpha");
    EXPECT_EQ(ReadFile(dest / "sub/deep/b.bin"), binary);
    // Entries of size 0 (the empty file and the folder) are counted and not written.
    EXPECT_EQ(Tree(dest), (std::vector<std::string>{"a.txt", "sub", "sub/deep", "sub/deep/b.bin"}));
    EXPECT_EQ(Slot(0), dest.string() + "/a.txt");
    EXPECT_EQ(Slot(1), dest.string() + "/sub/deep/b.bin");
    EXPECT_EQ(Slot(2), dest.string() + "/empty.txt");
    EXPECT_EQ(Slot(3), dest.string() + "/folder/");
    EXPECT_EQ(slots[4 * kSlotSize], 'X'); // slots past the entries are left alone
}

TEST_F(UnzipTest, ArchiveOfEmptyEntriesWritesNothingAndCountsThem)
{
    MakeZip(zip, {{"one.txt", ""}, {"two/", ""}, {"three.dat", ""}});
    EXPECT_EQ(Unzip(), 3);
    EXPECT_TRUE(Tree(dest).empty());
}

TEST_F(UnzipTest, NamesLeavingTheFolderAreRefusedAndNothingIsWrittenOutside)
{
    // This path lies inside root but outside dest, so the listing of root below would show it if
    // it were written.
    fs::path absolute = root / "absolute.txt";
    MakeZip(zip, {{"../evil.txt", "evil"},
                  {absolute.string(), "abs"},
                  {"a/../../b.txt", "b"},
                  {"..\\win.txt", "win"},
                  {"a/../inside.txt", "dotdot"},
                  {"ok.txt", "fine"}});
    EXPECT_EQ(Unzip(), 6);
    EXPECT_EQ(ReadFile(dest / "ok.txt"), "fine");
    // a/../inside.txt would resolve to a place inside the folder, yet it is refused too, and no
    // folder named a is left behind.
    EXPECT_EQ(Tree(dest), std::vector<std::string>{"ok.txt"});
    EXPECT_EQ(Tree(root), (std::vector<std::string>{"archive.zip", "dest", "dest/ok.txt"}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Slot(i), "") << i;
    EXPECT_EQ(Slot(5), dest.string() + "/ok.txt");
}

TEST_F(UnzipTest, LinkInsideTheFolderDoesNotLeadOutOfIt)
{
    fs::path outside = root / "outside";
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, dest / "link");
    // The name link/x.txt has no dot-dot and looks harmless; only the link already on disk would
    // carry the data to the outside folder.
    MakeZip(zip, {{"link/x.txt", "through the link"}, {"y.txt", "y"}});
    EXPECT_EQ(Unzip(), 2);
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(ReadFile(dest / "y.txt"), "y");
}

TEST_F(UnzipTest, EntriesDifferingOnlyInCaseKeepTheirOwnData)
{
    // Finding entries by name without regard to case would give both files the same text. The test
    // needs a file system that tells the two names apart.
    MakeZip(zip, {{"Readme.txt", "upper"}, {"readme.txt", "lower"}});
    EXPECT_EQ(Unzip(), 2);
    EXPECT_EQ(ReadFile(dest / "Readme.txt"), "upper");
    EXPECT_EQ(ReadFile(dest / "readme.txt"), "lower");
}

TEST_F(UnzipTest, FailedReadStopsAtTheEntry)
{
    const std::string damaged = "DAMAGED-ENTRY-CONTENT-0123456789";
    MakeZip(zip, {{"good.txt", "good"}, {"bad.txt", damaged}, {"after.txt", "after"}}, true);
    // Change one byte of the stored data: its CRC no longer matches.
    std::string bytes = ReadFile(zip);
    size_t at = bytes.find(damaged);
    ASSERT_NE(at, std::string::npos);
    // Offset 5 is the E of DAMAGED, which turns into a lower-case e. The length stays the same, so
    // the archive's structure still holds and only the checksum fails.
    bytes[at + 5] ^= 0x20;
    std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;

    // Only the entry before the damage counts. The damaged one leaves an empty slot and no file,
    // and the third slot is never reached.
    EXPECT_EQ(Unzip(), 1);
    EXPECT_EQ(Tree(dest), std::vector<std::string>{"good.txt"});
    EXPECT_EQ(Slot(0), dest.string() + "/good.txt");
    EXPECT_EQ(Slot(1), "");
    EXPECT_EQ(slots[2 * kSlotSize], 'X');
}

TEST_F(UnzipTest, SlotsAreLimitedInNumberAndLength)
{
    MakeZip(zip, {{"first.txt", "1"}, {"second.txt", "2"}});
    // One slot of 8 bytes limits the names reported, not the work: both entries are unpacked and
    // counted.
    EXPECT_EQ(Unzip(1, 8), 2);
    // The path is cut to 7 characters so that the terminator fits in the eighth byte.
    EXPECT_EQ(std::string(slots.data(), 8), dest.string().substr(0, 7) + '\0');
    EXPECT_EQ(slots[8], 'X');
    EXPECT_EQ(ReadFile(dest / "second.txt"), "2");
}

TEST_F(UnzipTest, ArchiveThatCannotBeOpenedGivesZero)
{
    EXPECT_EQ(Unzip(), 0); // no file
    std::ofstream(zip) << "not a zip archive";
    EXPECT_EQ(Unzip(), 0);
    // With no slots asked for, the slot pointer may be null.
    EXPECT_EQ(Command_Unzip(nullptr, dest.c_str(), 0, 0, nullptr), 0);
    EXPECT_TRUE(Tree(dest).empty());
}

TEST_F(UnzipTest, LinkEntriesAreRefused)
{
    // The link entry is not made; the entry after it makes a plain folder of
    // that name, inside the destination.
    MakeZip(zip, {{"escape", root.string(), true}, {"escape/x.txt", "inside"}, {"plain.txt", "p"}});
    // The refused link counts as an entry. Had it been made, escape/x.txt would have landed in
    // root, which is its target.
    EXPECT_EQ(Unzip(), 3);
    EXPECT_EQ(Slot(0), "");
    EXPECT_FALSE(fs::is_symlink(dest / "escape"));
    EXPECT_EQ(ReadFile(dest / "escape/x.txt"), "inside");
    EXPECT_EQ(Tree(root),
              (std::vector<std::string>{"archive.zip", "dest", "dest/escape", "dest/escape/x.txt", "dest/plain.txt"}));
}

TEST_F(UnzipTest, BombsAreRefusedWithinTheBound)
{
    // Claims: 8 MiB of zeros deflate to a few KiB, far more than the archive's
    // size allows; nothing at all is written.
    MakeZip(zip, {{"first.txt", "small"}, {"zeros.bin", std::string(8u << 20, '\0')}});
    ASSERT_LT(fs::file_size(zip), 64u << 10);
    // Even the small first entry is not written, so the sizes are judged for the archive as a
    // whole before unpacking starts.
    EXPECT_EQ(Unzip(), 0);
    EXPECT_TRUE(Tree(dest).empty());
    // A claim of gigabytes in the headers.
    MakeZip(zip, {{"claims.bin", "tiny"}});
    ZipClaimSize(zip.string(), 0xFFFFFFF0u);
    EXPECT_EQ(Unzip(), 0);
    EXPECT_TRUE(Tree(dest).empty());
    // An entry whose data inflates past its claim: no more than the claim is
    // unpacked, and the entry fails and leaves no file.
    MakeZip(zip, {{"liar.bin", std::string(1u << 20, 'z')}});
    ZipClaimSize(zip.string(), 1000);
    EXPECT_EQ(Unzip(), 0);
    EXPECT_TRUE(Tree(dest).empty());
    // The bound stays at the largest value instead of wrapping round to a small one.
    EXPECT_EQ(Unzip_MostUnpackedBytes(UINT64_MAX), UINT64_MAX);
}

} // namespace
