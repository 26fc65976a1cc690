/*
 * Keeps a table of particle systems, steps them and draws them. Creation calls, emitter bursts and
 * spawns from dying or living particles all end in Append, which may move a system's particle
 * array, so code that runs across a creation holds slot numbers rather than particle pointers.
 * Update ages and compacts the particles first and runs the emitter streams afterwards; Draw then
 * only reads the result. Where layers are in use, each system also tracks one layer element, which
 * has to be removed before its id is overwritten. Shape images come from embedded entries when
 * found, otherwise from the built-in textures.
 */
#include "Files/Particle/Particle_System.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Random.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Particle/Particle_Effect.h"
#include "Files/Run/GameData.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Main.h"

ParticleLayerServices g_ParticleLayerServices;

namespace {

// Indexed by system id and owns the systems; a null entry is a free slot. Each system is allocated
// on its own, so growing the table leaves pointers from ParticleSystem_Get valid.
std::vector<ParticleSystem*> s_systems;
// Owned here and kept across Particle_FreeAll; only Particle_Shutdown releases them.
NativeTexture* s_shapeTextures[PARTICLE_SHAPE_COUNT] = {};
// Borrowed pointers into embedded images, so they are cleared but not freed. A non-null entry wins
// over the texture of the same shape.
const uint8_t* s_shapeEntries[PARTICLE_SHAPE_COUNT] = {};

// The position of a name is its shape number, which also indexes the two arrays above, so the
// order must not change.
const char* const kShapeNames[PARTICLE_SHAPE_COUNT] = {
    "pt_shape_pixel", "pt_shape_disk",  "pt_shape_square", "pt_shape_line",      "pt_shape_star",
    "pt_shape_circle", "pt_shape_ring", "pt_shape_sphere", "pt_shape_flare",     "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow",
};

constexpr int kTriangleList = 4;
// Six four-byte values a vertex: x, y, z, colour, u and v.
constexpr int kVertexTexStride = 24;

// Rooms with layers, with the layer module's services connected.
bool LayersInUse() { return g_GameHeader.newFormat && g_ParticleLayerServices.addElementAtDepth != nullptr; }

// Forgets the id even when no removal service is connected. A second call finds -1 and does
// nothing.
void RemoveElement(ParticleSystem* ps)
{
    if (ps->layerElement != -1 && g_ParticleLayerServices.removeElement)
        g_ParticleLayerServices.removeElement(ps->layerElement);
    ps->layerElement = -1;
}

// Leaves the particle and emitter arrays alone and overwrites layerElement without removing the
// element, so a system that may hold one needs RemoveElement first.
void WriteDefaults(ParticleSystem* ps)
{
    ps->oldToNew = true;
    ps->depth = 0.0f;
    ps->x = ps->y = 0.0f;
    ps->autoUpdate = ps->autoDraw = true;
    ps->layerElement = -1;
    ps->layer = -1;
    ps->destroyAtRoomEnd = false;
}

void FreeParticles(ParticleSystem* ps)
{
    // The block is what was allocated; particles may point part-way into it and must not be passed
    // to delete[]. Zero capacity makes the next Append allocate again.
    delete[] ps->particleBlock;
    ps->particles = ps->particleBlock = nullptr;
    ps->particleCapacity = ps->particleCount = 0;
}

void FreeEmitters(ParticleSystem* ps)
{
    // Slots of destroyed emitters still hold their record, so every slot is deleted, whatever its
    // inUse says.
    for (size_t i = 0; i < ps->emitterCount; ++i)
        delete ps->emitters[i];
    delete[] ps->emitters;
    ps->emitters = nullptr;
    ps->emitterCount = 0;
}

// Room for at least `wanted` particles. The live records move back to the
// block's start when the slots left behind hold at least half as many records
// as are live and that makes room; otherwise the block grows by at least 100
// slots and at least half its size. Either way a stream of appends copies
// each record a bounded number of times.
void Reserve(ParticleSystem* ps, size_t wanted)
{
    if (wanted <= ps->particleCapacity)
        return;
    // Capacity counts only from particles onward, so the slots left behind are added back to get
    // the block's full size.
    const size_t behind = size_t(ps->particles - ps->particleBlock);
    const size_t block = behind + ps->particleCapacity;
    // With a block of 300, 120 slots behind and 180 live, a request for 181 fits in 300 and 120 is
    // at least 90, so the records slide down and capacity becomes 300 without an allocation.
    if (wanted <= block && behind >= ps->particleCount / 2) {
        // The ranges may overlap; a forward copy is right because the destination starts before
        // the source.
        std::copy(ps->particles, ps->particles + ps->particleCount, ps->particleBlock);
        ps->particles = ps->particleBlock;
        ps->particleCapacity = block;
        return;
    }
    // An empty block grows to 100 slots; one of 300 grows to 450, the larger of 400 and 450. A big
    // burst can ask for more than either, and then gets exactly what it asked for.
    const size_t grown = std::max(block + 100, block + block / 2);
    const size_t capacity = std::max(wanted, grown);
    Particle* particles = new Particle[capacity];
    std::copy(ps->particles, ps->particles + ps->particleCount, particles);
    delete[] ps->particleBlock;
    ps->particles = ps->particleBlock = particles;
    ps->particleCapacity = capacity;
}

// A new particle at the end of the array, born at (x, y).
Particle* Append(ParticleSystem* ps, float x, float y, int32_t type)
{
    if (ps->particleCount == ps->particleCapacity)
        Reserve(ps, ps->particleCount + 1);
    // The pointer holds only until the next append, which may move the array.
    Particle* p = &ps->particles[ps->particleCount++];
    *p = Particle{};
    Particle_Init(x, y, type, p);
    return p;
}

// The particles of a spawn or an emitter: the two messages of part_particles_create.
bool CreateChecked(int32_t id, int32_t type, ParticleSystem** system)
{
    *system = ParticleSystem_Get(id);
    // On failure *system may be null or a valid system without the type; callers must go by the
    // returned bool.
    if (*system == nullptr) {
        dbg_csol->Output("part_particles_create :: particle system does not exist!\n");
        return false;
    }
    if (!ParticleType_Exists(type)) {
        dbg_csol->Output("part_particles_create :: particle type does not exist!\n");
        return false;
    }
    return true;
}

// The number of particles one call makes: at most PARTICLE_MAX_SPAWNED_PER_PASS,
// a larger number cut to it with a console line naming the built-in.
int32_t CappedNumber(const char* builtin, int32_t number)
{
    // Zero and negative numbers pass through unchanged, so callers either settle the negative
    // chance form beforehand or loop zero times.
    constexpr int32_t kMost = int32_t(PARTICLE_MAX_SPAWNED_PER_PASS);
    if (number <= kMost)
        return number;
    dbg_csol->Output("%s :: %d particles are more than one call makes: %d are made\n", builtin, number, kMost);
    return kMost;
}

// A spawn of a life pass: n particles (n > 0), or one with a chance of one in
// -n (n < 0), within what is left of the pass's spawning budget.
void Spawn(int32_t id, float x, float y, int32_t type, int32_t number, size_t* budget)
{
    // Widened to 64 bits so that negating the smallest int32_t cannot overflow.
    int64_t count = number;
    // The product is truncated, so a draw below 1/n gives 0 and one particle. For -4, a draw of
    // 0.2 gives 0.8, hence one; 0.3 gives 1.2, hence none.
    if (number < 0)
        count = int64_t(Random_Real(1.0) * -int64_t(number)) == 0 ? 1 : 0;
    if (count <= 0)
        return;
    // The last spawn that still fits is made in part, and later ones get a count of 0. The budget
    // is charged before creation, whether or not the type exists.
    count = std::min<int64_t>(count, int64_t(*budget));
    *budget -= size_t(count);
    if (count > 0)
        ParticleSystem_CreateParticles(id, x, y, type, int32_t(count));
}

// The type of the particles met last: a system's particles are mostly of one
// type, and an update makes and destroys no types.
struct TypeCache {
    int32_t id = -1;
    const ParticleType* type = nullptr;
    const ParticleType* Get(int32_t wanted)
    {
        // A null answer is remembered too, so a run of particles whose type is gone costs one
        // lookup.
        if (wanted != id) {
            id = wanted;
            type = ParticleType_Get(wanted);
        }
        return type;
    }
};

// Ages one particle and makes its spawns. It takes a slot number because Spawn may reallocate the
// array; everything read or written through p comes before the Spawn calls.
void LifePass(int32_t id, ParticleSystem* ps, size_t i, TypeCache* types, size_t* budget)
{
    Particle& p = ps->particles[i];
    ++p.age;
    const ParticleType* t = types->Get(p.type);
    const float x = p.x, y = p.y;
    // A particle with a life of 1 dies on its first pass. Dying replaces step spawning: a particle
    // does one or the other in a pass, not both.
    if (p.age >= p.life) {
        p.alive = false;
        if (t != nullptr)
            Spawn(id, x, y, t->deathType, t->deathNumber, budget);
        return;
    }
    if (t == nullptr || t->stepNumber == 0)
        return;
    // New particles are visited in the same walk, so a type that step-spawned itself would breed
    // until the budget ran out. Death spawning has no such test; there the budget alone ends the
    // chain.
    if (t->stepType == p.type) {
        RuntimeError_Report("Error: a particle cannot spawn another of the same type", false);
        return;
    }
    Spawn(id, x, y, t->stepType, t->stepNumber, budget);
}

void Update(int32_t id)
{
    ParticleSystem* ps = ParticleSystem_Get(id);
    if (ps == nullptr)
        return;
    // Shared by the whole walk over this system, and fresh for each update. Emitter streams do not
    // draw on it.
    size_t budget = PARTICLE_MAX_SPAWNED_PER_PASS;
    TypeCache types;
    // One walk does the life pass, the compaction and the motion and look
    // passes of each particle: the motion and look passes touch one particle
    // each and draw no random numbers, so doing them right after the
    // particle's life pass gives what a pass after all life passes gives.
    // Spawns append to this system and are visited in the same walk; the
    // array may move while they are made (slots are kept by index). The
    // particles that die before the first live one are left behind by moving
    // the start on; the live ones after them are compacted in place, keeping
    // their order.
    size_t dead = 0, live = 0;
    // The count is read again each turn, so particles spawned during the walk are aged and moved
    // in it too.
    for (size_t i = 0; i < ps->particleCount; ++i) {
        LifePass(id, ps, i, &types, &budget);
        if (!ps->particles[i].alive) {
            // For dead, dead, live, dead, live the start moves on by 2; the live ones go to slots
            // 2 and 3, and the count ends as 2. Deaths after the first live particle are closed up
            // by the copy below instead.
            if (live == 0)
                ++dead;
            continue;
        }
        // dead + live never exceeds i, so the write lands on this particle or on one already
        // handled, not on one still to be visited.
        Particle& p = ps->particles[dead + live++];
        if (&p != &ps->particles[i])
            p = ps->particles[i];
        const ParticleType* t = types.Get(p.type);
        Particle_MotionPass(t, &p);
        Particle_LookPass(t, &p);
    }
    // Start and capacity change by the same amount, keeping their sum at the block's end. Reserve
    // relies on that to work out the block's size.
    ps->particles += dead;
    ps->particleCapacity -= dead;
    ps->particleCount = live;
    // Streams run after the walk, so their particles are first aged in the next update.
    for (size_t e = 0; e < ps->emitterCount; ++e) {
        const ParticleEmitter* emitter = ps->emitters[e];
        // A stream's number was cut (with its console line) when it was set.
        if (emitter != nullptr && emitter->inUse && emitter->streamNumber != 0)
            ParticleEmitter_Burst(id, int32_t(e), emitter->streamType,
                                  std::min<int32_t>(emitter->streamNumber, int32_t(PARTICLE_MAX_SPAWNED_PER_PASS)));
    }
}

// Swaps red and blue and puts alpha in the top byte: 0x0000FF with alpha 1 becomes 0xFFFF0000.
uint32_t DeviceColour(uint32_t colour, float alpha)
{
    float a = alpha * 255.0f;
    // Written as !(a > 0) so that NaN gives 0 as well, since converting NaN or an out-of-range
    // float to an integer is undefined.
    const uint32_t byte = !(a > 0.0f) ? 0u : a > 255.0f ? 255u : uint32_t(a);
    return byte << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// Draws a quad of 64 by 64 units before scaling, centred on the position; if no vertices can be
// had, the particle is left out.
void DrawShapeQuad(NativeTexture* texture, float x, float y, const ParticleDrawn& d, uint32_t colour)
{
    auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(kTriangleList, texture, kVertexTexStride, 6));
    if (v == nullptr)
        return;
    // The fraction is dropped towards zero, so an unscaled, unrotated quad has its corners on
    // whole coordinates.
    const float px = std::trunc(x), py = std::trunc(y);
    const float dx = 32.0f * d.xScale, dy = 32.0f * d.yScale;
    // Corners top-left, top-right, bottom-right, bottom-left as offsets.
    const float cx[4] = {-dx, dx, dx, -dx}, cy[4] = {-dy, -dy, dy, dy};
    float vx[4], vy[4];
    if (std::fabs(d.angle) < 0.0001f) {
        for (int i = 0; i < 4; ++i) {
            vx[i] = px + cx[i];
            vy[i] = py + cy[i];
        }
    } else {
        // Turns anticlockwise on a screen whose y grows downwards: at a quarter turn (c = 0, s =
        // 1) the top-right offset (32, -32) becomes (-32, -32), the top left.
        const float theta = Particle_Radians(d.angle), c = std::cos(theta), s = std::sin(theta);
        for (int i = 0; i < 4; ++i) {
            vx[i] = px + cx[i] * c + cy[i] * s;
            vy[i] = py - cx[i] * s + cy[i] * c;
        }
    }
    const float z = g_RenderShadows.depth2D;
    // Two triangles sharing the diagonal from top left to bottom right.
    static const int kCorner[6] = {0, 1, 2, 2, 3, 0};
    static const float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
    for (int i = 0; i < 6; ++i) {
        const int k = kCorner[i];
        v[i] = {vx[k], vy[k], z, colour, kU[k], kV[k]};
    }
}

// Draws the particle; false when the drawing of the system ends here.
bool DrawParticle(const ParticleSystem* ps, const Particle& p, bool* additive)
{
    // False stops the particles after this one too, whereas a missing type or image below skips
    // just this particle.
    if (p.life <= 0)
        return false;
    const ParticleType* t = ParticleType_Get(p.type);
    if (t == nullptr)
        return true;
    // An existing sprite takes precedence over the shape, which then is not even range-checked.
    CSprite* sprite = Sprite_Exists(t->sprite) ? Sprite_Get(t->sprite) : nullptr;
    const uint8_t* entry = nullptr;
    NativeTexture* texture = nullptr;
    if (sprite != nullptr) {
        if (sprite->m_frameCount <= 0)
            return false;
    } else {
        if (t->shape < 0 || t->shape >= PARTICLE_SHAPE_COUNT)
            return false;
        entry = s_shapeEntries[t->shape];
        if (entry == nullptr)
            texture = s_shapeTextures[t->shape];
        if (entry == nullptr && texture == nullptr)
            return true;
    }
    // The blend mode is set only when it changes between neighbours; additive carries the current
    // mode from particle to particle.
    if (t->additive != *additive) {
        GR_D3D_SetBlendMode(t->additive ? 1 : 0);
        *additive = t->additive;
    }
    const ParticleDrawn d = Particle_DrawnValues(*t, p, sprite ? sprite->m_frameCount : 0);
    // The system's position is added only here, so moving a system shifts its live particles at
    // once without touching their records.
    const float x = p.x + ps->x, y = p.y + ps->y;
    if (sprite != nullptr)
        SpriteDraw(sprite, d.frame, x, y, d.xScale, d.yScale, d.angle, p.colour, p.alpha);
    else if (entry != nullptr)
        GR_TPE_DrawExt(reinterpret_cast<TexturePageEntry*>(const_cast<uint8_t*>(entry)), 32.0f, 32.0f, x, y, d.xScale,
                       d.yScale, d.angle * 0.017453292f, p.colour, p.alpha);
    else
        DrawShapeQuad(texture, x, y, d, DeviceColour(p.colour, p.alpha));
    return true;
}

void Draw(const ParticleSystem* ps)
{
    // Assumes normal blending on entry, which the reset at the end restores for the next system.
    bool additive = false;
    const size_t n = ps->particleCount;
    for (size_t k = 0; k < n; ++k) {
        // Later particles cover earlier ones. With oldToNew off, k = 0 picks slot n - 1, so the
        // oldest ends on top.
        const Particle& p = ps->particles[ps->oldToNew ? k : n - 1 - k];
        if (!DrawParticle(ps, p, &additive))
            break;
    }
    GR_D3D_SetBlendMode(0);
}

bool DrawnAutomatically(const ParticleSystem* ps) { return ps != nullptr && ps->autoDraw; }

// Treats a destroyed emitter as missing, though its record stays in the slot until reuse.
ParticleEmitter* EmitterInUse(int32_t system, int32_t emitter)
{
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr || emitter < 0 || size_t(emitter) >= ps->emitterCount)
        return nullptr;
    ParticleEmitter* e = ps->emitters[emitter];
    return e != nullptr && e->inUse ? e : nullptr;
}

