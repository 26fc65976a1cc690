// Matrix maths, the 2D view set-up with its bounds, the half-pixel
// projection and the old-format world-matrix stack.
#include "DrawFixture.h"

#include <cmath>

namespace {

// Applies the matrix to a point as a row vector and divides by the resulting w, so projected
// points come out in the -1 to 1 range of the screen. The w row is worked out here from elements
// 3, 7, 11 and 15 because Matrix_TransformPoint hands back x, y and z alone. There is no guard for
// w = 0, so callers must pass points in front of the view.
Vec3 Through(const Matrix4& m, float x, float y, float z)
{
    const float* e = m.m;
    const float w = x * e[3] + y * e[7] + z * e[11] + e[15];
    const Vec3 p = Matrix_TransformPoint(m, x, y, z);
    return Vec3{p.x / w, p.y / w, p.z / w};
}

// The comparison is exact, without a tolerance, so it suits matrices that were set to the identity
// and not ones that were calculated close to it. The indices with i % 5 == 0 are 0, 5, 10 and 15,
// the diagonal.
bool IsIdentity(const Matrix4& m)
{
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != (i % 5 == 0 ? 1.0f : 0.0f))
            return false;
    return true;
}

} // namespace

TEST(MatrixTest, TheRoomCornerOfACentredViewMapsToTheTopLeftOfTheScreen)
{
    Matrix4 view, projection, both;
    Matrix_BuildLookAt(&view, Vec3{320, 240, -16000}, Vec3{320, 240, 0}, Vec3{0, 1, 0});
    // The negative height turns y over, because room y grows downwards and screen y upwards. For
    // the corner (0, 0), x gives (0 - 320) * 2 / 640 = -1 and y gives (0 - 240) * 2 / -480 = +1.
    Matrix_BuildOrtho(&projection, 640, -480, 1, 32000);
    Matrix_Multiply(&both, view, projection);
    const Vec3 corner = Through(both, 0, 0, 0);
    EXPECT_NEAR(corner.x, -1.0f, 1e-6);
    EXPECT_NEAR(corner.y, 1.0f, 1e-6);
    const Vec3 far = Through(both, 640, 480, 0);
    EXPECT_NEAR(far.x, 1.0f, 1e-6);
    EXPECT_NEAR(far.y, -1.0f, 1e-6);
}

// A zero width, equal near and far planes or a zero field of view would each put a zero in a
// divisor. The builders must then write the identity instead of infinities.
TEST(MatrixTest, DegenerateProjectionsAreTheIdentity)
{
    Matrix4 m;
    Matrix_BuildPerspective(&m, 0, 10, 1, 100);
    EXPECT_TRUE(IsIdentity(m));
    Matrix_BuildOrtho(&m, 10, 10, 5, 5);
    EXPECT_TRUE(IsIdentity(m));
    Matrix_BuildPerspectiveFov(&m, 0.0f, 1, 1, 100);
    EXPECT_TRUE(IsIdentity(m));
    // A valid box shows that the identity is not simply the answer to everything: 2 / 10 = 0.2, 2
    // / 20 = 0.1, 1 / (3 - 1) = 0.5 for the depth scale and -1 / (3 - 1) = -0.5 for the depth
    // offset.
    Matrix_BuildOrtho(&m, 10, 20, 1, 3);
    EXPECT_FALSE(IsIdentity(m));
    EXPECT_FLOAT_EQ(m.m[0], 0.2f);
    EXPECT_FLOAT_EQ(m.m[5], 0.1f);
    EXPECT_FLOAT_EQ(m.m[10], 0.5f);
    EXPECT_FLOAT_EQ(m.m[14], -0.5f);
}

TEST(MatrixTest, ASingularMatrixIsLeftAsItWas)
{
    Matrix4 m;
    Matrix_BuildTranslation(&m, 3, 4, 5);
    // With a zero row the determinant is 0, so no inverse exists. The byte comparison below also
    // catches an inversion that writes part of its result before it gives up.
    m.m[4] = m.m[5] = m.m[6] = m.m[7] = 0.0f; // a zero row
    const Matrix4 before = m;
    EXPECT_FALSE(Matrix_Invert(&m));
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
}

