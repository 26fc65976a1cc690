// Texture-page entries that a bytecode game frees while the drawing layer
// still has a use for them: a background assigned or deleted between a
// primitive's begin and its vertices (2D and 3D builders), and a model drawn
// with a background's texture before and after the background is assigned or
// deleted. The builders keep the entry's values from the begin; the model
// looks its texture value up at each draw and records again when it names
// another texture or none. In the sanitizer build (memory pools off) any read
// of a freed entry or texture shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Assembler.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "graphics_draw/DrawFixture.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/ScriptCode.h"

namespace {

using script::Call;
using script::Do;
using script::Global;
using script::GlobalNumber;
using script::Number;
using script::Store;

constexpr double kRed = 0x0000FF, kGreen = 0x00FF00;
constexpr int kTriangleList = 4;

// Globals: background b (16 x 16), background b2 (32 x 8), b's texture value
// before any change, and a model.
enum Slot { kB, kB2, kTexture, kModel, kSlots };

class TexturePageLifetime : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Open();
        game.objects = {MakeObject("obj", {})};
        game.rooms = {MakeRoom("room0", {})};
        game.bytecode.localCount = 1;
        game.bytecode.globalCount = kSlots;
        for (int i = 0; i < kSlots; ++i) game.bytecode.variables.push_back({"g" + std::to_string(i), -5, i, {}});
        backgrounds = vlpack::Assemble(
            game, "backgrounds",
            Store(kB, Call("background_create_colour", {Number(16), Number(16), Number(kRed)})) +
                Store(kB2, Call("background_create_colour", {Number(32), Number(8), Number(kGreen)})) +
                Store(kTexture, Call("background_get_texture", {Global(kB)})) + "exit.i");
    }
    void TearDown() override
    {
        harness.Unload();
        D3DModel_FreeAll();
        DrawTest::TearDown();
    }
    void Load() { ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error(); }
    static void Run(int index)
    {
        CCode code(index, false);
        RValue result;
        RValue_SetUndefined(&result);
        EXPECT_TRUE(VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr));
        RValue_Free(&result);
    }
    // What frees b's entry and texture.
    struct Change {
        const char* name;
        std::string code;
    };
    static std::vector<Change> Changes()
    {
        return {{"background_assign", Do("background_assign", {Global(kB), Global(kB2)}) +
                                          Do("background_get_texture", {Global(kB)})},
                {"background_delete", Do("background_delete", {Global(kB)})}};
    }
    // The device texture of the page a texture value names now (null: none).
    const void* PageOf(int64_t texture) { return DeviceTextureOf(TextureHandle_TextureId(texture)); }

    vlpack::GameDescription game;
    GameHarness harness;
    int backgrounds = -1;
};

// A primitive begun on b's entry, b assigned or deleted, then three textured
// vertices: their texture coordinates map into the entry as it was at the
// begin (the whole 16 x 16 page), whatever takes the freed entry's memory.
TEST_F(TexturePageLifetime, PrimitiveBuildersKeepTheEntryTheyBeganWith)
{
    struct Builder {
        const char* name;
        const char* begin;
        const char* vertexCall;
        std::vector<std::string> (*vertex)(double x, double y, double u, double v);
        const char* end;
        uint32_t stride, uOffset;
    };
    const Builder builders[] = {
        {"draw_primitive", "draw_primitive_begin_texture", "draw_vertex_texture",
         [](double x, double y, double u, double v) {
             return std::vector<std::string>{Number(x), Number(y), Number(u), Number(v)};
         },
         "draw_primitive_end", 24, 16},
        {"d3d_primitive", "d3d_primitive_begin_texture", "d3d_vertex_texture",
         [](double x, double y, double u, double v) {
             return std::vector<std::string>{Number(x), Number(y), Number(0), Number(u), Number(v)};
         },
         "d3d_primitive_end", 36, 28},
    };
    const std::vector<Change> changes = Changes();
    std::vector<int> entries;
    for (const Builder& b : builders)
        for (const Change& change : changes) {
            std::string code = Do(b.begin, {Number(kTriangleList), Global(kTexture)}) + change.code;
            const double corners[3][4] = {{0, 0, 0, 0}, {10, 0, 1, 0}, {0, 10, 0, 1}};
            for (const auto& c : corners)
                code += Do(b.vertexCall, b.vertex(c[0], c[1], c[2], c[3]));
            entries.push_back(vlpack::Assemble(game, std::string(b.name) + "_" + change.name, code + Do(b.end) + "exit.i"));
        }
    Load();
    size_t next = 0;
    for (const Builder& b : builders)
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(b.name) + ", " + change.name);
            Run(backgrounds);
            ClearCalls();
            Run(entries[next++]);
            const std::vector<RecordedDraw> draws = Flushed();
            ASSERT_EQ(draws.size(), 1u);
            ASSERT_EQ(draws[0].stride, b.stride);
            ASSERT_EQ(draws[0].bytes.size(), size_t(3 * b.stride));
            const float expected[3][2] = {{0, 0}, {1, 0}, {0, 1}};
            for (int i = 0; i < 3; ++i) {
                float uv[2];
                std::memcpy(uv, draws[0].bytes.data() + size_t(i) * b.stride + b.uOffset, sizeof uv);
                EXPECT_FLOAT_EQ(uv[0], expected[i][0]) << "vertex " << i;
                EXPECT_FLOAT_EQ(uv[1], expected[i][1]) << "vertex " << i;
            }
        }
    EXPECT_TRUE(release.text.empty()) << release.text;
}

