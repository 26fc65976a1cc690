#pragma once
// The current drawing state of the 2D drawing built-ins (colour, alpha, the
// vertex offsets, the circle precision with its unit-circle tables, the user
// primitive being built) and the builders that turn one shape into vertices in
// the vertex batch. Shapes draw on the 1 x 1 white texture made at graphics
// start-up, so shapes of one vertex size batch together. Colours given to the
// builders are script colours (0xBBGGRR) combined with the current alpha byte.
// Main thread only.
#include <cstdint>

#include "Files/Graphics/Graphics_DrawState.h"

class CInstance;

// True while room drawing runs the three GUI events.
bool Room_DrawingGUI();
void Room_SetDrawingGUI(bool on);
// The instance whose Draw event or default drawing runs; null otherwise.
extern CInstance* g_DrawingInstance;

constexpr int UserPrimitiveCapacity = 1001;

int32_t Colour_Make(int red, int green, int blue);
void Draw_SetColour(uint32_t scriptColour);
void Draw_SetAlpha(float alpha);
// The colour in script form with the alpha byte in bits 24..31 (0xAABBGGRR).
uint32_t Draw_GetColour();
float Draw_GetAlpha();
void Draw_SetCirclePrecision(int n);
int Draw_GetCirclePrecision();
// Start-up: circle precision 24.
void Draw_InitDefaults();
// The white texture's native texture (null before graphics start-up).
struct NativeTexture* Draw_WhiteTexture();

// Clears the current target: colour is a script colour with the alpha byte on top.
void Draw_Clear(uint32_t colour);
void Draw_ClearAlpha(uint32_t scriptColour, float alpha);

void Draw_Point(float x, float y);
void Draw_PointColour(float x, float y, uint32_t colour);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2);
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3, bool outline);
void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                          uint32_t colour4, bool outline);
// Colours here are device colours.
void Draw_EllipseVertices(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void Draw_Circle(float x, float y, float r, bool outline);
void Draw_CircleColour(float x, float y, float r, uint32_t centreColour, uint32_t edgeColour, bool outline);
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t edgeColour, bool outline);
// Colours here are device colours.
void Draw_RoundRectVertices(float x1, float y1, float x2, float y2, float radiusX, float radiusY, uint32_t centre,
                            uint32_t edge, bool outline);
void Draw_RoundRect(float x1, float y1, float x2, float y2, float radiusX, float radiusY, bool outline);
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float radiusX, float radiusY, uint32_t centreColour,
                          uint32_t edgeColour, bool outline);
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour, uint32_t minColour,
                    uint32_t midColour, uint32_t maxColour, int direction, bool showBack, bool showBorder);
void Draw_Button(float x1, float y1, float x2, float y2, bool up);

// The user primitive. texture: a texture id in use, -1, or a texture-page
// entry handle (TextureHandle_FromEntry); anything else is a fatal
// "Illegal texture supplied." and leaves an empty primitive.
void Draw_PrimitiveBegin(int type, int64_t texture);
void Draw_Vertex(float x, float y);
void Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void Draw_VertexTexture(float x, float y, float u, float v);
void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void Draw_PrimitiveEnd();
// Vertices stored in the current primitive.
int Draw_PrimitiveCount();

class CPath;
// draw_path: a line strip of round(length / 4) segments in the current
// colour; the path's start moved to (x, y), or with absolute the path moved by
// (x, y).
void Draw_Path(const CPath* path, float x, float y, bool absolute);
