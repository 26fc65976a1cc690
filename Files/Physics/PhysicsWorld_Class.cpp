/*
 * Runs a room's Box2D world for one frame and turns its contacts into collision events.
 * PhysicsWorldUpdate sets the order: path motion, sub-steps of particles and bodies, copying body
 * positions back to instances, then events. While the library steps, the contact listener only
 * files records in contacts, found again through contactIndex. DispatchCollisions later pops them
 * and publishes one at a time as currentContact, which the contact point and normal queries read,
 * so those queries answer only during a collision event. Which fixtures may touch is decided by 32
 * category slots built from the collision-pair list and packed into each fixture's user data.
 */
#include "Files/Physics/PhysicsWorld_Class.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_ObjectLists.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Motion/Motion_Instance.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsParticle_Class.h"
#include "Files/Physics/PhysicsWorld_Internal.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_FrameClock.h"

namespace {

// The number of records a world starts with, and how many are added each time they run out.
constexpr int kContactGrowth = 10;
constexpr float kPi = 3.1415927f;

bool g_AssertHookInstalled = false;
char g_PhysicsMessage[256] = "";

// A body's user data holds its instance pointer. DestroyRoomBodies sets it to zero, which comes
// back here as null, so callers test for null.
CInstance* InstanceOf(b2Body* body)
{
    return reinterpret_cast<CInstance*>(body->GetUserData().pointer);
}

// Whether the instance's object may have a collision event with some object
// (the collision-pair list marks both objects of every such pair). A pair of
// instances neither of whose objects is marked raises no events, so its
// records need no points and its dispatch looks for no events.
bool MayHaveCollisionEvents(const CInstance* instance)
{
    return instance->objectDef != nullptr && (instance->objectDef->flags & OBJECT_FLAG_COLLISION_EVENTS) != 0;
}

// One marked object is enough. A body without an instance on either side makes the pair eventless.
bool PairMayRaiseEvents(b2Fixture* a, b2Fixture* b)
{
    const CInstance* first = InstanceOf(a->GetBody());
    const CInstance* second = InstanceOf(b->GetBody());
    return first != nullptr && second != nullptr && (MayHaveCollisionEvents(first) || MayHaveCollisionEvents(second));
}

} // namespace

// --- check hook ------------------------------------------------------------------------------

void Physics_InstallAssertHook()
{
    g_AssertHookInstalled = true;
    g_PhysicsMessage[0] = '\0';
}

// Does nothing until the hook is installed, even for a failed check. The text is cut to fit 1,024
// bytes.
void Physics_AssertHandler(bool passed, const wchar_t* expression)
{
    if (passed || !g_AssertHookInstalled)
        return;
    char text[1024];
    std::snprintf(text, sizeof text, "%ls %s", expression, g_PhysicsMessage);
    RuntimeError_Report(text, false);
}

// --- contacts --------------------------------------------------------------------------------

void CRunnerContactListener::BeginContact(b2Contact* contact)
{
    // BeginContact comes once, when the overlap starts, so a sensor pair is recorded in that frame
    // and not again while it lasts. Solid pairs are left to PostSolve, which Box2D does not call
    // for sensors.
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        world->AddContact(contact);
}

// Called for each solved contact in each sub-step, so one touching pair can file several manifolds
// in a frame. The world is locked during callbacks, so this only records and leaves events for
// later.
void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*)
{
    world->AddContact(contact);
}

// A shared non-zero group decides alone: positive collides, negative does not. Otherwise each
// side's mask must contain the other's category, so a mask set on one side only lets the pair pass
// through.
bool CRunnerContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b)
{
    const int16_t groupA = a->GetFilterData().groupIndex, groupB = b->GetFilterData().groupIndex;
    if (groupA == groupB && groupA != 0)
        return groupA > 0;
    return (PhysicsFilter_Mask(a) & PhysicsFilter_Category(b)) != 0 &&
           (PhysicsFilter_Mask(b) & PhysicsFilter_Category(a)) != 0;
}

