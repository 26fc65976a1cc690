/*
 * Builds a scene of looping 3D sources on an OpenAL Soft loopback device, which mixes only when
 * asked, and hands the mixed frames to the caller. Creation looks up the loopback functions, opens
 * the device and context, then starts the sources on one shared buffer. Rendering goes through the
 * function pointer kept in the scene. The context stays current from creation to destruction, and
 * the source and buffer calls in between act on it.
 */
#include "anchors/OpenALSoftScene.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <vector>

struct OpenALSoftScene {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    ALuint buffer = 0;
    std::vector<ALuint> sources;
};

OpenALSoftScene* OpenALSoftScene_Create(const AudioScene& scene)
{
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !render)
        return nullptr;
    ALCdevice* device = open(nullptr);
    if (!device)
        return nullptr;
    // Pairs of key and value, ended by 0. The format set here fixes what the render call writes:
    // two int16_t a frame, so 1600 frames fill 3200 values.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, 48000, ALC_HRTF_SOFT, ALC_FALSE, ALC_MONO_SOURCES, scene.sources, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    alcMakeContextCurrent(context);
    auto* result = new OpenALSoftScene;
    result->device = device;
    result->context = context;
    result->render = render;
    alGenBuffers(1, &result->buffer);
    // The size is in bytes, two for each mono frame.
    alBufferData(result->buffer, AL_FORMAT_MONO16, scene.samples, scene.frames * 2, scene.frequency);
    result->sources.resize(size_t(scene.sources));
    alGenSources(scene.sources, result->sources.data());
    for (int i = 0; i < scene.sources; ++i) {
        ALuint s = result->sources[size_t(i)];
        float p[3];
        scene.position(i, p);
        alSourcei(s, AL_BUFFER, ALint(result->buffer));
        alSourcei(s, AL_LOOPING, AL_TRUE);
        alSourcef(s, AL_PITCH, scene.pitch(i));
        alSource3f(s, AL_POSITION, p[0], p[1], p[2]);
        alSourcePlay(s);
    }
    // alGetError keeps the first error until it is read, so one test covers the AL calls above. On
    // failure the comma expression destroys the half-built scene and yields null.
    return alGetError() == AL_NO_ERROR ? result : (OpenALSoftScene_Destroy(result), nullptr);
}

void OpenALSoftScene_Render(OpenALSoftScene* scene, int16_t* out, int frames) { scene->render(scene->device, out, frames); }

void OpenALSoftScene_Destroy(OpenALSoftScene* scene)
{
    // Sources go first: a buffer still attached to a source cannot be deleted.
    alDeleteSources(ALsizei(scene->sources.size()), scene->sources.data());
    alDeleteBuffers(1, &scene->buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(scene->context);
    alcCloseDevice(scene->device);
    delete scene;
}
