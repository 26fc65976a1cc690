/*
 * Fills a sprite from a container record, encoded or raw pixels, a bitmap, another sprite or a
 * vector file, and keeps its frames, textures and texture-page entries in step. Run-time frames
 * start as bitmaps in m_bitmaps; textures are made from those, and then entries that carry the
 * texture ids, so that order matters, with the box and masks computed last. A data sprite instead
 * borrows entries that lie in the container, and m_ownsEntries tells the two cases apart wherever
 * entries are freed or rebuilt. Most loads begin with Clear, so values that must survive are saved
 * before it and the new fields are set after it.
 */
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/IO/LoadSave.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Platform/MemoryManager.h"

namespace {

// Sizes and texture ids as the int16 fields of an entry hold them.
int16_t Short(int value) { return int16_t(value); }

// A run-time frame from a bitmap: its own alpha kept, or made by background removal.
CBitmap32* MakeBitmap(const TBitmap& image, bool transparent, bool smooth, bool keepAlpha)
{
    // The caller owns the result; here it goes straight into m_bitmaps, whose contents FreeBitmaps
    // deletes.
    auto* bitmap = new CBitmap32();
    if (keepAlpha)
        bitmap->ConstructFromTBitmap32(image, transparent, smooth);
    else
        bitmap->ConstructFromTBitmap(image, transparent, smooth);
    return bitmap;
}

} // namespace

// The member initialisers in the class have already set the pointers to null and the lists to
// empty, so the freeing steps of Clear find nothing to release here.
CSprite::CSprite() { Clear(); }

CSprite::~CSprite() { Clear(); }

// Releases what the sprite owns and returns it to an empty bitmap sprite of size 1 by 1 without
// frames. The name and index are reset too, so a caller that reloads a sprite of the table has to
// put them back. The playback speed and its type are not touched.
void CSprite::Clear()
{
    // Textures go first because their ids are read from m_textures, which is emptied further down.
    FreeTextures();
    FreeOwnedEntries();
    // FreeOwnedEntries returns early for borrowed entries, so this drops those pointers without
    // freeing the container's memory.
    m_entries.clear();
    FreeBitmaps();
    FreeMasks();
    m_textures.clear();
    // The stored bits describe the record's frames only: a sprite given new
    // frames must not unpack them with its new size.
    m_storedMaskCount = 0;
    m_storedMaskBits = nullptr;
    // The body is borrowed from the container, so it is only forgotten, while the skeleton and
    // vector objects made from such data are owned and deleted.
    m_body = nullptr;
    m_bodyBytes = 0;
    std::memset(m_skeletonWords, 0, sizeof m_skeletonWords);
    delete m_skeleton;
    m_skeleton = nullptr;
    FreeVectorData();
    m_loadedFromData = false;
    m_width = m_height = 1;
    std::fill(m_bbox, m_bbox + 4, 0);
    m_bboxMode = 0;
    m_originX = m_originY = 0;
    m_frameCount = 0;
    m_boundingRadius = 0;
    m_transparent = true;
    m_smooth = false;
    m_preload = true;
    m_precise = true;
    m_name = nullptr;
    m_index = 0;
    m_kind = kSpriteKindBitmap;
}

void CSprite::FreeBitmaps()
{
    for (CBitmap32* bitmap : m_bitmaps)
        delete bitmap;
    m_bitmaps.clear();
}

// An entry list is either wholly owned or wholly borrowed; borrowed entries are left alone here,
// still in the list.
void CSprite::FreeOwnedEntries()
{
    if (!m_ownsEntries)
        return;
    for (TexturePageEntry* entry : m_entries) {
        // Texture handles are made from an entry's address, so the address is forgotten before its
        // memory goes back and can be given to a different entry.
        TextureHandle_Forget(reinterpret_cast<const uint8_t*>(entry));
        MemoryManager::Free(entry);
    }
    m_entries.clear();
    m_ownsEntries = false;
}

// The C++ remainder keeps the sign of the frame, so a negative one is moved up by the count: with
// 4 frames, 5 gives 1, and -1 gives -1 and then 3. The early return also keeps a count of 0 away
// from the division.
int CSprite::WrapFrame(int frame) const
{
    if (m_frameCount <= 0)
        return -1;
    int f = frame % m_frameCount;
    return f < 0 ? f + m_frameCount : f;
}

