/*
 * Opens a device on a hidden window, frames the drawing of a test and compares the pixels read
 * back with a reference PNG. A test opens the device, begins a frame, draws, reads the pixels and
 * ends the frame; surfaces are freed at the end of the frame, so their pixels must be read before
 * it. Pixels travel as BGRA and are swapped to RGBA just for writing a PNG. The comparison is
 * split into reading, writing and difference steps that can also be used alone.
 */
#include "support/PictureTest.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <png.h>

#include <gtest/gtest.h>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_ImageFile.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"
#include "support/TestPaths.h"

bool PictureTest_OpenDevice(int width, int height)
{
    // One hidden window serves every picture test of a process; a test of
    // another fixture may have shut it down in between, so it is made again
    // whenever it is missing.
    if (HostWindow_Backend() != Host::WindowBackend::SDL || !HostWindow_Exists()) {
        Host::WindowDesc desc;
        desc.width = width;
        desc.height = height;
        desc.visible = false;
        if (!HostWindow_Init(Host::WindowBackend::SDL) || !HostWindow_Create(desc))
            return false;
    }
    g_MainWindow.clientWidth = width; // the back buffer takes the window's size
    g_MainWindow.clientHeight = height;
    return GR_D3D_Init(width, height, 0);
}

void PictureTest_CloseDevice()
{
    // The device goes last, so that surfaces and textures are freed while it still exists.
    Surface_FreeAll();
    GR_Texture_DeleteAll();
    GR_D3D_Shutdown();
}

bool PictureTest_BeginFrame(int width, int height)
{
    Draw_InitDefaults();
    Draw_SetAlpha(1.0f);
    if (!Start_Frame())
        return false;
    // The viewport and the view area get the same size, so one unit of drawing is one pixel of the
    // picture.
    GR_D3D_SetViewport(0, 0, width, height);
    GR_D3D_SetViewArea(0, 0, float(width), float(height), 0);
    return true;
}

void PictureTest_EndFrame()
{
    // Targets can be nested; the loop runs until there is none left to take back, so the frame
    // ends on the back buffer and no surface is freed while it is the target.
    while (Surface_ResetTarget()) {
    }
    End_Frame(false);
    Surface_FreeAll();
}

int PictureTest_FilledSurface(int width, int height, uint32_t colour)
{
    const int id = Surface_Create(width, height, -1);
    if (id < 0 || !Surface_SetTarget(0, id))
        return -1;
    Draw_Clear(colour);
    // Gives the target back, so the caller goes on drawing where it was before.
    Surface_ResetTarget();
    return id;
}

std::vector<uint8_t> PictureTest_ReadScreen(int width, int height)
{
    int w = width, h = height;
    uint8_t* block = GR_D3D_ReadScreenPixels(width, height, 0, 0, &w, &h);
    std::vector<uint8_t> pixels;
    // w and h come back from the call; a block of another size is refused, since copying width x
    // height pixels from it could read past its end.
    if (block && w == width && h == height)
        pixels.assign(block, block + size_t(width) * size_t(height) * 4);
    MemoryManager::Free(block);
    return pixels;
}

PictureDifference PictureTest_Difference(const uint8_t* expected, const uint8_t* actual, int width, int height,
                                         size_t channels, PictureRegion region)
{
    if (region.width <= 0 || region.height <= 0)
        region = {0, 0, width, height};
    PictureDifference difference;
    // The region is clipped to the picture: with x = -5 and a width of 20 in a picture 100 wide,
    // the columns 0 to 14 are compared. A region wholly outside gives no rounds and so no
    // difference.
    const int right = std::min(width, region.x + region.width), bottom = std::min(height, region.y + region.height);
    for (int y = std::max(0, region.y); y < bottom; ++y)
        for (int x = std::max(0, region.x); x < right; ++x) {
            const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
            // The count goes up for a differing pixel alone, and its old value 0 marks the first
            // one, in row order the topmost and then the leftmost.
            if (std::memcmp(expected + i, actual + i, channels) != 0 && difference.pixels++ == 0) {
                difference.x = x;
                difference.y = y;
            }
        }
    return difference;
}

std::string PictureTest_ReferencePath(const std::string& reference)
{
    return std::string(TestPaths::SourceDir()) + "/" + reference;
}

