// Effects in a running room (the in-process game harness): the time factor,
// the ring's life at room speed 60, the sizes, unknown kinds, rain's
// positions, and the two effect systems across room changes.
#include <cmath>

#include "Files/Base/Random.h"
#include "Files/Particle/Particle_Effect.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/FrameLoop.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

#include <gtest/gtest.h>

namespace {

// Indices handed to Effect_Type: a ring of size 0 uses type 6, and the sizes 1, 3 and -1 tried
// below use type 7.
constexpr int kRingSmall = 6, kRingMedium = 7;

class ParticleEffectTest : public ::testing::Test {
protected:
    void SetUp() override { Particle_FreeAll(); }
    void TearDown() override
    {
        harness.End();
        Particle_FreeAll();
        // The tests write fps by hand and this global outlives the harness, so it goes back to 0
        // for the next test.
        g_RunState.fps = 0;
    }
    // Two rooms of the given speed, 1000 x 400.
    void Start(int speed)
    {
        vlpack::GameDescription game;
        game.objects = {MakeObject("thing", {})};
        vlpack::Room room = MakeRoom("first", {});
        room.speed = speed;
        room.width = 1000;
        room.height = 400;
        // The copy is taken after speed and size are set, so both rooms share them.
        vlpack::Room second = room;
        second.name = "second";
        game.rooms = {room, second};
        // A failed ASSERT leaves only Start, not the test that called it, so the test body would
        // go on without a loaded game.
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        harness.Start();
    }
    GameHarness harness;
};

TEST_F(ParticleEffectTest, TheTimeFactorFollowsRoomSpeedAndFramesCounted)
{
    // Either count at 30 gives a factor of 1, and 60 with 45 gives 30 / 45. The row 40 with 35
    // expects 0.75, which is 30 / 40 and not 30 / 35, so the factor is not simply 30 over the
    // smaller count.
    struct Case {
        int speed, fps;
        float factor;
    } cases[] = {{60, 60, 0.5f}, {30, 60, 1.0f}, {60, 30, 1.0f}, {60, 45, 30.0f / 45}, {40, 35, 0.75f}, {120, 90, 30.0f / 90}};
    Start(60);
    for (const Case& c : cases) {
        // The speed of the running room is overwritten in place, so one started room serves all
        // the rows.
        Room_Current()->speed = c.speed;
        g_RunState.fps = c.fps;
        EXPECT_FLOAT_EQ(Effect_TimeFactor(), c.factor) << c.speed << " " << c.fps;
    }
}

TEST_F(ParticleEffectTest, ASmallRingAtRoomSpeed60LivesTwentyToTwentyFourSteps)
{
    Start(60);
    g_RunState.fps = 60;
    Random_SetSeed(3);
    for (int ring = 0; ring < 8; ++ring) {
        g_RunState.fps = 60; // the frames counted in the last second
        Effect_Create(false, EF_RING, 100, 100, 0, 0xFFFFFF);
        // The type is looked up after Effect_Create, since that call makes the effect types when
        // they are missing.
        const ParticleType& t = *ParticleType_Get(Effect_Type(kRingSmall));
        EXPECT_EQ(t.lifeMin, 20);
        EXPECT_EQ(t.lifeMax, 24);
        EXPECT_FLOAT_EQ(t.sizeIncrease, 0.075f);
        EXPECT_EQ(t.shape, PT_SHAPE_RING);
        const int32_t above = Effect_AboveSystem();
        // A ring is one particle, so the count reaching 0 marks its death. A ring left from the
        // round before would make this 2 and spoil the step count.
        ASSERT_EQ(ParticleSystem_CountParticles(above), 1);
        int steps = 0;
        // The limit of 100 ends the loop if the ring never dies; the check against 24 then fails
        // instead of the test hanging.
        while (ParticleSystem_CountParticles(above) > 0 && steps < 100) {
            harness.RunFrames(1);
            ++steps;
        }
        EXPECT_GE(steps, 20);
        EXPECT_LE(steps, 24);
    }
    // Systems with a lower depth are drawn over those with a higher one, so the two effect systems
    // enclose instances at ordinary depths.
    EXPECT_EQ(ParticleSystem_Get(Effect_AboveSystem())->depth, -100000.0f);
    EXPECT_EQ(ParticleSystem_Get(Effect_BelowSystem())->depth, 100000.0f);
}

TEST_F(ParticleEffectTest, SizesOtherThanSmallAndLargeAreMedium)
{
    Start(30);
    for (int size : {1, 3, -1}) {
        Effect_Create(true, EF_RING, 0, 0, size, 0xFF);
        EXPECT_FLOAT_EQ(ParticleType_Get(Effect_Type(kRingMedium))->sizeIncrease, 0.25f) << size;
        EXPECT_EQ(ParticleType_Get(Effect_Type(kRingMedium))->lifeMin, 13);
    }
    // Three calls with one ring each, all sent to the lower system by the first argument; no frame
    // has run, so none has aged away.
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_BelowSystem()), 3);
    EXPECT_EQ(ParticleSystem_Get(Effect_BelowSystem())->particles[0].colour, 0xFFu);
}

