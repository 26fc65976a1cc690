// The texture table, native textures and the render-target stack on the
// recording device (no GPU), and the memory an image load takes.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <malloc.h>
#include <string>
#include <vector>

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_ImageFile.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Host/Graphics/Recording/RecordingGraphicsDevice.h"
#include "Host/Window/HostWindow.h"
#include "Files/Background/Background_Class.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Sprite/Sprite_Class.h"
#include "ImageTestSupport.h"
#include "TexturePages.h"

using Host::RecordedCall;

namespace {

// A field of /proc/self/status in KiB.
long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// The peak resident memory a call adds, in MiB.
template <class F>
double PeakGrowthMiB(F call)
{
    // Freed heap memory goes back first, so that no load is served by what an
    // earlier one left resident; then the peak starts again at the present size.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKilobytes("VmRSS:");
    call();
    return double(StatusKilobytes("VmHWM:") - before) / 1024.0;
}

} // namespace

class TextureTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HostWindow_Init(Host::WindowBackend::Null));
        Host::WindowDesc desc;
        HostWindow_Create(desc);
        ASSERT_TRUE(GR_D3D_Init(64, 64, 0));
        GR_Texture_FreeAll();
        textures = GR_NativeTexture_Count();
        GR_Texture_StartFrame();
        g_RuntimeErrors.quietError = true;
        g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
    }
    void TearDown() override
    {
        GR_Surface_PopAllTargets();
        GR_Texture_DeleteAll();
        GR_Texture_SetCreateOnDemand(false);
        EXPECT_EQ(GR_NativeTexture_Count(), textures); // nothing left behind
        GR_D3D_Shutdown();
        HostWindow_Shutdown();
    }
    size_t Count(RecordedCall::Kind kind) { return HostGraphics_CountRecordedCalls(GR_D3D_Device(), kind); }
    int textures = 0;
};

TEST_F(TextureTableTest, FreedIdsAreHandedOutAgain)
{
    uint32_t pixels[4] = {};
    int a = GR_Texture_CreateFromPixels(2, 2, reinterpret_cast<uint8_t*>(pixels), 16);
    int b = GR_Texture_CreateFromPixels(2, 2, reinterpret_cast<uint8_t*>(pixels), 16);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    GR_Texture_Free(a);
    EXPECT_FALSE(GR_Texture_Exists(a));
    EXPECT_EQ(GR_Texture_GetNative(a), nullptr);
    GR_Texture_Free(a); // a free id is ignored
    GR_Texture_Free(99);
    EXPECT_EQ(GR_Texture_CreateFromPixels(2, 2, reinterpret_cast<uint8_t*>(pixels), 16), a);
    EXPECT_EQ(GR_Texture_Count(), 2);
}

// No texture outlives its device: a game's textures and surfaces go when the
// device is shut down (a game booted after it on a new device kept every one
// of them before, some 20 MB a game).
TEST_F(TextureTableTest, ShuttingTheDeviceDownFreesEveryTexture)
{
    const uint32_t pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    for (int i = 0; i < 3; ++i)
        ASSERT_GE(GR_Texture_CreateFromPixels(2, 2, reinterpret_cast<const uint8_t*>(pixels), 16), 0);
    ASSERT_GE(Surface_Create(8, 8, -1), 0);
    EXPECT_EQ(GR_NativeTexture_Count(), textures + 4);
    GR_D3D_Shutdown();
    // What is left is the device's white texture, which the fixture took out of the table.
    EXPECT_EQ(GR_NativeTexture_Count(), textures);
    EXPECT_EQ(GR_Texture_Count(), 0);
    // The next device starts with only its own white texture.
    ASSERT_TRUE(GR_D3D_Init(64, 64, 0));
    EXPECT_EQ(GR_NativeTexture_Count(), textures + 1);
}