// Open addressing with linear probing: returns the slot that holds the pair, or the empty slot
// where it belongs. The search ends only because an empty slot exists, which the index guarantees
// by having at least two slots per record.
size_t CPhysicsWorld::ContactSlot(const b2Fixture* a, const b2Fixture* b) const
{
    // The pair in either order: the same slot.
    const uintptr_t low = std::min(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(b));
    const uintptr_t high = std::max(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(b));
    // Works as a wrap-around mask only because the index size is a power of two.
    const size_t mask = contactIndex.size() - 1;
    size_t slot = ((low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full)) >> 17 & mask;
    for (;;) {
        const int32_t at = contactIndex[slot];
        if (at < 0)
            return slot;
        const PhysicsContact& c = contacts[static_cast<size_t>(at)];
        if ((c.fixtureA == a && c.fixtureB == b) || (c.fixtureA == b && c.fixtureB == a))
            return slot;
        slot = (slot + 1) & mask;
    }
}

// Rebuilds the index from the records in use. Sizes double from 16 until they reach twice the
// record capacity: 10 records need 20 slots and get 32, 20 records need 40 and get 64.
void CPhysicsWorld::IndexContacts()
{
    size_t size = 16;
    while (size < contacts.size() * 2)
        size *= 2;
    contactIndex.assign(size, -1);
    // Records whose fixture went are never found again; they keep no slot.
    for (int32_t i = 0; i < contactCount; ++i)
        if (contacts[i].fixtureA != nullptr && contacts[i].fixtureB != nullptr)
            contactIndex[ContactSlot(contacts[i].fixtureA, contacts[i].fixtureB)] = i;
}

