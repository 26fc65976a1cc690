// The transform builder behind matrix_build: the identity with a translation,
// scales, a zero scale, and the quarter turns about each axis as matrix_build
// hands them over (degrees negated, in single precision).
#include <gtest/gtest.h>

#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "support/BuiltinHarness.h"

namespace {

using harness::Num;

// The 16 elements of matrix_build's array result.
std::vector<double> Built(std::vector<double> arguments)
{
    BuiltinHarness h{D3D_RegisterFunctions};
    std::vector<RValue> args;
    for (double a : arguments)
        args.push_back(Num(a));
    BuiltinCall call = h.Call("matrix_build", std::move(args));
    std::vector<double> elements;
    const RefArray* array = call.Kind() == KIND_ARRAY ? call.result.pRefArray : nullptr;
    if (array == nullptr || array->rowCount != 1)
        return elements;
    for (int32_t i = 0; i < array->rows[0].length; ++i)
        elements.push_back(array->rows[0].values[i].val);
    return elements;
}

TEST(MatrixBuildTest, TranslationAndScalesWithoutTurns)
{
    Matrix4 m;
    Matrix_BuildTransform(&m, 5, 6, 7, 0, 0, 0, 1, 1, 1);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], identity[i]) << i;
    Matrix_BuildTransform(&m, 5, 6, 7, 0, 0, 0, 2, 3, 4);
    const float scaled[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], scaled[i]) << i;
    // A zero x scale empties the x column and keeps the translation.
    Matrix_BuildTransform(&m, 5, 6, 7, 0.3f, 0.2f, 0.1f, 0, 1, 1);
    EXPECT_EQ(m.m[0], 0.0f);
    EXPECT_EQ(m.m[4], 0.0f);
    EXPECT_EQ(m.m[8], 0.0f);
    EXPECT_EQ(m.m[12], 5.0f);
}

TEST(MatrixBuildTest, QuarterTurnsThroughTheBuiltin)
{
    const float c = -4.3711388e-8f;
    std::vector<double> x = Built({0, 0, 0, 90, 0, 0, 1, 1, 1});
    ASSERT_EQ(x.size(), 16u);
    EXPECT_EQ(x[6], -1.0);
    EXPECT_EQ(x[9], 1.0);
    EXPECT_EQ(float(x[5]), c);
    EXPECT_EQ(float(x[10]), c);
    EXPECT_EQ(x[15], 1.0);
    std::vector<double> y = Built({0, 0, 0, 0, 90, 0, 1, 1, 1});
    ASSERT_EQ(y.size(), 16u);
    EXPECT_EQ(y[2], 1.0);
    EXPECT_EQ(y[8], -1.0);
    EXPECT_EQ(float(y[0]), c);
    EXPECT_EQ(float(y[10]), c);
    std::vector<double> z = Built({0, 0, 0, 0, 0, 90, 1, 1, 1});
    ASSERT_EQ(z.size(), 16u);
    EXPECT_EQ(z[1], -1.0);
    EXPECT_EQ(z[4], 1.0);
    EXPECT_EQ(float(z[0]), c);
    EXPECT_EQ(float(z[5]), c);
}

} // namespace
