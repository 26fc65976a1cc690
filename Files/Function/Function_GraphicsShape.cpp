// The shape and colour built-ins: they read their arguments (coordinates,
// scales and alphas single precision, colours and counts as integers, flags
// above 0.5), fill in what the short forms imply and call the draw state's
// builders and the render-state setters.
#include <climits>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_GraphicsHandlers.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Platform/MemoryManager.h"

namespace {

// Colours are read as 32-bit integers and handed on as their bits.
uint32_t ColourArg(RValue* args, int index) { return uint32_t(OBGI32(args, index)); }

// The pixel under room point (x, y) as 0xAABBGGRR, 0 when it cannot be read.
uint32_t PixelAt(float x, float y)
{
    // The conversion goes through the current view, so the same room point can give a different
    // pixel while another view is being drawn.
    int windowX = 0, windowY = 0;
    GR_Window_RoomToViewPort(g_CurrentView, x, y, &windowX, &windowY);
    // Points left of or above the window are dropped before the read. The upper bounds are not
    // tested here; a null block or an empty size from the read covers failure instead.
    if (windowX < 0 || windowY < 0)
        return 0;
    // Both sizes are passed by address and may come back changed, which is why they are tested
    // again before four bytes are copied out of the block.
    int width = 1, height = 1;
    uint8_t* block = GR_D3D_ReadScreenPixels(INT_MAX, INT_MAX, windowX, windowY, &width, &height);
    if (!block)
        return 0;
    uint32_t argb = 0;
    if (width >= 1 && height >= 1)
        std::memcpy(&argb, block, 4);
    // The block belongs to this function once it is returned, so it is freed even when it held no
    // pixel; argb is then still 0.
    MemoryManager::Free(block);
    // Swaps the red and blue bytes and leaves alpha and green in place: 0xFF112233 becomes
    // 0xFF332211. Built-in colours carry red in the lowest byte, the screen read carries blue
    // there.
    return (argb & 0xFF00FF00u) | (argb & 0xFFu) << 16 | ((argb >> 16) & 0xFFu);
}

} // namespace

// --- Colour and alpha ------------------------------------------------------------

GRAPHICS_HANDLER(F_DrawGetPixelExt) { RValue_SetReal(&result, double(PixelAt(OBGF(args, 0), OBGF(args, 1)))); }
// Without the alpha byte an unreadable pixel and a black one both give 0.
GRAPHICS_HANDLER(F_DrawGetPixel) { RValue_SetReal(&result, double(PixelAt(OBGF(args, 0), OBGF(args, 1)) & 0xFFFFFFu)); }
GRAPHICS_HANDLER(F_DrawSetColour) { Draw_SetColour(ColourArg(args, 0)); }
GRAPHICS_HANDLER(F_DrawSetAlpha) { Draw_SetAlpha(OBGF(args, 0)); }
// The setter hands on all 32 bits, so the mask is what keeps a script from seeing anything above
// the 24 colour bits.
GRAPHICS_HANDLER(F_DrawGetColour) { RValue_SetReal(&result, double(Draw_GetColour() & 0xFFFFFFu)); }
GRAPHICS_HANDLER(F_DrawGetAlpha) { RValue_SetReal(&result, double(Draw_GetAlpha())); }

GRAPHICS_HANDLER(F_MakeColour)
{
    // The sum is formed in 64 bits because blue * 65536 can exceed 32 bits for a large argument,
    // and signed overflow would be undefined.
    const int64_t red = OBGI32(args, 0), green = OBGI32(args, 1), blue = OBGI32(args, 2);
    // Channels are added, not masked, so an excess carries upward: red 256 gives the same colour
    // as green 1. For 255, 128, 0 the sum is 255 + 32768 = 33023. The result is cut to 32 bits and
    // read as signed, so blue 128 with the others 0 gives 8388608, but blue 32768 gives
    // -2147483648.
    RValue_SetReal(&result, double(int32_t(uint32_t(red + green * 256 + blue * 65536))));
}

