// A game's texture pages in a running room: the container's TXTR pages become
// texture ids on the device, each TPAG entry names its page's id, scripts
// reach entries only through checked handles, and textures freed and made
// again while the room runs take the freed slot.
#include <cstring>
#include <gtest/gtest.h>

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/FrameLoop.h"
#include "Host/Window/HostWindow.h"
#include "ImageTestSupport.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

int16_t TextureField(const uint8_t* entry)
{
    int16_t id;
    std::memcpy(&id, entry + 20, 2);
    return id;
}

// Entry i of the TPAG chunk (the writer puts the entries right after the list).
const uint8_t* PageEntry(int i)
{
    const uint8_t* list = g_GameData.texturePages;
    uint32_t count, first, offset;
    std::memcpy(&count, list, 4);
    std::memcpy(&first, list + 4, 4);
    std::memcpy(&offset, list + 4 + 4 * i, 4);
    const uint8_t* base = list + 4 + 4 * count - first;
    return base + offset;
}

} // namespace

TEST(TexturePageGame, PagesBecomeTextureIdsThatScriptsReachThroughHandles)
{
    ASSERT_TRUE(HostWindow_Init(Host::WindowBackend::Null));
    Host::WindowDesc desc;
    HostWindow_Create(desc);
    ASSERT_TRUE(GR_D3D_Init(64, 64, 0));
    GR_Texture_FreeAll();
    Run_PendingRoom = ROOM_CHANGE_NONE;

    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_painter", {{3, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    std::vector<uint8_t> rgb = ImageFixture("rgb_3x2.png"), palette = ImageFixture("palette_trns.png");
    game.textures = {{0, 0, palette}, {0, 0, rgb}};
    game.texturePages.resize(2);
    game.texturePages[0].texture = 1; // the 3 x 2 page
    game.texturePages[1].texture = 0;

    GameHarness harness;
    int64_t handles[2] = {};
    std::vector<int> widths;
    int step = 0;
    harness.On(vlpack::EventFunctionName("obj_painter", 3, 0), [&](CInstance*, CInstance*, RValue*, int, RValue**) {
        ++step;
        const uint8_t* entry = TextureHandle_ToEntry(handles[step % 2]);
        ASSERT_NE(entry, nullptr);
        int id = TextureField(entry);
        NativeTexture* native = GR_Texture_GetNative(id);
        ASSERT_NE(native, nullptr);
        GR_D3D_SetTexture(0, native);
        widths.push_back(native->width);
        EXPECT_EQ(TextureHandle_ToEntry(handles[1] + 1), nullptr); // a wrong number is no texture
        if (step == 2) {
            // A texture freed in the middle of the room's step; the next one takes its slot.
            std::vector<uint8_t> pixels(16 * 4, 0xFF);
            int freed = TextureField(TextureHandle_ToEntry(handles[0]));
            GR_Texture_Free(freed);
            EXPECT_EQ(GR_Texture_CreateFromPixels(4, 4, pixels.data(), pixels.size()), freed);
        }
    });
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    ASSERT_EQ(GR_Texture_Count(), 2);
    EXPECT_EQ(TextureField(PageEntry(0)), 1);
    EXPECT_EQ(TextureField(PageEntry(1)), 0);
    EXPECT_EQ(GR_Texture_GetNative(1)->width, 3);
    EXPECT_EQ(GR_Texture_GetNative(0)->width, 2);
    handles[0] = TextureHandle_FromEntry(PageEntry(0));
    handles[1] = TextureHandle_FromEntry(PageEntry(1));
    EXPECT_GE(handles[0], TextureHandle_First);
    harness.Start();
    harness.RunFrames(3);
    harness.End();
    // Steps 1, 2, 3 read entries 1, 0, 1: the 2-wide page, the 3-wide page, the 2-wide page.
    EXPECT_EQ(widths, (std::vector<int>{2, 3, 2}));
    EXPECT_EQ(GR_Texture_GetNative(1)->width, 4); // the slot now holds the new 4 x 4 texture
    GR_Texture_DeleteAll();
    GR_D3D_Shutdown();
    HostWindow_Shutdown();
}

TEST(TexturePageGame, PagesTheDeviceCannotHoldOrTheContainerCannotPayForAreRefused)
{
    ASSERT_TRUE(HostWindow_Init(Host::WindowBackend::Null));
    Host::WindowDesc desc;
    HostWindow_Create(desc);
    ASSERT_TRUE(GR_D3D_Init(64, 64, 0));
    // The recording device's largest side is the OpenGL device's.
    EXPECT_EQ(GR_D3D_GetMaxTextureSize(), int(Host::Gfx::MaxTextureSide));
    struct Case {
        const char* page;
        const char* error;
    } cases[] = {
        // 10,000 x 10,000 zeros in 12 KB: more pixels than any device holds.
        {"zeros_10000x10000.png", "texture page 0 of 10000 x 10000 pixels is more than the device can hold"},
        // 4,096 x 4,096 zeros in 2 KB: the device holds them, but 64 MB of
        // pixels is more than a container of a few KB may take.
        {"zeros_4096x4096.png", "blocks of 64 texture page pixels take more memory than a file of"},
    };
    for (const Case& c : cases) {
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj_a", {})};
        game.rooms = {MakeRoom("room0", {})};
        game.textures = {{0, 0, ImageFixture(c.page)}};
        game.texturePages.resize(1);
        GameHarness harness;
        EXPECT_FALSE(harness.Load(game)) << c.page;
        EXPECT_NE(harness.Error().find(c.error), std::string::npos) << harness.Error();
    }
    GR_Texture_DeleteAll();
    GR_D3D_Shutdown();
    HostWindow_Shutdown();
}
