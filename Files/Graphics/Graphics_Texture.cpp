/*
 * Keeps a table of texture records addressed by integer id, and a second table giving texture-page
 * entries 64-bit handles. Creation calls obtain a native texture and store it through FromNative,
 * which takes a slot. Later calls look an id up through Record, so a freed or out-of-range id
 * reads as absent. A handle leads to its entry, the entry to a texture id, and that to the page
 * size from which areas and UVs are computed. Full teardown releases native textures, then records
 * and handles, then the surfaces through a hook. The embedded images are a separate list, filled
 * from a game chunk and searched by name.
 */
#include "Files/Graphics/Graphics_Texture.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"

std::vector<TextureRecord*> TextureDetail::g_records;

namespace {
// A reference, not a copy: code that reads TextureDetail::g_records sees the same table.
std::vector<TextureRecord*>& s_textures = TextureDetail::g_records;
// Read when a render target is created, so a change affects later textures only.
bool s_surfaceDepth = true; // surface_depth_disable turns it off
std::vector<EmbeddedImage> s_embedded;
// Texture-page entry handles: handle - TextureHandle_First indexes s_entries.
std::vector<const uint8_t*> s_entries;
// The reverse of s_entries, so an entry registered twice gets the same handle. The two must change
// together.
std::unordered_map<const uint8_t*, size_t> s_entryIndex;
// Surface kinds 1 and 2 stand for these formats.
constexpr int32_t SurfaceKindFormat[] = {TexFormat_ARGB, 12, 13};

// Reuses the lowest free slot before growing the table, so an id can name a different texture
// after its first one is freed. Records are allocated one by one, so a TextureRecord pointer stays
// valid when the vector grows.
int NewSlot()
{
    for (size_t i = 0; i < s_textures.size(); ++i)
        if (!s_textures[i]->inUse) {
            *s_textures[i] = TextureRecord();
            s_textures[i]->inUse = 1;
            return int(i);
        }
    auto* record = static_cast<TextureRecord*>(MemoryManager::Alloc(sizeof(TextureRecord), __FILE__, __LINE__, true));
    *record = TextureRecord();
    record->inUse = 1;
    s_textures.push_back(record);
    return int(s_textures.size()) - 1;
}

TextureRecord* Record(int id)
{
    return id >= 0 && size_t(id) < s_textures.size() && s_textures[id]->inUse ? s_textures[id] : nullptr;
}

// Texel size is the reciprocal of the real texture size, which may differ from the size the caller
// asked for. A size of 0 or less gives 1 instead of dividing by zero.
void SetTexel(TextureRecord* record, int width, int height)
{
    record->texelWidth = width > 0 ? 1.0f / float(width) : 1.0f;
    record->texelHeight = height > 0 ? 1.0f / float(height) : 1.0f;
}

// A null native still takes a slot, so the id returned exists but has nothing to draw. The record
// keeps the requested size, while the texel size comes from the reported one.
int FromNative(NativeTexture* native, int width, int height, int reportedWidth, int reportedHeight)
{
    int id = NewSlot();
    TextureRecord* record = s_textures[id];
    record->native = native;
    record->width = int16_t(width);
    record->height = int16_t(height);
    SetTexel(record, native ? reportedWidth : 1, native ? reportedHeight : 1);
    return id;
}
} // namespace

void GR_Texture_SetSurfaceDepth(bool on) { s_surfaceDepth = on; }
bool GR_Texture_GetSurfaceDepth() { return s_surfaceDepth; }

int GR_Texture_Create(int width, int height, bool renderTarget, bool depth, int kind)
{
    uint32_t options = 0;
    if (renderTarget)
        options = NativeTexture_RenderTarget | (s_surfaceDepth ? uint32_t(NativeTexture_SurfaceDepth) : 0u) |
                  (depth ? uint32_t(NativeTexture_DepthBuffer) : 0u);
    // Kinds other than 1 and 2 fall back to ARGB, which also keeps the index inside the table.
    int32_t format = kind == 1 || kind == 2 ? SurfaceKindFormat[kind] : int32_t(TexFormat_ARGB);
    NativeTexture* native = GR_NativeTexture_Create(width, height, 1, options, format);
    return FromNative(native, width, height, native ? native->width : 1, native ? native->height : 1);
}

int GR_Texture_AddNative(NativeTexture* native, int width, int height)
{
    return FromNative(native, width, height, width, height);
}

int GR_Texture_CreateFromPixels(int width, int height, const uint8_t* data, size_t byteSize)
{
    TextureInfo info;
    NativeTexture* native;
    // Exactly four bytes a pixel means raw pixels: 16 x 16 with 1024 bytes is raw, and any other
    // byte count is handed over as image data to be decoded.
    if (width > 0 && height > 0 && byteSize == size_t(width) * size_t(height) * 4)
        native = GR_NativeTexture_CreateFromPixels(data, width, height, &info);
    else
        native = GR_NativeTexture_CreateFromData(data, byteSize, &info, TexFormat_ARGB);
    return FromNative(native, width, height, info.width, info.height);
}

