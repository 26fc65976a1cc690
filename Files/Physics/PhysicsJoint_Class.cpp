// Joints between the bodies of instances: the joint table by id, the creators of
// the nine kinds, and the reading and writing of joint values by number.
#include <cmath>
#include <map>
#include <memory>

#include "Files/Physics/PhysicsWorld_Internal.h"

namespace {

constexpr float kPi = 3.1415927f;
// The library's own upper bound of a distance joint's length (metres).
constexpr float kLongest = 100000.0f;

// The table owns the records but not the library joints they point to: those belong to their
// b2World. A record sits behind a unique_ptr, so its address stays the same while the map changes,
// and the joint's user data can hold that address. Destroy the library joint before erasing its
// record, or the pointer to it is lost.
std::map<int32_t, std::unique_ptr<CPhysicsJoint>> g_Joints;
// The last id handed out. It is raised before use, so the first joint gets 1 and a failed
// creation's -1 is told apart from an id. Deleting a joint does not lower it, so a stale id does
// not come to mean a newer joint.
int32_t g_JointCounter = 0;

// A sleeping body is left out of the solver, so a changed motor would show no effect until
// something else woke the bodies.
void WakeBodies(b2Joint* joint)
{
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

// Both bodies awake before a joint is made between them.
void WakeBodies(b2Body* a, b2Body* b)
{
    a->SetAwake(true);
    b->SetAwake(true);
}

// The library stops the process when one of its own checks fails: the checks it
// makes of joints are made here first, reported through the check hook (debug
// mode), and what would fail is not done.
bool Check(bool passed, const wchar_t* expression)
{
    // The hook is called for passed checks as well as failed ones, and control comes back here
    // either way. The returned value is what keeps a bad value from the library, so a caller must
    // act on it.
    Physics_AssertHandler(passed, expression);
    return passed;
}

// Compares the pointers only, and the creators go on to use both bodies, so neither may be null.
// The text is the library's own expression for the same rule.
bool TwoBodies(b2Body* a, b2Body* b) { return Check(a != b, L"def->bodyA != def->bodyB"); }

} // namespace

// --- the joint table ---------------------------------------------------------------------------

CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& definition, CPhysicsJoint::Kind kind)
{
    // CreateJoint gives no joint while the world is locked inside a step, and the result is used
    // at once, so creators may run only between steps. The definition is read during this call and
    // can be a local of the caller.
    b2Joint* joint = world->world->CreateJoint(&definition);
    auto record = std::make_unique<CPhysicsJoint>();
    record->world = world;
    record->joint = joint;
    record->id = ++g_JointCounter;
    record->kind = kind;
    // The way back from a library joint to its record, used by PhysicsJoint_FindByJoint. The
    // address stays good after the move into the table below, because the move hands over the
    // pointer and not the record.
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(record.get());
    CPhysicsJoint* made = record.get();
    g_Joints[made->id] = std::move(record);
    return made;
}

// Gives null for an id that was never made or whose joint has been deleted, including one removed
// along with a joint it was geared to, so callers must test the result.
CPhysicsJoint* PhysicsJoint_Find(int32_t id)
{
    auto it = g_Joints.find(id);
    return it != g_Joints.end() ? it->second.get() : nullptr;
}

// The cast is there because the library's GetUserData is not const; nothing is changed. A joint
// made without PhysicsJoint_Create has a user pointer of 0 and gives null.
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint)
{
    return reinterpret_cast<CPhysicsJoint*>(const_cast<b2Joint*>(joint)->GetUserData().pointer);
}

