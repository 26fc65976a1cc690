/*
 * Moves rectangles of 32-bit pixels between the device's surfaces and plain memory, copies between
 * surfaces, and converts colours between red-green-blue and hue-saturation-value. A read clips the
 * request, draws any batched vertices it depends on, copies the area into a temporary lockable
 * render target and then copies rows into a memory-manager block that the caller frees. Textures
 * flagged NativeTexture_ManagedPool skip the temporary target and are locked directly. The bitmap
 * and single-pixel functions are built on the screen read. The colour functions hold no state and
 * work on three-byte triples whose byte 0 is blue or hue.
 */
#include "Files/Graphics_API/Graphics_FunctionsM.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Platform/TBitmap.h"
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Platform/MemoryManager.h"

using namespace Host::Gfx;

namespace {

// The device answers its display mode unless it is lost.
Host::GraphicsDevice* LiveDevice()
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    DisplayMode mode;
    // The mode itself is thrown away; the call serves only as a probe, so a lost device looks to
    // the callers the same as no device at all.
    if (!device || Failed(device->GetDisplayMode(&mode)))
        return nullptr;
    return device;
}

// The live device with the pending draws done, so that a target reads as drawn.
Host::GraphicsDevice* ReadableDevice()
{
    Host::GraphicsDevice* device = LiveDevice();
    // The flush comes after the probe, so nothing is submitted to a device that has just failed to
    // answer.
    if (device)
        GraphicsFlush();
    return device;
}

uint8_t* NewBlock(int width, int height)
{
    // The sides are widened to size_t before multiplying, since 30000 x 30000 x 4 is already more
    // than an int holds.
    return static_cast<uint8_t*>(MemoryManager::Alloc(size_t(width) * size_t(height) * 4, __FILE__, __LINE__, true));
}

// Copies (x, y, width, height) of source into the top-left of a new lockable
// render target of targetWidth x targetHeight and locks it for reading.
Host::GraphicsSurface* CopyToLockable(Host::GraphicsDevice* device, Host::GraphicsSurface* source, int x, int y,
                                      int width, int height, int targetWidth, int targetHeight, LockedRect* locked)
{
    // On success the caller gets the target still locked and must call UnlockRect and then Release
    // on it. On failure nothing is left for the caller to release.
    Host::GraphicsSurface* target = nullptr;
    if (Failed(device->CreateRenderTarget(uint32_t(targetWidth), uint32_t(targetHeight), FMT_A8R8G8B8, MULTISAMPLE_NONE,
                                          0, true, &target)))
        return nullptr;
    // Both rectangles have the same size, so the copy does not scale. The target may be larger
    // than the copied part, which sits in its top-left corner.
    Rect from{x, y, x + width, y + height};
    Rect to{0, 0, width, height};
    if (Failed(device->StretchRect(source, &from, target, &to, TEXF_LINEAR)) ||
        Failed(target->LockRect(locked, nullptr, LOCK_READONLY))) {
        // Reached when either the copy or the lock failed; no lock is held in either case, so
        // releasing is enough.
        target->Release();
        return nullptr;
    }
    return target;
}

// Rows are copied one at a time because the two sides have different strides: the surface advances
// by its Pitch in bytes, the block by blockWidth pixels. width may be less than blockWidth, and
// the rest of each block row is then left as it was.
void CopyRows(uint8_t* block, int blockWidth, const LockedRect& locked, int width, int height)
{
    for (int row = 0; row < height; ++row)
        std::memcpy(block + size_t(row) * size_t(blockWidth) * 4,
                    static_cast<const uint8_t*>(locked.pBits) + size_t(row) * size_t(locked.Pitch), size_t(width) * 4);
}

// Rounds up to a multiple of 8 by adding 7 and clearing the low three bits: 13 becomes 20 and then
// 16, while 8 becomes 15 and then 8 again.
int RoundUp8(int v) { return (v + 7) & ~7; }

