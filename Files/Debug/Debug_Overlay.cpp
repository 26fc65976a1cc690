/*
 * Draws a debug layer over the game's window and lets mouse clicks control it. Once per frame
 * DebugOverlay_FrameEndDraw reads a mouse release, scales it and passes it to
 * DebugOverlay_HandleClick, which changes the switches in g_DebugOverlay; it then draws the timing
 * bars and the panel those switches ask for, so a click shows in the same frame. Shapes and glyphs
 * end up as quads written into vertices from GR_D3D_AllocVerts, and a failed allocation just
 * leaves that piece out. The printing functions share one formatter and one text routine, which
 * also measures.
 */
#include "Files/Debug/Debug_Overlay.h"

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics/Graphics_ViewUpdate.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/IO/IO_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One step of a click sequence, with the number of cells a click may be off in each direction.
struct SequenceCell {
    int column, row, tolerance; // cells of a 10 x 10 grid over the window
};
// Opens the panel: the four corners clockwise from the top left, twice round the top.
constexpr SequenceCell kPanelSequence[7] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1},
                                            {0, 0, 1}, {9, 0, 1}, {5, 5, 1}};
// Opens the switch menu while the panel is shown: the centre between the corners.
constexpr SequenceCell kSwitchSequence[8] = {{5, 5, 1}, {0, 0, 1}, {5, 5, 1}, {9, 0, 1},
                                             {5, 5, 1}, {9, 9, 1}, {5, 5, 1}, {0, 9, 1}};

bool Matches(const SequenceCell& cell, int column, int row)
{
    // With tolerance 1 the cell {9, 0} accepts columns 8 and 9 in rows 0 and 1, so a corner need
    // not be hit exactly.
    return std::abs(column - cell.column) <= cell.tolerance && std::abs(row - cell.row) <= cell.tolerance;
}

constexpr float kBarDepth = 0.5f, kTickDepth = 0.4f, kTextDepth = 0.7f;
// The longest text printed, without its closing zero; the buffer is one character larger.
constexpr int kFormattedMax = 2048;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

// Two triangles that share the diagonal from top left to bottom right. The pointer is taken by
// reference and moves on six vertices, so successive calls fill one allocation, which must have
// room for them.
void PutQuad(VertexTex*& v, float x1, float y1, float x2, float y2, float z, uint32_t colour, float u1, float v1,
             float u2, float v2)
{
    *v++ = VertexTex{x1, y1, z, colour, u1, v1};
    *v++ = VertexTex{x2, y1, z, colour, u2, v1};
    *v++ = VertexTex{x2, y2, z, colour, u2, v2};
    *v++ = VertexTex{x2, y2, z, colour, u2, v2};
    *v++ = VertexTex{x1, y2, z, colour, u1, v2};
    *v++ = VertexTex{x1, y1, z, colour, u1, v1};
}

// The bars' colours are given with red in the high byte of the three.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16); }

// The glyph page of the built-in debug font, or null without one.
NativeTexture* FontTexture()
{
    CFontVL* font = Font_GetDefault();
    const auto* entry = font ? reinterpret_cast<const TexturePageEntry*>(font->GetPageEntry()) : nullptr;
    return entry ? GR_Texture_GetNative(entry->textureId) : nullptr;
}

// The next tab stop: x moves up to a multiple of 64 (x stays when it is one).
float TabStop(float x)
{
    // The cast drops fractions, which the next line makes up for: 10 gives 64 and 64 stays 64, but
    // 64.5 also gives 64, which lies behind x, so it is moved on to 128.
    const float stop = static_cast<float>(static_cast<int>(x + 63) / 64 * 64);
    return stop < x ? stop + 64 : stop;
}

