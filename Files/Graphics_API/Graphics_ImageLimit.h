#pragma once
// How large a decoded image may be, asked by the image decoders before they
// allocate: the device's largest texture side (through the hook the runner
// connects at start-up; the host's largest side while none is connected) and
// the image budget; and the texture global scale the decoders reduce by.
#include <cstdint>

// Settings: the texture global scale (a positive power of two, 1 by default).
void GR_Texture_SetGlobalScale(int scale);
int GR_Texture_GetGlobalScale();

// The device's largest texture side (GR_D3D_GetMaxTextureSize), connected at start-up.
void GR_ImageLimit_SetMaxSideHook(int (*maxSide)());
bool GR_ImageLimit_MaxSideHookConnected();

// The most pixels an image may decode to: what the device can hold (its
// largest side squared), and never more than the image budget of 32-bit
// pixels, 256 MB unless set lower (the image fuzzer keeps every input small).
// One image load holds its decoded pixels once (the strip of a sprite of
// several frames twice: the strip and its frames) besides the device's texture.
constexpr uint64_t GR_MaxImagePixelBytes = uint64_t(256) << 20;
void GR_D3D_SetImageBudget(uint64_t pixelBytes);
uint64_t GR_D3D_MaxImagePixels();
// True when an image of width x height pixels fits GR_D3D_MaxImagePixels;
// otherwise false, with a line on the debug console naming the size.
bool GR_D3D_ImagePixelsFit(uint64_t width, uint64_t height);
