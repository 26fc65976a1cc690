/*
 * Holds one background image in one of two forms and draws it. A loaded record borrows a
 * texture-page entry from the container; a made or decoded image fills m_bitmap, from which
 * CreateTexture uploads a texture and BuildEntry, called after it, allocates an entry naming that
 * texture. m_ownsEntry tells the two forms apart and decides whether the entry is freed. Drawing
 * goes through m_entry when it is set and through m_textureId otherwise. Tile-set records add
 * words and a frame table, which the Tileset functions read.
 */
#include "Files/Background/Background_Class.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/Graphics_ImageFile.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/IO/LoadSave.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Run/GameChunk.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr float kDegreesToRadians = 3.1415927410125732f / 180.0f;

// A background made at run time is bounded as textures are: sides within the
// device's largest texture and pixels within what it holds. False, with the
// creation error on the debug console, for a size beyond them.
bool FitsDevice(int width, int height)
{
    // The sides are raised to 1 for this test alone, because a negative side would turn into a
    // huge uint64_t in the pixel count. The caller's values stay as they were.
    const int limit = GR_D3D_GetMaxTextureSize();
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width <= limit && height <= limit && GR_D3D_ImagePixelsFit(uint64_t(width), uint64_t(height))) return true;
    dbg_csol->Output("Error creating background: image width or height exceeds maximum texture size of %d\n", limit);
    return false;
}

} // namespace

CBackground::CBackground() { Clear(); }

CBackground::~CBackground() { Clear(); }

void CBackground::Clear()
{
    delete m_bitmap;
    m_bitmap = nullptr;
    // A container entry is merely let go. An owned one has its handle forgotten before the block
    // is freed, because a later allocation may get the same address.
    if (m_ownsEntry) {
        TextureHandle_Forget(reinterpret_cast<const uint8_t*>(m_entry));
        MemoryManager::Free(m_entry);
    }
    m_ownsEntry = false;
    GR_Texture_Free(m_textureId);
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = false;
    m_entry = nullptr;
    m_textureId = -1;
    std::fill(tileSet, tileSet + 5, 0);
}

// The entry and the frame table are used where they lie in the container, not copied, so its data
// must outlive the background. An entry offset of 0 leaves the background without an image.
bool CBackground::LoadFromRecord(const GameChunk& chunk, uint32_t record, bool newFormat)
{
    Clear();
    m_transparent = chunk.U32(record + 4) != 0;
    m_smooth = chunk.U32(record + 8) != 0;
    m_preload = chunk.U32(record + 12) != 0;
    const uint32_t entry = chunk.U32(record + 16, "background entry");
    if (entry != 0) {
        m_entry = reinterpret_cast<TexturePageEntry*>(
            chunk.Bytes(entry, sizeof(TexturePageEntry), "background texture-page entry"));
        m_width = m_entry->originalWidth;
        m_height = m_entry->originalHeight;
    }
    if (newFormat && chunk.U32(record + 20, "tile-set format") >= 2) {
        chunk.Bytes(record, kBackgroundRecordSize, "tile-set record");
        // Seven words in a row come from bytes 24 to 51. The word at byte 52 is skipped, and the
        // two halves of the frame time follow at 56 and 60.
        for (int i = 0; i < 7; ++i) tileSet[i] = chunk.S32(record + 24 + 4 * uint32_t(i));
        tileSet[7] = chunk.S32(record + 56);
        tileSet[8] = chunk.S32(record + 60);
        // The frame table: frames per tile entries for each tile of the set.
        const int32_t tiles = tileSet[5], frames = tileSet[6];
        // Negative counts are caught before the casts below would make them huge. Two non-negative
        // counts times 4 fit in 64 bits, so the size cannot wrap: 100 tiles of 2 frames ask for
        // 800 bytes.
        if (tiles < 0 || frames < 0)
            GameData_Fail(chunk.Name(), "tile set at offset %u has %d tiles of %d frames", record, tiles, frames);
        tileData = chunk.Bytes(uint64_t(record) + 64, uint64_t(tiles) * uint64_t(frames) * 4, "tile set frame table");
    }
    return true;
}

