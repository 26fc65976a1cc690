/*
 * Checks the platform services: language codes, OS and CPU facts, the system description,
 * displays, URL opening and the device-mouse built-ins. Pure functions are run against tables of
 * cases, while answers that depend on the machine are held to bounds or compared with the host
 * call they come from. Where the platform code calls out, for spawning, map making, clearing state
 * or mouse queries, a test installs its own callback and records or scripts the answer. Those
 * hooks outlive a single test, so each is removed again afterwards.
 */
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/Platform_Services.h"
#include "Host/Process/HostProcess.h"
#include "Host/System/HostSystem.h"
#include "Host/System/HostSystemInfo.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

// A null error text reads as an empty string, so callers can compare or search the result without
// a null check.
std::string LastError() { return g_RuntimeErrors.lastErrorText ? g_RuntimeErrors.lastErrorText->text : ""; }

// Puts the options and the error state back to a known start, so that what a test finds in
// LastError comes from its own calls.
void QuietErrors()
{
    // Resets every option, so it has to come before headless is set.
    g_Options = CommandLineOptions{};
    g_Options.headless = true;
    g_RuntimeErrors.quietError = true;
    g_RuntimeErrors.endingByError = false;
    // The result of the drop is stored back so that the global does not keep a reference it has
    // given up.
    g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
}

// --- Languages and regions -------------------------------------------------------------------

TEST(PlatformLanguage, PrimaryIdsTakeTheFirstMatchOfTheTable)
{
    struct Case {
        int id;
        const char* code;
    } cases[] = {
        {0x06, "da"},  {0x09, "en"},  {0x36, "af"}, {0x6a, "yo"}, // first and last entries
        {0x2e, "dsb"},                                            // Upper Sorbian shares Lower Sorbian's id
        {0x03, "ca"},  {0x53, "kh"},  {0x86, "qut"}, {0x92, "ku"},
        {0x29, "--"},  {0x00, "--"},  {0x3ff, "--"}, {-1, "--"},  // not in the table
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Platform_LanguageCode(c.id), c.code) << std::hex << c.id;
}

