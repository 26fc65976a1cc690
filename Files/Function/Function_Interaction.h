#pragma once
#include <cstdint>

// The interaction group of built-ins: keyboard and mouse checks over the
// step's input state, the key map, the clears and waits, the keyboard through
// the system (lock state, injected keys, direct checks), the legacy joystick
// built-ins (old-format games only) and the stubs of this platform.

// Registers the group (one call in InitVLSFunctions).
void InitInteractionFunctions();

// keyboard_check as compiled code calls it directly: key 0 "no key held",
// 1 "any key held", 2-255 that key held; anything else false.
bool Keyboard_Check(int32_t key);
// The mouse-button tests of device 0 to 9 for a button constant: -1 any,
// 0 none, 1-3 that button; anything else false.
bool IO_CheckMouseButton(int button, int device);
bool IO_CheckMouseButtonPressed(int button, int device);
bool IO_CheckMouseButtonReleased(int button, int device);
// The direction of a joystick's stick as a numeric-keypad key (97-105);
// 101, the centre, when it cannot be read.
int Joystick_Direction(int id);
