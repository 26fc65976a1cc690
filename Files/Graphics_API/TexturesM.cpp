/*
 * Creates, fills, binds and frees textures on the graphics device and keeps the stack of saved
 * render targets. Each texture is a record in one linked list that holds what it can be made from:
 * image bytes, a system-memory copy of its pixels or, for a render target, its size and format. In
 * on-demand mode creation stores just the record, and SetupD3DTexture makes the device texture at
 * first use, so a flush can drop it again; otherwise creation makes it at once. The current and
 * saved targets are plain pointers to records, so they have to be cleared before the device
 * objects or the record go.
 */
#include "Files/Graphics_API/TexturesM.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics_API/DXT5_Encode.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_ImageFile.h"
#include "Files/Run/GameData.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Platform/MemoryManager.h"

using namespace Host::Gfx;

namespace {

// When set, creating a texture only makes its record and the device texture waits for first use.
// GR_NativeTexture_Flush also depends on it, since without it nothing would make a dropped texture
// again.
bool g_onDemand = false;
// Head of the list of records, newest first. NewRecord and Unlink are the two places that change
// it, and they keep g_count in step.
NativeTexture* g_list = nullptr;
int g_count = 0;

// Size of the fixed target arrays; RenderTargetCount clamps the device's own number to it.
constexpr int MaxTargets = 4;
// Larger sides are refused before any memory is allocated.
constexpr int MaxSide = 16384;
// A raw image starts with 4 bytes that tell its kind, then width, height and pixel kind as 32-bit
// values; its pixels begin at byte 16.
constexpr size_t RawHeaderSize = 16;

// One saved set of targets. The surfaces and the depth surface are counted references that the pop
// gives back; the textures are plain pointers that ForgetTargets sets to null when a texture goes.
struct RenderTargetLevel {
    Host::GraphicsSurface* surfaces[MaxTargets];
    NativeTexture* textures[MaxTargets];
    Host::GraphicsSurface* depth;
};
RenderTargetLevel g_stack[RenderTargetStackDepth];
int g_depth = 0;
NativeTexture* g_current[MaxTargets] = {};
// The last device texture bound to a stage, one for all stages together, compared only to count
// swaps. No reference is held, so ForgetTargets clears it before that texture is released.
Host::GraphicsTexture* g_lastBound = nullptr;
int g_swaps = 0;
void (*g_unwindTargets)() = nullptr; // the surfaces' unwinding, connected at start-up

// Codes 1 to 11 are translated; another code is taken to be a device format number already and
// goes through unchanged.
uint32_t DeviceFormat(int32_t code)
{
    switch (code) {
    case 1: return FMT_DXT1;
    case 2: return FMT_DXT2;
    case 3: return FMT_DXT3;
    case 4: return FMT_DXT4;
    case 5: return FMT_DXT5;
    case 6: return FMT_A8R8G8B8;
    case 7: return FMT_D32;
    case 8: return FMT_D24S8;
    case 9: return FMT_R16F;
    case 10: return FMT_R32F;
    case 11: return FMT_A4R4G4B4;
    default: return uint32_t(code);
    }
}

int BytesPerPixel(int32_t code) { return code == TexFormat_A4R4G4B4 ? 2 : 4; }

// Without a device, or when the query fails, the caller gets whatever the Caps hold by then, which
// is why the callers clamp the result or test it for 0.
Caps DeviceCaps()
{
    Caps caps;
    if (Host::GraphicsDevice* device = GR_D3D_Device())
        device->GetDeviceCaps(&caps);
    return caps;
}

// The result lies between 1 and MaxTargets, so slot numbers below it can index g_current and the
// arrays of a stack level.
int RenderTargetCount()
{
    uint32_t n = DeviceCaps().NumSimultaneousRTs;
    return int(std::clamp<uint32_t>(n, 1, MaxTargets));
}

// Ordinary textures live in the managed pool (a plain Direct3D 9 device)
// unless GR_NativeTexture_SetPool moved them.
constexpr uint32_t OrdinaryPoolFlag = NativeTexture_ManagedPool;
// The two pool flags are read as a pair: a record with neither counts as managed, both in PoolOf
// and in PoolFlagOf.
constexpr uint32_t PoolFlags = NativeTexture_DefaultPool | NativeTexture_ManagedPool;

uint32_t PoolOf(const NativeTexture* t) { return (t->flags & NativeTexture_DefaultPool) ? POOL_DEFAULT : POOL_MANAGED; }
uint32_t PoolFlagOf(const NativeTexture* t) { return (t->flags & PoolFlags) ? (t->flags & PoolFlags) : OrdinaryPoolFlag; }

// Clears the pointer after the release, so a second call on the same field does nothing and a test
// for null tells whether the object exists.
template <class T>
void ReleaseRef(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

NativeTexture* NewRecord(int width, int height, int32_t code)
{
    static uint64_t serials = 0;
    auto* t = new NativeTexture();
    // Serials start at 1 and are not given out twice, while the address of a deleted record can
    // come back for a new one.
    t->serial = ++serials;
    t->width = width;
    t->height = height;
    t->format = code;
    t->next = g_list;
    g_list = t;
    ++g_count;
    return t;
}

void Unlink(NativeTexture* t)
{
    // Walks the links themselves rather than the records, so removing the head needs no case of
    // its own. A record that is not in the list leaves the count as it was.
    for (NativeTexture** p = &g_list; *p; p = &(*p)->next)
        if (*p == t) {
            *p = t->next;
            --g_count;
            return;
        }
}

// Gives back what the record owns and then the record. The caller must already have cleared it
// from the batch and the target tables, as GR_NativeTexture_Free does. Image bytes are freed only
// when the record made its own copy of them.
void DeleteRecord(NativeTexture* t)
{
    ReleaseRef(t->sampledCopy);
    ReleaseRef(t->surface);
    ReleaseRef(t->depthSurface);
    ReleaseRef(t->texture);
    if (t->ownsImage)
        MemoryManager::Free(const_cast<uint8_t*>(t->imageData));
    MemoryManager::Free(t->systemBlock);
    Unlink(t);
    delete t;
}

void AllocateSystemCopy(NativeTexture* t)
{
    // Four bytes are reserved for a pixel whatever the format, so 16-bit pixels use the first half
    // of the block.
    size_t bytes = size_t(t->width) * size_t(t->height) * 4;
    // The 16 spare bytes leave room to round the start up to a multiple of 16: a block at 0x1008
    // gives pixels at 0x1010. systemBlock keeps the address that must be freed.
    t->systemBlock = MemoryManager::Alloc(bytes + 16, __FILE__, __LINE__, true);
    t->systemPixels = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(t->systemBlock) + 15) & ~uintptr_t(15));
}

