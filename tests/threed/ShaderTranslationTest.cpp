// The translation of a container's shader programs: the constant tables it
// gives (registers placed as Direct3D places them), refused programs with the
// line and column of the fault (bad constant tables among them), and hostile
// texts that must end in a refusal, not a crash or a hang.
#include <gtest/gtest.h>

#include <string>

#include "Files/Graphics_API/Shader_HLSL.h"

namespace {

// Passes the text with its size, so the length comes from the string and not from a terminator. A
// null outputs means no vertex program's list is given. A pixel program can instead be given the
// outputs of an earlier vertex translation, and its inputs are then matched to them.
ShaderTranslation Translate(const std::string& text, ShaderStage stage = ShaderStage::Vertex,
                            const std::vector<std::string>* outputs = nullptr)
{
    return Shader_TranslateHLSL(text.data(), text.size(), stage, outputs);
}

// Returns a pointer into t.constants, or null when no constant has the name, so the translation
// must outlive the pointer: keep it in a local and don't call this on a temporary.
const ShaderConstant* Named(const ShaderTranslation& t, const std::string& name)
{
    for (const ShaderConstant& c : t.constants)
        if (c.name == name)
            return &c;
    return nullptr;
}

// The two matrix arrays differ on purpose. vl_Matrices has the default column-major layout and
// bones is row_major with three rows, so the register counts show whether the layout was honoured.
// The macro used as an index also takes the text through the preprocessor.
const char* const kVertex = R"(
#define MATRIX_WORLD_VIEW_PROJECTION 4
struct VS_IN { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
float4x4 vl_Matrices[5];
row_major float3x4 bones[2];
VS_OUT main(VS_IN i)
{
    VS_OUT o;
    o.pos = mul(vl_Matrices[MATRIX_WORLD_VIEW_PROJECTION], float4(i.pos.xyz, 1));
    o.col = i.col;
    o.uv = i.uv;
    return o;
}
)";

// Mixes bound and unbound constants of four kinds. The sampler and the int ask for s1 and i3,
// while tint, flip and colourMatrix leave their places to the translator.
const char* const kPixel = R"(
sampler2D vl_BaseTexture : register(s1);
float4 tint;
int steps : register(i3);
bool flip;
float3x3 colourMatrix;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
    float4 c = tex2D(vl_BaseTexture, flip ? uv.yx : uv) * col;
    for (int k = 0; k < steps; k++) c.rgb = mul(c.rgb, colourMatrix);
    return c * tint;
}
)";

TEST(ShaderTranslationTest, ConstantTablesHaveDirect3DsRegistersAndShapes)
{
    const ShaderTranslation vs = Translate(kVertex);
    ASSERT_TRUE(vs.ok) << vs.error;
    // Outputs are listed by semantic with the index written out. POSITION is absent because it
    // goes to gl_Position and not to a varying.
    EXPECT_EQ(vs.outputs, (std::vector<std::string>{"COLOR0", "TEXCOORD0"}));
    const ShaderConstant* m = Named(vs, "vl_Matrices");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->set, SHADER_SET_FLOAT);
    EXPECT_EQ(m->registerIndex, 0u);
    EXPECT_EQ(m->registerCount, 20u) << "five column-major matrices of four registers";
    EXPECT_EQ(m->parameterClass, uint32_t(SHADER_CLASS_MATRIX_COLUMNS));
    EXPECT_EQ(m->rows, 4u);
    EXPECT_EQ(m->columns, 4u);
    EXPECT_EQ(m->elements, 5u);
    // Five elements of four registers, each four floats of 4 bytes: 5 * 4 * 16 = 320.
    EXPECT_EQ(m->bytes, 320u);
    const ShaderConstant* bones = Named(vs, "bones");
    ASSERT_NE(bones, nullptr);
    // vl_Matrices fills c0 to c19, so bones starts at c20. Its two elements of three rows take c20
    // to c25.
    EXPECT_EQ(bones->registerIndex, 20u);
    EXPECT_EQ(bones->registerCount, 6u) << "row-major: a register per row";
    EXPECT_EQ(bones->parameterClass, uint32_t(SHADER_CLASS_MATRIX_ROWS));
    EXPECT_NE(vs.glsl.find("layout(location = 2) in vec4 vl_a_COLOR0;"), std::string::npos) << vs.glsl;
    // The offset is multiplied by w because the division by w comes later: (x + offset * w) / w =
    // x / w + offset, the same shift at every depth.
    EXPECT_NE(vs.glsl.find("gl_Position.xy += vl_PixelOffset * gl_Position.w;"), std::string::npos);

    const ShaderTranslation ps = Translate(kPixel, ShaderStage::Pixel, &vs.outputs);
    ASSERT_TRUE(ps.ok) << ps.error;
    const ShaderConstant* sampler = Named(ps, "vl_BaseTexture");
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->set, SHADER_SET_SAMPLER);
    EXPECT_EQ(sampler->registerIndex, 1u);
    EXPECT_EQ(sampler->parameterType, uint32_t(SHADER_TYPE_SAMPLER2D));
    EXPECT_EQ(Named(ps, "tint")->registerIndex, 0u);
    EXPECT_EQ(Named(ps, "tint")->parameterClass, uint32_t(SHADER_CLASS_VECTOR));
    EXPECT_EQ(Named(ps, "steps")->set, SHADER_SET_INT);
    EXPECT_EQ(Named(ps, "steps")->registerIndex, 3u);
    EXPECT_EQ(Named(ps, "flip")->set, SHADER_SET_BOOL);
    // tint takes c0 alone, so the matrix takes c1 to c3, one register for each of its three
    // columns.
    EXPECT_EQ(Named(ps, "colourMatrix")->registerIndex, 1u) << "after tint in the float registers";
    EXPECT_EQ(Named(ps, "colourMatrix")->registerCount, 3u);
    EXPECT_NE(ps.glsl.find("uniform sampler2D vl_S1;"), std::string::npos);
    EXPECT_NE(ps.glsl.find("in vec4 vl_v_TEXCOORD0;"), std::string::npos);
    // An input the vertex program does not write reads as zero.
    const std::vector<std::string> none;
    // An empty list is not the null default: it says that the vertex program writes no varyings.
    // The text is the one translated above, so only the list can make the TEXCOORD0 input go away.
    const ShaderTranslation alone = Translate(kPixel, ShaderStage::Pixel, &none);
    ASSERT_TRUE(alone.ok) << alone.error;
    EXPECT_EQ(alone.glsl.find("in vec4 vl_v_TEXCOORD0;"), std::string::npos);
}