// --- records ------------------------------------------------------------------------

bool CSprite::LoadFromRecord(const GameChunk& chunk, const SpriteRecordLayout& r)
{
    // Everything is reset first, so fields the record's kind does not set keep the defaults of
    // Clear, not values of an earlier load.
    Clear();
    m_width = r.width, m_height = r.height;
    m_bbox[0] = r.boxLeft, m_bbox[1] = r.boxTop, m_bbox[2] = r.boxRight, m_bbox[3] = r.boxBottom;
    m_transparent = r.transparent, m_smooth = r.smooth, m_preload = r.preload;
    m_bboxMode = r.boxMode;
    m_precise = r.precise;
    m_originX = r.originX, m_originY = r.originY;
    m_kind = r.kind;
    // Without playback fields in the record the sprite keeps the speed it already had, as Clear
    // does not reset it.
    if (r.hasPlayback) {
        m_playbackSpeed = r.playbackSpeed;
        m_playbackSpeedType = r.playbackSpeedType;
    }
    // Points each frame at its entry inside the container; an entry offset of 0 means the frame
    // has none and leaves a null, which later readers have to test for. Marking the list as not
    // owned keeps FreeOwnedEntries from freeing container memory.
    auto entries = [&] {
        m_entries.resize(r.frameCount);
        for (uint32_t f = 0; f < r.frameCount; ++f) {
            const uint32_t at = SpriteRecord_Entry(chunk, r, f);
            m_entries[f] = at == 0 ? nullptr : reinterpret_cast<TexturePageEntry*>(chunk.base + at);
        }
        m_ownsEntries = false;
    };
    switch (r.kind) {
    case kSpriteKindBitmap:
        m_frameCount = int32_t(r.frameCount);
        entries();
        if (r.maskCount > 0) {
            // Only the place of the bits is kept here, so the container has to outlive the sprite.
            // A mask count equal to the frame count means one mask per frame: 8 masks for 8 frames
            // are separate, 1 mask for 8 frames is shared.
            m_storedMaskCount = r.maskCount;
            m_storedMaskBits = chunk.base + r.masksAt;
            m_separateMasks = r.maskCount == m_frameCount;
        }
        ComputeBoundingRadius();
        break;
    case kSpriteKindVector:
        entries();
        // AdoptVectorModel reads this flag later to decide whether the record's box, origin and
        // precise setting are kept.
        m_loadedFromData = true;
        m_frameCount = 0; // the vector model gives the frames
        m_body = chunk.base + r.bodyAt;
        m_bodyBytes = r.bodyEnd - r.bodyAt;
        break;
    case kSpriteKindSkeleton:
        // The largest int32 stands for no fixed frame count: WrapFrame then returns a non-negative
        // frame number below it unchanged.
        m_frameCount = 2147483647;
        std::memcpy(m_skeletonWords, r.skeletonWords, sizeof m_skeletonWords);
        m_body = chunk.base + r.skeletonDataAt;
        m_bodyBytes = r.bodyEnd - r.skeletonDataAt;
        // The record reader checked that the texts and the image lie in the chunk.
        m_skeleton = new CSkeletonSprite();
        m_skeleton->LoadFromData(m_body, m_bodyBytes, r.skeletonWords[0], r.skeletonWords[1], r.skeletonWords[2],
                                 r.skeletonWords[3], r.skeletonWords[4]);
        break;
    default: break;
    }
    return true;
}

// --- image data --------------------------------------------------------------------

bool CSprite::LoadFromImageData(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent,
                                bool smooth, int originX, int originY, bool keepAlpha)
{
    // The format is told by its leading bytes, with the size tested before they are read. FF D8 FF
    // begins a JPEG, and GIF8 is common to GIF87a and GIF89a. When the matching loader fails,
    // control falls through to the PNG loader, whose answer is final.
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF &&
        LoadFromJPEG(bytes, size, frames, precise, transparent, smooth, originX, originY, keepAlpha))
        return true;
    if (size >= 4 && std::memcmp(bytes, "GIF8", 4) == 0 &&
        LoadFromGIF(bytes, size, frames, precise, transparent, smooth, originX, originY, keepAlpha))
        return true;
    return LoadFromPNG(bytes, size, frames, precise, transparent, smooth, originX, originY, keepAlpha);
}