// Two lookups are chained, locale name to id and id to code, so languages sharing an id cannot be
// told apart afterwards: hsb_DE gives 0x2e, and the first entry with 0x2e is "dsb".
TEST(PlatformLanguage, LocaleNamesMapThroughTheirWindowsLanguage)
{
    struct Case {
        const char* locale;
        const char* code;
    } cases[] = {
        {"da_DK.UTF-8", "da"},
        {"de_AT", "de"},
        {"EN_gb.utf8", "en"},
        {"hsb_DE.UTF-8", "dsb"},  // Upper Sorbian: the table's first 0x2e is Lower Sorbian
        {"dsb_DE.UTF-8", "dsb"},
        {"nb_NO.UTF-8", "no"},    // Norwegian forms share one id
        {"nn_NO", "no"},
        {"sr_RS@latin", "hr"},    // Serbian shares Croatian's id, listed first
        {"km_KH.UTF-8", "kh"},
        {"fa_IR.UTF-8", "--"},    // Persian's id is not in the table
        {"C", "en"},
        {"C.UTF-8", "en"},
        {"POSIX", "en"},
        {"", "--"},
        {"xx_YY", "--"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Platform_LanguageCode(Platform_LocaleLanguageId(c.locale)), c.code) << c.locale;
}

TEST(PlatformLanguage, RegionIsTheLocalesCountryPart)
{
    // The region is the text after the underscore, cut before a '.' or '@', with its case kept. A
    // name without an underscore has an empty region.
    struct Case {
        const char* locale;
        const char* region;
    } cases[] = {
        {"da_DK.UTF-8", "DK"}, {"sr_RS@latin", "RS"}, {"pt_BR", "BR"}, {"C.UTF-8", ""}, {"C", ""}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform_LocaleRegion(c.locale), c.region) << c.locale;
}

// --- OS facts ------------------------------------------------------------------------------------

TEST(PlatformOS, TypeNamesCoverTheNineteenTypes)
{
    // Valid types run from 0 to 18, so 19 and -1 are the nearest values outside the range on
    // either side.
    EXPECT_STREQ(Platform_GetOSTypeName(0), "Win32");
    EXPECT_STREQ(Platform_GetOSTypeName(6), "Linux");
    EXPECT_STREQ(Platform_GetOSTypeName(18), "Windows UWP");
    EXPECT_STREQ(Platform_GetOSTypeName(19), "?");
    EXPECT_STREQ(Platform_GetOSTypeName(-1), "?");
}

TEST(PlatformOS, VersionIsTheKernelsMajorAndMinor)
{
    int major = 0, minor = 0;
    ASSERT_TRUE(HostSystem_OSVersion(&major, &minor));
    EXPECT_GE(major, 2);
    // The major number sits above the low 16 bits: version 5.15 becomes 5 * 65536 + 15 = 327695.
    EXPECT_EQ(Platform_GetOSVersion(), major * 65536.0 + minor);
}

TEST(PlatformOS, MachineIdIsThirtyTwoHexDigitsOrNotSupported)
{
    std::string id = Platform_GetMachineId();
    // Both forms are accepted because a machine need not have a usable id. The next check narrows
    // this to the host's own id when that has the full 32 characters.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-fA-F]{32}")) || id == "NOT SUPPORTED") << id;
    std::optional<std::string> file = HostSystem_MachineId();
    if (file && file->size() == 32) {
        EXPECT_EQ(id, *file);
    }

    EXPECT_EQ(Platform_CheckMachineId("3d1219c7c4c5404aaa1f6d2a48adfda4"), "3d1219c7c4c5404aaa1f6d2a48adfda4");
    // Besides the empty and the plain text case, these are one digit short, 32 characters with a
    // final non-hex 'z', and a full id followed by a newline. The whole string must match, not
    // just its beginning.
    for (const char* bad : {"", "uninitialized", "3d1219c7c4c5404aaa1f6d2a48adfda", "3d1219c7c4c5404aaa1f6d2a48adfdaz",
                            "3d1219c7c4c5404aaa1f6d2a48adfda4\n"})
        EXPECT_EQ(Platform_CheckMachineId(bad), "NOT SUPPORTED") << bad;
}

TEST(PlatformOS, CountBitsOfThirtyTwoBitMasks)
{
    struct Case {
        uint32_t mask;
        int bits;
    } cases[] = {{0u, 0}, {1u, 1}, {0x80000000u, 1}, {0xffffffffu, 32}, {0x0f0f0f0fu, 16}, {0x3u, 2}, {0xa5u, 4}};
    // The cases include the top bit alone, which a signed shift could smear, and patterns spread
    // over bytes: 0x0f0f0f0f has four bits in each of four bytes, 16 in all, and 0xa5 is 10100101,
    // so 4.
    for (const Case& c : cases)
        EXPECT_EQ(Platform_CountBits(c.mask), c.bits) << std::hex << c.mask;
}

TEST(PlatformOS, CpuInfoCountsCoresByPhysicalAndCoreId)
{
    // Two sockets of two cores with two threads each.
    std::string text;
    // Processor numbers run on from 0 to 7, but core ids restart at 0 in each socket. Counting
    // core ids alone would find 2 cores; only the pair of physical id and core id gives 4.
    int processor = 0;
    for (int socket = 0; socket < 2; ++socket)
        for (int core = 0; core < 2; ++core)
            for (int thread = 0; thread < 2; ++thread)
                text += "processor\t: " + std::to_string(processor++) +
                        "\nmodel name\t: Test CPU @ 2.00GHz\nphysical id\t: " + std::to_string(socket) +
                        "\ncore id\t\t: " + std::to_string(core) + "\n\n";
    Host::CpuInfo info = HostSystem_ParseCpuInfo(text);
    EXPECT_EQ(info.modelName, "Test CPU @ 2.00GHz");
    EXPECT_EQ(info.cores, 4);
    EXPECT_EQ(info.logical, 8);

    // Without core ids (some virtual machines and other architectures) each processor is a core.
    Host::CpuInfo flat = HostSystem_ParseCpuInfo("processor : 0\nprocessor : 1\nprocessor : 2\n");
    EXPECT_EQ(flat.cores, 3);
    EXPECT_EQ(flat.logical, 3);
    EXPECT_EQ(flat.modelName, "");

    int cores = 0, logical = 0;
    // The real counts differ between machines, so only their relation is checked: at least one
    // core, and no fewer logical processors than cores.
    Platform_GetProcessorCounts(&cores, &logical);
    EXPECT_GE(cores, 1);
    EXPECT_GE(logical, cores);
}

// --- System description and adapters --------------------------------------------------------------

PlatformAdapter Adapter(const char* description, int width, int height)
{
    // Fields not set here keep their defaults, and the tests below rely on that: the video memory
    // prints as 0x00000000 and the identifier as an all-zero GUID.
    PlatformAdapter adapter;
    adapter.description = description;
    adapter.deviceName = "DISPLAY1";
    adapter.width = width;
    adapter.height = height;
    adapter.format = 32;
    adapter.refreshRate = 60;
    return adapter;
}

// The expected text is a fragment without braces that ends in a comma. Its "mon" member starts
// with the adapter count, then has one bracket per adapter with width, height, format, refresh
// rate, quoted name and video memory. The second adapter comes before the first, and quotes inside
// the CPU name are escaped.
TEST(PlatformSystemInfo, JsonMembersInOrderWithAdaptersFromLastToFirst)
{
    PlatformSystemFacts facts;
    facts.cpuName = "Test \"Quoted\" CPU";
    facts.cores = 4;
    facts.logical = 8;
    facts.os64 = true;
    facts.totalMemory = 0x5f5e1000ull;
    facts.memoryLoad = 37;
    facts.adapters = {Adapter("first", 1920, 1080), Adapter("second", 1280, 1024)};
    facts.adapters[1].videoMemory = 0x10000000;
    EXPECT_EQ(Platform_FormatSystemInfoJson(facts),
              "\"cpu\" : \"Test \\\"Quoted\\\" CPU\","
              "\"cpuN\" : \"4,8\","
              "\"w64\" : \"64\","
              "\"phyM\" : \"0x000000005f5e1000\","
              "\"ldM\" : \"37\","
              "\"mon\" : \"2,(1280,1024,32,60,'second',0x10000000,)(1920,1080,32,60,'first',0x00000000,)\",");

    // Default facts still give all six members in the same order, with zero numbers, "32" for the
    // word size and a bare "0," for no adapters.
    PlatformSystemFacts none;
    EXPECT_EQ(Platform_FormatSystemInfoJson(none),
              "\"cpu\" : \"\",\"cpuN\" : \"0,0\",\"w64\" : \"32\",\"phyM\" : \"0x0000000000000000\","
              "\"ldM\" : \"0\",\"mon\" : \"0,\",");
}

TEST(PlatformSystemInfo, GatheredFactsDescribeThisMachine)
{
    PlatformSystemFacts facts = Platform_GatherSystemFacts();
    EXPECT_GE(facts.cores, 1);
    EXPECT_GE(facts.logical, facts.cores);
    EXPECT_EQ(facts.os64, sizeof(void*) == 8);
    EXPECT_GT(facts.totalMemory, 0u);
    EXPECT_GE(facts.memoryLoad, 0);
    EXPECT_LE(facts.memoryLoad, 100);
    std::string json = Platform_GetSystemInfoJson();
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(json.rfind("\"cpu\" : \"", 0), 0u) << json;
    EXPECT_NE(json.find("\"w64\" : \"64\","), std::string::npos) << json;
}

// Keeps the entries MakeMap was given, so the test can count them after the call. The 7 it returns
// is an arbitrary handle, chosen to differ from the -1 that stands for no map maker.
std::vector<PlatformMapEntry> g_madeMap;
int MakeMap(const std::vector<PlatformMapEntry>& entries)
{
    g_madeMap = entries;
    return 7;
}

// Each adapter yields name, device name, driver version high, driver version low and identifier,
// in that order. Field f of adapter n is therefore at 5 * n + f: entry 8 is 5 * 1 + 3, the low
// driver version of the second adapter.
TEST(PlatformSystemInfo, OSInfoHasFiveEntriesPerAdapter)
{
    std::vector<PlatformAdapter> adapters = {Adapter("Xvfb", 1280, 1024), Adapter("other", 800, 600)};
    adapters[1].deviceName = "DISPLAY2";
    adapters[1].driverVersionHigh = 0x00150010;
    // The top bit is set on purpose: the value must come out as 4294967294, where a signed
    // conversion would give -2.
    adapters[1].driverVersionLow = 0xfffffffe;
    // Bytes in GUID memory layout. The first three fields are little-endian, so 78 56 34 12 prints
    // as 12345678, cd ab as ABCD and 01 ef as EF01, while the last eight bytes print in the order
    // they are stored.
    const uint8_t guid[16] = {0x78, 0x56, 0x34, 0x12, 0xcd, 0xab, 0x01, 0xef, 1, 2, 3, 4, 5, 6, 7, 8};
    std::copy(std::begin(guid), std::end(guid), adapters[1].guid);
    std::vector<PlatformMapEntry> entries = Platform_OSInfoEntries(adapters);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[0].key, "video_adapter_0_name");
    EXPECT_EQ(entries[0].text, "Xvfb");
    EXPECT_TRUE(entries[0].isText);
    EXPECT_EQ(entries[4].text, "{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(entries[6].key, "video_adapter_1_device_name");
    EXPECT_EQ(entries[6].text, "DISPLAY2");
    EXPECT_EQ(entries[7].key, "video_adapter_1_driver_version_high");
    EXPECT_FALSE(entries[7].isText);
    EXPECT_EQ(entries[7].number, double(0x00150010));
    EXPECT_EQ(entries[8].key, "video_adapter_1_driver_version_low");
    EXPECT_EQ(entries[8].number, 4294967294.0);
    EXPECT_EQ(entries[9].key, "video_adapter_1_device_identifier");
    EXPECT_EQ(entries[9].text, "{12345678-ABCD-EF01-0102-030405060708}");

    Platform_SetMapMaker(nullptr);
    EXPECT_EQ(Platform_GetOSInfo(), -1);
    Platform_SetMapMaker(MakeMap);
    EXPECT_EQ(Platform_GetOSInfo(), 7);
    // Compared with the live adapter list, as the number of displays varies; with none, both sides
    // are 0.
    EXPECT_EQ(g_madeMap.size(), 5 * Platform_GetAdapters().size());
    Platform_SetMapMaker(nullptr);
}

// --- Displays -----------------------------------------------------------------------------------------

TEST(PlatformDisplay, WithoutADisplayDpiIs96AndThereAreNoAdapters)
{
    HostWindow_Init(Host::WindowBackend::Null);
    // Displays can still be listed here if the video system is already up, and then the fixed 96
    // dpi and the empty adapter list do not apply.
    if (!HostSystem_Displays().empty())
        GTEST_SKIP() << "the video system is running";
    EXPECT_EQ(Platform_GetDpiX(), 96.0f);
    EXPECT_EQ(Platform_GetDpiY(), 96.0f);
    EXPECT_TRUE(Platform_GetAdapters().empty());
}

TEST(PlatformDisplay, WithADisplayEachDisplayIsAnAdapter)
{
    // The SDL backend is tried only when DISPLAY is set, and a failed start skips the test instead
    // of failing it.
    if (!HostSystem_GetEnv("DISPLAY") || !HostWindow_Init(Host::WindowBackend::SDL))
        GTEST_SKIP() << "no display";
    std::vector<PlatformAdapter> adapters = Platform_GetAdapters();
    ASSERT_FALSE(adapters.empty());
    EXPECT_EQ(adapters[0].deviceName, "DISPLAY1");
    EXPECT_GT(adapters[0].width, 0);
    EXPECT_GT(adapters[0].height, 0);
    EXPECT_GT(Platform_GetDpiX(), 0.0f);
    std::string json = Platform_GetSystemInfoJson();
    // The opening bracket right after the count shows that at least one adapter is described, for
    // example "1,(" with a single display.
    std::string mon = "\"mon\" : \"" + std::to_string(adapters.size()) + ",(";
    EXPECT_NE(json.find(mon), std::string::npos) << json;
    // Goes back to the null backend so that later tests do not run on the SDL one.
    HostWindow_Init(Host::WindowBackend::Null);
}

TEST(PlatformDisplay, BrowserSizeIsTheMainWindowsSize)
{
    HostWindow_Init(Host::WindowBackend::Null);
    Host::WindowDesc desc;
    desc.width = 800;
    desc.height = 450;
    ASSERT_TRUE(HostWindow_Create(desc));
    EXPECT_EQ(Platform_GetBrowserWidth(), 800.0);
    EXPECT_EQ(Platform_GetBrowserHeight(), 450.0);
    // The size is changed after the first reading to show that the browser size follows the window
    // and is not remembered from its creation.
    HostWindow_SetSize(1024, 768);
    EXPECT_EQ(Platform_GetBrowserWidth(), 1024.0);
    EXPECT_EQ(Platform_GetBrowserHeight(), 768.0);
    HostWindow_Shutdown();
}

// --- Opening URLs ---------------------------------------------------------------------------------------

TEST(PlatformUrl, SlashesAreNormalisedExceptAfterTheSchemesColon)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://example.com/a/b", "http://example.com/a/b"},
        {"http://example.com//a///b", "http://example.com/a/b"},
        {"http:\\\\example.com\\a\\b", "http://example.com/a/b"},
        {"https://example.com/a\\\\b", "https://example.com/a/b"},
        {"http:///example.com", "http://example.com"}, // the third slash follows '/', not ':'
        {"//example.com", "/example.com"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform_NormaliseUrl(c.in), c.out) << c.in;
}

