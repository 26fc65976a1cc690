// The file built-ins: text and binary slots, the single file, tests, copies,
// searches, directories, file names, programs and parameters.
#include "Files/Function/Function_File.h"
#include "Files/Runner/CommandLine.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "Files/Support/Support_DsTables.h"
#include "support/BuiltinHarness.h"
#include "support/Process.h"
#include "support/TestPaths.h"
#include "support/ZipArchive.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using harness::Num;
using harness::Str;

namespace {

// The range copy keeps the text's bytes and adds no terminator, so "x" gives a file of exactly one
// byte.
std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Each test gets two sibling folders under one temporary root: prog stands for the folder beside
// the game and save for the save area. Giving the same name different content in the two shows
// which copy a built-in picked.
class FileBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Links in the temporary path are resolved first, because some tests compare returned
        // paths with root, prog or save as plain text.
        root = fs::weakly_canonical(TestPaths::MakeTempDir("filebuiltins")).string();
        prog = root + "/prog";
        save = root + "/save";
        fs::create_directories(prog);
        fs::create_directories(save);
        // The working directory belongs to the whole process, so the old one is kept before the
        // change and put back in TearDown.
        savedCwd = fs::current_path();
        fs::current_path(prog);
        Platform_SetProgramDirectory(prog + "/");
        Platform_SetSavePrePend(save + "/");
    }
    void TearDown() override
    {
        // Some tests end with a slot still open, such as the append test. Closing them all here
        // frees the numbers, which matters because later tests expect the first open to give slot
        // 1.
        File_CloseAll();
        fs::current_path(savedCwd);
        Platform_SetProgramDirectory("");
        Platform_SetSavePrePend("");
    }
    // For calls that must succeed without a report. The check is an EXPECT, so the number still
    // comes back and the test goes on. Calls that should report an error go through h.Call, where
    // the reports can be compared.
    double Real(const std::string& name, std::vector<RValue> args)
    {
        BuiltinCall c = h.Call(name, std::move(args));
        EXPECT_TRUE(c.Quiet()) << name << ": " << (c.reports.empty() ? "" : c.reports[0]);
        return c.Real();
    }
    // Unlike Real, this does not check for reports, so an unexpected one passes unnoticed here.
    std::string Text(const std::string& name, std::vector<RValue> args) { return h.Call(name, std::move(args)).Text(); }

    std::string root, prog, save;
    fs::path savedCwd;
    BuiltinHarness h{InitFileFunctions};
};

TEST_F(FileBuiltinsTest, TextFilesReadLinesAndWriteCrLf)
{
    // The literal is split after the byte order mark because a hex escape takes every hex digit
    // that follows: "\xBFab" would be read as one escape. The mark must not show up in the first
    // string read.
    WriteBinaryFile(prog + "/lines.txt", Bytes("\xEF\xBB\xBF" "ab\r\ncd"));
    const double f = Real("file_text_open_read", {Str("lines.txt")});
    ASSERT_EQ(f, 1);
    EXPECT_EQ(Text("file_text_read_string", {Num(f)}), "ab");
    // Reading a string stops in front of the line end, so eoln is true here, and readln then
    // consumes the "\r\n" and returns it.
    EXPECT_EQ(Real("file_text_eoln", {Num(f)}), 1);
    EXPECT_EQ(Text("file_text_readln", {Num(f)}), "\r\n");
    EXPECT_EQ(Text("file_text_read_string", {Num(f)}), "cd");
    // The last line has no line end, so reading "cd" already reaches the end of the file, and a
    // further readln gives an empty string.
    EXPECT_EQ(Real("file_text_eof", {Num(f)}), 1);
    EXPECT_EQ(Text("file_text_readln", {Num(f)}), "");
    h.Call("file_text_close", {Num(f)});

    // The backslash counts as a folder separator and the folder "out" is made on the way. The slot
    // is 1 again because the reader was closed.
    const double w = Real("file_text_open_write", {Str("out\\notes.txt")});
    ASSERT_EQ(w, 1);
    // A lone "\n" is written as "\r\n" while an existing "\r\n" is not doubled, so "a\nb\r\n"
    // becomes "a\r\nb\r\n". The real that follows gets a space after it, giving "1.5 ".
    h.Call("file_text_write_string", {Num(w), Str("a\nb\r\n")});
    h.Call("file_text_write_real", {Num(w), Num(1.5)});
    h.Call("file_text_writeln", {Num(w)});
    EXPECT_FALSE(fs::exists(save + "/out/notes.txt")); // written on close
    h.Call("file_text_close", {Num(w)});
    EXPECT_EQ(ReadTextFile(save + "/out/notes.txt"), "a\r\nb\r\n1.5 \r\n");

    const double r = Real("file_text_open_read", {Str("out/notes.txt")});
    EXPECT_EQ(Text("file_text_read_string", {Num(r)}), "a");
    // The first readln finishes the line of "a" and the second skips the whole line "b", which
    // leaves the position in front of 1.5.
    h.Call("file_text_readln", {Num(r)});
    h.Call("file_text_readln", {Num(r)});
    EXPECT_EQ(Real("file_text_read_real", {Num(r)}), 1.5);
    h.Call("file_text_close", {Num(r)});
    // The number in r outlives its slot: using it after the close is reported. A missing file
    // below is handled differently, with the result -1 and a console message.
    BuiltinCall notOpen = h.Call("file_text_read_string", {Num(r)});
    EXPECT_EQ(notOpen.reports, std::vector<std::string>{"File is not opened for reading."});
    BuiltinCall missing = h.Call("file_text_open_read", {Str("missing.txt")});
    EXPECT_EQ(missing.Real(), -1);
    EXPECT_NE(missing.console.find("ERROR!!! :: Failed to open file: missing.txt"), std::string::npos);
}

