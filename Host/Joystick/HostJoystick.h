#pragma once
// The system's joysticks as the legacy joystick built-ins and events read
// them: capabilities and one position read at a time, by index (0 the first
// joystick). Two backends: SDL (SDL joysticks) and Null (no joystick).
#include <cstdint>

namespace Host {

enum class JoystickBackend : uint8_t { Null, SDL };

struct JoystickCaps {
    char name[32] = {}; // at most 31 characters
    int axes = 0;
    int buttons = 0;
    // Capability bits: 1 a z axis, 2 r, 4 u, 8 v, 16 a point-of-view hat.
    uint32_t flags = 0;
};

struct JoystickPosition {
    uint32_t axes[6] = {32767, 32767, 32767, 32767, 32767, 32767}; // x y z r u v, 0..65535
    uint32_t buttons = 0;  // bit n: button n + 1 held
    uint32_t pov = 65535;  // hundredths of degrees clockwise from forward; 65535 centred
};

} // namespace Host

// Starts the backend; false when it cannot start (the Null backend then serves).
bool HostJoystick_Init(Host::JoystickBackend backend);
void HostJoystick_Shutdown();
// False when the joystick does not exist or cannot be read.
bool HostJoystick_GetCaps(int index, Host::JoystickCaps* caps);
bool HostJoystick_GetPosition(int index, Host::JoystickPosition* position);