// The scheme must stand at the very start and is matched without regard to case. Control
// characters are judged by code point, not by byte: c2 85 is refused as U+0085, yet c2 a0 passes
// although both begin with the same byte. Blanks and shell characters do not matter here.
TEST(PlatformUrl, OnlyWebAndMailSchemesWithoutControlCharactersOpen)
{
    struct Case {
        const char* url;
        bool openable;
    } cases[] = {
        {"http://example.com", true},
        {"HTTPS://example.com/x?y=1&z=2", true},
        {"mailto:someone@example.com", true},
        {"http://example.com/a b;$(rm -rf ~)`x`", true}, // no shell ever sees it
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"example.com", false},
        {"-http://example.com", false},
        {"http ://example.com", false},
        {"http://example.com/\nline", false},
        {"http://example.com/\tx", false},
        {"http://example.com/\x7f", false},
        {"http://example.com/\xc2\x85", false},    // U+0085 NEXT LINE
        {"http://example.com/\xc2\xa0", true},     // U+00A0 is not a control character
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform_IsOpenableUrl(c.url), c.openable) << c.url;
}

// Replaces the process spawner with a recorder, so OpenURL runs in full without a browser
// starting. Tests read the attempts from spawned and clear spawnWorks to act out a failed start.
class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuietErrors();
        HostProcess_SetSpawner([this](const std::string& program, const std::vector<std::string>& arguments) {
            spawned.push_back({program, arguments});
            return spawnWorks;
        });
    }
    // The callback captures this, so it has to go before the fixture object is destroyed.
    void TearDown() override { HostProcess_SetSpawner(nullptr); }

    struct Spawn {
        std::string program;
        std::vector<std::string> arguments;
    };
    std::vector<Spawn> spawned;
    bool spawnWorks = true;
};

