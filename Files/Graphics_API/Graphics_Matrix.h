#pragma once
// The small matrix library of the device layer, the cameras and the matrix
// built-ins. Matrices are 4 x 4 floats, row-major with row vectors
// (p' = p x M, translation in elements 12, 13 and 14), left-handed with +z
// into the screen. Angles are in degrees unless a name says radians. Nothing
// here allocates; outputs are caller storage.
#include <cstdint>

struct Matrix4 {
    float m[16];
};

struct Vec3 {
    float x, y, z;
};

// Degrees to radians as the engine converts them (pi / 180 in single precision).
constexpr float kDegToRad = 0.017453292f;

void Matrix_Identity(Matrix4* out);
// out = a x b (a applied first). out must be a third matrix, not a or b.
void Matrix_Multiply(Matrix4* out, const Matrix4& a, const Matrix4& b);
// Inverts in place; false (matrix unchanged) when the determinant is 0.
bool Matrix_Invert(Matrix4* m);
void Matrix_BuildLookAt(Matrix4* out, const Vec3& eye, const Vec3& target, const Vec3& up);
// The projection builders give the identity for a zero width (or field of
// view), a zero height (or aspect) or near == far. A negative height flips y.
void Matrix_BuildOrtho(Matrix4* out, float width, float height, float znear, float zfar);
void Matrix_BuildPerspective(Matrix4* out, float width, float height, float znear, float zfar);
void Matrix_BuildPerspectiveFov(Matrix4* out, float fovRadians, float aspect, float znear, float zfar);
void Matrix_BuildRotationX(Matrix4* out, float degrees);
void Matrix_BuildRotationY(Matrix4* out, float degrees);
void Matrix_BuildRotationZ(Matrix4* out, float degrees);
// Normalises the caller's axis in place first. Turns the other way from the
// X, Y and Z builders for the same angle.
void Matrix_BuildRotationAxis(Matrix4* out, Vec3* axis, float degrees);
void Matrix_BuildTranslation(Matrix4* out, float x, float y, float z);
void Matrix_BuildScaling(Matrix4* out, float x, float y, float z);
// A transform of a point (row vector): turned about y, then x, then z (angles
// in radians, used as they are), scaled along the axes, then moved by (x, y, z).
void Matrix_BuildTransform(Matrix4* out, float x, float y, float z, float rx, float ry, float rz, float sx, float sy,
                           float sz);
// out = v / |v| (length rounded to single precision; no guard against 0).
void Vec3_NormaliseInto(const Vec3& v, Vec3* out);
// The point (x, y, z, 1) times m, the w column left out.
Vec3 Matrix_TransformPoint(const Matrix4& m, float x, float y, float z);
