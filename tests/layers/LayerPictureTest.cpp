// A new-format room drawn by layers on the OpenGL device (run under
// xvfb-run): a tiled background layer, two tile layers (one with mirrored,
// flipped and rotated tiles), an assets layer with a sprite and a legacy tile,
// and instances on layers between them. The application surface is compared
// pixel by pixel with tests/layers/data/layer_room.png.
#include <gtest/gtest.h>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Room/Layer_Main.h"
#include "Platform/MemoryManager.h"
#include "TexturePages.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/PictureTest.h"

namespace {

// The window, the room and the reference comparison share this size, so a change here needs a new
// reference picture.
constexpr int kWidth = 160, kHeight = 120;

// A 64 x 32 page: the four-colour sprite (0..15, 0..15); the tile set's
// three tiles (16..63, 0..15: tile 0 unused, tile 1 a corner-lit ramp, tile 2
// an L); a checkered background sprite (0..15, 16..31).
vlpack::Image Page()
{
    vlpack::Image page;
    page.width = 64, page.height = 32;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint8_t r = 0, g = 0, b = 0, a = 255;
            if (x < 16 && y < 16) {
                const bool right = x >= 8, bottom = y >= 8;
                // Blue is 255 where right equals bottom. The quarters are blue (0, 0, 255), red
                // (255, 0, 64), green (0, 255, 64) and white, so a turned or shifted sprite shows.
                r = right ? 255 : 0, g = bottom ? 255 : 0, b = right == bottom ? 255 : 64;
            } else if (x >= 32 && x < 48 && y < 16) {
                // x - 32 and y both stay within 0..15, so the largest product is 240 and fits the
                // byte.
                r = uint8_t((x - 32) * 16), g = uint8_t(y * 16), b = 40;
            } else if (x >= 48 && y < 16) {
                const bool l = (x - 48) < 5 || y >= 11;
                r = l ? 250 : 20, g = l ? 240 : 20, b = l ? 40 : 90;
            } else if (x < 16 && y >= 16) {
                const bool light = ((x / 4) + ((y - 16) / 4)) % 2 == 0;
                r = light ? 70 : 40, g = light ? 90 : 50, b = light ? 140 : 80;
            } else {
                // Tile 0 and the unused rest of the page stay fully transparent.
                a = 0;
            }
            page.rgba.insert(page.rgba.end(), {r, g, b, a});
        }
    return page;
}

// Crop and full size equal the stored size, so an entry describes an untrimmed region of the page.
vlpack::TexturePage Entry(uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
    vlpack::TexturePage entry;
    entry.x = x, entry.y = y;
    entry.width = entry.cropWidth = entry.fullWidth = width;
    entry.height = entry.cropHeight = entry.fullHeight = height;
    return entry;
}

// entry indexes game.texturePages, not the page image itself.
vlpack::Sprite Sprite(const char* name, int entry, int origin)
{
    vlpack::Sprite s;
    s.name = name;
    s.width = s.height = 16;
    s.boxRight = s.boxBottom = 15;
    s.originX = s.originY = origin;
    s.frames = {entry};
    return s;
}

