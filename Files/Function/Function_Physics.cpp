/*
 * Turns script calls into work on the current room's physics: its world, fixture definitions,
 * instance bodies, joints and particles. Handlers look up what their arguments name, report or
 * skip what is missing, and convert pixels to world units with the world's scale and degrees to
 * radians where needed. Lengths are converted as they arrive, so the world and its scale must
 * exist before shapes are sized. Particle groups are built over several calls that share the
 * world's groupDef: begin, then a shape, then points for a polygon, then end.
 */
#include "Files/Function/Function_Physics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsParticle_Class.h"
#include "Files/Physics/PhysicsWorld_Internal.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// Gives a handler the built-in signature with fixed parameter names, which the bodies and the
// macros built on this one rely on. A renamed parameter here would break them.
#define HANDLER(name) void name(RValue& result, CInstance* self, CInstance* other, [[maybe_unused]] int argc, RValue* args)

constexpr float kPi = 3.1415927f;

// Messages shared by the handlers. E2 also gets a function name put in front of it by
// ParticleWorld, so it has to read well both alone and after "name() ".
const char* const E1 = "No room is available to create a physics world for";
const char* const E2 = "The current room does not have a physics world representation";
const char* const E3 = "The physics fixture does not exist";
const char* const E4 = "The instance does not have an associated physics representation";
const char* const E5 = "Cannot bind a fixture if no physics world exists for the current room";
const char* const E6 = "A joint does not exist";
const char* const E10 = "Illegal Buffer Index";
const char* const E11 = "Data structure with index does not exist.";
const char* const E12 = "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

void Report(const char* text) { RuntimeError_Report(text, false); }

// The current room's world; reports E1 without a room (when asked) and E2 without a world.
CPhysicsWorld* WorldOrReport(bool roomFirst)
{
    // With roomFirst false, a missing room falls through to the second test and is reported as E2.
    // The caller gets exactly one message for a failure either way, and needs only to return on
    // null.
    CRoom* room = Room_Current();
    if (room == nullptr && roomFirst) {
        Report(E1);
        return nullptr;
    }
    if (room == nullptr || room->physics == nullptr) {
        Report(E2);
        return nullptr;
    }
    return room->physics;
}

// The fixture id is argument 0 for all users of this helper, which is why the setters take their
// own values from argument 1 on.
CPhysicsFixture* FixtureOrReport(RValue* args)
{
    CPhysicsFixture* fixture = PhysicsFixture_Find(OBGI32(args, 0));
    if (fixture == nullptr)
        Report(E3);
    return fixture;
}

// An object without a body counts as missing too. Callers can therefore use object->body without
// testing it again, as SetFixtureValue does when it resets the mass.
CPhysicsObject* ObjectOrReport(CInstance* self)
{
    CPhysicsObject* object = self != nullptr ? PhysicsObject_Of(self) : nullptr;
    if (object == nullptr || object->body == nullptr) {
        Report(E4);
        return nullptr;
    }
    return object;
}

// --- world and pause -----------------------------------------------------------------------------

HANDLER(F_WorldCreate)
{
    CRoom* room = Room_Current();
    if (room == nullptr) {
        Report(E1);
        return;
    }
    const float scale = OBGF(args, 0);
    // The cast drops any fraction, so a rate of 59.9 gives a speed of 59.
    const int32_t speed = static_cast<int32_t>(Physics_FramesPerSecond());
    // A second call keeps the existing world, with what is in it, and changes just its scale and
    // speed. Fixture sizes set earlier were already multiplied by the old scale and are not
    // converted again here, so a changed scale applies to later calls.
    if (room->physics == nullptr) {
        room->physics = new CPhysicsWorld(scale, speed);
    } else {
        room->physics->scale = scale;
        room->physics->updateSpeed = speed;
    }
}

HANDLER(F_WorldGravity)
{
    // Gravity is handed over as given. Unlike positions and sizes it is not multiplied by the
    // scale, so the script's numbers are already in world units.
    if (CPhysicsWorld* world = WorldOrReport(true))
        world->SetGravity(OBGF(args, 0), OBGF(args, 1));
}

HANDLER(F_WorldUpdateSpeed)
{
    if (CPhysicsWorld* world = WorldOrReport(true))
        world->updateSpeed = OBGI32(args, 0);
}

HANDLER(F_WorldUpdateIterations)
{
    if (CPhysicsWorld* world = WorldOrReport(true))
        world->iterations = OBGI32(args, 0);
}

HANDLER(F_PauseEnable)
{
    // The world is fetched directly and not through WorldOrReport, because this message carries
    // the function's own name.
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr) {
        Report("physics_pause_enable() The current room does not have a physics world representation");
        return;
    }
    world->paused = OBGB(args, 0);
}

// --- fixture definitions -------------------------------------------------------------------------

HANDLER(F_FixtureCreate) { RValue_SetReal(&result, PhysicsFixture_Create()->id); }

// Finds the fixture as f and runs the body on it; an unknown id is reported and changes nothing.
// The body is a single macro argument, so a comma in it must stand inside parentheses, as in a
// call's argument list.
#define FIXTURE_SETTER(name, body)                                                                                     \
    HANDLER(name)                                                                                                      \
    {                                                                                                                  \
        if (CPhysicsFixture* f = FixtureOrReport(args)) {                                                              \
            body;                                                                                                      \
        }                                                                                                              \
    }

// These setters edit the stored fixture, the one that Bind later hands to the world;
// physics_set_friction and its relatives change a fixture of the calling instance instead.
// Kinematic can only be switched on, since its function takes no value. The collision group is
// narrowed to 16 bits, the width of Box2D's groupIndex. None of these values is a length, so no
// world is needed, while the shape setters that take pixels go through FIXTURE_SCALED below.
FIXTURE_SETTER(F_FixtureSetKinematic, f->kinematic = true)
FIXTURE_SETTER(F_FixtureSetAwake, f->awake = OBGB(args, 1))
FIXTURE_SETTER(F_FixtureSetDensity, f->definition.density = OBGF(args, 1))
FIXTURE_SETTER(F_FixtureSetRestitution, f->definition.restitution = OBGF(args, 1))
FIXTURE_SETTER(F_FixtureSetFriction, f->definition.friction = OBGF(args, 1))
FIXTURE_SETTER(F_FixtureSetCollisionGroup, f->definition.filter.groupIndex = static_cast<int16_t>(OBGI32(args, 1)))
FIXTURE_SETTER(F_FixtureSetSensor, f->definition.isSensor = OBGB(args, 1))
FIXTURE_SETTER(F_FixtureSetLinearDamping, f->linearDamping = OBGF(args, 1))
FIXTURE_SETTER(F_FixtureSetAngularDamping, f->angularDamping = OBGF(args, 1))
FIXTURE_SETTER(F_FixtureSetPolygonShape, f->SetPolygonShape())
FIXTURE_SETTER(F_FixtureSetChainShape, f->SetChainShape(OBGB(args, 1)))

