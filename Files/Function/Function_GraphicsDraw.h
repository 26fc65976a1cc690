#pragma once
// The drawing built-ins of the graphics group: draw colour and alpha, colour
// arithmetic, blend and alpha-test settings, clears, shapes, user primitives
// and pixel read-back (Function_GraphicsShape.cpp); sprite, background and
// text drawing, text measures and the texture queries of sprites, backgrounds
// and fonts (Function_GraphicsSprite.cpp). Function_Graphics_Init registers
// them in the group's fixed order; "color" names share the "colour" handlers.
#include <cstdint>

struct RValue;
class CInstance;

#define GRAPHICS_HANDLER(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// --- Colour and alpha ------------------------------------------------------------
GRAPHICS_HANDLER(F_DrawGetPixel);
GRAPHICS_HANDLER(F_DrawGetPixelExt);
GRAPHICS_HANDLER(F_DrawSetColour);
GRAPHICS_HANDLER(F_DrawSetAlpha);
GRAPHICS_HANDLER(F_DrawGetColour);
GRAPHICS_HANDLER(F_DrawGetAlpha);
GRAPHICS_HANDLER(F_MakeColour); // make_colour and make_colour_rgb
GRAPHICS_HANDLER(F_MakeColourHSV);
GRAPHICS_HANDLER(F_ColourGetRed);
GRAPHICS_HANDLER(F_ColourGetGreen);
GRAPHICS_HANDLER(F_ColourGetBlue);
GRAPHICS_HANDLER(F_ColourGetHue);
GRAPHICS_HANDLER(F_ColourGetSaturation);
GRAPHICS_HANDLER(F_ColourGetValue);
GRAPHICS_HANDLER(F_MergeColour);

// --- Blend, colour write, alpha test ------------------------------------------------
GRAPHICS_HANDLER(F_DrawSetBlendMode);
GRAPHICS_HANDLER(F_DrawSetBlendModeExt);
GRAPHICS_HANDLER(F_DrawSetColourWriteEnable);
GRAPHICS_HANDLER(F_DrawSetAlphaTest);
GRAPHICS_HANDLER(F_DrawSetAlphaTestRefValue);
GRAPHICS_HANDLER(F_DrawGetAlphaTest);
GRAPHICS_HANDLER(F_DrawGetAlphaTestRefValue);

// --- Clears and shapes --------------------------------------------------------------
GRAPHICS_HANDLER(F_DrawClear);
GRAPHICS_HANDLER(F_DrawClearAlpha);
GRAPHICS_HANDLER(F_DrawPoint);
GRAPHICS_HANDLER(F_DrawLine);
GRAPHICS_HANDLER(F_DrawLineWidth);
GRAPHICS_HANDLER(F_DrawRectangle);
GRAPHICS_HANDLER(F_DrawRoundRect);
GRAPHICS_HANDLER(F_DrawRoundRectExt);
GRAPHICS_HANDLER(F_DrawTriangle);
GRAPHICS_HANDLER(F_DrawCircle);
GRAPHICS_HANDLER(F_DrawEllipse);
GRAPHICS_HANDLER(F_DrawArrow);
GRAPHICS_HANDLER(F_DrawButton);
GRAPHICS_HANDLER(F_DrawHealthbar);
GRAPHICS_HANDLER(F_DrawPath);
GRAPHICS_HANDLER(F_DrawPointColour);
GRAPHICS_HANDLER(F_DrawLineColour);
GRAPHICS_HANDLER(F_DrawLineWidthColour);
GRAPHICS_HANDLER(F_DrawRectangleColour);
GRAPHICS_HANDLER(F_DrawRoundRectColour);
GRAPHICS_HANDLER(F_DrawRoundRectColourExt);
GRAPHICS_HANDLER(F_DrawTriangleColour);
GRAPHICS_HANDLER(F_DrawCircleColour);
GRAPHICS_HANDLER(F_DrawEllipseColour);
GRAPHICS_HANDLER(F_DrawSetCirclePrecision);

