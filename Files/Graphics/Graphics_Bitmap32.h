#pragma once
// The working 32-bit bitmap of sprite and background creation: pixels
// 0xAARRGGBB, rows top first, owned by the bitmap (memory manager).
#include <cstddef>
#include <cstdint>

class TBitmap;

struct Bitmap32Bounds {
    int left, top, right, bottom;
};

class CBitmap32 {
public:
    CBitmap32() = default;
    virtual ~CBitmap32();
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    // Constructions (each leaves the bitmap invalid when it cannot be made).
    void CopyConstruct(const CBitmap32& other);
    void ConstructPart(const CBitmap32& other, int x, int y, int width, int height);
    void ConstructFilled(int width, int height, uint32_t colour);
    // kind 0 horizontal, 1 vertical, 2 rectangle, 3 ellipse, 4 double horizontal, 5 double vertical.
    void ConstructGradient(int width, int height, uint32_t colour1, uint32_t colour2, int kind);
    void ConstructFromTBitmap32(const TBitmap& bitmap, bool removeBackground, bool smooth);
    void ConstructFromTBitmapOpaque(const TBitmap& bitmap, bool removeBackground, bool smooth);
    void ConstructFromTBitmap(const TBitmap& bitmap, bool removeBackground, bool smooth);
    void ConstructFromTBitmapChoice(const TBitmap& bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    // Takes over 32-bit pixels (a memory-manager block of width * height values).
    void ConstructFromPixels(uint8_t* pixels, int width, int height);
    // Takes over decoded pixels (as ConstructFromPixels), made opaque unless
    // keepAlpha, then the background removed and the edges smoothed as asked:
    // the image's one copy becomes the bitmap, changed in place.
    void ConstructFromDecoded(uint8_t* pixels, int width, int height, bool keepAlpha, bool removeBackground,
                              bool smooth);

    void Assign(const CBitmap32& other);
    void Stretch(int width, int height);
    void SetAlphaFromBitmap(const CBitmap32& other);
    // The smallest rectangle of pixels with non-zero alpha (caller frees with delete).
    Bitmap32Bounds* GetOpaqueBounds() const;
    // A format-7 bitmap with red, green, blue, alpha bytes (the image writers' order).
    TBitmap* CreateTBitmap() const;
    void RemoveBackground();
    void SmoothEdges();
    void BleedColours();

    bool IsValid() const { return m_valid; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    uint32_t* GetPixels() const { return m_pixels; }
    size_t GetByteSize() const { return m_byteSize; }

private:
    void Reset();
    bool Allocate(int width, int height);
    void ApplyFlags(bool removeBackground, bool smooth);

    bool m_valid = false;
    int m_width = 0;
    int m_height = 0;
    size_t m_byteSize = 0;
    uint32_t* m_pixels = nullptr;
};