TEST_F(OpenUrlTest, OpenerGetsTheNormalisedUrlAsItsOneArgument)
{
    // OpenURL returns 0 for success and 1 for failure. The doubled slash and the backslash are
    // normalised, while the blank and the semicolon stay inside the single argument.
    EXPECT_EQ(OpenURL("https://example.com//a b\\c;d"), 0.0);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].program, "xdg-open");
    ASSERT_EQ(spawned[0].arguments.size(), 1u);
    EXPECT_EQ(spawned[0].arguments[0], "https://example.com/a b/c;d");
    EXPECT_EQ(LastError(), "");
}

TEST_F(OpenUrlTest, RefusedUrlsReportWithoutStartingAnything)
{
    for (const char* url : {"file:///etc/passwd", "http://example.com/\r\nx", "calc.exe", ""}) {
        // The previous error is dropped on each turn; otherwise a URL that reported nothing would
        // pass on the message left by the one before it.
        g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
        EXPECT_EQ(OpenURL(url), 1.0) << url;
        EXPECT_NE(LastError().find("Could not launch openUrl"), std::string::npos) << url;
    }
    // A null URL is refused like the others, with the same return value and no process started.
    EXPECT_EQ(OpenURL(nullptr), 1.0);
    EXPECT_TRUE(spawned.empty());
    EXPECT_FALSE(g_RuntimeErrors.endingByError); // not fatal
}

