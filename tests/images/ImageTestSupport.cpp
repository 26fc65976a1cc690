/*
 * Loads whole fixture files, redirects the global debug console while a capture lives, and reads
 * single pixels.
 */
#include "ImageTestSupport.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "support/TestPaths.h"

std::vector<uint8_t> ImageFixture(const std::string& name)
{
    std::ifstream in(std::string(TestPaths::SourceDir()) + "/tests/images/data/" + name, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

DebugCapture::DebugCapture() : previous(dbg_csol) { dbg_csol = &console; }
DebugCapture::~DebugCapture() { dbg_csol = previous; }

uint32_t PixelAt(const uint8_t* pixels, size_t i)
{
    uint32_t v;
    std::memcpy(&v, pixels + i * 4, 4);
    return v;
}
