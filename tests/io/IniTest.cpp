// Ini files: the forgiving parser, lookups, changes and the write-back, and
// the runner's own options read from "options.ini".
#include "Files/Base/IniFile.h"
#include "Files/Base/Timing.h"
#include "Files/Function/Function_File.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Language/Language_Manager.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/GameFile.h"
#include "Files/IO/LoadSave.h"
#include "Files/Base/Console.h"
#include "support/RecordingConsole.h"
#include "support/BuiltinHarness.h"
#include "support/Process.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using harness::Num;
using harness::Str;

namespace {

// Turns the null that FindKey gives for an absent key into "(missing)". That keeps an absent key
// apart from one whose value is empty, and a std::string is never built from a null pointer.
std::string Value(const IniFile& ini, const char* section, const char* key)
{
    const char* value = ini.FindKey(section, key);
    return value ? value : "(missing)";
}

TEST(IniParse, EdgeCases)
{
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* value;
    };
    // Several rows share one text and differ only in the key asked for, so that both halves of a
    // rule are seen: "k = \t\nj=2" drops k and still yields j, and the broken header keeps k but
    // loses the j after it. An empty value survives only in the row where the text stops right
    // after "k=", which gives "" rather than "(missing)".
    const Case cases[] = {
        {"k=0\n[s]\nk=1", "s", "k", "1"},                        // a key before the first section is ignored
        {"[s]\nkey = value ; note\n", "s", "key", "value"},
        {"[s]\nk=\"a ; b\"\n", "s", "k", "a ; b"},
        {"[s]\nk='single' rest\n", "s", "k", "single"},
        {"[s]\nk = \t\nj=2\n", "s", "k", "(missing)"},           // "key =" at a line end keeps nothing
        {"[s]\nk = \t\nj=2\n", "s", "j", "2"},
        {"[s]\nnoequals\nk=1\n", "s", "noequals\nk", "1"},       // the name runs over the line
        {"[s]\nk=1\nk=2\n", "s", "k", "2"},                      // the later one answers
        {"[s]\na=1\n[s]\nb=2\n", "s", "a", "(missing)"},         // the later section hides the earlier
        {"[Main]\nk=1\n", "main", "k", "(missing)"},             // names are case-sensitive
        {"\xEF\xBB\xBF[s]\nk=1\n", "s", "k", "1"},               // a byte-order mark is skipped
        {"# c\n; c\n[s]  # after the header\n  k\t=\tv  \t\n", "s", "k", "v"},
        {"[s]\nk=1\n[broken\nj=2\n", "s", "k", "1"},             // a "[" without "]" ends the parse
        {"[s]\nk=1\n[broken\nj=2\n", "s", "j", "(missing)"},
        {"[s]\nk=\"unterminated", "s", "k", "unterminated"},    // the end of the text ends the value
        {"[s]\nk=", "s", "k", ""},
        {"", "s", "k", "(missing)"},
        {"[", "s", "k", "(missing)"},
    };
    for (const Case& c : cases) {
        // A new object for each row, so no key of an earlier row can answer for this one.
        IniFile ini;
        ini.OpenFromString(c.text);
        EXPECT_EQ(Value(ini, c.section, c.key), c.value) << c.text;
    }
}

TEST(IniParse, WriteBackQuotesEveryValueAndReversesTheOrder)
{
    IniFile ini;
    // Both x entries are kept, not merged, and section b stays although its only key is dropped.
    // The write-back therefore starts with a bare [b], then lists the keys of [a] as x=3, y, x=1.
    ini.OpenFromString("[a]\nx=1\ny = two words\nx=3\n[b]\nz=;\n");
    // "z=;" holds a comment where its value would be: the key is dropped.
    EXPECT_EQ(ini.Serialise(), "[b]\r\n[a]\r\nx=\"3\"\r\ny=\"two words\"\r\nx=\"1\"\r\n");
    // A null value is accepted and stored as empty text, and the section is made on the way. A
    // null section name is refused.
    EXPECT_TRUE(ini.WriteKey("c", "k", nullptr));
    EXPECT_FALSE(ini.WriteKey(nullptr, "k", "v"));
    EXPECT_TRUE(ini.DeleteKey("a", "x")); // the later x
    // Deleting removes one entry only, so the earlier x=1, hidden until now, answers again.
    EXPECT_EQ(Value(ini, "a", "x"), "1");
    EXPECT_TRUE(ini.DeleteSection("b"));
    EXPECT_FALSE(ini.DeleteSection("b"));
    EXPECT_FALSE(ini.DeleteKey("a", "missing"));
    // Section c was added last and so comes out first, the same newest-first order as for parsed
    // sections.
    EXPECT_EQ(ini.Serialise(), "[c]\r\nk=\"\"\r\n[a]\r\ny=\"two words\"\r\nx=\"1\"\r\n");
}