// Shape setters that take pixels also need the world's scale.
#define FIXTURE_SCALED(name, body)                                                                                     \
    HANDLER(name)                                                                                                      \
    {                                                                                                                  \
        CPhysicsFixture* f = FixtureOrReport(args);                                                                    \
        if (f == nullptr)                                                                                              \
            return;                                                                                                    \
        CPhysicsWorld* world = WorldOrReport(false);                                                                   \
        if (world == nullptr)                                                                                          \
            return;                                                                                                    \
        const float s = world->scale;                                                                                  \
        body;                                                                                                          \
    }

FIXTURE_SCALED(F_FixtureSetCircleShape, f->SetCircleShape(OBGF(args, 1) * s))
FIXTURE_SCALED(F_FixtureSetBoxShape, f->SetBoxShape(OBGF(args, 1) * s, OBGF(args, 2) * s))
FIXTURE_SCALED(F_FixtureSetEdgeShape,
               f->SetEdgeShape(OBGF(args, 1) * s, OBGF(args, 2) * s, OBGF(args, 3) * s, OBGF(args, 4) * s))
FIXTURE_SCALED(F_FixtureAddPoint, if (!f->AddPoint(OBGF(args, 1) * s, OBGF(args, 2) * s)) Report(E12))

void Bind(RValue& result, CInstance* self, RValue* args, float offsetX, float offsetY)
{
    // Remains the answer when the fixture or the world is missing, and also when no live instance
    // matches the target.
    RValue_SetReal(&result, -1);
    CPhysicsFixture* fixture = FixtureOrReport(args);
    if (fixture == nullptr)
        return;
    // Asked for directly because a missing world has its own message here, E5.
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr) {
        Report(E5);
        return;
    }
    CInstanceIterator it;
    it.Init(OBGI32(args, 1), self, self, false);
    for (CInstance* instance = it.Current(); instance != nullptr; instance = it.Next()) {
        // Instances that are being deleted or are deactivated get no fixture. Of three instances
        // of an object with one deactivated, two are bound.
        if (instance->markedForDeletion || instance->deactivated)
            continue;
        // One fixture definition can be bound to many instances. Each pass overwrites the result,
        // so the script receives the value from the last instance bound.
        RValue_SetReal(&result, world->BindFixture(fixture, instance, offsetX, offsetY));
    }
}

// Plain binding is the extended form with both offsets at 0.
HANDLER(F_FixtureBind) { Bind(result, self, args, 0, 0); }
// The offsets go to BindFixture as the script gave them, without being multiplied by the scale
// here.
HANDLER(F_FixtureBindExt) { Bind(result, self, args, OBGF(args, 2), OBGF(args, 3)); }
HANDLER(F_FixtureDelete) { PhysicsFixture_Delete(OBGI32(args, 0)); }

// --- bodies of the calling instance ----------------------------------------------------------------

// The calling instance's object and the world; reports E4, then E2.
bool BodyAndWorld(CInstance* self, CPhysicsObject** object, CPhysicsWorld** world)
{
    *object = ObjectOrReport(self);
    // The instance is checked before the world, so a call that lacks both reports E4 alone. The
    // two outputs are fit for use only when the function returns true.
    if (*object == nullptr)
        return false;
    *world = WorldOrReport(false);
    return *world != nullptr;
}

// Gives a body the calling instance's object as o, the world as w and the scale as s. The cast to
// void keeps the compiler quiet for handlers such as F_ApplyAngularImpulse, which do not use s. A
// missing object or world has been reported before the body could run.
#define BODY_WITH_WORLD(name, body)                                                                                    \
    HANDLER(name)                                                                                                      \
    {                                                                                                                  \
        CPhysicsObject* o = nullptr;                                                                                   \
        CPhysicsWorld* w = nullptr;                                                                                    \
        if (!BodyAndWorld(self, &o, &w))                                                                               \
            return;                                                                                                    \
        const float s = w->scale;                                                                                      \
        (void)s;                                                                                                       \
        body;                                                                                                          \
    }

// The first two arguments of the force and impulse calls are a point and are scaled; the other two
// are the force or impulse and pass as given. With a scale of 0.1, the point (50, 20) becomes (5,
// 2). For the mass properties the middle two arguments are the scaled point, and the first and
// last stay as they are.
BODY_WITH_WORLD(F_ApplyForce, o->ApplyForce(OBGF(args, 0) * s, OBGF(args, 1) * s, OBGF(args, 2), OBGF(args, 3)))
BODY_WITH_WORLD(F_ApplyImpulse, o->ApplyImpulse(OBGF(args, 0) * s, OBGF(args, 1) * s, OBGF(args, 2), OBGF(args, 3)))
BODY_WITH_WORLD(F_ApplyAngularImpulse, o->ApplyAngularImpulse(OBGF(args, 0)))
BODY_WITH_WORLD(F_ApplyLocalForce,
                o->ApplyLocalForce(OBGF(args, 0) * s, OBGF(args, 1) * s, OBGF(args, 2), OBGF(args, 3)))
BODY_WITH_WORLD(F_ApplyLocalImpulse,
                o->ApplyLocalImpulse(OBGF(args, 0) * s, OBGF(args, 1) * s, OBGF(args, 2), OBGF(args, 3)))
BODY_WITH_WORLD(F_MassProperties,
                o->SetMassProperties(OBGF(args, 0), OBGF(args, 1) * s, OBGF(args, 2) * s, OBGF(args, 3)))

HANDLER(F_ApplyTorque)
{
    // Torque involves no length, so this handler needs no scale and asks for the object alone.
    if (CPhysicsObject* o = ObjectOrReport(self))
        o->ApplyTorque(OBGF(args, 0));
}

