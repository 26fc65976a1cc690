// The engine's physics particles: creation and destruction singly, by region and
// in groups, the group table, data written into buffers, and the particle
// solver stepped with the library world.
//
// The solver is the particle method whose flags scripts pass: a particle's
// neighbours are the particles closer than a diameter (weight 1 - distance /
// diameter) and the fixtures within a diameter; their summed weight is its
// pressure; every contact damps its approach; the flags add their own terms
// (velocity shared between viscous neighbours, pressure replaced by a short
// push for powder, surface tension, ejection out of solid groups, mixed
// colours, pressure relaxed over the neighbours for static pressure, kept
// lengths of spring pairs and kept shapes of elastic triads, barrier segments
// that no particle crosses, rigid groups that move as one body, walls that do
// not move); last the fixtures are kept from being crossed by a ray cast along
// each particle's path, and dynamic bodies take the momentum the particles
// lose. Speeds are measured against the critical velocity, one diameter a step.
#include "Files/Physics/PhysicsParticle_Class.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <unordered_map>

#include "Files/Base/Console.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Value.h"
#include "Files/Physics/PhysicsWorld_Internal.h"

namespace {

// Particles that fill a group are placed this far apart: a radius of 0.5 gives a diameter of 1 and
// a spacing of 0.75. Neighbours at that distance touch with a weight of 0.25, and a particle's
// mass is the density times the spacing squared.
constexpr float kStride = 0.75f;         // particle spacing in diameters
constexpr float kMinWeight = 1.0f;       // summed weight below which there is no pressure
constexpr float kMaxPressure = 0.25f;    // of the critical pressure
constexpr float kMaxForce = 0.5f;        // of the critical velocity (surface tension)
constexpr float kMaxTriadDistanceSquared = 4.0f; // in diameters squared
constexpr float kBarrierCollisionTime = 2.5f;    // steps ahead a barrier looks
// The neighbour search is bounded per particle: contacts kept, and candidates
// looked at (particles far beyond the grid's range share its edge cells).
constexpr int32_t kMaxContactsPerParticle = 64;
// Counts every candidate tested, whether it touches or not, so a crowd sharing one cell costs a
// bounded amount of work per particle instead of growing with the square of the crowd.
constexpr int32_t kMaxCandidatesPerParticle = 1024;
// Strengths of the particle system.
constexpr float kPressureStrength = 0.05f;
constexpr float kElasticStrength = 0.25f;
constexpr float kSpringStrength = 0.25f;
constexpr float kViscousStrength = 0.25f;
constexpr float kSurfaceTensionPressureStrength = 0.2f;
constexpr float kSurfaceTensionNormalStrength = 0.2f;
constexpr float kRepulsiveStrength = 1.0f;
constexpr float kPowderStrength = 0.5f;
constexpr float kEjectionStrength = 0.5f;
constexpr float kStaticPressureStrength = 0.2f;
constexpr float kStaticPressureRelaxation = 0.2f;
constexpr int32_t kStaticPressureIterations = 8;
constexpr float kColourMixingStrength = 0.5f;

// Pairs are made for these flags. Elastic is not among them, as it works through triads.
constexpr uint32_t kPairFlags = ParticleFlag::Spring | ParticleFlag::Barrier;
constexpr uint32_t kNoPressureFlags = ParticleFlag::Powder | ParticleFlag::Tensile;
// Cells of a connection diagram (half a stride) in a tile and around it.
constexpr int64_t kTileCells = 16;
// The margin lets particles just outside a tile shape the diagram near its edge, so that
// neighbouring tiles agree there. A tile's working square is 16 + 2 * 4 = 24 cells wide.
constexpr int64_t kTileMargin = 4;

// The velocity that a turn of w gives to a point at offset r: with w = 2 and r = (3, 0) the result
// is (0, 6).
b2Vec2 Cross(float w, b2Vec2 r) { return b2Vec2(-w * r.y, w * r.x); }

// A grid coordinate of v in cells of the size, kept far from overflowing.
int64_t CellOf(float v, float size)
{
    // Worked out in double and clamped before the cast, since casting a value beyond the integer's
    // range is undefined. The clamp does not help with a value that is not a number, so particle
    // positions are tested with Finite first.
    const double c = std::floor(static_cast<double>(v) / size);
    return static_cast<int64_t>(std::clamp(c, -1073741824.0, 1073741824.0));
}

uint64_t CellKey(int64_t column, int64_t row)
{
    // The row fills the upper half and the column the lower, each shifted by 2^31 so that negative
    // cells become positive and keep their order. Sorted keys therefore run along a row and then
    // to the next. CellOf stops at 2^30, which leaves room for one column more or less without
    // spilling into the row.
    return (static_cast<uint64_t>(row + 2147483648LL) << 32) | static_cast<uint64_t>(column + 2147483648LL);
}

// Puts a triad's particles in index order, each with its rest place.
void SortTriad(PhysicsParticleTriad* t)
{
    // Each rest place travels with its index. Sorting the indices alone would give the corners
    // each other's places and twist the shape that SolveElastic restores.
    std::pair<int32_t, b2Vec2> corners[3] = {{t->a, t->pa}, {t->b, t->pb}, {t->c, t->pc}};
    std::sort(std::begin(corners), std::end(corners),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    t->a = corners[0].first, t->pa = corners[0].second;
    t->b = corners[1].first, t->pb = corners[1].second;
    t->c = corners[2].first, t->pc = corners[2].second;
}

bool Finite(b2Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Signed distance from p to the fixture child's surface and the outward normal there.
void FixtureDistance(const b2Fixture* fixture, int32 child, b2Vec2 p, float* distance, b2Vec2* normal)
{
    const b2Transform& xf = fixture->GetBody()->GetTransform();
    const b2Shape* shape = fixture->GetShape();
    b2EdgeShape edge;
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        const auto* circle = static_cast<const b2CircleShape*>(shape);
        const b2Vec2 d = p - b2Mul(xf, circle->m_p);
        // Negative inside the circle. At the very centre there is no direction to take, so a fixed
        // one is used.
        const float length = d.Length();
        *distance = length - circle->m_radius;
        *normal = length > b2_epsilon ? (1.0f / length) * d : b2Vec2(0, -1);
        return;
    }
    case b2Shape::e_polygon: {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        const b2Vec2 local = b2MulT(xf, p);
        // The largest distance from any face plane, in the body's own coordinates. When it is
        // negative the point is inside, and it names the face with the least way out: in a box of
        // half size 1 the point (0.8, 0) gives -0.2 and the normal (1, 0).
        float most = -b2_maxFloat;
        b2Vec2 mostNormal(0, -1);
        for (int32 i = 0; i < polygon->m_count; ++i) {
            const float s = b2Dot(polygon->m_normals[i], local - polygon->m_vertices[i]);
            if (s > most) {
                most = s;
                mostNormal = polygon->m_normals[i];
            }
        }
        if (most > 0) {
            // Outside: the nearest vertex may be nearer than the face.
            b2Vec2 nearest = most * mostNormal;
            float nearest2 = most * most;
            for (int32 i = 0; i < polygon->m_count; ++i) {
                const b2Vec2 d = local - polygon->m_vertices[i];
                if (d.LengthSquared() < nearest2) {
                    nearest = d;
                    nearest2 = d.LengthSquared();
                }
            }
            *distance = std::sqrt(nearest2);
            *normal = b2Mul(xf.q, nearest);
            normal->Normalize();
        } else {
            *distance = most;
            *normal = b2Mul(xf.q, mostNormal);
        }
        return;
    }
    case b2Shape::e_chain: static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child); break;
    case b2Shape::e_edge: edge = *static_cast<const b2EdgeShape*>(shape); break;
    default: *distance = b2_maxFloat, *normal = b2Vec2(0, -1); return;
    }
    const b2Vec2 v1 = b2Mul(xf, edge.m_vertex1), v2 = b2Mul(xf, edge.m_vertex2);
    const b2Vec2 e = v2 - v1;
    const float e2 = e.LengthSquared();
    // The nearest point on the segment. For an edge from (0, 0) to (4, 0) and p at (5, 1), t is
    // 1.25 before clamping, so the end (4, 0) counts and the distance is about 1.414. An edge of
    // zero length uses its first vertex.
    const float t = e2 > 0 ? std::clamp(b2Dot(p - v1, e) / e2, 0.0f, 1.0f) : 0.0f;
    const b2Vec2 d = p - (v1 + t * e);
    // An edge has no inside, so its distance is not negative and the normal points to whichever
    // side p is on.
    const float length = d.Length();
    *distance = length;
    if (length > b2_epsilon) {
        *normal = (1.0f / length) * d;
    } else {
        *normal = b2Vec2(e.y, -e.x);
        if (normal->Normalize() == 0)
            *normal = b2Vec2(0, -1);
    }
}

// A body's inverse mass and inverse rotational inertia about its centre (0 unless dynamic).
void BodyInverses(const b2Body* body, float* invMass, float* invInertia)
{
    *invMass = *invInertia = 0;
    if (body->GetType() != b2_dynamicBody)
        return;
    const float mass = body->GetMass();
    // The library gives the inertia about the body's origin, so the part due to the offset of the
    // centre is taken off. With mass 2, a centre 3 from the origin and an inertia of 20, 20 - 2 *
    // 9 = 2 is left and the inverse is 0.5.
    const float inertia = body->GetInertia() - mass * body->GetLocalCenter().LengthSquared();
    *invMass = mass > 0 ? 1 / mass : 0;
    *invInertia = inertia > 0 ? 1 / inertia : 0;
}

// Static and kinematic bodies take no impulse. For a dynamic one the last argument wakes it, so
// particles landing on a sleeping body can move it.
void PushBody(b2Body* body, b2Vec2 impulse, b2Vec2 point)
{
    if (body->GetType() == b2_dynamicBody)
        body->ApplyLinearImpulse(impulse, point, true);
}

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

