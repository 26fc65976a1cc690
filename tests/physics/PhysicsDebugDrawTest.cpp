// Debug drawing of the physics state on the recording device: the world's
// flags (ignored ones draw nothing, the drawer is gone after each call),
// particles as outlines in their colours, and one instance's body with its
// turned outline and joints.
#include "Files/Function/Function_Physics.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/PhysicsWorld_Internal.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "graphics_draw/DrawFixture.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

#include <cmath>
#include <memory>
#include <set>

namespace {

using harness::Num;

// Checks what the debug-drawing and particle-drawing built-ins put on the recording device. The
// set-up loads a game of one object and one room with a physics world, and the tests then call the
// built-ins by name through Call, which turns plain numbers into RValues. What was drawn is read
// back as vertices, through FlatVertices or from the recorded draws directly, and compared in
// pixels and colours. Recorded draws stay until ClearCalls, so a test that measures twice clears
// in between.
class PhysicsDebugDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Open(320, 240);
        // The scale of 0.1 metres a pixel makes 10 pixels one metre; the pixel sizes expected
        // below rest on it.
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj_a", {})};
        game.rooms = {MakeRoom("room0", {})};
        game.rooms[0].physicsWorld = true;
        game.rooms[0].pixelsToMetres = 0.1f;
        // A failed load leaves SetUp here, with builtins still null; TearDown still runs then, and
        // resetting a null pointer does nothing.
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        harness.Start();
        builtins = std::make_unique<BuiltinHarness>(
            std::initializer_list<BuiltinHarness::RegisterGroup>{InitPhysicsFunctions});
        // Whatever loading and starting put on the device is flushed and dropped, so that a test
        // sees just the draws it asks for.
        GraphicsFlush();
        ClearCalls();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the built-ins before the game they work on,
        // the game before the drawing base.
        builtins.reset();
        harness.End();
        DrawTest::TearDown();
    }
    BuiltinCall Call(const std::string& name, const std::vector<double>& numbers, CInstance* self = nullptr)
    {
        std::vector<RValue> args;
        for (double n : numbers)
            args.push_back(Num(n));
        return builtins->Call(name, std::move(args), self);
    }
    // An instance at (x, y) turned by angle degrees with a box of the half sizes.
    CInstance* BoxAt(float x, float y, float angle, double halfWidth, double halfHeight)
    {
        CInstance* instance = Command_CreateInstance(0, x, y);
        // The turn is set before the fixture is bound; the test of the turned outline counts on
        // the body having it.
        instance->SetImageAngle(angle);
        const double f = Call("physics_fixture_create", {}).Real();
        Call("physics_fixture_set_box_shape", {f, halfWidth, halfHeight});
        // The bind names its target as -1, the calling instance, which is why the instance is
        // passed as self.
        Call("physics_fixture_bind", {f, -1}, instance);
        return instance;
    }
    // Position and colour of every drawn vertex (lines come flat, filled shapes textured white).
    std::vector<Vertex2D> FlatVertices()
    {
        std::vector<Vertex2D> all;
        for (const RecordedDraw& d : Flushed()) {
            // The vertex size tells the two formats apart; draws of another size are passed over.
            // Textured vertices lose their texture coordinates, so both kinds can be compared in
            // one list.
            if (d.stride == sizeof(Vertex2D))
                for (const Vertex2D& v : d.Vertices<Vertex2D>())
                    all.push_back(v);
            else if (d.stride == sizeof(VertexTex))
                for (const VertexTex& v : d.Vertices<VertexTex>())
                    all.push_back(Vertex2D{v.x, v.y, v.z, v.colour});
        }
        return all;
    }

    GameHarness harness;
    std::unique_ptr<BuiltinHarness> builtins;
};

TEST_F(PhysicsDebugDrawTest, IgnoredFlagsDrawNothingAndTheDrawerLeavesAfterEachCall)
{
    BoxAt(100, 100, 0, 10, 10);
    // 48 is 16 and 32 together, so the ignored flags are tried alone and combined, next to no flag
    // at all.
    for (double flags : {0.0, 16.0, 32.0, 48.0}) {
        EXPECT_TRUE(Call("physics_world_draw_debug", {flags}).Quiet());
        EXPECT_TRUE(FlatVertices().empty()) << flags;
    }
    // The counter-check: the same box does draw with flag 1, so the empty results above come from
    // the flags and not from an empty world.
    Call("physics_world_draw_debug", {1});
    EXPECT_FALSE(FlatVertices().empty()) << "shapes";
    // Without this the shapes just drawn would still be on record and the emptiness check below
    // would fail.
    ClearCalls();
    // The library draws nothing on its own between calls.
    Physics_CurrentWorld()->world->DebugDraw();
    EXPECT_TRUE(FlatVertices().empty());
}

