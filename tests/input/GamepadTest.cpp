// Gamepads: the record's thresholds, dead zones and index forms, the script
// values, the mapped layout, and the slots over SDL's virtual joysticks (no
// hardware): standard controllers in slots 0-3, other joysticks from slot 4,
// connection events delivered in the async stage.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/Event/Event_Dispatch.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/IO/Async_Request.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Command.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/BuiltinCall.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>

namespace {

using vlpack::EventFunctionName;

// --- The record -------------------------------------------------------------------------------

void Step(CGamepad& pad, std::vector<float> buttons, std::vector<float> axes)
{
    // One call stands for one step of the game. The values it replaces become the previous ones,
    // against which pressed and released are judged.
    pad.Update(buttons, axes);
}

TEST(GamepadRecord, PressedAndReleasedAreCrossingsOfTheThreshold)
{
    CGamepad pad(2, 1);
    pad.connected = true;
    // The rows run in order on one pad, and each depends on the row before. With the initial
    // threshold of 0.5, going from 0.4 to 0.6 is a press, staying at 0.6 is just held, and falling
    // to 0.3 is a release.
    const struct {
        float value;
        bool down, pressed, released;
    } steps[] = {{0.4f, false, false, false}, {0.6f, true, true, false}, {0.6f, true, false, false},
                 {0.3f, false, false, true}};
    for (const auto& s : steps) {
        Step(pad, {s.value, 0}, {0});
        EXPECT_EQ(pad.ButtonDown(0), s.down) << s.value;
        EXPECT_EQ(pad.ButtonPressed(0), s.pressed) << s.value;
        EXPECT_EQ(pad.ButtonReleased(0), s.released) << s.value;
    }
    // Indices outside the record read nothing, even with a threshold of 0.
    pad.threshold = 0;
    // A missing button that was read as 0 would reach a threshold of 0 and look held, so the index
    // itself has to be checked.
    for (int index : {-1, 2, 0x4000})
        EXPECT_FALSE(pad.ButtonDown(index)) << index;
    EXPECT_EQ(pad.ButtonCount(), 2);
    // A disconnected record reports no buttons and axes, although it was made with room for two
    // and one.
    pad.connected = false;
    EXPECT_EQ(pad.ButtonCount(), 0);
    EXPECT_EQ(pad.AxisCount(), 0);
}

TEST(GamepadRecord, DeadZonesAndAxisHalves)
{
    CGamepad pad(1, 2);
    // Outside the dead zone the rest of the travel is stretched to the full range: 0.6 with a zone
    // of 0.2 gives (0.6 - 0.2) / (1 - 0.2) = 0.5. A zone of 1 would divide by zero, and there the
    // sign decides between 1 and -1. With a zone of 0 or below the value is unchanged.
    const struct {
        float value, deadZone, read;
    } axisCases[] = {{0.6f, 0.2f, 0.5f}, {-0.1f, 0.2f, 0}, {-0.6f, 0.2f, -0.5f}, {0.01f, 1, 1},
                     {-0.01f, 1, -1},    {0.3f, 0, 0.3f},  {0.3f, -1, 0.3f}};
    for (const auto& c : axisCases) {
        pad.deadZone = c.deadZone;
        Step(pad, {0}, {c.value, 0});
        EXPECT_FLOAT_EQ(pad.AxisValue(0), c.read) << c.value << " dead zone " << c.deadZone;
        // Inversion changes the sign of the finished value, so the dead zone acts the same on both
        // forms.
        EXPECT_FLOAT_EQ(pad.AxisValue(0 | GP_INDEX_INVERTED), -c.read) << c.value;
    }
    pad.deadZone = 0.2f;
    // Index 0x1000 reads the positive half of axis 0 as a button and 0x3000 the negative half.
    // Travel in the other direction reads 0. Inside the dead zone of 0.2 the value is 0, but
    // outside it is not stretched: 0.7 stays 0.7, where AxisValue would give 0.625.
    const struct {
        float value;
        int index;
        float read;
    } halves[] = {{0.1f, 0x1000, 0}, {0.7f, 0x1000, 0.7f}, {-0.7f, 0x3000, 0.7f}, {-0.7f, 0x1000, 0},
                  {0.7f, 0x3000, 0}, {0.7f, 0x5000, 0.7f}};
    for (const auto& h : halves) {
        Step(pad, {0}, {h.value, 0});
        EXPECT_FLOAT_EQ(pad.ButtonValue(h.index), h.read) << h.value << " index " << h.index;
    }
    // An axis half is pressed when it crosses the threshold between two steps.
    Step(pad, {0}, {0.3f, 0});
    // The step to 0.3 is needed first. The table above left the axis at 0.7, already over the
    // threshold, and going from there to 0.9 would be no crossing.
    Step(pad, {0}, {0.9f, 0});
    EXPECT_TRUE(pad.ButtonPressed(0x1000));
    EXPECT_FALSE(pad.ButtonPressed(0x3000));
    // A button read as an axis.
    Step(pad, {0.75f}, {0, 0});
    // The flag 0x1000 works both ways: in a button index it selects an axis, in an axis index a
    // button. The dead zone of 0.2 is not applied to the button, which would have made 0.6875 of
    // it.
    EXPECT_FLOAT_EQ(pad.AxisValue(0x1000), 0.75f);
}

TEST(GamepadRecord, VibrationIsKeptWithinZeroToOneAndDescriptionsToTheirSize)
{
    CGamepad pad(1, 1);
    pad.SetVibration(2, -1);
    EXPECT_EQ(pad.vibrationLeft, 1);
    EXPECT_EQ(pad.vibrationRight, 0);
    std::string longText(600, 'x');
    pad.SetDescription(longText.c_str());
    // A text that is too long is cut to 511 characters and still has to end in a NUL, or this
    // conversion would read past it.
    EXPECT_EQ(std::string(pad.description), std::string(511, 'x'));
    // A null text leaves the description as it was, so the length stays 511.
    pad.SetDescription(nullptr);
    EXPECT_EQ(std::string(pad.description).size(), 511u);
}

TEST(GamepadValues, ScriptValuesBecomeElementIndices)
{
    // The two columns are the slots 0 to 3 and the joystick slots. The standard layout starts with
    // the pad directions, so GP_PADU is 0 there and 12 on a joystick. Small numbers such as 16 or
    // 0x1003 pass through unchanged in both. A large value that names no button becomes 0 on a
    // standard slot and stays as it is on a joystick slot.
    const struct {
        int value, standard, other;
    } buttons[] = {{GP_FACE1, 12, 0},  {GP_FACE2, 13, 1},      {GP_FACE3, 14, 2},      {GP_FACE4, 15, 3},
                   {GP_SHOULDERL, 8, 4}, {GP_SHOULDERR, 9, 5}, {GP_SHOULDERLB, 10, 6}, {GP_SHOULDERRB, 11, 7},
                   {GP_SELECT, 5, 8},  {GP_START, 4, 9},       {GP_STICKL, 6, 10},     {GP_STICKR, 7, 11},
                   {GP_PADU, 0, 12},   {GP_PADD, 1, 13},       {GP_PADL, 2, 14},       {GP_PADR, 3, 15},
                   {16, 16, 16},       {0x1003, 0x1003, 0x1003}, {32768, 0, 32768},    {GP_AXISLH, 0, GP_AXISLH}};
    for (const auto& b : buttons) {
        EXPECT_EQ(Gamepad_MapButton(0, b.value), b.standard) << b.value;
        EXPECT_EQ(Gamepad_MapButton(4, b.value), b.other) << b.value;
    }
    // 32769 is axis 1 with the high bit 0x8000 that inverts it. Standard slots store the vertical
    // axes growing upwards while scripts expect up to be negative, so both vertical axes are
    // inverted there. Joystick slots use the plain index.
    const struct {
        int value, standard, other;
    } axes[] = {{GP_AXISLH, 0, 0}, {GP_AXISLV, 32769, 1}, {GP_AXISRH, 2, 2},    {GP_AXISRV, 32771, 3},
                {5, 5, 5},         {GP_FACE1, 0, GP_FACE1}, {40000, 0, 40000}};
    for (const auto& a : axes) {
        // Slots 3 and 11 are the last of their ranges, as 0 and 4 in the button loop are the
        // first, so the border between the two kinds is tested from both sides.
        EXPECT_EQ(Gamepad_MapAxis(3, a.value), a.standard) << a.value;
        EXPECT_EQ(Gamepad_MapAxis(11, a.value), a.other) << a.value;
    }
}

TEST(GamepadValues, HatAnglesBecomeDirectionMasks)
{
    // Angles are hundredths of a degree, clockwise from up. The mask bits are 1 up, 2 right, 4
    // down and 8 left, and a diagonal sets two of them, so 4500 gives 3. An angle goes to the
    // nearest of eight directions: 2249 is still up, 2250 is up and right, and 35999 wraps round
    // to up. A low word of 0xFFFF means centred.
    const struct {
        uint32_t angle;
        int mask;
    } cases[] = {{0xFFFF, 0}, {0xFFFFFFFF, 0}, {0, 1},      {4500, 3},  {9000, 2},  {13500, 6},
                 {18000, 4},  {22500, 12},     {27000, 8},  {31500, 9}, {35999, 1}, {2249, 1}, {2250, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(Gamepad_HatToMask(c.angle), c.mask) << c.angle;
}

// The rows are kept in a global list, which is emptied on both sides so that no row of another
// test can match here.
class GamepadMappedLayout : public ::testing::Test {
protected:
    void SetUp() override { Gamepad_FreeMappings(); }
    void TearDown() override { Gamepad_FreeMappings(); }
};

TEST_F(GamepadMappedLayout, BoundDeviceButtonsAreNotRepeatedAndTheRestFollowButton16)
{
    // The button elements a, b and back use up the device buttons 1, 0 and 3. The row also binds
    // inputs the device lacks, axis 9 and button 40, which must read 0.
    const GamepadMapping* m = Gamepad_AddMapping(
        "34127856000000000000504944564944,Pad,a:b1,b:b0,x:a2,dpup:h0.1,dpdown:h0.4,back:b3,leftx:a0,lefty:b2,"
        "righty:h1.2,rightx:a9,y:b40,platform:Windows");
    ASSERT_NE(m, nullptr);
    CGamepad pad(128, 40);
    // Device buttons 0 to 20. Taking off the three used ones leaves 18 to follow the mapped
    // elements.
    std::vector<float> raw(21, 0.0f);
    raw[1] = 1;    // a
    raw[2] = 1;    // lefty (not marked: read by an axis element)
    raw[20] = 1;
    // The last list holds one direction mask for each hat. Hat 0 has mask 4, so dpdown, which asks
    // for 4, reads 1 and dpup, which asks for 1, reads 0.
    Gamepad_UpdateMappedDI(&pad, *m, raw, {0.5f, -0.25f, -1.0f}, {4, 0});
    // 17 mapped buttons, then the unmarked device buttons 2, 4..20 (0, 1, 3 are used).
    ASSERT_EQ(pad.buttonCount, 17 + 18);
    EXPECT_EQ(pad.buttons[GP_ELEMENT_A], 1);
    EXPECT_EQ(pad.buttons[GP_ELEMENT_B], 0);
    EXPECT_FLOAT_EQ(pad.buttons[GP_ELEMENT_X], 0.0f); // (1 + -1) / 2
    EXPECT_EQ(pad.buttons[GP_ELEMENT_Y], 0);          // a button the device does not have
    EXPECT_EQ(pad.buttons[GP_ELEMENT_DPUP], 0);
    EXPECT_EQ(pad.buttons[GP_ELEMENT_DPDOWN], 1);
    EXPECT_EQ(pad.buttons[16], 0); // back
    EXPECT_EQ(pad.buttons[17], 1); // device button 2
    EXPECT_EQ(pad.buttons[17 + 17], 1); // device button 20 last
    // 4 mapped axes, then the device axes no axis element used (1 and 2).
    ASSERT_EQ(pad.axisCount, 4 + 2);
    EXPECT_FLOAT_EQ(pad.axes[0], 0.5f);
    EXPECT_FLOAT_EQ(pad.axes[1], 1.0f); // lefty from button 2
    EXPECT_FLOAT_EQ(pad.axes[2], 0.0f); // rightx: axis 9 is missing
    EXPECT_FLOAT_EQ(pad.axes[3], 0.0f); // righty: hat 1 is centred
    // Device axis 1 and then axis 2. Axis 2 is listed here although x reads it as well, because a
    // button element does not use up an axis.
    EXPECT_FLOAT_EQ(pad.axes[4], -0.25f);
    EXPECT_FLOAT_EQ(pad.axes[5], -1.0f);
}

// --- Devices over SDL's virtual joysticks ------------------------------------------------------

struct Announcement {
    std::string type;
    double padIndex;
    // Lets whole lists be compared with EXPECT_EQ. The indices are small whole numbers, which a
    // double holds exactly, so no tolerance is needed.
    bool operator==(const Announcement& o) const { return type == o.type && padIndex == o.padIndex; }
};

// Reads the two entries of an event map. A missing text becomes an empty string and a pad index
// that is not a number becomes -99, which is no slot, so a malformed map fails the comparison and
// does not pass for slot 0.
Announcement AnnouncementOf(int32_t map)
{
    RValue type = Builtin_MapValue(map, "event_type");
    RValue pad = Builtin_MapValue(map, "pad_index");
    const char* text = RValue_GetStringText(&type);
    return {text ? text : "", (pad.kind & KIND_MASK) == KIND_NUMBER ? pad.val : -99};
}

// The connection events waiting in the pending list, in delivery order; the records are removed.
std::vector<Announcement> TakeAnnouncements()
{
    std::vector<Announcement> found;
    // The loop ends because each round removes the record at the head. Without that removal it
    // would see the same record for ever.
    while (HTTP_REQ_CONTEXT* record = Async_PendingHead()) {
        int32_t map = -1;
        // The handler builds the map that the event would show to scripts and returns the event
        // number, the same 75 for which the room objects below are given a handler.
        EXPECT_EQ(record->resultHandler(record, record->payload, &map), 75);
        found.push_back(AnnouncementOf(map));
        // No event stage runs here to clean up after the event, so the map is destroyed by hand.
        DsMap_Destroy(map);
        LoadSave_RemoveRequest(record);
    }
    return found;
}

// Drives real slots with devices that exist in software. A test attaches devices, calls Start to
// build the slots, sets axes, buttons or hats, and calls Gamepad_PollAll before it reads a slot.
// Connection events gather in a pending list until TakeAnnouncements empties it.
class GamepadDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The controller subsystem brings up the joystick subsystem with it, which has to run
        // before a virtual device can be attached.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        Gamepad_FreeMappings();
        Gamepad_LoadXInput();
        // Standard controllers are read when bit 2 of this field is set. Setting all bits gives
        // each test the full behaviour unless it clears some itself.
        g_GameHeader.featureBits = ~uint64_t(0);
        g_Options.noDirectInput = false;
    }
    void TearDown() override
    {
        // The slots are shut down first, while SDL still runs and the devices still exist. After
        // that the handles of the test are closed, the devices detached and SDL stopped.
        Gamepad_Shutdown();
        for (SDL_Joystick* j : opened)
            SDL_JoystickClose(j);
        // Counts down because detaching a device moves the later ones to lower indices. The check
        // for virtual devices leaves a real joystick on the machine alone.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        Gamepad_FreeMappings();
        // The pending list is global, so events still waiting are thrown away or they would turn
        // up in the next test.
        TakeAnnouncements();
        g_Options.noDirectInput = false;
    }
    // Attaches a virtual device and opens it to drive it; its device index.
    SDL_Joystick* Attach(SDL_JoystickType type, uint16_t vendor, uint16_t product, int axes, int buttons, int hats,
                         const char* name)
    {
        SDL_VirtualJoystickDesc desc;
        // Clears the fields not set below, among them the optional callbacks. The version has to
        // be filled in afterwards, as SDL refuses a description without the right one.
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        // Setting virtual inputs needs an open handle. It is kept in opened so that TearDown can
        // close it.
        SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        if (joystick)
            opened.push_back(joystick);
        return joystick;
    }
    // An Xbox-type controller whose layout SDL knows (SDL gives virtual
    // controllers the layout a:b0 b:b1 x:b2 y:b3 ... leftx:a0 lefty:a1 lefttrigger:a2).
    SDL_Joystick* AttachXboxPad() { return Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x045E, 0x028E, 6, 11, 1, "Virtual Xbox"); }
    // The unknown type keeps SDL from treating the device as a game controller, so it lands in the
    // joystick slots from 4 on. Vendor and product form the GUID by which a mapping row is found.
    SDL_Joystick* AttachJoystick(uint16_t vendor, uint16_t product, int axes, int buttons, int hats)
    {
        return Attach(SDL_JOYSTICK_TYPE_UNKNOWN, vendor, product, axes, buttons, hats, "Virtual Stick");
    }
    void Detach(SDL_Joystick* joystick)
    {
        // A device index shifts as devices come and go, while the instance id stays with the
        // device. The id is therefore read first and used to find the current index.
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                SDL_JoystickDetachVirtual(i);
        SDL_JoystickClose(joystick);
        // Without this, TearDown would close the same handle a second time.
        opened.erase(std::find(opened.begin(), opened.end(), joystick));
    }
    // The pool is created before the slots are filled. Devices attached earlier are found here,
    // later ones by the next Gamepad_PollAll.
    void Start()
    {
        Gamepad_CreateDIPool();
        Gamepad_InitDirectInput(Host::GamepadBackend::SDL);
    }
    // Translates the script value for the slot and then reads it, so the result carries the sign a
    // script would see.
    float Axis(int slot, int value) { return Gamepad_Get(slot)->AxisValue(Gamepad_MapAxis(slot, value)); }
    bool Down(int slot, int value) { return Gamepad_Get(slot)->ButtonDown(Gamepad_MapButton(slot, value)); }

