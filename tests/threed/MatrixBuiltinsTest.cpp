// The matrix, frustum, matrix-stack and old-format transform built-ins
// against worked values, and their errors.
#include <gtest/gtest.h>

#include <cmath>

#include "ThreeDBuiltinsFixture.h"

namespace {

using harness::Num;

// Matrices are arrays of 16 numbers, row by row, and a vertex is multiplied from the left, so a
// translation sits in elements 12 to 14. Numbers runs a built-in that should succeed and
// ExpectNear compares its array. The error tests use Call or CallNumbers directly, because Numbers
// fails the test on a report.
class MatrixBuiltinsTest : public ThreeDBuiltinsTest {
protected:
    // A report fails the test but doesn't stop it; the elements are returned either way, and the
    // first report is added to the failure text.
    std::vector<double> Numbers(const std::string& name, const std::vector<double>& numbers)
    {
        BuiltinCall call = CallNumbers(name, numbers);
        EXPECT_TRUE(call.Quiet()) << name << " " << (call.reports.empty() ? "" : call.reports[0]);
        return Elements(call);
    }
    // The sizes must match before elements are compared by index. An ASSERT leaves just this
    // function, not the test that called it. The tolerance is needed because values such as 0.02
    // have no exact binary form.
    static void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what)
    {
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-5) << what << " element " << i;
    }
};

TEST_F(MatrixBuiltinsTest, BuiltMatricesHaveTheirWorkedValues)
{
    Register(true);
    // Orthographic for 100 by 50, near 1, far 101: 2 / 100 = 0.02, 2 / 50 = 0.04, 1 / (101 - 1) =
    // 0.01 and -1 / 100 = -0.01. Perspective for 2 by 4, near 1, far 3: 2 * 1 / 2 = 1, 2 * 1 / 4 =
    // 0.5, 3 / (3 - 1) = 1.5 and -1 * 1.5 = -1.5. With a field of view, x is c divided by the
    // aspect: 1 / 2 = 0.5.
    const struct {
        const char* name;
        std::vector<double> args;
        std::vector<double> expected;
    } cases[] = {
        {"matrix_build_identity", {}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"matrix_build", {5, 6, 7, 0, 0, 0, 2, 1, 1}, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}},
        // From (0, 0, -10) towards the origin, y up: z = (0, 0, 1), x = (1, 0, 0).
        {"matrix_build_lookat", {0, 0, -10, 0, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1}},
        {"matrix_build_projection_ortho", {100, 50, 1, 101}, {0.02, 0, 0, 0, 0, 0.04, 0, 0, 0, 0, 0.01, 0, 0, 0, -0.01, 1}},
        {"matrix_build_projection_perspective", {2, 4, 1, 3}, {1, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1.5, 1, 0, 0, -1.5, 0}},
        // 90 degrees: c = 1 / tan(45) = 1.
        {"matrix_build_projection_perspective_fov", {90, 2, 1, 3}, {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5, 1, 0, 0, -1.5, 0}},
        // Near equal to far gives the identity.
        {"matrix_build_projection_ortho", {10, 10, 5, 5}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases)
        ExpectNear(Numbers(c.name, c.args), c.expected, c.name);
    // A translation applied after a scale; the vertex through it.
    std::vector<RValue> multiply;
    // The first argument acts first. The offset therefore stays 10; in the opposite order the
    // scale would double it to 20.
    multiply.push_back(ArrayOf({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}));
    multiply.push_back(ArrayOf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1}));
    const std::vector<double> product = Elements(Call("matrix_multiply", std::move(multiply)));
    ExpectNear(product, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 0, 0, 1}, "matrix_multiply");
    std::vector<RValue> vertex;
    vertex.push_back(ArrayOf(product));
    // The vertex (1, 2, 3) is doubled and then moved by 10 along x: 1 * 2 + 10 = 12, then 4 and 6.
    for (double n : {1.0, 2.0, 3.0})
        vertex.push_back(Num(n));
    ExpectNear(Elements(Call("matrix_transform_vertex", std::move(vertex))), {12, 4, 6}, "matrix_transform_vertex");
}

