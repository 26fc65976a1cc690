// libFuzzer target of the data container reader: every input runs both
// passes (as a bytecode game, then as a compiled game with a small function
// table); a container that loads as a compiled game is played for a few
// steps. Bad input must be refused with a message, never read out of bounds.
// (The debug-information file has its own target, fuzz/DebugInfoFuzz.cpp.)
#include <cstdint>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Passes.h"
#include "Files/Run/GameLink.h"
#include "LoadedGameSteps.h"

namespace {

RValue* Stub(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }

CompiledFunctionEntry g_functions[4] = {{"f0", Stub}, {"f1", Stub}, {"f2", Stub}, {"f3", Stub}};

// Every font of the FONT chunk lays out and measures a text, wrapped and not.
void MeasureFonts()
{
    for (int i = 0; i < Font_Count(); ++i) {
        Text_SetFont(i);
        Text_Width("Garden #1\r\nof the   neighbour\xe2\x96\xaf", -1, 40);
        Text_Height("Garden #1\r\nof the   neighbour", -1, -1);
    }
    Text_ResetState();
}

void RunPasses(const uint8_t* data, size_t size, CompiledGameLink* link, bool texturesOnDemand)
{
    std::vector<uint8_t> copy(data, data + size);
    // Without a device only textures made on demand read their page images.
    GR_Texture_SetCreateOnDemand(texturesOnDemand);
    GameLink_Set(link);
    g_GameHeader = GameHeader();
    if (GameData_ReadHeader(copy.data(), uint32_t(size)) && GameData_ProcessChunks(copy.data(), uint32_t(size))) {
        MeasureFonts();
        if (link != nullptr)
            loadedgame::PlaySteps();
    }
    // As the runner does: the tables go before the container they point into.
    Font_Init();
    Game_FreeTables();
    GR_Texture_DeleteAll();
    GameData_Forget();
    GameLink_Set(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DummyConsole quiet;
    dbg_csol = silent_csol = rel_csol = &quiet;
    loadedgame::Connect();
    if (size > 0xffffffffu) return 0;
    RunPasses(data, size, nullptr, false);
    CompiledGameLink link;
    link.functionCount = 4;
    link.functions = g_functions;
    RunPasses(data, size, &link, true);

    return 0;
}