    std::vector<SDL_Joystick*> opened;
};

TEST_F(GamepadDevices, AnXboxPadTakesSlot0AndReadsInTheStandardLayout)
{
    SDL_Joystick* xbox = AttachXboxPad();
    ASSERT_NE(xbox, nullptr);
    Start();
    ASSERT_EQ(Gamepad_Count(), 12);
    EXPECT_TRUE(Gamepad_Get(0)->connected);
    EXPECT_STREQ(Gamepad_Get(0)->description, "Xbox 360 Controller (XInput STANDARD GAMEPAD)");
    EXPECT_FALSE(Gamepad_Get(1)->connected);
    // A standard controller is announced as soon as the slots are started. A joystick, by
    // contrast, waits for its first poll.
    EXPECT_EQ(TakeAnnouncements(), (std::vector<Announcement>{{"gamepad discovered", 0}}));

    // Stick forward (SDL's y of -32768), A held, the left trigger full, the pad up.
    SDL_JoystickSetVirtualAxis(xbox, 1, -32768);
    SDL_JoystickSetVirtualAxis(xbox, 0, 16384);
    SDL_JoystickSetVirtualAxis(xbox, 2, 32767);
    SDL_JoystickSetVirtualButton(xbox, 0, 1);
    SDL_JoystickSetVirtualHat(xbox, 0, SDL_HAT_UP);
    // What was set on the virtual device reaches the slot at this poll and not before.
    Gamepad_PollAll();
    EXPECT_NEAR(Axis(0, GP_AXISLV), -1.0f, 1e-4);
    EXPECT_NEAR(Gamepad_Get(0)->axes[1], 1.0f, 1e-4); // the stored value grows upwards
    EXPECT_NEAR(Axis(0, GP_AXISLH), 0.5f, 1e-4);
    EXPECT_TRUE(Down(0, GP_FACE1));
    EXPECT_TRUE(Gamepad_Get(0)->ButtonPressed(Gamepad_MapButton(0, GP_FACE1)));
    EXPECT_FALSE(Down(0, GP_FACE2));
    EXPECT_TRUE(Down(0, GP_PADU));
    // A trigger pulled all the way is stored as 255 / 256, about 0.996, and does not reach 1.
    EXPECT_NEAR(Gamepad_Get(0)->ButtonValue(Gamepad_MapButton(0, GP_SHOULDERLB)), 255.0f / 256.0f, 1e-6);
    EXPECT_EQ(Gamepad_Get(0)->ButtonCount(), 16);
    EXPECT_EQ(Gamepad_Get(0)->AxisCount(), 4);

    // The dead zone of the slot.
    Gamepad_Get(0)->deadZone = 0.2f;
    // 3000 of 32767 is about 0.09, inside the dead zone of 0.2, so the axis reads exactly 0.
    SDL_JoystickSetVirtualAxis(xbox, 0, 3000);
    Gamepad_PollAll();
    EXPECT_EQ(Axis(0, GP_AXISLH), 0.0f);

    // A second controller takes slot 1; unplugging the first frees slot 0.
    SDL_Joystick* second = AttachXboxPad();
    // This poll comes before the first pad is detached, so slot 0 is still taken and the second
    // pad has to go to slot 1.
    Gamepad_PollAll();
    Detach(xbox);
    Gamepad_PollAll();
    EXPECT_EQ(TakeAnnouncements(),
              (std::vector<Announcement>{{"gamepad discovered", 1}, {"gamepad lost", 0}}));
    EXPECT_FALSE(Gamepad_Get(0)->connected);
    EXPECT_STREQ(Gamepad_Get(0)->description, "");
    // The stick was still held fully forward when the pad went away, so a 0 here shows that the
    // old values were cleared.
    EXPECT_EQ(Gamepad_Get(0)->AxisValue(1), 0.0f);
    EXPECT_TRUE(Gamepad_Get(1)->connected);
    (void)second;
}

