// The surface and texture built-ins: surfaces created, resized, freed, bound,
// drawn, read back, saved and copied through the surface map, and the texture
// queries and sampler settings. Texture values are texture ids or checked
// entry handles (Graphics_Texture.h); a value that names neither is no texture.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Debug/Debug_Tags.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_GraphicsHandlers.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/Support_PixelBlock.h"
#include "Platform/MemoryManager.h"

namespace {

// The longest side F_SurfaceResize accepts: 8192 passes, 8193 is refused.
constexpr int kSurfaceMaxSide = 8192;

// Script booleans travel as reals, so a yes is 1.0 and a no is 0.0.
void SetBool(RValue& result, bool value) { RValue_SetReal(&result, value ? 1.0 : 0.0); }

// True when the surface exists; otherwise the report every surface user gives.
bool SurfaceOrReport(int id)
{
    if (Surface_Exists(id))
        return true;
    // The false return is what stops the caller; callers go no further with the id once this has
    // reported.
    RuntimeError_Report("Trying to use non-existing surface.", false);
    return false;
}

// The native texture of an existing surface, or null.
NativeTexture* SurfaceNative(int id) { return GR_Texture_GetNative(Surface_GetTexture(id)); }

// Reads the w x h block at (x, y) of the surface (outside parts are 0) and
// writes it as a PNG file through the save rule, its alpha unchanged. A block
// larger than any surface can be is refused before anything is read.
void SaveSurfaceRect(int id, const char* fileName, int x, int y, int width, int height)
{
    // An empty or negative block ends quietly, with no file and no message.
    if (width <= 0 || height <= 0)
        return;
    if (!Surface_BlockSizeAllowed(width, height)) {
        RuntimeError_Report("surface_save_part :: part larger than a surface can be", false);
        return;
    }
    // The block belongs to this function from here on and goes back through MemoryManager::Free
    // after the write; a failed read leaves no file.
    uint8_t* pixels = Surface_ReadBlock(id, x, y, width, height);
    if (!pixels)
        return;
    // The swap works on the block itself, so it has to come before the write, or red and blue
    // would change places in the picture.
    Bitmap_SwapRedBlue(pixels, width, height);
    write_png_file(fileName, pixels, width, height);
    MemoryManager::Free(pixels);
}

// surface_getpixel_ext's value: 0xAABBGGRR of the pixel; false when nothing could be read.
bool SurfacePixel(int id, int x, int y, uint32_t* value)
{
    *value = 0;
    // Both callers test the surface with SurfaceOrReport first; a null native texture here simply
    // counts as nothing read.
    NativeTexture* native = SurfaceNative(id);
    // The four bytes come as blue, green, red, alpha and are put together with red lowest: bytes
    // 10 20 30 FF (hex) give 0xFF102030. Each byte is widened to uint32_t before its shift, so an
    // alpha of 0x80 or more does not run into a sign bit.
    uint8_t* pixel = native ? GR_Surface_ReadPixels(native, x, y, 1, 1) : nullptr;
    if (!pixel)
        return false;
    *value = uint32_t(pixel[2]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[0]) << 16 | uint32_t(pixel[3]) << 24;
    // The read allocates even for a single pixel, so each successful read needs this free.
    MemoryManager::Free(pixel);
    return true;
}

// Copies through the render target: the destination is bound to slot 0, the block is copied, and
// the binding is undone again. The destination is tested before the source, so when both are
// missing only the destination is reported.
void CopySurfaceRect(int destination, int x, int y, int source, int sx, int sy, int width, int height)
{
    if (!SurfaceOrReport(destination) || !SurfaceOrReport(source))
        return;
    NativeTexture* sourceNative = SurfaceNative(source);
    // A failed bind returns before the push, so there is no state to pop and no target to reset.
    if (!Surface_SetTarget(0, destination))
        return;
    // The state is saved after the bind and restored before the reset, so the steps are undone in
    // the reverse of the order they were made in.
    g_GPUState.Push();
    GR_Surface_CopyRect(SurfaceNative(destination), x, y, sourceNative, sx, sy, width, height);
    g_GPUState.Pop();
    Surface_ResetTarget();
}

// The debugger's tag of a surface_create (the id is -1 when it failed).
void TagCreation(int width, int height, int id)
{
    if (Debug_TagsEnabled())
        Debug_AddTag(DEBUG_TAG_GRAPHICS, "Create %ix%i surface (id %i)", width, height, id);
}

// Without a current room both sizes are 0, which gives the tiled draws an area of 0 by 0.
float RoomWidth() { return Room_Current() ? float(Room_Current()->width) : 0.0f; }
float RoomHeight() { return Room_Current() ? float(Room_Current()->height) : 0.0f; }

} // namespace