// Returns the new particle's index, or -1 when a limit is reached. The index holds only until
// particles are removed or reordered, and adding one may move the whole array, so keep no
// references across this call. Group and ranges are left to the caller.
int32_t CPhysicsParticles::Create(uint32_t flags, b2Vec2 position, b2Vec2 velocity, std::array<uint8_t, 4> colour,
                                  int32_t category)
{
    if (Count() >= kMaxCount) {
        dbg_csol->Output("Physics particles: no more than %d particles in a world\n", kMaxCount);
        return -1;
    }
    // A maxCount of 0 or less sets no limit of its own; the fixed limit above still applies.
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

// Rebuilds the array as the old indices listed in the order, each at most once; what is not listed
// is gone. Pairs and triads are renumbered, and those that lost a member are dropped. The grid and
// the contact list are not renumbered, so they must be rebuilt before they are used again.
void CPhysicsParticles::Rearrange(const std::vector<int32_t>& order)
{
    std::vector<int32_t> newIndex(particles.size(), -1);
    std::vector<PhysicsParticle> kept;
    kept.reserve(order.size());
    for (int32_t old : order) {
        newIndex[old] = static_cast<int32_t>(kept.size());
        kept.push_back(particles[old]);
    }
    particles = std::move(kept);
    size_t out = 0;
    for (PhysicsParticlePair& pair : pairs) {
        const int32_t a = newIndex[pair.a], b = newIndex[pair.b];
        if (a < 0 || b < 0)
            continue;
        // The smaller index stays first, as sorting and removal of duplicates rely on it. With the
        // order {2, 0} of three particles, the pair (0, 2) becomes (1, 0) and is stored as (0, 1),
        // while a pair with particle 1 is dropped.
        pair.a = std::min(a, b);
        pair.b = std::max(a, b);
        pairs[out++] = pair;
    }
    pairs.resize(out);
    out = 0;
    for (PhysicsParticleTriad& triad : triads) {
        const int32_t a = newIndex[triad.a], b = newIndex[triad.b], c = newIndex[triad.c];
        if (a < 0 || b < 0 || c < 0)
            continue;
        triad.a = a, triad.b = b, triad.c = c;
        SortTriad(&triad);
        triads[out++] = triad;
    }
    triads.resize(out);
    RefreshRanges();
}

// The mask needs one entry for each particle. The survivors keep their relative order, so the
// particles of a group stay next to each other.
void CPhysicsParticles::RemoveIf(const std::vector<bool>& gone)
{
    std::vector<int32_t> order;
    order.reserve(particles.size());
    for (size_t i = 0; i < particles.size(); ++i)
        if (!gone[i])
            order.push_back(static_cast<int32_t>(i));
    Rearrange(order);
}

void CPhysicsParticles::Destroy(int32_t index)
{
    if (index < 0 || index >= Count())
        return;
    std::vector<bool> gone(particles.size(), false);
    gone[index] = true;
    RemoveIf(gone);
}

int32_t CPhysicsParticles::DestroyInShape(const b2Shape& shape)
{
    // The shape is tested without a transform, so its points must already be world coordinates in
    // the units of the particle positions.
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

// Takes effect on the particle only: pairs and triads keep the flags they were made with, so
// clearing Spring here does not free an existing spring pair.
void CPhysicsParticles::SetFlags(int32_t index, uint32_t flags)
{
    if (index >= 0 && index < Count())
        particles[index].flags = flags;
}

// Category 0 stands for every particle, whatever its own category.
void CPhysicsParticles::SetCategoryFlags(int32_t category, uint32_t flags)
{
    for (PhysicsParticle& p : particles)
        if (category == 0 || p.category == category)
            p.flags = flags;
}

// --- groups ----------------------------------------------------------------------------------------

void CPhysicsParticles::RefreshRanges()
{
    // Ranges are rebuilt from the particles' group pointers. Both ends are first set to 0, and
    // equal ends mark a group not met yet; its first particle sets the start, and each later one
    // moves the end. A range is right only if the group's particles lie side by side.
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

// A slot's index is the group's id, so the id of a deleted group is used again. The groups are
// held by pointer, and growing the table does not move them.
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
    b2Transform identity;
    identity.SetIdentity();
    b2AABB box;
    box.lowerBound = box.upperBound = b2Vec2(0, 0);
    const float stride = kStride * 2 * radius;
    // Without a shape, or with a spacing that is no use, an empty group is still made and its id
    // returned. It occupies a slot until deleted and reads as 0.
    const bool fills = def.shape != nullptr && stride > 0 && std::isfinite(stride);
    if (fills) {
        // The shape is sampled at the places of a grid one stride wide: bounded.
        def.shape->ComputeAABB(&box, identity, 0);
        const double columns = std::floor((double(box.upperBound.x) - box.lowerBound.x) / stride) + 2;
        const double rows = std::floor((double(box.upperBound.y) - box.lowerBound.y) / stride) + 2;
        // Written as a negated comparison so that a result that is not a number is refused too.
        // The test comes before a slot is taken, so a refusal leaves the table as it was.
        if (!(columns * rows <= double(kMaxGroupPlaces))) {
            dbg_csol->Output("Physics particles: a group may span at most %lld places; none made\n",
                             static_cast<long long>(kMaxGroupPlaces));
            return -1;
        }
    }
    auto group = std::make_unique<PhysicsParticleGroup>();
    group->flags = def.flags;
    group->groupFlags = def.groupFlags;
    group->strength = def.strength;
    group->transform.Set(def.position, def.angle);
    // Depth needs contacts, which are found in the step, so here it is only asked for.
    group->needsDepth = (def.groupFlags & ParticleGroupFlag::Solid) != 0;
    const int32_t slot = FreeSlot();
    groups[slot] = std::move(group);
    PhysicsParticleGroup* g = groups[slot].get();
    const int32_t first = Count();
    if (fills) {
        const b2Transform xf(def.position, b2Rot(def.angle));
        bool full = false;
        // Sampling starts on a multiple of the spacing. With a spacing of 0.75 and a box from -1
        // to 1, floor(-1.33) * 0.75 gives -1.5, then -0.75, 0 and 0.75 follow; -1.5 is outside the
        // shape, so a square gets 3 by 3 particles.
        for (float y = std::floor(box.lowerBound.y / stride) * stride; y < box.upperBound.y && !full; y += stride) {
            for (float x = std::floor(box.lowerBound.x / stride) * stride; x < box.upperBound.x; x += stride) {
                const b2Vec2 local(x, y);
                if (!def.shape->TestPoint(identity, local))
                    continue;
                const b2Vec2 at = b2Mul(xf, local);
                // The shape is sampled in its own coordinates and each place is then turned and
                // moved. The spin adds a velocity at right angles to the offset from the group's
                // position, so the group starts out turning as a whole.
                const int32_t index = Create(def.flags, at,
                                             def.linearVelocity + Cross(def.angularVelocity, at - def.position),
                                             def.colour, def.category);
                if (index < 0) {
                    // Once the particle limit is reached both loops end, and the group keeps the
                    // particles made so far.
                    full = true;
                    break;
                }
                particles[index].group = g;
            }
        }
    }
    RefreshRanges();
    if (((def.flags & (kPairFlags | ParticleFlag::Elastic)) != 0) && Count() > first) {
        // Only the new particles go into the grid, so the contacts, and the pairs made from them,
        // stay within this group. The contacts must exist before pairs are made, while triads are
        // built from the positions alone.
        SortIntoGrid(first, Count());
        FindContacts();
        UpdatePairsAndTriads(first, Count(), ConnectionFilter());
    }
    return slot;
}

// Null for an id out of range and for an emptied slot, so other methods can test one result for
// both.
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
    std::vector<int32_t> order, moved;
    order.reserve(particles.size());
    for (int32_t i = 0; i < Count(); ++i) {
        if (particles[i].group == b) {
            // Ownership changes at once, so no particle points to the second group when it is
            // freed below.
            particles[i].group = a;
            moved.push_back(i);
        } else {
            order.push_back(i);
        }
    }
    // Looks backwards for the last particle of the first group; if it has none, the moved ones go
    // to the end. With the first group at 0 to 2, others at 3 and 4 and the second group at 5 and
    // 6, the order is 0, 1, 2, 5, 6, 3, 4 and the insertion place is 3.
    size_t insertAt = order.size();
    for (size_t i = order.size(); i > 0; --i)
        if (particles[order[i - 1]].group == a) {
            insertAt = i;
            break;
        }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(insertAt), moved.begin(), moved.end());
    // After the reordering, indices in the joined group below this came from the first group and
    // the rest from the second. The Join filter uses it to connect only across the seam.
    const int32_t threshold = static_cast<int32_t>(insertAt);
    const uint32_t joined = a->groupFlags | b->groupFlags;
    groups[from].reset();
    Rearrange(order);
    // The two groups connect where they touch; the joined group has both groups' flags.
    ConnectionFilter filter;
    filter.mode = ConnectionFilter::Join;
    filter.threshold = threshold;
    SortIntoGrid(a->first, a->end);
    FindContacts();
    UpdatePairsAndTriads(a->first, a->end, filter);
    SetGroupFlags(to, joined);
    // SetGroupFlags asks for depth only when a group becomes solid. A group that was solid already
    // has a new outline after joining, so its depths must be worked out again as well.
    if ((joined & ParticleGroupFlag::Solid) != 0)
        a->needsDepth = true;
}

void CPhysicsParticles::DeleteGroup(int32_t id)
{
    PhysicsParticleGroup* g = Group(id);
    if (g == nullptr)
        return;
    // The members are marked while the pointer can still be compared. The group is then freed
    // before Rearrange refreshes the ranges, which is sound because no surviving particle points
    // to it.
    std::vector<bool> gone(particles.size(), false);
    for (size_t i = 0; i < particles.size(); ++i)
        gone[i] = particles[i].group == g;
    groups[id].reset();
    RemoveIf(gone);
}

