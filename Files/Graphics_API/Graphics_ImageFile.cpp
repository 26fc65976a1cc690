/*
 * Recognises image files held in memory by their leading bytes, reads their sizes and decodes them
 * to 32-bit pixels. ImageFile_Decode passes PNG, JPEG and GIF data to their own readers, sends BMP
 * through a TBitmap and a CBitmap32, and unpacks DDS here. For DDS, DDS_Parse must succeed first:
 * it checks the header and fills a DDSImage that points into the caller's data, which
 * DDS_DecodeBGRA then expands. Decoded blocks come from the memory manager and the caller frees
 * them.
 */
#include "Files/Graphics_API/Graphics_ImageFile.h"

#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Graphics_API/Graphics_ImageLimit.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Run/Run_SaveStream.h"
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr size_t DDSHeaderSize = 128; // "DDS " and the 124-byte header
constexpr uint32_t DDPF_FourCC = 0x4, DDPF_RGB = 0x40;

// Widens 5 and 6 bits to 8 by repeating the top bits at the bottom, so that full intensity stays
// full: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
uint32_t Expand565(uint16_t c)
{
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Blends the three colour bytes separately with weights wa and wb out of total: 255 and 0 at 2:1
// of 3 give 170. The top byte of the result is left 0, so callers put the alpha in themselves.
uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb, int total)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8)
        result |= (((a >> shift & 0xFF) * wa + (b >> shift & 0xFF) * wb) / total) << shift;
    return result;
}

// The colour part of a DXT block: two 5:6:5 end points and 2-bit indices.
void DecodeColourBlock(const uint8_t* block, bool dxt1, uint32_t colours[16])
{
    uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    uint32_t palette[4] = {Expand565(c0) | 0xFF000000u, Expand565(c1) | 0xFF000000u, 0, 0};
    // In DXT1 the order of the end points selects the mode: c0 > c1 gives four opaque colours,
    // otherwise there are three and index 3 is transparent black. The other formats carry their
    // alpha separately and use four colours whatever the order.
    if (!dxt1 || c0 > c1) {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 3) | 0xFF000000u;
        palette[3] = Mix(palette[0], palette[1], 1, 2, 3) | 0xFF000000u;
    } else {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 2) | 0xFF000000u;
        palette[3] = 0;
    }
    // The index bits are gathered lowest byte first, so pixel 0, the top-left one, uses the two
    // lowest bits and the rows follow downwards.
    uint32_t bits = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 | uint32_t(block[7]) << 24;
    for (int i = 0; i < 16; ++i)
        colours[i] = palette[bits >> (2 * i) & 3];
}

// Two end points and sixteen 3-bit indices. With a[0] > a[1] six values are interpolated: 70 and 0
// give 60, 50, 40, 30, 20, 10. Otherwise there are four, and the last two entries are fixed at 0
// and 255: 0 and 100 give 20, 40, 60, 80.
void DecodeAlphaBlock5(const uint8_t* block, uint8_t alpha[16])
{
    uint8_t a[8] = {block[0], block[1]};
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; ++i)
            a[i + 1] = uint8_t(((7 - i) * a[0] + i * a[1]) / 7);
    } else {
        for (int i = 1; i < 5; ++i)
            a[i + 1] = uint8_t(((5 - i) * a[0] + i * a[1]) / 5);
        a[6] = 0;
        a[7] = 255;
    }
    // The sixteen indices fill 48 bits and some of them cross byte borders, so all six bytes are
    // joined into one word before they are taken apart.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        alpha[i] = a[bits >> (3 * i) & 7];
}

} // namespace

// Looks only at the leading bytes, so a recognised kind does not mean the rest of the file is
// complete. Fewer than four bytes count as Unknown, which also keeps the comparisons inside the
// data.
ImageFileKind ImageFile_Kind(const uint8_t* data, size_t size)
{
    if (!data || size < 4)
        return ImageFileKind::Unknown;
    if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ImageFileKind::JPEG;
    if (std::memcmp(data, "GIF8", 4) == 0)
        return ImageFileKind::GIF;
    if (std::memcmp(data, "\x89PNG", 4) == 0)
        return ImageFileKind::PNG;
    if (std::memcmp(data, "DDS ", 4) == 0)
        return ImageFileKind::DDS;
    if (std::memcmp(data, "RAW ", 4) == 0)
        return ImageFileKind::Raw;
    if (data[0] == 'B' && data[1] == 'M')
        return ImageFileKind::BMP;
    return ImageFileKind::Unknown;
}

