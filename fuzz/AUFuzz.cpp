// libFuzzer target of the AU reader: every input is decoded whole through
// libsndfile, then turned into a buffer through the alut layer and played by
// a looping source through a few mixing passes. Bad input must be refused
// with a reason, never read out of bounds; a decoded image must give whole
// frames of one or two channels, no more samples than its bound allows.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Files/Sound/OBOpenAL/alut.h"
#include "Files/Sound/Sound_AUDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ALCdevice_null* device = nullptr;
    static ALuint source = 0;
    if (!device) {
        device = new ALCdevice_null;
        Panning_Init(device);
        alcMakeContextCurrent(alcCreateContext(device, nullptr));
        alGenSources(1, &source);
    }
    if (size > 0x7FFFFFFF)
        return 0;
    AUSamples sound;
    std::string error;
    if (AU_Decode(data, size, &sound, &error)) {
        if (sound.channels < 1 || sound.channels > 2 || sound.rate <= 0 || sound.samples.empty() ||
            sound.samples.size() % size_t(sound.channels) != 0 || sound.samples.size() > size * kAUMaxSamplesPerByte)
            std::abort();
    } else if (error.empty() || !sound.samples.empty()) {
        std::abort(); // refused without a reason, or with samples left
    }
    ALuint buffer = alutCreateBufferFromFileImage(data, ALsizei(size));
    if (buffer == AL_NONE) {
        if (alutGetError() == ALUT_ERROR_NO_ERROR)
            std::abort();
        return 0;
    }
    std::vector<int16_t> out(2 * 512);
    alSourcei(source, AL_LOOPING, 1);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcePlay(source);
    for (int pass = 0; pass < 4; ++pass)
        ALu_MixAndAdvance(device, out.data(), 512);
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteBuffers(1, &buffer);
    alGetError();
    return 0;
}