TEST_F(TextureTableTest, ScalesComeFromThePowerOfTwoDeviceTexture)
{
    std::vector<uint8_t> pixels(100 * 50 * 4, 0x7F);
    int id = GR_Texture_CreateFromPixels(100, 50, pixels.data(), pixels.size());
    ASSERT_NE(GR_Texture_GetNative(id), nullptr);
    EXPECT_EQ(GR_Texture_GetNative(id)->width, 128);
    EXPECT_EQ(GR_Texture_GetNative(id)->height, 64);
    EXPECT_FLOAT_EQ(GR_Texture_GetUScale(id), 0.78125f);
    EXPECT_FLOAT_EQ(GR_Texture_GetVScale(id), 0.78125f);
    for (int bad : {-1, id + 1, 5000}) {
        EXPECT_EQ(GR_Texture_GetUScale(bad), 1.0f);
        EXPECT_EQ(GR_Texture_GetVScale(bad), 1.0f);
        EXPECT_FALSE(GR_Texture_Exists(bad));
    }
}

TEST_F(TextureTableTest, SizeRule)
{
    struct Case {
        int requested, limit, size;
    };
    const Case cases[] = {{100, 8192, 128}, {60, 8192, 64}, {100, 64, 64}, {1, 8192, 1}, {0, 8192, 1},
                          {64, 64, 64},     {65, 100, 100}, {8193, 8192, 8192}};
    for (const Case& c : cases)
        EXPECT_EQ(GR_NativeTexture_PowerOfTwo(c.requested, c.limit), c.size) << c.requested << " " << c.limit;
    // On demand, and for render targets, the size stays as asked.
    NativeTexture* target = GR_NativeTexture_Create(100, 60, 1, NativeTexture_RenderTarget, TexFormat_ARGB);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->width, 100);
    EXPECT_EQ(target->height, 60);
    GR_NativeTexture_Free(target);
    GR_Texture_SetCreateOnDemand(true);
    NativeTexture* deferred = GR_NativeTexture_Create(100, 60, 1, 0, TexFormat_ARGB);
    EXPECT_EQ(deferred->width, 100);
    EXPECT_EQ(deferred->texture, nullptr);
    GR_NativeTexture_Free(deferred);
}

TEST_F(TextureTableTest, ExactPixelSizeNeverDecodesAnImage)
{
    // 4 x 1 pixels whose bytes look like a PNG signature.
    uint8_t bytes[16] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8};
    DebugCapture debug;
    int id = GR_Texture_CreateFromPixels(4, 1, bytes, sizeof bytes);
    NativeTexture* native = GR_Texture_GetNative(id);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(debug.Text().find("PNG"), std::string::npos);
    EXPECT_EQ(std::memcmp(native->systemPixels, bytes, 16), 0);
    // Any other size is image data: here not a readable image.
    int other = GR_Texture_CreateFromPixels(4, 1, bytes, 15);
    EXPECT_EQ(GR_Texture_GetNative(other), nullptr);
    EXPECT_TRUE(GR_Texture_Exists(other)); // an id with no texture draws nothing
    EXPECT_EQ(GR_Texture_GetUScale(other), 4.0f);
}

TEST_F(TextureTableTest, NullBitmapAllocatesNoId)
{
    EXPECT_EQ(GR_Texture_CreateFromBitmap32(nullptr), -1);
    EXPECT_EQ(GR_Texture_Count(), 0);
    CBitmap32 bitmap;
    bitmap.ConstructFilled(3, 3, 0x00FF00);
    int id = GR_Texture_CreateFromBitmap32(&bitmap);
    ASSERT_NE(GR_Texture_GetNative(id), nullptr);
    EXPECT_EQ(PixelAt(GR_Texture_GetNative(id)->systemPixels, 0), 0xFF00FF00u);
}

TEST_F(TextureTableTest, AlphaMapsBecomeWhitePixels)
{
    const uint8_t alpha[] = {0, 128, 255, 7};
    int id = GR_Texture_CreateFromAlpha(2, 2, alpha);
    ASSERT_GE(id, 0);
    NativeTexture* native = GR_Texture_GetNative(id);
    EXPECT_EQ(PixelAt(native->systemPixels, 0), 0x00FFFFFFu);
    EXPECT_EQ(PixelAt(native->systemPixels, 1), 0x80FFFFFFu);
    EXPECT_EQ(PixelAt(native->systemPixels, size_t(native->width)), 0xFFFFFFFFu); // second row
    EXPECT_EQ(GR_Texture_CreateFromAlpha(0, 2, alpha), -1);
}

