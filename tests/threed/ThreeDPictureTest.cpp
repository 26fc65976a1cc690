// 3D drawing on the OpenGL device (run under xvfb-run), through the built-ins
// of an old-format game's Draw event as compiled code calls them:
// - a lit, fogged scene in perspective: a textured floor, a block, a
//   cylinder, a cone and an ellipsoid, one directional and one point light,
//   compared with tests/threed/data/lit_scene.png;
// - a model's recorded primitive replayed at three places, the third after
//   the draw colour changed (recoloured), with a model of coloured vertices
//   that keeps its colours, compared with tests/threed/data/model_replay.png;
// - a custom vertex format (position, colour, texture coordinate) written
//   into vertex buffers, one submitted with the checker texture, one frozen,
//   compared with tests/threed/data/vertex_format.png;
// - a shader of the container that tints a sprite, the sprite drawn once
//   without and twice with it (two tints), compared with
//   tests/threed/data/shader_tint.png.
// - a vertex program that reads a texture at its vertices (heights and
//   colours of a strip), compared with tests/threed/data/vertex_texture.png;
// - fog while shaders draw: a floor drawn by the fixed function beside one
//   drawn through a shader under table fog, and a strip whose vertex program
//   gives its own fog factor, compared with tests/threed/data/shader_fog.png;
// - the intrinsics lit, dst, frexp and ldexp against worked values, each
//   case compared by a pixel program that paints its cell green or red.
// It also compiles and links a set of programs through the translation on
// the OpenGL device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "Files/Background/Background_Main.h"
#include "Files/Function/Function_VertexBuffer.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_Light.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/Shader_HLSL.h"
#include "Files/Graphics_API/Shader_Main.h"
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Platform/MemoryManager.h"
#include "TexturePages.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/PictureTest.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr int kDraw = 8;

void Call(const char* name, const std::vector<double>& numbers)
{
    RValue result = Builtin_CallNumbers(name, numbers);
    RValue_Free(&result);
}

double Number(const char* name, const std::vector<double>& numbers)
{
    RValue result = Builtin_CallNumbers(name, numbers);
    const double value = RValue_Kind(&result) == KIND_PTR ? double(reinterpret_cast<intptr_t>(result.ptr))
                         : RValue_Kind(&result) == KIND_NUMBER ? result.val
                                                               : -12345;
    RValue_Free(&result);
    return value;
}

// The tint shader: the sprite's texels times the vertex colour times a tint,
// with a stripe of the tint's complement every fourth pixel row.
const char* const kTintVertex = R"(
#define MATRIX_WORLD_VIEW_PROJECTION 4
float4x4 vl_Matrices[5];
struct Out { float4 position : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0)
{
    Out o;
    o.position = mul(vl_Matrices[MATRIX_WORLD_VIEW_PROJECTION], float4(position.xyz, 1.0));
    o.colour = colour;
    o.uv = uv;
    return o;
}
)";
const char* const kTintPixel = R"(
sampler2D vl_BaseTexture;
float4 tint;
float4 main(float4 colour : COLOR0, float2 uv : TEXCOORD0, float2 pixel : VPOS) : COLOR0
{
    float4 c = tex2D(vl_BaseTexture, uv) * colour * tint;
    if (fmod(pixel.y, 4) < 1)
        c.rgb = 1 - tint.rgb;
    return c;
}
)";

// Heights and colours of a strip from a texture read by the vertex program:
// the texels of a row at the vertices' u; v = 1 marks the vertices that rise.
const char* const kHeightsVertex = R"(
float4x4 vl_Matrices[5];
sampler2D heights;
struct Out { float4 position : POSITION; float4 colour : COLOR0; };
Out main(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    Out o;
    float4 h = tex2Dlod(heights, float4(uv.x, 0.25, 0, 0));
    o.position = mul(vl_Matrices[4], float4(position.x, position.y - h.r * 40 * uv.y, position.z, 1.0));
    o.colour = float4(h.rgb, 1);
    return o;
}
)";
const char* const kColourPixel = R"(
float4 main(float4 colour : COLOR0) : COLOR0 { return colour; }
)";