TEST(ShaderTranslationTest, RefusedProgramsNameTheirLineColumnAndFault)
{
    const struct {
        const char* what;
        // These texts start at their first character, unlike the raw strings above, which open
        // with a line break. Lines and columns in the messages therefore count from 1 at the start
        // of the text.
        std::string text;
        // The stage decides some faults: tex2D is accepted in kPixel but refused in a vertex
        // program.
        ShaderStage stage;
        // A part of the expected error, with the position where the case fixes it. For overlapping
        // registers, b[2] at c1 holds c1 and c2, so c at c2 collides, and (3,8) is the column of
        // the name c on the third line. A float4x4 at c253 would need c253 to c256, which runs
        // past the end.
        const char* message;
    } cases[] = {
        {"overlapping registers", "float4 a : register(c0);\nfloat4 b[2] : register(c1);\nfloat4 c : register(c2);\n"
                                  "float4 main(float4 p : POSITION) : POSITION { return p * a * b[1] * c; }",
         ShaderStage::Vertex, "(3,8): error: the registers of c lie overlapping b"},
        {"a register past the file", "float4 a : register(c250);\nfloat4x4 m : register(c253);\n"
                                     "float4 main(float4 p : POSITION) : POSITION { return p * a + m[0]; }",
         ShaderStage::Vertex, "(2,10): error: the registers of m lie beyond the registers"},
        {"more registers than the file holds", "float4 many[300];\nfloat4 main(float4 p : POSITION) : POSITION { return many[0]; }",
         ShaderStage::Vertex, "(1,8): error: no room in the registers for many"},
        {"a float in a sampler register", "float4 a : register(s0);\nfloat4 main(float2 t : TEXCOORD0) : COLOR0 { return a; }",
         ShaderStage::Pixel, "(1,8): error: uniform a bound to a register of another kind"},
        {"a register name", "float4 a : register(x9);\nfloat4 main() : COLOR0 { return a; }", ShaderStage::Pixel,
         "(1,21): error: bad register x9"},
        {"no main", "float4 f() { return 0; }", ShaderStage::Pixel, "error: no function main"},
        {"no position", "float4 main(float4 p : POSITION) : COLOR0 { return p; }", ShaderStage::Vertex,
         "the vertex program writes no POSITION"},
        {"an undeclared name", "float4 main() : COLOR0\n{\n    return colour;\n}", ShaderStage::Pixel, "(3,12): error: 'colour' is not declared"},
        {"a narrowing the language refuses", "float4 main() : COLOR0 { float2 a = 1; float4 b = a; return b; }", ShaderStage::Pixel,
         "cannot convert float2 to float4"},
        {"an unknown function", "float4 main() : COLOR0 { return perlin(1); }", ShaderStage::Pixel, "unknown function perlin"},
        {"noise, which only texture fill programs have", "float4 main() : COLOR0 { return noise(1); }", ShaderStage::Pixel,
         "(1,33): error: noise is for texture fill programs"},
        {"frexp into a value", "float4 main() : COLOR0 { return frexp(2.5, 1); }", ShaderStage::Pixel, "cannot assign to this expression"},
        {"frexp into a variable of another type", "float4 main() : COLOR0 { float2 e; return frexp(2.5, e); }", ShaderStage::Pixel,
         "frexp writes into variables of the argument's type"},
        {"lit with two arguments", "float4 main() : COLOR0 { return lit(1, 2); }", ShaderStage::Pixel, "lit takes 3 arguments"},
        {"dst of a float3", "float4 main() : COLOR0 { return dst(float3(1, 2, 3), 1); }", ShaderStage::Pixel,
         "cannot convert float3 to float4"},
        {"recursion", "float f(float x) { return f(x); }\nfloat4 main() : COLOR0 { return f(1); }", ShaderStage::Pixel,
         "recursion is not supported"},
        {"a vertex program's fifth sampler", "sampler2D s : register(s4);\nfloat4 main(float4 p : POSITION) : POSITION { return p; }",
         ShaderStage::Vertex, "(1,11): error: the registers of s lie beyond the registers"},
        {"a vertex program's texture read at no level", "sampler2D s;\nfloat4 main(float4 p : POSITION) : POSITION { return tex2D(s, p.xy); }",
         ShaderStage::Vertex, "(2,54): error: tex2D in a vertex program (it reads textures with tex2Dlod)"},
        {"a vertex program's texture read with a bias", "sampler2D s;\nfloat4 main(float4 p : POSITION) : POSITION { return tex2Dbias(s, p); }",
         ShaderStage::Vertex, "tex2Dbias in a vertex program"},
        {"an include", "#include \"x.h\"\nfloat4 main() : COLOR0 { return 0; }", ShaderStage::Pixel, "#include is not supported"},
        {"a string", "float4 main() : COLOR0 { return \"a\"; }", ShaderStage::Pixel, "strings are not supported"},
        {"an input semantic of no stream", "float4 main(float4 p : POSITION, float f : FOG) : POSITION { return p; }",
         ShaderStage::Vertex, "input semantic FOG is not supported"},
        {"an #if without #endif", "#if 1\nfloat4 main() : COLOR0 { return 0; }", ShaderStage::Pixel, "#if without #endif"},
        {"a cut-off program", "float4 main() : COLOR0 { return (1", ShaderStage::Pixel, "expected ')' at the end"},
    };
    for (const auto& c : cases) {
        const ShaderTranslation t = Translate(c.text, c.stage);
        EXPECT_FALSE(t.ok) << c.what;
        EXPECT_NE(t.error.find(c.message), std::string::npos) << c.what << ": " << t.error;
        // A refusal must leave no partial GLSL that a caller could hand to the device.
        EXPECT_TRUE(t.glsl.empty()) << c.what;
    }
}