// Gives each test a program folder and a save folder under a fresh temporary root. The current
// directory and both platform paths belong to the whole process, so TearDown must put them back or
// later tests would resolve names against this root.
class IniBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = TestPaths::MakeTempDir("ini");
        fs::create_directories(root + "/prog");
        fs::create_directories(root + "/save");
        savedCwd = fs::current_path();
        fs::current_path(root + "/prog");
        Platform_SetProgramDirectory(root + "/prog/");
        Platform_SetSavePrePend(root + "/save/");
    }
    void TearDown() override
    {
        // Runs before the directories are reset, so whatever is closed here still sees the paths
        // the test used.
        File_CloseAll();
        fs::current_path(savedCwd);
        Platform_SetProgramDirectory("");
        Platform_SetSavePrePend("");
    }
    std::string root;
    fs::path savedCwd;
    BuiltinHarness h{InitFileFunctions};
};

TEST_F(IniBuiltinsTest, ReadsBesideTheGameWritesIntoTheSaveArea)
{
    WriteBinaryFile(root + "/prog/settings.ini", {'[', 'g', ']', '\n', 'v', '=', '5', '\n'});
    h.Call("ini_open", {Str("settings.ini")});
    EXPECT_EQ(h.Call("ini_read_real", {Str("g"), Str("v"), Num(1)}).Real(), 5);
    EXPECT_EQ(h.Call("ini_read_real", {Str("g"), Str("w"), Num(1.5)}).Real(), 1.5);
    // The default is a number but the result is text: 3 comes back as "3" without decimals, and
    // 0.25 as "0.25".
    EXPECT_EQ(h.Call("ini_read_string", {Str("g"), Str("w"), Num(3)}).Text(), "3");
    EXPECT_EQ(h.Call("ini_read_string", {Str("g"), Str("w"), Num(0.25)}).Text(), "0.25");
    h.Call("ini_write_real", {Str("g"), Str("w"), Num(2)});
    EXPECT_EQ(h.Call("ini_key_exists", {Str("g"), Str("w")}).Real(), 1);
    EXPECT_EQ(h.Call("ini_section_exists", {Str("G")}).Real(), 0);
    // Closing returns the whole text as well as writing it. The new key w stands ahead of v, and
    // the real 2 was stored with six decimals.
    EXPECT_EQ(h.Call("ini_close", {}).Text(), "[g]\r\nw=\"2.000000\"\r\nv=\"5\"\r\n");
    EXPECT_EQ(ReadTextFile(root + "/save/settings.ini"), "[g]\r\nw=\"2.000000\"\r\nv=\"5\"\r\n");
    EXPECT_EQ(ReadTextFile(root + "/prog/settings.ini"), "[g]\nv=5\n"); // untouched
    // The save-area copy is read next time.
    h.Call("ini_open", {Str("settings.ini")});
    // Only the save-area copy holds w, so 2 instead of the default 0 shows which file was opened.
    EXPECT_EQ(h.Call("ini_read_real", {Str("g"), Str("w"), Num(0)}).Real(), 2);
    // An unchanged file is not written back.
    fs::remove(root + "/save/settings.ini");
    EXPECT_EQ(h.Call("ini_close", {}).Text(), "[g]\r\nv=\"5\"\r\nw=\"2.000000\"\r\n"); // read back reversed
    // The copy was removed while the ini was open, so any write at closing would have made it
    // again.
    EXPECT_FALSE(fs::exists(root + "/save/settings.ini"));
}

TEST_F(IniBuiltinsTest, FlushCommandWritesAtOnceAndNothingOpenIsReported)
{
    h.Call("ini_open", {Str("new.ini")});
    h.Call("ini_write_string", {Str("a"), Str("k"), Str("v")});
    // Writes stay in memory until the file is closed or flushed.
    EXPECT_FALSE(fs::exists(root + "/save/new.ini"));
    // This section, key and value together act as a command: the file is written while it stays
    // open, and the triple itself is not stored as a key.
    h.Call("ini_write_string", {Str("SYSTEM_COMMAND"), Str("INI_FILE_FLUSH"), Str("NOW")});
    EXPECT_EQ(ReadTextFile(root + "/save/new.ini"), "[a]\r\nk=\"v\"\r\n");
    EXPECT_EQ(h.Call("ini_section_exists", {Str("SYSTEM_COMMAND")}).Real(), 0);
    h.Call("ini_close", {});
    // With nothing open, closing gives empty text.
    EXPECT_EQ(h.Call("ini_close", {}).Text(), "");
    BuiltinCall read = h.Call("ini_read_real", {Str("a"), Str("k"), Num(7)});
    EXPECT_EQ(read.reports, std::vector<std::string>{"Trying to read from undefined INI file"});
    // The failed read is reported, yet the caller still gets its default of 7.
    EXPECT_EQ(read.Real(), 7);
    EXPECT_EQ(h.Call("ini_key_delete", {Str("a"), Str("k")}).reports,
              std::vector<std::string>{"Trying to change undefined INI file"});
    // A text ini file is never written.
    h.Call("ini_open_from_string", {Str("[x]\ny=1")});
    h.Call("ini_write_string", {Str("x"), Str("z"), Str("2")});
    // The change does show in the returned text, with the new z ahead of y.
    EXPECT_EQ(h.Call("ini_close", {}).Text(), "[x]\r\nz=\"2\"\r\ny=\"1\"\r\n");
    // A name outside the save area is refused for the write-back.
    h.Call("ini_open", {Str((root + "/elsewhere.ini").c_str())});
    h.Call("ini_write_string", {Str("x"), Str("y"), Str("1")});
    h.Call("ini_close", {});
    EXPECT_FALSE(fs::exists(root + "/elsewhere.ini"));
}

