// The shape and colour built-ins through the built-in table: colour arithmetic
// on signed integers, HSV and merges, the draw colour and alpha, the outline
// rules, user primitives, paths, health bars and argument errors.
#include <cmath>

#include "DrawBuiltinsFixture.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"

namespace {

using harness::Num;
using harness::OfKind;

// Adds to the shared fixture a checked call for built-ins that return a number, and frees the
// paths a test made before the base fixture is torn down.
class ShapeBuiltinsTest : public DrawBuiltinsTest {
protected:
    void TearDown() override
    {
        Path_FreeAll();
        DrawBuiltinsTest::TearDown();
    }
    // Expects the call to be quiet and to return a number, then yields that number. The checks are
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    double Real(const std::string& name, std::vector<RValue> args)
    {
        BuiltinCall call = Call(name, std::move(args));
        EXPECT_TRUE(call.Quiet()) << name;
        EXPECT_EQ(call.Kind(), KIND_NUMBER) << name;
        return call.Real();
    }
};

// Making a colour is plain arithmetic, red + green * 256 + blue * 65536, so 300 or -1 passes
// through unmasked. Reading a channel divides and takes a remainder with C++ signs: 300 gives
// green 300 / 256 = 1 and red 300 % 256 = 44, while -1 gives red -1 and green 0, because the
// division rounds toward zero.
TEST_F(ShapeBuiltinsTest, ColourChannelsUseSignedDivisionWithoutMasking)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    } cases[] = {
        {"make_colour", {300, 0, 0}, 300},
        {"make_color", {1, 2, 3}, 1 + 2 * 256 + 3 * 65536},
        {"make_colour_rgb", {0, 0, 256}, 16777216},
        {"make_color_rgb", {-1, 0, 0}, -1},
        {"colour_get_green", {300}, 1},
        {"colour_get_red", {300}, 44},
        {"color_get_red", {-1}, -1},
        {"colour_get_green", {-1}, 0},
        {"colour_get_blue", {-65536}, -1},
        {"color_get_blue", {0x123456}, 0x12},
        {"colour_get_green", {0x123456}, 0x34},
        {"colour_get_red", {2.9}, 2},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = Numbers(c.args);
        EXPECT_EQ(Real(c.name, std::move(args)), c.expected) << c.name << " " << c.args[0];
    }
}

// Hue runs over 0 to 255 rather than degrees, so 170 is two thirds of the way round, which is
// blue. The low byte of 256 and of -256 is 0 and that of 511 is 255, so those rows must equal
// plain red.
TEST_F(ShapeBuiltinsTest, HsvColoursUseTheLowByteOfEachArgument)
{
    struct Case {
        double h, s, v, colour;
    } cases[] = {
        {0, 255, 255, 0x0000FF},   // red
        {256, 255, 255, 0x0000FF}, // 256 is hue 0
        {170, 255, 255, 0xFF0000}, // blue
        {0, 0, 128, 0x808080},     // grey
        {0, 255, 0, 0},            // black
        {-256, 511, 255, 0x0000FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Real("make_colour_hsv", {Num(c.h), Num(c.s), Num(c.v)}), c.colour) << c.h << " " << c.s << " " << c.v;
        EXPECT_EQ(Real("make_color_hsv", {Num(c.h), Num(c.s), Num(c.v)}), c.colour);
    }
    // The getters take the colours apart again: pure blue gives back hue 170 with full saturation
    // and value, and grey has saturation 0.
    EXPECT_EQ(Real("colour_get_hue", {Num(0xFF0000)}), 170);
    EXPECT_EQ(Real("color_get_saturation", {Num(0xFF0000)}), 255);
    EXPECT_EQ(Real("colour_get_value", {Num(0xFF0000)}), 255);
    EXPECT_EQ(Real("colour_get_saturation", {Num(0x808080)}), 0);
    EXPECT_EQ(Real("color_get_value", {Num(0x808080)}), 128);
}

