#pragma once
// The room's physics world and the physics objects of instances, as the rest of
// the engine sees them. The library types stay inside Files/Physics.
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
