#include "Files/Function/Function_Graphics.h"

void Function_Graphics_Init()
{
    // Display, drawing, sprite, background and text families come before the
    // tiles in the list; surfaces and skeletons after them.
    Function_Graphics_RegisterTiles();
}