TEST_F(MatrixBuiltinsTest, DeviceMatricesAreSetAndReadByType)
{
    Register(true);
    std::vector<RValue> set;
    set.push_back(Num(MATRIX_WORLD));
    set.push_back(ArrayOf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}));
    // Cleared first, so that finding it set afterwards proves matrix_set did it.
    g_View.culling.stale = false;
    EXPECT_TRUE(Call("matrix_set", std::move(set)).Quiet());
    EXPECT_TRUE(g_View.culling.stale) << "a new world matrix makes the culling bounds stale";
    ExpectNear(Numbers("matrix_get", {MATRIX_WORLD}), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}, "matrix_get");
    Host::Gfx::Matrix world;
    Device()->GetTransform(Host::Gfx::TS_WORLD, &world);
    // Row 3, column 1 is element 13 of the script's array: the device keeps the same row order,
    // with no transposing.
    EXPECT_EQ(world.m[3][1], 4.0f);
}

TEST_F(MatrixBuiltinsTest, ErrorsAndTheirLevels)
{
    Register(true);
    // The message is looked for anywhere in the text. The flag picks which of the call's two lists
    // must hold exactly one entry.
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
        bool fatal; // a script error rather than a report
    };
    std::vector<Case> cases;
    cases.push_back({"matrix_get", {}, "Illegal matrix type", false});
    // 3 is not among the matrix types matrix_get accepts.
    cases.back().args.push_back(Num(3));
    cases.push_back({"matrix_set", {}, "Illegal matrix", false});
    cases.back().args.push_back(Num(0));
    cases.back().args.push_back(ArrayOf({1, 2, 3}));
    cases.push_back({"matrix_build", {}, "Illegal argument count or type", false});
    cases.back().args.push_back(Num(1));
    cases.push_back({"matrix_build_projection_perspective", {}, "matrix_build_projection_perspective() - can't have width or height of zero", false});
    // The numbers are width, height, near and far; a single zero, here the width, is enough for
    // the error.
    for (double n : {0.0, 10.0, 1.0, 100.0})
        cases.back().args.push_back(Num(n));
    cases.push_back({"matrix_build_projection_perspective_fov", {}, "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero", false});
    // The field of view is valid at 60, so the aspect of 0 alone causes the report.
    for (double n : {60.0, 0.0, 1.0, 100.0})
        cases.back().args.push_back(Num(n));
    // The three matrix_multiply cases take its checks in turn: the number of arguments, their
    // type, then the length of the array. They are script errors, unlike the reports of the other
    // built-ins here.
    cases.push_back({"matrix_multiply", {}, "Illegal argument count expected 2 got 1", true});
    cases.back().args.push_back(ArrayOf(std::vector<double>(16, 0)));
    cases.push_back({"matrix_multiply", {}, "Illegal argument type expected array", true});
    cases.back().args.push_back(ArrayOf(std::vector<double>(16, 0)));
    cases.back().args.push_back(Num(7));
    cases.push_back({"matrix_multiply", {}, "Illegal matrix expected array with 16 elements", true});
    cases.back().args.push_back(ArrayOf(std::vector<double>(16, 0)));
    cases.back().args.push_back(ArrayOf(std::vector<double>(15, 0)));
    cases.push_back({"matrix_transform_vertex", {}, "Illegal argument type", false});
    // For matrix_transform_vertex an array of 12 elements counts as a wrong argument type, and it
    // gives a report and not a script error.
    cases.back().args.push_back(ArrayOf(std::vector<double>(12, 0)));
    for (int i = 0; i < 3; ++i)
        cases.back().args.push_back(Num(1));
    for (Case& c : cases) {
        // The arguments are moved into the call, so a case can be run once, and the loop needs a
        // reference that isn't const.
        BuiltinCall call = Call(c.name, std::move(c.args));
        const std::vector<std::string>& said = c.fatal ? call.fatal : call.reports;
        ASSERT_EQ(said.size(), 1u) << c.name << " " << c.message;
        EXPECT_NE(said[0].find(c.message), std::string::npos) << said[0];
        EXPECT_EQ(call.Kind(), KIND_UNDEFINED) << c.name << " leaves no result";
    }
}

