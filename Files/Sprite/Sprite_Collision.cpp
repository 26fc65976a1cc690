// Precise collision tests: room pixels mapped into frame pixels through each
// placement's position, scale and angle, and read from the frame's mask.
#include <algorithm>
#include <cmath>

#include "Files/Debug/Debug_Profiler.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

// Answers whether a point, rectangle, ellipse, line or second sprite touches a solid mask cell of
// a placed sprite. The single-sprite tests go through PreciseStart, which unpacks the masks and
// either settles the answer or hands over the frame's mask. Room pixels are then clipped to the
// placement's box (the point test skips this), mapped back into frame coordinates and looked up by
// MaskCell. PreciseCollision does the same for two placements over the overlap of their boxes,
// with one mapping picked for both. The scans stop at the first hit.
constexpr float kPi = 3.1415927f;

// Truncation toward zero or rounding down of a frame coordinate; false when the
// value is not a number or lies far outside any frame (no int32 holds it).
bool ToInt(float value, bool floorIt, int* out)
{
    // Written as a negated less-than so that NaN fails too. A scale of 0 makes the mapping divide
    // by zero, and the infinity or NaN ends here as a miss instead of reaching the int cast.
    if (!(std::fabs(value) < 2.0e9f))
        return false;
    *out = int(floorIt ? std::floor(value) : value);
    return true;
}

// The rotated mapping of one placement, its sine and cosine computed once.
struct Rotation {
    float s, c;
    explicit Rotation(float angle)
    {
        const float theta = -angle * kPi / 180.0f;
        s = std::sin(theta), c = std::cos(theta);
    }
    // Undoes the placement in reverse: turn back, divide by the scale, then add the origin.
    // Dividing first would skew frames whose two scales differ. At 90 degrees and scale 1, a pixel
    // 10 above the position (dx 0, dy -10) lands about 10 columns right of the origin, on its row.
    void Map(const SpritePlacement& at, int ox, int oy, float dx, float dy, float* u, float* v) const
    {
        *u = (dx * c + dy * s) / at.xscale + float(ox);
        *v = (dy * c - dx * s) / at.yscale + float(oy);
    }
};

} // namespace

const SpriteMask* CSprite::MaskFor(int frame) const
{
    if (!m_masksBuilt || m_masks.empty())
        return nullptr;
    const int count = int(m_masks.size());
    // The index wraps by the number of masks, not of frames, so a single mask serves every frame.
    // With 4 masks, frame -1 leaves remainder -1 and becomes 3.
    int m = frame % count;
    if (m < 0)
        m += count;
    return &m_masks[size_t(m)];
}

bool CSprite::MaskCell(const SpriteMask* mask, int u, int v) const
{
    // Must precede the index: in a frame 16 wide, u = 16 would otherwise read the first cell of
    // the next row.
    if (u < 0 || v < 0 || u >= m_width || v >= m_height)
        return false;
    // Without a mask the whole frame rectangle is solid.
    if (mask == nullptr)
        return true;
    const size_t cell = size_t(v) * size_t(m_width) + size_t(u);
    // A mask shorter than width times height reads as clear past its end.
    return cell < mask->cells.size() && mask->cells[cell] != 0;
}

// On false, *answer is final and the caller returns it. On true, only *mask is set, possibly to
// null, and *answer must not be read.
bool CSprite::PreciseStart(int frame, const SpriteMask** mask, bool* answer)
{
    UnpackMasks();
    // A sprite with frames but no built masks answers true without looking at a single pixel; one
    // without frames answers false.
    if (m_frameCount <= 0 || !m_masksBuilt) {
        *answer = m_frameCount > 0;
        return false;
    }
    *mask = MaskFor(frame);
    return true;
}

bool CSprite::CollisionPoint(const SpritePlacement& at, int32_t px, int32_t py)
{
    const SpriteMask* mask = nullptr;
    bool answer;
    if (!PreciseStart(at.frame, &mask, &answer))
        return answer;
    const float dx = float(px) - at.x, dy = float(py) - at.y;
    float u, v;
    if (std::fabs(at.angle) < 0.0001f) {
        u = dx / at.xscale + float(m_originX);
        v = dy / at.yscale + float(m_originY);
    } else {
        Rotation(at.angle).Map(at, m_originX, m_originY, dx, dy, &u, &v);
    }
    int iu, iv;
    // Rounding down keeps -0.5 outside the frame, as column -1; truncation would make it column 0.
    return ToInt(u, true, &iu) && ToInt(v, true, &iv) && MaskCell(mask, iu, iv);
}