TEST_F(OpenUrlTest, OpenerThatCannotStartReportsNonFatally)
{
    spawnWorks = false;
    EXPECT_EQ(OpenURL("http://example.com"), 1.0);
    // The spawner was asked exactly once, so this failure comes from the start itself and not from
    // the URL being refused, and it is not retried.
    EXPECT_EQ(spawned.size(), 1u);
    EXPECT_NE(LastError().find("Could not launch openUrl"), std::string::npos);
    EXPECT_EQ(LastError().find("FATAL"), std::string::npos);
    EXPECT_FALSE(g_RuntimeErrors.endingByError);
}

// --- Hooks ---------------------------------------------------------------------------------------------------

int g_clears = 0;

TEST(PlatformHooks, FixedAnswersOfAbsentServices)
{
    EXPECT_EQ(Platform_GetDevice(), -1);
    EXPECT_STREQ(Platform_GetPlayerName(), "player");
    EXPECT_FALSE(Platform_NeedsByteSwap());
    EXPECT_STREQ(Platform_FacebookStatus(), "IDLE");
    EXPECT_STREQ(Platform_FacebookUserId(), "");
    // The challenge is an allocated empty string rather than null, and the caller owns it: it must
    // be released through MemoryManager, as done below.
    char* challenge = Platform_OpenfeintAcceptChallenge();
    ASSERT_NE(challenge, nullptr);
    EXPECT_STREQ(challenge, "");
    MemoryManager::Free(challenge);

    Platform_ClearServicesState(); // nothing installed: nothing happens
    Platform_SetServicesStateClearer([] { ++g_clears; });
    Platform_ClearServicesState();
    EXPECT_EQ(g_clears, 1);
    Platform_SetServicesStateClearer(nullptr);
}

