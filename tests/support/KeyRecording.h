#pragma once
// Keyboard input for "-playback", written step by step in the runner's record
// layout: whole-process tests drive the real game from a committed file that
// this writes again (and a test compares), so the two cannot drift apart.
#include <cstdint>
#include <initializer_list>
#include <vector>

class KeyRecording {
public:
    // Steps with no key down.
    KeyRecording& Idle(int steps);
    // The key (a virtual-key code) down for the steps: pressed in the first,
    // released in the step after the last.
    KeyRecording& Hold(int key, int steps) { return Hold({key}, steps); }
    // The keys down together for the steps; a key down in the steps before
    // stays down (not pressed again), the others are pressed in the first.
    KeyRecording& Hold(std::initializer_list<int> keys, int steps) { return Hold(std::vector<int>(keys), steps); }
    KeyRecording& Hold(const std::vector<int>& keys, int steps);

    int Steps() const { return static_cast<int>(m_down.size()); }
    // One record per step; the text fields stay empty and the mouse at (0, 0).
    // The current key is the step's last key down, the last key the last one
    // pressed.
    std::vector<uint8_t> Records() const;

private:
    std::vector<std::vector<int>> m_down; // the keys down in each step
};