void CPhysicsParticles::SetGroupFlags(int32_t id, uint32_t groupFlags)
{
    PhysicsParticleGroup* g = Group(id);
    if (g == nullptr)
        return;
    const bool wasSolid = (g->groupFlags & ParticleGroupFlag::Solid) != 0;
    const bool solid = (groupFlags & ParticleGroupFlag::Solid) != 0;
    g->groupFlags = groupFlags;
    // Only the change to solid asks for new depths, so setting the same flags again costs nothing.
    // For a group no longer solid the depths are cleared, otherwise SolveSolid would go on
    // ejecting particles from it.
    if (solid && !wasSolid)
        g->needsDepth = true;
    if (!solid)
        for (int32_t i = g->first; i < g->end; ++i)
            particles[i].depth = 0;
}

// The mass reported to callers, from the density as it was set. The passes use SolverMass instead,
// so with a density of 0 this reads 0 while the solver still has something to divide by.
float CPhysicsParticles::ParticleMass() const
{
    const float stride = kStride * 2 * radius;
    return density * stride * stride;
}

// The solver's density and particle mass: a density of 0 or less (or not a
// number) would divide by 0, and one beyond a million overflow the pressures;
// kept between. Only the pushes on bodies depend on it: the particles' own
// motion does not.
float CPhysicsParticles::SolverDensity() const
{
    return std::isfinite(density) ? std::clamp(density, 1e-6f, 1e6f) : 1.0f;
}

float CPhysicsParticles::SolverMass() const
{
    // Points (no diameter) weigh as particles a metre across.
    const float stride = kStride * (Diameter() > 0 ? Diameter() : 1.0f);
    return SolverDensity() * stride * stride;
}

// Worked out at most once a step: a group stamped with the current step returns at once.
// SolveRigidDamping and SolveBarrier then change the velocities kept here, and SolveRigid reads
// those changes. Within a step the first call must therefore come after the passes that change
// particle velocities, or their work would be missed.
void CPhysicsParticles::UpdateStatistics(PhysicsParticleGroup& g)
{
    if (g.stamp == m_stamp)
        return;
    g.stamp = m_stamp;
    const float m = SolverMass();
    g.mass = 0;
    g.inertia = 0;
    g.angularVelocity = 0;
    g.centre.SetZero();
    g.linearVelocity.SetZero();
    for (int32_t i = g.first; i < g.end; ++i) {
        g.mass += m;
        g.centre += m * particles[i].position;
        g.linearVelocity += m * particles[i].velocity;
    }
    if (g.mass > 0) {
        g.centre *= 1 / g.mass;
        g.linearVelocity *= 1 / g.mass;
    }
    float angular = 0;
    for (int32_t i = g.first; i < g.end; ++i) {
        // A second pass, because offsets and relative velocities need the finished centre and mean
        // velocity. A single particle has no inertia and so no turn.
        const b2Vec2 r = particles[i].position - g.centre;
        g.inertia += m * b2Dot(r, r);
        angular += m * b2Cross(r, particles[i].velocity - g.linearVelocity);
    }
    g.angularVelocity = g.inertia > 0 ? angular / g.inertia : 0;
}

float CPhysicsParticles::GroupReading(int32_t id, Reading which)
{
    PhysicsParticleGroup* g = Group(id);
    // A group whose particles are all gone reads as an empty slot.
    if (g == nullptr || g->end == g->first)
        return 0;
    // These come from the group's transform, which SolveRigid moves along with a rigid group, and
    // need no statistics.
    switch (which) {
    case Reading::X: return g->transform.p.x;
    case Reading::Y: return g->transform.p.y;
    case Reading::Angle: return g->transform.q.GetAngle();
    default: break;
    }
    g->stamp = 0; // read afresh from the particles
    UpdateStatistics(*g);
    switch (which) {
    case Reading::Mass: return ParticleMass() * static_cast<float>(g->end - g->first);
    // The inertia was summed with the solver's mass; dividing by it and multiplying by the plain
    // mass makes the reading follow the density as set.
    case Reading::Inertia: return g->inertia / SolverMass() * ParticleMass();
    case Reading::CentreX: return g->centre.x;
    case Reading::CentreY: return g->centre.y;
    case Reading::VelocityX: return g->linearVelocity.x;
    case Reading::VelocityY: return g->linearVelocity.y;
    case Reading::AngularVelocity: return g->angularVelocity;
    default: return 0;
    }
}

// --- pairs and triads ------------------------------------------------------------------------------

bool CPhysicsParticles::CanBeConnected(int32_t index) const
{
    const PhysicsParticle& p = particles[index];
    // Barrier is not enough on its own: an end of a barrier pair must also be a wall, spring or
    // elastic particle, or belong to a rigid group.
    return (p.flags & (ParticleFlag::Wall | ParticleFlag::Spring | ParticleFlag::Elastic)) != 0 ||
           (p.group != nullptr && (p.group->groupFlags & ParticleGroupFlag::Rigid) != 0);
}

// Restricts connections in Reactive mode only; in the other modes each particle passes. A pair or
// triad is made if at least one member passes.
bool CPhysicsParticles::IsNecessary(const ConnectionFilter& filter, int32_t index) const
{
    return filter.mode != ConnectionFilter::Reactive || (particles[index].flags & ParticleFlag::Reactive) != 0;
}

// Reads the current contact list, so FindContacts must have run since the particles were last
// moved or renumbered. New connections are added behind the existing ones and duplicates removed
// afterwards, which lets it run repeatedly over the same particles.
void CPhysicsParticles::UpdatePairsAndTriads(int32_t first, int32_t end, const ConnectionFilter& filter)
{
    uint32_t flags = 0;
    for (int32_t i = first; i < end; ++i)
        flags |= particles[i].flags;
    auto strengthOf = [&](int32_t i) {
        const PhysicsParticleGroup* g = particles[i].group;
        return g != nullptr ? g->strength : 1.0f;
    };
    if ((flags & kPairFlags) != 0) {
        for (const Contact& c : m_contacts) {
            const int32_t a = c.a, b = c.b;
            if (a < first || a >= end || b < first || b >= end)
                continue;
            const uint32_t both = particles[a].flags | particles[b].flags;
            if ((both & ParticleFlag::Zombie) != 0 || (both & kPairFlags) == 0)
                continue;
            if (!IsNecessary(filter, a) && !IsNecessary(filter, b))
                continue;
            if (!CanBeConnected(a) || !CanBeConnected(b))
                continue;
            // Joining connects only across the seam, as each half made its own pairs earlier. With
            // a threshold of 3, particles 1 and 4 connect but 3 and 4 do not.
            if (filter.mode == ConnectionFilter::Join && (a < filter.threshold) == (b < filter.threshold))
                continue;
            // The present distance becomes the rest length, and the weaker group sets the
            // strength. Contacts hold the smaller index first, so the pair is in order already.
            pairs.push_back({a, b, both, std::min(strengthOf(a), strengthOf(b)),
                             b2Distance(particles[a].position, particles[b].position)});
        }
        // Each pair once: the first made stays.
        std::stable_sort(pairs.begin(), pairs.end(), [](const PhysicsParticlePair& x, const PhysicsParticlePair& y) {
            // The sort is stable, so of two equal pairs the older stays in front and survives with
            // its rest length. An unstable sort could let a spring take its stretched length as
            // the new rest length.
            return x.a != y.a ? x.a < y.a : x.b < y.b;
        });
        pairs.erase(std::unique(pairs.begin(), pairs.end(),
                                [](const PhysicsParticlePair& x, const PhysicsParticlePair& y) {
                                    return x.a == y.a && x.b == y.b;
                                }),
                    pairs.end());
    }
    if ((flags & ParticleFlag::Elastic) != 0) {
        MakeTriads(first, end, filter);
        std::stable_sort(triads.begin(), triads.end(),
                         [](const PhysicsParticleTriad& x, const PhysicsParticleTriad& y) {
                             return x.a != y.a ? x.a < y.a : x.b != y.b ? x.b < y.b : x.c < y.c;
                         });
        triads.erase(std::unique(triads.begin(), triads.end(),
                                 [](const PhysicsParticleTriad& x, const PhysicsParticleTriad& y) {
                                     return x.a == y.a && x.b == y.b && x.c == y.c;
                                 }),
                     triads.end());
    }
}

