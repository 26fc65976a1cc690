#pragma once
// Images in the layout of a BMP file without its first two bytes "BM": the
// 52-byte header {file size, reserved, pixel offset, 40-byte information
// header} followed by the pixels, rows top first, not padded. Screen captures,
// surface grabs and the save built-ins exchange them.
//
// Every block here counts its pixel offset from the block itself (52 for the
// blocks this code makes); BMP files are converted to that form when loaded.
#include <cstddef>
#include <cstdint>

class CSupportStream;

// Pixel formats: 1 (1 bit), 2 (4 bits), 3 (8 bits), 4 (15 bits), 5 (16 bits),
// 6 (24 bits: blue, green, red bytes), 7 (32 bits and any other bit count).
int TBitmap_FormatFromBitCount(int bits);
constexpr size_t TBitmap_HeaderSize = 52;

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void LoadFromStream(CSupportStream* stream) = 0;
    virtual void SetWidth(int width) = 0;
    virtual int GetWidth() const = 0;
    virtual void SetHeight(int height) = 0;
    virtual int GetHeight() const = 0;
    virtual void SetFormat(int format) = 0;
    virtual int GetFormat() const = 0;
    virtual uint8_t* LockRows(int row, uint8_t** rowAddress, int* rowSize) = 0;
    virtual void UnlockRows() = 0;
    virtual void Assign(const IBitmap* other) = 0;
    virtual void FreePixels() = 0;
    virtual int GetTag() const = 0;
    virtual void Attach(uint8_t* block, size_t size) = 0;
};

class TBitmap final : public IBitmap {
public:
    static TBitmap* Create() { return new TBitmap(); }
    ~TBitmap() override;

    void LoadFromStream(CSupportStream* stream) override;
    void SetWidth(int width) override;
    int GetWidth() const override { return m_width; }
    void SetHeight(int height) override;
    int GetHeight() const override { return m_height; }
    void SetFormat(int format) override;
    int GetFormat() const override { return m_format; }
    // Allocates a zero-filled block when there is none; gives the row's address and the row size.
    uint8_t* LockRows(int row, uint8_t** rowAddress, int* rowSize) override;
    void UnlockRows() override {}
    void Assign(const IBitmap* other) override;
    void FreePixels() override;
    int GetTag() const override { return 0; }
    // Takes over a block (memory manager) made as BitmapLoader makes them.
    void Attach(uint8_t* block, size_t size) override;

    // A BMP file without its "BM" (bottom-up rows become top-down; 8-bit
    // images become 32-bit). A malformed file leaves no block.
    void LoadBMP(const uint8_t* data, size_t size);
    const uint8_t* Block() const { return m_block; }
    size_t BlockSize() const { return m_blockSize; }
    uint8_t* Pixels() const { return m_pixels; }
    int RowSize() const { return m_rowSize; }
    int ModificationCount() const { return m_changes; }

private:
    TBitmap() = default;
    void UpdateRowSize();
    // Width, height, format and pixel start from the block's header; false
    // (block freed) when the pixels it declares do not fit in the block.
    bool ParseHeader();

    uint8_t* m_block = nullptr;
    size_t m_blockSize = 0;
    uint8_t* m_pixels = nullptr;
    int m_format = 7;
    int m_width = 0;
    int m_height = 0;
    int m_rowSize = 0;
    int m_changes = 0;
};

// A block of the 52-byte header (32 bits, pixel offset 52) and a copy of the
// 32-bit pixels (memory manager).
uint8_t* TBitmap_MakeBlock32(const uint8_t* pixels, int width, int height, size_t* size);

