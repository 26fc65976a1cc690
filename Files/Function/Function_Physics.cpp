#include "Files/Function/Function_Physics.h"

#include <cstdio>

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_NotBuilt.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsWorld_Internal.h"
#include "Files/Room/Room_Class.h"

namespace {

#define HANDLER(name) void name(RValue& result, CInstance* self, CInstance* other, [[maybe_unused]] int argc, RValue* args)

constexpr float kPi = 3.1415927f;

const char* const E1 = "No room is available to create a physics world for";
const char* const E2 = "The current room does not have a physics world representation";
const char* const E3 = "The physics fixture does not exist";
const char* const E4 = "The instance does not have an associated physics representation";
const char* const E5 = "Cannot bind a fixture if no physics world exists for the current room";
const char* const E12 = "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

void Report(const char* text) { RuntimeError_Report(text, false); }

// The current room's world; reports E1 without a room (when asked) and E2 without a world.
CPhysicsWorld* WorldOrReport(bool roomFirst)
{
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

CPhysicsFixture* FixtureOrReport(RValue* args)
{
    CPhysicsFixture* fixture = PhysicsFixture_Find(OBGI32(args, 0));
    if (fixture == nullptr)
        Report(E3);
    return fixture;
}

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
    const int32_t speed = static_cast<int32_t>(Physics_FramesPerSecond());
    if (room->physics == nullptr) {
        room->physics = new CPhysicsWorld(scale, speed);
    } else {
        room->physics->scale = scale;
        room->physics->updateSpeed = speed;
    }
}

HANDLER(F_WorldGravity)
{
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
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr) {
        Report("physics_pause_enable() The current room does not have a physics world representation");
        return;
    }
    world->paused = OBGB(args, 0);
}

// --- fixture definitions -------------------------------------------------------------------------

HANDLER(F_FixtureCreate) { RValue_SetReal(&result, PhysicsFixture_Create()->id); }

#define FIXTURE_SETTER(name, body)                                                                                     \
    HANDLER(name)                                                                                                      \
    {                                                                                                                  \
        if (CPhysicsFixture* f = FixtureOrReport(args)) {                                                              \
            body;                                                                                                      \
        }                                                                                                              \
    }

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
    RValue_SetReal(&result, -1);
    CPhysicsFixture* fixture = FixtureOrReport(args);
    if (fixture == nullptr)
        return;
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr) {
        Report(E5);
        return;
    }
    CInstanceIterator it;
    it.Init(OBGI32(args, 1), self, self, false);
    for (CInstance* instance = it.Current(); instance != nullptr; instance = it.Next()) {
        if (instance->markedForDeletion || instance->deactivated)
            continue;
        RValue_SetReal(&result, world->BindFixture(fixture, instance, offsetX, offsetY));
    }
}

HANDLER(F_FixtureBind) { Bind(result, self, args, 0, 0); }
HANDLER(F_FixtureBindExt) { Bind(result, self, args, OBGF(args, 2), OBGF(args, 3)); }
HANDLER(F_FixtureDelete) { PhysicsFixture_Delete(OBGI32(args, 0)); }

// --- bodies of the calling instance ----------------------------------------------------------------

// The calling instance's object and the world; reports E4, then E2.
bool BodyAndWorld(CInstance* self, CPhysicsObject** object, CPhysicsWorld** world)
{
    *object = ObjectOrReport(self);
    if (*object == nullptr)
        return false;
    *world = WorldOrReport(false);
    return *world != nullptr;
}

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
    if (CPhysicsObject* o = ObjectOrReport(self))
        o->ApplyTorque(OBGF(args, 0));
}