TEST_F(TextureTableTest, RawBlocksAreConvertedInPlaceEachTime)
{
    uint8_t block[16 + 8] = {'R', 'A', 'W', ' ', 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                             0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    TextureInfo info;
    NativeTexture* first = GR_NativeTexture_CreateFromData(block, sizeof block, &info, TexFormat_ARGB);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(block[16], 0x33);
    EXPECT_EQ(block[18], 0x11);
    EXPECT_EQ(PixelAt(first->systemPixels, 0), 0x44112233u);
    NativeTexture* second = GR_NativeTexture_CreateFromData(block, sizeof block, &info, TexFormat_ARGB);
    EXPECT_EQ(block[16], 0x11); // swapped back
    GR_NativeTexture_Free(first);
    GR_NativeTexture_Free(second);
    // 16-bit pixels: the four fields reversed.
    uint8_t block16[18] = {'R', 'A', 'W', ' ', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x34, 0x12};
    NativeTexture* small = GR_NativeTexture_CreateFromData(block16, sizeof block16, &info, TexFormat_ARGB);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->format, TexFormat_A4R4G4B4);
    EXPECT_EQ(block16[16], 0x21);
    EXPECT_EQ(block16[17], 0x43);
    GR_NativeTexture_Free(small);
    // Blocks whose pixels are not all there, or of another kind.
    uint8_t shortBlock[20] = {'R', 'A', 'W', ' ', 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    uint8_t otherKind[24] = {'R', 'A', 'W', ' ', 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(GR_NativeTexture_CreateFromData(shortBlock, sizeof shortBlock, &info, 6), nullptr);
    EXPECT_EQ(GR_NativeTexture_CreateFromData(otherKind, sizeof otherKind, &info, 6), nullptr);
}

TEST_F(TextureTableTest, ImageFilesBecomeTexturesOfTheirSize)
{
    for (const char* name : {"rgb_3x2.png", "rgb_8x8.jpg", "transparent_4x2.gif", "rgb_3x2.bmp"}) {
        std::vector<uint8_t> file = ImageFixture(name);
        int id = GR_Texture_CreateFromPage(file.data(), file.size(), 0, false);
        NativeTexture* native = GR_Texture_GetNative(id);
        ASSERT_NE(native, nullptr) << name;
        ASSERT_NE(native->texture, nullptr) << name;
        const TextureRecord* record = GR_Texture_Get(id);
        EXPECT_EQ(record->width, native->width) << name;
        EXPECT_FLOAT_EQ(GR_Texture_GetUScale(id), 1.0f) << name;
    }
    // On demand: the size from the header, the device texture at first use.
    GR_Texture_SetCreateOnDemand(true);
    std::vector<uint8_t> png = ImageFixture("rgb_3x2.png");
    int id = GR_Texture_CreateFromPage(png.data(), png.size(), 0, false);
    NativeTexture* deferred = GR_Texture_GetNative(id);
    ASSERT_NE(deferred, nullptr);
    EXPECT_EQ(deferred->width, 3);
    EXPECT_EQ(deferred->texture, nullptr);
    EXPECT_TRUE(deferred->ownsImage); // a copy: the caller's bytes may go
    png.assign(png.size(), 0);
    GR_D3D_SetTexture(0, deferred);
    ASSERT_NE(deferred->texture, nullptr);
    Host::Gfx::LockedRect locked;
    ASSERT_EQ(deferred->texture->LockRect(0, &locked, nullptr, Host::Gfx::LOCK_READONLY), Host::Gfx::OK);
    EXPECT_EQ(PixelAt(static_cast<uint8_t*>(locked.pBits), 0), 0xFFFF0000u);
    deferred->texture->UnlockRect(0);
    GR_NativeTexture_Flush(deferred);
    EXPECT_EQ(deferred->texture, nullptr);
    GR_Texture_Preload(id);
    EXPECT_NE(deferred->texture, nullptr);
}

// Image files made at once get the whole chain of mip levels, each the box
// average of the one above; made on demand, the record's level count.
TEST_F(TextureTableTest, ImageFilesGetTheirMipLevels)
{
    // 8 x 4 of 2 x 2 blocks of one colour each: level 1 is the blocks' colours.
    std::vector<uint8_t> rgba(8 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &rgba[size_t(y * 8 + x) * 4];
            p[0] = uint8_t(40 * (x / 2));
            p[1] = uint8_t(100 * (y / 2));
            p[2] = 7;
            p[3] = 255;
        }
    std::vector<uint8_t> png;
    ASSERT_TRUE(PNG_EncodeRGBA(rgba.data(), 8, 4, &png));
    for (bool viaPixels : {false, true}) {
        NativeTexture* native = nullptr;
        if (viaPixels) {
            // A BMP goes through the decoded pixels rather than straight into the level.
            std::vector<uint8_t> bmp = ImageFixture("rgb_3x2.bmp");
            native = GR_Texture_GetNative(GR_Texture_CreateFromPage(bmp.data(), bmp.size(), 0, false));
            ASSERT_NE(native, nullptr);
            EXPECT_EQ(native->texture->GetLevelCount(), 2u); // 3 x 2, 1 x 1
            continue;
        }
        native = GR_Texture_GetNative(GR_Texture_CreateFromPage(png.data(), png.size(), 0, false));
        ASSERT_NE(native, nullptr);
        ASSERT_NE(native->texture, nullptr);
        EXPECT_EQ(native->mipLevels, 1); // the file's own count
        ASSERT_EQ(native->texture->GetLevelCount(), 4u); // 8 x 4, 4 x 2, 2 x 1, 1 x 1
        Host::Gfx::LockedRect locked;
        ASSERT_EQ(native->texture->LockRect(1, &locked, nullptr, Host::Gfx::LOCK_READONLY), Host::Gfx::OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(PixelAt(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, size_t(x)),
                          0xFF000007u | uint32_t(40 * x) << 16 | uint32_t(100 * y) << 8)
                    << x << "," << y;
        native->texture->UnlockRect(1);
        ASSERT_EQ(native->texture->LockRect(3, &locked, nullptr, Host::Gfx::LOCK_READONLY), Host::Gfx::OK);
        EXPECT_EQ(PixelAt(static_cast<uint8_t*>(locked.pBits), 0), 0xFF3C3207u); // the mean of them all
        native->texture->UnlockRect(3);
    }
    // On demand the record's count (the texture-page field) is used.
    GR_Texture_SetCreateOnDemand(true);
    NativeTexture* deferred = GR_Texture_GetNative(GR_Texture_CreateFromPage(png.data(), png.size(), 0, false));
    ASSERT_NE(deferred, nullptr);
    deferred->mipLevels = 2;
    GR_NativeTexture_Ensure(deferred);
    ASSERT_NE(deferred->texture, nullptr);
    EXPECT_EQ(deferred->texture->GetLevelCount(), 2u);
}

// Images of many rows are decoded a band at a time while the texture is
// filled: every level holds what decoding the whole file and halving it
// gives, whatever the sides (levels whose rows follow from a band alone are
// halved band by band, as deep as the sides' powers of two and the level
// count allow; odd sides take the general halving), and a file cut short
// gives no texture.
TEST_F(TextureTableTest, TallImagesFillEveryLevelAsAWholeDecodeWould)
{
    auto levelPixels = [](Host::GraphicsTexture* texture, uint32_t level, uint32_t width, uint32_t height) {
        Host::Gfx::LockedRect locked;
        std::vector<uint8_t> out;
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, Host::Gfx::LOCK_READONLY), Host::Gfx::OK);
        for (uint32_t y = 0; y < height; ++y) {
            const auto* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
            out.insert(out.end(), row, row + size_t(width) * 4);
        }
        texture->UnlockRect(level);
        return out;
    };
    struct Case { int width, height; bool onDemand; int mipLevels; };
    for (Case c : {Case{48, 200, false, 0}, Case{37, 131, false, 0}, Case{64, 96, true, 2}, Case{20, 65, true, 1},
                   Case{128, 256, false, 0}, Case{96, 160, true, 4}}) {
        std::vector<uint8_t> rgba(size_t(c.width) * size_t(c.height) * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = uint8_t(i * 2654435761u >> 13);
        std::vector<uint8_t> png;
        ASSERT_TRUE(PNG_EncodeRGBA(rgba.data(), c.width, c.height, &png));
        int w = 0, h = 0;
        uint8_t* whole = Image_DecodePNG(png.data(), png.size(), &w, &h, false);
        ASSERT_NE(whole, nullptr);
        std::vector<uint8_t> expected(whole, whole + size_t(w) * size_t(h) * 4);
        ReadPNG_Free(whole);

        GR_Texture_SetCreateOnDemand(c.onDemand);
        const int id = GR_Texture_CreateFromPage(png.data(), png.size(), 0, false);
        NativeTexture* native = GR_Texture_GetNative(id);
        ASSERT_NE(native, nullptr);
        native->mipLevels = c.onDemand ? c.mipLevels : native->mipLevels;
        GR_NativeTexture_Ensure(native);
        GR_Texture_SetCreateOnDemand(false);
        ASSERT_NE(native->texture, nullptr);
        const uint32_t levels = native->texture->GetLevelCount();
        uint32_t fullChain = 1;
        while ((std::max(c.width, c.height) >> fullChain) > 0)
            ++fullChain;
        EXPECT_EQ(levels, c.onDemand ? uint32_t(c.mipLevels) : fullChain) << c.width << "x" << c.height;
        int lw = w, lh = h;
        for (uint32_t level = 0; level < levels; ++level) {
            EXPECT_EQ(levelPixels(native->texture, level, uint32_t(lw), uint32_t(lh)), expected)
                << c.width << "x" << c.height << " level " << level;
            const int nw = std::max(lw / 2, 1), nh = std::max(lh / 2, 1);
            Image_HalveBox(nw, nh, expected.data(), lw, lh, expected.data());
            expected.resize(size_t(nw) * size_t(nh) * 4);
            lw = nw;
            lh = nh;
        }
        GR_Texture_Free(id);

        // Cut short inside the image data: the read fails part way through.
        std::vector<uint8_t> cut(png.begin(), png.begin() + std::ptrdiff_t(png.size() * 3 / 5));
        const int broken = GR_Texture_CreateFromPage(cut.data(), cut.size(), 0, false);
        EXPECT_TRUE(GR_Texture_Exists(broken));
        EXPECT_EQ(GR_Texture_GetNative(broken), nullptr) << c.width << "x" << c.height;
        GR_Texture_Free(broken);
    }
}

// "-compresstextures": image files become DXT5 textures, every mip level compressed.
TEST_F(TextureTableTest, CompressedTexturesHoldTheImageAsDXT5)
{
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &rgba[size_t(y * 8 + x) * 4];
            p[0] = x < 4 ? 255 : 0;
            p[1] = y < 4 ? 0 : 255;
            p[2] = 255;
            p[3] = x < 4 && y >= 4 ? 0 : 255;
        }
    std::vector<uint8_t> png;
    ASSERT_TRUE(PNG_EncodeRGBA(rgba.data(), 8, 8, &png));
    g_Options.compressTextures = true;
    NativeTexture* native = GR_Texture_GetNative(GR_Texture_CreateFromPage(png.data(), png.size(), 0, false));
    g_Options.compressTextures = false;
    ASSERT_NE(native, nullptr);
    ASSERT_NE(native->texture, nullptr);
    EXPECT_EQ(native->format, TexFormat_DXT5);
    EXPECT_EQ(native->width, 8);
    ASSERT_EQ(native->texture->GetLevelCount(), 4u);
    Host::Gfx::SurfaceDesc desc;
    native->texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, uint32_t(Host::Gfx::FMT_DXT5));
    Host::Gfx::LockedRect locked;
    ASSERT_EQ(native->texture->LockRect(0, &locked, nullptr, Host::Gfx::LOCK_READONLY), Host::Gfx::OK);
    DDSImage image;
    image.width = image.height = 8;
    image.deviceFormat = Host::Gfx::FMT_DXT5;
    image.pixels = static_cast<const uint8_t*>(locked.pBits);
    image.bytes = 64;
    std::vector<uint8_t> decoded(8 * 8 * 4);
    DDS_DecodeBGRA(image, decoded.data());
    native->texture->UnlockRect(0);
    // Blocks of one colour come back as they were (these colours are exact in 5:6:5).
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(PixelAt(decoded.data(), size_t(i)),
                  uint32_t(rgba[i * 4 + 3]) << 24 | uint32_t(rgba[i * 4]) << 16 | uint32_t(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2])
            << i;
    // Without the switch the same file is a 32-bit texture.
    NativeTexture* plain = GR_Texture_GetNative(GR_Texture_CreateFromPage(png.data(), png.size(), 0, false));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->format, TexFormat_ARGB);
}