GRAPHICS_HANDLER(F_MakeColourHSV)
{
    uint8_t hsv[3];
    // Each part wraps to its low byte and is not clamped: 256 becomes 0 and -1 becomes 255.
    Colour_MakeHSV(hsv, OBGI32(args, 0) & 0xFF, OBGI32(args, 1) & 0xFF, OBGI32(args, 2) & 0xFF);
    RValue_SetReal(&result, double(Colour_FromHSV(hsv)));
}

// Channels by signed division: a negative colour gives negative channels.
GRAPHICS_HANDLER(F_ColourGetRed) { RValue_SetReal(&result, double(OBGI32(args, 0) % 256)); }
// Division truncates toward zero, so -1 has red -1 but green 0, and -257 has green -1. For 33023
// the quotient is 128, which is the green channel.
GRAPHICS_HANDLER(F_ColourGetGreen) { RValue_SetReal(&result, double((OBGI32(args, 0) / 256) % 256)); }
GRAPHICS_HANDLER(F_ColourGetBlue) { RValue_SetReal(&result, double((OBGI32(args, 0) / 65536) % 256)); }

namespace {
// Converts the whole colour and picks one byte of it; which must be 0 for hue, 1 for saturation or
// 2 for value, as nothing checks it against the array's size.
double HSVByte(RValue* args, int which)
{
    uint8_t hsv[3];
    Colour_ToHSV(hsv, ColourArg(args, 0));
    return double(hsv[which]);
}
} // namespace

GRAPHICS_HANDLER(F_ColourGetHue) { RValue_SetReal(&result, HSVByte(args, 0)); }
GRAPHICS_HANDLER(F_ColourGetSaturation) { RValue_SetReal(&result, HSVByte(args, 1)); }
GRAPHICS_HANDLER(F_ColourGetValue) { RValue_SetReal(&result, HSVByte(args, 2)); }

GRAPHICS_HANDLER(F_MergeColour)
{
    // The amount is passed on as given, with no clamping to 0..1 at this point.
    const uint32_t c1 = ColourArg(args, 0), c2 = ColourArg(args, 1);
    RValue_SetReal(&result, double(Colour_Merge(c1, c2, OBGF(args, 2))));
}

// --- Blend, colour write, alpha test ------------------------------------------------

GRAPHICS_HANDLER(F_DrawSetBlendMode) { GR_D3D_SetBlendMode(OBGI32(args, 0)); }
GRAPHICS_HANDLER(F_DrawSetBlendModeExt) { GR_D3D_SetBlendModeExt(ColourArg(args, 0), ColourArg(args, 1)); }
GRAPHICS_HANDLER(F_DrawSetColourWriteEnable)
{
    // Reading into locals fixes the order from red to alpha; C++ leaves the order of evaluation
    // open for the arguments of a call.
    const bool red = OBGB(args, 0), green = OBGB(args, 1), blue = OBGB(args, 2), alpha = OBGB(args, 3);
    GR_D3D_SetColourWriteEnable(red, green, blue, alpha);
}
GRAPHICS_HANDLER(F_DrawSetAlphaTest) { GR_D3D_SetAlphaTest(OBGB(args, 0)); }
GRAPHICS_HANDLER(F_DrawSetAlphaTestRefValue) { GR_D3D_SetAlphaTestRef(ColourArg(args, 0)); }
GRAPHICS_HANDLER(F_DrawGetAlphaTest) { RValue_SetReal(&result, GR_D3D_GetAlphaTest() ? 1.0 : 0.0); }
GRAPHICS_HANDLER(F_DrawGetAlphaTestRefValue) { RValue_SetReal(&result, double(GR_D3D_GetAlphaTestRef())); }

// --- Clears and shapes --------------------------------------------------------------

