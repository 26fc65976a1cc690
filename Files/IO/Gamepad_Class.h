#pragma once
// Gamepads as scripts see them: numbered slots of CGamepad records. Slots 0-3
// are standard controllers, read in a fixed layout of 16 buttons and 4 axes;
// slots 4-11 are up to eight other joysticks, rearranged into the standard
// layout when the controller mapping database knows the product. Every step
// IO_Update polls the devices and pushes the new values into the records,
// which keep the previous values too, so that pressed and released mean a
// crossing of the button threshold between two steps. A pad plugged in or
// removed posts the asynchronous system event (subtype 75) with
// "event_type" "gamepad discovered" or "gamepad lost" and "pad_index".
// Main thread only.
//
// The gamepad slots (Gamepad_Class.h: CGamepad records, slots 0-3 the devices SDL knows as game
// controllers in the fixed 16-button, 4-axis layout, slots 4-11 other joysticks from a pool of
// eight, laid out by their mapping when one matches; started by GR_Window_Create, polled by
// IO_Update, a change of the attached devices rescans them and posts "gamepad discovered"/"gamepad
// lost" system events; Gamepad_ReportConnected on a restart).
#include <cstdint>
#include <vector>

#include "Host/Gamepad/HostGamepad.h"

// Element index flags of button and axis queries.
enum : int32_t {
    GP_INDEX_AXIS_AS_BUTTON = 0x1000, // a button query reads one half of an axis...
    GP_INDEX_NEGATIVE_HALF = 0x2000,  // ...the negative half when this is set
    GP_INDEX_IGNORED = 0x4000,        // cleared from an axis half, no effect
    GP_INDEX_BUTTON_AS_AXIS = 0x1000, // an axis query reads a button
    GP_INDEX_INVERTED = 0x8000        // an axis query negates the value
};

// Script values of the standard buttons and axes.
enum : int32_t {
    GP_FACE1 = 32769, GP_FACE2, GP_FACE3, GP_FACE4, GP_SHOULDERL, GP_SHOULDERR, GP_SHOULDERLB, GP_SHOULDERRB,
    GP_SELECT, GP_START, GP_STICKL, GP_STICKR, GP_PADU, GP_PADD, GP_PADL, GP_PADR,
    GP_AXISLH, GP_AXISLV, GP_AXISRH, GP_AXISRV
};

constexpr int kGamepadStandardSlots = 4;

struct GamepadMapping;

class CGamepad {
public:
    CGamepad(int buttons, int axes);

    void Resize(int buttons, int axes);
    void ClearValues();
    // Stores the flag; a change posts the connection event, and a disconnect
    // zeroes every value.
    void SetConnected(bool connected);
    // Copies at most 511 bytes; null changes nothing.
    void SetDescription(const char* text);

    int ButtonCount() const; // 0 while disconnected
    int AxisCount() const;
    float ButtonValue(int index) const;
    bool ButtonDown(int index) const;
    bool ButtonPressed(int index) const;
    bool ButtonReleased(int index) const;
    // The axis through the dead zone (negated for an inverted index), or a button's value.
    float AxisValue(int index) const;
    // One half of an axis (index with the half flags) as a button value.
    float AxisAsButton(int index, bool previous) const;
    // The current values become the previous ones and these the current;
    // each vector holds the record's count.
    void Update(const std::vector<float>& newButtons, const std::vector<float>& newAxes);
    // Each value kept within 0-1.
    void SetVibration(float left, float right);
    // Pad lights are not driven on this platform.
    void SetColour(uint32_t colour);

    bool connected = false;
    int buttonCount = 0;
    int axisCount = 0;
    std::vector<float> previousButtons, buttons;
    std::vector<float> axes, previousAxes;
    float threshold = 0.5f;
    float deadZone = 0.0f;
    float vibrationLeft = 0.0f;
    float vibrationRight = 0.0f;
    char description[512] = {};

private:
    bool ValidButton(int index) const;
    // The button's (or axis half's) value in this step and the previous one; false for a bad index.
    bool StepValues(int index, float* now, float* before) const;
};

// The gamepad table.
int Gamepad_Count();
// The record of the slot, or null for a slot outside the table.
CGamepad* Gamepad_Get(int slot);
void Gamepad_SetCount(int count);

// Start-up. The gamepad built-ins' registration loads the controller
// interface (Gamepad_LoadXInput); the main window's creation creates the
// pool of the other pads and starts the devices (Gamepad_CreateDIPool,
// Gamepad_InitDirectInput), which makes the table (Gamepad_Init).
void Gamepad_LoadXInput();
bool Gamepad_XInputAvailable();
// Logs once that the controller interface is missing.
void Gamepad_WarnNoXInput();
void Gamepad_CreateDIPool();
// Starts the device service of the backend (the window passes SDL when it
// runs on SDL, else Null: no devices) and makes the table; the number of
// joysticks prepared, or -1 when they are switched off ("-nodirectinput") or
// the service did not start.
int Gamepad_InitDirectInput(Host::GamepadBackend backend);
// Slots 0-3 and, unless the joysticks are switched off, n more.
void Gamepad_Init(int n);
// The per-step poll (from IO_Update); a change of the attached devices
// rescans them first.
void Gamepad_PollAll();
void Gamepad_ScanXInput();
void Gamepad_RescanDirectInput();
// Posts "gamepad discovered" for every connected slot (the game restarted).
void Gamepad_ReportConnected();
// A script's button or axis value as an element index of the slot.
int Gamepad_MapButton(int slot, int value);
int Gamepad_MapAxis(int slot, int value);
// Lays a mapped joystick's raw values out in the standard layout: 17 buttons
// (a .. dpright, then back) and 4 axes from the bindings, then the device
// buttons and axes that no binding used; resizes and updates the pad.
void Gamepad_UpdateMappedDI(CGamepad* pad, const GamepadMapping& mapping, const std::vector<float>& rawButtons,
                            const std::vector<float>& rawAxes, const std::vector<int>& hatMasks);
// A point-of-view angle (hundredths of degrees) as a mask: up 1, right 2, down 4, left 8.
int Gamepad_HatToMask(uint32_t angle);
// Frees the table, the pool and the device records and stops the devices.
void Gamepad_Shutdown();