// Maps 0..1 to 0..255, rounding to nearest: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps values
// slightly outside the range from wrapping in the byte cast.
uint8_t ToByte(float v)
{
    return uint8_t(std::clamp(int(std::trunc(v * 255.0f + 0.5f)), 0, 255));
}

} // namespace

// Clips the request twice, first to the caller's limits and then to the real size of the surface
// being read. The width and height outputs change only on success, so after a null result they
// still hold the requested size.
uint8_t* GR_D3D_ReadScreenPixels(int limitWidth, int limitHeight, int x, int y, int* width, int* height)
{
    Host::GraphicsDevice* device = ReadableDevice();
    if (!device)
        return nullptr;
    // A negative origin is moved to 0 without shortening the rectangle: x = -4 with width 10 reads
    // columns 0 to 9.
    x = std::max(x, 0);
    y = std::max(y, 0);
    // The subtraction is done in 64 bits so that extreme limits and origins cannot overflow an
    // int.
    int w = int(std::min<int64_t>(*width, int64_t(limitWidth) - x));
    int h = int(std::min<int64_t>(*height, int64_t(limitHeight) - y));
    if (w <= 0 || h <= 0)
        return nullptr;
    Host::GraphicsSurface* source = nullptr;
    int sourceWidth, sourceHeight;
    if (NativeTexture* target = GR_Surface_CurrentTarget(0)) {
        if (!target->texture || !target->surface)
            return nullptr;
        GR_NativeTexture_Ensure(target);
        source = target->surface;
        // The extra reference matches the one GetBackBuffer hands out in the other branch, so the
        // single Release below is right for both.
        source->AddRef();
        sourceWidth = target->width;
        sourceHeight = target->height;
    } else {
        if (Failed(device->GetBackBuffer(&source)))
            return nullptr;
        SurfaceDesc desc;
        source->GetDesc(&desc);
        sourceWidth = int(desc.Width);
        sourceHeight = int(desc.Height);
    }
    // The surface can be smaller than the limits. An origin beyond its edge makes w or h zero or
    // negative, which skips the copy and returns null.
    w = std::min(w, sourceWidth - x);
    h = std::min(h, sourceHeight - y);
    uint8_t* block = nullptr;
    LockedRect locked;
    // Only the temporary target has its sides rounded up to 8; the block stays tightly packed at w
    // x h.
    Host::GraphicsSurface* lockable =
        w > 0 && h > 0 ? CopyToLockable(device, source, x, y, w, h, RoundUp8(w), RoundUp8(h), &locked) : nullptr;
    source->Release();
    if (lockable) {
        block = NewBlock(w, h);
        CopyRows(block, w, locked, w, h);
        lockable->UnlockRect();
        lockable->Release();
        *width = w;
        *height = h;
    }
    return block;
}

// Returns a block of the full requested size even when the rectangle hangs over the texture's
// edge. With a texture 64 wide, x = 60 and width = 10, w is 4, yet each row of the block is still
// 10 pixels long.
uint8_t* GR_Surface_ReadPixels(NativeTexture* t, int x, int y, int width, int height)
{
    Host::GraphicsDevice* device = LiveDevice();
    if (!device || !t)
        return nullptr;
    GR_NativeTexture_Ensure(t);
    // A texture kept in memory is read from its copy: no draw writes into it,
    // so the pending draws stay batched.
    if (!(t->flags & NativeTexture_ManagedPool))
        GraphicsFlush();
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (width <= 0 || height <= 0 || !t->texture)
        return nullptr;
    int w = int(std::min<int64_t>(width, int64_t(t->width) - x));
    int h = int(std::min<int64_t>(height, int64_t(t->height) - y));
    if (w <= 0 || h <= 0)
        return nullptr;
    uint8_t* block = NewBlock(width, height);
    LockedRect locked;
    if (t->flags & NativeTexture_ManagedPool) {
        // Locking a sub-rectangle makes pBits point at its top-left pixel, so CopyRows needs no
        // offset for x and y.
        Rect rect{x, y, x + w, y + h};
        if (Failed(t->texture->LockRect(0, &locked, &rect, LOCK_READONLY))) {
            // The block is allocated before the lock, so each failure from here on has to free it.
            MemoryManager::Free(block);
            return nullptr;
        }
        CopyRows(block, width, locked, w, h);
        t->texture->UnlockRect(0);
        return block;
    }
    Host::GraphicsSurface* lockable = CopyToLockable(device, t->surface, x, y, w, h, width, height, &locked);
    if (!lockable) {
        MemoryManager::Free(block);
        return nullptr;
    }
    CopyRows(block, width, locked, width, height);
    lockable->UnlockRect();
    lockable->Release();
    return block;
}

