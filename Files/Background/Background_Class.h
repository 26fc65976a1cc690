#pragma once
// One background: a single image drawn whole, in part, stretched or tiled, and
// the source of legacy tiles and tile sets. A data background draws straight
// from its texture-page entry in the container; a run-time background holds
// its own bitmap, texture and owned entry over the whole bitmap.
#include <cstdint>
#include <string>

#include "Files/Graphics/Graphics_Bitmap32.h"

class TBitmap;
struct GameChunk;
struct TexturePageEntry;

constexpr uint32_t kBackgroundRecordSize = 68;

class CBackground {
public:
    CBackground();
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Back to no image: bitmap, owned entry and texture freed, size and flags 0.
    void Clear();
    // A BGND record at the container offset (checked by the reader).
    bool LoadFromRecord(const GameChunk& chunk, uint32_t record, bool newFormat);
    void Assign(const CBackground& source);
    // A background drawn from a shared (container) entry gets a bitmap of its
    // own read back from the entry's page, with its own texture and entry that
    // draw at the size the old entry drew. False when it already has a bitmap,
    // has no entry or the page cannot be read.
    bool ReadBack();

    void CreateFromBitmap(const TBitmap& image, bool transparent, bool smooth, bool preload, bool keepAlpha);
    void CreateColour(int width, int height, uint32_t colour, bool preload);
    void CreateGradient(int width, int height, uint32_t colour1, uint32_t colour2, int kind, bool preload);
    void SetAlphaFromBackground(const CBackground& source);
    // Image data recognised by its first bytes; false (with the console line) when no decoder reads it.
    bool Decode(const char* name, const uint8_t* bytes, size_t size, bool transparent, bool smooth, bool preload,
                bool keepAlpha);
    // The whole file at a resolved path decoded as Decode does; a file that
    // cannot be read or decoded leaves the background without an image.
    // True in either case.
    bool LoadFromFile(const std::string& path, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // Takes over 32-bit pixels (a memory-manager block), which become the
    // background's bitmap; false for null pixels.
    bool LoadFromPixels(uint8_t* pixels, int width, int height, bool transparent, bool smooth, bool preload,
                        bool keepAlpha);

    void CreateTexture();
    void FreeTexture();
    // The entry drawn: the container's entry, or an owned one over the bitmap.
    TexturePageEntry* BuildEntry();

    // The entry's address when there is one, else the texture id.
    int64_t GetTexture() const;
    TexturePageEntry* GetEntry() const { return m_entry; }
    int32_t GetTextureId() const { return m_textureId; }
    const CBitmap32* GetBitmap() const { return m_bitmap; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool GetTransparent() const { return m_transparent; }
    bool GetSmooth() const { return m_smooth; }
    bool GetPreload() const { return m_preload; }

    // Drawing through the entry when there is one, else the texture id; never
    // culled. Angles in degrees.
    void DrawSimple(float x, float y);
    void DrawExt(float x, float y, float xScale, float yScale, float angle, uint32_t colour, float alpha);
    // Nothing when a target size or the image size is 0 or less.
    void DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha);
    void DrawPart(float left, float top, float width, float height, float x, float y, float xScale, float yScale,
                  uint32_t colour, float alpha);
    bool DrawGeneral(float left, float top, float width, float height, float x, float y, float xScale, float yScale,
                     float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4, float alpha);
    void DrawTiled(float x, float y, float xScale, float yScale, bool tileX, bool tileY, float areaLeft, float areaTop,
                   float areaWidth, float areaHeight, uint32_t colour, float alpha);

    // Tile-set words of new-format records: tile width, tile height, border x,
    // border y, columns, then words 6 to 9.
    int32_t tileSet[9] = {};
    const uint8_t* tileData = nullptr;

private:
    // Clears the background for an image of width x height with these flags.
    // An image larger than the device's textures is replaced, with its console
    // line, by one of the size the device holds filled with 0xFFFF0000, made
    // here as the background's bitmap: true then.
    bool StartImage(int width, int height, bool transparent, bool smooth, bool preload, bool keepAlpha);

    int32_t m_width = 0, m_height = 0;
    bool m_transparent = false, m_smooth = false, m_preload = false;
    int32_t m_textureId = -1;
    CBitmap32* m_bitmap = nullptr;
    TexturePageEntry* m_entry = nullptr;
    bool m_ownsEntry = false;
};

// Tile sets (backgrounds with tile-set words): tile size, tile count, frames
// per tile, the frame time in microseconds, and the frame table's entry (the
// tile shown for an index and frame; 0 for nothing or outside the table).
int32_t Tileset_TileWidth(const CBackground* set);
int32_t Tileset_TileHeight(const CBackground* set);
int32_t Tileset_TileCount(const CBackground* set);
int32_t Tileset_FramesPerTile(const CBackground* set);
int64_t Tileset_FrameTime(const CBackground* set);
int32_t Tileset_FrameEntry(const CBackground* set, uint32_t index, int32_t frame);
