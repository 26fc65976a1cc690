// Particle systems and emitters without a device: the table, the update's
// passes (life with spawning, compaction, motion, look, then the streams),
// the spawning chain's bound, bursts in their regions, emitter slots, the
// debug-console messages and the depth hooks of the room drawing. The
// built-ins are called by name through the built-in harness.
#include <algorithm>
#include <cmath>

#include "Files/Base/Random.h"
#include "Files/Code/Code_Function.h"
#include "Files/Particle/Particle_Functions.h"
#include "Files/Particle/Particle_System.h"
#include "support/BuiltinHarness.h"
#include "support/RecordingConsole.h"

#include <gtest/gtest.h>

namespace {

using harness::Num;

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Particle_FreeAll();
        // A fixed seed makes the random counts checked below the same on each run.
        Random_SetSeed(7);
        // The console pointer is global, so the old one is kept and put back in TearDown before
        // the recording console is destroyed.
        m_debug = dbg_csol;
        dbg_csol = &console;
    }
    void TearDown() override
    {
        dbg_csol = m_debug;
        Particle_FreeAll();
    }
    // Looks the particle up anew on each call, since growth or compaction can move the array. The
    // system must exist and i must be below its particle count; neither is checked here.
    static const Particle& At(int32_t system, size_t i) { return ParticleSystem_Get(system)->particles[i]; }
    RecordingConsole console;
    tagIConsole* m_debug = nullptr;
};

TEST_F(ParticleSystemTest, DepthHooksWithoutSystemsAndWithSome)
{
    // -1e9 is the answer for "no such depth", both with no systems at all and once nothing lies
    // below the given depth.
    EXPECT_EQ(ParticleSystem_MaxDepth(), -1e9f);
    EXPECT_EQ(ParticleSystem_NextDepthBelow(0), -1e9f);
    const int32_t a = ParticleSystem_Create(-1, true), b = ParticleSystem_Create(-1, true),
                  c = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(a, 10);
    ParticleSystem_SetDepth(b, -5);
    ParticleSystem_SetDepth(c, 50);
    ParticleSystem_SetAutoDraw(c, false); // not drawn automatically: not counted
    EXPECT_EQ(ParticleSystem_MaxDepth(), 10.0f);
    // The search is strictly below the given depth: 10 leads to -5, not back to 10. Feeding each
    // answer into the next call therefore visits each depth once and ends at -1e9.
    EXPECT_EQ(ParticleSystem_NextDepthBelow(10), -5.0f);
    EXPECT_EQ(ParticleSystem_NextDepthBelow(-5), -1e9f);
    ParticleSystem_Destroy(a);
    EXPECT_EQ(ParticleSystem_MaxDepth(), -5.0f);
}

TEST_F(ParticleSystemTest, SystemSlotsAreReusedAndMissingOnesAnswerNothing)
{
    EXPECT_EQ(ParticleSystem_Create(-1, true), 0);
    EXPECT_EQ(ParticleSystem_Create(-1, true), 1);
    ParticleSystem_Destroy(0);
    EXPECT_FALSE(ParticleSystem_Exists(0));
    // The freed slot 0 is taken before the table grows, so an old handle can come to name a new
    // system.
    EXPECT_EQ(ParticleSystem_Create(-1, true), 0);
    EXPECT_EQ(ParticleSystem_CountParticles(9), 0);
    EXPECT_EQ(ParticleSystem_GetLayer(0), -1);
    // Handles outside the table, above it or negative, must be ignored without a crash; these two
    // calls have no result to check.
    ParticleSystem_Update(9);
    ParticleSystem_Destroy(-1);
}

