#pragma once
// The shared run of the sound fuzz targets: reads a container on the silent
// audio device, starts the sound system, lets the target play its sounds,
// plays a few game steps while they play, then stops every sound and ends
// the sound system and the game.
#include <cstdint>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Passes.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/SoundHardware.h"
#include "Host/Audio/HostAudio.h"
#include "LoadedGameSteps.h"

namespace soundfuzz {

inline RValue* Stub(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }

// `play` runs once the container is read and the sound system started.
template <class Play> void Run(std::vector<uint8_t>& container, Play play)
{
    static DummyConsole quiet;
    dbg_csol = silent_csol = rel_csol = &quiet;
    HostAudio_SetBackend(Host::AudioBackend::Null);
    loadedgame::Connect();
    if (container.size() > 0xffffffffu) return;
    static CompiledFunctionEntry functions[4] = {{"f0", Stub}, {"f1", Stub}, {"f2", Stub}, {"f3", Stub}};
    CompiledGameLink link;
    link.functionCount = 4;
    link.functions = functions;
    GameLink_Set(&link);
    g_GameHeader = GameHeader();
    const uint32_t size = uint32_t(container.size());
    if (GameData_ReadHeader(container.data(), size) && GameData_ProcessChunks(container.data(), size) &&
        SoundSystem_Prepare()) {
        play();
        loadedgame::PlaySteps();
        Audio_StopAll(true);
        SoundTick();
    }
    SoundSystem_Quit();
    Game_FreeTables();
    GameData_Forget();
    GameLink_Set(nullptr);
}

} // namespace soundfuzz