int GR_Texture_CreateFromPage(const uint8_t* image, size_t size, int, bool)
{
    TextureInfo info;
    NativeTexture* native = GR_NativeTexture_CreateFromData(image, size, &info, TexFormat_ARGB);
    return FromNative(native, info.width, info.height, info.width, info.height);
}

// An invalid bitmap passes a byte size of 0, which can't match a positive width and height, so its
// pixels are not read as raw data.
int GR_Texture_CreateFromBitmap32(const CBitmap32* bitmap)
{
    if (!bitmap)
        return -1;
    int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    return GR_Texture_CreateFromPixels(width, height, reinterpret_cast<const uint8_t*>(bitmap->GetPixels()),
                                       bitmap->IsValid() ? size_t(width) * size_t(height) * 4 : 0);
}

int GR_Texture_CreateFromAlpha(int width, int height, const uint8_t* alpha)
{
    if (!alpha || width <= 0 || height <= 0)
        return -1;
    int id = GR_Texture_Create(width, height, false, false, 0);
    TextureRecord* record = s_textures[id];
    size_t count = size_t(width) * size_t(height);
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, false));
    // White with the given coverage as alpha: 0x80 becomes 0x80FFFFFF.
    for (size_t i = 0; i < count; ++i)
        pixels[i] = uint32_t(alpha[i]) << 24 | 0xFFFFFF;
    bool ok = record->native &&
              GR_NativeTexture_Upload(record->native, 0, width, height, reinterpret_cast<const uint8_t*>(pixels));
    MemoryManager::Free(pixels);
    // The slot was taken even if creating the native texture failed, so it is given back here on
    // either failure.
    if (!ok) {
        GR_Texture_Free(id);
        return -1;
    }
    return id;
}

void GR_Texture_SetMipLevels(int id, int levels)
{
    if (TextureRecord* record = Record(id))
        if (record->native && levels > 0)
            record->native->mipLevels = levels;
}

bool GR_Texture_Exists(int id) { return Record(id) != nullptr; }


NativeTexture* GR_Texture_GetNative(int id)
{
    TextureRecord* record = Record(id);
    return record ? record->native : nullptr;
}

int GR_Texture_Count() { return int(s_textures.size()); }

// The record stays allocated for NewSlot to reuse; an absent id is ignored.
void GR_Texture_Free(int id)
{
    TextureRecord* record = Record(id);
    if (!record)
        return;
    // The entry goes even when the native texture refuses (a saved render target).
    GR_NativeTexture_Free(record->native);
    record->native = nullptr;
    record->inUse = 0;
}

// The share of the real texture's width that the requested width covers: 100 requested in a
// texture 128 wide gives 100 / 128 = 0.78125. An absent id gives 1.
float GR_Texture_GetUScale(int id)
{
    TextureRecord* record = Record(id);
    return record ? float(record->width) * record->texelWidth : 1.0f;
}

float GR_Texture_GetVScale(int id)
{
    TextureRecord* record = Record(id);
    return record ? float(record->height) * record->texelHeight : 1.0f;
}

void GR_Texture_Preload(int id)
{
    // A texture made on demand is created here; nothing else needs loading.
    if (TextureRecord* record = Record(id))
        GR_NativeTexture_Prefetch(record->native);
}

// OpenGL manages texture memory itself: there is no priority to give.
void GR_Texture_SetPriority(int, int) {}

// Frees the records but not their native textures, which must be released beforehand as
// GR_Texture_DeleteAll does. All ids and page handles become invalid.
void GR_Texture_FreeAll()
{
    for (TextureRecord* record : s_textures)
        MemoryManager::Free(record);
    s_textures.clear();
    s_textures.shrink_to_fit();
    s_entries.clear();
    s_entryIndex.clear();
}

void GR_Texture_DeleteAll()
{
    for (TextureRecord* record : s_textures)
        if (record->inUse) {
            GR_NativeTexture_Free(record->native);
            record->native = nullptr;
            record->inUse = 0;
        }
    // The table is already empty when the surfaces go, so a texture id they free again is out of
    // range and ignored.
    GR_Texture_FreeAll();
    // The surfaces named the textures just freed: their records go too.
    GR_Texture_FreeSurfaces();
}

namespace {
void (*s_freeSurfaces)() = nullptr;
} // namespace

void GR_Texture_SetSurfacesFreeHook(void (*freeAll)()) { s_freeSurfaces = freeAll; }

bool GR_Texture_SurfacesFreeHookConnected() { return s_freeSurfaces != nullptr; }

void GR_Texture_FreeSurfaces()
{
    if (s_freeSurfaces)
        s_freeSurfaces();
}

void GR_Texture_Shutdown() { GR_Texture_DeleteAll(); }

