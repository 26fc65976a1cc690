#pragma once
// One font: character codes mapped to glyph rectangles on a texture, and the
// drawing of one line of UTF-16 text as textured quads. Four kinds share the
// class: texture fonts (a FONT record, glyphs on a texture-page entry), file
// fonts (a font file opened with FreeType, glyphs rasterised on first use into
// a glyph-cache texture), sprite fonts (one sprite frame per character) and
// the built-in font "debug" (a glyph table over built-in image 15).
// Main thread only.
#include <cstddef>
#include <cstdint>

#include "Files/Run/GameChunk.h"

struct FT_FaceRec_;
struct NativeTexture;

// The glyph layout of the FONT chunk (16 bytes; the kerning pairs that follow
// a record in the chunk are never read). Sprite fonts keep the frame index in
// width. x = y = -1: a file font's glyph not in the cache.
struct FontGlyph {
    uint16_t code;
    int16_t x, y, width, height;
    int16_t shift;  // advance of the pen
    int16_t offset; // x distance from the pen to the quad's left edge
    int16_t kerningCount;
};
static_assert(sizeof(FontGlyph) == 16, "FONT glyph records are 16 bytes");

struct GlyphCell {
    GlyphCell* next = nullptr;
    GlyphCell* previous = nullptr;
    FontGlyph* glyph = nullptr; // none while empty
    int32_t x = 0, y = 0;       // pixels on the cache texture
    uint32_t lastUse = 0;       // frame of last use
};

// The texture of a file font's glyphs: cells of the face's largest glyph box
// laid out with 2-pixel gaps, reused in the order they were filled.
class GlyphCache {
public:
    ~GlyphCache() { Reset(); }
    // Creates the side x side texture (white, alpha 0) and lays out the cells;
    // no texture (no device, a refused size) leaves no cells.
    void Init(int width, int height, FT_FaceRec_* face);
    // Renders the glyph into the next cell to reuse and returns it; null when
    // there are no cells. A cell used in this frame is reused only after the
    // vertex batch that may still sample it is drawn.
    GlyphCell* Fetch(FontGlyph* glyph, uint32_t frame, bool antiAliased);
    // Frees the cells and the face (the texture belongs to the font).
    void Reset();

    int TextureId() const { return textureId_; }
    FT_FaceRec_* Face() const { return face_; }
    int CellCount() const { return cellCount_; }
    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }
    const GlyphCell* Head() const { return head_; }

private:
    void ClearRect(int x, int y, int width, int height);

    GlyphCell* head_ = nullptr;
    GlyphCell* tail_ = nullptr;
    GlyphCell* cells_ = nullptr; // one block holding every cell
    NativeTexture* native_ = nullptr;
    int textureId_ = -1;
    int cellCount_ = 0;
    FT_FaceRec_* face_ = nullptr;
    int cellWidth_ = 0, cellHeight_ = 0;
    int textureWidth_ = 0, textureHeight_ = 0;
    int gapX_ = 2, gapY_ = 2;
};

class CFontVL {
public:
    CFontVL();
    virtual ~CFontVL();
    CFontVL(const CFontVL&) = delete;
    CFontVL& operator=(const CFontVL&) = delete;

    // Texture font from a FONT record at container offset at; throws
    // GameDataError ("bad game file") for a record, glyph list or glyph that
    // lies outside the container.
    bool LoadFromRecord(const GameChunk& chunk, uint32_t at);
    // File font; a file that cannot be read or opened leaves an empty font
    // (it measures 0 and draws nothing) with the reason on the debug console.
    void CreateFromFile(const char* fileName, int size, bool bold, bool italic, int first, int last);
    // The built-in font: records for codes first..last from the table (4 bytes
    // each: x, y, width, height), over the given texture.
    void CreateBuiltIn(const uint8_t* table, int first, int last, int textureId);
    // Sprite font: character i of the UTF-8 map stands for frame i (the map
    // is cut at the frame count; a space without a frame is added when the map
    // has none). Proportional: each character is as wide as its frame's
    // visible part, else as the sprite. False (an empty font) without the sprite.
    bool CreateFromSprite(int sprite, const char* map, bool proportional, int separation);

    // The glyph of the code, or U+25AF's, or null; file fonts rasterise it.
    FontGlyph* GetGlyph(uint16_t code)
    {
        // Texture and sprite fonts find a glyph of the direct table inline.
        if (code < kDirectGlyphs && !fileFont_ && directGlyph_[code] != 0)
            return &glyphs_[directGlyph_[code] - 1];
        return LookUpGlyph(code);
    }
    int CharWidth(uint16_t code);
    int StringWidth(const uint16_t* text);
    int TextHeight(const uint16_t* text) const;

