// Joints: ids, the creators' conversions, values read and written by number,
// spring settings read back as set, the gear refusal, the built-ins' messages,
// joints leaving with their bodies, and a chain that swings.
#include "Files/Function/Function_Physics.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/PhysicsWorld_Internal.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Command.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using harness::Num;

// Drives the joint built-ins by name in a small loaded game and checks the ids, values and
// messages they give back, as well as the motion that results. The constructor describes the game,
// SetUp loads and starts it, and the tests then place bodies with Box, join them and read or write
// a joint's settings by number through Value and SetValue. Where a built-in cannot show enough,
// PhysicsJoint_Find looks the joint up directly, and running frames lets the world step. Lengths
// and positions go in as pixels at creation but are written as metres afterwards.
constexpr double kPi = 3.14159265358979;

// The members are destroyed in reverse order, so the built-ins go before the harness and the
// harness before the game description; keep the declarations in this order.
class PhysicsJointTest : public ::testing::Test {
protected:
    PhysicsJointTest()
    {
        // The order matters: tests name the objects by index, 0 for the ground, 1 for the box and
        // 2 for the plain one, which gets no body.
        game.objects = {MakeObject("obj_ground", {}), MakeObject("obj_box", {}), MakeObject("obj_plain", {})};
        game.rooms = {MakeRoom("room0", {})};
        game.rooms[0].physicsWorld = true;
        game.rooms[0].gravityX = 0;
        // Gravity is positive because y grows downwards: a falling body's y increases.
        game.rooms[0].gravityY = 10;
        // 10 pixels are one metre, so a box from Box is 2 x 2 metres.
        game.rooms[0].pixelsToMetres = 0.1f;
    }
    void SetUp() override
    {
        // Fatal checks need a function that returns nothing, so the load stands here and not in
        // the constructor.
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        harness.Start();
        ASSERT_NE(Physics_CurrentWorld(), nullptr);
        builtins = std::make_unique<BuiltinHarness>(std::initializer_list<BuiltinHarness::RegisterGroup>{InitPhysicsFunctions});
    }
    // An instance of the object with a box body (half size 10 pixels) of the density.
    CInstance* Box(int object, float x, float y, double density)
    {
        CInstance* instance = Command_CreateInstance(object, x, y);
        const double f = builtins->Call("physics_fixture_create", {}).Real();
        builtins->Call("physics_fixture_set_box_shape", {Num(f), Num(10), Num(10)});
        builtins->Call("physics_fixture_set_density", {Num(f), Num(density)});
        // A plain expectation, since a fatal check cannot be used in a helper that returns a
        // value.
        EXPECT_EQ(builtins->Call("physics_fixture_bind", {Num(f), Num(-1)}, instance).Real(), 0);
        // The fixture can go once it is bound: the instance keeps its body, and the joints are
        // made on it afterwards.
        builtins->Call("physics_fixture_delete", {Num(f)});
        return instance;
    }
    // Built-ins take their arguments as doubles, so the id is widened here once.
    double Id(const CInstance* instance) const { return instance->id; }
    BuiltinCall Call(const std::string& name, const std::vector<double>& numbers, CInstance* self = nullptr)
    {
        std::vector<RValue> args;
        for (double n : numbers)
            args.push_back(Num(n));
        return builtins->Call(name, std::move(args), self);
    }
    double Value(double joint, int which) { return Call("physics_joint_get_value", {joint, double(which)}).Real(); }
    // Quiet means no message, not that the value was taken: a refused or meaningless number passes
    // as well, so tests read the value back.
    void SetValue(double joint, int which, double value)
    {
        EXPECT_TRUE(Call("physics_joint_set_value", {joint, double(which), value}).Quiet());
    }
    // The 1 after the limits switches them on. With both limits 0 the joint is therefore rigid
    // until value 21 is set to 0.
    double Revolute(CInstance* a, CInstance* b, float x, float y, double lower, double upper)
    {
        return Call("physics_joint_revolute_create", {Id(a), Id(b), x, y, lower, upper, 1, 0, 0, 0, 0}).Real();
    }

    vlpack::GameDescription game;
    GameHarness harness;
    std::unique_ptr<BuiltinHarness> builtins;
};