// Triads are the corners where three cells of a discrete Voronoi diagram of the
// particles meet (cells half a stride wide), made tile by tile so that the
// diagram's size follows the particles, not the space between them.
void CPhysicsParticles::MakeTriads(int32_t first, int32_t end, const ConnectionFilter& filter)
{
    // With a diameter of 1 the spacing is 0.75 and a cell 0.375 wide, so particles at normal
    // spacing are about two cells apart and seldom share one.
    const float cell = kStride * Diameter() / 2;
    if (!(cell > 0) || !std::isfinite(cell))
        return;
    const float maxDistanceSquared = kMaxTriadDistanceSquared * Diameter() * Diameter();
    std::unordered_map<uint64_t, std::vector<int32_t>> tiles;
    // Integer division in C++ rounds towards zero, which would put cells -15 to 15 all in tile 0.
    // This one rounds down: cell -1 falls in tile -1, as does -16, and -17 in tile -2.
    auto floorDiv = [](int64_t v, int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); };
    for (int32_t i = first; i < end; ++i) {
        const PhysicsParticle& p = particles[i];
        if ((p.flags & ParticleFlag::Zombie) != 0 || !CanBeConnected(i) || !Finite(p.position))
            continue;
        const int64_t cx = CellOf(p.position.x, cell), cy = CellOf(p.position.y, cell);
        const int64_t tx = floorDiv(cx, kTileCells), ty = floorDiv(cy, kTileCells);
        // Into its own tile and those whose margin it lies in.
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx) {
                const int64_t ox = (tx + dx) * kTileCells - kTileMargin, oy = (ty + dy) * kTileCells - kTileMargin;
                const int64_t span = kTileCells + 2 * kTileMargin;
                // A particle in cell 1 belongs to tile 0, which covers cells -4 to 19 with its
                // margin, and also to tile -1, which covers -20 to 3. Near a corner it is entered
                // in four tiles.
                if (cx >= ox && cx < ox + span && cy >= oy && cy < oy + span)
                    tiles[CellKey(tx + dx, ty + dy)].push_back(i);
            }
    }
    constexpr int64_t span = kTileCells + 2 * kTileMargin;
    // Holds, for each cell, the index of a particle within this tile's own list, not in the
    // particle array; -1 is an empty cell. It is reused and cleared for each tile.
    std::vector<int32_t> label(span * span);
    std::deque<std::pair<int32_t, int32_t>> queue; // cell, generator
    for (const auto& tile : tiles) {
        // Named, not bound: the lambdas below capture them.
        const uint64_t key = tile.first;
        const auto& generators = tile.second;
        const int64_t tx = static_cast<int64_t>(key & 0xFFFFFFFFu) - 2147483648LL;
        const int64_t ty = static_cast<int64_t>(key >> 32) - 2147483648LL;
        const int64_t ox = tx * kTileCells - kTileMargin, oy = ty * kTileCells - kTileMargin;
        // Generator centres in the tile's cell units.
        auto centre = [&](int32_t g) {
            const b2Vec2 p = particles[generators[g]].position;
            // The tile's offset is subtracted in double before rounding to float, so tiles far
            // from the origin lose no more precision than the positions already have.
            return b2Vec2(static_cast<float>(static_cast<double>(p.x) / cell - ox),
                          static_cast<float>(static_cast<double>(p.y) / cell - oy));
        };
        auto distance2 = [&](int32_t c, int32_t g) {
            const b2Vec2 d = centre(g) - b2Vec2(float(c % span) + 0.5f, float(c / span) + 0.5f);
            return d.LengthSquared();
        };
        std::fill(label.begin(), label.end(), -1);
        for (int32_t g = 0; g < static_cast<int32_t>(generators.size()); ++g) {
            const int32_t i = generators[g];
            const int64_t x = CellOf(particles[i].position.x, cell) - ox;
            const int64_t y = CellOf(particles[i].position.y, cell) - oy;
            const int32_t c = static_cast<int32_t>(y * span + x);
            const int32_t held = label[c];
            // Two particles in one cell cannot both seed it. The first keeps it unless only the
            // later one passes the filter, so that a reactive particle is not hidden by a plain
            // one.
            if (held < 0 || (!IsNecessary(filter, generators[held]) && IsNecessary(filter, i))) {
                label[c] = g;
                queue.emplace_back(c, g);
            }
        }
        // Each cell takes the nearest generator, spreading from the seeds.
        while (!queue.empty()) {
            const auto [c, g] = queue.front();
            queue.pop_front();
            // The cell was won by a nearer particle after this entry was queued, and the winner
            // has an entry of its own.
            if (label[c] != g)
                continue;
            const int32_t x = c % span, y = c / span;
            const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : next) {
                if (nx < 0 || ny < 0 || nx >= span || ny >= span)
                    continue;
                const int32_t n = ny * static_cast<int32_t>(span) + nx;
                // A cell changes hands only for a strictly smaller distance, so equal distances
                // cannot pass it back and forth and the spreading ends.
                if (label[n] < 0 || distance2(n, g) < distance2(n, label[n])) {
                    label[n] = g;
                    queue.emplace_back(n, g);
                }
            }
        }
        auto triad = [&](int32_t ga, int32_t gb, int32_t gc) {
            int32_t idx[3] = {generators[ga], generators[gb], generators[gc]};
            if (!IsNecessary(filter, idx[0]) && !IsNecessary(filter, idx[1]) && !IsNecessary(filter, idx[2]))
                return;
            // Index order gives the same three particles the same triad whichever tile or corner
            // finds them, so duplicates can be recognised later.
            std::sort(idx, idx + 3);
            const int32_t a = idx[0], b = idx[1], c = idx[2];
            const uint32_t all = particles[a].flags | particles[b].flags | particles[c].flags;
            if ((all & ParticleFlag::Elastic) == 0)
                return;
            if (filter.mode == ConnectionFilter::Join) {
                // Counts the corners from the first group. With 0 or 3 all corners come from one
                // side of the seam, which has its own triads already.
                const int32_t below = (a < filter.threshold) + (b < filter.threshold) + (c < filter.threshold);
                if (below == 0 || below == 3)
                    return;
            }
            const b2Vec2 pa = particles[a].position, pb = particles[b].position, pc = particles[c].position;
            // No side may be longer than two diameters, so particles across a gap are not tied
            // together even though their areas meet in the diagram.
            if ((pa - pb).LengthSquared() > maxDistanceSquared || (pb - pc).LengthSquared() > maxDistanceSquared ||
                (pc - pa).LengthSquared() > maxDistanceSquared)
                return;
            auto strengthOf = [&](int32_t i) {
                const PhysicsParticleGroup* g = particles[i].group;
                return g != nullptr ? g->strength : 1.0f;
            };
            const b2Vec2 middle = (1.0f / 3) * (pa + pb + pc);
            // Rest places are stored relative to the middle of the three, so SolveElastic can
            // compare shapes without regard to where the triad has moved.
            triads.push_back({a, b, c, all, std::min({strengthOf(a), strengthOf(b), strengthOf(c)}), pa - middle,
                              pb - middle, pc - middle});
        };
        // Corners are read only in the tile's inner 16 by 16 cells, so each corner belongs to one
        // tile. The margin keeps the cell to the right and the one below within the array.
        for (int64_t y = kTileMargin; y < kTileMargin + kTileCells; ++y) {
            for (int64_t x = kTileMargin; x < kTileMargin + kTileCells; ++x) {
                const int64_t c = y * span + x;
                const int32_t a = label[c], b = label[c + 1], cc = label[c + span], d = label[c + span + 1];
                if (a < 0 || b < 0 || cc < 0 || d < 0 || b == cc)
                    continue;
                // A square of four cells with four different owners is split along the line from b
                // to cc into two triads. With three owners, one of the two tests holds and one
                // triad is made; b equal to cc was skipped above, as no corner lies there.
                if (a != b && a != cc)
                    triad(a, b, cc);
                if (d != b && d != cc)
                    triad(b, d, cc);
            }
        }
    }
}

// --- data ------------------------------------------------------------------------------------------

void CPhysicsParticles::WriteData(IBuffer* buffer, uint32_t flags, int32_t first, int32_t end, float scale) const
{
    // The end is exclusive. A bad range writes nothing and leaves the buffer's position alone; an
    // empty one at a valid start also writes nothing.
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
        // The selected fields are written particle by particle, in the order of their bits. Flags
        // of 3, for instance, give the particle's flags and its position, 4 + 8 = 12 bytes each.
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
    // Goes back to where writing began, so the caller can read the data straight away; to append
    // more, it must move the position itself.
    buffer->Seek(eBuffer_SeekStart, start);
}

// --- neighbours ------------------------------------------------------------------------------------

// The diameter the solver works with; 0 when the radius is not above 0 (the
// particles are points: no neighbours, no pressure).
float CPhysicsParticles::Diameter() const
{
    const float d = 2 * radius;
    return d > 0 && std::isfinite(d) ? d : 0.0f;
}

// Stores cell, index and position of the given particles. The copies stay right only while neither
// positions nor indices change. The step keeps to this by moving the particles in its last loop,
// after the last search.
void CPhysicsParticles::SortIntoGrid(int32_t first, int32_t end)
{
    m_cells.clear();
    const float d = Diameter();
    if (d <= 0)
        return;
    m_cells.reserve(static_cast<size_t>(end - first));
    for (int32_t i = first; i < end; ++i) {
        const b2Vec2 p = particles[i].position;
        // A position that is infinite or not a number has no cell. Such a particle is left out and
        // so touches no other particle.
        if (Finite(p))
            m_cells.push_back({CellKey(CellOf(p.x, d), CellOf(p.y, d)), i, p});
    }
    std::sort(m_cells.begin(), m_cells.end(),
              [](const CellEntry& x, const CellEntry& y) {
                  // The index breaks ties, so the order of contacts, and with it the result of
                  // passes that apply them one after another, does not depend on how the sort
                  // treats equal keys.
                  return x.key != y.key ? x.key < y.key : x.index < y.index;
              });
}

// Visits the particles inside the box, through the grid where it is smaller than the particles.
template <typename Visit> void CPhysicsParticles::ForParticlesIn(const b2AABB& box, Visit visit) const
{
    auto inside = [&](b2Vec2 p) {
        return p.x >= box.lowerBound.x && p.x <= box.upperBound.x && p.y >= box.lowerBound.y &&
               p.y <= box.upperBound.y;
    };
    const float d = Diameter();
    if (d > 0) {
        const int64_t x0 = CellOf(box.lowerBound.x, d), x1 = CellOf(box.upperBound.x, d);
        const int64_t y0 = CellOf(box.lowerBound.y, d), y1 = CellOf(box.upperBound.y, d);
        // Counted in double so that a huge box cannot overflow. With a diameter of 1, a box from
        // 0.2 to 2.5 both ways covers cells 0 to 2, or 9 cells: the grid is used if at least 9
        // particles are in it.
        const double cells = (double(x1) - x0 + 1) * (double(y1) - y0 + 1);
        if (cells <= double(m_cells.size())) {
            for (int64_t y = y0; y <= y1; ++y) {
                // Keys are ordered by row, so each row of the box is one run from its first to its
                // last column. The visitor must not add, remove or move particles, as the runs are
                // read from the stored copies.
                auto it = std::lower_bound(m_cells.begin(), m_cells.end(), CellKey(x0, y),
                                           [](const CellEntry& e, uint64_t key) { return e.key < key; });
                const uint64_t last = CellKey(x1, y);
                for (; it != m_cells.end() && it->key <= last; ++it)
                    if (inside(it->position))
                        visit(it->index);
            }
            return;
        }
    }
    for (int32_t i = 0; i < Count(); ++i)
        if (inside(particles[i].position))
            visit(i);
}

