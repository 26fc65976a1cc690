// The matrix built-ins (device matrices read and set, matrices built as
// 16-element arrays, multiplied and applied), the view frustum, the matrix
// stack of new-format games, and the old-format projection and world-transform
// names that act on the device matrices at once.
#include <cmath>
#include <cstdint>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_D3DHandlers.h"
#include "Files/Graphics_API/Graphics_View.h"

namespace {

// This is the highest index, not the count. The array has 51 slots, so from an empty stack 50
// pushes fit and the next one is refused.
constexpr int kStackTop = 50;

struct MatrixStack {
    Matrix4 slots[kStackTop + 1];
    int top = 0;
};
// Slot 0 is the base entry, which D3D_MatrixStackReset sets to the identity. Argument pushes
// multiply onto the slot below them, so the base has to be in place before the stack is used.
MatrixStack g_stack;

// Planes left, right, top, bottom, near, far as (a, b, c, d).
float g_frustum[6][4] = {};

float A(RValue* args, int i) { return OBGF(args, i); }

Matrix4 Identity()
{
    Matrix4 m;
    Matrix_Identity(&m);
    return m;
}

void ReturnPoint(RValue& result, float x, float y, float z)
{
    const double reals[3] = {x, y, z};
    RValue_MakeRealArray(&result, 3, reals);
}

} // namespace

// Hands out a pointer into the array's own first row, not a copy, so it is good only while that
// array lives and keeps its size. Any other kind of value, or an array without rows, gives null
// with a count of 0.
RValue* D3D_ArrayRow(RValue* value, int* count)
{
    *count = 0;
    if (RValue_Kind(value) != KIND_ARRAY || !value->pRefArray || value->pRefArray->rowCount < 1)
        return nullptr;
    *count = value->pRefArray->rows[0].length;
    return value->pRefArray->rows[0].values;
}

// Checks the length of the first row against the two bounds before it reads anything, and leaves
// out untouched when it returns false. The copy takes 16 elements whatever the bounds are, so a
// caller must not pass a minimum below 16.
bool D3D_MatrixOf(RValue* value, Matrix4* out, int minimum, int maximum)
{
    if (RValue_Kind(value) != KIND_ARRAY)
        return false;
    int count = 0;
    RValue* row = D3D_ArrayRow(value, &count);
    if (!row || count < minimum || count > maximum)
        return false;
    // The row is a run of RValues just like an argument list, so the argument reader OBGF converts
    // the elements too.
    for (int i = 0; i < 16; ++i)
        out->m[i] = OBGF(row, i);
    return true;
}

void D3D_ReturnMatrix(RValue& result, const Matrix4& m)
{
    double reals[16];
    for (int i = 0; i < 16; ++i)
        reals[i] = m.m[i];
    RValue_MakeRealArray(&result, 16, reals);
}

// Only slot 0 is rewritten, and the other slots keep their old contents. F_MatrixStackPop also
// relies on this to recover when it goes below the base.
void D3D_MatrixStackReset()
{
    g_stack.top = 0;
    g_stack.slots[0] = Identity();
}

D3D_HANDLER(F_MatrixGet)
{
    // The cast to unsigned lets one comparison refuse both ends: -1 becomes 4294967295 and fails
    // the same test as 3.
    const uint32_t type = uint32_t(OBGI32(args, 0));
    if (type > 2) {
        RuntimeError_Report("Illegal matrix type", true);
        return;
    }
    Matrix4 m;
    GR_D3D_GetMatrix(int(type), &m);
    D3D_ReturnMatrix(result, m);
}

D3D_HANDLER(F_MatrixSet)
{
    const uint32_t type = uint32_t(OBGI32(args, 0));
    if (type > 2) {
        RuntimeError_Report("Illegal matrix type", true);
        return;
    }
    Matrix4 m;
    // The matrix is checked before anything changes, so a refused value leaves both the device
    // matrix and the view bounds as they were.
    if (!D3D_MatrixOf(&args[1], &m)) {
        RuntimeError_Report("Illegal matrix", true);
        return;
    }
    // Of the three types, only a new world matrix drops the view bounds here.
    if (type == MATRIX_WORLD)
        GR_D3D_InvalidateViewBounds();
    GR_D3D_SetMatrix(int(type), m);
}

D3D_HANDLER(F_MatrixBuildIdentity) { D3D_ReturnMatrix(result, Identity()); }

