// The controller mapping database: line parsing, lookups by product GUID,
// mapping texts and files, the start-up sources and the listing.
#include "Files/Base/Console.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/Runner/GameFile.h"
#include "Files/IO/LoadSave.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The DirectInput product GUID of vendor 0x054C, product 0x05C4.
const uint8_t kDualShock4[16] = {0x4c, 0x05, 0xc4, 0x05, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
// Vendor 0x1234 and product 0x5678, each stored low byte first, followed by the same ending as
// above.
const uint8_t kTestPad[16] = {0x34, 0x12, 0x78, 0x56, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
// The bytes of kTestPad written as hex digits in memory order: 34 12 78 56, six zero bytes, then
// the letters PIDVID as 50 49 44 56 49 44.
const char* const kTestGuid = "34127856000000000000504944564944";

// The mapping list and the rel_csol pointer are global. Each test starts with an empty list and a
// console that records its text, and leaves both as other tests expect them.
class GamepadMappingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Gamepad_FreeMappings();
        // The old pointer is kept because console is a member of the fixture: rel_csol must not
        // point to it once the fixture is destroyed.
        saved = rel_csol;
        rel_csol = &console;
    }
    void TearDown() override
    {
        rel_csol = saved;
        Gamepad_FreeMappings();
    }
    // The line is often a temporary that ends with the calling statement, while the tests read the
    // record later, so a record may not point into the text it was parsed from.
    GamepadMapping* Add(const std::string& line) { return Gamepad_AddMapping(line.c_str()); }
    // Puts the test GUID and the name in front, so that a test spells out just the fields it is
    // about. Line("a:b0") ends in ",Test Pad,a:b0".
    static std::string Line(const char* fields) { return std::string(kTestGuid) + ",Test Pad," + fields; }

    RecordingConsole console;
    tagIConsole* saved = nullptr;
};

TEST_F(GamepadMappingTest, LinesWithoutGuidAndNameFieldsAreRejected)
{
    // Both the GUID and the name must be closed by a comma. "guid,name only" lacks the second one,
    // and "03000000," has nothing after the first. A rejected line leaves no record behind.
    for (const char* line : {"", "no commas", "guid,name only", "03000000,"}) {
        EXPECT_EQ(Gamepad_AddMapping(line), nullptr) << line;
    }
    EXPECT_EQ(Gamepad_MappingHead(), nullptr);
    EXPECT_EQ(Gamepad_MappingsText(), "");

    // A GUID, a name and a trailing comma: a record without bindings or platform.
    GamepadMapping* bare = Add(std::string(kTestGuid) + ",Bare,");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->guid, kTestGuid);
    EXPECT_EQ(bare->name, "Bare");
    EXPECT_EQ(bare->platform, GP_PLATFORM_NONE);
    // Unbound is -1 and not 0, since 0 is a valid index: b0, a0 and h0 all name a real input.
    for (const GamepadBinding& binding : bare->bindings) {
        EXPECT_EQ(binding.kind, GP_BIND_NONE);
        EXPECT_EQ(binding.index, -1);
        EXPECT_EQ(binding.hatMask, -1);
    }
    EXPECT_EQ(Gamepad_FindMapping(kTestPad), nullptr); // no platform never matches
}

TEST_F(GamepadMappingTest, BindingsOfButtonsAxesAndHats)
{
    // One line holds the unusual forms: an upper-case key, hats as index and mask (h2.12 is hat 2,
    // mask 12), a trailing ~ that does not disturb the index 7, an unknown key and a key without a
    // value.
    GamepadMapping* m = Add(Line("A:b1,leftx:a3,dpup:h0.4,dpdown:h2.12,righty:a7~,bogus:b9,x:,platform:Windows"));
    ASSERT_NE(m, nullptr);
    // The mask is -1 for a binding that is not a hat. X is named without a value and B is not
    // named at all, and both stay unbound.
    const struct {
        int element, kind, index, mask;
    } cases[] = {{GP_ELEMENT_A, GP_BIND_BUTTON, 1, -1},   {GP_ELEMENT_LEFTX, GP_BIND_AXIS, 3, -1},
                 {GP_ELEMENT_DPUP, GP_BIND_HAT, 0, 4},      {GP_ELEMENT_DPDOWN, GP_BIND_HAT, 2, 12},
                 {GP_ELEMENT_RIGHTY, GP_BIND_AXIS, 7, -1},  {GP_ELEMENT_X, GP_BIND_NONE, -1, -1},
                 {GP_ELEMENT_B, GP_BIND_NONE, -1, -1}};
    for (const auto& c : cases) {
        const GamepadBinding& b = m->bindings[c.element];
        EXPECT_EQ(b.kind, c.kind) << Gamepad_ElementName(c.element);
        EXPECT_EQ(b.index, c.index) << Gamepad_ElementName(c.element);
        EXPECT_EQ(b.hatMask, c.mask) << Gamepad_ElementName(c.element);
    }
    EXPECT_EQ(console.text, ""); // an empty value and an unknown key say nothing
    EXPECT_EQ(Gamepad_FindMapping(kTestPad), m);
}

