#pragma once
// Image files in memory: recognised by their first bytes (FF D8 FF JPEG,
// "GIF8" GIF, 89 "PNG" PNG, "BM" BMP, "DDS " DDS) and decoded to 32-bit pixels
// in the device's byte order (blue, green, red, alpha). DDS images keep their
// block-compressed data for devices that take it and decode on the CPU for
// those that do not.
#include <cstddef>
#include <cstdint>

enum class ImageFileKind { Unknown, PNG, JPEG, GIF, BMP, DDS, Raw };
ImageFileKind ImageFile_Kind(const uint8_t* data, size_t size);

// A DDS image: level 0 of a DXT1, DXT3 or DXT5 or 32-bit (A8R8G8B8) file.
struct DDSImage {
    int width = 0, height = 0;
    uint32_t deviceFormat = 0; // Host::Gfx format
    const uint8_t* pixels = nullptr; // level 0, inside the file
    size_t bytes = 0;
    int mipLevels = 1;
};
bool DDS_Parse(const uint8_t* data, size_t size, DDSImage* image);
// Decodes level 0 of a DDS image into width * height BGRA pixels (out).
void DDS_DecodeBGRA(const DDSImage& image, uint8_t* out);

// The sides a PNG, DDS or BMP header gives, unchecked and without decoding;
// false for other kinds and for data too short to hold them.
bool ImageFile_HeaderSize(const uint8_t* data, size_t size, uint64_t* width, uint64_t* height);
// Width and height from the header without decoding; false when unreadable.
bool ImageFile_GetSize(const uint8_t* data, size_t size, int* width, int* height);
// A memory-manager block of width * height pixels, or null (with a message on
// the debug console) for data no decoder reads.
uint8_t* ImageFile_Decode(const uint8_t* data, size_t size, int* width, int* height);
