#pragma once
// Sprite drawing. Every operation wraps the frame index into the frames (-1 is
// the last frame) and draws nothing without frames. SpriteDraw and
// SpriteDrawSimple (and CSprite::DrawGeneral) skip frames that cannot touch
// the visible room rectangle, measured by the sprite's bounding radius. A
// device draw that fails writes "Error attempting to draw sprite <name>" to
// the debug console. Each returns whether the frame was drawn.
//
// Drawing with view culling by the bounding radius (Sprite_Draw: SpriteDraw, SpriteDrawSimple,
// part, general, stretched, tiled and four-corner draws through the texture-page drawing; a tiled
// draw of either form writes at most GR_MaxTiledQuads quads; vector frames stretched through the
// vector draw and tiled by CSprite::DrawVectorTiled, at most 16,384 tiles a call). A skeleton
// sprite owns its CSkeletonSprite (Files/Animation/). A vector sprite owns its VectorModel
// (Sprite_Vector: the vector data block of a record or an ".obs" file read whole or refused, every
// count bounded by the bytes left; a container whose vector data is malformed is refused by
// Sprite_Load before the table changes; bitmaps decoded while reading, gradient ramps and bitmap
// textures made when a sprite adopts the model).
#include <cstdint>

#include "Files/Sprite/Sprite_Class.h"

// Angles in degrees; colour 0xBBGGRR, alpha 0..1. Culled by radius x scale,
// except in 3D mode, with view culling off, and for skeleton sprites. With an
// outline, a bitmap frame on a texture page is drawn through it
// (GR_TPE_DrawExtOutlined): the caller knows the frame clear outside it.
bool SpriteDraw(CSprite* sprite, int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                float alpha, const FrameOutline* outline = nullptr);
// A bitmap frame at (x - origin x, y - origin y), white with the draw alpha;
// a vector or skeleton frame at scale 1, angle 0, white and opaque. Culled by
// the unscaled radius (3D mode does not turn the test off).
bool SpriteDrawSimple(CSprite* sprite, int frame, float x, float y);