TEST_F(PhysicsDebugDrawTest, ShapesAreFilledInPixelsAndBoxesOutlinedByTheirCorners)
{
    BoxAt(100, 100, 0, 10, 20);
    Call("physics_world_draw_debug", {1});
    std::vector<Vertex2D> v = FlatVertices();
    ASSERT_EQ(v.size(), 6u) << "a filled box is two triangles";
    for (const Vertex2D& p : v) {
        // The distance from the centre folds the four corners into one test: x is near 90 or 110,
        // y near 80 or 120. The tolerance of 1.1 leaves room for a one-pixel drawing offset.
        EXPECT_NEAR(std::fabs(p.x - 100), 10, 1.1f);
        EXPECT_NEAR(std::fabs(p.y - 100), 20, 1.1f);
    }
    ClearCalls();
    // Bounding boxes as outlines (four lines), centres of mass as a red and a blue line.
    Call("physics_world_draw_debug", {4});
    v = FlatVertices();
    // Two lines of two ends.
    ASSERT_EQ(v.size(), 4u);
    std::set<uint32_t> colours;
    for (const Vertex2D& p : v)
        colours.insert(p.colour);
    EXPECT_EQ(colours, (std::set<uint32_t>{0xFFFF0000u, 0xFF0000FFu}));
    // 0.4 metres / 0.1 metres a pixel = 4 pixels.
    EXPECT_NEAR(v[1].x - v[0].x, 4, 0.01) << "0.4 metres along the x axis";
}

TEST_F(PhysicsDebugDrawTest, ParticlesAreOutlinedInTheirOwnColours)
{
    Call("physics_particle_create", {0, 50, 50, 0, 0, 0x0000FF, 1, 0});
    Call("physics_particle_create", {0, 150, 50, 0, 0, 0x00FF00, 0.2, 0});
    Call("physics_world_draw_debug", {1});
    std::set<uint32_t> colours;
    // The particles stand at x = 50 and x = 150, so a vertex left of 100 can belong to the first
    // alone and shows that it was drawn at its own place.
    int left = 0;
    for (const Vertex2D& p : FlatVertices()) {
        colours.insert(p.colour);
        left += p.x < 100 ? 1 : 0;
    }
    // Game colours hold red in the lowest byte, vertices hold it below the alpha: 0x0000FF comes
    // out as 0xFFFF0000. The second particle was made with alpha 0.2 and still shows FF.
    EXPECT_EQ(colours, (std::set<uint32_t>{0xFFFF0000u, 0xFF00FF00u})) << "alpha is not taken";
    EXPECT_GT(left, 0);
}

