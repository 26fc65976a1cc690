/*
 * Turns a list of control points into a chain of straight pieces and looks up position and speed
 * along it by a fraction from 0 to 1. Edits change m_points and then call Recompute, which
 * rebuilds m_computed as a straight or smoothed chain and finally measures it. GetPosition reads
 * only the measured chain, while GetPoint and GetCentre read the control points. A new edit method
 * must therefore end in Recompute, or lookups keep following the old shape.
 */
#include "Files/Path/Path_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Run/GameData.h"
#include "Platform/MemoryManager.h"

namespace {
constexpr const char* kSource = "Files/Path/Path_Class";
constexpr float kPiFloat = 3.1415927f;
} // namespace

void* CPath::operator new(size_t size) { return MemoryManager::Alloc(size, kSource, __LINE__, true); }
void CPath::operator delete(void* p) { MemoryManager::Free(p); }

// Frees the two point arrays; the object's own memory goes through operator delete afterwards.
CPath::~CPath() { Clear(); }

PathPoint CPath::GetPoint(int index) const
{
    // An index out of range yields the origin with speed 1, not the speed of 100 that GetPosition
    // reports for an empty path.
    if (index < 0 || index >= m_count)
        return PathPoint{0, 0, 1};
    return m_points[index];
}

void CPath::GetPosition(float f, float* x, float* y, float* speed) const
{
    *x = 0;
    *y = 0;
    *speed = 100;
    const int n = m_computedCount;
    if (n == 0)
        return;
    const PathComputedPoint* p = m_computed;
    // Fractions outside 0 to 1 are held at the ends. A length of 0 means there is no distance to
    // search along, so the first point answers for the whole path.
    if (n == 1 || m_length == 0 || f <= 0) {
        *x = p[0].x, *y = p[0].y, *speed = p[0].speed;
        return;
    }
    if (f >= 1) {
        *x = p[n - 1].x, *y = p[n - 1].y, *speed = p[n - 1].speed;
        return;
    }
    const float d = m_length * f;
    int i = 0;
    // Finds the piece that contains d. The bound n - 2 keeps p[i + 1] inside the array even if
    // rounding puts d at the last distance. With distances 0, 10, 30 and f = 0.5, d is 15 and i
    // stops at 1.
    while (i < n - 2 && !(d < p[i + 1].distance))
        ++i;
    *x = p[i].x, *y = p[i].y, *speed = p[i].speed;
    // Points that coincide give a span of 0; returning the piece's start avoids dividing by it.
    const float span = p[i + 1].distance - p[i].distance;
    if (span == 0)
        return;
    // In the example above, t = (15 - 10) / 20 = 0.25, a quarter of the way along the second
    // piece.
    const float t = (d - p[i].distance) / span;
    *x += (p[i + 1].x - p[i].x) * t;
    *y += (p[i + 1].y - p[i].y) * t;
    *speed += (p[i + 1].speed - p[i].speed) * t;
}

// GetX, GetY and GetSpeed each repeat the full search, so a caller that needs more than one value
// does better with GetPosition.
float CPath::GetX(float f) const
{
    float x, y, s;
    GetPosition(f, &x, &y, &s);
    return x;
}

float CPath::GetY(float f) const
{
    float x, y, s;
    GetPosition(f, &x, &y, &s);
    return y;
}

float CPath::GetSpeed(float f) const
{
    float x, y, s;
    GetPosition(f, &x, &y, &s);
    return s;
}

void CPath::GetCentre(float* x, float* y) const
{
    // The centre is that of the bounding box, not the mean of the points: x values 0, 0, 10 give
    // 5. With no points the starting limits cancel out to (0, 0). Coordinates are expected to stay
    // within ±1e8.
    float minX = 1e8f, minY = 1e8f, maxX = -1e8f, maxY = -1e8f;
    for (int i = 0; i < m_count; ++i) {
        minX = std::min(minX, m_points[i].x);
        maxX = std::max(maxX, m_points[i].x);
        minY = std::min(minY, m_points[i].y);
        maxY = std::max(maxY, m_points[i].y);
    }
    *x = (minX + maxX) / 2;
    *y = (minY + maxY) / 2;
}