// --- Device-mouse built-ins ------------------------------------------------------------------------------------

class DeviceMouseTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The lookup comes first because the built-ins
    // may already be registered in this process, and registering them again is to be avoided.
    static void SetUpTestSuite()
    {
        int id;
        if (!Function_Find("device_mouse_x", &id))
            Platform_RegisterFunctions();
    }
    // Default queries have no callbacks installed, which returns the built-ins to answering 0 for
    // the next test.
    void TearDown() override { Platform_SetMouseQueries(PlatformMouseQueries{}); }

    // Calls a built-in through the function table, as a name lookup followed by its handler, with
    // each number passed as a real argument.
    static double Call(const char* name, std::vector<double> numbers)
    {
        int id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        BuiltinFunction* function = Function_Get(id);
        std::vector<RValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            RValue_SetReal(&args[i], numbers[i]);
        RValue result;
        // The result starts at a value no test expects, so a handler that writes nothing is not
        // mistaken for one that answers 0.
        RValue_SetReal(&result, -12345);
        function->handler(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result.val;
    }
};

TEST_F(DeviceMouseTest, NamesAndAliasesShareHandlersAndArgumentCounts)
{
    const char* pairs[][2] = {
        {"device_mouse_check_button", "Ombra_MouseCheckButton"},
        {"device_mouse_check_button_pressed", "Ombra_MouseCheckButtonPressed"},
        {"device_mouse_check_button_released", "Ombra_MouseCheckButtonReleased"},
        {"device_mouse_x", "Ombra_MouseX"},
        {"device_mouse_y", "Ombra_MouseY"},
    };
    // The button checks take a device and a button, the positions only a device.
    const int counts[] = {2, 2, 2, 1, 1};
    for (int i = 0; i < 5; ++i) {
        int name = -1, alias = -1;
        ASSERT_TRUE(Function_Find(pairs[i][0], &name));
        ASSERT_TRUE(Function_Find(pairs[i][1], &alias));
        // Each alias is registered directly after its name, so their ids are neighbours; changing
        // the registration order breaks this.
        EXPECT_EQ(alias, name + 1);
        EXPECT_EQ(Function_Get(name)->handler, Function_Get(alias)->handler);
        EXPECT_EQ(Function_Get(name)->argumentCount, counts[i]);
        EXPECT_EQ(Function_Get(alias)->argumentCount, counts[i]);
        EXPECT_EQ(Function_Get(name)->flag, 0);
    }
}