// A textured program that also gives a fog factor of its own (its u).
const char* const kFogVertex = R"(
float4x4 vl_Matrices[5];
struct Out { float4 position : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; float fog : FOG; };
Out main(float4 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0)
{
    Out o;
    o.position = mul(vl_Matrices[4], float4(position.xyz, 1.0));
    o.colour = colour;
    o.uv = uv;
    o.fog = uv.x;
    return o;
}
)";
const char* const kTexturedPixel = R"(
sampler2D vl_BaseTexture;
float4 main(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR0 { return tex2D(vl_BaseTexture, uv) * colour; }
)";

const char* const kPlainVertex = R"(
float4x4 vl_Matrices[5];
float4 main(float4 position : POSITION) : POSITION { return mul(vl_Matrices[4], float4(position.xyz, 1.0)); }
)";

// The intrinsics' cases: what the program computes and the worked value it
// must give, each in a cell of kCaseWidth pixel columns.
constexpr int kCaseWidth = 8;
const struct IntrinsicCase {
    const char* computed;
    const char* expected;
} kIntrinsicCases[] = {
    {"lit(0.5, 0.5, 2)", "float4(1, 0.5, 0.25, 1)"},
    {"lit(-0.2, 0.5, 2)", "float4(1, 0, 0, 1)"},
    {"lit(0.8, -0.1, 3)", "float4(1, 0.8, 0, 1)"},
    {"lit(1, 0.25, 0.5)", "float4(1, 1, 0.5, 1)"},
    {"lit(0.3, 0, 4)", "float4(1, 0.3, 0, 1)"},
    // The distance vector of d = 2 from (., d*d, d*d, .) and (., 1/d, ., 1/d).
    {"dst(float4(0, 4, 4, 0), float4(0, 0.5, 0, 0.5))", "float4(1, 2, 4, 0.5)"},
    {"dst(float4(9, 3, -4, 7), float4(5, 1.5, 8, -0.25))", "float4(1, 4.5, -4, -0.25)"},
    {"Frexp(8)", "float4(0.5, 4, 0, 0)"},
    {"Frexp(-3)", "float4(-0.75, 2, 0, 0)"},
    {"Frexp(0.1)", "float4(0.8, -3, 0, 0)"},
    {"Frexp(0)", "float4(0, 0, 0, 0)"},
    {"Frexp2(float2(1, 1e30))", "float4(0.5, 0.78886090, 1, 100)"},
    {"float4(ldexp(0.75, 3), ldexp(-3, -2), ldexp(1, 0.5), ldexp(5, 0))", "float4(6, -0.75, 1.41421356, 5)"},
    {"float4(ldexp(0.5, 128) / 1e38, ldexp(1, -126) * 1e38, 0, 0)", "float4(1.70141183, 1.17549435, 0, 0)"},
    {"float4(ldexp(float3(1, 2, 3), float3(10, -1, 1)), 0)", "float4(1024, 1, 6, 0)"},
    // frexp and ldexp undo each other.
    {"RoundTrip(float2(123.456, -0.003))", "float4(123.456, -0.003, 7, -8)"},
};

std::string IntrinsicsPixel()
{
    std::string text = R"(
float4 Frexp(float x) { float e; float m = frexp(x, e); return float4(m, e, 0, 0); }
float4 Frexp2(float2 x) { float2 e; float2 m = frexp(x, e); return float4(m.x, m.y, e.x, e.y); }
float4 RoundTrip(float2 x) { float2 e; float2 m = frexp(x, e); return float4(ldexp(m, e), e); }
float4 main(float2 pixel : VPOS) : COLOR0
{
    int k = (int)(pixel.x / )" + std::to_string(kCaseWidth) + R"();
    float4 got = float4(0, 0, 0, 0), want = float4(1, 1, 1, 1);
)";
    int k = 0;
    for (const IntrinsicCase& c : kIntrinsicCases)
        text += "    if (k == " + std::to_string(k++) + ") { got = " + c.computed + "; want = " + c.expected + "; }\n";
    text += R"(
    float4 off = abs(got - want) - 1e-5 * max(1, abs(want));
    return all(off <= 0) ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
}
)";
    return text;
}

vlpack::Shader ShaderOf(const char* name, const std::string& vertex, const std::string& pixel)
{
    vlpack::Shader s;
    s.name = name;
    s.texts[4] = vertex;
    s.texts[5] = pixel;
    return s;
}