// Texture and depth-stencil surface of a render target. Drawing goes straight
// into the texture's level 0: a separate drawing surface would cost a copy
// (and with it a pass of the rasteriser) each time the texture is used.
Result CreateRenderTargetObjects(NativeTexture* t)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    uint32_t format = DeviceFormat(t->format);
    // Direct3D 9 allows render targets in the default pool only. There is a single level, the one
    // that is drawn into.
    Result r = device->CreateTexture(uint32_t(t->width), uint32_t(t->height), 1, USAGE_RENDERTARGET, format,
                                     POOL_DEFAULT, &t->texture);
    if (!Failed(r))
        r = t->texture->GetSurfaceLevel(0, &t->surface);
    if (!Failed(r))
        r = device->CreateDepthStencilSurface(uint32_t(t->width), uint32_t(t->height), FMT_D24S8, MULTISAMPLE_NONE, 0,
                                              true, &t->depthSurface);
    // After a failure none of the three objects stays, so a target with a texture also has its
    // drawing surface and its depth surface.
    if (Failed(r)) {
        ReleaseRef(t->surface);
        ReleaseRef(t->depthSurface);
        ReleaseRef(t->texture);
    }
    return r;
}

// Copies rows into level `level` of a texture: a lock in the managed pool,
// a system-memory texture and UpdateTexture in the default pool.
bool FillLevel(NativeTexture* t, int level, const uint8_t* rows, size_t stride, size_t rowBytes, int rowCount)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    if (!device || !t->texture)
        return false;
    // Copies row by row because the locked pitch may differ from the stride of the source. The
    // smaller of the two lengths is copied, so a row cannot run into the next one.
    auto copy = [&](Host::GraphicsTexture* target) {
        LockedRect locked;
        if (Failed(target->LockRect(uint32_t(level), &locked, nullptr, 0)))
            return false;
        for (int y = 0; y < rowCount; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch), rows + size_t(y) * stride,
                        std::min(rowBytes, size_t(locked.Pitch)));
        target->UnlockRect(uint32_t(level));
        return true;
    };
    if (t->flags & NativeTexture_ManagedPool)
        return copy(t->texture);
    // A default-pool texture of this kind cannot be locked, so the rows go into a lockable twin of
    // the same size and format, and the device copies that across.
    SurfaceDesc desc;
    t->texture->GetLevelDesc(0, &desc);
    Host::GraphicsTexture* staging = nullptr;
    if (Failed(device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, POOL_SYSTEMMEM, &staging))) {
        dbg_csol->Output("Failed CreateTexture on SystemMem");
        return false;
    }
    bool ok = copy(staging);
    if (ok) {
        t->texture->AddDirtyRect(nullptr);
        ok = !Failed(device->UpdateTexture(staging, t->texture));
    }
    staging->Release();
    return ok;
}

// A texture of the record's size and format in its pool, with the record's
// mip levels or the given count (0: the full chain).
Result CreatePlainTexture(NativeTexture* t, int levels = -1)
{
    // A missing count means the record's own, raised to at least 1, because a 0 would make the
    // device build the full chain.
    if (levels < 0)
        levels = std::max(t->mipLevels, 1);
    Result r = GR_D3D_Device()->CreateTexture(uint32_t(t->width), uint32_t(t->height), uint32_t(levels), 0,
                                              DeviceFormat(t->format), PoolOf(t), &t->texture);
    // This replaces the whole flags word, leaving just the pool bits in it.
    if (!Failed(r))
        t->flags = PoolFlagOf(t);
    return r;
}

// Takes a reference of its own to level 0, released apart from the texture. It does nothing when a
// surface is already held or when no texture was made, so it can be called after either outcome.
void SetDrawingSurface(NativeTexture* t)
{
    if (!t->surface && t->texture)
        t->texture->GetSurfaceLevel(0, &t->surface);
}

// Decodes an image file, halved while the texture global scale asks for it.
uint8_t* DecodeScaled(const uint8_t* data, size_t size, int* width, int* height, bool reduce)
{
    if (ImageFile_Kind(data, size) == ImageFileKind::PNG)
        return Image_DecodePNG(data, size, width, height, reduce);
    uint8_t* pixels = ImageFile_Decode(data, size, width, height);
    // Halves in place once for each factor of 2 in the scale, and stops early when a side drops
    // below 2. With scale 4, a 10 x 6 image becomes 5 x 3 and then 2 x 1, while a 4 x 3 image
    // stops at 2 x 1 after one step.
    for (int f = reduce ? GR_Texture_GetGlobalScale() : 1; pixels && f > 1 && *width >= 2 && *height >= 2; f /= 2) {
        Image_HalveBox(*width / 2, *height / 2, pixels, *width, *height, pixels);
        *width /= 2;
        *height /= 2;
    }
    return pixels;
}

// One level of a 32-bit or DXT5 texture from packed 32-bit pixels of the
// level's size (compressed here for a DXT5 texture).
bool FillLevelFromPixels(NativeTexture* t, int level, const uint8_t* pixels, int width, int height)
{
    if (t->format != TexFormat_DXT5)
        return FillLevel(t, level, pixels, size_t(width) * 4, size_t(width) * 4, height);
    // DXT5 stores blocks of 4 x 4 pixels in 16 bytes each, and partial blocks count as whole ones.
    // A 10 x 6 level has 3 blocks across and 2 down, so 2 rows of 48 bytes.
    const size_t rowBytes = size_t((width + 3) / 4) * 16;
    const int rows = (height + 3) / 4;
    auto* blocks = static_cast<uint8_t*>(MemoryManager::Alloc(rowBytes * size_t(rows), __FILE__, __LINE__, false));
    DXT5_EncodeBGRA(pixels, width, height, blocks);
    const bool ok = FillLevel(t, level, blocks, rowBytes, rowBytes, rows);
    MemoryManager::Free(blocks);
    return ok;
}