TEST_F(PhysicsJointTest, IdsCountUpAndAreNeverReused)
{
    CInstance* a = Box(0, 100, 100, 0);
    CInstance* b = Box(1, 200, 100, 1);
    // Both anchors sit at the centres of their boxes, 100 pixels apart.
    const double first = Call("physics_joint_distance_create", {Id(a), Id(b), 100, 100, 200, 100, 0}).Real();
    ASSERT_GE(first, 1);
    EXPECT_TRUE(Call("physics_joint_delete", {first}).Quiet());
    const double second = Call("physics_joint_distance_create", {Id(a), Id(b), 100, 100, 200, 100, 0}).Real();
    EXPECT_EQ(second, first + 1) << "the deleted id is not given again";
    // An id that was once valid reports the same message as one that never existed.
    EXPECT_EQ(Call("physics_joint_get_value", {first, 15}).reports,
              (std::vector<std::string>{"A joint does not exist"}));
}

// No frame is run in this test, so the bodies stay where they are put and positions can be
// compared with the numbers given at creation. All the joints share the same two bodies.
TEST_F(PhysicsJointTest, ValuesReadAndWrittenByNumber)
{
    CInstance* ground = Box(0, 100, 100, 0);
    CInstance* box = Box(1, 200, 100, 1);
    // Distance: the length reads in pixels and is written in metres.
    const double distance = Call("physics_joint_distance_create", {Id(ground), Id(box), 100, 100, 200, 100, 0}).Real();
    // From x = 100 to x = 200 is 10 metres for the library and reads back as 100 pixels.
    EXPECT_NEAR(Value(distance, 15), 100, 1e-3);
    // The same number does not come back: 100 is taken as metres, and 100 / 0.1 = 1000 pixels.
    SetValue(distance, 15, 100);
    EXPECT_NEAR(Value(distance, 15), 1000, 1e-2) << "100 metres at 0.1 metres a pixel";
    // Numbers 0 and 2 read the x of the two anchors, in pixels.
    EXPECT_NEAR(Value(distance, 0), 100, 1e-3);
    EXPECT_NEAR(Value(distance, 2), 200, 1e-3);
    // Spring settings read back as they were set.
    EXPECT_EQ(Value(distance, 18), 0);
    // Both settings are written before either is read, so the second write must leave the first as
    // it was.
    SetValue(distance, 18, 4);
    SetValue(distance, 17, 0.5);
    // Joint settings are compared in single precision: a value such as 0.7 has no exact float, and
    // as a double it would differ from the one that was set.
    EXPECT_FLOAT_EQ(static_cast<float>(Value(distance, 18)), 4.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Value(distance, 17)), 0.5f);
    // The motor of a distance joint is no motor at all.
    EXPECT_TRUE(Call("physics_joint_enable_motor", {distance, 1}).Quiet());
    // The write is accepted without a message and has no effect, so the read below still gives 0.
    SetValue(distance, 7, 3);
    EXPECT_EQ(Value(distance, 7), 0);

    // Revolute: limits in degrees, the joint angle in radians.
    const double revolute = Revolute(ground, box, 150, 100, -45, 45);
    EXPECT_NEAR(Value(revolute, 19), -45, 1e-4);
    // Writing one limit must carry the other along unchanged, here -45.
    SetValue(revolute, 20, 30);
    EXPECT_NEAR(Value(revolute, 20), 30, 1e-4);
    EXPECT_NEAR(Value(revolute, 19), -45, 1e-4) << "only the upper limit changed";
    // Number 21 is the limits' switch, on here because the creator was given 1.
    EXPECT_EQ(Value(revolute, 21), 1);
    SetValue(revolute, 21, 0);
    EXPECT_EQ(Value(revolute, 21), 0);
    EXPECT_NEAR(Value(revolute, 8), 0, 1e-6);
    // The body is turned directly, in degrees. The ground is not turned, so the joint angle is the
    // whole quarter turn.
    PhysicsObject_Of(box)->SetAngle(90);
    EXPECT_NEAR(Value(revolute, 8), kPi / 2, 1e-4) << "radians, not degrees";
    SetValue(revolute, 7, 2.5);
    EXPECT_FLOAT_EQ(static_cast<float>(Value(revolute, 7)), 2.5f);

    // Weld: the reference angle is stored turned into the library's sense.
    const double weld = Call("physics_joint_weld_create", {Id(ground), Id(box), 150, 100, 90, 3, 0.7, 0}).Real();
    // 90 degrees become pi / 2 radians with the sign reversed.
    EXPECT_NEAR(Value(weld, 8), -kPi / 2, 1e-6);
    EXPECT_FLOAT_EQ(static_cast<float>(Value(weld, 18)), 3.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Value(weld, 17)), 0.7f);

    // Wheel: springs, motor and translation.
    const double wheel =
        Call("physics_joint_wheel_create", {Id(ground), Id(box), 200, 100, 0, 1, 1, 20, 1.5, 5, 0.25, 0}).Real();
    // 5 and 0.25 are the creator's spring numbers; 20 and 1.5 below are its motor numbers, read
    // through 10 and 7.
    EXPECT_FLOAT_EQ(static_cast<float>(Value(wheel, 18)), 5.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Value(wheel, 17)), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(Value(wheel, 10)), 20.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Value(wheel, 7)), 1.5f);
    EXPECT_GT(static_cast<b2WheelJoint*>(PhysicsJoint_Find(int32_t(wheel))->joint)->GetStiffness(), 0)
        << "the library holds the spring as a stiffness";

    // Rope: a distance joint to the library, a rope by our kind.
    const double rope = Call("physics_joint_rope_create", {Id(ground), Id(box), 100, 100, 200, 100, 150, 0}).Real();
    // 3 is e_distanceJoint in the library's b2JointType, so the library's type alone cannot tell a
    // rope from a distance joint.
    EXPECT_EQ(static_cast<int>(PhysicsJoint_Find(int32_t(rope))->joint->GetType()), 3);
    EXPECT_NEAR(Value(rope, 22), 150, 1e-3);
    EXPECT_EQ(Value(rope, 15), 0) << "a rope has no distance length";
    // As with the distance length, written in metres and read in pixels: 20 / 0.1 = 200.
    SetValue(rope, 22, 20);
    EXPECT_NEAR(Value(rope, 22), 200, 1e-3);

    // Friction and prismatic values; numbers of other kinds read 0.
    const double friction = Call("physics_joint_friction_create", {Id(ground), Id(box), 150, 100, 7, 9, 0}).Real();
    // Friction's two limits are not scaled: 7 and 9 come back as given.
    EXPECT_FLOAT_EQ(static_cast<float>(Value(friction, 24)), 7.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Value(friction, 23)), 9.0f);
    SetValue(friction, 24, 2);
    EXPECT_FLOAT_EQ(static_cast<float>(Value(friction, 24)), 2.0f);
    // 19 is a lower limit, which a friction joint does not have.
    EXPECT_EQ(Value(friction, 19), 0);
    const double prismatic = Call("physics_joint_prismatic_create",
                                  {Id(ground), Id(box), 200, 100, 1, 0, -50, 50, 1, 30, 2, 1, 0})
                                 .Real();
    EXPECT_FLOAT_EQ(static_cast<float>(Value(prismatic, 14)), 30.0f);
    SetValue(prismatic, 14, 12);
    EXPECT_FLOAT_EQ(static_cast<float>(Value(prismatic, 14)), 12.0f);
    // The translation counts from where the joint was made, and the box has not moved since.
    EXPECT_NEAR(Value(prismatic, 11), 0, 1e-4);
    // A number that no joint knows reads 0 as well.
    EXPECT_EQ(Value(prismatic, 99), 0);
}

