#pragma once
// One sprite asset: size, origin, bounding box, collision options, frames and
// masks. A sprite is a bitmap sprite (kind 0: each frame a texture-page entry;
// frames made at run time also keep their pixels, a texture id and an entry of
// their own), a vector sprite (kind 1) or a skeleton sprite (kind 2). Data
// sprites read from the container point at their entries and stored mask bits
// in place and copy nothing; their masks are unpacked on the first precise
// collision test.
//
// A skeleton sprite owns its CSkeletonSprite (Files/Animation/), made from a
// record's body or from a ".json" file with its atlas. A vector sprite owns its
// VectorModel (Sprite_Vector.h), read from a record's body or a ".obs" file.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Sprite/Sprite_Record.h"

class CBitmap32;
class CSkeletonSprite;
struct NativeTexture;
struct VectorModel;
struct VectorItem;
struct VectorObject;
struct Matrix4;
class TBitmap;

// One collision mask: width * height cells, row-major, 1 solid.
struct SpriteMask {
    std::vector<uint8_t> cells;
};

// Where one frame of a sprite stands for a precise collision test.
struct SpritePlacement {
    int32_t frame = 0;
    int32_t bbox[4] = {}; // the instance's box in room pixels, inclusive
    float x = 0, y = 0;
    float xscale = 1, yscale = 1;
    float angle = 0; // degrees
};

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    void Clear();
    // Fills the sprite from a checked record (SpriteRecord_Read).
    bool LoadFromRecord(const GameChunk& chunk, const SpriteRecordLayout& record);

    // Image data: JPEG, GIF or PNG chosen by the first bytes as described by
    // each; false (sprite unchanged) when no decoder gives pixels.
    bool LoadFromImageData(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent, bool smooth,
                           int originX, int originY, bool keepAlpha);
    bool LoadFromPNG(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent, bool smooth,
                     int originX, int originY, bool keepAlpha);
    bool LoadFromJPEG(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent, bool smooth,
                      int originX, int originY, bool keepAlpha);
    bool LoadFromGIF(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent, bool smooth,
                     int originX, int originY, bool keepAlpha);
    // Decoded 32-bit pixels (0xAARRGGBB): a horizontal strip of frames. A
    // frame larger than the device's textures is refused (false, with a
    // console line).
    bool LoadFromPixels(const uint8_t* pixels, int width, int height, int frames, bool precise, bool transparent,
                        bool smooth, int originX, int originY, bool keepAlpha);
    // LoadFromPixels of a memory-manager block of decoded pixels that the
    // load takes over (null: no image): the decoded image is the only copy.
    bool LoadFromDecoded(uint8_t* pixels, int width, int height, int frames, bool precise, bool transparent,
                         bool smooth, int originX, int originY, bool keepAlpha);
    // The frames cut from the block, taken over (null: no image).
    void LoadStrip(uint8_t* pixels, int width, int height, bool transparent, bool smooth, int frames, bool keepAlpha);
    void CreateFromBitmap(const TBitmap& bitmap, bool precise, bool transparent, bool smooth, bool preload, int originX,
                          int originY, bool keepAlpha);
    void AddFrameFromBitmap(const TBitmap& bitmap, bool transparent, bool smooth, bool keepAlpha);

    void Assign(const CSprite& source);
    void Merge(const CSprite& source);
    void SetAlphaFromSprite(const CSprite& source);

    // Box, radius and masks.
    void SetBBox(const int32_t rectangle[4]);
    void SetBBoxMode(int32_t mode);
    void SetPrecise(bool precise);
    void ComputeBoundingRadius();
    void ComputeBoundingBox();
    void UnpackMasks();
    void BuildDefaultMasks();
    void BuildMask(bool separate, int32_t boxMode, const int32_t rectangle[4], int32_t maskKind, int32_t tolerance);
    void BuildFrameMask(const SpriteMask* accumulator, SpriteMask& mask, const CBitmap32& bitmap, int32_t maskKind,
                        int32_t tolerance) const;
    void FreeMasks();

    // Frames and textures of run-time frames.
    void CreateTextures();
    void BuildFrameEntries();
    void FreeTextures();
    bool ReadBackFrames();
    // -1 without frames (or for vector sprites); the frame wraps; a data
    // sprite's entry handle, else the frame's texture id.
    int64_t GetFrameTexture(int frame) const;
    // The texture id of a run-time frame (wrapped), -1 when it has none.
    int FrameTextureId(int frame) const;
    // The entry of a frame (wrapped), null when it has none.
    TexturePageEntry* FrameEntry(int frame) const;
    // The frame's bitmap as a new 32-bit TBitmap (caller deletes); null when none.
    TBitmap* GetFrameBitmap(int frame) const;
    // {left, top, right, bottom} of the frame's visible part; all 0 outside the frames.
    void GetFrameBounds(int frame, int32_t out[4]) const;

    // Drawing (Sprite_Draw.h). DrawGeneral, DrawPart and DrawPos draw bitmap
    // frames only, DrawStretched and DrawTiled bitmap and vector frames.
    // DrawGeneral culls by the part's half diagonal; the others do not cull.
    bool DrawGeneral(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                     uint32_t colour4, float alpha);
    bool DrawPart(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha);
    // Origin (0, 0), scaled to the target size.
    bool DrawStretched(int frame, float x, float y, float width, float height, uint32_t colour, float alpha);
    bool DrawTiled(int frame, float x, float y, float xscale, float yscale, bool tileAcross, bool tileDown,
                   float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);
    // Sprites with entries only.
    bool DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);

    // Vector sprites (Sprite_Vector, Sprite_VectorDraw). AdoptVectorModel takes
    // over a read model (VectorModel_Read) and its textures are made: size,
    // box, origin, masks and frames come from the model; a record sprite
    // (loaded from data) keeps its record's box and origin unless precise.
    // LoadVectorFile reads a whole ".obs" file at a found path into a vector
    // sprite (false, sprite unchanged, when it cannot be read or is malformed).
    void AdoptVectorModel(VectorModel* model, int originX, int originY);
    bool LoadVectorFile(const std::string& path, int originX, int originY);
    void FreeVectorData();
    bool DrawVector(int frame, float originX, float originY, float x, float y, float xscale, float yscale, float angle,
                    uint32_t colour, float alpha);
    // Tiles of a vector frame over the area: wrapped first columns and rows,
    // ceil(area / tile) + 1 of them along each tiled axis.
    bool DrawVectorTiled(int frame, float x, float y, float xscale, float yscale, bool tileAcross, bool tileDown,
                         float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                         float alpha);
    const VectorItem* FindVectorItem(int32_t id) const;
    // The point lies in a fill triangle of the item placed at (x, y).
    bool CollisionShape(int32_t id, float x, float y, float angle, float xscale, float yscale, float px, float py);
    // Id -1 begins and -2 ends a run of shape draws whose clips live across calls.
    void DrawShape(int32_t id, int32_t depth, int32_t clipDepth, float x, float y, float xscale, float yscale,
                   float angle, uint32_t colour, uint32_t addendColour, float alpha);
    // Draws nothing.
    void DrawShapeString(int32_t frame, const char* text);
    // How one placed shape is coloured (colours 0xAARRGGBB; transforms blue, green, red, alpha).
    struct ShapePaintArgs {
        uint32_t draw = 0, outer = 0;
        int32_t multiplier[4] = {256, 256, 256, 256}, addend[4] = {}, outerAddend[4] = {};
        bool textured = false;
        NativeTexture* texture = nullptr;
        float u = 0, v = 0;
    };
    void RenderShape(const VectorItem& item, const Matrix4& matrix, float fringeWidth, bool antiAlias,
                     const ShapePaintArgs& paint);
    const VectorModel* Vector() const { return m_vector; }

    // Precise collision tests (the box test already held).
    bool CollisionPoint(const SpritePlacement& at, int32_t px, int32_t py);
    bool CollisionRectangle(const SpritePlacement& at, const int32_t rectangle[4]);
    bool CollisionEllipse(const SpritePlacement& at, const int32_t rectangle[4]);
    bool CollisionLine(const SpritePlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    // The mask of a frame (frame index modulo the mask count); null without built masks.
    const SpriteMask* MaskFor(int frame) const;
    // Whether frame pixel (u, v) lies inside the frame on a solid cell (every
    // cell inside counts as solid without a mask).
    bool MaskCell(const SpriteMask* mask, int u, int v) const;

    // Whether the sprite has entries that belong to the container or another sprite.
    bool HasSharedEntries() const { return !m_entries.empty() && !m_ownsEntries; }
    bool HasEntries() const { return !m_entries.empty(); }
    // The wrapped frame index (Algorithm of every draw); -1 without frames.
    int WrapFrame(int frame) const;

    // Fields read by the instance, collision and drawing code.
    int32_t m_bboxMode = 0;
    int32_t m_bbox[4] = {}; // left, top, right, bottom
    int32_t m_frameCount = 0;
    int32_t m_width = 1, m_height = 1;
    int32_t m_originX = 0, m_originY = 0;
    int32_t m_boundingRadius = 0;
    bool m_precise = true;
    bool m_masksBuilt = false;
    bool m_transparent = true;
    bool m_smooth = false;
    bool m_preload = true;
    bool m_separateMasks = true;
    std::vector<SpriteMask> m_masks;
    std::vector<CBitmap32*> m_bitmaps;
    std::vector<int32_t> m_textures;
    const char* m_name = nullptr; // borrowed from the sprite table
    int32_t m_index = 0;
    float m_playbackSpeed = 30.0f;
    int32_t m_playbackSpeedType = 0;
    int32_t m_kind = kSpriteKindBitmap;
    bool m_loadedFromData = false;
    // Kept bodies of vector and skeleton records (inside the container).
    const uint8_t* m_body = nullptr;
    uint32_t m_bodyBytes = 0;
    uint32_t m_skeletonWords[5] = {};
    CSkeletonSprite* m_skeleton = nullptr; // owned; kind 2 only
    VectorModel* m_vector = nullptr;       // owned; kind 1 only

private:
    ShapePaintArgs PaintFor(uint32_t colour, float alpha) const;
    void DrawVectorObject(const VectorObject& object, const Matrix4& matrix, const ShapePaintArgs& paint, bool antiAlias);
    // The entry of an index of the entry list (not wrapped), null outside it.
    const TexturePageEntry* FrameEntryAt(int32_t index) const
    {
        return index >= 0 && size_t(index) < m_entries.size() ? m_entries[size_t(index)] : nullptr;
    }
    void FreeBitmaps();
    void FreeOwnedEntries();
    void RebuildFrames(bool boxAndMasks);
    // The start of the single-sprite tests: false with their answer when there is
    // no mask to read (no frames: false; no built masks: true, the box held).
    bool PreciseStart(int frame, const SpriteMask** mask, bool* answer);
    template <class Inside>
    bool ScanArea(const SpritePlacement& at, int32_t left, int32_t top, int32_t right, int32_t bottom, Inside inside);

    // Entries: container entries (not owned) or entries made for run-time frames.
    std::vector<TexturePageEntry*> m_entries;
    bool m_ownsEntries = false;
    // Stored mask bits of a data sprite (inside the container).
    int32_t m_storedMaskCount = 0;
    const uint8_t* m_storedMaskBits = nullptr;

    friend int32_t Sprite_Duplicate(int32_t index);
};

// True when some room pixel of the two boxes' overlap is solid in both frames.
bool PreciseCollision(CSprite* sprite1, const SpritePlacement& at1, CSprite* sprite2, const SpritePlacement& at2);
