// The engine's physics particles: creation and destruction singly, by region and
// in groups, the group table, data written into buffers, and an approximate
// fluid step beside the library world.
#include "Files/Physics/PhysicsParticle_Class.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Value.h"
#include "Files/Physics/PhysicsWorld_Internal.h"

namespace {

constexpr float kStride = 0.75f;         // particle spacing in diameters
constexpr float kPressure = 0.25f;       // share of an overlap undone per step
constexpr int32_t kPolygonPoints = 8;

b2Vec2 Cross(float w, b2Vec2 r) { return b2Vec2(-w * r.y, w * r.x); }

} // namespace

std::vector<b2Vec2> CPhysicsParticles::Positions() const
{
    std::vector<b2Vec2> out;
    out.reserve(particles.size());
    for (const PhysicsParticle& p : particles)
        out.push_back(p.position);
    return out;
}

std::vector<std::array<uint8_t, 4>> CPhysicsParticles::Colours() const
{
    std::vector<std::array<uint8_t, 4>> out;
    out.reserve(particles.size());
    for (const PhysicsParticle& p : particles)
        out.push_back(p.colour);
    return out;
}

int32_t CPhysicsParticles::Create(uint32_t flags, b2Vec2 position, b2Vec2 velocity, std::array<uint8_t, 4> colour,
                                  int32_t category)
{
    if (maxCount > 0 && Count() >= maxCount)
        return -1;
    PhysicsParticle p;
    p.flags = flags;
    p.position = position;
    p.velocity = velocity;
    p.colour = colour;
    p.category = category;
    particles.push_back(p);
    return Count() - 1;
}

void CPhysicsParticles::RemoveIf(const std::vector<bool>& gone)
{
    size_t out = 0;
    for (size_t i = 0; i < particles.size(); ++i)
        if (!gone[i])
            particles[out++] = particles[i];
    particles.resize(out);
    RefreshRanges();
}

void CPhysicsParticles::Destroy(int32_t index)
{
    if (index < 0 || index >= Count())
        return;
    particles.erase(particles.begin() + index);
    RefreshRanges();
}

int32_t CPhysicsParticles::DestroyInShape(const b2Shape& shape)
{
    b2Transform identity;
    identity.SetIdentity();
    std::vector<bool> gone(particles.size(), false);
    int32_t count = 0;
    for (size_t i = 0; i < particles.size(); ++i) {
        if (shape.TestPoint(identity, particles[i].position)) {
            gone[i] = true;
            ++count;
        }
    }
    if (count > 0)
        RemoveIf(gone);
    return count;
}

void CPhysicsParticles::SetFlags(int32_t index, uint32_t flags)
{
    if (index >= 0 && index < Count())
        particles[index].flags = flags;
}

void CPhysicsParticles::SetCategoryFlags(int32_t category, uint32_t flags)
{
    for (PhysicsParticle& p : particles)
        if (category == 0 || p.category == category)
            p.flags = flags;
}

// --- groups ----------------------------------------------------------------------------------------

void CPhysicsParticles::RefreshRanges()
{
    for (const auto& g : groups) {
        if (g != nullptr)
            g->first = g->end = 0;
    }
    for (int32_t i = 0; i < Count(); ++i) {
        PhysicsParticleGroup* g = particles[i].group;
        if (g == nullptr)
            continue;
        if (g->end == g->first)
            g->first = i;
        g->end = i + 1;
    }
}

int32_t CPhysicsParticles::FreeSlot()
{
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i] == nullptr)
            return static_cast<int32_t>(i);
    const size_t used = groups.size();
    // The table grows by half again (0, 1, 3, 6, 10, 16 ...); the first new slot is used.
    groups.resize((used * 3 + 3) / 2);
    return static_cast<int32_t>(used);
}

