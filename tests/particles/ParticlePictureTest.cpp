// Pictures of particles on the OpenGL device (run under xvfb-run): a room
// with a burst of rings from an elliptic emitter, a stream of additive
// spheres falling back under gravity, and an explosion effect above the
// instances, run through the real frames and compared after the first and
// the twelfth step with the references in tests/particles/data
// (VL_WRITE_REFERENCES=1 writes them instead).
#include "Files/Base/Random.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Particle/Particle_Effect.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "Platform/MemoryManager.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/PictureTest.h"

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr int kDraw = 8;

class ParticlePictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The fixtures before this one leave a headless run and frames run without a device behind.
        g_Options = CommandLineOptions();
        g_D3D = D3DState();
        g_MainWindow.displayChangeCountdown = 0;
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
        ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
    }
    static void TearDownTestSuite() { PictureTest_CloseDevice(); }
    void TearDown() override
    {
        harness.End();
        Particle_Shutdown();
        Surface_FreeAll();
        Surface_SetApplicationSurface(NoApplicationSurface);
        g_AppSurface = AppSurfaceState();
    }
    // The application surface after drawing the room once more.
    void ExpectPicture(const char* reference)
    {
        ASSERT_TRUE(Start_Frame());
        DrawRoom();
        GraphicsFlush();
        PictureTest_ExpectApplicationSurface(reference, kWidth, kHeight);
        End_Frame(false);
    }
    GameHarness harness;
};

TEST_F(ParticlePictureTest, RingsAStreamAndAnExplosionOverTwoFrames)
{
    vlpack::GameDescription game;
    game.header.windowWidth = kWidth;
    game.header.windowHeight = kHeight;
    // A grey bar at depth 0 between the systems below and above it.
    vlpack::Object bar = MakeObject("bar", {{kDraw, 0}});
    game.objects = {bar};
    vlpack::Room room = MakeRoom("room", {Placed(0, 100001, 0, 150)});
    room.width = kWidth;
    room.height = kHeight;
    room.speed = 30;
    room.colour = 0x302010;
    game.rooms = {room};
    harness.On(vlpack::EventFunctionName("bar", kDraw, 0), [](CInstance* self, CInstance*, RValue*, int, RValue**) {
        Draw_SetColour(0x808080);
        Draw_Rectangle(self->x, self->y, self->x + kWidth, self->y + 12, false);
    });
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    harness.Start();
    Particle_FreeAll();
    Particle_InitTextures();
    Random_SetSeed(2024);

    // Rings from an elliptic region, yellow turning red, fading, below the bar.
    const int32_t rings = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(rings, 10);
    const int32_t ring = ParticleType_Create();
    ParticleType_SetShape(ring, PT_SHAPE_RING);
    ParticleType_SetSize(ring, 0.3f, 0.6f, 0.02f, 0);
    ParticleType_SetColour2(ring, 0x00FFFF, 0x0000FF);
    ParticleType_SetAlpha2(ring, 1, 0);
    ParticleType_SetSpeed(ring, 0.5f, 1.5f, 0, 0);
    ParticleType_SetDirection(ring, 0, 360, 0, 0);
    ParticleType_SetLife(ring, 30, 40);
    const int32_t ringEmitter = ParticleEmitter_Create(rings);
    ParticleEmitter_SetRegion(rings, ringEmitter, 30, 130, 60, 180, PS_SHAPE_ELLIPSE, PS_DISTR_LINEAR);
    ParticleEmitter_Burst(rings, ringEmitter, ring, 12);

    // A stream of additive spheres shot upwards and pulled back down, above the bar.
    const int32_t fountain = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(fountain, -10);
    const int32_t drop = ParticleType_Create();
    ParticleType_SetShape(drop, PT_SHAPE_SPHERE);
    ParticleType_SetSize(drop, 0.15f, 0.25f, 0, 0);
    ParticleType_SetColour3(drop, 0xFF8040, 0x40FF40, 0x4040FF);
    ParticleType_SetBlend(drop, true);
    ParticleType_SetSpeed(drop, 3, 4, 0, 0);
    ParticleType_SetDirection(drop, 80, 100, 0, 0);
    ParticleType_SetGravity(drop, 0.2f, 270);
    ParticleType_SetLife(drop, 40, 40);
    const int32_t stream = ParticleEmitter_Create(fountain);
    ParticleEmitter_SetRegion(fountain, stream, 190, 230, 200, 210, PS_SHAPE_RECTANGLE, PS_DISTR_GAUSSIAN);
    ParticleEmitter_SetStream(fountain, stream, drop, 3);

    // An explosion above everything.
    Effect_Create(false, EF_EXPLOSION, 250, 70, 1, 0x40C0FF);

    harness.RunFrames(1);
    ExpectPicture("tests/particles/data/particles_step1.png");
    harness.RunFrames(11);
    ExpectPicture("tests/particles/data/particles_step12.png");
    EXPECT_EQ(ParticleSystem_CountParticles(fountain), 36);
}

} // namespace
