#pragma once
// Text layout and drawing with the current font: a UTF-8 text is split into
// lines (at line breaks and, with a wrap width, at spaces), aligned by the
// draw state's horizontal and vertical alignment and drawn line by line by
// the font. Also the font choice: the selected font of the font table, or
// the built-in font when the selection names none. Main thread only.
//
// In every operation a negative separation means the font's line height and a
// negative wrap width means no wrapping. Colours c1..c4 are the top-left,
// top-right, bottom-right and bottom-left script colours; angles in degrees.
//
// Line splitting (CR, LF, their pairs, "#" in old-format games, word wrap).
//
// Text_Width and Text_Height (word wrap looks at each character a bounded number of times: runs of
// spaces before a word that does not fit, or at the end, are passed over once).
//
// One glyph quad each through GR_D3D_DrawQuad (Files/Font/Font_Draw; left-aligned lines are not
// measured; the lines are split into per-thread buffers that are reused, and the text is copied
// only for the "#" rewrite; a font finds glyphs of codes below 256 by a direct table, inline in
// CFontVL::GetGlyph).
#include <cstddef>
#include <cstdint>
#include <vector>

class CFontVL;

// The text fields of the draw state: font index (-1 the built-in font),
// alignments 0 left/top, 1 centre/middle, 2 right/bottom.
struct TextState {
    int32_t font = -1;
    int32_t halign = 0;
    int32_t valign = 0;
};
extern TextState g_TextState;

// The lines of one text: the text decoded to UTF-16 (one unit per code
// point), each line terminated in place.
struct TextLineList {
    std::vector<uint16_t> buffer;
    std::vector<uint32_t> lines; // index of each line's first unit
    int Count() const { return int(lines.size()); }
    const uint16_t* Line(int i) const { return buffer.data() + lines[size_t(i)]; }
};

void Text_SetFont(int index);
void Text_SetHAlign(int value);
void Text_SetVAlign(int value);
// The font the next text operation uses (null when even the built-in font
// cannot be made).
CFontVL* Text_CurrentFont();

// Splits the text with the current font's widths; a null text gives no lines.
// In old-format games "#" breaks lines ("\#" is a "#").
void Text_SplitLines(const char* text, int wrapWidth, TextLineList* list);
int Text_Width(const char* text, int separation, int wrapWidth);
int Text_Height(const char* text, int separation, int wrapWidth);

// The plain draws take the draw state's colour and alpha; the colour draws
// their four colours and alpha.
void Text_Draw(float x, float y, const char* text, int separation, int wrapWidth);
void Text_DrawTransformed(float x, float y, const char* text, int separation, int wrapWidth, float xscale, float yscale,
                          float angle);
void Text_DrawColour(float x, float y, const char* text, int separation, int wrapWidth, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha);
void Text_DrawTransformedColour(float x, float y, const char* text, int separation, int wrapWidth, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha);

// Font -1, alignments 0.
void Text_ResetState();
// Game end: the text fields as Text_ResetState leaves them, and the draw
// colour and alpha as a run starts them (colour 0, alpha 1).
void Draw_ResetState();
// Runner end: the built-in font is deleted and the draw state reset.
void Draw_FreeDefaultFont();
