/*
 * Decodes JPEG and GIF bytes held in memory into newly allocated 32-bit pixels. Each reader feeds
 * its library from callbacks over the caller's data, checks the declared size with PixelCountFits
 * before it allocates pixels, and sets width and height only on success, leaving -1 otherwise.
 * libjpeg errors jump from JPEG_ErrorExit back into ReadJPEG, which frees what it holds; giflib
 * reports by return code, so GIF_ReadFirstImage passes false up and ReadGIF does the freeing.
 */
#include "Files/Graphics_API/JPEG_Main.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <jpeglib.h>

#include "Files/Base/Console.h"
#include "Files/Graphics_API/Graphics_ImageLimit.h"
#include "Platform/MemoryManager.h"

namespace {

// Bounds that keep memory and time proportional to the input: every 8 x 8
// block of a JPEG carries at least one bit of DC code (512 pixels a byte), and
// a GIF's 12-bit LZW codes stand for at most 4096 pixels each (about 2730
// pixels a byte).
constexpr uint64_t JPEGPixelsPerByte = 1024;
constexpr uint64_t GIFPixelsPerByte = 4096;
// Lets small files through: up to 65536 pixels, such as 256 x 256, pass the data test at any
// length. A 1000-byte JPEG may declare 1089536 pixels, so 1024 x 1024 passes that test and 1100 x
// 1100 does not.
constexpr uint64_t SlackPixels = 1 << 16;

// Within what the data can hold and what the device can hold.
bool PixelCountFits(uint64_t width, uint64_t height, size_t size, uint64_t perByte)
{
    return width > 0 && height > 0 && width * height <= perByte * uint64_t(size) + SlackPixels &&
           GR_D3D_ImagePixelsFit(width, height);
}

// ---- JPEG ----

struct JPEGErrorManager {
    // Must stay the first member: JPEG_ErrorExit casts libjpeg's pointer to it back to the whole
    // struct.
    jpeg_error_mgr standard;
    jmp_buf exit;
};

// libjpeg does not expect this handler to return, so it jumps to the setjmp in ReadJPEG.
void JPEG_ErrorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<JPEGErrorManager*>(info->err);
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    dbg_csol->Output("JPEG error: %s\n", message);
    longjmp(manager->exit, 1);
}

// Drops warnings and traces; libjpeg's own version also counts the warnings, so num_warnings stays
// 0 here.
void JPEG_Silent(j_common_ptr, int) {}

// The memory source; truncated is set once the data ran out.
struct JPEGSource {
    jpeg_source_mgr standard;
    bool truncated;
};

void JPEG_InitSource(j_decompress_ptr) {}
void JPEG_TermSource(j_decompress_ptr) {}

// Past the end of the data the source supplies an end-of-image marker, so a
// truncated image ends instead of being read beyond its bytes.
boolean JPEG_FillInput(j_decompress_ptr info)
{
    // Static because libjpeg reads these bytes after the return.
    static const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};
    // The marker lets libjpeg finish normally, so this flag is how ReadJPEG learns that the data
    // ran out.
    reinterpret_cast<JPEGSource*>(info->src)->truncated = true;
    info->src->next_input_byte = endOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