// The world argument is not used: the record's own world destroys the joint, so an id is enough.
// Returns false, changing nothing, when the id is not in the table. Pointers to the record, and to
// any gear record deleted with it, are dead afterwards.
bool PhysicsJoint_Delete(CPhysicsWorld*, int32_t id)
{
    auto it = g_Joints.find(id);
    if (it == g_Joints.end())
        return false;
    CPhysicsJoint* record = it->second.get();
    // A gear joint holds the two joints it couples: it goes before either of them.
    if (record->kind == CPhysicsJoint::Revolute || record->kind == CPhysicsJoint::Prismatic) {
        for (auto gear = g_Joints.begin(); gear != g_Joints.end();) {
            CPhysicsJoint* g = gear->second.get();
            // Step on before the possible erase: erasing from a map invalidates only the iterators
            // to the erased element, so the loop goes on and the iterator to the record being
            // deleted stays usable.
            ++gear;
            if (g->kind != CPhysicsJoint::Gear)
                continue;
            auto* library = static_cast<b2GearJoint*>(g->joint);
            if (library->GetJoint1() == record->joint || library->GetJoint2() == record->joint) {
                g->world->world->DestroyJoint(g->joint);
                g_Joints.erase(g->id);
            }
        }
    }
    record->world->world->DestroyJoint(record->joint);
    g_Joints.erase(id);
    return true;
}

// Only the records go; the library joints are not destroyed here, since a b2World frees its own
// joints when it is destroyed. Until then their user data points at freed records, so they must
// not be looked up any more.
void PhysicsJoint_ForgetWorld(const CPhysicsWorld* world)
{
    for (auto it = g_Joints.begin(); it != g_Joints.end();) {
        if (it->second->world == world)
            it = g_Joints.erase(it);
        else
            ++it;
    }
}


bool CPhysicsWorld::DeleteJoint(int32_t id) { return PhysicsJoint_Delete(this, id); }

// Each pass removes at least the joint at the head of the body's list, so the loop ends when the
// list is empty. Joints without a record are destroyed directly in this world, as they have no id
// to delete by.
void CPhysicsWorld::DeleteBodyJoints(b2Body* body)
{
    // Deleting a joint may take gear joints with it: read the list afresh each time.
    while (b2JointEdge* edge = body->GetJointList()) {
        CPhysicsJoint* record = PhysicsJoint_FindByJoint(edge->joint);
        if (record != nullptr)
            PhysicsJoint_Delete(this, record->id);
        else
            world->DestroyJoint(edge->joint);
    }
}

// --- creators ----------------------------------------------------------------------------------

int32_t CPhysicsWorld::CreateDistanceJoint(b2Body* a, b2Body* b, b2Vec2 anchorA, b2Vec2 anchorB, bool collide)
{
    if (!TwoBodies(a, b))
        return -1;
    WakeBodies(a, b);
    b2DistanceJointDef def;
    def.Initialize(a, b, anchorA, anchorB);
    // Initialize measures the length between the two world anchors. With both limits at that
    // length and no stiffness the joint is a rigid rod; ApplySpring opens the limits once a
    // frequency is set.
    def.minLength = def.maxLength = def.length;
    def.stiffness = def.damping = 0;
    def.collideConnected = collide;
    return PhysicsJoint_Create(this, def, CPhysicsJoint::Distance)->id;
}

int32_t CPhysicsWorld::CreateRopeJoint(b2Body* a, b2Body* b, b2Vec2 anchorA, b2Vec2 anchorB, float maxLength,
                                       bool collide)
{
    if (!TwoBodies(a, b))
        return -1;
    WakeBodies(a, b);
    // A distance joint with only an upper limit and no spring holds like a rope.
    b2DistanceJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    // Initialize is not used here because it would take the length from the present distance of
    // the anchors. Here the length comes from the caller: with maxLength 5 and anchors 2 apart,
    // the bodies may move freely until they are 5 apart.
    def.localAnchorA = a->GetLocalPoint(anchorA);
    def.localAnchorB = b->GetLocalPoint(anchorB);
    def.length = maxLength;
    def.minLength = 0;
    def.maxLength = maxLength;
    def.stiffness = def.damping = 0;
    def.collideConnected = collide;
    return PhysicsJoint_Create(this, def, CPhysicsJoint::Rope)->id;
}