// A point of the unit square by the distribution, accepted by the region shape.
void EmitterPoint(const ParticleEmitter& e, float* g, float* h)
{
    // Draws points until the region accepts one; rectangle and line accept the first.
    for (;;) {
        *g = Particle_RandomRange(0.0f, 1.0f, e.distribution);
        *h = Particle_RandomRange(0.0f, 1.0f, e.distribution);
        // A coin toss picks one coordinate to be redrawn evenly, leaving the other with the
        // distribution. A line is left out because it uses g alone.
        if (e.distribution == PS_DISTR_INVGAUSSIAN && e.shape != PS_SHAPE_LINE) {
            if (Random_Real(1.0) < 0.5)
                *g = float(Random_Real(1.0));
            else
                *h = float(Random_Real(1.0));
        }
        // Measured from the centre, the ellipse is a circle of radius 0.5 (squared, 0.25). The
        // point (0.9, 0.9) gives 0.4 and 0.4: 0.32 fails the ellipse and 0.8 fails the diamond. At
        // (0.7, 0.7) the sums are 0.08 and 0.4, and both accept.
        const float a = *g - 0.5f, b = *h - 0.5f;
        switch (e.shape) {
        case PS_SHAPE_ELLIPSE:
            if (a * a + b * b <= 0.25f)
                return;
            break;
        case PS_SHAPE_DIAMOND:
            if (std::fabs(a) + std::fabs(b) <= 0.5f)
                return;
            break;
        // Equal coordinates put the point on the diagonal from (xMin, yMin) to (xMax, yMax).
        case PS_SHAPE_LINE: *h = *g; return;
        default: return;
        }
    }
}

} // namespace