vlpack::GameDescription LayerRoom()
{
    vlpack::GameDescription game;
    game.header.majorVersion = 2;
    game.header.windowWidth = kWidth;
    game.header.windowHeight = kHeight;
    game.textures = {{0, 0, vlpack::EncodePng(Page())}};
    // The order matters: the sprites name entries 0 and 2, the tile set names entry 1.
    game.texturePages = {Entry(0, 0, 16, 16), Entry(16, 0, 48, 16), Entry(0, 16, 16, 16)};
    game.sprites = {Sprite("spr_quads", 0, 8), Sprite("spr_back", 2, 0)};
    vlpack::Background set;
    set.name = "ts_paint";
    set.entry = 1;
    set.tileSet = {16, 16, 0, 0, 3, 3, 1, 0, 0};
    game.backgrounds = {set};
    vlpack::Object shown = MakeObject("obj_shown", {});
    shown.sprite = 0;
    game.objects = {shown};
    // The ids tie each instance to its layer: "Under" lists 100001 and "Over" lists 100002.
    vlpack::Room room = MakeRoom("room", {Placed(0, 100001, 40, 40), Placed(0, 100002, 120, 90)});
    room.width = kWidth;
    room.height = kHeight;
    room.colour = 0x101010;

    vlpack::RoomLayer back;
    back.name = "Back", back.id = 1, back.type = 1, back.depth = 500;
    back.backgroundSprite = 1, back.htiled = back.vtiled = true;
    vlpack::RoomLayer plain;
    plain.name = "Plain", plain.id = 2, plain.type = 4, plain.depth = 400, plain.tileset = 0;
    plain.x = 8, plain.y = 4;
    plain.width = 6, plain.height = 3;
    // Six cells a row, three rows. With 16-pixel tiles the map covers x 8..103 and y 4..51, and
    // the background shows through each 0 cell.
    plain.cells = {1, 1, 0, 1, 2, 1, 1, 0, 1, 1, 0, 2, 0, 1, 1, 1, 1, 1};
    vlpack::RoomLayer under;
    under.name = "Under", under.id = 3, under.type = 2, under.depth = 300, under.instances = {100001};
    vlpack::RoomLayer turned;
    turned.name = "Turned", turned.id = 4, turned.type = 4, turned.depth = 200, turned.tileset = 0;
    // Starts below the plain map, which ends at y 51, so the two tile layers do not overlap.
    turned.y = 56;
    turned.width = 8, turned.height = 2;
    const uint32_t m = TILE_MIRROR, f = TILE_FLIP, r = TILE_ROTATE;
    // Both tiles appear in all eight flag combinations. The L has arms of equal width and looks
    // the same mirrored about its diagonal, so it gives only four different pictures; the ramp,
    // with red along x and green along y, tells all eight apart.
    turned.cells = {2, 2 | m, 2 | f, 2 | r, 2 | m | f, 2 | m | r, 2 | f | r, 2 | m | f | r,
                    1, 1 | m, 1 | f, 1 | r, 1 | m | f, 1 | m | r, 1 | f | r, 1 | m | f | r};
    vlpack::RoomLayer assets;
    assets.name = "Assets", assets.id = 5, assets.type = 3, assets.depth = 100;
    vlpack::RoomTile tile;
    tile.background = 0; // a sprite: layer tiles cut from sprites
    // The 8 x 8 cut from (4, 4) takes the middle of the sprite, with 4 x 4 pixels of each colour.
    // Doubled, it covers x 100..115 and overlaps the last columns of the plain map.
    tile.x = 100, tile.y = 6, tile.sourceX = 4, tile.sourceY = 4, tile.width = 8, tile.height = 8;
    tile.scaleX = 2, tile.scaleY = 2;
    assets.tiles = {tile};
    vlpack::RoomLayerSprite big;
    big.sprite = 0, big.x = 60, big.y = 100, big.scaleX = 2, big.scaleY = 1.5f, big.rotation = 30;
    // The top byte is the alpha: 0xC0 is 192 of 255, about 0.75, so what lies beneath shows
    // through.
    big.colour = 0xC0FFFFFF;
    assets.sprites = {big};
    vlpack::RoomLayer over;
    over.name = "Over", over.id = 6, over.type = 2, over.depth = 50, over.instances = {100002};
    room.layers = {back, plain, under, turned, assets, over};
    game.rooms = {room};
    return game;
}

class LayerPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
    }
    static void TearDownTestSuite() { PictureTest_CloseDevice(); }
    // The game ends first, while its surfaces and backgrounds still exist. The application surface
    // state is global and would otherwise carry over into the next test.
    void TearDown() override
    {
        harness.End();
        Surface_FreeAll();
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
        Background_DeleteAll();
    }
    GameHarness harness;
};

TEST_F(LayerPictureTest, ARoomOfLayersMatchesTheReference)
{
    Draw_InitDefaults();
    ASSERT_TRUE(harness.Load(LayerRoom())) << harness.Error();
    harness.Start();
    ASSERT_TRUE(Start_Frame());
    DrawRoom();
    // Sends the batched draws to the device; without it the comparison could read a surface that
    // lacks the last of them.
    GraphicsFlush();
    PictureTest_ExpectApplicationSurface("tests/layers/data/layer_room.png", kWidth, kHeight);
    End_Frame(false);
}

} // namespace