TEST_F(FileBuiltinsTest, AppendCopiesTheGamesFileIntoTheSaveArea)
{
    // The file exists only beside the game, so the append has to start from a copy of it:
    // "one\r\n" followed by "two".
    WriteBinaryFile(prog + "/log.txt", Bytes("one\r\n"));
    const double a = Real("file_text_open_append", {Str("log.txt")});
    h.Call("file_text_write_string", {Num(a), Str("two")});
    h.Call("file_text_close", {Num(a)});
    EXPECT_EQ(ReadTextFile(save + "/log.txt"), "one\r\ntwo");
    EXPECT_EQ(ReadTextFile(prog + "/log.txt"), "one\r\n");
    // The save-area copy is read from then on.
    const double r = Real("file_text_open_read", {Str("log.txt")});
    // Only the save-area copy has a second line, so reaching "two" after one readln tells which
    // file was opened.
    h.Call("file_text_readln", {Num(r)});
    EXPECT_EQ(Text("file_text_read_string", {Num(r)}), "two");
}

TEST_F(FileBuiltinsTest, BinarySlotsAndTheirLimit)
{
    std::vector<double> slots;
    // Opens b0.bin to b30.bin for writing, which takes all 31 slots, numbered 1 to 31. The next
    // open has none left and gives -1 with a report.
    for (int i = 0; i < 31; ++i)
        slots.push_back(Real("file_bin_open", {Str(("b" + std::to_string(i) + ".bin").c_str()), Num(1)}));
    EXPECT_EQ(slots.front(), 1);
    EXPECT_EQ(slots.back(), 31);
    BuiltinCall full = h.Call("file_bin_open", {Str("more.bin"), Num(1)});
    EXPECT_EQ(full.Real(), -1);
    EXPECT_EQ(full.reports, std::vector<std::string>{"Cannot open another file (maximum exceeded)."});
    // Only the low eight bits are stored: 0x141 becomes 0x41, the letter A. With 0x42 after it the
    // file reads "AB".
    h.Call("file_bin_write_byte", {Num(1), Num(0x141)});
    h.Call("file_bin_write_byte", {Num(1), Num(0x42)});
    // The size already counts the two bytes just written, although the file is still open.
    EXPECT_EQ(Real("file_bin_size", {Num(1)}), 2);
    for (double slot : slots)
        h.Call("file_bin_close", {Num(slot)});
    EXPECT_EQ(ReadTextFile(save + "/b0.bin"), "AB");
    EXPECT_TRUE(fs::exists(save + "/b30.bin"));
    const double r = Real("file_bin_open", {Str("b0.bin"), Num(0)});
    // Positions count from 0, so seeking to 1 makes the next read give the second byte, 0x42. That
    // leaves the position at the end of the two-byte file, where another read is reported.
    h.Call("file_bin_seek", {Num(r), Num(1)});
    EXPECT_EQ(Real("file_bin_read_byte", {Num(r)}), 0x42);
    BuiltinCall past = h.Call("file_bin_read_byte", {Num(r)});
    EXPECT_EQ(past.reports, std::vector<std::string>{"Error reading byte."});
    // Slot numbers start at 1, so 0 never names an open file.
    EXPECT_EQ(h.Call("file_bin_close", {Num(0)}).reports, std::vector<std::string>{"Trying to close unopened file."});
}