// ---- Surface life and binding ----

GRAPHICS_HANDLER(F_SurfaceCreate)
{
    const int width = OBGI32(args, 0), height = OBGI32(args, 1);
    // Zero sizes stop here, so neither a surface nor a debugger tag is made for them.
    if (width == 0 || height == 0) {
        RuntimeError("Can't create a surface with either a width or height of 0");
        return;
    }
    // The id goes to the script untested, so a script sees -1 when the creation failed.
    const int id = Surface_Create(width, height, -1);
    RValue_SetReal(&result, id);
    TagCreation(width, height, id);
}

// The same steps as F_SurfaceCreate, with the script's third argument handed on as the format; the
// format is not examined here.
GRAPHICS_HANDLER(F_SurfaceCreateSpecial)
{
    const int width = OBGI32(args, 0), height = OBGI32(args, 1), format = OBGI32(args, 2);
    if (width == 0 || height == 0) {
        RuntimeError("Can't create a surface with either a width or height of 0");
        return;
    }
    const int id = Surface_CreateSpecial(width, height, -1, format);
    RValue_SetReal(&result, id);
    TagCreation(width, height, id);
}

// Makes no surface: it reports and gives -1, the same value a failed surface_create gives.
GRAPHICS_HANDLER(F_SurfaceCreateExt)
{
    RuntimeError_Report("surface_create_ext() not supported", false);
    RValue_SetReal(&result, -1.0);
}

// Two paths: the application surface only has its new size noted for later, any other surface is
// resized at once. The result becomes 1 on either path when the request is accepted.
GRAPHICS_HANDLER(F_SurfaceResize)
{
    const int id = OBGI32(args, 0), width = OBGI32(args, 1), height = OBGI32(args, 2);
    // The size is tested before the id, so a bad size is what gets reported even when the surface
    // is missing too.
    if (width <= 0 || height <= 0 || width > kSurfaceMaxSide || height > kSurfaceMaxSide) {
        RuntimeError_Report("Invalid surface dimensions", false);
        return;
    }
    // This test comes before Surface_Exists, so a new application surface size can be noted
    // whether or not that surface exists at the moment.
    if (id == Surface_GetApplicationSurface()) {
        // Applied by the room drawing at the next drawn frame.
        Surface_SetApplicationSize(width, height);
        // There is one pending size, not a queue: 640x360 followed by 1280x720 before the next
        // drawn frame leaves only 1280x720.
        g_AppSurface.pendingWidth = width;
        g_AppSurface.pendingHeight = height;
        g_AppSurface.resizePending = true;
        RValue_SetReal(&result, 1.0);
        return;
    }
    if (!Surface_Exists(id)) {
        RuntimeError_Report("Surface does not exist", false);
        return;
    }
    // Both the result and the tag depend on success; a resize that fails sets neither.
    if (Surface_Resize(id, width, height)) {
        RValue_SetReal(&result, 1.0);
        if (Debug_TagsEnabled())
            Debug_AddTag(DEBUG_TAG_GRAPHICS, "Resize surface to %ix%i (id %i)", width, height, id);
    }
}

