#include "Files/Graphics/Graphics_Text.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Files/Base/Csv.h"
#include "Files/Base/UTF8.h"
#include "Files/Debug/Debug_OverlayBars.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Run/GameData.h"

TextState g_TextState;

namespace {

constexpr int kNoWrap = 10000000;
constexpr uint16_t kCR = 13, kLF = 10, kSpace = 32;

CFontVL* s_current = nullptr; // the font of the running text operation

CFontVL* ChooseFont()
{
    s_current = Font_Exists(g_TextState.font) ? Font_Get(g_TextState.font) : Font_GetDefault();
    return s_current;
}

void AddLine(TextLineList* list, uint32_t start, uint32_t end)
{
    list->buffer[end] = 0;
    list->lines.push_back(start);
}

void SplitUnwrapped(TextLineList* list, uint32_t n)
{
    std::vector<uint16_t>& b = list->buffer;
    uint32_t s = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t c = b[i];
        if (c != kCR && c != kLF)
            continue;
        uint16_t pair = c == kCR ? kLF : kCR;
        bool twoUnits = i + 1 < n && b[i + 1] == pair;
        AddLine(list, s, i);
        if (twoUnits)
            ++i;
        s = i + 1;
    }
    if (s < n)
        AddLine(list, s, n);
}

void SplitWrapped(TextLineList* list, uint32_t n, int width, CFontVL* font)
{
    std::vector<uint16_t>& b = list->buffer; // b[n] is the terminator
    uint32_t s = 0;
    while (s < n) {
        uint32_t i = s;
        while (i < n && b[i] == kSpace) // leading spaces stay in the line, unmeasured
            ++i;
        const uint32_t text = i;
        if (text == n)
            return; // only spaces are left: they make no line
        int64_t sum = 0;
        while (i < n && sum < width && b[i] != kCR) {
            sum += font ? font->CharWidth(b[i]) : 0;
            ++i;
        }
        if (sum > width)
            --i; // the last character did not fit
        if (b[i] == kCR) {
            AddLine(list, s, i);
            s = i + 1;
            continue;
        }
        if (i == s)
            return; // not even the first character fits: the rest yields no lines
        bool trim = i == n || b[i] == kSpace;
        if (!trim) { // inside a word: back to the space before it
            do
                --i;
            while (i > s && b[i] != kSpace);
            if (i < text) {
                // The word after the leading spaces does not fit: they make no
                // line, and the word starts the next one.
                s = text;
                continue;
            }
            trim = i > s;
        }
        if (trim) {
            while (i > s && b[i - 1] == kSpace)
                --i;
            if (i != s)
                AddLine(list, s, i);
            s = i + 1;
            continue;
        }
        // A word wider than the width: the whole word is a line of its own.
        i = s;
        while (b[i] != kSpace && b[i] != 0)
            ++i;
        if (i != s)
            AddLine(list, s, i);
        s = i + 1;
    }
}

// The lines of the drawing and measuring calls, reused so that a call
// allocates nothing once its buffers have grown (each thread has its own).
TextLineList& ScratchLines()
{
    thread_local TextLineList lines;
    return lines;
}

// Splits with the current font; sep < 0 becomes its line height.
struct Layout {
    TextLineList& list = ScratchLines();
    int separation = 0;
    Layout(const char* text, int sep, int wrapWidth)
    {
        Text_SplitLines(text, wrapWidth, &list);
        separation = sep < 0 ? (s_current ? s_current->TextHeight(nullptr) : 0) : sep;
    }
};

// The horizontal offset of a line for the alignment (integer division toward zero).
int AlignOffset(int lineWidth)
{
    return g_TextState.halign == 1 ? -(lineWidth / 2) : g_TextState.halign == 2 ? -lineWidth : 0;
}

template <class DrawLine>
void DrawLines(float x, float y, const char* text, int sep, int wrapWidth, DrawLine drawLine)
{
    ChooseFont();
    Layout layout(text, sep, wrapWidth);
    if (!s_current)
        return;
    int lines = layout.list.Count();
    sep = layout.separation;
    if (g_TextState.valign == 1)
        y -= float((int64_t(sep) * lines) / 2);
    else if (g_TextState.valign == 2)
        y -= float(int64_t(sep) * lines);
    // Left-aligned lines start at x whatever their width.
    const bool measure = g_TextState.halign != 0;
    for (int i = 0; i < lines; ++i) {
        const uint16_t* line = layout.list.Line(i);
        if (*line)
            drawLine(measure ? x + float(AlignOffset(s_current->StringWidth(line))) : x, y, line);
        y += float(sep);
    }
}

template <class DrawLine>
void DrawLinesTransformed(float x, float y, const char* text, int sep, int wrapWidth, float xscale, float yscale,
                          float angle, DrawLine drawLine)
{
    ChooseFont();
    Layout layout(text, sep, wrapWidth);
    if (!s_current)
        return;
    float theta = angle * 3.1415927f / 180.0f;
    float s = std::sin(theta), c = std::cos(theta);
    sep = layout.separation;
    float sx = s * yscale * float(sep), sy = c * yscale * float(sep);
    int lines = layout.list.Count();
    if (g_TextState.valign == 1) {
        x -= float(lines) * sx * 0.5f;
        y -= float(lines) * sy * 0.5f;
    } else if (g_TextState.valign == 2) {
        x -= float(lines) * sx;
        y -= float(lines) * sy;
    }
    for (int i = 0; i < lines; ++i) {
        const uint16_t* line = layout.list.Line(i);
        if (*line) {
            const float width = g_TextState.halign != 0 ? float(s_current->StringWidth(line)) * xscale : 0.0f;
            float b = g_TextState.halign == 1 ? -(width * 0.5f) : g_TextState.halign == 2 ? -width : 0.0f;
            drawLine(x + b * c, y - b * s, line);
        }
        x += sx;
        y += sy;
    }
}

} // namespace

