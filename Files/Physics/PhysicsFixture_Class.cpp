// Fixture definitions, physics objects and the binding of definitions to instances.
#include <cmath>
#include <cstdio>
#include <map>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsWorld_Internal.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

constexpr float kPi = 3.1415927f;
// Matches box2d's default limit for polygon vertices, so a full list of points can be handed to
// b2PolygonShape::Set. Chains use it only as a starting capacity.
constexpr int kPolygonPoints = 8;

// Owns the definitions made by scripts. The counter is not reset when the map is cleared, so an
// old id does not come to mean a newer definition.
std::map<int32_t, std::unique_ptr<CPhysicsFixture>> g_Fixtures;
int32_t g_FixtureCounter = 0;

} // namespace

// --- fixture definitions ---------------------------------------------------------------------

CPhysicsFixture::CPhysicsFixture(int32_t fixtureId) : id(fixtureId)
{
    // With a density of 0 the definition makes a static body, or a kinematic one if that flag is
    // set; see the choice of body type in BindFixture.
    definition.friction = 0.2f;
    definition.restitution = 0;
    definition.density = 0;
    definition.isSensor = false;
    definition.filter.groupIndex = 0;
}

CPhysicsFixture::~CPhysicsFixture() = default;

void CPhysicsFixture::SetCircleShape(float radius)
{
    auto circle = std::make_unique<b2CircleShape>();
    circle->m_radius = radius;
    shape = std::move(circle);
    points.clear();
    // Marks the shape as complete: AddPoint refuses further points and BuildShape has nothing left
    // to do. Boxes and edges do the same.
    hasPoints = false;
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight)
{
    auto box = std::make_unique<b2PolygonShape>();
    box->SetAsBox(halfWidth, halfHeight);
    box->m_radius = b2_polygonRadius;
    shape = std::move(box);
    points.clear();
    hasPoints = false;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2)
{
    auto edge = std::make_unique<b2EdgeShape>();
    // A two-sided edge collides from both directions and has no neighbouring vertices to smooth
    // the contact.
    edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    edge->m_radius = b2_polygonRadius;
    shape = std::move(edge);
    points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
    hasPoints = false; // built already; the points are kept for reading back
}

void CPhysicsFixture::SetPolygonShape()
{
    // Only the type is settled here. The polygon stays empty until BuildShape fills it from the
    // collected points, so AddPoint calls must come between this and the binding.
    shape = std::make_unique<b2PolygonShape>();
    points.clear();
    points.reserve(kPolygonPoints);
    hasPoints = true;
}

void CPhysicsFixture::SetChainShape(bool closed)
{
    shape = std::make_unique<b2ChainShape>();
    // Remembered for BuildShape, which uses it to choose between a loop and an open chain and to
    // set the minimum number of points.
    closedChain = closed;
    points.clear();
    points.reserve(kPolygonPoints);
    hasPoints = true;
}

bool CPhysicsFixture::AddPoint(float x, float y)
{
    // Points are accepted only after SetPolygonShape or SetChainShape; before those, or on a
    // finished shape, the call fails.
    if (!hasPoints || shape == nullptr)
        return false;
    if (shape->GetType() == b2Shape::e_polygon) {
        // A ninth point is refused and not stored. Chains take the path below and have no upper
        // limit here.
        if (points.size() >= kPolygonPoints)
            return false;
        points.emplace_back(x, y);
        // Checked after every point, so a wrong order shows up as soon as it happens. The new
        // point is already in the list at this stage and stays there even when the check fails.
        return CheckPolygon();
    }
    points.emplace_back(x, y);
    return true;
}