bool CSprite::LoadFromPNG(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent, bool smooth,
                          int originX, int originY, bool keepAlpha)
{
    int width = 0, height = 0;
    uint8_t* pixels = Image_DecodePNG(bytes, size, &width, &height, false);
    // A failed decode stops before LoadFromDecoded, so the sprite is not yet cleared and keeps its
    // old frames. On success the pixel block passes to LoadFromDecoded, which must not be followed
    // by a free here; the JPEG and GIF loaders work the same way.
    return pixels != nullptr &&
           LoadFromDecoded(pixels, width, height, frames, precise, transparent, smooth, originX, originY, keepAlpha);
}

bool CSprite::LoadFromJPEG(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent, bool smooth,
                           int originX, int originY, bool keepAlpha)
{
    int width = 0, height = 0;
    uint8_t* pixels = ReadJPEG(bytes, size, &width, &height);
    return pixels != nullptr &&
           LoadFromDecoded(pixels, width, height, frames, precise, transparent, smooth, originX, originY, keepAlpha);
}

bool CSprite::LoadFromGIF(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent, bool smooth,
                          int originX, int originY, bool keepAlpha)
{
    int width = 0, height = 0;
    uint8_t* pixels = ReadGIF(bytes, size, &width, &height);
    return pixels != nullptr &&
           LoadFromDecoded(pixels, width, height, frames, precise, transparent, smooth, originX, originY, keepAlpha);
}

bool CSprite::LoadFromPixels(const uint8_t* pixels, int width, int height, int frames, bool precise, bool transparent,
                             bool smooth, int originX, int originY, bool keepAlpha)
{
    // The load takes over a copy: the caller keeps its pixels.
    uint8_t* copy = nullptr;
    if (pixels != nullptr && width > 0 && height > 0) {
        // The sides are widened to size_t before multiplying, so the product is not formed in int;
        // each pixel takes 4 bytes, so 100 by 50 gives 20000.
        const size_t bytes = size_t(width) * size_t(height) * 4;
        copy = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        std::memcpy(copy, pixels, bytes);
    }
    return LoadFromDecoded(copy, width, height, frames, precise, transparent, smooth, originX, originY, keepAlpha);
}

bool CSprite::LoadFromDecoded(uint8_t* pixels, int width, int height, int frames, bool precise, bool transparent,
                              bool smooth, int originX, int originY, bool keepAlpha)
{
    // Each frame becomes a texture of its own: a frame wider or higher than the
    // device's textures is refused, as an oversized background is.
    const int limit = GR_D3D_GetMaxTextureSize();
    // The width of one frame is tested, not that of the strip: with a limit of 4096, a strip 8192
    // wide passes as 4 frames of 2048 but is refused as 1 frame. The test of width comes first
    // because clamp needs an upper bound of at least 1.
    if (pixels != nullptr && width > 0 && (width / std::clamp(frames, 1, width) > limit || height > limit)) {
        dbg_csol->Output("Error creating sprite: image width or height exceeds maximum texture size of %d\n", limit);
        // The block was taken over, so it is freed on refusal too. This happens before LoadStrip
        // clears anything, which leaves the sprite as it was.
        MemoryManager::Free(pixels);
        return false;
    }
    // LoadStrip resets the whole sprite, so the origin, box mode and precise flag can only be set
    // after it.
    LoadStrip(pixels, width, height, transparent, smooth, frames, keepAlpha);
    m_originX = originX, m_originY = originY;
    m_bboxMode = 0;
    m_preload = true;
    m_precise = precise;
    // The entries copy the texture ids and so need the textures first; the box follows once its
    // mode has been set, and the masks come last.
    CreateTextures();
    BuildFrameEntries();
    ComputeBoundingBox();
    BuildDefaultMasks();
    return true;
}