// Scans the overlap of the placement's box and a rectangle, x outer, y inner:
// true at the first pixel that passes the shape test and lies on a solid cell.
template <class Inside>
bool CSprite::ScanArea(const SpritePlacement& at, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       Inside inside)
{
    const SpriteMask* mask = nullptr;
    bool answer;
    if (!PreciseStart(at.frame, &mask, &answer))
        return answer;
    // Both edges are inclusive. If the areas are disjoint, or the rectangle's corners are
    // reversed, the range is empty and the scan returns false.
    const int32_t l = std::max(left, at.bbox[0]), r = std::min(right, at.bbox[2]);
    const int32_t t = std::max(top, at.bbox[1]), b = std::min(bottom, at.bbox[3]);
    const bool plain = at.xscale == 1.0f && at.yscale == 1.0f && std::fabs(at.angle) < 0.0001f;
    const Rotation rotation(at.angle);
    // The plain path drops the position's fraction. At x = 10.7 with origin 0, room column 12
    // reads frame column 2, while the mapped path would floor 1.3 to column 1.
    const int x0 = int(at.x), y0 = int(at.y);
    // 64-bit counters can step past an edge at the int32 maximum, so the loop still ends.
    for (int64_t x = l; x <= r; ++x)
        for (int64_t y = t; y <= b; ++y) {
            if (!inside(int32_t(x), int32_t(y)))
                continue;
            int iu, iv;
            if (plain) {
                iu = m_originX + int(x - x0);
                iv = m_originY + int(y - y0);
            } else {
                float u, v;
                rotation.Map(at, m_originX, m_originY, float(x) - at.x, float(y) - at.y, &u, &v);
                if (!ToInt(u, true, &iu) || !ToInt(v, true, &iv))
                    continue;
            }
            if (MaskCell(mask, iu, iv))
                return true;
        }
    return false;
}

bool CSprite::CollisionRectangle(const SpritePlacement& at, const int32_t rectangle[4])
{
    return ScanArea(at, rectangle[0], rectangle[1], rectangle[2], rectangle[3], [](int32_t, int32_t) { return true; });
}

bool CSprite::CollisionEllipse(const SpritePlacement& at, const int32_t rectangle[4])
{
    // Summed in 64 bits so that large coordinates do not overflow. Halves are whole numbers: edges
    // 0 and 5 give centre 2 and radius 2, so the ellipse reaches column 0 but not column 5.
    const int32_t cx = int32_t((int64_t(rectangle[0]) + rectangle[2]) / 2);
    const int32_t cy = int32_t((int64_t(rectangle[1]) + rectangle[3]) / 2);
    const double rx = double((int64_t(rectangle[2]) - rectangle[0]) / 2);
    const double ry = double((int64_t(rectangle[3]) - rectangle[1]) / 2);
    // A radius of 0 lets only its centre line through.
    auto term = [](int32_t p, int32_t c, double radius) {
        if (radius == 0)
            return p == c ? 0.0 : 2.0;
        const double d = double(p - c) / radius;
        return d * d;
    };
    return ScanArea(at, rectangle[0], rectangle[1], rectangle[2], rectangle[3],
                    [&](int32_t x, int32_t y) { return term(x, cx, rx) + term(y, cy, ry) <= 1.0; });
}

bool CSprite::CollisionLine(const SpritePlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // An axis-aligned line is scanned as a rectangle one pixel thick. This also leaves both
    // differences nonzero for the slopes below.
    if (x1 == x2 || y1 == y2) {
        const int32_t rectangle[4] = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        return CollisionRectangle(at, rectangle);
    }
    const SpriteMask* mask = nullptr;
    bool answer;
    if (!PreciseStart(at.frame, &mask, &answer))
        return answer;
    const Rotation rotation(at.angle);
    auto sample = [&](double x, double y) {
        float u, v;
        rotation.Map(at, m_originX, m_originY, float(x) - at.x, float(y) - at.y, &u, &v);
        int iu, iv;
        return ToInt(u, true, &iu) && ToInt(v, true, &iv) && MaskCell(mask, iu, iv);
    };
    // Steps along the longer axis so the samples leave no gaps: from (0,0) to (10,4) it visits 11
    // columns at slope 0.4, and column 5 samples y = 2.
    if (std::abs(int64_t(x2) - x1) < std::abs(int64_t(y2) - y1)) {
        if (y2 < y1)
            std::swap(x1, x2), std::swap(y1, y2);
        const double slope = double(int64_t(x2) - x1) / double(int64_t(y2) - y1);
        // The box clips only where stepping starts and ends; x is still measured from y1, so
        // clipping does not shift the line.
        for (int64_t y = std::max(at.bbox[1], y1); y <= std::min(at.bbox[3], y2); ++y)
            if (sample(x1 + double(y - y1) * slope, double(y)))
                return true;
    } else {
        if (x2 < x1)
            std::swap(x1, x2), std::swap(y1, y2);
        const double slope = double(int64_t(y2) - y1) / double(int64_t(x2) - x1);
        for (int64_t x = std::max(at.bbox[0], x1); x <= std::min(at.bbox[2], x2); ++x)
            if (sample(double(x), y1 + double(x - x1) * slope))
                return true;
    }
    return false;
}

