// The surface and texture built-ins on the OpenGL device under a display
// (xvfb-run): creation and its limits, resizing, read-back byte order, saves
// through the save area, copies, texture values and their refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "support/BuiltinHarness.h"
#include "support/PictureTest.h"
#include "support/TestPaths.h"

using namespace harness;
namespace fs = std::filesystem;

namespace {

// Size of the device window and of each test's frame. The clipping test computes its corner from
// these values, and the resize test gives its application surface the same size.
constexpr int Width = 160, Height = 120;

// Copies the first row's numbers into a vector, so the result stays valid after the temporary call
// result it was read from is gone. A value that is not an array, or has no row, gives an empty
// vector; callers that index the result check its size first.
std::vector<double> ArrayReals(const RValue& v)
{
    std::vector<double> out;
    // The kind is tested first, because pRefArray has a meaning only when the value is an array.
    if (RValue_Kind(&v) != KIND_ARRAY || !v.pRefArray || v.pRefArray->rowCount < 1)
        return out;
    const RefArrayRow& row = v.pRefArray->rows[0];
    for (int i = 0; i < row.length; ++i)
        out.push_back(row.values[i].val);
    return out;
}

// The device is opened once for the whole suite and shared, while each test gets its own frame,
// save directory and harness. Device settings such as the texture scale outlast a test, so a test
// that changes one has to put it back.
class SurfaceBuiltinsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(PictureTest_OpenDevice(Width, Height)) << "no display: run under xvfb-run"; }
    static void TearDownTestSuite() { GR_D3D_Shutdown(); }

    void SetUp() override
    {
        ASSERT_TRUE(PictureTest_BeginFrame(Width, Height));
        // Starts from opaque black, so pixels that a test reads without having drawn them have a
        // known colour.
        Draw_Clear(0xFF000000u);
        // The slash at the end is needed: tests form file paths by appending a name directly to
        // m_save.
        m_save = TestPaths::MakeTempDir("surface-builtins") + "/";
        Platform_SetSavePrePend(m_save);
    }
    void TearDown() override
    {
        // Replaces the prefix set in SetUp, so that saves made after this test do not land in its
        // directory.
        Platform_SetSavePrePend("");
        PictureTest_EndFrame();
    }

    // A surface of the size cleared to one colour (script order 0xAABBGGRR).
    int Filled(int width, int height, uint32_t colour)
    {
        // The checks in this helper are EXPECT, as gtest's fatal checks need a function returning
        // void. A failed creation is recorded and the helper carries on.
        const double id = h.Call("surface_create", {Num(width), Num(height)}).Real();
        EXPECT_GE(id, 0);
        EXPECT_EQ(h.Call("surface_set_target", {Num(id)}).Real(), 1);
        // The clear acts on the current target, so it must stand between setting and resetting;
        // outside that pair it would wipe the frame instead.
        Draw_Clear(colour);
        EXPECT_EQ(h.Call("surface_reset_target", {}).Real(), 1);
        return int(id);
    }

    BuiltinHarness h{Function_Graphics_Init};
    std::string m_save;
};

// A zero side is a fatal error with an undefined result, whereas a negative side gives an ordinary
// report and the result -1. Scripts can continue after the second but not get an id from either.
TEST_F(SurfaceBuiltinsTest, CreationRefusesOnlyAZeroSide)
{
    BuiltinCall zero = h.Call("surface_create", {Num(0), Num(100)});
    EXPECT_EQ(zero.fatal, std::vector<std::string>{"Can't create a surface with either a width or height of 0"});
    EXPECT_EQ(zero.Kind(), KIND_UNDEFINED);
    EXPECT_EQ(h.Call("surface_create_special", {Num(10), Num(0), Num(0)}).fatal,
              std::vector<std::string>{"Can't create a surface with either a width or height of 0"});
    // A negative side passes this layer; the surface map refuses it.
    BuiltinCall negative = h.Call("surface_create", {Num(-4), Num(100)});
    EXPECT_TRUE(negative.fatal.empty());
    EXPECT_EQ(negative.Real(), -1);
    EXPECT_EQ(negative.reports, std::vector<std::string>{"Invalid surface dimensions"});
    // The sizes are valid here, so the refusal comes from the built-in itself and not from a size
    // check.
    BuiltinCall ext = h.Call("surface_create_ext", {Str("name"), Num(10), Num(10)});
    EXPECT_EQ(ext.Real(), -1);
    EXPECT_EQ(ext.reports, std::vector<std::string>{"surface_create_ext() not supported"});

    const double id = h.Call("surface_create", {Num(24), Num(12)}).Real();
    ASSERT_GE(id, 0);
    EXPECT_EQ(h.Call("surface_exists", {Num(id)}).Real(), 1);
    EXPECT_EQ(h.Call("surface_get_width", {Num(id)}).Real(), 24);
    EXPECT_EQ(h.Call("surface_get_height", {Num(id)}).Real(), 12);
    h.Call("surface_free", {Num(id)});
    EXPECT_EQ(h.Call("surface_exists", {Num(id)}).Real(), 0);
    // After the free, the width query answers -1 instead of the old 24, so the id no longer leads
    // to stored data.
    EXPECT_EQ(h.Call("surface_get_width", {Num(id)}).Real(), -1);
}