bool CPhysicsFixture::CheckPolygon()
{
    const size_t n = points.size();
    // One or two points have no winding yet, so they pass; the minimum of three is enforced in
    // BuildShape.
    if (n < 3)
        return true;
    for (size_t i = 0; i < n; ++i) {
        const b2Vec2 p = points[i], q = points[(i + 1) % n];
        for (size_t j = 0; j < n; ++j) {
            if (j == i || j == (i + 1) % n)
                continue;
            // Tells on which side of the edge from p to q the other point lies. For (0,0), (1,0),
            // (1,1) the first edge gives 1 for the third point, which is accepted. In the order
            // (0,0), (1,1), (1,0) it gives -1 and the polygon is rejected. The small tolerance
            // lets points on a straight line pass.
            const float cross = (points[j].y - p.y) * (q.x - p.x) - (points[j].x - p.x) * (q.y - p.y);
            if (cross <= -1e-5f) {
                RuntimeError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
                return false;
            }
        }
    }
    return true;
}

bool PhysicsPolygon_CheckHull(const b2Vec2* points, size_t count)
{
    // The library's own checks on the hull (3 or more points, none closer than
    // its weld distance, a real area) are made here first: it would stop on them.
    bool valid = count >= 3;
    // Collects twice the signed area: a unit square gives 2 or -2 depending on its winding, hence
    // the absolute value in the test below.
    float area = 0;
    for (size_t i = 0; valid && i < count; ++i) {
        const b2Vec2 p = points[i], q = points[(i + 1) % count];
        area += p.x * q.y - q.x * p.y;
        // Compares each pair once. The limit is half the linear slop, squared to match the squared
        // distance, because box2d welds points closer than that and could be left with too few.
        for (size_t j = i + 1; j < count; ++j)
            valid = valid && b2DistanceSquared(p, points[j]) > 0.25f * b2_linearSlop * b2_linearSlop;
    }
    valid = valid && std::fabs(area) > b2_epsilon;
    // The handler is given the outcome in both cases; the return value is what tells the callers
    // whether they may go on to Set.
    Physics_AssertHandler(valid, L"n >= 3 (a polygon of distinct points with an area)");
    return valid;
}

void PhysicsPolygon_Set(b2PolygonShape* shape, const b2Vec2* points, size_t count)
{
    // A bad outline is replaced by a box with half sizes of 1 metre, so the caller gets a usable
    // shape either way. BuildShape uses the check alone instead, because it has to refuse the
    // binding.
    if (PhysicsPolygon_CheckHull(points, count))
        shape->Set(points, static_cast<int32>(count));
    else
        shape->SetAsBox(1.0f, 1.0f);
}

bool CPhysicsFixture::BuildShape(CInstance* instance)
{
    // True means there is nothing to build, which includes having no shape at all. BindFixture
    // therefore tests for a null shape itself afterwards.
    if (!hasPoints || shape == nullptr)
        return true;
    if (shape->GetType() == b2Shape::e_polygon) {
        char text[512];
        // The instance serves only to name its object in the message; the point count was allowed
        // to be short while points were still being added.
        if (points.size() < 3) {
            std::snprintf(text, sizeof text, "Too few vertices in polygon shape fixture for %s",
                          Object_GetName(instance->objectIndex));
            RuntimeError_Report(text, true);
            return false;
        }
        if (!PhysicsPolygon_CheckHull(points.data(), points.size()))
            return false;
        // Set recomputes the whole polygon from the points, so binding the same definition again
        // picks up points added since the last time.
        static_cast<b2PolygonShape*>(shape.get())->Set(points.data(), static_cast<int32>(points.size()));
        return true;
    }
    // Chain: a fresh chain at every binding; the library wants 2 or more points
    // (3 for a loop) no closer than its linear slop.
    const size_t minimum = closedChain ? 3 : 2;
    bool valid = points.size() >= minimum;
    // Measures only neighbouring points, so a chain may come back close to an earlier part of
    // itself.
    for (size_t i = 1; valid && i < points.size(); ++i)
        valid = b2DistanceSquared(points[i - 1], points[i]) > b2_linearSlop * b2_linearSlop;
    Physics_AssertHandler(valid, L"count >= 2 && b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop");
    if (!valid)
        return false;
    // box2d fills a chain only while it is empty, so a bound definition cannot reuse its old one.
    // Replacing it does not disturb fixtures already made, because box2d gives every fixture its
    // own clone of the shape.
    auto chain = std::make_unique<b2ChainShape>();
    const int32 count = static_cast<int32>(points.size());
    // An open chain has no real neighbours beyond its ends, so its own first and last points are
    // passed in their place.
    if (closedChain)
        chain->CreateLoop(points.data(), count);
    else
        chain->CreateChain(points.data(), count, points.front(), points.back());
    shape = std::move(chain);
    return true;
}

