/*
 * Keeps the table of particle types and applies a type's rules to one particle at a time. A setter
 * finds its type through ParticleType_Get and writes plain fields. Particle_Init reads those
 * fields to draw a particle's starting values, and the motion and look passes then change the
 * particle step by step, while Particle_DrawnValues adds wiggles to a copy. The passes read the
 * type afresh, so an edited type also affects particles already alive. Age is set to 0 at birth
 * and only read after that, so the caller must advance it between steps.
 */
#include "Files/Particle/Particle_Type.h"

#include <cmath>
#include <vector>

#include "Files/Base/Random.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Particle/Particle_Effect.h"

namespace {

// Owns the types. A null entry is a free slot, and the index is the id, so entries must not be
// moved or erased one by one.
std::vector<ParticleType*> s_types;

void WriteDefaults(ParticleType* t)
{
    t->sprite = -1;
    t->animate = true;
    t->stretch = false;
    t->randomFrame = false;
    t->shape = PT_SHAPE_PIXEL;
    t->sizeMin = t->sizeMax = 1.0f;
    t->sizeIncrease = t->sizeWiggle = 0.0f;
    t->xScale = t->yScale = 1.0f;
    t->lifeMin = t->lifeMax = 100;
    t->deathType = t->deathNumber = 0;
    t->stepType = t->stepNumber = 0;
    t->speedMin = t->speedMax = t->speedIncrease = t->speedWiggle = 0.0f;
    t->directionMin = t->directionMax = t->directionIncrease = t->directionWiggle = 0.0f;
    t->gravityAmount = 0.0f;
    // 270 degrees is down the screen: AddGravity subtracts amount × sin(270°), about -amount, from
    // vy, so y grows.
    t->gravityDirection = 270.0f;
    t->orientationMin = t->orientationMax = t->orientationIncrease = t->orientationWiggle = 0.0f;
    t->relative = false;
    t->colourMode = 0;
    t->colour[0] = t->colour[1] = t->colour[2] = 0xFFFFFF;
    t->alphaStart = t->alphaMiddle = t->alphaEnd = 1.0f;
}

// A uniform real in [0, 1).
double Uniform() { return Random_Real(1.0); }

// A channel drawn from a range whose bounds are colour parameters read unsigned.
uint32_t Channel(int32_t min, int32_t max)
{
    // A negative bound becomes a large positive one: -1 turns into 4294967296 as a float. Such
    // results do not fit an int32_t, hence the step through int64_t before the cut to 32 bits. The
    // fraction is dropped, so 10.9 gives 10.
    return uint32_t(int64_t(Particle_RandomRange(float(uint32_t(min)), float(uint32_t(max)), PS_DISTR_LINEAR)));
}

} // namespace

int32_t ParticleType_Create()
{
    size_t slot = 0;
    // The lowest free slot wins, so an id kept after its type was destroyed may later name a
    // different type.
    while (slot < s_types.size() && s_types[slot] != nullptr)
        ++slot;
    if (slot == s_types.size())
        s_types.push_back(nullptr);
    // The braces zero the whole struct first. WriteDefaults does not touch additive or colour[3]
    // to colour[5], so without them a new type would start with indeterminate values there.
    s_types[slot] = new ParticleType{};
    WriteDefaults(s_types[slot]);
    return int32_t(slot);
}

ParticleType* ParticleType_Get(int32_t id)
{
    if (id < 0 || size_t(id) >= s_types.size())
        return nullptr;
    // Null for a freed slot as well as for an id out of range. Types are allocated singly, so
    // growth of the table leaves a returned pointer valid; destroying the type does not.
    return s_types[size_t(id)];
}

void ParticleType_Destroy(int32_t id)
{
    ParticleType* t = ParticleType_Get(id);
    if (t == nullptr)
        return;
    delete t;
    // The slot stays in the table as null, which keeps the other ids unchanged and makes a second
    // destroy of this id do nothing.
    s_types[size_t(id)] = nullptr;
}

bool ParticleType_Exists(int32_t id) { return ParticleType_Get(id) != nullptr; }

void ParticleType_Reset(int32_t id)
{
    if (ParticleType* t = ParticleType_Get(id))
        WriteDefaults(t);
}

int32_t ParticleType_TableSize() { return int32_t(s_types.size()); }

void ParticleType_FreeAll()
{
    for (ParticleType* t : s_types)
        delete t;
    s_types.clear();
    s_types.shrink_to_fit();
    // With the table empty, ids start again from 0, so type ids remembered by the effects would
    // otherwise name unrelated types.
    Effect_ForgetTypes();
}