TEST_F(DeviceMouseTest, BuiltinsAskTheInstalledQueries)
{
    // Nothing installed: every answer is 0.
    EXPECT_EQ(Call("device_mouse_check_button", {0, 1}), 0.0);
    EXPECT_EQ(Call("device_mouse_x", {0}), 0.0);

    // Each button query answers true for a different device and button, so a built-in wired to the
    // wrong query shows up. The two position formulas differ as well: device 4 gives x = 100.5 + 4
    // = 104.5, and device 2 gives y = -20.25 * 2 = -40.5.
    PlatformMouseQueries queries;
    queries.checkButton = [](int device, int button) { return device == 2 && button == 1; };
    queries.checkButtonPressed = [](int device, int button) { return device == 3 && button == 2; };
    queries.checkButtonReleased = [](int device, int button) { return device == 9 && button == 3; };
    queries.roomX = [](int device) { return 100.5 + device; };
    queries.roomY = [](int device) { return -20.25 * device; };
    Platform_SetMouseQueries(queries);

    EXPECT_EQ(Call("device_mouse_check_button", {2, 1}), 1.0);
    EXPECT_EQ(Call("device_mouse_check_button", {2, 2}), 0.0);
    EXPECT_EQ(Call("Ombra_MouseCheckButtonPressed", {3, 2}), 1.0);
    // Device 2 with button 1 satisfies the plain check but not the pressed one, so a 0 here shows
    // that the two are kept apart.
    EXPECT_EQ(Call("device_mouse_check_button_pressed", {2, 1}), 0.0);
    // The device 9.7 is cut to 9, which matches the query; rounding would give 10 and the answer
    // 0.
    EXPECT_EQ(Call("device_mouse_check_button_released", {9.7, 3}), 1.0); // arguments are 32-bit integers
    EXPECT_EQ(Call("device_mouse_x", {4}), 104.5);
    EXPECT_EQ(Call("Ombra_MouseY", {2}), -40.5);
}

} // namespace