// --- Edits -----------------------------------------------------------------------------

void CPath::SetKind(uint32_t kind)
{
    // Only kind 1 is smooth; unknown kinds fall back to straight.
    m_kind = kind > 1 ? 0 : kind;
    Recompute();
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed ? 1 : 0;
    Recompute();
}

void CPath::SetPrecision(int32_t precision)
{
    // Precision is the recursion depth of Subdivide, where a depth of d adds at most 2^d - 1
    // points per corner, so 8 allows up to 255.
    m_precision = std::clamp(precision, 0, 8);
    Recompute();
}

void CPath::InsertPoint(int index, float x, float y, float speed)
{
    // An index equal to the count is valid and appends.
    if (index < 0 || index > m_count)
        return;
    if (m_count >= m_capacity) {
        // Reserves six slots beyond the count, so after this insert five more fit without another
        // resize.
        m_capacity = m_count + 6;
        MemoryManager::SetLength(&m_points, sizeof(PathPoint) * size_t(m_capacity), kSource, __LINE__);
    }
    // The ranges overlap, which memmove allows and memcpy does not.
    std::memmove(m_points + index + 1, m_points + index, sizeof(PathPoint) * size_t(m_count - index));
    m_points[index] = PathPoint{x, y, speed};
    ++m_count;
    Recompute();
}

int CPath::AddPoint(float x, float y, float speed)
{
    InsertPoint(m_count, x, y, speed);
    return m_count - 1;
}

void CPath::ChangePoint(int index, float x, float y, float speed)
{
    if (index < 0 || index >= m_count)
        return;
    m_points[index] = PathPoint{x, y, speed};
    Recompute();
}

void CPath::DeletePoint(int index)
{
    if (index < 0 || index >= m_count)
        return;
    std::memmove(m_points + index, m_points + index + 1, sizeof(PathPoint) * size_t(m_count - index - 1));
    --m_count;
    Recompute();
}

void CPath::Clear()
{
    // Kind, closed and precision are kept, so the path can be refilled. The results are zeroed by
    // hand, so no Recompute is needed.
    MemoryManager::Free(m_points);
    MemoryManager::Free(m_computed);
    m_points = nullptr;
    m_computed = nullptr;
    m_capacity = m_computedCapacity = 0;
    m_count = m_computedCount = 0;
    m_length = m_time = 0;
}

void CPath::Assign(const CPath* other)
{
    // Self-assignment must stop here, because CopyPoints frees m_points before it reads the
    // source.
    if (other == nullptr || other == this)
        return;
    m_kind = other->m_kind;
    m_closed = other->m_closed;
    m_precision = other->m_precision;
    CopyPoints(other->m_points, other->m_count);
    Recompute();
}

void CPath::Append(const CPath* other)
{
    if (other == nullptr || other->m_count == 0)
        return;
    // Appending a path to itself reads only the points it had before.
    const int count = other->m_count;
    for (int i = 0; i < count; ++i) {
        // Copied by value and fetched anew on each round: when a path is appended to itself,
        // InsertPoint may move the array being read.
        const PathPoint p = other->m_points[i];
        InsertPoint(m_count, p.x, p.y, p.speed);
    }
}

void CPath::Reverse()
{
    if (m_count < 2)
        return;
    // With an odd count the middle point swaps with itself, which does no harm.
    for (int i = 0; i <= (m_count - 1) / 2; ++i)
        std::swap(m_points[i], m_points[m_count - 1 - i]);
    Recompute();
}

void CPath::Shift(float dx, float dy)
{
    for (int i = 0; i < m_count; ++i) {
        m_points[i].x += dx;
        m_points[i].y += dy;
    }
    Recompute();
}

