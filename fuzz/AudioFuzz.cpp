// libFuzzer target of the sound chunks (SOND, AGRP, AUDO) as the audio engine
// reads them: every input is read as a container; when it is accepted the
// sound system starts on the silent device, every sound is played and its
// length asked, a few audio ticks run, and the game plays a few steps while
// the sounds play before the sound system ends.
// Bad input must be refused with a message or leave sounds without data,
// never read out of bounds.
#include <cstdint>
#include <vector>

#include "SoundFuzzGame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    soundfuzz::Run(copy, [] {
        for (int i = 0; i < Audio_GetNameCount(); ++i) {
            Audio_PlaySimpleSound(i, 1, i % 2);
            Audio_SoundLength(i);
        }
        for (int step = 0; step < 3; ++step) SoundTick();
    });
    return 0;
}