// Draws (or, without a texture, only measures) the text; returns its width.
// A glyph is as wide as its advance, as in the built-in font "debug".
float Text(NativeTexture* texture, float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
           int length)
{
    const float start = x;
    // A negative length means the text ends at its zero.
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    for (int i = 0; i < length; ++i) {
        // Read as unsigned, so characters above 127 look up glyphs 128 to 255 and not negative
        // numbers.
        const int c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            x = TabStop(x);
            continue;
        }
        const BuiltinGlyph* g = BuiltinFont_Glyph(c);
        // A character without a glyph takes no width.
        if (!g)
            continue;
        // A space moves x but needs no quad. A null texture skips the drawing and leaves the same
        // loop to measure, so measured and drawn widths follow the same rules.
        if (c != ' ' && texture) {
            auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, texture, 24, 6));
            // Glyph positions are in texels of a 256 by 128 page, so the divisions turn them into
            // texture coordinates: texel 64 across becomes 0.25.
            if (v)
                PutQuad(v, x, y, x + g->advance * xscale, y + g->height * yscale, kTextDepth, colour, g->x / 256.0f,
                        g->y / 128.0f, (g->x + g->advance) / 256.0f, (g->y + g->height) / 128.0f);
        }
        x += g->advance * xscale;
    }
    return x - start;
}

// The three printing forms over one formatted text.
enum class Placement { AtX, Outlined, Centred };

float PrintFormatted(Placement placement, float x, float y, uint32_t outline, uint32_t colour, const char* format,
                     va_list args)
{
    if (!format)
        return 0;
    char text[kFormattedMax + 1];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    // vsnprintf returns the length the full text would have had, even when it was cut. A text of
    // 3000 characters is therefore limited to the 2048 in the buffer, and an error becomes an
    // empty text.
    const int length = n < 0 ? 0 : (n > kFormattedMax ? kFormattedMax : n);
    NativeTexture* texture = FontTexture();
    switch (placement) {
    case Placement::AtX:
        return Text(texture, x, y, 1, 1, colour, text, length);
    case Placement::Outlined: {
        static constexpr float kOffsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        // The outline is the text drawn four times, one unit off along each diagonal; the text
        // itself must come last to lie over it. The 2 added to the width covers the outline on
        // both sides.
        for (const auto& d : kOffsets)
            Text(texture, x + d[0], y + d[1], 1, 1, outline, text, length);
        return Text(texture, x, y, 1, 1, colour, text, length) + 2;
    }
    case Placement::Centred: // x is the width to centre in
        // Measured first, then drawn: a text 100 wide in a width of 640 starts at (641 - 100) / 2
        // = 270.5.
        return Text(texture, (x + 1 - Text(nullptr, 0, 0, 1, 1, 0, text, length)) / 2, y, 1, 1, colour, text, length);
    }
    return 0;
}

// The timing bars across the top of the window, then the quarter ticks.
void DrawBars(float width)
{
    const DebugOverlayState& o = g_DebugOverlay;
    // The full width stands for kDebugOverlayTimeScale microseconds, so a bar that starts halfway
    // through that span starts in the middle of the window.
    const float perMicrosecond = width / static_cast<float>(kDebugOverlayTimeScale);
    auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, Draw_WhiteTexture(), 24, 6 * o.barCount));
    if (v) {
        // The first bar's end is taken as the end of the frame, so bar 0 has to be the one that
        // spans it.
        const uint64_t frameEnd = o.bars[0].end;
        for (int i = 0; i < o.barCount; ++i) {
            const DebugOverlayBar& bar = o.bars[i];
            // A bar still open when the frame closed runs to the frame's end.
            const uint64_t end = bar.end >= bar.start ? bar.end : (frameEnd > bar.start ? frameEnd : bar.start);
            // The times are subtracted as integers before the cast, since a float cannot hold a
            // large microsecond count exactly.
            const float x1 = static_cast<float>(bar.start - o.frameStart) * perMicrosecond;
            const float x2 = static_cast<float>(end - o.frameStart) * perMicrosecond;
            PutQuad(v, x1, 10, x2, 20, kBarDepth, SwapRedBlue(bar.colour), 0, 0, 0, 0);
        }
    }
    auto* t = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_LINELIST, Draw_WhiteTexture(), 24, 10));
    if (!t)
        return;
    // Whole pixels: at a width of 1366 the quarter is 341 and the fifth tick stands at 1364.
    const int quarter = static_cast<int>(width) / 4;
    for (int i = 0; i < 5; ++i) {
        const float x = static_cast<float>(i * quarter);
        *t++ = VertexTex{x, 8, kTickDepth, kWhite, 0, 0};
        *t++ = VertexTex{x, 20, kTickDepth, kWhite, 0, 0};
    }
}

