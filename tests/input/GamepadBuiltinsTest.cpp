// The gamepad built-ins over the gamepad table: slots, thresholds and dead
// zones, reads through the script values, vibration, colours, the warning of
// a missing controller interface and the mapping built-ins.
#include "Files/Function/Function_Gamepad.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/Runner/CommandLine.h"
#include "support/BuiltinHarness.h"

#include <gtest/gtest.h>

namespace {

using harness::Num;
using harness::Str;

// The slot table is global, so SetUp builds a new one for each test and TearDown shuts it down
// again. The Null backend leaves the slots empty; the tests set connected and feed values into a
// slot by hand, then read them back through the built-ins.
class GamepadBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This option is shared by the whole process. Left at true it would cut the table to the
        // four standard slots, and the count of 12 expected below would fail.
        g_Options.noDirectInput = false;
        Gamepad_CreateDIPool();
        // Starting the Null backend leaves the controller interface unavailable, so
        // Gamepad_LoadXInput has to come after it. In the other order gamepad_is_supported would
        // answer 0.
        Gamepad_InitDirectInput(Host::GamepadBackend::Null); // 12 empty slots
        Gamepad_LoadXInput();
    }
    void TearDown() override { Gamepad_Shutdown(); }
    // For calls of which only the number matters. Reports and console text of the call are
    // dropped, so tests that check those keep the BuiltinCall.
    double Real(const char* name, std::vector<RValue> args) { return h.Call(name, std::move(args)).Real(); }

    BuiltinHarness h{InitGamepadFunctions};
};

TEST_F(GamepadBuiltins, TheGroupRegistersItsTwentyOneBuiltInsInOrder)
{
    // The vectors are compared in order, so moving a registration fails as surely as leaving one
    // out. Both spellings of the colour function are names of their own.
    EXPECT_EQ(h.Names(),
              (std::vector<std::string>{
                  "gamepad_is_supported", "gamepad_get_device_count", "gamepad_is_connected",
                  "gamepad_get_description", "gamepad_get_button_threshold", "gamepad_set_button_threshold",
                  "gamepad_get_axis_deadzone", "gamepad_set_axis_deadzone", "gamepad_button_count",
                  "gamepad_axis_count", "gamepad_button_check", "gamepad_button_check_pressed",
                  "gamepad_button_check_released", "gamepad_button_value", "gamepad_axis_value",
                  "gamepad_set_vibration", "gamepad_set_color", "gamepad_set_colour",
                  "gamepad_add_hardware_mapping_from_string", "gamepad_add_hardware_mapping_from_file",
                  "gamepad_get_hardware_mappings"}));
    // Registration filled the mapping database with the built-in table.
    EXPECT_NE(Gamepad_MappingsText().find("Sony DualShock 4"), std::string::npos);
}

TEST_F(GamepadBuiltins, PadsOutsideTheTableAnswerZeroWithoutAMessage)
{
    EXPECT_EQ(Real("gamepad_get_device_count", {}), 12);
    EXPECT_EQ(Real("gamepad_is_supported", {}), 1);
    // With 12 slots the valid indices are 0 to 11, so 12 is the first one past the end and -1 the
    // last one before the start.
    for (int pad : {12, -1, 1000}) {
        for (const char* name : {"gamepad_is_connected", "gamepad_get_button_threshold", "gamepad_button_count"}) {
            BuiltinCall c = h.Call(name, {Num(pad)});
            EXPECT_EQ(c.Real(), 0) << name << " " << pad;
            EXPECT_TRUE(c.Quiet());
            EXPECT_EQ(c.console, "");
        }
        // The description is checked apart from the others because it answers text. The kind check
        // tells an empty string from a number 0.
        BuiltinCall d = h.Call("gamepad_get_description", {Num(pad)});
        EXPECT_EQ(d.Kind(), static_cast<uint32_t>(KIND_STRING));
        EXPECT_EQ(d.Text(), "");
    }
    // Slot 0 is inside the table but holds no device, and it gives the same 0 as an index outside.
    EXPECT_EQ(Real("gamepad_is_connected", {Num(0)}), 0);
}