// An old-format game whose one page holds a 16 x 16 checker background and sprite.
vlpack::GameDescription SceneGame()
{
    vlpack::Image page;
    page.width = page.height = 16;
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            const uint8_t v = ((x / 8) + (y / 8)) % 2 ? 230 : 110;
            page.rgba.insert(page.rgba.end(), {v, v, uint8_t(v - 40), 255});
        }
    vlpack::GameDescription game;
    game.header.windowWidth = kWidth;
    game.header.windowHeight = kHeight;
    game.textures = {{0, 0, vlpack::EncodePng(page)}};
    vlpack::TexturePage entry;
    entry.width = entry.height = entry.cropWidth = entry.cropHeight = entry.fullWidth = entry.fullHeight = 16;
    game.texturePages = {entry};
    vlpack::Background b;
    b.name = "bg_check";
    b.entry = 0;
    game.backgrounds = {b};
    vlpack::Sprite sprite;
    sprite.name = "spr_check";
    sprite.width = sprite.height = 16;
    sprite.boxRight = sprite.boxBottom = 15;
    sprite.frames = {0};
    game.sprites = {sprite};
    game.shaders = {ShaderOf("sh_tint", kTintVertex, kTintPixel), ShaderOf("sh_heights", kHeightsVertex, kColourPixel),
                    ShaderOf("sh_fog", kFogVertex, kTexturedPixel), ShaderOf("sh_intrinsics", kPlainVertex, IntrinsicsPixel())};
    game.objects = {MakeObject("painter", {{kDraw, 0}})};
    vlpack::Room room = MakeRoom("room", {Placed(0, 100001, 0, 0)});
    room.width = kWidth;
    room.height = kHeight;
    room.colour = 0x806040;
    game.rooms = {room};
    return game;
}

class ThreeDPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
    }
    static void TearDownTestSuite() { PictureTest_CloseDevice(); }
    void TearDown() override
    {
        VertexBuffer_Shutdown();
        D3DModel_FreeAll();
        Shader_FreeAll();
        harness.End();
        LightState_Reset();
        Surface_FreeAll();
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
        Background_DeleteAll();
    }
    // Draws the room into the application surface and compares it with the
    // reference (none: no comparison); `drawn` then looks at the surface.
    void Run(const char* reference, const std::function<void()>& drawn = {})
    {
        Draw_InitDefaults();
        ASSERT_TRUE(harness.Load(SceneGame())) << harness.Error();
        harness.Start();
        ASSERT_TRUE(Start_Frame());
        DrawRoom();
        GraphicsFlush();
        if (reference)
            PictureTest_ExpectApplicationSurface(reference, kWidth, kHeight);
        if (drawn)
            drawn();
        End_Frame(false);
    }
    GameHarness harness;
};

TEST_F(ThreeDPictureTest, ALitFoggedSceneInPerspective)
{
    harness.On(vlpack::EventFunctionName("painter", kDraw, 0), [](CInstance*, CInstance*, RValue*, int, RValue**) {
        // The device outlives each test's game: the filtering is stated, not inherited.
        Call("texture_set_interpolation", {0});
        const double check = Number("background_get_texture", {0});
        Call("d3d_start", {});
        Call("d3d_set_projection_ext", {-170, -210, 150, 0, 0, 10, 0, 0, 1, 45, double(kWidth) / kHeight, 1, 1000});
        Call("d3d_set_lighting", {1});
        Call("d3d_light_define_ambient", {0x303030});
        Call("d3d_light_define_direction", {0, 1, 0.6, -1, 0xB0B0B0});
        Call("d3d_light_enable", {0, 1});
        Call("d3d_light_define_point", {1, 60, -40, 50, 160, 0x2020FF});
        Call("d3d_light_enable", {1, 1});
        Call("d3d_set_fog", {1, 0xC0A080, 260, 480});
        Call("draw_set_colour", {0xFFFFFF});
        Call("d3d_draw_floor", {-150, -150, 0, 150, 150, 0, check, 6, 6});
        Call("draw_set_colour", {0x3080FF});
        Call("d3d_draw_block", {-100, -50, 0, -50, 0, 50, -1, 1, 1});
        Call("draw_set_colour", {0x40E040});
        Call("d3d_draw_cylinder", {-20, -90, 0, 30, -40, 70, -1, 1, 1, 1, 24});
        Call("draw_set_colour", {0xFF8040});
        Call("d3d_draw_cone", {40, 10, 0, 100, 70, 80, -1, 1, 1, 1, 24});
        Call("draw_set_colour", {0xF0F0F0});
        Call("d3d_draw_ellipsoid", {-90, 40, 10, -30, 100, 70, -1, 1, 1, 24});
        Call("d3d_set_fog", {0, 0, 0, 0});
        Call("d3d_set_lighting", {0});
        Call("d3d_end", {});
    });
    Run("tests/threed/data/lit_scene.png");
}