// matrix_build(x, y, z, x angle, y angle, z angle, x scale, y scale, z scale):
// the 16 elements of the transform, angles in degrees turned the other way.
D3D_HANDLER(F_MatrixBuild)
{
    if (argc != 9) {
        RuntimeError_Report("Illegal argument count or type", true);
        return;
    }
    float a[9];
    for (int i = 0; i < 9; ++i)
        a[i] = OBGF(args, i);
    // The product is worked out in double and narrowed once at the end. An angle of 90 becomes
    // about -1.5708.
    auto radians = [](float degrees) { return float(-(double(degrees) * 0.01745329238474369)); };
    Matrix4 m;
    Matrix_BuildTransform(&m, a[0], a[1], a[2], radians(a[3]), radians(a[4]), radians(a[5]), a[6], a[7], a[8]);
    D3D_ReturnMatrix(result, m);
}

D3D_HANDLER(F_MatrixBuildLookAt)
{
    Matrix4 m;
    Matrix_BuildLookAt(&m, Vec3{A(args, 0), A(args, 1), A(args, 2)}, Vec3{A(args, 3), A(args, 4), A(args, 5)},
                       Vec3{A(args, 6), A(args, 7), A(args, 8)});
    D3D_ReturnMatrix(result, m);
}

D3D_HANDLER(F_MatrixBuildProjectionOrtho)
{
    Matrix4 m;
    Matrix_BuildOrtho(&m, A(args, 0), A(args, 1), A(args, 2), A(args, 3));
    D3D_ReturnMatrix(result, m);
}

D3D_HANDLER(F_MatrixBuildProjectionPerspective)
{
    const float w = A(args, 0), h = A(args, 1);
    // A perspective matrix scales by the reciprocal of the width and height, so zero has no usable
    // matrix. Negative sizes pass this test.
    if (w == 0.0f || h == 0.0f) {
        RuntimeError_Report("matrix_build_projection_perspective() - can't have width or height of zero", true);
        return;
    }
    Matrix4 m;
    Matrix_BuildPerspective(&m, w, h, A(args, 2), A(args, 3));
    D3D_ReturnMatrix(result, m);
}

D3D_HANDLER(F_MatrixBuildProjectionPerspectiveFov)
{
    const float fov = A(args, 0), aspect = A(args, 1);
    if (fov == 0.0f || aspect == 0.0f) {
        RuntimeError_Report("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero", true);
        return;
    }
    Matrix4 m;
    // The angle keeps its sign here, unlike the rotation angles of F_MatrixBuild, which are
    // negated.
    Matrix_BuildPerspectiveFov(&m, fov * kDegToRad, aspect, A(args, 2), A(args, 3));
    D3D_ReturnMatrix(result, m);
}

D3D_HANDLER(F_MatrixMultiply)
{
    if (argc != 2) {
        RuntimeError("Illegal argument count expected 2 got %d", argc);
        return;
    }
    // The kinds are tested apart from the lengths so that a value that is no array and an array of
    // the wrong size get different messages.
    if (RValue_Kind(&args[0]) != KIND_ARRAY || RValue_Kind(&args[1]) != KIND_ARRAY) {
        RuntimeError("Illegal argument type expected array");
        return;
    }
    Matrix4 a, b, product;
    if (!D3D_MatrixOf(&args[0], &a) || !D3D_MatrixOf(&args[1], &b)) {
        RuntimeError("Illegal matrix expected array with 16 elements");
        return;
    }
    // The first script argument is the left operand, in the same way as F_FrustumBuild passes the
    // view before the projection.
    Matrix_Multiply(&product, a, b);
    D3D_ReturnMatrix(result, product);
}

// A shorter first row is refused as any other value that is no matrix.
D3D_HANDLER(F_MatrixTransformVertex)
{
    Matrix4 m;
    // The upper bound is lifted, so a row of 20 elements is accepted and its first 16 are used.
    if (!D3D_MatrixOf(&args[0], &m, 16, INT32_MAX)) {
        RuntimeError_Report("Illegal argument type", true);
        return;
    }
    // Treats the point as the row (x, y, z, 1), so elements 12 to 14 are the translation: an
    // identity with e[12] = 5 moves (1, 2, 3) to (6, 2, 3). The sums run in double and are
    // narrowed at the end. The fourth column is not used and nothing is divided by w, so a
    // projection matrix gives undivided coordinates.
    const double x = A(args, 1), y = A(args, 2), z = A(args, 3);
    const float* e = m.m;
    ReturnPoint(result, float(x * e[0] + y * e[4] + z * e[8] + e[12]), float(x * e[1] + y * e[5] + z * e[9] + e[13]),
                float(x * e[2] + y * e[6] + z * e[10] + e[14]));
}