TEST_F(GamepadBuiltins, ThresholdsAndDeadZonesTakeValuesFromZeroToOne)
{
    // A value out of range is refused, not clamped: after 1.5 the slot still has its initial
    // threshold of 0.5. The report does not stop the script, as fatal stays empty.
    BuiltinCall refused = h.Call("gamepad_set_button_threshold", {Num(1), Num(1.5)});
    EXPECT_EQ(refused.reports, (std::vector<std::string>{"Button threshold is outside the accepted range"}));
    EXPECT_TRUE(refused.fatal.empty());
    EXPECT_FLOAT_EQ(Real("gamepad_get_button_threshold", {Num(1)}), 0.5f);
    // The upper limit itself is accepted.
    EXPECT_TRUE(h.Call("gamepad_set_button_threshold", {Num(1), Num(1)}).Quiet());
    EXPECT_FLOAT_EQ(Real("gamepad_get_button_threshold", {Num(1)}), 1.0f);

    // The dead zone starts at 0, so the 0 read back after the refused -0.1 is the untouched
    // initial value.
    BuiltinCall dead = h.Call("gamepad_set_axis_deadzone", {Num(5), Num(-0.1)});
    EXPECT_EQ(dead.reports, (std::vector<std::string>{"Axis dead zone is outside the accepted range"}));
    EXPECT_FLOAT_EQ(Real("gamepad_get_axis_deadzone", {Num(5)}), 0.0f);
    h.Call("gamepad_set_axis_deadzone", {Num(5), Num(0.25)});
    EXPECT_FLOAT_EQ(Real("gamepad_get_axis_deadzone", {Num(5)}), 0.25f);
}

TEST_F(GamepadBuiltins, ReadsGoThroughTheScriptValuesOfTheSlot)
{
    // Slot 1 is one of the standard slots 0 to 3, where script values are translated to a fixed
    // layout: 32769 reads button element 12 and 32775 element 10.
    CGamepad* standard = Gamepad_Get(1);
    standard->connected = true;
    std::vector<float> buttons(16, 0.0f);
    buttons[12] = 1;    // A
    buttons[10] = 0.4f; // left trigger
    // The slot is new, so its previous values are 0. This single update therefore takes element 12
    // from 0 to 1 across the threshold of 0.5, which is what makes the pressed check answer 1.
    standard->Update(buttons, {0.0f, 0.8f, 0.0f, -0.5f});
    EXPECT_EQ(Real("gamepad_button_check", {Num(1), Num(32769)}), 1);
    EXPECT_EQ(Real("gamepad_button_check_pressed", {Num(1), Num(32769)}), 1);
    EXPECT_EQ(Real("gamepad_button_check_released", {Num(1), Num(32769)}), 0);
    // The value is returned as stored, although 0.4 lies below the threshold and would not count
    // as held.
    EXPECT_FLOAT_EQ(Real("gamepad_button_value", {Num(1), Num(32775)}), 0.4f);
    EXPECT_FLOAT_EQ(Real("gamepad_axis_value", {Num(1), Num(32786)}), -0.8f); // up is negative
    EXPECT_FLOAT_EQ(Real("gamepad_axis_value", {Num(1), Num(32788)}), 0.5f);
    EXPECT_EQ(Real("gamepad_button_count", {Num(1)}), 16);
    EXPECT_EQ(Real("gamepad_axis_count", {Num(1)}), 4);

    // A mapped joystick: the raw value 16 reads its back element.
    const GamepadMapping* m =
        Gamepad_AddMapping("34127856000000000000504944564944,Pad,a:b0,back:b7,platform:Windows");
    ASSERT_NE(m, nullptr);
    // Slot 4 is the first joystick slot. Its script values translate differently from those of
    // slot 1, and a small number such as 16 is used directly as the element index.
    CGamepad* other = Gamepad_Get(4);
    other->connected = true;
    std::vector<float> raw(8, 0.0f);
    // Device button 7 is the one the row binds to back, so element 16 becomes 1 while a, bound to
    // device button 0, stays 0.
    raw[7] = 1;
    Gamepad_UpdateMappedDI(other, *m, raw, {}, {});
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(16)}), 1);
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(32777)}), 0); // gp_select is guide here
    EXPECT_EQ(Real("gamepad_button_check", {Num(4), Num(32769)}), 0);
}