TEST_F(ParticleEffectTest, AnUnknownKindMakesNothingButTheSystemsAndTypes)
{
    Start(30);
    Effect_Create(true, 12, 0, 0, 0, 0);
    EXPECT_TRUE(ParticleSystem_Exists(Effect_BelowSystem()));
    EXPECT_TRUE(ParticleSystem_Exists(Effect_AboveSystem()));
    // SetUp emptied the type table, so its size is exactly the number of effect types, made even
    // though kind 12 matches no effect.
    EXPECT_EQ(ParticleType_TableSize(), 35);
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_BelowSystem()), 0);
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_AboveSystem()), 0);
}

TEST_F(ParticleEffectTest, ExplosionsMakeABurstAndABlackCore)
{
    Start(30);
    Effect_Create(true, EF_EXPLOSION, 50, 60, 2, 0x00FFFF);
    const ParticleSystem& below = *ParticleSystem_Get(Effect_BelowSystem());
    // 20 burst particles at indices 0 to 19, then the core at index 20. The ASSERT stops the test
    // before index 20 is read from a shorter array.
    ASSERT_EQ(below.particleCount, 21u);
    EXPECT_EQ(below.particles[0].colour, 0x00FFFFu);
    EXPECT_EQ(below.particles[20].colour, 0u);
    const ParticleType& burst = *ParticleType_Get(Effect_Type(4));
    EXPECT_FLOAT_EQ(burst.speedMin, 7.0f);
    EXPECT_FLOAT_EQ(burst.speedIncrease, -0.2f);
    EXPECT_EQ(burst.lifeMin, 15);
    EXPECT_EQ(burst.lifeMax, 20);
    EXPECT_FLOAT_EQ(burst.alphaMiddle, 0.3f);
    EXPECT_EQ(ParticleType_Get(Effect_Type(5))->lifeMax, 20);
}

TEST_F(ParticleEffectTest, RainIgnoresThePositionAndFallsAcrossTheRoom)
{
    Start(30);
    for (int i = 0; i < 20; ++i)
        Effect_Create(false, EF_RAIN, 5000, 5000, 2, 0xFFFFFF);
    const ParticleSystem& above = *ParticleSystem_Get(Effect_AboveSystem());
    // 20 calls at size 2 give 9 drops each, 20 x 9 = 180.
    ASSERT_EQ(above.particleCount, 180u);
    for (size_t i = 0; i < above.particleCount; ++i) {
        // The drops start over 1.2 times the room width, 1000 x 1.2 = 1200, and 10 to 30 above its
        // top edge. The 5000 passed in would fail both ranges.
        EXPECT_GE(above.particles[i].x, 0.0f);
        EXPECT_LT(above.particles[i].x, 1200.0f);
        EXPECT_GE(above.particles[i].y, -30.0f);
        EXPECT_LT(above.particles[i].y, -10.0f);
    }
    EXPECT_EQ(ParticleType_Get(Effect_Type(33))->lifeMin, 80); // 400 x 0.2
    EXPECT_TRUE(ParticleType_Get(Effect_Type(33))->relative);
}

TEST_F(ParticleEffectTest, EffectSystemsOutliveRoomsButLoseTheirParticles)
{
    Start(30);
    Effect_Create(true, EF_SMOKE, 100, 100, 1, 0x808080);
    const int32_t below = Effect_BelowSystem();
    EXPECT_EQ(ParticleSystem_CountParticles(below), 11);
    for (int i = 0; i < ParticleSystem_CountParticles(below); ++i) {
        EXPECT_GE(ParticleSystem_Get(below)->particles[i].x, 85.0f);
        EXPECT_LT(ParticleSystem_Get(below)->particles[i].x, 115.0f);
    }
    const int32_t own = ParticleSystem_Create(-1, true);
    // Effect_Type(0) is valid here because the smoke effect has already made the whole set of
    // types.
    ParticleSystem_CreateParticles(own, 0, 0, Effect_Type(0), 2);
    Room_Switch(1);
    EXPECT_TRUE(ParticleSystem_Exists(below));
    EXPECT_EQ(ParticleSystem_CountParticles(below), 0);
    EXPECT_EQ(ParticleSystem_CountParticles(own), 2); // a script's system keeps its particles
    // A destroyed effect type is made again by the next effect.
    ParticleType_Destroy(Effect_Type(kRingSmall));
    // The room switch emptied the lower system, so the count of 1 below is this ring alone.
    Effect_Create(true, EF_RING, 0, 0, 0, 0);
    EXPECT_TRUE(ParticleType_Exists(Effect_Type(kRingSmall)));
    EXPECT_EQ(ParticleSystem_CountParticles(below), 1);
}

} // namespace