// --- systems ------------------------------------------------------------------------

ParticleSystem* ParticleSystem_Get(int32_t id)
{
    if (id < 0 || size_t(id) >= s_systems.size())
        return nullptr;
    return s_systems[size_t(id)];
}

int32_t ParticleSystem_TableSize() { return int32_t(s_systems.size()); }
bool ParticleSystem_Exists(int32_t id) { return ParticleSystem_Get(id) != nullptr; }

int32_t ParticleSystem_Create(int32_t layer, bool persistent)
{
    size_t slot = 0;
    // The lowest free slot is taken, so the id of a destroyed system may soon name a new one.
    while (slot < s_systems.size() && s_systems[slot] != nullptr)
        ++slot;
    const int32_t id = int32_t(slot);
    int32_t element = -1;
    float layerDepth = 0.0f;
    // The layer work comes before any change to the table, so the -1 returns leave nothing to
    // undo.
    if (LayersInUse()) {
        const ParticleLayerServices& s = g_ParticleLayerServices;
        if (layer == -1) {
            element = s.addElementAtDepth(0, id);
        } else {
            if (!s.hasTargetRoom || !s.hasTargetRoom() || !s.findLayer || !s.findLayer(layer, &layerDepth))
                return -1;
            if (s.targetIsCurrentRoom && s.targetIsCurrentRoom()) {
                element = s.addElement ? s.addElement(layer, id) : -1;
                if (element == -1)
                    return -1;
            } else {
                // The layer belongs to a room that is not running, so the element goes into the
                // current room at depth 0 while the requested layer is still recorded below.
                element = s.addElementAtDepth(0, id);
            }
        }
    }
    if (slot == s_systems.size())
        s_systems.push_back(nullptr);
    ParticleSystem* ps = new ParticleSystem{};
    WriteDefaults(ps);
    if (LayersInUse()) {
        ps->layerElement = element;
        // Persistence matters only with layers; otherwise the default stays and no room end
        // destroys the system.
        ps->destroyAtRoomEnd = !persistent;
        if (layer != -1) {
            ps->layer = layer;
            ps->depth = layerDepth;
        }
    }
    s_systems[slot] = ps;
    return id;
}

