// Shaders of a container through their built-ins on the recording device:
// compiling at load, refused programs (an invalid record, a bad constant
// table) and their fatal report when set, uniform lookups and the register
// uploads (transposed for shaders of type 1), the engine's uniforms when a
// shader becomes current, and the base texture's stage.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Graphics/Graphics_LayerDraw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics_API/Graphics_Light.h"
#include "Files/Graphics_API/Shader_Main.h"
#include "Files/Room/Layer_Main.h"
#include "Files/Room/Room_Functions.h"
#include "graphics_draw/DrawFixture.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

using harness::Num;
using harness::Str;

// Loads small games whose shaders are HLSL text, calls the shader built-ins by name and checks the
// programs, registers and texture stages that reach the recording device. A shader's handle is its
// position in the list given to the game. Most tests load, make a shader current, clear the call
// log, make one call and read back the registers it wrote. The order matters, because becoming
// current uploads the engine's uniforms as well. The current shader is shared state that the
// uniform setters, matrix changes, the batch and layer drawing all depend on.
const char* const kVertex = R"(
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
float4x4 vl_Matrices[5];
VS_OUT main(float4 pos : POSITION, float4 col : COLOR0, float2 uv : TEXCOORD0)
{
    VS_OUT o;
    o.pos = mul(vl_Matrices[4], pos);
    o.col = col;
    o.uv = uv;
    return o;
}
)";

// Holds one uniform for each kind of lookup and upload tested. An HLSL compiler may leave unused
// globals out of the constant table, so main reads every one of them. The sampler sits at s2 so
// that a stage of 0 cannot pass for the right answer, and a test below expects tint at register 0.
const char* const kPixel = R"(
sampler2D vl_BaseTexture : register(s2);
float4 tint;
float3x3 _swizzle;
float4 pairs[2];
float4x4 table[2];
float4 vl_Lights_Colour[8];
float4 vl_AmbientColour;
bool vl_LightingEnabled;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
    float4 c = tex2D(vl_BaseTexture, uv) * col * tint;
    c.rgb = mul(_swizzle, c.rgb) + pairs[1].xyz + table[1][0].xyz + vl_Lights_Colour[0].rgb * vl_AmbientColour.rgb;
    return vl_LightingEnabled ? c : c.bgra;
}
)";

// Fills a shader record: text 4 is the vertex program and text 5 the pixel program. The type
// decides whether matrix uniforms are transposed on upload.
vlpack::Shader ShaderOf(const std::string& name, uint32_t type, const std::string& vertex, const std::string& pixel)
{
    vlpack::Shader s;
    s.name = name;
    s.type = type;
    s.texts[4] = vertex;
    s.texts[5] = pixel;
    // Text that is no valid program, so a load that read this slot would not compile.
    s.texts[0] = "ignored by this back end";
    s.attributes = {"in_Position", "in_Colour"};
    return s;
}

class ShaderBuiltinsTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Open();
    }
    // Goes back in the reverse order of setting up: the built-ins first, then the game, then its
    // shaders, all while the drawing fixture beneath is still up.
    void TearDown() override
    {
        builtins.reset();
        game.End();
        Shader_FreeAll();
        DrawTest::TearDown();
    }
    // Adds one empty object and one empty room to the shaders. A failed ASSERT leaves only this
    // function, so the built-ins are created only after a load that worked.
    void Load(std::vector<vlpack::Shader> shaders)
    {
        vlpack::GameDescription g;
        g.shaders = std::move(shaders);
        g.objects = {MakeObject("obj", {})};
        g.rooms = {MakeRoom("room0", {})};
        ASSERT_TRUE(game.Load(g)) << game.Error();
        builtins = std::make_unique<BuiltinHarness>(std::initializer_list<BuiltinHarness::RegisterGroup>{Shader_RegisterFunctions});
    }
    BuiltinCall Call(const std::string& name, std::vector<RValue> args = {}) { return builtins->Call(name, std::move(args)); }
    // For calls that must succeed: any report from the built-in fails the test and shows its first
    // message.
    double Number(const std::string& name, std::vector<RValue> args = {})
    {
        BuiltinCall call = Call(name, std::move(args));
        EXPECT_TRUE(call.Quiet()) << name << ": " << (call.reports.empty() ? "" : call.reports[0]);
        return call.Real();
    }
    // The float registers the last upload of the pixel program wrote from start.
    std::vector<float> PixelFloats(uint32_t start)
    {
        // Keeps only uploads to the pixel program (first argument 1), of float registers (second
        // argument 0), that begin exactly at start. Each match overwrites the one before, and with
        // no match the result is empty.
        std::vector<float> values;
        for (const Host::RecordedCall& c : Calls())
            if (c.kind == Host::RecordedCall::Kind::SetShaderConstant && c.args[0] == 1 && c.args[1] == 0 && c.args[2] == start) {
                values.resize(c.vertices.size() / 4);
                // The log keeps the constants as raw bytes, four to a float, so they are copied
                // rather than read in place.
                std::memcpy(values.data(), c.vertices.data(), c.vertices.size());
            }
        return values;
    }
    GameHarness game;
    std::unique_ptr<BuiltinHarness> builtins;
};

TEST_F(ShaderBuiltinsTest, ShadersCompileAtLoadAndFailuresAreReportedWhenSet)
{
    // Handle 0 compiles, handle 1 has an empty pixel program and handle 2 puts two constants in
    // the same register. The two failures do not stop the game from loading.
    Load({ShaderOf("sh_tint", 2, kVertex, kPixel), ShaderOf("sh_empty", 2, kVertex, ""),
          ShaderOf("sh_overlap", 2, kVertex, "float4 a : register(c0);\nfloat4 b : register(c0);\nfloat4 main() : COLOR0 { return a + b; }")});
    EXPECT_EQ(Shader_Count(), 3);
    EXPECT_EQ(Number("shader_is_compiled", {Num(0)}), 1);
    EXPECT_EQ(Number("shader_is_compiled", {Num(1)}), 0);
    EXPECT_EQ(Number("shader_is_compiled", {Num(2)}), 0);
    EXPECT_EQ(Shader_FindByName("sh_overlap"), 2);
    EXPECT_NE(debug.text.find("Invalid shader (is it marked as incompatible type for this target?) \"sh_empty\":\n"), std::string::npos)
        << debug.text;
    // (2,8) is line and column: the name b is the eighth character of the second line.
    EXPECT_NE(debug.text.find("Error in fragment shader \"sh_overlap\"\n\n (2,8): error: the registers of b lie overlapping a\n"),
              std::string::npos)
        << debug.text;
    // Loading only writes to the debug text; the failure becomes a report when the game tries to
    // use the shader.
    BuiltinCall empty = Call("shader_set", {Num(1)});
    ASSERT_EQ(empty.reports.size(), 1u);
    EXPECT_NE(empty.reports[0].find("FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_empty\n\n\nInvalid shader\n"), std::string::npos)
        << empty.reports[0];
    BuiltinCall overlap = Call("shader_set", {Num(2)});
    ASSERT_EQ(overlap.reports.size(), 1u);
    EXPECT_NE(overlap.reports[0].find("FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_overlap\n\n\n(2,8): error:"),
              std::string::npos);
    // Handle 7 is past the three loaded shaders.
    EXPECT_EQ(Call("shader_set", {Num(7)}).reports, std::vector<std::string>{"Illegal shader handle"});
    EXPECT_EQ(Call("shader_is_compiled", {Num(-2)}).reports.size(), 1u);
    EXPECT_EQ(Number("shaders_are_supported"), 1);
}

