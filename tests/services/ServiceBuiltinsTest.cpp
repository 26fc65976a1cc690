// The service built-ins called by name as compiled code calls them: digests
// and Base64, the fixed answers of absent services, URL and virtual-key
// checks, the posting and analytics argument checks, and the pause event.
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "Files/Buffer/Buffer_Digest.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Function/Ombra_Functions.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/Platform_Services.h"
#include "Files/Support/Support_DsTables.h"
#include "Host/Process/HostProcess.h"

namespace fs = std::filesystem;
using harness::Num;
using harness::Str;

namespace {

// A new fixture object is built for each test, so the temporary root and the harness are not
// carried over. The program folder, the save area, the virtual keys, the achievement cache and the
// spawner live outside the object. SetUp prepares the folders and the key table, and TearDown puts
// all of them back, so one test's settings do not reach the next.
class ServiceBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // weakly_canonical resolves symbolic links in the part of the path that exists, so root
        // holds the real location even when the temporary directory is reached through a link.
        root = fs::weakly_canonical(TestPaths::MakeTempDir("servicebuiltins")).string();
        fs::create_directories(root + "/prog");
        fs::create_directories(root + "/save");
        // The two settings are given with a closing slash, while root has none. Tests therefore
        // write their files under root + "/prog/..." or root + "/save/...".
        Platform_SetProgramDirectory(root + "/prog/");
        Platform_SetSavePrePend(root + "/save/");
        // Handle numbers depend on which table entries are free. The key test expects its first
        // add to answer 1, so it must start from an empty table.
        IO_VirtualKeyDeleteAll();
    }
    void TearDown() override
    {
        AchievementCache_Clear();
        IO_VirtualKeyDeleteAll();
        Platform_SetProgramDirectory("");
        Platform_SetSavePrePend("");
        // The URL test installs a lambda that holds a reference to a vector local to the test
        // body. That vector is gone once the body ends, so the spawner is dropped here before
        // anything else can call it.
        HostProcess_SetSpawner(nullptr);
    }
    // Runs one built-in and gives back its result as text, for calls that are expected to succeed
    // without complaint. The check on Quiet is not fatal: the text is still returned and compared,
    // so a failure shows both the name of the noisy call and the wrong value.
    std::string Text(const std::string& name, std::vector<RValue> args)
    {
        BuiltinCall c = h.Call(name, std::move(args));
        EXPECT_TRUE(c.Quiet()) << name;
        return c.Text();
    }
    // Binary mode keeps the bytes as given. The stream is a temporary, closed at the end of the
    // statement, so the contents are on disk before a built-in opens the file.
    void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string root;
    // Built as part of the fixture object, so it exists before SetUp names the two folders. The
    // registration test below depends on OmbraServices_Init coming first, since it expects
    // virtual_key_add at the front of the names.
    BuiltinHarness h{OmbraServices_Init, Win8_RegisterFunctions, Push_RegisterFunctions};
};

// Works out an expected digest by calling the MD5 code directly, without a built-in's argument
// conversion or file reading. Comparing the two shows whether the built-in fed the right bytes. It
// can't show that MD5 itself is right, which is left to the fixed vectors in the first test.
std::string Md5Hex(const void* bytes, size_t length)
{
    uint8_t digest[16];
    MD5_Digest(bytes, length, digest);
    // Sixteen digest bytes give 32 hex digits, and the last place is for the closing zero. The
    // returned std::string copies the text before the array goes out of scope.
    char text[33];
    MD5_FormatHex(digest, text);
    return text;
}