// Each touching pair is found once, since a cell looks only at its later entries, the next cell in
// the row and the row after. Needs SortIntoGrid first, and covers just the particles sorted there.
void CPhysicsParticles::FindContacts()
{
    m_contacts.clear();
    const float d = Diameter();
    if (d <= 0)
        return;
    const float d2 = d * d, invD = 1 / d, invMass = 1 / SolverMass();
    // Positions are read from the sorted cells, next to each other in memory;
    // the particles themselves only for a pair that touches.
    auto add = [&](const CellEntry& x, const CellEntry& y) {
        b2Vec2 delta = y.position - x.position;
        const float distance2 = delta.LengthSquared();
        // The negated comparison also turns away a distance that is not a number. Particles
        // exactly one diameter apart do not touch.
        if (!(distance2 < d2))
            return false;
        int32_t a = x.index, b = y.index;
        // Swapping the indices turns the offset as well, so the normal always points from a to b.
        // The passes rely on that when they subtract from a and add to b.
        if (a > b) {
            std::swap(a, b);
            delta = -delta;
        }
        const uint32_t fa = particles[a].flags, fb = particles[b].flags;
        const float distance = std::sqrt(distance2);
        // Coincident particles part along a direction of their own indices.
        const b2Vec2 n = distance > b2_epsilon ? (1.0f / distance) * delta
                                               : b2Vec2(std::cos(float(a + b)), std::sin(float(a + b)));
        // The mass is that with which the two resist each other: half the particle mass for two
        // free ones, the whole mass against a wall, which counts as immovable, and 0 for two
        // walls. At 0.75 diameters the weight is 0.25.
        const float inverse =
            ((fa & ParticleFlag::Wall) != 0 ? 0 : invMass) + ((fb & ParticleFlag::Wall) != 0 ? 0 : invMass);
        m_contacts.push_back({a, b, fa | fb, 1 - distance * invD, inverse > 0 ? 1 / inverse : 0, n});
        return true;
    };
    const size_t n = m_cells.size();
    size_t below = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t key = m_cells[i].key;
        const uint64_t row = key >> 32, column = key & 0xFFFFFFFFu;
        int32_t found = 0, looked = 0;
        // Called after the key test, so only real candidates are counted. Contacts beyond the
        // limit are left out for this particle, though others may still list it.
        auto more = [&] { return found < kMaxContactsPerParticle && looked++ < kMaxCandidatesPerParticle; };
        // This cell and the next one in the row, then three cells of the next row.
        const uint64_t rowEnd = (row << 32) | (column + 1);
        for (size_t j = i + 1; j < n && m_cells[j].key <= rowEnd && more(); ++j)
            found += add(m_cells[i], m_cells[j]);
        const uint64_t lo = ((row + 1) << 32) | (column - 1), hi = ((row + 1) << 32) | (column + 1);
        // The start of the next row's cells only moves forward, because the keys are visited in
        // rising order. It therefore sweeps the array once in all, not once per particle.
        while (below < n && m_cells[below].key < lo)
            ++below;
        for (size_t j = below; j < n && m_cells[j].key <= hi && more(); ++j)
            found += add(m_cells[i], m_cells[j]);
    }
}

// Needs the grid of this step. A particle gets a contact for each fixture part it is near, so at
// the seam of two fixtures it feels both.
void CPhysicsParticles::FindBodyContacts(b2World& world)
{
    m_bodyContacts.clear();
    const float d = Diameter();
    if (d <= 0)
        return;
    const float invD = 1 / d, invMass = 1 / SolverMass();
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext()) {
        if (!body->IsEnabled())
            continue;
        float invBodyMass, invBodyInertia;
        BodyInverses(body, &invBodyMass, &invBodyInertia);
        const b2Vec2 centre = body->GetWorldCenter();
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
            if (fixture->IsSensor())
                continue;
            const b2Shape* shape = fixture->GetShape();
            for (int32 child = 0; child < shape->GetChildCount(); ++child) {
                b2AABB box;
                shape->ComputeAABB(&box, body->GetTransform(), child);
                // Widened by a diameter, because particles outside the fixture but closer than
                // that count as touching.
                box.lowerBound -= b2Vec2(d, d);
                box.upperBound += b2Vec2(d, d);
                ForParticlesIn(box, [&](int32_t i) {
                    const PhysicsParticle& p = particles[i];
                    float distance;
                    b2Vec2 normal;
                    FixtureDistance(fixture, child, p.position, &distance, &normal);
                    if (!(distance < d))
                        return;
                    const float invA = (p.flags & ParticleFlag::Wall) != 0 ? 0 : invMass;
                    const float rn = b2Cross(p.position - centre, normal);
                    // What the particle and the body at this point resist with. The last term is
                    // the body's turning: a push in line with its centre has rn = 0 and meets the
                    // full mass, one far off to the side meets less.
                    const float inverse = invA + invBodyMass + invBodyInertia * rn * rn;
                    // Inside a fixture the distance is negative and the weight exceeds 1: half a
                    // diameter deep gives 1.5. The normal is turned round to point from the
                    // particle into the body, as it points from a to b between particles.
                    m_bodyContacts.push_back(
                        {i, body, fixture, 1 - distance * invD, inverse > 0 ? 1 / inverse : 0, -normal});
                });
            }
        }
    }
}

// The depth of every particle of a solid group that needs it: its distance from
// the group's surface, relaxed over the contacts inside the group.
void CPhysicsParticles::ComputeDepth()
{
    std::vector<const Contact*> inside;
    for (const Contact& c : m_contacts) {
        const PhysicsParticleGroup* g = particles[c.a].group;
        if (g != nullptr && g == particles[c.b].group && g->needsDepth)
            inside.push_back(&c);
    }
    // Scratch space shared with the pressure passes; it holds nothing across them.
    std::vector<float>& sum = m_accumulation;
    sum.assign(particles.size(), 0);
    for (const Contact* c : inside) {
        sum[c->a] += c->weight;
        sum[c->b] += c->weight;
    }
    std::vector<PhysicsParticleGroup*> updating;
    for (const auto& g : groups) {
        if (g == nullptr || !g->needsDepth)
            continue;
        g->needsDepth = false;
        updating.push_back(g.get());
        // A small summed weight marks the surface, with depth 0. The others start at the largest
        // float and are brought down by the passes below, counting in diameters until the end.
        for (int32_t i = g->first; i < g->end; ++i)
            particles[i].depth = sum[i] < 0.8f ? 0 : b2_maxFloat;
    }
    // As many passes as particles lie between the deepest and the surface, at most.
    const int32_t passes = static_cast<int32_t>(std::sqrt(static_cast<float>(Count()))) + 1;
    for (int32_t t = 0; t < passes; ++t) {
        bool changed = false;
        for (const Contact* c : inside) {
            // One minus the weight is the distance in diameters. In a row of particles 0.75 apart
            // behind the surface the depths settle at 0.75, 1.5 and so on.
            const float r = 1 - c->weight;
            float& da = particles[c->a].depth;
            float& db = particles[c->b].depth;
            const float a1 = db + r, b1 = da + r;
            if (da > a1) {
                da = a1;
                changed = true;
            }
            if (db > b1) {
                db = b1;
                changed = true;
            }
        }
        // The depths have settled, and further passes would change nothing.
        if (!changed)
            break;
    }
    for (PhysicsParticleGroup* g : updating)
        for (int32_t i = g->first; i < g->end; ++i) {
            float& depth = particles[i].depth;
            // Turned from diameters into a length. A particle that no path of contacts joins to
            // the surface still holds the largest float and gets 0, so SolveSolid does not eject
            // with an enormous force.
            depth = depth < b2_maxFloat ? depth * Diameter() : 0;
        }
}

// A member of a rigid group moves as part of the whole, so the group's velocity at the point
// counts, not the particle's own, which SolveRigid will overwrite. Using it fixes the group's
// statistics for this step.
b2Vec2 CPhysicsParticles::VelocityAt(int32_t index, b2Vec2 point)
{
    PhysicsParticleGroup* g = particles[index].group;
    if (g != nullptr && (g->groupFlags & ParticleGroupFlag::Rigid) != 0) {
        UpdateStatistics(*g);
        return g->linearVelocity + Cross(g->angularVelocity, point - g->centre);
    }
    return particles[index].velocity;
}

// --- the passes ------------------------------------------------------------------------------------

void CPhysicsParticles::SolveViscous(float)
{
    const float invMass = 1 / SolverMass();
    for (const BodyContact& c : m_bodyContacts) {
        PhysicsParticle& p = particles[c.index];
        if ((p.flags & ParticleFlag::Viscous) == 0)
            continue;
        const b2Vec2 v = c.body->GetLinearVelocityFromWorldPoint(p.position) - p.velocity;
        // Against a body this is an impulse, divided by the particle's mass for its velocity.
        // Between two particles the masses are equal and cancel, so there it is a change of
        // velocity at once.
        const b2Vec2 f = kViscousStrength * c.mass * c.weight * v;
        p.velocity += invMass * f;
        PushBody(c.body, -f, p.position);
    }
    for (const Contact& c : m_contacts) {
        if ((c.flags & ParticleFlag::Viscous) == 0)
            continue;
        const b2Vec2 v = particles[c.b].velocity - particles[c.a].velocity;
        // What one gains the other loses. With a weight of 0.5 and velocities 8 apart, each moves
        // by 0.25 * 0.5 * 8 = 1 towards the other.
        const b2Vec2 f = kViscousStrength * c.weight * v;
        particles[c.a].velocity += f;
        particles[c.b].velocity -= f;
    }
}

void CPhysicsParticles::SolveRepulsive(float dt)
{
    const float strength = kRepulsiveStrength * Diameter() / dt;
    for (const Contact& c : m_contacts) {
        // One repulsive particle of the two is enough. Particles of the same group do not repel,
        // nor do two that have no group, since their pointers are equal.
        if ((c.flags & ParticleFlag::Repulsive) == 0 || particles[c.a].group == particles[c.b].group)
            continue;
        const b2Vec2 f = strength * c.weight * c.normal;
        particles[c.a].velocity -= f;
        particles[c.b].velocity += f;
    }
}

