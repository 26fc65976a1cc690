#pragma once
// The physics world, fixture definitions and physics objects over the library.
// Private to Files/Physics and the physics built-ins.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <box2d/box2d.h>

#include "Files/Physics/PhysicsContactStack.h"
#include "Files/Physics/PhysicsWorld_Class.h"

class CInstance;
class CPhysicsWorld;
class CPhysicsParticles;

// Fixture user data: the fixture's 32-bit collision words, kept beside the
// library's 16-bit filter, which the world's own contact filter ignores.
inline uintptr_t PhysicsFilter_Pack(uint32_t category, uint32_t mask)
{
    return (static_cast<uintptr_t>(category) << 32) | mask;
}
inline uint32_t PhysicsFilter_Category(b2Fixture* f) { return static_cast<uint32_t>(f->GetUserData().pointer >> 32); }
inline uint32_t PhysicsFilter_Mask(b2Fixture* f) { return static_cast<uint32_t>(f->GetUserData().pointer); }

class CPhysicsFixture {
public:
    explicit CPhysicsFixture(int32_t fixtureId);
    ~CPhysicsFixture();
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool closed);
    bool AddPoint(float x, float y);
    bool CheckPolygon();
    // Builds the polygon or chain from the points; false (reported) when it cannot.
    bool BuildShape(CInstance* instance);

    float linearDamping = 0, angularDamping = 0;
    bool awake = true;
    std::vector<b2Vec2> points;
    bool hasPoints = false; // polygon, chain or edge
    bool kinematic = false;
    bool closedChain = false;
    int32_t id;
    b2FixtureDef definition;
    std::unique_ptr<b2Shape> shape;
    uint32_t category = 1, mask = 0xFFFF;
};

// Whether the library can make a polygon of the points; when not, its check
// is reported through the check hook (debug mode).
bool PhysicsPolygon_CheckHull(const b2Vec2* points, size_t count);
// The polygon of the points, or the library's fallback box of half size 1 metre
// when it cannot make one.
void PhysicsPolygon_Set(b2PolygonShape* shape, const b2Vec2* points, size_t count);

CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
bool PhysicsFixture_Delete(int32_t id);

class CPhysicsObject {
public:
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t categorySlot, float offsetX, float offsetY);

    void SetPosition(float x, float y);
    void SetAngle(float degrees);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    void ApplyForce(float x, float y, float fx, float fy);
    void ApplyImpulse(float x, float y, float ix, float iy);
    void ApplyLocalForce(float x, float y, float fx, float fy);
    void ApplyLocalImpulse(float x, float y, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    void SetMassProperties(float mass, float centreX, float centreY, float inertia);
    int32_t AddFixture(b2Fixture* fixture);
    bool RemoveFixture(int32_t fixtureId);
    b2Fixture* FindFixture(int32_t fixtureId) const;

    CPhysicsWorld* world; // the world that owns the body
    b2Body* body;
    float originX, originY;
    float previousX, previousY;
    int32_t categorySlot;
    int32_t fixtureCount = 0;
    std::unordered_map<int32_t, b2Fixture*> fixtures;

    // The body's fixtures and joints in the current drawing colour, in room pixels (factor = 1 / scale).
    void DebugDraw(float factor) const;
};

// The instance's physics object, or null.
inline CPhysicsObject* PhysicsObject_Of(const CInstance* instance);

struct CategorySlot {
    int32_t objectIndex = -1;
    uint32_t categoryBits = 0;
    uint32_t maskBits = 0;
};

class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* owner) : world(owner) {}
    void BeginContact(b2Contact* contact) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
    CPhysicsWorld* world;
};

// Fixtures collide by the 32-bit words of their user data and their group index.
class CRunnerContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};

// A joint between two bodies, addressed by scripts through its id. The kind is
// ours: a rope is a library distance joint with limits only, kind 10. Spring
// settings are kept as set (the library holds them as stiffness and damping).
class CPhysicsJoint {
public:
    enum Kind : int32_t {
        Revolute = 1, Prismatic = 2, Distance = 3, Pulley = 4, Gear = 6, Wheel = 7, Weld = 8, Friction = 9, Rope = 10
    };
    CPhysicsWorld* world;
    b2Joint* joint;
    int32_t id;
    Kind kind;
    float frequency = 0, dampingRatio = 0;

    void EnableMotor(bool on);
    double GetValue(int32_t which) const;
    void SetValue(int32_t which, float value);
    // Turns the kept frequency and damping ratio into the library's spring.
    void ApplySpring();
};

CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& definition, CPhysicsJoint::Kind kind);
CPhysicsJoint* PhysicsJoint_Find(int32_t id);
// Destroys the joint (and first the gear joints built on it); false when the id is unknown.
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id);
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
// Drops every record of the world's joints without touching the library (its world is going).
void PhysicsJoint_ForgetWorld(const CPhysicsWorld* world);

