/*
 * Builds, converts and edits a block of 32-bit pixels. A construction drops the old block through
 * Reset and takes a new one from Allocate or the caller; when its input is refused the bitmap
 * stays empty and invalid, and the editing calls pass over it. Images from a TBitmap or a decoder
 * end in ApplyFlags, which can cut out the background and thin the edges around it. Rows are
 * packed at m_width values without padding, which the loops and whole-block copies rely on.
 */
#include "Files/Graphics/Graphics_Bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Graphics/Graphics_Support.h"
#include "Files/Platform/TBitmap.h"
#include "Platform/MemoryManager.h"

namespace {
constexpr int MaxSide = 1 << 15;

// Red and blue change places and alpha becomes full: 0x123456 gives 0xFF563412.
uint32_t ScriptToARGB(uint32_t colour)
{
    return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}
} // namespace

CBitmap32::~CBitmap32() { Reset(); }

// Each construction passes through here before it holds new pixels, so the size fields never
// describe a block that is gone.
void CBitmap32::Reset()
{
    MemoryManager::Free(m_pixels);
    m_pixels = nullptr;
    m_valid = false;
    m_width = m_height = 0;
    m_byteSize = 0;
}

// The old pixels go even when the size is refused, so false means an empty bitmap. Each side must
// be 1 to 32768.
bool CBitmap32::Allocate(int width, int height)
{
    Reset();
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide)
        return false;
    m_width = width;
    m_height = height;
    // Widened before multiplying, as 32768 * 32768 * 4 does not fit an int.
    m_byteSize = size_t(width) * size_t(height) * 4;
    // Not cleared: every construction writes each pixel.
    m_pixels = static_cast<uint32_t*>(MemoryManager::Alloc(m_byteSize, __FILE__, __LINE__, false));
    m_valid = true;
    return true;
}

// The source must be another bitmap: Reset frees this one's pixels before other is read.
void CBitmap32::CopyConstruct(const CBitmap32& other)
{
    Reset();
    if (other.m_valid && Allocate(other.m_width, other.m_height))
        std::memcpy(m_pixels, other.m_pixels, m_byteSize);
}

void CBitmap32::Assign(const CBitmap32& other) { CopyConstruct(other); }

void CBitmap32::ConstructPart(const CBitmap32& other, int x, int y, int width, int height)
{
    Reset();
    // Summed in 64 bits so that a large x plus width cannot wrap and pass the test. A part
    // reaching over the source's edge is refused, not clipped.
    if (!other.m_valid || x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t(x) + width > other.m_width ||
        int64_t(y) + height > other.m_height || !Allocate(width, height))
        return;
    for (int row = 0; row < height; ++row)
        std::memcpy(m_pixels + size_t(row) * size_t(width), other.m_pixels + size_t(y + row) * size_t(other.m_width) + x,
                    size_t(width) * 4);
}

void CBitmap32::ConstructFilled(int width, int height, uint32_t colour)
{
    // Sizes below 1 become 1, so only a side above MaxSide is refused.
    if (!Allocate(std::max(width, 1), std::max(height, 1)))
        return;
    std::fill(m_pixels, m_pixels + size_t(m_width) * size_t(m_height), ScriptToARGB(colour));
}

// Paints three-byte pixels into a temporary TBitmap and converts it at the end, so the result is
// opaque. Except in the background fill of kind 3, a pixel's colour is Colour_Blend of c1 and c2
// with a weight counted from 0.
void CBitmap32::ConstructGradient(int width, int height, uint32_t c1, uint32_t c2, int kind)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width > MaxSide || height > MaxSide) {
        Reset();
        return;
    }
    TBitmap* bitmap = TBitmap::Create();
    bitmap->SetFormat(6);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    uint8_t* pixels = bitmap->LockRows(0, nullptr, nullptr);
    // Halved as integers: sides 9 and 20 give m = 4.
    double m = std::min(width, height) / 2;
    auto put = [&](int x, int y, uint32_t colour) {
        uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
        p[0] = uint8_t(colour >> 16); // blue, green, red bytes of a 0xBBGGRR colour
        p[1] = uint8_t(colour >> 8);
        p[2] = uint8_t(colour);
    };
    if (kind == 3) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                put(x, y, c1);
        // Ellipses are painted from the outside in, each over the last; with m = 4 the weights are
        // 0, 0.25, 0.5 and 0.75. The corners keep the c1 fill. As i stays below m, both sides less
        // 2i are at least 2, so rx and ry are never zero.
        for (int i = 0; i < m; ++i) {
            uint32_t colour = Colour_Blend(c1, c2, float(i / m));
            double rx = (width - 2.0 * i) / 2, ry = (height - 2.0 * i) / 2;
            for (int y = i; y < height - i; ++y)
                for (int x = i; x < width - i; ++x) {
                    double dx = x - width / 2, dy = y - height / 2;
                    if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1)
                        put(x, y, colour);
                }
        }
    } else {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double t;
                switch (kind) {
                // Width 4 gives 0, 0.25, 0.5 and 0.75: the last column stops short of 1.
                case 0: t = double(x) / width; break;
                case 1: t = double(y) / height; break;
                // Distance to the nearest edge: in 8 x 8, pixel (2, 5) is 2 away, so t = 2 / 4 =
                // 0.5.
                case 2: t = std::min({x, width - 1 - x, y, height - 1 - y}) / m; break;
                // Mirrored about the middle: at width 8, columns 3 and 4 both get 3 / 4.
                case 4: t = std::min(x, width - 1 - x) / double(width / 2); break;
                case 5: t = std::min(y, height - 1 - y) / double(height / 2); break;
                default: t = 0; break;
                }
                put(x, y, Colour_Blend(c1, c2, float(t)));
            }
    }
    ConstructFromTBitmapOpaque(*bitmap, false, false);
    delete bitmap;
}