TEST(MatrixTest, AnInverseUndoesItsMatrix)
{
    Matrix4 rotation, translation, scaling, a, b, inverse, product;
    Matrix_BuildRotationZ(&rotation, 30);
    Matrix_BuildTranslation(&translation, 10, -20, 5);
    Matrix_BuildScaling(&scaling, 2, 3, 4);
    Matrix_Multiply(&a, rotation, translation);
    // The product scales first, then rotates, then moves. Unequal scales of 2, 3 and 4 with a
    // rotation make sure that a mere transpose would not pass as the inverse.
    Matrix_Multiply(&b, scaling, a);
    inverse = b;
    ASSERT_TRUE(Matrix_Invert(&inverse));
    Matrix_Multiply(&product, b, inverse);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product.m[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5) << i;
}

TEST(MatrixTest, RotationsTurnTheWayTheEngineExpects)
{
    Matrix4 m;
    // With row vectors, +90 degrees takes (1, 0) to (0, -1), which is upwards in a room whose y
    // grows downwards.
    Matrix_BuildRotationZ(&m, 90);
    Vec3 p = Matrix_TransformPoint(m, 1, 0, 0);
    EXPECT_NEAR(p.x, 0.0f, 1e-6);
    EXPECT_NEAR(p.y, -1.0f, 1e-6);
    Matrix_BuildRotationX(&m, 90);
    p = Matrix_TransformPoint(m, 0, 1, 0);
    EXPECT_NEAR(p.z, -1.0f, 1e-6);
    Matrix_BuildRotationY(&m, 90);
    p = Matrix_TransformPoint(m, 0, 0, 1);
    EXPECT_NEAR(p.x, -1.0f, 1e-6);

    // The axis builder normalises the caller's axis and turns the other way.
    Vec3 axis{0, 0, 2};
    // The axis goes in by pointer and is changed in place: (0, 0, 2) comes back as (0, 0, 1). An
    // angle of -90 here gives the same turn as +90 in Matrix_BuildRotationZ.
    Matrix_BuildRotationAxis(&m, &axis, -90);
    EXPECT_FLOAT_EQ(axis.z, 1.0f);
    EXPECT_FLOAT_EQ(axis.x, 0.0f);
    p = Matrix_TransformPoint(m, 1, 0, 0);
    EXPECT_NEAR(p.x, 0.0f, 1e-6);
    EXPECT_NEAR(p.y, -1.0f, 1e-6);
}

TEST(MatrixTest, MultiplyAppliesTheLeftMatrixFirst)
{
    Matrix4 translate, scale, m;
    Matrix_BuildTranslation(&translate, 1, 0, 0);
    Matrix_BuildScaling(&scale, 10, 10, 10);
    // Moving first and scaling second takes the origin to (0 + 1) * 10 = 10; the other order below
    // gives 0 * 10 + 1 = 1. World, view and projection are chained by this same rule.
    Matrix_Multiply(&m, translate, scale);
    EXPECT_FLOAT_EQ(Matrix_TransformPoint(m, 0, 0, 0).x, 10.0f);
    Matrix_Multiply(&m, scale, translate);
    EXPECT_FLOAT_EQ(Matrix_TransformPoint(m, 0, 0, 0).x, 1.0f);
}

TEST(ViewBoundsTest, BoundsOfPlainAndTurnedViews)
{
    struct Case {
        float x, y, w, h, angle;
        int left, top, right, bottom;
        int tolerance;
    };
    // Each edge is pushed outwards by 0.999 and then truncated towards zero. For x = 100 and w =
    // 320 that is 99.001 to 99 and 420.999 to 420; for x = -10.5 and w = 100 it is -11.499 to -11
    // and 90.499 to 90. In the last row the turned half width is 320 * cos 30 + 240 * sin 30,
    // about 397, around the centre 320, which gives -77 and 717.
    const Case cases[] = {
        {0, 0, 640, 480, 0, 0, 0, 640, 480, 0}, // -0.999 and 640.999 truncate to 0 and 640
        {100, 50, 320, 240, 0, 99, 49, 420, 290, 0},
        {-10.5f, -20.5f, 100, 100, 0, -11, -21, 90, 80, 0},
        {0, 0, 640, 480, 90, 80, -80, 560, 560, 1}, // about 480 wide and 640 high, same centre
        // Beyond the integer range: the processor's integer-indefinite value.
        {-3e9f, 0, 640, 480, 0, INT32_MIN, 0, INT32_MIN, 480, 0},
        {0, 5e9f, 640, 480, 30, -77, INT32_MIN, 717, INT32_MIN, 1},
    };
    for (const Case& c : cases) {
        // The result goes into shared state that is read back through GR_D3D_GetViewBounds, so
        // each case must be computed before its bounds are read.
        GR_D3D_ComputeViewBounds(c.x, c.y, c.w, c.h, c.angle);
        const ViewBounds& b = GR_D3D_GetViewBounds();
        EXPECT_NEAR(b.left, c.left, c.tolerance) << c.x << " " << c.angle;
        EXPECT_NEAR(b.top, c.top, c.tolerance) << c.y << " " << c.angle;
        EXPECT_NEAR(b.right, c.right, c.tolerance) << c.w << " " << c.angle;
        EXPECT_NEAR(b.bottom, c.bottom, c.tolerance) << c.h << " " << c.angle;
    }
}