CPhysicsFixture* PhysicsFixture_Create()
{
    // Counts up before use, so the first id is 1; 0 is left for the temporary definition in
    // CreateInstanceBody.
    const int32_t id = ++g_FixtureCounter;
    auto fixture = std::make_unique<CPhysicsFixture>(id);
    CPhysicsFixture* made = fixture.get();
    g_Fixtures[id] = std::move(fixture);
    // The map keeps ownership; the pointer is good until the definition is deleted or all are
    // freed.
    return made;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id)
{
    auto it = g_Fixtures.find(id);
    return it != g_Fixtures.end() ? it->second.get() : nullptr;
}

// Fixtures already bound from this definition live on, since binding copies its settings and box2d
// clones its shape.
bool PhysicsFixture_Delete(int32_t id) { return g_Fixtures.erase(id) != 0; }

void PhysicsFixture_FreeAll() { g_Fixtures.clear(); }

// --- physics objects -------------------------------------------------------------------------

CPhysicsObject::CPhysicsObject(CPhysicsWorld* world_, b2Body* body_, int32_t slot, float offsetX, float offsetY)
    : world(world_), body(body_), originX(offsetX), originY(offsetY), previousX(body_->GetPosition().x),
      previousY(body_->GetPosition().y), categorySlot(slot)
{
}

void CPhysicsObject::SetPosition(float x, float y)
{
    // The position is in metres and the angle is kept. Waking the body makes a sleeping one take
    // part in the next step from its new place.
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    body->SetAwake(true);
}

void CPhysicsObject::SetAngle(float degrees)
{
    // Degrees become radians without a change of sign: 90 gives about 1.571. BindFixture does
    // negate the instance's image angle, so the two run in opposite directions.
    body->SetTransform(body->GetPosition(), degrees * kPi / 180.0f);
    body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy)
{
    // box2d ignores velocities on static bodies, so a non-zero one turns the body kinematic first.
    // It stays kinematic afterwards, even when the velocity is set back to zero.
    if (vx * vx + vy * vy > 0 && body->GetType() == b2_staticBody)
        body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody)
        body->SetLinearVelocity(b2Vec2(vx, vy));
    body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond)
{
    // Unlike the linear case, this does not change the body's type, so a static body does not
    // start to turn.
    if (body->GetType() != b2_staticBody)
        body->SetAngularVelocity(degreesPerSecond * kPi / 180.0f);
    body->SetAwake(true);
}

void CPhysicsObject::ApplyForce(float x, float y, float fx, float fy)
{
    // Force and point are both in world coordinates. A force works through the next step, while an
    // impulse changes the velocity at once; the last argument wakes a sleeping body.
    body->ApplyForce(b2Vec2(fx, fy), b2Vec2(x, y), true);
}

void CPhysicsObject::ApplyImpulse(float x, float y, float ix, float iy)
{
    body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(x, y), true);
}

void CPhysicsObject::ApplyLocalForce(float x, float y, float fx, float fy)
{
    // The direction is only rotated, while the point is rotated and moved. For a body at (5,5)
    // turned by 90 degrees, the local force (1,0) becomes (0,1) and the local point (1,0) becomes
    // (5,6).
    body->ApplyForce(body->GetWorldVector(b2Vec2(fx, fy)), body->GetWorldPoint(b2Vec2(x, y)), true);
}

void CPhysicsObject::ApplyLocalImpulse(float x, float y, float ix, float iy)
{
    body->ApplyLinearImpulse(body->GetWorldVector(b2Vec2(ix, iy)), body->GetWorldPoint(b2Vec2(x, y)), true);
}