TEST_F(FileBuiltinsTest, SingleFileStaysInTheSaveArea)
{
    // This family has no handles: one open file is shared by the calls, so a close has to come
    // between writing and reading.
    h.Call("file_open_write", {Str("single.txt")});
    // The number is rounded to four decimals and padded on the left to ten characters: 3.14159
    // becomes four spaces and "3.1416". Reading it back skips the spaces and gives 3.1416, not the
    // original value.
    h.Call("file_write_real", {Num(3.14159)});
    h.Call("file_writeln", {});
    h.Call("file_write_string", {Str("text")});
    h.Call("file_close", {});
    EXPECT_EQ(ReadTextFile(save + "/single.txt"), "    3.1416\r\ntext");
    h.Call("file_open_read", {Str("single.txt")});
    EXPECT_EQ(Real("file_read_real", {}), 3.1416);
    EXPECT_EQ(Text("file_readln", {}), "\r\n");
    EXPECT_EQ(Text("file_read_string", {}), "text");
    EXPECT_EQ(Real("file_eof", {}), 1);
    h.Call("file_close", {});
    // The refused open is seen through the next write, which finds no file open.
    h.Call("file_open_write", {Str("/etc/refused.txt")});
    EXPECT_EQ(h.Call("file_write_string", {Str("x")}).reports, std::vector<std::string>{"File not opened for writing."});
}

TEST_F(FileBuiltinsTest, TestsCopiesRenamesDeletesAndSearches)
{
    WriteBinaryFile(prog + "/both.dat", Bytes("game"));
    WriteBinaryFile(save + "/both.dat", Bytes("save"));
    WriteBinaryFile(prog + "/only.dat", Bytes("g"));
    fs::create_directories(prog + "/folder");
    EXPECT_EQ(Real("file_exists", {Str("only.dat")}), 1);
    EXPECT_EQ(Real("file_exists", {Str("none.dat")}), 0);
    EXPECT_EQ(Real("file_delete", {Str("only.dat")}), 0); // only the save area loses files
    EXPECT_TRUE(fs::exists(prog + "/only.dat"));
    // The result codes differ between the calls: file_copy gives 0 for success and -1 for a
    // missing source, while file_rename and file_delete give 1 for success and 0 for failure.
    EXPECT_EQ(Real("file_copy", {Str("both.dat"), Str("copy.dat")}), 0);
    EXPECT_EQ(ReadTextFile(save + "/copy.dat"), "save");
    EXPECT_EQ(Real("file_rename", {Str("copy.dat"), Str("moved.dat")}), 1);
    // The file exists only beside the game, so there is nothing in the save area to rename.
    EXPECT_EQ(Real("file_rename", {Str("only.dat"), Str("x.dat")}), 0);
    EXPECT_EQ(Real("file_copy", {Str("none.dat"), Str("y.dat")}), -1);

    std::vector<std::string> names; // a name in both places is listed once
    // An empty name ends the search. The names are sorted afterwards so that the test does not
    // depend on the order in which the folders are listed.
    for (std::string n = Text("file_find_first", {Str("*.dat"), Num(0)}); !n.empty(); n = Text("file_find_next", {}))
        names.push_back(n);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"both.dat", "moved.dat", "only.dat"}));
    h.Call("file_find_close", {});
    for (std::string n = Text("file_find_first", {Str("*"), Num(0)}); !n.empty(); n = Text("file_find_next", {}))
        EXPECT_NE(n, "folder"); // folders only with attribute 16
    std::vector<std::string> withFolders;
    // "*.*" also matches a name without a dot, otherwise "folder" could not be found with this
    // mask.
    for (std::string n = Text("file_find_first", {Str("*.*"), Num(16)}); !n.empty(); n = Text("file_find_next", {}))
        withFolders.push_back(n);
    EXPECT_NE(std::find(withFolders.begin(), withFolders.end(), "folder"), withFolders.end());

    EXPECT_EQ(Real("directory_create", {Str("a\\b")}), 1);
    EXPECT_TRUE(fs::is_directory(save + "/a/b"));
    EXPECT_EQ(Real("directory_exists", {Str("a/b")}), 1);
    EXPECT_EQ(Real("directory_exists", {Str("folder")}), 1);
    // The link sits inside the folder about to be destroyed and points at the game's folder, so a
    // removal that followed it would delete only.dat.
    fs::create_directory_symlink(prog, save + "/a/link");
    h.Call("directory_destroy", {Str("a")});
    EXPECT_FALSE(fs::exists(save + "/a"));
    EXPECT_TRUE(fs::exists(prog + "/only.dat")); // the link was removed, not followed
    EXPECT_EQ(Real("directory_create", {Str("/etc/x")}), 0);
}

