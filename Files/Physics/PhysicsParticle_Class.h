#pragma once
// The physics particles of a world: the engine's own particle solver beside the
// library world (Box2D has no particles). Liquid and soft-body particles after
// the particle method scripts address through their flags: every step finds the
// neighbours closer than a diameter (a grid of cells a diameter wide) and the
// fixtures within a diameter, and solves pressure, damping, the behaviour of
// each particle flag (wall, spring, elastic, viscous, powder, tensile, colour
// mixing, barrier, static pressure, reactive, repulsive, zombie) and group flag
// (solid, rigid), the collisions with fixtures and the push on dynamic bodies.
// Particles are addressed by their index, which changes as particles are
// destroyed; the particles of a group are kept contiguous. Private to
// Files/Physics and the physics built-ins.
//
// Where a step's time goes (callgrind over bench_physics' 10,000-particle tank,
// docs/PERFORMANCE.md): the particle step is 99.5 % of the room's physics stage, the neighbour
// search (FindContacts) 53 % and the fixtures' contacts and ray casts 7 %. The neighbour search
// reads positions from its sorted cells rather than from the particles, which are next to each
// other in memory there (12.43 billion instructions over the run before, 10.63 billion after, and
// fewer cache misses).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

class IBuffer;

struct PhysicsParticleGroup;

// Particle flags, with the values scripts pass (0 is the plain liquid particle).
namespace ParticleFlag {
constexpr uint32_t Zombie = 1u << 1;          // destroyed at the next step
constexpr uint32_t Wall = 1u << 2;            // does not move
constexpr uint32_t Spring = 1u << 3;          // pairs keep their length
constexpr uint32_t Elastic = 1u << 4;         // triads keep their shape
constexpr uint32_t Viscous = 1u << 5;         // neighbours share their velocity
constexpr uint32_t Powder = 1u << 6;          // no pressure; parted when closer than the spacing
constexpr uint32_t Tensile = 1u << 7;         // surface tension
constexpr uint32_t ColourMixing = 1u << 8;    // neighbours exchange colour
constexpr uint32_t DestructionListener = 1u << 9;
constexpr uint32_t Barrier = 1u << 10;        // its pairs stop other particles passing between them
constexpr uint32_t StaticPressure = 1u << 11; // less compressible
constexpr uint32_t Reactive = 1u << 12;       // connects with the particles it touches, once
constexpr uint32_t Repulsive = 1u << 13;      // pushes the particles of other groups away
} // namespace ParticleFlag

// Group flags.
namespace ParticleGroupFlag {
constexpr uint32_t Solid = 1u << 0; // ejects the particles of other groups
constexpr uint32_t Rigid = 1u << 1; // moves as one body
} // namespace ParticleGroupFlag

struct PhysicsParticle {
    uint32_t flags = 0;
    b2Vec2 position{0, 0};
    b2Vec2 velocity{0, 0};
    std::array<uint8_t, 4> colour{0, 0, 0, 0}; // red, green, blue, alpha
    int32_t category = 0;
    PhysicsParticleGroup* group = nullptr;
    float staticPressure = 0; // carried from step to step
    float depth = 0;          // distance from its solid group's surface (metres)
    b2Vec2 force{0, 0};       // applied at the next step
};

struct PhysicsParticleGroup {
    uint32_t flags = 0;      // the particles' flags it was made with
    uint32_t groupFlags = 0; // ParticleGroupFlag
    float strength = 1;      // of its pairs and triads
    b2Transform transform;   // position and angle; a rigid group's move with it
    int32_t first = 0, end = 0; // index range of its particles
    bool needsDepth = false;
    // Statistics of a step (rigid groups), valid while stamp is the system's.
    uint32_t stamp = 0;
    float mass = 0, inertia = 0, angularVelocity = 0;
    b2Vec2 centre{0, 0}, linearVelocity{0, 0};
};

// Two particles that keep their distance (spring) or that stop others passing (barrier).
struct PhysicsParticlePair {
    int32_t a, b;
    uint32_t flags;
    float strength, distance;
};

// Three particles that keep their shape (elastic): rest places about their middle.
struct PhysicsParticleTriad {
    int32_t a, b, c;
    uint32_t flags;
    float strength;
    b2Vec2 pa, pb, pc;
};

// The group being defined by the group built-ins.
struct PhysicsParticleGroupDef {
    uint32_t flags = 0, groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;
    std::array<uint8_t, 4> colour{0, 0, 0, 0};
    float strength = 1;
    int32_t category = 0;
    std::unique_ptr<b2Shape> shape; // null, a circle or a polygon
    std::vector<b2Vec2> polygonPoints; // the polygon's vertices as added (at most 8)
};

class CPhysicsParticles {
public:
    // The most particles a world holds, and the most grid places one group's
    // shape may span: beyond them the count is refused with a message.
    static constexpr int32_t kMaxCount = 262144;
    static constexpr int64_t kMaxGroupPlaces = 4194304;

    int32_t Count() const { return static_cast<int32_t>(particles.size()); }
    std::vector<b2Vec2> Positions() const;
    std::vector<std::array<uint8_t, 4>> Colours() const;

