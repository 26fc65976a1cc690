// A bytecode game run by the real runner sets its shader, sets a uniform and
// draws through it, and resets it: what shader_current and
// shader_is_compiled answer on the way.
#include <gtest/gtest.h>

#include "Assembler.h"
#include "support/GameBuilders.h"
#include "support/GameProcess.h"

namespace {

const char* const kVertex = R"(
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; };
float4x4 vl_Matrices[5];
VS_OUT main(float4 pos : POSITION, float4 col : COLOR0)
{
    VS_OUT o;
    o.pos = mul(vl_Matrices[4], pos);
    o.col = col;
    return o;
}
)";

const char* const kPixel = R"(
float4 tint;
float4 main(float4 col : COLOR0) : COLOR0 { return col * tint; }
)";

TEST(ShaderProcess, ABytecodeGameSetsUsesAndResetsItsShader)
{
    vlpack::GameDescription game;
    vlpack::Shader shader;
    shader.name = "sh_tint";
    shader.texts[4] = kVertex;
    shader.texts[5] = kPixel;
    shader.attributes = {"in_Position", "in_Colour"};
    game.shaders = {shader};
    game.objects = {MakeObject("obj_main", {{8, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    game.bytecode.localCount = 1;
    const char* const print = "call.i show_debug_message 1\npopz.v\n";
    // Draw: the shader is compiled, set (current 0), its uniform found and set,
    // (the vertex program's constant comes first: index 1), a rectangle drawn through it, then reset (current -1); the game ends.
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 8, 0),
                     std::string("push.d 0\nconv.d.v\ncall.i shader_is_compiled 1\n") + print +
                         "push.d 0\nconv.d.v\ncall.i shader_set 1\npopz.v\n"
                         "call.i shader_current 0\n" + print +
                         "push.s \"tint\"\nconv.s.v\npush.d 0\nconv.d.v\ncall.i shader_get_uniform 2\n"
                         "pop.v.v global 100000\npush.v global 100000\n" + print +
                         "push.d 1\nconv.d.v\npush.d 0.5\nconv.d.v\npush.d 0.25\nconv.d.v\npush.d 1\nconv.d.v\n"
                         "push.v global 100000\ncall.i shader_set_uniform_f 5\npopz.v\n"
                         "push.d 0\nconv.d.v\npush.d 40\nconv.d.v\npush.d 40\nconv.d.v\npush.d 10\nconv.d.v\n"
                         "push.d 10\nconv.d.v\ncall.i draw_rectangle 5\npopz.v\n"
                         "call.i shader_reset 0\npopz.v\n"
                         "call.i shader_current 0\n" + print + "call.i game_end 0\npopz.v\nexit.i");
    game.bytecode.globalCount = 1;
    game.bytecode.variables = {{"uniform", -5, 0, {}}};
    std::string log;
    const ProcessResult result = RunGameHeadless("shaderprocess", game, &log);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output << log;
    EXPECT_EQ(log, "1\n0\n1\n-1\n") << result.output;
}

} // namespace
