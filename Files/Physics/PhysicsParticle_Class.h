#pragma once
// The physics particles of a world: the engine's own particle layer beside the
// library world (the library has none). An approximation of fluid behaviour:
// gravity, damping, a short-range pressure between neighbours, rigid groups and
// collision with the world's fixtures. Particles are addressed by their index,
// which changes as particles are destroyed; the particles of a group are kept
// contiguous. Private to Files/Physics and the physics built-ins.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

class IBuffer;

struct PhysicsParticleGroup;

struct PhysicsParticle {
    uint32_t flags = 0;
    b2Vec2 position{0, 0};
    b2Vec2 velocity{0, 0};
    std::array<uint8_t, 4> colour{0, 0, 0, 0}; // red, green, blue, alpha
    int32_t category = 0;
    PhysicsParticleGroup* group = nullptr;
};

struct PhysicsParticleGroup {
    uint32_t flags = 0;      // passed through
    uint32_t groupFlags = 0; // 2: rigid
    b2Vec2 position{0, 0};
    float angle = 0;
    int32_t first = 0, end = 0; // index range of its particles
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
    static constexpr uint32_t kWallFlag = 1u << 2;
    static constexpr uint32_t kRigidGroup = 1u << 1;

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
    int32_t EndGroup(); // makes the group from the definition; its slot id
    void JoinGroups(int32_t to, int32_t from);
    void DeleteGroup(int32_t id);
    PhysicsParticleGroup* Group(int32_t id) const;
    int32_t GroupCount(int32_t id) const;
    float ParticleMass() const;
    // Readings of a group in metres, radians and kilograms; 0 for an empty or invalid slot.
    enum class Reading { Mass, Inertia, CentreX, CentreY, VelocityX, VelocityY, AngularVelocity, X, Y, Angle };
    float GroupReading(int32_t id, Reading which) const;

    // Writes the data of particles first..end-1 into the buffer at its position,
    // which does not move; nothing for a range outside the particles.
    void WriteData(IBuffer* buffer, uint32_t flags, int32_t first, int32_t end, float scale) const;

    // One step of dt seconds in the world (gravity, fixtures).
    void Step(b2World& world, float dt);

    std::vector<PhysicsParticle> particles;
    std::vector<std::unique_ptr<PhysicsParticleGroup>> groups; // slot = group id; null when empty
    PhysicsParticleGroupDef groupDef;
    int32_t maxCount = 0; // 0: no limit
    float radius = 1.0f, density = 1.0f, damping = 1.0f, gravityScale = 1.0f;

private:
    // Keeps group ranges right after particles moved or went; drops emptied groups' ranges.
    void RefreshRanges();
    int32_t FreeSlot();
    void RemoveIf(const std::vector<bool>& gone);
    void Collide(b2World& world, PhysicsParticle& p);
};
