/*
 * Gives games the gamepad_ functions by registering a table of small handlers, then loads the
 * controller mappings and XInput. A handler finds its pad from the first argument and reads or
 * changes that CGamepad; without a pad most leave the number 0 as the answer. Button and axis
 * reads first pass the script's index through the mapping of that device. Pads and mappings are
 * kept by the gamepad classes, so this code holds no state between calls.
 */
#include "Files/Function/Function_Gamepad.h"

#include <initializer_list>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Gamepad_Mapping.h"

namespace {

// Starts a lambda without captures and names only the result and the arguments. The handlers do
// not see the argument count, so each must read no further than the count in its table row.
#define HANDLER [](RValue & result, CInstance*, CInstance*, int, RValue* args)

// Every handler starts from the number 0; a pad outside the table gives null.
CGamepad* Pad(RValue& result, RValue* args)
{
    // Set before the lookup, so a handler that gets null can simply stop and still return 0.
    RValue_SetReal(&result, 0);
    return Gamepad_Get(OBGI32(args, 0));
}

// The reads that warn (once) when the controller interface is missing.
CGamepad* WarnedPad(RValue& result, RValue* args)
{
    // The warning does not end the call: the pad is returned whether or not XInput is there, and
    // the caller goes on with it.
    CGamepad* pad = Pad(result, args);
    if (!Gamepad_XInputAvailable())
        Gamepad_WarnNoXInput();
    return pad;
}

// Scripts get the number 1 or 0 here, not a value of the bool kind.
void Truth(RValue& result, bool value) { RValue_SetReal(&result, value ? 1 : 0); }

// A threshold or dead zone from 0 to 1; otherwise the report and no change.
void SetUnitValue(float* field, float value, const char* refusal)
{
    // Both ends are allowed, so 0 and 1 are stored. A NaN fails both comparisons and is refused
    // like 1.5, which keeps it out of the pad's fields.
    if (value >= 0.0f && value <= 1.0f)
        *field = value;
    else
        RuntimeError_Report(refusal, false);
}

void SetColour(RValue& result, RValue* args)
{
    CGamepad* pad = WarnedPad(result, args);
    if (!pad)
        return;
    const uint32_t colour = static_cast<uint32_t>(OBGI32(args, 1));
    // Swaps the lowest and third bytes, keeps the middle one and sets the top byte to 1: 0x112233
    // becomes 0x01332211. Anything the script put in its own top byte is dropped.
    const uint32_t rgb =
        0x01000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    dbg_csol->Output("setting pad color to 0x%x\n", rgb);
    pad->SetColour(rgb);
}

// One row of the registration table: the script's name for the function, its handler and the
// number of arguments it takes.
struct Entry {
    const char* name;
    BuiltinHandler handler;
    int argumentCount;
};

} // namespace

void InitGamepadFunctions()
{
    // The two spellings of the colour function share SetColour, so a change there reaches both.
    // The button and axis rows pass the device as well as the index to the mapping, because the
    // same index can lead to different inputs on different pads.
    const std::initializer_list<Entry> entries = {
        {"gamepad_is_supported", HANDLER { Truth(result, Gamepad_XInputAvailable()); }, 0},
        {"gamepad_get_device_count", HANDLER { RValue_SetReal(&result, Gamepad_Count()); }, 0},
        {"gamepad_is_connected", HANDLER {
             if (CGamepad* pad = Pad(result, args))
                 Truth(result, pad->connected);
         }, 1},
        {"gamepad_get_description", HANDLER {
             CGamepad* pad = Pad(result, args);
             RValue_SetString(&result, pad ? pad->description : "");
         }, 1},
        {"gamepad_get_button_threshold", HANDLER {
             if (CGamepad* pad = Pad(result, args))
                 RValue_SetReal(&result, pad->threshold);
         }, 1},
        {"gamepad_set_button_threshold", HANDLER {
             if (CGamepad* pad = Pad(result, args))
                 SetUnitValue(&pad->threshold, OBGF(args, 1), "Button threshold is outside the accepted range");
         }, 2},
        {"gamepad_get_axis_deadzone", HANDLER {
             if (CGamepad* pad = Pad(result, args))
                 RValue_SetReal(&result, pad->deadZone);
         }, 1},
        {"gamepad_set_axis_deadzone", HANDLER {
             if (CGamepad* pad = Pad(result, args))
                 SetUnitValue(&pad->deadZone, OBGF(args, 1), "Axis dead zone is outside the accepted range");
         }, 2},
        {"gamepad_button_count", HANDLER {
             if (CGamepad* pad = Pad(result, args))
                 RValue_SetReal(&result, pad->ButtonCount());
         }, 1},
        {"gamepad_axis_count", HANDLER {
             if (CGamepad* pad = Pad(result, args))
                 RValue_SetReal(&result, pad->AxisCount());
         }, 1},
        {"gamepad_button_check", HANDLER {
             if (CGamepad* pad = WarnedPad(result, args))
                 Truth(result, pad->ButtonDown(Gamepad_MapButton(OBGI32(args, 0), OBGI32(args, 1))));
         }, 2},
        {"gamepad_button_check_pressed", HANDLER {
             if (CGamepad* pad = WarnedPad(result, args))
                 Truth(result, pad->ButtonPressed(Gamepad_MapButton(OBGI32(args, 0), OBGI32(args, 1))));
         }, 2},
        {"gamepad_button_check_released", HANDLER {
             if (CGamepad* pad = WarnedPad(result, args))
                 Truth(result, pad->ButtonReleased(Gamepad_MapButton(OBGI32(args, 0), OBGI32(args, 1))));
         }, 2},
        {"gamepad_button_value", HANDLER {
             if (CGamepad* pad = WarnedPad(result, args))
                 RValue_SetReal(&result, pad->ButtonValue(Gamepad_MapButton(OBGI32(args, 0), OBGI32(args, 1))));
         }, 2},
        {"gamepad_axis_value", HANDLER {
             if (CGamepad* pad = WarnedPad(result, args))
                 RValue_SetReal(&result, pad->AxisValue(Gamepad_MapAxis(OBGI32(args, 0), OBGI32(args, 1))));
         }, 2},
        {"gamepad_set_vibration", HANDLER {
             if (CGamepad* pad = WarnedPad(result, args))
                 pad->SetVibration(OBGF(args, 1), OBGF(args, 2));
         }, 3},
        {"gamepad_set_color", HANDLER { SetColour(result, args); }, 2},
        {"gamepad_set_colour", HANDLER { SetColour(result, args); }, 2},
        {"gamepad_add_hardware_mapping_from_string", HANDLER {
             RValue_SetReal(&result, 0);
             const ArgText line(args, 0);
             if (Gamepad_AddMapping(line.get()) == nullptr)
                 rel_csol->Output("Unable to parse mapping string - %s\n", line.c_str());
         }, 1},
        {"gamepad_add_hardware_mapping_from_file", HANDLER {
             RValue_SetReal(&result, Gamepad_AddMappingFile(ArgText(args, 0).get()));
         }, 1},
        {"gamepad_get_hardware_mappings", HANDLER {
             RValue_SetReal(&result, 0);
             RValue_SetString(&result, Gamepad_MappingsText().c_str());
         }, 0},
    };
    for (const Entry& e : entries)
        Function_Add(e.name, e.handler, e.argumentCount, 1);
    // Mappings already held are dropped before the load, so running this function again starts
    // from a fresh set and does not add to the old one.
    Gamepad_FreeMappings();
    Gamepad_LoadMappings();
    Gamepad_LoadXInput();
}
