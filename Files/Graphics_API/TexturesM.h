#pragma once
// Native textures: one device texture with what is needed to create it, fill
// it, draw into it and create it again (its size and format, a system copy of
// its pixels, the image data it came from and, for render targets, a drawing
// surface and a depth-stencil surface). Creation can be deferred until first
// use ("CreateTexturesOnDemand"). Also the render-target stack (8 levels) that
// surfaces and the frame bracket push and pop, and the sampler binding.
//
// Image files in memory (PNG, JPEG, GIF, BMP, DDS) and "RAW " pixel blocks are
// accepted wherever image data is. Everything runs on the main thread and does
// nothing (or answers false / null) while there is no device.
//
// Native textures and the render-target stack (TexturesM.h; a render target is drawn straight into
// its texture's level 0, and a draw that samples the target it is drawing into samples a copy
// taken at that moment), pixel read-back and HSV colours (Graphics_FunctionsM.h), the image-file
// loader over libpng, libjpeg and giflib with DDS/DXT (Graphics_ImageFile.h, JPEG_Main.h).
#include <cstddef>
#include <cstdint>

#include "Files/Graphics_API/Graphics_ImageLimit.h"

namespace Host {
class GraphicsTexture;
class GraphicsSurface;
}

// Engine format codes (the device format of each is in TexturesM.cpp).
enum TextureFormatCode : int32_t {
    TexFormat_Default = 0, // the image's own format (built-in images)
    TexFormat_DXT1 = 1,
    TexFormat_DXT5 = 5,
    TexFormat_ARGB = 6,
    TexFormat_A4R4G4B4 = 11,
};

enum NativeTextureFlags : uint32_t {
    NativeTexture_DefaultPool = 0x10000,
    NativeTexture_ManagedPool = 0x20000,
};

struct NativeTexture {
    int32_t format = TexFormat_ARGB;
    int32_t width = 0, height = 0;  // the device texture's size (image files: the image's)
    int32_t mipLevels = 1;
    uint32_t flags = 0;
    bool renderTarget = false;
    Host::GraphicsTexture* texture = nullptr;
    Host::GraphicsSurface* surface = nullptr;      // drawing surface
    Host::GraphicsSurface* depthSurface = nullptr; // render targets only
    Host::GraphicsTexture* sampledCopy = nullptr;  // render targets drawn while they are a target
    void* systemBlock = nullptr;                   // allocation of the system copy
    uint8_t* systemPixels = nullptr;               // width * height * bytes per pixel, 16-byte aligned
    const uint8_t* imageData = nullptr;            // what a deferred texture is made from
    size_t imageSize = 0;
    bool ownsImage = false;                        // imageData is a copy freed with the texture
    // Never reused: tells a texture made at a freed one's address from the old one.
    uint64_t serial = 0;
    NativeTexture* next = nullptr;
};

// Filled by the creation operations; callers use width and height.
struct TextureInfo {
    int32_t width = 0, height = 0;
    int32_t bitsPerPixel = 32;
    int32_t mipLevels = 1;
    int32_t format = TexFormat_ARGB;
};

enum NativeTextureOptions : uint32_t {
    NativeTexture_RenderTarget = 2,
    NativeTexture_SurfaceDepth = 4,
    NativeTexture_DepthBuffer = 8,
};

// Settings: textures created on demand (options "CreateTexturesOnDemand");
// the texture global scale is Graphics_ImageLimit.h's.
void GR_Texture_SetCreateOnDemand(bool on);
bool GR_Texture_GetCreateOnDemand();

// The smaller of the device's maximum texture width and height (the host's
// largest texture side when there is no device yet).
int GR_D3D_GetMaxTextureSize();
// Size rule of new textures: the smallest power of two at least the request,
// cut to the limit.
int GR_NativeTexture_PowerOfTwo(int requested, int limit);

// A texture of the program's built-in image n (Graphics_BuiltinTexture.h) in
// its own format (caller owns it), or null.
NativeTexture* GR_BuiltinTexture_Create(int n);
NativeTexture* GR_NativeTexture_Create(int width, int height, int levels, uint32_t options, int32_t format);
// 32-bit pixels in device byte order (blue, green, red, alpha).
NativeTexture* GR_NativeTexture_CreateFromPixels(const uint8_t* pixels, int width, int height, TextureInfo* info);
// A "RAW " block (its pixels are converted to device order in place: the
// block must be writable) or an image file. In on-demand mode the texture
// keeps the data for later: a copy, unless the data lies in the game data or
// the built-in image table.
NativeTexture* GR_NativeTexture_CreateFromData(const uint8_t* data, size_t size, TextureInfo* info, int32_t format);
bool SetupD3DTexture(NativeTexture* texture);
void GR_NativeTexture_Ensure(NativeTexture* texture);
void GR_NativeTexture_Prefetch(NativeTexture* texture);
void GR_NativeTexture_Flush(NativeTexture* texture);
void GR_NativeTexture_FlushAll(bool force);
bool GR_NativeTexture_Upload(NativeTexture* texture, int level, int width, int height, const uint8_t* pixels);
bool GR_NativeTexture_UpdateRect(NativeTexture* texture, int x, int y, int width, int height);
void GR_NativeTexture_Free(NativeTexture* texture);
// Moves a texture (not a render target) into the device's default (0) or
// managed (1) pool; an existing device texture is made again there from its
// image data or system copy. False, leaving the texture as it was, for another
// pool or a device texture that has nothing to be made again from.
bool GR_NativeTexture_SetPool(NativeTexture* texture, uint32_t pool);
// The image size of a deferred PNG texture from its header.
void GR_NativeTexture_ReadImageSize(NativeTexture* texture);
// Native textures alive.
int GR_NativeTexture_Count();

// Binds a texture to a sampler stage (0 to 8); null unbinds.
void GR_D3D_SetTexture(int stage, NativeTexture* texture);
void GR_D3D_SetStageCombiners(bool blend);
// Texture swaps counted this frame (zeroed by GR_Texture_StartFrame).
int GR_Texture_SwapCount();
void GR_Texture_StartFrame();

// Render-target stack.
constexpr int RenderTargetStackDepth = 8;
bool GR_Surface_PushTarget();
bool GR_Surface_PopTarget();
void GR_Surface_PopAllTargets();
// Empties the render-target stack wherever the device's targets all go (a
// frame's start and end, a display change, the device's release): through the
// hook the surfaces connect at start-up (Surface_UnwindTargets), which takes the
// scripts' surface stack down with it level by level and ends with
// GR_Surface_PopAllTargets; without the hook, GR_Surface_PopAllTargets alone.
void GR_Surface_SetUnwindHook(void (*unwind)());
bool GR_Surface_UnwindHookConnected();
void GR_Surface_UnwindTargets();
bool GR_Surface_SetTarget(NativeTexture* texture, int slot);
int GR_Surface_StackDepth();
// The texture bound as the slot's target (null: the back buffer).
NativeTexture* GR_Surface_CurrentTarget(int slot);
