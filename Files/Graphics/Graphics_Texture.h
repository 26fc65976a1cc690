#pragma once
// Texture table entries made from the container's texture pages, and the
// embedded-image table (EMBI). Until the graphics layer creates device
// textures, a page keeps its image bytes and flags under a texture id.
#include <cstdint>

#include "Files/Run/GameChunk.h"

struct TexturePage {
    const uint8_t* image = nullptr; // PNG file image in the container
    uint32_t size = 0;              // bytes up to the next page or the chunk end
    bool flag = false;              // bit 0 of the TXTR entry's flags
    uint32_t mipLevels = 0;         // new-format entries: the extra value
};

// A texture id for a page image.
int GR_Texture_CreateFromPage(const uint8_t* image, uint32_t size, int unused, bool flag);
// New-format pages: a non-zero mip-level count kept with the texture.
void GR_Texture_SetMipLevels(int id, uint32_t levels);
int GR_Texture_Count();
const TexturePage* GR_Texture_Get(int id);
void GR_Texture_FreeAll();

// EMBI: version 1, count, {name, texture-page entry} pairs. False (table
// empty) for another version.
bool EmbeddedImages_Load(const GameChunk& chunk);
struct EmbeddedImage {
    const char* name;
    const uint8_t* entry; // 22-byte texture-page entry
};
// partial: the first name that contains the text; else an exact match.
const EmbeddedImage* EmbeddedImage_Find(const char* name, bool partial);