void CPhysicsParticles::SolvePowder(float dt)
{
    const float strength = kPowderStrength * Diameter() / dt;
    // A weight of 0.25 belongs to particles one spacing apart, so powder pushes only when closer
    // than that. Farther apart there is neither push nor pull, and the grains can scatter.
    const float minWeight = 1 - kStride;
    const float invMass = 1 / SolverMass();
    for (const BodyContact& c : m_bodyContacts) {
        PhysicsParticle& p = particles[c.index];
        if ((p.flags & ParticleFlag::Powder) == 0 || c.weight <= minWeight)
            continue;
        const b2Vec2 f = strength * c.mass * (c.weight - minWeight) * c.normal;
        p.velocity -= invMass * f;
        PushBody(c.body, f, p.position);
    }
    for (const Contact& c : m_contacts) {
        if ((c.flags & ParticleFlag::Powder) == 0 || c.weight <= minWeight)
            continue;
        const b2Vec2 f = strength * (c.weight - minWeight) * c.normal;
        particles[c.a].velocity -= f;
        particles[c.b].velocity += f;
    }
}

void CPhysicsParticles::SolveTensile(float dt)
{
    // Each particle's unbalanced neighbourhood: large at the surface, none inside.
    m_accumulation2.assign(particles.size(), b2Vec2(0, 0));
    for (const Contact& c : m_contacts) {
        if ((c.flags & ParticleFlag::Tensile) == 0)
            continue;
        m_accumulation2[c.a] -= c.weight * c.normal;
        m_accumulation2[c.b] += c.weight * c.normal;
    }
    const float critical = Diameter() / dt;
    const float pressureStrength = kSurfaceTensionPressureStrength * critical;
    const float normalStrength = kSurfaceTensionNormalStrength * critical;
    const float maxVariation = kMaxForce * critical;
    for (const Contact& c : m_contacts) {
        if ((c.flags & ParticleFlag::Tensile) == 0)
            continue;
        // A summed weight of 1 for each particle is neutral. With 0.5 each, h - 2 is -1 and the
        // force negative, which pulls the two together by 0.2 of the critical velocity times the
        // weight, before the normal term.
        const float h = m_weight[c.a] + m_weight[c.b];
        const b2Vec2 s = m_accumulation2[c.b] - m_accumulation2[c.a];
        // The cap limits only the push apart, to half the critical velocity before weighting.
        const float fn = std::min(pressureStrength * (h - 2) + normalStrength * b2Dot(s, c.normal), maxVariation) *
                         c.weight;
        const b2Vec2 f = fn * c.normal;
        particles[c.a].velocity -= f;
        particles[c.b].velocity += f;
    }
}

void CPhysicsParticles::SolveSolid(float dt)
{
    // The depths are lengths, so dividing by the step gives a speed: half the summed depth, times
    // the weight, is covered in one step. Particles of other groups, and those without one, are
    // driven out of the solid.
    const float ejection = kEjectionStrength / dt;
    for (const Contact& c : m_contacts) {
        if (particles[c.a].group == particles[c.b].group)
            continue;
        const float h = particles[c.a].depth + particles[c.b].depth;
        if (h <= 0)
            continue;
        const b2Vec2 f = ejection * h * c.weight * c.normal;
        particles[c.a].velocity -= f;
        particles[c.b].velocity += f;
    }
}

void CPhysicsParticles::SolveColourMixing()
{
    const int32_t strength = static_cast<int32_t>(256 * kColourMixingStrength);
    for (const Contact& c : m_contacts) {
        std::array<uint8_t, 4>& x = particles[c.a].colour;
        std::array<uint8_t, 4>& y = particles[c.b].colour;
        // Both particles must have the flag. The contact's own flags would not do, as they are the
        // two sets combined and would let one mixing particle stain a plain one.
        if ((particles[c.a].flags & particles[c.b].flags & ParticleFlag::ColourMixing) == 0)
            continue;
        for (size_t k = 0; k < 4; ++k) {
            // A strength of 128 shifted by 8 bits is half the difference: 100 and 200 both become
            // 150. What one gains the other loses, so the sum of each channel is kept and the
            // result stays within a byte.
            const int32_t shift = (strength * (int32_t(y[k]) - int32_t(x[k]))) >> 8;
            x[k] = static_cast<uint8_t>(x[k] + shift);
            y[k] = static_cast<uint8_t>(y[k] - shift);
        }
    }
}

void CPhysicsParticles::SolveStaticPressure(float dt)
{
    const float critical = SolverDensity() * (Diameter() / dt) * (Diameter() / dt);
    const float perWeight = kStaticPressureStrength * critical;
    const float maxPressure = kMaxPressure * critical;
    std::vector<float>& sum = m_accumulation;
    for (int32_t t = 0; t < kStaticPressureIterations; ++t) {
        // All sums are taken from the previous pass before any pressure changes, so the result
        // does not depend on the order of the particles.
        sum.assign(particles.size(), 0);
        for (const Contact& c : m_contacts) {
            if ((c.flags & ParticleFlag::StaticPressure) == 0)
                continue;
            sum[c.a] += c.weight * particles[c.b].staticPressure;
            sum[c.b] += c.weight * particles[c.a].staticPressure;
        }
        for (int32_t i = 0; i < Count(); ++i) {
            PhysicsParticle& p = particles[i];
            // Cleared, so that a particle which lost the flag hands no old pressure to its
            // neighbours.
            if ((p.flags & ParticleFlag::StaticPressure) == 0) {
                p.staticPressure = 0;
                continue;
            }
            const float w = m_weight[i];
            // With a summed weight of 3 and neighbours at 0, this gives 0.2 * 2 / 3.2 = 0.125 of
            // the critical pressure. The relaxation term keeps the divisor above 0. The result
            // stays with the particle, so the next step starts from it.
            const float h = (sum[i] + perWeight * (w - kMinWeight)) / (w + kStaticPressureRelaxation);
            p.staticPressure = std::clamp(h, 0.0f, maxPressure);
        }
    }
}

void CPhysicsParticles::SolvePressure(float dt)
{
    const float critical = SolverDensity() * (Diameter() / dt) * (Diameter() / dt);
    const float perWeight = kPressureStrength * critical;
    const float maxPressure = kMaxPressure * critical;
    std::vector<float>& pressure = m_accumulation;
    pressure.resize(particles.size());
    for (int32_t i = 0; i < Count(); ++i) {
        const PhysicsParticle& p = particles[i];
        // A summed weight of 1 or less gives no pressure; 3 gives 0.05 * 2 = 0.1 of the critical
        // pressure, and from 6 the cap of 0.25 holds. Powder and tensile particles lose this part
        // but still receive static pressure.
        float h = std::min(perWeight * std::max(0.0f, m_weight[i] - kMinWeight), maxPressure);
        if ((p.flags & kNoPressureFlags) != 0)
            h = 0;
        if ((p.flags & ParticleFlag::StaticPressure) != 0)
            h += p.staticPressure;
        pressure[i] = h;
    }
    // Multiplied by the critical pressure this leaves the diameter over the step, so the density
    // cancels out of the velocities two particles give each other.
    const float perPressure = dt / (SolverDensity() * Diameter());
    const float invMass = 1 / SolverMass();
    for (const BodyContact& c : m_bodyContacts) {
        PhysicsParticle& p = particles[c.index];
        // The fixture adds pressure of its own by nearness, so even a lone particle, which has
        // none, is pushed off a surface.
        const float h = pressure[c.index] + perWeight * c.weight;
        const b2Vec2 f = perPressure * c.weight * c.mass * h * c.normal;
        p.velocity -= invMass * f;
        PushBody(c.body, f, p.position);
    }
    for (const Contact& c : m_contacts) {
        const float h = pressure[c.a] + pressure[c.b];
        const b2Vec2 f = perPressure * c.weight * c.mass * h * c.normal;
        particles[c.a].velocity -= invMass * f;
        particles[c.b].velocity += invMass * f;
    }
}

void CPhysicsParticles::SolveDamping(float dt)
{
    const float linear = damping;
    const float quadratic = dt / Diameter();
    const float invMass = 1 / SolverMass();
    for (const BodyContact& c : m_bodyContacts) {
        PhysicsParticle& p = particles[c.index];
        const b2Vec2 v = c.body->GetLinearVelocityFromWorldPoint(p.position) - p.velocity;
        const float vn = b2Dot(v, c.normal);
        // The normal points from the particle to the body, so a negative value means that they
        // approach. Parting contacts are left alone, since slowing them would act like glue.
        if (vn < 0) {
            const float d = std::max(linear * c.weight, std::min(-quadratic * vn, 0.5f));
            const b2Vec2 f = d * c.mass * vn * c.normal;
            p.velocity += invMass * f;
            PushBody(c.body, -f, p.position);
        }
    }
    for (const Contact& c : m_contacts) {
        const b2Vec2 v = particles[c.b].velocity - particles[c.a].velocity;
        const float vn = b2Dot(v, c.normal);
        if (vn < 0) {
            // The larger of a share that grows with weight and one that grows with speed, the
            // latter at most a half. With a diameter of 1, 60 steps a second and an approach of
            // 12, the second is 12 / 60 = 0.2, which wins over a damping of 1 at a weight of 0.1.
            const float d = std::max(linear * c.weight, std::min(-quadratic * vn, 0.5f));
            const b2Vec2 f = d * c.mass * vn * c.normal;
            particles[c.a].velocity += invMass * f;
            particles[c.b].velocity -= invMass * f;
        }
    }
    // Static pressure pushes hard against bodies: their approach is damped once more.
    if ((m_allFlags & ParticleFlag::StaticPressure) != 0)
        for (const BodyContact& c : m_bodyContacts) {
            PhysicsParticle& p = particles[c.index];
            if ((p.flags & ParticleFlag::StaticPressure) == 0)
                continue;
            const b2Vec2 v = c.body->GetLinearVelocityFromWorldPoint(p.position) - p.velocity;
            const float vn = b2Dot(v, c.normal);
            if (vn < 0) {
                const b2Vec2 f = 0.5f * c.mass * vn * c.normal;
                p.velocity += invMass * f;
                PushBody(c.body, -f, p.position);
            }
        }
}

