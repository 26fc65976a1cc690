/*
 * Turns the drawn BGRA pixels into an opaque PNG in the build folder, then decodes the reference
 * and compares the two pictures. The drawn picture is written first, so it can be looked at even
 * when the reference is missing or differs.
 */
#include "support/PictureCompare.h"

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/Graphics_ImageFile.h"
#include "Host/FileSystem/HostFileSystem.h"
#include "Platform/MemoryManager.h"
#include "support/TestPaths.h"

namespace {

struct Block {
    uint8_t* data = nullptr;
    // Frees the decoded pixels also when an ASSERT below returns early.
    ~Block() { MemoryManager::Free(data); }
};

} // namespace

void ExpectPictureMatches(const std::string& referencePath, const uint8_t* bgra, int width, int height)
{
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = bgra[i + 2];
        rgba[i + 1] = bgra[i + 1];
        rgba[i + 2] = bgra[i];
        rgba[i + 3] = 255;
    }
    const std::string name = referencePath.substr(referencePath.find_last_of('/') + 1);
    const std::string written = std::string(TestPaths::BuildDir()) + "/" + name;
    ASSERT_TRUE(write_png_file(written.c_str(), rgba.data(), width, height));
    const char* update = std::getenv("VL_WRITE_REFERENCES");
    // The new reference is still read back and compared below, so an update run also checks the
    // way through the file.
    if (update && std::string(update) == "1")
        ASSERT_TRUE(write_png_file(referencePath.c_str(), rgba.data(), width, height));
    std::vector<uint8_t> file;
    ASSERT_TRUE(HostFS_ReadFile(referencePath, 1u << 24, &file)) << "no reference " << referencePath;
    int rw = 0, rh = 0;
    Block reference{ImageFile_Decode(file.data(), file.size(), &rw, &rh)};
    ASSERT_NE(reference.data, nullptr);
    ASSERT_EQ(rw, width);
    ASSERT_EQ(rh, height);
    int differing = 0;
    // A pixel counts once however many of its channels differ, and the first one in row order is
    // reported: with width 10, i = 23 is (3, 2).
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 3; ++c)
            if (reference.data[i * 4 + c] != bgra[i * 4 + c]) {
                if (differing == 0)
                    ADD_FAILURE() << name << ": first difference at (" << i % width << ", " << i / width
                                  << "); the picture drawn is " << written;
                ++differing;
                break;
            }
    EXPECT_EQ(differing, 0) << name;
}