// Adds one manifold to the pair's record, creating the record on first contact. The points are
// stored in world coordinates now because the bodies move on in later sub-steps, while the events
// are read after the last one.
void CPhysicsWorld::AddContact(b2Contact* contact)
{
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    // The first record in use of the pair, in either order (an index over the records).
    if (contactIndex.size() < contacts.size() * 2)
        IndexContacts();
    // The check above must come first: it builds the index if it is still too small, and
    // ContactSlot cannot search an empty one.
    size_t slot = ContactSlot(a, b);
    PhysicsContact* record = nullptr;
    if (contactIndex[slot] >= 0) {
        record = &contacts[static_cast<size_t>(contactIndex[slot])];
    } else {
        if (contactCount == static_cast<int32_t>(contacts.size())) {
            // Growing may move the records, which is fine here because currentContact is set only
            // during dispatch, when nothing is added.
            contacts.resize(contacts.size() + kContactGrowth);
            if (contactIndex.size() < contacts.size() * 2) {
                IndexContacts();
                // The rebuilt index has another size, so the slot found before it is no longer
                // valid.
                slot = ContactSlot(a, b);
            }
        }
        contactIndex[slot] = contactCount;
        record = &contacts[contactCount++];
        record->manifoldCount = 0;
        record->fixtureA = a;
        record->fixtureB = b;
    }
    // A full record keeps its earlier manifolds and drops this one. With many sub-steps in a
    // frame, a resting pair can reach this limit.
    if (record->manifoldCount == kContactManifolds) {
        rel_csol->Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    const int32_t at = record->manifoldCount++;
    if (!PairMayRaiseEvents(a, b)) {
        // The count still warns; nothing reads the points of a pair without
        // events (one that gains events during this frame's dispatch, through
        // a parent changed by an earlier event, reads none).
        record->manifolds[at].pointCount = 0;
        return;
    }
    const b2Manifold* manifold = contact->GetManifold();
    b2WorldManifold worldManifold;
    // Box2D keeps manifold points relative to the shapes, so the transforms and radii are needed
    // to get world points. The normal runs from fixture A to fixture B.
    worldManifold.Initialize(manifold, a->GetBody()->GetTransform(), a->GetShape()->m_radius,
                             b->GetBody()->GetTransform(), b->GetShape()->m_radius);
    record->manifolds[at] = *manifold;
    record->summaries[at].normal = worldManifold.normal;
    record->summaries[at].points[0] = worldManifold.points[0];
    record->summaries[at].points[1] = worldManifold.points[1];
}

// Empties the record stack, last recorded pair first, and performs the collision event of each
// side. It must run after the sub-steps, when the world is unlocked and events may destroy bodies
// and fixtures.
void CPhysicsWorld::DispatchCollisions()
{
    // The slots refer to records about to be released. Left in place, they would make the next
    // frame's AddContact take a released record for a live one.
    if (contactCount > 0)
        std::fill(contactIndex.begin(), contactIndex.end(), -1);
    while (contactCount > 0) {
        // The record leaves the stack before its events run. Events step
        // nothing (no record is added or moved) but may remove fixtures, which
        // nulls them in the records still waiting and in the current one.
        PhysicsContact* record = &contacts[static_cast<size_t>(--contactCount)];
        if (record->fixtureA == nullptr || record->fixtureB == nullptr)
            continue;
        CInstance* a = InstanceOf(record->fixtureA->GetBody());
        CInstance* b = InstanceOf(record->fixtureB->GetBody());
        // An instance whose object has no collision event has none to run
        // (its mark is read at each event: an event may change parents).
        if (a == nullptr || b == nullptr || !(MayHaveCollisionEvents(a) || MayHaveCollisionEvents(b)))
            continue;
        currentContact = record;
        // Both object numbers are read before the first event, so a change of object made by that
        // event does not alter which event the second instance gets.
        const int32_t objectA = a->objectIndex, objectB = b->objectIndex;
        if (MayHaveCollisionEvents(a))
            PerformInstanceEvent(a, b, ev_collision, objectB);
        if (MayHaveCollisionEvents(b))
            PerformInstanceEvent(b, a, ev_collision, objectA);
        currentContact = nullptr;
    }
}

// Must be called before a fixture is freed, since the records hold raw pointers. It nulls them
// instead of removing records, which keeps the record numbers stored in the index valid.
void CPhysicsWorld::ForgetFixture(b2Fixture* fixture)
{
    // Their index slots stay: a search passes over a record that no longer matches.
    for (int32_t i = 0; i < contactCount; ++i) {
        if (contacts[i].fixtureA == fixture)
            contacts[i].fixtureA = nullptr;
        if (contacts[i].fixtureB == fixture)
            contacts[i].fixtureB = nullptr;
    }
    // The record being dispatched has already left the stack, so the loop above does not reach it.
    if (currentContact != nullptr) {
        if (currentContact->fixtureA == fixture)
            currentContact->fixtureA = nullptr;
        if (currentContact->fixtureB == fixture)
            currentContact->fixtureB = nullptr;
    }
}

// Gives the current record only to an instance on one of its two sides. Outside dispatch, or once
// an event has removed one of the two fixtures, it gives null and the queries report no contact.
const PhysicsContact* CPhysicsWorld::ContactFor(const CInstance* instance) const
{
    const PhysicsContact* c = currentContact;
    if (c == nullptr || c->fixtureA == nullptr || c->fixtureB == nullptr)
        return nullptr;
    if (InstanceOf(c->fixtureA->GetBody()) != instance && InstanceOf(c->fixtureB->GetBody()) != instance)
        return nullptr;
    return c;
}

// Sums over every manifold filed this frame, so a box resting with 2 points through 3 sub-steps
// counts 6.
int32_t CPhysicsWorld::GetContactPointCount(CInstance* instance) const
{
    const PhysicsContact* c = ContactFor(instance);
    if (c == nullptr)
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < c->manifoldCount; ++i)
        count += c->manifolds[i].pointCount;
    return count;
}