TEST(ShaderTranslationTest, HostileTextsEndInARefusal)
{
    std::vector<std::pair<const char*, std::string>> cases;
    // The parentheses balance, so the depth is the only thing to refuse. A parser that recursed
    // once for each of them without a limit would run out of stack.
    cases.push_back({"deep parentheses", "float4 main() : COLOR0 { return " + std::string(100000, '(') + "1" + std::string(100000, ')') + "; }"});
    cases.push_back({"deep blocks", "float4 main() : COLOR0 { " + std::string(50000, '{') + std::string(50000, '}') + " return 0; }"});
    // Each macro names the one before it twice, so the size doubles at every step: A0 gives 2
    // tokens, A1 gives 4, and A39 would give 2^40, about a million million, from some forty short
    // lines. Expansion has to stop at a limit, not when memory runs out.
    std::string bomb = "#define A0 x x\n";
    for (int i = 1; i < 40; ++i)
        bomb += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
    cases.push_back({"a macro bomb", bomb + "float4 main() : COLOR0 { return A39; }"});
    // Expanding B again inside its own expansion would never end. If it is left alone, as C does,
    // B is an undeclared name, so the text is refused either way.
    cases.push_back({"a macro that names itself", "#define B B + B\nfloat4 main() : COLOR0 { return B; }"});
    std::string nested;
    for (int i = 0; i < 5000; ++i)
        nested += "#if 1\n";
    cases.push_back({"deep #if", nested + "float4 main() : COLOR0 { return 0; }"});
    // The count still fits 32 unsigned bits, but 4000000000 elements of 16 bytes do not. Size
    // arithmetic that wrapped could make the array look small.
    cases.push_back({"a huge array", "float4 big[4000000000];\nfloat4 main() : COLOR0 { return 0; }"});
    // About 1e20, more than a 64-bit integer holds.
    cases.push_back({"a huge number", "float4 main() : COLOR0 { return 99999999999999999999; }"});
    for (const auto& [what, text] : cases) {
        const ShaderTranslation t = Translate(text, ShaderStage::Pixel);
        EXPECT_FALSE(t.ok) << what;
        // Only some message is required, so a limit or its wording can change without touching
        // this test.
        EXPECT_FALSE(t.error.empty()) << what;
    }
}