TEST_F(ShapeBuiltinsTest, MergeMixesEachByteWithTiesToEven)
{
    // Halfway between 0 and 255 is 127.5, which goes to the even 128 (0x80). Together with the 2.5
    // case below, this tells ties-to-even from both truncation and rounding half up.
    EXPECT_EQ(Real("merge_colour", {Num(0x0000FF), Num(0xFF0000), Num(0.5)}), 0x800080);
    EXPECT_EQ(Real("merge_color", {Num(0x0000FF), Num(0xFF0000), Num(0)}), 0x0000FF);
    EXPECT_EQ(Real("merge_colour", {Num(0x0000FF), Num(0xFF0000), Num(1)}), 0xFF0000);
    EXPECT_EQ(Real("merge_colour", {Num(0), Num(0x0A0A0A), Num(0.25)}), 0x020202); // 2.5 rounds to 2
}

TEST_F(ShapeBuiltinsTest, DrawColourAndAlphaAreKeptAndClamped)
{
    BuiltinCall set = Call("draw_set_colour", {Num(0x123456)});
    EXPECT_EQ(set.Kind(), KIND_UNDEFINED);
    EXPECT_EQ(Real("draw_get_colour", {}), 0x123456);
    // As a 32-bit value -1 has all bits set, and the getter returns the lower 24 of them.
    Call("draw_set_color", {Num(-1)});
    EXPECT_EQ(Real("draw_get_color", {}), 0xFFFFFF) << "the alpha byte is not part of the colour";
    // Alpha is held within 0 to 1, so 2 comes back as 1 and -1 as 0.
    Call("draw_set_alpha", {Num(2)});
    EXPECT_EQ(Real("draw_get_alpha", {}), 1);
    Call("draw_set_alpha", {Num(-1)});
    EXPECT_EQ(Real("draw_get_alpha", {}), 0);
    Call("draw_set_alpha", {Num(0.5)});
    // The tolerance is one byte step, since 0.5 * 255 = 127.5 has no exact byte value.
    EXPECT_NEAR(Real("draw_get_alpha", {}), 0.5, 1.0 / 255);
}

// The switch is a real number read as a boolean with its threshold between 0.4 and 0.6: 0.6 turns
// the test on and 0.4 turns it off. The reference value is kept as the number given.
TEST_F(ShapeBuiltinsTest, AlphaTestSettingsReachTheRequestedStates)
{
    EXPECT_EQ(Real("draw_get_alpha_test", {}), 0);
    Call("draw_set_alpha_test", {Num(0.6)});
    Call("draw_set_alpha_test_ref_value", {Num(40)});
    EXPECT_EQ(Real("draw_get_alpha_test", {}), 1);
    EXPECT_EQ(Real("draw_get_alpha_test_ref_value", {}), 40);
    Call("draw_set_alpha_test", {Num(0.4)});
    EXPECT_EQ(Real("draw_get_alpha_test", {}), 0);
}

TEST_F(ShapeBuiltinsTest, DrawClearIsOpaqueAndDrawClearAlphaTakesTheAlpha)
{
    // Earlier recorded calls are dropped so that the list below holds just the two clears made
    // here.
    ClearCalls();
    Call("draw_clear", {Num(0x0000FF)});
    Call("draw_clear_alpha", {Num(0x00FF00), Num(0)});
    std::vector<uint32_t> colours;
    for (const Host::RecordedCall& call : Calls())
        if (call.kind == Host::RecordedCall::Kind::Clear) colours.push_back(call.args[2]);
    // The device takes alpha in the top byte and red above blue, so the built-in red 0x0000FF
    // arrives as 0xFFFF0000. The second clear keeps its green but carries alpha 0.
    EXPECT_EQ(colours, (std::vector<uint32_t>{0xFFFF0000u, 0x0000FF00u}));
}

