/*
 * Keeps one gamepad backend for the whole process and forwards each HostGamepad call to it.
 */
#include "Host/Gamepad/HostGamepad.h"
#include "Host/Gamepad/GamepadBackend.h"

#include <memory>

namespace {
std::unique_ptr<Host::IGamepadBackend> g_backend;

Host::IGamepadBackend& Backend()
{
    // Before Init, after Shutdown or after a failed Init there is no backend, so a Null one is
    // made here and callers never need a check.
    if (!g_backend)
        g_backend.reset(Host::GamepadBackend_CreateNull());
    return *g_backend;
}
} // namespace

bool HostGamepad_Init(Host::GamepadBackend backend)
{
    // The old backend goes first, so two are never started at once; if the new one then fails, the
    // old one is not restored.
    HostGamepad_Shutdown();
    std::unique_ptr<Host::IGamepadBackend> created(
        backend == Host::GamepadBackend::SDL ? Host::GamepadBackend_CreateSDL() : Host::GamepadBackend_CreateNull());
    if (!created->Init())
        return false;
    g_backend = std::move(created);
    return true;
}

void HostGamepad_Shutdown()
{
    if (g_backend)
        g_backend->Shutdown();
    g_backend.reset();
}

bool HostGamepad_Update() { return Backend().Update(); }
int HostGamepad_DeviceCount() { return Backend().DeviceCount(); }
bool HostGamepad_GetDevice(int index, Host::GamepadDevice* device) { return Backend().GetDevice(index, device); }
bool HostGamepad_ReadController(uint32_t id, Host::ControllerState* state) { return Backend().ReadController(id, state); }
bool HostGamepad_ReadJoystick(uint32_t id, Host::JoystickState* state) { return Backend().ReadJoystick(id, state); }
bool HostGamepad_SetVibration(uint32_t id, uint16_t left, uint16_t right)
{
    return Backend().SetVibration(id, left, right);
}
