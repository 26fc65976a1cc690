#pragma once
// Where the main window delivers what the user does: keys (Windows virtual-key
// numbers), typed characters, mouse buttons and wheel, the client mouse
// position, and the focus changes that clear input and request the pause event.
// The keyboard and mouse state installs its own intake; until then a small
// default keeps the window mouse positions and ignores the rest.
#include <cstdint>

struct WindowIntake {
    // A key press; repeat is set when the key was already down.
    void (*keyDown)(int key, bool repeat) = nullptr;
    void (*keyUp)(int key) = nullptr;
    // A typed character (a Unicode code point).
    void (*charTyped)(uint32_t character) = nullptr;
    // Buttons 1 left, 2 right, 3 middle, at a client point.
    void (*mouseDown)(int button, int x, int y) = nullptr;
    void (*mouseUp)(int button, int x, int y) = nullptr;
    // The wheel moved up (away from the user) or down.
    void (*wheel)(bool up) = nullptr;
    // Device 0's client mouse position.
    void (*mouseMove)(int x, int y) = nullptr;
    // A touch screen's fingers after the first (the first one is the mouse):
    // devices 1-9 going down, up and moving, at client points.
    void (*touchDown)(int device, int x, int y) = nullptr;
    void (*touchUp)(int device, int x, int y) = nullptr;
    void (*touchMove)(int device, int x, int y) = nullptr;
    // The window mouse position of a device 0..9.
    void (*windowMouse)(int device, int* x, int* y) = nullptr;
    // All keyboard and mouse state cleared (the program gained or lost the focus).
    void (*clear)() = nullptr;
    // Another program took the focus: the next frame registers the pause event.
    void (*pauseRequested)() = nullptr;
};

// Installs an intake; entries left null keep the default's behaviour.
void GR_Window_SetIntake(const WindowIntake& intake);
// Back to the default intake (the window mouse positions start at 0, 0).
void GR_Window_ResetIntake();