class CPhysicsWorld {
public:
    CPhysicsWorld(float scale, int32_t updateSpeed);
    // A world for a live room made from a definition's: speed, iterations,
    // scale and current gravity; no bodies.
    explicit CPhysicsWorld(const CPhysicsWorld& other);
    ~CPhysicsWorld();
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    void SetGravity(float x, float y);
    void DestroyBody(CPhysicsObject* object);
    // Detaches every instance's physics object from this world's bodies.
    void DestroyRoomBodies();
    int32_t GetCollisionCategory(int32_t objectIndex);
    void RefreshCollisionFilters();
    bool TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle);
    int32_t BindFixture(CPhysicsFixture* definition, CInstance* instance, float offsetX, float offsetY);
    void AddContact(b2Contact* contact);
    void DispatchCollisions();
    void ForgetFixture(b2Fixture* fixture);
    int32_t GetContactPointCount(CInstance* instance) const;
    bool GetContactPoint(CInstance* instance, int32_t n, float* x, float* y) const;
    bool GetContactNormal(CInstance* instance, int32_t n, float* x, float* y) const;
    void UpdatePaths();
    void WriteBack();

    // Joints: each creator takes the library's units (metres, radians) and returns the new id.
    int32_t CreateDistanceJoint(b2Body* a, b2Body* b, b2Vec2 anchorA, b2Vec2 anchorB, bool collide);
    int32_t CreateRopeJoint(b2Body* a, b2Body* b, b2Vec2 anchorA, b2Vec2 anchorB, float maxLength, bool collide);
    int32_t CreateRevoluteJoint(b2Body* a, b2Body* b, b2Vec2 anchor, float lower, float upper, bool limit,
                                float maxTorque, float speed, bool motor, bool collide);
    int32_t CreatePrismaticJoint(b2Body* a, b2Body* b, b2Vec2 anchor, b2Vec2 axis, float lower, float upper,
                                 bool limit, float maxForce, float speed, bool motor, bool collide);
    int32_t CreatePulleyJoint(b2Body* a, b2Body* b, b2Vec2 groundA, b2Vec2 groundB, b2Vec2 localA, b2Vec2 localB,
                              float ratio, bool collide);
    int32_t CreateWheelJoint(b2Body* a, b2Body* b, b2Vec2 anchor, b2Vec2 axis, bool motor, float maxTorque,
                             float speed, float frequency, float dampingRatio, bool collide);
    // -1 unless both joints are revolute or prismatic.
    int32_t CreateGearJoint(b2Body* a, b2Body* b, CPhysicsJoint* first, CPhysicsJoint* second, float ratio);
    int32_t CreateWeldJoint(b2Body* a, b2Body* b, b2Vec2 anchor, float referenceDegrees, float frequency,
                            float dampingRatio, bool collide);
    int32_t CreateFrictionJoint(b2Body* a, b2Body* b, b2Vec2 anchor, float maxForce, float maxTorque, bool collide);
    bool DeleteJoint(int32_t id);
    // Deletes the joints attached to a body before the body goes.
    void DeleteBodyJoints(b2Body* body);

    // Debug drawing of the whole world with the script's debug flags.
    void DrawDebug(uint32_t flags);

    std::vector<PhysicsContact> contacts; // size = capacity
    int32_t contactCount = 0;
    // Records in use by their pair of fixtures: open addressing, -1 empty, at
    // least twice the records' capacity; kept (emptied) from frame to frame.
    std::vector<int32_t> contactIndex;
    PhysicsContact* currentContact = nullptr; // during its two collision events
    std::unique_ptr<b2World> world;
    std::unique_ptr<CRunnerContactListener> listener;
    CRunnerContactFilter filter;
    int32_t updateSpeed;
    int32_t cappedSpeedReported = 0; // the update speed whose capped sub-steps were last reported
    int32_t iterations = 10;
    float scale;
    float lastStepLength = 0; // seconds, of the last sub-step taken (joint reactions)
    std::unique_ptr<CPhysicsParticles> particles; // never null
    bool paused = false;
    CategorySlot categories[32];

private:
    void Init();
    int32_t FindCategoryOwner(int32_t objectIndex, size_t partnerCount) const;
    // The index slot of the pair's record, or of the empty slot where it would go.
    size_t ContactSlot(const b2Fixture* a, const b2Fixture* b) const;
    void IndexContacts();
    int32_t AssignCategorySlot(int32_t owner);
    // The record holding point n of the current contact for the instance, and the point's index in it.
    const PhysicsContact* ContactFor(const CInstance* instance) const;
    bool FindPoint(const CInstance* instance, int32_t n, int32_t* manifold, int32_t* point) const;
};

#include "Files/Object/Instance_Class.h"
inline CPhysicsObject* PhysicsObject_Of(const CInstance* instance)
{
    return static_cast<CPhysicsObject*>(instance->physicsObject);
}