GRAPHICS_HANDLER(F_SurfaceFree)
{
    const int id = OBGI32(args, 0);
    // The tag below is added whatever this call did, so it records the request to free and not
    // proof that a surface went away.
    Surface_Free(id, false);
    if (Debug_TagsEnabled())
        Debug_AddTag(DEBUG_TAG_GRAPHICS, "Free surface (id %i)", id);
}
GRAPHICS_HANDLER(F_SurfaceExists) { SetBool(result, Surface_Exists(OBGI32(args, 0))); }
GRAPHICS_HANDLER(F_SurfaceGetWidth) { RValue_SetReal(&result, Surface_GetWidth(OBGI32(args, 0))); }
GRAPHICS_HANDLER(F_SurfaceGetHeight) { RValue_SetReal(&result, Surface_GetHeight(OBGI32(args, 0))); }
// The texture is returned as a pointer value because the texture built-ins below read their
// argument with OBGPtr.
GRAPHICS_HANDLER(F_SurfaceGetTexture) { RValue_SetPointer(&result, Surface_GetTexture(OBGI32(args, 0))); }
// The plain form binds slot 0, the slot CopySurfaceRect also uses.
GRAPHICS_HANDLER(F_SurfaceSetTarget) { SetBool(result, Surface_SetTarget(0, OBGI32(args, 0))); }

// The form of surface_set_target where the script picks the slot; the result tells whether the
// binding worked.
GRAPHICS_HANDLER(F_SurfaceSetTargetExt)
{
    const int slot = OBGI32(args, 0), id = OBGI32(args, 1);
    SetBool(result, Surface_SetTarget(slot, id));
}

GRAPHICS_HANDLER(F_SurfaceResetTarget) { SetBool(result, Surface_ResetTarget()); }
// The script speaks of disabling while the stored state says enabled, so the value is inverted
// here and again in the getter: disabling with true stores false and reads back as true.
GRAPHICS_HANDLER(F_SurfaceDepthDisable) { GR_Texture_SetSurfaceDepth(!OBGB(args, 0)); }
GRAPHICS_HANDLER(F_SurfaceGetDepthDisable) { SetBool(result, !GR_Texture_GetSurfaceDepth()); }

// ---- Surface drawing ----

GRAPHICS_HANDLER(F_DrawSurface)
{
    const int id = OBGI32(args, 0);
    if (SurfaceOrReport(id))
        Surface_Draw(id, OBGF(args, 1), OBGF(args, 2));
}

GRAPHICS_HANDLER(F_DrawSurfaceExt)
{
    const int id = OBGI32(args, 0);
    if (!SurfaceOrReport(id))
        return;
    // The colour is read as a signed integer and cast, which keeps its bits: -1 becomes
    // 0xFFFFFFFF.
    Surface_DrawExt(id, OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4), OBGF(args, 5),
                    uint32_t(OBGI32(args, 6)), OBGF(args, 7));
}

GRAPHICS_HANDLER(F_DrawSurfaceStretched)
{
    const int id = OBGI32(args, 0);
    if (!SurfaceOrReport(id))
        return;
    // The plain form draws in white, which leaves the surface's colours as they are, and with the
    // current draw alpha.
    Surface_DrawStretched(id, OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4), 0xFFFFFF, Draw_GetAlpha());
}

GRAPHICS_HANDLER(F_DrawSurfaceStretchedExt)
{
    const int id = OBGI32(args, 0);
    if (!SurfaceOrReport(id))
        return;
    // Colour and alpha both come from the script here, and the current draw alpha is not mixed in
    // by this handler.
    Surface_DrawStretched(id, OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4), uint32_t(OBGI32(args, 5)),
                          OBGF(args, 6));
}

// The id goes straight to Surface_DrawPart, without SurfaceOrReport. Scale 1, white and the
// current draw alpha fill the places that the extended form takes from the script.
GRAPHICS_HANDLER(F_DrawSurfacePart)
{
    Surface_DrawPart(OBGI32(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4), OBGF(args, 5),
                     OBGF(args, 6), 1.0f, 1.0f, 0xFFFFFF, Draw_GetAlpha());
}