TEST(ShaderTranslationTest, ConversionsHLSLMakesByItselfAreWrittenOut)
{
    const ShaderTranslation t = Translate(R"(
float4 main(float2 uv : TEXCOORD0, float4 c : COLOR0) : COLOR0
{
    float4 a = 0;
    float3 b = c;
    int n = 2.7;
    float4x4 m = float4x4(1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1);
    float3x3 small = (float3x3)m;
    a.xy = uv * n;
    a.z = fmod(uv.x, 0.5) + saturate(b.y) + lerp(0, 1, 0.5);
    a.w = m._m30 + m._11 + small[1][1];
    return a + (uv.x > 0.5 ? c : float4(b, 1));
}
)",
                                          ShaderStage::Pixel);
    ASSERT_TRUE(t.ok) << t.error;
    // The scalar 0 is spread over the four components of a.
    EXPECT_NE(t.glsl.find("vec4(0.0)"), std::string::npos) << t.glsl;
    // HLSL's fmod keeps the sign of its first argument and GLSL's mod that of the second: for -1
    // and 3 they give -1 and 2. A plain mod would therefore be wrong for negative values.
    EXPECT_NE(t.glsl.find("vl_fmod"), std::string::npos);
    EXPECT_NE(t.glsl.find("mat3x3("), std::string::npos) << "the cast keeps the upper-left block";
}

TEST(ShaderTranslationTest, VertexProgramsReadTexturesAndGiveTheirFogFactor)
{
    const ShaderTranslation vs = Translate(R"(
float4x4 vl_Matrices[5];
sampler2D heights;
sampler2D colours : register(s3);
struct Out { float4 p : POSITION; float4 c : COLOR0; float fog : FOG; };
Out main(float4 p : POSITION, float2 uv : TEXCOORD0)
{
    Out o;
    float4 h = tex2Dlod(heights, float4(uv, 0, 0));
    o.p = mul(vl_Matrices[4], p + float4(0, 0, h.r, 0));
    o.c = tex2Dlod(colours, float4(uv, 0, 2));
    o.fog = h.g;
    return o;
}
)");
    ASSERT_TRUE(vs.ok) << vs.error;
    const ShaderConstant* heights = Named(vs, "heights");
    ASSERT_NE(heights, nullptr);
    EXPECT_EQ(heights->set, SHADER_SET_SAMPLER);
    // heights has no register of its own and gets s0, while colours keeps the s3 it asks for.
    EXPECT_EQ(heights->registerIndex, 0u);
    EXPECT_EQ(Named(vs, "colours")->registerIndex, 3u);
    EXPECT_NE(vs.glsl.find("uniform sampler2D vl_S3;"), std::string::npos) << vs.glsl;
    EXPECT_NE(vs.glsl.find("textureLod(vl_S0"), std::string::npos) << vs.glsl;
    // The FOG semantic without a number is listed as FOG0, the name that the pixel translation
    // below looks for.
    EXPECT_EQ(vs.outputs, (std::vector<std::string>{"COLOR0", "FOG0"}));

    // The pixel program applies the fog: its vertex program's factor when it
    // writes one, else none from the vertices (table fog still applies).
    const char* const pixel = "float4 main(float4 c : COLOR0) : COLOR0 { return c; }";
    const ShaderTranslation fogged = Translate(pixel, ShaderStage::Pixel, &vs.outputs);
    ASSERT_TRUE(fogged.ok) << fogged.error;
    // The vertex program writes a single float, yet the varying is a vec4, so the factor is read
    // from its x.
    EXPECT_NE(fogged.glsl.find("in vec4 vl_v_FOG0;"), std::string::npos) << fogged.glsl;
    EXPECT_NE(fogged.glsl.find("vl_FogMode == 4 ? vl_v_FOG0.x"), std::string::npos) << fogged.glsl;
    const std::vector<std::string> colourOnly{"COLOR0"};
    const ShaderTranslation plain = Translate(pixel, ShaderStage::Pixel, &colourOnly);
    ASSERT_TRUE(plain.ok) << plain.error;
    // The name must be gone from the whole text, not just from the declarations, since reading an
    // undeclared input would not compile. A constant 1.0 stands in its place.
    EXPECT_EQ(plain.glsl.find("vl_v_FOG0"), std::string::npos);
    EXPECT_NE(plain.glsl.find("vl_FogMode == 4 ? 1.0"), std::string::npos) << plain.glsl;
}

} // namespace