// Fills the mip levels from first up of a 32-bit or DXT5 texture from the
// level before (width x height packed 32-bit pixels, changed in place), each
// the box-filtered half of the one before.
bool FillMipLevels(NativeTexture* t, int first, uint8_t* pixels, int width, int height)
{
    // The count comes from the device texture, since the levels asked for may have been 0 for the
    // full chain.
    const int levels = int(t->texture->GetLevelCount());
    bool ok = true;
    for (int level = first; level < levels && ok; ++level) {
        // Sides are halved rounding down and never fall below 1, as in the device's own chain: 5 x
        // 3 is followed by 2 x 1 and then 1 x 1.
        const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
        // The smaller image replaces the larger one in the same buffer, so each level has to be
        // stored before the next one is made.
        Image_HalveBox(w, h, pixels, width, height, pixels);
        width = w;
        height = h;
        ok = FillLevelFromPixels(t, level, pixels, width, height);
    }
    return ok;
}

// Level 0 from the record's packed pixels, and the further mip levels of a
// 32-bit texture made from them.
bool FillFromPixels(NativeTexture* t, const uint8_t* pixels)
{
    const size_t stride = size_t(t->width) * size_t(BytesPerPixel(t->format));
    if (!FillLevel(t, 0, pixels, stride, stride, t->height))
        return false;
    if (t->texture->GetLevelCount() <= 1 || t->format != TexFormat_ARGB)
        return true;
    // Halving overwrites its buffer, and the pixels given here are the record's system copy or its
    // image data, which must stay whole for the next time the texture is made.
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(stride * size_t(t->height), __FILE__, __LINE__, false));
    std::memcpy(copy, pixels, stride * size_t(t->height));
    const bool ok = FillMipLevels(t, 1, copy, t->width, t->height);
    MemoryManager::Free(copy);
    return ok;
}

// Fills mip levels first and up of a lockable 32-bit texture whose levels
// above are filled: each level is the box-filtered half of the one above,
// written straight from one locked level into the next, so no pixels are
// copied besides the halving itself.
bool FillMipLevelsInTexture(NativeTexture* t, uint32_t first)
{
    Host::GraphicsTexture* texture = t->texture;
    const uint32_t levels = texture->GetLevelCount();
    bool ok = true;
    // Starts at level 1 at the lowest, because level 0 has no level above it to be made from.
    for (uint32_t level = std::max(first, 1u); level < levels && ok; ++level) {
        SurfaceDesc above, below;
        LockedRect source, target;
        // Two neighbouring levels are locked at once, the source first. When this step fails no
        // lock is held and the loop can simply end; when the next lock fails only the source has
        // to be unlocked.
        ok = !Failed(texture->GetLevelDesc(level - 1, &above)) && !Failed(texture->GetLevelDesc(level, &below)) &&
             !Failed(texture->LockRect(level - 1, &source, nullptr, LOCK_READONLY));
        if (!ok)
            break;
        ok = !Failed(texture->LockRect(level, &target, nullptr, 0));
        if (ok) {
            // Halving needs packed rows, which 32-bit levels have.
            ok = size_t(source.Pitch) == size_t(above.Width) * 4 && size_t(target.Pitch) == size_t(below.Width) * 4;
            if (ok)
                Image_HalveBox(int(below.Width), int(below.Height), static_cast<uint8_t*>(target.pBits), int(above.Width),
                               int(above.Height), static_cast<const uint8_t*>(source.pBits));
            texture->UnlockRect(level);
        }
        texture->UnlockRect(level - 1);
    }
    return ok;
}

// Copies rows [y, y + count) of width packed pixels into level 0 and their
// halves into levels 1 to deepest, each from the rows just written into the
// level above, through a lock of just those rows (y, count and width are
// multiples of 2^deepest).
bool StoreBand(Host::GraphicsTexture* texture, const uint8_t* rows, int width, int y, int count, int deepest)
{
    const size_t rowBytes = size_t(width) * 4;
    LockedRect locked;
    // Right and bottom are exclusive. The lock's pointer stands at the first row of the band, so
    // the rows below are counted from 0 and not from y.
    Rect band{0, y, width, y + count};
    if (Failed(texture->LockRect(0, &locked, &band, 0)))
        return false;
    for (int i = 0; i < count; ++i)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(i) * size_t(locked.Pitch), rows + size_t(i) * rowBytes, rowBytes);
    texture->UnlockRect(0);
    // Level 1 is halved from the caller's rows, so level 0 can be unlocked before the loop and is
    // not read back.
    const uint8_t* above = rows;
    bool ok = true;
    for (int level = 1; level <= deepest && ok; ++level) {
        // A band of 32 rows at y 32 of a 256-wide texture becomes, at level 5, one row of 8 pixels
        // at row 1.
        const int w = width >> level, top = y >> level, n = count >> level;
        Rect half{0, top, w, top + n};
        const bool held = !Failed(texture->LockRect(uint32_t(level), &locked, &half, 0));
        // Halving needs packed rows, which 32-bit levels have.
        ok = held && size_t(locked.Pitch) == size_t(w) * 4;
        if (ok)
            Image_HalveBox(w, n, static_cast<uint8_t*>(locked.pBits), w * 2, n * 2, above);
        // The rows just written are the source of the next level, so this level stays locked for
        // one more round.
        above = static_cast<const uint8_t*>(locked.pBits);
        if (level > 1)
            texture->UnlockRect(uint32_t(level - 1));
        // The loop ends after this failure and the unlock behind it runs only on success, so the
        // level that was just locked is released here.
        if (held && !ok)
            texture->UnlockRect(uint32_t(level));
    }
    if (ok && deepest > 0)
        texture->UnlockRect(uint32_t(deepest));
    return ok;
}