// The limits go to the library as they come, in radians, while reading or setting them by number
// (19 and 20) works in degrees. The anchor is a world point that Initialize turns into a local
// point of each body.
int32_t CPhysicsWorld::CreateRevoluteJoint(b2Body* a, b2Body* b, b2Vec2 anchor, float lower, float upper, bool limit,
                                           float maxTorque, float speed, bool motor, bool collide)
{
    if (!TwoBodies(a, b))
        return -1;
    WakeBodies(a, b);
    b2RevoluteJointDef def;
    def.Initialize(a, b, anchor);
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableLimit = limit;
    def.maxMotorTorque = maxTorque;
    def.motorSpeed = speed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return PhysicsJoint_Create(this, def, CPhysicsJoint::Revolute)->id;
}

int32_t CPhysicsWorld::CreatePrismaticJoint(b2Body* a, b2Body* b, b2Vec2 anchor, b2Vec2 axis, float lower,
                                            float upper, bool limit, float maxForce, float speed, bool motor,
                                            bool collide)
{
    if (!TwoBodies(a, b))
        return -1;
    // The order of the limits is checked even when the limit is off, so a joint with lower 3 and
    // upper 1 is refused whatever the limit flag says. Nothing has been made or woken at this
    // point.
    if (!Check(lower <= upper, L"m_lowerTranslation <= m_upperTranslation"))
        return -1;
    WakeBodies(a, b);
    b2PrismaticJointDef def;
    def.Initialize(a, b, anchor, axis);
    def.lowerTranslation = lower;
    def.upperTranslation = upper;
    def.enableLimit = limit;
    def.maxMotorForce = maxForce;
    def.motorSpeed = speed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return PhysicsJoint_Create(this, def, CPhysicsJoint::Prismatic)->id;
}

int32_t CPhysicsWorld::CreatePulleyJoint(b2Body* a, b2Body* b, b2Vec2 groundA, b2Vec2 groundB, b2Vec2 localA,
                                         b2Vec2 localB, float ratio, bool collide)
{
    if (!TwoBodies(a, b))
        return -1;
    if (!Check(ratio > b2_epsilon, L"ratio > b2_epsilon"))
        return -1;
    WakeBodies(a, b);
    b2PulleyJointDef def;
    // The anchors arrive in each body's own coordinates, but Initialize wants world points and
    // measures both rope lengths from them. The library then keeps lengthA + ratio * lengthB
    // constant: with 2, 3 and a ratio of 2 the sum is 8, so A running out to 4 draws B up to 2.
    def.Initialize(a, b, groundA, groundB, a->GetWorldPoint(localA), b->GetWorldPoint(localB), ratio);
    def.collideConnected = collide;
    return PhysicsJoint_Create(this, def, CPhysicsJoint::Pulley)->id;
}

int32_t CPhysicsWorld::CreateWheelJoint(b2Body* a, b2Body* b, b2Vec2 anchor, b2Vec2 axis, bool motor,
                                        float maxTorque, float speed, float frequency, float dampingRatio,
                                        bool collide)
{
    if (!TwoBodies(a, b))
        return -1;
    WakeBodies(a, b);
    b2WheelJointDef def;
    def.Initialize(a, b, anchor, axis);
    def.enableMotor = motor;
    def.maxMotorTorque = maxTorque;
    def.motorSpeed = speed;
    def.collideConnected = collide;
    CPhysicsJoint* joint = PhysicsJoint_Create(this, def, CPhysicsJoint::Wheel);
    joint->frequency = frequency;
    joint->dampingRatio = dampingRatio;
    // The spring is set after creation because ApplySpring works on the record and its library
    // joint. The record keeps frequency and damping ratio, since the library stores only the
    // stiffness and damping made from them.
    joint->ApplySpring();
    return joint->id;
}

