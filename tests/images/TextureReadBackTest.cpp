// Textures on the OpenGL device under Xvfb: uploads read back equal, the
// read-back rules, surface copies and the built-in images.
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_ImageFile.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Host/Window/HostWindow.h"
#include "ImageTestSupport.h"
#include "Platform/MemoryManager.h"

namespace {

// Owns one pixel block returned by a read or decode call and gives it back to MemoryManager at the
// end of the scope, also when a failed ASSERT leaves the test early.
struct Block {
    uint8_t* data;
    ~Block() { MemoryManager::Free(data); }
};

// The device and the built-in image table are set up once and shared by the tests, while TearDown
// deletes the textures after each one. A test can therefore count on the device but not on
// textures or ids made by another test.
class TextureReadBackTest : public ::testing::Test {
protected:
    // One hidden window with its context for the whole program (destroying a
    // context that held framebuffers leaves the driver's blocks unnamed for
    // the leak checker).
    static void SetUpTestSuite()
    {
        // The static initialiser runs once per process, so a repeated run of the suite finds the
        // same window and only makes the device anew. That is why the suite's teardown shuts down
        // the device but leaves the window alone.
        static bool window = [] {
            Host::WindowDesc desc;
            desc.width = 96;
            desc.height = 64;
            desc.visible = false;
            return HostWindow_Init(Host::WindowBackend::SDL) && HostWindow_Create(desc);
        }();
        ASSERT_TRUE(window) << "no display: run under xvfb-run";
        g_MainWindow.clientWidth = 96; // the back buffer takes the window's size
        g_MainWindow.clientHeight = 64;
        ASSERT_TRUE(GR_D3D_Init(96, 64, 0));
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
    }
    static void TearDownTestSuite()
    {
        GR_Texture_DeleteAll();
        GR_D3D_Shutdown();
    }
    void TearDown() override { GR_Texture_DeleteAll(); }

    // The generator's sequence is fixed by its seed, so a failure repeats with the same bytes, and
    // different seeds give the tests different images. Alpha is random too.
    static std::vector<uint8_t> RandomPixels(int width, int height, unsigned seed)
    {
        std::mt19937 random(seed);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        for (uint8_t& b : pixels)
            b = uint8_t(random());
        return pixels;
    }
};

} // namespace

TEST_F(TextureReadBackTest, UploadedTextureReadsBackItsPixels)
{
    // Both sides are powers of two, so the device texture is not rounded up to a larger size and
    // the rows of the read block line up with the source for a single memcmp.
    std::vector<uint8_t> pixels = RandomPixels(64, 32, 1);
    int id = GR_Texture_CreateFromPixels(64, 32, pixels.data(), pixels.size());
    NativeTexture* native = GR_Texture_GetNative(id);
    ASSERT_NE(native, nullptr);
    ASSERT_NE(native->texture, nullptr);
    Block back{GR_Surface_ReadPixels(native, 0, 0, 64, 32)};
    ASSERT_NE(back.data, nullptr);
    EXPECT_EQ(std::memcmp(back.data, pixels.data(), pixels.size()), 0);

    // 8 x 8 at (60, 0) of a 64-wide texture: the right half lies outside.
    Block edge{GR_Surface_ReadPixels(native, 60, 0, 8, 8)};
    ASSERT_NE(edge.data, nullptr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The block keeps the size asked for, and what lies outside is zero. In row 1, x = 3
            // is source column 63, pixel 127 of the upload; x = 4 would be column 64, past the
            // edge, so 0 is expected.
            uint32_t expected = x < 4 ? PixelAt(pixels.data(), size_t(y) * 64 + 60 + x) : 0;
            ASSERT_EQ(PixelAt(edge.data, size_t(y) * 8 + x), expected) << x << "," << y;
        }
    // An empty size, or a start at column 64 where nothing overlaps the texture, gives null rather
    // than a block of zeros.
    EXPECT_EQ(GR_Surface_ReadPixels(native, 0, 0, 0, 4), nullptr);
    EXPECT_EQ(GR_Surface_ReadPixels(native, 64, 0, 4, 4), nullptr);
}

