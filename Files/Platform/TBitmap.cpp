/*
 * Holds one image as a single block, a 52-byte header followed by its pixels, and converts BMP
 * files to that form. A block comes from LockRows, which makes a zeroed one from the current
 * sizes, from Attach, which takes one over, from Assign, which copies one, or from LoadBMP. The
 * last three run ParseHeader, which sets width, height, format, row size and pixel pointer from
 * the header, or frees a block whose header does not fit it. FreePixels is the one place that
 * releases the block.
 */
#include "Files/Platform/TBitmap.h"

#include <cstring>

#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

// Header fields (little-endian, offsets within the block).
enum : size_t { FileSizeAt = 0, PixelOffsetAt = 8, InfoSizeAt = 12, WidthAt = 16, HeightAt = 20, PlanesAt = 24,
                BitCountAt = 26, CompressionAt = 28 };

// Goes through memcpy because the address may be unaligned: LoadFromStream passes its buffer plus
// 2.
int32_t Field32(const uint8_t* block, size_t at)
{
    int32_t v;
    std::memcpy(&v, block + at, 4);
    return v;
}

void SetField32(uint8_t* block, size_t at, int32_t v) { std::memcpy(block + at, &v, 4); }

int BitCountOf(const uint8_t* block)
{
    uint16_t bits;
    std::memcpy(&bits, block + BitCountAt, 2);
    return bits;
}

void WriteHeader(uint8_t* block, size_t size, int width, int height, int bits)
{
    std::memset(block, 0, TBitmap_HeaderSize);
    // The stored file size counts the two bytes "BM" that the block leaves out: a 2 x 2 image of
    // 32 bits is 52 + 16 = 68 bytes long and stores 70.
    SetField32(block, FileSizeAt, int32_t(size + 2));
    SetField32(block, PixelOffsetAt, int32_t(TBitmap_HeaderSize));
    SetField32(block, InfoSizeAt, 40);
    SetField32(block, WidthAt, width);
    SetField32(block, HeightAt, height);
    uint16_t planes = 1, bitCount = uint16_t(bits);
    std::memcpy(block + PlanesAt, &planes, 2);
    std::memcpy(block + BitCountAt, &bitCount, 2);
}

// Bytes in a row without padding: 5 pixels of 24 bits take 15 bytes, where a BMP file stores 16.
int64_t RowSizeOf(int format, int64_t width)
{
    switch (format) {
    case 1: return width / 8;
    case 2: return width / 2;
    case 3: return width;
    case 4:
    case 5: return width * 2;
    case 6: return width * 3;
    default: return width * 4;
    }
}

// Largest image side accepted from a file; keeps every size below 2^31.
constexpr int64_t MaxSide = 1 << 15;

} // namespace

int TBitmap_FormatFromBitCount(int bits)
{
    switch (bits) {
    case 1: return 1;
    case 4: return 2;
    case 8: return 3;
    case 15: return 4;
    case 16: return 5;
    case 24: return 6;
    default: return 7;
    }
}

uint8_t* TBitmap_MakeBlock32(const uint8_t* pixels, int width, int height, size_t* size)
{
    size_t bytes = size_t(width) * size_t(height) * 4;
    *size = TBitmap_HeaderSize + bytes;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(*size, __FILE__, __LINE__, true));
    WriteHeader(block, *size, width, height, 32);
    // Without source pixels the image stays zero, as the block was allocated cleared.
    if (pixels && bytes)
        std::memcpy(block + TBitmap_HeaderSize, pixels, bytes);
    return block;
}

TBitmap::~TBitmap() { FreePixels(); }

void TBitmap::UpdateRowSize() { m_rowSize = int(RowSizeOf(m_format, m_width)); }

void TBitmap::SetWidth(int width)
{
    m_width = width;
    UpdateRowSize();
    ++m_changes;
}

void TBitmap::SetHeight(int height)
{
    m_height = height;
    UpdateRowSize();
    ++m_changes;
}

void TBitmap::SetFormat(int format)
{
    m_format = format;
    UpdateRowSize();
    ++m_changes;
}

// Width, height and format must be set before the first lock: the block is sized from them once,
// and later calls reuse it. Returns the start of the pixels, not of the row; null when a side is
// not between 1 and MaxSide.
uint8_t* TBitmap::LockRows(int row, uint8_t** rowAddress, int* rowSize)
{
    if (!m_block) {
        if (m_width <= 0 || m_height <= 0 || m_width > MaxSide || m_height > MaxSide)
            return nullptr;
        m_blockSize = TBitmap_HeaderSize + size_t(m_rowSize) * size_t(m_height);
        m_block = static_cast<uint8_t*>(MemoryManager::Alloc(m_blockSize, __FILE__, __LINE__, true));
        // Indexed by format; formats start at 1, so entry 0 only fills the place.
        int bits[] = {32, 1, 4, 8, 15, 16, 24, 32};
        WriteHeader(m_block, m_blockSize, m_width, m_height, bits[m_format >= 1 && m_format <= 7 ? m_format : 7]);
        m_pixels = m_block + TBitmap_HeaderSize;
    }
    if (row < 0 || row >= m_height)
        row = 0;
    if (rowAddress)
        *rowAddress = m_pixels + size_t(row) * size_t(m_rowSize);
    if (rowSize)
        *rowSize = m_rowSize;
    return m_pixels;
}

