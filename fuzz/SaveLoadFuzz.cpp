// libFuzzer target of the saved-game reader: every input is queued as a saved
// game of a running fixture game and read by the step's queued load. Bad input
// must be refused with a message, never read out of bounds; input that loads
// must leave a state that saves and loads again to the same bytes, that runs
// a few steps, and whose kept garden room can be entered.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "SaveLoadFuzzGame.h"

namespace {

bool Load(const std::vector<uint8_t>& bytes)
{
    Game_LoadBytes(bytes.data(), bytes.size());
    return Game_ProcessQueuedLoad();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static savefuzz::Game* game = nullptr;
    static std::vector<uint8_t> baseline;
    if (game == nullptr) {
        game = &savefuzz::Running();
        game->GoToOrchard();
        baseline = savefuzz::Game::Save();
    }
    Game_LoadBytes(data, size);
    if (!Game_ProcessQueuedLoad())
        return 0;
    const std::vector<uint8_t> again = savefuzz::Game::Save();
    if (!Load(again) || savefuzz::Game::Save() != again)
        std::abort();
    // The loaded game runs: boxes, collisions, dispatch and its room change.
    savefuzz::PlaySteps(3);
    if (Room_CurrentIndex() != 0)
        Room_Switch(0);
    // Back to the same running game for the next input.
    if (!Load(baseline))
        std::abort();
    return 0;
}