TEST(RunnerOptions, AnOptionsFileLargerThanASettingsFileIsNotRead)
{
    const std::string dir = TestPaths::MakeTempDir("options-huge");
    const std::string text = "[Windows]\nSleepMargin=3\n";
    WriteBinaryFile(dir + "/options.ini", std::vector<unsigned char>(text.begin(), text.end()));
    RecordingConsole release;
    tagIConsole* saved = rel_csol;
    rel_csol = &release;
    IniFile fits;
    EXPECT_TRUE(fits.OpenPath(dir + "/options.ini"));
    EXPECT_EQ(Value(fits, "Windows", "SleepMargin"), "3");
    // Growing the file leaves its first bytes as they were, so SleepMargin=3 is still there to be
    // found. "(missing)" below thus shows that nothing was parsed at one byte over the limit.
    fs::resize_file(dir + "/options.ini", kSettingsFileMaxBytes + 1);
    IniFile huge;
    EXPECT_FALSE(huge.OpenPath(dir + "/options.ini"));
    EXPECT_EQ(Value(huge, "Windows", "SleepMargin"), "(missing)");
    // The recording console is a local object, so the global pointer must be put back before it
    // goes out of scope.
    rel_csol = saved;
    EXPECT_NE(release.text.find("options.ini is larger than 4194304 bytes, too large for a settings file: it is not read\n"),
              std::string::npos)
        << release.text;
}

TEST(RunnerOptions, WindowsSectionAndTheCommandLine)
{
    const std::string dir = TestPaths::MakeTempDir("options");
    const std::string text = "[Windows]\nCreateTexturesOnDemand=1\nVertexBufferMethod=2\nAlternateSyncMethod=1\nSleepMargin=-5\n";
    WriteBinaryFile(dir + "/options.ini", std::vector<unsigned char>(text.begin(), text.end()));
    // Parsing the command line and reading the section both change the global options, so a copy
    // is kept for the end.
    const auto saved = g_Options;
    ParseCommandLine({"runner", "-novb"});
    IniFile ini;
    ASSERT_TRUE(ini.OpenPath(dir + "/options.ini"));
    Options_ReadWindowsSection(&ini);
    EXPECT_TRUE(g_Options.softwareVertexPath); // the command line wins
    EXPECT_TRUE(g_Options.alternateSync);
    EXPECT_TRUE(GR_Texture_GetCreateOnDemand());
    // The file's -5 is raised to 0, so the margin never turns negative.
    EXPECT_EQ(g_SleepMargin, 0);
    // Clears the mark left by "-novb", so that the file may choose the method again. The next line
    // sets singleVertexBuffer to true so that the false expected later can only come from
    // VertexBufferMethod=1.
    g_Options.vertexBufferMethodFromCommandLine = false;
    g_Options.singleVertexBuffer = true;
    ParseCommandLine({"runner", "-sleepmargin", "4"});
    IniFile other;
    other.OpenFromString("[Windows]\nVertexBufferMethod=1\nSleepMargin=7\nCreateTexturesOnDemand=0\n");
    Options_ReadWindowsSection(&other);
    EXPECT_FALSE(g_Options.singleVertexBuffer);
    // The 4 from the command line stands against the 7 in the file.
    EXPECT_EQ(g_SleepMargin, 4);
    EXPECT_FALSE(GR_Texture_GetCreateOnDemand());
    // A null ini must be accepted; getting past this call is the whole check.
    Options_ReadWindowsSection(nullptr);
    g_Options = saved;
    // The sleep margin is a global outside g_Options, so restoring the copy does not reset it.
    Timing_SetSleepMargin(10);
}

} // namespace
