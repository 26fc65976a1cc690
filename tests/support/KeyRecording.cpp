/*
 * Builds a playback recording from a script of held keys. Idle and Hold append one key list per
 * step, and Records turns each list into a fixed-layout record, working out presses and releases
 * by comparing it with the step before.
 */
#include "support/KeyRecording.h"

#include <algorithm>
#include <stdexcept>

#include "Files/IO/IO_Main.h"
#include "Files/Support/Support_Stream.h"

KeyRecording& KeyRecording::Idle(int steps)
{
    m_down.insert(m_down.end(), size_t(steps), std::vector<int>());
    return *this;
}

KeyRecording& KeyRecording::Hold(const std::vector<int>& keys, int steps)
{
    // All keys are checked before anything is added, so a throw leaves the recording unchanged and
    // Records can index its 256-entry tables directly.
    for (const int key : keys)
        if (key <= 0 || key > 255) throw std::out_of_range("a virtual-key code is 1 to 255");
    m_down.insert(m_down.end(), size_t(steps), keys);
    return *this;
}

std::vector<uint8_t> KeyRecording::Records() const
{
    constexpr int kKeys = 256, kTextUnits = 1025, kDevices = 10, kButtons = 3;
    CSupportStream s(int64_t(m_down.size()) * kFrameRecordBytes);
    // The last key carries over into steps where nothing new is pressed, idle ones included.
    int last = 0;
    const std::vector<int> none;
    const std::vector<int>* before = &none;
    for (const std::vector<int>& keys : m_down) {
        uint8_t down[kKeys] = {}, released[kKeys] = {}, pressed[kKeys] = {};
        for (const int key : keys) {
            down[key] = 1;
            if (std::find(before->begin(), before->end(), key) == before->end()) {
                pressed[key] = 1;
                last = key;
            }
        }
        // Released means held in the step before and not now. For Hold('Z', 2).Idle(1), Z is down
        // and pressed in step 1, only down in step 2, and only released in step 3.
        for (const int key : *before) released[key] = !down[key];
        // The fields in the runner's order: the last character and the typed
        // text (UTF-16 units), the last and the current key, the three key
        // tables, then the mouse devices' buttons, wheels and position.
        const uint8_t noText[2 * (1 + kTextUnits)] = {};
        s.WriteBytes(noText, sizeof noText);
        s.WriteInt(last);
        s.WriteInt(keys.empty() ? 0 : keys.back());
        s.WriteBytes(down, kKeys);
        s.WriteBytes(released, kKeys);
        s.WriteBytes(pressed, kKeys);
        for (int i = 0; i < 2 * kDevices; ++i) s.WriteInt(0);
        const uint8_t noButtons[3 * kDevices * kButtons + 2 * kDevices] = {};
        s.WriteBytes(noButtons, sizeof noButtons);
        for (int i = 0; i < 4; ++i) s.WriteInt(0);
        before = &keys;
    }
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetSize());
}