HANDLER(F_TestOverlap)
{
    // 0 is the answer both for no overlap and for a missing object or world; the latter is
    // reported as well.
    RValue_SetReal(&result, 0);
    CPhysicsObject* o = nullptr;
    CPhysicsWorld* w = nullptr;
    if (!BodyAndWorld(self, &o, &w))
        return;
    // The position to test is given in pixels and degrees. With a scale of 0.1, (200, 50) at 180
    // degrees becomes (20, 5) at about 3.1416 radians.
    const float x = OBGF(args, 0) * w->scale, y = OBGF(args, 1) * w->scale, angle = OBGF(args, 2) * kPi / 180.0f;
    int32_t target = OBGI32(args, 3);
    // -1 stands for the calling instance, so it is replaced by that instance's id before the
    // search. self cannot be null here, because BodyAndWorld has already refused a null self.
    if (target == -1)
        target = self->id;
    CInstanceIterator it;
    it.Init(target, self, other, false);
    for (CInstance* instance = it.Current(); instance != nullptr; instance = it.Next()) {
        if (instance->markedForDeletion || instance->deactivated)
            continue;
        // The first overlap decides the answer, so later instances are not tested.
        if (w->TestOverlap(self, instance, x, y, angle)) {
            RValue_SetReal(&result, 1);
            return;
        }
    }
}

HANDLER(F_RemoveFixture)
{
    RValue_SetReal(&result, -1);
    if (Physics_CurrentWorld() == nullptr) {
        Report(E5);
        return;
    }
    // The order of arguments differs from the setters: the target instances come first and the
    // fixture id second.
    const int32_t id = OBGI32(args, 1);
    CInstanceIterator it;
    it.Init(OBGI32(args, 0), self, other, false);
    for (CInstance* instance = it.Current(); instance != nullptr; instance = it.Next()) {
        if (instance->markedForDeletion || instance->deactivated)
            continue;
        // Instances without a physics object are passed over without a report. Each one that has
        // an object overwrites the result, so it shows whether the last of them had the fixture.
        // If no instance with an object is visited, the result stays -1.
        if (CPhysicsObject* o = PhysicsObject_Of(instance))
            RValue_SetReal(&result, o->RemoveFixture(id) ? 1 : 0);
    }
}

// Per-instance fixture values: getters give -1 without a physics object, 0 for an unknown id.
template <float (b2Fixture::*Get)() const>
void GetFixtureValue(RValue& result, CInstance* self, RValue* args)
{
    RValue_SetReal(&result, -1);
    CPhysicsObject* o = ObjectOrReport(self);
    if (o == nullptr)
        return;
    b2Fixture* f = o->FindFixture(OBGI32(args, 0));
    // Get is fixed at compile time by the template argument, so the three getters share this
    // lookup and differ only in the Box2D method called here.
    RValue_SetReal(&result, f != nullptr ? (f->*Get)() : 0);
}

HANDLER(F_GetFriction) { GetFixtureValue<&b2Fixture::GetFriction>(result, self, args); }
HANDLER(F_GetDensity) { GetFixtureValue<&b2Fixture::GetDensity>(result, self, args); }
HANDLER(F_GetRestitution) { GetFixtureValue<&b2Fixture::GetRestitution>(result, self, args); }

// Shared body of the three setters, with the Box2D method as template argument. An unknown fixture
// id is ignored without a report, and the result is 0 in all cases, so a script cannot tell from
// it whether a value was set.
template <void (b2Fixture::*Set)(float)>
void SetFixtureValue(RValue& result, CInstance* self, RValue* args, bool resetMass)
{
    RValue_SetReal(&result, 0);
    CPhysicsObject* o = ObjectOrReport(self);
    if (o == nullptr)
        return;
    if (b2Fixture* f = o->FindFixture(OBGI32(args, 0))) {
        (f->*Set)(OBGF(args, 1));
        // Box2D does not update a body's mass when a fixture's density changes; it has to be told
        // to add the masses up again. Friction and restitution have no effect on mass, so their
        // handlers pass false.
        if (resetMass)
            o->body->ResetMassData();
    }
}

HANDLER(F_SetFriction) { SetFixtureValue<&b2Fixture::SetFriction>(result, self, args, false); }
HANDLER(F_SetDensity) { SetFixtureValue<&b2Fixture::SetDensity>(result, self, args, true); }
HANDLER(F_SetRestitution) { SetFixtureValue<&b2Fixture::SetRestitution>(result, self, args, false); }

HANDLER(F_WorldDrawDebug)
{
    // The argument is read as an unsigned 32-bit value and goes to the world unchanged.
    if (CPhysicsWorld* world = WorldOrReport(false))
        world->DrawDebug(OBGU32(args, 0));
}

HANDLER(F_DrawDebug)
{
    CPhysicsWorld* world = WorldOrReport(false);
    // A missing world has been reported by this point, while a missing instance, or one without a
    // physics object, just draws nothing.
    if (world == nullptr || self == nullptr)
        return;
    // The inverse of the scale turns world units back into pixels for drawing: a scale of 0.1
    // gives a factor of 10.
    if (CPhysicsObject* o = PhysicsObject_Of(self))
        o->DebugDraw(1.0f / world->scale);
}

// --- joints --------------------------------------------------------------------------------------

// A joint creator's instance argument: -1 self, -2 other, below 100000 the first
// instance of that object, else the instance with that id; reports when not found.
CInstance* JointInstance(int32_t which, CInstance* self, CInstance* other)
{
    CInstance* found = nullptr;
    if (which == -1)
        found = self;
    else if (which == -2)
        found = other;
    else if (which < 100000) {
        // The object must exist and have at least one instance. An object index without instances
        // falls through to the report below, as an unknown id does.
        const CObjectDef* def = Object_Get(which);
        if (def != nullptr && def->instances.oldest != nullptr)
            found = def->instances.oldest->instance;
    } else
        found = Instance_FindById(which);
    // Reached by every branch, so -1 or -2 with no such instance is reported too, for example as
    // "Unable to find instance: -1".
    if (found == nullptr) {
        char text[256];
        std::snprintf(text, sizeof text, "Unable to find instance: %d", which);
        Report(text);
    }
    return found;
}

// The two bodies and the world of a joint creator; reports what is missing under the label.
bool JointBodies(const char* label, CInstance* self, CInstance* other, RValue* args, b2Body** a, b2Body** b,
                 CPhysicsWorld** world)
{
    // The instances are resolved one after the other, and the first failure ends the call, so two
    // bad arguments give one message, about the first.
    CInstance* first = JointInstance(OBGI32(args, 0), self, other);
    if (first == nullptr)
        return false;
    CInstance* second = JointInstance(OBGI32(args, 1), self, other);
    if (second == nullptr)
        return false;
    *world = Physics_CurrentWorld();
    // The world may still be null here. Its test waits until the objects are known, because the
    // choice of message below depends on both.
    CPhysicsObject* oa = PhysicsObject_Of(first);
    CPhysicsObject* ob = PhysicsObject_Of(second);
    if (oa == nullptr || ob == nullptr || oa->body == nullptr || ob->body == nullptr) {
        // When there is a world, the trouble lies with an instance, and the message names the
        // joint function. Without a world no instance could be expected to have a body, so the
        // missing world is reported instead.
        if (*world != nullptr)
            Report((std::string(label) + ": An instance does not have an associated physics representation").c_str());
        else
            Report(E2);
        return false;
    }
    // Both objects must belong to the current room's world, since a Box2D joint can only link two
    // bodies of the same world. The body outputs are written after this test, so they stay null in
    // the caller on failure.
    if (*world == nullptr || oa->world != *world || ob->world != *world) {
        Report(E2);
        return false;
    }
    *a = oa->body;
    *b = ob->body;
    return true;
}