void JPEG_SkipInput(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    if (size_t(count) > source->bytes_in_buffer) {
        // A skip past the end stops at the end.
        source->next_input_byte += source->bytes_in_buffer;
        // With no bytes left, the next read calls JPEG_FillInput, which marks the image as
        // truncated.
        source->bytes_in_buffer = 0;
        return;
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

} // namespace

uint8_t* ReadJPEG(const uint8_t* data, size_t size, int* width, int* height)
{
    *width = *height = -1;
    if (!data || size == 0)
        return nullptr;
    jpeg_decompress_struct info;
    JPEGErrorManager errors;
    JPEGSource memorySource;
    std::memset(&memorySource, 0, sizeof memorySource);
    jpeg_source_mgr& source = memorySource.standard;
    info.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = JPEG_ErrorExit;
    errors.standard.emit_message = JPEG_Silent;
    // Both are assigned after setjmp; without volatile their values would be indeterminate after
    // the jump.
    uint8_t* volatile result = nullptr;
    JSAMPLE* volatile line = nullptr;
    // Has to come before jpeg_create_decompress, as that and later calls may end in
    // JPEG_ErrorExit.
    if (setjmp(errors.exit)) {
        jpeg_destroy_decompress(&info);
        MemoryManager::Free(line);
        MemoryManager::Free(result);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    source.init_source = JPEG_InitSource;
    source.fill_input_buffer = JPEG_FillInput;
    source.skip_input_data = JPEG_SkipInput;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = JPEG_TermSource;
    source.next_input_byte = data;
    source.bytes_in_buffer = size;
    info.src = &source;
    int header;
    // With TRUE, data without an image is an error that leaves through JPEG_ErrorExit.
    while ((header = jpeg_read_header(&info, TRUE)) == JPEG_HEADER_TABLES_ONLY) {}
    // Checked before jpeg_start_decompress, which allocates working memory according to the
    // image's size.
    if (header != JPEG_HEADER_OK || !PixelCountFits(info.image_width, info.image_height, size, JPEGPixelsPerByte)) {
        if (header == JPEG_HEADER_OK)
            dbg_csol->Output("JPEG error: image larger than its data can hold\n");
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg_start_decompress(&info);
    int w = int(info.output_width), h = int(info.output_height), components = info.output_components;
    if (components != 1 && components != 3 && components != 4) {
        dbg_csol->Output("JPEG error: %d components\n", components);
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    line = static_cast<JSAMPLE*>(MemoryManager::Alloc(size_t(w) * size_t(components), __FILE__, __LINE__, false));
    result = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * size_t(h) * 4, __FILE__, __LINE__, true));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = line;
        size_t y = info.output_scanline;
        // Without a row there is no progress and the loop would not end; jpeg_finish_decompress
        // then raises an error for the missing rows.
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
        uint32_t* out = reinterpret_cast<uint32_t*>(result) + y * size_t(w);
        for (int x = 0; x < w; ++x) {
            // Grey is copied to all three colours, 0x80 giving 0xFF808080; three components 0x12,
            // 0x34, 0x56 give 0xFF123456; with four, the last fills the alpha byte.
            const JSAMPLE* p = line + size_t(x) * size_t(components);
            if (components == 1)
                out[x] = 0xFF000000u + p[0] * 0x10101u;
            else if (components == 3)
                out[x] = 0xFF000000u + p[0] * 0x10000u + p[1] * 0x100u + p[2];
            else
                out[x] = uint32_t(p[3]) * 0x1000000u + p[0] * 0x10000u + p[1] * 0x100u + p[2];
        }
    }
    // Reads on to the end marker and may run out of data there, so truncated is tested only
    // afterwards; an image that lacks just that marker is rejected too.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    MemoryManager::Free(line);
    if (memorySource.truncated) {
        dbg_csol->Output("JPEG error: the data ends before the image\n");
        MemoryManager::Free(result);
        return nullptr;
    }
    *width = w;
    *height = h;
    return result;
}

// ---- GIF ----

namespace {

struct GIFCursor {
    const uint8_t* data;
    size_t size;
    size_t at;
};

int GIF_MemRead(GifFileType* file, GifByteType* destination, int length)
{
    auto* cursor = static_cast<GIFCursor*>(file->UserData);
    if (length <= 0)
        return 0;
    size_t n = size_t(length);
    // at never exceeds size, so the difference is the number of bytes left. A count shorter than
    // asked tells giflib that the data ended.
    if (n > cursor->size - cursor->at)
        n = cursor->size - cursor->at;
    std::memcpy(destination, cursor->data + cursor->at, n);
    cursor->at += n;
    return int(n);
}

// Reads the whole file: the first graphic-control extension before the first
// image, the first image's raster (de-interlaced), and every later record
// skipped without storing it. False on any error or a missing terminator.
struct GIFFirstImage {
    // -1 matches no palette index, so without the extension no pixel is transparent.
    int transparent = -1;
    GifImageDesc desc{};
    // Released by ReadGIF, also after a failure, so GIF_ReadFirstImage can return at any point
    // without freeing it.
    GifByteType* raster = nullptr;
    const ColorMapObject* colours = nullptr;
};

bool GIF_ReadFirstImage(GifFileType* file, size_t size, GIFFirstImage* first)
{
    bool haveImage = false;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(file, &type) != GIF_OK)
            return false;
        if (type == TERMINATE_RECORD_TYPE)
            return haveImage;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(file, &code, &block) != GIF_OK)
                return false;
            // giflib puts the block's length in block[0], so the transparency flag is bit 0 of
            // block[1] and the index is block[4]: 4, 1, 10, 0, 7 gives 7. An extension without the
            // flag leaves the search open until the first image.
            if (!haveImage && first->transparent < 0 && code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 &&
                (block[1] & 1))
                first->transparent = block[4];
            // The remaining sub-blocks must be read off before the next record can be found; a
            // null block ends them.
            while (block) {
                if (DGifGetExtensionNext(file, &block) != GIF_OK)
                    return false;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            return false;
        if (DGifGetImageDesc(file) != GIF_OK)
            return false;
        if (haveImage) {
            int codeSize = 0;
            GifByteType* block = nullptr;
            if (DGifGetCode(file, &codeSize, &block) != GIF_OK)
                return false;
            // Later images are passed over as compressed blocks, without decoding their pixels.
            while (block) {
                if (DGifGetCodeNext(file, &block) != GIF_OK)
                    return false;
            }
            continue;
        }
        const GifImageDesc& desc = file->Image;
        if (!PixelCountFits(uint64_t(desc.Width), uint64_t(desc.Height), size, GIFPixelsPerByte))
            return false;
        // A copy, since the next DGifGetImageDesc overwrites file->Image.
        first->desc = desc;
        first->colours = file->SColorMap ? file->SColorMap : desc.ColorMap;
        // The local map belongs to file->Image and is replaced by the next
        // descriptor: keep a copy.
        if (!file->SColorMap && desc.ColorMap)
            first->colours = GifMakeMapObject(desc.ColorMap->ColorCount, desc.ColorMap->Colors);
        first->raster = static_cast<GifByteType*>(
            MemoryManager::Alloc(size_t(desc.Width) * size_t(desc.Height), __FILE__, __LINE__, true));
        // Interlaced rows arrive in four passes: with height 10, rows 0 and 8, then 4, then 2 and
        // 6, then the odd ones.
        static const int offsets[] = {0, 4, 2, 1};
        static const int jumps[] = {8, 8, 4, 2};
        if (desc.Interlace) {
            for (int pass = 0; pass < 4; ++pass)
                for (int y = offsets[pass]; y < desc.Height; y += jumps[pass])
                    if (DGifGetLine(file, first->raster + size_t(y) * size_t(desc.Width), desc.Width) != GIF_OK)
                        return false;
        } else {
            for (int y = 0; y < desc.Height; ++y)
                if (DGifGetLine(file, first->raster + size_t(y) * size_t(desc.Width), desc.Width) != GIF_OK)
                    return false;
        }
        haveImage = true;
    }
}

} // namespace