TEST_F(SurfaceBuiltinsTest, ResizeKeepsToItsLimits)
{
    const int id = Filled(16, 16, 0xFF000000u);
    const int app = Filled(Width, Height, 0xFF000000u);
    // Marks app as the application surface, which makes surface_resize treat it differently from
    // the plain surface id in the cases below.
    Surface_SetApplicationSurface(app);
    struct Case {
        int target, width, height;
        const char* report; // null: accepted with the result 1
    };
    // 8192 is the largest side accepted and 1 the smallest: 8193, 0 and -1 are refused. Order
    // matters: app's accepted row comes before its refused ones, so the checks after the loop also
    // show that a refused request leaves the recorded 8192 alone.
    const Case cases[] = {
        {app, 8192, 8192, nullptr},       {app, 8193, 10, "Invalid surface dimensions"},
        {app, 10, 8193, "Invalid surface dimensions"}, {id, 0, 10, "Invalid surface dimensions"},
        {id, 10, -1, "Invalid surface dimensions"},    {id, 48, 20, nullptr},
        {id + 1000, 10, 10, "Surface does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        BuiltinCall call = h.Call("surface_resize", {Num(c.target), Num(c.width), Num(c.height)});
        if (c.report) {
            EXPECT_EQ(call.reports, std::vector<std::string>{c.report});
            EXPECT_EQ(call.Kind(), KIND_UNDEFINED);
        } else {
            EXPECT_TRUE(call.Quiet());
            EXPECT_EQ(call.Real(), 1);
        }
    }
    // The plain surface is resized at once, so its new size 48 x 20 can be read directly after the
    // call.
    EXPECT_EQ(h.Call("surface_get_width", {Num(id)}).Real(), 48);
    EXPECT_EQ(h.Call("surface_get_height", {Num(id)}).Real(), 20);
    // The application surface only records the request; room drawing applies it.
    EXPECT_EQ(h.Call("surface_get_width", {Num(app)}).Real(), 8192);
    EXPECT_TRUE(g_AppSurface.resizePending);
    EXPECT_EQ(g_AppSurface.pendingWidth, 8192);
    // Both are global state. A request left pending would still be waiting for room drawing after
    // this test, aimed at a surface that belongs to it.
    g_AppSurface.resizePending = false;
    Surface_SetApplicationSurface(NoApplicationSurface);
}

TEST_F(SurfaceBuiltinsTest, PixelsReadBackInScriptOrder)
{
    // In the order 0xAABBGGRR red is the lowest byte, so 0xFF0000FF reads as 255 without alpha and
    // as 4278190335 with it.
    const int id = Filled(8, 8, 0xFF0000FFu); // opaque red
    EXPECT_EQ(h.Call("surface_getpixel", {Num(id), Num(3), Num(3)}).Real(), 255);
    EXPECT_EQ(h.Call("surface_getpixel_ext", {Num(id), Num(3), Num(3)}).Real(), 4278190335.0);
    const int half = Filled(8, 8, 0x80FF8000u); // blue with some green, half alpha
    // Alpha is cut off, not multiplied in: 0x80FF8000 gives 0xFF8000 with the colour bytes
    // unchanged.
    EXPECT_EQ(h.Call("surface_getpixel", {Num(half), Num(0), Num(0)}).Real(), 0xFF8000);
    // With alpha in the top byte the value exceeds a signed 32-bit integer, so it is expected as a
    // positive double made from the unsigned number.
    EXPECT_EQ(h.Call("surface_getpixel_ext", {Num(half), Num(0), Num(0)}).Real(), double(0x80FF8000u));

    // The two built-ins share the report but differ in result: the plain one gives 0, which equals
    // a black pixel, and the extended one gives undefined.
    BuiltinCall missing = h.Call("surface_getpixel", {Num(id + 1000), Num(0), Num(0)});
    EXPECT_EQ(missing.Real(), 0);
    EXPECT_EQ(missing.reports, std::vector<std::string>{"Trying to use non-existing surface."});
    BuiltinCall missingExt = h.Call("surface_getpixel_ext", {Num(id + 1000), Num(0), Num(0)});
    EXPECT_EQ(missingExt.Kind(), KIND_UNDEFINED);
    EXPECT_EQ(missingExt.reports, std::vector<std::string>{"Trying to use non-existing surface."});
}

TEST_F(SurfaceBuiltinsTest, SavesKeepAlphaAndGoThroughTheSaveArea)
{
    const int id = Filled(6, 4, 0x800000FFu); // red at half alpha
    // The name contains a directory that the test does not create, so the save has to make it
    // below the save area.
    EXPECT_TRUE(h.Call("surface_save", {Num(id), Str("shots/whole.png")}).Quiet());
    int width = 0, height = 0;
    // The file holds bytes in the order red, green, blue, alpha, so 0x800000FF must come back as
    // 255, 0, 0, 128.
    std::vector<uint8_t> whole = PictureTest_ReadPng(m_save + "shots/whole.png", &width, &height);
    ASSERT_EQ(width, 6);
    ASSERT_EQ(height, 4);
    for (size_t i = 0; i < whole.size(); i += 4)
        EXPECT_EQ(std::vector<uint8_t>(whole.begin() + long(i), whole.begin() + long(i) + 4),
                  (std::vector<uint8_t>{255, 0, 0, 128}));

    // A part reaching past the surface has the requested size, transparent black outside.
    h.Call("surface_save_part", {Num(id), Str("part.png"), Num(4), Num(2), Num(5), Num(3)});
    std::vector<uint8_t> part = PictureTest_ReadPng(m_save + "part.png", &width, &height);
    ASSERT_EQ(width, 5);
    ASSERT_EQ(height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // The part starts at 4, 2 on a 6 x 4 surface, so 6 - 4 = 2 columns and 4 - 2 = 2 rows
            // lie inside; the rest of the 5 x 3 picture is filling.
            const bool inside = x < 2 && y < 2;
            EXPECT_EQ(part[size_t(y * 5 + x) * 4 + 3], inside ? 128 : 0) << x << "," << y;
            EXPECT_EQ(part[size_t(y * 5 + x) * 4], inside ? 255 : 0) << x << "," << y;
        }

    // Left of and above the surface the block keeps its place: the inside part lands shifted.
    h.Call("surface_save_part", {Num(id), Str("shifted.png"), Num(-2), Num(-1), Num(4), Num(3)});
    // Starting at -2, -1, the surface's pixel 0, 0 lands at column 2, row 1 of the picture, which
    // is why the opaque test below uses x >= 2 and y >= 1.
    std::vector<uint8_t> shifted = PictureTest_ReadPng(m_save + "shifted.png", &width, &height);
    ASSERT_EQ(width, 4);
    ASSERT_EQ(height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(shifted[size_t(y * 4 + x) * 4 + 3], x >= 2 && y >= 1 ? 128 : 0) << x << "," << y;

    // A part larger than any surface can be is refused before anything is read or allocated.
    for (const int side : {1 << 20, 1 << 30}) {
        // At four bytes per pixel these squares would need 2 to the power 42 and 62 bytes, far
        // beyond 32-bit arithmetic, so the size has to be judged before any byte count is computed
        // from it.
        BuiltinCall huge = h.Call("surface_save_part", {Num(id), Str("huge.png"), Num(0), Num(0), Num(side), Num(side)});
        EXPECT_EQ(huge.reports, std::vector<std::string>{"surface_save_part :: part larger than a surface can be"});
    }
    EXPECT_FALSE(fs::exists(m_save + "huge.png"));

    // Names that lead out of the save area are refused.
    const fs::path outside = fs::path(TestPaths::MakeTempDir("surface-outside")) / "escaped.png";
    h.Call("surface_save", {Num(id), Str(outside.c_str())});
    h.Call("surface_save", {Num(id), Str("../escaped.png")});
    EXPECT_FALSE(fs::exists(outside));
    // m_save ends in a slash, so the first parent_path only strips that slash and the second
    // reaches the directory above, where "../escaped.png" would land.
    EXPECT_FALSE(fs::exists(fs::path(m_save).parent_path().parent_path() / "escaped.png"));
    EXPECT_EQ(h.Call("surface_save", {Num(id + 1000), Str("none.png")}).reports,
              std::vector<std::string>{"Trying to use non-existing surface."});
    EXPECT_FALSE(fs::exists(m_save + "none.png"));
}

TEST_F(SurfaceBuiltinsTest, CopiesLandInTheDestination)
{
    const int red = Filled(8, 8, 0xFF0000FFu), target = Filled(16, 16, 0xFF000000u);
    // Arguments run destination, position, source, source rectangle. A 3 x 4 block at 10, 2 covers
    // columns 10 to 12 and rows 2 to 5; the reads below take its first and last pixel and one
    // neighbour on the right and below.
    EXPECT_TRUE(h.Call("surface_copy_part", {Num(target), Num(10), Num(2), Num(red), Num(0), Num(0), Num(3), Num(4)}).Quiet());
    EXPECT_EQ(h.Call("surface_getpixel", {Num(target), Num(10), Num(2)}).Real(), 255);
    EXPECT_EQ(h.Call("surface_getpixel", {Num(target), Num(12), Num(5)}).Real(), 255);
    EXPECT_EQ(h.Call("surface_getpixel", {Num(target), Num(13), Num(5)}).Real(), 0);
    EXPECT_EQ(h.Call("surface_getpixel", {Num(target), Num(10), Num(6)}).Real(), 0);
    // The whole 8 x 8 source goes to 0, 8 and fills rows 8 to 15, so 7, 15 is its last pixel and
    // 0, 7 lies just above it.
    h.Call("surface_copy", {Num(target), Num(0), Num(8), Num(red)});
    EXPECT_EQ(h.Call("surface_getpixel", {Num(target), Num(7), Num(15)}).Real(), 255);
    EXPECT_EQ(h.Call("surface_getpixel", {Num(target), Num(0), Num(7)}).Real(), 0);
    // Copying must leave no entry on the target stack, or later drawing would go to a surface
    // instead of the frame.
    EXPECT_EQ(Surface_StackCount(), 0) << "the target is restored";
    EXPECT_EQ(h.Call("surface_copy", {Num(target), Num(0), Num(0), Num(red + 1000)}).reports,
              std::vector<std::string>{"Trying to use non-existing surface."});
}

TEST_F(SurfaceBuiltinsTest, DrawingAFreedSurfaceReports)
{
    const int id = Filled(8, 8, 0xFF0000FFu);
    // The same id draws quietly before the free, so the reports below come from the free and not
    // from a bad call.
    EXPECT_TRUE(h.Call("draw_surface", {Num(id), Num(0), Num(0)}).Quiet());
    h.Call("surface_free", {Num(id)});
    for (const char* name : {"draw_surface", "draw_surface_stretched", "draw_surface_tiled"})
        EXPECT_EQ(h.Call(name, {Num(id), Num(0), Num(0), Num(4), Num(4)}).reports,
                  std::vector<std::string>{"Trying to use non-existing surface."})
            << name;
    EXPECT_EQ(h.Call("draw_surface_part", {Num(id), Num(0), Num(0), Num(4), Num(4), Num(0), Num(0)}).reports,
              std::vector<std::string>{"Trying to use non-existing surface."});
}

TEST_F(SurfaceBuiltinsTest, TextureValuesAreCheckedHandles)
{
    const int id = Filled(8, 8, 0xFF0000FFu);
    BuiltinCall texture = h.Call("surface_get_texture", {Num(id)});
    ASSERT_EQ(texture.Kind(), KIND_PTR);
    // The pointer-kind result carries a number, not an address to follow: here it is the surface's
    // texture id.
    const intptr_t textureId = intptr_t(texture.result.ptr);
    EXPECT_EQ(textureId, Surface_GetTexture(id));
    EXPECT_EQ(h.Call("texture_exists", {OfKind(KIND_PTR, textureId)}).Real(), 1);
    EXPECT_EQ(ArrayReals(h.Call("texture_get_uvs", {OfKind(KIND_PTR, textureId)}).result),
              (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    // A missing surface still gives a pointer-kind slot, holding -1.
    EXPECT_EQ(intptr_t(h.Call("surface_get_texture", {Num(id + 1000)}).result.ptr), -1);

    // An entry on a 256 x 128 page: its handle gives the entry's coordinates.
    std::vector<uint8_t> pixels(256 * 128 * 4, 0xFF);
    const int page = GR_Texture_CreateFromPixels(256, 128, pixels.data(), pixels.size());
    ASSERT_GE(page, 0);
    // The entry lies at 10, 20 on its page and is 30 x 40 in size, offset by 2, 3 within an
    // original of 60 x 80.
    TexturePageEntry entry{10, 20, 30, 40, 2, 3, 30, 40, 60, 80, int16_t(page)};
    const int64_t handle = TextureHandle_FromEntry(reinterpret_cast<const uint8_t*>(&entry));
    ASSERT_GE(handle, TextureHandle_First);
    const std::vector<double> uvs = ArrayReals(h.Call("texture_get_uvs", {OfKind(KIND_PTR, handle)}).result);
    ASSERT_EQ(uvs.size(), 8u);
    EXPECT_DOUBLE_EQ(uvs[0], 10.0 / 256);
    EXPECT_DOUBLE_EQ(uvs[1], 20.0 / 128);
    // The right edge is (10 + 30) / 256 and the bottom edge (20 + 40) / 128. The last four numbers
    // are the offset 2, 3 in pixels and the shares 30 / 60 and 40 / 80, both 0.5.
    EXPECT_DOUBLE_EQ(uvs[2], 40.0 / 256);
    EXPECT_DOUBLE_EQ(uvs[3], 60.0 / 128);
    EXPECT_EQ(std::vector<double>(uvs.begin() + 4, uvs.end()), (std::vector<double>{2, 3, 0.5, 0.5}));
    EXPECT_EQ(h.Call("texture_exists", {OfKind(KIND_PTR, handle)}).Real(), 1);

    // A handle never issued, and one whose entry was forgotten, name nothing.
    for (int64_t refused : {TextureHandle_First + 99999, int64_t(GR_Texture_Count() + 5)}) {
        EXPECT_EQ(h.Call("texture_exists", {OfKind(KIND_PTR, refused)}).Real(), 0) << refused;
        EXPECT_EQ(h.Call("texture_get_uvs", {OfKind(KIND_PTR, refused)}).Kind(), KIND_UNDEFINED) << refused;
    }
    // The handle was valid a moment ago and must now be refused. The entry is a local variable, so
    // it has to be forgotten before the test returns and its memory is reused.
    TextureHandle_Forget(reinterpret_cast<const uint8_t*>(&entry));
    EXPECT_EQ(h.Call("texture_get_uvs", {OfKind(KIND_PTR, handle)}).Kind(), KIND_UNDEFINED);
    GR_Texture_Free(page);
}

TEST_F(SurfaceBuiltinsTest, GlobalScaleMustBeAPowerOfTwo)
{
    for (double bad : {3.0, 0.0, -2.0})
        EXPECT_EQ(h.Call("texture_global_scale", {Num(bad)}).fatal,
                  std::vector<std::string>{
                      "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)"})
            << bad;
    // The refused values, among them 0 and -2, must leave the scale at its earlier 1.
    EXPECT_EQ(GR_Texture_GetGlobalScale(), 1);
    EXPECT_TRUE(h.Call("texture_global_scale", {Num(4)}).Quiet());
    EXPECT_EQ(GR_Texture_GetGlobalScale(), 4);
    // The scale belongs to the device and not to the fixture, so it is set back for the tests that
    // follow.
    h.Call("texture_global_scale", {Num(1)});

    EXPECT_EQ(h.Call("surface_get_depth_disable", {}).Real(), 0);
    h.Call("surface_depth_disable", {Num(1)});
    EXPECT_EQ(h.Call("surface_get_depth_disable", {}).Real(), 1);
    // The device flag has the opposite sense of the script's: disabling depth with 1 makes
    // GR_Texture_GetSurfaceDepth false.
    EXPECT_FALSE(GR_Texture_GetSurfaceDepth());
    h.Call("surface_depth_disable", {Num(0)});
    EXPECT_TRUE(GR_Texture_GetSurfaceDepth());
}

TEST_F(SurfaceBuiltinsTest, ScreenPartsAreClippedToTheScreen)
{
    Draw_SetColour(0x00FF00);
    Draw_Rectangle(0, 0, 9, 9, false);
    // Columns -10 to 19 are asked for and 0 to 19 exist, so the file is 20 wide. This differs from
    // surface_save_part, which keeps the requested size and fills the outside.
    h.Call("screen_save_part", {Str("left.png"), Num(-10), Num(0), Num(30), Num(5)});
    int width = 0, height = 0;
    std::vector<uint8_t> left = PictureTest_ReadPng(m_save + "left.png", &width, &height);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 5);
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(std::vector<uint8_t>(left.begin(), left.begin() + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
    // Width 10 from x -10 ends at column 0, so nothing remains after clipping and no file is
    // written.
    h.Call("screen_save_part", {Str("none.png"), Num(-10), Num(0), Num(10), Num(5)});
    EXPECT_FALSE(fs::exists(m_save + "none.png"));
    // Only 4 columns and 3 rows are left from this corner, so the requested 50 x 50 shrinks to 4 x
    // 3.
    h.Call("screen_save_part", {Str("corner.png"), Num(Width - 4), Num(Height - 3), Num(50), Num(50)});
    PictureTest_ReadPng(m_save + "corner.png", &width, &height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    h.Call("screen_save", {Str("whole.png")});
    std::vector<uint8_t> whole = PictureTest_ReadPng(m_save + "whole.png", &width, &height);
    EXPECT_EQ(width, Width);
    EXPECT_EQ(height, Height);
    for (size_t i = 3; i < whole.size(); i += 4)
        ASSERT_EQ(whole[i], 255) << "every pixel opaque";
}

TEST_F(SurfaceBuiltinsTest, WrongArgumentKindsNameTheBuiltinAndArgument)
{
    struct Case {
        const char* name;
        // A function instead of stored values, so the arguments are built fresh for the call; the
        // lambdas capture nothing and so convert to this pointer type.
        std::vector<RValue> (*args)();
        const char* message;
    };
    const Case cases[] = {
        {"surface_create", [] { return std::vector<RValue>{Num(1), OfKind(KIND_ARRAY)}; },
         "surface_create argument 2 incorrect type (array) expecting a Number (OBGI32)"},
        {"draw_surface_part",
         [] { return std::vector<RValue>{Num(0), Num(0), Undefined(), Num(1), Num(1), Num(0), Num(0)}; },
         "draw_surface_part argument 3 incorrect type (undefined) expecting a Number (OBGF)"},
        {"texture_exists", [] { return std::vector<RValue>{Str("tex")}; },
         "texture_exists argument 1 incorrect type (string) expecting a Number or Pointer"},
        {"surface_depth_disable", [] { return std::vector<RValue>{Str("yes")}; },
         "surface_depth_disable argument 1 incorrect type (string) expecting a Number (OBGB)"},
    };
    for (const Case& c : cases) {
        BuiltinCall call = h.Call(c.name, c.args());
        // Fatal because front() on an empty vector is undefined. Only the first message is
        // compared, and its argument numbers count from 1.
        ASSERT_FALSE(call.fatal.empty()) << c.name;
        EXPECT_EQ(call.fatal.front(), c.message);
    }
}

} // namespace

namespace {

TEST_F(SurfaceBuiltinsTest, TypedEntryPointsDoTheBuiltinsWork)
{
    const int id = Filled(8, 8, 0xFF000000u);
    EXPECT_TRUE(Direct_surface_set_target(id));
    EXPECT_EQ(Surface_GetTarget(0), id);
    EXPECT_TRUE(Surface_ResetTarget());
    // A refused target must not be pushed: there is no reset after this call, and the stack count
    // below has to be 0.
    EXPECT_FALSE(Direct_surface_set_target(id + 1000));
    EXPECT_EQ(Surface_StackCount(), 0);

    // The text state is global, so it is saved whole and written back after the alignment checks.
    const TextState before = g_TextState;
    Direct_draw_set_halign(1);
    Direct_draw_set_valign(2);
    EXPECT_EQ(g_TextState.halign, 1);
    EXPECT_EQ(g_TextState.valign, 2);
    g_TextState = before;
    // A sprite that does not exist draws nothing and does not fail.
    Direct_draw_sprite_ext(nullptr, 12345, -1, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
}

} // namespace
