#pragma once
// Eight lights, one ambient colour and the lighting switch, for both drawing
// paths: the device's fixed-function lights (the operations below) and
// shaders, through LightState, which the light built-ins fill and the shader
// back end turns into its light uniforms whenever a shader becomes current.
// Fog has no state here: the render-state setters drive it. Main thread only.
#include <cstdint>

#include "Files/Graphics_API/Graphics_LightState.h"

// The device material to white with no emission, then the ambient render
// state to the colour (0xBBGGRR becomes 0xAARRGGBB, its top byte the alpha).
void GR_D3D_SetAmbientLight(uint32_t colour);
// Light index & 7. The colour is 0xAABBGGRR; its red, green and blue light the scene.
void GR_D3D_SetDirectionalLight(int index, float dx, float dy, float dz, uint32_t colour);
// Attenuation 1, and 1 / range for a range above 0 (0 otherwise).
void GR_D3D_SetPointLight(int index, float x, float y, float z, float range, uint32_t colour);
void GR_D3D_EnableLight(int index, bool on);