TEST_F(TextureReadBackTest, WrittenSurfacePixelsShowOnTheNextRead)
{
    int surface = GR_Texture_Create(16, 16, true, true, 0);
    NativeTexture* target = GR_Texture_GetNative(surface);
    ASSERT_NE(target, nullptr);
    std::vector<uint8_t> pixels = RandomPixels(8, 4, 2);
    // Byte 3 of a BGRA pixel is its alpha. With every pixel opaque, the comparison does not depend
    // on how partial alpha is treated on the way into a surface.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 0xFF;
    GR_Surface_WritePixels(pixels.data(), target, 4, 2, 8, 4);
    Block back{GR_Surface_ReadPixels(target, 4, 2, 8, 4)};
    ASSERT_NE(back.data, nullptr);
    EXPECT_EQ(std::memcmp(back.data, pixels.data(), pixels.size()), 0);

    // A copy with source x -4 copies from source x 0 to destination x + 4, 4 narrower.
    Block whole{GR_Surface_ReadPixels(target, 0, 0, 16, 16)};
    // The copy is checked against this read and not against the written pixels, because source
    // columns 0 to 3 lie outside the written rectangle.
    ASSERT_NE(whole.data, nullptr);
    int other = GR_Texture_Create(16, 16, true, true, 0);
    NativeTexture* dest = GR_Texture_GetNative(other);
    GR_Surface_CopyRect(dest, 0, 8, target, -4, 2, 12, 4);
    Block copied{GR_Surface_ReadPixels(dest, 0, 8, 16, 4)};
    ASSERT_NE(copied.data, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) {
            // Destination (4, 8) is x = 4, y = 0 here and comes from source (0, 2), pixel 32 of
            // the whole read. Column 8 is the first to show a written pixel, from source column 4.
            // Columns 0 to 3 and 12 to 15 were not copied to and stay zero.
            uint32_t expected = x >= 4 && x < 12 ? PixelAt(whole.data, size_t(y + 2) * 16 + size_t(x - 4)) : 0;
            ASSERT_EQ(PixelAt(copied.data, size_t(y) * 16 + x), expected) << x << "," << y;
        }
}

TEST_F(TextureReadBackTest, ScreenReadIsCutToTheScreen)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    device->Clear(0, nullptr, Host::Gfx::CLEAR_TARGET, 0xFF204060u, 1.0f, 0);
    // Width and height go in as the size wanted and come out as the size delivered, so they are
    // set again before each read.
    int width = 10, height = 10;
    // A negative start does not shrink the block, and its first pixel already has the clear
    // colour, unlike a surface read, which leaves zeros for what lies outside.
    Block block{GR_D3D_ReadScreenPixels(96, 64, -5, -5, &width, &height)};
    ASSERT_NE(block.data, nullptr);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 10);
    EXPECT_EQ(PixelAt(block.data, 0), 0xFF204060u);
    EXPECT_EQ(PixelAt(block.data, 99), 0xFF204060u);
    width = height = 20;
    // Past the right and bottom edges the size is cut instead: 96 - 90 = 6 columns and 64 - 60 = 4
    // rows remain. A start at column 96 leaves none, hence the null below.
    Block corner{GR_D3D_ReadScreenPixels(96, 64, 90, 60, &width, &height)};
    ASSERT_NE(corner.data, nullptr);
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 4);
    width = height = 5;
    EXPECT_EQ(GR_D3D_ReadScreenPixels(96, 64, 96, 0, &width, &height), nullptr);
}

TEST_F(TextureReadBackTest, BuiltinImagesBecomeTexturesThatMatchTheirDecodedPixels)
{
    ASSERT_EQ(GR_BuiltinTexture_Count(), 18);
    // A sample of the 18 images, numbered 0 to 17. The last one shows that sides which are not
    // powers of two are kept as they are.
    const struct {
        int n, width, height;
    } sizes[] = {{0, 64, 64}, {1, 64, 64}, {14, 64, 64}, {15, 256, 128}, {16, 1024, 1024}, {17, 1920, 1080}};
    for (auto s : sizes) {
        NativeTexture* texture = GR_BuiltinTexture_Create(s.n);
        ASSERT_NE(texture, nullptr) << s.n;
        EXPECT_EQ(texture->width, s.width) << s.n;
        EXPECT_EQ(texture->height, s.height) << s.n;
        EXPECT_NE(texture->texture, nullptr) << s.n;
        // These textures are held by pointer and not by a table id, so the test frees each one
        // itself.
        GR_NativeTexture_Free(texture);
    }
    EXPECT_EQ(GR_BuiltinTexture_Create(18), nullptr);
    EXPECT_EQ(GR_BuiltinTexture_Create(-1), nullptr);

    // The debug-font page: the device texture holds the DXT5 blocks as they
    // are; the CPU decoding (the fallback for devices without the format)
    // shows the glyphs.
    size_t size = 0;
    const uint8_t* page = GR_BuiltinTexture_Image(BuiltinTexture_DebugFont, &size);
    int w = 0, h = 0;
    Block decoded{ImageFile_Decode(page, size, &w, &h)};
    ASSERT_NE(decoded.data, nullptr);
    NativeTexture* source = GR_BuiltinTexture_Create(BuiltinTexture_DebugFont);
    ASSERT_NE(source, nullptr);
    Host::Gfx::LockedRect locked;
    ASSERT_EQ(source->texture->LockRect(0, &locked, nullptr, Host::Gfx::LOCK_READONLY), Host::Gfx::OK);
    DDSImage dds;
    ASSERT_TRUE(DDS_Parse(page, size, &dds));
    // One memcmp covers the whole level, which relies on the locked rows of blocks following each
    // other without padding.
    EXPECT_EQ(std::memcmp(locked.pBits, dds.pixels, dds.bytes), 0);
    source->texture->UnlockRect(0);
    GR_NativeTexture_Free(source);
    // The glyph of 'A' covers pixels inside its cell.
    const BuiltinGlyph* glyph = BuiltinFont_Glyph('A');
    ASSERT_NE(glyph, nullptr);
    int covered = 0;
    for (int y = glyph->y; y < glyph->y + glyph->height; ++y)
        for (int x = glyph->x; x < glyph->x + glyph->width; ++x)
            covered += PixelAt(decoded.data, size_t(y) * 256 + x) >> 24 > 128;
    EXPECT_GT(covered, 20);
    // The codes on either side of the range 32 to 127 have no glyph.
    EXPECT_EQ(BuiltinFont_Glyph(31), nullptr);
    EXPECT_EQ(BuiltinFont_Glyph(128), nullptr);
}