// Gives a joint expression the bodies a and b, the world w and the scale s, plus three argument
// readers. at(i) reads arguments i and i + 1 as a scaled point, raw(i) reads the same pair
// unscaled, and deg(i) reads one angle in radians. The casts to void are there because each
// creator uses only some of the readers. The value of the expression becomes the result, which is
// -1 if the bodies or the world are missing.
#define JOINT_CREATOR(name, label, body)                                                                               \
    HANDLER(name)                                                                                                      \
    {                                                                                                                  \
        RValue_SetReal(&result, -1);                                                                                   \
        b2Body *a = nullptr, *b = nullptr;                                                                             \
        CPhysicsWorld* w = nullptr;                                                                                    \
        if (!JointBodies(label, self, other, args, &a, &b, &w))                                                        \
            return;                                                                                                    \
        const float s = w->scale;                                                                                      \
        auto at = [&](int i) { return b2Vec2(OBGF(args, i) * s, OBGF(args, i + 1) * s); };                           \
        auto raw = [&](int i) { return b2Vec2(OBGF(args, i), OBGF(args, i + 1)); };                                    \
        auto deg = [&](int i) { return OBGF(args, i) * kPi / 180.0f; };                                                \
        (void)at;                                                                                                      \
        (void)raw;                                                                                                     \
        (void)deg;                                                                                                     \
        RValue_SetReal(&result, body);                                                                                 \
    }

// Arguments 0 and 1 are the two instances, so the joint's own values start at 2. A point takes two
// places: in the distance joint at(2) uses 2 and 3, at(4) uses 4 and 5, and the flag follows at 6.
// Axes, as in the prismatic and wheel joints, are directions and go through raw, while the rope's
// length and the prismatic limits are lengths and are scaled. The revolute limits are angles and
// go through deg.
JOINT_CREATOR(F_JointDistance, "physics_joint_distance_create", w->CreateDistanceJoint(a, b, at(2), at(4), OBGB(args, 6)))
JOINT_CREATOR(F_JointRope, "physics_rope_distance_create",
              w->CreateRopeJoint(a, b, at(2), at(4), OBGF(args, 6) * s, OBGB(args, 7)))
JOINT_CREATOR(F_JointRevolute, "physics_joint_revolute_create",
              w->CreateRevoluteJoint(a, b, at(2), deg(4), deg(5), OBGB(args, 6), OBGF(args, 7), OBGF(args, 8),
                                     OBGB(args, 9), OBGB(args, 10)))
JOINT_CREATOR(F_JointPrismatic, "physics_joint_prismatic_create",
              w->CreatePrismaticJoint(a, b, at(2), raw(4), OBGF(args, 6) * s, OBGF(args, 7) * s, OBGB(args, 8),
                                      OBGF(args, 9), OBGF(args, 10), OBGB(args, 11), OBGB(args, 12)))
JOINT_CREATOR(F_JointPulley, "physics_joint_pulley_create",
              w->CreatePulleyJoint(a, b, at(2), at(4), raw(6), raw(8), OBGF(args, 10), OBGB(args, 11)))
JOINT_CREATOR(F_JointWheel, "physics_joint_wheel_create",
              w->CreateWheelJoint(a, b, at(2), raw(4), OBGB(args, 6), OBGF(args, 7), OBGF(args, 8), OBGF(args, 9),
                                  OBGF(args, 10), OBGB(args, 11)))
JOINT_CREATOR(F_JointWeld, "physics_joint_weld_create",
              w->CreateWeldJoint(a, b, at(2), OBGF(args, 4), OBGF(args, 5), OBGF(args, 6), OBGB(args, 7)))
JOINT_CREATOR(F_JointFriction, "physics_joint_friction_create",
              w->CreateFrictionJoint(a, b, at(2), OBGF(args, 4), OBGF(args, 5), OBGB(args, 6)))

HANDLER(F_JointGear)
{
    RValue_SetReal(&result, -1);
    b2Body *a = nullptr, *b = nullptr;
    CPhysicsWorld* w = nullptr;
    if (!JointBodies("physics_joint_gear_create", self, other, args, &a, &b, &w))
        return;
    // A gear joins two joints that already exist, so the script must create those first and pass
    // their ids. This lookup has to come between the body checks and the creation, which is why
    // the handler is written out and not made by JOINT_CREATOR.
    CPhysicsJoint* first = PhysicsJoint_Find(OBGI32(args, 2));
    CPhysicsJoint* second = PhysicsJoint_Find(OBGI32(args, 3));
    if (first == nullptr || second == nullptr) {
        Report(E6);
        return;
    }
    RValue_SetReal(&result, w->CreateGearJoint(a, b, first, second, OBGF(args, 4)));
}

// Lookup for the handlers that work on an existing joint, whose id is their argument 0. Null means
// the report has been made and the caller has only to return.
CPhysicsJoint* JointOrReport(RValue* args)
{
    CPhysicsJoint* joint = PhysicsJoint_Find(OBGI32(args, 0));
    if (joint == nullptr)
        Report(E6);
    return joint;
}

HANDLER(F_JointEnableMotor)
{
    if (CPhysicsJoint* joint = JointOrReport(args))
        joint->EnableMotor(OBGB(args, 1));
}

HANDLER(F_JointGetValue)
{
    // The second argument chooses which value the joint gives; it is returned as the joint reports
    // it, with no conversion to pixels or degrees here.
    if (CPhysicsJoint* joint = JointOrReport(args))
        RValue_SetReal(&result, joint->GetValue(OBGI32(args, 1)));
}

HANDLER(F_JointSetValue)
{
    if (CPhysicsJoint* joint = JointOrReport(args))
        joint->SetValue(OBGI32(args, 1), OBGF(args, 2));
}

HANDLER(F_JointDelete)
{
    // The id goes straight to the world without a lookup here, so this handler itself makes no
    // report about an unknown joint, unlike the three above.
    if (CPhysicsWorld* world = WorldOrReport(false))
        world->DeleteJoint(OBGI32(args, 0));
}

// --- particles -----------------------------------------------------------------------------------