int32_t CPhysicsParticles::EndGroup()
{
    PhysicsParticleGroupDef& def = groupDef;
    if (def.shape != nullptr && def.shape->GetType() == b2Shape::e_polygon) {
        // Fewer than 3 usable points give the library's fallback box of half size 1 metre.
        PhysicsPolygon_Set(static_cast<b2PolygonShape*>(def.shape.get()), def.polygonPoints.data(),
                           def.polygonPoints.size());
    }
    auto group = std::make_unique<PhysicsParticleGroup>();
    group->flags = def.flags;
    group->groupFlags = def.groupFlags;
    group->position = def.position;
    group->angle = def.angle;
    const int32_t slot = FreeSlot();
    groups[slot] = std::move(group);
    PhysicsParticleGroup* g = groups[slot].get();
    if (def.shape != nullptr) {
        const b2Transform xf(def.position, b2Rot(def.angle));
        b2Transform identity;
        identity.SetIdentity();
        b2AABB box;
        def.shape->ComputeAABB(&box, identity, 0);
        const float stride = kStride * 2 * radius;
        if (stride > 0 && std::isfinite(stride)) {
            for (float y = std::floor(box.lowerBound.y / stride) * stride; y < box.upperBound.y; y += stride) {
                for (float x = std::floor(box.lowerBound.x / stride) * stride; x < box.upperBound.x; x += stride) {
                    const b2Vec2 local(x, y);
                    if (!def.shape->TestPoint(identity, local))
                        continue;
                    const b2Vec2 at = b2Mul(xf, local);
                    const int32_t index = Create(def.flags, at,
                                                 def.linearVelocity + Cross(def.angularVelocity, at - def.position),
                                                 def.colour, def.category);
                    if (index < 0)
                        break;
                    particles[index].group = g;
                }
            }
        }
    }
    RefreshRanges();
    return slot;
}

PhysicsParticleGroup* CPhysicsParticles::Group(int32_t id) const
{
    return id >= 0 && id < static_cast<int32_t>(groups.size()) ? groups[id].get() : nullptr;
}

int32_t CPhysicsParticles::GroupCount(int32_t id) const
{
    const PhysicsParticleGroup* g = Group(id);
    return g != nullptr ? g->end - g->first : 0;
}

void CPhysicsParticles::JoinGroups(int32_t to, int32_t from)
{
    PhysicsParticleGroup* a = Group(to);
    PhysicsParticleGroup* b = Group(from);
    if (a == nullptr || b == nullptr || a == b)
        return;
    // The particles of the second group move to just after the first group's, in their order.
    std::vector<PhysicsParticle> order;
    order.reserve(particles.size());
    for (PhysicsParticle& p : particles) {
        if (p.group == b)
            continue;
        order.push_back(p);
    }
    std::vector<PhysicsParticle> moved;
    for (PhysicsParticle& p : particles)
        if (p.group == b) {
            p.group = a;
            moved.push_back(p);
        }
    size_t insertAt = order.size();
    for (size_t i = order.size(); i > 0; --i)
        if (order[i - 1].group == a) {
            insertAt = i;
            break;
        }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(insertAt), moved.begin(), moved.end());
    particles = std::move(order);
    groups[from].reset();
    RefreshRanges();
}

void CPhysicsParticles::DeleteGroup(int32_t id)
{
    PhysicsParticleGroup* g = Group(id);
    if (g == nullptr)
        return;
    std::vector<bool> gone(particles.size(), false);
    for (size_t i = 0; i < particles.size(); ++i)
        gone[i] = particles[i].group == g;
    groups[id].reset();
    RemoveIf(gone);
}

float CPhysicsParticles::ParticleMass() const
{
    const float stride = kStride * 2 * radius;
    return density * stride * stride;
}

float CPhysicsParticles::GroupReading(int32_t id, Reading which) const
{
    const PhysicsParticleGroup* g = Group(id);
    // A group whose particles are all gone reads as an empty slot.
    if (g == nullptr || g->end == g->first)
        return 0;
    if (which == Reading::X)
        return g->position.x;
    if (which == Reading::Y)
        return g->position.y;
    if (which == Reading::Angle)
        return g->angle;
    const int32_t n = g->end - g->first;
    const float m = ParticleMass();
    if (which == Reading::Mass)
        return m * static_cast<float>(n);
    b2Vec2 centre(0, 0), velocity(0, 0);
    for (int32_t i = g->first; i < g->end; ++i) {
        centre += particles[i].position;
        velocity += particles[i].velocity;
    }
    centre *= 1.0f / static_cast<float>(n);
    velocity *= 1.0f / static_cast<float>(n);
    float inertia = 0, angular = 0;
    for (int32_t i = g->first; i < g->end; ++i) {
        const b2Vec2 r = particles[i].position - centre;
        inertia += m * b2Dot(r, r);
        angular += m * b2Cross(r, particles[i].velocity - velocity);
    }
    switch (which) {
    case Reading::Inertia: return inertia;
    case Reading::CentreX: return centre.x;
    case Reading::CentreY: return centre.y;
    case Reading::VelocityX: return velocity.x;
    case Reading::VelocityY: return velocity.y;
    case Reading::AngularVelocity: return inertia > 0 ? angular / inertia : 0;
    default: return 0;
    }
}