// Treats the points of all manifolds as one list counted from 0. With manifolds of 2 and 1 points,
// n = 2 passes the first (0 + 2 is not above 2) and lands on point 0 of the second; n = 3 finds
// nothing.
bool CPhysicsWorld::FindPoint(const CInstance* instance, int32_t n, int32_t* manifold, int32_t* point) const
{
    const PhysicsContact* c = ContactFor(instance);
    if (c == nullptr || n < 0)
        return false;
    int32_t before = 0;
    for (int32_t i = 0; i < c->manifoldCount; ++i) {
        if (before + c->manifolds[i].pointCount > n) {
            *manifold = i;
            *point = n - before;
            return true;
        }
        before += c->manifolds[i].pointCount;
    }
    return false;
}

// Dividing by the scale, metres per pixel, turns the stored world point into room pixels. When
// there is no such point, x and y are left untouched.
bool CPhysicsWorld::GetContactPoint(CInstance* instance, int32_t n, float* x, float* y) const
{
    int32_t m = 0, p = 0;
    if (!FindPoint(instance, n, &m, &p))
        return false;
    *x = currentContact->summaries[m].points[p].x / scale;
    *y = currentContact->summaries[m].points[p].y / scale;
    return true;
}

// The normal is a direction, so it is not scaled. It belongs to the whole manifold, so points of
// one manifold share it, and both instances of the pair get the same direction, not one turned
// towards each.
bool CPhysicsWorld::GetContactNormal(CInstance* instance, int32_t n, float* x, float* y) const
{
    int32_t m = 0, p = 0;
    if (!FindPoint(instance, n, &m, &p))
        return false;
    *x = currentContact->summaries[m].normal.x;
    *y = currentContact->summaries[m].normal.y;
    return true;
}

// --- the world -------------------------------------------------------------------------------

CPhysicsWorld::CPhysicsWorld(float scale_, int32_t updateSpeed_)
    : contacts(kContactGrowth), world(std::make_unique<b2World>(b2Vec2(0, 10))), updateSpeed(updateSpeed_),
      scale(scale_)
{
    Init();
}

// Copies the settings only: gravity, update speed, iterations and scale. Bodies, joints, particles
// and category slots start afresh in the new world.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& other)
    : contacts(kContactGrowth), world(std::make_unique<b2World>(other.world->GetGravity())),
      updateSpeed(other.updateSpeed), iterations(other.iterations), scale(other.scale)
{
    Init();
}

void CPhysicsWorld::Init()
{
    currentContact = nullptr;
    particles = std::make_unique<CPhysicsParticles>();
    listener = std::make_unique<CRunnerContactListener>(this);
    // The library keeps plain pointers to the listener and the filter, so both must live as long
    // as they are attached.
    world->SetContactListener(listener.get());
    world->SetContactFilter(&filter);
    for (CategorySlot& slot : categories)
        slot = CategorySlot();
}

CPhysicsWorld::~CPhysicsWorld()
{
    world->SetContactListener(nullptr);
    DestroyRoomBodies();
    // The library world frees its joints with itself; their records go first.
    PhysicsJoint_ForgetWorld(this);
    // Freed here by hand so that the library world goes while the filter and the other members
    // still exist.
    world.reset();
}

void CPhysicsWorld::DestroyRoomBodies()
{
    // Every body carries its instance: detach the physics objects, then the
    // library world frees the bodies, fixtures and joints with itself.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        if (instance == nullptr)
            continue;
        CPhysicsObject* object = PhysicsObject_Of(instance);
        // Only the physics object that owns this very body is deleted; an instance may by now hold
        // one with another body.
        if (object != nullptr && object->body == body) {
            delete object;
            instance->physicsObject = nullptr;
        }
        body->GetUserData().pointer = 0;
    }
}

// The order matters: contact records drop the fixtures and joint records go while the body still
// exists, because the library frees a body's fixtures and joints along with it. Box2D forbids this
// call during a step. The physics object itself stays, without a body.
void CPhysicsWorld::DestroyBody(CPhysicsObject* object)
{
    for (b2Fixture* f = object->body->GetFixtureList(); f != nullptr; f = f->GetNext())
        ForgetFixture(f);
    DeleteBodyJoints(object->body);
    world->DestroyBody(object->body);
    object->body = nullptr;
}