void Text_SetFont(int index)
{
    if (Font_Exists(index)) {
        g_TextState.font = index;
        return;
    }
    Font_GetDefault();
    g_TextState.font = -1;
}

void Text_SetHAlign(int value) { g_TextState.halign = value == 1 || value == 2 ? value : 0; }
void Text_SetVAlign(int value) { g_TextState.valign = value == 1 || value == 2 ? value : 0; }

CFontVL* Text_CurrentFont() { return ChooseFont(); }

void Text_SplitLines(const char* text, int wrapWidth, TextLineList* list)
{
    list->lines.clear();
    if (!text)
        return;
    if (wrapWidth < 0)
        wrapWidth = kNoWrap;
    // Old-format games turn "#" into a line break ("\\#" into "#"): that
    // rewrites the text, so it works on a copy (kept, so that it does not
    // allocate again). Any other text is decoded where it lies; the
    // conversion's count of characters never cuts its decoding short.
    const char* source = text;
    size_t limit;
    thread_local std::string copy;
    if (!g_GameHeader.newFormat && std::strchr(text, '#')) {
        copy.assign(text);
        limit = size_t(Text_ConvertHashNewlines(copy.data(), false));
        source = copy.c_str();
    } else {
        limit = std::strlen(text); // at least one byte a character
    }
    // The buffer only grows: the units written and the terminator are all that is read.
    if (list->buffer.size() < limit + 1)
        list->buffer.resize(limit + 1);
    uint16_t* units = list->buffer.data();
    const char* cursor = source;
    uint32_t n = 0;
    while (n < limit && *cursor) {
        const unsigned char lead = static_cast<unsigned char>(*cursor);
        if (lead < 0x80) { // one byte, one unit
            units[n++] = lead;
            ++cursor;
        } else {
            units[n++] = UTF8_ToUnit(UTF8_DecodeChar(&cursor));
        }
    }
    units[n] = 0;
    if (wrapWidth == kNoWrap)
        SplitUnwrapped(list, n);
    else
        SplitWrapped(list, n, wrapWidth, s_current);
}

int Text_Width(const char* text, int, int wrapWidth)
{
    ChooseFont();
    TextLineList& list = ScratchLines();
    Text_SplitLines(text, wrapWidth, &list);
    int width = 0;
    for (int i = 0; s_current && i < list.Count(); ++i)
        width = std::max(width, s_current->StringWidth(list.Line(i)));
    return width;
}

int Text_Height(const char* text, int separation, int wrapWidth)
{
    ChooseFont();
    Layout layout(text, separation, wrapWidth);
    int lines = layout.list.Count();
    if (lines == 0 || !s_current)
        return 0;
    return s_current->TextHeight(nullptr) + layout.separation * (lines - 1);
}

void Text_Draw(float x, float y, const char* text, int separation, int wrapWidth)
{
    const uint32_t colour = Draw_GetColour();
    const float alpha = Draw_GetAlpha();
    DebugOverlay_BeginTiming(0xFFFF00, "Text");
    DrawLines(x, y, text, separation, wrapWidth, [&](float lx, float ly, const uint16_t* line) {
        s_current->DrawString(lx, ly, line, colour, alpha);
    });
    DebugOverlay_EndTiming();
}

void Text_DrawColour(float x, float y, const char* text, int separation, int wrapWidth, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha)
{
    DrawLines(x, y, text, separation, wrapWidth, [&](float lx, float ly, const uint16_t* line) {
        s_current->DrawStringColour(lx, ly, line, c1, c2, c3, c4, alpha);
    });
}

void Text_DrawTransformed(float x, float y, const char* text, int separation, int wrapWidth, float xscale, float yscale,
                          float angle)
{
    const uint32_t colour = Draw_GetColour();
    const float alpha = Draw_GetAlpha();
    DebugOverlay_BeginTiming(0xFFFF00, "Text");
    DrawLinesTransformed(x, y, text, separation, wrapWidth, xscale, yscale, angle,
                         [&](float lx, float ly, const uint16_t* line) {
                             s_current->DrawStringTransformed(lx, ly, line, xscale, yscale, angle, colour, alpha);
                         });
    DebugOverlay_EndTiming();
}

void Text_DrawTransformedColour(float x, float y, const char* text, int separation, int wrapWidth, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha)
{
    DrawLinesTransformed(x, y, text, separation, wrapWidth, xscale, yscale, angle,
                         [&](float lx, float ly, const uint16_t* line) {
                             s_current->DrawStringTransformedColour(lx, ly, line, xscale, yscale, angle, c1, c2, c3,
                                                                    c4, alpha);
                         });
}

void Text_ResetState() { g_TextState = TextState(); }

void Draw_ResetState()
{
    Text_ResetState();
    Draw_SetAlpha(1.0f);
    Draw_SetColour(0);
}

void Draw_FreeDefaultFont()
{
    Font_FreeDefault();
    s_current = nullptr;
    Draw_ResetState();
}