void ParticleSystem_Clear(int32_t id)
{
    ParticleSystem* ps = ParticleSystem_Get(id);
    if (ps == nullptr)
        return;
    FreeParticles(ps);
    FreeEmitters(ps);
    // Must come before WriteDefaults, which would lose the element's id. The system keeps its own
    // id but has no element until a depth, a layer or a room start gives it one.
    if (LayersInUse())
        RemoveElement(ps);
    WriteDefaults(ps);
}

void ParticleSystem_Destroy(int32_t id)
{
    ParticleSystem* ps = ParticleSystem_Get(id);
    if (ps == nullptr)
        return;
    // The struct frees nothing itself, so its arrays and element have to go before the delete.
    ParticleSystem_Clear(id);
    delete ps;
    s_systems[size_t(id)] = nullptr;
}

void ParticleSystem_DestroyAll()
{
    for (size_t i = 0; i < s_systems.size(); ++i)
        ParticleSystem_Destroy(int32_t(i));
    s_systems.clear();
    s_systems.shrink_to_fit();
    // With the table empty, ids start again at 0, so ids remembered elsewhere would name the wrong
    // systems.
    Effect_ForgetSystems();
}

void ParticleSystem_SetDrawOrder(int32_t id, bool oldToNew)
{
    if (ParticleSystem* ps = ParticleSystem_Get(id))
        ps->oldToNew = oldToNew;
}