// Without a bitmap, as for a container entry, the id becomes -1. An owned entry keeps the former
// id until BuildEntry makes it again, so BuildEntry must follow.
void CBackground::CreateTexture()
{
    if (m_textureId >= 0) GR_Texture_Free(m_textureId);
    m_textureId = m_bitmap ? GR_Texture_CreateFromBitmap32(m_bitmap) : -1;
    if (m_preload && m_textureId >= 0) GR_Texture_Preload(m_textureId);
}

void CBackground::FreeTexture()
{
    GR_Texture_Free(m_textureId);
    m_textureId = -1;
}

// Returns a container entry untouched. An owned entry is freed and made again, because it stores
// the bitmap's size and the texture id by value; pointers to the former one are dead after this
// call. Null when there is neither a container entry nor a bitmap.
TexturePageEntry* CBackground::BuildEntry()
{
    if (m_entry && !m_ownsEntry) return m_entry;
    if (m_ownsEntry) {
        TextureHandle_Forget(reinterpret_cast<const uint8_t*>(m_entry));
        MemoryManager::Free(m_entry);
        m_entry = nullptr;
        m_ownsEntry = false;
    }
    if (!m_bitmap) return nullptr;
    m_entry = static_cast<TexturePageEntry*>(MemoryManager::Alloc(sizeof(TexturePageEntry), __FILE__, __LINE__, true));
    m_ownsEntry = true;
    const int16_t w = int16_t(m_bitmap->GetWidth()), h = int16_t(m_bitmap->GetHeight());
    *m_entry = TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, int16_t(m_textureId)};
    return m_entry;
}

int64_t CBackground::GetTexture() const
{
    return m_entry ? TextureHandle_FromEntry(reinterpret_cast<const uint8_t*>(m_entry)) : int64_t(m_textureId);
}

void CBackground::DrawSimple(float x, float y)
{
    if (m_entry)
        GR_TPE_Draw(m_entry, x, y);
    else
        GR_Texture_Draw(m_textureId, x, y);
}