void CPhysicsParticles::SolveElastic(float dt)
{
    const float strength = kElasticStrength / dt;
    for (const PhysicsParticleTriad& t : triads) {
        if ((t.flags & ParticleFlag::Elastic) == 0)
            continue;
        PhysicsParticle& a = particles[t.a];
        PhysicsParticle& b = particles[t.b];
        PhysicsParticle& c = particles[t.c];
        // Compares where the corners would be at the end of the step, so speed already on its way
        // to restoring the shape is counted.
        b2Vec2 pa = a.position + dt * a.velocity, pb = b.position + dt * b.velocity, pc = c.position + dt * c.velocity;
        const b2Vec2 middle = (1.0f / 3) * (pa + pb + pc);
        pa -= middle;
        pb -= middle;
        pc -= middle;
        // The rotation that best turns the rest shape onto the predicted one.
        b2Rot r;
        // These are the sine and cosine of the rotation times a common length, which the division
        // below removes. If they vanish, as when all three corners meet, no rotation is preferred
        // and the rest shape is taken unturned.
        r.s = b2Cross(t.pa, pa) + b2Cross(t.pb, pb) + b2Cross(t.pc, pc);
        r.c = b2Dot(t.pa, pa) + b2Dot(t.pb, pb) + b2Dot(t.pc, pc);
        const float length = std::sqrt(r.s * r.s + r.c * r.c);
        if (!(length > 0))
            r.SetIdentity();
        else
            r.s /= length, r.c /= length;
        const float k = strength * t.strength;
        // At a strength of 1 a quarter of the gap to the turned rest shape is closed in a step.
        // The three changes add up to zero, so the triad is not moved as a whole.
        a.velocity += k * (b2Mul(r, t.pa) - pa);
        b.velocity += k * (b2Mul(r, t.pb) - pb);
        c.velocity += k * (b2Mul(r, t.pc) - pc);
    }
}

void CPhysicsParticles::SolveSpring(float dt)
{
    const float strength = kSpringStrength / dt;
    for (const PhysicsParticlePair& pair : pairs) {
        if ((pair.flags & ParticleFlag::Spring) == 0)
            continue;
        PhysicsParticle& a = particles[pair.a];
        PhysicsParticle& b = particles[pair.b];
        const b2Vec2 d = (b.position + dt * b.velocity) - (a.position + dt * a.velocity);
        float r1 = d.Length();
        // Two ends predicted at the same point would give 0 / 0. The large value leaves a finite
        // factor, and since d is zero there is no force.
        if (r1 == 0)
            r1 = b2_maxFloat;
        // With a rest length of 1 and a predicted 1.2, each end moves 0.25 * 0.2 = 0.05 inwards at
        // a strength of 1, so a step takes away half of the stretch.
        const b2Vec2 f = (strength * pair.strength * (pair.distance - r1) / r1) * d;
        a.velocity -= f;
        b.velocity += f;
    }
}

// Rigid groups touching bodies or other groups lose the speed with which they
// approach, as one body with the group's mass and inertia.
void CPhysicsParticles::SolveRigidDamping()
{
    const float mass = SolverMass();
    struct Side {
        float invMass, invInertia, tangent;
    };
    auto sideOf = [&](int32_t index, b2Vec2 point, b2Vec2 normal) {
        PhysicsParticleGroup* g = particles[index].group;
        if (g != nullptr && (g->groupFlags & ParticleGroupFlag::Rigid) != 0) {
            UpdateStatistics(*g);
            return Side{g->mass > 0 ? 1 / g->mass : 0, g->inertia > 0 ? 1 / g->inertia : 0,
                        b2Cross(point - g->centre, normal)};
        }
        return Side{1 / mass, 0, 0};
    };
    auto apply = [&](int32_t index, const Side& s, float impulse, b2Vec2 normal) {
        PhysicsParticleGroup* g = particles[index].group;
        if (g != nullptr && (g->groupFlags & ParticleGroupFlag::Rigid) != 0) {
            // Only the cached statistics change here; the particles follow when SolveRigid runs.
            // Later contacts of the same group already see the new velocity through VelocityAt.
            g->linearVelocity += impulse * s.invMass * normal;
            g->angularVelocity += impulse * s.tangent * s.invInertia;
        } else {
            particles[index].velocity += impulse * s.invMass * normal;
        }
    };
    auto isRigid = [&](int32_t index) {
        const PhysicsParticleGroup* g = particles[index].group;
        return g != nullptr && (g->groupFlags & ParticleGroupFlag::Rigid) != 0;
    };
    for (const BodyContact& c : m_bodyContacts) {
        if (!isRigid(c.index))
            continue;
        const b2Vec2 p = particles[c.index].position;
        const float vn = b2Dot(c.body->GetLinearVelocityFromWorldPoint(p) - VelocityAt(c.index, p), c.normal);
        if (vn >= 0)
            continue;
        const Side a = sideOf(c.index, p, c.normal);
        float invBodyMass, invBodyInertia;
        BodyInverses(c.body, &invBodyMass, &invBodyInertia);
        const float tb = b2Cross(p - c.body->GetWorldCenter(), c.normal);
        const float inverse = a.invMass + a.invInertia * a.tangent * a.tangent + invBodyMass +
                              invBodyInertia * tb * tb;
        // At a damping of 1 and full weight this removes the whole approach speed. The weight is
        // capped because a particle inside a body weighs more than 1 and would otherwise be thrown
        // back.
        const float f = inverse > 0 ? damping * std::min(c.weight, 1.0f) * vn / inverse : 0;
        apply(c.index, a, f, c.normal);
        PushBody(c.body, -f * c.normal, p);
    }
    for (const Contact& c : m_contacts) {
        if (particles[c.a].group == particles[c.b].group || (!isRigid(c.a) && !isRigid(c.b)))
            continue;
        const b2Vec2 p = particles[c.a].position;
        const float vn = b2Dot(VelocityAt(c.b, p) - VelocityAt(c.a, p), c.normal);
        if (vn >= 0)
            continue;
        const Side a = sideOf(c.a, p, c.normal), b = sideOf(c.b, p, c.normal);
        const float inverse =
            a.invMass + a.invInertia * a.tangent * a.tangent + b.invMass + b.invInertia * b.tangent * b.tangent;
        const float f = inverse > 0 ? damping * c.weight * vn / inverse : 0;
        apply(c.a, a, f, c.normal);
        apply(c.b, b, -f, c.normal);
    }
}

// A particle whose path would cross the segment between a barrier pair within
// a few steps takes the segment's velocity there; the change is given back as a
// force at the next step, so that the barrier holds it without taking momentum.
void CPhysicsParticles::SolveBarrier(float dt)
{
    // Barrier particles that are also walls are stopped first, so the segment between them is
    // taken as standing still.
    for (PhysicsParticle& p : particles)
        if ((p.flags & (ParticleFlag::Barrier | ParticleFlag::Wall)) == (ParticleFlag::Barrier | ParticleFlag::Wall))
            p.velocity.SetZero();
    // Two and a half steps: at 60 steps a second about 0.042 seconds ahead.
    const float tmax = kBarrierCollisionTime * dt;
    const float mass = SolverMass();
    for (const PhysicsParticlePair& pair : pairs) {
        if ((pair.flags & ParticleFlag::Barrier) == 0)
            continue;
        const int32_t a = pair.a, b = pair.b;
        const b2Vec2 pa = particles[a].position, pb = particles[b].position;
        b2AABB box;
        box.lowerBound = b2Min(pa, pb);
        box.upperBound = b2Max(pa, pb);
        // The cells the segment lies in and those around them.
        const float d = Diameter();
        box.lowerBound = b2Vec2(std::floor(box.lowerBound.x / d) * d - d, std::floor(box.lowerBound.y / d) * d - d);
        box.upperBound =
            b2Vec2(std::floor(box.upperBound.x / d) * d + 2 * d, std::floor(box.upperBound.y / d) * d + 2 * d);
        PhysicsParticleGroup* groupA = particles[a].group;
        PhysicsParticleGroup* groupB = particles[b].group;
        const b2Vec2 va = VelocityAt(a, pa), vb = VelocityAt(b, pb);
        const b2Vec2 pba = pb - pa, vba = vb - va;
        ForParticlesIn(box, [&](int32_t c) {
            PhysicsParticleGroup* groupC = particles[c].group;
            // The ends of the segment and the particles of either end's group are left alone,
            // since they lie on or beside the barrier all the time.
            if (groupC == groupA || groupC == groupB || c == a || c == b)
                return;
            const b2Vec2 pc = particles[c].position;
            const b2Vec2 vc = VelocityAt(c, pc);
            // When does c lie on the moving segment: (1 - s)(pa + t va) + s (pb + t vb) = pc + t vc.
            const b2Vec2 pca = pc - pa, vca = vc - va;
            // The three points are in line when the cross product of the moving offsets is zero,
            // which gives e2 * t * t + e1 * t + e0 = 0. Solving it gives the time, and the place
            // along the segment is tested afterwards.
            const float e2 = b2Cross(vba, vca);
            const float e1 = b2Cross(pba, vca) - b2Cross(pca, vba);
            const float e0 = b2Cross(pba, pca);
            float s, t;
            auto along = [&](float time) {
                // How far along the segment c lies at that time, 0 at a and 1 at b. A segment
                // shrunk to a point gives -1, which the range tests refuse.
                const b2Vec2 qba = pba + time * vba, qca = pca + time * vca;
                const float q2 = b2Dot(qba, qba);
                return q2 > 0 ? b2Dot(qba, qca) / q2 : -1.0f;
            };
            // With no squared term the equation has one root, and dividing by 2 * e2 would fail.
            // If e1 is 0 too, c does not come any nearer to the line.
            if (e2 == 0) {
                if (e1 == 0)
                    return;
                t = -e0 / e1;
                if (!(t >= 0 && t < tmax))
                    return;
                s = along(t);
                if (!(s >= 0 && s <= 1))
                    return;
            } else {
                const float det = e1 * e1 - 4 * e0 * e2;
                if (det < 0)
                    return;
                const float root = std::sqrt(det);
                float t1 = (-e1 - root) / (2 * e2), t2 = (-e1 + root) / (2 * e2);
                // A negative e2 reverses the roots. The earlier crossing is tried first, and the
                // later one only if the earlier is out of time or misses the segment.
                if (t1 > t2)
                    std::swap(t1, t2);
                t = t1;
                s = along(t);
                if (!(t >= 0 && t < tmax && s >= 0 && s <= 1)) {
                    t = t2;
                    if (!(t >= 0 && t < tmax))
                        return;
                    s = along(t);
                    if (!(s >= 0 && s <= 1))
                        return;
                }
            }
            const b2Vec2 dv = va + s * vba - vc;
            const b2Vec2 f = mass * dv;
            if (groupC != nullptr && (groupC->groupFlags & ParticleGroupFlag::Rigid) != 0) {
                UpdateStatistics(*groupC);
                if (groupC->mass > 0)
                    groupC->linearVelocity += (1 / groupC->mass) * f;
                if (groupC->inertia > 0)
                    groupC->angularVelocity += b2Cross(pc - groupC->centre, f) / groupC->inertia;
            } else {
                particles[c].velocity += dv;
            }
            if ((particles[c].flags & ParticleFlag::Wall) == 0)
                particles[c].force -= (1 / dt) * f;
        });
    }
}