// directory_destroy of the save area itself removes everything the game saved
// (the game's files beside it stay); the next write makes the save area again.
TEST_F(FileBuiltinsTest, DestroyingTheSaveAreaItselfEmptiesItAndTheNextWriteMakesItAgain)
{
    WriteBinaryFile(prog + "/kept.dat", Bytes("game"));
    WriteBinaryFile(save + "/slot.sav", Bytes("saved"));
    fs::create_directories(save + "/sub");
    // "." names the save area itself, and the folder goes too, not just its contents.
    h.Call("directory_destroy", {Str(".")});
    EXPECT_FALSE(fs::exists(save));
    EXPECT_TRUE(fs::exists(prog + "/kept.dat"));
    EXPECT_EQ(Real("file_exists", {Str("slot.sav")}), 0);
    // The save folder does not exist at this point, so the write has to create it before the file.
    const double f = Real("file_text_open_write", {Str("again.txt")});
    ASSERT_GE(f, 0);
    Real("file_text_write_string", {Num(f), Str("back")});
    Real("file_text_close", {Num(f)});
    EXPECT_EQ(ReadTextFile(save + "/again.txt"), "back");
}

TEST_F(FileBuiltinsTest, FileNames)
{
    struct Case {
        const char* function;
        const char* name;
        const char* result;
    };
    // The extension starts at the last dot of the whole text, even one in a folder name:
    // "C:\\dir.old\\file" gives ".old\\file". filename_path keeps the final separator and
    // filename_dir drops it.
    const Case cases[] = {
        {"filename_name", "C:\\x\\y.txt", "y.txt"}, {"filename_name", "file", "file"},
        {"filename_path", "C:\\x\\y.txt", "C:\\x\\"}, {"filename_dir", "C:\\x\\y.txt", "C:\\x"},
        {"filename_drive", "C:\\x\\y.txt", "C:"},    {"filename_drive", "/x/y", ""},
        {"filename_ext", "C:\\dir.old\\file", ".old\\file"}, {"filename_ext", "file", ""},
        {"filename_path", "nowhere.txt", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.function, {Str(c.name)}), c.result) << c.function << " " << c.name;
    // A bare name that exists is resolved to its full path, so its folder is the save area.
    // "nowhere.txt" above exists nowhere and gives an empty path.
    WriteBinaryFile(save + "/here.txt", Bytes("x"));
    EXPECT_EQ(Text("filename_path", {Str("here.txt")}), save + "/");
    EXPECT_EQ(Text("filename_dir", {Str("here.txt")}), save);
    // An existing extension is replaced together with its dot by the given text as it stands, so
    // "a.txt" with "png" becomes "apng". A name without a dot gets one added, "a.png", unless the
    // new extension is empty.
    EXPECT_EQ(Text("filename_change_ext", {Str("a.txt"), Str(".png")}), "a.png");
    EXPECT_EQ(Text("filename_change_ext", {Str("a"), Str("png")}), "a.png");
    EXPECT_EQ(Text("filename_change_ext", {Str("a.txt"), Str("png")}), "apng");
    EXPECT_EQ(Text("filename_change_ext", {Str("a"), Str("")}), "a");
}