uint8_t* GR_Surface_GetPixels(NativeTexture* t, int x, int y, int width, int height)
{
    return GR_Surface_ReadPixels(t, x, y, width, height);
}

// Writes a tightly packed block whose rows are width pixels long. Batched draws are flushed first,
// so that they land before the new pixels and do not cover them afterwards.
void GR_Surface_WritePixels(const uint8_t* pixels, NativeTexture* t, int x, int y, int width, int height)
{
    Host::GraphicsDevice* device = ReadableDevice();
    if (!device || !t || !pixels)
        return;
    GR_NativeTexture_Ensure(t);
    y = std::max(y, 0);
    x = std::max(x, 0);
    if (width < 1 || height < 1 || !t->texture)
        return;
    // Only the part that fits is written, but the source still advances by the unclipped width,
    // since that is how the caller's rows are laid out.
    int w = int(std::min<int64_t>(width, int64_t(t->width) - x));
    int h = int(std::min<int64_t>(height, int64_t(t->height) - y));
    if (w <= 0 || h <= 0)
        return;
    LockedRect locked;
    if (t->flags & NativeTexture_ManagedPool) {
        Rect rect{x, y, x + w, y + h};
        if (Failed(t->texture->LockRect(0, &locked, &rect, 0)))
            return;
        for (int row = 0; row < h; ++row)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(row) * size_t(locked.Pitch),
                        pixels + size_t(row) * size_t(width) * 4, size_t(w) * 4);
        t->texture->UnlockRect(0);
        return;
    }
    // A texture outside the managed pool is not locked here: the pixels go into a lockable render
    // target, and the device copies the clipped part from there onto the texture's surface.
    Host::GraphicsSurface* temporary = nullptr;
    if (Failed(device->CreateRenderTarget(uint32_t(width), uint32_t(height), FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, true,
                                          &temporary)))
        return;
    if (!Failed(temporary->LockRect(&locked, nullptr, 0))) {
        for (int row = 0; row < height; ++row)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(row) * size_t(locked.Pitch),
                        pixels + size_t(row) * size_t(width) * 4, size_t(width) * 4);
        // The lock has to end before the device can use the target as the source of a copy.
        temporary->UnlockRect();
        Rect from{0, 0, w, h};
        Rect to{x, y, x + w, y + h};
        device->StretchRect(temporary, &from, t->surface, &to, TEXF_LINEAR);
    }
    temporary->Release();
}

int GR_Surface_CopyRect(NativeTexture* dest, int dx, int dy, NativeTexture* source, int sx, int sy, int width, int height)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    if (!device || !dest || !source)
        return 0;
    // Draws still in the batch may write to the source or belong under the copy in the
    // destination, so they are carried out first.
    GraphicsFlush();
    GR_NativeTexture_Ensure(dest);
    GR_NativeTexture_Ensure(source);
    // Cutting one side moves the other by the same amount, so the pixels stay matched. With sx =
    // -3, dx = -5 and width = 20, the first step gives width 17, dx -2, sx 0, and the later dx
    // step gives width 15, sx 2, dx 0.
    if (sx < 0) { width += sx; dx -= sx; sx = 0; }
    if (sy < 0) { height += sy; dy -= sy; sy = 0; }
    if (dx < 0) { width += dx; sx -= dx; dx = 0; }
    if (dy < 0) { height += dy; sy -= dy; dy = 0; }
    // With both origins now at 0 or more, the size is cut to what remains in each texture; a
    // rectangle wholly outside ends at zero or less.
    width = std::min({width, dest->width - dx, source->width - sx});
    height = std::min({height, dest->height - dy, source->height - sy});
    if (width <= 0 || height <= 0 || !dest->surface || !source->surface)
        return height;
    Rect from{sx, sy, sx + width, sy + height};
    Rect to{dx, dy, dx + width, dy + height};
    Result r = device->StretchRect(source->surface, &from, dest->surface, &to, TEXF_LINEAR);
    return int(r);
}