TEST_F(ThreeDPictureTest, ARecordedPrimitiveIsReplayedAndRecoloured)
{
    harness.On(vlpack::EventFunctionName("painter", kDraw, 0), [](CInstance*, CInstance*, RValue*, int, RValue**) {
        // The device outlives each test's game: the filtering is stated, not inherited.
        Call("texture_set_interpolation", {0});
        const double star = Number("d3d_model_create", {}), coloured = Number("d3d_model_create", {});
        Call("d3d_model_primitive_begin", {star, PRIM_TRIANGLEFAN});
        Call("d3d_model_vertex", {star, 0, 0, 0});
        for (int i = 0; i <= 10; ++i) {
            const double r = i % 2 ? 8 : 20, a = i * 3.14159265 / 5;
            Call("d3d_model_vertex", {star, r * std::cos(a), r * std::sin(a), 0});
        }
        Call("d3d_model_primitive_end", {star});
        Call("d3d_model_primitive_begin", {coloured, PRIM_TRIANGLELIST});
        Call("d3d_model_vertex_colour", {coloured, 0, -16, 0, 0x0000FF, 1});
        Call("d3d_model_vertex_colour", {coloured, 16, 14, 0, 0x00FF00, 1});
        Call("d3d_model_vertex_colour", {coloured, -16, 14, 0, 0xFF0000, 1});
        Call("d3d_model_primitive_end", {coloured});
        Call("draw_set_colour", {0x00FFFF});
        Call("d3d_model_draw", {star, 30, 40, 0, -1});
        Call("d3d_model_draw", {star, 80, 40, 0, -1});
        Call("d3d_model_draw", {coloured, 55, 90, 0, -1});
        Call("draw_set_colour", {0xFF40C0});
        Call("d3d_model_draw", {star, 130, 40, 0, -1});
        Call("d3d_model_draw", {coloured, 115, 90, 0, -1});
    });
    Run("tests/threed/data/model_replay.png");
}

TEST_F(ThreeDPictureTest, AShaderOfTheContainerTintsASprite)
{
    harness.On(vlpack::EventFunctionName("painter", kDraw, 0), [](CInstance*, CInstance*, RValue*, int, RValue**) {
        // The device outlives each test's game: the filtering is stated, not inherited.
        Call("texture_set_interpolation", {0});
        EXPECT_EQ(Number("shader_is_compiled", {0}), 1);
        Call("draw_sprite_ext", {0, 0, 10, 50, 3, 3, 0, 0xFFFFFF, 1});
        Call("shader_set", {0});
        RValue name = harness::Str("tint");
        RValue id = Builtin_Call("shader_get_uniform", {harness::Num(0), name}, nullptr);
        const double tint = id.val;
        Call("shader_set_uniform_f", {tint, 1, 0.5, 0.2, 1});
        Call("draw_sprite_ext", {0, 0, 60, 50, 3, 3, 0, 0xFFFFFF, 1});
        Call("shader_set_uniform_f", {tint, 0.2, 0.6, 1, 1});
        Call("draw_sprite_ext", {0, 0, 110, 50, 3, 3, 0, 0xFFFFFF, 1});
        Call("shader_reset", {});
        Call("draw_sprite_ext", {0, 0, 60, 100, 1, 1, 0, 0xFFFFFF, 1});
    });
    Run("tests/threed/data/shader_tint.png");
}