// No particle crosses a fixture within a step: a ray along its path that hits
// one puts it just in front of the surface, and a dynamic body takes the
// momentum it lost.
void CPhysicsParticles::SolveCollision(b2World& world, float dt)
{
    // The longest way any particle goes in this step. Each fixture's box is widened by it, so a
    // fast particle still outside is visited too.
    float reach = 0;
    for (const PhysicsParticle& p : particles)
        if (Finite(p.velocity))
            reach = std::max(reach, p.velocity.Length() * dt);
    const float mass = SolverMass();
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext()) {
        if (!body->IsEnabled())
            continue;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
            if (fixture->IsSensor())
                continue;
            const b2Shape* shape = fixture->GetShape();
            for (int32 child = 0; child < shape->GetChildCount(); ++child) {
                b2AABB box;
                shape->ComputeAABB(&box, body->GetTransform(), child);
                box.lowerBound -= b2Vec2(reach + b2_linearSlop, reach + b2_linearSlop);
                box.upperBound += b2Vec2(reach + b2_linearSlop, reach + b2_linearSlop);
                if (!box.IsValid())
                    continue;
                ForParticlesIn(box, [&](int32_t i) {
                    PhysicsParticle& p = particles[i];
                    if ((p.flags & ParticleFlag::Wall) != 0)
                        return;
                    b2RayCastInput input;
                    input.p1 = p.position;
                    input.p2 = p.position + dt * p.velocity;
                    input.maxFraction = 1;
                    b2RayCastOutput output;
                    if ((input.p2 - input.p1).LengthSquared() <= 0 || !fixture->RayCast(&output, input, child))
                        return;
                    // Puts the particle a small slop outside the surface it hit. Moving from 0 to
                    // 1 and hitting at 0.4, it ends just short of 0.4.
                    const b2Vec2 at = (1 - output.fraction) * input.p1 + output.fraction * input.p2 +
                                      b2_linearSlop * output.normal;
                    // The position is not set here. The particle gets the velocity that brings it
                    // to that place when the step moves it, and a fixture visited later casts its
                    // ray along the shortened path.
                    const b2Vec2 v = (1 / dt) * (at - p.position);
                    PushBody(body, mass * (p.velocity - v), at);
                    p.velocity = v;
                });
            }
        }
    }
}

// Rigid groups move as one body: each particle takes the velocity that carries
// it along the group's motion over the step.
void CPhysicsParticles::SolveRigid(float dt)
{
    for (const auto& g : groups) {
        if (g == nullptr || (g->groupFlags & ParticleGroupFlag::Rigid) == 0 || g->end == g->first)
            continue;
        UpdateStatistics(*g);
        const b2Rot rotation(dt * g->angularVelocity);
        // Turns about the group's centre and then moves by its velocity: a point goes to centre +
        // dt * velocity + the rotated offset from the centre.
        const b2Transform motion(g->centre + dt * g->linearVelocity - b2Mul(rotation, g->centre), rotation);
        g->transform = b2Mul(motion, g->transform);
        for (int32_t i = g->first; i < g->end; ++i) {
            const b2Vec2 p = particles[i].position;
            // The straight way from the old place to the new one, divided by the step, so that
            // moving the particle lands it exactly there. Velocity along the tangent alone would
            // let a turning group swell a little each step.
            particles[i].velocity = (1 / dt) * (b2Mul(motion, p) - p);
        }
    }
}

// --- the step --------------------------------------------------------------------------------------

void CPhysicsParticles::Step(b2World& world, float dt)
{
    // A step that is zero, negative or not a number is skipped whole, since the passes divide by
    // it.
    if (particles.empty() || !(dt > 0))
        return;
    // Makes the statistics of every group stale, so the first use in this step works them out
    // anew.
    ++m_stamp;
    // Zombie particles go at the step after they became zombies.
    uint32_t all = 0;
    for (const PhysicsParticle& p : particles)
        all |= p.flags;
    if ((all & ParticleFlag::Zombie) != 0) {
        std::vector<bool> gone(particles.size());
        for (size_t i = 0; i < particles.size(); ++i)
            gone[i] = (particles[i].flags & ParticleFlag::Zombie) != 0;
        // Done before grid and contacts are built, because removal renumbers the particles. The
        // combined flags are then gathered again, so no pass runs for particles that have just
        // gone.
        RemoveIf(gone);
        all = 0;
        for (const PhysicsParticle& p : particles)
            all |= p.flags;
        if (particles.empty())
            return;
    }
    m_allFlags = all;
    m_allGroupFlags = 0;
    bool depthWanted = false;
    for (const auto& g : groups)
        if (g != nullptr && g->end > g->first) {
            // Only groups with particles count, so a pass for solid or rigid groups is not started
            // for empty ones.
            m_allGroupFlags |= g->groupFlags;
            depthWanted |= g->needsDepth;
        }

    SortIntoGrid(0, Count());
    FindContacts();
    FindBodyContacts(world);
    // The summed weight of all contacts, with particles and fixtures alike. Surface tension and
    // both pressure passes read it, so it must be complete before them.
    m_weight.assign(particles.size(), 0);
    for (const Contact& c : m_contacts) {
        m_weight[c.a] += c.weight;
        m_weight[c.b] += c.weight;
    }
    for (const BodyContact& c : m_bodyContacts)
        m_weight[c.index] += c.weight;
    if (depthWanted)
        ComputeDepth();
    if ((m_allFlags & ParticleFlag::Reactive) != 0) {
        // Reactive particles connect with those they touch, then are plain again.
        ConnectionFilter filter;
        filter.mode = ConnectionFilter::Reactive;
        UpdatePairsAndTriads(0, Count(), filter);
        // Clearing the flag keeps the connection from being made again each step, which would tie
        // in every particle that drifts near.
        for (PhysicsParticle& p : particles)
            p.flags &= ~ParticleFlag::Reactive;
        m_allFlags &= ~ParticleFlag::Reactive;
    }
    const float invMass = 1 / SolverMass();
    for (PhysicsParticle& p : particles)
        if (p.force.x != 0 || p.force.y != 0) {
            // Forces kept from outside the passes and from the last step's barriers are used once
            // and then cleared.
            p.velocity += (dt * invMass) * p.force;
            p.force.SetZero();
        }
    // Points without a diameter have no neighbours, and the passes inside would divide by the
    // diameter. Such particles still fall and collide with fixtures.
    const bool sized = Diameter() > 0;
    if (sized) {
        if ((m_allFlags & ParticleFlag::Viscous) != 0)
            SolveViscous(dt);
        if ((m_allFlags & ParticleFlag::Repulsive) != 0)
            SolveRepulsive(dt);
        if ((m_allFlags & ParticleFlag::Powder) != 0)
            SolvePowder(dt);
        if ((m_allFlags & ParticleFlag::Tensile) != 0)
            SolveTensile(dt);
        if ((m_allGroupFlags & ParticleGroupFlag::Solid) != 0)
            SolveSolid(dt);
        if ((m_allFlags & ParticleFlag::ColourMixing) != 0)
            SolveColourMixing();
    }
    const b2Vec2 gravity = dt * gravityScale * world.GetGravity();
    for (PhysicsParticle& p : particles)
        p.velocity += gravity;
    if (sized) {
        if ((m_allFlags & ParticleFlag::StaticPressure) != 0)
            SolveStaticPressure(dt);
        SolvePressure(dt);
        SolveDamping(dt);
        if ((m_allFlags & ParticleFlag::Elastic) != 0)
            SolveElastic(dt);
        if ((m_allFlags & ParticleFlag::Spring) != 0)
            SolveSpring(dt);
        // No particle moves more than a diameter a step.
        const float critical2 = (Diameter() / dt) * (Diameter() / dt);
        for (PhysicsParticle& p : particles) {
            const float v2 = p.velocity.LengthSquared();
            if (v2 > critical2)
                p.velocity *= std::sqrt(critical2 / v2);
        }
    }
    if ((m_allGroupFlags & ParticleGroupFlag::Rigid) != 0)
        SolveRigidDamping();
    if (sized && (m_allFlags & ParticleFlag::Barrier) != 0)
        SolveBarrier(dt);
    SolveCollision(world, dt);
    if ((m_allGroupFlags & ParticleGroupFlag::Rigid) != 0)
        SolveRigid(dt);
    for (PhysicsParticle& p : particles) {
        // Walls may have been given speed by any of the passes; it is dropped here, last of all,
        // so they stay in place and do not build up speed.
        if ((p.flags & ParticleFlag::Wall) != 0)
            p.velocity.SetZero();
        p.position += dt * p.velocity;
    }
}