// Takes a snapshot of the planes from the device's view and projection matrices. A later change to
// either one does not reach g_frustum, so a script has to build the frustum again before it tests
// more spheres.
D3D_HANDLER(F_FrustumBuild)
{
    Matrix4 view, projection, m;
    GR_D3D_GetMatrix(MATRIX_VIEW, &view);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &projection);
    Matrix_Multiply(&m, view, projection);
    const float* e = m.m;
    // These are the columns of the combined matrix. Multiplied with (x, y, z, 1), they give the
    // clip-space x, y, z and w of a point.
    const float c1[4] = {e[0], e[4], e[8], e[12]}, c2[4] = {e[1], e[5], e[9], e[13]};
    const float c3[4] = {e[2], e[6], e[10], e[14]}, c4[4] = {e[3], e[7], e[11], e[15]};
    // A visible point has x and y between -w and w, and z between 0 and w. Each limit becomes a
    // plane that is positive inside: x >= -w gives c4 + c1 for the left one. The near plane is c3
    // alone because depth starts at 0, not at -w.
    for (int k = 0; k < 4; ++k) {
        g_frustum[0][k] = c4[k] + c1[k];
        g_frustum[1][k] = c4[k] - c1[k];
        g_frustum[2][k] = c4[k] - c2[k];
        g_frustum[3][k] = c4[k] + c2[k];
        g_frustum[4][k] = c3[k];
        g_frustum[5][k] = c4[k] - c3[k];
    }
    // Dividing all four numbers, d included, by the length of the normal turns the plane equation
    // into a true distance. Without it F_FrustumTestSphere could not add a radius to the result.
    for (float(&p)[4] : g_frustum) {
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (float& v : p)
            v /= length;
    }
    RValue_SetReal(&result, 0.0);
}

// A sphere is out once its centre lies more than the radius behind one plane. With a distance of
// -3, radius 2 gives -1 and the answer 0, while radius 3 gives 0 and still counts as visible. A
// sphere outside near a corner can pass, since each plane is tested alone. Before the first build
// the planes are all zero, so any radius from 0 up passes.
D3D_HANDLER(F_FrustumTestSphere)
{
    const float x = A(args, 0), y = A(args, 1), z = A(args, 2), r = A(args, 3);
    for (const float(&p)[4] : g_frustum)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] + r < 0.0f) {
            RValue_SetReal(&result, 0.0);
            return;
        }
    RValue_SetReal(&result, 1.0);
}

D3D_HANDLER(F_MatrixStackPush)
{
    if (g_stack.top >= kStackTop) {
        RuntimeError_Report("matrix_stack_push() - stack is full", true);
        return;
    }
    // The old top is kept before the index moves, because both forms of the push build the new
    // entry from it.
    const Matrix4 previous = g_stack.slots[g_stack.top];
    ++g_stack.top;
    if (argc < 1) {
        g_stack.slots[g_stack.top] = previous;
        return;
    }
    if (RValue_Kind(&args[0]) != KIND_ARRAY) {
        RuntimeError_Report("matrix_stack_push() - argument must be matrix", false);
        return;
    }
    Matrix4 m;
    if (!D3D_MatrixOf(&args[0], &m)) {
        RuntimeError_Report("matrix_stack_multiply() - matrix not valid", true);
        return;
    }
    // The pushed matrix goes on the left of the old top, so the new entry holds the whole chain
    // down to the base and not just the last step.
    Matrix_Multiply(&g_stack.slots[g_stack.top], m, previous);
}

D3D_HANDLER(F_MatrixStackPop)
{
    // Popping the base takes the index to -1, and the reset brings it back to 0. That also puts
    // the identity back in place of a base changed by F_MatrixStackSet.
    if (--g_stack.top < 0)
        D3D_MatrixStackReset();
}

D3D_HANDLER(F_MatrixStackSet)
{
    if (argc != 1 || RValue_Kind(&args[0]) != KIND_ARRAY) {
        RuntimeError_Report("matrix_stack_set() - expects matrix", false);
        return;
    }
    Matrix4 m;
    if (!D3D_MatrixOf(&args[0], &m)) {
        RuntimeError_Report("matrix_stack_set() - Illegal matrix", true);
        return;
    }
    // Replaces the top entry without changing the depth. On an empty stack this changes the base,
    // so F_MatrixStackIsEmpty can answer 1 while the top is not the identity.
    g_stack.slots[g_stack.top] = m;
}

D3D_HANDLER(F_MatrixStackClear) { D3D_MatrixStackReset(); }
D3D_HANDLER(F_MatrixStackTop) { D3D_ReturnMatrix(result, g_stack.slots[g_stack.top]); }
D3D_HANDLER(F_MatrixStackIsEmpty) { RValue_SetReal(&result, g_stack.top == 0 ? 1.0 : 0.0); }