TEST_F(TextureTableTest, RenderTargetStackHoldsEightLevels)
{
    for (int i = 0; i < RenderTargetStackDepth; ++i)
        ASSERT_TRUE(GR_Surface_PushTarget()) << i;
    EXPECT_FALSE(GR_Surface_PushTarget());
    EXPECT_EQ(GR_Surface_StackDepth(), 8);
    for (int i = 0; i < RenderTargetStackDepth; ++i)
        ASSERT_TRUE(GR_Surface_PopTarget()) << i;
    EXPECT_FALSE(GR_Surface_PopTarget());
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
}

TEST_F(TextureTableTest, TargetsAreRestoredAndSampledWithoutACopyUnlessTheyAreTheTarget)
{
    int surface = GR_Texture_Create(32, 16, true, true, 0);
    NativeTexture* target = GR_Texture_GetNative(surface);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(GR_Surface_PushTarget());
    ASSERT_TRUE(GR_Surface_SetTarget(target, 0));
    EXPECT_EQ(GR_Surface_CurrentTarget(0), target);
    EXPECT_FALSE(GR_Surface_SetTarget(target, 4)); // no such slot
    ASSERT_TRUE(GR_Surface_PopTarget());
    EXPECT_EQ(GR_Surface_CurrentTarget(0), nullptr);
    auto boundTextures = [] {
        std::vector<const void*> bound;
        for (const RecordedCall& call : *HostGraphics_RecordedCalls(GR_D3D_Device()))
            if (call.kind == RecordedCall::Kind::SetTexture)
                bound.push_back(call.object);
        return bound;
    };
    // Drawn into its texture's level 0: used as it is.
    HostGraphics_ClearRecordedCalls(GR_D3D_Device());
    GR_D3D_SetTexture(0, target);
    GR_D3D_SetTexture(0, target);
    EXPECT_EQ(Count(RecordedCall::Kind::StretchRect), 0u);
    EXPECT_EQ(boundTextures(), (std::vector<const void*>{target->texture, target->texture}));
    GR_D3D_SetTexture(9, target);
    EXPECT_EQ(Count(RecordedCall::Kind::SetTexture), 2u);
    EXPECT_EQ(GR_Texture_SwapCount(), 1);

    // While it is the target, each use samples a fresh copy of what was drawn.
    ASSERT_TRUE(GR_Surface_PushTarget());
    ASSERT_TRUE(GR_Surface_SetTarget(target, 0));
    HostGraphics_ClearRecordedCalls(GR_D3D_Device());
    GR_D3D_SetTexture(0, target);
    GR_D3D_SetTexture(0, target);
    ASSERT_NE(target->sampledCopy, nullptr);
    EXPECT_EQ(Count(RecordedCall::Kind::StretchRect), 2u);
    EXPECT_EQ(boundTextures(), (std::vector<const void*>{target->sampledCopy, target->sampledCopy}));
    ASSERT_TRUE(GR_Surface_PopTarget());
    HostGraphics_ClearRecordedCalls(GR_D3D_Device());
    GR_D3D_SetTexture(0, target);
    EXPECT_EQ(Count(RecordedCall::Kind::StretchRect), 0u);
    EXPECT_EQ(boundTextures(), std::vector<const void*>{target->texture});
}

