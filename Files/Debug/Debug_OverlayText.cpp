#include "Files/Debug/Debug_OverlayText.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Files/Debug/Debug_Overlay.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_ViewUpdate.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Sound/Audio_Debug.h"
#include "Files/Sound/Audio_Main.h"

namespace {

TextState s_savedText;

// 0xAARRGGBB as a script colour (0xBBGGRR) and an alpha.
uint32_t ScriptColour(uint32_t argb)
{
    return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
}
float Alpha(uint32_t argb) { return float(argb >> 24) / 255.0f; }

void DrawText(float x, float y, const char* text, uint32_t argb)
{
    const uint32_t c = ScriptColour(argb);
    Text_DrawColour(x, y, text, -1, -1, c, c, c, c, Alpha(argb));
}

} // namespace

void DebugOverlay_BeginDraw()
{
    Overlay_BeginWindowDraw();
    s_savedText = g_TextState;
    g_TextState = TextState();
}

void DebugOverlay_EndDraw()
{
    g_TextState = s_savedText;
    Overlay_EndWindowDraw();
}

void DebugOverlay_Printf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    if (!format)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DrawText(x - 1, y, text, outline);
    DrawText(x + 1, y, text, outline);
    DrawText(x, y - 1, text, outline);
    DrawText(x, y + 1, text, outline);
    DrawText(x, y, text, colour);
}

void DebugOverlay_DrawRect(float x, float y, float width, float height, uint32_t colour)
{
    auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, Draw_WhiteTexture(), 24, 6));
    if (!v)
        return;
    const float x2 = x + width, y2 = y + height;
    const float points[6][2] = {{x, y}, {x2, y}, {x2, y2}, {x2, y2}, {x, y2}, {x, y}};
    for (const auto& p : points)
        *v++ = VertexTex{p[0], p[1], 0.5f, colour, 0.0f, 0.0f};
}

float DebugOverlay_TextWidth(const char* text, int limit)
{
    std::string cut = limit >= 0 ? std::string(text).substr(0, size_t(limit)) : std::string(text);
    const TextState saved = g_TextState;
    g_TextState = TextState();
    const int width = Text_Width(cut.c_str(), -1, -1);
    g_TextState = saved;
    return float(width);
}

float DebugOverlay_LineHeight()
{
    CFontVL* font = Font_GetDefault();
    const FontGlyph* glyph = font ? font->GetGlyph(64) : nullptr;
    return float((glyph ? glyph->height : 0) + 2);
}

void DebugOverlay_DrawAudio()
{
    const uint8_t switches = g_DebugOverlay.switches;
    if (!g_D3D.device || !(switches & (DEBUG_OVERLAY_AUDIO | DEBUG_OVERLAY_AUDIO_SYNC)))
        return;
    DebugOverlay_BeginDraw();
    if (switches & DEBUG_OVERLAY_AUDIO)
        AudioDebug_Draw();
    if (switches & DEBUG_OVERLAY_AUDIO_SYNC)
        Audio_DrawSyncGroupDebug();
    DebugOverlay_EndDraw();
}