// --- data ------------------------------------------------------------------------------------------

void CPhysicsParticles::WriteData(IBuffer* buffer, uint32_t flags, int32_t first, int32_t end, float scale) const
{
    if (first < 0 || first >= Count() || end < first || end > Count())
        return;
    const int32_t start = buffer->Position();
    RValue value{};
    auto put = [&](int32_t type, double number) {
        RValue_SetReal(&value, number);
        buffer->Write(type, &value);
    };
    for (int32_t i = first; i < end; ++i) {
        const PhysicsParticle& p = particles[i];
        if ((flags & 1) != 0)
            put(eBuffer_U32, p.flags);
        if ((flags & 2) != 0) {
            put(eBuffer_F32, p.position.x / scale);
            put(eBuffer_F32, p.position.y / scale);
        }
        if ((flags & 4) != 0) {
            put(eBuffer_F32, p.velocity.x / scale);
            put(eBuffer_F32, p.velocity.y / scale);
        }
        if ((flags & 8) != 0)
            put(eBuffer_U32, (static_cast<uint32_t>(p.colour[3]) << 24) | (static_cast<uint32_t>(p.colour[0]) << 16) |
                                 (static_cast<uint32_t>(p.colour[1]) << 8) | p.colour[2]);
        if ((flags & 16) != 0)
            put(eBuffer_S32, p.category);
    }
    buffer->Seek(eBuffer_SeekStart, start);
}

// --- the step --------------------------------------------------------------------------------------

namespace {

struct FixtureQuery : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (!fixture->IsSensor())
            found.push_back(fixture);
        return true;
    }
};

// The way out of a polygon's core for a point inside it (unit normal) and how deep it is.
void ExitFromPolygon(const b2PolygonShape* poly, const b2Transform& xf, b2Vec2 p, b2Vec2* normal, float* depth)
{
    const b2Vec2 local = b2MulT(xf, p);
    float best = -b2_maxFloat;
    int32 face = 0;
    for (int32 i = 0; i < poly->m_count; ++i) {
        const float s = b2Dot(poly->m_normals[i], local - poly->m_vertices[i]);
        if (s > best) {
            best = s;
            face = i;
        }
    }
    *normal = b2Mul(xf.q, poly->m_normals[face]);
    *depth = -best;
}

} // namespace

void CPhysicsParticles::Collide(b2World& world, PhysicsParticle& p)
{
    // A radius set below 0 counts as 0: the particle is a point.
    const float r = std::max(radius, 0.0f);
    FixtureQuery query;
    b2AABB box;
    box.lowerBound = p.position - b2Vec2(r, r);
    box.upperBound = p.position + b2Vec2(r, r);
    if (!box.IsValid())
        return;
    world.QueryAABB(&query, box);
    const float mass = ParticleMass();
    for (b2Fixture* fixture : query.found) {
        const b2Transform& xf = fixture->GetBody()->GetTransform();
        const b2Shape* shape = fixture->GetShape();
        for (int32 child = 0; child < shape->GetChildCount(); ++child) {
            b2DistanceInput input;
            input.proxyA.Set(shape, child);
            b2CircleShape point;
            point.m_radius = 0;
            input.proxyB.Set(&point, 0);
            input.transformA = xf;
            input.transformB = b2Transform(p.position, b2Rot(0));
            input.useRadii = false;
            b2SimplexCache cache;
            cache.count = 0;
            b2DistanceOutput out;
            b2Distance(&out, &cache, &input);
            // The core (a circle's centre, a polygon without its skin) within reach.
            const float reach = r + shape->m_radius;
            b2Vec2 normal(0, -1);
            float depth = reach;
            if (out.distance > b2_epsilon) {
                if (out.distance >= reach)
                    continue;
                normal = (1.0f / out.distance) * (p.position - out.pointA);
                depth = reach - out.distance;
            } else if (shape->GetType() == b2Shape::e_polygon) {
                float inside = 0;
                ExitFromPolygon(static_cast<const b2PolygonShape*>(shape), xf, p.position, &normal, &inside);
                depth = inside + reach;
            } else if (shape->GetType() != b2Shape::e_circle) {
                continue; // exactly on an edge or chain: no side to leave by
            }
            p.position += depth * normal;
            b2Body* body = fixture->GetBody();
            const b2Vec2 bodyVelocity = body->GetLinearVelocityFromWorldPoint(p.position);
            const float approach = b2Dot(p.velocity - bodyVelocity, normal);
            if (approach < 0) {
                const b2Vec2 change = -approach * normal;
                p.velocity += change;
                if (body->GetType() == b2_dynamicBody)
                    body->ApplyLinearImpulse(-mass * change, p.position, true);
            }
        }
    }
}