void ParticleSystem_SetDepth(int32_t id, float depth)
{
    ParticleSystem* ps = ParticleSystem_Get(id);
    if (ps == nullptr)
        return;
    ps->depth = depth;
    if (!LayersInUse())
        return;
    // Setting a depth takes the system off its named layer. The element's depth is cut to a whole
    // number (12.7 becomes 12), while ps->depth keeps the fraction.
    RemoveElement(ps);
    ps->layer = -1;
    ps->layerElement = g_ParticleLayerServices.addElementAtDepth(int32_t(depth), id);
}

void ParticleSystem_SetPosition(int32_t id, float x, float y)
{
    if (ParticleSystem* ps = ParticleSystem_Get(id)) {
        ps->x = x;
        ps->y = y;
    }
}

void ParticleSystem_SetAutoUpdate(int32_t id, bool on)
{
    if (ParticleSystem* ps = ParticleSystem_Get(id))
        ps->autoUpdate = on;
}

void ParticleSystem_SetAutoDraw(int32_t id, bool on)
{
    if (ParticleSystem* ps = ParticleSystem_Get(id))
        ps->autoDraw = on;
}

int32_t ParticleSystem_GetLayer(int32_t id)
{
    const ParticleSystem* ps = ParticleSystem_Get(id);
    return ps ? ps->layer : -1;
}