// A PNG decoded on a second thread a band of rows at a time while this one
// creates the texture and stores (and halves) the bands already done, so
// the device's work overlaps the decoding. A ring of bands in memory of our
// own sits between the two threads; the device is only called from here.
bool DecodeBandsIntoTexture(NativeTexture* t, PNGRowReader* reader, int levels)
{
    constexpr int BandRows = 32, RingBands = 16;
    const int width = t->width, height = t->height;
    // Rounds up, so the last band may be short: a height of 100 gives 4 bands, the last with 4
    // rows.
    const int bands = (height + BandRows - 1) / BandRows;
    // At a width of 1024 a band takes 131072 bytes and the ring 2 MB, however tall the image is.
    const size_t bandBytes = size_t(width) * 4 * BandRows;
    auto* ring = static_cast<uint8_t*>(MemoryManager::Alloc(bandBytes * RingBands, __FILE__, __LINE__, false));
    if (!ring)
        return false;
    std::mutex mutex;
    std::condition_variable changed;
    // Counts of finished bands, read and written under the mutex while the decoder runs. Band b
    // uses slot b % 16: the slot is the decoder's until decoded passes b, then the storing side's
    // until stored passes b.
    int decoded = 0, stored = 0;
    bool failed = false, stop = false;
    // The reader hands out rows in sequence, so the bands must be asked for in order and by one
    // thread: the decoder when it exists, otherwise this one.
    auto decodeBand = [&](int b) {
        const int rows = std::min(BandRows, height - b * BandRows);
        return PNGRowReader_Read(reader, ring + size_t(b % RingBands) * bandBytes, size_t(width) * 4, rows);
    };
    // Without a second thread this one decodes each band before storing it.
    std::thread decoder;
    // The thread's constructor throws system_error when no thread can be started. The decoder is
    // then not joinable, which is how the decoding on this thread is chosen below.
    try {
        decoder = std::thread([&] {
            for (int b = 0; b < bands; ++b) {
                {
                    std::unique_lock<std::mutex> hold(mutex);
                    // Waits for a free slot: band 16 goes into slot 0 and may begin only when band
                    // 0 has been stored.
                    changed.wait(hold, [&] { return stop || b - stored < RingBands; });
                    if (stop)
                        return;
                }
                // Decoded without holding the mutex; otherwise the two threads would take turns
                // instead of overlapping.
                const bool ok = decodeBand(b);
                std::lock_guard<std::mutex> hold(mutex);
                failed = !ok;
                // A failed band leaves the count alone, so the bands before it can still be taken,
                // and the failure flag wakes a waiter that would otherwise wait for this band for
                // good.
                decoded = ok ? b + 1 : decoded;
                changed.notify_all();
                if (!ok)
                    return;
            }
        });
    } catch (const std::system_error&) {
    }
    const bool inlineDecode = !decoder.joinable();
    // The texture is created while the first bands are being decoded. A failure must not return
    // from here, because the decoder has to be stopped and joined first.
    bool ok = !Failed(CreatePlainTexture(t, levels));
    // Levels whose rows follow from each band alone are halved band by band,
    // the rest (32 x 32 and smaller for a large page) from the level above.
    int deepest = 0;
    // Each step needs both sides to be divisible by the next power of two, so that no band shares
    // a row of the smaller level with its neighbour. With enough levels, 1024 x 96 reaches 5, but
    // 1024 x 100 stops at 2 because 100 is not divisible by 8.
    while (ok && (1 << deepest) < BandRows && deepest + 1 < int(t->texture->GetLevelCount()) &&
           width % (2 << deepest) == 0 && height % (2 << deepest) == 0)
        ++deepest;
    for (int b = 0; b < bands && ok; ++b) {
        bool ready;
        if (inlineDecode) {
            ready = decodeBand(b);
            failed = !ready;
        } else {
            std::unique_lock<std::mutex> hold(mutex);
            changed.wait(hold, [&] { return failed || decoded > b; });
            // Judged by the count and not by the failure flag: a band that was finished before a
            // later one failed is still stored, and the image as a whole is refused after the
            // loop.
            ready = decoded > b;
        }
        if (!ready)
            break;
        const int rows = std::min(BandRows, height - b * BandRows);
        // Copied without the mutex; the decoder leaves this slot alone until stored passes b.
        ok = StoreBand(t->texture, ring + size_t(b % RingBands) * bandBytes, width, b * BandRows, rows, deepest);
        std::lock_guard<std::mutex> hold(mutex);
        stored = b + 1;
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> hold(mutex);
        // When the loop ended early the decoder may be waiting for a free slot that will not come,
        // and the join below would never return without this.
        stop = true;
        ok = ok && !failed;
        changed.notify_all();
    }
    // The thread writes into the ring and uses the reader, so it must have ended before the ring
    // is freed here and before the caller closes the reader.
    if (decoder.joinable())
        decoder.join();
    MemoryManager::Free(ring);
    // The levels too small to be made from single bands follow from the finished level above them.
    return ok && FillMipLevelsInTexture(t, uint32_t(deepest) + 1);
}

// A PNG at its own size goes into a managed texture of its size, with the
// mip levels asked for (levels: 0 the full chain) made from it; images of
// several bands are decoded while the texture is filled (above), others
// straight into the locked level. False (no texture) when it cannot be read.
bool DecodePNGIntoTexture(NativeTexture* t, const uint8_t* data, size_t size, int levels)
{
    int width = 0, height = 0;
    PNGRowReader* reader = PNGRowReader_Open(data, size, &width, &height);
    if (!reader)
        return false;
    // Kept so that a failure puts back the format that was asked for.
    int32_t code = t->format;
    t->format = TexFormat_ARGB;
    t->width = width;
    t->height = height;
    bool ok;
    // Sides the device refuses fail in the texture's creation, before any band is allocated.
    const int limit = GR_D3D_GetMaxTextureSize();
    // Taller than 64 means at least three bands. The rows of an interlaced PNG are complete only
    // after its last pass, so it is read in one go.
    if (!PNGRowReader_Interlaced(reader) && height > 64 && width <= limit && height <= limit) {
        ok = DecodeBandsIntoTexture(t, reader, levels);
    } else {
        LockedRect locked;
        ok = !Failed(CreatePlainTexture(t, levels)) && !Failed(t->texture->LockRect(0, &locked, nullptr, 0));
        if (ok) {
            // The reader is given the locked pitch as its row step and writes into the texture
            // without a buffer between.
            ok = PNGRowReader_Read(reader, static_cast<uint8_t*>(locked.pBits), size_t(locked.Pitch), height);
            t->texture->UnlockRect(0);
        }
        ok = ok && FillMipLevelsInTexture(t, 1);
    }
    // The close stands first so that it runs even when the reading has failed.
    ok = PNGRowReader_Close(reader) && ok;
    if (!ok) {
        ReleaseRef(t->texture);
        t->format = code;
    }
    return ok;
}