// Arguments 7 and 8 are the scales that the plain form fixes at 1.
GRAPHICS_HANDLER(F_DrawSurfacePartExt)
{
    Surface_DrawPart(OBGI32(args, 0), OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4), OBGF(args, 5),
                     OBGF(args, 6), OBGF(args, 7), OBGF(args, 8), uint32_t(OBGI32(args, 9)), OBGF(args, 10));
}

GRAPHICS_HANDLER(F_DrawSurfaceGeneral)
{
    const int id = OBGI32(args, 0);
    if (!SurfaceOrReport(id))
        return;
    // Arguments 1 to 9 are the part, position, scales and rotation, 10 to 13 the four corner
    // colours, and 14 one alpha for all corners.
    Surface_DrawGeneral(id, OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4), OBGF(args, 5), OBGF(args, 6),
                        OBGF(args, 7), OBGF(args, 8), OBGF(args, 9), uint32_t(OBGI32(args, 10)),
                        uint32_t(OBGI32(args, 11)), uint32_t(OBGI32(args, 12)), uint32_t(OBGI32(args, 13)),
                        OBGF(args, 14));
}

GRAPHICS_HANDLER(F_DrawSurfaceTiled)
{
    const int id = OBGI32(args, 0);
    if (!SurfaceOrReport(id))
        return;
    // The area to fill starts at 0, 0 and has the current room's size, so it follows the room and
    // not a view.
    Surface_DrawTiled(id, OBGF(args, 1), OBGF(args, 2), 1.0f, 1.0f, true, true, 0.0f, 0.0f, RoomWidth(), RoomHeight(),
                      0xFFFFFF, Draw_GetAlpha());
}

GRAPHICS_HANDLER(F_DrawSurfaceTiledExt)
{
    const int id = OBGI32(args, 0);
    if (!SurfaceOrReport(id))
        return;
    Surface_DrawTiled(id, OBGF(args, 1), OBGF(args, 2), OBGF(args, 3), OBGF(args, 4), true, true, 0.0f, 0.0f,
                      RoomWidth(), RoomHeight(), uint32_t(OBGI32(args, 5)), OBGF(args, 6));
}

// ---- Read-back, saving and copying ----

GRAPHICS_HANDLER(F_SurfaceGetPixel)
{
    const int id = OBGI32(args, 0), x = OBGI32(args, 1), y = OBGI32(args, 2);
    // Zero is set first, so a missing surface and a failed read both give 0.
    RValue_SetReal(&result, 0.0);
    uint32_t value = 0;
    // The mask drops the alpha byte: 0xFF102030 becomes 0x102030.
    if (SurfaceOrReport(id) && SurfacePixel(id, x, y, &value))
        RValue_SetReal(&result, value & 0xFFFFFFu);
}

GRAPHICS_HANDLER(F_SurfaceGetPixelExt)
{
    const int id = OBGI32(args, 0), x = OBGI32(args, 1), y = OBGI32(args, 2);
    if (!SurfaceOrReport(id))
        return;
    uint32_t value = 0;
    // The return value can be ignored because SurfacePixel leaves 0 in value when it fails.
    SurfacePixel(id, x, y, &value);
    // The value is unsigned, so a high alpha does not turn the result negative: 0xFF102030 reaches
    // the script as 4279246896.
    RValue_SetReal(&result, value);
}

GRAPHICS_HANDLER(F_SurfaceSave)
{
    const int id = OBGI32(args, 0);
    ArgText fileName(args, 1);
    // The size is asked for only once the surface is known to exist.
    if (SurfaceOrReport(id))
        SaveSurfaceRect(id, fileName.c_str(), 0, 0, Surface_GetWidth(id), Surface_GetHeight(id));
}