TEST_F(ParticleSystemTest, AnUpdateAgesMovesAndLooksThenStreamsNewParticles)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    // Equal minimum and maximum values leave nothing to chance, so the ages, positions and sizes
    // below can be checked exactly.
    ParticleType_SetLife(type, 3, 3);
    ParticleType_SetSpeed(type, 2, 2, 0, 0);
    ParticleType_SetSize(type, 1, 1, 0.5f, 0);
    ParticleSystem_CreateParticles(ps, 10, 20, type, 2);
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 2);
    const int32_t emitter = ParticleEmitter_Create(ps);
    // A region without width or height puts each streamed particle exactly at (100, 50).
    ParticleEmitter_SetRegion(ps, emitter, 100, 100, 50, 50, PS_SHAPE_RECTANGLE, PS_DISTR_LINEAR);
    ParticleEmitter_SetStream(ps, emitter, type, 1);
    ParticleSystem_Update(ps);
    // The two first particles aged, moved and grew; the streamed one is newborn.
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 3);
    EXPECT_EQ(At(ps, 0).age, 1);
    // No direction was set and the default points right, so one step at speed 2 goes from 10 to
    // 12.
    EXPECT_FLOAT_EQ(At(ps, 0).x, 12.0f);
    EXPECT_FLOAT_EQ(At(ps, 0).size, 1.5f);
    // The stream runs after the life and motion passes, so its particle has neither aged nor moved
    // yet.
    EXPECT_EQ(At(ps, 2).age, 0);
    EXPECT_FLOAT_EQ(At(ps, 2).x, 100.0f);
    EXPECT_FLOAT_EQ(At(ps, 2).y, 50.0f);
    ParticleSystem_Update(ps);
    ParticleSystem_Update(ps);
    // The first two die in the third update; the streamed ones are kept oldest first.
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 3);
    // These were streamed by the first, second and third update and have been aged by the updates
    // that followed: 2, 1 and 0 times.
    EXPECT_EQ(At(ps, 0).age, 2);
    EXPECT_EQ(At(ps, 1).age, 1);
    EXPECT_EQ(At(ps, 2).age, 0);
}

TEST_F(ParticleSystemTest, ALifeOfZeroDiesInTheFirstPassAndDeathSpawnsAreVisitedAtOnce)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t spark = ParticleType_Create(), shell = ParticleType_Create();
    ParticleType_SetLife(shell, 0, 0);
    ParticleType_SetDeath(shell, 3, spark);
    ParticleSystem_CreateParticles(ps, 5, 6, shell, 1);
    // A life of 0 does not stop the creation: the particle exists until the next update ages it.
    EXPECT_EQ(At(ps, 0).life, 0);
    ParticleSystem_Update(ps);
    // The shell is gone and its 3 sparks remain. Had the pass stopped at the count it began with,
    // the sparks would still have age 0.
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(At(ps, i).type, spark);
        EXPECT_EQ(At(ps, i).age, 1); // born in the pass and aged in it
        EXPECT_EQ(At(ps, i).x, 5.0f);
    }
}

TEST_F(ParticleSystemTest, ANegativeStepNumberSpawnsAboutOnceInThatManySteps)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t child = ParticleType_Create(), parent = ParticleType_Create();
    // The parent must outlive the 4000 updates, so that the count below is the parent plus any
    // child.
    ParticleType_SetLife(parent, 100000, 100000);
    ParticleType_SetStep(parent, -4, child);
    ParticleType_SetLife(child, 2, 2); // aged once in its pass, gone in the next
    ParticleSystem_CreateParticles(ps, 0, 0, parent, 1);
    int spawned = 0;
    for (int step = 0; step < 4000; ++step) {
        ParticleSystem_Update(ps);
        const int32_t count = ParticleSystem_CountParticles(ps);
        ASSERT_LE(count, 2); // never more than one at a time
        // A child reaches age 1 in the pass that spawns it and dies at age 2 in the next. After an
        // update, count - 1 is therefore 1 if this step spawned and 0 if not, and no child is
        // counted twice.
        spawned += count - 1;
    }
    // One chance in 4 over 4000 steps gives 1000 on average with a standard deviation of about 27,
    // so 120 allows more than four deviations.
    EXPECT_NEAR(spawned, 1000, 120);
}

TEST_F(ParticleSystemTest, SpawningItsOwnTypeEachStepIsRefusedWithARuntimeError)
{
    // The update is called through the built-in harness because it collects the runtime errors in
    // the call's reports.
    BuiltinHarness h({Function_Particle_Init});
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    ParticleType_SetStep(type, 1, type);
    ParticleSystem_CreateParticles(ps, 0, 0, type, 2);
    const BuiltinCall call = h.Call("part_system_update", {Num(ps)});
    // One report for each of the two particles: the refusal for the first does not end the pass.
    const std::vector<std::string> expected(2, "Error: a particle cannot spawn another of the same type");
    EXPECT_EQ(call.reports, expected);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 2);
}

