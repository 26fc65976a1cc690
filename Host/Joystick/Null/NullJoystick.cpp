// No joystick: every read fails.
#include "Host/Joystick/JoystickBackend.h"

namespace Host {
namespace {
// Keeps no state, so it also works when HostJoystick makes it on demand without Init. Failed reads
// leave the caller's output untouched.
class NullJoystick final : public IJoystickBackend {
public:
    bool Init() override { return true; }
    void Shutdown() override {}
    bool GetCaps(int, JoystickCaps*) override { return false; }
    bool GetPosition(int, JoystickPosition*) override { return false; }
};
} // namespace

IJoystickBackend* JoystickBackend_CreateNull() { return new NullJoystick(); }
} // namespace Host