D3D_HANDLER(F_D3DSetProjection)
{
    GR_D3D_SetProjectionLookAt(Vec3{A(args, 0), A(args, 1), A(args, 2)}, Vec3{A(args, 3), A(args, 4), A(args, 5)},
                               Vec3{A(args, 6), A(args, 7), A(args, 8)});
}

D3D_HANDLER(F_D3DSetProjectionExt)
{
    GR_D3D_SetProjectionExt(Vec3{A(args, 0), A(args, 1), A(args, 2)}, Vec3{A(args, 3), A(args, 4), A(args, 5)},
                            Vec3{A(args, 6), A(args, 7), A(args, 8)}, A(args, 9), A(args, 10), A(args, 11), A(args, 12));
}

D3D_HANDLER(F_D3DSetProjectionOrtho) { GR_D3D_SetProjectionOrtho(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4)); }

D3D_HANDLER(F_D3DSetProjectionPerspective)
{
    GR_D3D_SetProjectionPerspective(A(args, 0), A(args, 1), A(args, 2), A(args, 3), A(args, 4));
}

// These names change the device's world transform directly and return no value to the script.
// Angles are passed on as the script gave them.
D3D_HANDLER(F_D3DTransformSetIdentity) { GR_D3D_WorldSetIdentity(); }
D3D_HANDLER(F_D3DTransformSetTranslation) { GR_D3D_WorldSetTranslation(A(args, 0), A(args, 1), A(args, 2)); }
D3D_HANDLER(F_D3DTransformSetScaling) { GR_D3D_WorldSetScaling(A(args, 0), A(args, 1), A(args, 2)); }
D3D_HANDLER(F_D3DTransformSetRotationX) { GR_D3D_WorldSetRotationX(A(args, 0)); }
D3D_HANDLER(F_D3DTransformSetRotationY) { GR_D3D_WorldSetRotationY(A(args, 0)); }
D3D_HANDLER(F_D3DTransformSetRotationZ) { GR_D3D_WorldSetRotationZ(A(args, 0)); }
D3D_HANDLER(F_D3DTransformSetRotationAxis) { GR_D3D_WorldSetRotationAxis(A(args, 0), A(args, 1), A(args, 2), A(args, 3)); }
D3D_HANDLER(F_D3DTransformAddTranslation) { GR_D3D_WorldAddTranslation(A(args, 0), A(args, 1), A(args, 2)); }
D3D_HANDLER(F_D3DTransformAddScaling) { GR_D3D_WorldAddScaling(A(args, 0), A(args, 1), A(args, 2)); }
D3D_HANDLER(F_D3DTransformAddRotationX) { GR_D3D_WorldAddRotationX(A(args, 0)); }
D3D_HANDLER(F_D3DTransformAddRotationY) { GR_D3D_WorldAddRotationY(A(args, 0)); }
D3D_HANDLER(F_D3DTransformAddRotationZ) { GR_D3D_WorldAddRotationZ(A(args, 0)); }
D3D_HANDLER(F_D3DTransformAddRotationAxis) { GR_D3D_WorldAddRotationAxis(A(args, 0), A(args, 1), A(args, 2), A(args, 3)); }
// This stack belongs to the device layer and is separate from g_stack, so clearing or popping one
// has no effect on the other.
D3D_HANDLER(F_D3DTransformStackClear) { GR_D3D_WorldStackClear(); }
D3D_HANDLER(F_D3DTransformStackEmpty) { RValue_SetReal(&result, GR_D3D_WorldStackEmpty() ? 1.0 : 0.0); }
D3D_HANDLER(F_D3DTransformStackPush) { RValue_SetReal(&result, GR_D3D_WorldStackPush() ? 1.0 : 0.0); }
D3D_HANDLER(F_D3DTransformStackPop) { RValue_SetReal(&result, GR_D3D_WorldStackPop() ? 1.0 : 0.0); }
D3D_HANDLER(F_D3DTransformStackTop) { RValue_SetReal(&result, GR_D3D_WorldStackTop() ? 1.0 : 0.0); }
D3D_HANDLER(F_D3DTransformStackDiscard) { RValue_SetReal(&result, GR_D3D_WorldStackDiscard() ? 1.0 : 0.0); }

D3D_HANDLER(F_D3DTransformVertex)
{
    float x = A(args, 0), y = A(args, 1), z = A(args, 2);
    // The three coordinates are passed by address and overwritten in place, so the locals hold the
    // transformed point afterwards.
    GR_D3D_TransformVertex(&x, &y, &z);
    ReturnPoint(result, x, y, z);
}