// The primitive type of the first draw tells an outline from a fill. A flag of 0.3 separates the
// two rules: draw_roundrect_ext and draw_triangle already outline, while draw_roundrect and
// draw_triangle_colour still fill. draw_roundrect switches by 0.6. Fills differ in type too, a fan
// for round rectangles and a list for triangles and circles.
TEST_F(ShapeBuiltinsTest, OutlineFlagsOfRoundRectExtAndTriangleAreAnyValueAboveZero)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        uint32_t type;
    } cases[] = {
        {"draw_roundrect_ext", {10, 10, 60, 40, 5, 5, 0.3}, PRIM_LINESTRIP},
        {"draw_roundrect_ext", {10, 10, 60, 40, 5, 5, 0}, PRIM_TRIANGLEFAN},
        {"draw_roundrect", {10, 10, 60, 40, 0.3}, PRIM_TRIANGLEFAN},
        {"draw_roundrect", {10, 10, 60, 40, 0.6}, PRIM_LINESTRIP},
        {"draw_triangle", {0, 0, 10, 0, 0, 10, 0.3}, PRIM_LINESTRIP},
        {"draw_triangle", {0, 0, 10, 0, 0, 10, 0}, PRIM_TRIANGLELIST},
        {"draw_triangle_colour", {0, 0, 10, 0, 0, 10, 255, 255, 255, 0.3}, PRIM_TRIANGLELIST},
        {"draw_rectangle", {0, 0, 10, 10, 1}, PRIM_LINESTRIP},
        {"draw_circle", {20, 20, 5, 0}, PRIM_TRIANGLELIST},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = Numbers(c.args);
        const std::vector<RecordedDraw> draws = DrawsOf(c.name, std::move(args));
        ASSERT_FALSE(draws.empty()) << c.name;
        EXPECT_EQ(draws[0].type, c.type) << c.name << " outline " << c.args.back();
    }
}

// A vertex without a colour of its own takes the current draw colour, here red, while the other
// two carry their own colour and alpha.
TEST_F(ShapeBuiltinsTest, UserPrimitivesCollectVerticesUntilTheEnd)
{
    Call("draw_set_colour", {Num(0x0000FF)});
    Call("draw_primitive_begin", {Num(PRIM_TRIANGLELIST)});
    Call("draw_vertex", {Num(0), Num(0)});
    Call("draw_vertex_colour", {Num(10), Num(0), Num(0x00FF00), Num(1)});
    // Cleared before the last vertex, so completing the triangle must not by itself cause a draw;
    // that happens at draw_primitive_end.
    ClearCalls();
    Call("draw_vertex_colour", {Num(0), Num(10), Num(0xFF0000), Num(0)});
    EXPECT_TRUE(Flushed().empty()) << "nothing is drawn before the end";
    Call("draw_primitive_end", {});
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, uint32_t(PRIM_TRIANGLELIST));
    EXPECT_EQ(draws[0].primitives, 1u);
    const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    ASSERT_EQ(v.size(), 3u);
    // Red and blue swap places between the built-in colour and the vertex colour, and alpha goes
    // in the top byte. The third vertex is blue with alpha 0, so its colour survives as
    // 0x000000FF.
    EXPECT_EQ(v[0].colour, 0xFFFF0000u);
    EXPECT_EQ(v[1].colour, 0xFF00FF00u);
    EXPECT_EQ(v[2].colour, 0x000000FFu);
    EXPECT_FLOAT_EQ(v[1].x, 10.0f);
}

// An index that names no texture gives a report, whereas an existing one is accepted quietly and
// its device texture is the one bound for the draw.
TEST_F(ShapeBuiltinsTest, PrimitivesWithATextureNeedATextureThatExists)
{
    BuiltinCall bad = Call("draw_primitive_begin_texture", {Num(PRIM_TRIANGLESTRIP), Num(0x7FFFFF)});
    EXPECT_EQ(bad.reports, std::vector<std::string>{"Illegal texture supplied."}) << bad.fatal.size();
    const int texture = SolidTexture(4, 4);
    EXPECT_TRUE(Call("draw_primitive_begin_texture", {Num(PRIM_TRIANGLESTRIP), Num(texture)}).Quiet());
    Call("draw_vertex_texture", {Num(0), Num(0), Num(0), Num(0)});
    Call("draw_vertex_texture_colour", {Num(4), Num(0), Num(1), Num(0), Num(0xFFFFFF), Num(1)});
    Call("draw_vertex_texture", {Num(0), Num(4), Num(0), Num(1)});
    ClearCalls();
    Call("draw_primitive_end", {});
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    // The built-in takes a texture index but the recorder sees the device's own texture, so the
    // index has to be translated before comparing.
    EXPECT_EQ(draws[0].texture, DeviceTextureOf(texture));
    EXPECT_EQ(draws[0].type, uint32_t(PRIM_TRIANGLESTRIP));
    // The test made this texture itself and releases it after the last check that uses it.
    GR_Texture_Free(texture);
}