void ParticleType_SetShape(int32_t id, int32_t shape)
{
    if (ParticleType* t = ParticleType_Get(id)) {
        t->shape = shape;
        // Choosing a shape drops the sprite, while ParticleType_SetSprite leaves the shape field
        // as it was.
        t->sprite = -1;
    }
}

void ParticleType_SetSprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool randomFrame)
{
    if (ParticleType* t = ParticleType_Get(id)) {
        t->sprite = sprite;
        t->animate = animate;
        t->stretch = stretch;
        t->randomFrame = randomFrame;
    }
}

void ParticleType_SetSize(int32_t id, float min, float max, float increase, float wiggle)
{
    if (ParticleType* t = ParticleType_Get(id)) {
        t->sizeMin = min;
        t->sizeMax = max;
        t->sizeIncrease = increase;
        t->sizeWiggle = wiggle;
    }
}

void ParticleType_SetScale(int32_t id, float xScale, float yScale)
{
    if (ParticleType* t = ParticleType_Get(id)) {
        t->xScale = xScale;
        t->yScale = yScale;
    }
}

void ParticleType_SetLife(int32_t id, int32_t min, int32_t max)
{
    if (ParticleType* t = ParticleType_Get(id)) {
        t->lifeMin = min;
        t->lifeMax = max;
    }
}

void ParticleType_SetSpeed(int32_t id, float min, float max, float increase, float wiggle)
{
    if (ParticleType* t = ParticleType_Get(id)) {
        t->speedMin = min;
        t->speedMax = max;
        t->speedIncrease = increase;
        t->speedWiggle = wiggle;
    }
}

void ParticleType_SetDirection(int32_t id, float min, float max, float increase, float wiggle)
{
    if (ParticleType* t = ParticleType_Get(id)) {
        t->directionMin = min;
        t->directionMax = max;
        t->directionIncrease = increase;
        t->directionWiggle = wiggle;
    }
}

void ParticleType_SetOrientation(int32_t id, float min, float max, float increase, float wiggle, bool relative)
{
    if (ParticleType* t = ParticleType_Get(id)) {
        t->orientationMin = min;
        t->orientationMax = max;
        t->orientationIncrease = increase;
        t->orientationWiggle = wiggle;
        t->relative = relative;
    }
}

void ParticleType_SetGravity(int32_t id, float amount, float direction)
{
    if (ParticleType* t = ParticleType_Get(id)) {
        t->gravityAmount = amount;
        t->gravityDirection = direction;
    }
}

void ParticleType_SetStep(int32_t id, int32_t number, int32_t type)
{
    if (ParticleType* t = ParticleType_Get(id)) {
        t->stepNumber = number;
        t->stepType = type;
    }
}

void ParticleType_SetDeath(int32_t id, int32_t number, int32_t type)
{
    if (ParticleType* t = ParticleType_Get(id)) {
        t->deathNumber = number;
        t->deathType = type;
    }
}

namespace {

// Stores the mode and as many parameters as the list holds, from colour[0] on; later entries keep
// their old values. The list must not exceed the six entries of colour.
void SetColours(int32_t id, int32_t mode, std::initializer_list<int32_t> values)
{
    ParticleType* t = ParticleType_Get(id);
    if (t == nullptr)
        return;
    t->colourMode = mode;
    int i = 0;
    for (int32_t v : values)
        t->colour[i++] = v;
}

} // namespace

void ParticleType_SetColour1(int32_t id, int32_t c) { SetColours(id, 0, {c}); }
void ParticleType_SetColour2(int32_t id, int32_t c1, int32_t c2) { SetColours(id, 1, {c1, c2}); }
void ParticleType_SetColour3(int32_t id, int32_t c1, int32_t c2, int32_t c3) { SetColours(id, 2, {c1, c2, c3}); }
void ParticleType_SetColourRGB(int32_t id, int32_t rMin, int32_t rMax, int32_t gMin, int32_t gMax, int32_t bMin, int32_t bMax)
{
    SetColours(id, 3, {rMin, rMax, gMin, gMax, bMin, bMax});
}
void ParticleType_SetColourHSV(int32_t id, int32_t hMin, int32_t hMax, int32_t sMin, int32_t sMax, int32_t vMin, int32_t vMax)
{
    SetColours(id, 4, {hMin, hMax, sMin, sMax, vMin, vMax});
}
void ParticleType_SetColourMix(int32_t id, int32_t c1, int32_t c2) { SetColours(id, 5, {c1, c2}); }

