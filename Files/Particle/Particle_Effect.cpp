/*
 * Produces effects by writing settings into shared particle types and then creating particles of
 * those types. Effect_Create has Effect_Init supply whatever systems or types are missing, takes
 * one time factor for the whole call, and sets up a type through TypeSetter before it makes
 * particles from it. The ids live in file-level state that later calls use again, and the two
 * Forget functions drop that state without destroying anything.
 */
#include "Files/Particle/Particle_Effect.h"

#include <cmath>

#include "Files/Base/Random.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_FrameClock.h"
#include "Files/Base/RunState.h"

namespace {

// Six explosion types, three sizes for each of nine kinds, and one each for rain and snow: 6 + 27
// + 2 = 35. The first-type constants below must stay in step with this.
constexpr int kTypeCount = 35;
// First type of each kind in the making order (explosions take two a size).
constexpr int kExplosion = 0, kRing = 6, kEllipse = 9, kFirework = 12, kSmoke = 15, kSmokeUp = 18, kStar = 21,
              kSpark = 24, kFlare = 27, kCloud = 30, kRain = 33, kSnow = 34;

int32_t s_below = -1, s_above = -1;
bool s_typesMade = false;
int32_t s_types[kTypeCount];

void CreateTypes()
{
    for (int32_t& type : s_types)
        type = ParticleType_Create();
    s_typesMade = true;
}

// 0 small, 1 medium, 2 large.
int SizeIndex(int32_t size) { return size == 0 ? 0 : size == 2 ? 2 : 1; }

// Fields an effect sets on its type; the ones it does not name keep their values.
struct TypeSetter {
    // Points straight at the type, so each setter takes effect at once without going through the
    // ParticleType_Set functions.
    ParticleType* t;
    TypeSetter& Shape(int32_t shape)
    {
        t->shape = shape;
        t->sprite = -1;
        return *this;
    }
    TypeSetter& Size(float min, float max, float increase)
    {
        t->sizeMin = min;
        t->sizeMax = max;
        t->sizeIncrease = increase;
        return *this;
    }
    TypeSetter& Scale(float x, float y)
    {
        t->xScale = x;
        t->yScale = y;
        return *this;
    }
    TypeSetter& Orientation(float min, float max)
    {
        t->orientationMin = min;
        t->orientationMax = max;
        return *this;
    }
    TypeSetter& Direction(float min, float max)
    {
        t->directionMin = min;
        t->directionMax = max;
        return *this;
    }
    TypeSetter& Speed(float min, float max, float increase)
    {
        t->speedMin = min;
        t->speedMax = max;
        t->speedIncrease = increase;
        return *this;
    }
    TypeSetter& Alpha(float start, float middle, float end)
    {
        t->alphaStart = start;
        t->alphaMiddle = middle;
        t->alphaEnd = end;
        return *this;
    }
    TypeSetter& Alpha2(float start, float end) { return Alpha(start, (start + end) / 2.0f, end); }
    TypeSetter& Life(int32_t min, int32_t max)
    {
        t->lifeMin = min;
        t->lifeMax = max;
        return *this;
    }
};

// Without a current room this gives 0, and rain and snow then get a life of 0 steps.
float RoomValue(bool width)
{
    const CRoom* room = Room_Current();
    return room ? float(width ? room->width : room->height) : 0.0f;
}

} // namespace

int32_t Effect_BelowSystem() { return s_below; }
int32_t Effect_AboveSystem() { return s_above; }
int32_t Effect_Type(int index) { return s_typesMade && index >= 0 && index < kTypeCount ? s_types[index] : -1; }
// The old ids stay in s_types, but Effect_Type hides them and CreateTypes overwrites them at the
// next effect.
void Effect_ForgetTypes() { s_typesMade = false; }

void Effect_ForgetSystems()
{
    s_below = -1;
    s_above = -1;
}

void Effect_Clear()
{
    ParticleSystem_ClearParticles(s_below);
    ParticleSystem_ClearParticles(s_above);
}

// Each part is checked by itself, so repeated calls change nothing, and a system that a script
// destroyed comes back with its depth while the other is left alone.
void Effect_Init()
{
    const bool layers = g_GameHeader.newFormat;
    if (!ParticleSystem_Exists(s_below)) {
        s_below = ParticleSystem_Create(-1, true);
        ParticleSystem_SetDepth(s_below, layers ? 50.0f : 100000.0f);
    }
    if (!ParticleSystem_Exists(s_above)) {
        s_above = ParticleSystem_Create(-1, true);
        ParticleSystem_SetDepth(s_above, layers ? -15000.0f : -100000.0f);
    }
    if (!s_typesMade)
        CreateTypes();
}

float Effect_TimeFactor()
{
    int32_t speed = 0;
    if (g_GameHeader.newFormat)
        speed = int32_t(g_FrameClock.GetFPS());
    else if (const CRoom* room = Room_Current())
        speed = room->speed;
    const int32_t fps = g_RunState.fps;
    // Speed 60 at 60 frames is a ratio of 1, so the factor is 30 / 60 = 0.5. Speed 60 at only 40
    // frames is 1.5, so the frames really reached count instead: 30 / 40 = 0.75.
    if (speed > 30 && fps > 30)
        return float(speed) / float(fps) < 1.2f ? 30.0f / float(speed) : 30.0f / float(fps);
    return 1.0f;
}