// The world's particles, or null with "<label>() The current room does not have ...".
CPhysicsWorld* ParticleWorld(const char* label)
{
    // The label is the text shown to the script's author, so a missing world reads, for example,
    // "physics_particle_count() The current room does not have a physics world representation".
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr)
        Report((std::string(label) + "() " + E2).c_str());
    return world;
}

// A script colour (0xBBGGRR) and alpha 0..1 as red, green, blue and alpha bytes.
std::array<uint8_t, 4> ParticleColour(uint32_t colour, float alpha)
{
    // The range is checked before the cast, because converting a float that does not fit a byte is
    // undefined. An alpha of 0.5 gives 127.5 and is cut to 127, -1 gives 0 and 2 gives 255. The
    // colour 0x0000FF becomes red 255, green 0, blue 0.
    const float a = alpha * 255.0f;
    const uint8_t alphaByte = a <= 0 ? 0 : a >= 255 ? 255 : static_cast<uint8_t>(a);
    return {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
            static_cast<uint8_t>((colour >> 16) & 0xFF), alphaByte};
}

// Gives a body the world w, its particles p and its scale s. With failure true the result starts
// at -1, for functions that return something; with false the result is not touched. The body is
// variadic because blocks with commas outside parentheses, such as brace lists and declarations of
// two variables, would otherwise be split into several macro arguments. Lengths use s in both
// directions: with a scale of 0.1, a particle radius of 8 pixels is stored as 0.8 and read back as
// 8.
#define PARTICLE_HANDLER(name, label, failure, ...)                                                                   \
    HANDLER(name)                                                                                                      \
    {                                                                                                                  \
        if (failure)                                                                                                   \
            RValue_SetReal(&result, -1);                                                                               \
        CPhysicsWorld* w = ParticleWorld(label);                                                                       \
        if (w == nullptr)                                                                                              \
            return;                                                                                                    \
        CPhysicsParticles& p = *w->particles;                                                                          \
        const float s = w->scale;                                                                                      \
        (void)p;                                                                                                       \
        (void)s;                                                                                                       \
        __VA_ARGS__;                                                                                                   \
    }

// Position and velocity are both measured in pixels by the script, so both are scaled: 100 pixels
// per second at a scale of 0.1 becomes 10. The colour and alpha, arguments 5 and 6, are packed
// into bytes by ParticleColour.
PARTICLE_HANDLER(F_ParticleCreate, "physics_particle_create", true,
                 RValue_SetReal(&result, p.Create(OBGU32(args, 0), b2Vec2(OBGF(args, 1) * s, OBGF(args, 2) * s),
                                                  b2Vec2(OBGF(args, 3) * s, OBGF(args, 4) * s),
                                                  ParticleColour(static_cast<uint32_t>(OBGI32(args, 5)), OBGF(args, 6)),
                                                  OBGI32(args, 7))))
PARTICLE_HANDLER(F_ParticleDelete, "physics_particle_delete", false, p.Destroy(OBGI32(args, 0)))

HANDLER(F_ParticleDeleteCircle)
{
    CPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_circle");
    if (w == nullptr)
        return;
    b2CircleShape circle;
    // The centre is stored in the shape itself in world units, so the region needs no separate
    // position when it is passed on.
    circle.m_p = b2Vec2(OBGF(args, 0) * w->scale, OBGF(args, 1) * w->scale);
    circle.m_radius = OBGF(args, 2) * w->scale;
    w->particles->DestroyInShape(circle);
}

HANDLER(F_ParticleDeleteBox)
{
    CPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_box");
    if (w == nullptr)
        return;
    b2PolygonShape box;
    const float s = w->scale;
    // SetAsBox takes half sizes, so arguments 2 and 3 are half the width and half the height,
    // measured from the centre in arguments 0 and 1. Values of 20 and 10 cover a region of 40 by
    // 20 pixels. The box is not turned.
    box.SetAsBox(OBGF(args, 2) * s, OBGF(args, 3) * s, b2Vec2(OBGF(args, 0) * s, OBGF(args, 1) * s), 0);
    w->particles->DestroyInShape(box);
}

HANDLER(F_ParticleDeletePoly)
{
    CPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_poly");
    if (w == nullptr)
        return;
    int32_t count = 0;
    CDS_List** lists = DsList_GetTable(&count);
    const int32_t index = OBGI32(args, 0);
    // The index is checked against the table's size before it is used, and a place in the table
    // can be null, which counts as no list.
    if (index < 0 || index >= count || lists[index] == nullptr) {
        Report(E11);
        return;
    }
    CDS_List* list = lists[index];
    // The list holds x and y in turn, so two entries make a point. Seven entries give three points
    // with the last entry ignored, and 20 entries give 8 points, the most that the array below can
    // hold.
    const int32_t points = std::min(list->Size() / 2, 8);
    // An empty list, or one with a single entry, deletes nothing. It must stop here, before the
    // polygon is set from too few points.
    if (points == 0)
        return;
    b2Vec2 vertices[8];
    // Point i takes entries 2i and 2i + 1, so point 2 uses entries 4 and 5. Both are scaled to
    // world units like any other position.
    for (int32_t i = 0; i < points; ++i)
        vertices[i] = b2Vec2(static_cast<float>(RValue_ToReal(list->Get(2 * i))) * w->scale,
                             static_cast<float>(RValue_ToReal(list->Get(2 * i + 1))) * w->scale);
    // Fewer than 3 usable points give the library's fallback box of half size 1 metre.
    b2PolygonShape polygon;
    PhysicsPolygon_Set(&polygon, vertices, static_cast<size_t>(points));
    w->particles->DestroyInShape(polygon);
}

PARTICLE_HANDLER(F_ParticleSetFlags, "physics_particle_set_flags", false,
                 p.SetFlags(OBGI32(args, 0), OBGU32(args, 1)))
PARTICLE_HANDLER(F_ParticleSetCategoryFlags, "physics_particle_set_category_flags", false,
                 p.SetCategoryFlags(OBGI32(args, 0), OBGU32(args, 1)))
PARTICLE_HANDLER(F_ParticleCount, "physics_particle_count", true, RValue_SetReal(&result, p.Count()))

IBuffer* BufferOrReport(int32_t index)
{
    // Shared by the handlers that write particle data into a script buffer; on null the report has
    // been made and they write nothing.
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr)
        Report(E10);
    return buffer;
}