void ParticleType_SetAlpha1(int32_t id, float a) { ParticleType_SetAlpha3(id, a, a, a); }
void ParticleType_SetAlpha2(int32_t id, float a, float b) { ParticleType_SetAlpha3(id, a, (a + b) / 2.0f, b); }
void ParticleType_SetAlpha3(int32_t id, float a, float b, float c)
{
    if (ParticleType* t = ParticleType_Get(id)) {
        t->alphaStart = a;
        t->alphaMiddle = b;
        t->alphaEnd = c;
    }
}

void ParticleType_SetBlend(int32_t id, bool additive)
{
    if (ParticleType* t = ParticleType_Get(id))
        t->additive = additive;
}

// --- one particle -----------------------------------------------------------------

float Particle_RandomRange(float min, float max, int32_t distribution)
{
    const float range = max - min;
    // Written as a negation so that a NaN range leaves here too, along with equal and reversed
    // bounds.
    if (!(range > 0.0f))
        return min;
    constexpr float kSixth = 0.16666667f;
    if (distribution == PS_DISTR_GAUSSIAN || distribution == PS_DISTR_INVGAUSSIAN) {
        float x;
        // Rejection sampling of a bell curve cut off at ±3: x is uniform over that span and is
        // kept with probability exp(-x²/2). An x of 0 is always kept, one near ±3 about once in 90
        // tries, so the number of random draws varies from call to call.
        for (;;) {
            x = float((Uniform() - 0.5) * 6.0);
            const double y = std::exp(-double(x) * x / 2.0);
            if (Uniform() < y)
                break;
        }
        // Maps -3..3 onto the range with the peak in the middle: for 10 to 20, x = 0 gives 10 + 10
        // × 3 / 6 = 15.
        if (distribution == PS_DISTR_GAUSSIAN)
            return min + range * (x + 3.0f) * kSixth;
        // Moves the negative half above the positive one, so the peak splits between both ends of
        // the range. For 10 to 20, x = 0.6 gives 11, and x = -0.6 becomes 5.4 and gives 19.
        if (x < 0.0f)
            x += 6.0f;
        return min + range * x * kSixth;
    }
    return float(double(min) + double(range) * Uniform());
}

namespace {

// The colour rule past birth (age and life above 0), given f = 2 x age / life:
// modes 1 and 2 blend by the age, the others keep the colour. age / life is
// exactly f / 2 (halving and doubling are exact in binary floating point).
inline void AgedColour(const ParticleType& t, float f, Particle* p)
{
    // The cap holds the second colour once age has passed life.
    if (t.colourMode == 1) {
        p->colour = Colour_Merge(uint32_t(t.colour[0]), uint32_t(t.colour[1]), std::min(f * 0.5f, 1.0f));
    } else if (t.colourMode == 2) {
        // Three colours use f in two halves: below 1 the first blends into the second, from 1 on
        // the second into the third. At f = 1.5 the second and third are merged by 0.5. Past 2 the
        // amount stays at 1.
        if (f > 2.0f)
            p->colour = Colour_Merge(uint32_t(t.colour[1]), uint32_t(t.colour[2]), 1.0f);
        else if (f >= 1.0f)
            p->colour = Colour_Merge(uint32_t(t.colour[1]), uint32_t(t.colour[2]), f - 1.0f);
        else
            p->colour = Colour_Merge(uint32_t(t.colour[0]), uint32_t(t.colour[1]), f);
    }
}

// Runs from 0 at birth through 1 at mid-life to 2 at the end: age 25 of life 100 gives 0.5.
// Callers must rule out a life of 0 first.
inline float AgeFraction(const Particle& p) { return 2.0f * float(p.age) / float(p.life); }

} // namespace