void CPhysicsWorld::SetGravity(float x, float y)
{
    world->SetGravity(b2Vec2(x, y));
    if (x == 0 && y == 0)
        return;
    // A sleeping body is not simulated and would hang still under the new gravity, so sleeping
    // dynamic bodies are woken. With zero gravity nothing new pulls at them and they may sleep on.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && !body->IsAwake())
            body->SetAwake(true);
}

// --- collision categories --------------------------------------------------------------------

namespace {

// Reads each pair from both ends, so the relation is symmetric whichever object is listed as
// owner. An object paired with itself is listed as its own partner; pairs with -1 at the other end
// are skipped.
std::vector<int32_t> PartnersOf(int32_t objectIndex)
{
    std::vector<int32_t> partners;
    const CollisionPair* pairs = CollisionPairs_Get();
    for (int32_t i = 0, n = CollisionPairs_Count(); i < n; ++i) {
        if (pairs[i].owner == objectIndex && pairs[i].other != -1)
            partners.push_back(pairs[i].other);
        else if (pairs[i].other == objectIndex && pairs[i].owner != -1)
            partners.push_back(pairs[i].owner);
    }
    return partners;
}

} // namespace

// Climbs the parents while each has as many partners as the starting object, so that a family can
// share one of the scarce slots. It compares the number of partners, not which they are. The guard
// ends the climb if the parents form a loop.
int32_t CPhysicsWorld::FindCategoryOwner(int32_t objectIndex, size_t partnerCount) const
{
    int32_t current = objectIndex;
    for (int guard = 0; guard < 10000; ++guard) {
        const CObjectDef* def = Object_Get(current);
        if (def == nullptr || !Object_Exists(def->parentIndex) || PartnersOf(def->parentIndex).size() != partnerCount)
            break;
        current = def->parentIndex;
    }
    return current;
}

// Looks through all slots for the owner before taking a free one, so an owner never gets two. Slot
// i stands for bit i of the 32-bit words: slot 3 has category 8.
int32_t CPhysicsWorld::AssignCategorySlot(int32_t owner)
{
    for (int32_t i = 0; i < 32; ++i)
        if (categories[i].objectIndex == owner)
            return i;
    for (int32_t i = 0; i < 32; ++i) {
        if (categories[i].objectIndex == -1) {
            categories[i].objectIndex = owner;
            categories[i].maskBits = 0;
            categories[i].categoryBits = 1u << i;
            return i;
        }
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
                  "overheads where possible.",
                  Object_GetName(owner));
    RuntimeError_Report(text, false);
    return -1;
}

// Links the object's slot with the partners' slots that exist so far, in both directions because
// the filter needs both masks. If objects 5 and 9 are paired and have no parents, 5 takes slot 0
// (category 1, mask 0); when 9 takes slot 1 (category 2), its mask becomes 1 and slot 0's mask
// becomes 2.
int32_t CPhysicsWorld::GetCollisionCategory(int32_t objectIndex)
{
    const std::vector<int32_t> partners = PartnersOf(objectIndex);
    if (partners.empty())
        return -1;
    const int32_t slot = AssignCategorySlot(FindCategoryOwner(objectIndex, partners.size()));
    if (slot < 0)
        return -1;
    for (int32_t partner : partners) {
        for (CategorySlot& other : categories) {
            if (other.objectIndex != partner)
                continue;
            categories[slot].maskBits |= other.categoryBits;
            other.maskBits |= categories[slot].categoryBits;
        }
    }
    return slot;
}

int32_t PhysicsWorld_GetCollisionCategory(CPhysicsWorld* world, int32_t objectIndex)
{
    return world->GetCollisionCategory(objectIndex);
}