TEST_F(DrawTest, StartUpSetsTheWholeBackBufferAsViewportAndView)
{
    Open(800, 600);
    EXPECT_EQ(g_View.viewport.width, 800);
    EXPECT_EQ(g_View.viewport.height, 600);
    EXPECT_EQ(g_View.area.width, 800.0f);
    EXPECT_EQ(g_View.area.angle, 0.0f);
    EXPECT_TRUE(g_ProjectionRange.orthographic);
    EXPECT_EQ(GR_D3D_GetViewBounds().right, 800);
    Matrix4 world;
    GR_D3D_GetMatrix(MATRIX_WORLD, &world);
    EXPECT_TRUE(IsIdentity(world));
    // The projection sent to the device is the stored one.
    Host::Gfx::Matrix sent;
    // The bytes must match, which shows that the half-pixel shift is already part of the stored
    // matrix and is not added on the way to the device.
    Device()->GetTransform(Host::Gfx::TS_PROJECTION, &sent);
    EXPECT_EQ(std::memcmp(sent.m, g_View.matrices.m[MATRIX_PROJECTION].m, sizeof sent.m), 0);
    // And the white texture of the shapes exists.
    EXPECT_TRUE(GR_Texture_Exists(g_D3D.whiteTexture));
    EXPECT_NE(Draw_WhiteTexture(), nullptr);
}

TEST_F(DrawTest, TheHalfPixelFlagMovesTheProjectionHalfAPixelLeftAndUp)
{
    Open(640, 480);
    GR_D3D_SetViewport(0, 0, 200, 100);
    Matrix4 identity, stored;
    Matrix_Identity(&identity);
    // Zeroed first, so that the checks for 1.0 below prove that setting the projection writes the
    // pixel offsets itself.
    Draw_SetPixelOffsets(0.0f, 0.0f);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, identity);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &stored);
    // The viewport is 200 pixels wide and covers 2 units, so half a pixel is 1 / 200 to the left.
    // For the height of 100 it is 1 / 100, positive because screen y points up.
    EXPECT_FLOAT_EQ(stored.m[12], -1.0f / 200.0f);
    EXPECT_FLOAT_EQ(stored.m[13], 1.0f / 100.0f);
    EXPECT_EQ(g_DrawState.offsetX, 1.0f);
    EXPECT_EQ(g_DrawState.offsetY, 1.0f);

    GR_D3D_SetHalfPixel(false);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, identity);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &stored);
    EXPECT_TRUE(IsIdentity(stored));
    // The flag outlives the matrices, so it is switched back on to leave the state the test
    // started with.
    GR_D3D_SetHalfPixel(true);
}

TEST_F(DrawTest, TheProductsFollowEveryMatrixChange)
{
    Open();
    GR_D3D_WorldSetTranslation(5, 6, 7);
    const MatrixBlock& b = g_View.matrices;
    Matrix4 expected;
    Matrix_Multiply(&expected, b.m[MATRIX_WORLD], b.m[MATRIX_VIEW]);
    EXPECT_EQ(std::memcmp(&expected, &b.m[MATRIX_WORLD_VIEW], sizeof expected), 0);
    Matrix4 full;
    // The byte comparison fixes the grouping as well as the order: (world * view) * projection.
    // Another grouping may round differently in the last bits.
    Matrix_Multiply(&full, expected, b.m[MATRIX_PROJECTION]);
    EXPECT_EQ(std::memcmp(&full, &b.m[MATRIX_WORLD_VIEW_PROJECTION], sizeof full), 0);
}

