#pragma once
// The keyboard and mouse stages of the step: they turn the step's input state
// into Keyboard, Key Press, Key Release and mouse events, each delivered by the
// dispatch rule (a new dispatch serial; instances created during the dispatch,
// deactivated or marked for removal are passed over).

// Keyboard, Key Press and Key Release events of keys 8-255, then the "any
// key" / "no key" forms.
void Input_KeyboardStage();
// The gesture pass (new-format games), then button, press, release, enter,
// leave and wheel events (only while the window is visible).
void HandleMouse();

// One event for the instances of every object that has it.
void Input_KeyboardEvent(int key);
void Input_KeyPressEvent(int key);
void Input_KeyReleaseEvent(int key);
void Input_MouseEvent(int subtype);
// Only for the instances whose mask holds the step's mouse room position.
void Input_MouseEventAtMouse(int subtype);
void Input_MouseEnterLeave();
