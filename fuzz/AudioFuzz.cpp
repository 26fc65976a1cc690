// libFuzzer target of the sound chunks (SOND, AGRP, AUDO) as the audio engine
// reads them: every input is read as a container; when it is accepted the
// sound system starts on the silent device, every sound is played and its
// length asked, a few audio ticks run, and the game plays a few steps while
// the sounds play before the sound system ends.
// Bad input must be refused with a message or leave sounds without data,
// never read out of bounds.
#include <cstdint>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Run/GameData.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/SoundHardware.h"
#include "Host/Audio/HostAudio.h"
#include "LoadedGameSteps.h"

namespace {

RValue* Stub(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }

CompiledFunctionEntry g_functions[4] = {{"f0", Stub}, {"f1", Stub}, {"f2", Stub}, {"f3", Stub}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DummyConsole quiet;
    dbg_csol = silent_csol = rel_csol = &quiet;
    HostAudio_SetBackend(Host::AudioBackend::Null);
    loadedgame::Connect();
    if (size > 0xffffffffu) return 0;
    std::vector<uint8_t> copy(data, data + size);
    CompiledGameLink link;
    link.functionCount = 4;
    link.functions = g_functions;
    GameLink_Set(&link);
    g_GameHeader = GameHeader();
    if (GameData_ReadHeader(copy.data(), uint32_t(size)) && GameData_ProcessChunks(copy.data(), uint32_t(size)) &&
        SoundSystem_Prepare()) {
        for (int i = 0; i < Audio_GetNameCount(); ++i) {
            Audio_PlaySimpleSound(i, 1, i % 2);
            Audio_SoundLength(i);
        }
        for (int step = 0; step < 3; ++step) SoundTick();
        loadedgame::PlaySteps();
        Audio_StopAll(false);
        SoundTick();
    }
    SoundSystem_Quit();
    Game_FreeTables();
    GameData_Forget();
    GameLink_Set(nullptr);
    return 0;
}
