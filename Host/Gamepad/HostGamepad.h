#pragma once
// The system's game controllers and joysticks as the gamepad layer reads
// them. A device is either a standard controller (the system knows its
// layout: read in the fixed layout of the first four gamepad slots) or a
// plain joystick (anonymous axes, buttons and hats, laid out by the
// controller mapping database). Devices are named by an id that stays the
// same while the device is attached. Two backends: SDL (SDL game
// controllers and joysticks) and Null (no device).
#include <cstdint>

namespace Host {

enum class GamepadBackend : uint8_t { Null, SDL };

struct GamepadDevice {
    uint32_t id = 0;
    bool controller = false; // a standard controller
    uint16_t vendor = 0;     // USB vendor and product identifiers, 0 when unknown
    uint16_t product = 0;
    char name[128] = {};
};

// A standard controller's state.
enum : uint16_t {
    GAMEPAD_DPAD_UP = 0x0001, GAMEPAD_DPAD_DOWN = 0x0002, GAMEPAD_DPAD_LEFT = 0x0004, GAMEPAD_DPAD_RIGHT = 0x0008,
    GAMEPAD_START = 0x0010, GAMEPAD_BACK = 0x0020, GAMEPAD_LEFT_THUMB = 0x0040, GAMEPAD_RIGHT_THUMB = 0x0080,
    GAMEPAD_LEFT_SHOULDER = 0x0100, GAMEPAD_RIGHT_SHOULDER = 0x0200, GAMEPAD_A = 0x1000, GAMEPAD_B = 0x2000,
    GAMEPAD_X = 0x4000, GAMEPAD_Y = 0x8000
};
struct ControllerState {
    uint16_t buttons = 0;     // GAMEPAD_* bits
    uint8_t leftTrigger = 0;  // 0..255
    uint8_t rightTrigger = 0;
    int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0; // y positive up
};

// A plain joystick's state.
constexpr int kJoystickMaxAxes = 8;
constexpr int kJoystickMaxButtons = 128;
constexpr int kJoystickMaxHats = 4;
struct JoystickState {
    int axisCount = 0, buttonCount = 0, hatCount = 0;
    int16_t axes[kJoystickMaxAxes] = {};   // -1000..1000
    uint8_t buttons[kJoystickMaxButtons] = {}; // non-zero while held
    uint32_t hats[kJoystickMaxHats] = {};  // hundredths of degrees clockwise from up; 0xFFFF centred
};

} // namespace Host

// Starts the backend; false when it cannot start (the Null backend then serves).
bool HostGamepad_Init(Host::GamepadBackend backend);
void HostGamepad_Shutdown();
// Reads the devices afresh, opening new ones and closing removed ones; true
// when the set of attached devices changed since the previous call.
bool HostGamepad_Update();
// The attached devices, in the system's order.
int HostGamepad_DeviceCount();
bool HostGamepad_GetDevice(int index, Host::GamepadDevice* device);
// False when the device is not attached (or is not of that kind).
bool HostGamepad_ReadController(uint32_t id, Host::ControllerState* state);
bool HostGamepad_ReadJoystick(uint32_t id, Host::JoystickState* state);
// Motor speeds 0..65535 of a standard controller, kept until changed.
bool HostGamepad_SetVibration(uint32_t id, uint16_t left, uint16_t right);
