#pragma once
// The 3D primitive layer: one primitive at a time is built from script
// vertices (position, optional normal, colour and texture coordinates) into a
// fixed array of 1000 Vertex3D, long primitives are cut into several draws,
// and each finished primitive goes to the vertex batch or, while a model
// records its geometry, to the active GraphicsRecorder. On top of it the six
// textured shapes: block, cylinder, cone, ellipsoid, wall and floor. Main
// thread only; nothing here allocates.
//
// Vertex colours carry a mark for the recorder's recolouring: a vertex that
// takes the draw colour has bit 0 (blue's lowest bit) cleared, one with a
// colour of its own has red's lowest bit (bit 16) set.
#include <cstdint>

struct Vertex3D;
class GraphicsRecorder;

constexpr int GR_3D_Capacity = 1000;

// type: 1 point list .. 6 triangle fan. texture: a texture id in use, -1 for
// none, or a texture-page entry handle, whose texture coordinates are then
// mapped into the entry's area of its page; any other value draws with no
// texture.
void GR_3D_PrimitiveBegin(int type, int64_t texture);
void GR_3D_Vertex(float x, float y, float z);
void GR_3D_VertexColour(float x, float y, float z, uint32_t colour, float alpha);
void GR_3D_VertexTexture(float x, float y, float z, float u, float v);
void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha);
void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float alpha);
void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     uint32_t colour, float alpha);
// Emits the vertices gathered since the last begin or split (types 1..6 only);
// the count stays, so a second end emits them again.
void GR_3D_PrimitiveEnd();
// Emits the full primitive and starts the next part with the vertices it
// needs to continue (a strip's last two, a fan's first and last, ...).
void GR_3D_PrimitiveSplit();
// The vertices gathered so far (tests).
int GR_3D_Count();
const Vertex3D* GR_3D_Vertices();

// Where finished primitives go instead of the batch (null: the batch).
void GR_3D_SetRecorder(GraphicsRecorder* recorder);
GraphicsRecorder* GR_3D_GetRecorder();

// The shapes: drawn in the draw colour with texture repeat on, the batch
// flushed before and after. The texture argument follows GR_3D_PrimitiveBegin.
void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                     float vrepeat);
void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                    float vrepeat);
void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                     float vrepeat);
// steps is kept within 3..128.
void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                        float vrepeat, bool closed, int steps);
void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                    float vrepeat, bool closed, int steps);
void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                         float vrepeat, int steps);