// Programs that use the language's features compile and link on the device.
TEST_F(ThreeDPictureTest, TranslatedProgramsCompileAndLinkOnTheDevice)
{
    const char* const vertex = R"(
#define BONES 4
float4x4 vl_Matrices[5];
row_major float4x3 bones[BONES];
float3 offsets[3] : register(c60);
int count : register(i2);
bool wave;
struct In { float4 p : POSITION; float3 n : NORMAL; float4 w : BLENDWEIGHT; float4 i : BLENDINDICES; float2 uv : TEXCOORD0; float2 uv2 : TEXCOORD1; };
struct Out { float4 p : POSITION; float4 c : COLOR0; float4 c1 : COLOR1; float3 n : TEXCOORD0; float2 uv : TEXCOORD1; float fog : FOG; float size : PSIZE; };
static const float3 up = float3(0, 0, 1);
float3 Skin(float3 p, float4 weights, float4 indices)
{
    float3 r = 0;
    [unroll] for (int k = 0; k < BONES; ++k)
        r += mul(float4(p, 1), bones[(int)indices[k]]) * weights[k];
    return r;
}
void Shift(inout float3 p, out float2 d) { p += offsets[0]; d = p.xy; }
Out main(In i)
{
    Out o = (Out)0;
    float3 p = Skin(i.p.xyz, i.w, i.i);
    float2 d;
    Shift(p, d);
    if (wave && count > 0) { float s, c; sincos(p.x, s, c); p.z += s * c; }
    o.p = mul(float4(p, 1), transpose(vl_Matrices[4]));
    o.n = normalize(mul((float3x3)vl_Matrices[2], i.n)) + cross(up, i.n) * dot(i.n, up);
    o.c = float4(abs(d), length(p), 1);
    o.c1 = lerp(float4(0,0,0,1), float4(1,1,1,1), saturate(p.z));
    o.uv = i.uv * 2 + i.uv2;
    o.fog = 1;
    o.size = 2;
    return o;
}
)";
    const char* const pixel = R"(
sampler2D base : register(s0);
sampler detail : register(s3) = sampler_state { Texture = <detailTex>; MinFilter = Linear; };
texture detailTex;
float4 colours[4];
float4x4 tinting;
float threshold = 0.5;
struct In { float4 c : COLOR0; float4 c1 : COLOR1; float3 n : TEXCOORD0; float2 uv : TEXCOORD1; float face : VFACE; };
struct Out { float4 c0 : COLOR0; float4 c1 : COLOR1; float depth : DEPTH; };
float Luma(float3 c) { return dot(c, float3(0.299, 0.587, 0.114)); }
Out main(In i)
{
    Out o;
    float4 t = tex2D(base, i.uv) * tex2Dlod(detail, float4(i.uv, 0, 1)) + tex2Dbias(base, float4(i.uv, 0, -1));
    clip(t.a - 0.01);
    int k = (int)floor(frac(Luma(t.rgb)) * 3.99);
    float4 c = mul(t, tinting) * colours[k] * i.c;
    c.rgb = any(c.rgb > threshold) ? pow(max(c.rgb, 0.001), 2.2) : exp2(c.rgb) - 1;
    c.a = step(0.5, i.face) + ddx(i.uv.x) + ddy(i.uv.y) + fwidth(i.uv.x);
    o.c0 = all(isfinite(c)) ? c : float4(1, 0, 1, 1);
    o.c1 = float4(i.n * 0.5 + 0.5, 1) + i.c1;
    o.depth = smoothstep(0, 1, i.uv.x) * rsqrt(4) + log10(10) * atan2(1, 1) / 4;
    return o;
}
)";
    const ShaderTranslation vs = Shader_TranslateHLSL(vertex, std::strlen(vertex), ShaderStage::Vertex, nullptr);
    ASSERT_TRUE(vs.ok) << vs.error;
    const ShaderTranslation ps = Shader_TranslateHLSL(pixel, std::strlen(pixel), ShaderStage::Pixel, &vs.outputs);
    ASSERT_TRUE(ps.ok) << ps.error;
    Host::GraphicsDevice* device = GR_D3D_Device();
    Host::GraphicsShader* v = nullptr;
    Host::GraphicsShader* p = nullptr;
    Host::Gfx::ShaderLog log;
    ASSERT_EQ(device->CreateVertexShader(vs.glsl.c_str(), &v, &log), Host::Gfx::OK) << log.text << "\n" << vs.glsl;
    ASSERT_EQ(device->CreatePixelShader(ps.glsl.c_str(), &p, &log), Host::Gfx::OK) << log.text << "\n" << ps.glsl;
    EXPECT_EQ(device->LinkShaders(v, p, &log), Host::Gfx::OK) << log.text;
    // A stage the compiler refuses comes back with its messages.
    Host::GraphicsShader* broken = nullptr;
    EXPECT_NE(device->CreatePixelShader("#version 330 core\nvoid main() { undeclared = 1; }\n", &broken, &log), Host::Gfx::OK);
    EXPECT_NE(std::string(log.text).find("undeclared"), std::string::npos) << log.text;
    v->Release();
    p->Release();
}