// Copies the bytes as they are, alpha included, so it takes format 7 alone; another format leaves
// the bitmap invalid.
void CBitmap32::ConstructFromTBitmap32(const TBitmap& bitmap, bool removeBackground, bool smooth)
{
    Reset();
    if (bitmap.GetFormat() != 7 || !bitmap.Pixels() || !Allocate(bitmap.GetWidth(), bitmap.GetHeight()))
        return;
    std::memcpy(m_pixels, bitmap.Pixels(), m_byteSize);
    ApplyFlags(removeBackground, smooth);
}

void CBitmap32::ConstructFromTBitmapOpaque(const TBitmap& bitmap, bool removeBackground, bool smooth)
{
    Reset();
    int format = bitmap.GetFormat();
    if ((format != 6 && format != 7) || !bitmap.Pixels() || !Allocate(bitmap.GetWidth(), bitmap.GetHeight()))
        return;
    const uint8_t* in = bitmap.Pixels();
    size_t count = size_t(m_width) * size_t(m_height);
    // Bytes are read as blue, green, red. The fourth byte of format 7 is skipped and alpha set to
    // 255.
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = in + i * (format == 6 ? 3 : 4);
        m_pixels[i] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    ApplyFlags(removeBackground, smooth);
}

void CBitmap32::ConstructFromTBitmap(const TBitmap& bitmap, bool removeBackground, bool smooth)
{
    if (bitmap.GetFormat() == 6 || bitmap.GetFormat() == 7) {
        ConstructFromTBitmapOpaque(bitmap, removeBackground, smooth);
        return;
    }
    // Other formats go through a copy, as the source is const. If the copy is not format 6 or 7
    // afterwards, the bitmap ends up invalid.
    TBitmap* copy = TBitmap::Create();
    copy->Assign(&bitmap);
    ConstructFromTBitmapOpaque(*copy, removeBackground, smooth);
    delete copy;
}

void CBitmap32::ConstructFromTBitmapChoice(const TBitmap& bitmap, bool removeBackground, bool smooth, bool keepAlpha)
{
    if (keepAlpha)
        ConstructFromTBitmap32(bitmap, removeBackground, smooth);
    else
        ConstructFromTBitmap(bitmap, removeBackground, smooth);
}

// Owns the pixels from the call on, even when it refuses the size, so the caller must not free
// them.
void CBitmap32::ConstructFromPixels(uint8_t* pixels, int width, int height)
{
    Reset();
    if (!pixels || width <= 0 || height <= 0) {
        MemoryManager::Free(pixels);
        return;
    }
    m_pixels = reinterpret_cast<uint32_t*>(pixels);
    m_width = width;
    m_height = height;
    m_byteSize = size_t(width) * size_t(height) * 4;
    m_valid = true;
}

void CBitmap32::ConstructFromDecoded(uint8_t* pixels, int width, int height, bool keepAlpha, bool removeBackground,
                                     bool smooth)
{
    ConstructFromPixels(pixels, width, height);
    if (!m_valid)
        return;
    // Alpha is filled before the background goes; the other way round, the removed pixels would
    // turn opaque again.
    if (!keepAlpha)
        for (size_t i = 0, n = size_t(m_width) * size_t(m_height); i < n; ++i)
            m_pixels[i] |= 0xFF000000u;
    ApplyFlags(removeBackground, smooth);
}

// Smoothing counts only together with removal, and comes second because it looks for the
// transparent pixels that removal makes.
void CBitmap32::ApplyFlags(bool removeBackground, bool smooth)
{
    if (!removeBackground)
        return;
    RemoveBackground();
    if (smooth)
        SmoothEdges();
}

// Picks the nearest source pixel without blending: from 3 columns to 5, x = 0 to 4 reads columns
// 0, 0, 1, 1, 2. An unusable size leaves the bitmap as it was, not invalid.
void CBitmap32::Stretch(int width, int height)
{
    if (!m_valid || (width == m_width && height == m_height) || width <= 0 || height <= 0 || width > MaxSide ||
        height > MaxSide)
        return;
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(width) * size_t(height) * 4, __FILE__, __LINE__, true));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                m_pixels[size_t(int64_t(y) * m_height / height) * size_t(m_width) + size_t(int64_t(x) * m_width / width)];
    // Freed only now, since the loop above still reads the old block.
    MemoryManager::Free(m_pixels);
    m_pixels = pixels;
    m_width = width;
    m_height = height;
    m_byteSize = size_t(width) * size_t(height) * 4;
}