void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour)
{
    Effect_Init();
    const int32_t system = below ? s_below : s_above;
    const float f = Effect_TimeFactor();
    // Lives are divided by the factor and speeds multiplied by it: at 0.5 a life of 10 becomes 20
    // steps and a speed of 4 becomes 2, so a steady particle still covers 40 pixels.
    auto L = [f](float n) { return int32_t(std::lround(n / f)); };
    const int s = SizeIndex(size);
    // A type a script destroyed is made again.
    auto type = [](int index) {
        // The new id goes into s_types, where make() reads it, so type() has to run before make()
        // for the same index.
        if (!ParticleType_Exists(s_types[index]))
            s_types[index] = ParticleType_Create();
        return TypeSetter{ParticleType_Get(s_types[index])};
    };
    auto make = [&](int index, int32_t number, uint32_t c) {
        ParticleSystem_CreateParticlesColour(system, x, y, s_types[index], c, number);
    };
    switch (kind) {
    case EF_EXPLOSION: {
        static const float kSize[3] = {0.1f, 0.3f, 0.4f}, kBurstGrow[3] = {0.05f, 0.1f, 0.2f},
                           kCoreGrow[3] = {0.1f, 0.2f, 0.4f}, kSpeed[3] = {2, 4, 7}, kSlow[3] = {-0.1f, -0.18f, -0.2f},
                           kLifeMin[3] = {10, 12, 15}, kLifeMax[3] = {15, 17, 20};
        // Size 2 gives burst 4 and core 5, the last pair before kRing.
        const int burst = kExplosion + 2 * s, core = burst + 1;
        type(burst)
            .Shape(PT_SHAPE_EXPLOSION)
            .Size(kSize[s], kSize[s], kBurstGrow[s] * f)
            .Orientation(0, 360)
            .Direction(0, 360)
            .Speed(kSpeed[s] * f, kSpeed[s] * f, kSlow[s] * f)
            .Alpha2(0.6f, 0.0f)
            .Life(L(kLifeMin[s]), L(kLifeMax[s]));
        make(burst, 20, colour);
        type(core)
            .Shape(PT_SHAPE_EXPLOSION)
            .Size(kSize[s], kSize[s], kCoreGrow[s] * f)
            .Orientation(0, 360)
            .Alpha2(0.8f, 0.0f)
            .Life(L(kLifeMax[s]), L(kLifeMax[s]));
        // The core is black (colour 0); only the burst takes the caller's colour.
        make(core, 1, 0);
        break;
    }
    case EF_RING:
    case EF_ELLIPSE: {
        static const float kRingGrow[3] = {0.15f, 0.25f, 0.4f}, kEllipseGrow[3] = {0.2f, 0.35f, 0.6f},
                           kLifeMin[3] = {10, 13, 18}, kLifeMax[3] = {12, 15, 20};
        const bool ring = kind == EF_RING;
        const int index = (ring ? kRing : kEllipse) + s;
        TypeSetter t = type(index);
        // Starts at size 0 and grows: at factor 1 the medium ring gains 0.25 a step for 13 to 15
        // steps and ends at about 3.25 to 3.75.
        t.Shape(PT_SHAPE_RING)
            .Size(0, 0, (ring ? kRingGrow[s] : kEllipseGrow[s]) * f)
            .Alpha2(1.0f, 0.0f)
            .Life(L(kLifeMin[s]), L(kLifeMax[s]));
        if (!ring)
            t.Scale(1.0f, 0.5f);
        make(index, 1, colour);
        break;
    }
    case EF_FIREWORK: {
        static const float kSpeedMax[3] = {3, 6, 8}, kLifeMin[3] = {15, 20, 30}, kLifeMax[3] = {25, 30, 40},
                           kGravity[3] = {0.1f, 0.15f, 0.17f};
        static const int32_t kCount[3] = {75, 150, 250};
        const int index = kFirework + 1;
        TypeSetter t = type(index);
        t.Shape(PT_SHAPE_FLARE)
            .Size(0.1f, 0.2f, 0)
            .Speed(0.5f * f, kSpeedMax[s] * f, 0)
            .Direction(0, 360)
            .Alpha2(1.0f, 0.4f)
            .Life(L(kLifeMin[s]), L(kLifeMax[s]));
        t.t->gravityAmount = kGravity[s] * f;
        // Angles run anticlockwise from the right, so 270 pulls down the room.
        t.t->gravityDirection = 270.0f;
        make(index, kCount[s], colour);
        break;
    }
    case EF_SMOKE:
    case EF_SMOKEUP: {
        static const float kSizeMin[3] = {0.2f, 0.4f, 0.4f}, kSizeMax[3] = {0.4f, 0.7f, 1.0f}, kLife[3] = {25, 30, 50},
                           kUpMin[3] = {3, 5, 6}, kUpMax[3] = {4, 6, 7};
        static const int32_t kCount[3] = {6, 11, 16}, kRadius[3] = {5, 15, 30};
        const bool up = kind == EF_SMOKEUP;
        const int index = (up ? kSmokeUp : kSmoke) + s;
        TypeSetter t = type(index);
        t.Shape(PT_SHAPE_EXPLOSION)
            .Size(kSizeMin[s], kSizeMax[s], -0.01f * f)
            .Alpha2(0.4f, 0.0f)
            .Life(L(kLife[s]), L(kLife[s]));
        // Plain smoke sets no speed. The two kinds have types of their own, so the rise written
        // here doesn't reach it.
        if (up) {
            t.t->speedMin = kUpMin[s] * f;
            t.t->speedMax = kUpMax[s] * f;
            t.Direction(90, 90);
        }
        const int32_t r = kRadius[s];
        for (int32_t k = 0; k < kCount[s]; ++k) {
            // Drawn in two statements because C++ doesn't fix the order in which call arguments
            // are evaluated. The first number goes to y and the second to x.
            const int32_t i = Random_Int(2 * r);
            const int32_t j = Random_Int(2 * r);
            ParticleSystem_CreateParticlesColour(system, x - float(r) + float(j), y - float(r) + float(i), s_types[index],
                                                 colour, 1);
        }
        break;
    }
    case EF_STAR:
    case EF_SPARK:
    case EF_FLARE: {
        static const float kSize[3] = {0.4f, 0.75f, 1.2f}, kGrow[3] = {-0.02f, -0.03f, -0.04f}, kLife[3] = {20, 25, 30};
        const int first = kind == EF_STAR ? kStar : kind == EF_SPARK ? kSpark : kFlare;
        const int32_t shape = kind == EF_STAR ? PT_SHAPE_STAR : kind == EF_SPARK ? PT_SHAPE_SPARK : PT_SHAPE_FLARE;
        // Shrinks to nothing as the life ends: 0.4 - 0.02 * 20, 0.75 - 0.03 * 25 and 1.2 - 0.04 *
        // 30 are all 0. Apart from rounding, the factor cancels out.
        type(first + s)
            .Shape(shape)
            .Size(kSize[s], kSize[s], kGrow[s] * f)
            .Orientation(0, 360)
            .Life(L(kLife[s]), L(kLife[s]));
        make(first + s, 1, colour);
        break;
    }
    case EF_CLOUD: {
        static const float kSize[3] = {2, 4, 8};
        type(kCloud + s)
            .Shape(PT_SHAPE_EXPLOSION)
            .Size(kSize[s], kSize[s], 0)
            .Scale(1.0f, 0.5f)
            .Alpha(0.0f, 0.3f, 0.0f)
            .Life(L(100), L(100));
        make(kCloud + s, 1, colour);
        break;
    }
    case EF_RAIN:
    case EF_SNOW: {
        const bool rain = kind == EF_RAIN;
        const int index = rain ? kRain : kSnow;
        TypeSetter t = type(index);
        // The life grows with the room so that the fall can cross it: at height 480 and factor 1
        // rain lives 96 steps at speed 7, a path of 672 pixels. At factor 0.5 it is 192 steps at
        // 3.5, the same path.
        const int32_t life = int32_t(std::lround(RoomValue(false) * (rain ? 0.2f : 0.5f) / f));
        if (rain) {
            t.Shape(PT_SHAPE_LINE).Size(0.2f, 0.3f, 0).Orientation(0, 0).Direction(260, 260).Alpha(0.4f, 0.4f, 0.4f);
            t.t->relative = true;
            t.t->speedMin = t.t->speedMax = 7.0f * f;
        } else {
            t.Shape(PT_SHAPE_SNOW).Size(0.1f, 0.25f, 0).Alpha(0.6f, 0.6f, 0.6f).Orientation(0, 360).Direction(240, 300);
            t.t->directionWiggle = 20.0f;
            t.t->speedMin = 2.5f * f;
            t.t->speedMax = 3.0f * f;
        }
        t.Life(life, life);
        static const int32_t kRainCount[3] = {2, 5, 9}, kSnowCount[3] = {1, 3, 7};
        const int32_t count = rain ? kRainCount[s] : kSnowCount[s];
        const float w = RoomValue(true);
        for (int32_t k = 0; k < count; ++k) {
            const float q = float(Random_Real(20.0));
            const float r = float(Random_Real(1.0));
            // The caller's x and y aren't used. In a room 1000 wide, rain starts between 0 and
            // 1200 and snow between -60 and 1140, both 10 to 30 pixels above the top edge. Rain
            // drifts left at 260 degrees, so the extra width lets it reach the right side too.
            const float px = r * 1.2f * w - (rain ? 0.0f : 60.0f);
            ParticleSystem_CreateParticlesColour(system, px, q - 30.0f, s_types[index], colour, 1);
        }
        break;
    }
    // An unknown kind makes no particles, though the systems and types exist by now.
    default: break;
    }
}