TEST_F(GamepadDevices, WithoutFeatureBit2StandardControllersAreNotRead)
{
    // 4 is bit 2. All the other bits stay set, so this bit alone decides the result.
    g_GameHeader.featureBits = ~uint64_t(4);
    AttachXboxPad();
    Start();
    Gamepad_PollAll();
    EXPECT_FALSE(Gamepad_Get(0)->connected);
    EXPECT_TRUE(TakeAnnouncements().empty());
}

TEST_F(GamepadDevices, AJoystickOfAMappedProductTakesSlot4InTheStandardLayout)
{
    // The row has to be in the list before Start, since the slot already carries its name right
    // after it.
    ASSERT_NE(Gamepad_AddMapping("34127856000000000000504944564944,Test Pad,a:b3,b:b2,leftx:a1,lefty:a0,"
                                 "dpup:h0.1,dpright:h0.2,back:b5,platform:Windows,"),
              nullptr);
    // Vendor 0x1234 and product 0x5678 give the GUID text that begins with 34127856, the one in
    // the row above.
    SDL_Joystick* stick = AttachJoystick(0x1234, 0x5678, 2, 21, 1);
    ASSERT_NE(stick, nullptr);
    Start();
    EXPECT_STREQ(Gamepad_Get(4)->description, "Test Pad");
    EXPECT_TRUE(TakeAnnouncements().empty()); // announced at its first poll
    Gamepad_PollAll();
    EXPECT_EQ(TakeAnnouncements(), (std::vector<Announcement>{{"gamepad discovered", 4}}));

    SDL_JoystickSetVirtualButton(stick, 3, 1);
    SDL_JoystickSetVirtualButton(stick, 5, 1);
    SDL_JoystickSetVirtualButton(stick, 20, 1);
    // A diagonal sets two bits of the hat mask, 1 for up and 2 for right. Each binding tests its
    // own bit, so both pad directions are held at once.
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHTUP);
    SDL_JoystickSetVirtualAxis(stick, 1, 32767);
    Gamepad_PollAll();
    CGamepad* pad = Gamepad_Get(4);
    EXPECT_TRUE(Down(4, GP_FACE1));
    EXPECT_FALSE(Down(4, GP_FACE2));
    EXPECT_TRUE(Down(4, GP_PADU));
    EXPECT_TRUE(Down(4, GP_PADR));
    EXPECT_TRUE(Down(4, 16)); // the raw index of back
    EXPECT_FALSE(Down(4, GP_SELECT)); // gp_select is guide on these slots
    EXPECT_FLOAT_EQ(Axis(4, GP_AXISLH), 1.0f);
    // The row uses up the device buttons 2, 3 and 5, so 18 of the 21 follow the 17 mapped
    // elements.
    EXPECT_EQ(pad->ButtonCount(), 17 + 18);
    EXPECT_TRUE(pad->ButtonDown(pad->ButtonCount() - 1)); // device button 20 last
}