TEST_F(DrawTest, TheWorldStackHoldsFiftyMatrices)
{
    Open();
    EXPECT_TRUE(GR_D3D_WorldStackEmpty());
    EXPECT_FALSE(GR_D3D_WorldStackPop());
    for (int i = 0; i < WorldMatrixStackDepth; ++i) {
        GR_D3D_WorldSetTranslation(float(i), 0, 0);
        ASSERT_TRUE(GR_D3D_WorldStackPush()) << i;
    }
    // The current world must differ from the top of the stack, or neither the refused push nor the
    // later reload of the top would show in the matrix.
    GR_D3D_WorldSetScaling(2, 2, 2);
    Matrix4 before;
    GR_D3D_GetMatrix(MATRIX_WORLD, &before);
    // The 51st push fails and changes nothing.
    EXPECT_FALSE(GR_D3D_WorldStackPush());
    Matrix4 after;
    GR_D3D_GetMatrix(MATRIX_WORLD, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(g_View.worldTop, WorldMatrixStackDepth - 1);

    // Reading the top loads translation 49 and leaves it on the stack. The discard then drops it
    // without a load, and the pop brings back 48.
    EXPECT_TRUE(GR_D3D_WorldStackTop());
    GR_D3D_GetMatrix(MATRIX_WORLD, &after);
    EXPECT_EQ(after.m[12], 49.0f);
    EXPECT_TRUE(GR_D3D_WorldStackDiscard());
    EXPECT_TRUE(GR_D3D_WorldStackPop());
    GR_D3D_GetMatrix(MATRIX_WORLD, &after);
    EXPECT_EQ(after.m[12], 48.0f);
    GR_D3D_WorldStackClear();
    EXPECT_TRUE(GR_D3D_WorldStackEmpty());
}

TEST_F(DrawTest, CullingBoundsAreTheViewBoundsThroughTheInverseWorld)
{
    Open();
    GR_D3D_SetViewArea(100, 50, 320, 240, 0);
    GR_D3D_WorldSetIdentity();
    GR_D3D_UpdateViewBounds();
    // Both references point at the live bounds, so the checks after the second update read new
    // values without fetching them again.
    const CullingBounds& c = GR_D3D_GetCullingBounds();
    const ViewBounds& v = GR_D3D_GetViewBounds();
    EXPECT_FALSE(c.stale);
    EXPECT_EQ(c.minX, v.left);
    EXPECT_EQ(c.minY, v.top);
    EXPECT_EQ(c.maxX, v.right);
    EXPECT_EQ(c.maxY, v.bottom);

    // A world moved by (+100, +10): the view sees world points 100 left and 10 up.
    GR_D3D_WorldSetTranslation(100, 10, 0);
    // A world change just marks the culling bounds as stale; GR_D3D_UpdateViewBounds recalculates
    // them. Here minX becomes 99 - 100 = -1 and maxY becomes 290 - 10 = 280.
    EXPECT_TRUE(c.stale);
    GR_D3D_UpdateViewBounds();
    EXPECT_EQ(c.minX, v.left - 100);
    EXPECT_EQ(c.maxY, v.bottom - 10);
}

TEST_F(DrawTest, TheViewAreaTurnsTheViewAndThreeDModeUsesPerspective)
{
    Open();
    GR_D3D_SetViewArea(0, 0, 640, 480, 90);
    // Turned 90 degrees: the room point right of the centre appears above it.
    Matrix4 both;
    Matrix_Multiply(&both, g_View.matrices.m[MATRIX_VIEW], g_View.matrices.m[MATRIX_PROJECTION]);
    // The point lies 100 to the right of the centre (320, 240), so after the turn it is 100 * 2 /
    // 480, about 0.42, above it. The tolerance of 0.01 in x leaves room for the half-pixel shift
    // of 1 / 640.
    const Vec3 right = Through(both, 420, 240, 0);
    EXPECT_NEAR(right.x, 0.0f, 0.01f);
    EXPECT_GT(right.y, 0.2f);

    GR_D3D_Set3DMode(true);
    // The view area is set again after the mode change because that call builds the projection.
    // Element 11 is then 1, so w takes the depth and distant points shrink.
    GR_D3D_SetViewArea(0, 0, 640, 480, 0);
    EXPECT_FALSE(g_ProjectionRange.orthographic);
    EXPECT_EQ(g_View.matrices.m[MATRIX_PROJECTION].m[11], 1.0f);
    GR_D3D_Set3DMode(false);
}
