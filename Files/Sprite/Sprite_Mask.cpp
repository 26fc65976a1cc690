// Bounding radius, bounding box and collision masks of a sprite.
#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

// A pixel's alpha is the top byte of its 32-bit value. Coordinates past the right or bottom edge,
// or an invalid bitmap, read as 0, so a frame smaller than the sprite counts as transparent there.
// Negative coordinates are not checked: callers start at 0.
uint8_t Alpha(const CBitmap32& bitmap, int x, int y)
{
    if (!bitmap.IsValid() || x >= bitmap.GetWidth() || y >= bitmap.GetHeight())
        return 0;
    return uint8_t(bitmap.GetPixels()[size_t(y) * size_t(bitmap.GetWidth()) + size_t(x)] >> 24);
}

// Rounded up so that the radius never falls short of the corner: (16, 16) gives 22.63, hence 23.
int32_t CornerDistance(float dx, float dy) { return int32_t(std::ceil(std::sqrt(dx * dx + dy * dy))); }

} // namespace

// The radius reaches from the origin to the farthest corner of the image, so it depends on size
// and origin, not on the bounding box. A 32 x 32 sprite with origin (0, 0) gets 46, with origin
// (16, 16) only 23.
void CSprite::ComputeBoundingRadius()
{
    const float w = float(m_width), h = float(m_height), ox = float(m_originX), oy = float(m_originY);
    m_boundingRadius = std::max({CornerDistance(ox, oy), CornerDistance(w - ox, oy), CornerDistance(ox, h - oy),
                                 CornerDistance(w - ox, h - oy)});
}

// Taken only in box mode 2, and stored unclamped, so the box may reach outside the image.
void CSprite::SetBBox(const int32_t rectangle[4])
{
    if (m_bboxMode == 2)
        std::copy(rectangle, rectangle + 4, m_bbox);
}

void CSprite::SetBBoxMode(int32_t mode)
{
    // The unsigned cast turns negative modes into huge values, so one comparison rejects both ends
    // of the range.
    if (uint32_t(mode) > 2 || mode == m_bboxMode)
        return;
    // Stored first because ComputeBoundingBox reads it. Switching to mode 2 keeps the present box
    // as the starting rectangle.
    m_bboxMode = mode;
    ComputeBoundingBox();
}

void CSprite::SetPrecise(bool precise)
{
    if (precise == m_precise)
        return;
    // BuildDefaultMasks tests this flag, so it has to be set before the call; when it is now
    // false, the call just drops the masks.
    m_precise = precise;
    if (m_kind == kSpriteKindBitmap)
        BuildDefaultMasks();
}

void CSprite::ComputeBoundingBox()
{
    ComputeBoundingRadius();
    if (m_bboxMode == 2 || m_kind == kSpriteKindSkeleton)
        return;
    // Box edges are inclusive: a width of 32 gives a right edge of 31.
    if (m_bboxMode == 1 || !m_transparent) {
        m_bbox[0] = 0, m_bbox[1] = 0, m_bbox[2] = m_width - 1, m_bbox[3] = m_height - 1;
        return;
    }
    if (m_frameCount <= 0) {
        std::fill(m_bbox, m_bbox + 4, 0);
        return;
    }
    // Vector sprites take the bounds of their timeline, which the vector model gives.
    if (m_kind != kSpriteKindBitmap)
        return;
    // Starts inside out so that the first frame's bounds replace it; later frames can only widen
    // it. Frames spanning 4..10 and 2..8 give 2..10.
    m_bbox[0] = m_width - 1, m_bbox[1] = m_height - 1, m_bbox[2] = 0, m_bbox[3] = 0;
    for (const CBitmap32* bitmap : m_bitmaps) {
        Bitmap32Bounds* b = bitmap->GetOpaqueBounds();
        m_bbox[0] = std::min(m_bbox[0], int32_t(b->left));
        m_bbox[1] = std::min(m_bbox[1], int32_t(b->top));
        m_bbox[2] = std::max(m_bbox[2], int32_t(b->right));
        m_bbox[3] = std::max(m_bbox[3], int32_t(b->bottom));
        // GetOpaqueBounds hands over a heap object for each frame, which is released here.
        delete b;
    }
}

