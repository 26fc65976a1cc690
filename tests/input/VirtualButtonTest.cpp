// Virtual buttons: rectangles that act as keys or mouse buttons while the left
// button (pointer 0) holds them, their options-file form and their saved state.
#include "Files/Code/Code_Constant.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_SaveStream.h"
#include "Host/Window/HostWindow.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace {

// Checks the table of virtual buttons held by the input layer: how a held pointer turns into key
// or button state, how entries are allocated and freed, and how the table is loaded from options
// and saved. SetUp starts input on the null window and runs one update, so each test begins from a
// settled state. Add fills an entry directly, Touch changes the live pointer, and nothing shows in
// the key state until Step copies the pointers and updates.
class VirtualButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostWindow_Init(Host::WindowBackend::Null);
        IO_Init();
        IO_Update();
    }
    void TearDown() override
    {
        IO_Shutdown();
        HostWindow_Shutdown();
    }
    // One step as the main loop runs it.
    static void Step()
    {
        // The copy comes before the update, so that the update works on this step's pointers.
        // Events between two steps are seen only as the state they leave behind.
        IO_CopyLivePointers();
        IO_Update();
    }
    // The left button goes down at a point (the mouse is there first, as with a real mouse).
    static void Touch(int x, int y)
    {
        IO_OnMouseMove(x, y);
        IO_OnMouseDown(1, x, y);
    }
    // Needs a free entry, since IO_VirtualKeyAlloc gives -1 when the table is full. The right and
    // bottom edges are stored next to the size and lie just outside the rectangle: x 10 and w 20
    // give right 30.
    static int Add(int x, int y, int w, int h, int key, int button, int16_t flags = VIRTUAL_BUTTON_ACTIVE)
    {
        const int index = IO_VirtualKeyAlloc();
        VirtualButton* b = IO_VirtualKey(index);
        b->x = x, b->y = y, b->w = w, b->h = h, b->right = x + w, b->bottom = y + h;
        b->key = key, b->button = button, b->flags = flags;
        return index;
    }
};

TEST_F(VirtualButtonTest, ATouchHeldThreeStepsIsPressedThenDownThenReleased)
{
    Add(10, 10, 20, 20, 'K', 0);
    Touch(15, 15);
    Step();
    EXPECT_TRUE(IO_KeyPressed('K'));
    // Down follows one step after pressed here, whereas a real key shows both in the same step.
    EXPECT_FALSE(IO_KeyDown('K'));
    Step();
    EXPECT_TRUE(IO_KeyDown('K'));
    EXPECT_FALSE(IO_KeyPressed('K'));
    Step();
    EXPECT_TRUE(IO_KeyDown('K'));
    IO_OnMouseUp(1, 15, 15);
    Step();
    EXPECT_FALSE(IO_KeyDown('K'));
    EXPECT_TRUE(IO_KeyReleased('K'));
    Step();
    EXPECT_FALSE(IO_KeyReleased('K'));
}

TEST_F(VirtualButtonTest, ATouchWithinOneStepNeverShows)
{
    Add(10, 10, 20, 20, 'K', 0);
    Touch(15, 15);
    // The release comes before Step copies the pointers, so the copy finds the button up.
    IO_OnMouseUp(1, 15, 15);
    Step();
    EXPECT_FALSE(IO_KeyPressed('K'));
    EXPECT_FALSE(IO_KeyDown('K'));
}

TEST_F(VirtualButtonTest, AnEntryWithoutAKeyDrivesItsMouseButton)
{
    // With key 0 the entry acts as mouse button 2 instead.
    Add(0, 0, 50, 50, 0, 2);
    Touch(5, 5);
    Step();
    EXPECT_TRUE(IO_MousePressed(2, 0));
    Step();
    EXPECT_TRUE(IO_MouseDown(2, 0));
}

TEST_F(VirtualButtonTest, ATouchOutsideOrOnAVisibleButInactiveEntryPressesNothing)
{
    Add(0, 0, 10, 10, 'A', 0);
    Add(100, 100, 10, 10, 'B', 0, VIRTUAL_BUTTON_VISIBLE);
    Touch(10, 5); // x 10 is the first column outside the first entry
    Step();
    Touch(105, 105);
    Step();
    // A second step is needed because down would show only one step after a press.
    Step();
    EXPECT_FALSE(IO_KeyDown('A'));
    EXPECT_FALSE(IO_KeyPressed('A'));
    EXPECT_FALSE(IO_KeyDown('B'));
    EXPECT_FALSE(IO_KeyPressed('B'));
}