PARTICLE_HANDLER(F_ParticleGetData, "physics_particle_data", true, {
    if (IBuffer* buffer = BufferOrReport(OBGI32(args, 0)))
        p.WriteData(buffer, OBGU32(args, 1), 0, p.Count(), s);
})
PARTICLE_HANDLER(F_ParticleGetDataParticle, "physics_particle_get_data_particle", true, {
    const int32_t index = OBGI32(args, 0);
    if (IBuffer* buffer = BufferOrReport(OBGI32(args, 1)))
        p.WriteData(buffer, OBGU32(args, 2), index, index + 1, s);
})

PARTICLE_HANDLER(F_GroupBegin, "physics_particle_group_begin", false, {
    PhysicsParticleGroupDef& d = p.groupDef;
    d.flags = OBGU32(args, 0);
    d.groupFlags = OBGU32(args, 1);
    d.position = b2Vec2(OBGF(args, 2) * s, OBGF(args, 3) * s);
    d.angle = -OBGF(args, 4) * kPi / 180.0f;
    d.linearVelocity = b2Vec2(OBGF(args, 5) * s, OBGF(args, 6) * s);
    d.angularVelocity = OBGF(args, 7) * kPi / 180.0f;
    d.colour = ParticleColour(static_cast<uint32_t>(OBGI32(args, 8)), OBGF(args, 9));
    d.strength = OBGF(args, 10);
    d.category = OBGI32(args, 11);
})
PARTICLE_HANDLER(F_GroupCircle, "physics_particle_group_circle", false, {
    auto circle = std::make_unique<b2CircleShape>();
    circle->m_radius = std::fabs(OBGF(args, 0) * s);
    p.groupDef.shape = std::move(circle);
    p.groupDef.polygonPoints.clear();
})
PARTICLE_HANDLER(F_GroupBox, "physics_particle_group_box", false, {
    // A half size of 0 counts as 1 pixel.
    float hw = OBGF(args, 0), hh = OBGF(args, 1);
    hw = (hw == 0 ? 1 : hw) * s;
    hh = (hh == 0 ? 1 : hh) * s;
    p.groupDef.polygonPoints = {b2Vec2(-hw, -hh), b2Vec2(hw, -hh), b2Vec2(hw, hh), b2Vec2(-hw, hh)};
    auto box = std::make_unique<b2PolygonShape>();
    box->SetAsBox(hw, hh);
    p.groupDef.shape = std::move(box);
})
PARTICLE_HANDLER(F_GroupPolygon, "physics_particle_group_polygon", false, {
    p.groupDef.shape = std::make_unique<b2PolygonShape>();
    p.groupDef.polygonPoints.clear();
})
PARTICLE_HANDLER(F_GroupAddPoint, "physics_particle_group_add_point", false, {
    PhysicsParticleGroupDef& d = p.groupDef;
    if (d.shape != nullptr && d.shape->GetType() == b2Shape::e_polygon && d.polygonPoints.size() < 8)
        d.polygonPoints.push_back(b2Vec2(OBGF(args, 0) * s, OBGF(args, 1) * s));
})
PARTICLE_HANDLER(F_GroupEnd, "physics_particle_group_end", true, RValue_SetReal(&result, p.EndGroup()))
PARTICLE_HANDLER(F_GroupJoin, "physics_particle_group_join", false, p.JoinGroups(OBGI32(args, 0), OBGI32(args, 1)))
PARTICLE_HANDLER(F_GroupDelete, "physics_particle_group_delete", false, p.DeleteGroup(OBGI32(args, 0)))
PARTICLE_HANDLER(F_GroupCount, "physics_particle_group_count", true, RValue_SetReal(&result, p.GroupCount(OBGI32(args, 0))))
PARTICLE_HANDLER(F_GroupGetData, "physics_particle_group_get_data", true, {
    const PhysicsParticleGroup* g = p.Group(OBGI32(args, 0));
    IBuffer* buffer = BufferOrReport(OBGI32(args, 1));
    if (buffer != nullptr && g != nullptr)
        p.WriteData(buffer, OBGU32(args, 2), g->first, g->end, s);
})

// Draws the selected particles with a sprite frame, each in its own colour or in
// the one colour given; ext also scales and turns each image (degrees).
void DrawParticles(CPhysicsWorld* w, RValue* args, bool ext)
{
    const uint32_t typeMask = OBGU32(args, 0);
    const int32_t category = OBGI32(args, 1);
    CSprite* sprite = Sprite_Get(OBGI32(args, 2));
    // A sprite without frames has nothing to draw, so it is treated like an unknown one.
    if (sprite == nullptr || sprite->m_frameCount <= 0)
        return;
    const int32_t frame = OBGI32(args, 3);
    // Arguments 4 to 8 are read only for the extended call, because the plain one is registered
    // with four arguments and has no values there.
    const float xScale = ext ? OBGF(args, 4) : 1, yScale = ext ? OBGF(args, 5) : 1;
    float angle = ext ? OBGF(args, 6) : 0;
    // Angles under 0.001 radians, about 0.057 degrees, become exactly 0: 0.05 degrees is dropped
    // and 0.06 is kept. The test is in radians, but the angle stays in degrees for SpriteDraw.
    if (std::fabs(angle * kPi / 180.0f) < 0.001f)
        angle = 0;
    const uint32_t colour = ext ? static_cast<uint32_t>(OBGI32(args, 7)) : 0;
    const float alpha = ext ? OBGF(args, 8) : 1;
    // Particle positions are in world units; this factor brings them back to pixels. A scale of
    // 0.1 gives 10, so a particle at x 3.2 is drawn at 32.
    const float f = 1.0f / w->scale;
    for (const PhysicsParticle& p : w->particles->particles) {
        // A particle must pass both filters. One with no flags passes any type mask; otherwise it
        // needs a bit in common with the mask, so flags of 4 pass a mask of 6 but not one of 2. A
        // category argument of 0 accepts all categories, and any other value must match exactly.
        if (!(p.flags == 0 || (p.flags & typeMask) != 0) || !(category == 0 || p.category == category))
            continue;
        // Packs the bytes back into the 0xBBGGRR order that ParticleColour took apart: red 255,
        // green 0 and blue 16 give 0x1000FF.
        const uint32_t own = p.colour[0] | (p.colour[1] << 8) | (p.colour[2] << 16);
        // The extended call draws all chosen particles in the one colour and alpha from its
        // arguments; the plain call uses the particle's own, with the alpha byte 0 to 255 brought
        // back to 0 to 1.
        SpriteDraw(sprite, frame, p.position.x * f, p.position.y * f, xScale, yScale, angle, ext ? colour : own,
                   ext ? alpha : p.colour[3] / 255.0f);
    }
}

PARTICLE_HANDLER(F_ParticleDraw, "physics_particles_draw", false, DrawParticles(w, args, false))
PARTICLE_HANDLER(F_ParticleDrawExt, "physics_particles_draw", false, DrawParticles(w, args, true))