HANDLER(F_TestOverlap)
{
    RValue_SetReal(&result, 0);
    CPhysicsObject* o = nullptr;
    CPhysicsWorld* w = nullptr;
    if (!BodyAndWorld(self, &o, &w))
        return;
    const float x = OBGF(args, 0) * w->scale, y = OBGF(args, 1) * w->scale, angle = OBGF(args, 2) * kPi / 180.0f;
    int32_t target = OBGI32(args, 3);
    if (target == -1)
        target = self->id;
    CInstanceIterator it;
    it.Init(target, self, other, false);
    for (CInstance* instance = it.Current(); instance != nullptr; instance = it.Next()) {
        if (instance->markedForDeletion || instance->deactivated)
            continue;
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
    const int32_t id = OBGI32(args, 1);
    CInstanceIterator it;
    it.Init(OBGI32(args, 0), self, other, false);
    for (CInstance* instance = it.Current(); instance != nullptr; instance = it.Next()) {
        if (instance->markedForDeletion || instance->deactivated)
            continue;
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
    RValue_SetReal(&result, f != nullptr ? (f->*Get)() : 0);
}

HANDLER(F_GetFriction) { GetFixtureValue<&b2Fixture::GetFriction>(result, self, args); }
HANDLER(F_GetDensity) { GetFixtureValue<&b2Fixture::GetDensity>(result, self, args); }
HANDLER(F_GetRestitution) { GetFixtureValue<&b2Fixture::GetRestitution>(result, self, args); }

template <void (b2Fixture::*Set)(float)>
void SetFixtureValue(RValue& result, CInstance* self, RValue* args, bool resetMass)
{
    RValue_SetReal(&result, 0);
    CPhysicsObject* o = ObjectOrReport(self);
    if (o == nullptr)
        return;
    if (b2Fixture* f = o->FindFixture(OBGI32(args, 0))) {
        (f->*Set)(OBGF(args, 1));
        if (resetMass)
            o->body->ResetMassData();
    }
}

HANDLER(F_SetFriction) { SetFixtureValue<&b2Fixture::SetFriction>(result, self, args, false); }
HANDLER(F_SetDensity) { SetFixtureValue<&b2Fixture::SetDensity>(result, self, args, true); }
HANDLER(F_SetRestitution) { SetFixtureValue<&b2Fixture::SetRestitution>(result, self, args, false); }

struct Entry {
    const char* name;
    BuiltinHandler handler;
    int argumentCount;
    uint8_t flag;
};

const Entry kFunctions[] = {
    {"physics_world_create", F_WorldCreate, 1, 1},
    {"physics_world_gravity", F_WorldGravity, 2, 1},
    {"physics_world_update_speed", F_WorldUpdateSpeed, 1, 1},
    {"physics_world_update_iterations", F_WorldUpdateIterations, 1, 1},
    {"physics_world_draw_debug", Function_NotBuilt, 1, 1},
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
    {"physics_draw_debug", Function_NotBuilt, 0, 1},
    {"physics_test_overlap", F_TestOverlap, 4, 1},
    {"physics_remove_fixture", F_RemoveFixture, 2, 1},
    {"physics_get_friction", F_GetFriction, 1, 1},
    {"physics_get_density", F_GetDensity, 1, 1},
    {"physics_get_restitution", F_GetRestitution, 1, 1},
    {"physics_set_friction", F_SetFriction, 2, 1},
    {"physics_set_density", F_SetDensity, 2, 1},
    {"physics_set_restitution", F_SetRestitution, 2, 1},
    {"physics_joint_distance_create", Function_NotBuilt, 7, 1},
    {"physics_joint_rope_create", Function_NotBuilt, 8, 1},
    {"physics_joint_revolute_create", Function_NotBuilt, 11, 1},
    {"physics_joint_prismatic_create", Function_NotBuilt, 13, 1},
    {"physics_joint_pulley_create", Function_NotBuilt, 12, 1},
    {"physics_joint_wheel_create", Function_NotBuilt, 12, 1},
    {"physics_joint_gear_create", Function_NotBuilt, 5, 1},
    {"physics_joint_weld_create", Function_NotBuilt, 8, 1},
    {"physics_joint_friction_create", Function_NotBuilt, 7, 0},
    {"physics_joint_enable_motor", Function_NotBuilt, 2, 1},
    {"physics_joint_get_value", Function_NotBuilt, 2, 1},
    {"physics_joint_set_value", Function_NotBuilt, 3, 1},
    {"physics_joint_delete", Function_NotBuilt, 1, 1},
    {"physics_particle_create", Function_NotBuilt, 8, 1},
    {"physics_particle_delete", Function_NotBuilt, 1, 1},
    {"physics_particle_delete_region_circle", Function_NotBuilt, 3, 0},
    {"physics_particle_delete_region_box", Function_NotBuilt, 4, 0},
    {"physics_particle_delete_region_poly", Function_NotBuilt, 1, 0},
    {"physics_particle_set_flags", Function_NotBuilt, 2, 0},
    {"physics_particle_set_category_flags", Function_NotBuilt, 2, 0},
    {"physics_particle_draw", Function_NotBuilt, 4, 1},
    {"physics_particle_draw_ext", Function_NotBuilt, 9, 1},
    {"physics_particle_count", Function_NotBuilt, 0, 1},
    {"physics_particle_get_data", Function_NotBuilt, 2, 1},
    {"physics_particle_get_data_particle", Function_NotBuilt, 3, 1},
    {"physics_particle_group_begin", Function_NotBuilt, 12, 1},
    {"physics_particle_group_circle", Function_NotBuilt, 2, 1},
    {"physics_particle_group_box", Function_NotBuilt, 3, 1},
    {"physics_particle_group_polygon", Function_NotBuilt, 1, 1},
    {"physics_particle_group_add_point", Function_NotBuilt, 3, 1},
    {"physics_particle_group_end", Function_NotBuilt, 0, 1},
    {"physics_particle_group_join", Function_NotBuilt, 2, 1},
    {"physics_particle_group_delete", Function_NotBuilt, 1, 1},
    {"physics_particle_group_count", Function_NotBuilt, 1, 1},
    {"physics_particle_group_get_data", Function_NotBuilt, 3, 1},
    {"physics_particle_group_get_mass", Function_NotBuilt, 1, 0},
    {"physics_particle_group_get_inertia", Function_NotBuilt, 1, 0},
    {"physics_particle_group_get_centre_x", Function_NotBuilt, 1, 0},
    {"physics_particle_group_get_centre_y", Function_NotBuilt, 1, 0},
    {"physics_particle_group_get_vel_x", Function_NotBuilt, 1, 0},
    {"physics_particle_group_get_vel_y", Function_NotBuilt, 1, 0},
    {"physics_particle_group_get_ang_vel", Function_NotBuilt, 1, 0},
    {"physics_particle_group_get_x", Function_NotBuilt, 1, 0},
    {"physics_particle_group_get_y", Function_NotBuilt, 1, 0},
    {"physics_particle_group_get_angle", Function_NotBuilt, 1, 0},
    {"physics_particle_set_group_flags", Function_NotBuilt, 2, 0},
    {"physics_particle_get_group_flags", Function_NotBuilt, 1, 0},
    {"physics_particle_get_max_count", Function_NotBuilt, 0, 0},
    {"physics_particle_get_radius", Function_NotBuilt, 0, 0},
    {"physics_particle_get_density", Function_NotBuilt, 0, 0},
    {"physics_particle_get_damping", Function_NotBuilt, 0, 0},
    {"physics_particle_get_gravity_scale", Function_NotBuilt, 0, 0},
    {"physics_particle_set_max_count", Function_NotBuilt, 1, 0},
    {"physics_particle_set_radius", Function_NotBuilt, 1, 0},
    {"physics_particle_set_density", Function_NotBuilt, 1, 0},
    {"physics_particle_set_damping", Function_NotBuilt, 1, 0},
    {"physics_particle_set_gravity_scale", Function_NotBuilt, 1, 0},
};
static_assert(sizeof kFunctions / sizeof kFunctions[0] == 98, "the physics group has 98 built-ins");

} // namespace

void InitPhysicsFunctions()
{
    for (const Entry& e : kFunctions)
        Function_Add(e.name, e.handler, e.argumentCount, e.flag);
}