TEST_F(ParticleSystemTest, AChainOfTypesSpawningEachOtherStopsAtTheBoundOfAPass)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t a = ParticleType_Create(), b = ParticleType_Create();
    ParticleType_SetStep(a, 1, b);
    ParticleType_SetStep(b, 1, a);
    ParticleSystem_CreateParticles(ps, 0, 0, a, 1);
    ParticleSystem_Update(ps);
    // Each spawned particle is visited in the same pass and spawns the other type, so the chain
    // ends only at the bound. The 1 is the particle created before the update.
    EXPECT_EQ(size_t(ParticleSystem_CountParticles(ps)), 1 + PARTICLE_MAX_SPAWNED_PER_PASS);
    // A type that dies at once and leaves two of itself ends the pass too.
    const int32_t self = ParticleType_Create();
    ParticleType_SetLife(self, 0, 0);
    ParticleType_SetDeath(self, 2, self);
    const int32_t other = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(other, 0, 0, self, 1);
    ParticleSystem_Update(other);
    // Each visited particle dies at once, so once spawning stops the pass clears what is left and
    // the system ends empty.
    EXPECT_EQ(ParticleSystem_CountParticles(other), 0);
}

TEST_F(ParticleSystemTest, BurstsFollowTheirRegionShapes)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    const int32_t em = ParticleEmitter_Create(ps);
    // A line from (0, 0) to (100, 50): every particle on the segment.
    ParticleEmitter_SetRegion(ps, em, 0, 100, 0, 50, PS_SHAPE_LINE, PS_DISTR_INVGAUSSIAN);
    // The region's bounds are given as x minimum, x maximum, y minimum, y maximum, so this line
    // runs from (0, 0) to (100, 50) and y is half of x.
    ParticleEmitter_Burst(ps, em, type, 200);
    for (int i = 0; i < 200; ++i) {
        const Particle& p = At(ps, i);
        EXPECT_NEAR(p.y, p.x / 2, 1e-3);
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 100.0f);
    }
    // Only the particles are cleared; the emitter stays usable, and the next burst fills the
    // indices from 0 again.
    ParticleSystem_ClearParticles(ps);
    // An ellipse of zero width: a vertical segment through its centre.
    ParticleEmitter_SetRegion(ps, em, 30, 30, 0, 100, PS_SHAPE_ELLIPSE, PS_DISTR_LINEAR);
    ParticleEmitter_Burst(ps, em, type, 200);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(At(ps, i).x, 30.0f);
    ParticleSystem_ClearParticles(ps);
    // A diamond: |dx| / 50 + |dy| / 50 <= 1 around (50, 50).
    ParticleEmitter_SetRegion(ps, em, 0, 100, 0, 100, PS_SHAPE_DIAMOND, PS_DISTR_GAUSSIAN);
    ParticleEmitter_Burst(ps, em, type, 300);
    // An ASSERT, because the loop below reads 300 particles without checking the index.
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 300);
    for (int i = 0; i < 300; ++i)
        EXPECT_LE(std::fabs(At(ps, i).x - 50) + std::fabs(At(ps, i).y - 50), 50.001f);
    ParticleSystem_ClearParticles(ps);
    // A burst of -3 makes at most one particle.
    int total = 0;
    for (int i = 0; i < 300; ++i) {
        ParticleEmitter_Burst(ps, em, type, -3);
        const int32_t count = ParticleSystem_CountParticles(ps);
        // The particles are not cleared between bursts, so the growth since the last round is what
        // this one burst made.
        ASSERT_LE(count - total, 1);
        total = count;
    }
    // One chance in 3 over 300 bursts gives 100 on average with a standard deviation of about 8,
    // so 30 is a wide margin.
    EXPECT_NEAR(total, 100, 30);
}

TEST_F(ParticleSystemTest, EmitterSlotsStayAndAreReused)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    EXPECT_EQ(ParticleEmitter_Create(ps), 0);
    EXPECT_EQ(ParticleEmitter_Create(ps), 1);
    // There is no system 7, so no emitter is made and the answer is -1.
    EXPECT_EQ(ParticleEmitter_Create(7), -1);
    ParticleEmitter_Destroy(ps, 0);
    EXPECT_FALSE(ParticleEmitter_Exists(ps, 0));
    EXPECT_TRUE(ParticleEmitter_Exists(ps, 1));
    // Destroying emitter 0 frees its slot but does not shorten the table, so emitter 1 keeps its
    // index and the next creation gets 0.
    EXPECT_EQ(ParticleSystem_Get(ps)->emitterCount, 2u);
    EXPECT_EQ(ParticleEmitter_Create(ps), 0);
    ParticleEmitter_SetRegion(ps, 1, 1, 2, 3, 4, 1, 2);
    ParticleEmitter_SetStream(ps, 1, 5, 6);
    // Clearing an emitter resets its region and stream but leaves it in use, unlike destroying it.
    ParticleEmitter_Clear(ps, 1);
    const ParticleEmitter& e = *ParticleSystem_Get(ps)->emitters[1];
    EXPECT_EQ(e.xMax, 0.0f);
    EXPECT_EQ(e.streamNumber, 0);
    EXPECT_TRUE(e.inUse);
    ParticleSystem_DestroyEmitters(ps);
    // Destroying all the emitters does empty the table, so numbering starts again from 0.
    EXPECT_EQ(ParticleSystem_Get(ps)->emitterCount, 0u);
    EXPECT_FALSE(ParticleEmitter_Exists(ps, 1));
}