// A slot's mask can grow after fixtures were made from it, and they carry a packed copy of the
// words. This brings the copies up to date.
void CPhysicsWorld::RefreshCollisionFilters()
{
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        CPhysicsObject* object = instance != nullptr ? PhysicsObject_Of(instance) : nullptr;
        if (object == nullptr || object->categorySlot < 0)
            continue;
        const CategorySlot& slot = categories[object->categorySlot];
        const uintptr_t words = PhysicsFilter_Pack(slot.categoryBits, slot.maskBits);
        for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            // Refilter makes the library reconsider the fixture's contacts, so it is called only
            // where the words changed.
            if (f->GetUserData().pointer != words) {
                f->GetUserData().pointer = words;
                f->Refilter();
            }
        }
    }
}

// Tests the first instance as if it stood at x, y and angle (world units and radians) without
// moving its body; the other is tested where it is. One overlapping fixture pair is enough.
bool CPhysicsWorld::TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle)
{
    CPhysicsObject* a = PhysicsObject_Of(instance);
    CPhysicsObject* b = PhysicsObject_Of(other);
    if (a == nullptr || b == nullptr)
        return false;
    const b2Transform at(b2Vec2(x, y), b2Rot(angle));
    for (b2Fixture* fa = a->body->GetFixtureList(); fa != nullptr; fa = fa->GetNext())
        for (b2Fixture* fb = b->body->GetFixtureList(); fb != nullptr; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, at, b->body->GetTransform()))
                return true;
    return false;
}

// --- the step --------------------------------------------------------------------------------

std::vector<float> PhysicsWorld_SubSteps(int32_t updateSpeed, double framesPerSecond, int64_t* wanted)
{
    std::vector<float> steps;
    if (wanted)
        *wanted = 0;
    // Also keeps the division below from a zero rate.
    if (framesPerSecond <= 0 || updateSpeed <= 0)
        return steps;
    // The ratio as a float, as the steps' lengths have always been figured;
    // the count in integers (a float stops decreasing by 1 above 2^24).
    const float e = static_cast<float>(updateSpeed) / static_cast<float>(framesPerSecond);
    const double count = std::ceil(static_cast<double>(e));
    // A double beyond the int64 range has no defined conversion, so huge counts are pinned to the
    // largest value.
    const int64_t whole = count >= 9.0e18 ? INT64_MAX : static_cast<int64_t>(count);
    if (wanted)
        *wanted = whole;
    if (whole > kPhysicsMostSubSteps) {
        // The capped steps still add up to one frame: at 30 frames a second, 1,000 steps of
        // 1/30,000 second.
        const float dt = static_cast<float>(1.0 / (framesPerSecond * static_cast<double>(kPhysicsMostSubSteps)));
        steps.assign(static_cast<size_t>(kPhysicsMostSubSteps), dt);
        return steps;
    }
    const float dt = 1.0f / static_cast<float>(updateSpeed);
    steps.reserve(static_cast<size_t>(whole));
    for (int64_t i = 0; i < whole; ++i) {
        // Exact: e is at most 1,000 here, so e - i is what subtracting 1 i times from e gives.
        const float left = static_cast<float>(static_cast<double>(e) - static_cast<double>(i));
        // The last step takes what is left of the frame. An update speed of 100 at 60 frames a
        // second gives e = 1.667 and two steps, 0.01 and 0.667 * 0.01, together 1/60 second. At a
        // speed of 60 and 30 frames, the last step is a full one.
        steps.push_back(left > 1 ? dt : left * dt);
    }
    return steps;
}

// Moves the instances that are on a path and then carries their bodies along. Dynamic bodies are
// left out: the solver owns their position, and WriteBack will put the instance back where the
// body is.
void CPhysicsWorld::UpdatePaths()
{
    RoomInstances* lists = Instance_RoomLists();
    if (lists == nullptr)
        return;
    for (CInstance* instance = lists->active.head; instance != nullptr; instance = instance->next) {
        if (instance->pathIndex < 0)
            continue;
        if (Instance_AdvancePath(instance))
            PerformInstanceEvent(instance, instance, ev_other, 8);
        // Fetched after the event, which may have changed the instance's physics object or
        // position.
        CPhysicsObject* object = PhysicsObject_Of(instance);
        if (object != nullptr && object->body != nullptr && object->body->GetType() != b2_dynamicBody)
            object->SetPosition(instance->x * scale, instance->y * scale);
    }
}