namespace {

// The pair test's three mappings of a room pixel into one placement's frame.
enum class PairPath { Integer, Scaled, Rotated };

// Keeps references to the sprite and placement, so it must not outlive them. The path is a
// template argument, which spares a branch on it at every pixel.
template <PairPath P>
struct FrameLookup {
    const CSprite& s;
    const SpriteMask* mask;
    const SpritePlacement& at;
    float ix, iy, sn, cs; // reciprocal scales; sine and cosine of the negated angle
    int64_t x0, y0;

    FrameLookup(const CSprite& sprite, const SpriteMask* m, const SpritePlacement& p)
        : s(sprite), mask(m), at(p), ix(1.0f / p.xscale), iy(1.0f / p.yscale), x0(int64_t(p.x)), y0(int64_t(p.y))
    {
        const float theta = -p.angle * kPi / 180.0f;
        sn = std::sin(theta), cs = std::cos(theta);
    }
    bool Solid(int64_t x, int64_t y) const
    {
        int iu, iv;
        if constexpr (P == PairPath::Integer) {
            iu = s.m_originX + int(x - x0);
            iv = s.m_originY + int(y - y0);
        } else if constexpr (P == PairPath::Scaled) {
            // Truncated toward zero before the inside test: -0.5 counts as column 0.
            if (!ToInt((float(x) - at.x) * ix + float(s.m_originX), false, &iu) ||
                !ToInt((float(y) - at.y) * iy + float(s.m_originY), false, &iv))
                return false;
        } else {
            const float dx = float(x) - at.x, dy = float(y) - at.y;
            const float u = (dx * cs + dy * sn) * ix + float(s.m_originX);
            const float v = (dy * cs - dx * sn) * iy + float(s.m_originY);
            // Tested as floats before the casts, and negated so that NaN is refused. Here -0.5 is
            // outside, unlike in the scaled path.
            if (!(u >= 0 && v >= 0 && u < float(s.m_width) && v < float(s.m_height)))
                return false;
            iu = int(u), iv = int(v);
        }
        return s.MaskCell(mask, iu, iv);
    }
};

// x outer, y inner: the first pixel solid in both ends the scan.
template <PairPath P>
bool ScanPair(const FrameLookup<P>& a, const FrameLookup<P>& b, int32_t left, int32_t top, int32_t right,
              int32_t bottom)
{
    for (int64_t x = left; x <= right; ++x)
        for (int64_t y = top; y <= bottom; ++y)
            if (a.Solid(x, y) && b.Solid(x, y))
                return true;
    return false;
}

template <PairPath P>
bool ScanPair(const CSprite& s1, const SpriteMask* m1, const SpritePlacement& at1, const CSprite& s2,
              const SpriteMask* m2, const SpritePlacement& at2, int32_t left, int32_t top, int32_t right,
              int32_t bottom)
{
    return ScanPair(FrameLookup<P>(s1, m1, at1), FrameLookup<P>(s2, m2, at2), left, top, right, bottom);
}

} // namespace

bool PreciseCollision(CSprite* sprite1, const SpritePlacement& at1, CSprite* sprite2, const SpritePlacement& at2)
{
    ProfileEngineMark mark(PROFILE_MARK_PRECISE_COLLISION);
    if (sprite1 == nullptr || sprite2 == nullptr)
        return false;
    // Both sprites are unpacked before their masks are fetched below.
    sprite1->UnpackMasks();
    sprite2->UnpackMasks();
    if (sprite1->m_frameCount <= 0 || sprite2->m_frameCount <= 0)
        return false;
    // Boxes include their edges: 0..15 and 15..30 still share column 15.
    const int32_t left = std::max(at1.bbox[0], at2.bbox[0]), right = std::min(at1.bbox[2], at2.bbox[2]);
    const int32_t top = std::max(at1.bbox[1], at2.bbox[1]), bottom = std::min(at1.bbox[3], at2.bbox[3]);
    if (left > right || top > bottom)
        return false;
    const SpriteMask* mask1 = sprite1->MaskFor(at1.frame);
    const SpriteMask* mask2 = sprite2->MaskFor(at2.frame);
    // One rotated placement sends both through the rotated mapping. The angle is compared with
    // exactly 0, without the small tolerance of the single-sprite tests.
    if (at1.angle != 0 || at2.angle != 0)
        return ScanPair<PairPath::Rotated>(*sprite1, mask1, at1, *sprite2, mask2, at2, left, top, right, bottom);
    // Tests the reciprocals, the values the scaled lookup multiplies by. All four must equal 1 for
    // the integer path.
    const bool unscaled = 1.0f / at1.xscale == 1.0f && 1.0f / at1.yscale == 1.0f && 1.0f / at2.xscale == 1.0f &&
                          1.0f / at2.yscale == 1.0f;
    if (unscaled)
        return ScanPair<PairPath::Integer>(*sprite1, mask1, at1, *sprite2, mask2, at2, left, top, right, bottom);
    return ScanPair<PairPath::Scaled>(*sprite1, mask1, at1, *sprite2, mask2, at2, left, top, right, bottom);
}