TEST_F(GamepadDevices, AnUnmappedJoystickShowsItsButtonsAndFourPerHat)
{
    SDL_Joystick* stick = AttachJoystick(0x2222, 0x3333, 3, 10, 1);
    ASSERT_NE(stick, nullptr);
    Start();
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHT);
    SDL_JoystickSetVirtualAxis(stick, 2, -32768);
    Gamepad_PollAll();
    CGamepad* pad = Gamepad_Get(4);
    EXPECT_STREQ(pad->description, "Virtual Stick");
    // Ten device buttons and four more for the hat.
    EXPECT_EQ(pad->ButtonCount(), 14);
    EXPECT_EQ(pad->AxisCount(), 3);
    // The hat directions follow the device buttons. Up would be button 10, and right is 11, the
    // one button that may be down.
    for (int button = 0; button < 14; ++button)
        EXPECT_EQ(pad->ButtonDown(button), button == 11) << button;
    EXPECT_FLOAT_EQ(pad->AxisValue(2), -1.0f);
}

TEST_F(GamepadDevices, AJoystickPluggedInAfterAnotherLeftTakesItsSlot)
{
    SDL_Joystick* first = AttachJoystick(0x2222, 0x3333, 2, 4, 0);
    Start();
    Gamepad_PollAll();
    AttachJoystick(0x2222, 0x4444, 2, 4, 0);
    Gamepad_PollAll();
    EXPECT_EQ(TakeAnnouncements(), (std::vector<Announcement>{{"gamepad discovered", 4}, {"gamepad discovered", 5}}));

    Detach(first);
    Gamepad_PollAll();
    // The poll after the detach frees slot 4 before the next device is attached, and the new
    // device then takes this lowest free slot and not slot 6.
    EXPECT_EQ(TakeAnnouncements(), (std::vector<Announcement>{{"gamepad lost", 4}}));
    EXPECT_STREQ(Gamepad_Get(4)->description, "");
    EXPECT_EQ(Gamepad_Get(4)->ButtonCount(), 0);
    AttachJoystick(0x5555, 0x6666, 2, 6, 0);
    Gamepad_PollAll();
    EXPECT_EQ(TakeAnnouncements(), (std::vector<Announcement>{{"gamepad discovered", 4}}));
    // The six buttons belong to the new device, so nothing of the four-button one is left. The
    // joystick in slot 5 was not moved.
    EXPECT_EQ(Gamepad_Get(4)->ButtonCount(), 6);
    EXPECT_TRUE(Gamepad_Get(5)->connected);
}

