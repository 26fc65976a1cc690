#pragma once
// The lights' state for both drawing paths: eight lights, one ambient colour
// and the lighting switch, which the light built-ins fill (Graphics_Light.h)
// and the shader back end turns into its light uniforms whenever a shader
// becomes current. Main thread only.
#include <cstdint>

constexpr int MaxLights = 8;

enum LightKind : int32_t { LIGHT_KIND_DIRECTIONAL = 0, LIGHT_KIND_POINT = 1 };

struct LightState {
    int32_t kind[MaxLights] = {};
    float positionRange[MaxLights][4] = {}; // x, y, z, range; zero for a directional light
    float direction[MaxLights][4] = {};     // the direction negated and normalised, w = 1; zero for a point light
    float colour[MaxLights][4] = {};        // red, green, blue, alpha 0..1
    float enabled[MaxLights] = {};          // 1.0 or 0.0
    uint32_t ambient = 0xFFFFFFFFu;         // script colour, red in the low byte
    uint8_t lighting = 0;
};
extern LightState g_LightState;

// Back to the start values (ambient white, everything else zero).
void LightState_Reset();