void ParticleSystem_SetLayer(int32_t id, int32_t layer)
{
    ParticleSystem* ps = ParticleSystem_Get(id);
    if (ps == nullptr || !LayersInUse())
        return;
    const ParticleLayerServices& s = g_ParticleLayerServices;
    RemoveElement(ps);
    // Recorded even when the layer cannot be found now, because ParticleSystem_RoomStart looks it
    // up again.
    ps->layer = layer;
    if (!s.hasTargetRoom || !s.hasTargetRoom())
        return;
    float depth = 0.0f;
    if (s.findLayer && s.findLayer(layer, &depth) && s.targetIsCurrentRoom && s.targetIsCurrentRoom() && s.addElement)
        ps->layerElement = s.addElement(layer, id);
    // RemoveElement left -1, so this catches every way the named layer can fail and falls back to
    // the system's own depth.
    if (ps->layerElement == -1)
        ps->layerElement = s.addElementAtDepth(int32_t(ps->depth), id);
}

void ParticleSystem_Update(int32_t id) { Update(id); }

void ParticleSystem_Draw(int32_t id)
{
    if (const ParticleSystem* ps = ParticleSystem_Get(id))
        Draw(ps);
}

void ParticleSystem_UpdateAll()
{
    // Its destructor closes the profiler mark when the function returns.
    struct Mark {
        Mark()
        {
            if (g_ProfilerActive)
                g_Profiler.BeginMark(PROFILE_KIND_ENGINE, PROFILE_MARK_PARTICLE_UPDATE_ALL);
        }
        ~Mark()
        {
            if (g_ProfilerActive)
                g_Profiler.EndMark();
        }
    } mark;
    for (size_t id = 0; id < s_systems.size(); ++id) {
        const ParticleSystem* ps = s_systems[id];
        if (ps != nullptr && ps->autoUpdate)
            Update(int32_t(id));
    }
}

// --- particles ------------------------------------------------------------------------

void ParticleSystem_CreateParticles(int32_t id, float x, float y, int32_t type, int32_t number)
{
    ParticleSystem* ps;
    if (!CreateChecked(id, type, &ps))
        return;
    // Negative numbers make nothing here; the one-in-n form is settled by Spawn and
    // ParticleEmitter_Burst before they call.
    number = CappedNumber("part_particles_create", number);
    for (int32_t i = 0; i < number; ++i)
        Append(ps, x, y, type);
}

void ParticleSystem_CreateParticlesColour(int32_t id, float x, float y, int32_t type, uint32_t colour, int32_t number)
{
    ParticleSystem* ps;
    if (!CreateChecked(id, type, &ps))
        return;
    number = CappedNumber("part_particles_create", number);
    for (int32_t i = 0; i < number; ++i)
        Append(ps, x, y, type)->colour = colour;
}