// The device texture of an image file: DDS block data when the device takes
// the format (and the caller asked for the image's own format), else decoded
// 32-bit pixels with the mip levels asked for (0: the full chain). False
// leaves no device texture.
bool CreateFromImageFile(NativeTexture* t, const uint8_t* data, size_t size, bool reduce, int levels)
{
    DDSImage dds;
    // Block data can be used as it is only when the record asks for no other format and no
    // reduction applies, since compressed blocks cannot be halved like pixels.
    if ((t->format == TexFormat_Default || (t->format >= 1 && t->format <= 5)) && DDS_Parse(data, size, &dds) &&
        dds.deviceFormat != FMT_A8R8G8B8 && !(reduce && GR_Texture_GetGlobalScale() > 1)) {
        Host::GraphicsTexture* texture = nullptr;
        // Only the image's first level is used, whatever number of levels was asked for.
        if (!Failed(GR_D3D_Device()->CreateTexture(uint32_t(dds.width), uint32_t(dds.height), 1, 0, dds.deviceFormat,
                                                   PoolOf(t), &texture))) {
            t->texture = texture;
            t->flags = PoolFlagOf(t);
            t->width = dds.width;
            t->height = dds.height;
            // A block covers 4 x 4 pixels and takes 8 bytes in DXT1 and 16 in the others; a 10 x 6
            // DXT1 image has 2 rows of 24 bytes.
            size_t rowBytes = size_t((dds.width + 3) / 4) * (dds.deviceFormat == FMT_DXT1 ? 8 : 16);
            if (FillLevel(t, 0, dds.pixels, rowBytes, rowBytes, (dds.height + 3) / 4))
                return true;
            ReleaseRef(t->texture);
        }
        // The device lacks the compressed format: decode on the CPU below.
    }
    const bool compress = g_Options.compressTextures;
    // The direct way locks the levels of the texture, which needs the managed pool. Reducing and
    // compressing need the decoded pixels in memory, so those cases go on below.
    if (ImageFile_Kind(data, size) == ImageFileKind::PNG && !(reduce && GR_Texture_GetGlobalScale() > 1) && PoolOf(t) == POOL_MANAGED &&
        !compress)
        return DecodePNGIntoTexture(t, data, size, levels);
    int width = 0, height = 0;
    uint8_t* pixels = DecodeScaled(data, size, &width, &height, reduce);
    if (!pixels)
        return false;
    int32_t code = t->format;
    t->width = width;
    t->height = height;
    // "-compresstextures": DXT5 where the device takes it, else 32-bit pixels.
    bool ok = false;
    // DXT5 is tried first when compression is on, and a refused creation moves on to 32-bit
    // pixels. Once a texture exists the loop ends, whether or not filling it succeeds.
    for (int32_t format : {TexFormat_DXT5, TexFormat_ARGB}) {
        if (format == TexFormat_DXT5 && !compress)
            continue;
        // Set before the creation, because CreatePlainTexture and FillLevelFromPixels both go by
        // the record's format.
        t->format = format;
        if (Failed(CreatePlainTexture(t, levels)))
            continue;
        ok = FillLevelFromPixels(t, 0, pixels, width, height) && FillMipLevels(t, 1, pixels, width, height);
        break;
    }
    if (!ok) {
        ReleaseRef(t->texture);
        t->format = code;
    }
    MemoryManager::Free(pixels);
    return ok;
}

bool IsRaw(const uint8_t* data, size_t size) { return ImageFile_Kind(data, size) == ImageFileKind::Raw; }

// Looks only at the levels below g_depth; those above keep what an earlier push left in them.
bool SavedOnStack(const NativeTexture* t)
{
    for (int level = 0; level < g_depth; ++level)
        for (NativeTexture* saved : g_stack[level].textures)
            if (saved == t)
                return true;
    return false;
}

// A texture stops being the batch texture, a saved target and a current target.
void ForgetTargets(NativeTexture* t, bool saved)
{
    // This has to run before the device textures are released, because the last bound texture is
    // recognised by comparing with the record's pointers. If the old address stayed there, a new
    // texture at that address would not be counted as a swap.
    Batch_ForgetTexture(t);
    if (saved)
        for (int level = 0; level < g_depth; ++level)
            for (NativeTexture*& s : g_stack[level].textures)
                if (s == t)
                    s = nullptr;
    for (NativeTexture*& current : g_current)
        if (current == t)
            current = nullptr;
    if (g_lastBound && (g_lastBound == t->texture || g_lastBound == t->sampledCopy))
        g_lastBound = nullptr;
}

} // namespace

void GR_Texture_SetCreateOnDemand(bool on) { g_onDemand = on; }
bool GR_Texture_GetCreateOnDemand() { return g_onDemand; }

// Takes the smaller of the two side limits, cut to the host's own maximum, which also stands in
// when the device reports 0.
int GR_D3D_GetMaxTextureSize()
{
    Caps caps = DeviceCaps();
    uint32_t limit = std::min(caps.MaxTextureWidth, caps.MaxTextureHeight);
    return int(limit == 0 ? Host::Gfx::MaxTextureSide : std::min(limit, Host::Gfx::MaxTextureSide));
}

NativeTexture* GR_BuiltinTexture_Create(int n)
{
    size_t size = 0;
    const uint8_t* image = GR_BuiltinTexture_Image(n, &size);
    return image ? GR_NativeTexture_CreateFromData(image, size, nullptr, TexFormat_Default) : nullptr;
}

// Rounds a side up to a power of two within the limit; a request of 1 or less gives 1.
int GR_NativeTexture_PowerOfTwo(int requested, int limit)
{
    int size = 1;
    while (size < requested) {
        // Tested before doubling, so the size can neither pass the limit nor overflow. With a
        // limit of 4096, 300 gives 512 and 5000 gives 4096.
        if (size > limit / 2)
            return limit;
        size *= 2;
    }
    return size;
}

NativeTexture* GR_NativeTexture_Create(int width, int height, int, uint32_t options, int32_t code)
{
    bool renderTarget = (options & NativeTexture_RenderTarget) != 0;
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide)
        return nullptr;
    // Outside on-demand mode the record can be larger than asked for, or smaller at the device's
    // limit, so callers read the size back from it. Render targets keep their exact size in both
    // modes.
    if (!g_onDemand && !renderTarget) {
        int limit = GR_D3D_GetMaxTextureSize();
        width = GR_NativeTexture_PowerOfTwo(width, limit);
        height = GR_NativeTexture_PowerOfTwo(height, limit);
    }
    NativeTexture* t = NewRecord(width, height, code);
    t->renderTarget = renderTarget;
    // An ordinary texture needs this copy to be filled when it is made later. An on-demand render
    // target goes without, since it is made again from its size and format alone.
    if (!(renderTarget && g_onDemand))
        AllocateSystemCopy(t);
    t->flags = renderTarget ? NativeTexture_DefaultPool : OrdinaryPoolFlag;
    if (g_onDemand)
        return t;
    if (!GR_D3D_Device()) {
        DeleteRecord(t);
        return nullptr;
    }
    Result r = renderTarget ? CreateRenderTargetObjects(t) : CreatePlainTexture(t);
    if (Failed(r)) {
        dbg_csol->Output("CreateTexture failed - %08x\n", r);
        DeleteRecord(t);
        return nullptr;
    }
    SetDrawingSurface(t);
    return t;
}