using Reading = CPhysicsParticles::Reading;
// Group readings in pixels and degrees.
template <Reading which>
void GroupReading(RValue& result, RValue* args, const char* label)
{
    // Stays the result when there is no world. The label is passed in so that each of the
    // functions sharing this template is named in its own report.
    RValue_SetReal(&result, -1);
    CPhysicsWorld* w = ParticleWorld(label);
    if (w == nullptr)
        return;
    const float v = w->particles->GroupReading(OBGI32(args, 0), which);
    // The kind of reading decides the conversion back. Positions and velocities are divided by the
    // scale, so 5 world units at 0.1 become 50 pixels, and angles go from radians to degrees. Mass
    // and inertia fall to the default and are returned as they come. A new reading that is a
    // length or an angle needs its own case here.
    switch (which) {
    case Reading::CentreX: case Reading::CentreY: case Reading::VelocityX: case Reading::VelocityY:
    case Reading::X: case Reading::Y:
        RValue_SetReal(&result, v / w->scale);
        break;
    case Reading::AngularVelocity: case Reading::Angle: RValue_SetReal(&result, v * 180.0f / kPi); break;
    default: RValue_SetReal(&result, v); break;
    }
}

// Pastes the reading's name into the handler's name, so Mass makes F_Group_Mass, the name the
// table below uses. The second argument must therefore be spelled exactly like a member of
// Reading.
#define GROUP_READING(name, which)                                                                                     \
    HANDLER(F_Group_##which) { GroupReading<Reading::which>(result, args, name); }
// The text is the name used in the report for a missing world; the name that scripts call comes
// from the table.
GROUP_READING("physics_particle_group_get_mass", Mass)
GROUP_READING("physics_particle_group_get_inertia", Inertia)
GROUP_READING("physics_particle_group_get_centre_x", CentreX)
GROUP_READING("physics_particle_group_get_centre_y", CentreY)
GROUP_READING("physics_particle_group_get_vel_x", VelocityX)
GROUP_READING("physics_particle_group_get_vel_y", VelocityY)
GROUP_READING("physics_particle_group_get_ang_vel", AngularVelocity)
GROUP_READING("physics_particle_group_get_x", X)
GROUP_READING("physics_particle_group_get_y", Y)
GROUP_READING("physics_particle_group_get_angle", Angle)

PARTICLE_HANDLER(F_GroupSetFlags, "physics_particle_set_group_flags", false, {
    p.SetGroupFlags(OBGI32(args, 0), OBGU32(args, 1));
})
PARTICLE_HANDLER(F_GroupGetFlags, "physics_particle_get_group_flags", true, {
    const PhysicsParticleGroup* g = p.Group(OBGI32(args, 0));
    RValue_SetReal(&result, g != nullptr ? g->groupFlags : 0);
})
PARTICLE_HANDLER(F_ParticleGetMaxCount, "physics_particle_max_count", true, RValue_SetReal(&result, p.maxCount))
PARTICLE_HANDLER(F_ParticleGetRadius, "physics_particle_radius", true, RValue_SetReal(&result, p.radius / s))
PARTICLE_HANDLER(F_ParticleGetDensity, "physics_particle_density", true, RValue_SetReal(&result, p.density))
PARTICLE_HANDLER(F_ParticleGetDamping, "physics_particle_damping", true, RValue_SetReal(&result, p.damping))
PARTICLE_HANDLER(F_ParticleGetGravityScale, "physics_particle_gravity_scale", true, RValue_SetReal(&result, p.gravityScale))
PARTICLE_HANDLER(F_ParticleSetMaxCount, "physics_particle_set_max_count", false, p.maxCount = std::max(0, OBGI32(args, 0)))
PARTICLE_HANDLER(F_ParticleSetRadius, "physics_particle_set_radius", false, p.radius = OBGF(args, 0) * s)
PARTICLE_HANDLER(F_ParticleSetDensity, "physics_particle_set_density", false, p.density = OBGF(args, 0))
PARTICLE_HANDLER(F_ParticleSetDamping, "physics_particle_set_damping", false, p.damping = OBGF(args, 0))
PARTICLE_HANDLER(F_ParticleSetGravityScale, "physics_particle_set_gravity_scale", false, p.gravityScale = OBGF(args, 0))

struct Entry {
    const char* name;
    BuiltinHandler handler;
    // Handlers read their arguments without checking argc, so the count must be at least one more
    // than the highest index read. The prismatic joint reads up to argument 12 and is registered
    // with 13.
    int argumentCount;
    // Handed to Function_Add unchanged as its last argument; the rows use 0 or 1.
    uint8_t flag;
};

// Ties the names that scripts call to the handlers above. Several handlers come out of macros and
// appear nowhere else by name, so a new row needs its handler defined before this point, and the
// number in the check below must change with it.
const Entry kFunctions[] = {
    {"physics_world_create", F_WorldCreate, 1, 1},
    {"physics_world_gravity", F_WorldGravity, 2, 1},
    {"physics_world_update_speed", F_WorldUpdateSpeed, 1, 1},
    {"physics_world_update_iterations", F_WorldUpdateIterations, 1, 1},
    {"physics_world_draw_debug", F_WorldDrawDebug, 1, 1},
    {"physics_pause_enable", F_PauseEnable, 1, 1},
    {"physics_fixture_create", F_FixtureCreate, 0, 1},
    {"physics_fixture_set_kinematic", F_FixtureSetKinematic, 1, 1},
    {"physics_fixture_set_awake", F_FixtureSetAwake, 2, 1},
    {"physics_fixture_set_density", F_FixtureSetDensity, 2, 1},
    {"physics_fixture_set_restitution", F_FixtureSetRestitution, 2, 1},
    {"physics_fixture_set_friction", F_FixtureSetFriction, 2, 1},
    {"physics_fixture_set_collision_group", F_FixtureSetCollisionGroup, 2, 1},
    {"physics_fixture_set_sensor", F_FixtureSetSensor, 2, 1},
    {"physics_fixture_set_linear_damping", F_FixtureSetLinearDamping, 2, 1},
    {"physics_fixture_set_angular_damping", F_FixtureSetAngularDamping, 2, 1},
    {"physics_fixture_set_circle_shape", F_FixtureSetCircleShape, 2, 1},
    {"physics_fixture_set_box_shape", F_FixtureSetBoxShape, 3, 1},
    {"physics_fixture_set_edge_shape", F_FixtureSetEdgeShape, 5, 1},
    {"physics_fixture_set_polygon_shape", F_FixtureSetPolygonShape, 1, 1},
    {"physics_fixture_set_chain_shape", F_FixtureSetChainShape, 2, 1},
    {"physics_fixture_add_point", F_FixtureAddPoint, 3, 1},
    {"physics_fixture_bind", F_FixtureBind, 2, 1},
    {"physics_fixture_bind_ext", F_FixtureBindExt, 4, 1},
    {"physics_fixture_delete", F_FixtureDelete, 1, 1},
    {"physics_apply_force", F_ApplyForce, 4, 1},
    {"physics_apply_impulse", F_ApplyImpulse, 4, 1},
    {"physics_apply_angular_impulse", F_ApplyAngularImpulse, 1, 1},
    {"physics_apply_local_force", F_ApplyLocalForce, 4, 1},
    {"physics_apply_local_impulse", F_ApplyLocalImpulse, 4, 1},
    {"physics_apply_torque", F_ApplyTorque, 1, 1},
    {"physics_mass_properties", F_MassProperties, 4, 1},
    {"physics_draw_debug", F_DrawDebug, 0, 1},
    {"physics_test_overlap", F_TestOverlap, 4, 1},
    {"physics_remove_fixture", F_RemoveFixture, 2, 1},
    {"physics_get_friction", F_GetFriction, 1, 1},
    {"physics_get_density", F_GetDensity, 1, 1},
    {"physics_get_restitution", F_GetRestitution, 1, 1},
    {"physics_set_friction", F_SetFriction, 2, 1},
    {"physics_set_density", F_SetDensity, 2, 1},
    {"physics_set_restitution", F_SetRestitution, 2, 1},
    {"physics_joint_distance_create", F_JointDistance, 7, 1},
    {"physics_joint_rope_create", F_JointRope, 8, 1},
    {"physics_joint_revolute_create", F_JointRevolute, 11, 1},
    {"physics_joint_prismatic_create", F_JointPrismatic, 13, 1},
    {"physics_joint_pulley_create", F_JointPulley, 12, 1},
    {"physics_joint_wheel_create", F_JointWheel, 12, 1},
    {"physics_joint_gear_create", F_JointGear, 5, 1},
    {"physics_joint_weld_create", F_JointWeld, 8, 1},
    {"physics_joint_friction_create", F_JointFriction, 7, 0},
    {"physics_joint_enable_motor", F_JointEnableMotor, 2, 1},
    {"physics_joint_get_value", F_JointGetValue, 2, 1},
    {"physics_joint_set_value", F_JointSetValue, 3, 1},
    {"physics_joint_delete", F_JointDelete, 1, 1},
    {"physics_particle_create", F_ParticleCreate, 8, 1},
    {"physics_particle_delete", F_ParticleDelete, 1, 1},
    {"physics_particle_delete_region_circle", F_ParticleDeleteCircle, 3, 0},
    {"physics_particle_delete_region_box", F_ParticleDeleteBox, 4, 0},
    {"physics_particle_delete_region_poly", F_ParticleDeletePoly, 1, 0},
    {"physics_particle_set_flags", F_ParticleSetFlags, 2, 0},
    {"physics_particle_set_category_flags", F_ParticleSetCategoryFlags, 2, 0},
    {"physics_particle_draw", F_ParticleDraw, 4, 1},
    {"physics_particle_draw_ext", F_ParticleDrawExt, 9, 1},
    {"physics_particle_count", F_ParticleCount, 0, 1},
    {"physics_particle_get_data", F_ParticleGetData, 2, 1},
    {"physics_particle_get_data_particle", F_ParticleGetDataParticle, 3, 1},
    {"physics_particle_group_begin", F_GroupBegin, 12, 1},
    {"physics_particle_group_circle", F_GroupCircle, 2, 1},
    {"physics_particle_group_box", F_GroupBox, 3, 1},
    {"physics_particle_group_polygon", F_GroupPolygon, 1, 1},
    {"physics_particle_group_add_point", F_GroupAddPoint, 3, 1},
    {"physics_particle_group_end", F_GroupEnd, 0, 1},
    {"physics_particle_group_join", F_GroupJoin, 2, 1},
    {"physics_particle_group_delete", F_GroupDelete, 1, 1},
    {"physics_particle_group_count", F_GroupCount, 1, 1},
    {"physics_particle_group_get_data", F_GroupGetData, 3, 1},
    {"physics_particle_group_get_mass", F_Group_Mass, 1, 0},
    {"physics_particle_group_get_inertia", F_Group_Inertia, 1, 0},
    {"physics_particle_group_get_centre_x", F_Group_CentreX, 1, 0},
    {"physics_particle_group_get_centre_y", F_Group_CentreY, 1, 0},
    {"physics_particle_group_get_vel_x", F_Group_VelocityX, 1, 0},
    {"physics_particle_group_get_vel_y", F_Group_VelocityY, 1, 0},
    {"physics_particle_group_get_ang_vel", F_Group_AngularVelocity, 1, 0},
    {"physics_particle_group_get_x", F_Group_X, 1, 0},
    {"physics_particle_group_get_y", F_Group_Y, 1, 0},
    {"physics_particle_group_get_angle", F_Group_Angle, 1, 0},
    {"physics_particle_set_group_flags", F_GroupSetFlags, 2, 0},
    {"physics_particle_get_group_flags", F_GroupGetFlags, 1, 0},
    {"physics_particle_get_max_count", F_ParticleGetMaxCount, 0, 0},
    {"physics_particle_get_radius", F_ParticleGetRadius, 0, 0},
    {"physics_particle_get_density", F_ParticleGetDensity, 0, 0},
    {"physics_particle_get_damping", F_ParticleGetDamping, 0, 0},
    {"physics_particle_get_gravity_scale", F_ParticleGetGravityScale, 0, 0},
    {"physics_particle_set_max_count", F_ParticleSetMaxCount, 1, 0},
    {"physics_particle_set_radius", F_ParticleSetRadius, 1, 0},
    {"physics_particle_set_density", F_ParticleSetDensity, 1, 0},
    {"physics_particle_set_damping", F_ParticleSetDamping, 1, 0},
    {"physics_particle_set_gravity_scale", F_ParticleSetGravityScale, 1, 0},
};
// Stops the build when a row is lost or added without the number being changed to match.
static_assert(sizeof kFunctions / sizeof kFunctions[0] == 98, "the physics group has 98 built-ins");

} // namespace

void InitPhysicsFunctions()
{
    // Rows are registered in the order of the table, so moving a row also changes the order in
    // which Function_Add sees the names.
    for (const Entry& e : kFunctions)
        Function_Add(e.name, e.handler, e.argumentCount, e.flag);
}