TEST_F(GamepadDevices, WithJoysticksSwitchedOffOnlyTheFourStandardSlotsExist)
{
    g_Options.noDirectInput = true;
    AttachJoystick(0x2222, 0x3333, 2, 4, 0);
    // The -1 says that the joystick service did not start. It does not mean that there are no
    // slots: the four standard ones exist and can be polled.
    EXPECT_EQ(Gamepad_InitDirectInput(Host::GamepadBackend::SDL), -1);
    EXPECT_EQ(Gamepad_Count(), 4);
    Gamepad_PollAll();
    EXPECT_TRUE(TakeAnnouncements().empty());
}

TEST_F(GamepadDevices, WithoutTheDeviceServiceTheSlotsExistEmpty)
{
    Gamepad_CreateDIPool();
    // The same -1 as with joysticks switched off, but here all 12 slots are made, since the option
    // still allows joysticks.
    EXPECT_EQ(Gamepad_InitDirectInput(Host::GamepadBackend::Null), -1);
    EXPECT_EQ(Gamepad_Count(), 12);
    // SetUp did load the interface. Starting the Null backend takes it away again.
    EXPECT_FALSE(Gamepad_XInputAvailable());
    Gamepad_PollAll();
    for (int slot = 0; slot < 12; ++slot)
        EXPECT_FALSE(Gamepad_Get(slot)->connected);
}

