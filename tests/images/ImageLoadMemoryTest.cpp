// The memory one image load takes: the decoded pixels become the sprite's or
// the background's bitmap (a strip of several frames is cut once), so a load
// holds them once besides its textures, never a chain of zero-filled copies.
// Measured as the growth of the process's peak resident memory (reset before
// each load) over a 2048 x 2048 image, 16 MiB of pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <malloc.h>
#include <string>

#include "Files/Background/Background_Class.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Host/Window/HostWindow.h"
#include "TexturePages.h"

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

class ImageLoadMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HostWindow_Init(Host::WindowBackend::Null));
        Host::WindowDesc desc;
        HostWindow_Create(desc);
        ASSERT_TRUE(GR_D3D_Init(64, 64, 0));
    }
    void TearDown() override
    {
        GR_Texture_DeleteAll();
        GR_D3D_Shutdown();
        HostWindow_Shutdown();
    }
    static constexpr int kSide = 2048;
    static constexpr double kPixelsMiB = 16.0;
    const std::vector<uint8_t> png = [] {
        vlpack::Image image;
        image.width = image.height = kSide;
        image.rgba.assign(size_t(kSide) * kSide * 4, 0x40);
        return vlpack::EncodePng(image);
    }();
};

TEST_F(ImageLoadMemory, ASpriteOrBackgroundHoldsItsDecodedPixelsOnceBesidesItsTextures)
{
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

} // namespace
