/*
 * Owns the one joystick backend in use and passes reads to it. Backend() makes a Null one when
 * there is none, so reads before a start or after a shutdown simply return false.
 */
#include "Host/Joystick/HostJoystick.h"
#include "Host/Joystick/JoystickBackend.h"

#include <memory>

namespace {
std::unique_ptr<Host::IJoystickBackend> g_backend;

Host::IJoystickBackend& Backend()
{
    if (!g_backend)
        g_backend.reset(Host::JoystickBackend_CreateNull());
    return *g_backend;
}
} // namespace

bool HostJoystick_Init(Host::JoystickBackend backend)
{
    HostJoystick_Shutdown();
    std::unique_ptr<Host::IJoystickBackend> created(
        backend == Host::JoystickBackend::SDL ? Host::JoystickBackend_CreateSDL() : Host::JoystickBackend_CreateNull());
    // The previous backend is already gone here; on failure the new one is dropped too.
    if (!created->Init())
        return false;
    g_backend = std::move(created);
    return true;
}

void HostJoystick_Shutdown()
{
    if (g_backend)
        g_backend->Shutdown();
    g_backend.reset();
}

bool HostJoystick_GetCaps(int index, Host::JoystickCaps* caps) { return index >= 0 && Backend().GetCaps(index, caps); }

bool HostJoystick_GetPosition(int index, Host::JoystickPosition* position)
{
    return index >= 0 && Backend().GetPosition(index, position);
}
