#include "Files/Graphics/Graphics_PNG.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <png.h>

#include "Files/Base/Console.h"
#include "Files/Graphics_API/Graphics_ImageLimit.h"
#include "Platform/MemoryManager.h"

namespace {

// Deflate expands at most about 1032 to 1, so a PNG cannot hold more filtered
// row bytes than this; a header claiming more is refused before any pixel
// memory is allocated.
constexpr uint64_t MaxInflateRatio = 1032;

// One read: the data, a cursor into it, and libpng's structures.
struct PNGReaderState {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t cursor = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    int width = -1;
    int height = -1;
    bool interlaced = false;
};

void PNG_ReadFromMemory(png_structp png, png_bytep destination, png_size_t length)
{
    auto* state = static_cast<PNGReaderState*>(png_get_io_ptr(png));
    if (length > state->size - state->cursor)
        png_error(png, "read past the end of the data");
    std::memcpy(destination, state->data + state->cursor, length);
    state->cursor += length;
}

void PNG_Silent(png_structp, png_const_charp) {}

void PNG_ErrorExit(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

bool PNG_Begin(PNGReaderState* state)
{
    if (state->size < 8 || png_sig_cmp(state->data, 0, 8) != 0) {
        dbg_csol->Output("Not a PNG\n");
        return false;
    }
    state->cursor = 8;
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PNG_ErrorExit, PNG_Silent);
    if (!state->png)
        return false;
    state->info = png_create_info_struct(state->png);
    state->endInfo = png_create_info_struct(state->png);
    return state->info && state->endInfo;
}

void PNG_End(PNGReaderState* state)
{
    if (state->png)
        png_destroy_read_struct(&state->png, state->info ? &state->info : nullptr,
                                state->endInfo ? &state->endInfo : nullptr);
    state->png = nullptr;
    state->info = state->endInfo = nullptr;
}

// Header and transformations, under the caller's error return point.
bool PNG_ReadHeader(PNGReaderState* state)
{
    png_structp png = state->png;
    png_infop info = state->info;
    png_set_read_fn(png, state, PNG_ReadFromMemory);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, 0x7FFFFFFF / 4, 0x7FFFFFFF / 4);
    png_read_info(png, info);
    int type = png_get_color_type(png, info);
    bool transparentPalette = false;
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_bytep alpha = nullptr;
        int count = 0;
        png_color_16p colour = nullptr;
        transparentPalette = png_get_tRNS(png, info, &alpha, &count, &colour) != 0 && count > 0;
    }
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_RGB || (type == PNG_COLOR_TYPE_PALETTE && !transparentPalette))
        png_set_add_alpha(png, 255, PNG_FILLER_AFTER);
    png_uint_32 w = 0, h = 0;
    int depth = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    // The whole image's filtered bytes must be able to come from the data.
    uint64_t rawRow = (uint64_t(w) * png_get_channels(png, info) * uint64_t(depth) + 7) / 8 + 1;
    if (rawRow * h > MaxInflateRatio * state->size + 4096)
        png_error(png, "image larger than its data can hold");
    if (!GR_D3D_ImagePixelsFit(w, h))
        png_error(png, "image larger than the device can hold");
    state->width = int(w);
    state->height = int(h);
    state->interlaced = interlace != PNG_INTERLACE_NONE;
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_RGB_ALPHA)
        png_set_bgr(png);
    // Callers expect 4 bytes per pixel: 16-bit channels become 8-bit.
    png_set_strip_16(png);
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4)
        png_error(png, "rows are not 4 bytes per pixel");
    return true;
}

void PNG_ReportFailure()
{
    dbg_csol->Output("ReadPNG :: a PNG error occured\n");
}

