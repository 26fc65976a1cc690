#pragma once
// Particle types and the behaviour of one particle: the type table (ids are
// indices; a freed slot is reused by the next creation), the random choices of
// a particle's birth, its colour rule, the wiggles, and its motion and look
// passes and drawn values. The systems that hold particles and run the passes
// over them are Particle_System.h. Main thread only.
#include <cstdint>

// The built-in shapes (the constants pt_shape_pixel ... pt_shape_snow).
enum ParticleShape : int32_t {
    PT_SHAPE_PIXEL = 0,
    PT_SHAPE_DISK,
    PT_SHAPE_SQUARE,
    PT_SHAPE_LINE,
    PT_SHAPE_STAR,
    PT_SHAPE_CIRCLE,
    PT_SHAPE_RING,
    PT_SHAPE_SPHERE,
    PT_SHAPE_FLARE,
    PT_SHAPE_SPARK,
    PT_SHAPE_EXPLOSION,
    PT_SHAPE_CLOUD,
    PT_SHAPE_SMOKE,
    PT_SHAPE_SNOW,
};
constexpr int PARTICLE_SHAPE_COUNT = 14;

// Emitter and random-range distributions (ps_distr_*).
enum : int32_t { PS_DISTR_LINEAR = 0, PS_DISTR_GAUSSIAN = 1, PS_DISTR_INVGAUSSIAN = 2 };

// One type. Reals are single precision, angles degrees, times steps. Colours
// are 0xBBGGRR.
struct ParticleType {
    int32_t sprite;
    bool animate, stretch, randomFrame;
    int32_t shape;
    float sizeMin, sizeMax, sizeIncrease, sizeWiggle;
    float xScale, yScale;
    int32_t lifeMin, lifeMax;
    int32_t deathType, deathNumber;
    int32_t stepType, stepNumber;
    float speedMin, speedMax, speedIncrease, speedWiggle;
    float directionMin, directionMax, directionIncrease, directionWiggle;
    float gravityAmount, gravityDirection;
    float orientationMin, orientationMax, orientationIncrease, orientationWiggle;
    bool relative;
    int32_t colourMode; // 0 one, 1 two, 2 three, 3 rgb, 4 hsv, 5 mix
    int32_t colour[6];
    float alphaStart, alphaMiddle, alphaEnd;
    bool additive;
};

// One live particle.
struct Particle {
    bool alive;
    int32_t type;
    int32_t age, life;
    float x, y;
    float xPrevious, yPrevious;
    float speed, direction, orientation;
    uint32_t colour;
    float alpha, size;
    int32_t startFrame;
    int32_t phase;
    // The angle of the last motion step with its cosine and sine: a particle
    // that keeps its direction needs no new ones.
    float motionAngle, motionCos, motionSin;
};

// --- the type table -------------------------------------------------------------

// A new type with the defaults; its id.
int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t id);
bool ParticleType_Exists(int32_t id);
// Writes the defaults into every field but colour parameters 4 to 6 and the additive flag.
void ParticleType_Reset(int32_t id);
// The type of a used slot, else null.
ParticleType* ParticleType_Get(int32_t id);
// Slots in the table, used or not.
int32_t ParticleType_TableSize();
// Frees every type and the table (the effect types are then made again on
// their next use).
void ParticleType_FreeAll();

// Setters: each does nothing for an id that names no type; no value is checked.
void ParticleType_SetShape(int32_t id, int32_t shape);
void ParticleType_SetSprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool randomFrame);
void ParticleType_SetSize(int32_t id, float min, float max, float increase, float wiggle);
void ParticleType_SetScale(int32_t id, float xScale, float yScale);
void ParticleType_SetLife(int32_t id, int32_t min, int32_t max);
void ParticleType_SetSpeed(int32_t id, float min, float max, float increase, float wiggle);
void ParticleType_SetDirection(int32_t id, float min, float max, float increase, float wiggle);
void ParticleType_SetOrientation(int32_t id, float min, float max, float increase, float wiggle, bool relative);
void ParticleType_SetGravity(int32_t id, float amount, float direction);
void ParticleType_SetStep(int32_t id, int32_t number, int32_t type);
void ParticleType_SetDeath(int32_t id, int32_t number, int32_t type);
void ParticleType_SetColour1(int32_t id, int32_t c);
void ParticleType_SetColour2(int32_t id, int32_t c1, int32_t c2);
void ParticleType_SetColour3(int32_t id, int32_t c1, int32_t c2, int32_t c3);
void ParticleType_SetColourRGB(int32_t id, int32_t rMin, int32_t rMax, int32_t gMin, int32_t gMax, int32_t bMin, int32_t bMax);
void ParticleType_SetColourHSV(int32_t id, int32_t hMin, int32_t hMax, int32_t sMin, int32_t sMax, int32_t vMin, int32_t vMax);
void ParticleType_SetColourMix(int32_t id, int32_t c1, int32_t c2);
void ParticleType_SetAlpha1(int32_t id, float a);
void ParticleType_SetAlpha2(int32_t id, float a, float b);
void ParticleType_SetAlpha3(int32_t id, float a, float b, float c);
void ParticleType_SetBlend(int32_t id, bool additive);

// --- one particle -----------------------------------------------------------------

// min when max - min is not above 0 (no random number drawn); else a value of
// the range by distribution: 1 gaussian, 2 inverse gaussian, any other uniform.
float Particle_RandomRange(float min, float max, int32_t distribution);
// Birth at (x, y); nothing for a type that does not exist.
void Particle_Init(float x, float y, int32_t type, Particle* particle);
// The colour rule (birth and every look pass).
void Particle_UpdateColour(const ParticleType& type, Particle* particle);
// The triangle wiggle w(n, k) in [-1, 1] of an age and phase.
float Particle_Wiggle(int32_t age, int32_t phase, int32_t n, int32_t k);
// Direction (wrapped into [0, 360)) and speed of a motion vector (y down).
void Particle_VectorToMotion(float vx, float vy, Particle* particle);
// The motion and look passes of a particle of the given type (its
// ParticleType_Get; nothing for null, a type that does not exist).
void Particle_MotionPass(const ParticleType* type, Particle* particle);
void Particle_LookPass(const ParticleType* type, Particle* particle);

// What a particle is drawn with (colour and alpha are the particle's own).
struct ParticleDrawn {
    float xScale, yScale;
    float angle; // degrees
    int32_t frame; // sprite types
};
ParticleDrawn Particle_DrawnValues(const ParticleType& type, const Particle& particle, int32_t frameCount);

// Degrees to radians with the single-precision pi.
inline float Particle_Radians(float degrees) { return degrees * (3.1415927f / 180.0f); }