NativeTexture* GR_NativeTexture_CreateFromPixels(const uint8_t* pixels, int width, int height, TextureInfo* info)
{
    if (!pixels)
        return nullptr;
    NativeTexture* t = GR_NativeTexture_Create(width, height, 1, 0, TexFormat_ARGB);
    if (!t)
        return nullptr;
    if (info) {
        *info = TextureInfo();
        info->width = t->width;
        info->height = t->height;
    }
    // The caller's size gives the row length of the source; the record's may differ after
    // rounding.
    GR_NativeTexture_Upload(t, 0, width, height, pixels);
    return t;
}

NativeTexture* GR_NativeTexture_CreateFromData(const uint8_t* data, size_t size, TextureInfo* info, int32_t code)
{
    if (!data || size == 0)
        return nullptr;
    TextureInfo local;
    if (!info)
        info = &local;
    *info = TextureInfo();
    if (IsRaw(data, size)) {
        uint32_t header[3];
        if (size < RawHeaderSize)
            return nullptr;
        std::memcpy(header, data + 4, 12);
        uint32_t width = header[0], height = header[1], kind = header[2];
        if (kind > 1 || width == 0 || height == 0 || width > MaxSide || height > MaxSide)
            return nullptr;
        size_t count = size_t(width) * height;
        size_t bytesPerPixel = kind == 0 ? 4 : 2;
        // The subtraction cannot wrap because the header's size was checked first. With sides up
        // to 16384 the product stays at or below 1 GB, which fits even a 32-bit size.
        if (count * bytesPerPixel > size - RawHeaderSize)
            return nullptr;
        // The caller's block is converted in place to the device's byte order.
        uint8_t* pixels = const_cast<uint8_t*>(data) + RawHeaderSize;
        // Each conversion is its own inverse, so a block may pass through here only once.
        // Four-byte pixels swap their first and third bytes.
        for (size_t i = 0; i < count; ++i) {
            if (kind == 0) {
                std::swap(pixels[i * 4], pixels[i * 4 + 2]);
            } else {
                uint16_t v;
                std::memcpy(&v, pixels + i * 2, 2);
                // Reverses the order of the four 4-bit channels: 0x1234 becomes 0x4321.
                v = uint16_t((v >> 12 & 0xF) | (v >> 4 & 0xF0) | (v << 4 & 0xF00) | (v << 12 & 0xF000));
                std::memcpy(pixels + i * 2, &v, 2);
            }
        }
        code = kind == 0 ? TexFormat_ARGB : TexFormat_A4R4G4B4;
        info->bitsPerPixel = int32_t(bytesPerPixel * 8);
        info->format = code;
        NativeTexture* t;
        if (g_onDemand) {
            t = NewRecord(int(width), int(height), code);
            t->flags = OrdinaryPoolFlag;
            // The record points into the caller's block without copying it, so the block must stay
            // in place for as long as the texture may be made from it.
            t->imageData = data;
            t->imageSize = size;
        } else {
            t = GR_NativeTexture_Create(int(width), int(height), 1, 0, code);
            if (t)
                GR_NativeTexture_Upload(t, 0, int(width), int(height), pixels);
        }
        if (t) {
            info->width = t->width;
            info->height = t->height;
        }
        return t;
    }
    if (g_onDemand) {
        // The size of 1 x 1 only stands until the image's header has been read below.
        NativeTexture* t = NewRecord(1, 1, code);
        t->flags = OrdinaryPoolFlag;
        // Data outside the game data and the built-in table is copied, so the
        // texture can be made again whatever the caller does with its bytes.
        if (GameData_Contains(data) || GR_BuiltinTexture_Contains(data)) {
            t->imageData = data;
        } else {
            auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
            std::memcpy(copy, data, size);
            t->imageData = copy;
            t->ownsImage = true;
        }
        t->imageSize = size;
        // A PNG is decoded to 32-bit pixels, so its format is known now. Its size comes from
        // GR_NativeTexture_ReadImageSize, which leaves the record as it is when the header cannot
        // be read; with other kinds an unreadable size drops the record.
        if (ImageFile_Kind(data, size) == ImageFileKind::PNG) {
            t->format = TexFormat_ARGB;
            GR_NativeTexture_ReadImageSize(t);
        } else {
            int width = 0, height = 0;
            if (!ImageFile_GetSize(data, size, &width, &height)) {
                DeleteRecord(t);
                return nullptr;
            }
            t->width = width;
            t->height = height;
        }
        info->width = t->width;
        info->height = t->height;
        info->format = t->format;
        return t;
    }
    if (!GR_D3D_Device())
        return nullptr;
    // The size and format are filled in while the image is read. The record keeps neither the file
    // nor its pixels, so a later move to the other pool is refused.
    NativeTexture* t = NewRecord(1, 1, code);
    // Made at once, an image file gets the full chain of mip levels.
    if (!CreateFromImageFile(t, data, size, false, 0)) {
        DeleteRecord(t);
        return nullptr;
    }
    SetDrawingSurface(t);
    info->width = t->width;
    info->height = t->height;
    info->format = t->format;
    return t;
}

bool GR_NativeTexture_SetPool(NativeTexture* t, uint32_t pool)
{
    if (!t || t->renderTarget || (pool != POOL_DEFAULT && pool != POOL_MANAGED))
        return false;
    const uint32_t flag = pool == POOL_DEFAULT ? NativeTexture_DefaultPool : NativeTexture_ManagedPool;
    if ((t->flags & PoolFlags) == flag)
        return true;
    // A device texture is made again in its new pool, from what it was made of.
    const bool remake = t->texture != nullptr;
    // With neither image bytes nor a pixel copy the content would be lost, so the texture stays
    // where it is.
    if (remake && !t->imageData && !t->systemPixels)
        return false;
    const uint32_t previous = t->flags;
    if (remake) {
        ForgetTargets(t, true);
        ReleaseRef(t->surface);
        ReleaseRef(t->texture);
    }
    // A record without a device texture needs no more than this: its pool is read when the texture
    // is made.
    t->flags = (t->flags & ~PoolFlags) | flag;
    if (remake && !SetupD3DTexture(t)) {
        // The old pool is put back and the texture made there again, so a refused move still tries
        // to leave a usable texture; the caller is told false either way.
        t->flags = previous;
        SetupD3DTexture(t);
        return false;
    }
    return true;
}