void CBackground::DrawExt(float x, float y, float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    const float radians = angle * kDegreesToRadians;
    if (m_entry)
        GR_TPE_DrawExt(m_entry, 0.0f, 0.0f, x, y, xScale, yScale, radians, colour, alpha);
    else
        GR_Texture_DrawExt(m_textureId, 0.0f, 0.0f, x, y, xScale, yScale, radians, colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha)
{
    // An empty background has size 0, which would divide by zero below. The scale is target over
    // image size: an image 50 wide drawn 200 wide gets 4.
    if (width <= 0.0f || height <= 0.0f || m_width <= 0 || m_height <= 0) return;
    DrawExt(x, y, width / float(m_width), height / float(m_height), 0.0f, colour, alpha);
}

void CBackground::DrawPart(float left, float top, float width, float height, float x, float y, float xScale,
                           float yScale, uint32_t colour, float alpha)
{
    if (m_entry)
        GR_TPE_DrawPart(m_entry, left, top, width, height, x, y, xScale, yScale, 0.0f, colour, alpha);
    else
        GR_Texture_DrawPart(m_textureId, left, top, width, height, x, y, xScale, yScale, 0.0f, colour, alpha);
}

bool CBackground::DrawGeneral(float left, float top, float width, float height, float x, float y, float xScale,
                              float yScale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                              uint32_t colour4, float alpha)
{
    const float radians = angle * kDegreesToRadians;
    if (m_entry)
        return GR_TPE_DrawGeneral(m_entry, left, top, width, height, x, y, xScale, yScale, radians, colour1, colour2,
                                  colour3, colour4, alpha);
    return GR_Texture_DrawGeneral(m_textureId, left, top, width, height, x, y, xScale, yScale, radians, colour1,
                                  colour2, colour3, colour4, alpha);
}

void CBackground::DrawTiled(float x, float y, float xScale, float yScale, bool tileX, bool tileY, float areaLeft,
                            float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha)
{
    if (m_entry)
        GR_TPE_DrawTiled(m_entry, 0.0f, 0.0f, x, y, xScale, yScale, tileX, tileY, areaLeft, areaTop, areaWidth,
                         areaHeight, colour, alpha);
    else
        GR_Texture_DrawTiled(m_textureId, 0.0f, 0.0f, x, y, xScale, yScale, tileX, tileY, areaLeft, areaTop, areaWidth,
                             areaHeight, colour, alpha);
}

// Must run before the caller makes its bitmap, since Clear deletes the one held. False leaves
// m_bitmap null for the caller to fill; true means the replacement is there already. The texture
// and entry are still to be made either way.
bool CBackground::StartImage(int width, int height, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_width = width;
    m_height = height;
    const int limit = GR_D3D_GetMaxTextureSize();
    if (m_width <= limit && m_height <= limit) return false;
    dbg_csol->Output("Error creating background: image width or height exceeds maximum texture size of %d\n", limit);
    // Each side is cut down on its own: with a limit of 4096, 5000 by 300 becomes 4096 by 300.
    m_width = std::min(m_width, limit);
    m_height = std::min(m_height, limit);
    CBitmap32 filled;
    filled.ConstructFilled(m_width, m_height, 0xFFFF0000u);
    TBitmap* replacement = filled.CreateTBitmap();
    m_bitmap = new CBitmap32();
    m_bitmap->ConstructFromTBitmapChoice(*replacement, transparent, smooth, keepAlpha);
    delete replacement;
    return true;
}

void CBackground::CreateFromBitmap(const TBitmap& image, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    if (!StartImage(image.GetWidth(), image.GetHeight(), transparent, smooth, preload, keepAlpha)) {
        m_bitmap = new CBitmap32();
        m_bitmap->ConstructFromTBitmapChoice(image, transparent, smooth, keepAlpha);
    }
    CreateTexture();
    BuildEntry();
}

void CBackground::CreateColour(int width, int height, uint32_t colour, bool preload)
{
    // The old image goes before the size test, so a refused size leaves an empty background, not
    // the former one.
    Clear();
    if (!FitsDevice(width, height)) return;
    m_preload = preload;
    m_width = width;
    m_height = height;
    m_bitmap = new CBitmap32();
    m_bitmap->ConstructFilled(width, height, colour);
    CreateTexture();
    BuildEntry();
}

void CBackground::CreateGradient(int width, int height, uint32_t colour1, uint32_t colour2, int kind, bool preload)
{
    Clear();
    if (!FitsDevice(width, height)) return;
    m_preload = preload;
    m_width = width;
    m_height = height;
    m_bitmap = new CBitmap32();
    m_bitmap->ConstructGradient(width, height, colour1, colour2, kind);
    CreateTexture();
    BuildEntry();
}

// The texture is made again because the uploaded one still has the old alpha. A background drawn
// from a container entry has no bitmap until ReadBack makes one, as Background_Duplicate has it
// do.
void CBackground::SetAlphaFromBackground(const CBackground& source)
{
    if (!m_bitmap || !source.m_bitmap) {
        dbg_csol->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    m_bitmap->SetAlphaFromBitmap(*source.m_bitmap);
    CreateTexture();
    BuildEntry();
}

bool CBackground::LoadFromPixels(uint8_t* pixels, int width, int height, bool transparent, bool smooth, bool preload,
                                 bool keepAlpha)
{
    if (pixels == nullptr) return false;
    // The decoded pixels become the bitmap: no copy of them is made.
    if (StartImage(width, height, transparent, smooth, preload, keepAlpha)) {
        // The replacement bitmap does not use these pixels, so they are freed here. Any non-null
        // block is thus used up by this method, and the caller must not touch it afterwards.
        MemoryManager::Free(pixels);
    } else {
        m_bitmap = new CBitmap32();
        m_bitmap->ConstructFromDecoded(pixels, width, height, keepAlpha, transparent, smooth);
    }
    CreateTexture();
    BuildEntry();
    return true;
}

// Nothing held is cleared until pixels have been decoded, so a failure leaves the former image in
// place. LoadFromPixels then owns the pixels.
bool CBackground::Decode(const char* name, const uint8_t* bytes, size_t size, bool transparent, bool smooth,
                         bool preload, bool keepAlpha)
{
    const ImageFileKind kind = ImageFile_Kind(bytes, size);
    if (kind == ImageFileKind::JPEG || kind == ImageFileKind::GIF || kind == ImageFileKind::PNG) {
        int width = 0, height = 0;
        uint8_t* pixels = ImageFile_Decode(bytes, size, &width, &height);
        if (pixels && LoadFromPixels(pixels, width, height, transparent, smooth, preload, keepAlpha)) return true;
    }
    dbg_csol->Output("Failed to decode background data in %s\n", name ? name : "");
    return false;
}

bool CBackground::LoadFromFile(const std::string& path, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    std::vector<uint8_t> bytes;
    // A failed read skips decoding, and either failure clears the image that Decode alone would
    // keep.
    if (!LoadSave_ReadFile(path, &bytes) || !Decode(path.c_str(), bytes.data(), bytes.size(), transparent, smooth,
                                                    preload, keepAlpha))
        Clear();
    return true;
}

// Clears first, so the source must be another object. A container entry is shared by pointer; an
// owned one cannot be, since the source frees it, so the copy builds its own from a copied bitmap.
void CBackground::Assign(const CBackground& source)
{
    Clear();
    m_width = source.m_width;
    m_height = source.m_height;
    m_transparent = source.m_transparent;
    m_smooth = source.m_smooth;
    m_preload = source.m_preload;
    if (source.m_entry && !source.m_ownsEntry) m_entry = source.m_entry;
    if (source.m_bitmap) {
        m_bitmap = new CBitmap32();
        m_bitmap->CopyConstruct(*source.m_bitmap);
    }
    CreateTexture();
    if (!(source.m_entry && !source.m_ownsEntry)) BuildEntry();
}

bool CBackground::ReadBack()
{
    if (m_bitmap != nullptr || m_entry == nullptr)
        return false;
    int scale = 1;
    CBitmap32* bitmap = TexturePageEntry_ReadBack(m_entry, &scale);
    if (bitmap == nullptr)
        return false;
    // The shared entry is dropped (an owned one is freed by BuildEntry).
    if (!m_ownsEntry)
        m_entry = nullptr;
    // A formerly shared m_entry is null by now. BuildEntry would otherwise return it, and the
    // sizes below would be written into the container's entry.
    m_bitmap = bitmap;
    CreateTexture();
    TexturePageEntry* e = BuildEntry();
    if (e != nullptr) {
        // BuildEntry sized the entry by the bitmap's pixels, which scale turns back into drawn
        // size. A bitmap 512 wide read back at scale 2 gets a crop and original width of 1024.
        e->cropWidth = int16_t(e->cropWidth * scale);
        e->cropHeight = int16_t(e->cropHeight * scale);
        e->originalWidth = e->cropWidth;
        e->originalHeight = e->cropHeight;
    }
    return true;
}

int32_t Tileset_TileWidth(const CBackground* set) { return set->tileSet[0]; }
int32_t Tileset_TileHeight(const CBackground* set) { return set->tileSet[1]; }
int32_t Tileset_TileCount(const CBackground* set) { return set->tileSet[5]; }
int32_t Tileset_FramesPerTile(const CBackground* set) { return set->tileSet[6]; }
int64_t Tileset_FrameTime(const CBackground* set)
{
    // Joins the low and high words. Each passes through uint32_t first, as a negative low word
    // would otherwise fill the high half with ones. Low 5 and high 1 give 4294967301.
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(set->tileSet[7])) |
                                static_cast<uint64_t>(static_cast<uint32_t>(set->tileSet[8])) << 32);
}
int32_t Tileset_FrameEntry(const CBackground* set, uint32_t index, int32_t frame)
{
    const int32_t frames = Tileset_FramesPerTile(set);
    if (!set->tileData || frames <= 0 || frame < 0 || frame >= frames ||
        index >= static_cast<uint32_t>(std::max(Tileset_TileCount(set), 0)))
        return 0;
    int32_t entry;
    // A tile's frames lie together: with 4 frames per tile, index 3 and frame 2 read entry 14, at
    // byte 56. memcpy needs no alignment of the table.
    std::memcpy(&entry, set->tileData + (static_cast<uint64_t>(index) * static_cast<uint64_t>(frames) + frame) * 4, 4);
    return entry;
}