void CPhysicsParticles::Step(b2World& world, float dt)
{
    if (particles.empty() || dt <= 0)
        return;
    const b2Vec2 gravity = gravityScale * world.GetGravity();
    const float keep = 1.0f / (1.0f + dt * std::max(0.0f, damping) * 0.1f);
    for (PhysicsParticle& p : particles) {
        if ((p.flags & kWallFlag) != 0) {
            p.velocity.SetZero();
            continue;
        }
        p.velocity += dt * gravity;
        p.velocity *= keep;
    }
    // Pressure: neighbours closer than a diameter are pushed apart (a share of
    // the overlap a step) and lose the speed with which they approach each other
    // (viscosity); neighbours are found through a grid of cells a diameter wide.
    const float diameter = 2 * radius;
    if (diameter > 0 && std::isfinite(diameter)) {
        std::unordered_map<int64_t, std::vector<int32_t>> cells;
        auto key = [](int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xFFFFFFFF); };
        auto cellOf = [&](float v) { return static_cast<int64_t>(std::floor(v / diameter)); };
        for (int32_t i = 0; i < Count(); ++i)
            cells[key(cellOf(particles[i].position.x), cellOf(particles[i].position.y))].push_back(i);
        std::vector<b2Vec2> shift(particles.size(), b2Vec2(0, 0));
        for (int32_t i = 0; i < Count(); ++i) {
            PhysicsParticle& a = particles[i];
            const int64_t cx = cellOf(a.position.x), cy = cellOf(a.position.y);
            for (int64_t dy = -1; dy <= 1; ++dy) {
                for (int64_t dx = -1; dx <= 1; ++dx) {
                    auto it = cells.find(key(cx + dx, cy + dy));
                    if (it == cells.end())
                        continue;
                    for (int32_t j : it->second) {
                        if (j <= i)
                            continue;
                        PhysicsParticle& b = particles[j];
                        const b2Vec2 d = b.position - a.position;
                        const float distance = d.Length();
                        if (distance >= diameter)
                            continue;
                        const float wa = (a.flags & kWallFlag) != 0 ? 0.0f : 1.0f;
                        const float wb = (b.flags & kWallFlag) != 0 ? 0.0f : 1.0f;
                        if (wa + wb == 0)
                            continue;
                        // Coincident particles part along a direction of their own indices.
                        const b2Vec2 n = distance > b2_epsilon ? (1.0f / distance) * d
                                                               : b2Vec2(std::cos(float(i + j)), std::sin(float(i + j)));
                        const float approach = std::min(0.0f, b2Dot(b.velocity - a.velocity, n));
                        const b2Vec2 impulse = (-approach / (wa + wb)) * n;
                        a.velocity -= wa * impulse;
                        b.velocity += wb * impulse;
                        const b2Vec2 push = (kPressure * (diameter - distance) / (wa + wb)) * n;
                        shift[i] -= wa * push;
                        shift[j] += wb * push;
                    }
                }
            }
        }
        for (size_t i = 0; i < particles.size(); ++i)
            particles[i].position += shift[i];
    }
    // Rigid groups move as one body: each particle keeps the group's motion.
    for (const auto& g : groups) {
        if (g == nullptr || (g->groupFlags & kRigidGroup) == 0 || g->end == g->first)
            continue;
        const float n = static_cast<float>(g->end - g->first);
        b2Vec2 centre(0, 0), velocity(0, 0);
        for (int32_t i = g->first; i < g->end; ++i) {
            centre += particles[i].position;
            velocity += particles[i].velocity;
        }
        centre *= 1.0f / n;
        velocity *= 1.0f / n;
        float inertia = 0, angular = 0;
        for (int32_t i = g->first; i < g->end; ++i) {
            const b2Vec2 r = particles[i].position - centre;
            inertia += b2Dot(r, r);
            angular += b2Cross(r, particles[i].velocity - velocity);
        }
        const float w = inertia > 0 ? angular / inertia : 0;
        for (int32_t i = g->first; i < g->end; ++i)
            particles[i].velocity = velocity + Cross(w, particles[i].position - centre);
        g->position += dt * velocity;
        g->angle += dt * w;
    }
    for (PhysicsParticle& p : particles) {
        if ((p.flags & kWallFlag) != 0)
            continue;
        p.position += dt * p.velocity;
        Collide(world, p);
    }
}