void GR_NativeTexture_ReadImageSize(NativeTexture* t)
{
    if (!t || !t->imageData)
        return;
    int width = 0, height = 0;
    if (!Image_GetPNGSize(t->imageData, t->imageSize, &width, &height, true)) {
        dbg_csol->Output("an error occured\n");
        return;
    }
    t->width = width;
    t->height = height;
}

// Makes the device objects of a record that has none and returns at once when they exist, so it
// can be called before each use. The source is chosen in this order: raw image, image file, system
// copy, and otherwise an empty render target.
bool SetupD3DTexture(NativeTexture* t)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    if (!t || !device)
        return false;
    if (t->texture)
        return true;
    Result r = OK;
    bool ok = true;
    if (t->imageData && IsRaw(t->imageData, t->imageSize)) {
        r = CreatePlainTexture(t);
        ok = !Failed(r) && FillFromPixels(t, t->imageData + RawHeaderSize);
    } else if (t->imageData) {
        // Made on demand, an image follows the global scale and the record's own number of mip
        // levels, unlike one made at once, which keeps its full size and gets the full chain.
        ok = CreateFromImageFile(t, t->imageData, t->imageSize, true, std::max(t->mipLevels, 1));
    } else if (t->systemPixels && !t->renderTarget) {
        r = CreatePlainTexture(t);
        ok = !Failed(r) && FillFromPixels(t, t->systemPixels);
    } else {
        r = CreateRenderTargetObjects(t);
        ok = !Failed(r);
        if (ok)
            t->flags = NativeTexture_DefaultPool;
    }
    // An image file that cannot be read leaves r at OK, so that failure shows only in the return
    // value.
    if (Failed(r))
        dbg_csol->Output("SetupD3DTexture failed - %08x\n", r);
    SetDrawingSurface(t);
    return ok && t->texture;
}

void GR_NativeTexture_Ensure(NativeTexture* t)
{
    if (t && !t->texture)
        SetupD3DTexture(t);
}

// Outside on-demand mode textures are made at creation, so there is nothing to fetch ahead.
void GR_NativeTexture_Prefetch(NativeTexture* t)
{
    if (g_onDemand)
        GR_NativeTexture_Ensure(t);
}

// Drops the device objects but keeps the record, so the next use makes them again. What was drawn
// into a render target is lost, because nothing else holds it.
void GR_NativeTexture_Flush(NativeTexture* t)
{
    if (!g_onDemand || !t)
        return;
    // Saved stack entries are cleared too: a later pop restores the surface it holds itself, but
    // no longer names this texture as the target.
    ForgetTargets(t, true);
    ReleaseRef(t->sampledCopy);
    ReleaseRef(t->surface);
    ReleaseRef(t->depthSurface);
    ReleaseRef(t->texture);
}

void GR_NativeTexture_FlushAll(bool)
{
    // A flush leaves the records in the list, so the link can be followed after it.
    for (NativeTexture* t = g_list; t; t = t->next)
        GR_NativeTexture_Flush(t);
}

bool GR_NativeTexture_Upload(NativeTexture* t, int level, int width, int height, const uint8_t* pixels)
{
    if (!t || !pixels || width <= 0 || height <= 0 || level < 0 || level > 15)
        return false;
    // The system copy is changed before the device texture, because a texture made on demand below
    // takes its content from it.
    if (t->systemPixels) {
        if (t->format == TexFormat_A4R4G4B4) {
            size_t bytes = std::min(size_t(width) * size_t(height), size_t(t->width) * size_t(t->height)) * 2;
            std::memcpy(t->systemPixels, pixels, bytes);
        } else {
            // Only the part common to both sizes is copied, each side with its own row length: 300
            // x 200 pixels into a 512 x 256 record are 200 rows of 1200 bytes, placed 2048 bytes
            // apart.
            int rows = std::min(height, t->height);
            size_t rowBytes = size_t(std::min(width, t->width)) * 4;
            for (int y = 0; y < rows; ++y)
                std::memcpy(t->systemPixels + size_t(y) * size_t(t->width) * 4, pixels + size_t(y) * size_t(width) * 4,
                            rowBytes);
        }
    }
    if (g_onDemand && !t->texture)
        return SetupD3DTexture(t);
    if (!t->systemPixels)
        return false;
    size_t stride = size_t(t->width) * size_t(BytesPerPixel(t->format));
    int rows = std::max(t->height >> level, 1);
    return FillLevel(t, level, t->systemPixels, stride, std::max(stride >> level, size_t(1)), rows);
}

// Sends a changed part of the system copy to the device; the caller has written the pixels there
// before.
bool GR_NativeTexture_UpdateRect(NativeTexture* t, int x, int y, int width, int height)
{
    if (!t || !t->systemPixels)
        return false;
    // Without a device texture there is nothing to bring up to date, since its creation will read
    // the system copy as it is then.
    if (!t->texture)
        return true;
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The sums are made in 64 bits so that a large width cannot overflow. The rectangle is clipped
    // to the texture: x -5 with width 20 covers columns 0 to 14.
    int x1 = int(std::min<int64_t>(int64_t(x) + width, t->width)), y1 = int(std::min<int64_t>(int64_t(y) + height, t->height));
    if (x0 >= x1 || y0 >= y1)
        return true;
    size_t stride = size_t(t->width) * 4;
    // The default pool cannot be locked in part, so the whole level is sent.
    if (!(t->flags & NativeTexture_ManagedPool))
        return FillLevel(t, 0, t->systemPixels, stride, stride, t->height);
    Rect rect{x0, y0, x1, y1};
    LockedRect locked;
    if (Failed(t->texture->LockRect(0, &locked, &rect, 0)))
        return false;
    // The locked pointer stands at the corner of the rectangle, so the target row counts from y0
    // and has no column offset, while the source needs both.
    for (int row = y0; row < y1; ++row)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(row - y0) * size_t(locked.Pitch),
                    t->systemPixels + size_t(row) * stride + size_t(x0) * 4, size_t(x1 - x0) * 4);
    t->texture->UnlockRect(0);
    return true;
}

void GR_NativeTexture_Free(NativeTexture* t)
{
    if (!t)
        return;
    Batch_ForgetTexture(t);
    // A pop would make this texture the current target again, so while a stack level names it the
    // request is reported and the record stays.
    if (SavedOnStack(t)) {
        RuntimeError_Report("Cannot free this surface - call surface_reset_target before calling surface_free\n", false);
        return;
    }
    // The stack was searched just above, so only the current targets and the last bound texture
    // are left to clear.
    ForgetTargets(t, false);
    DeleteRecord(t);
}