// Accepts DXT1, DXT3, DXT5 and 32-bit RGB with red in the high colour byte. On success
// image->pixels points into data, so data must outlive the image. On failure deviceFormat may
// already have been set, so the image is not to be used.
bool DDS_Parse(const uint8_t* data, size_t size, DDSImage* image)
{
    if (ImageFile_Kind(data, size) != ImageFileKind::DDS || size < DDSHeaderSize)
        return false;
    // The stream starts after the four signature bytes, so header[0] is the header's own size, and
    // the 31 words take exactly the remaining 124 bytes.
    CGameStateStream in(data + 4, DDSHeaderSize - 4);
    uint32_t header[31];
    for (uint32_t& word : header)
        in.ReadU32(&word);
    // header: 0 size, 1 flags, 2 height, 3 width, 5 depth, 6 mip count, 18 pixel format size,
    // 19 pixel format flags, 20 four-character code, 21 bit count, 22-25 masks.
    uint32_t height = header[2], width = header[3], flags = header[19], fourCC = header[20];
    if (header[0] != 124 || width == 0 || height == 0 || width > 16384 || height > 16384 ||
        !GR_D3D_ImagePixelsFit(width, height))
        return false;
    size_t bytes;
    if (flags & DDPF_FourCC) {
        if (fourCC != Host::Gfx::FMT_DXT1 && fourCC != Host::Gfx::FMT_DXT3 && fourCC != Host::Gfx::FMT_DXT5)
            return false;
        // Compressed data is stored in whole 4 x 4 blocks, so the sides round up: a 5 x 5 DXT1
        // image takes 2 x 2 blocks of 8 bytes, 32 in all.
        bytes = size_t((width + 3) / 4) * ((height + 3) / 4) * (fourCC == Host::Gfx::FMT_DXT1 ? 8 : 16);
        image->deviceFormat = fourCC;
    } else if ((flags & DDPF_RGB) && header[21] == 32 && header[22] == 0xFF0000 && header[23] == 0xFF00 &&
               header[24] == 0xFF) {
        bytes = size_t(width) * height * 4;
        image->deviceFormat = Host::Gfx::FMT_A8R8G8B8;
    } else {
        return false;
    }
    // size is known to be at least the header size here, so the subtraction cannot wrap. Only the
    // bytes of the first, full-size level are counted.
    if (bytes > size - DDSHeaderSize)
        return false;
    image->width = int(width);
    image->height = int(height);
    image->pixels = data + DDSHeaderSize;
    image->bytes = bytes;
    // A header count of 0 or 1 both mean that there is just the one level.
    image->mipLevels = header[6] > 1 ? int(header[6]) : 1;
    return true;
}

// Decodes the first level only. out must have room for width * height * 4 bytes, and the image
// must come from a successful DDS_Parse, which has checked that the blocks read here lie within
// the data.
void DDS_DecodeBGRA(const DDSImage& image, uint8_t* out)
{
    auto* pixels = reinterpret_cast<uint32_t*>(out);
    if (image.deviceFormat == Host::Gfx::FMT_A8R8G8B8) {
        std::memcpy(out, image.pixels, size_t(image.width) * size_t(image.height) * 4);
        return;
    }
    bool dxt1 = image.deviceFormat == Host::Gfx::FMT_DXT1;
    size_t blockBytes = dxt1 ? 8 : 16;
    int blocksWide = (image.width + 3) / 4, blocksHigh = (image.height + 3) / 4;
    const uint8_t* block = image.pixels;
    for (int by = 0; by < blocksHigh; ++by)
        for (int bx = 0; bx < blocksWide; ++bx, block += blockBytes) {
            uint32_t colours[16];
            uint8_t alpha[16];
            // A DXT1 block is colour only. In the 16-byte formats the first 8 bytes hold alpha and
            // the colour part follows them.
            DecodeColourBlock(block + (dxt1 ? 0 : 8), dxt1, colours);
            if (image.deviceFormat == Host::Gfx::FMT_DXT5)
                DecodeAlphaBlock5(block, alpha);
            else if (!dxt1)
                for (int i = 0; i < 16; ++i)
                    alpha[i] = uint8_t((block[i / 2] >> (4 * (i & 1)) & 0xF) * 17);
            for (int i = 0; i < 16; ++i) {
                int x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Blocks at the right and bottom edges can reach past the image. When the width is
                // 5, the second block of a row supplies only column 4.
                if (x >= image.width || y >= image.height)
                    continue;
                uint32_t c = colours[i];
                if (!dxt1)
                    c = (c & 0xFFFFFF) | uint32_t(alpha[i]) << 24;
                pixels[size_t(y) * size_t(image.width) + size_t(x)] = c;
            }
        }
}