void CPath::Mirror()
{
    float cx, cy;
    // Taken once before the loop, since moving points would shift the centre midway.
    GetCentre(&cx, &cy);
    for (int i = 0; i < m_count; ++i)
        m_points[i].x = 2 * cx - m_points[i].x;
    Recompute();
}

void CPath::Flip()
{
    float cx, cy;
    GetCentre(&cx, &cy);
    for (int i = 0; i < m_count; ++i)
        m_points[i].y = 2 * cy - m_points[i].y;
    Recompute();
}

void CPath::Rotate(float degrees)
{
    float cx, cy;
    GetCentre(&cx, &cy);
    const float a = degrees * kPiFloat / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < m_count; ++i) {
        // Both old offsets are saved first because each new coordinate needs the two of them. At
        // 90 degrees an offset of (1, 0) becomes about (0, -1), toward smaller y.
        const float x = m_points[i].x - cx, y = m_points[i].y - cy;
        m_points[i].x = c * x + s * y + cx;
        m_points[i].y = c * y - s * x + cy;
    }
    Recompute();
}

void CPath::Scale(float sx, float sy)
{
    float cx, cy;
    GetCentre(&cx, &cy);
    for (int i = 0; i < m_count; ++i) {
        m_points[i].x = cx + sx * (m_points[i].x - cx);
        m_points[i].y = cy + sy * (m_points[i].y - cy);
    }
    Recompute();
}

void CPath::LoadFromChunk(const GameChunk& chunk, uint32_t at)
{
    // The 64-bit sums and products keep a large offset or count from wrapping around before the
    // chunk reads.
    const uint32_t count = chunk.U32(uint64_t(at) + 16, "path point count");
    const uint8_t* bytes = chunk.Bytes(uint64_t(at) + 20, uint64_t(count) * 12, "path points");
    GameData_Charge(chunk, uint64_t(count) + 1, sizeof(PathPoint), "path points");
    Clear();
    m_kind = chunk.U32(uint64_t(at) + 4, "path kind") == 1 ? 1 : 0;
    m_closed = chunk.U32(uint64_t(at) + 8, "path closed") != 0 ? 1 : 0;
    // A stored precision outside 0..8 would let the corner cutting run
    // unbounded (only the distance test ends it); it is clamped.
    m_precision = std::clamp(chunk.S32(uint64_t(at) + 12, "path precision"), 0, 8);
    // The points are copied as raw bytes, so PathPoint must match the stored 12-byte record.
    CopyPoints(bytes, int32_t(count));
    Recompute();
}

// Replaces the control points without recomputing; both callers do that afterwards. The source
// must not be this path's own array, which is freed first.
void CPath::CopyPoints(const void* source, int32_t count)
{
    MemoryManager::Free(m_points);
    m_points = nullptr;
    m_capacity = m_count = count;
    if (count > 0) {
        m_points = static_cast<PathPoint*>(MemoryManager::Alloc(sizeof(PathPoint) * size_t(count), kSource, __LINE__, false));
        std::memcpy(m_points, source, sizeof(PathPoint) * size_t(count));
    }
}

// --- Computed points ---------------------------------------------------------------------

void CPath::Recompute()
{
    if (m_kind == 1)
        ComputeSmooth();
    else
        ComputeStraight();
    // Must come last, since it measures the points just built and fills in their distances.
    ComputeLength();
}

void CPath::AppendComputed(float x, float y, float speed)
{
    ++m_computedCount;
    if (m_computedCount > m_computedCapacity) {
        // Leaves ten spare slots. The rebuilds reset only the count, so the buffer is reused from
        // edit to edit.
        m_computedCapacity = m_computedCount + 10;
        MemoryManager::SetLength(&m_computed, sizeof(PathComputedPoint) * size_t(m_computedCapacity), kSource, __LINE__);
    }
    m_computed[m_computedCount - 1] = PathComputedPoint{x, y, speed, 0};
}