TEST_F(GamepadMappingTest, AHalfAxisValueIsLoggedAndLeftUnbound)
{
    // The value +a2 costs the line just this one binding. The record is kept and the next field
    // still binds axis 5.
    GamepadMapping* m = Add(Line("lefttrigger:+a2,righttrigger:a5,platform:Windows,"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->bindings[GP_ELEMENT_LEFTTRIGGER].kind, GP_BIND_NONE);
    EXPECT_EQ(m->bindings[GP_ELEMENT_RIGHTTRIGGER].kind, GP_BIND_AXIS);
    EXPECT_EQ(console.text, "Unable to parse gamepad mapping value - +a2\n");
}

TEST_F(GamepadMappingTest, AFieldWithoutAColonEndsTheLine)
{
    // The field "stop" has no colon. What was read before it stays, so a is bound, and b:b1 behind
    // it is never reached.
    GamepadMapping* m = Add(Line("a:b0,platform:Windows,stop,b:b1"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->bindings[GP_ELEMENT_A].kind, GP_BIND_BUTTON);
    EXPECT_EQ(m->bindings[GP_ELEMENT_B].kind, GP_BIND_NONE);
}

TEST_F(GamepadMappingTest, PlatformsDecideWhichRowsMatch)
{
    // Platform names are compared without regard to case, and an unknown name such as Amiga counts
    // as Windows. A row without the field has no platform, which differs from an unknown one. The
    // lookup accepts the Windows rows and passes over the others.
    const struct {
        const char* platform;
        int32_t value;
        bool matches;
    } cases[] = {{"platform:Windows", GP_PLATFORM_WINDOWS, true}, {"platform:WINDOWS", GP_PLATFORM_WINDOWS, true},
                 {"platform:Linux", GP_PLATFORM_LINUX, false},    {"platform:mac os x", GP_PLATFORM_MACOS, false},
                 {"platform:Amiga", GP_PLATFORM_WINDOWS, true},   {"a:b0", GP_PLATFORM_NONE, false}};
    for (const auto& c : cases) {
        // The cases share one GUID, so the list is emptied to judge each row alone.
        Gamepad_FreeMappings();
        GamepadMapping* m = Add(Line(c.platform));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->platform, c.value) << c.platform;
        EXPECT_EQ(Gamepad_FindMapping(kTestPad) == m, c.matches) << c.platform;
    }
}

TEST_F(GamepadMappingTest, TheNewerMappingOfAProductWinsAndIsListedFirst)
{
    Add(Line("a:b0,platform:Windows,"));
    // This row writes its platform in lower case, yet it is listed as "Windows": the listing
    // spells the platform from the stored value and does not repeat the source text.
    GamepadMapping* newer = Add(std::string("34127856000000000000504944564944,Newer Pad,a:b3,platform:windows,"));
    EXPECT_EQ(Gamepad_FindMapping(kTestPad), newer);
    EXPECT_EQ(Gamepad_MappingsText(), std::string(kTestGuid) + ",Newer Pad,platform:Windows,a:b3,\n" + kTestGuid +
                                          ",Test Pad,platform:Windows,a:b0,\n");
    // GUID texts match ignoring case.
    GamepadMapping* upper = Add("4C05C405000000000000504944564944,Upper,platform:Windows");
    EXPECT_EQ(Gamepad_FindMapping(kDualShock4), upper);
}

TEST_F(GamepadMappingTest, TextsSkipCommentsAndBlankLinesOfEitherLineEnd)
{
    // Two lines count here. The Linux row is one of them, although a lookup would pass it over,
    // and "not a mapping" is reported without stopping the lines after it.
    const std::string text = "# comment\r\n\r\n" + Line("a:b0,platform:Windows,") + "\r\n\r\n\n" +
                             "not a mapping\n" + Line("b:b1,platform:Linux,") + "\r\n";
    EXPECT_EQ(Gamepad_AddMappingText(text.c_str(), text.size()), 2);
    EXPECT_EQ(console.text, "Unable to parse mapping string - not a mapping\n");
    int records = 0;
    for (const GamepadMapping* m = Gamepad_MappingHead(); m != nullptr; m = m->next)
        ++records;
    EXPECT_EQ(records, 2);
    // The length bounds the text.
    EXPECT_EQ(Gamepad_AddMappingText(text.c_str(), 12), 0);
}

// A NUL byte (a damaged or binary "gamecontrollerdb.txt") ends its line, not the text.
TEST_F(GamepadMappingTest, ANulByteEndsItsLineAndTheLinesAfterItAreRead)
{
    // The NUL bytes are added as std::string(n, '\0') because inside a literal they would end the
    // text early. The two in front of the Linux row make empty lines, which are skipped silently,
    // and "after" becomes a line of its own.
    const std::string text = Line("a:b0,platform:Windows,") + std::string(1, '\0') + "\n" + std::string(2, '\0') +
                             Line("b:b1,platform:Linux,") + std::string(1, '\0') + "after\n";
    EXPECT_EQ(Gamepad_AddMappingText(text.c_str(), text.size()), 2);
    EXPECT_EQ(console.text, "Unable to parse mapping string - after\n");
    ASSERT_NE(Gamepad_MappingHead(), nullptr);
    // New rows go to the head of the list, so the Linux row there proves that reading went on past
    // the NUL bytes.
    EXPECT_EQ(Gamepad_MappingHead()->platform, GP_PLATFORM_LINUX);
}

TEST_F(GamepadMappingTest, TheListingNamesEveryBoundElementInTableOrder)
{
    // The fields stand in another order than the listing gives them: y comes before x and the
    // platform is last. In the result x precedes y, back is the final element and the platform
    // follows the name.
    const std::string ds4 =
        "4c05c405000000000000504944564944,Sony DualShock 4,a:b1,b:b2,y:b3,x:b0,start:b9,guide:b12,back:b13,"
        "leftstick:b10,rightstick:b11,leftshoulder:b4,rightshoulder:b5,dpup:h0.1,dpleft:h0.8,dpdown:h0.4,"
        "dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a5,lefttrigger:a3,righttrigger:a4,platform:Windows,";
    Add(ds4);
    Add(Line("a:b0,platform:Mac OS X"));
    // A row that binds nothing is still listed, with its name and platform.
    Add(Line("platform:linux"));
    EXPECT_EQ(Gamepad_MappingsText(),
              std::string(kTestGuid) + ",Test Pad,platform:linux,\n" + kTestGuid +
                  ",Test Pad,platform:Mac OS X,a:b0,\n"
                  "4c05c405000000000000504944564944,Sony DualShock 4,platform:Windows,a:b1,b:b2,x:b0,y:b3,"
                  "leftshoulder:b4,rightshoulder:b5,lefttrigger:a3,righttrigger:a4,guide:b12,start:b9,"
                  "leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
                  "lefty:a1,rightx:a2,righty:a5,back:b13,\n");
}

TEST_F(GamepadMappingTest, StartUpAddsTheBuiltInTableTheFileAndTheEnvironment)
{
    // The program and save folders are separate, so the test can tell which copy of a file was
    // read.
    const std::string root = TestPaths::MakeTempDir("gamepad-mappings");
    fs::create_directories(root + "/prog");
    fs::create_directories(root + "/save");
    Platform_SetProgramDirectory(root + "/prog/");
    Platform_SetSavePrePend(root + "/save/");
    // The stream is a temporary, so the file is closed and written out at the end of this
    // statement, before the loading reads it. Its two rows are for the same product, and both are
    // kept.
    std::ofstream(root + "/prog/gamecontrollerdb.txt")
        << "# file\r\n" << Line("a:b5,platform:Windows,") << "\r\n\r\n" << Line("a:b6,platform:Windows,") << "\r\n";
    const std::string env = Line("a:b7,platform:Windows,");
    // The variable belongs to the whole process and SDL reads it too, so it is removed straight
    // after loading.
    setenv("SDL_GAMECONTROLLERCONFIG", env.c_str(), 1);
    Gamepad_LoadMappings();
    unsetenv("SDL_GAMECONTROLLERCONFIG");

    const GamepadMapping* found = Gamepad_FindMapping(kTestPad);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->bindings[GP_ELEMENT_A].index, 7); // the environment overrides the file
    const GamepadMapping* ds4 = Gamepad_FindMapping(kDualShock4);
    ASSERT_NE(ds4, nullptr);
    EXPECT_EQ(ds4->name, "Sony DualShock 4");
    EXPECT_EQ(ds4->bindings[GP_ELEMENT_RIGHTY].index, 5);
    // The Wii Classic row gives the pad twice: the button bindings win.
    const uint8_t wii[16] = {0x25, 0x09, 0xe8, 0x03, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
    const GamepadMapping* classic = Gamepad_FindMapping(wii);
    ASSERT_NE(classic, nullptr);
    EXPECT_EQ(classic->bindings[GP_ELEMENT_DPUP].kind, GP_BIND_BUTTON);
    EXPECT_EQ(classic->bindings[GP_ELEMENT_DPUP].index, 11);
    EXPECT_EQ(classic->bindings[GP_ELEMENT_DPRIGHT].index, 14);
    int records = 0;
    for (const GamepadMapping* m = Gamepad_MappingHead(); m != nullptr; m = m->next)
        ++records;
    // The file gives two rows and the environment one, which leaves two for the built-in table.
    // Rows for the same product are not merged.
    EXPECT_EQ(records, 5);

    // A copy written into the save area is read in its place; a missing file adds nothing.
    std::ofstream(root + "/save/gamecontrollerdb.txt") << Line("a:b8,platform:Windows");
    // The single line of this file has no line end, and it counts all the same. Being newer, its
    // b8 then wins over the b7 from the environment.
    EXPECT_EQ(Gamepad_AddMappingFile("gamecontrollerdb.txt"), 1);
    EXPECT_EQ(Gamepad_FindMapping(kTestPad)->bindings[GP_ELEMENT_A].index, 8);
    EXPECT_EQ(Gamepad_AddMappingFile("missing.txt"), 0);
    // A file larger than a settings file may be is not read, with a line saying so.
    std::ofstream(root + "/save/huge.txt") << Line("a:b9,platform:Windows");
    // The file starts with a valid row and is stretched to one byte over the limit. If it were
    // read in spite of its size, the row would win and the index would be 9 instead of 8.
    std::filesystem::resize_file(root + "/save/huge.txt", kSettingsFileMaxBytes + 1);
    console.text.clear();
    EXPECT_EQ(Gamepad_AddMappingFile("huge.txt"), 0);
    EXPECT_EQ(Gamepad_FindMapping(kTestPad)->bindings[GP_ELEMENT_A].index, 8);
    // The text is searched and not compared whole, so whatever is printed in front of the file
    // name does not matter.
    EXPECT_NE(console.text.find("huge.txt is larger than 4194304 bytes, too large for a settings file: it is not read\n"),
              std::string::npos)
        << console.text;

    // An environment line that does not parse is skipped with a message.
    console.text.clear();
    setenv("SDL_GAMECONTROLLERCONFIG", "broken", 1);
    // Loading adds to the list that is there, so the list is emptied first.
    Gamepad_FreeMappings();
    Gamepad_LoadMappings();
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    EXPECT_NE(console.text.find("Unable to parse mapping string - broken\n"), std::string::npos);
    // Both folders are global settings and would otherwise keep pointing into the temporary folder
    // for later tests.
    Platform_SetProgramDirectory("");
    Platform_SetSavePrePend("");
}

} // namespace