// --- User primitives ----------------------------------------------------------------
GRAPHICS_HANDLER(F_DrawPrimitiveBegin);
GRAPHICS_HANDLER(F_DrawPrimitiveBeginTexture);
GRAPHICS_HANDLER(F_DrawPrimitiveEnd);
GRAPHICS_HANDLER(F_DrawVertex);
GRAPHICS_HANDLER(F_DrawVertexColour);
GRAPHICS_HANDLER(F_DrawVertexTexture);
GRAPHICS_HANDLER(F_DrawVertexTextureColour);

// --- Vector-sprite anti-aliasing settings -------------------------------------------
GRAPHICS_HANDLER(F_DrawEnableSwfAA);
GRAPHICS_HANDLER(F_DrawSetSwfAALevel);
GRAPHICS_HANDLER(F_DrawGetSwfAALevel);

// --- Texture queries ----------------------------------------------------------------
GRAPHICS_HANDLER(F_SpriteGetUVs);
GRAPHICS_HANDLER(F_BackgroundGetUVs);
GRAPHICS_HANDLER(F_FontGetUVs);
GRAPHICS_HANDLER(F_SpriteGetTexture);
GRAPHICS_HANDLER(F_BackgroundGetTexture);
GRAPHICS_HANDLER(F_FontGetTexture);

// --- Text ---------------------------------------------------------------------------
GRAPHICS_HANDLER(F_DrawSetFont);
GRAPHICS_HANDLER(F_DrawSetHAlign);
GRAPHICS_HANDLER(F_DrawSetVAlign);
GRAPHICS_HANDLER(F_StringWidth);
GRAPHICS_HANDLER(F_StringHeight);
GRAPHICS_HANDLER(F_StringWidthExt);
GRAPHICS_HANDLER(F_StringHeightExt);
GRAPHICS_HANDLER(F_DrawText);
GRAPHICS_HANDLER(F_DrawTextExt);
GRAPHICS_HANDLER(F_DrawTextTransformed);
GRAPHICS_HANDLER(F_DrawTextExtTransformed);
GRAPHICS_HANDLER(F_DrawTextColour);
GRAPHICS_HANDLER(F_DrawTextTransformedColour);
GRAPHICS_HANDLER(F_DrawTextExtColour);
GRAPHICS_HANDLER(F_DrawTextExtTransformedColour);

// --- Sprites and backgrounds ----------------------------------------------------------
GRAPHICS_HANDLER(F_DrawSelf);
GRAPHICS_HANDLER(F_DrawSprite);
GRAPHICS_HANDLER(F_DrawSpriteExt);
GRAPHICS_HANDLER(F_DrawSpritePos);
GRAPHICS_HANDLER(F_DrawSpriteStretched);
GRAPHICS_HANDLER(F_DrawSpriteStretchedExt);
GRAPHICS_HANDLER(F_DrawSpritePart);
GRAPHICS_HANDLER(F_DrawSpritePartExt);
GRAPHICS_HANDLER(F_DrawSpriteGeneral);
GRAPHICS_HANDLER(F_DrawSpriteTiled);
GRAPHICS_HANDLER(F_DrawSpriteTiledExt);
GRAPHICS_HANDLER(F_DrawBackground);
GRAPHICS_HANDLER(F_DrawBackgroundExt);
GRAPHICS_HANDLER(F_DrawBackgroundStretched);
GRAPHICS_HANDLER(F_DrawBackgroundStretchedExt);
GRAPHICS_HANDLER(F_DrawBackgroundPart);
GRAPHICS_HANDLER(F_DrawBackgroundPartExt);
GRAPHICS_HANDLER(F_DrawBackgroundGeneral);
GRAPHICS_HANDLER(F_DrawBackgroundTiled);
GRAPHICS_HANDLER(F_DrawBackgroundTiledExt);

// draw_self: the instance's sprite at its image frame (rounded down),
// position, scales, angle, blend and alpha, with the instance as the drawing
// instance; "Trying to draw non-existing sprite." when it has none.
void Instance_DrawSelf(CInstance* self);
