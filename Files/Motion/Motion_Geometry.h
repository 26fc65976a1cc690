#pragma once
// Plane geometry shared by the motion built-ins and the vector shapes.

// 1 when the point lies in the triangle, else 0: inside when both barycentric
// weights are at least 0 and their sum below 1 (the edge from the second to
// the third corner is outside; a degenerate triangle contains nothing).
// point_in_triangle's test.
inline int Triangle_ContainsPoint(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3)
{
    const float ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1, cx = px - x1, cy = py - y1;
    const float d00 = ax * ax + ay * ay, d01 = ax * bx + ay * by, d02 = ax * cx + ay * cy;
    const float d11 = bx * bx + by * by, d12 = bx * cx + by * cy;
    const float inv = 1.0f / (d00 * d11 - d01 * d01);
    const float v = (d00 * d12 - d01 * d02) * inv;
    const float u = (d11 * d02 - d01 * d12) * inv;
    return v >= 0 && u >= 0 && u + v < 1 ? 1 : 0;
}
