// The physics particles: creation and deletion, category flags, the group table
// and its ids, group shapes and readings, the data written into buffers, the
// built-ins' messages, and particles poured into a box coming to rest in it.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Function/Function_Physics.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Physics/PhysicsParticle_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/PhysicsWorld_Internal.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Command.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using harness::Num;

// Loads a one-room game whose world has gravity 10 downwards and 0.1 metres to the pixel, then
// drives the particle built-ins by name. A test may change the game description first, then calls
// Start, which loads the game and registers the physics built-ins; Call, Real, Particles and
// BoxGroup need that done. Built-ins take and return pixels and degrees, while the particle
// objects read through Particles hold metres, so checks on them carry a factor of ten. State
// builds up within a test: indices, counts and group ids depend on the calls before.
class PhysicsParticleTest : public ::testing::Test {
protected:
    PhysicsParticleTest()
    {
        // Event 4 with number 0 is a collision with object 0, so the object has a collision event
        // with its own kind.
        game.objects = {MakeObject("obj_wall", {{4, 0}})};
        game.rooms = {MakeRoom("room0", {})};
        game.rooms[0].physicsWorld = true;
        game.rooms[0].gravityX = 0;
        game.rooms[0].gravityY = 10;
        // Pixel 10 lies at 1 metre; the expected positions, radii and speeds below are worked out
        // from this scale.
        game.rooms[0].pixelsToMetres = 0.1f;
    }
    void Start()
    {
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        harness.Start();
        // Made only after the game has started, so a Call before Start would go through a null
        // pointer.
        builtins = std::make_unique<BuiltinHarness>(
            std::initializer_list<BuiltinHarness::RegisterGroup>{InitPhysicsFunctions});
    }
    // Passes numbers only and no calling instance. Tests that bind a fixture to an instance go to
    // builtins directly and hand it over as the third argument.
    BuiltinCall Call(const std::string& name, const std::vector<double>& numbers)
    {
        std::vector<RValue> args;
        for (double n : numbers)
            args.push_back(Num(n));
        return builtins->Call(name, std::move(args));
    }
    double Real(const std::string& name, const std::vector<double>& numbers) { return Call(name, numbers).Real(); }
    // Follows the current world's pointer without a check, so it is only for tests whose room has
    // a world.
    CPhysicsParticles& Particles() { return *Physics_CurrentWorld()->particles; }
    // A group of the flags at (x, y) shaped as a box of the half sizes.
    double BoxGroup(double x, double y, double halfWidth, double halfHeight, double category = 0)
    {
        // The three calls share the one group definition: begin sets position, colour and
        // category, box gives the shape, and end makes the particles and returns the group's id.
        // Their order matters.
        Call("physics_particle_group_begin", {0, 0, x, y, 0, 0, 0, 0, 0xFFFFFF, 1, 1, category});
        Call("physics_particle_group_box", {halfWidth, halfHeight, 0});
        return Real("physics_particle_group_end", {});
    }

    vlpack::GameDescription game;
    GameHarness harness;
    std::unique_ptr<BuiltinHarness> builtins;
};