bool GR_D3D_CopyToBackBuffer(NativeTexture* source)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    // A bound surface in slot 0 means that drawing is not going to the back buffer, so the
    // shortcut is refused.
    if (!device || !source || GR_Surface_CurrentTarget(0))
        return false;
    GraphicsFlush();
    GR_NativeTexture_Ensure(source);
    Host::GraphicsSurface* back = nullptr;
    if (!source->surface || Failed(device->GetBackBuffer(&back)))
        return false;
    SurfaceDesc desc;
    back->GetDesc(&desc);
    // Null rectangles mean the whole surface on both sides, which would stretch if the sizes
    // differed; the size test keeps this an exact copy.
    const bool copied = int(desc.Width) == source->width && int(desc.Height) == source->height &&
                        !Failed(device->StretchRect(source->surface, nullptr, back, nullptr, TEXF_NONE));
    back->Release();
    return copied;
}

void Colour_MakeRGB(uint8_t triple[3], int red, int green, int blue)
{
    // The casts keep the low eight bits and do not clamp: 256 becomes 0 and -1 becomes 255.
    triple[0] = uint8_t(blue);
    triple[1] = uint8_t(green);
    triple[2] = uint8_t(red);
}

uint32_t Colour_PackRGB(const uint8_t triple[3])
{
    // Red 0x11, green 0x22, blue 0x33 are stored as {0x33, 0x22, 0x11} and pack to 0x332211.
    return uint32_t(triple[0]) * 0x10000u + uint32_t(triple[1]) * 0x100u + triple[2];
}

void Colour_MakeHSV(uint8_t triple[3], int hue, int saturation, int value)
{
    triple[0] = uint8_t(hue);
    triple[1] = uint8_t(saturation);
    triple[2] = uint8_t(value);
}

// The largest channel picks the 120-degree sector and the difference of the other two gives the
// offset within it. Pure green gives 120 degrees, stored as 120 * 255 / 360 = 85, with saturation
// and value 255.
void Colour_RGBToHSV(const uint8_t rgb[3], uint8_t hsv[3])
{
    float r = rgb[2] / 255.0f, g = rgb[1] / 255.0f, b = rgb[0] / 255.0f;
    float max = std::max({r, g, b}), min = std::min({r, g, b});
    float value = max;
    // Black has no largest channel to divide by and gets saturation 0. Greys get 0 as well, which
    // skips the hue step, where delta would be zero.
    float saturation = max == 0.0f ? 0.0f : (max - min) / max;
    float hue = 0.0f;
    if (saturation != 0.0f) {
        float delta = max - min;
        if (max == r)
            hue = 60.0f * (g - b) / delta;
        else if (max == g)
            hue = 60.0f * (b - r) / delta + 120.0f;
        else
            hue = 60.0f * (r - g) / delta + 240.0f;
        // Red with more blue than green comes out negative: magenta gives -60, which becomes 300
        // degrees and is stored as 213.
        if (hue < 0.0f)
            hue += 360.0f;
    }
    hsv[0] = uint8_t(std::clamp(int(std::trunc(hue * 255.0f / 360.0f + 0.5f)), 0, 255));
    hsv[1] = ToByte(saturation);
    hsv[2] = ToByte(value);
}