// Both joint pointers must not be null, as their kind is read first. The new joint keeps pointers
// to the two library joints, which is why PhysicsJoint_Delete takes gears away before a joint they
// couple.
int32_t CPhysicsWorld::CreateGearJoint(b2Body* a, b2Body* b, CPhysicsJoint* first, CPhysicsJoint* second, float ratio)
{
    auto geared = [](const CPhysicsJoint* j) {
        return j->kind == CPhysicsJoint::Revolute || j->kind == CPhysicsJoint::Prismatic;
    };
    // The library can gear only revolute and prismatic joints, and both must live in this world.
    // This refusal returns -1 without calling the check hook, unlike the two checks after it.
    if (!geared(first) || !geared(second) || first->world != this || second->world != this)
        return -1;
    if (!TwoBodies(a, b) || !Check(ratio != 0, L"def->ratio != 0.0f"))
        return -1;
    WakeBodies(a, b);
    b2GearJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.joint1 = first->joint;
    def.joint2 = second->joint;
    def.ratio = ratio;
    def.collideConnected = false;
    return PhysicsJoint_Create(this, def, CPhysicsJoint::Gear)->id;
}

int32_t CPhysicsWorld::CreateWeldJoint(b2Body* a, b2Body* b, b2Vec2 anchor, float referenceDegrees, float frequency,
                                       float dampingRatio, bool collide)
{
    if (!TwoBodies(a, b))
        return -1;
    WakeBodies(a, b);
    b2WeldJointDef def;
    def.Initialize(a, b, anchor);
    // Must follow Initialize, which writes the present relative angle of the bodies into the same
    // field. The sign is turned as well: 90 degrees becomes about -1.571 radians.
    def.referenceAngle = -referenceDegrees * kPi / 180.0f;
    def.collideConnected = collide;
    CPhysicsJoint* joint = PhysicsJoint_Create(this, def, CPhysicsJoint::Weld);
    joint->frequency = frequency;
    joint->dampingRatio = dampingRatio;
    joint->ApplySpring();
    return joint->id;
}

int32_t CPhysicsWorld::CreateFrictionJoint(b2Body* a, b2Body* b, b2Vec2 anchor, float maxForce, float maxTorque,
                                           bool collide)
{
    if (!TwoBodies(a, b))
        return -1;
    WakeBodies(a, b);
    b2FrictionJointDef def;
    def.Initialize(a, b, anchor);
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    def.collideConnected = collide;
    return PhysicsJoint_Create(this, def, CPhysicsJoint::Friction)->id;
}

// --- values ------------------------------------------------------------------------------------

void CPhysicsJoint::ApplySpring()
{
    // The library turns frequency and damping ratio into stiffness and damping using the masses of
    // both bodies at the time of the call. A frequency of 0 gives 0 for both, which means no
    // spring.
    float stiffness = 0, damping = 0;
    b2Body* a = joint->GetBodyA();
    b2Body* b = joint->GetBodyB();
    switch (kind) {
    case Distance: {
        auto* d = static_cast<b2DistanceJoint*>(joint);
        b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
        d->SetStiffness(stiffness);
        d->SetDamping(damping);
        // A spring pulls towards its length from both sides; without one the
        // length is held rigidly (both limits at it).
        const float length = d->GetLength();
        // The library clamps each limit against the other, so the upper one is first moved out of
        // the way. Going from a rigid length of 2 to 5, a minimum of 5 set straight away would be
        // cut back to 2; this way the limits pass through 2 and 100000, then 5 and 100000, to 5
        // and 5.
        d->SetMaxLength(kLongest);
        d->SetMinLength(frequency > 0 ? 0 : length);
        d->SetMaxLength(frequency > 0 ? kLongest : length);
        break;
    }
    case Wheel:
        b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
        static_cast<b2WheelJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(joint)->SetDamping(damping);
        break;
    case Weld:
        b2AngularStiffness(stiffness, damping, frequency, dampingRatio, a, b);
        static_cast<b2WeldJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(joint)->SetDamping(damping);
        break;
    default: break;
    }
}