TEST_F(ThreeDPictureTest, ACustomVertexFormatDrawnFromVertexBuffers)
{
    harness.On(vlpack::EventFunctionName("painter", kDraw, 0), [](CInstance*, CInstance*, RValue*, int, RValue**) {
        // The device outlives each test's game: the filtering is stated, not inherited.
        Call("texture_set_interpolation", {0});
        const double check = Number("background_get_texture", {0});
        Call("vertex_format_begin", {});
        Call("vertex_format_add_position", {});
        Call("vertex_format_add_colour", {});
        Call("vertex_format_add_texcoord", {});
        const double format = Number("vertex_format_end", {});
        const double quad = Number("vertex_create_buffer", {});
        Call("vertex_begin", {quad, format});
        // Two triangles, corners coloured, the texture repeated twice across.
        const double corners[6][5] = {{10, 10, 0xFFFFFF, 0, 0}, {90, 10, 0x00FFFF, 2, 0}, {90, 70, 0xFF00FF, 2, 2},
                                      {90, 70, 0xFF00FF, 2, 2}, {10, 70, 0x40FF40, 0, 2}, {10, 10, 0xFFFFFF, 0, 0}};
        for (const auto& c : corners) {
            Call("vertex_position", {quad, c[0], c[1]});
            Call("vertex_colour", {quad, c[2], 1});
            Call("vertex_texcoord", {quad, c[3], c[4]});
        }
        Call("vertex_end", {quad});
        Call("texture_set_repeat", {1});
        Call("vertex_submit", {quad, PRIM_TRIANGLELIST, check});
        Call("texture_set_repeat", {0});
        // A hexagon of six triangles, frozen and drawn from its device buffer.
        const double fan = Number("vertex_create_buffer", {});
        Call("vertex_begin", {fan, format});
        for (int i = 0; i < 6; ++i)
            for (int corner = 0; corner < 3; ++corner) {
                // The centre, then two points of the rim.
                const double a = (i + corner - 1) * 3.14159265 / 3, r = corner == 0 ? 0 : 28;
                Call("vertex_position", {fan, 125 + r * std::cos(a), 60 + r * std::sin(a)});
                Call("vertex_argb", {fan, corner == 0 ? 0xFFFFFFFF : (i % 2 ? 0x80FF2020 : 0xFF2020FF)});
                Call("vertex_texcoord", {fan, 0, 0});
            }
        Call("vertex_end", {fan});
        Call("vertex_freeze", {fan});
        Call("vertex_submit", {fan, PRIM_TRIANGLELIST, -1});
    });
    Run("tests/threed/data/vertex_format.png");
}