int64_t TextureHandle_FromEntry(const uint8_t* entry)
{
    if (!entry)
        return -1;
    auto found = s_entryIndex.find(entry);
    if (found != s_entryIndex.end())
        return TextureHandle_First + int64_t(found->second);
    s_entries.push_back(entry);
    s_entryIndex.emplace(entry, s_entries.size() - 1);
    return TextureHandle_First + int64_t(s_entries.size() - 1);
}

const uint8_t* TextureHandle_ToEntry(int64_t handle)
{
    if (handle < TextureHandle_First || handle - TextureHandle_First >= int64_t(s_entries.size()))
        return nullptr;
    return s_entries[size_t(handle - TextureHandle_First)];
}

// Only the slot is cleared, since removing it would shift the handles after it. The old handle
// then resolves to null, and registering the entry again gives a new one.
void TextureHandle_Forget(const uint8_t* entry)
{
    auto found = s_entryIndex.find(entry);
    if (found == s_entryIndex.end())
        return;
    s_entries[found->second] = nullptr;
    s_entryIndex.erase(found);
}

bool TextureHandle_IsTextureId(int64_t value)
{
    return value == -1 || uint32_t(value) <= uint32_t(GR_Texture_Count());
}

int TextureHandle_TextureId(int64_t value)
{
    if (TextureHandle_IsTextureId(value))
        return int(value);
    const auto* entry = reinterpret_cast<const TexturePageEntry*>(TextureHandle_ToEntry(value));
    return entry ? entry->textureId : -1;
}

// The page size comes from the native texture. The area is left untouched when false is returned.
bool TextureHandle_GetPageArea(int64_t handle, TexturePageArea* area)
{
    const auto* entry = reinterpret_cast<const TexturePageEntry*>(TextureHandle_ToEntry(handle));
    const NativeTexture* page = entry ? GR_Texture_GetNative(entry->textureId) : nullptr;
    if (!page || page->width <= 0 || page->height <= 0)
        return false;
    *area = TexturePageArea{entry->textureId, float(entry->x), float(entry->y), float(entry->cropWidth),
                            float(entry->cropHeight), float(page->width), float(page->height)};
    return true;
}

// For a texture id the result is the whole texture, even for -1. For an entry, x 64 and crop width
// 32 on a page 256 wide give 0.25 and 0.375. The last four values are the trim offsets in pixels
// and the kept share of the original size.
bool TextureHandle_GetUvs(int64_t value, double uvs[8])
{
    if (TextureHandle_IsTextureId(value)) {
        const double whole[8] = {0, 0, 1, 1, 0, 0, 1, 1};
        std::memcpy(uvs, whole, sizeof whole);
        return true;
    }
    const auto* entry = reinterpret_cast<const TexturePageEntry*>(TextureHandle_ToEntry(value));
    const NativeTexture* page = entry ? GR_Texture_GetNative(entry->textureId) : nullptr;
    if (!page || page->width <= 0 || page->height <= 0)
        return false;
    // Single-precision reciprocals, products in double precision.
    const double iw = float(1.0f / float(page->width)), ih = float(1.0f / float(page->height));
    uvs[0] = entry->x * iw;
    uvs[1] = entry->y * ih;
    uvs[2] = (entry->x + entry->cropWidth) * iw;
    uvs[3] = (entry->y + entry->cropHeight) * ih;
    uvs[4] = entry->xOffset;
    uvs[5] = entry->yOffset;
    uvs[6] = double(entry->width) / double(entry->originalWidth);
    uvs[7] = double(entry->height) / double(entry->originalHeight);
    return true;
}

// The old list is cleared first, so an unsupported version leaves no images.
bool EmbeddedImages_Load(const GameChunk& chunk)
{
    s_embedded.clear();
    if (chunk.Word(0, "embedded image version") != 1) return false;
    uint32_t count = chunk.Word(4, "embedded image count");
    // Widened to 64 bits before multiplying: a count of 0x20000000 times 8 would wrap to 0 in 32
    // bits.
    chunk.Field(8, uint64_t(count) * 8, "embedded image list");
    for (uint32_t i = 0; i < count; ++i) {
        // Each item is a name offset and an entry offset, so item 2 has them at 24 and 28. An
        // entry offset of 0 means no entry.
        uint32_t name = chunk.Word(8 + uint64_t(i) * 8);
        uint32_t entry = chunk.Word(12 + uint64_t(i) * 8);
        EmbeddedImage image;
        image.name = chunk.String(name, "embedded image name");
        image.entry = entry ? chunk.Bytes(entry, 22, "embedded image entry") : nullptr;
        s_embedded.push_back(image);
    }
    return true;
}

// The first match in load order wins, and a partial search accepts the name anywhere inside an
// image's name. The pointer is valid until the next EmbeddedImages_Load.
const EmbeddedImage* EmbeddedImage_Find(const char* name, bool partial)
{
    if (name == nullptr) return nullptr;
    for (const EmbeddedImage& image : s_embedded) {
        if (image.name == nullptr) continue;
        if (partial ? std::strstr(image.name, name) != nullptr : std::strcmp(image.name, name) == 0) return &image;
    }
    return nullptr;
}