void DrawPanel(float width)
{
    const DebugOverlayState& o = g_DebugOverlay;
    // The translucent background is drawn first, so the texts come after it.
    DebugOverlay_DrawRect(0, 0, width, 100, 0xC0000000u);
    DebugOverlay_PrintCentred(40, width, kWhite, "Ombra Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908", ' ');
    if (g_GameHeader.read)
        DebugOverlay_PrintCentred(54, width, kWhite, "Game : %s v%d.%d", g_GameHeader.fileName.c_str(),
                                  g_GameOptions.versionMajor, g_GameOptions.versionMinor);
    // HandleClick tests for a click at this same place, and at those of the two labels below. A
    // label that moves needs its hit area moved with it.
    DebugOverlay_Print(width - 80, 80, kWhite, "CLOSE");
    if (o.switches & DEBUG_OVERLAY_SWITCH_MENU) {
        DebugOverlay_Print(10, 10, kWhite, "FPS : %s", (o.switches & DEBUG_OVERLAY_TIMING) ? "ON" : "OFF");
        DebugOverlay_Print(10, 30, kWhite, "AUDIO : %s", (o.switches & DEBUG_OVERLAY_AUDIO) ? "ON" : "OFF");
    }
}

// A release of mouse button 1 this frame, at the mouse's position scaled from
// the window to the room (or to the first view's port while views show).
void ReadMouse()
{
    if (!IO_MouseReleased(1, 0))
        return;
    float x = static_cast<float>(IO_MouseX()), y = static_cast<float>(IO_MouseY());
    const int windowWidth = g_MainWindow.clientWidth, windowHeight = g_MainWindow.clientHeight;
    // Without a room, or with a client area of zero size, the position stays unscaled; the size
    // test also prevents a division by zero.
    if (const CRoom* room = Room_Current(); room && windowWidth > 0 && windowHeight > 0) {
        float w = static_cast<float>(room->width), h = static_cast<float>(room->height);
        if (room->viewsEnabled && room->views[0] && room->views[0]->visible) {
            w = static_cast<float>(room->views[0]->portWidth);
            h = static_cast<float>(room->views[0]->portHeight);
        }
        // In a window 1280 wide showing a room 640 wide, x 640 becomes 320.
        x = x * w / static_cast<float>(windowWidth);
        y = y * h / static_cast<float>(windowHeight);
    }
    DebugOverlay_HandleClick(static_cast<int>(x), static_cast<int>(y), GR_Window_GetDesiredWidth(),
                             GR_Window_GetDesiredHeight());
}

void Draw()
{
    const DebugOverlayState& o = g_DebugOverlay;
    // Leaves before the window draw is begun, so Overlay_BeginWindowDraw is always matched by its
    // end call below.
    if (!(o.switches & (DEBUG_OVERLAY_TIMING | DEBUG_OVERLAY_PANEL)) || !GR_D3D_Device())
        return;
    Overlay_BeginWindowDraw();
    if (o.switches & DEBUG_OVERLAY_TIMING) {
        DrawBars(static_cast<float>(g_D3D.backBufferWidth));
        DebugOverlay_Printf(0, 0, kBlack, kWhite, "%dfps\t\t(%d)(%d)", o.displayedRate, o.textureChanges, o.drawBatches);
    }
    if (o.switches & DEBUG_OVERLAY_PANEL)
        DrawPanel(static_cast<float>(GR_Window_GetDesiredWidth()));
    Overlay_EndWindowDraw();
}

} // namespace

void DebugOverlay_FrameEndDraw()
{
    ReadMouse();
    Draw();
}

void DebugOverlay_DrawRect(float x, float y, float width, float height, uint32_t colour)
{
    auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, Draw_WhiteTexture(), 24, 6));
    if (v)
        PutQuad(v, x, y, x + width, y + height, kBarDepth, colour, 0, 0, 0, 0);
}