TEST_F(PhysicsDebugDrawTest, ParticlesDrawWithASpriteByTypeAndCategory)
{
    const int32_t sprite = Sprite_AddNew();
    std::vector<uint32_t> pixels(16, 0xFFFFFFFFu);
    // A 4 x 4 sprite with its origin at (2, 2), so a particle at x = 50 gives a quad whose left
    // edge is at 48.
    ASSERT_TRUE(Sprite_Get(sprite)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 4, 1, false,
                                                   false, false, 2, 2, true));
    // Three particles that differ in flags and category: 0 and 1 at x = 50, 4 and 1 at x = 100, 0
    // and 2 at x = 150. Each case below picks its own subset of them.
    Call("physics_particle_create", {0, 50, 50, 0, 0, 0x0000FF, 1, 1});
    Call("physics_particle_create", {4, 100, 50, 0, 0, 0x00FF00, 1, 1});
    Call("physics_particle_create", {0, 150, 50, 0, 0, 0xFF0000, 1, 2});
    GraphicsFlush();
    ClearCalls();
    struct Case {
        std::vector<double> args;
        std::vector<float> lefts; // each quad's left edge, in order
    };
    // Category 0 takes particles of both categories, while 2 leaves the one at x = 150. A missing
    // sprite draws nothing and reports nothing.
    const Case cases[] = {
        {{0, 0, double(sprite), 0}, {48, 148}},          // type mask 0: only flags 0
        {{4, 0, double(sprite), 0}, {48, 98, 148}},      // the wall flag too
        {{4, 2, double(sprite), 0}, {148}},              // one category
        {{4, 0, double(sprite + 1), 0}, {}},             // no such sprite
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Call("physics_particle_draw", c.args).Quiet());
        std::vector<float> lefts;
        for (const RecordedDraw& d : Flushed())
            if (d.stride == sizeof(VertexTex)) {
                const std::vector<VertexTex> v = d.Vertices<VertexTex>();
                // A quad is six vertices, two triangles, and its first vertex lies on the left
                // edge. Writing the bound as i + 6 <= size keeps an empty list from wrapping the
                // unsigned size below zero.
                for (size_t i = 0; i + 6 <= v.size(); i += 6)
                    lefts.push_back(v[i].x);
            }
        // Cleared inside the loop, or the next case would count these quads again.
        ClearCalls();
        EXPECT_EQ(lefts, c.lefts) << c.args[0] << " " << c.args[1];
    }
    // Ext: one colour for all, scaled about the origin.
    Call("physics_particle_draw_ext", {4, 0, double(sprite), 0, 2, 1, 0, 0x00FF00, 1});
    std::set<uint32_t> colours;
    std::vector<float> widths;
    for (const RecordedDraw& d : Flushed())
        if (d.stride == sizeof(VertexTex)) {
            const std::vector<VertexTex> v = d.Vertices<VertexTex>();
            for (size_t i = 0; i + 6 <= v.size(); i += 6) {
                // The first two vertices span the quad's top edge, so their distance is the width:
                // 4 pixels x scale 2 = 8.
                widths.push_back(v[i + 1].x - v[i].x);
                for (size_t k = i; k < i + 6; ++k)
                    colours.insert(v[k].colour);
            }
        }
    EXPECT_EQ(widths, (std::vector<float>{8, 8, 8}));
    EXPECT_EQ(colours, (std::set<uint32_t>{0xFF00FF00u}));
}

TEST_F(PhysicsDebugDrawTest, OneBodyIsOutlinedTurnedWithItsJoints)
{
    CInstance* turned = BoxAt(100, 100, 90, 20, 10); // a quarter turn: 20 tall, 40 wide becomes 40 tall
    // Set before the call because the outline takes the current drawing colour: 0x00FFFF, red and
    // green, becomes 0xFFFFFF00 in the vertices.
    Draw_SetColour(0x00FFFF);
    EXPECT_TRUE(Call("physics_draw_debug", {}, turned).Quiet());
    std::vector<Vertex2D> v = FlatVertices();
    ASSERT_FALSE(v.empty());
    // The extremes start beyond any real position, so the first vertex replaces all four.
    float top = 1e9f, bottom = -1e9f, leftMost = 1e9f, rightMost = -1e9f;
    for (const Vertex2D& p : v) {
        EXPECT_EQ(p.colour, 0xFFFFFF00u) << "the current drawing colour";
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
        leftMost = std::min(leftMost, p.x);
        rightMost = std::max(rightMost, p.x);
    }
    EXPECT_NEAR(bottom - top, 40, 1.5);
    EXPECT_NEAR(rightMost - leftMost, 20, 1.5);
    ClearCalls();
    // An edge alone draws nothing; its distance joint to the box is a line.
    CInstance* edge = Command_CreateInstance(0, 0, 0);
    const double f = Call("physics_fixture_create", {}).Real();
    Call("physics_fixture_set_edge_shape", {f, 0, 200, 300, 200});
    Call("physics_fixture_bind", {f, -1}, edge);
    Call("physics_draw_debug", {}, edge);
    // Nothing is drawn for the edge itself, so the two vertices counted after the joint is made
    // must be the joint's line.
    EXPECT_TRUE(FlatVertices().empty());
    Call("physics_joint_distance_create", {double(edge->id), double(turned->id), 50, 200, 100, 100, 0});
    Call("physics_draw_debug", {}, edge);
    v = FlatVertices();
    ASSERT_EQ(v.size(), 2u);
    // The anchors were given as (50, 200) and (100, 100); the line comes out one pixel further
    // along, at x = 51 and y = 101.
    EXPECT_NEAR(v[0].x, 51, 0.01) << "at the pixel offset";
    EXPECT_NEAR(v[1].y, 101, 0.01);
}

} // namespace
