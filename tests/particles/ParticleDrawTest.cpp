// Drawing particle systems on the recording device: the shape quads (corners,
// rotation, texture coordinates, device colour), the draw order, the end of a
// system's drawing at a particle without life, additive blending switched and
// restored, and the depth merge of a room without layers, with systems
// destroyed and made by a Draw event in the middle of the merge.
#include <cmath>
#include <functional>

#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/GameChunk.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Room/Room_Class.h"
#include "graphics_draw/DrawFixture.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

constexpr int kDraw = 8;
constexpr uint32_t kDestBlend = 20, kBlendOne = 2, kBlendInvSrcAlpha = 6;

class ParticleDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Open(640, 480);
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
        Particle_FreeAll();
        Particle_InitTextures();
        GraphicsFlush();
        ClearCalls();
    }
    void TearDown() override
    {
        harness.End();
        Particle_Shutdown();
        Surface_FreeAll();
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
        DrawTest::TearDown();
    }
    // A system with one particle of a fresh disk type at (x, y); the type's id.
    int32_t OneParticle(int32_t system, float x, float y = 0)
    {
        const int32_t type = ParticleType_Create();
        ParticleType_SetShape(type, PT_SHAPE_DISK);
        ParticleSystem_CreateParticles(system, x, y, type, 1);
        return type;
    }
    // The centre x of every quad to the nearest 10, in draw order.
    std::vector<int> DrawnXs()
    {
        std::vector<int> xs;
        for (const RecordedDraw& draw : Flushed()) {
            if (draw.stride == sizeof(VertexTex)) {
                const std::vector<VertexTex> v = draw.Vertices<VertexTex>();
                for (size_t i = 0; i + 6 <= v.size(); i += 6)
                    xs.push_back(int(std::lround((v[i].x + v[i + 2].x) / 20)) * 10);
            }
        }
        return xs;
    }
    // A room with one instance at depth 0 whose Draw event draws a rectangle at x 1000.
    void StartRoom()
    {
        vlpack::GameDescription game;
        vlpack::Object thing = MakeObject("thing", {{kDraw, 0}});
        game.objects = {thing};
        game.rooms = {MakeRoom("room", {Placed(0, 100001, 1000, 0)})};
        harness.On(vlpack::EventFunctionName("thing", kDraw, 0), [this](CInstance* self, CInstance*, RValue*, int, RValue**) {
            Draw_Rectangle(self->x, 0, self->x + 4, 4, false);
            if (onDraw) onDraw();
        });
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        AppSurface_Init(640, 480);
        harness.Start();
        Particle_InitTextures();
    }
    std::vector<int> DrawRoomBody()
    {
        GraphicsFlush();
        ClearCalls();
        DrawTheRoom(DrawRect{0, 0, 640, 480});
        return DrawnXs();
    }
    GameHarness harness;
    std::function<void()> onDraw;
};

TEST_F(ParticleDrawTest, AShapeIsAQuadOfItsTextureAtTheTruncatedPosition)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t type = OneParticle(ps, 10.7f, 20.2f);
    ParticleType_SetSize(type, 0.5f, 0.5f, 0, 0);
    ParticleSystem_Get(ps)->particles[0].size = 0.5f;
    ParticleSystem_Get(ps)->particles[0].colour = 0x0000FF;
    ParticleSystem_Get(ps)->particles[0].alpha = 0.5f;
    ParticleSystem_SetPosition(ps, 5, 5);
    ParticleSystem_Draw(ps);
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, static_cast<const void*>(Particle_ShapeTexture(PT_SHAPE_DISK)->texture));
    const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    ASSERT_EQ(v.size(), 6u);
    // Centre (15, 25), half side 16; top-left, top-right, bottom-right twice, bottom-left, top-left.
    const float expected[6][4] = {{-1, 9, 0, 0}, {31, 9, 1, 0}, {31, 41, 1, 1}, {31, 41, 1, 1}, {-1, 41, 0, 1}, {-1, 9, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_EQ(v[i].colour, 0x7FFF0000u) << i; // red in device order, alpha 127
    }
}

