// The physics particles' flags as a game uses them: each scene is the Create
// event of a bytecode game in a physics room (10 pixels a metre, particles one
// metre across), run through the interpreter and the runner's frames. Every
// particle flag and group flag is measured against the same scene without it,
// then the flags whose effect is exact (zombie, colour mixing, reactive) and a
// rigid group landing whole are checked on their own, and last the bounds:
// counts capped with a message, a group too large refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Assembler.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Physics/PhysicsParticle_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/PhysicsWorld_Internal.h"
#include "Files/Variable/Variable_Access.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/RecordingConsole.h"

namespace {

// An argument: a number, or global variable gv<n> (a value an earlier call kept).
struct Arg {
    Arg(double v) : value(v) {}
    static Arg Global(int slot)
    {
        Arg a(0);
        a.global = slot;
        return a;
    }
    double value;
    int global = -1;
};

// A built-in call as a game's code makes it; its result kept in gv<keep> when keep >= 0.
struct Call {
    std::string name;
    std::vector<Arg> args;
    int keep = -1;
};
using Scene = std::vector<Call>;

std::string Code(const Scene& calls)
{
    std::string code;
    for (const Call& c : calls) {
        for (size_t k = c.args.size(); k-- > 0;) {
            const Arg& a = c.args[k];
            if (a.global >= 0) {
                code += "push.v global " + std::to_string(100000 + a.global) + "\n";
            } else {
                char number[64];
                std::snprintf(number, sizeof number, "%.17g", a.value);
                code += std::string("push.d ") + number + "\nconv.d.v\n";
            }
        }
        code += "call.i " + c.name + " " + std::to_string(c.args.size()) + "\n";
        code += c.keep >= 0 ? "pop.v.v global " + std::to_string(100000 + c.keep) + "\n" : "popz.v\n";
    }
    return code + "exit.i\n";
}

// Scene pieces, in pixels and degrees.
Call Gravity(double x, double y) { return {"physics_world_gravity", {x, y}}; }
Call Radius(double r) { return {"physics_particle_set_radius", {r}}; }
Call Particle(double flags, double x, double y, double vx = 0, double vy = 0, double colour = 0xFFFFFF,
              double category = 0)
{
    return {"physics_particle_create", {flags, x, y, vx, vy, colour, 1, category}};
}
Scene Group(double flags, double groupFlags, double x, double y, Call shape, double angularVelocity = 0,
            double category = 0, double vx = 0)
{
    return {{"physics_particle_group_begin",
             {flags, groupFlags, x, y, 0, vx, 0, angularVelocity, 0xFFFFFF, 1, 1, category}},
            shape,
            {"physics_particle_group_end", {}}};
}
Call Box(double halfWidth, double halfHeight) { return {"physics_particle_group_box", {halfWidth, halfHeight, 0}}; }
Call Circle(double r) { return {"physics_particle_group_circle", {r, 0}}; }
// A static edge of the scene's own body.
Scene Edge(double x1, double y1, double x2, double y2)
{
    return {{"physics_fixture_create", {}, 0},
            {"physics_fixture_set_edge_shape", {Arg::Global(0), x1, y1, x2, y2}},
            {"physics_fixture_bind", {Arg::Global(0), -1}}};
}
Scene operator+(Scene a, const Scene& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs a scene as the Create event of the room's one instance, then frames.
class ParticleScene {
public:
    ParticleScene(const Scene& scene, int frames)
    {
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj_scene", {{0, 0}})};
        game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
        game.rooms[0].physicsWorld = true;
        game.rooms[0].gravityX = 0;
        game.rooms[0].gravityY = 10;
        game.rooms[0].pixelsToMetres = 0.1f;
        vlpack::Assemble(game, vlpack::EventFunctionName("obj_scene", 0, 0), Code(scene));
        game.bytecode.globalCount = 4;
        for (int i = 0; i < 4; ++i)
            game.bytecode.variables.push_back({"gv" + std::to_string(i), -5, i, {}});
        loaded = harness.LoadBytecode(game);
        EXPECT_TRUE(loaded) << harness.Error();
        if (!loaded)
            return;
        harness.Start();
        harness.RunFrames(frames);
    }
    CPhysicsParticles& Particles() const { return *Physics_CurrentWorld()->particles; }
    const PhysicsParticle* WithCategory(int32_t category) const
    {
        for (const PhysicsParticle& p : Particles().particles)
            if (p.category == category)
                return &p;
        return nullptr;
    }
    // The farthest particle from their middle (metres).
    float Extent() const
    {
        b2Vec2 middle(0, 0);
        for (const PhysicsParticle& p : Particles().particles)
            middle += p.position;
        middle *= 1.0f / float(Particles().Count());
        float most = 0;
        for (const PhysicsParticle& p : Particles().particles)
            most = std::max(most, b2Distance(p.position, middle));
        return most;
    }
    float Distance(int32_t a, int32_t b) const
    {
        return b2Distance(Particles().particles[a].position, Particles().particles[b].position);
    }

    GameHarness harness;
    bool loaded = false;
};

struct FlagCase {
    const char* name;
    uint32_t flag;
    bool groupFlag;
    std::function<Scene(uint32_t particleFlags, uint32_t groupFlags)> scene;
    int frames;
    std::function<float(const ParticleScene&)> measure;
    bool lessWithFlag; // the flag makes the measure smaller (else larger)
    const char* meaning;
};

// A square group spun at half a turn a second in no gravity: its particles fly
// apart unless something holds them together.
Scene Spun(uint32_t flags, uint32_t groupFlags)
{
    return Scene{Gravity(0, 0), Radius(5)} + Group(flags, groupFlags, 100, 100, Box(15, 15), 180);
}

TEST(PhysicsParticleFlags, EachFlagChangesTheMotionAsItsLibraryDefinesIt)
{
    const FlagCase cases[] = {
        {"zombie", ParticleFlag::Zombie, false,
         [](uint32_t f, uint32_t) { return Scene{Radius(5), Particle(f, 100, 100), Particle(0, 300, 100)}; }, 1,
         [](const ParticleScene& s) { return float(s.Particles().Count()); }, true,
         "a zombie particle is gone after the next step"},
        {"wall", ParticleFlag::Wall, false,
         [](uint32_t f, uint32_t) { return Scene{Radius(5), Particle(f, 100, 100)}; }, 30,
         [](const ParticleScene& s) { return s.Particles().particles[0].position.y - 10.0f; }, true,
         "a wall particle does not fall"},
        {"spring", ParticleFlag::Spring, false, Spun, 60, [](const ParticleScene& s) { return s.Extent(); }, true,
         "spring pairs hold a spun group together"},
        {"elastic", ParticleFlag::Elastic, false, Spun, 60, [](const ParticleScene& s) { return s.Extent(); }, true,
         "elastic triads keep a spun group's shape"},
        {"viscous", ParticleFlag::Viscous, false,
         [](uint32_t f, uint32_t) {
             return Scene{Gravity(0, 0), Radius(5), Particle(f, 100, 100, 0, 60), Particle(f, 108, 100, 0, -60)};
         },
         3,
         [](const ParticleScene& s) {
             return std::fabs(s.Particles().particles[0].velocity.y - s.Particles().particles[1].velocity.y);
         },
         true, "a viscous pair damps its relative (sliding) speed"},
        {"powder", ParticleFlag::Powder, false,
         [](uint32_t f, uint32_t) {
             return Scene{Gravity(0, 0), Radius(5), Particle(f, 100, 100), Particle(f, 105, 100)};
         },
         10, [](const ParticleScene& s) { return s.Distance(0, 1); }, false,
         "powder does not stick: two grains closer than the spacing part"},
        {"tensile", ParticleFlag::Tensile, false,
         [](uint32_t f, uint32_t) {
             return Scene{Gravity(0, 0), Radius(5), Particle(f, 100, 100), Particle(f, 109, 100)};
         },
         10, [](const ParticleScene& s) { return s.Distance(0, 1); }, true,
         "surface tension draws two loose particles together"},
        {"colour mixing", ParticleFlag::ColourMixing, false,
         [](uint32_t f, uint32_t) {
             return Scene{Gravity(0, 0), Radius(5), Particle(f, 100, 100, 0, 0, 0x0000FF),
                          Particle(f, 105, 100, 0, 0, 0xFF0000)};
         },
         1,
         [](const ParticleScene& s) {
             return std::fabs(float(s.Particles().particles[0].colour[0]) - s.Particles().particles[1].colour[0]);
         },
         true, "touching particles mix their colours"},
        {"barrier", ParticleFlag::Barrier, false,
         [](uint32_t f, uint32_t) {
             // A line of wall particles at x = 20 m; a particle shot at a gap in it.
             return Scene{Gravity(0, 0), Radius(5)} + Group(ParticleFlag::Wall | f, 0, 200, 100, Box(1, 40)) +
                    Scene{Particle(0, 95, 103.75, 600, 0, 0xFFFFFF, 7)};
         },
         30, [](const ParticleScene& s) { return s.WithCategory(7)->position.x; }, true,
         "barrier pairs stop a particle that passes a plain wall line"},
        {"static pressure", ParticleFlag::StaticPressure, false,
         [](uint32_t f, uint32_t) {
             // A column of particles settles on a floor at 30 m.
             return Scene{Radius(5)} + Edge(0, 300, 400, 300) + Group(f, 0, 200, 200, Box(1, 40));
         },
         480,
         [](const ParticleScene& s) {
             float top = 1e9f, bottom = -1e9f;
             for (const PhysicsParticle& p : s.Particles().particles) {
                 top = std::min(top, p.position.y);
                 bottom = std::max(bottom, p.position.y);
             }
             return bottom - top;
         },
         false, "static pressure keeps a column less compressed"},
        {"reactive", ParticleFlag::Reactive, false,
         [](uint32_t f, uint32_t) {
             return Scene{Gravity(0, 0), Radius(5), Particle(ParticleFlag::Spring | f, 100, 100, -30, 0),
                          Particle(ParticleFlag::Spring, 108, 100, 30, 0)};
         },
         30, [](const ParticleScene& s) { return s.Distance(0, 1); }, true,
         "a reactive spring particle pairs with the one it touches, which then holds it"},
        {"repulsive", ParticleFlag::Repulsive, false,
         [](uint32_t f, uint32_t) {
             return Scene{Gravity(0, 0), Radius(5)} + Group(f, 0, 100, 100, Circle(1)) +
                    Group(f, 0, 108, 100, Circle(1));
         },
         10, [](const ParticleScene& s) { return s.Distance(0, 1); }, false,
         "repulsive particles push those of another group away"},
        {"solid group", ParticleGroupFlag::Solid, true,
         [](uint32_t, uint32_t g) {
             // Two square groups thrown at each other.
             return Scene{Gravity(0, 0), Radius(5)} + Group(0, g, 100, 100, Box(20, 20), 0, 1, 300) +
                    Group(0, g, 150, 100, Box(20, 20), 0, 2, -300);
         },
         40,
         [](const ParticleScene& s) {
             float left = -1e9f, right = 1e9f;
             for (const PhysicsParticle& p : s.Particles().particles) {
                 if (p.category == 1)
                     left = std::max(left, p.position.x);
                 else
                     right = std::min(right, p.position.x);
             }
             return left - right;
         },
         true, "solid groups pass less far into each other"},
        {"rigid group", ParticleGroupFlag::Rigid, true, Spun, 60, [](const ParticleScene& s) { return s.Extent(); },
         true, "a rigid group turns as one body"},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        float with, without;
        {
            ParticleScene scene(c.groupFlag ? c.scene(0, c.flag) : c.scene(c.flag, 0), c.frames);
            ASSERT_TRUE(scene.loaded);
            with = c.measure(scene);
        }
        {
            ParticleScene scene(c.scene(0, 0), c.frames);
            ASSERT_TRUE(scene.loaded);
            without = c.measure(scene);
        }
        if (c.lessWithFlag)
            EXPECT_LT(with, without) << c.meaning;
        else
            EXPECT_GT(with, without) << c.meaning;
    }
}

// The flags whose effect is exact: a zombie goes at the next step and not
// before; two mixing particles meet halfway (each channel moves by half the
// difference, rounded down); a reactive spring particle pairs with the one it
// touches and is plain afterwards; spring groups are made with a pair between
// each two neighbours, elastic groups with two triads in each square of the
// grid, and two joined groups connect where they touch.
TEST(PhysicsParticleFlags, ZombieMixingReactiveSpringAndElasticAreExact)
{
    {
        ParticleScene scene(Scene{Gravity(0, 0), Radius(5), Particle(0, 100, 100, 0, 0, 0x0000FF, 1),
                                  Particle(0, 105, 100, 0, 0, 0xFF0000, 2), Particle(0, 300, 100, 0, 0, 0, 3),
                                  {"physics_particle_set_flags", {2, ParticleFlag::Zombie}},
                                  {"physics_particle_set_flags", {0, ParticleFlag::ColourMixing}},
                                  {"physics_particle_set_flags", {1, ParticleFlag::ColourMixing}}},
                            0);
        ASSERT_TRUE(scene.loaded);
        CPhysicsParticles& particles = scene.Particles();
        EXPECT_EQ(particles.Count(), 3) << "a zombie stays until the step";
        scene.harness.RunFrames(1);
        ASSERT_EQ(particles.Count(), 2);
        EXPECT_EQ(particles.particles[0].category, 1);
        EXPECT_EQ(particles.particles[1].category, 2);
        EXPECT_EQ(particles.particles[0].colour, (std::array<uint8_t, 4>{127, 0, 127, 255}));
        EXPECT_EQ(particles.particles[1].colour, (std::array<uint8_t, 4>{128, 0, 128, 255}));
    }
    {
        ParticleScene scene(Scene{Gravity(0, 0), Radius(5),
                                  Particle(ParticleFlag::Spring | ParticleFlag::Reactive, 100, 100),
                                  Particle(ParticleFlag::Spring, 108, 100), Particle(ParticleFlag::Spring, 300, 100)},
                            1);
        ASSERT_TRUE(scene.loaded);
        const std::vector<PhysicsParticlePair>& pairs = scene.Particles().pairs;
        ASSERT_EQ(pairs.size(), 1u) << "only the touching two";
        EXPECT_EQ(pairs[0].a, 0);
        EXPECT_EQ(pairs[0].b, 1);
        EXPECT_NEAR(pairs[0].distance, 0.8f, 1e-4f);
        EXPECT_EQ(scene.Particles().particles[0].flags, ParticleFlag::Spring) << "reactive once";
    }
    {
        // Squares of 3 x 3 particles (places every 0.75 m in 2.8 m).
        ParticleScene scene(Scene{Gravity(0, 0), Radius(5)} + Group(ParticleFlag::Spring, 0, 100, 100, Box(14, 14)) +
                                Group(ParticleFlag::Elastic, 0, 300, 100, Box(14, 14)),
                            0);
        ASSERT_TRUE(scene.loaded);
        EXPECT_EQ(scene.Particles().GroupCount(0), 9);
        EXPECT_EQ(scene.Particles().pairs.size(), 12u);
        EXPECT_EQ(scene.Particles().triads.size(), 8u);
    }
    {
        // Two such spring squares side by side, joined: pairs between them where they touch.
        ParticleScene scene(Scene{Gravity(0, 0), Radius(5)} + Group(ParticleFlag::Spring, 0, 100, 100, Box(14, 14)) +
                                Group(ParticleFlag::Spring, ParticleGroupFlag::Rigid, 122.5, 100, Box(14, 14)) +
                                Scene{{"physics_particle_group_join", {0, 1}}},
                            0);
        ASSERT_TRUE(scene.loaded);
        EXPECT_EQ(scene.Particles().GroupCount(0), 18);
        EXPECT_EQ(scene.Particles().Group(1), nullptr);
        EXPECT_EQ(scene.Particles().pairs.size(), 27u);
        EXPECT_EQ(scene.Particles().Group(0)->groupFlags, ParticleGroupFlag::Rigid) << "the joined group's flags";
    }
}

// A rigid group dropped on a floor lands whole: its particles keep their
// distances to each other, it comes to rest on the floor, and it does not
// sink into it.
TEST(PhysicsParticleFlags, ARigidGroupLandsWhole)
{
    ParticleScene scene(Scene{Radius(5)} + Edge(0, 300, 400, 300) +
                            Group(0, ParticleGroupFlag::Rigid, 200, 200, Box(20, 10)),
                        0);
    ASSERT_TRUE(scene.loaded);
    const std::vector<b2Vec2> before = scene.Particles().Positions();
    scene.harness.RunFrames(240);
    const std::vector<PhysicsParticle>& after = scene.Particles().particles;
    ASSERT_EQ(after.size(), before.size());
    float worst = 0, lowest = -1e9f;
    for (size_t i = 0; i < after.size(); ++i) {
        lowest = std::max(lowest, after[i].position.y);
        for (size_t j = i + 1; j < after.size(); ++j)
            worst = std::max(worst, std::fabs(b2Distance(after[i].position, after[j].position) -
                                              b2Distance(before[i], before[j])));
    }
    EXPECT_LT(worst, 0.01f) << "metres";
    EXPECT_GT(lowest, 29.0f) << "it fell to the floor";
    EXPECT_LT(lowest, 30.0f) << "and stays above it";
    EXPECT_LT(std::fabs(after[0].velocity.y), 0.5f) << "at rest";
}

// Bounds: at most 262,144 particles in a world, and a group whose shape spans
// more than 4,194,304 places of its grid is refused whole; both with a message.
TEST(PhysicsParticleBounds, CountsAreCappedAndHugeGroupsRefused)
{
    RecordingConsole console;
    tagIConsole* previous = dbg_csol;
    dbg_csol = &console;
    // 0.1-metre particles (stride 0.075 m) in an 80-metre square: about 1.1 million places.
    ParticleScene scene(Scene{Radius(0.5)} + Group(0, 0, 0, 0, Box(400, 400)) +
                            Scene{{"physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 0}, 1}} +
                            // A 400-metre square: more than 4,194,304 places.
                            Group(0, 0, 0, 0, Box(2000, 2000)) + Scene{{"physics_particle_group_end", {}, 2}},
                        0);
    dbg_csol = previous;
    ASSERT_TRUE(scene.loaded);
    EXPECT_EQ(scene.Particles().Count(), CPhysicsParticles::kMaxCount);
    EXPECT_EQ(scene.Particles().GroupCount(0), CPhysicsParticles::kMaxCount);
    for (int slot : {1, 2}) {
        RValue kept;
        RValue_SetUndefined(&kept);
        ASSERT_TRUE(Variable_GetGlobal(100000 + slot, ARRAY_NO_INDEX, &kept));
        EXPECT_EQ(kept.val, -1) << "the refused particle and group, gv" << slot;
    }
    EXPECT_NE(console.text.find("no more than 262144 particles in a world"), std::string::npos) << console.text;
    EXPECT_NE(console.text.find("a group may span at most 4194304 places; none made"), std::string::npos)
        << console.text;
    EXPECT_EQ(scene.Particles().groups.size(), 1u) << "the refused group took no slot";
}

// Settings a script may pass that would divide by 0 or turn the particles into
// points: water poured on a floor stays a number everywhere and keeps its count.
TEST(PhysicsParticleBounds, SettingsOutOfRangeKeepTheParticlesFinite)
{
    const std::pair<const char*, double> settings[] = {
        {"physics_particle_set_density", 0},   {"physics_particle_set_density", -2},
        {"physics_particle_set_radius", 0},    {"physics_particle_set_radius", -3},
        {"physics_particle_set_damping", -1},  {"physics_particle_set_density", 1e30},
    };
    for (const auto& [name, value] : settings) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(value));
        ParticleScene scene(Scene{Radius(5)} + Edge(0, 300, 400, 300) +
                                Group(ParticleFlag::Spring, 0, 200, 250, Box(30, 30)) +
                                Scene{{name, {value}}, Particle(ParticleFlag::Powder, 200, 200)},
                            60);
        ASSERT_TRUE(scene.loaded);
        EXPECT_EQ(scene.Particles().Count(), scene.Particles().GroupCount(0) + 1);
        for (const PhysicsParticle& p : scene.Particles().particles) {
            ASSERT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y));
            ASSERT_TRUE(std::isfinite(p.velocity.x) && std::isfinite(p.velocity.y));
        }
    }
}

} // namespace