TEST_F(VirtualButtonTest, DeletingFreesEntriesForTheNextAllocation)
{
    const int first = Add(0, 0, 1, 1, 'A', 0);
    const int second = Add(0, 0, 1, 1, 'B', 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    IO_VirtualKeyDelete(first);
    // The lowest free entry is handed out first, so 0 comes back while 1 is still in use.
    EXPECT_EQ(IO_VirtualKeyAlloc(), 0);
    // Index 500 is past the table, and deleting it must do nothing.
    IO_VirtualKeyDelete(500);
    IO_VirtualKeyDeleteAll();
    for (int i = 0; i < kVirtualButtonCount; ++i)
        Add(0, 0, 1, 1, 'C', 0);
    EXPECT_EQ(IO_VirtualKeyAlloc(), -1);
}

// An options file held in memory.
std::map<std::string, std::string> g_ini;
// The text belongs to g_ini, so the pointer holds only until that entry changes. A missing entry
// gives empty text and not null, so IniInt can pass the result straight to std::atoi.
const char* IniText(void*, const char* section, const char* key)
{
    auto found = g_ini.find(std::string(section) + "." + key);
    return found == g_ini.end() ? "" : found->second.c_str();
}
int IniInt(void* file, const char* section, const char* key) { return std::atoi(IniText(file, section, key)); }

TEST_F(VirtualButtonTest, TheOptionsFileNamesKeysByLetterOrConstantAndButtonsByConstant)
{
    // The constants must exist before the load, which looks the names up. They are lower case here
    // and upper case in the options, so the lookup has to ignore case.
    Constant_AddReal("vk_space", 32);
    Constant_AddReal("mb_right", 2);
    g_ini = {{"IO_VIRTUAL_BUTTONS.NUM_BUTTONS", "4"}, {"IO_VIRTUAL_BUTTONS.TEXTURE", "pad.png"},
             {"IO_BUTTON_0.X", "5"},    {"IO_BUTTON_0.Y", "6"},        {"IO_BUTTON_0.W", "7"},
             {"IO_BUTTON_0.H", "8"},    {"IO_BUTTON_0.KEY", "A"},      {"IO_BUTTON_1.KEY", "VK_SPACE"},
             {"IO_BUTTON_2.KEY", "MB_RIGHT"}, {"IO_BUTTON_2.BUTTON", "MB_RIGHT"}, {"IO_BUTTON_3.KEY", "VK_NOTHING"}};
    VirtualButtonSettings settings;
    settings.readInt = IniInt;
    settings.readString = IniText;
    IO_LoadVirtualButtons(settings);
    const VirtualButton* b = IO_VirtualKey(0);
    EXPECT_EQ(b->key, 65);
    EXPECT_EQ(b->flags, VIRTUAL_BUTTON_ACTIVE);
    // 5 + 7 = 12, and below it 6 + 8 = 14: the load works out the edges itself.
    EXPECT_EQ(b->right, 12);
    EXPECT_EQ(b->bottom, 14);
    EXPECT_EQ(IO_VirtualKey(1)->key, 32);
    // A mouse constant is not taken as a key: MB_RIGHT leaves key at 0 but is accepted for BUTTON.
    // An unknown name, as in entry 3, gives 0 too.
    EXPECT_EQ(IO_VirtualKey(2)->key, 0);
    EXPECT_EQ(IO_VirtualKey(2)->button, 2);
    EXPECT_EQ(IO_VirtualKey(3)->key, 0);
    // NUM_BUTTONS is 4, so entry 4 is not touched.
    EXPECT_EQ(IO_VirtualKey(4)->flags, 0);
    // Buttons read at load survive the input start-up.
    IO_Init();
    EXPECT_EQ(IO_VirtualKey(0)->key, 65);
    EXPECT_EQ(IO_VirtualKey(0)->flags, VIRTUAL_BUTTON_ACTIVE);
    // The constants are global and would otherwise stay for later tests.
    Constant_FreeAll();
}

TEST_F(VirtualButtonTest, TheSavedStateRoundTripsAndRefusesOtherVersions)
{
    Add(1, 2, 3, 4, 'Z', 0, VIRTUAL_BUTTON_ACTIVE | VIRTUAL_BUTTON_VISIBLE);
    CGameStateStream out(64);
    IO_SaveState(&out);
    // Two 32-bit numbers, version and count, then 44 bytes per entry (two 16-bit and ten 32-bit
    // values): 5,640 in all. The whole table is saved, free entries included.
    ASSERT_EQ(out.Length(), 8 + 128 * 44);
    IO_VirtualKeyDeleteAll();
    CGameStateStream in(out.Data(), static_cast<size_t>(out.Length()));
    EXPECT_TRUE(IO_LoadState(&in));
    EXPECT_EQ(IO_VirtualKey(0)->key, 'Z');
    EXPECT_EQ(IO_VirtualKey(0)->flags, VIRTUAL_BUTTON_ACTIVE | VIRTUAL_BUTTON_VISIBLE);
    EXPECT_EQ(IO_VirtualKey(0)->bottom, 6);

    std::vector<uint8_t> bytes(out.Data(), out.Data() + out.Length());
    // The version is stored low byte first: 851 is 0x353, so 0x52 in the first byte makes 850. The
    // change is made in a copy, as out is needed again below.
    bytes[0] = 0x52; // version 850
    IO_VirtualKeyDeleteAll();
    CGameStateStream other(bytes.data(), bytes.size());
    EXPECT_FALSE(IO_LoadState(&other));
    EXPECT_EQ(IO_VirtualKey(0)->flags, 0);

    // A count above 128 reads every entry and keeps the first 128.
    CGameStateStream big(64);
    big.WriteS32(851);
    big.WriteS32(130);
    // Entry i carries i in its fields, so key 127 at index 127 shows that the entries kept their
    // places.
    for (int i = 0; i < 130; ++i) {
        big.WriteS16(1);
        big.WriteS16(static_cast<int16_t>(i));
        for (int k = 0; k < 10; ++k)
            big.WriteS32(i);
    }
    CGameStateStream bigIn(big.Data(), static_cast<size_t>(big.Length()));
    EXPECT_TRUE(IO_LoadState(&bigIn));
    // The two surplus entries are read too, so a reader of whatever follows would start at the
    // right byte.
    EXPECT_EQ(bigIn.BytesLeft(), 0);
    EXPECT_EQ(IO_VirtualKey(127)->key, 127);

    // A short table changes nothing.
    CGameStateStream cut(out.Data(), 8 + 44 * 3);
    IO_VirtualKeyDeleteAll();
    EXPECT_FALSE(IO_LoadState(&cut));
    EXPECT_EQ(IO_VirtualKey(0)->flags, 0);
}

} // namespace