TEST_F(PhysicsJointTest, AGearNeedsTwoRevoluteOrPrismaticJoints)
{
    CInstance* ground = Box(0, 100, 100, 0);
    CInstance* wheelA = Box(1, 200, 100, 1);
    CInstance* wheelB = Box(1, 300, 100, 1);
    const double r1 = Revolute(ground, wheelA, 200, 100, 0, 0);
    const double r2 = Revolute(ground, wheelB, 300, 100, 0, 0);
    const double d = Call("physics_joint_distance_create", {Id(ground), Id(wheelB), 100, 100, 300, 100, 0}).Real();
    // The distance joint exists but is of the wrong kind, which gives -1 and no message. A joint
    // id that does not exist, as in the last call of this group, is reported instead.
    BuiltinCall refused = Call("physics_joint_gear_create", {Id(wheelA), Id(wheelB), r1, d, 1});
    EXPECT_EQ(refused.Real(), -1);
    EXPECT_TRUE(refused.Quiet());
    const double gear = Call("physics_joint_gear_create", {Id(wheelA), Id(wheelB), r1, r2, 2}).Real();
    EXPECT_GT(gear, r2);
    EXPECT_EQ(Call("physics_joint_gear_create", {Id(wheelA), Id(wheelB), r1, 99999, 2}).reports,
              (std::vector<std::string>{"A joint does not exist"}));
    // A joint under a gear takes the gear with it (the library would keep a dangling one).
    EXPECT_TRUE(Call("physics_joint_delete", {r1}).Quiet());
    // Deleting r1 removes the gear built on it, while r2, the gear's other joint, stays.
    EXPECT_EQ(PhysicsJoint_Find(int32_t(gear)), nullptr);
    EXPECT_NE(PhysicsJoint_Find(int32_t(r2)), nullptr);
    // Stepping the world would run into a gear left behind with a missing joint; these frames must
    // pass without it.
    harness.RunFrames(3);
}

