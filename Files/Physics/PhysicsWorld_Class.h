#pragma once
// The room's physics world and the physics objects of instances, as the rest of
// the engine sees them. The library types stay inside Files/Physics.
//
// The room's physics world over Box2D (PhysicsWorld_Class.h is the public face; the library's
// headers are included only by the files of this folder and Files/Function/Function_Physics.cpp,
// through the private PhysicsWorld_Internal.h): CPhysicsWorld owned by the live room
// (CRoom::physics, made by CRoom::Assign for rooms with the physics flag or by
// physics_world_create, freed by CRoom::Reset through g_RoomPhysicsHooks; the world detaches its
// bodies from the instances before it goes), stepped by Room_StepPhysicsWorld in the motion stage
// (paths, sub-steps of 1 / update speed counted in integers, at most 1,000 a frame
// (PhysicsWorld_SubSteps), write-back, then the collision events of the contact stack; the
// collision stage is skipped that frame).
//
// 32-bit category and mask words in each fixture's user data, applied by the world's own contact
// filter (32 category slots from the object collision pairs).
//
// Contacts recorded by PostSolve (solid) and BeginContact (sensors), up to 8 manifolds per fixture
// pair and frame.
//
// Fixture definitions by id (CPhysicsFixture; the polygon check, and the library's own hull and
// chain checks made before it is called, reported through Physics_AssertHandler in debug mode),
// CPhysicsObject per instance (its body, origin offset, per-instance fixture ids).
//
// The phy_ variables and the instances' body destruction connected at start-up by
// Physics_ConnectServices. Contact records are found through an index of their fixture pairs
// (contactIndex) and dispatched in place.
//
// A pair neither of whose objects carries OBJECT_FLAG_COLLISION_EVENTS (set by the collision-pair
// list on both objects of every pair with a collision event) keeps only its manifold count, for
// the warning, and its dispatch runs no event lookup. Joints (PhysicsJoint_Class.cpp):
// CPhysicsJoint records by run-wide id, the record in the library joint's user data.
//
// A rope is a library distance joint with only an upper limit and our own kind 10.
//
// Distance, wheel and weld keep frequency and damping ratio as set and hand the library a
// stiffness.
//
// A body's joints go before the body, and a world's records with the world.
//
// The library's own joint checks (it stops the process on them) are made first and reported
// through Physics_AssertHandler. Debug drawing (PhysicsDebug_Render.cpp): CPhysicsDebugRender
// installed only for the length of CPhysicsWorld::DrawDebug.
//
// As the particle method steps its particles before its bodies: the neighbours closer than a
// diameter found through a grid of cells a diameter wide (sorted cell keys; at most 64 contacts
// kept and 1,024 candidates looked at a particle) and the fixtures within a diameter through the
// same grid.
//
// The terms of each particle flag and group flag (ParticleFlag, ParticleGroupFlag, with the values
// scripts pass).
//
// Spring and barrier pairs made from the contacts when a group is made or joined or a reactive
// particle touches one.
//
// Elastic triads from the corners of a discrete Voronoi diagram of the particles (half a stride a
// cell, built tile by tile so that its size follows the particles).
//
// Fixtures kept from being crossed by a ray cast along each particle's path with the momentum lost
// given to dynamic bodies.
//
// Zombies go at the next step. At most 262,144 particles a world and 4,194,304 grid places a group
// (console lines). Groups are kept contiguous in the particle array (pairs and triads renumbered
// when particles go or move), group ids are slots of the world's table. The physics built-ins
// (Function_Physics.cpp) register all 98 names in order.
//
// Instances of objects that use physics get their body when the room makes them
// (CRoom::CreatePhysicsBody through g_RoomPhysicsHooks.createBody) and persistent instances
// carried into a room get theirs made again there (CRoom::RecreatePhysicsBody), not yet at an
// object change.
#include <cstdint>
#include <vector>

class CInstance;
class CRoom;
class CPhysicsWorld;

// The world of the current room, or null.
CPhysicsWorld* Physics_CurrentWorld();
// The world's metres per pixel.
float Physics_WorldScale(const CPhysicsWorld* world);

// The frames per second the world steps by: the frame clock's rate in
// new-format games, else the current room's speed.
double Physics_FramesPerSecond();

// The motion stage of a room with a world: steps it with the frame rate (the
// frame clock's in new-format games, else the room speed) and performs the
// physics collision events; false (nothing done) when the room has no world.
bool Room_StepPhysicsWorld(bool anyOnPath);
// The per-frame update: paths, sub-steps, write-back, collision events.
void PhysicsWorldUpdate(CPhysicsWorld* world, double framesPerSecond, bool advancePaths);
// At most this many sub-steps a frame: a larger update speed over the frame
// rate steps the frame in this many equal steps instead.
constexpr int64_t kPhysicsMostSubSteps = 1000;
// The lengths of the sub-steps one frame is simulated in (seconds): whole steps
// of 1 / updateSpeed and one shorter last step, counted in integers; none for
// a rate or speed of 0 or less. When that would be more than
// kPhysicsMostSubSteps steps, the frame's time in that many equal steps. The
// uncapped count goes to *wanted when given.
std::vector<float> PhysicsWorld_SubSteps(int32_t updateSpeed, double framesPerSecond, int64_t* wanted = nullptr);

// The collision category slot of an object, assigning one when needed; -1 when
// it collides with nothing or all 32 are taken (reported).
int32_t PhysicsWorld_GetCollisionCategory(CPhysicsWorld* world, int32_t objectIndex);

// Debug mode: failed library checks are reported as runtime errors.
void Physics_InstallAssertHook();
// Reports a failed library check (expression, then the physics message text)
// in debug mode; nothing when the check holds.
void Physics_AssertHandler(bool passed, const wchar_t* expression);

// Connects the room's world ownership, the instance body services and the phy_
// variables; called at start-up.
void Physics_ConnectServices();
// Whether those services are connected (checked at start-up).
bool Physics_ServicesConnected();
// Frees every fixture definition (shutdown).
void PhysicsFixture_FreeAll();
