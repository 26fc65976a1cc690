#pragma once
// Particle systems: the system table (ids are indices; freed slots are reused),
// each system's live particles (oldest first) and emitters, the step's update,
// the drawing of a system, the depth hooks of the room drawing, the layer
// services of rooms with layers, and the module's start-up and shutdown (the
// fourteen shape textures). Every operation on a missing system or emitter does
// nothing or answers the value named. Main thread only.
//
// Particles stored in place in one array per system (oldest first, compacted in place; those that
// die before the first live one are left behind by moving the array's start on inside its block,
// and the records go back to the block's start when at least half as many as are live lie behind;
// grown by at least 100 slots and half the size).
//
// The update (one walk over the particles: life pass with death and step spawning, compaction,
// motion and look passes; at most PARTICLE_MAX_SPAWNED_PER_PASS spawned particles a pass, so a
// chain of types spawning each other ends; one creation call, one burst and one step of a stream
// make at most as many, a larger number cut with a console line).
//
// The drawing (shape quads of the fourteen built-in shape images through the batcher, sprites,
// embedded shape images; additive blending switched per type and normal again at the end, also
// when a system's drawing ends early).
//
// The depth hooks the room drawing's merge calls through g_RoomDrawParticles (connected at start-
// up).
//
// The layer services g_ParticleLayerServices that the layer module connects for rooms with layers
// (ParticleSystem_DrawElement draws a particle-system element, ParticleSystem_RoomStart/RoomEnd
// run from the room start and end).
#include <cstddef>
#include <cstdint>

#include "Files/Particle/Particle_Type.h"

// Emitter region shapes (ps_shape_*).
enum : int32_t { PS_SHAPE_RECTANGLE = 0, PS_SHAPE_ELLIPSE = 1, PS_SHAPE_DIAMOND = 2, PS_SHAPE_LINE = 3 };

struct ParticleEmitter {
    bool inUse;
    int32_t streamNumber; // per step; negative: one with a chance of one in -n; 0 off
    float xMin, xMax, yMin, yMax;
    int32_t distribution;
    int32_t shape;
    int32_t streamType;
};

struct ParticleSystem {
    // Live particles in slots 0 to count - 1, oldest first (stored in place).
    // The slots start inside the allocated block: the oldest particles die
    // first, and their slots are left behind by moving the start on rather
    // than by moving every live record down.
    Particle* particles;
    size_t particleCapacity; // slots from particles to the block's end
    size_t particleCount;
    Particle* particleBlock; // the allocation particles points into
    ParticleEmitter** emitters;
    size_t emitterCount; // slots, used or not
    bool oldToNew;
    float depth;
    float x, y;
    bool autoUpdate, autoDraw;
    int32_t layerElement; // rooms with layers: its element, -1 when none
    int32_t layer;        // rooms with layers: the layer it was put on, -1 when none
    bool destroyAtRoomEnd;
};

// The depth hooks answer this when no system is drawn automatically.
constexpr float PARTICLE_NO_DEPTH = -1e9f;

// --- systems ------------------------------------------------------------------------

// A new system; layer -1 for none (rooms with layers place it at depth 0). -1
// when a given layer is not found.
int32_t ParticleSystem_Create(int32_t layer, bool persistent);
void ParticleSystem_Destroy(int32_t id);
void ParticleSystem_DestroyAll();
bool ParticleSystem_Exists(int32_t id);
// The system of a used slot, else null.
ParticleSystem* ParticleSystem_Get(int32_t id);
// Slots in the table, used or not.
int32_t ParticleSystem_TableSize();
// Frees its particles and emitters and writes the defaults.
void ParticleSystem_Clear(int32_t id);
void ParticleSystem_SetDrawOrder(int32_t id, bool oldToNew);
void ParticleSystem_SetDepth(int32_t id, float depth);
void ParticleSystem_SetPosition(int32_t id, float x, float y);
void ParticleSystem_SetAutoUpdate(int32_t id, bool on);
void ParticleSystem_SetAutoDraw(int32_t id, bool on);
int32_t ParticleSystem_GetLayer(int32_t id);
void ParticleSystem_SetLayer(int32_t id, int32_t layer);
// One update or one drawing, whatever the automatic flags say.
void ParticleSystem_Update(int32_t id);
void ParticleSystem_Draw(int32_t id);
// The step's particle stage: every system with automatic update.
void ParticleSystem_UpdateAll();

