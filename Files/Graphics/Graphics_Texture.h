#pragma once
// The texture table: everything that draws an image names it by a texture id,
// an index into this table. Each record holds its native texture and the
// texel size that turns pixel positions into texture coordinates:
// (u, v) = (px * texelWidth, py * texelHeight). Texture pages of the data
// container, surfaces, fonts, sprites and backgrounds made at run time all get
// ids here; a freed id's slot is handed out again by the next creation.
//
// Also the embedded-image table (EMBI) and the handles that stand for
// texture-page entries in script values.
//
// The texture table (its lookup GR_Texture_Get inline over TextureDetail::g_records), texture-page
// handles and embedded images (Graphics_Texture.h), drawing textures and texture-page entries as
// quads (Graphics_TextureDraw.h: GR_TPE_*, GR_Texture_Draw*; TexturePageEntry is here), the draw state and
// shape builders with the user primitive (Graphics_Draw.h), surfaces and the surface stack
// (Graphics_Surface.h), PNG reading (Graphics_PNG.h), the PNG writer and colour functions
// (Graphics_Support.h), CBitmap32, the built-in image table (Graphics_BuiltinTexture.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Run/GameChunk.h"

// The 22-byte texture-page entry as it lies in the data container (any
// address) or in a sprite's, background's or font's own storage.
struct __attribute__((packed)) TexturePageEntry {
    int16_t x, y, width, height;      // the kept rectangle on the page
    int16_t xOffset, yOffset;         // where the kept part sits in the whole image
    int16_t cropWidth, cropHeight;    // size of the kept part as drawn
    int16_t originalWidth, originalHeight; // the untrimmed image (the tile step)
    int16_t textureId;                // texture id of the page
};
static_assert(sizeof(TexturePageEntry) == 22);

struct NativeTexture;
class CBitmap32;

struct TextureRecord {
    NativeTexture* native = nullptr; // null when creation failed or after the id was freed
    int16_t width = 0, height = 0;
    float texelWidth = 1.0f, texelHeight = 1.0f;
    uint8_t inUse = 0;
};

// Texture kinds of GR_Texture_Create: 0 32-bit ARGB; 1 and 2 the surface
// kinds with format codes 12 and 13.
int GR_Texture_Create(int width, int height, bool renderTarget, bool depth, int kind);
// The surface depth setting (on at start; surface_depth_disable): while on,
// render targets are created with the surface-depth option.
void GR_Texture_SetSurfaceDepth(bool on);
bool GR_Texture_GetSurfaceDepth();
int GR_Texture_AddNative(NativeTexture* native, int width, int height);
// byteSize == width * height * 4: 32-bit pixels (blue, green, red, alpha);
// any other size: an image file or "RAW " block.
int GR_Texture_CreateFromPixels(int width, int height, const uint8_t* data, size_t byteSize);
int GR_Texture_CreateFromPage(const uint8_t* image, size_t size, int unused, bool pageFlag);
// -1 (no id) for a null bitmap.
int GR_Texture_CreateFromBitmap32(const CBitmap32* bitmap);
// White pixels with an 8-bit alpha map (width * height bytes, rows top first); -1 on failure.
int GR_Texture_CreateFromAlpha(int width, int height, const uint8_t* alpha);
// New-format pages: a non-zero mip-level count kept with the native texture.
void GR_Texture_SetMipLevels(int id, int levels);

bool GR_Texture_Exists(int id);
// The table itself, inline in GR_Texture_Get because every draw looks its texture up.
namespace TextureDetail {
extern std::vector<TextureRecord*> g_records;
}
// The record of a texture id in use; null for any other id.
inline const TextureRecord* GR_Texture_Get(int id)
{
    const std::vector<TextureRecord*>& t = TextureDetail::g_records;
    return id >= 0 && size_t(id) < t.size() && t[size_t(id)]->inUse ? t[size_t(id)] : nullptr;
}
NativeTexture* GR_Texture_GetNative(int id);
int GR_Texture_Count();
void GR_Texture_Free(int id);
// texture_get_width / texture_get_height: width * texel width (1 for a bad id).
float GR_Texture_GetUScale(int id);
float GR_Texture_GetVScale(int id);
void GR_Texture_Preload(int id);
void GR_Texture_SetPriority(int id, int priority);
// Frees the records (not the native textures): graphics start-up.
void GR_Texture_FreeAll();
// Frees every native texture in use and the records, then the surfaces'
// records that named them: runner shutdown.
void GR_Texture_DeleteAll();
// The surfaces' records go with the textures they name and at a device reset:
// Surface_FreeAll (Graphics_Surface.h), connected at start-up; nothing while
// it is not connected.
void GR_Texture_SetSurfacesFreeHook(void (*freeAll)());
bool GR_Texture_SurfacesFreeHookConnected();
void GR_Texture_FreeSurfaces();
void GR_Texture_Shutdown();

// Script values of texture-page entries are checked handles: integers from
// TextureHandle_First up, each naming one registered entry. Anything else
// resolves to null ("no texture").
constexpr int64_t TextureHandle_First = 0x100000;
int64_t TextureHandle_FromEntry(const uint8_t* entry);
const uint8_t* TextureHandle_ToEntry(int64_t handle);
// An entry about to be freed (run-time sprites and fonts) stops resolving.
void TextureHandle_Forget(const uint8_t* entry);
// The test every consumer of a script's texture value applies: -1, or a value
// not above the texture table's size when both are read as unsigned 32-bit
// numbers, is a texture id; anything else is an entry handle.
bool TextureHandle_IsTextureId(int64_t value);
// The texture id a texture value stands for: itself, the page of an entry
// handle, or -1 when it names neither.
int TextureHandle_TextureId(int64_t value);
// Where a texture-page entry lies on its page, copied when a primitive begins:
// a script may free the entry (background_assign, background_delete) before
// the primitive's vertices come, so nothing reads it afterwards.
struct TexturePageArea {
    int textureId = -1;                   // the page
    float x = 0, y = 0;                   // the kept rectangle's corner on the page
    float cropWidth = 0, cropHeight = 0;  // the kept part's size
    float pageWidth = 0, pageHeight = 0;  // the page texture's size
};
// The area of an entry handle whose page is a texture of some size; false for
// a handle that names no entry or a page without a size.
bool TextureHandle_GetPageArea(int64_t handle, TexturePageArea* area);
// The texture coordinates of a texture value: left, top, right and bottom on
// the page, then the entry's x and y offset, width / original width and
// height / original height; [0, 0, 1, 1, 0, 0, 1, 1] for a texture id. False
// for a handle that names no entry or an entry whose page has no size.
bool TextureHandle_GetUvs(int64_t value, double uvs[8]);

// EMBI: version 1, count, {name, texture-page entry} pairs. False (table
// empty) for another version.
bool EmbeddedImages_Load(const GameChunk& chunk);
struct EmbeddedImage {
    const char* name;
    const uint8_t* entry; // 22-byte texture-page entry
};
// partial: the first name that contains the text; else an exact match.
const EmbeddedImage* EmbeddedImage_Find(const char* name, bool partial);
