// Writes saved games of the fuzz target's fixture game into a folder: the
// saved-game fuzz target's seed corpus (one saved in the garden, one in the
// orchard with the garden kept).
//   fuzz_save_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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
    return 0;
}