TEST_F(ParticleSystemTest, MissingSystemsTypesAndEmittersGiveTheirMessages)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    // Type 0 is missing as well, but the system is checked first and the call stops there, giving
    // one message and not two.
    ParticleSystem_CreateParticles(5, 0, 0, 0, 1);
    // The variant with a colour reports under the same name as the plain one,
    // part_particles_create.
    ParticleSystem_CreateParticlesColour(ps, 0, 0, 3, 0xFF, 1);
    ParticleEmitter_SetStream(5, 0, 0, 1);
    ParticleEmitter_SetStream(ps, 2, 0, 1);
    // The whole text is compared, so an extra message or a different order fails too. The missing
    // type 0 in the two stream calls adds no line.
    EXPECT_EQ(console.text, "part_particles_create :: particle system does not exist!\n"
                            "part_particles_create :: particle type does not exist!\n"
                            "part_emitter_stream :: particle system does not exist!\n"
                            "part_emitter_stream :: specified emitter does not exist\n");
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
}

TEST_F(ParticleSystemTest, ClearingASystemRestoresItsDefaults)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    ParticleSystem_CreateParticlesColour(ps, 0, 0, type, 0x123456, 3);
    EXPECT_EQ(At(ps, 2).colour, 0x123456u);
    ParticleEmitter_Create(ps);
    // This and the next three settings are moved away from their defaults, so the checks after the
    // clear cannot pass by accident.
    ParticleSystem_SetDepth(ps, 40);
    ParticleSystem_SetPosition(ps, 3, 4);
    ParticleSystem_SetDrawOrder(ps, false);
    ParticleSystem_SetAutoUpdate(ps, false);
    ParticleSystem_Clear(ps);
    // The clear empties the system but keeps its slot, so the handle still finds it.
    const ParticleSystem& s = *ParticleSystem_Get(ps);
    EXPECT_EQ(s.particleCount, 0u);
    EXPECT_EQ(s.emitterCount, 0u);
    EXPECT_EQ(s.depth, 0.0f);
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_TRUE(s.oldToNew);
    EXPECT_TRUE(s.autoUpdate);
}

TEST_F(ParticleSystemTest, TheStepUpdatesOnlySystemsWithAutomaticUpdate)
{
    const int32_t a = ParticleSystem_Create(-1, true), b = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    ParticleSystem_CreateParticles(a, 0, 0, type, 1);
    ParticleSystem_CreateParticles(b, 0, 0, type, 1);
    ParticleSystem_SetAutoUpdate(b, false);
    ParticleSystem_UpdateAll();
    EXPECT_EQ(At(a, 0).age, 1);
    // Age 0 shows that the whole update was skipped for this system, since any update ages the
    // particles it holds.
    EXPECT_EQ(At(b, 0).age, 0);
}

// --- the built-ins -------------------------------------------------------------------------

TEST_F(ParticleSystemTest, TheGroupRegistersItsNamesWithSharedHandlers)
{
    BuiltinHarness h({Function_Particle_Init});
    EXPECT_EQ(h.Names().size(), 61u); // the three layer names wait for a game with layers
    EXPECT_EQ(h.IndexOf("part_system_create_layer"), -1);
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. A
    // missing name gives nullptr, so two missing names would compare equal, but each has already
    // failed its index check.
    auto handler = [&](const char* name) {
        const int index = h.IndexOf(name);
        EXPECT_GE(index, 0) << name;
        return index >= 0 ? Function_Get(index)->handler : nullptr;
    };
    // The names without a number are aliases of the forms with three values, in both spellings,
    // while the form with two colours has its own handler.
    EXPECT_EQ(handler("part_type_colour"), handler("part_type_color3"));
    EXPECT_EQ(handler("part_type_color"), handler("part_type_color3"));
    EXPECT_EQ(handler("part_type_colour3"), handler("part_type_color3"));
    EXPECT_EQ(handler("part_type_alpha"), handler("part_type_alpha3"));
    EXPECT_EQ(handler("part_particles_create_color"), handler("part_particles_create_colour"));
    EXPECT_NE(handler("part_type_color2"), handler("part_type_color3"));
    // The system, the emitter, four bounds, the shape and the distribution.
    EXPECT_EQ(Function_Get(h.IndexOf("part_emitter_region"))->argumentCount, 8);
    EXPECT_EQ(Function_Get(h.IndexOf("part_type_create"))->flag, 1);
}