void ParticleSystem_ClearParticles(int32_t id)
{
    // Releases the memory as well; emitters stay and go on streaming.
    if (ParticleSystem* ps = ParticleSystem_Get(id))
        FreeParticles(ps);
}

int32_t ParticleSystem_CountParticles(int32_t id)
{
    const ParticleSystem* ps = ParticleSystem_Get(id);
    return ps ? int32_t(std::min<size_t>(ps->particleCount, INT32_MAX)) : 0;
}

// --- emitters ---------------------------------------------------------------------------

int32_t ParticleEmitter_Create(int32_t system)
{
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr)
        return -1;
    size_t slot = 0;
    // Slots of destroyed emitters count as free, so emitter ids are reused, lowest first.
    while (slot < ps->emitterCount && ps->emitters[slot] != nullptr && ps->emitters[slot]->inUse)
        ++slot;
    if (slot == ps->emitterCount) {
        // Only the pointer array is copied; the emitters themselves stay where they are.
        auto** emitters = new ParticleEmitter*[ps->emitterCount + 1];
        std::copy(ps->emitters, ps->emitters + ps->emitterCount, emitters);
        emitters[ps->emitterCount] = nullptr;
        delete[] ps->emitters;
        ps->emitters = emitters;
        ++ps->emitterCount;
    }
    // Frees the record a destroyed emitter left behind; for a new slot this deletes null.
    delete ps->emitters[slot];
    ps->emitters[slot] = new ParticleEmitter{};
    ps->emitters[slot]->inUse = true;
    return int32_t(slot);
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter)
{
    if (ParticleEmitter* e = EmitterInUse(system, emitter))
        e->inUse = false;
}

void ParticleSystem_DestroyEmitters(int32_t system)
{
    if (ParticleSystem* ps = ParticleSystem_Get(system))
        FreeEmitters(ps);
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter) { return EmitterInUse(system, emitter) != nullptr; }

void ParticleEmitter_Clear(int32_t system, int32_t emitter)
{
    // Stays in use under the same id, with an empty region at the origin and its stream off.
    if (ParticleEmitter* e = EmitterInUse(system, emitter))
        *e = ParticleEmitter{true, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0};
}

void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xMin, float xMax, float yMin, float yMax,
                               int32_t shape, int32_t distribution)
{
    if (ParticleEmitter* e = EmitterInUse(system, emitter)) {
        e->xMin = xMin;
        e->xMax = xMax;
        e->yMin = yMin;
        e->yMax = yMax;
        e->shape = shape;
        e->distribution = distribution;
    }
}