TEST_F(ShaderBuiltinsTest, UniformsAreFoundByNameAndUploadedToTheirRegisters)
{
    Load({ShaderOf("sh_one", 1, kVertex, kPixel), ShaderOf("sh_two", 2, kVertex, kPixel)});
    EXPECT_EQ(Number("shader_get_uniform", {Num(0), Str("swizzle")}), Number("shader_get_uniform", {Num(0), Str("_swizzle")}))
        << "a leading underscore is found without it";
    EXPECT_EQ(Number("shader_get_uniform", {Num(0), Str("nothing")}), -1);
    EXPECT_EQ(Number("shader_get_sampler_index", {Num(0), Str("vl_BaseTexture")}), 2);
    EXPECT_EQ(Call("shader_get_uniform", {Num(9), Str("tint")}).reports, std::vector<std::string>{"Illegal shader handle"});
    // The handle is an index into the program's uniform list. Both shaders are built from the same
    // texts, so it serves for either below.
    const double swizzle = Number("shader_get_uniform", {Num(0), Str("swizzle")});
    const ShaderUniform& u = Shader_Get(0)->native->uniforms[size_t(swizzle)];
    EXPECT_EQ(u.registerCount, 3u);
    // Three rows by three columns.
    EXPECT_EQ(u.rowsColumns, 9u);
    // A float3x3 from nine values: transposed in a shader of type 1, as given in one of type 2.
    for (int shader : {0, 1}) {
        Number("shader_set", {Num(shader)});
        // Cleared after shader_set, so that the engine's uniforms sent on becoming current are not
        // in the log.
        ClearCalls();
        std::vector<double> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        RValue array;
        RValue_SetUndefined(&array);
        RValue_MakeRealArray(&array, 9, nine.data());
        Number("shader_set_uniform_f_array", {Num(swizzle), array});
        const std::vector<float> regs = PixelFloats(u.registerIndex);
        // Three registers of four floats each: every group of three values is padded with a 0.
        ASSERT_EQ(regs.size(), 12u);
        // For type 1 the values 1, 4, 7 share a register, for type 2 the values 1, 2, 3.
        const std::vector<float> expected = shader == 0 ? std::vector<float>{1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0}
                                                        : std::vector<float>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
        EXPECT_EQ(regs, expected) << "shader " << shader;
    }
    // A float4 array from eight values goes straight into two registers.
    const double pairs = Number("shader_get_uniform", {Num(1), Str("pairs")});
    const uint32_t pairsRegister = Shader_Get(1)->native->uniforms[size_t(pairs)].registerIndex;
    std::vector<double> eight = {1, 2, 3, 4, 5, 6, 7, 8};
    RValue array;
    RValue_SetUndefined(&array);
    RValue_MakeRealArray(&array, 8, eight.data());
    ClearCalls();
    Number("shader_set_uniform_f_array", {Num(pairs), array});
    EXPECT_EQ(PixelFloats(pairsRegister), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Matrix arrays: 20 values make one matrix; 15 are refused.
    const double table = Number("shader_get_uniform", {Num(1), Str("table")});
    std::vector<double> twenty(20, 2.0);
    RValue matrices;
    RValue_SetUndefined(&matrices);
    RValue_MakeRealArray(&matrices, 20, twenty.data());
    ClearCalls();
    Number("shader_set_uniform_matrix_array", {Num(table), matrices});
    // 20 / 16 is one whole matrix, so 16 floats are uploaded and the four left over are not.
    EXPECT_EQ(PixelFloats(Shader_Get(1)->native->uniforms[size_t(table)].registerIndex).size(), 16u);
    RValue fifteen;
    RValue_SetUndefined(&fifteen);
    RValue_MakeRealArray(&fifteen, 15, twenty.data());
    EXPECT_EQ(Call("shader_set_uniform_matrix_array", {Num(table), fifteen}).reports, std::vector<std::string>{"Illegal array count"});
    // A plain number where the built-in needs an array.
    EXPECT_EQ(Call("shader_set_uniform_f_array", {Num(table), Num(3)}).reports, std::vector<std::string>{"Illegal argument type"});
    // One to four values; missing ones are 0.
    const double tint = Number("shader_get_uniform", {Num(1), Str("tint")});
    ClearCalls();
    Number("shader_set_uniform_f", {Num(tint), Num(0.5), Num(0.25)});
    EXPECT_EQ(PixelFloats(0), (std::vector<float>{0.5f, 0.25f, 0, 0}));
    EXPECT_EQ(Number("shader_current"), 1);
    Number("shader_reset");
    EXPECT_EQ(Number("shader_current"), -1);
    EXPECT_EQ(Call("shader_reset", {Num(1)}).reports, std::vector<std::string>{"Illegal argument count"});
    // With the shader reset there is no program to receive the value, so the setter answers false.
    EXPECT_FALSE(Shader_SetUniformFloat(int(tint), 1, std::vector<float>{1}.data())) << "no current shader";
}

TEST_F(ShaderBuiltinsTest, BecomingCurrentFeedsTheEngineUniformsAndTheBaseStage)
{
    Load({ShaderOf("sh_tint", 2, kVertex, kPixel)});
    // Like the draw colours, this holds blue in the third byte, so the shader receives (0, 0, 1)
    // with a last component of 0.
    g_LightState.ambient = 0x00FF0000; // blue
    // The second component of light 0, which arrives as float 1 of the uploaded colours.
    g_LightState.colour[0][1] = 0.5f;
    g_LightState.enabled[0] = 1.0f;
    g_LightState.lighting = 1;
    ClearCalls();
    Number("shader_set", {Num(0)});
    size_t shaders = 0, matrices = 0;
    for (const Host::RecordedCall& c : Calls()) {
        shaders += c.kind == Host::RecordedCall::Kind::SetShader;
        // Counts uploads to the vertex program from register 0 that are 20 registers long: 5
        // matrices x 4 rows.
        if (c.kind == Host::RecordedCall::Kind::SetShaderConstant && c.args[0] == 0 && c.args[2] == 0)
            matrices += c.args[3] == 20;
    }
    EXPECT_EQ(shaders, 2u);
    EXPECT_EQ(matrices, 1u) << "the five matrices";
    const ShaderRecord* r = Shader_Get(0);
    const uint32_t ambient = r->native->uniforms[size_t(r->ambientColour)].registerIndex;
    EXPECT_EQ(PixelFloats(ambient), (std::vector<float>{0, 0, 1, 0}));
    const std::vector<float> colours = PixelFloats(r->native->uniforms[size_t(r->lightsColour)].registerIndex);
    // Eight lights of four floats each, uploaded as one block even though only the first light is
    // on.
    ASSERT_EQ(colours.size(), 32u);
    EXPECT_EQ(colours[1], 0.5f);
    // A matrix change while current reaches the shader.
    ClearCalls();
    Matrix4 world;
    Matrix_BuildTranslation(&world, 1, 2, 3);
    GR_D3D_SetMatrix(MATRIX_WORLD, world);
    // Exactly one upload: the matrices are sent again, the lighting uniforms are not.
    EXPECT_EQ(Count(Host::RecordedCall::Kind::SetShaderConstant), 1u);
    // The batch binds its texture to the shader's base-texture stage.
    EXPECT_EQ(Shader_BaseTextureStage(), 2);
    const int texture = SolidTexture(4, 4);
    ClearCalls();
    Draw_PrimitiveBegin(PRIM_TRIANGLELIST, texture);
    for (int i = 0; i < 3; ++i)
        Draw_VertexTexture(float(i), 0, 0, 0);
    Draw_PrimitiveEnd();
    // The batch holds its vertices back, so the flush is needed before the texture binding shows
    // in the log.
    GraphicsFlush();
    bool stageTwo = false;
    for (const Host::RecordedCall& c : Calls())
        stageTwo = stageTwo || (c.kind == Host::RecordedCall::Kind::SetTexture && c.args[0] == 2 && c.object == DeviceTextureOf(texture));
    EXPECT_TRUE(stageTwo);
    Number("shader_reset");
    // Without a shader the base texture returns to stage 0.
    EXPECT_EQ(Shader_BaseTextureStage(), 0);
    EXPECT_EQ(Number("texture_get_texel_width", {Num(-1)}), 1);
    // One texel of a 4 x 4 texture is 1 / 4 of its height; with -1 for no texture the answer is 1.
    EXPECT_EQ(Number("texture_get_texel_height", {Num(texture)}), 0.25);
}

// Builds its own description instead of using Load, because it needs layers in the room, the major
// version set to 2, a started game and the layer functions registered.
TEST_F(ShaderBuiltinsTest, ALayersShaderIsCurrentWhileTheLayerDraws)
{
    vlpack::GameDescription g;
    g.header.majorVersion = 2;
    g.shaders = {ShaderOf("sh_tint", 2, kVertex, kPixel)};
    g.objects = {MakeObject("obj", {})};
    vlpack::Room room = MakeRoom("room0", {});
    // Two layers of type 1, each with its own background colour. The larger depth is further back,
    // so the one at 200 draws before the one at 100.
    vlpack::RoomLayer front, back;
    front.name = "Front", front.id = 1, front.type = 1, front.depth = 100, front.backgroundColour = 0xFF00FF00;
    back.name = "Back", back.id = 2, back.type = 1, back.depth = 200, back.backgroundColour = 0xFFFF0000;
    room.layers = {front, back};
    g.rooms = {room};
    ASSERT_TRUE(game.Load(g)) << game.Error();
    game.Start();
    builtins = std::make_unique<BuiltinHarness>(std::initializer_list<BuiltinHarness::RegisterGroup>{Shader_RegisterFunctions, InitLayerFunctions});
    EXPECT_TRUE(Call("layer_shader", {Str("Back"), Num(0)}).Quiet());
    EXPECT_EQ(Number("layer_get_shader", {Str("Back")}), 0);
    ClearCalls();
    Room_DrawLayers(DrawRect{0, 0, 640, 480});
    // The back layer draws first under the shader, which is reset before the front layer.
    std::vector<const void*> set;
    // Sorts the draws by the program bound at that moment. Each SetShader call replaces current,
    // so it is null again once the reset has gone through.
    size_t drawsUnderShader = 0, drawsWithout = 0;
    const void* current = nullptr;
    for (const Host::RecordedCall& c : Calls()) {
        if (c.kind == Host::RecordedCall::Kind::SetShader) {
            set.push_back(c.object);
            current = c.object;
        } else if (c.kind == Host::RecordedCall::Kind::DrawPrimitive || c.kind == Host::RecordedCall::Kind::DrawPrimitiveUP) {
            (current ? drawsUnderShader : drawsWithout)++;
        }
    }
    // Two further calls here would mean that the front layer had touched the shader as well.
    ASSERT_EQ(set.size(), 4u) << "vertex and pixel programs set, then none of each";
    EXPECT_NE(set[0], nullptr);
    EXPECT_NE(set[1], nullptr);
    EXPECT_EQ(set[2], nullptr);
    EXPECT_EQ(set[3], nullptr);
    EXPECT_GE(drawsUnderShader, 1u);
    // At least one draw after the reset shows that the front layer does not inherit the back
    // layer's shader.
    EXPECT_GE(drawsWithout, 1u);
    EXPECT_EQ(Number("shader_current"), -1);
}

TEST_F(ShaderBuiltinsTest, AChunkOfNoShadersLeavesNoneToSet)
{
    vlpack::GameDescription g;
    g.objects = {MakeObject("obj", {})};
    g.rooms = {MakeRoom("room0", {})};
    // The chunk is present but holds just four zero bytes, a count of 0 shaders.
    g.extraChunks = {{"SHDR", std::vector<uint8_t>(4, 0)}};
    ASSERT_TRUE(game.Load(g)) << game.Error();
    builtins = std::make_unique<BuiltinHarness>(std::initializer_list<BuiltinHarness::RegisterGroup>{Shader_RegisterFunctions});
    EXPECT_EQ(Shader_Count(), 0);
    // -1 stands for no shader and is accepted quietly even with none loaded, unlike the handle 7
    // above.
    EXPECT_TRUE(Call("shader_set", {Num(-1)}).Quiet());
    EXPECT_EQ(Number("shader_current"), -1);
}

} // namespace
