// libFuzzer target of the WAV image reader: every input is turned into a
// buffer when it reads as a WAV image, then played by a looping and a plain
// source at two pitches through a few mixing passes. Bad input must be
// refused with an error, never read out of bounds; an image that loads must
// give a buffer of whole frames that the mixer plays within its bounds, also
// while a running game plays a few steps. MPEG audio images read too.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Files/Sound/OBOpenAL/alut.h"
#include "Files/Sound/Sound_MP3Decode.h"
#include "SaveLoadFuzzGame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ALCdevice_null* device = nullptr;
    static ALuint sources[2];
    if (!device) {
        savefuzz::Running();
        device = new ALCdevice_null;
        Panning_Init(device);
        alcMakeContextCurrent(alcCreateContext(device, nullptr));
        alGenSources(2, sources);
    }
    if (size > 0x7FFFFFFF)
        return 0;
    ALuint buffer = alutCreateBufferFromFileImage(data, ALsizei(size));
    if (buffer == AL_NONE) {
        if (alutGetError() == ALUT_ERROR_NO_ERROR)
            std::abort(); // refused without a reason
        return 0;
    }
    ALint bytes = 0, bits = 0, channels = 0;
    alGetBufferi(buffer, AL_SIZE, &bytes);
    alGetBufferi(buffer, AL_BITS, &bits);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    // A WAV image holds its samples; an MPEG audio image (the reader takes those
    // too) decodes to at most its bound of sample bytes per byte.
    const size_t most = MP3_LooksLikeImage(data, size) ? size * kMP3MaxSamplesPerByte : size;
    if (bytes <= 0 || bits <= 0 || channels <= 0 || size_t(bytes) > most || bytes % (bits / 8 * channels) != 0)
        std::abort();
    std::vector<int16_t> out(2 * 512);
    alSourcei(sources[0], AL_LOOPING, 1);
    alSourcef(sources[1], AL_PITCH, 3.5f);
    for (ALuint s : sources) {
        alSourcei(s, AL_BUFFER, ALint(buffer));
        alSourcePlay(s);
    }
    for (int pass = 0; pass < 4; ++pass)
        ALu_MixAndAdvance(device, out.data(), 512);
    savefuzz::PlaySteps(2);
    for (ALuint s : sources) {
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
    }
    alDeleteBuffers(1, &buffer);
    if (alIsBuffer(buffer))
        std::abort();
    alGetError();
    return 0;
}