// The last argument of create is the category: particles 0 and 2 are in 7 and particle 1 is in 8.
// The return value is the new particle's index.
TEST_F(PhysicsParticleTest, SingleParticlesAndTheirCategories)
{
    Start();
    // Colour 0xBBGGRR, alpha 0..1 as a byte (truncated).
    EXPECT_EQ(Real("physics_particle_create", {0, 10, 20, 30, 40, 0x332211, 0.5, 7}), 0);
    EXPECT_EQ(Real("physics_particle_create", {4, 50, 60, 0, 0, 0, 1, 8}), 1);
    EXPECT_EQ(Real("physics_particle_create", {0, 70, 80, 0, 0, 0, 1, 7}), 2);
    EXPECT_EQ(Real("physics_particle_count", {}), 3);
    const PhysicsParticle& first = Particles().particles[0];
    EXPECT_FLOAT_EQ(first.position.x, 1.0f);
    EXPECT_FLOAT_EQ(first.velocity.y, 4.0f);
    // The lowest byte, 0x11, is red and comes first. Alpha 0.5 x 255 is 127.5, cut to 127.
    EXPECT_EQ(first.colour, (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 127}));
    // Category 0 changes every particle; another only its own.
    Call("physics_particle_set_category_flags", {7, 16});
    EXPECT_EQ(Particles().particles[0].flags, 16u);
    // Particle 1 is in category 8, so it keeps the flags 4 it was made with.
    EXPECT_EQ(Particles().particles[1].flags, 4u);
    Call("physics_particle_set_category_flags", {0, 32});
    for (const PhysicsParticle& p : Particles().particles)
        EXPECT_EQ(p.flags, 32u);
    Call("physics_particle_set_flags", {1, 2});
    Call("physics_particle_set_flags", {3, 2}); // past the count: nothing
    // The index comes first and the flags second. Index 3 equals the count, one past the last
    // particle, so only the call for index 1 has an effect.
    EXPECT_EQ(Particles().particles[1].flags, 2u);
    // Indices move down as particles go.
    Call("physics_particle_delete", {0});
    EXPECT_EQ(Real("physics_particle_count", {}), 2);
    // The particle made at pixel 50 was index 1 and is now index 0, at 5 metres.
    EXPECT_FLOAT_EQ(Particles().particles[0].position.x, 5.0f);
    // A maximum count refuses more.
    Call("physics_particle_set_max_count", {2});
    // The maximum equals the two particles still alive, so the next create is refused with -1
    // instead of an index.
    EXPECT_EQ(Real("physics_particle_get_max_count", {}), 2);
    EXPECT_EQ(Real("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 0}), -1);
}

// Ten particles stand on the line y = 0 at x = 0, 10 up to 90, and each region takes away known
// ones. The counts follow at once, with no frame run between.
TEST_F(PhysicsParticleTest, RegionsDeleteTheParticlesInside)
{
    Start();
    for (int i = 0; i < 10; ++i)
        Call("physics_particle_create", {0, 10.0 * i, 0, 0, 0, 0, 1, 0});
    Call("physics_particle_delete_region_circle", {0, 0, 15}); // 0 and 10
    EXPECT_EQ(Real("physics_particle_count", {}), 8);
    // The last two arguments are half sizes: the box spans x from 45 to 55, so 40 and 60 stay.
    Call("physics_particle_delete_region_box", {50, 0, 5, 5}); // 50
    EXPECT_EQ(Real("physics_particle_count", {}), 7);
    // A list of x, y pairs: a triangle around 70 and 80.
    const int32_t list = DsList_NewIndex();
    ASSERT_GE(list, 0);
    int32_t count = 0;
    CDS_List** lists = DsList_GetTable(&count);
    // The test fills the table's slot itself, as only the physics built-ins are registered here
    // and none of them makes a list.
    lists[list] = new CDS_List();
    for (double v : {65.0, -5.0, 85.0, -5.0, 75.0, 20.0}) {
        RValue r = Num(v);
        lists[list]->Add(&r);
    }
    // At y = 0 the triangle spans x from 67 to 83, so it takes 70 and 80 and leaves 60 and 90: 7 -
    // 2 = 5.
    Call("physics_particle_delete_region_poly", {double(list)});
    EXPECT_EQ(Real("physics_particle_count", {}), 5);
    // No list was made at the next index, so the built-in reports it and has no polygon to delete
    // by.
    EXPECT_EQ(Call("physics_particle_delete_region_poly", {double(list + 1)}).reports,
              (std::vector<std::string>{"Data structure with index does not exist."}));
}

TEST_F(PhysicsParticleTest, GroupIdsAreSlotsReusedLowestFirst)
{
    Start();
    // The boxes are 40 pixels wide and 100 apart, so the groups never overlap.
    EXPECT_EQ(BoxGroup(0, 0, 20, 20), 0);
    EXPECT_EQ(BoxGroup(100, 0, 20, 20), 1);
    EXPECT_EQ(BoxGroup(200, 0, 20, 20), 2);
    EXPECT_EQ(Particles().groups.size(), 3u) << "capacity 0, 1, 3";
    EXPECT_EQ(BoxGroup(300, 0, 20, 20), 3);
    // The fourth group found all three slots taken and the table grew to six, which leaves ids 4
    // and 5 empty.
    EXPECT_EQ(Particles().groups.size(), 6u);
    // Read before the delete, because afterwards the group is gone and its count reads 0.
    const double inOne = Real("physics_particle_group_count", {1});
    EXPECT_GT(inOne, 0);
    const double total = Real("physics_particle_count", {});
    Call("physics_particle_group_delete", {1});
    EXPECT_EQ(Real("physics_particle_count", {}), total - inOne);
    EXPECT_EQ(Real("physics_particle_group_count", {1}), 0);
    // Slots 1, 4 and 5 are empty at this point, and the lowest is taken.
    EXPECT_EQ(BoxGroup(400, 0, 20, 20), 1) << "the emptied slot is used again";
    // Joining moves the second group's particles behind the first's and empties its slot.
    const double two = Real("physics_particle_group_count", {2}), zero = Real("physics_particle_group_count", {0});
    // The first id is the group that remains. Group 0's particles must change both their place and
    // their group pointer.
    Call("physics_particle_group_join", {2, 0});
    EXPECT_EQ(Real("physics_particle_group_count", {2}), two + zero);
    EXPECT_EQ(Real("physics_particle_group_count", {0}), 0);
    EXPECT_EQ(Particles().groups[0], nullptr);
    // A group is the half-open range from first to end. Deleting and joining move particles about,
    // so the ranges of the remaining groups and the pointer in each particle must still agree.
    for (int32_t id : {1, 2, 3}) {
        const PhysicsParticleGroup* g = Particles().Group(id);
        for (int32_t i = g->first; i < g->end; ++i)
            EXPECT_EQ(Particles().particles[i].group, g) << "group " << id << " is contiguous";
    }
    // Ids past the table and below 0 read as 0 instead of indexing it.
    EXPECT_EQ(Real("physics_particle_group_count", {99}), 0);
    EXPECT_EQ(Real("physics_particle_group_get_mass", {-1}), 0);
}

TEST_F(PhysicsParticleTest, GroupShapesAndReadings)
{
    Start();
    // The definition the group built-ins fill in. It can be read between begin and end, and its
    // shape is still there after end.
    PhysicsParticleGroupDef& def = Particles().groupDef;
    // A box of half size 0 counts as 1 pixel.
    Call("physics_particle_group_begin", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0});
    Call("physics_particle_group_box", {0, 0, 0});
    ASSERT_EQ(def.polygonPoints.size(), 4u);
    // Corner 2 has both coordinates positive: one pixel x 0.1 gives 0.1 metres.
    EXPECT_FLOAT_EQ(def.polygonPoints[2].x, 0.1f);
    EXPECT_FLOAT_EQ(def.polygonPoints[2].y, 0.1f);
    // Points after a box add to its vertices, up to 8.
    for (int i = 0; i < 6; ++i)
        Call("physics_particle_group_add_point", {double(i), 5, 0});
    // Four corners and six points would make ten; the last two are dropped.
    EXPECT_EQ(def.polygonPoints.size(), 8u);
    Call("physics_particle_group_circle", {-30, 0});
    EXPECT_FLOAT_EQ(def.shape->m_radius, 3.0f) << "|radius x scale|";
    Call("physics_particle_group_add_point", {1, 1, 0});
    EXPECT_TRUE(def.polygonPoints.empty()) << "a circle takes no points";
    // Angle and angular velocity: turned and not turned.
    Call("physics_particle_set_radius", {2});
    EXPECT_NEAR(Real("physics_particle_get_radius", {}), 2, 1e-5);
    // Position 100, 50, angle 30, angular velocity 30 and category 5. Each is read back below.
    Call("physics_particle_group_begin", {0, 0, 100, 50, 30, 0, 0, 30, 0xFF, 1, 1, 5});
    Call("physics_particle_group_box", {20, 10, 0});
    const double id = Real("physics_particle_group_end", {});
    // The angle comes back with its sign turned, the angular velocity with the sign it was given.
    EXPECT_NEAR(Real("physics_particle_group_get_angle", {id}), -30, 1e-4);
    EXPECT_NEAR(Real("physics_particle_group_get_ang_vel", {id}), 30, 1e-2);
    EXPECT_NEAR(Real("physics_particle_group_get_x", {id}), 100, 1e-4);
    // The centre comes from the particles that fill the box, not from the position given, hence
    // the tolerance of a whole pixel.
    EXPECT_NEAR(Real("physics_particle_group_get_centre_y", {id}), 50, 1.0);
    const double n = Real("physics_particle_group_count", {id});
    ASSERT_GT(n, 0);
    // Particles fill a shape at three quarters of their diameter: 0.75 x 2 x 0.2 = 0.3 metres for
    // a radius of 2 pixels. Each weighs the square of that, 0.09.
    const float stride = 0.75f * 2 * 0.2f;
    EXPECT_NEAR(Real("physics_particle_group_get_mass", {id}), n * stride * stride, 1e-4);
    // A new group's particles go to the end of the array, so the last one belongs to this group.
    EXPECT_EQ(Particles().particles.back().category, 5);
    // Polygon with fewer than 3 points: the library's fallback box of half size 1 metre.
    Call("physics_particle_group_polygon", {0});
    Call("physics_particle_group_add_point", {0, 0, 0});
    Real("physics_particle_group_end", {});
    const auto* fallback = static_cast<const b2PolygonShape*>(def.shape.get());
    // The fallback size is already in metres and is not scaled, so the corner is at 1 and not at
    // 0.1.
    EXPECT_FLOAT_EQ(fallback->m_vertices[2].x, 1.0f);
    Call("physics_particle_set_group_flags", {id, 2});
    EXPECT_EQ(Real("physics_particle_get_group_flags", {id}), 2);
}