void CPhysicsWorld::WriteBack()
{
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        CPhysicsObject* object = instance != nullptr ? PhysicsObject_Of(instance) : nullptr;
        if (object == nullptr)
            continue;
        const float a = body->GetAngle();
        float ox = object->originX, oy = object->originY;
        // The origin offset is in pixels and turns with the body. With an offset of (10, 0), an
        // angle of a quarter turn, a body at (1, 2) and a scale of 0.1, the offset becomes (0, 10)
        // and the instance lands at (10, 30).
        if (ox != 0 || oy != 0) {
            const float c = std::cos(a), s = std::sin(a);
            const float rx = ox * c - oy * s, ry = ox * s + oy * c;
            ox = rx;
            oy = ry;
        }
        instance->x = body->GetPosition().x / scale + ox;
        instance->y = body->GetPosition().y / scale + oy;
        // Image angles are in degrees and run opposite to the body's radians, hence the sign.
        instance->SetImageAngle(-a * 180.0f / kPi);
        instance->MarkBoxDirty();
    }
}

void PhysicsWorldUpdate(CPhysicsWorld* world, double framesPerSecond, bool advancePaths)
{
    if (framesPerSecond <= 0)
        return;
    if (advancePaths)
        world->UpdatePaths();
    // Tested after the paths, so a paused world still lets instances follow theirs, but neither
    // steps nor performs collision events.
    if (world->paused)
        return;
    b2World& w = *world->world;
    for (b2Body* body = w.GetBodyList(); body != nullptr; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        CPhysicsObject* object = instance != nullptr ? PhysicsObject_Of(instance) : nullptr;
        if (object != nullptr) {
            // Saved once before the sub-steps, so it is the position at the start of the frame,
            // not of the last sub-step.
            object->previousX = body->GetPosition().x;
            object->previousY = body->GetPosition().y;
        }
    }
    int64_t wanted = 0;
    const std::vector<float> steps = PhysicsWorld_SubSteps(world->updateSpeed, framesPerSecond, &wanted);
    // Remembers the reported speed, so the message comes once per update speed and not every
    // frame.
    if (wanted > kPhysicsMostSubSteps && world->cappedSpeedReported != world->updateSpeed) {
        world->cappedSpeedReported = world->updateSpeed;
        dbg_csol->Output("physics_world_update_speed: %d steps a second at %g frames a second would be %lld "
                         "sub-steps a frame; each frame is stepped in %lld equal sub-steps\n",
                         int(world->updateSpeed), framesPerSecond, static_cast<long long>(wanted),
                         static_cast<long long>(kPhysicsMostSubSteps));
    }
    for (float dt : steps) {
        // The particles first, as the library steps its particle system before its bodies.
        world->particles->Step(w, dt);
        w.Step(dt, world->iterations, world->iterations);
        world->lastStepLength = dt;
    }
    // Forces applied for this frame must not act on into the next.
    w.ClearForces();
    // Comes before the events so that they see the instances where this frame's steps left them.
    world->WriteBack();
    world->DispatchCollisions();
}

// --- the room's world ------------------------------------------------------------------------

CPhysicsWorld* Physics_CurrentWorld()
{
    CRoom* room = Room_Current();
    return room != nullptr ? room->physics : nullptr;
}

float Physics_WorldScale(const CPhysicsWorld* world) { return world->scale; }

double Physics_FramesPerSecond()
{
    if (g_GameHeader.newFormat)
        return g_FrameClock.GetFPS();
    CRoom* room = Room_Current();
    return room != nullptr ? room->speed : 0;
}

// True means the room has a world, not that it moved: a paused world or a rate of 0 also gives
// true.
bool Room_StepPhysicsWorld(bool anyOnPath)
{
    CPhysicsWorld* world = Physics_CurrentWorld();
    if (world == nullptr)
        return false;
    PhysicsWorldUpdate(world, Physics_FramesPerSecond(), anyOnPath);
    return true;
}