GRAPHICS_HANDLER(F_SurfaceSavePart)
{
    const int id = OBGI32(args, 0);
    ArgText fileName(args, 1);
    const int x = OBGI32(args, 2), y = OBGI32(args, 3), width = OBGI32(args, 4), height = OBGI32(args, 5);
    // The script's rectangle is passed on unclipped; SaveSurfaceRect deals with empty, oversized
    // and overhanging parts.
    if (SurfaceOrReport(id))
        SaveSurfaceRect(id, fileName.c_str(), x, y, width, height);
}

GRAPHICS_HANDLER(F_SurfaceCopy)
{
    const int destination = OBGI32(args, 0), x = OBGI32(args, 1), y = OBGI32(args, 2), source = OBGI32(args, 3);
    // The source's size is read before CopySurfaceRect tests the source, but a missing source
    // stops the copy there, so that size is never used.
    CopySurfaceRect(destination, x, y, source, 0, 0, Surface_GetWidth(source), Surface_GetHeight(source));
}

GRAPHICS_HANDLER(F_SurfaceCopyPart)
{
    const int destination = OBGI32(args, 0), x = OBGI32(args, 1), y = OBGI32(args, 2), source = OBGI32(args, 3);
    CopySurfaceRect(destination, x, y, source, OBGI32(args, 4), OBGI32(args, 5), OBGI32(args, 6), OBGI32(args, 7));
}

// ---- Textures ----

GRAPHICS_HANDLER(F_TextureExists) { SetBool(result, GR_Texture_Exists(TextureHandle_TextureId(OBGPtr(args, 0)))); }
// The result is the texture's U scale, not a width in pixels; the height below is the V scale
// likewise.
GRAPHICS_HANDLER(F_TextureGetWidth) { RValue_SetReal(&result, GR_Texture_GetUScale(TextureHandle_TextureId(OBGPtr(args, 0)))); }
GRAPHICS_HANDLER(F_TextureGetHeight) { RValue_SetReal(&result, GR_Texture_GetVScale(TextureHandle_TextureId(OBGPtr(args, 0)))); }
GRAPHICS_HANDLER(F_TextureSetInterpolation) { GR_D3D_SetTextureInterpolation(OBGB(args, 0)); }

// Sets the filter of one stage, where the plain form names no stage.
GRAPHICS_HANDLER(F_TextureSetInterpolationExt)
{
    const int stage = OBGI32(args, 0);
    GR_D3D_SetTextureInterpolationExt(uint32_t(stage), OBGB(args, 1));
}

GRAPHICS_HANDLER(F_TextureSetRepeat) { GR_D3D_SetTextureRepeat(OBGB(args, 0)); }

GRAPHICS_HANDLER(F_TextureSetRepeatExt)
{
    const int stage = OBGI32(args, 0);
    GR_D3D_SetTextureRepeatExt(uint32_t(stage), OBGB(args, 1));
}

GRAPHICS_HANDLER(F_TextureSetBlending) { GR_D3D_SetTextureBlending(OBGB(args, 0)); }
GRAPHICS_HANDLER(F_TexturePreload) { GR_Texture_Preload(TextureHandle_TextureId(OBGPtr(args, 0))); }

GRAPHICS_HANDLER(F_TextureSetPriority)
{
    const int id = TextureHandle_TextureId(OBGPtr(args, 0));
    GR_Texture_SetPriority(id, OBGI32(args, 1));
}

GRAPHICS_HANDLER(F_TextureGlobalScale)
{
    const int scale = OBGI32(args, 0);
    // A power of two has one bit set, so clearing the lowest set bit leaves 0: 8 & 7 is 0, but 6 &
    // 5 is 4. The test for less than 1 must stay, since 0 would pass the bit test.
    if (scale < 1 || (scale & (scale - 1)) != 0) {
        RuntimeError("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    GR_Texture_SetGlobalScale(scale);
}

GRAPHICS_HANDLER(F_TextureGetUvs)
{
    double uvs[8];
    // The array is made only when the lookup filled all of uvs; otherwise the uninitialised values
    // are never read and the result is left alone.
    if (TextureHandle_GetUvs(OBGPtr(args, 0), uvs))
        RValue_MakeRealArray(&result, 8, uvs);
}