void CPath::ComputeStraight()
{
    m_computedCount = 0;
    for (int i = 0; i < m_count; ++i)
        AppendComputed(m_points[i].x, m_points[i].y, m_points[i].speed);
    // Repeating the first point makes the closing side a piece of its own, counted in the length.
    if (m_count > 0 && m_closed)
        AppendComputed(m_points[0].x, m_points[0].y, m_points[0].speed);
}

void CPath::ComputeSmooth()
{
    m_computedCount = 0;
    const int n = m_count;
    if (n <= 0)
        return;
    if (!m_closed)
        AppendComputed(m_points[0].x, m_points[0].y, m_points[0].speed);
    // An open path rounds only its inner corners and keeps its two ends; a closed one rounds them
    // all, with the modulo wrapping the index. Four points give corners 1, 2 when open and 1, 2,
    // 3, 0 when closed.
    const int last = m_closed ? n : n - 2;
    for (int i = 1; i <= last; ++i) {
        const PathPoint& p0 = m_points[(i - 1) % n];
        const PathPoint& p1 = m_points[i % n];
        const PathPoint& p2 = m_points[(i + 1) % n];
        // The curve for a corner runs between the midpoints of its two sides and is pulled toward
        // p1. Neighbouring corners share a midpoint, so their curves join up.
        const double a[3] = {(double(p0.x) + p1.x) / 2, (double(p0.y) + p1.y) / 2, (double(p0.speed) + p1.speed) / 2};
        const double b[3] = {p1.x, p1.y, p1.speed};
        const double c[3] = {(double(p1.x) + p2.x) / 2, (double(p1.y) + p2.y) / 2, (double(p1.speed) + p2.speed) / 2};
        Subdivide(m_precision, a, b, c);
    }
    if (m_closed) {
        // With no corner points (precision 0) there is nothing to close.
        if (m_computedCount > 0) {
            const PathComputedPoint first = m_computed[0];
            AppendComputed(first.x, first.y, first.speed);
        }
    } else {
        AppendComputed(m_points[n - 1].x, m_points[n - 1].y, m_points[n - 1].speed);
    }
}

void CPath::Subdivide(int depth, const double a[3], const double b[3], const double c[3])
{
    if (depth == 0)
        return;
    double m[3];
    // The middle of the quadratic curve: a = (0, 0), b = (10, 0), c = (10, 10) gives m = (7.5,
    // 2.5). Speed is blended in the same way.
    for (int k = 0; k < 3; ++k)
        m[k] = (a[k] + 2 * b[k] + c[k]) / 4;
    // Splits this half further only while a and b are more than 4 units apart (16 is 4 squared).
    // Speed plays no part in the test.
    if ((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) > 16) {
        const double ab[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
        Subdivide(depth - 1, a, ab, m);
    }
    // Added between the two recursive calls, so the points come out in order along the curve.
    AppendComputed(float(m[0]), float(m[1]), float(m[2]));
    if ((b[0] - c[0]) * (b[0] - c[0]) + (b[1] - c[1]) * (b[1] - c[1]) > 16) {
        const double bc[3] = {(b[0] + c[0]) / 2, (b[1] + c[1]) / 2, (b[2] + c[2]) / 2};
        Subdivide(depth - 1, m, bc, c);
    }
}

void CPath::ComputeLength()
{
    m_length = 0;
    m_time = 0;
    if (m_computedCount == 0)
        return;
    m_computed[0].distance = 0;
    for (int i = 1; i < m_computedCount; ++i) {
        const float dx = m_computed[i].x - m_computed[i - 1].x;
        const float dy = m_computed[i].y - m_computed[i - 1].y;
        const float segment = std::sqrt(dx * dx + dy * dy);
        m_length += segment;
        m_computed[i].distance = m_length;
        // Speed is a percentage, with 100 covering one unit per unit of time. A piece of length 50
        // between speeds 100 and 50 averages 75 and takes 50 / 0.75, about 66.7.
        m_time += segment / (((m_computed[i - 1].speed + m_computed[i].speed) * 0.5f) / 100.0f);
    }
}
