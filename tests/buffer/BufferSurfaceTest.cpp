// buffer_get_surface and buffer_set_surface on the OpenGL device under a
// display (xvfb-run): a surface's pixels go into a buffer row by row, are
// changed there and written back; ranges that do not fit change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Functions.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "support/BuiltinHarness.h"
#include "support/PictureTest.h"

using namespace harness;

namespace {

constexpr int Width = 64, Height = 48;
// Script colours (0xAABBGGRR) and the same pixels as the device's bytes.
constexpr uint32_t kRed = 0xFF0000FFu;
const std::vector<uint8_t> kRedBytes = {0, 0, 255, 255};

class BufferSurfaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(PictureTest_OpenDevice(Width, Height)) << "no display: run under xvfb-run"; }
    static void TearDownTestSuite() { GR_D3D_Shutdown(); }

    void SetUp() override { ASSERT_TRUE(PictureTest_BeginFrame(Width, Height)); }
    void TearDown() override
    {
        PictureTest_EndFrame();
        Buffer_FreeAll();
    }

    // A surface of the size cleared to one colour.
    int Filled(int width, int height, uint32_t colour)
    {
        const int id = PictureTest_FilledSurface(width, height, colour);
        EXPECT_GE(id, 0);
        return id;
    }

    // A fixed buffer of the size with every byte 0xAA.
    int Buffer(int size)
    {
        const int id = int(h.Call("buffer_create", {Num(size), Num(0), Num(1)}).Real());
        std::memset(Buffer_Get(id)->Data(), 0xAA, size_t(size));
        return id;
    }

    std::vector<uint8_t> Bytes(int buffer, int offset, int count)
    {
        const uint8_t* data = Buffer_Get(buffer)->Data() + offset;
        return std::vector<uint8_t>(data, data + count);
    }

    double Pixel(int surface, int x, int y) { return h.Call("surface_getpixel", {Num(surface), Num(x), Num(y)}).Real(); }

    BuiltinHarness h{Function_Graphics_Init, InitBufferFunctions};
};

TEST_F(BufferSurfaceTest, PixelsGoIntoTheBufferAndComeBackChanged)
{
    const int surface = Filled(4, 3, kRed);
    const int buffer = Buffer(4 * 3 * 4);
    EXPECT_TRUE(h.Call("buffer_get_surface", {Num(buffer), Num(surface), Num(0), Num(0), Num(0)}).Quiet());
    for (int p = 0; p < 12; ++p)
        ASSERT_EQ(Bytes(buffer, p * 4, 4), kRedBytes) << p;

    // Pixel (1, 1) turns green in the buffer (blue, green, red, alpha bytes),
    // and the buffer is written back into the whole surface.
    h.Call("buffer_poke", {Num(buffer), Num((1 * 4 + 1) * 4), Num(5), Num(0xFF00FF00u)});
    EXPECT_TRUE(h.Call("buffer_set_surface", {Num(buffer), Num(surface), Num(0), Num(0), Num(0)}).Quiet());
    EXPECT_EQ(Pixel(surface, 1, 1), 0x00FF00);
    EXPECT_EQ(Pixel(surface, 0, 0), 0x0000FF);
    EXPECT_EQ(Pixel(surface, 2, 1), 0x0000FF);
    EXPECT_EQ(Pixel(surface, 3, 2), 0x0000FF);
}

TEST_F(BufferSurfaceTest, RowsLandAtTheOffsetWithTheRowGapBetweenThem)
{
    const int surface = Filled(2, 2, kRed);
    // offset 4, rows of 8 bytes, 3 bytes between them: 4 + 8 + 3 + 8 = 23.
    const int buffer = Buffer(24);
    EXPECT_TRUE(h.Call("buffer_get_surface", {Num(buffer), Num(surface), Num(0), Num(4), Num(3)}).Quiet());
    const std::vector<uint8_t> untouched(4, 0xAA), gap(3, 0xAA);
    EXPECT_EQ(Bytes(buffer, 0, 4), untouched);
    EXPECT_EQ(Bytes(buffer, 4, 4), kRedBytes);
    EXPECT_EQ(Bytes(buffer, 8, 4), kRedBytes);
    EXPECT_EQ(Bytes(buffer, 12, 3), gap);
    EXPECT_EQ(Bytes(buffer, 15, 4), kRedBytes);
    EXPECT_EQ(Bytes(buffer, 19, 4), kRedBytes);
    EXPECT_EQ(Bytes(buffer, 23, 1), std::vector<uint8_t>{0xAA});
}

TEST_F(BufferSurfaceTest, RangesOutsideTheBufferChangeNothing)
{
    const int surface = Filled(4, 4, kRed);
    const int small = Buffer(4 * 4 * 4 - 1);
    const int exact = Buffer(4 * 4 * 4);
    struct Case {
        const char* what;
        int buffer, offset, gap;
    };
    const Case cases[] = {
        {"one byte short", small, 0, 0},
        {"offset pushes the last row out", exact, 1, 0},
        {"negative offset", exact, -16, 0},
        {"gap pushes the last row out", exact, 0, 1},
        {"rows running back before the start", exact, 0, -32},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> before = Bytes(c.buffer, 0, Buffer_Get(c.buffer)->Size());
        EXPECT_TRUE(h.Call("buffer_get_surface", {Num(c.buffer), Num(surface), Num(0), Num(c.offset), Num(c.gap)}).Quiet());
        EXPECT_EQ(Bytes(c.buffer, 0, Buffer_Get(c.buffer)->Size()), before) << c.what;
    }
    // A green buffer one byte short, or read from past its start, is not
    // written into the surface.
    const int green = Buffer(4 * 4 * 4);
    for (int p = 0; p < 16; ++p)
        h.Call("buffer_poke", {Num(green), Num(p * 4), Num(5), Num(0xFF00FF00u)});
    h.Call("buffer_resize", {Num(green), Num(4 * 4 * 4 - 1)});
    h.Call("buffer_set_surface", {Num(green), Num(surface), Num(0), Num(0), Num(0)});
    h.Call("buffer_set_surface", {Num(exact), Num(surface), Num(0), Num(-4), Num(0)});
    EXPECT_EQ(Pixel(surface, 0, 0), 0x0000FF);
    EXPECT_EQ(Pixel(surface, 3, 3), 0x0000FF);
}

TEST_F(BufferSurfaceTest, MissingBuffersAndSurfacesAreReported)
{
    const int surface = Filled(2, 2, kRed);
    const int buffer = Buffer(16);
    struct Case {
        const char* name;
        int buffer, surface;
        const char* report;
    };
    const Case cases[] = {
        {"buffer_get_surface", 99, surface, "Error in buffer_get_surface(): Illegal Buffer Index"},
        {"buffer_get_surface", buffer, surface + 100, "Error in buffer_get_surface(): surface does not exist"},
        {"buffer_set_surface", -1, surface, "Error in buffer_set_surface(): Illegal Buffer Index"},
        {"buffer_set_surface", buffer, surface + 100, "Error in buffer_set_surface(): surface does not exist"},
    };
    for (const Case& c : cases) {
        BuiltinCall call = h.Call(c.name, {Num(c.buffer), Num(c.surface), Num(0), Num(0), Num(0)});
        EXPECT_EQ(call.reports, std::vector<std::string>{c.report}) << c.name;
        EXPECT_TRUE(call.fatal.empty());
    }
    EXPECT_EQ(Bytes(buffer, 0, 4), std::vector<uint8_t>(4, 0xAA));
}

} // namespace