TEST_F(ParticleSystemTest, BuiltinsDriveTypesSystemsAndEmitters)
{
    BuiltinHarness h({Function_Particle_Init});
    EXPECT_EQ(h.Call("part_type_exists", {Num(-1)}).Real(), 0);
    const double type = h.Call("part_type_create", {}).Real();
    EXPECT_EQ(h.Call("part_type_exists", {Num(type)}).Real(), 1);
    h.Call("part_type_colour", {Num(type), Num(0xFF), Num(0xFF00), Num(0xFF0000)});
    // Mode 2 stands for three colours; the third of them is stored at index 2.
    EXPECT_EQ(ParticleType_Get(int32_t(type))->colourMode, 2);
    EXPECT_EQ(ParticleType_Get(int32_t(type))->colour[2], 0xFF0000);
    h.Call("part_type_alpha2", {Num(type), Num(1), Num(0)});
    // With two alphas the middle one is their mean, (1 + 0) / 2 = 0.5, so a particle can be faded
    // as if three had been given.
    EXPECT_FLOAT_EQ(ParticleType_Get(int32_t(type))->alphaMiddle, 0.5f);
    const double ps = h.Call("part_system_create", {}).Real();
    EXPECT_EQ(h.Call("part_system_exists", {Num(ps)}).Real(), 1);
    h.Call("part_particles_create", {Num(ps), Num(1), Num(2), Num(type), Num(4)});
    EXPECT_EQ(h.Call("part_particles_count", {Num(ps)}).Real(), 4);
    const double em = h.Call("part_emitter_create", {Num(ps)}).Real();
    EXPECT_EQ(h.Call("part_emitter_exists", {Num(ps), Num(em)}).Real(), 1);
    h.Call("part_emitter_region", {Num(ps), Num(em), Num(0), Num(10), Num(0), Num(10), Num(0), Num(0)});
    h.Call("part_emitter_burst", {Num(ps), Num(em), Num(type), Num(6)});
    // The burst adds its 6 to the 4 created directly.
    EXPECT_EQ(h.Call("part_particles_count", {Num(ps)}).Real(), 10);
    h.Call("part_system_update", {Num(ps)});
    h.Call("part_particles_clear", {Num(ps)});
    EXPECT_EQ(h.Call("part_particles_count", {Num(ps)}).Real(), 0);
    h.Call("part_system_destroy", {Num(ps)});
    EXPECT_EQ(h.Call("part_system_exists", {Num(ps)}).Real(), 0);
    // Counting in a destroyed system answers 0 and raises no error.
    EXPECT_EQ(h.Call("part_particles_count", {Num(ps)}).Real(), 0);
    const BuiltinCall bad = h.Call("part_type_size", {Num(type), harness::Undefined(), Num(1), Num(0), Num(0)});
    EXPECT_FALSE(bad.Quiet()); // the argument getter's type error
}

TEST_F(ParticleSystemTest, ParticleCountsAreBoundedByWhatTheGameAsks)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    // Nothing is made for zero or negative numbers, and memory follows the count.
    ParticleSystem_CreateParticles(ps, 0, 0, type, -5);
    ParticleSystem_CreateParticles(ps, 0, 0, type, 0);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
    for (int i = 0; i < 1000; ++i)
        ParticleSystem_CreateParticles(ps, 0, 0, type, 1);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 1000);
    // Adding one at a time must leave at most half as much again in spare room, 1000 x 1.5 = 1500.
    EXPECT_LE(ParticleSystem_Get(ps)->particleCapacity, 1500u);
    const int32_t em = ParticleEmitter_Create(ps);
    ParticleEmitter_Burst(ps, em, type, 5000);
    // 1000 held and 5000 asked for. Growing in repeated steps would overshoot the exact 6000.
    EXPECT_EQ(ParticleSystem_Get(ps)->particleCapacity, 6000u); // one growth to the final size
}

