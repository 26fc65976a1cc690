// libFuzzer target of the Ogg Vorbis reader: every input becomes the audio of
// two sounds of a container, one decoded whole on load and one compressed.
// The sound system starts on the silent device, both lengths are probed, the
// compressed sound plays (looping) on its decoding thread while the audio
// ticks run until its channel ends or a short time has passed, the game plays
// a few steps, then the sound system ends. Bad data must leave a sound
// without a buffer or end its voice, never read out of bounds or claim memory
// beyond the input's size.
#include <cstdint>
#include <vector>

#include "Files/Base/Thread.h"
#include "Files/Base/Timing.h"
#include "GameDescription.h"
#include "SoundFuzzGame.h"

namespace {

std::vector<uint8_t> Container(const uint8_t* data, size_t size)
{
    vlpack::GameDescription game;
    game.objects = {vlpack::Object()};
    game.objects[0].name = "obj_a";
    game.rooms = {vlpack::Room()};
    game.rooms[0].name = "room0";
    game.rooms[0].instances = {vlpack::RoomInstance()};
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
    if (size > 0x100000) return 0;
    std::vector<uint8_t> container = Container(data, size);
    soundfuzz::Run(container, [] {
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
    });
    return 0;
}