TEST_F(ParticleDrawTest, AnEmbeddedImageNamedForAShapeTakesItsPlace)
{
    // An EMBI chunk with one image, "my_pt_shape_ring_art": a 64 x 64 entry on a page of its own.
    const int page = SolidTexture(64, 64);
    std::vector<uint8_t> container(128, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&container[at], &v, 4); };
    const char name[] = "my_pt_shape_ring_art";
    put32(8, 1);      // version
    put32(12, 1);     // count
    put32(16, 40);    // name
    put32(20, 80);    // texture-page entry
    put32(36, uint32_t(sizeof name - 1));
    std::memcpy(&container[40], name, sizeof name);
    const TexturePageEntry entry{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, int16_t(page)};
    std::memcpy(&container[80], &entry, sizeof entry);
    GameChunk chunk;
    chunk.base = container.data();
    chunk.size = uint32_t(container.size());
    chunk.tag = GameChunk_Tag("EMBI");
    chunk.start = 8;
    chunk.length = 120;
    ASSERT_TRUE(EmbeddedImages_Load(chunk));
    ParticleShapes_Resolve();

    const int32_t ps = ParticleSystem_Create(-1, true);
    ParticleType_SetShape(OneParticle(ps, 100, 100), PT_SHAPE_RING);
    OneParticle(ps, 200, 100); // a disk keeps its built-in picture
    ParticleSystem_Draw(ps);
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].texture, DeviceTextureOf(page));
    EXPECT_EQ(draws[1].texture, static_cast<const void*>(Particle_ShapeTexture(PT_SHAPE_DISK)->texture));
    const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 68.0f); // origin (32, 32) of the entry at (100, 100)
    EXPECT_FLOAT_EQ(v[0].y, 68.0f);

    // A new pass forgets the entries of the game before.
    Particle_FreeAll();
    container[8] = 0; // a version other than 1 empties the table
    EXPECT_FALSE(EmbeddedImages_Load(chunk));
}

TEST_F(ParticleDrawTest, ATurnedParticleTurnsItsCorners)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t type = OneParticle(ps, 100, 100);
    ParticleType_SetOrientation(type, 90, 90, 0, 0, false);
    ParticleSystem_Get(ps)->particles[0].orientation = 90;
    ParticleSystem_Draw(ps);
    const std::vector<VertexTex> v = Flushed().at(0).Vertices<VertexTex>();
    // The top-left offset (-32, -32) turned by 90 degrees: (-32, +32).
    EXPECT_NEAR(v[0].x, 68, 1e-3);
    EXPECT_NEAR(v[0].y, 132, 1e-3);
    EXPECT_NEAR(v[1].x, 68, 1e-3); // top-right (32, -32) -> (-32, -32)
    EXPECT_NEAR(v[1].y, 68, 1e-3);
}

TEST_F(ParticleDrawTest, DrawOrderAndAParticleWithoutLifeEndingTheSystem)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    OneParticle(ps, 100);
    OneParticle(ps, 200);
    ParticleSystem_Draw(ps);
    EXPECT_EQ(DrawnXs(), (std::vector<int>{100, 200}));
    ClearCalls();
    ParticleSystem_SetDrawOrder(ps, false);
    ParticleSystem_Draw(ps);
    EXPECT_EQ(DrawnXs(), (std::vector<int>{200, 100}));
    ClearCalls();
    // A particle of life 0 (drawn before its first update) stops the rest.
    const int32_t dead = OneParticle(ps, 300);
    ParticleType_SetLife(dead, 0, 0);
    ParticleSystem_Get(ps)->particles[2].life = 0;
    OneParticle(ps, 400);
    ParticleSystem_SetDrawOrder(ps, true);
    ParticleSystem_Draw(ps);
    EXPECT_EQ(DrawnXs(), (std::vector<int>{100, 200}));
    ClearCalls();
    // A particle whose type is gone is skipped; a shape outside the table ends the drawing.
    ParticleSystem_ClearParticles(ps);
    OneParticle(ps, 100);
    const int32_t gone = OneParticle(ps, 200);
    OneParticle(ps, 300);
    const int32_t odd = OneParticle(ps, 400);
    OneParticle(ps, 500);
    ParticleType_Destroy(gone);
    ParticleType_SetShape(odd, 14);
    ParticleSystem_Draw(ps);
    EXPECT_EQ(DrawnXs(), (std::vector<int>{100, 300}));
}

