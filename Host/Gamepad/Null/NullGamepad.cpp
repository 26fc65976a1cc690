// No gamepad: no device is ever attached.
#include "Host/Gamepad/GamepadBackend.h"

namespace Host {
namespace {
// Holds no state, so Backend() can use a fresh object without calling Init on it.
class NullGamepad final : public IGamepadBackend {
public:
    bool Init() override { return true; }
    void Shutdown() override {}
    // The set of devices stays empty, so it never counts as changed and callers have no reason to
    // list devices again.
    bool Update() override { return false; }
    int DeviceCount() override { return 0; }
    bool GetDevice(int, GamepadDevice*) override { return false; }
    bool ReadController(uint32_t, ControllerState*) override { return false; }
    bool ReadJoystick(uint32_t, JoystickState*) override { return false; }
    bool SetVibration(uint32_t, uint16_t, uint16_t) override { return false; }
};
} // namespace

IGamepadBackend* GamepadBackend_CreateNull() { return new NullGamepad(); }
} // namespace Host