TEST_F(PhysicsParticleTest, DataIsWrittenAtThePositionWhichStays)
{
    Start();
    Call("physics_particle_create", {1, 10, 20, 30, 40, 0x0000FF, 1, 9});
    Call("physics_particle_create", {0, 50, 60, 0, 0, 0x00FF00, 0, 3});
    const int32_t buffer = Buffer_Create(64, 1, 1);
    IBuffer* b = Buffer_Get(buffer);
    // The fill byte shows which bytes the built-in leaves alone.
    std::memset(b->Data(), 0xAB, 64);
    // Writing starts at byte 4, so bytes before the position can be checked as well as those after
    // the data.
    b->Seek(0, 4);
    // Bit 2 of the mask asks for positions alone, two floats a particle, for both particles.
    BuiltinCall call = Call("physics_particle_get_data", {double(buffer), 2});
    EXPECT_EQ(call.Real(), -1) << "-1 even when written";
    EXPECT_EQ(b->Position(), 4);
    float xy[4];
    std::memcpy(xy, b->Data() + 4, sizeof xy);
    // Positions are written in pixels, turned back from the 1 and 2 metres the particle holds.
    EXPECT_FLOAT_EQ(xy[0], 10);
    EXPECT_FLOAT_EQ(xy[1], 20);
    EXPECT_FLOAT_EQ(xy[2], 50);
    EXPECT_FLOAT_EQ(xy[3], 60);
    EXPECT_EQ(b->Data()[3], 0xAB);
    // Two particles take bytes 4 to 19, so byte 20 is the first that must be untouched.
    EXPECT_EQ(b->Data()[4 + 2 * 8], 0xAB) << "8 bytes a particle";
    // Every field of one particle: flags, position, velocity, colour, category.
    Call("physics_particle_get_data_particle", {0, double(buffer), 1 | 2 | 4 | 8 | 16});
    // Word 0 is the flags, 1 and 2 the position, 3 and 4 the velocity, 5 the colour and 6 the
    // category: 28 bytes.
    uint32_t words[7];
    std::memcpy(words, b->Data() + 4, sizeof words);
    EXPECT_EQ(words[0], 1u);
    float v[2];
    std::memcpy(v, &words[3], sizeof v);
    EXPECT_FLOAT_EQ(v[0], 30);
    EXPECT_FLOAT_EQ(v[1], 40);
    // The colour was given as 0x0000FF, red in the lowest byte; in the buffer red stands above
    // green and blue, with alpha on top.
    EXPECT_EQ(words[5], 0xFFFF0000u) << "alpha, red, green, blue";
    EXPECT_EQ(words[6], 9u);
    // A range past the particles writes nothing.
    std::memset(b->Data(), 0xAB, 64);
    // The index comes before the buffer here. Index 2 equals the count, so there is no particle to
    // write.
    Call("physics_particle_get_data_particle", {2, double(buffer), 2});
    EXPECT_EQ(b->Data()[4], 0xAB);
    EXPECT_EQ(Call("physics_particle_get_data", {999, 2}).reports,
              (std::vector<std::string>{"Illegal Buffer Index"}));
    Buffer_Free(buffer);
}

