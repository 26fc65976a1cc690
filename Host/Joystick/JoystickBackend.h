/*
 * Describes what HostJoystick drives. It owns and deletes the objects the create calls return; a
 * Null one made on demand is read without Init.
 */
#pragma once
// Private to Host/Joystick: the interface each joystick backend implements.
#include "Host/Joystick/HostJoystick.h"

namespace Host {
class IJoystickBackend {
public:
    virtual ~IJoystickBackend() = default;
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    virtual bool GetCaps(int index, JoystickCaps* caps) = 0;
    virtual bool GetPosition(int index, JoystickPosition* position) = 0;
};

IJoystickBackend* JoystickBackend_CreateNull();
IJoystickBackend* JoystickBackend_CreateSDL();
}