// Reads the header, and the pixels into a new block when pixels is given,
// into state. False on any failure, with the messages of a failed read.
bool PNG_Read(PNGReaderState* state, uint8_t** pixels)
{
    // Everything the error return point may meet is plain and volatile-safe.
    uint8_t* volatile block = nullptr;
    png_bytep* volatile rows = nullptr;
    bool ok = PNG_Begin(state);
    if (ok) {
        if (setjmp(png_jmpbuf(state->png))) {
            ok = false;
        } else {
            PNG_ReadHeader(state);
            if (pixels) {
                const size_t stride = size_t(state->width) * 4;
                block = static_cast<uint8_t*>(MemoryManager::Alloc(stride * size_t(state->height), __FILE__, __LINE__, false));
                if (!block)
                    png_error(state->png, "out of memory");
                uint8_t* start = block;
                rows = static_cast<png_bytep*>(MemoryManager::Alloc(sizeof(png_bytep) * size_t(state->height), __FILE__, __LINE__, false));
                if (!rows)
                    png_error(state->png, "out of memory");
                for (int i = 0; i < state->height; ++i)
                    rows[i] = start + size_t(i) * stride;
                png_read_image(state->png, rows);
            }
        }
    }
    PNG_End(state);
    MemoryManager::Free(rows);
    if (!ok) {
        MemoryManager::Free(block);
        PNG_ReportFailure();
        state->width = state->height = -1;
        return false;
    }
    if (pixels)
        *pixels = block;
    return true;
}

int ReduceFactor(bool reduce)
{
    int scale = reduce ? GR_Texture_GetGlobalScale() : 1;
    return scale > 1 ? scale : 1;
}

// Halving of an even-sized image (the common case of power-of-two textures
// and their mip levels): output pixel (j, i) is the per-channel
// (a + b + c + d) >> 2 of source pixels (2j, 2i), (2j + 1, 2i), (2j, 2i + 1)
// and (2j + 1, 2i + 1), the same result as the general loop below. Each
// output pixel is summed from two 64-bit loads with the channels spread over
// 16-bit lanes, so no per-channel loop or fixed-point step remains. dst may
// be src: each output pixel lies at or before the bytes it reads, and they
// are read first.
void HalveExact(int dw, int dh, uint8_t* dst, const uint8_t* src)
{
    constexpr uint64_t Lanes = 0x00FF00FF00FF00FFull;
    const size_t srcStride = size_t(dw) * 8;
    for (int i = 0; i < dh; ++i) {
        const uint8_t* r0 = src + size_t(i) * 2 * srcStride;
        const uint8_t* r1 = r0 + srcStride;
        uint8_t* out = dst + size_t(i) * size_t(dw) * 4;
        for (int j = 0; j < dw; ++j) {
            uint64_t top, bottom;
            std::memcpy(&top, r0 + size_t(j) * 8, 8);
            std::memcpy(&bottom, r1 + size_t(j) * 8, 8);
            // Channels 0 and 2 (even bytes) and 1 and 3 (odd bytes) of both
            // pixels of both rows, each sum at most 4 x 255 in its lane.
            uint64_t even = (top & Lanes) + (bottom & Lanes);
            uint64_t odd = ((top >> 8) & Lanes) + ((bottom >> 8) & Lanes);
            even += even >> 32;
            odd += odd >> 32;
            const uint32_t pixel = uint32_t((even >> 2) & 0x00FF00FFu) | uint32_t(((odd >> 2) & 0x00FF00FFu) << 8);
            std::memcpy(out + size_t(j) * 4, &pixel, 4);
        }
    }
}

} // namespace

uint8_t* Image_DecodePNG(const uint8_t* data, size_t size, int* width, int* height, bool reduce)
{
    PNGReaderState state;
    state.data = data;
    state.size = data ? size : 0;
    uint8_t* pixels = nullptr;
    if (!PNG_Read(&state, &pixels)) {
        *width = *height = -1;
        return nullptr;
    }
    int f = ReduceFactor(reduce);
    while (f > 1 && state.width >= 2 && state.height >= 2) {
        Image_HalveBox(state.width / 2, state.height / 2, pixels, state.width, state.height, pixels);
        state.width /= 2;
        state.height /= 2;
        f /= 2;
    }
    *width = state.width;
    *height = state.height;
    return pixels;
}