void CPhysicsObject::ApplyTorque(float torque) { body->ApplyTorque(torque, true); }

void CPhysicsObject::ApplyAngularImpulse(float impulse) { body->ApplyAngularImpulse(impulse, true); }

void CPhysicsObject::SetMassProperties(float mass, float centreX, float centreY, float inertia)
{
    b2MassData data;
    data.mass = mass;
    data.center = b2Vec2(centreX, centreY);
    // box2d expects the inertia about the body's origin, not its centre of mass, and uses these
    // values only on dynamic bodies. Adding a fixture with density or removing one later makes it
    // compute the mass from the fixtures again.
    data.I = inertia;
    body->SetMassData(&data);
}

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture)
{
    // An id is used up even when the fixture is null or belongs to another body. Such an id is
    // returned but not recorded, so FindFixture answers null for it.
    const int32_t id = fixtureCount++;
    if (fixture != nullptr && fixture->GetBody() == body)
        fixtures[id] = fixture;
    return id;
}

b2Fixture* CPhysicsObject::FindFixture(int32_t fixtureId) const
{
    auto it = fixtures.find(fixtureId);
    return it != fixtures.end() ? it->second : nullptr;
}

bool CPhysicsObject::RemoveFixture(int32_t fixtureId)
{
    b2Fixture* fixture = FindFixture(fixtureId);
    if (fixture == nullptr)
        return false;
    // The world has to drop its references first: contact records hold plain fixture pointers,
    // which would dangle once the fixture is destroyed.
    world->ForgetFixture(fixture);
    body->DestroyFixture(fixture);
    fixtures.erase(fixtureId);
    return true;
}

// --- binding ---------------------------------------------------------------------------------

int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* definition, CInstance* instance, float offsetX, float offsetY)
{
    // Every failure to bind comes back as -1, which cannot be a fixture id because those count
    // upward.
    if (!definition->BuildShape(instance))
        return -1;
    if (definition->shape == nullptr) {
        char text[512];
        std::snprintf(text, sizeof text, "No fixture shape data present for %s\n", Object_GetName(instance->objectIndex));
        RuntimeError_Report(text, true);
        return -1;
    }
    // A negative slot leaves category and mask at 0. Otherwise both come from the entry of the
    // instance's object in the world's category table.
    const int32_t slot = GetCollisionCategory(instance->objectIndex);
    definition->category = slot >= 0 ? categories[slot].categoryBits : 0;
    definition->mask = slot >= 0 ? categories[slot].maskBits : 0;
    // Works on a copy, so the definition kept for later bindings does not end up holding a shape
    // pointer that BuildShape may replace.
    b2FixtureDef fixtureDef = definition->definition;
    fixtureDef.shape = definition->shape.get();
    // Category and mask travel packed in the fixture's user data, not in box2d's own filter bits.
    fixtureDef.userData.pointer = PhysicsFilter_Pack(definition->category, definition->mask);

    // An instance that already has a body just gains another fixture. The offsets, damping, awake
    // and kinematic settings of this definition then have no effect, because they only shape a new
    // body.
    if (CPhysicsObject* object = PhysicsObject_Of(instance))
        return object->AddFixture(object->body->CreateFixture(&fixtureDef));

    b2BodyDef bodyDef;
    // Density wins over the kinematic flag: a definition with density 1 and kinematic set still
    // makes a dynamic body.
    if (fixtureDef.density > 0)
        bodyDef.type = b2_dynamicBody;
    else if (definition->kinematic)
        bodyDef.type = b2_kinematicBody;
    else
        bodyDef.type = b2_staticBody;
    // Image angles turn the opposite way to body angles, hence the minus sign.
    const float angle = -instance->imageAngle * kPi / 180.0f;
    float ox = offsetX, oy = offsetY;
    if (ox != 0 || oy != 0) {
        const float c = std::cos(angle), s = std::sin(angle);
        // Turns the offset with the instance. With offset (10, 0) and an image angle of 90, the
        // result is (0, -10); an instance at (100, 100) with scale 0.1 then gets its body at (10,
        // 11).
        ox = offsetX * c - offsetY * s;
        oy = offsetX * s + offsetY * c;
    }
    bodyDef.angle = angle;
    bodyDef.position = b2Vec2((instance->x - ox) * scale, (instance->y - oy) * scale);
    bodyDef.linearDamping = definition->linearDamping;
    bodyDef.angularDamping = definition->angularDamping;
    bodyDef.allowSleep = true;
    bodyDef.awake = definition->awake;
    // Lets code that starts from a body, such as contact handling, get back to its instance.
    bodyDef.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    b2Body* body = world->CreateBody(&bodyDef);
    b2Fixture* fixture = body->CreateFixture(&fixtureDef);
    // Made after the body because the constructor reads the body's position as the first previous
    // position. The instance holds the object until DestroyInstanceBody deletes it.
    auto* object = new CPhysicsObject(this, body, slot, offsetX, offsetY);
    instance->physicsObject = object;
    const int32_t id = object->AddFixture(fixture);
    RefreshCollisionFilters();
    return id;
}

