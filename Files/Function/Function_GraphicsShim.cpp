// TEMPORARY until the registration branch lands.
#include "Files/Function/Function_GraphicsShim.h"
#include <cstring>
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/TexturesM.h"
void RValue_MakeRealArray(RValue* result, int32_t count, const double* reals)
{
    // The old value is released before the kind is overwritten, so result must already hold a
    // valid value. A count of 3 then writes indexes 2, 1, 0; zero or less writes none.
    RValue_Release(result);
    result->kind = KIND_ARRAY;
    result->pRefArray = RefArray_Create(result);
    for (int32_t i = count; i-- > 0;) {
        RValue element;
        RValue_SetReal(&element, reals[i]);
        Array_SetValue(result, &element, i);
    }
}
void Text_FromValue(const RValue* v, size_t, char** text) { *text = RValue_TextForm(v); }
bool TextureHandle_GetUvs(int64_t value, double uvs[8])
{
    if (value == -1 || uint32_t(value) <= uint32_t(GR_Texture_Count())) {
        const double whole[8] = {0, 0, 1, 1, 0, 0, 1, 1};
        std::memcpy(uvs, whole, sizeof whole);
        return true;
    }
    // Any other value is resolved to a page entry. If that or its native page fails, the result is
    // false and uvs stays unwritten.
    const auto* entry = reinterpret_cast<const TexturePageEntry*>(TextureHandle_ToEntry(value));
    const NativeTexture* page = entry ? GR_Texture_GetNative(entry->textureId) : nullptr;
    if (!page || page->width <= 0 || page->height <= 0)
        return false;
    const double iw = float(1.0f / float(page->width)), ih = float(1.0f / float(page->height));
    // The first four slots are page fractions: x 64 with cropWidth 32 on a page 256 wide gives
    // 0.25 and 0.375.
    uvs[0] = entry->x * iw;
    uvs[1] = entry->y * ih;
    uvs[2] = (entry->x + entry->cropWidth) * iw;
    uvs[3] = (entry->y + entry->cropHeight) * ih;
    uvs[4] = entry->xOffset;
    uvs[5] = entry->yOffset;
    // Share of the original size that is kept: 24 of 32 gives 0.75.
    uvs[6] = double(entry->width) / double(entry->originalWidth);
    uvs[7] = double(entry->height) / double(entry->originalHeight);
    return true;
}
