/*
 * Builds, multiplies and inverts 4 x 4 matrices for points written as row vectors, so row r,
 * column c is element r * 4 + c. Most builders start from a zero or identity matrix and fill in
 * the elements that differ. The look-at builder makes its axes from the vector helpers, and the
 * transform builder writes all sixteen elements directly. Several functions work in wider
 * precision and round to float at the end, so reordering their arithmetic can change the results
 * slightly.
 */
#include "Files/Graphics_API/Graphics_Matrix.h"

#include <cmath>
#include <cstring>

#include "Files/Graphics/Graphics_Support.h"

namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void Zero(Matrix4* out) { std::memset(out->m, 0, sizeof out->m); }

} // namespace

void Matrix_Identity(Matrix4* out)
{
    Zero(out);
    out->m[0] = out->m[5] = out->m[10] = out->m[15] = 1.0f;
}

void Matrix_Multiply(Matrix4* out, const Matrix4& a, const Matrix4& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The wide sum means each element is rounded to float once rather than after every
            // term. Elements are stored while later ones still read a and b, so sharing storage
            // with either would corrupt the rest of the product.
            long double sum = 0.0L;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<long double>(a.m[r * 4 + k]) * static_cast<long double>(b.m[k * 4 + c]);
            out->m[r * 4 + c] = static_cast<float>(sum);
        }
}

bool Matrix_Invert(Matrix4* matrix)
{
    // Working on a copy in double precision lets the result go back into the caller's matrix, and
    // leaves that matrix untouched if the inversion fails.
    double m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = matrix->m[i];
    // Cofactors by 2 x 2 sub-determinants of the lower and upper row pairs.
    double inv[16];
    // These are the cofactors already transposed: inv[4] belongs to m[1], inv[8] to m[2] and so
    // on. Dividing them by the determinant therefore gives the inverse without another transpose.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expansion along the first row: m11 C11 + m12 C12 + m13 C13 + m14 C14.
    const double determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The test is made after rounding to float, so a determinant too small for a float also counts
    // as zero. A uniform scale of 1e-17 has a determinant near 1e-51 and is refused, although a
    // double could still hold it.
    if (static_cast<float>(determinant) == 0.0f)
        return false;
    const double scale = 1.0 / determinant;
    for (int i = 0; i < 16; ++i)
        matrix->m[i] = static_cast<float>(inv[i] * scale);
    return true;
}

void Vec3_NormaliseInto(const Vec3& v, Vec3* out)
{
    // Squaring in double keeps large components finite: 1e30 squared would overflow a float. A
    // zero vector has length 0, so the inverse is infinite and the components come out as NaN.
    const float length = static_cast<float>(std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                                      static_cast<double>(v.z) * v.z));
    const float inverse = 1.0f / length;
    *out = Vec3{v.x * inverse, v.y * inverse, v.z * inverse};
}

void Matrix_BuildLookAt(Matrix4* out, const Vec3& eye, const Vec3& target, const Vec3& up)
{
    Vec3 upUnit, z, x, y;
    // Order matters, as each axis is built from the ones before. With up (0, 1, 0) and a target
    // straight along +z, z is (0, 0, 1), x is (1, 0, 0) and y is (0, 1, 0). The eye must differ
    // from the target and up must not be parallel to the view direction, or a zero vector gets
    // normalised.
    Vec3_NormaliseInto(up, &upUnit);
    Vec3_NormaliseInto(Sub(target, eye), &z);
    Vec3_NormaliseInto(Cross(upUnit, z), &x);
    Vec3_NormaliseInto(Cross(z, x), &y);
    float* m = out->m;
    // The axes stand in the columns, so multiplying a row vector by the matrix takes its dot
    // product with each axis.
    m[0] = x.x, m[1] = y.x, m[2] = z.x, m[3] = 0.0f;
    m[4] = x.y, m[5] = y.y, m[6] = z.y, m[7] = 0.0f;
    m[8] = x.z, m[9] = y.z, m[10] = z.z, m[11] = 0.0f;
    // Moves the eye to the origin, measured along the new axes rather than the world's.
    m[12] = -Dot(x, eye), m[13] = -Dot(y, eye), m[14] = -Dot(z, eye), m[15] = 1.0f;
}

void Matrix_BuildOrtho(Matrix4* out, float w, float h, float n, float f)
{
    if (w == 0.0f || h == 0.0f || n == f) {
        Matrix_Identity(out);
        return;
    }
    Zero(out);
    out->m[0] = 2.0f / w;
    out->m[5] = 2.0f / h;
    // Depth maps linearly onto 0..1: z = n gives n / (f - n) + n / (n - f) = 0, and z = f gives 1.
    out->m[10] = 1.0f / (f - n);
    out->m[14] = n / (n - f);
    out->m[15] = 1.0f;
}

void Matrix_BuildPerspective(Matrix4* out, float w, float h, float n, float f)
{
    if (w == 0.0f || h == 0.0f || n == f) {
        Matrix_Identity(out);
        return;
    }
    Zero(out);
    // Width and height are those of the view at the near plane: a point at x = w / 2, z = n
    // becomes n here, and 1 after the division by w.
    out->m[0] = 2.0f * n / w;
    out->m[5] = 2.0f * n / h;
    out->m[10] = f / (f - n);
    // Copies z into the output w, which makes the later division shrink distant points. Element 15
    // has to stay 0 for this.
    out->m[11] = 1.0f;
    // Cancels the depth at the near plane: z = n gives 0, while z = f gives f, which is 1 after
    // the division by w.
    out->m[14] = -n * f / (f - n);
}

