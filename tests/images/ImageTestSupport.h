#pragma once
// Shared by the image tests: fixture files and a console that records the
// debug output of one test.
#include <cstdint>
#include <string>
#include <vector>

#include "support/RecordingConsole.h"

std::vector<uint8_t> ImageFixture(const std::string& name);

// Installs a recording debug console for its lifetime.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    std::string Text() const { return console.text; }

private:
    RecordingConsole console;
    tagIConsole* previous;
};

// 0xAARRGGBB of pixel i of a BGRA block.
uint32_t PixelAt(const uint8_t* pixels, size_t i);