TEST_F(TextureTableTest, FreeingASavedTargetIsRefusedUntilItIsPopped)
{
    int surface = GR_Texture_Create(16, 16, true, false, 0);
    NativeTexture* target = GR_Texture_GetNative(surface);
    ASSERT_TRUE(GR_Surface_PushTarget());
    ASSERT_TRUE(GR_Surface_SetTarget(target, 0));
    ASSERT_TRUE(GR_Surface_PushTarget()); // target is now saved on the stack
    int before = GR_NativeTexture_Count();
    GR_NativeTexture_Free(target);
    std::string error = g_RuntimeErrors.lastErrorText ? g_RuntimeErrors.lastErrorText->text : "";
    EXPECT_NE(error.find("Cannot free this surface - call surface_reset_target before calling surface_free"),
              std::string::npos);
    EXPECT_EQ(GR_NativeTexture_Count(), before);
    EXPECT_NE(target->surface, nullptr); // still usable
    ASSERT_TRUE(GR_Surface_PopTarget());
    EXPECT_EQ(GR_Surface_CurrentTarget(0), target);
    ASSERT_TRUE(GR_Surface_PopTarget());
    GR_Texture_Free(surface);
    EXPECT_EQ(GR_NativeTexture_Count(), before - 1);
}

TEST_F(TextureTableTest, PageEntryHandlesAreCheckedIntegers)
{
    uint8_t entries[2][22] = {};
    int64_t a = TextureHandle_FromEntry(entries[0]);
    int64_t b = TextureHandle_FromEntry(entries[1]);
    EXPECT_GE(a, TextureHandle_First);
    EXPECT_NE(a, b);
    EXPECT_EQ(TextureHandle_FromEntry(entries[0]), a);
    EXPECT_EQ(TextureHandle_ToEntry(a), entries[0]);
    EXPECT_EQ(TextureHandle_ToEntry(b), entries[1]);
    for (int64_t wrong : {int64_t(0), int64_t(5), TextureHandle_First - 1, b + 1, int64_t(-1),
                          int64_t(reinterpret_cast<intptr_t>(entries[0]))})
        EXPECT_EQ(TextureHandle_ToEntry(wrong), nullptr) << wrong;
    TextureHandle_Forget(entries[0]);
    EXPECT_EQ(TextureHandle_ToEntry(a), nullptr);
    EXPECT_EQ(TextureHandle_ToEntry(b), entries[1]);
    EXPECT_EQ(TextureHandle_FromEntry(nullptr), -1);
}

