#include "Files/Graphics/Graphics_Texture.h"

#include <cstring>
#include <vector>

namespace {
std::vector<TexturePage> s_pages;
std::vector<EmbeddedImage> s_embedded;
} // namespace

int GR_Texture_CreateFromPage(const uint8_t* image, uint32_t size, int, bool flag)
{
    TexturePage page;
    page.image = image;
    page.size = size;
    page.flag = flag;
    s_pages.push_back(page);
    return int(s_pages.size()) - 1;
}

void GR_Texture_SetMipLevels(int id, uint32_t levels)
{
    if (id >= 0 && id < int(s_pages.size())) s_pages[id].mipLevels = levels;
}

int GR_Texture_Count() { return int(s_pages.size()); }

const TexturePage* GR_Texture_Get(int id)
{
    return id >= 0 && id < int(s_pages.size()) ? &s_pages[id] : nullptr;
}

void GR_Texture_FreeAll() { s_pages.clear(); }

bool EmbeddedImages_Load(const GameChunk& chunk)
{
    s_embedded.clear();
    if (chunk.Word(0, "embedded image version") != 1) return false;
    uint32_t count = chunk.Word(4, "embedded image count");
    chunk.Field(8, uint64_t(count) * 8, "embedded image list");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t name = chunk.Word(8 + uint64_t(i) * 8);
        uint32_t entry = chunk.Word(12 + uint64_t(i) * 8);
        EmbeddedImage image;
        image.name = chunk.String(name, "embedded image name");
        image.entry = entry ? chunk.Bytes(entry, 22, "embedded image entry") : nullptr;
        s_embedded.push_back(image);
    }
    return true;
}

const EmbeddedImage* EmbeddedImage_Find(const char* name, bool partial)
{
    if (name == nullptr) return nullptr;
    for (const EmbeddedImage& image : s_embedded) {
        if (image.name == nullptr) continue;
        if (partial ? std::strstr(image.name, name) != nullptr : std::strcmp(image.name, name) == 0) return &image;
    }
    return nullptr;
}