// A steady stream with lives of 5 to 20 steps: the oldest die first and their
// slots are left behind, those that die among the others are compacted away,
// the rest stay oldest first, and the block stays within a few times the
// live count however long the stream runs.
TEST_F(ParticleSystemTest, AStreamKeepsItsParticlesInOrderInABoundedBlock)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    ParticleType_SetLife(type, 5, 20);
    const int32_t em = ParticleEmitter_Create(ps);
    // The stream makes 40 particles in each update, starting with the first, so the system is
    // never empty when checked.
    ParticleEmitter_SetStream(ps, em, type, 40);
    size_t most = 0;
    for (int step = 0; step < 600; ++step) {
        ParticleSystem_Update(ps);
        const ParticleSystem& s = *ParticleSystem_Get(ps);
        ASSERT_GT(s.particleCount, 0u);
        for (size_t i = 0; i < s.particleCount; ++i) {
            // A particle whose age has reached its life must have been removed by the update that
            // aged it.
            ASSERT_LT(s.particles[i].age, s.particles[i].life) << step;
            if (i > 0) {
                // New particles go to the end, so the ages may stay equal or fall along the array
                // but never rise. Compaction has to keep this order.
                ASSERT_GE(s.particles[i - 1].age, s.particles[i].age) << step << " " << i;
            }
        }
        most = std::max(most, s.particleCount);
        // Particles that die at the front leave a gap between the block's start and the first live
        // one. Gap plus capacity is the block's full length, so this fails if the gap is never
        // reclaimed.
        ASSERT_LE(size_t(s.particles - s.particleBlock) + s.particleCapacity, 3 * most) << step;
    }
    // No life exceeds 20 steps, so at most 20 batches of 40 are alive together, 20 x 40 = 800.
    EXPECT_LE(most, 800u);
}

// One call with a huge number makes as many as a life pass may spawn, and says
// so on the console: creation, creation with a colour, a burst, a stream.
TEST_F(ParticleSystemTest, OneCallMakesAtMostAPassesWorthOfParticlesAndSaysSo)
{
    constexpr size_t kMost = PARTICLE_MAX_SPAWNED_PER_PASS;
    const int32_t type = ParticleType_Create();
    const struct {
        const char* builtin;
        // The lambdas capture nothing and so convert to this plain function pointer; each makes
        // whatever emitter it needs.
        void (*call)(int32_t ps, int32_t type, int32_t number);
    } cases[] = {
        {"part_particles_create", [](int32_t ps, int32_t t, int32_t n) { ParticleSystem_CreateParticles(ps, 0, 0, t, n); }},
        {"part_particles_create",
         [](int32_t ps, int32_t t, int32_t n) { ParticleSystem_CreateParticlesColour(ps, 0, 0, t, 0xff, n); }},
        {"part_emitter_burst", [](int32_t ps, int32_t t, int32_t n) { ParticleEmitter_Burst(ps, ParticleEmitter_Create(ps), t, n); }},
        {"part_emitter_stream",
         [](int32_t ps, int32_t t, int32_t n) {
             ParticleEmitter_SetStream(ps, ParticleEmitter_Create(ps), t, n);
             // Setting a stream makes no particles yet; the update does, and it also writes the
             // message.
             ParticleSystem_Update(ps);
         }},
    };
    for (const auto& c : cases) {
        // The bound itself is allowed in full and without a message; the huge number is cut down
        // to it and reported.
        for (int32_t number : {int32_t(kMost), 1000000000}) {
            console.text.clear();
            // A fresh system for each number, so the count is what this one call made.
            const int32_t ps = ParticleSystem_Create(-1, true);
            c.call(ps, type, number);
            EXPECT_EQ(size_t(ParticleSystem_CountParticles(ps)), kMost) << c.builtin << " " << number;
            // The memory must follow the number made, not the number asked for; the margin leaves
            // room for growth by half and a small constant.
            EXPECT_LE(ParticleSystem_Get(ps)->particleCapacity, kMost + kMost / 2 + 100) << c.builtin;
            // The 262144 is written out here, so this text has to change together with
            // PARTICLE_MAX_SPAWNED_PER_PASS.
            const std::string line = std::string(c.builtin) + " :: " + std::to_string(number) +
                                     " particles are more than one call makes: 262144 are made\n";
            EXPECT_EQ(console.text, number > int32_t(kMost) ? line : "") << c.builtin;
            // Each round holds over a quarter of a million particles, so they are freed before the
            // next one starts.
            ParticleSystem_Destroy(ps);
        }
    }
}

} // namespace