TEST_F(GamepadBuiltins, VibrationIsKeptWithinZeroToOneAndColoursAreLogged)
{
    // Unlike the thresholds, a strength out of range is clamped without a report: 2 becomes 1 and
    // -1 becomes 0.
    EXPECT_TRUE(h.Call("gamepad_set_vibration", {Num(0), Num(2), Num(-1)}).Quiet());
    EXPECT_EQ(Gamepad_Get(0)->vibrationLeft, 1);
    EXPECT_EQ(Gamepad_Get(0)->vibrationRight, 0);
    // Blue, green, red from the high byte down become 1, red, green, blue.
    BuiltinCall colour = h.Call("gamepad_set_colour", {Num(0), Num(0x123456)});
    // In 0x123456 blue is 12, green 34 and red 56, so the digits after the leading 1 are 56, 34,
    // 12.
    EXPECT_EQ(colour.console, "setting pad color to 0x1563412\n");
    EXPECT_EQ(h.Call("gamepad_set_color", {Num(0), Num(0xFF)}).console, "setting pad color to 0x1ff0000\n");
}

TEST_F(GamepadBuiltins, WithoutTheControllerInterfaceReadsWarnOnceAndStillAnswer)
{
    // The table from SetUp is replaced by one for which Gamepad_LoadXInput is not called.
    Gamepad_Shutdown();
    Gamepad_CreateDIPool();
    Gamepad_InitDirectInput(Host::GamepadBackend::Null); // the interface did not start
    EXPECT_EQ(Real("gamepad_is_supported", {}), 0);
    Gamepad_Get(2)->connected = true;
    Gamepad_Get(2)->Update(std::vector<float>(16, 1.0f), {0, 0, 0, 0});
    BuiltinCall first = h.Call("gamepad_button_check", {Num(2), Num(32770)});
    EXPECT_EQ(first.Real(), 1);
    EXPECT_EQ(first.console, "!!!!! xinput1_3.dll not found. Gamepad support disabled\n");
    // The first read used up the warning for the whole group: the other built-ins stay silent too,
    // so it is not kept per function.
    for (const char* name : {"gamepad_button_check_pressed", "gamepad_button_value", "gamepad_axis_value"})
        EXPECT_EQ(h.Call(name, {Num(2), Num(32770)}).console, "") << name;
    EXPECT_EQ(Real("gamepad_button_value", {Num(2), Num(32770)}), 1);
}

TEST_F(GamepadBuiltins, MappingsAddedAndListedByScripts)
{
    // The line has a single comma, so no comma closes the name field and the line is rejected with
    // 0.
    BuiltinCall bad = h.Call("gamepad_add_hardware_mapping_from_string", {Str("one,field")});
    EXPECT_EQ(bad.Real(), 0);
    EXPECT_EQ(bad.release, "Unable to parse mapping string - one,field\n");
    EXPECT_EQ(Real("gamepad_add_hardware_mapping_from_file", {Str("no-such-mappings.txt")}), 0);
    BuiltinCall good = h.Call("gamepad_add_hardware_mapping_from_string",
                              {Str("0123456789abcdef0123456789abcdef,Script Pad,a:b2,platform:Windows")});
    EXPECT_EQ(good.release, "");
    const std::string listing = h.Call("gamepad_get_hardware_mappings", {}).Text();
    // Finding the text at position 0 means the new row stands ahead of the built-in table. The
    // platform is listed before the bindings, although the script gave it last.
    EXPECT_EQ(listing.rfind("0123456789abcdef0123456789abcdef,Script Pad,platform:Windows,a:b2,\n", 0), 0u);
    // This also drops the built-in rows, so the listing has nothing left and must still be a
    // string.
    Gamepad_FreeMappings();
    BuiltinCall empty = h.Call("gamepad_get_hardware_mappings", {});
    EXPECT_EQ(empty.Kind(), static_cast<uint32_t>(KIND_STRING));
    EXPECT_EQ(empty.Text(), "");
}

} // namespace