TEST_F(ShapeBuiltinsTest, PathsAreDrawnFromTheirTableAndAMissingPathIsReported)
{
    // No path has been added yet, so index 3 is missing. This is a report and not a fatal error.
    BuiltinCall missing = Call("draw_path", {Num(3), Num(0), Num(0), Num(1)});
    EXPECT_EQ(missing.reports, std::vector<std::string>{"Trying to drawn non-existing path."});
    EXPECT_TRUE(missing.fatal.empty());

    const int index = Path_Add();
    CPath* path = Path_Get(index);
    // An open path has no segment back to its first point, which leaves the single line of two
    // vertices expected below.
    path->SetClosed(false);
    path->InsertPoint(0, 10, 20, 100);
    path->InsertPoint(1, 13, 20, 100); // length 3: one segment
    // The last argument chooses absolute placement. With 0 the path is shifted so that its first
    // point lands on the given x: 10 becomes 100, a shift of 90, and 13 becomes 103.
    std::vector<RecordedDraw> draws = DrawsOf("draw_path", {Num(index), Num(100), Num(200), Num(0)});
    ASSERT_EQ(draws.size(), 1u);
    std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[0].x, 100.0f); // relative: starts at (x, y)
    EXPECT_FLOAT_EQ(v[1].x, 103.0f);
    // With 1 the given position (100, 200) is ignored and the path's own coordinates are used.
    draws = DrawsOf("draw_path", {Num(index), Num(100), Num(200), Num(1)});
    ASSERT_EQ(draws.size(), 1u);
    v = draws[0].Vertices<VertexTex>();
    EXPECT_FLOAT_EQ(v[0].x, 10.0f); // absolute: where the path lies
    EXPECT_FLOAT_EQ(v[0].y, 20.0f);
}

TEST_F(ShapeBuiltinsTest, HealthbarsAtHalfTakeTheEvenMixOfTheEndColours)
{
    // Red at 0, blue at 100, no back and no border: the bar alone.
    const std::vector<RecordedDraw> draws = DrawsOf(
        "draw_healthbar", {Num(0), Num(0), Num(100), Num(10), Num(50), Num(0), Num(0x0000FF), Num(0xFF0000), Num(0), Num(0), Num(0)});
    ASSERT_FALSE(draws.empty());
    const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    ASSERT_FALSE(v.empty());
    // An amount of 50 mixes red and blue evenly: 127.5 in each channel goes to 128, giving
    // 0x800080 with full alpha. Red and blue are equal here, so the channel swap does not change
    // the value.
    for (const VertexTex& vertex : v) EXPECT_EQ(vertex.colour, 0xFF800080u);
}

// A refused kind ends in one fatal message that counts arguments from 1 and names the getter that
// refused it. The colour goes through an integer getter and the line's coordinates through a float
// one, so the endings differ.
TEST_F(ShapeBuiltinsTest, ArgumentsOfAKindTheGetterRefusesAreFatal)
{
    BuiltinCall call = Call("draw_set_colour", {OfKind(KIND_ARRAY)});
    ASSERT_EQ(call.fatal.size(), 1u);
    EXPECT_EQ(call.fatal[0], "draw_set_colour argument 1 incorrect type (array) expecting a Number (OBGI32)");
    call = Call("draw_line", {Num(0), Num(0), Num(1), OfKind(KIND_UNDEFINED)});
    ASSERT_EQ(call.fatal.size(), 1u);
    EXPECT_EQ(call.fatal[0], "draw_line argument 4 incorrect type (undefined) expecting a Number (OBGF)");
}

// The level is limited to the range 0 to 1: 3 becomes 1 and -3 becomes 0. A value inside the range
// is kept, and 0.25 is exact in binary floating point, so it can be compared for equality.
TEST_F(ShapeBuiltinsTest, SwfAntiAliasingLevelIsClamped)
{
    Call("draw_enable_swf_aa", {Num(1)});
    Call("draw_set_swf_aa_level", {Num(3)});
    EXPECT_EQ(Real("draw_get_swf_aa_level", {}), 1);
    Call("draw_set_swf_aa_level", {Num(-3)});
    EXPECT_EQ(Real("draw_get_swf_aa_level", {}), 0);
    Call("draw_set_swf_aa_level", {Num(0.25)});
    EXPECT_EQ(Real("draw_get_swf_aa_level", {}), 0.25);
}

} // namespace
