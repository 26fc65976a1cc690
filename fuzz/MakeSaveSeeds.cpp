// Writes saved games of the fuzz target's fixture game into a folder: the
// saved-game fuzz target's seed corpus (one saved in the garden, one in the
// orchard with the garden kept).
//   fuzz_save_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Room/Layer_Main.h"
#include "SaveLoadFuzzGame.h"

namespace {

void Write(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_save_seeds <folder>\n");
        return 2;
    }
    savefuzz::Game game;
    if (!game.Ready())
        return 1;
    Write(argv[1], "garden.sav", savefuzz::Game::Save());
    game.GoToOrchard();
    Write(argv[1], "orchard.sav", savefuzz::Game::Save());
    // Layers that scripts made in the orchard: one element of each kind a layer state holds.
    CRoom* room = Room_Current();
    CLayer* layer = Layer_Create(room, 10, "seeded");
    auto* background = static_cast<CLayerBackgroundElement*>(Layer_AllocElement(eLayerElement_Background));
    background->background = new LayerBackground();
    Layer_AddElement(room, layer, background, true);
    auto* tilemap = static_cast<CLayerTilemapElement*>(Layer_AllocElement(eLayerElement_Tilemap));
    tilemap->width = 3, tilemap->height = 2;
    tilemap->cells = new uint32_t[6]{1, 2, 0x10000003, 0x20000004, 0x40000005, 0};
    tilemap->ownsCells = true;
    Layer_AddElement(room, layer, tilemap, true);
    Layer_AddElement(room, layer, Layer_AllocElement(eLayerElement_Sprite), true);
    Layer_AddElement(room, Layer_CreateDynamic(room, -3), Layer_AllocElement(eLayerElement_Tile), true);
    Write(argv[1], "orchard-layers.sav", savefuzz::Game::Save());
    return 0;
}
