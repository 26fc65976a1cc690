// libFuzzer target of the controller mapping lines: any text is parsed as a
// mapping text and as one line; every record is then listed, looked up by
// its GUID, and drives a mapped pad for a few steps with values taken from
// the input, whose buttons and axes are read through every index form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Gamepad_Mapping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DummyConsole quiet;
    dbg_csol = silent_csol = rel_csol = &quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Gamepad_AddMappingText(text.c_str(), text.size());
    Gamepad_AddMapping(text.c_str());
    Gamepad_MappingsText();

    CGamepad pad(128, 40);
    size_t cursor = 0;
    auto next = [&]() -> float { return size ? static_cast<float>(data[cursor++ % size]) / 127.5f - 1.0f : 0.0f; };
    int records = 0;
    for (const GamepadMapping* m = Gamepad_MappingHead(); m != nullptr && records < 64; m = m->next, ++records) {
        if (m->guid.size() == 32) {
            uint8_t guid[16];
            for (int i = 0; i < 16; ++i)
                guid[i] = static_cast<uint8_t>(std::strtoul(m->guid.substr(2 * i, 2).c_str(), nullptr, 16));
            Gamepad_FindMapping(guid);
        }
        for (int step = 0; step < 3; ++step) {
            std::vector<float> buttons(1 + (cursor % 20)), axes(1 + (cursor % 9));
            std::vector<int> hats(cursor % 5);
            for (float& b : buttons)
                b = next() > 0 ? 1.0f : 0.0f;
            for (float& a : axes)
                a = next();
            for (int& h : hats)
                h = Gamepad_HatToMask(static_cast<uint32_t>((next() + 1.0f) * 20000.0f));
            Gamepad_UpdateMappedDI(&pad, *m, buttons, axes, hats);
            pad.deadZone = next() > 0 ? 0.2f : 0.0f;
            for (int index : {0, 16, 20, 0x1000, 0x3001, 0x8001, 0x7fff, -1, 1 << 30}) {
                pad.ButtonValue(index);
                pad.ButtonPressed(index);
                pad.ButtonReleased(index);
                pad.AxisValue(index);
            }
        }
    }
    Gamepad_FreeMappings();
    return 0;
}