TEST_F(MatrixBuiltinsTest, TheMatrixStackHoldsFiftyAboveItsBottom)
{
    Register(true);
    // A stack holding just its bottom matrix counts as empty.
    EXPECT_EQ(CallNumbers("matrix_stack_is_empty", {}).Real(), 1);
    std::vector<RValue> push;
    push.push_back(ArrayOf({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(Call("matrix_stack_push", std::move(push)).Quiet());
    push.clear();
    push.push_back(ArrayOf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
    Call("matrix_stack_push", std::move(push));
    // The new top is the argument then the old top: the translation scaled.
    ExpectNear(Numbers("matrix_stack_top", {}), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1}, "top");
    // Two matrices are already pushed, so these 48 calls bring the count to 50. A push needs no
    // argument.
    for (int i = 2; i < 50; ++i)
        EXPECT_TRUE(Call("matrix_stack_push").Quiet()) << i;
    BuiltinCall full = Call("matrix_stack_push");
    ASSERT_EQ(full.reports.size(), 1u);
    EXPECT_NE(full.reports[0].find("matrix_stack_push() - stack is full"), std::string::npos);
    // Ten more pops than there were pushes: the surplus ones must stop at the bottom, which is
    // checked to be the identity.
    for (int i = 0; i < 60; ++i)
        Call("matrix_stack_pop");
    EXPECT_EQ(CallNumbers("matrix_stack_is_empty", {}).Real(), 1);
    ExpectNear(Numbers("matrix_stack_top", {}), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "bottom after popping below it");
    // A bad argument raises the top first: the new slot keeps what it last held.
    BuiltinCall bad = CallNumbers("matrix_stack_push", {4});
    ASSERT_EQ(bad.reports.size(), 1u);
    EXPECT_NE(bad.reports[0].find("matrix_stack_push() - argument must be matrix"), std::string::npos);
    // The failed push still counts, so the stack isn't empty after it.
    EXPECT_EQ(CallNumbers("matrix_stack_is_empty", {}).Real(), 0);
    BuiltinCall badSet = CallNumbers("matrix_stack_set", {});
    ASSERT_EQ(badSet.reports.size(), 1u);
    EXPECT_NE(badSet.reports[0].find("matrix_stack_set() - expects matrix"), std::string::npos);
}

TEST_F(MatrixBuiltinsTest, TheFrustumTestsSpheresAgainstItsPlanes)
{
    Register(true);
    std::vector<RValue> view;
    view.push_back(Num(MATRIX_VIEW));
    // With the identity as view, the camera sits at the origin looking along positive z.
    view.push_back(ArrayOf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    Call("matrix_set", std::move(view));
    std::vector<RValue> projection;
    projection.push_back(Num(MATRIX_PROJECTION));
    projection.push_back(ArrayOf(Numbers("matrix_build_projection_ortho", {100, 100, 1, 100})));
    // The projection set through matrix_set is moved by half a pixel; build from the matrices as stored.
    g_View.halfPixel = false;
    Call("matrix_set", std::move(projection));
    // The half-pixel flag is global, so it is off just for the one matrix_set and is put back
    // before anything else runs.
    g_View.halfPixel = true;
    // The volume reaches from -50 to 50 in x and y and from 1 to 100 in z.
    EXPECT_EQ(CallNumbers("frustum_build", {}).Real(), 0);
    EXPECT_EQ(CallNumbers("frustum_test_sphere", {0, 0, 10, 1}).Real(), 1);
    // The sphere's far side is at 49 + 1 = 50, exactly on the side plane, and still gives 1.
    EXPECT_EQ(CallNumbers("frustum_test_sphere", {49, 0, 10, 1}).Real(), 1);
    EXPECT_EQ(CallNumbers("frustum_test_sphere", {1000, 0, 10, 1}).Real(), 0);
    // The nearest point of this sphere is at z = 200 - 1 = 199, well past 100.
    EXPECT_EQ(CallNumbers("frustum_test_sphere", {0, 0, 200, 1}).Real(), 0) << "beyond the far plane";
}

TEST_F(MatrixBuiltinsTest, OldFormatTransformsActOnTheWorldMatrix)
{
    Register(false);
    CallNumbers("d3d_transform_set_scaling", {2, 2, 2});
    // An add call works on the result of what is already there: 1 * 2 + 10 = 12. Moving first
    // would give (1 + 10) * 2 = 22.
    CallNumbers("d3d_transform_add_translation", {10, 0, 0});
    ExpectNear(Numbers("d3d_transform_vertex", {1, 0, 0}), {12, 0, 0}, "scale then move");
    // A set call replaces the world matrix, so the earlier scale and move no longer show in the
    // result.
    CallNumbers("d3d_transform_set_rotation_z", {90});
    ExpectNear(Numbers("d3d_transform_vertex", {1, 0, 0}), {0, -1, 0}, "a quarter turn about z");
    // The axis has length 2 and yet gives the same turn as the unit axis, so its length doesn't
    // scale the vertex.
    CallNumbers("d3d_transform_set_rotation_axis", {0, 0, 2, 90});
    ExpectNear(Numbers("d3d_transform_vertex", {1, 0, 0}), {0, -1, 0}, "the same turn about the axis");
    // The pushes below store the world matrix, so it is made the identity first to give the stack
    // a known top.
    CallNumbers("d3d_transform_set_identity", {});
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(CallNumbers("d3d_transform_stack_push", {}).Real(), 1) << i;
    // The world matrix is made to differ from the stack's top. If the failed push had stored it,
    // or if stack_top didn't load the top, the origin would come out at (7, 0, 0).
    CallNumbers("d3d_transform_set_translation", {7, 0, 0});
    EXPECT_EQ(CallNumbers("d3d_transform_stack_push", {}).Real(), 0) << "the 51st push fails";
    EXPECT_EQ(CallNumbers("d3d_transform_stack_top", {}).Real(), 1);
    ExpectNear(Numbers("d3d_transform_vertex", {0, 0, 0}), {0, 0, 0}, "the top holds the identity");
    EXPECT_EQ(CallNumbers("d3d_transform_stack_empty", {}).Real(), 0);
    CallNumbers("d3d_transform_stack_clear", {});
    EXPECT_EQ(CallNumbers("d3d_transform_stack_empty", {}).Real(), 1);
    // On an empty stack pop and discard return 0 and raise no error.
    EXPECT_EQ(CallNumbers("d3d_transform_stack_pop", {}).Real(), 0);
    EXPECT_EQ(CallNumbers("d3d_transform_stack_discard", {}).Real(), 0);
    // The old-format projections mark the view culling.
    CallNumbers("d3d_set_projection_ortho", {0, 0, 640, 480, 0});
    EXPECT_TRUE(GR_D3D_GetViewCullingOff());
    // In order: the eye, the target, the up vector, a field of view of 60, the aspect, near 1 and
    // far 1000. This turns view culling back on after the orthographic call turned it off.
    CallNumbers("d3d_set_projection_ext", {0, 0, -100, 0, 0, 0, 0, 1, 0, 60, 1.333, 1, 1000});
    EXPECT_FALSE(GR_D3D_GetViewCullingOff());
    EXPECT_FALSE(g_ProjectionRange.orthographic);
    EXPECT_EQ(g_ProjectionRange.zfar, 1000.0f);
}

} // namespace