TEST_F(FileBuiltinsTest, SearchMasksMatchWildcardsWithLetterCaseIgnored)
{
    for (const char* name : {"Level1.DAT", "level22.dat", "notes.txt", "a[1].txt"})
        WriteBinaryFile(save + "/" + name, Bytes("x"));
    struct Case {
        const char* mask;
        std::vector<std::string> found;
    };
    // "?" stands for exactly one character, which leaves out level22.dat, and "[ln]" for one
    // character of the set, which leaves out a[1].txt.
    const Case cases[] = {
        {"level?.dat", {"Level1.DAT"}},
        {"*.DAT", {"Level1.DAT", "level22.dat"}},
        {"[ln]*.txt", {"notes.txt"}},
        {"LEVEL*", {"Level1.DAT", "level22.dat"}},
        {"*.bin", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (std::string n = Text("file_find_first", {Str(c.mask), Num(0)}); !n.empty(); n = Text("file_find_next", {}))
            names.push_back(n);
        h.Call("file_find_close", {});
        // This is byte order, where capitals come before small letters, so "Level1.DAT" has to
        // stand before "level22.dat" in the expected lists.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.found) << c.mask;
    }
}

TEST_F(FileBuiltinsTest, ProgramsGetTheirArgumentsVerbatimAndWaitIsHonoured)
{
    const std::string out = root + "/echo.txt";
    // A ";" reaches the program as it is: no shell sees it.
    EXPECT_EQ(Real("execute_program", {Str("/bin/sh"), Str(("-c \"echo $0 >" + out + "\" a;b").c_str()), Num(1)}), 0);
    // The quoted part is one argument, the command for sh, and the word after it becomes $0. A
    // shell in between would have cut the line at the ";".
    EXPECT_EQ(ReadTextFile(out), "a;b\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Real("execute_program", {Str("/bin/sleep"), Str("0.3"), Num(1)}), 0);
    // The last argument 1 asks for waiting, so the call may not return before the 0.3 seconds are
    // over. The steady clock is not moved by changes to the system time.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    BuiltinCall missing = h.Call("execute_program", {Str("/no/such/program"), Str(""), Num(0)});
    EXPECT_EQ(missing.Real(), -1);
    EXPECT_NE(missing.console.find("Cannot execute /no/such/program"), std::string::npos);
}

TEST_F(FileBuiltinsTest, ParametersAndEnvironment)
{
    ParseCommandLine({"runner", "-game", "x.win"});
    // The program name counts as parameter 0, so three words give the indexes 0 to 2, and both -1
    // and 3 lie outside and give an empty string.
    EXPECT_EQ(Real("parameter_count", {}), 3);
    EXPECT_EQ(Text("parameter_string", {Num(1)}), "-game");
    EXPECT_EQ(Text("parameter_string", {Num(-1)}), "");
    EXPECT_EQ(Text("parameter_string", {Num(3)}), "");
    // The parsed arguments outlast the test, so they are set back to a bare program name.
    ParseCommandLine({"runner"});
    setenv("VELMORA_FILE_TEST", "value", 1);
    EXPECT_EQ(Text("environment_get_variable", {Str("VELMORA_FILE_TEST")}), "value");
    EXPECT_EQ(Text("environment_get_variable", {Str("VELMORA_FILE_TEST_UNSET")}), "");
}

TEST_F(FileBuiltinsTest, LoadCsvMakesAGridOfStrings)
{
    // Copies a grid into rows of text so that it can be compared in one step. An unknown id gives
    // no rows, which differs from each expected table.
    const auto cells = [](double id) {
        std::vector<std::vector<std::string>> rows;
        CDS_Grid* grid = g_DsGrids.Get(int32_t(id));
        if (grid == nullptr)
            return rows;
        for (int y = 0; y < grid->Height(); ++y) {
            rows.emplace_back();
            for (int x = 0; x < grid->Width(); ++x) {
                // "?" marks a cell that holds no string, so a cell left at the number 0 can be
                // told from an empty field.
                const char* text = RValue_Kind(grid->Cell(x, y)) == KIND_STRING ? RValue_GetStringText(grid->Cell(x, y)) : "?";
                rows.back().push_back(text != nullptr ? text : "");
            }
        }
        return rows;
    };
    using Rows = std::vector<std::vector<std::string>>;
    // The first line sets the number of columns: "x,y,z,w" under "one,two" keeps only x and y.
    // "\r\n", "\n" and a lone "\r" all end a line, a final line end adds no row, and a doubled
    // quote inside quotes stands for one.
    const struct {
        const char* text;
        Rows expected;
    } cases[] = {
        {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"\"x,y\",z\n\"say \"\"hi\"\"\",2", {{"x,y", "z"}, {"say \"hi\"", "2"}}},
        {"a,b,c\rshort\r", {{"a", "b", "c"}, {"short", "?", "?"}}}, // fields a line lacks keep the grid's 0
        {"one,two\nx,y,z,w\n", {{"one", "two"}, {"x", "y"}}},
    };
    for (const auto& c : cases) {
        WriteBinaryFile(prog + "/table.csv", Bytes(c.text));
        const double id = Real("load_csv", {Str("table.csv")});
        ASSERT_GE(id, 0) << c.text;
        EXPECT_EQ(cells(id), c.expected) << c.text;
        // The grid stays in the table until it is destroyed, so each pass frees its own.
        g_DsGrids.Destroy(int32_t(id));
    }
    // The save-area copy wins over the one beside the game.
    WriteBinaryFile(save + "/table.csv", Bytes("saved"));
    const double saved = Real("load_csv", {Str("table.csv")});
    EXPECT_EQ(cells(saved), (Rows{{"saved"}}));
    g_DsGrids.Destroy(int32_t(saved));
    EXPECT_EQ(Real("load_csv", {Str("missing.csv")}), -1);
    // A number is not turned into a file name but reported.
    BuiltinCall number = h.Call("load_csv", {Num(3)});
    EXPECT_EQ(number.Real(), -1);
    EXPECT_EQ(number.reports, std::vector<std::string>{"load_csv - parameter should be a filename"});
    // A long first line over many empty lines would make a grid far larger
    // than the file: refused, nothing made.
    std::string bomb(60000, ',');
    // 60000 commas make 60001 columns and 60000 line ends make 60000 rows: about 3.6 billion cells
    // from a file of 120000 bytes.
    bomb += std::string(60000, '\n');
    WriteBinaryFile(prog + "/bomb.csv", Bytes(bomb));
    int32_t before = 0;
    // The count is taken on both sides of the call, so a grid that was made and then left behind
    // would show as a difference.
    DsGrid_GetTable(&before);
    BuiltinCall refused = h.Call("load_csv", {Str("bomb.csv")});
    EXPECT_EQ(refused.Real(), -1);
    EXPECT_NE(refused.console.find("more than its size allows"), std::string::npos);
    int32_t after = 0;
    DsGrid_GetTable(&after);
    EXPECT_EQ(after, before);
}

TEST_F(FileBuiltinsTest, ZipUnzipUnpacksIntoTheSaveArea)
{
    // Two of the names would lead out of the destination if they were joined to it or used as they
    // stand: "../up.txt" to the save folder and "/abs.txt" to the root of the disk. All four
    // entries still count in the result.
    MakeZip(prog + "/pack.zip", {{"a.txt", "alpha"}, {"../up.txt", "up"}, {"/abs.txt", "abs"}, {"d/b.txt", "beta"}});
    EXPECT_EQ(Real("zip_unzip", {Str("pack.zip"), Str("out")}), 4);
    EXPECT_EQ(ReadTextFile(save + "/out/a.txt"), "alpha");
    EXPECT_EQ(ReadTextFile(save + "/out/d/b.txt"), "beta");
    EXPECT_FALSE(fs::exists(save + "/up.txt"));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    EXPECT_EQ(Real("zip_unzip", {Str("missing.zip"), Str("out")}), 0);
    // A destination outside the save area is refused by the write rule.
    EXPECT_EQ(h.Call("zip_unzip", {Str("pack.zip"), Str(root.c_str())}).Real(), 0);
    EXPECT_FALSE(fs::exists(root + "/a.txt"));
}

} // namespace