// --- In a running room --------------------------------------------------------------------------

class GamepadInRoom : public GamepadDevices {
protected:
    void SetUp() override
    {
        // The base fixture goes first because it brings up SDL and the global settings that the
        // room tests build on.
        GamepadDevices::SetUp();
        Run_PendingRoom = ROOM_CHANGE_NONE;
        // Bit 2 on its own is enough for standard controllers to be read in the running game.
        game.header.featureBits = 4;
        game.rooms = {vlpack::Room{}};
        game.rooms[0].name = "room0";
        // Both objects handle event 7 with number 75, under which connection changes arrive.
        // obj_pads is object 0 and obj_leaver object 1.
        game.objects = {MakeObject("obj_pads", {{7, 75}}), MakeObject("obj_leaver", {{7, 75}})};
        // The leaver is placed ahead of the listener, so its removal in the middle of the event is
        // tested together with the delivery to another instance.
        game.rooms[0].instances = {Placed(1, 100001), Placed(0, 100002)};
        harness.On(EventFunctionName("obj_pads", 7, 75), [this](CInstance*, CInstance*, RValue*, int, RValue**) {
            // The handle is kept for a check after the event, but the contents are read at once,
            // because the map does not outlive the event.
            maps.push_back(g_BuiltinGlobals.asyncLoad);
            seen.push_back(AnnouncementOf(g_BuiltinGlobals.asyncLoad));
        });
        harness.On(EventFunctionName("obj_leaver", 7, 75), [this](CInstance* self, CInstance*, RValue*, int, RValue**) {
            ++leaverRuns;
            Command_DestroyInstance(self);
        });
    }
    vlpack::GameDescription game;
    GameHarness harness;
    std::vector<Announcement> seen;
    std::vector<int32_t> maps;
    int leaverRuns = 0;
};