int GR_NativeTexture_Count() { return g_count; }

namespace {

bool IsCurrentTarget(const NativeTexture* t)
{
    for (const NativeTexture* current : g_current)
        if (current == t)
            return true;
    return false;
}

// What a draw samples of a render target that is also being drawn into: a copy
// of its level 0 as it is now, so the draw never reads pixels it writes.
Host::GraphicsTexture* SampledCopy(NativeTexture* t)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    // The copy's texture is made once and kept until a flush or a free, while its content is
    // renewed at each call. If it cannot be made or filled, the target itself is sampled.
    if (!t->sampledCopy && Failed(device->CreateTexture(uint32_t(t->width), uint32_t(t->height), 1, USAGE_RENDERTARGET,
                                                        DeviceFormat(t->format), POOL_DEFAULT, &t->sampledCopy)))
        return t->texture;
    Host::GraphicsSurface* level0 = nullptr;
    if (Failed(t->sampledCopy->GetSurfaceLevel(0, &level0)))
        return t->texture;
    Rect rect{0, 0, t->width, t->height};
    const bool copied = !Failed(device->StretchRect(t->surface, &rect, level0, &rect, TEXF_LINEAR));
    level0->Release();
    return copied ? t->sampledCopy : t->texture;
}

} // namespace

// Binds a texture to one stage, making it first in on-demand mode. Null unbinds the stage and does
// not count as a swap.
void GR_D3D_SetTexture(int stage, NativeTexture* t)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    if (stage < 0 || stage > 8 || !device)
        return;
    if (!t) {
        device->SetTexture(uint32_t(stage), nullptr);
        return;
    }
    if (g_onDemand)
        GR_NativeTexture_Ensure(t);
    // The copy is taken at the moment of binding, so what is drawn into the target afterwards
    // shows only after it is bound again.
    Host::GraphicsTexture* texture = t->renderTarget && t->surface && IsCurrentTarget(t) ? SampledCopy(t) : t->texture;
    device->SetTexture(uint32_t(stage), texture);
    if (texture != g_lastBound) {
        ++g_swaps;
        g_lastBound = texture;
    }
}

void GR_D3D_SetStageCombiners(bool blend)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    if (!device)
        return;
    // With blending, the colour and alpha of the texture are multiplied by those of the vertex.
    // Without it the first argument passes alone, and which argument that is stays as it was last
    // set.
    if (blend) {
        device->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        device->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
        device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        device->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        device->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    } else {
        device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        device->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    }
}

int GR_Texture_SwapCount() { return g_swaps; }
void GR_Texture_StartFrame() { g_swaps = 0; }

bool GR_Surface_PushTarget()
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    if (g_depth >= RenderTargetStackDepth || !device)
        return false;
    RenderTargetLevel& level = g_stack[g_depth];
    int targets = RenderTargetCount();
    // Runs over the whole array, beyond the device's number of targets, to clear what an earlier
    // use of this level left behind.
    for (int i = 0; i < MaxTargets; ++i) {
        level.surfaces[i] = nullptr;
        level.textures[i] = nullptr;
        if (i >= targets)
            continue;
        // The device hands out a counted reference, which keeps the surface alive until the pop
        // gives it back. A slot without a target fails here and is saved as null.
        if (Failed(device->GetRenderTarget(uint32_t(i), &level.surfaces[i])))
            level.surfaces[i] = nullptr;
        level.textures[i] = g_current[i];
    }
    if (Failed(device->GetDepthStencilSurface(&level.depth)))
        level.depth = nullptr;
    ++g_depth;
    return true;
}

bool GR_Surface_PopTarget()
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    if (!device || g_depth == 0)
        return false;
    // Drawing still waiting in the batch belongs to the targets of now and must go out before they
    // change.
    GraphicsFlush();
    RenderTargetLevel& level = g_stack[--g_depth];
    bool ok = true;
    for (int i = 0; i < MaxTargets && i < RenderTargetCount(); ++i) {
        // Slot 0 is set in any case, as Direct3D 9 does not allow it to be empty. Another slot is
        // touched only when it was in use then or is now, and a null surface switches it off.
        // After a failure the remaining slots are left alone.
        if (ok && (i == 0 || level.surfaces[i] || g_current[i]))
            ok = !Failed(device->SetRenderTarget(uint32_t(i), level.surfaces[i]));
        if (ok) {
            g_current[i] = level.textures[i];
            if (g_onDemand && g_current[i])
                GR_NativeTexture_Ensure(g_current[i]);
        }
    }
    if (ok)
        ok = !Failed(device->SetDepthStencilSurface(level.depth));
    // The saved references go back whatever happened.
    for (Host::GraphicsSurface*& s : level.surfaces)
        ReleaseRef(s);
    ReleaseRef(level.depth);
    return ok;
}

void GR_Surface_PopAllTargets()
{
    while (g_depth > 0)
        GR_Surface_PopTarget();
}

void GR_Surface_SetUnwindHook(void (*unwind)()) { g_unwindTargets = unwind; }

bool GR_Surface_UnwindHookConnected() { return g_unwindTargets != nullptr; }

// With a hook connected the unwinding is left to it entirely; otherwise the levels are popped here
// one by one.
void GR_Surface_UnwindTargets()
{
    if (g_unwindTargets)
        g_unwindTargets();
    else
        GR_Surface_PopAllTargets();
}

bool GR_Surface_SetTarget(NativeTexture* t, int slot)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    if (!device || !t)
        return false;
    // Sent before the target is made or changed, so that waiting drawing lands in the previous
    // target.
    GraphicsFlush();
    if (g_onDemand)
        GR_NativeTexture_Ensure(t);
    if (slot < 0 || slot >= RenderTargetCount() || !t->surface)
        return false;
    Result r = device->SetRenderTarget(uint32_t(slot), t->surface);
    // The depth surface follows slot 0 only, so it has the size of the main target; further slots
    // draw with the same one.
    if (slot == 0 && !Failed(r))
        r = device->SetDepthStencilSurface(t->depthSurface);
    // From now on GR_D3D_SetTexture gives draws a copy of this texture when it is a render target.
    g_current[slot] = t;
    return !Failed(r);
}

int GR_Surface_StackDepth() { return g_depth; }

// A slot outside the table gives null, the same answer as an empty slot.
NativeTexture* GR_Surface_CurrentTarget(int slot) { return slot >= 0 && slot < MaxTargets ? g_current[slot] : nullptr; }