void CSprite::LoadStrip(uint8_t* pixels, int width, int height, bool transparent, bool smooth, int frames, bool keepAlpha)
{
    // The flags are written after Clear, which would otherwise put back its own values.
    Clear();
    m_transparent = transparent, m_smooth = smooth;
    // The decoded image is the strip (its alpha kept as it is, or made opaque
    // with the background and smoothing flags): no copy of it is made.
    auto strip = std::make_unique<CBitmap32>();
    if (pixels != nullptr && width > 0 && height > 0)
        strip->ConstructFromDecoded(pixels, width, height, keepAlpha, !keepAlpha && transparent, !keepAlpha && smooth);
    else
        MemoryManager::Free(pixels);
    if (!strip->IsValid()) {
        dbg_csol->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return;
    }
    // More frames than pixel columns would all be empty: the count is held
    // to the strip's width so that memory stays bounded by the image.
    const int count = std::clamp(frames, 1, width);
    m_frameCount = count;
    // Whole division drops leftover columns on the right: a strip 100 wide with 3 frames gives
    // frames of 33, and column 99 is not used.
    m_width = width / count;
    m_height = height;
    // A single frame is the strip itself, so ownership moves into m_bitmaps without cutting or
    // copying. With more frames the strip is only a source and is deleted on return.
    if (count == 1) {
        m_bitmaps.push_back(strip.release());
        return;
    }
    m_bitmaps.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        m_bitmaps[size_t(i)] = new CBitmap32();
        m_bitmaps[size_t(i)]->ConstructPart(*strip, i * m_width, 0, m_width, m_height);
    }
}

void CSprite::CreateFromBitmap(const TBitmap& bitmap, bool precise, bool transparent, bool smooth, bool preload,
                               int originX, int originY, bool keepAlpha)
{
    // Clear sets the name to null, so the borrowed pointer is held across it. Clear also returns
    // the kind to bitmap, which lets this replace a sprite of another kind.
    const char* name = m_name;
    Clear();
    m_name = name;
    m_frameCount = 1;
    m_width = bitmap.GetWidth(), m_height = bitmap.GetHeight();
    m_transparent = transparent, m_smooth = smooth, m_preload = preload, m_precise = precise;
    m_originX = originX, m_originY = originY;
    m_bboxMode = 0;
    m_bitmaps.push_back(MakeBitmap(bitmap, transparent, smooth, keepAlpha));
    RebuildFrames(true);
}

void CSprite::AddFrameFromBitmap(const TBitmap& bitmap, bool transparent, bool smooth, bool keepAlpha)
{
    // A data sprite has no pixels for its earlier frames: adding one is refused.
    if (m_kind != kSpriteKindBitmap || HasSharedEntries())
        return;
    // The first frame gives the sprite its size; later frames are stretched to it, so a 64 by 16
    // bitmap added to a 32 by 32 sprite becomes 32 by 32.
    if (m_frameCount == 0)
        m_width = bitmap.GetWidth(), m_height = bitmap.GetHeight();
    ++m_frameCount;
    FreeTextures();
    FreeOwnedEntries();
    m_bitmaps.push_back(MakeBitmap(bitmap, transparent, smooth, keepAlpha));
    m_bitmaps.back()->Stretch(m_width, m_height);
    // The textures and entries of all frames are made again, not only those of the new one, and
    // the box and masks then take the added frame into account.
    RebuildFrames(true);
}

// --- copies ------------------------------------------------------------------------

