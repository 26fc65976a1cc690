#pragma once
// The draw state the shape builders (Graphics_Draw.h) read: the colour and
// alpha, the offsets added to shape coordinates, which the device layer
// stores whenever it installs a projection, and the circle precision with its
// table. Main thread only.
#include <cstdint>

struct DrawState {
    uint32_t colour = 0xFF000000u; // device colour 0xAARRGGBB with the current alpha on top
    int32_t alpha = 255;
    float offsetX = 1.0f, offsetY = 1.0f; // added to shape coordinates
    int32_t circlePrecision = 0;
    float circleCos[65] = {};
    float circleSin[65] = {};
};
extern DrawState g_DrawState;

// The device layer stores the shape offsets whenever it installs a projection.
void Draw_SetPixelOffsets(float x, float y);