TEST_F(ParticleDrawTest, AdditiveBlendingIsSwitchedOnForItsParticlesAndBackAfter)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    ParticleType_SetBlend(OneParticle(ps, 100), true);
    OneParticle(ps, 200);
    ParticleType_SetBlend(OneParticle(ps, 300), true);
    ParticleSystem_Draw(ps);
    EXPECT_EQ(DrawnXs().size(), 3u);
    std::vector<uint32_t> destination;
    for (const auto& [state, value] : RenderStatesSent())
        if (state == kDestBlend) destination.push_back(value);
    EXPECT_EQ(destination, (std::vector<uint32_t>{kBlendOne, kBlendInvSrcAlpha, kBlendOne, kBlendInvSrcAlpha}));
}

TEST_F(ParticleDrawTest, SystemsWithinAHundredthOfADepthAreDrawnTogether)
{
    const int32_t a = ParticleSystem_Create(-1, true), b = ParticleSystem_Create(-1, true), c = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(a, 10);
    ParticleSystem_SetDepth(b, 10.005f);
    ParticleSystem_SetDepth(c, 10.02f);
    OneParticle(a, 100);
    OneParticle(b, 200);
    OneParticle(c, 300);
    ParticleSystem_DrawAtDepth(10);
    EXPECT_EQ(DrawnXs(), (std::vector<int>{100, 200}));
}

TEST_F(ParticleDrawTest, TheRoomMergesSystemsWithInstancesByDepth)
{
    StartRoom();
    const int32_t deep = ParticleSystem_Create(-1, true), tie = ParticleSystem_Create(-1, true),
                  front = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(deep, 10);
    ParticleSystem_SetDepth(tie, 0);
    ParticleSystem_SetDepth(front, -10);
    OneParticle(deep, 100);
    OneParticle(tie, 200);
    OneParticle(front, 300);
    // A system at the instance's depth draws after it.
    EXPECT_EQ(DrawRoomBody(), (std::vector<int>{100, 1000, 200, 300}));
    // Without automatic drawing a system is left out.
    ParticleSystem_SetAutoDraw(tie, false);
    EXPECT_EQ(DrawRoomBody(), (std::vector<int>{100, 1000, 300}));
}

TEST_F(ParticleDrawTest, ADrawEventMayDestroyAndMakeSystemsDuringTheMerge)
{
    StartRoom();
    const int32_t deep = ParticleSystem_Create(-1, true), front = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(deep, 10);
    ParticleSystem_SetDepth(front, -10);
    OneParticle(deep, 100);
    OneParticle(front, 300);
    onDraw = [&] {
        ParticleSystem_Destroy(front);
        ParticleSystem_Destroy(deep);
        const int32_t made = ParticleSystem_Create(-1, true);
        ParticleSystem_SetDepth(made, -20);
        OneParticle(made, 500);
        onDraw = nullptr;
    };
    EXPECT_EQ(DrawRoomBody(), (std::vector<int>{100, 1000, 500}));
    EXPECT_FALSE(ParticleSystem_Exists(front));
    EXPECT_EQ(DrawRoomBody(), (std::vector<int>{1000, 500}));
}

} // namespace