// Reads the sides straight from the header without decoding, and without checking that they are
// sensible. JPEG, GIF and unrecognised data return false with the outputs untouched.
bool ImageFile_HeaderSize(const uint8_t* data, size_t size, uint64_t* width, uint64_t* height)
{
    auto big = [&](size_t at) {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
    };
    auto little = [&](size_t at) {
        int32_t word;
        std::memcpy(&word, data + at, 4);
        // Widening before abs matters for the lowest 32-bit value, whose positive counterpart does
        // not fit in 32 bits.
        return uint64_t(std::abs(int64_t(word)));
    };
    switch (ImageFile_Kind(data, size)) {
    case ImageFileKind::PNG: // IHDR follows the signature
        if (size < 24) return false;
        *width = big(16), *height = big(20);
        return true;
    case ImageFileKind::DDS: // after "DDS ": size, flags, height, width
        if (size < 20) return false;
        *width = little(16), *height = little(12);
        return true;
    case ImageFileKind::BMP: // a negative height is a top-down image
        if (size < 26) return false;
        *width = little(18), *height = little(22);
        return true;
    default: return false;
    }
}

// Both outputs are -1 until a size is known. PNG and DDS are answered without unpacking pixels;
// the other kinds are decoded in full and the pixels thrown away, which costs as much as loading
// them.
bool ImageFile_GetSize(const uint8_t* data, size_t size, int* width, int* height)
{
    *width = *height = -1;
    switch (ImageFile_Kind(data, size)) {
    case ImageFileKind::PNG: return Image_GetPNGSize(data, size, width, height, false);
    case ImageFileKind::DDS: {
        DDSImage dds;
        if (!DDS_Parse(data, size, &dds))
            return false;
        *width = dds.width;
        *height = dds.height;
        return true;
    }
    default: {
        uint8_t* pixels = ImageFile_Decode(data, size, width, height);
        MemoryManager::Free(pixels);
        return pixels != nullptr;
    }
    }
}

uint8_t* ImageFile_Decode(const uint8_t* data, size_t size, int* width, int* height)
{
    *width = *height = -1;
    switch (ImageFile_Kind(data, size)) {
    case ImageFileKind::PNG: return Image_DecodePNG(data, size, width, height, false);
    case ImageFileKind::JPEG: return ReadJPEG(data, size, width, height);
    case ImageFileKind::GIF: return ReadGIF(data, size, width, height);
    case ImageFileKind::DDS: {
        DDSImage dds;
        if (!DDS_Parse(data, size, &dds)) {
            dbg_csol->Output("DDS error: unsupported or truncated image\n");
            return nullptr;
        }
        auto* pixels = static_cast<uint8_t*>(
            MemoryManager::Alloc(size_t(dds.width) * size_t(dds.height) * 4, __FILE__, __LINE__, true));
        DDS_DecodeBGRA(dds, pixels);
        *width = dds.width;
        *height = dds.height;
        return pixels;
    }
    case ImageFileKind::BMP: {
        uint64_t sideX = 0, sideY = 0;
        // The declared size is tested before the loader runs, so an oversized image is turned down
        // before any bitmap is made for it.
        if (ImageFile_HeaderSize(data, size, &sideX, &sideY) && !GR_D3D_ImagePixelsFit(sideX, sideY))
            return nullptr;
        TBitmap* bitmap = TBitmap::Create();
        // The loader is given the data from just after the two "BM" bytes.
        bitmap->LoadBMP(data + 2, size - 2);
        CBitmap32 bitmap32;
        if (bitmap->GetFormat() == 7)
            bitmap32.ConstructFromTBitmap32(*bitmap, false, false);
        else
            bitmap32.ConstructFromTBitmapOpaque(*bitmap, false, false);
        delete bitmap;
        if (!bitmap32.IsValid()) {
            dbg_csol->Output("BMP error: unsupported or truncated image\n");
            return nullptr;
        }
        *width = bitmap32.GetWidth();
        *height = bitmap32.GetHeight();
        // bitmap32 owns its pixels only until the end of this case, so they are copied into a
        // block the caller can keep and free.
        auto* pixels = static_cast<uint8_t*>(MemoryManager::Alloc(bitmap32.GetByteSize(), __FILE__, __LINE__, false));
        std::memcpy(pixels, bitmap32.GetPixels(), bitmap32.GetByteSize());
        return pixels;
    }
    // Raw data is recognised by ImageFile_Kind but has no case here, so it ends the same way as
    // Unknown, with both sizes left at -1.
    default: dbg_csol->Output("Image error: unknown image format\n"); return nullptr;
    }
}