TEST_F(GamepadInRoom, ConnectionEventsReachTheAsyncStageInOrderAndTheirMapsGoAfterwards)
{
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    harness.Start();
    SDL_Joystick* xbox = AttachXboxPad();
    Start(); // what the window's creation does
    harness.RunFrames(1);
    EXPECT_EQ(seen, (std::vector<Announcement>{{"gamepad discovered", 0}}));
    EXPECT_EQ(leaverRuns, 1); // the instance destroyed itself in the event
    EXPECT_EQ(harness.FirstInstanceOf(1), nullptr);

    // The step's input update reads the pad before the events.
    SDL_JoystickSetVirtualAxis(xbox, 1, 32767);
    harness.RunFrames(1);
    EXPECT_NEAR(Axis(0, GP_AXISLV), 1.0f, 1e-4);

    // Unplugging and plugging in fall within one frame. The lost event is expected first, and the
    // joystick goes to slot 4 although slot 0 has become free.
    Detach(xbox);
    AttachJoystick(0x2222, 0x3333, 2, 4, 0);
    harness.RunFrames(1);
    EXPECT_EQ(seen, (std::vector<Announcement>{{"gamepad discovered", 0}, {"gamepad lost", 0},
                                               {"gamepad discovered", 4}}));
    // The handles were valid when the events ran. Finding none of them now shows that the maps are
    // destroyed after delivery and do not pile up.
    for (int32_t map : maps)
        EXPECT_EQ(DsMap_Get(map), nullptr);

    // A restart announces the connected pads again.
    Gamepad_ReportConnected();
    harness.RunFrames(1);
    // The joystick is the one pad still connected, so the three events seen so far grow by exactly
    // one.
    EXPECT_EQ(seen.back(), (Announcement{"gamepad discovered", 4}));
    EXPECT_EQ(seen.size(), 4u);
    harness.End();
}

} // namespace