TEST_F(TextureReadBackTest, APoolChangeMakesTheTextureAgainWithItsPixels)
{
    std::vector<uint8_t> pixels = RandomPixels(32, 16, 3);
    int id = GR_Texture_CreateFromPixels(32, 16, pixels.data(), pixels.size());
    NativeTexture* native = GR_Texture_GetNative(id);
    ASSERT_NE(native, nullptr);
    ASSERT_TRUE(native->flags & NativeTexture_ManagedPool);
    EXPECT_TRUE(GR_NativeTexture_SetPool(native, Host::Gfx::POOL_DEFAULT));
    // Masking both pool flags checks that the new one was set and the old one cleared.
    EXPECT_EQ(native->flags & (NativeTexture_DefaultPool | NativeTexture_ManagedPool), uint32_t(NativeTexture_DefaultPool));
    ASSERT_NE(native->texture, nullptr);
    Host::Gfx::SurfaceDesc desc;
    ASSERT_EQ(native->texture->GetLevelDesc(0, &desc), Host::Gfx::OK);
    EXPECT_EQ(desc.Pool, uint32_t(Host::Gfx::POOL_DEFAULT));
    Block inDefault{GR_Surface_ReadPixels(native, 0, 0, 32, 16)};
    ASSERT_NE(inDefault.data, nullptr);
    EXPECT_EQ(std::memcmp(inDefault.data, pixels.data(), pixels.size()), 0);
    // Uploads reach a default-pool texture through a system-memory copy.
    std::vector<uint8_t> second = RandomPixels(32, 16, 4);
    // Different pixels go in before the change back, so the final comparison fails if the texture
    // is made again from the first upload instead of the latest.
    EXPECT_TRUE(GR_NativeTexture_Upload(native, 0, 32, 16, second.data()));
    EXPECT_TRUE(GR_NativeTexture_SetPool(native, Host::Gfx::POOL_MANAGED));
    EXPECT_TRUE(GR_NativeTexture_SetPool(native, Host::Gfx::POOL_MANAGED)); // already there
    Block back{GR_Surface_ReadPixels(native, 0, 0, 32, 16)};
    ASSERT_NE(back.data, nullptr);
    EXPECT_EQ(std::memcmp(back.data, second.data(), second.size()), 0);

    // Pools other than these two, render targets, and a texture made from a
    // file with nothing kept to make it again stay as they are.
    EXPECT_FALSE(GR_NativeTexture_SetPool(native, Host::Gfx::POOL_SYSTEMMEM));
    EXPECT_FALSE(GR_NativeTexture_SetPool(nullptr, Host::Gfx::POOL_DEFAULT));
    NativeTexture* target = GR_Texture_GetNative(GR_Texture_Create(8, 8, true, false, 0));
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(GR_NativeTexture_SetPool(target, Host::Gfx::POOL_MANAGED));
    std::vector<uint8_t> file = ImageFixture("rgb_3x2.png");
    NativeTexture* fromFile = GR_Texture_GetNative(GR_Texture_CreateFromPage(file.data(), file.size(), 0, false));
    ASSERT_NE(fromFile, nullptr);
    // The pointer is kept to show that a refused change neither replaces nor drops the existing
    // device texture.
    Host::GraphicsTexture* before = fromFile->texture;
    EXPECT_FALSE(GR_NativeTexture_SetPool(fromFile, Host::Gfx::POOL_DEFAULT));
    EXPECT_EQ(fromFile->texture, before);
    EXPECT_TRUE(fromFile->flags & NativeTexture_ManagedPool);
}
