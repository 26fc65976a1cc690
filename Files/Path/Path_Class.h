#pragma once
// A path: control points {x, y, speed} turned into a polyline of computed
// points (straight through the control points, or smoothed by repeated corner
// cutting), open or closed, with the distance from the start at every
// computed point so that any fraction of the length maps to a position and a
// speed by linear interpolation.
#include <cstdint>

#include "Files/Run/GameChunk.h"

struct PathPoint {
    float x, y, speed; // speed: percent of the follower's own speed
};
struct PathComputedPoint {
    float x, y, speed, distance;
};

class CPath {
public:
    CPath() = default;
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* p);

    float GetLength() const { return m_length; }
    float GetTime() const { return m_time; }
    int GetCount() const { return m_count; }
    uint32_t GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed != 0; }
    int32_t GetPrecision() const { return m_precision; }
    // The control point; {0, 0, 1} for an index outside the points.
    PathPoint GetPoint(int index) const;
    // Position and speed at fraction f of the length (defaults 0, 0, 100).
    void GetPosition(float f, float* x, float* y, float* speed) const;
    float GetX(float f) const;
    float GetY(float f) const;
    float GetSpeed(float f) const;
    // Centre of the control points' bounding box.
    void GetCentre(float* x, float* y) const;
    int GetComputedCount() const { return m_computedCount; }
    const PathComputedPoint& GetComputed(int index) const { return m_computed[index]; }

    // Values above 1 become 0 (straight).
    void SetKind(uint32_t kind);
    void SetClosed(bool closed);
    // Clamped to 0..8.
    void SetPrecision(int32_t precision);
    void InsertPoint(int index, float x, float y, float speed);
    int AddPoint(float x, float y, float speed);
    void ChangePoint(int index, float x, float y, float speed);
    void DeletePoint(int index);
    void Clear();
    void Assign(const CPath* other);
    void Append(const CPath* other);
    void Reverse();
    void Shift(float dx, float dy);
    void Mirror();
    void Flip();
    void Rotate(float degrees);
    void Scale(float sx, float sy);
    // Reads a PATH record at container offset at; a record that does not fit
    // the container throws GameDataError.
    void LoadFromChunk(const GameChunk& chunk, uint32_t at);

private:
    // Replaces the control points with count points copied from source.
    void CopyPoints(const void* source, int32_t count);
    void Recompute();
    void ComputeStraight();
    void ComputeSmooth();
    void Subdivide(int depth, const double a[3], const double b[3], const double c[3]);
    void AppendComputed(float x, float y, float speed);
    void ComputeLength();

    int32_t m_capacity = 0;
    PathPoint* m_points = nullptr;
    int32_t m_computedCapacity = 0;
    PathComputedPoint* m_computed = nullptr;
    int32_t m_count = 0;
    uint32_t m_kind = 0;
    uint8_t m_closed = 1;
    int32_t m_precision = 4;
    int32_t m_computedCount = 0;
    float m_length = 0;
    float m_time = 0;
};