std::string PictureTest_RunPicturePath(const std::string& reference)
{
    // "tests/roomdraw/data/room.png" gives "room.png" in the build folder. Without a slash, rfind
    // returns npos, and adding 1 wraps to 0, which keeps the whole name.
    return std::string(TestPaths::BuildDir()) + "/" + reference.substr(reference.rfind('/') + 1);
}

bool PictureTest_WritingReferences()
{
    const char* update = std::getenv("VL_WRITE_REFERENCES");
    return update && std::string(update) == "1";
}

bool PictureTest_WriteBgra(const std::string& path, const uint8_t* bgra, int width, int height, PictureAlpha alpha)
{
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count * 4; i += 4) {
        rgba[i] = bgra[i + 2];
        rgba[i + 1] = bgra[i + 1];
        rgba[i + 2] = bgra[i];
        // A picture compared without alpha is stored opaque, so that leftover alpha from drawing
        // does not make the PNG look see-through.
        rgba[i + 3] = alpha == PictureAlpha::Compare ? bgra[i + 3] : 255;
    }
    return TestPaths::WritePNG(path, rgba.data(), width, height);
}

std::vector<uint8_t> PictureTest_ReadReference(const std::string& reference, int* width, int* height)
{
    std::ifstream in(PictureTest_ReferencePath(reference), std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> pixels;
    // An absent file reads as empty and is not decoded; the result is then empty too, which
    // callers take as "no reference".
    uint8_t* decoded = file.empty() ? nullptr : ImageFile_Decode(file.data(), file.size(), width, height);
    if (decoded)
        pixels.assign(decoded, decoded + size_t(*width) * size_t(*height) * 4);
    MemoryManager::Free(decoded);
    return pixels;
}

void PictureTest_ExpectReference(const std::string& reference, const uint8_t* bgra, int width, int height,
                                 PictureAlpha alpha)
{
    const std::string path = PictureTest_ReferencePath(reference);
    const std::string written = PictureTest_RunPicturePath(reference);
    // Written before the reference is looked at, so this run's picture is there to inspect
    // whatever fails below.
    ASSERT_TRUE(PictureTest_WriteBgra(written, bgra, width, height, alpha)) << written;
    // An updated reference goes on to the comparison, so the run also checks that it survives
    // being written and decoded.
    if (PictureTest_WritingReferences()) {
        ASSERT_TRUE(PictureTest_WriteBgra(path, bgra, width, height, alpha)) << path;
    }

    int rw = 0, rh = 0;
    const std::vector<uint8_t> expected = PictureTest_ReadReference(reference, &rw, &rh);
    ASSERT_FALSE(expected.empty()) << "no reference " << path << "; this run's picture is " << written;
    EXPECT_EQ(rw, width);
    EXPECT_EQ(rh, height);
    // EXPECT_EQ does not return, and the difference indexes both pictures with one width, so it
    // must not run on two sizes.
    if (rw != width || rh != height)
        return;
    // Alpha is the fourth byte of a pixel, so comparing 3 bytes leaves it out.
    const PictureDifference difference =
        PictureTest_Difference(expected.data(), bgra, width, height, alpha == PictureAlpha::Compare ? 4 : 3);
    if (difference.pixels != 0)
        ADD_FAILURE() << reference << ": first difference at (" << difference.x << ", " << difference.y
                      << "); this run's picture is " << written;
    EXPECT_EQ(difference.pixels, 0u) << reference;
}

std::vector<uint8_t> PictureTest_ReadPng(const std::string& path, int* width, int* height)
{
    png_image image;
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    // The format is chosen before the buffer is sized, because PNG_IMAGE_SIZE depends on it;
    // libpng converts other kinds of PNG to these 4 bytes per pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

void PictureTest_ExpectApplicationSurface(const std::string& reference, int width, int height)
{
    const int surface = Surface_GetApplicationSurface();
    ASSERT_TRUE(Surface_Exists(surface));
    // Read from the surface's own texture and not from the current target, so it need not be
    // bound. An ASSERT failing inside the comparison returns from that function alone, so the
    // block is still freed.
    uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(surface)), 0, 0, width, height);
    ASSERT_NE(pixels, nullptr);
    PictureTest_ExpectReference(reference, pixels, width, height, PictureAlpha::Opaque);
    MemoryManager::Free(pixels);
}