GRAPHICS_HANDLER(F_DrawClear) { Draw_Clear(ColourArg(args, 0) | 0xFF000000u); }
GRAPHICS_HANDLER(F_DrawClearAlpha) { Draw_ClearAlpha(ColourArg(args, 0), OBGF(args, 1)); }
GRAPHICS_HANDLER(F_DrawPoint) { Draw_Point(OBGF(args, 0), OBGF(args, 1)); }
GRAPHICS_HANDLER(F_DrawPointColour) { Draw_PointColour(OBGF(args, 0), OBGF(args, 1), ColourArg(args, 2)); }
GRAPHICS_HANDLER(F_DrawLine) { Draw_Line(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3)); }
GRAPHICS_HANDLER(F_DrawLineWidth) { Draw_LineWidth(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4)); }

GRAPHICS_HANDLER(F_DrawLineColour)
{
    Draw_LineColour(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), ColourArg(args, 4), ColourArg(args, 5));
}

GRAPHICS_HANDLER(F_DrawLineWidthColour)
{
    Draw_LineWidthColour(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4), ColourArg(args, 5),
                         ColourArg(args, 6));
}

GRAPHICS_HANDLER(F_DrawRectangle) { Draw_Rectangle(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGB(args, 4)); }

GRAPHICS_HANDLER(F_DrawRectangleColour)
{
    Draw_RectangleColour(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), ColourArg(args, 4),
                         ColourArg(args, 5), ColourArg(args, 6), ColourArg(args, 7), OBGB(args, 8));
}

GRAPHICS_HANDLER(F_DrawRoundRect)
{
    // The short form has no corner arguments, so both sizes are fixed at 10, the same as passing
    // 10 and 10 to the _ext form.
    Draw_RoundRect(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), 10.0f, 10.0f, OBGB(args, 4));
}

// The outline of the _ext form is any value above 0. Registered with five
// arguments, it reads seven.
GRAPHICS_HANDLER(F_DrawRoundRectExt)
{
    // The test has to come before any read: with the five registered arguments, indexes 5 and 6
    // would lie past the end of args.
    if (!Graphics_HasArguments(argc, 7, "draw_roundrect_ext"))
        return;
    // A flag of 0.3 draws an outline here, while draw_rectangle and the coloured forms, which need
    // more than 0.5, fill the shape.
    Draw_RoundRect(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4), OBGF(args, 5),
                   OBGF(args, 6) > 0.0f);
}

GRAPHICS_HANDLER(F_DrawRoundRectColour)
{
    Draw_RoundRectColour(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), 10.0f, 10.0f, ColourArg(args, 4),
                         ColourArg(args, 5), OBGB(args, 6));
}

// Registered with seven arguments, it reads nine.
GRAPHICS_HANDLER(F_DrawRoundRectColourExt)
{
    // Two spellings, color and colour, share this handler, so the name for the report is looked up
    // at run time and not written as a literal.
    if (!Graphics_HasArguments(argc, 9, Builtin_CurrentName())) // either spelling
        return;
    Draw_RoundRectColour(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4), OBGF(args, 5),
                         ColourArg(args, 6), ColourArg(args, 7), OBGB(args, 8));
}

// draw_triangle's outline is any value above 0.
GRAPHICS_HANDLER(F_DrawTriangle)
{
    Draw_Triangle(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4), OBGF(args, 5),
                  OBGF(args, 6) > 0.0f);
}

GRAPHICS_HANDLER(F_DrawTriangleColour)
{
    Draw_TriangleColour(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4), OBGF(args, 5),
                        ColourArg(args, 6), ColourArg(args, 7), ColourArg(args, 8), OBGB(args, 9));
}

GRAPHICS_HANDLER(F_DrawCircle) { Draw_Circle(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGB(args, 3)); }

GRAPHICS_HANDLER(F_DrawCircleColour)
{
    Draw_CircleColour(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), ColourArg(args, 3), ColourArg(args, 4),
                      OBGB(args, 5));
}

GRAPHICS_HANDLER(F_DrawEllipse) { Draw_Ellipse(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGB(args, 4)); }

