/*
 * Declares the calls that HostGamepad.cpp forwards to the backend in use, together with a factory
 * function for each of the two backends. A factory returns a raw pointer to a new object, which
 * the caller owns and deletes.
 */
#pragma once
// Private to Host/Gamepad: the interface each gamepad backend implements.
#include "Host/Gamepad/HostGamepad.h"

namespace Host {
class IGamepadBackend {
public:
    virtual ~IGamepadBackend() = default;
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    virtual bool Update() = 0;
    virtual int DeviceCount() = 0;
    virtual bool GetDevice(int index, GamepadDevice* device) = 0;
    virtual bool ReadController(uint32_t id, ControllerState* state) = 0;
    virtual bool ReadJoystick(uint32_t id, JoystickState* state) = 0;
    virtual bool SetVibration(uint32_t id, uint16_t left, uint16_t right) = 0;
};

IGamepadBackend* GamepadBackend_CreateNull();
IGamepadBackend* GamepadBackend_CreateSDL();
} // namespace Host