TEST_F(ThreeDPictureTest, AVertexProgramReadsATextureAtItsVertices)
{
    harness.On(vlpack::EventFunctionName("painter", kDraw, 0), [](CInstance*, CInstance*, RValue*, int, RValue**) {
        // The device outlives each test's game: the filtering is stated, not inherited.
        Call("texture_set_interpolation", {0});
        EXPECT_EQ(Number("shader_is_compiled", {1}), 1);
        Call("shader_set", {1});
        RValue name = harness::Str("heights");
        RValue stage = Builtin_Call("shader_get_sampler_index", {harness::Num(1), name}, nullptr);
        EXPECT_EQ(stage.val, 0) << "the vertex program's first sampler";
        Call("texture_set_stage", {stage.val, Number("background_get_texture", {0})});
        // A strip of 16 columns across the checker's row: its top edge rises
        // by the texels' red, and the strip takes their colours.
        Call("draw_primitive_begin_texture", {PRIM_TRIANGLESTRIP, -1});
        for (int i = 0; i <= 16; ++i) {
            const double u = (i + 0.5) / 17.0;
            Call("draw_vertex_texture", {10.0 + i * 140.0 / 16, 100, u, 1});
            Call("draw_vertex_texture", {10.0 + i * 140.0 / 16, 110, u, 0});
        }
        Call("draw_primitive_end", {});
        Call("shader_reset", {});
        Call("texture_set_stage", {0, -1});
    });
    Run("tests/threed/data/vertex_texture.png");
}

TEST_F(ThreeDPictureTest, FogAppliesWhileShadersDraw)
{
    harness.On(vlpack::EventFunctionName("painter", kDraw, 0), [](CInstance*, CInstance*, RValue*, int, RValue**) {
        // The device outlives each test's game: the filtering is stated, not inherited.
        Call("texture_set_interpolation", {0});
        const double check = Number("background_get_texture", {0});
        EXPECT_EQ(Number("shader_is_compiled", {2}), 1);
        Call("d3d_start", {});
        Call("d3d_set_projection_ext", {0, -260, 70, 0, 0, 0, 0, 0, 1, 60, double(kWidth) / kHeight, 1, 2000});
        Call("d3d_set_fog", {1, 0xC0A080, 150, 600});
        Call("draw_set_colour", {0xFFFFFF});
        // Table fog by depth: the fixed function's floor (x < 0, the picture's
        // right half) beside the shader's.
        Call("d3d_draw_floor", {-160, -100, 0, -4, 600, 0, check, 4, 12});
        Call("shader_set", {2});
        Call("d3d_draw_floor", {4, -100, 0, 160, 600, 0, check, 4, 12});
        Call("shader_reset", {});
        Call("d3d_end", {});
        Call("d3d_set_projection_ortho", {0, 0, kWidth, kHeight, 0});
        // Without a table mode the vertex program's own factor: its u, from
        // all fog at the left end of the strip to none at the right.
        Call("d3d_set_fog", {1, 0x2040C0, 0, 1});
        g_GPUState.SetRenderState(GPU_RS_FOGTABLEMODE, 0);
        Call("shader_set", {2});
        Call("draw_primitive_begin_texture", {PRIM_TRIANGLESTRIP, check});
        Call("draw_vertex_texture", {10, 100, 0, 0});
        Call("draw_vertex_texture", {10, 116, 0, 1});
        Call("draw_vertex_texture", {150, 100, 1, 0});
        Call("draw_vertex_texture", {150, 116, 1, 1});
        Call("draw_primitive_end", {});
        Call("shader_reset", {});
        Call("d3d_set_fog", {0, 0, 0, 0});
    });
    Run("tests/threed/data/shader_fog.png");
}

TEST_F(ThreeDPictureTest, IntrinsicsGiveTheirWorkedValues)
{
    harness.On(vlpack::EventFunctionName("painter", kDraw, 0), [](CInstance*, CInstance*, RValue*, int, RValue**) {
        EXPECT_EQ(Number("shader_is_compiled", {3}), 1);
        Call("shader_set", {3});
        Call("draw_rectangle", {0, 0, kWidth, kHeight, 0});
        Call("shader_reset", {});
    });
    Run(nullptr, [] {
        uint8_t* pixels =
            GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(Surface_GetApplicationSurface())), 0, 0, kWidth, kHeight);
        ASSERT_NE(pixels, nullptr);
        int k = 0;
        for (const IntrinsicCase& c : kIntrinsicCases) {
            const uint8_t* bgra = pixels + (size_t(kHeight / 2) * kWidth + size_t(k++ * kCaseWidth + kCaseWidth / 2)) * 4;
            EXPECT_TRUE(bgra[0] == 0 && bgra[1] == 255 && bgra[2] == 0)
                << c.computed << " is not " << c.expected << " (red " << int(bgra[2]) << ", green " << int(bgra[1]) << ")";
        }
        MemoryManager::Free(pixels);
    });
}

} // namespace