// Does nothing for kinds without a motor. The kind recorded at creation decides the cast, so it
// must match the real type of the library joint.
void CPhysicsJoint::EnableMotor(bool on)
{
    switch (kind) {
    case Revolute: WakeBodies(joint); static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on); break;
    case Prismatic: WakeBodies(joint); static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on); break;
    case Wheel: WakeBodies(joint); static_cast<b2WheelJoint*>(joint)->EnableMotor(on); break;
    default: break;
    }
}

double CPhysicsJoint::GetValue(int32_t which) const
{
    // Library lengths are divided by the scale to give the caller's units: at a scale of 0.1 an
    // anchor at 3 reads as 30. Speeds, forces and torques are returned without scaling.
    const float scale = world->scale;
    // The library's reactions are impulses of the last step times its inverse length.
    const float invStep = world->lastStepLength > 0 ? 1.0f / world->lastStepLength
                                                    : static_cast<float>(world->updateSpeed);
    // The library joint as its own kind, once the kind is known.
    auto revolute = [this] { return static_cast<b2RevoluteJoint*>(joint); };
    auto prismatic = [this] { return static_cast<b2PrismaticJoint*>(joint); };
    auto wheel = [this] { return static_cast<b2WheelJoint*>(joint); };
    auto distance = [this] { return static_cast<b2DistanceJoint*>(joint); };
    auto pulley = [this] { return static_cast<b2PulleyJoint*>(joint); };
    auto friction = [this] { return static_cast<b2FrictionJoint*>(joint); };
    switch (which) {
    case 0: return joint->GetAnchorA().x / scale;
    case 1: return joint->GetAnchorA().y / scale;
    case 2: return joint->GetAnchorB().x / scale;
    case 3: return joint->GetAnchorB().y / scale;
    case 4: return joint->GetReactionForce(invStep).x;
    case 5: return joint->GetReactionForce(invStep).y;
    case 6: return joint->GetReactionTorque(invStep);
    case 7:
        if (kind == Revolute) return revolute()->GetMotorSpeed();
        if (kind == Prismatic) return prismatic()->GetMotorSpeed();
        if (kind == Wheel) return wheel()->GetMotorSpeed();
        return 0;
    case 8:
        if (kind == Revolute) return revolute()->GetJointAngle();
        if (kind == Weld) return static_cast<b2WeldJoint*>(joint)->GetReferenceAngle();
        return 0;
    case 9:
        if (kind == Revolute) return revolute()->GetMotorTorque(invStep);
        if (kind == Wheel) return wheel()->GetMotorTorque(invStep);
        return 0;
    case 10:
        if (kind == Revolute) return revolute()->GetMaxMotorTorque();
        if (kind == Wheel) return wheel()->GetMaxMotorTorque();
        return 0;
    case 11:
        if (kind == Prismatic) return prismatic()->GetJointTranslation() / scale;
        if (kind == Wheel) return wheel()->GetJointTranslation() / scale;
        return 0;
    case 12:
        if (kind == Prismatic) return prismatic()->GetJointSpeed();
        if (kind == Wheel) return wheel()->GetJointLinearSpeed();
        return 0;
    case 13: return kind == Prismatic ? prismatic()->GetMotorForce(invStep) : 0;
    case 14: return kind == Prismatic ? prismatic()->GetMaxMotorForce() : 0;
    case 15:
        if (kind == Distance) return distance()->GetLength() / scale;
        if (kind == Pulley) return pulley()->GetLengthA() / scale;
        return 0;
    case 16: return kind == Pulley ? pulley()->GetLengthB() / scale : 0;
    case 17: return kind == Distance || kind == Wheel || kind == Weld ? dampingRatio : 0;
    case 18: return kind == Distance || kind == Wheel || kind == Weld ? frequency : 0;
    // Limits read in degrees, while the joint angle of value 8 is returned in radians as the
    // library holds it.
    case 19: return kind == Revolute ? revolute()->GetLowerLimit() * 180.0f / kPi : 0;
    case 20: return kind == Revolute ? revolute()->GetUpperLimit() * 180.0f / kPi : 0;
    case 21: return kind == Revolute && revolute()->IsLimitEnabled() ? 1 : 0;
    case 22: return kind == Rope ? distance()->GetMaxLength() / scale : 0;
    case 23: return kind == Friction ? friction()->GetMaxTorque() : 0;
    case 24: return kind == Friction ? friction()->GetMaxForce() : 0;
    default: return 0;
    }
}

