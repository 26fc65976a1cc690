#pragma once
// The audio mixer benchmark's anchor: the same scene rendered by OpenAL Soft
// through its loopback device (48000 Hz, 16-bit stereo). Kept apart from the
// engine's own OpenAL names.
#include <cstdint>

struct AudioScene {
    int sources;
    const int16_t* samples; // mono 16-bit at `frequency`
    int frames;
    int frequency;
    float (*pitch)(int source);
    void (*position)(int source, float* xyz);
};

struct OpenALSoftScene;
// Null when OpenAL Soft or its loopback extension is missing.
OpenALSoftScene* OpenALSoftScene_Create(const AudioScene& scene);
void OpenALSoftScene_Render(OpenALSoftScene* scene, int16_t* out, int frames);
void OpenALSoftScene_Destroy(OpenALSoftScene* scene);