void CSprite::FreeMasks()
{
    m_masks.clear();
    // Clearing the flag lets UnpackMasks run again for a sprite that has stored bits.
    m_masksBuilt = false;
}

// Expands the stored bits to one byte per pixel on demand. Does nothing when masks are already
// built or none are stored.
void CSprite::UnpackMasks()
{
    if (m_masksBuilt || m_storedMaskBits == nullptr || m_storedMaskCount <= 0)
        return;
    const size_t w = size_t(std::max(m_width, 0)), h = size_t(std::max(m_height, 0));
    // Each row starts on a new byte. At width 10 a row takes 2 bytes, and x = 9 is bit 6 of the
    // second.
    const size_t rowBytes = (w + 7) / 8;
    // One stored mask per frame means each frame has its own; any other count means they are
    // shared.
    m_separateMasks = m_storedMaskCount == m_frameCount;
    m_masks.assign(size_t(m_storedMaskCount), SpriteMask());
    const uint8_t* bits = m_storedMaskBits;
    for (SpriteMask& mask : m_masks) {
        mask.cells.resize(w * h);
        for (size_t y = 0; y < h; ++y, bits += rowBytes)
            for (size_t x = 0; x < w; ++x)
                mask.cells[y * w + x] = (bits[x / 8] >> (7 - x % 8)) & 1;
    }
    m_masksBuilt = true;
}

void CSprite::BuildDefaultMasks()
{
    FreeMasks();
    // Leaving here keeps the sprite without built masks, since the old ones are already freed.
    if (!m_precise || !m_transparent || m_kind != kSpriteKindBitmap || m_frameCount <= 0 || HasSharedEntries())
        return;
    const int w = std::max(m_width, 0), h = std::max(m_height, 0);
    m_masks.resize(m_bitmaps.size());
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        m_masks[i].cells.assign(size_t(w) * size_t(h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                m_masks[i].cells[size_t(y) * size_t(w) + size_t(x)] = Alpha(*m_bitmaps[i], x, y) > 0;
    }
    m_masksBuilt = true;
}

void CSprite::BuildMask(bool separate, int32_t boxMode, const int32_t rectangle[4], int32_t maskKind,
                        int32_t tolerance)
{
    if (m_kind != kSpriteKindBitmap)
        return;
    FreeMasks();
    // A data sprite unpacks its stored masks again at the next precise test.
    if (HasSharedEntries())
        return;
    const int w = std::max(m_width, 0), h = std::max(m_height, 0);
    switch (boxMode) {
    case 0: {
        // An empty box: a right edge still at -1 after the scan means no pixel passed the
        // tolerance.
        int32_t box[4] = {w, h, -1, -1};
        for (size_t i = 0; i < m_bitmaps.size(); ++i) {
            const CBitmap32& bitmap = *m_bitmaps[i];
            int32_t frame[4] = {w, h, -1, -1}; // pixels with alpha above 0: the entry's trim
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t a = Alpha(bitmap, x, y);
                    if (a > tolerance)
                        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y), box[2] = std::max(box[2], x),
                        box[3] = std::max(box[3], y);
                    if (a > 0)
                        frame[0] = std::min(frame[0], x), frame[1] = std::min(frame[1], y),
                        frame[2] = std::max(frame[2], x), frame[3] = std::max(frame[3], y);
                }
            // Only entries this sprite owns are trimmed; the box and masks are worked out either
            // way.
            if (!m_ownsEntries || i >= m_entries.size())
                continue;
            TexturePageEntry* e = m_entries[i];
            // A fully transparent frame keeps a 1 x 1 crop rather than an empty one.
            if (frame[2] < 0) {
                e->xOffset = 0;
                e->yOffset = 0;
                e->cropWidth = 1;
                e->cropHeight = 1;
                continue;
            }
            // A run-time frame's entry covers its own texture from (0, 0), so the
            // trim is placed from there: a second trim does not move it again.
            e->x = int16_t(frame[0]);
            e->y = int16_t(frame[1]);
            e->xOffset = int16_t(frame[0]);
            e->yOffset = int16_t(frame[1]);
            // Both edges are inclusive, hence the + 1: columns 4 to 11 make a width of 8. Width
            // and crop width stay equal, so the frame is drawn unscaled.
            e->width = int16_t(frame[2] - frame[0] + 1);
            e->cropWidth = int16_t(frame[2] - frame[0] + 1);
            e->height = int16_t(frame[3] - frame[1] + 1);
            e->cropHeight = int16_t(frame[3] - frame[1] + 1);
        }
        if (box[2] < 0)
            std::fill(box, box + 4, 0);
        std::copy(box, box + 4, m_bbox);
        break;
    }
    case 1: m_bbox[0] = 0, m_bbox[1] = 0, m_bbox[2] = w - 1, m_bbox[3] = h - 1; break;
    case 2:
        // The inner max keeps the upper limit at 0 for an empty image, as std::clamp needs a limit
        // no lower than the first.
        m_bbox[0] = std::clamp(rectangle[0], 0, std::max(w - 1, 0));
        m_bbox[1] = std::clamp(rectangle[1], 0, std::max(h - 1, 0));
        m_bbox[2] = std::clamp(rectangle[2], 0, std::max(w - 1, 0));
        m_bbox[3] = std::clamp(rectangle[3], 0, std::max(h - 1, 0));
        break;
    // Other modes keep the current m_bbox, which the shaped masks below then use.
    default: break;
    }
    // The box must be final by now, because BuildFrameMask shapes its masks from m_bbox. The
    // vector is sized once, before a pointer to its first element is taken.
    m_masks.resize(m_bitmaps.size());
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        m_masks[i].cells.assign(size_t(w) * size_t(h), 0);
        const SpriteMask* accumulator = (separate || i == 0) ? nullptr : &m_masks[0];
        BuildFrameMask(accumulator, m_masks[i], *m_bitmaps[i], maskKind, tolerance);
    }
    m_masksBuilt = true;
}