// A model drawn with b's texture value records on b's page. Once b is
// assigned or deleted the value names no entry: the next draw records anew
// and binds no texture (it never binds the freed page); b's new texture value
// draws on b's new page.
TEST_F(TexturePageLifetime, AModelLooksItsTextureValueUpAtEachDraw)
{
    const int model = vlpack::Assemble(
        game, "model",
        Store(kModel, Call("d3d_model_create")) + Do("d3d_model_primitive_begin", {Global(kModel), Number(kTriangleList)}) +
            Do("d3d_model_vertex_texture", {Global(kModel), Number(0), Number(0), Number(0), Number(0), Number(0)}) +
            Do("d3d_model_vertex_texture", {Global(kModel), Number(10), Number(0), Number(0), Number(1), Number(0)}) +
            Do("d3d_model_vertex_texture", {Global(kModel), Number(0), Number(10), Number(0), Number(0), Number(1)}) +
            Do("d3d_model_primitive_end", {Global(kModel)}) + "exit.i");
    const int draw = vlpack::Assemble(
        game, "draw", Do("d3d_model_draw", {Global(kModel), Number(0), Number(0), Number(0), Global(kTexture)}) + "exit.i");
    const int drawNew = vlpack::Assemble(
        game, "draw_new",
        Do("d3d_model_draw", {Global(kModel), Number(0), Number(0), Number(0), Call("background_get_texture", {Global(kB)})}) +
            "exit.i");
    const std::vector<Change> changes = Changes();
    std::vector<int> entries;
    for (const Change& change : changes) entries.push_back(vlpack::Assemble(game, change.name, change.code + "exit.i"));
    Load();
    for (size_t c = 0; c < changes.size(); ++c) {
        SCOPED_TRACE(changes[c].name);
        Run(model);
        Run(backgrounds);
        const int64_t texture = int64_t(GlobalNumber(kTexture));
        const void* page = PageOf(texture);
        ASSERT_NE(page, nullptr);
        ClearCalls();
        Run(draw);
        std::vector<RecordedDraw> draws = Flushed();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].texture, page);

        Run(entries[c]);
        ClearCalls();
        Run(draw);
        draws = Flushed();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].texture, nullptr);
        EXPECT_EQ(D3DModel_Get(int(GlobalNumber(kModel)))->RecorderCount(), 1);
        if (c == 0) {
            ClearCalls();
            Run(drawNew);
            draws = Flushed();
            ASSERT_EQ(draws.size(), 1u);
            EXPECT_NE(draws[0].texture, nullptr);
            EXPECT_EQ(D3DModel_Get(int(GlobalNumber(kModel)))->RecorderCount(), 2);
        }
    }
    EXPECT_TRUE(release.text.empty()) << release.text;
}

} // namespace