TEST_F(PhysicsParticleTest, WithoutAWorldEachReportsUnderItsLabel)
{
    // Set before Start, since loading reads the description.
    game.rooms[0].physicsWorld = false;
    Start();
    const std::string e2 = "() The current room does not have a physics world representation";
    // The built-in's name and the label in its message. They are not always the same, so the label
    // cannot be built from the name.
    const std::pair<const char*, const char*> cases[] = {
        {"physics_particle_set_flags", "physics_particle_set_flags"},
        {"physics_particle_get_data", "physics_particle_data"},
        {"physics_particle_draw", "physics_particles_draw"},
        {"physics_particle_get_radius", "physics_particle_radius"},
        {"physics_particle_group_end", "physics_particle_group_end"},
    };
    for (const auto& [name, label] : cases) {
        BuiltinCall call = Call(name, {0, 0, 0, 0});
        EXPECT_EQ(call.reports, (std::vector<std::string>{label + e2})) << name;
    }
    // Without a world the count is -1, which tells it apart from a world with no particles.
    EXPECT_EQ(Call("physics_particle_count", {}).Real(), -1);
}

TEST_F(PhysicsParticleTest, ParticlesStayOutOfCirclesAndPushDynamicBodies)
{
    Start();
    CInstance* ball = Command_CreateInstance(0, 100, 200);
    // No density is set, so the ball is static and particles cannot move it.
    const double f = Real("physics_fixture_create", {});
    Call("physics_fixture_set_circle_shape", {f, 30});
    // The instance goes along as the caller, which is what the target -1 stands for.
    builtins->Call("physics_fixture_bind", {Num(f), Num(-1)}, ball);
    CInstance* crate = Command_CreateInstance(0, 300, 200);
    const double g = Real("physics_fixture_create", {});
    Call("physics_fixture_set_box_shape", {g, 20, 20});
    // The density makes the crate dynamic, and a low one keeps it light enough for ten particles
    // to move: 4 x 4 metres x 0.1 is 1.6 in mass.
    Call("physics_fixture_set_density", {g, 0.1});
    builtins->Call("physics_fixture_bind", {Num(g), Num(-1)}, crate);
    // Without gravity, any motion comes from the particles' starting velocities.
    Call("physics_world_gravity", {0, 0});
    Call("physics_particle_set_radius", {2});
    Call("physics_particle_create", {0, 100, 120, 0, 200, 0, 1, 0}); // falls onto the ball
    Call("physics_particle_create", {0, 100, 200, 0, 0, 0, 1, 0});   // starts at its very centre
    for (int i = 0; i < 10; ++i)
        Call("physics_particle_create", {0, 200, 195.0 + i, 400, 0, 0, 1, 0}); // flies at the crate
    // The ten particles have 80 pixels to the crate's left side at x = 280, covered in 0.2 seconds
    // at 400 pixels a second.
    harness.RunFrames(60);
    for (int i : {0, 1}) {
        // Metres to pixels, then the distance from the ball's centre; neither particle may end
        // inside its radius of 30.
        const b2Vec2 p = Particles().particles[i].position;
        EXPECT_GE(std::hypot(p.x * 10 - 100, p.y * 10 - 200), 30) << i;
    }
    EXPECT_GT(harness.GetReal(crate, "phy_linear_velocity_x"), 1) << "the particles pushed it";
    // A radius below 0 makes points of them; nothing hangs.
    Call("physics_particle_set_radius", {-5});
    harness.RunFrames(2);
    // Two at the ball and ten at the crate: a change of radius removes none.
    EXPECT_EQ(Real("physics_particle_count", {}), 12);
}