void CSprite::Assign(const CSprite& source)
{
    // Only bitmap sprites are copied. Assigning a sprite to itself must stop here, since Clear
    // would destroy the source before it is read.
    if (source.m_kind != kSpriteKindBitmap || &source == this)
        return;
    Clear();
    m_width = source.m_width, m_height = source.m_height;
    std::copy(source.m_bbox, source.m_bbox + 4, m_bbox);
    m_transparent = source.m_transparent, m_smooth = source.m_smooth, m_preload = source.m_preload;
    m_bboxMode = source.m_bboxMode;
    m_precise = source.m_precise;
    m_originX = source.m_originX, m_originY = source.m_originY;
    m_frameCount = source.m_frameCount;
    m_boundingRadius = source.m_boundingRadius;
    // Copies of a data sprite point at the same container entries. They are set before
    // CreateTextures runs, because it tests for shared entries and then makes no textures.
    if (source.HasSharedEntries()) {
        m_entries = source.m_entries;
        m_ownsEntries = false;
    }
    // Pixels are copied deeply, so each sprite deletes its own bitmaps.
    for (const CBitmap32* bitmap : source.m_bitmaps) {
        auto* copy = new CBitmap32();
        copy->CopyConstruct(*bitmap);
        m_bitmaps.push_back(copy);
    }
    CreateTextures();
    if (!source.HasSharedEntries())
        BuildFrameEntries();
    BuildDefaultMasks();
}

void CSprite::Merge(const CSprite& source)
{
    if (m_frameCount == 0)
        m_width = source.m_width, m_height = source.m_height;
    // Merging works on pixels, which a sprite read from the container does not hold until they
    // have been read back, so both sides are checked before anything is copied.
    if (m_bitmaps.empty()) {
        RuntimeError_Report("sprite_merge() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (source.m_bitmaps.empty()) {
        RuntimeError_Report("sprite_merge() requires the source sprite to have been duplicated", false);
        return;
    }
    // A copy first, so that merging a sprite into itself reads the old frames.
    std::vector<CBitmap32*> added;
    for (const CBitmap32* bitmap : source.m_bitmaps) {
        auto* copy = new CBitmap32();
        copy->CopyConstruct(*bitmap);
        copy->Stretch(m_width, m_height);
        added.push_back(copy);
    }
    // Ownership of the copies passes to m_bitmaps. The count is then taken from the list: merging
    // a sprite of 3 frames into itself gives 6.
    m_bitmaps.insert(m_bitmaps.end(), added.begin(), added.end());
    m_frameCount = int32_t(m_bitmaps.size());
    RebuildFrames(true);
}

void CSprite::SetAlphaFromSprite(const CSprite& source)
{
    if (source.m_frameCount <= 0)
        return;
    if (HasSharedEntries()) {
        RuntimeError_Report("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated",
                            false);
        return;
    }
    if (source.HasSharedEntries() || source.m_bitmaps.empty()) {
        RuntimeError_Report("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated", false);
        return;
    }
    // Source frames are reused in turn when there are fewer of them: 5 frames here with 2 in the
    // source read 0, 1, 0, 1, 0. The check for an empty source above keeps the remainder from
    // dividing by zero.
    for (size_t i = 0; i < m_bitmaps.size(); ++i)
        m_bitmaps[i]->SetAlphaFromBitmap(*source.m_bitmaps[i % source.m_bitmaps.size()]);
    // Textures and entries are renewed for the new alpha, while the box and masks stay as they
    // were.
    RebuildFrames(false);
}

// --- textures and entries of run-time frames ------------------------------------------

void CSprite::RebuildFrames(bool boxAndMasks)
{
    CreateTextures();
    BuildFrameEntries();
    if (boxAndMasks) {
        ComputeBoundingBox();
        BuildDefaultMasks();
    }
}

void CSprite::CreateTextures()
{
    FreeTextures();
    if (HasSharedEntries() || m_kind != kSpriteKindBitmap)
        return;
    // The list gets one slot per bitmap, filled with -1, so that indices match the frames and a
    // slot without a texture is recognisable.
    m_textures.assign(m_bitmaps.size(), -1);
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        m_textures[i] = GR_Texture_CreateFromBitmap32(m_bitmaps[i]);
        if (m_preload && m_textures[i] >= 0)
            GR_Texture_Preload(m_textures[i]);
    }
}