void Particle_UpdateColour(const ParticleType& t, Particle* p)
{
    // Past birth only the blending modes change the colour, so the random modes 3 to 5 keep what
    // they drew. While age is 0, or when life is not above 0, the switch below runs instead, and
    // those modes draw anew on each call.
    if (p->age > 0 && p->life > 0) {
        AgedColour(t, AgeFraction(*p), p);
        return;
    }
    switch (t.colourMode) {
    case 0:
    case 1:
    case 2: p->colour = uint32_t(t.colour[0]); break;
    case 3: {
        // Separate statements fix the order of the random draws; inside one expression the
        // compiler could choose it.
        const uint32_t r = Channel(t.colour[0], t.colour[1]);
        const uint32_t g = Channel(t.colour[2], t.colour[3]);
        const uint32_t b = Channel(t.colour[4], t.colour[5]);
        // Red goes in the low byte: r = 255, g = 128, b = 0 packs to 0x0080FF. The masks keep a
        // channel above 255 from spilling into its neighbour.
        p->colour = (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16;
        break;
    }
    case 4: {
        // The casts keep the low byte of each channel, and a braced list is evaluated left to
        // right, so hue is drawn first.
        const uint8_t hsv[3] = {uint8_t(Channel(t.colour[0], t.colour[1])), uint8_t(Channel(t.colour[2], t.colour[3])),
                                uint8_t(Channel(t.colour[4], t.colour[5]))};
        p->colour = Colour_FromHSV(hsv);
        break;
    }
    case 5: p->colour = Colour_Merge(uint32_t(t.colour[0]), uint32_t(t.colour[1]), float(Uniform())); break;
    default: break;
    }
}

void Particle_Init(float x, float y, int32_t typeId, Particle* p)
{
    const ParticleType* t = ParticleType_Get(typeId);
    // A missing type leaves the particle untouched, including its alive flag.
    if (t == nullptr)
        return;
    p->alive = true;
    p->type = typeId;
    p->x = p->xPrevious = x;
    p->y = p->yPrevious = y;
    // The order of the random draws from here down decides which values a given seed yields. A
    // range whose bounds are equal uses up no draw.
    p->speed = Particle_RandomRange(t->speedMin, t->speedMax, PS_DISTR_LINEAR);
    p->direction = Particle_RandomRange(t->directionMin, t->directionMax, PS_DISTR_LINEAR);
    p->orientation = Particle_RandomRange(t->orientationMin, t->orientationMax, PS_DISTR_LINEAR);
    // 2147483520 is the largest float below 2^31, so the limits below catch values whose cast to
    // int32_t would be undefined.
    const float life = Particle_RandomRange(float(t->lifeMin), float(t->lifeMax), PS_DISTR_LINEAR);
    // Truncated toward zero; a float beyond the int range saturates.
    p->life = life >= 2147483520.0f ? INT32_MAX : life <= -2147483648.0f ? INT32_MIN : int32_t(life);
    p->age = 0;
    // Must follow age = 0: a positive age left from an earlier use of this slot would take the
    // ageing branch and skip the birth colour.
    Particle_UpdateColour(*t, p);
    p->alpha = t->alphaStart;
    p->size = Particle_RandomRange(t->sizeMin, t->sizeMax, PS_DISTR_LINEAR);
    p->startFrame = t->randomFrame ? Random_Int(10000) : 0;
    // Shifts the wiggles, so that particles born on the same step do not all swing together.
    p->phase = Random_Int(100000);
    // NaN compares unequal to everything, so the first motion pass has to compute the cosine and
    // sine, which are not set here.
    p->motionAngle = std::nanf("");
}

float Particle_Wiggle(int32_t age, int32_t phase, int32_t n, int32_t k)
{
    // Wider arithmetic: an age near the int range plus k × phase must not wrap.
    const int64_t m = (int64_t(age) + int64_t(k) * phase) % n;
    // One period is n steps, rising for the first half and falling for the second. With n = 24, m
    // = 0 gives -1, m = 6 gives 0, m = 12 gives 1 and m = 18 gives 0 again. The callers' different
    // k values keep one particle's wiggles out of step. n must not be 0.
    const float p = float(m) * 4.0f / float(n);
    const float t = p > 2.0f ? 4.0f - p : p;
    return t - 1.0f;
}

void Particle_VectorToMotion(float vx, float vy, Particle* p)
{
    // Kept for a zero vector, so a particle brought to a halt still has its last heading.
    float d = p->direction;
    if (vx != 0.0f) {
        const float c = float(std::atan2(double(vy), double(vx)) * 180.0 / 3.1415927f);
        // atan2 sees y pointing down while directions count upward angles, so the sign flips: (1,
        // 1) gives c = 45 and direction 315, (1, -1) gives c = -45 and direction 45.
        d = c <= 0.0f ? -c : 360.0f - c;
    } else if (vy > 0.0f) {
        d = 270.0f;
    } else if (vy < 0.0f) {
        d = 90.0f;
    }
    // The floor also handles negative angles: -30 gives -30 + 360 = 330, and exactly 360 becomes
    // 0.
    p->direction = d - std::floor(d / 360.0f) * 360.0f;
    p->speed = std::sqrt(vx * vx + vy * vy);
}

namespace {

// The motion pass's rarer work, kept out of its common path (a particle of a
// type without gravity that keeps its direction calls neither).
[[gnu::noinline]] void AddGravity(const ParticleType& t, Particle* p)
{
    // Turns speed and direction into a vector, adds gravity and converts back. The result is
    // stored in the particle, so the pull builds up from step to step. The sines are negated
    // because y grows downward.
    const float a = Particle_Radians(p->direction), g = Particle_Radians(t.gravityDirection);
    const float vx = p->speed * std::cos(a) + t.gravityAmount * std::cos(g);
    const float vy = -p->speed * std::sin(a) - t.gravityAmount * std::sin(g);
    Particle_VectorToMotion(vx, vy, p);
}

[[gnu::noinline]] void TurnMotion(float a, Particle* p)
{
    const float r = Particle_Radians(a);
    p->motionAngle = a;
    p->motionCos = std::cos(r);
    p->motionSin = std::sin(r);
}

} // namespace

void Particle_MotionPass(const ParticleType* t, Particle* p)
{
    if (t == nullptr)
        return;
    p->xPrevious = p->x;
    p->yPrevious = p->y;
    p->speed += t->speedIncrease;
    // A slowing particle stops here instead of reversing.
    if (p->speed < 0.0f)
        p->speed = 0.0f;
    p->direction += t->directionIncrease;
    p->orientation += t->orientationIncrease;
    if (t->gravityAmount != 0.0f)
        AddGravity(*t, p);
    // Wiggles go into local copies. Written back to the particle, they would add up over the steps
    // instead of swinging around its real speed and direction.
    float a = p->direction, s = p->speed;
    if (t->directionWiggle != 0.0f)
        a += t->directionWiggle * Particle_Wiggle(p->age, p->phase, 24, 3);
    if (t->speedWiggle != 0.0f)
        s += t->speedWiggle * Particle_Wiggle(p->age, p->phase, 20, 4);
    // Skips the trigonometry while the angle stays the same; the negated test also lets the NaN
    // from birth through.
    if (!(a == p->motionAngle))
        TurnMotion(a, p);
    p->x += p->motionCos * s;
    p->y -= p->motionSin * s;
}

void Particle_LookPass(const ParticleType* t, Particle* p)
{
    if (t == nullptr)
        return;
    p->size += t->sizeIncrease;
    if (p->size < 0.0f)
        p->size = 0.0f;
    // Has to return before AgeFraction, which would divide by a life of 0.
    if (p->life <= 0) {
        Particle_UpdateColour(*t, p);
        p->alpha = t->alphaMiddle;
        return;
    }
    // One age fraction serves the colour rule and the alpha.
    const float f = AgeFraction(*p);
    // Life is known to be above 0 here, so a positive age can go straight to the ageing rule
    // without working out f twice.
    if (p->age > 0)
        AgedColour(*t, f, p);
    else
        Particle_UpdateColour(*t, p);
    // Alpha runs from start to middle over the first half of life, then from middle to end. With
    // alphas 0, 1, 0 and age 75 of life 100, f is 1.5 and alpha is 0.5 × 1 + 0.5 × 0 = 0.5.
    if (f < 1.0f)
        p->alpha = (1.0f - f) * t->alphaStart + f * t->alphaMiddle;
    else
        p->alpha = (2.0f - f) * t->alphaMiddle + (f - 1.0f) * t->alphaEnd;
}

ParticleDrawn Particle_DrawnValues(const ParticleType& t, const Particle& p, int32_t frameCount)
{
    ParticleDrawn d;
    float size = p.size;
    if (t.sizeWiggle != 0.0f)
        size += t.sizeWiggle * Particle_Wiggle(p.age, p.phase, 16, 1);
    d.xScale = t.xScale * size;
    d.yScale = t.yScale * size;
    d.angle = p.orientation;
    // Uses the stored direction, without the direction wiggle of the motion pass.
    if (t.relative)
        d.angle += p.direction;
    if (t.orientationWiggle != 0.0f)
        d.angle += t.orientationWiggle * Particle_Wiggle(p.age, p.phase, 16, 2);
    d.frame = p.startFrame;
    if (t.animate) {
        // Stretching spreads the frames over the whole life: 8 frames at age 50 of 100 add 4. The
        // product is taken in 64 bits so it cannot overflow, and a life of 0 keeps the start
        // frame. Without stretching, the frame advances by one per step of age. Neither result is
        // wrapped to frameCount here.
        if (t.stretch)
            d.frame = p.life > 0 ? int32_t(p.startFrame + int64_t(frameCount) * p.age / p.life) : p.startFrame;
        else
            d.frame = int32_t(int64_t(p.startFrame) + p.age);
    }
    return d;
}