// Kind 0 follows the pixels' alpha, 1 fills the box, 2 draws an ellipse and 3 a diamond inside it;
// other kinds set no cell of their own. Tolerance matters to kind 0 alone: at 0 any visible pixel
// counts, at 255 none does.
void CSprite::BuildFrameMask(const SpriteMask* accumulator, SpriteMask& mask, const CBitmap32& bitmap,
                             int32_t maskKind, int32_t tolerance) const
{
    const int w = std::max(m_width, 0), h = std::max(m_height, 0);
    mask.cells.assign(size_t(w) * size_t(h), 0);
    auto cell = [&](int x, int y) -> uint8_t& { return mask.cells[size_t(y) * size_t(w) + size_t(x)]; };
    if (maskKind == 0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                cell(x, y) = Alpha(bitmap, x, y) > tolerance;
    } else {
        const int l = m_bbox[0], t = m_bbox[1], r = m_bbox[2], b = m_bbox[3];
        const int cx = (l + r) / 2, cy = (t + b) / 2;
        // The extra half cell keeps the edge cells inside the shape: for a box from 0 to 30, cx is
        // 15 and rx 15.5, so x = 30 gives 0.97, below 1. It also keeps a one-cell box from
        // dividing by zero.
        const float rx = float(cx - l) + 0.5f, ry = float(cy - t) + 0.5f;
        // Limited to the image, because m_bbox may extend past it and the cells cover only w x h.
        for (int y = std::max(t, 0); y <= std::min(b, h - 1); ++y)
            for (int x = std::max(l, 0); x <= std::min(r, w - 1); ++x) {
                if (maskKind == 1) {
                    cell(x, y) = 1;
                } else if ((maskKind == 2 || maskKind == 3) && rx > 0 && ry > 0) {
                    const float dx = float(x - cx) / rx, dy = float(y - cy) / ry;
                    cell(x, y) = maskKind == 2 ? dx * dx + dy * dy < 1 : std::fabs(dx) + std::fabs(dy) < 1;
                }
            }
    }
    if (accumulator != nullptr)
        for (size_t i = 0; i < mask.cells.size() && i < accumulator->cells.size(); ++i)
            mask.cells[i] |= accumulator->cells[i];
}