// Gives run-time frames the same kind of entry that container frames have, so code that reads
// entries can serve both. A sprite with borrowed entries is left as it is.
void CSprite::BuildFrameEntries()
{
    if (HasSharedEntries())
        return;
    FreeOwnedEntries();
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        auto* entry = static_cast<TexturePageEntry*>(MemoryManager::Alloc(sizeof(TexturePageEntry), __FILE__, __LINE__, true));
        // Each frame fills a texture of its own, so the drawn, cropped and original sizes are all
        // the bitmap's size. Sizes and ids pass through int16_t, where the id -1 for no texture
        // stays -1.
        const int16_t w = Short(m_bitmaps[i]->GetWidth()), h = Short(m_bitmaps[i]->GetHeight());
        entry->width = w;
        entry->height = h;
        entry->cropWidth = w;
        entry->cropHeight = h;
        entry->originalWidth = w;
        entry->originalHeight = h;
        entry->textureId = Short(i < m_textures.size() ? m_textures[i] : -1);
        m_entries.push_back(entry);
    }
    m_ownsEntries = true;
}

void CSprite::FreeTextures()
{
    for (int32_t& id : m_textures) {
        if (id >= 0)
            GR_Texture_Free(id);
        // Marking the slot keeps a second call from freeing the same id again, which happens when
        // AddFrameFromBitmap frees the textures and CreateTextures then does so once more.
        id = -1;
    }
}

// Replaces the bitmaps with pixels fetched through the frames' entries, all or nothing. The
// entries and textures themselves are not changed.
bool CSprite::ReadBackFrames()
{
    if (m_kind != kSpriteKindBitmap)
        return false;
    std::vector<CBitmap32*> frames(size_t(std::max(m_frameCount, 0)), nullptr);
    bool ok = true;
    // The loop ends at the first frame that cannot be read; the slots after it are still null, and
    // deleting null does nothing.
    for (int f = 0; f < m_frameCount && ok; ++f) {
        int scale = 1;
        frames[size_t(f)] =
            TexturePageEntry_ReadBack(f < int(m_entries.size()) ? m_entries[size_t(f)] : nullptr, &scale);
        ok = frames[size_t(f)] != nullptr;
    }
    if (!ok) {
        for (CBitmap32* bitmap : frames)
            delete bitmap;
        return false;
    }
    // The old bitmaps are freed only now that a full new set exists, so a failure leaves the
    // sprite with the pixels it had.
    FreeBitmaps();
    m_bitmaps = std::move(frames);
    return true;
}

int64_t CSprite::GetFrameTexture(int frame) const
{
    if (m_kind == kSpriteKindVector)
        return -1;
    const int f = WrapFrame(frame);
    if (f < 0)
        return -1;
    // Shared entries have no texture ids in m_textures, so their handle is made from the entry's
    // address; a null entry gives -1.
    if (HasSharedEntries())
        return size_t(f) < m_entries.size() && m_entries[size_t(f)] ? TextureHandle_FromEntry(reinterpret_cast<const uint8_t*>(m_entries[size_t(f)])) : -1;
    return size_t(f) < m_textures.size() ? m_textures[size_t(f)] : -1;
}

int CSprite::FrameTextureId(int frame) const
{
    const int f = WrapFrame(frame);
    return f >= 0 && size_t(f) < m_textures.size() ? m_textures[size_t(f)] : -1;
}

TexturePageEntry* CSprite::FrameEntry(int frame) const
{
    const int f = WrapFrame(frame);
    return f >= 0 && size_t(f) < m_entries.size() ? m_entries[size_t(f)] : nullptr;
}

TBitmap* CSprite::GetFrameBitmap(int frame) const
{
    // The frame is not wrapped here, unlike in the texture and entry lookups. The test against
    // m_bitmaps covers data sprites, which can have frames but no pixels.
    if (m_kind != kSpriteKindBitmap || frame < 0 || frame >= m_frameCount || size_t(frame) >= m_bitmaps.size())
        return nullptr;
    return m_bitmaps[size_t(frame)]->CreateTBitmap();
}

void CSprite::GetFrameBounds(int frame, int32_t out[4]) const
{
    std::fill(out, out + 4, 0);
    if (frame < 0 || frame >= m_frameCount)
        return;
    // The entry decides when there is one, and the bitmap is scanned only without it. Right and
    // bottom are offset plus size: an offset of 4 and a width of 10 give 14, one past the last
    // column.
    if (size_t(frame) < m_entries.size() && m_entries[size_t(frame)] != nullptr) {
        const TexturePageEntry* e = m_entries[size_t(frame)];
        out[0] = e->xOffset;
        out[1] = e->yOffset;
        out[2] = out[0] + e->width;
        out[3] = out[1] + e->height;
        return;
    }
    if (size_t(frame) < m_bitmaps.size()) {
        Bitmap32Bounds* b = m_bitmaps[size_t(frame)]->GetOpaqueBounds();
        if (b != nullptr) {
            out[0] = b->left, out[1] = b->top, out[2] = b->right, out[3] = b->bottom;
            // The bounds come back as a heap object that this caller has to delete.
            delete b;
        }
    }
}