// Numbers that can be read but have no case here, such as anchors and reactions, are ignored, and
// so is a number that does not suit the joint's kind.
void CPhysicsJoint::SetValue(int32_t which, float value)
{
    auto revolute = [this] { return static_cast<b2RevoluteJoint*>(joint); };
    auto distance = [this] { return static_cast<b2DistanceJoint*>(joint); };
    auto friction = [this] { return static_cast<b2FrictionJoint*>(joint); };
    switch (which) {
    case 7:
        if (kind != Revolute && kind != Prismatic && kind != Wheel)
            return;
        WakeBodies(joint);
        if (kind == Revolute) revolute()->SetMotorSpeed(value);
        else if (kind == Prismatic) static_cast<b2PrismaticJoint*>(joint)->SetMotorSpeed(value);
        else static_cast<b2WheelJoint*>(joint)->SetMotorSpeed(value);
        return;
    case 10:
        if (kind == Revolute) revolute()->SetMaxMotorTorque(value);
        else if (kind == Wheel) static_cast<b2WheelJoint*>(joint)->SetMaxMotorTorque(value);
        return;
    case 14:
        if (kind == Prismatic) static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(value);
        return;
    case 15:
        // In metres, unlike the reading.
        if (kind == Distance) {
            // The limits still hold the old length at this point; ApplySpring moves them to the
            // new one, or leaves them open when there is a spring.
            distance()->SetLength(value);
            ApplySpring();
        }
        return;
    case 17:
    case 18:
        if (kind != Distance && kind != Wheel && kind != Weld)
            return;
        (which == 17 ? dampingRatio : frequency) = value;
        ApplySpring();
        return;
    case 19:
    case 20: {
        if (kind != Revolute)
            return;
        // Only one limit is given, so the other is read back and the pair is checked together.
        // With an upper limit of 45 degrees, setting the lower to 90 compares 1.571 with 0.785,
        // fails and leaves both as they were. To move a range upwards, set the upper limit first.
        const float lower = which == 19 ? value * kPi / 180.0f : revolute()->GetLowerLimit();
        const float upper = which == 20 ? value * kPi / 180.0f : revolute()->GetUpperLimit();
        if (Check(lower <= upper, L"lower <= upper"))
            revolute()->SetLimits(lower, upper);
        return;
    }
    case 21:
        if (kind == Revolute) revolute()->EnableLimit(value > 0.5f);
        return;
    case 22:
        if (kind == Rope) {
            // Both are set, as at creation, so that the joint's natural length stays equal to its
            // upper limit.
            distance()->SetMaxLength(value);
            distance()->SetLength(value);
        }
        return;
    case 23:
        // The comparison also fails for a value that is not a number, so such a value does not
        // reach the library.
        if (kind == Friction && Check(value >= 0, L"b2IsValid(torque) && torque >= 0.0f"))
            friction()->SetMaxTorque(value);
        return;
    case 24:
        if (kind == Friction && Check(value >= 0, L"b2IsValid(force) && force >= 0.0f"))
            friction()->SetMaxForce(value);
        return;
    default: return;
    }
}