void ReadPNG_Free(uint8_t* pixels)
{
    MemoryManager::Free(pixels);
}

bool Image_GetPNGSize(const uint8_t* data, size_t size, int* width, int* height, bool reduce)
{
    PNGReaderState state;
    state.data = data;
    state.size = data ? size : 0;
    if (!PNG_Read(&state, nullptr)) {
        *width = *height = -1;
        return false;
    }
    int f = ReduceFactor(reduce);
    *width = state.width / f;
    *height = state.height / f;
    return true;
}

struct PNGRowReader {
    PNGReaderState state;
    int rowsRead = 0;
    bool failed = false;
};

PNGRowReader* PNGRowReader_Open(const uint8_t* data, size_t size, int* width, int* height)
{
    auto* reader = new PNGRowReader();
    PNGReaderState* state = &reader->state;
    state->data = data;
    state->size = data ? size : 0;
    bool ok = PNG_Begin(state);
    if (ok) {
        if (setjmp(png_jmpbuf(state->png)))
            ok = false;
        else
            PNG_ReadHeader(state);
    }
    if (!ok) {
        PNG_End(state);
        PNG_ReportFailure();
        delete reader;
        *width = *height = -1;
        return nullptr;
    }
    *width = state->width;
    *height = state->height;
    return reader;
}

bool PNGRowReader_Interlaced(const PNGRowReader* reader)
{
    return reader->state.interlaced;
}

bool PNGRowReader_Read(PNGRowReader* reader, uint8_t* rows, size_t pitch, int count)
{
    PNGReaderState* state = &reader->state;
    if (reader->failed || count <= 0 || count > state->height - reader->rowsRead ||
        (state->interlaced && count != state->height)) {
        reader->failed = true;
        return false;
    }
    png_bytep* volatile table = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(count)));
    if (!table) {
        reader->failed = true;
        return false;
    }
    if (setjmp(png_jmpbuf(state->png))) {
        std::free(table);
        reader->failed = true;
        return false;
    }
    for (int i = 0; i < count; ++i)
        table[i] = rows + size_t(i) * pitch;
    if (state->interlaced)
        png_read_image(state->png, table);
    else
        png_read_rows(state->png, table, nullptr, png_uint_32(count));
    std::free(table);
    reader->rowsRead += count;
    return true;
}

bool PNGRowReader_Close(PNGRowReader* reader)
{
    if (!reader)
        return false;
    PNG_End(&reader->state);
    const bool ok = !reader->failed;
    if (!ok)
        PNG_ReportFailure();
    delete reader;
    return ok;
}

void Image_HalveBox(int dw, int dh, uint8_t* dst, int sw, int sh, const uint8_t* src)
{
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    if (sw == 2 * dw && sh == 2 * dh) {
        HalveExact(dw, dh, dst, src);
        return;
    }
    uint32_t sx = uint32_t((int64_t(sw) << 16) / dw);
    uint32_t sy = uint32_t((int64_t(sh) << 16) / dh);
    size_t srcStride = size_t(sw) * 4;
    for (int i = 0; i < dh; ++i) {
        int row = int((uint64_t(i) * sy) >> 16);
        int below = row + 1 < sh ? row + 1 : row;
        const uint8_t* r0 = src + size_t(row) * srcStride;
        const uint8_t* r1 = src + size_t(below) * srcStride;
        uint8_t* out = dst + size_t(i) * size_t(dw) * 4;
        for (int j = 0; j < dw; ++j) {
            int col = int((uint64_t(j) * sx) >> 16);
            int right = col + 1 < sw ? col + 1 : col;
            for (int c = 0; c < 4; ++c) {
                unsigned sum = r0[col * 4 + c] + r0[right * 4 + c] + r1[col * 4 + c] + r1[right * 4 + c];
                out[j * 4 + c] = uint8_t(sum >> 2);
            }
        }
    }
}