TEST_F(TextureTableTest, SurfaceKindsTheDeviceRefusesLeaveAnIdWithoutTexture)
{
    DebugCapture debug;
    int id = GR_Texture_Create(16, 8, true, false, 1); // format code 12
    EXPECT_TRUE(GR_Texture_Exists(id));
    EXPECT_EQ(GR_Texture_GetNative(id), nullptr);
    EXPECT_NE(debug.Text().find("CreateTexture failed - 8876086c\n"), std::string::npos) << debug.Text();
    EXPECT_EQ(GR_Texture_GetUScale(id), 16.0f); // texel size 1
    GR_D3D_SetTexture(0, GR_Texture_GetNative(id)); // binding no texture is harmless
}

// The memory one image load takes: the decoded pixels become the sprite's or
// the background's bitmap (a strip of several frames is cut once), so a load
// holds them once besides its textures, never a chain of zero-filled copies.
// Measured as the growth of the process's peak resident memory (reset before
// each load) over a 2048 x 2048 image, 16 MiB of pixels.
TEST_F(TextureTableTest, ASpriteOrBackgroundLoadHoldsItsDecodedPixelsOnceBesidesItsTextures)
{
    constexpr int kSide = 2048;
    constexpr double kPixelsMiB = 16.0;
    const std::vector<uint8_t> png = [] {
        vlpack::Image image;
        image.width = image.height = kSide;
        image.rgba.assign(size_t(kSide) * kSide * 4, 0x40);
        return vlpack::EncodePng(image);
    }();
    // The bitmap (1), the texture's system copy (1) and the device's texture
    // (1); a strip of frames is cut while both are held (at most 4 then). The
    // bounds leave room for a sanitizer's shadow memory; the chain of copies
    // before took 7.
    const struct {
        const char* what;
        int frames;
        double mostCopies;
    } sprites[] = {{"one frame", 1, 3.75}, {"four frames", 4, 5.0}};
    for (const auto& c : sprites) {
        CSprite sprite;
        const double grown = PeakGrowthMiB([&] {
            EXPECT_TRUE(sprite.LoadFromImageData(png.data(), png.size(), c.frames, false, false, false, 0, 0, true));
        });
        EXPECT_EQ(sprite.m_frameCount, c.frames) << c.what;
        EXPECT_LT(grown, c.mostCopies * kPixelsMiB) << c.what << ": " << grown << " MiB";
    }
    CBackground background;
    const double grown = PeakGrowthMiB(
        [&] { EXPECT_TRUE(background.Decode("zeros", png.data(), png.size(), false, false, false, true)); });
    EXPECT_EQ(background.GetWidth(), kSide);
    EXPECT_LT(grown, 3.75 * kPixelsMiB) << grown << " MiB";
}