// --- services to instances, rooms and the phy_ variables ---------------------------------------

namespace {

void DestroyInstanceBody(CInstance* instance)
{
    CPhysicsObject* object = PhysicsObject_Of(instance);
    if (object == nullptr)
        return;
    // The body goes through the world that made it while the object still exists, as DestroyBody
    // takes the object; only then is the object deleted.
    if (object->body != nullptr)
        object->world->DestroyBody(object);
    delete object;
    instance->physicsObject = nullptr;
}

CPhysicsWorld* CreateRoomWorld(const CRoom* room)
{
    // Newer data files carry one frame rate for the whole game in the header, older ones a speed
    // for each room.
    const int32_t speed = g_GameHeader.newFormat ? static_cast<int32_t>(g_GameHeader.frameRate) : room->speed;
    auto* world = new CPhysicsWorld(room->pixelsToMetres, speed);
    world->SetGravity(static_cast<float>(room->gravityX), static_cast<float>(room->gravityY));
    return world;
}

// The body of a new instance from its object's physics settings.
void CreateInstanceBody(CInstance* instance, CRoom* room)
{
    const CObjectDef* def = Object_Get(instance->objectIndex);
    SpriteFacts facts;
    // An object without physics, a room without a world or a sprite without facts gives no body
    // and no error. The sprite's facts are not read further; only the success of the call matters.
    if (def == nullptr || !def->usesPhysics || room->physics == nullptr || g_InstanceServices.spriteFacts == nullptr ||
        !g_InstanceServices.spriteFacts(instance->spriteIndex, &facts))
        return;
    const float factor = room->physics->scale;
    // A temporary definition outside the map. It may be destroyed on return because binding copies
    // what it needs.
    CPhysicsFixture fixture(0);
    float offsetX = 0, offsetY = 0;
    // Shape 0 is a circle: point 0 is its centre and the x of point 1 its radius, which is why two
    // points are required.
    if (def->shape == 0) {
        if (def->pointCount < 2) {
            dbg_csol->Output("Corrupt shape data for %s\n", Object_GetName(instance->objectIndex));
            return;
        }
        float s = instance->imageXScale;
        // A circle cannot be stretched into an ellipse, so uneven scaling is logged and the circle
        // is made at its unscaled size.
        if (std::fabs(instance->imageYScale - instance->imageXScale) >= 0.0001f) {
            dbg_csol->Output("Image scale for physics object using circle collision should not vary across axes: %s\n",
                             Object_GetName(instance->objectIndex));
            s = 1;
        }
        // BindFixture subtracts the offset, so negating the centre here puts the body right on the
        // circle's centre. The offset is in pixels, while the radius is converted at once: 16
        // pixels at scale 2 and factor 0.1 make 3.2 metres.
        offsetX = -def->points[0].x * s;
        offsetY = -def->points[0].y * s;
        fixture.SetCircleShape(def->points[1].x * factor * s);
    } else {
        fixture.SetPolygonShape();
        const float xs = instance->imageXScale, ys = instance->imageYScale;
        // Mirroring along one axis reverses the winding, which AddPoint would reject, so the
        // points are then walked backwards. Mirroring along both is a half turn and keeps the
        // order.
        const bool reverse = xs * ys < 0;
        for (int32_t i = 0; i < def->pointCount; ++i) {
            const PhysicsPoint& p = def->points[reverse ? def->pointCount - 1 - i : i];
            fixture.AddPoint(p.x * xs * factor, p.y * ys * factor);
        }
    }
    fixture.definition.density = def->density;
    fixture.definition.restitution = def->restitution;
    fixture.definition.filter.groupIndex = static_cast<int16_t>(def->collisionGroup);
    fixture.definition.friction = def->friction;
    fixture.definition.isSensor = def->sensor != 0;
    fixture.linearDamping = def->linearDamping;
    fixture.angularDamping = def->angularDamping;
    fixture.awake = def->awake != 0;
    fixture.kinematic = def->kinematic != 0;
    room->physics->BindFixture(&fixture, instance, offsetX, offsetY);
}

bool Real(RValue* out, double value)
{
    // Returns true so that it can end a chain of conditions: in the contact cases the value is
    // written only if the contact was found.
    RValue_SetReal(out, value);
    return true;
}

bool PhysicsGet(CInstance* instance, int32_t variable, int32_t index, RValue* out)
{
    CPhysicsWorld* world = Physics_CurrentWorld();
    CPhysicsObject* object = PhysicsObject_Of(instance);
    // Contact values need a world but not a body of the instance's own, so they are handled before
    // the body test. A false result means there is no value to give.
    if (variable >= 76) {
        if (world == nullptr)
            return false;
        float x = 0, y = 0;
        switch (variable) {
        case 76: return Real(out, world->GetContactPointCount(instance));
        case 77: return world->GetContactPoint(instance, index, &x, &y) && Real(out, x);
        case 78: return world->GetContactPoint(instance, index, &x, &y) && Real(out, y);
        case 79: return world->GetContactNormal(instance, index, &x, &y) && Real(out, x);
        default: return world->GetContactNormal(instance, index, &x, &y) && Real(out, y);
        }
    }
    if (object == nullptr || object->body == nullptr)
        return false;
    const b2Body* body = object->body;
    // These are the values converted between metres and pixels, plus the angular velocity. The
    // rest, such as damping or mass, can be read without a current world, and the scale of 1 below
    // is then not used.
    const bool needsWorld = (variable >= 54 && variable <= 60) || (variable >= 68 && variable <= 70) || variable >= 74;
    if (needsWorld && world == nullptr)
        return false;
    const float scale = world != nullptr ? world->scale : 1.0f;
    const double steps = Physics_FramesPerSecond();
    switch (variable) {
    case 53: return Real(out, body->GetAngle() * 180.0f / kPi);
    case 54: return Real(out, body->GetPosition().x / scale);
    case 55: return Real(out, body->GetPosition().y / scale);
    case 56: return Real(out, body->GetAngularVelocity() * 180.0f / kPi);
    case 57: return Real(out, body->GetLinearVelocity().x / scale);
    case 58: return Real(out, body->GetLinearVelocity().y / scale);
    // Velocity in pixels per step instead of per second: 6 metres per second at scale 0.1 is 60
    // pixels per second, or 1 pixel per step at 60 frames.
    case 59: return Real(out, body->GetLinearVelocity().x / scale / steps);
    case 60: return Real(out, body->GetLinearVelocity().y / scale / steps);
    case 61: return Real(out, body->GetAngularDamping());
    case 62: return Real(out, body->GetLinearDamping());
    case 63: return Real(out, body->IsBullet());
    case 64: return Real(out, body->IsFixedRotation());
    case 65: return Real(out, body->IsEnabled());
    case 66: return Real(out, body->GetMass());
    case 67: {
        const b2Vec2 c = body->GetLocalCenter();
        return Real(out, body->GetInertia() + body->GetMass() * (c.x * c.x + c.y * c.y));
    }
    case 68: return Real(out, body->GetWorldCenter().x / scale);
    case 69: return Real(out, body->GetWorldCenter().y / scale);
    case 70: {
        // The length of the per-step velocity, so parts of 3 and 4 pixels give a speed of 5.
        const float sx = static_cast<float>(body->GetLinearVelocity().x / scale / steps);
        const float sy = static_cast<float>(body->GetLinearVelocity().y / scale / steps);
        return Real(out, std::sqrt(sx * sx + sy * sy));
    }
    case 71: return Real(out, body->GetType() == b2_dynamicBody);
    case 72: return Real(out, body->GetType() == b2_kinematicBody);
    case 73: return Real(out, !body->IsAwake());
    // Stored in metres like the body's own position, so it needs the same conversion.
    case 74: return Real(out, object->previousX / scale);
    case 75: return Real(out, object->previousY / scale);
    default: return false;
    }
}

void PhysicsSet(CInstance* instance, int32_t variable, float value)
{
    CPhysicsObject* object = PhysicsObject_Of(instance);
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (object == nullptr || object->body == nullptr)
        return;
    b2Body* body = object->body;
    const float scale = world != nullptr ? world->scale : 1.0f;
    const float steps = static_cast<float>(Physics_FramesPerSecond());
    // Both axes are read first because the setters take a pair: changing x passes the present y
    // back unconverted, as it is already in metres.
    const b2Vec2 p = body->GetPosition(), v = body->GetLinearVelocity();
    switch (variable) {
    case 53: object->SetAngle(value); break;
    case 54: object->SetPosition(value * scale, p.y); break;
    case 55: object->SetPosition(p.x, value * scale); break;
    case 56: object->SetAngularVelocity(value); break;
    case 57: object->SetLinearVelocity(value * scale, v.y); break;
    case 58: object->SetLinearVelocity(v.x, value * scale); break;
    // The reverse of the reading side: 1 pixel per step at scale 0.1 and 60 frames becomes 6
    // metres per second. Going through the object's setter also lets a static body start moving.
    case 59: object->SetLinearVelocity(value * scale * steps, v.y); break;
    case 60: object->SetLinearVelocity(v.x, value * scale * steps); break;
    case 61: body->SetAngularDamping(value); break;
    case 62: body->SetLinearDamping(value); break;
    // Scripts hand over numbers, so anything above 0.5 counts as true.
    case 63: body->SetBullet(value > 0.5f); break;
    case 64: body->SetFixedRotation(value > 0.5f); break;
    case 65: body->SetEnabled(value > 0.5f); break;
    // Computed values such as mass, centre or previous position have no case, and writing to them
    // is ignored.
    default: break;
    }
}

} // namespace

void Physics_ConnectServices()
{
    // Rooms, instances and built-in variables reach physics only through these function pointers,
    // so they must be set before the first physics room is made. CreateInstanceBody also needs the
    // spriteFacts service, which is not set here, and makes no body while it is null.
    g_RoomPhysicsHooks.create = CreateRoomWorld;
    g_RoomPhysicsHooks.destroy = [](CPhysicsWorld* world) { delete world; };
    g_RoomPhysicsHooks.createBody = CreateInstanceBody;
    g_InstanceServices.destroyPhysicsBody = DestroyInstanceBody;
    g_BuiltinVariableServices.roomHasPhysicsWorld = [] { return Physics_CurrentWorld() != nullptr; };
    g_BuiltinVariableServices.physicsGet = PhysicsGet;
    g_BuiltinVariableServices.physicsSet = PhysicsSet;
}

bool Physics_ServicesConnected()
{
    // One pointer from each of the three tables stands for its whole group, since
    // Physics_ConnectServices fills them together.
    return g_RoomPhysicsHooks.create != nullptr && g_InstanceServices.destroyPhysicsBody != nullptr &&
           g_BuiltinVariableServices.physicsGet != nullptr;
}