TEST_F(PhysicsJointTest, CreatorsReportMissingInstancesAndBodies)
{
    CInstance* box = Box(1, 200, 100, 1);
    // An instance without a body, for the cases that must report the missing physics
    // representation.
    CInstance* plain = Command_CreateInstance(2, 10, 10);
    struct Case {
        const char* name;
        std::vector<double> args;
        std::string report;
    };
    const std::string noBody = ": An instance does not have an associated physics representation";
    // The ids cover three ways to fail: an instance that is not there, an instance without a body,
    // and an object index. 2 is obj_plain and leads to its bodiless instance; 7 is neither an
    // instance nor one of the three objects.
    const Case cases[] = {
        {"physics_joint_distance_create", {123456, Id(box), 0, 0, 0, 0, 0}, "Unable to find instance: 123456"},
        {"physics_joint_distance_create", {Id(box), Id(plain), 0, 0, 0, 0, 0}, "physics_joint_distance_create" + noBody},
        {"physics_joint_rope_create", {Id(box), Id(plain), 0, 0, 0, 0, 10, 0}, "physics_rope_distance_create" + noBody},
        {"physics_joint_weld_create", {Id(plain), Id(box), 0, 0, 0, 0, 0, 0}, "physics_joint_weld_create" + noBody},
        {"physics_joint_friction_create", {2, Id(box), 0, 0, 0, 0, 0}, "physics_joint_friction_create" + noBody},
        {"physics_joint_revolute_create", {7, Id(box), 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Unable to find instance: 7"},
    };
    for (const Case& c : cases) {
        BuiltinCall call = Call(c.name, c.args);
        EXPECT_EQ(call.Real(), -1) << c.name;
        // The whole list is compared, so a second message would fail the test too.
        EXPECT_EQ(call.reports, (std::vector<std::string>{c.report})) << c.name;
    }
    // -1 is the calling instance, an object index its first instance.
    Box(0, 100, 100, 0);
    // Here -1 is the box, passed as self, and 0 stands for the ground created just above.
    const double joint = Call("physics_joint_distance_create", {-1, 0, 200, 100, 100, 100, 0}, box).Real();
    EXPECT_GE(joint, 1);
    // What the library would stop the process for is not made (its check is reported in debug mode).
    BuiltinCall itself = Call("physics_joint_distance_create", {-1, 1, 200, 100, 200, 100, 0}, box);
    // Object 1's first instance is the box itself, so both ends would be the same body.
    EXPECT_EQ(itself.Real(), -1);
    EXPECT_TRUE(itself.Quiet());
    EXPECT_EQ(Call("physics_joint_pulley_create", {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, box).Real(), -1);
    // The lower limit 5 lies above the upper limit -5.
    EXPECT_EQ(Call("physics_joint_prismatic_create", {-1, 0, 0, 0, 1, 0, 5, -5, 1, 0, 0, 0, 0}, box).Real(), -1);
    const double reversed = Call("physics_joint_revolute_create", {-1, 0, 200, 100, 45, -45, 0, 0, 0, 0, 0}, box).Real();
    EXPECT_GE(reversed, 1) << "reversed angle limits are the library's to keep";
    SetValue(reversed, 19, 90); // above the upper limit: refused by the check
    // The refused write leaves the lower limit at the 45 it was created with.
    EXPECT_NEAR(Value(reversed, 19), 45, 1e-4);
    for (const char* name : {"physics_joint_get_value", "physics_joint_set_value", "physics_joint_enable_motor"})
        EXPECT_EQ(Call(name, {99999, 0, 0}).reports, (std::vector<std::string>{"A joint does not exist"})) << name;
}

TEST_F(PhysicsJointTest, AJointGoesWithEitherBody)
{
    CInstance* ground = Box(0, 100, 100, 0);
    CInstance* a = Box(1, 200, 100, 1);
    CInstance* b = Box(1, 300, 100, 1);
    const double ra = Revolute(ground, a, 200, 100, 0, 0);
    const double rb = Revolute(ground, b, 300, 100, 0, 0);
    // The gear hangs on both revolute joints, while the link below joins a and b directly and does
    // not touch the ground.
    const double gear = Call("physics_joint_gear_create", {Id(a), Id(b), ra, rb, 1}).Real();
    const double link = Call("physics_joint_distance_create", {Id(a), Id(b), 200, 100, 300, 100, 0}).Real();
    // The ground goes: both revolute joints, and the gear built on them, go with it.
    Command_DestroyInstance(ground);
    // The joints are looked up after a frame has run, so they have to be gone by its end, not at
    // the moment of the destroy call.
    harness.RunFrames(1);
    for (double joint : {ra, rb, gear})
        EXPECT_EQ(PhysicsJoint_Find(int32_t(joint)), nullptr) << joint;
    // Neither end of the link was destroyed. The check is fatal because the rest of the test needs
    // the link to exist.
    ASSERT_NE(PhysicsJoint_Find(int32_t(link)), nullptr);
    Command_DestroyInstance(b);
    harness.RunFrames(2);
    EXPECT_EQ(PhysicsJoint_Find(int32_t(link)), nullptr);
    // The revolute joint went with the ground and the link with b, so nothing holds a, which
    // started at y = 100.
    EXPECT_GT(a->y, 100) << "a falls freely now";
}

TEST_F(PhysicsJointTest, AChainSwingsAndHoldsTogether)
{
    CInstance* anchor = Box(0, 100, 50, 0);
    std::vector<CInstance*> links;
    CInstance* previous = anchor;
    for (int i = 1; i <= 5; ++i) {
        CInstance* link = Box(1, 100 + 20.0f * i, 50, 1);
        // The pivot lies midway between neighbours: for i = 1 at x = 110, between the centres at
        // 100 and 120, where the two boxes touch.
        const double joint = Revolute(previous, link, 90 + 20.0f * i, 50, 0, 0);
        ASSERT_GE(joint, 1);
        EXPECT_EQ(Value(joint, 21), 1);
        // Created with limits 0 and 0 switched on, the chain would stay a straight bar; switching
        // them off lets the links turn.
        SetValue(joint, 21, 0); // free to turn
        links.push_back(link);
        previous = link;
    }
    harness.RunFrames(90);
    // The last link starts at (200, 50), so it must have dropped by more than 50 pixels and moved
    // in by more than 10.
    EXPECT_GT(links.back()->y, 100) << "the free end has swung down";
    EXPECT_LT(links.back()->x, 190) << "and in";
    for (size_t i = 1; i < links.size(); ++i) {
        const float dx = links[i]->x - links[i - 1]->x, dy = links[i]->y - links[i - 1]->y;
        // Centres are 20 pixels apart when two links are in line and closer when they bend: at 40
        // degrees, 20 x cos 20 = 18.8. The tolerance covers such a bend, but not a joint that has
        // come apart.
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 20, 1.5) << "link " << i;
    }
}

TEST_F(PhysicsJointTest, AHangingBoxPullsWithItsWeight)
{
    // The reaction is the last step's impulse over that step's length: a box of
    // 2 x 2 metres and density 1 (4 kg) hanging still pulls with 4 x 10 newtons.
    CInstance* ceiling = Box(0, 100, 50, 0);
    CInstance* box = Box(1, 100, 100, 1);
    // The lower anchor is the middle of the box's top edge, 100 - 10 = 90, which makes the joint
    // 40 pixels long. It starts at its full length, so the box hangs without a drop.
    const double rope = Call("physics_joint_distance_create", {Id(ceiling), Id(box), 100, 50, 100, 90, 0}).Real();
    // The frames let any first movement die down, as the reaction equals the weight only while the
    // box is still.
    harness.RunFrames(120);
    EXPECT_NEAR(box->y, 100, 0.5);
    // Number 5 is the vertical part of the reaction, negative because it points up, against a
    // gravity of +10. Number 4, the horizontal part, is near 0 as the box hangs straight below the
    // ceiling.
    EXPECT_NEAR(Value(rope, 5), -40, 1.0);
    EXPECT_NEAR(Value(rope, 4), 0, 0.5);
}

} // namespace