// The literal digests check the algorithms themselves. Later tests lean on this one, because
// values made with Md5Hex would agree with a built-in even if both were wrong.
TEST_F(ServiceBuiltinsTest, DigestsMatchTheStandardsTestVectors)
{
    // The lengths run from 0 to 80 bytes. MD5 works on blocks of 64 bytes, so the 80-digit input
    // is the one here whose text alone spills into a second block.
    const struct {
        const char* input;
        const char* md5;
    } md5Vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : md5Vectors)
        EXPECT_EQ(Text("md5_string_utf8", {Str(v.input)}), v.md5) << v.input;
    EXPECT_EQ(Text("sha1_string_utf8", {Str("abc")}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // This input has 56 bytes. SHA-1 adds at least 9 bytes of padding and length, and 56 + 9 = 65
    // is one more than a 64-byte block, so the padding itself must open a second block.
    EXPECT_EQ(Text("sha1_string_utf8", {Str("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")}),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Text("sha1_string_utf8", {Str("")}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // A number argument is digested as its text form.
    EXPECT_EQ(Text("md5_string_utf8", {Num(1)}), Md5Hex("1", 1));
}

// The expected bytes are spelled out by hand, so the test fixes both the order of the two bytes in
// a unit and the number of units that are digested.
TEST_F(ServiceBuiltinsTest, UnicodeDigestsFeedSixteenBitUnitsLowByteFirst)
{
    // Three characters make six bytes, with no closing zero unit. A built-in that also digested a
    // terminator would give another value.
    const uint8_t abc[] = {0x61, 0x00, 0x62, 0x00, 0x63, 0x00};
    EXPECT_EQ(Text("md5_string_unicode", {Str("abc")}), Md5Hex(abc, sizeof abc));
    // "é" (two UTF-8 bytes) is one unit, 0x00e9.
    const uint8_t e[] = {0xe9, 0x00, 0x21, 0x00};
    // Three bytes of UTF-8 go in and four bytes are digested: e9 00 for the accented letter and 21
    // 00 for the exclamation mark. Widening each input byte separately would give six.
    EXPECT_EQ(Text("md5_string_unicode", {Str("\xc3\xa9!")}), Md5Hex(e, sizeof e));
    EXPECT_EQ(Text("md5_string_unicode", {Str("")}), Md5Hex("", 0));
    // Empty text has no units, so the result is the same as for the UTF-8 form: the SHA-1 of no
    // input.
    EXPECT_EQ(Text("sha1_string_unicode", {Str("")}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // For "abc" one form digests six bytes and the other three, so equal results would mean that
    // the conversion was skipped.
    EXPECT_NE(Text("sha1_string_unicode", {Str("abc")}), Text("sha1_string_utf8", {Str("abc")}));
}

TEST_F(ServiceBuiltinsTest, FileDigestsPreferTheSaveAreaAndGiveEmptyForMissingFiles)
{
    // The same name holds different contents in the two folders, so the digest tells which copy
    // was read.
    Write(root + "/prog/both.txt", "program");
    Write(root + "/save/both.txt", "saved");
    Write(root + "/prog/only.txt", "abc");
    EXPECT_EQ(Text("md5_file", {Str("both.txt")}), Md5Hex("saved", 5));
    // The save area has no only.txt, so this passes only if the search goes on to the program
    // folder.
    EXPECT_EQ(Text("md5_file", {Str("only.txt")}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Text("sha1_file", {Str("only.txt")}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // A file larger than one read piece.
    Write(root + "/save/big.bin", std::string(5000, 'x'));
    // The same 5000 bytes are hashed in a single call, to be compared with the result of reading
    // the file in pieces.
    const std::string big(5000, 'x');
    EXPECT_EQ(Text("md5_file", {Str("big.bin")}), Md5Hex(big.data(), big.size()));
    // A missing file gives empty text and not d41d8cd98f00b204e9800998ecf8427e, the MD5 of empty
    // input. Text also requires the call to stay quiet, so a missing file is not an error.
    EXPECT_EQ(Text("md5_file", {Str("nowhere.txt")}), "");
    EXPECT_EQ(Text("sha1_file", {Str("nowhere.txt")}), "");
}

TEST_F(ServiceBuiltinsTest, Base64EncodesAndDecodeStopsAtPaddingAndZeroBytes)
{
    // The cases cover each way a group can end: one byte left over gives two characters and "==",
    // two give three characters and "=", and a full three need no padding.
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Text("base64_encode", {Str(c.plain)}), c.encoded);
        EXPECT_EQ(Text("base64_decode", {Str(c.encoded)}), c.plain);
    }
    // Skipping the padding and going on would give "fofoo" here.
    EXPECT_EQ(Text("base64_decode", {Str("Zm8=Zm9v")}), "fo");         // everything after "=" is ignored
    EXPECT_EQ(Text("base64_decode", {Str("Zm9v!Zm9v")}), "foo");       // and after a character outside the alphabet
    EXPECT_EQ(Text("base64_decode", {Str("YQBi")}), "a");              // "a\0b": the zero byte ends the text
    // The final "Yg" carries 12 bits. The first 8 make "b" and the other 4 are dropped, so missing
    // padding does not lose the last byte.
    EXPECT_EQ(Text("base64_decode", {Str("Zm9vYg")}), "foob");         // a final group of two characters
}

TEST_F(ServiceBuiltinsTest, AbsentServicesGiveTheirFixedAnswers)
{
    // The values just outside the accepted slots, which run from 0 to 4 as the next loop shows.
    for (double slot : {-1.0, 5.0}) {
        BuiltinCall c = h.Call("ads_disable", {Num(slot)});
        EXPECT_EQ(c.reports, std::vector<std::string>{"Illegal advertising slot number"}) << slot;
        // ads_move takes the slot as its third argument, so the two zeros before it must not be
        // mistaken for a valid slot.
        EXPECT_EQ(h.Call("ads_move", {Num(0), Num(0), Num(slot)}).reports.size(), 1u);
    }
    for (double slot = 0; slot <= 4; ++slot) {
        EXPECT_TRUE(h.Call("ads_disable", {Num(slot)}).Quiet());
        EXPECT_EQ(h.Call("ads_get_display_width", {Num(slot)}).Real(), 0);
    }
    EXPECT_EQ(Text("facebook_status", {}), "IDLE");
    EXPECT_EQ(Text("facebook_user_id", {}), "");
    EXPECT_EQ(Text("openfeint_accept_challenge", {}), "");
    // These answer -1, while facebook_login and the push and share calls below answer 0. The fixed
    // value belongs to the single built-in, so a common default would break some of them.
    for (const char* name : {"xboxone_get_user_count", "xboxlive_get_user_count", "psn_tick", "video_close",
                             "uwp_suspend", "matchmaking_stop"})
        EXPECT_EQ(h.Call(name, {}).Real(), -1) << name;
    EXPECT_EQ(h.Call("push_get_first_local_notification", {Num(0)}).Real(), -1);
    BuiltinCall push = h.Call("push_local_notification", {Num(0), Num(0), Str("a"), Str("b")});
    EXPECT_EQ(push.Real(), 0);
    // The message is searched for, which allows other console text around it. The share call below
    // must print its line and nothing else.
    EXPECT_NE(push.console.find("Push notification functionality not supported on this platform\n"), std::string::npos);
    BuiltinCall url = h.Call("win8_share_url", {Str("a"), Str("b"), Str("c")});
    EXPECT_EQ(url.Real(), 0);
    EXPECT_EQ(url.console, "Windows8 functionality not supported\n");
    EXPECT_EQ(h.Call("facebook_login", {Num(0), Num(0)}).Real(), 0);
    // The result stays undefined here, which a script can tell apart from the number 0.
    EXPECT_EQ(h.Call("ads_engagement_launch", {Num(0)}).Kind(), KIND_UNDEFINED);
}

TEST_F(ServiceBuiltinsTest, PhoneTilesCheckTheirArguments)
{
    // Text is the right kind for a title, so the call gets as far as the platform message. The
    // number below gets the usage line in its place, which shows that the argument is checked
    // first.
    BuiltinCall text = h.Call("winphone_tile_title", {Str("t")});
    EXPECT_EQ(text.console, "Windows Phone functionality not supported on this platform\n");
    BuiltinCall number = h.Call("winphone_tile_title", {Num(3)});
    EXPECT_EQ(number.console, "incorrect arguments to winphone_tile_title( title )\n");
    EXPECT_EQ(number.Real(), 0);
    EXPECT_EQ(h.Call("winphone_tile_icon_image", {Num(3)}).console,
              "incorrect arguments to winphone_tile_icon_image( filename )\n");
    std::vector<RValue> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(Str("f.png"));
    // Ten names are too many: the call makes a report and also prints a usage text that ends at
    // filename9. The vector is moved into the call and is not used again.
    BuiltinCall cycle = h.Call("winphone_tile_cycle_images", std::move(ten));
    EXPECT_EQ(cycle.reports, std::vector<std::string>{"Illegal argument count"});
    EXPECT_NE(cycle.console.find("up to filename9 )"), std::string::npos);
    EXPECT_TRUE(h.Call("winphone_tile_cycle_images", {Str("a"), Str("b")}).Quiet());
}

TEST_F(ServiceBuiltinsTest, PostingChecksCountAndKindsAndNeverTouchesTheCache)
{
    // The first two arguments fit a normal post, so the third is what makes the count wrong.
    BuiltinCall three = h.Call("achievement_post", {Str("a"), Num(1), Num(2)});
    EXPECT_EQ(three.reports, std::vector<std::string>{"Illegal argument count"});
    EXPECT_EQ(three.Real(), 0);
    // The count is right this time, but the name is a number, so the report is about the kind.
    BuiltinCall kinds = h.Call("achievement_post_score", {Num(1), Num(2)});
    EXPECT_EQ(kinds.reports, std::vector<std::string>{"Illegal argument type"});
    EXPECT_TRUE(h.Call("achievement_increment", {Str("a"), Num(2)}).Quiet());
    EXPECT_EQ(h.Call("achievement_available", {}).Real(), 0);
    // Checked after both refused and accepted calls, so it covers the increment that went through
    // quietly as well.
    EXPECT_EQ(AchievementCache_Count(), 0);
    EXPECT_EQ(h.Call("achievement_event", {Str("e")}).release, "Calling F_Ombra_AchievementEvent\n");
}

TEST_F(ServiceBuiltinsTest, CloudSavesResolveTheFileAndAnswerTheNextRequestId)
{
    // The name exists in neither folder. That is answered with 0 and a console line, whereas a
    // wrong argument kind below makes a report.
    BuiltinCall missing = h.Call("cloud_file_save", {Str("nothing.sav"), Str("d")});
    EXPECT_EQ(missing.Real(), 0);
    EXPECT_EQ(missing.console, "ERROR!!! :: Failed to open file: nothing.sav\n");
    EXPECT_EQ(h.Call("cloud_file_save", {Num(1), Num(2)}).reports, std::vector<std::string>{"Illegal argument type"});
    Write(root + "/save/slot.sav", "data");
    // The second argument is a number here and the call succeeds, so in the refused call above it
    // was the numeric file name that broke the rule.
    const double id = h.Call("cloud_file_save", {Str("slot.sav"), Num(2)}).Real();
    // The id is checked only against a lower bound and then kept for the comparison below, so the
    // test does not depend on where the numbering starts.
    EXPECT_GE(id, 0);
    EXPECT_EQ(h.Call("cloud_synchronise", {}).Real(), id); // read, not advanced
}

TEST_F(ServiceBuiltinsTest, UrlOpenLaunchesOnlyHttpHttpsAndMailtoAndOpensNoFile)
{
    std::vector<std::vector<std::string>> spawned;
    // Takes the place of starting a real program. It records the argument list and returns true,
    // so the opener takes the launch as a success.
    HostProcess_SetSpawner([&](const std::string&, const std::vector<std::string>& arguments) {
        spawned.push_back(arguments);
        return true;
    });
    EXPECT_EQ(h.Call("url_open", {Str("https://example.com/a b")}).Real(), 0);
    ASSERT_EQ(spawned.size(), 1u);
    // The URL arrives as one argument with its space intact, neither split in two nor escaped.
    EXPECT_EQ(spawned[0].back(), "https://example.com/a b");
    // This must run before readme.txt is written below. While no such file exists, the name is
    // just text without a protocol.
    BuiltinCall missing = h.Call("url_open", {Str("readme.txt")});
    EXPECT_EQ(missing.reports, std::vector<std::string>{"Protocol missing from URL. Should start with http, https, "
                                                        "mailto etc or reference a saved or included file."});
    // The upper-case spelling is recognised too, so the check on the protocol ignores case.
    EXPECT_EQ(h.Call("url_open", {Str("FILE:/etc/passwd")}).reports,
              std::vector<std::string>{"file URI protocol not support."});
    EXPECT_EQ(h.Call("url_open", {Num(3)}).reports, std::vector<std::string>{"Illegal argument type"});
    Write(root + "/prog/readme.txt", "hi");
    // An existing file becomes a "file:/" URL, which the opener refuses: only
    // http, https and mailto start a program.
    BuiltinCall file = h.Call("url_open_ext", {Str("readme.txt"), Num(0)});
    // The extended form answers 1 although nothing was launched. The refusal shows only in the
    // report.
    EXPECT_EQ(file.Real(), 1);
    EXPECT_EQ(file.reports, std::vector<std::string>{"Could not launch openUrl"});
    // Still the single launch from the first call: none of the refused URLs reached the spawner.
    EXPECT_EQ(spawned.size(), 1u);
    EXPECT_EQ(Text("url_get_domain", {Str("x")}), "localhost");
}

// A handle is the table index plus one, so handle 1 is the entry IO_VirtualKey(0). The steps below
// build on each other, and moving one changes the handles that the later ones expect.
TEST_F(ServiceBuiltinsTest, VirtualKeysAreHandedOutFromOneAndReused)
{
    EXPECT_EQ(h.Call("virtual_key_add", {Num(1), Num(2), Num(30), Num(40), Num(65)}).Real(), 1);
    EXPECT_EQ(h.Call("virtual_key_add", {Num(1), Num(2), Num(30), Num(40), Num(66)}).Real(), 2);
    // The first key was added at 1, 2 with the size 30 by 40, so its edges are 1 + 30 = 31 and 2 +
    // 40 = 42. The pointer stays on the entry, so the flag checks below see what show and hide
    // write there.
    const VirtualButton* key = IO_VirtualKey(0);
    EXPECT_EQ(key->right, 31);
    EXPECT_EQ(key->bottom, 42);
    EXPECT_EQ(key->flags, VIRTUAL_BUTTON_ACTIVE);
    h.Call("virtual_key_show", {Num(1)});
    EXPECT_EQ(key->flags, VIRTUAL_BUTTON_ACTIVE | VIRTUAL_BUTTON_VISIBLE);
    h.Call("virtual_key_hide", {Num(1)});
    EXPECT_EQ(key->flags, VIRTUAL_BUTTON_ACTIVE);
    // With handle 1 free and 2 in use, the next add must answer 1 again and not go on to 3.
    h.Call("virtual_key_delete", {Num(1)});
    EXPECT_EQ(h.Call("virtual_key_add", {Num(0), Num(0), Num(1), Num(1), Num(67)}).Real(), 1);
    for (double handle : {0.0, 129.0, -5.0})
        EXPECT_EQ(h.Call("virtual_key_show", {Num(handle)}).reports,
                  std::vector<std::string>{"Illegal virtual key handle"});
    // A deleted entry that is shown again is passed over by the next add.
    h.Call("virtual_key_delete", {Num(2)});
    // Handle 2 is still within the table, so showing it is accepted after the delete. The next add
    // then answers 3 and not 2.
    h.Call("virtual_key_show", {Num(2)});
    EXPECT_EQ(h.Call("virtual_key_add", {Num(0), Num(0), Num(1), Num(1), Num(68)}).Real(), 3);
    // Handles 1 and 3 are in use and 2 is passed over, so three entries are gone. The loop fills
    // the rest, and one more add finds no room and answers -1.
    for (int i = 3; i < kVirtualButtonCount; ++i)
        h.Call("virtual_key_add", {Num(0), Num(0), Num(1), Num(1), Num(68)});
    EXPECT_EQ(h.Call("virtual_key_add", {Num(0), Num(0), Num(1), Num(1), Num(68)}).Real(), -1);
}

TEST_F(ServiceBuiltinsTest, DeviceQueriesAnswerForTheTenDevicesOnly)
{
    // Devices are numbered 0 to 9, so 10 is the first one out of range. The raw position answers 0
    // for it, while the GUI positions leave the result undefined.
    EXPECT_EQ(h.Call("device_mouse_raw_x", {Num(10)}).Real(), 0);
    EXPECT_EQ(h.Call("device_mouse_x_to_gui", {Num(10)}).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(h.Call("device_mouse_y_to_gui", {Num(-1)}).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(h.Call("device_get_tilt_x", {}).Real(), 0);
    EXPECT_EQ(h.Call("code_is_compiled", {}).Real(), 1);
    EXPECT_EQ(h.Call("Ombra_GetDevice", {}).Real(), -1);
    // The timer moves between runs, so only its sign can be checked.
    EXPECT_GE(h.Call("get_timer", {}).Real(), 0);
    h.Call("display_set_gui_maximise", {Num(2), Num(2)});
    EXPECT_EQ(h.Call("display_get_gui_width", {}).Real(), Platform_GetBrowserWidth());
    EXPECT_EQ(h.Call("display_set_gui_size", {Num(320), Num(200)}).Real(), 0);
    EXPECT_EQ(h.Call("display_get_gui_width", {}).Real(), 320);
    EXPECT_EQ(h.Call("display_get_gui_height", {}).Real(), 200);
    // SetUp and TearDown do not touch the GUI size, so the 320 by 200 set above is replaced here
    // and not left for other tests.
    h.Call("display_set_gui_size", {Num(-1), Num(-1)});
    // The machine's facts: a new map whose "udid" is the machine id or "NOT SUPPORTED".
    BuiltinCall info = h.Call("os_get_info", {});
    // Fatal, because the result is used as a map handle on the next line.
    ASSERT_GE(info.Real(), 0);
    RValue udid = Builtin_MapValue(int32_t(info.Real()), "udid");
    ASSERT_EQ(RValue_Kind(&udid), KIND_STRING);
    EXPECT_EQ(RValue_GetStringText(&udid), Platform_GetMachineId());
    // The map that os_get_info made belongs to the caller, and TearDown does not free data
    // structures.
    Ds_FreeAll();
}

TEST_F(ServiceBuiltinsTest, AnalyticsPairsMustBeTextAndNumber)
{
    EXPECT_TRUE(h.Call("analytics_event_ext", {Str("e")}).Quiet());
    // A last text without a partner is let through, so only complete pairs are checked.
    EXPECT_TRUE(h.Call("analytics_event_ext", {Str("e"), Str("unpaired")}).Quiet());
    EXPECT_TRUE(h.Call("analytics_event_ext", {Str("e"), Str("k"), Num(1)}).Quiet());
    // The first pair has text where the number should be, and the second starts with a number. One
    // report comes back, not one for each bad pair.
    BuiltinCall bad = h.Call("analytics_event_ext", {Str("e"), Str("k"), Str("v"), Num(1), Num(2)});
    EXPECT_EQ(bad.reports, std::vector<std::string>{"malformed analytics parameter must be string, number pair"});
}

TEST_F(ServiceBuiltinsTest, PauseEventLastsOneUpdate)
{
    EXPECT_EQ(h.Call("os_is_paused", {}).Real(), 0);
    // Registering only asks for the event. The first update turns the answer from 0 to 1, the
    // second turns it back to 0, and the third shows that it does not return.
    PauseEvent_Register();
    EXPECT_EQ(h.Call("os_is_paused", {}).Real(), 0); // not before the update
    OmbraServices_Update();
    // Asked through the other name of os_is_paused, so both must read the same state.
    EXPECT_EQ(h.Call("Ombra_OSPauseEvent", {}).Real(), 1);
    OmbraServices_Update();
    EXPECT_EQ(h.Call("os_is_paused", {}).Real(), 0);
    OmbraServices_Update();
    EXPECT_EQ(h.Call("os_is_paused", {}).Real(), 0);
}

TEST_F(ServiceBuiltinsTest, ScriptCallbacksDrainTheQueueSkippingWhatNamesNoScript)
{
    OmbraServices_RunQueuedCalls(); // no queue: nothing to do
    // Nine values follow, each a number and a text, where a null text means the number counts.
    // After the two skipped heads, 5, 2, 1, 2 is one entry. Then 7 is a head whose count is
    // 1000000, with only the value 3 left to take.
    const int32_t queue = DsQueue_Create();
    // A text head and a negative head are skipped; script 5 does not exist, so its
    // entry (a count of 2 and two arguments) is taken and dropped; a count larger
    // than what is left takes only what is there.
    DsQueue_EnqueueValues(queue, 9, 0.0, "not a script", -1.0, nullptr, 5.0, nullptr, 2.0, nullptr, 1.0, nullptr,
                          2.0, nullptr, 7.0, nullptr, 1000000.0, nullptr, 3.0, nullptr);
    OmbraServices_SetCallbackQueue(queue);
    OmbraServices_RunScriptCallbacks();
    // An empty queue shows that entries that could not run were removed too, so they do not come
    // up again at the next call.
    EXPECT_EQ(DsQueue_Size(queue), 0);
    // The setting is cleared before the queue is freed, so it does not go on naming a queue that
    // no longer exists.
    OmbraServices_SetCallbackQueue(-1);
    Ds_FreeAll();
}

// Needs no folders or harness, so it is not a fixture test. The constant table is shared, which is
// why it is emptied before, between and after the two registrations.
TEST(ServiceConstants, SystemsDevicesBrowsersAndKinds)
{
    Constant_FreeAll();
    Constant_RegisterBuiltins(false, false);
    const struct {
        const char* name;
        double value;
    } cases[] = {{"os_windows", 0},         {"os_win32", 0},           {"os_psp", 2},
                 {"os_amazon", 19},         {"os_llvm_win32", 65536},  {"os_llvm_winphone", 65543},
                 {"device_emulator", 256},  {"device_tablet", 2},      {"device_ios_ipad", 2},
                 {"browser_not_a_browser", -1}, {"browser_ie_mobile", 10}, {"of_challenge_tie", 2},
                 {"leaderboard_type_time_mins_secs", 1}, {"achievement_our_info", 1002},
                 {"achievement_challenge_launched", 1011}, {"achievement_filter_friends_alt", 3},
                 {"achievement_type_achievement_score", 1}, {"asset_unknown", -1}, {"asset_timeline", 8},
                 {"ds_type_map", 1}, {"ds_type_priority", 6}, {"fb_login_forcing_safari", 5}};
    for (const auto& c : cases) {
        const RValue* v = Constant_Find(c.name);
        // Fatal, because the value is read through this pointer on the next line.
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->val, c.value) << c.name;
    }
    // Without this the os_psp of the first registration would still be found, and the check for
    // its absence below would fail.
    Constant_FreeAll();
    Constant_RegisterBuiltins(true, false); // a new-format game's flag
    EXPECT_EQ(Constant_Find("os_psp"), nullptr);
    EXPECT_NE(Constant_Find("os_ios"), nullptr);
    Constant_FreeAll();
}

// Compares positions in the list of registered names. Most checks fix only the order of two names,
// so new names may be added between them.
TEST_F(ServiceBuiltinsTest, RegistrationKeepsGroupOrderAndAliases)
{
    const std::vector<std::string> names = h.Names();
    auto at = [&](const char* name) { return h.IndexOf(name); };
    EXPECT_EQ(names.front(), "virtual_key_add");
    EXPECT_LT(at("virtual_key_hide"), at("achievement_available"));
    EXPECT_LT(at("achievement_map_leaderboard"), at("cloud_file_save"));
    EXPECT_LT(at("cloud_synchronise"), at("url_open"));
    EXPECT_LT(at("shop_leave_rating"), at("get_timer"));
    EXPECT_LT(at("device_mouse_check_button"), at("device_mouse_raw_x"));
    EXPECT_LT(at("os_is_paused"), at("base64_encode"));
    EXPECT_LT(at("vls_release_mode"), at("application_surface_enable"));
    EXPECT_LT(at("extension_stubfunc_string"), at("ps4_share_screenshot_enable"));
    // The alias must come directly after url_open, with nothing between them.
    EXPECT_EQ(at("Ombra_OpenURL"), at("url_open") + 1);
    // For these two names only presence is required, not a place in the order.
    EXPECT_GE(at("win8_share_url"), 0);
    EXPECT_GE(at("push_local_notification"), 0);
}

} // namespace
