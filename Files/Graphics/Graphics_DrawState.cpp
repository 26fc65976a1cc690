/*
 * Holds the shared draw state and stores its shape offsets.
 */
#include "Files/Graphics/Graphics_DrawState.h"

DrawState g_DrawState;

void Draw_SetPixelOffsets(float x, float y)
{
    g_DrawState.offsetX = x;
    g_DrawState.offsetY = y;
}