void TBitmap::Attach(uint8_t* block, size_t size)
{
    FreePixels();
    if (!block || size < TBitmap_HeaderSize)
        return;
    m_block = block;
    m_blockSize = size;
    // On failure ParseHeader has already freed the block, so the caller must not use it again.
    if (!ParseHeader())
        return;
    ++m_changes;
}

void TBitmap::Assign(const IBitmap* other)
{
    FreePixels();
    m_width = other->GetWidth();
    m_height = other->GetHeight();
    const auto* source = dynamic_cast<const TBitmap*>(other);
    if (source && source->m_block) {
        m_blockSize = source->m_blockSize;
        m_block = static_cast<uint8_t*>(MemoryManager::Alloc(m_blockSize, __FILE__, __LINE__, false));
        std::memcpy(m_block, source->m_block, m_blockSize);
        // Points m_pixels into the copy and takes the format and row size from its header.
        ParseHeader();
    }
    ++m_changes;
}

// Width, height and format are kept, so a later LockRows can make a new block of the same size.
void TBitmap::FreePixels()
{
    MemoryManager::Free(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_blockSize = 0;
}

bool TBitmap::ParseHeader()
{
    // Worked in 64 bits so that hostile or huge sides cannot overflow the product of row and
    // height before it is compared.
    int64_t width = Field32(m_block, WidthAt), height = Field32(m_block, HeightAt);
    int64_t offset = Field32(m_block, PixelOffsetAt);
    int format = TBitmap_FormatFromBitCount(BitCountOf(m_block));
    int64_t row = RowSizeOf(format, width);
    bool fits = width > 0 && height > 0 && width <= MaxSide && height <= MaxSide &&
                offset >= int64_t(TBitmap_HeaderSize) && offset <= int64_t(m_blockSize) &&
                row * height <= int64_t(m_blockSize) - offset;
    if (!fits) {
        FreePixels();
        return false;
    }
    m_width = int(width);
    m_height = int(height);
    m_format = format;
    m_rowSize = int(row);
    m_pixels = m_block + offset;
    return true;
}

void TBitmap::LoadFromStream(CSupportStream* stream)
{
    FreePixels();
    if (!stream || !stream->GetBuffer() || stream->GetSize() < 2)
        return;
    const uint8_t* data = stream->GetBuffer();
    if (data[0] == 'B' && data[1] == 'M')
        LoadBMP(data + 2, size_t(stream->GetSize()) - 2);
}

void TBitmap::LoadBMP(const uint8_t* data, size_t size)
{
    FreePixels();
    if (size < TBitmap_HeaderSize)
        return;
    int64_t width = Field32(data, WidthAt), height = Field32(data, HeightAt);
    // The file's pixel offset counts the two bytes "BM".
    int64_t offset = int64_t(Field32(data, PixelOffsetAt)) - 2;
    int bits = BitCountOf(data);
    int format = TBitmap_FormatFromBitCount(bits);
    int64_t infoSize = Field32(data, InfoSizeAt);
    if (Field32(data, CompressionAt) != 0 || infoSize < 40 || width <= 0 || height <= 0 || width > MaxSide ||
        height > MaxSide || offset < int64_t(TBitmap_HeaderSize) || offset > int64_t(size))
        return;
    // File rows are padded to 4 bytes and run bottom up.
    int64_t fileRow = (width * (bits == 15 ? 16 : bits) + 31) / 32 * 4;
    // Tested on the raw count, because TBitmap_FormatFromBitCount turns an unknown count into
    // format 7.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
        return;
    // For 5 pixels of 24 bits fileRow is (120 + 31) / 32 * 4 = 16 bytes; the whole padded image
    // must lie within the data.
    if (fileRow * height > int64_t(size) - offset)
        return;
    int outFormat = format == 3 ? 7 : format;
    int64_t row = RowSizeOf(outFormat, width);
    size_t blockSize = TBitmap_HeaderSize + size_t(row * height);
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(blockSize, __FILE__, __LINE__, true));
    WriteHeader(block, blockSize, int(width), int(height), outFormat == 7 ? 32 : bits);
    // The palette follows the information header.
    size_t paletteAt = size_t(12 + infoSize);
    for (int64_t y = 0; y < height; ++y) {
        // Output row 0 comes from the last row in the file, which turns the image top down.
        const uint8_t* in = data + offset + (height - 1 - y) * fileRow;
        uint8_t* out = block + TBitmap_HeaderSize + y * row;
        if (format != 3) {
            std::memcpy(out, in, size_t(row));
            continue;
        }
        for (int64_t x = 0; x < width; ++x) {
            // Palette entries are four bytes, blue first. An index whose entry would run into the
            // pixels becomes opaque black.
            size_t entry = paletteAt + size_t(in[x]) * 4;
            uint32_t colour = 0xFF000000u;
            if (entry + 4 <= size_t(offset))
                colour += uint32_t(data[entry + 2]) << 16 | uint32_t(data[entry + 1]) << 8 | data[entry];
            std::memcpy(out + x * 4, &colour, 4);
        }
    }
    m_block = block;
    m_blockSize = blockSize;
    ParseHeader();
    ++m_changes;
}