GRAPHICS_HANDLER(F_DrawEllipseColour)
{
    Draw_EllipseColour(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), ColourArg(args, 4),
                       ColourArg(args, 5), OBGB(args, 6));
}

GRAPHICS_HANDLER(F_DrawArrow) { Draw_Arrow(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4)); }
GRAPHICS_HANDLER(F_DrawButton) { Draw_Button(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGB(args, 4)); }

// The middle colour is the even mix of the minimum and maximum colours.
GRAPHICS_HANDLER(F_DrawHealthbar)
{
    // Scripts give three colours but the builder takes four, in the order back, minimum, middle,
    // maximum; the merge below supplies the third.
    const uint32_t back = ColourArg(args, 5), low = ColourArg(args, 6), high = ColourArg(args, 7);
    Draw_Healthbar(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4), back, low,
                   Colour_Merge(low, high, 0.5f), high, OBGI32(args, 8), OBGB(args, 9), OBGB(args, 10));
}

GRAPHICS_HANDLER(F_DrawPath)
{
    const int index = OBGI32(args, 0);
    // The index is tested before Path_Get is used, so a missing path is reported and nothing is
    // drawn.
    if (!Path_Exists(index)) {
        RuntimeError_Report("Trying to drawn non-existing path.", false);
        return;
    }
    // Both coordinates are read even when the absolute flag makes them unused, and the builder
    // then gets 0, 0. Relative drawing hands them on as the path's position.
    const float x = OBGF(args, 1), y = OBGF(args, 2);
    if (OBGB(args, 3))
        Draw_Path(Path_Get(index), 0.0f, 0.0f, true);
    else
        Draw_Path(Path_Get(index), x, y, false);
}

GRAPHICS_HANDLER(F_DrawSetCirclePrecision) { Draw_SetCirclePrecision(OBGI32(args, 0)); }

// --- User primitives ----------------------------------------------------------------

GRAPHICS_HANDLER(F_DrawPrimitiveBegin) { Draw_PrimitiveBegin(OBGI32(args, 0), -1); }
// The texture argument is read as a pointer and widened to 64 bits, because a handle can be the
// address of a texture-page entry and would not fit an int. The plain begin passes -1 in its
// place, for no texture.
GRAPHICS_HANDLER(F_DrawPrimitiveBeginTexture) { Draw_PrimitiveBegin(OBGI32(args, 0), int64_t(OBGPtr(args, 1))); }
GRAPHICS_HANDLER(F_DrawPrimitiveEnd) { Draw_PrimitiveEnd(); }
GRAPHICS_HANDLER(F_DrawVertex) { Draw_Vertex(OBGF(args, 0), OBGF(args, 1)); }
GRAPHICS_HANDLER(F_DrawVertexColour) { Draw_VertexColour(OBGF(args, 0), OBGF(args, 1), ColourArg(args, 2), OBGF(args, 3)); }

GRAPHICS_HANDLER(F_DrawVertexTexture) { Draw_VertexTexture(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3)); }

GRAPHICS_HANDLER(F_DrawVertexTextureColour)
{
    Draw_VertexTextureColour(OBGF(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), ColourArg(args, 4),
                             OBGF(args, 5));
}

// --- Vector-sprite anti-aliasing settings -------------------------------------------

GRAPHICS_HANDLER(F_DrawEnableSwfAA) { g_VectorAntiAlias.enabled = OBGB(args, 0); }

GRAPHICS_HANDLER(F_DrawSetSwfAALevel)
{
    const float level = OBGF(args, 0);
    // Clamps to 0..1 before storing: 1.5 is kept as 1 and -0.2 as 0.
    g_VectorAntiAlias.level = level < 0.0f ? 0.0f : level > 1.0f ? 1.0f : level;
}

// Returns the stored, clamped level and not the number last passed in. It is held in single
// precision, so 0.1 reads back as about 0.1000000015.
GRAPHICS_HANDLER(F_DrawGetSwfAALevel) { RValue_SetReal(&result, double(g_VectorAntiAlias.level)); }