// Splits the hue into six 60-degree sectors; within a sector one channel is v, one is p and the
// third moves between them as q or t. Hue 85 with full saturation and value is 120 degrees, sector
// 2 with f = 0, which gives pure green again.
void Colour_HSVToRGB(const uint8_t hsv[3], uint8_t rgb[3])
{
    float s = hsv[1] / 255.0f, v = hsv[2] / 255.0f;
    float red, green, blue;
    if (s == 0.0f) {
        red = green = blue = v;
    } else {
        float h = hsv[0] * 360.0f / 255.0f;
        // Hue 255 is exactly 360 degrees and wraps to red, the same as hue 0. This keeps the
        // sector within 0..5, so the default case below stands for sector 5.
        if (h >= 360.0f)
            h = 0.0f;
        h /= 60.0f;
        int i = int(std::trunc(h));
        float f = h - float(i);
        float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
        switch (i) {
        case 0: red = v; green = t; blue = p; break;
        case 1: red = q; green = v; blue = p; break;
        case 2: red = p; green = v; blue = t; break;
        case 3: red = p; green = q; blue = v; break;
        case 4: red = t; green = p; blue = v; break;
        default: red = v; green = p; blue = q; break;
        }
    }
    rgb[0] = ToByte(blue);
    rgb[1] = ToByte(green);
    rgb[2] = ToByte(red);
}

void Colour_ToHSV(uint8_t hsv[3], uint32_t colour)
{
    // Takes the script colour apart in the reverse order of Colour_PackRGB, with blue from the
    // highest of the three bytes.
    uint8_t rgb[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
    Colour_RGBToHSV(rgb, hsv);
}

uint32_t Colour_FromHSV(const uint8_t hsv[3])
{
    uint8_t rgb[3];
    Colour_HSVToRGB(hsv, rgb);
    return Colour_PackRGB(rgb);
}

uint32_t Colour_Merge(uint32_t c1, uint32_t c2, float amount) { return Colour_Blend(c1, c2, amount); }

// Clips to the view bounds and copies the pixels read into a new bitmap that the caller owns. When
// the pixels cannot be read, the result is still a bitmap of the clipped size, not null.
TBitmap* GR_D3D_ScreenToBitmap(int x, int y, int w, int h)
{
    const ViewBounds& b = GR_D3D_GetViewBounds();
    const int viewWidth = b.right - b.left, viewHeight = b.bottom - b.top;
    x = std::max(x, 0);
    y = std::max(y, 0);
    w = std::min(w, viewWidth - x);
    h = std::min(h, viewHeight - y);
    if (w < 1 || h < 1)
        return nullptr;
    TBitmap* bitmap = TBitmap::Create();
    bitmap->SetFormat(7);
    bitmap->SetWidth(w);
    bitmap->SetHeight(h);
    int readWidth = w, readHeight = h;
    uint8_t* block = GR_D3D_ReadScreenPixels(viewWidth, viewHeight, x, y, &readWidth, &readHeight);
    if (block) {
        // The read may come back smaller than asked (cut to the target): its rows go in as far as they reach.
        for (int row = 0; row < std::min(h, readHeight); ++row) {
            uint8_t* address = nullptr;
            int rowSize = 0;
            bitmap->LockRows(row, &address, &rowSize);
            // The block's rows are readWidth long, not w. Asking for 500 x 400 when the target is
            // only 400 x 300 copies 300 rows of 400 pixels.
            std::memcpy(address, block + size_t(row) * size_t(readWidth) * 4, size_t(std::min(w, readWidth)) * 4);
        }
        bitmap->UnlockRows();
        MemoryManager::Free(block);
    }
    return bitmap;
}

uint32_t GR_D3D_GetScreenPixel(int x, int y)
{
    int width = 1, height = 1;
    uint8_t* block = GR_D3D_ReadScreenPixels(g_D3D.screenWidth, g_D3D.screenHeight, x, y, &width, &height);
    if (!block)
        return 0;
    uint32_t pixel;
    std::memcpy(&pixel, block, 4);
    MemoryManager::Free(block);
    // Alpha and green stay in place while red and blue change places: 0xFF112233 becomes
    // 0xFF332211.
    return (pixel & 0xFF00FF00u) | (pixel & 0xFFu) << 16 | ((pixel >> 16) & 0xFFu);
}