// ---- Vector sprites ------------------------------------------------------------------------

void CSprite::AdoptVectorModel(VectorModel* model, int originX, int originY)
{
    FreeVectorData();
    m_vector = model;
    VectorModel_MakeTextures(m_vector);
    const VectorModel& v = *m_vector;
    const bool masks = !v.maskRuns.empty();
    // With masks the size must be that of the mask cells; otherwise it is the truncated right and
    // bottom edges of the bounds.
    m_width = masks ? v.maskWidth : Real_ToInt32Trunc(v.bounds[1]);
    m_height = masks ? v.maskHeight : Real_ToInt32Trunc(v.bounds[3]);
    if (!m_loadedFromData) {
        m_precise = masks;
        m_bboxMode = 0;
        m_preload = true;
    }
    // A file, or a precise record, takes the timeline's bounds as its box and
    // the given origin; a record that is not precise keeps its own.
    if (!m_loadedFromData || m_precise) {
        m_bbox[0] = Real_ToInt32Trunc(v.bounds[0]);
        m_bbox[1] = Real_ToInt32Trunc(v.bounds[2]);
        m_bbox[2] = Real_ToInt32Trunc(v.bounds[1]);
        m_bbox[3] = Real_ToInt32Trunc(v.bounds[3]);
        m_originX = originX;
        m_originY = originY;
    }
    // Precise sprites use the masks like any other sprite's.
    FreeMasks();
    if (m_precise && masks) {
        std::vector<std::vector<uint8_t>> cells;
        VectorMasks_Unpack(v.maskRuns, v.maskWidth, v.maskHeight, &cells);
        for (std::vector<uint8_t>& mask : cells)
            m_masks.push_back(SpriteMask{std::move(mask)});
        // A single mask serves all frames; two or more are looked up per frame.
        m_separateMasks = m_masks.size() > 1;
        m_masksBuilt = true;
    }
    m_frameCount = int32_t(v.frames.size());
    m_transparent = true;
    // The radius is truncated (single precision), unlike a bitmap sprite's.
    float radius = 0;
    for (int32_t cx : {m_bbox[0], m_bbox[2]})
        for (int32_t cy : {m_bbox[1], m_bbox[3]}) {
            const float dx = float(cx) - float(m_originX), dy = float(cy) - float(m_originY);
            radius = std::max(radius, std::sqrt(dx * dx + dy * dy));
        }
    m_boundingRadius = Real_ToInt32Trunc(radius);
}

bool CSprite::LoadVectorFile(const std::string& path, int originX, int originY)
{
    std::vector<uint8_t> bytes;
    if (!LoadSave_ReadFile(path, &bytes))
        return false;
    // The file is parsed into a separate model before the sprite is touched; on failure the model
    // is deleted on return and the sprite keeps its content.
    auto model = std::make_unique<VectorModel>();
    if (!VectorModel_Read(bytes.data(), bytes.size(), model.get(), nullptr))
        return false;
    const char* name = m_name;
    const int32_t index = m_index;
    Clear();
    m_name = name;
    m_index = index;
    // Clear has set the kind to bitmap and m_loadedFromData to false, so the kind is set after it,
    // and AdoptVectorModel then uses the given origin and the model's own box.
    m_kind = kSpriteKindVector;
    AdoptVectorModel(model.release(), originX, originY);
    return true;
}

void CSprite::FreeVectorData()
{
    if (m_vector == nullptr)
        return;
    // The model's textures are released while the model still exists, and the pointer is set to
    // null so that a repeated call returns at once.
    m_vector->FreeTextures();
    delete m_vector;
    m_vector = nullptr;
}