void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t number)
{
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) {
        dbg_csol->Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    if (emitter < 0 || size_t(emitter) >= ps->emitterCount || ps->emitters[emitter] == nullptr) {
        dbg_csol->Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    ps->emitters[emitter]->streamType = type;
    // The number is stored uncut and CappedNumber is called only for its console line, so the line
    // appears once here and not at every step; Update does the cutting.
    ps->emitters[emitter]->streamNumber = number;
    CappedNumber("part_emitter_stream", number);
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number)
{
    const ParticleEmitter* e = EmitterInUse(system, emitter);
    if (e == nullptr)
        return;
    // A negative number ends as one particle or none, depending on the draw.
    if (number < 0) {
        if (Random_Int(number) != 0)
            return;
        number = 1;
    }
    number = CappedNumber("part_emitter_burst", number);
    // Cannot be null, since EmitterInUse has just found an emitter in this system.
    ParticleSystem* ps = ParticleSystem_Get(system);
    // One growth for the burst.
    if (ParticleType_Exists(type))
        Reserve(ps, ps->particleCount + size_t(number));
    const ParticleEmitter region = *e;
    for (int32_t i = 0; i < number; ++i) {
        float g, h;
        EmitterPoint(region, &g, &h);
        // Each particle needs its own point, hence one per call. With xMin 100, xMax 200 and g
        // 0.25, x is 125; swapped bounds work too, running the other way.
        ParticleSystem_CreateParticles(system, region.xMin + (region.xMax - region.xMin) * g,
                                       region.yMin + (region.yMax - region.yMin) * h, type, 1);
    }
}

// --- room drawing -------------------------------------------------------------------------

float ParticleSystem_MaxDepth()
{
    float depth = PARTICLE_NO_DEPTH;
    // A separate flag lets the first system count whatever its depth, even one below
    // PARTICLE_NO_DEPTH.
    bool any = false;
    for (const ParticleSystem* ps : s_systems)
        if (DrawnAutomatically(ps) && (!any || ps->depth > depth)) {
            depth = ps->depth;
            any = true;
        }
    return depth;
}

float ParticleSystem_NextDepthBelow(float below)
{
    float depth = PARTICLE_NO_DEPTH;
    bool any = false;
    // Strictly below, so feeding each answer back in steps down through the depths and ends at
    // PARTICLE_NO_DEPTH.
    for (const ParticleSystem* ps : s_systems)
        if (DrawnAutomatically(ps) && ps->depth < below && (!any || ps->depth > depth)) {
            depth = ps->depth;
            any = true;
        }
    return depth;
}

void ParticleSystem_DrawAtDepth(float depth)
{
    for (size_t id = 0; id < s_systems.size(); ++id) {
        const ParticleSystem* ps = s_systems[id];
        if (DrawnAutomatically(ps) && std::fabs(ps->depth - depth) < 0.01f)
            Draw(ps);
    }
}

void ParticleSystem_DrawElement(int32_t id)
{
    const ParticleSystem* ps = ParticleSystem_Get(id);
    if (DrawnAutomatically(ps))
        Draw(ps);
}

void ParticleSystem_RoomStart()
{
    if (!LayersInUse())
        return;
    const ParticleLayerServices& s = g_ParticleLayerServices;
    for (size_t id = 0; id < s_systems.size(); ++id) {
        ParticleSystem* ps = s_systems[id];
        // A system that already has its element keeps it and does not get a second one.
        if (ps == nullptr || ps->layerElement != -1)
            continue;
        float depth = 0.0f;
        if (ps->layer != -1 && s.findLayer && s.findLayer(ps->layer, &depth) && s.addElement)
            ps->layerElement = s.addElement(ps->layer, int32_t(id));
        // Reached when no layer was recorded or it could not be used; the recorded layer is kept
        // for later rooms.
        if (ps->layerElement == -1)
            ps->layerElement = s.addElementAtDepth(int32_t(ps->depth), int32_t(id));
    }
}

void ParticleSystem_RoomEnd()
{
    if (!LayersInUse())
        return;
    for (size_t id = 0; id < s_systems.size(); ++id) {
        ParticleSystem* ps = s_systems[id];
        if (ps == nullptr)
            continue;
        // Surviving systems lose their element too, and ParticleSystem_RoomStart gives them a new
        // one.
        RemoveElement(ps);
        // Destroying empties the slot without shrinking the table, so the loop's indices stay
        // right.
        if (ps->destroyAtRoomEnd)
            ParticleSystem_Destroy(int32_t(id));
    }
}

// --- the module -----------------------------------------------------------------------------

void Particle_InitTextures()
{
    // Textures already made are kept, so another call fills only the empty places.
    for (int i = 0; i < PARTICLE_SHAPE_COUNT; ++i)
        if (s_shapeTextures[i] == nullptr)
            s_shapeTextures[i] = GR_BuiltinTexture_Create(BuiltinTexture_FirstShape + i);
}

void ParticleShapes_Resolve()
{
    for (int i = 0; i < PARTICLE_SHAPE_COUNT; ++i) {
        const EmbeddedImage* image = EmbeddedImage_Find(kShapeNames[i], true);
        // A shape without an embedded image gets null, which sends DrawParticle to the built-in
        // texture.
        s_shapeEntries[i] = image ? image->entry : nullptr;
    }
}

void Particle_FreeAll()
{
    ParticleType_FreeAll();
    ParticleSystem_DestroyAll();
    // The entries point into images of the game being left, so they must not outlast it.
    std::fill(std::begin(s_shapeEntries), std::end(s_shapeEntries), nullptr);
}

void Particle_Shutdown()
{
    Particle_FreeAll();
    // Taken by reference so that setting null reaches the array and a second shutdown frees
    // nothing twice.
    for (NativeTexture*& texture : s_shapeTextures) {
        if (texture == nullptr)
            continue;
        // The batcher must drop the texture before it is freed, or it could still refer to it.
        Batch_ForgetTexture(texture);
        GR_NativeTexture_Free(texture);
        texture = nullptr;
    }
}

NativeTexture* Particle_ShapeTexture(int32_t shape)
{
    return shape >= 0 && shape < PARTICLE_SHAPE_COUNT ? s_shapeTextures[shape] : nullptr;
}