TEST_F(PhysicsParticleTest, PouredParticlesComeToRestInABox)
{
    Start();
    // A static cup: floor and two walls, 200 pixels wide.
    CInstance* cup = Command_CreateInstance(0, 0, 0);
    // The first element names its type, which fixes the type of the whole list; the others can
    // then be bare braces.
    for (auto [x1, y1, x2, y2] : {std::array<double, 4>{0, 300, 200, 300}, {0, 100, 0, 300}, {200, 100, 200, 300}}) {
        const double f = Real("physics_fixture_create", {});
        Call("physics_fixture_set_edge_shape", {f, x1, y1, x2, y2});
        builtins->Call("physics_fixture_bind", {Num(f), Num(-1)}, cup);
    }
    Call("physics_particle_set_radius", {4});
    // Spans x from 40 to 160 and y from 120 to 180, clear of the walls and the floor at the start.
    const double group = BoxGroup(100, 150, 60, 30);
    const double n = Real("physics_particle_group_count", {group});
    ASSERT_GT(n, 20);
    harness.RunFrames(480);
    EXPECT_EQ(Real("physics_particle_count", {}), n) << "none lost";
    // Half a pixel of slack at the floor and walls allows for slight sinking in. The speed limit
    // is 30 pixels a second, since a pile may still creep.
    for (const PhysicsParticle& p : Particles().particles) {
        EXPECT_LT(p.position.y * 10, 300.5) << "above the floor";
        EXPECT_GT(p.position.x * 10, -0.5);
        EXPECT_LT(p.position.x * 10, 200.5);
        EXPECT_LT(std::fabs(p.velocity.y * 10), 30) << "settled";
    }
    // The centre began at 150, so the group as a whole has dropped by more than 100 pixels.
    EXPECT_GT(Real("physics_particle_group_get_centre_y", {group}), 250) << "fell to the floor";
}

} // namespace
