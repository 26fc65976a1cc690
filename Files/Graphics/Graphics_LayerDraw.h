#pragma once
// Drawing of room layers: each visible layer from the greatest depth to the
// smallest with its begin and end scripts, its elements by kind (backgrounds,
// instances, legacy tile blocks, sprites, tilemaps, tiles), tilemaps as batched
// textured triangles straight from the tile set's texture, and the layer walk
// of the draw events.
//
// Layer drawing (Graphics_LayerDraw.h: rooms with layers draw each visible layer from the greatest
// depth with its begin and end scripts (run with the layer-script instance) and its elements by
// kind, tilemaps as triangles straight from the tile set's texture for the cells under the view
// only (in vertex chunks of 10,922 tiles) or, for a trimmed page, tile by tile for the same cells,
// draw_tile and draw_tilemap; the draw events walk the layers' instance elements; particle-system
// elements are drawn by ParticleSystem_DrawElement).
#include <cstdint>

struct CLayer;
struct CLayerTilemapElement;
struct DrawRect;
class CBackground;

// Room drawing's body for a room with layers; flushes at the end.
void Room_DrawLayers(const DrawRect& rect);
// The draw event over the instances of the room's visible layers, with the
// layers' begin and end scripts; with clear, the window colour clears the
// target before the first instance that runs the event. Whether it cleared.
bool Layer_PerformDrawEvent(int type, int subtype, bool clear);

// A tilemap at (x, y) and the depth (without a layer: draw_tilemap), or at
// its element's position plus the layer's offset and the current depth.
void Layer_DrawTilemap(CLayer* layer, CLayerTilemapElement* tilemap, float x, float y, float depth);
// One tile of the set (its index already below the tile count) with the frame counter.
void Tileset_DrawTile(CBackground* set, uint32_t word, int32_t frame, float x, float y, float depth);
