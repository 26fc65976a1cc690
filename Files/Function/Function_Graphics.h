#pragma once
// The graphics built-in group ("Graphic.."): registered as one group in its
// fixed place of InitVLSFunctions. Its families register in list order.
void Function_Graphics_Init();
// The legacy tile family: tile_get_x ... tile_layer_depth.
void Function_Graphics_RegisterTiles();
