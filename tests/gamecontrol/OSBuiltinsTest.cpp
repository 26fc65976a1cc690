// The process, window and clipboard built-ins called by name.
#include "Files/Base/Console.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_OS.h"
#include "Host/Clipboard/HostClipboard.h"
#include "Host/Process/HostProcess.h"
#include "support/BuiltinHarness.h"

#include <gtest/gtest.h>
#include <thread>

using harness::Num;
using harness::Str;

namespace {

class OSBuiltinsTest : public ::testing::Test {
protected:
    void TearDown() override { HostClipboard_SetText(""); }
    BuiltinHarness h{[] { InitMiscFunctions(false); }};
};

TEST_F(OSBuiltinsTest, ClipboardTextGoesRoundAndTheEmptyTextClearsIt)
{
    EXPECT_TRUE(h.Call("clipboard_set_text", {Str("copied \xC3\xA9")}).Quiet());
    EXPECT_EQ(h.Call("clipboard_has_text", {}).Real(), 1);
    EXPECT_EQ(h.Call("clipboard_get_text", {}).Text(), "copied \xC3\xA9");
    // A value that is not text answers 0 and changes nothing.
    EXPECT_EQ(h.Call("clipboard_set_text", {Num(5)}).Real(), 0);
    EXPECT_EQ(h.Call("clipboard_get_text", {}).Text(), "copied \xC3\xA9");
    h.Call("clipboard_set_text", {Str("")});
    EXPECT_EQ(h.Call("clipboard_has_text", {}).Real(), 0);
    BuiltinCall empty = h.Call("clipboard_get_text", {});
    EXPECT_EQ(empty.Kind(), uint32_t(KIND_STRING));
    EXPECT_EQ(empty.Text(), "");
}

TEST_F(OSBuiltinsTest, TitleAndHandles)
{
    h.Call("set_application_title", {Str("My Title")});
    EXPECT_STREQ(Console_WindowCaption(), "My Title");
    // No window and no device in this process: null pointers, never addresses.
    for (const char* name : {"window_handle", "window_device"}) {
        BuiltinCall c = h.Call(name, {});
        EXPECT_EQ(c.Kind(), uint32_t(KIND_PTR)) << name;
        EXPECT_EQ(c.result.ptr, nullptr) << name;
    }
}

TEST_F(OSBuiltinsTest, ProgramPriorityLowersTheCallingThread)
{
    // On a thread of its own, so that the test process keeps its priority.
    int niceness = -100;
    std::thread([&] {
        h.Call("set_program_priority", {Num(-3)});
        niceness = HostProcess_Niceness();
    }).join();
    EXPECT_EQ(niceness, 19);
}

} // namespace