    // The new particle's index, or -1 when the maximum count is reached.
    int32_t Create(uint32_t flags, b2Vec2 position, b2Vec2 velocity, std::array<uint8_t, 4> colour, int32_t category);
    void Destroy(int32_t index);
    // Destroys the particles inside the shape (world coordinates); the number destroyed.
    int32_t DestroyInShape(const b2Shape& shape);
    void SetFlags(int32_t index, uint32_t flags);
    void SetCategoryFlags(int32_t category, uint32_t flags);

    // Groups by slot id.
    // Makes the group from the definition; its slot id, or -1 (with a message)
    // when its shape spans more places than a group may.
    int32_t EndGroup();
    void JoinGroups(int32_t to, int32_t from);
    void DeleteGroup(int32_t id);
    void SetGroupFlags(int32_t id, uint32_t groupFlags);
    PhysicsParticleGroup* Group(int32_t id) const;
    int32_t GroupCount(int32_t id) const;
    float ParticleMass() const;
    // Readings of a group in metres, radians and kilograms; 0 for an empty or invalid slot.
    enum class Reading { Mass, Inertia, CentreX, CentreY, VelocityX, VelocityY, AngularVelocity, X, Y, Angle };
    float GroupReading(int32_t id, Reading which);

    // Writes the data of particles first..end-1 into the buffer at its position,
    // which does not move; nothing for a range outside the particles.
    void WriteData(IBuffer* buffer, uint32_t flags, int32_t first, int32_t end, float scale) const;

    // One step of dt seconds in the world (gravity, fixtures, bodies pushed).
    void Step(b2World& world, float dt);

    std::vector<PhysicsParticle> particles;
    std::vector<std::unique_ptr<PhysicsParticleGroup>> groups; // slot = group id; null when empty
    std::vector<PhysicsParticlePair> pairs;
    std::vector<PhysicsParticleTriad> triads;
    PhysicsParticleGroupDef groupDef;
    int32_t maxCount = 0; // 0: no limit but kMaxCount
    float radius = 1.0f, density = 1.0f, damping = 1.0f, gravityScale = 1.0f;

    // Two particles closer than a diameter: weight 1 - distance / diameter,
    // normal from a to b, mass the pair's reduced mass.
    struct Contact {
        int32_t a, b;
        uint32_t flags;
        float weight, mass;
        b2Vec2 normal;
    };
    // A particle within a diameter of a fixture: normal from the particle into the fixture.
    struct BodyContact {
        int32_t index;
        b2Body* body;
        b2Fixture* fixture;
        float weight, mass;
        b2Vec2 normal;
    };

private:
    // Which pairs and triads a connection pass makes.
    struct ConnectionFilter {
        enum Mode { Creation, Join, Reactive } mode = Creation;
        int32_t threshold = 0; // Join: the first index of the joined group
    };
    // Keeps group ranges right after particles moved or went.
    void RefreshRanges();
    int32_t FreeSlot();
    // Keeps the particles order[0], order[1] ... (old indices) in that order,
    // dropping the rest, and renumbers the pairs and triads.
    void Rearrange(const std::vector<int32_t>& order);
    void RemoveIf(const std::vector<bool>& gone);
    bool CanBeConnected(int32_t index) const;
    bool IsNecessary(const ConnectionFilter& filter, int32_t index) const;
    void UpdatePairsAndTriads(int32_t first, int32_t end, const ConnectionFilter& filter);
    void MakeTriads(int32_t first, int32_t end, const ConnectionFilter& filter);

    // Solver passes (metres, seconds).
    float Diameter() const;
    float SolverDensity() const;
    float SolverMass() const;
    // The particles first..end-1 by grid cell (the neighbour search's input).
    void SortIntoGrid(int32_t first, int32_t end);
    template <typename Visit> void ForParticlesIn(const b2AABB& box, Visit visit) const;
    void FindContacts();
    void FindBodyContacts(b2World& world);
    void ComputeDepth();
    void UpdateStatistics(PhysicsParticleGroup& group);
    b2Vec2 VelocityAt(int32_t index, b2Vec2 point);
    void SolveViscous(float dt);
    void SolveRepulsive(float dt);
    void SolvePowder(float dt);
    void SolveTensile(float dt);
    void SolveSolid(float dt);
    void SolveColourMixing();
    void SolveStaticPressure(float dt);
    void SolvePressure(float dt);
    void SolveDamping(float dt);
    void SolveElastic(float dt);
    void SolveSpring(float dt);
    void SolveRigidDamping();
    void SolveBarrier(float dt);
    void SolveCollision(b2World& world, float dt);
    void SolveRigid(float dt);

    // Scratch of a step, kept to spare allocations.
    std::vector<Contact> m_contacts;
    std::vector<BodyContact> m_bodyContacts;
    std::vector<float> m_weight, m_accumulation;
    std::vector<b2Vec2> m_accumulation2;
    struct CellEntry {
        uint64_t key; // row in the high word, column in the low word
        int32_t index;
        b2Vec2 position; // the particle's, when sorted
    };
    std::vector<CellEntry> m_cells; // every particle by its grid cell, sorted
    uint32_t m_allFlags = 0, m_allGroupFlags = 0;
    uint32_t m_stamp = 1;
};