// Lowers alpha to the mean of the other bitmap's colour channels and never raises it: 255 under
// colour 0xFF8000 becomes (255 + 128 + 0) / 3 = 127. Pixels outside the shared top-left area keep
// their alpha.
void CBitmap32::SetAlphaFromBitmap(const CBitmap32& other)
{
    if (!m_valid || !other.m_valid)
        return;
    int w = std::min(m_width, other.m_width), h = std::min(m_height, other.m_height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t& p = m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
            uint32_t o = other.m_pixels[size_t(y) * size_t(other.m_width) + size_t(x)];
            uint32_t grey = ((o >> 16 & 0xFF) + (o >> 8 & 0xFF) + (o & 0xFF)) / 3;
            uint32_t alpha = std::min(p >> 24, grey);
            p = (p & 0xFFFFFF) | alpha << 24;
        }
}

Bitmap32Bounds* CBitmap32::GetOpaqueBounds() const
{
    auto* bounds = new Bitmap32Bounds{0, 0, 0, 0};
    if (!m_valid)
        return bounds;
    *bounds = {m_width - 1, m_height - 1, 0, 0};
    // The bounds start inside out, so the first visible pixel sets all four edges, which are
    // inclusive. With no visible pixel they stay left = width - 1 and right = 0.
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (m_pixels[size_t(y) * size_t(m_width) + size_t(x)] >> 24) {
                bounds->left = std::min(bounds->left, x);
                bounds->top = std::min(bounds->top, y);
                bounds->right = std::max(bounds->right, x);
                bounds->bottom = std::max(bounds->bottom, y);
            }
    return bounds;
}

TBitmap* CBitmap32::CreateTBitmap() const
{
    if (!m_valid)
        return nullptr;
    size_t size = 0;
    uint8_t* block = TBitmap_MakeBlock32(nullptr, m_width, m_height, &size);
    uint8_t* out = block + TBitmap_HeaderSize;
    // 0x80112233 is written as bytes 11 22 33 80. The constructions from a TBitmap read blue
    // first, so passing this result back through them would swap red and blue.
    for (size_t i = 0, n = size_t(m_width) * size_t(m_height); i < n; ++i) {
        uint32_t p = m_pixels[i];
        out[i * 4] = uint8_t(p >> 16);
        out[i * 4 + 1] = uint8_t(p >> 8);
        out[i * 4 + 2] = uint8_t(p);
        out[i * 4 + 3] = uint8_t(p >> 24);
    }
    TBitmap* bitmap = TBitmap::Create();
    bitmap->Attach(block, size);
    return bitmap;
}

void CBitmap32::RemoveBackground()
{
    if (!m_valid)
        return;
    // The bottom-left pixel gives the background colour. Alpha plays no part in the match, and
    // matching pixels inside the picture go too, not just those joined to the border.
    uint32_t background = m_pixels[size_t(m_height - 1) * size_t(m_width)] & 0xFFFFFF;
    for (size_t i = 0, n = size_t(m_width) * size_t(m_height); i < n; ++i)
        if ((m_pixels[i] & 0xFFFFFF) == background)
            m_pixels[i] &= 0xFFFFFF;
    BleedColours();
}

// Texture filtering can mix in the colour of transparent pixels, so those beside a visible pixel
// take its colour in place of the background's. Left, right, up, down is the order of choice.
// Alpha stays 0, so a filled pixel is no source for the next and the colour spreads by one pixel.
void CBitmap32::BleedColours()
{
    if (!m_valid)
        return;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            uint32_t& p = m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
            if (p >> 24)
                continue;
            const int dx[] = {-1, 1, 0, 0}, dy[] = {0, 0, -1, 1};
            for (int k = 0; k < 4; ++k) {
                int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                    continue;
                uint32_t n = m_pixels[size_t(ny) * size_t(m_width) + size_t(nx)];
                if (n >> 24) {
                    p = n & 0xFFFFFF;
                    break;
                }
            }
        }
}

// Each transparent pixel takes 32 from the alpha of its up to eight neighbours: 255 beside three
// of them ends at 159.
void CBitmap32::SmoothEdges()
{
    if (!m_valid)
        return;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            if (m_pixels[size_t(y) * size_t(m_width) + size_t(x)] >> 24)
                continue;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, m_height - 1); ++ny)
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, m_width - 1); ++nx) {
                    uint32_t& n = m_pixels[size_t(ny) * size_t(m_width) + size_t(nx)];
                    // Smaller values are left alone, so the subtraction cannot wrap. A pixel that
                    // reaches exactly 0 counts as transparent itself if the scan comes to it
                    // later.
                    if ((n >> 24) >= 32)
                        n -= 32u << 24;
                }
        }
}