void Matrix_BuildPerspectiveFov(Matrix4* out, float fov, float aspect, float n, float f)
{
    if (fov == 0.0f || aspect == 0.0f || n == f) {
        Matrix_Identity(out);
        return;
    }
    Zero(out);
    // The cotangent of half the vertical angle: a field of view of pi / 2 gives 1, and an aspect
    // of 2 then halves the x scale to 0.5.
    const float c = 1.0f / std::tan(fov / 2.0f);
    out->m[0] = c / aspect;
    out->m[5] = c;
    out->m[10] = f / (f - n);
    out->m[11] = 1.0f;
    out->m[14] = -n * f / (f - n);
}

void Matrix_BuildRotationX(Matrix4* out, float degrees)
{
    const float a = degrees * kDegToRad, s = std::sin(a), c = std::cos(a);
    Matrix_Identity(out);
    // At 90 degrees the point (0, 1, 0) goes to (0, 0, -1).
    out->m[5] = c, out->m[6] = -s, out->m[9] = s, out->m[10] = c;
}

void Matrix_BuildRotationY(Matrix4* out, float degrees)
{
    const float a = degrees * kDegToRad, s = std::sin(a), c = std::cos(a);
    Matrix_Identity(out);
    // At 90 degrees the point (1, 0, 0) goes to (0, 0, 1).
    out->m[0] = c, out->m[2] = s, out->m[8] = -s, out->m[10] = c;
}

void Matrix_BuildRotationZ(Matrix4* out, float degrees)
{
    const float a = degrees * kDegToRad, s = std::sin(a), c = std::cos(a);
    Matrix_Identity(out);
    // At 90 degrees the point (1, 0, 0) goes to (0, -1, 0).
    out->m[0] = c, out->m[1] = -s, out->m[4] = s, out->m[5] = c;
}

void Matrix_BuildRotationAxis(Matrix4* out, Vec3* axis, float degrees)
{
    float v[3] = {axis->x, axis->y, axis->z};
    Vec3_Normalise(v);
    *axis = Vec3{v[0], v[1], v[2]};
    const float x = v[0], y = v[1], z = v[2];
    const float a = degrees * kDegToRad, s = std::sin(a), c = std::cos(a), t = 1.0f - c;
    Matrix_Identity(out);
    float* m = out->m;
    // The axis-angle formula, which needs a unit axis. About (0, 0, 1) at 90 degrees, (1, 0, 0)
    // goes to (0, 1, 0), where the Z builder gives (0, -1, 0).
    m[0] = c + t * x * x, m[1] = t * x * y + s * z, m[2] = t * x * z - s * y;
    m[4] = t * x * y - s * z, m[5] = c + t * y * y, m[6] = t * y * z + s * x;
    m[8] = t * x * z + s * y, m[9] = t * y * z - s * x, m[10] = c + t * z * z;
}

void Matrix_BuildTranslation(Matrix4* out, float x, float y, float z)
{
    Matrix_Identity(out);
    out->m[12] = x, out->m[13] = y, out->m[14] = z;
}

void Matrix_BuildScaling(Matrix4* out, float x, float y, float z)
{
    Matrix_Identity(out);
    out->m[0] = x, out->m[5] = y, out->m[10] = z;
}

Vec3 Matrix_TransformPoint(const Matrix4& m, float x, float y, float z)
{
    const float* e = m.m;
    // Suits matrices whose last column is 0, 0, 0, 1. A perspective matrix would still need the
    // division by w, which is not done here.
    return Vec3{x * e[0] + y * e[4] + z * e[8] + e[12], x * e[1] + y * e[5] + z * e[9] + e[13],
                x * e[2] + y * e[6] + z * e[10] + e[14]};
}

void Matrix_BuildTransform(Matrix4* out, float x, float y, float z, float rx, float ry, float rz, float sx, float sy,
                           float sz)
{
    // The angles turn the same way as in the axis builder, so opposite to the X, Y and Z builders:
    // ry of pi / 2 takes (1, 0, 0) to (0, 0, -1).
    const float sX = float(std::sin(double(rx))), cX = float(std::cos(double(rx)));
    const float sY = float(std::sin(double(ry))), cY = float(std::cos(double(ry)));
    const float sZ = float(std::sin(double(rz))), cZ = float(std::cos(double(rz)));
    const float p = sX * sZ, q = -sX * cZ;
    // Each element in double precision from the single-precision terms, rounded once.
    const double P = p, Q = q;
    float* e = out->m;
    // Each column carries one scale factor, so scaling acts on the already rotated point. The
    // translation row is left unscaled.
    e[0] = float((double(cZ) * cY - double(sY) * P) * sx);
    e[1] = float((double(sZ) * cY - double(sY) * Q) * sy);
    e[2] = float(-double(sY) * cX * sz);
    e[3] = 0.0f;
    e[4] = float(-double(sZ) * cX * sx);
    e[5] = float(double(cZ) * cX * sy);
    e[6] = float(double(sX) * sz);
    e[7] = 0.0f;
    e[8] = float((P * cY + double(cZ) * sY) * sx);
    e[9] = float((Q * cY + double(sZ) * sY) * sy);
    e[10] = float(double(cY) * cX * sz);
    e[11] = 0.0f;
    e[12] = x;
    e[13] = y;
    e[14] = z;
    e[15] = 1.0f;
}