uint8_t* ReadGIF(const uint8_t* data, size_t size, int* width, int* height)
{
    *width = *height = -1;
    if (!data || size == 0)
        return nullptr;
    GIFCursor cursor{data, size, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&cursor, GIF_MemRead, &error);
    if (!file) {
        dbg_csol->Output("GIF error: %s\n", GifErrorString(error));
        return nullptr;
    }
    GIFFirstImage first;
    bool ok = GIF_ReadFirstImage(file, size, &first);
    int screenWidth = file->SWidth, screenHeight = file->SHeight;
    uint8_t* result = nullptr;
    // The logical screen's size is separate from the image's, so it needs its own check before the
    // pixel block is allocated.
    if (ok && (!first.colours || !PixelCountFits(uint64_t(screenWidth), uint64_t(screenHeight), size, GIFPixelsPerByte)))
        ok = false;
    if (ok) {
        // The image over its logical screen; pixels it does not cover stay 0.
        result = static_cast<uint8_t*>(
            MemoryManager::Alloc(size_t(screenWidth) * size_t(screenHeight) * 4, __FILE__, __LINE__, true));
        const GifImageDesc& desc = first.desc;
        for (int y = 0; y < desc.Height; ++y) {
            int sy = desc.Top + y;
            // Parts outside the screen are cut off: with Top 90, height 20 and a screen 100 high,
            // rows 10 to 19 are skipped.
            if (sy < 0 || sy >= screenHeight)
                continue;
            for (int x = 0; x < desc.Width; ++x) {
                int sx = desc.Left + x;
                if (sx < 0 || sx >= screenWidth)
                    continue;
                int index = first.raster[size_t(y) * size_t(desc.Width) + size_t(x)];
                uint8_t* out = result + (size_t(sy) * size_t(screenWidth) + size_t(sx)) * 4;
                // An index past the palette keeps the colour bytes at 0 and still gets its alpha
                // below, so it shows as opaque black unless it is the transparent index.
                if (index < first.colours->ColorCount) {
                    const GifColorType& c = first.colours->Colors[index];
                    out[0] = c.Blue;
                    out[1] = c.Green;
                    out[2] = c.Red;
                }
                out[3] = index == first.transparent ? 0 : 0xFF;
            }
        }
        *width = screenWidth;
        *height = screenHeight;
    } else {
        // file->Error can be 0 when the rejection came from the checks here and not from giflib,
        // hence the fallback code.
        dbg_csol->Output("GIF error: %s\n", GifErrorString(file->Error ? file->Error : D_GIF_ERR_READ_FAILED));
    }
    // Only a copied local map is freed here; the global one goes with file. The comparison reads
    // file, so it comes before DGifCloseFile.
    if (first.colours && first.colours != file->SColorMap)
        GifFreeMapObject(const_cast<ColorMapObject*>(first.colours));
    MemoryManager::Free(first.raster);
    DGifCloseFile(file, &error);
    return result;
}