float DebugOverlay_Text(float x, float y, float xscale, float yscale, uint32_t colour, const char* text, int length)
{
    return Text(FontTexture(), x, y, xscale, yscale, colour, text, length);
}

// The null texture makes Text measure without drawing.
float DebugOverlay_TextWidth(const char* text, int length) { return Text(nullptr, 0, 0, 1, 1, 0, text, length); }

void DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintFormatted(Placement::AtX, x, y, 0, colour, format, args);
    va_end(args);
}

float DebugOverlay_Printf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const float width = PrintFormatted(Placement::Outlined, x, y, outline, colour, format, args);
    va_end(args);
    return width;
}

void DebugOverlay_PrintCentred(float y, float width, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The width goes in the place of x, which is how the centred form reads it.
    PrintFormatted(Placement::Centred, width, y, 0, colour, format, args);
    va_end(args);
}

void DebugOverlay_HandleClick(int x, int y, int windowWidth, int windowHeight)
{
    DebugOverlayState& o = g_DebugOverlay;
    // At a width of 640 this accepts x 561 to 623 and y 81 to 95. Closing the panel also closes
    // the switch menu, which is drawn only inside it.
    if ((o.switches & DEBUG_OVERLAY_PANEL) && x > windowWidth - 80 && x < windowWidth - 16 && y >= 81 && y <= 95) {
        o.switches &= static_cast<uint8_t>(~(DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_SWITCH_MENU));
        return;
    }
    // While the menu is open it takes the remaining clicks, so no sequence advances. The areas are
    // x 11 to 73 with y 11 to 25 for the timing, and y 31 to 45 for the audio.
    if (o.switches & DEBUG_OVERLAY_SWITCH_MENU) {
        if (x >= 11 && x <= 73 && y >= 11 && y <= 25)
            o.switches ^= DEBUG_OVERLAY_TIMING;
        else if (x > 10 && x < 10 + 64 && y > 30 && y < 30 + 16)
            o.switches ^= DEBUG_OVERLAY_AUDIO;
        return;
    }
    if (windowWidth <= 0 || windowHeight <= 0)
        return;
    const bool panelShown = (o.switches & DEBUG_OVERLAY_PANEL) != 0;
    const SequenceCell* sequence = panelShown ? kSwitchSequence : kPanelSequence;
    const uint32_t length = panelShown ? 8 : 7;
    // The two sequences share one counter. Closing the panel seven steps into the eight-step
    // sequence leaves 7, which is past the end of the seven-step one, so it starts over.
    if (o.clickSequence >= length)
        o.clickSequence = 0;
    // Multiplied in 64 bits before dividing, which keeps the fraction: in a width of 640, x 320
    // gives column 5 and x 639 gives column 9.
    int column = static_cast<int>(static_cast<int64_t>(x) * 10 / windowWidth);
    int row = static_cast<int>(static_cast<int64_t>(y) * 10 / windowHeight);
    if (!Matches(sequence[o.clickSequence], column, row)) {
        // A wrong click starts the sequence over and is not itself tried as a first step.
        o.clickSequence = 0;
        return;
    }
    // Counts the match, and on the last step opens the menu if the panel was shown, or else the
    // panel.
    if (++o.clickSequence == length) {
        o.clickSequence = 0;
        o.switches |= panelShown ? DEBUG_OVERLAY_SWITCH_MENU : DEBUG_OVERLAY_PANEL;
    }
}

void DebugOverlay_BeginDraw() { Overlay_BeginWindowDraw(); }

void DebugOverlay_EndDraw() { Overlay_EndWindowDraw(); }

float DebugOverlay_LineHeight()
{
    CFontVL* font = Font_GetDefault();
    const FontGlyph* glyph = font ? font->GetGlyph(64) : nullptr;
    // Glyph 64 stands in for the height of a line, with 2 added as spacing; without a font or that
    // glyph the result is 2.
    return float((glyph ? glyph->height : 0) + 2);
}