    const char* GetName() const { return name_; }
    int GetSize() const { return size_; }
    bool GetBold() const { return bold_ != 0; }
    bool GetItalic() const { return italic_ != 0; }
    int GetFirst() const { return first_; }
    int GetLast() const { return last_; }
    int GetCharset() const { return charset_; }
    int GetAntialias() const { return antialias_; }
    int GetSpriteIndex() const { return spriteIndex_; }
    int GetGlyphCount() const { return glyphCount_; }
    const FontGlyph* GetGlyphs() const { return glyphs_; }
    float GetScaleX() const { return scaleX_; }
    float GetScaleY() const { return scaleY_; }
    float GetEdgeOffset() const { return edgeOffset_; }
    int GetOwnTexture() const { return ownTexture_; }
    const uint8_t* GetPageEntry() const { return pageEntry_; }
    const GlyphCache& GetGlyphCache() const { return cache_; }
    // The page entry when there is one (a texture-page handle), else the own texture id.
    int64_t GetTexture() const;

    // One line of zero-terminated UTF-16 text; colours are script colours
    // 0xBBGGRR (an alpha byte in bits 24..31 is kept), alpha 0..1, angles in degrees.
    void DrawString(float x, float y, const uint16_t* text, uint32_t colour, float alpha);
    void DrawStringTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                               uint32_t colour, float alpha);
    void DrawStringColour(float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha);
    void DrawStringTransformedColour(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                     uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

    // Start-up step: a font with an alpha bitmap gets its own texture from it.
    void InitTexture();
    void FreeTexture();
    // The empty state: size 12, range 32..128, no glyphs, no texture.
    void Clear();

private:
    bool LoadFreeType();
    // The index of the glyph of code by binary search; -1 for none.
    int FindGlyph(uint16_t code) const;
    // Fills the direct table from the sorted glyphs.
    void IndexGlyphs();
    // GetGlyph's every case.
    FontGlyph* LookUpGlyph(uint16_t code);
    // How the glyphs of one line are placed: scales, angle in degrees
    // (rotated: the quads turn about the pen), the edge offset, whether the
    // pen moves by the scaled shift, and whether a glyph without a texture
    // still moves the pen (the colour forms).
    struct GlyphRun {
        float xscale, yscale, angle;
        bool rotated;
        float edge;
        bool penScaled;
        bool colourForm;
    };
    // The texture the texture path draws with (-1: none) and the page
    // entry's x and y (0 without one).
    int DrawTexture(int* pageX, int* pageY) const;
    // The sprite path: draw(sprite, frame, x, y, t, h) for every glyph but
    // the space, at the pen moved along the angle by the scaled shifts.
    template <class Draw>
    void DrawSpriteGlyphs(float x, float y, const uint16_t* text, const GlyphRun& run, Draw draw);
    template <class Colours>
    void DrawGlyphs(float x, float y, const uint16_t* text, const GlyphRun& run, Colours colours);
    void DrawColoured(float x, float y, const uint16_t* text, const GlyphRun& run, uint32_t c1, uint32_t c2, uint32_t c3,
                      uint32_t c4, float alpha);

    char* name_ = nullptr;
    int32_t size_ = 0;
    uint8_t bold_ = 0, italic_ = 0;
    int32_t charset_ = 0;
    int32_t antialias_ = 0;
    int32_t first_ = 0, last_ = 0;
    int32_t spriteIndex_ = -1;
    int32_t textureWidth_ = 0, textureHeight_ = 0;
    int32_t lineHeight_ = 0;
    uint8_t* alphaBitmap_ = nullptr;
    int32_t ownTexture_ = -1;
    const uint8_t* pageEntry_ = nullptr; // texture fonts: in the game data; built-in font: pageEntryStore_
    uint8_t pageEntryStore_[22] = {};
    int32_t glyphCount_ = 0;
    FontGlyph* glyphs_ = nullptr; // sorted by code
    // Codes below kDirectGlyphs find their glyph here without a search: the
    // glyph's index + 1, 0 for none (made by IndexGlyphs after each sort).
    static constexpr int kDirectGlyphs = 256;
    int32_t directGlyph_[kDirectGlyphs] = {};
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
    float edgeOffset_ = 0.5f;
    uint8_t* fileData_ = nullptr;
    size_t fileSize_ = 0;
    GlyphCache cache_;
    GlyphCell** cells_ = nullptr; // file fonts: per glyph the cell last filled for it
    bool fileFont_ = false;
};