// --- particles ------------------------------------------------------------------------

void ParticleSystem_CreateParticles(int32_t id, float x, float y, int32_t type, int32_t number);
void ParticleSystem_CreateParticlesColour(int32_t id, float x, float y, int32_t type, uint32_t colour, int32_t number);
void ParticleSystem_ClearParticles(int32_t id);
int32_t ParticleSystem_CountParticles(int32_t id);

// --- emitters ---------------------------------------------------------------------------

int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleSystem_DestroyEmitters(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xMin, float xMax, float yMin, float yMax,
                               int32_t shape, int32_t distribution);
void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t number);
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number);

// --- room drawing -------------------------------------------------------------------------

// Rooms without layers: the greatest depth among systems drawn automatically,
// the greatest such depth strictly below d (PARTICLE_NO_DEPTH when none), and
// the drawing of every such system within 0.01 of d, in id order.
float ParticleSystem_MaxDepth();
float ParticleSystem_NextDepthBelow(float depth);
void ParticleSystem_DrawAtDepth(float depth);
// Rooms with layers: the drawing of a particle-system layer element (the
// system with that id, when it exists and is drawn automatically).
void ParticleSystem_DrawElement(int32_t id);
// Rooms with layers: at room start (after the room's layers exist) every
// system without an element gets one; at room end every element is taken
// away and the systems made to last one room are destroyed.
void ParticleSystem_RoomStart();
void ParticleSystem_RoomEnd();

// The layer services a room with layers gives the particle systems (the layer
// module connects them; with them unset, systems stay off layers). Layers are
// named by id; elements hold a system id.
struct ParticleLayerServices {
    // The target room of the layer functions exists.
    bool (*hasTargetRoom)() = nullptr;
    // The target room is the current room.
    bool (*targetIsCurrentRoom)() = nullptr;
    // A layer of the target room by id: whether it exists and its depth.
    bool (*findLayer)(int32_t layer, float* depth) = nullptr;
    // A layer of the target room by name (case-insensitive): its id, -1 when none.
    int32_t (*findLayerByName)(const char* name) = nullptr;
    // Adds a new particle-system element holding the system id to a layer of
    // the current room; the element id, -1 on failure.
    int32_t (*addElement)(int32_t layer, int32_t system) = nullptr;
    // The same on the current room's dynamic layer at the depth (made when missing).
    int32_t (*addElementAtDepth)(int32_t depth, int32_t system) = nullptr;
    // Removes an element from the current room, dropping an emptied dynamic layer.
    void (*removeElement)(int32_t element) = nullptr;
};
extern ParticleLayerServices g_ParticleLayerServices;

// --- the module -----------------------------------------------------------------------------

// Start-up, after the graphics device exists: the fourteen shape textures.
void Particle_InitTextures();
// After the container's embedded images are read: the shape image entries
// (the first embedded image whose name holds the shape's name).
void ParticleShapes_Resolve();
// At every pass's initialisation: frees every type and system and forgets the
// shape image entries of an earlier game.
void Particle_FreeAll();
// At shutdown: frees everything, the shape textures too.
void Particle_Shutdown();
// The shape texture of a shape (null before start-up or outside 0 to 13).
struct NativeTexture* Particle_ShapeTexture(int32_t shape);

// The most particles one life pass may create by spawning: a chain of types
// that spawn each other within one pass stops there. One creation call, one
// burst and one step of a stream make at most as many: a larger number is cut
// to it, with a console line "<built-in> :: <n> particles are more than one
// call makes: 262144 are made".
constexpr size_t PARTICLE_MAX_SPAWNED_PER_PASS = 1u << 18;
