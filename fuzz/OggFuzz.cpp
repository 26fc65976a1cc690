// libFuzzer target of the Ogg Vorbis reader: every input becomes the audio of
// two sounds of a container, one decoded whole on load and one compressed.
// The sound system starts on the silent device, both lengths are probed, the
// compressed sound plays (looping) on its decoding thread while the audio
// ticks run until its channel ends or a short time has passed, then the sound
// system ends. Bad data must leave a sound without a buffer or end its voice,
// never read out of bounds or claim memory beyond the input's size.
#include <cstdint>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/Base/Timing.h"
#include "Files/Run/GameData.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/SoundHardware.h"
#include "GameDescription.h"
#include "Host/Audio/HostAudio.h"

namespace {

RValue* Stub(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }

CompiledFunctionEntry g_functions[4] = {{"f0", Stub}, {"f1", Stub}, {"f2", Stub}, {"f3", Stub}};

std::vector<uint8_t> Container(const uint8_t* data, size_t size)
{
    vlpack::GameDescription game;
    game.objects = {vlpack::Object()};
    game.objects[0].name = "obj_a";
    game.rooms = {vlpack::Room()};
    game.rooms[0].name = "room0";
    game.audioFiles = {std::vector<uint8_t>(data, data + size)};
    vlpack::Sound loaded;
    loaded.name = "snd_loaded", loaded.fileName = "a.ogg", loaded.type = ".ogg", loaded.audioIndex = 0;
    loaded.flags = 103;
    vlpack::Sound compressed = loaded;
    compressed.name = "snd_compressed", compressed.flags = 102;
    game.sounds = {loaded, compressed};
    return vlpack::Pack(game).container;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DummyConsole quiet;
    dbg_csol = silent_csol = rel_csol = &quiet;
    HostAudio_SetBackend(Host::AudioBackend::Null);
    if (size > 0x100000) return 0;
    std::vector<uint8_t> container = Container(data, size);
    CompiledGameLink link;
    link.functionCount = 4;
    link.functions = g_functions;
    GameLink_Set(&link);
    g_GameHeader = GameHeader();
    if (GameData_ReadHeader(container.data(), uint32_t(container.size())) &&
        GameData_ProcessChunks(container.data(), uint32_t(container.size())) && SoundSystem_Prepare()) {
        Audio_SoundLength(0);
        Audio_SoundLength(1);
        Audio_PlaySimpleSound(0, 1, 0);
        int32_t voice = Audio_PlaySimpleSound(1, 1, 1);
        uint64_t end = Timing_GetMicroseconds() + 60000;
        while (Audio_IsPlaying(voice) && Timing_GetMicroseconds() < end) {
            SoundTick();
            Audio_GetTrackPos(voice);
            Thread_Sleep(2);
        }
        Audio_StopAll(true);
        SoundTick();
    }
    SoundSystem_Quit();
    Game_FreeTables();
    GameData_Forget();
    GameLink_Set(nullptr);
    return 0;
}
