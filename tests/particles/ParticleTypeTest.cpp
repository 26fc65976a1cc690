// Particle types and one particle's behaviour: the type table and its
// defaults, the random ranges, birth values with a fixed seed, the colour
// modes, the wiggles, and the life, motion and look passes against numbers
// worked out by hand.
#include <algorithm>
#include <cmath>

#include "Files/Base/Random.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"

#include <gtest/gtest.h>

namespace {

class ParticleTypeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Particle_FreeAll();
        Random_SetSeed(12345);
    }
    void TearDown() override { Particle_FreeAll(); }
    // The next uniform draws of a generator seeded as the test seeds it.
    static std::vector<double> Draws(int count, int32_t seed = 12345)
    {
        Random_SetSeed(seed);
        std::vector<double> r;
        for (int i = 0; i < count; ++i)
            r.push_back(Random_Real(1.0));
        Random_SetSeed(seed);
        return r;
    }
    static Particle Born(int32_t type, float x = 0, float y = 0)
    {
        Particle p{};
        Particle_Init(x, y, type, &p);
        return p;
    }
};

TEST_F(ParticleTypeTest, ANewTypeDrawsWhitePixelsOfSizeOneForAHundredStepsAtRest)
{
    const int32_t id = ParticleType_Create();
    const ParticleType& t = *ParticleType_Get(id);
    EXPECT_EQ(t.sprite, -1);
    EXPECT_EQ(t.shape, PT_SHAPE_PIXEL);
    EXPECT_TRUE(t.animate);
    EXPECT_EQ(t.sizeMin, 1.0f);
    EXPECT_EQ(t.sizeMax, 1.0f);
    EXPECT_EQ(t.lifeMin, 100);
    EXPECT_EQ(t.lifeMax, 100);
    EXPECT_EQ(t.speedMax, 0.0f);
    EXPECT_EQ(t.gravityDirection, 270.0f);
    EXPECT_EQ(t.colourMode, 0);
    EXPECT_EQ(t.colour[0], 0xFFFFFF);
    EXPECT_EQ(t.colour[2], 0xFFFFFF);
    EXPECT_EQ(t.colour[3], 0);
    EXPECT_EQ(t.alphaStart, 1.0f);
    EXPECT_EQ(t.alphaEnd, 1.0f);
    EXPECT_FALSE(t.additive);
    const Particle p = Born(id, 5, 6);
    EXPECT_TRUE(p.alive);
    EXPECT_EQ(p.life, 100);
    EXPECT_EQ(p.colour, 0xFFFFFFu);
    EXPECT_EQ(p.speed, 0.0f);
    EXPECT_EQ(p.xPrevious, 5.0f);
}

TEST_F(ParticleTypeTest, ClearingKeepsTheAdditiveFlagAndTheLastThreeColourParameters)
{
    const int32_t id = ParticleType_Create();
    ParticleType_SetColourRGB(id, 1, 2, 3, 4, 5, 6);
    ParticleType_SetBlend(id, true);
    ParticleType_SetSize(id, 3, 4, 0.5f, 1);
    ParticleType_Reset(id);
    const ParticleType& t = *ParticleType_Get(id);
    EXPECT_TRUE(t.additive);
    EXPECT_EQ(t.colourMode, 0);
    EXPECT_EQ(t.colour[0], 0xFFFFFF);
    EXPECT_EQ(t.colour[3], 4);
    EXPECT_EQ(t.colour[5], 6);
    EXPECT_EQ(t.sizeMin, 1.0f);
}

TEST_F(ParticleTypeTest, TheTableReusesTheFirstFreedSlotAndIgnoresMissingIds)
{
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Create(), 2);
    ParticleType_Destroy(1);
    EXPECT_FALSE(ParticleType_Exists(1));
    EXPECT_FALSE(ParticleType_Exists(-1));
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_TableSize(), 3);
    ParticleType_SetSize(7, 1, 2, 3, 4); // nothing happens
    ParticleType_Destroy(-5);
}

TEST_F(ParticleTypeTest, AnInvertedOrEmptyRangeGivesItsMinimumWithoutADraw)
{
    Random_SetSeed(99);
    const uint32_t next = (Random_Next(), Random_Next());
    Random_SetSeed(99);
    Random_Next();
    EXPECT_EQ(Particle_RandomRange(5, 3, PS_DISTR_LINEAR), 5.0f);
    EXPECT_EQ(Particle_RandomRange(2, 2, PS_DISTR_GAUSSIAN), 2.0f);
    EXPECT_EQ(Random_Next(), next);
}

TEST_F(ParticleTypeTest, TheThreeDistributionsStayInTheRangeAndClusterAsTheyShould)
{
    int middle[3] = {}, total = 4000;
    for (int distribution = 0; distribution < 3; ++distribution)
        for (int i = 0; i < total; ++i) {
            const float v = Particle_RandomRange(10, 20, distribution);
            ASSERT_GE(v, 10.0f);
            ASSERT_LE(v, 20.0f);
            if (v > 13.3f && v < 16.7f) ++middle[distribution];
        }
    // Uniform: about a third in the middle third; gaussian more, inverse gaussian less.
    EXPECT_NEAR(middle[0], total / 3, total / 20);
    EXPECT_GT(middle[1], total * 6 / 10);
    EXPECT_LT(middle[2], total / 4);
}

TEST_F(ParticleTypeTest, BirthDrawsItsRandomNumbersInTheirOrder)
{
    const int32_t id = ParticleType_Create();
    ParticleType_SetSpeed(id, 1, 3, 0, 0);
    ParticleType_SetDirection(id, 0, 90, 0, 0);
    ParticleType_SetOrientation(id, 10, 20, 0, 0, false);
    ParticleType_SetLife(id, 30, 40);
    ParticleType_SetSize(id, 0.5f, 1.5f, 0, 0);
    ParticleType_SetSprite(id, -1, true, false, true);
    ParticleType_SetAlpha2(id, 0.8f, 0.2f);
    const std::vector<double> r = Draws(5);
    Random_SetSeed(12345);
    Particle p = Born(id, 7, 8);
    // The two integer draws come after the five reals.
    Random_SetSeed(12345);
    for (int i = 0; i < 5; ++i) Random_Real(1.0);
    const int32_t frame = Random_Int(10000), phase = Random_Int(100000);
    EXPECT_FLOAT_EQ(p.speed, float(1 + 2 * r[0]));
    EXPECT_FLOAT_EQ(p.direction, float(90 * r[1]));
    EXPECT_FLOAT_EQ(p.orientation, float(10 + 10 * r[2]));
    EXPECT_EQ(p.life, int32_t(30 + 10 * r[3]));
    EXPECT_FLOAT_EQ(p.size, float(0.5 + r[4]));
    EXPECT_EQ(p.startFrame, frame);
    EXPECT_EQ(p.phase, phase);
    EXPECT_EQ(p.age, 0);
    EXPECT_FLOAT_EQ(p.alpha, 0.8f);
    EXPECT_FLOAT_EQ(ParticleType_Get(id)->alphaMiddle, 0.5f);
}

// Over whole lives, the colour of modes 1 and 2 and the alpha are the rule's
// blends of age / life and 2 x age / life, through the colour rule alone and
// through the look pass alike.
TEST_F(ParticleTypeTest, ColourAndAlphaFollowTheAgeOverWholeLives)
{
    const int32_t two = ParticleType_Create(), three = ParticleType_Create();
    ParticleType_SetColour2(two, 0x1080F0, 0xF00810);
    ParticleType_SetColour3(three, 0x40A0FF, 0x40FF40, 0xFF4040);
    ParticleType_SetAlpha3(three, 1, 0.8f, 0);
    for (int32_t life : {3, 7, 100, 1000003}) {
        for (int32_t age = 1; age <= std::min(life + 2, 300); ++age) {
            Particle p = Born(two);
            p.life = life;
            p.age = age;
            Particle_UpdateColour(*ParticleType_Get(two), &p);
            ASSERT_EQ(p.colour, Colour_Merge(0x1080F0, 0xF00810, std::min(float(age) / float(life), 1.0f))) << age;
            p = Born(three);
            p.life = life;
            p.age = age;
            Particle_LookPass(ParticleType_Get(three), &p);
            const float f = 2.0f * float(age) / float(life);
            const uint32_t colour = f > 2.0f   ? 0xFF4040u
                                    : f >= 1.0f ? Colour_Merge(0x40FF40, 0xFF4040, f - 1.0f)
                                                : Colour_Merge(0x40A0FF, 0x40FF40, f);
            ASSERT_EQ(p.colour, colour) << life << " " << age;
            ASSERT_EQ(p.alpha, f < 1.0f ? (1.0f - f) * 1.0f + f * 0.8f : (2.0f - f) * 0.8f + (f - 1.0f) * 0.0f) << age;
        }
    }
}

TEST_F(ParticleTypeTest, ColourModesAtBirthAndOverLife)
{
    const int32_t id = ParticleType_Create();
    // Mode 1: red to blue; halfway is (128, 0, 128) with the halves rounded to even.
    ParticleType_SetColour2(id, 0x0000FF, 0xFF0000);
    Particle p = Born(id);
    p.life = 10;
    EXPECT_EQ(p.colour, 0x0000FFu);
    p.age = 5;
    Particle_UpdateColour(*ParticleType_Get(id), &p);
    EXPECT_EQ(p.colour, 0x800080u);
    p.age = 14;
    Particle_UpdateColour(*ParticleType_Get(id), &p);
    EXPECT_EQ(p.colour, 0xFF0000u);
    // Mode 2: the middle colour at half life, a quarter of the way to the end at 5/8.
    ParticleType_SetColour3(id, 0x0000FF, 0x00FF00, 0xFF0000);
    p.age = 5;
    Particle_UpdateColour(*ParticleType_Get(id), &p);
    EXPECT_EQ(p.colour, 0x00FF00u);
    p.age = 2; // f = 0.4: 0.6 red, 0.4 green
    Particle_UpdateColour(*ParticleType_Get(id), &p);
    EXPECT_EQ(p.colour, 0x006699u);
    p.age = 20;
    Particle_UpdateColour(*ParticleType_Get(id), &p);
    EXPECT_EQ(p.colour, 0xFF0000u);
    // Mode 3: each channel truncated from its range, red first.
    ParticleType_SetColourRGB(id, 10, 20, 100, 200, 0, 255);
    std::vector<double> r = Draws(3);
    p = Born(id);
    const uint32_t red = uint32_t(10 + 10 * r[0]), green = uint32_t(100 + 100 * r[1]), blue = uint32_t(255 * r[2]);
    EXPECT_EQ(p.colour, red | green << 8 | blue << 16);
    // Later steps leave a chosen colour alone.
    p.age = 3;
    const uint32_t chosen = p.colour;
    Particle_UpdateColour(*ParticleType_Get(id), &p);
    EXPECT_EQ(p.colour, chosen);
    // Mode 4: hue, saturation, value through the HSV conversion.
    ParticleType_SetColourHSV(id, 0, 0, 255, 255, 200, 255);
    r = Draws(1);
    p = Born(id);
    const uint8_t hsv[3] = {0, 255, uint8_t(200 + 55 * r[0])};
    EXPECT_EQ(p.colour, Colour_FromHSV(hsv));
    // Mode 5: a random mix of the two.
    ParticleType_SetColourMix(id, 0x000000, 0xFFFFFF);
    r = Draws(1);
    p = Born(id);
    EXPECT_EQ(p.colour, Colour_Merge(0, 0xFFFFFF, float(r[0])));
}

TEST_F(ParticleTypeTest, WigglesRunATriangleOffsetByThePhase)
{
    struct Case {
        int32_t age, phase, n, k;
        float w;
    } cases[] = {
        {0, 0, 16, 1, -1.0f},  {4, 0, 16, 1, 0.0f},  {8, 0, 16, 1, 1.0f},  {12, 0, 16, 1, 0.0f},
        {16, 0, 16, 1, -1.0f}, {0, 5, 24, 3, 0.5f},  {1, 7, 20, 4, 0.8f},  {3, 2, 16, 2, 0.75f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Particle_Wiggle(c.age, c.phase, c.n, c.k), c.w) << c.age << " " << c.phase << " " << c.n;
}

TEST_F(ParticleTypeTest, MotionAddsIncreasesGravityAndTheWiggles)
{
    const int32_t id = ParticleType_Create();
    ParticleType_SetSpeed(id, 2, 2, 0.5f, 0);
    ParticleType_SetDirection(id, 90, 90, 10, 0);
    ParticleType_SetOrientation(id, 0, 0, 3, 0, false);
    Particle p = Born(id, 100, 100);
    Particle_MotionPass(ParticleType_Get(p.type), &p);
    // Speed 2.5 at 100 degrees: cos 100 = -0.173648, sin 100 = 0.984808.
    EXPECT_FLOAT_EQ(p.speed, 2.5f);
    EXPECT_FLOAT_EQ(p.direction, 100.0f);
    EXPECT_FLOAT_EQ(p.orientation, 3.0f);
    EXPECT_NEAR(p.x, 100 - 2.5 * 0.173648, 1e-4);
    EXPECT_NEAR(p.y, 100 - 2.5 * 0.984808, 1e-4);
    EXPECT_EQ(p.xPrevious, 100.0f);

    // Gravity 1 downwards on a particle moving right at 1: speed sqrt 2, direction 315.
    const int32_t fall = ParticleType_Create();
    ParticleType_SetSpeed(fall, 1, 1, 0, 0);
    ParticleType_SetGravity(fall, 1, 270);
    p = Born(fall, 0, 0);
    Particle_MotionPass(ParticleType_Get(p.type), &p);
    EXPECT_NEAR(p.speed, std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(p.direction, 315, 1e-3);
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);

    // A gravity that cancels the motion stops the particle (up to the
    // single-precision sine and cosine) where it is.
    const int32_t stop = ParticleType_Create();
    ParticleType_SetSpeed(stop, 1, 1, 0, 0);
    ParticleType_SetDirection(stop, 90, 90, 0, 0);
    ParticleType_SetGravity(stop, 1, 270);
    p = Born(stop, 0, 0);
    Particle_MotionPass(ParticleType_Get(p.type), &p);
    EXPECT_NEAR(p.speed, 0, 1e-6);
    EXPECT_NEAR(p.y, 0, 1e-6);

    // A speed wiggle of 1 at age 0, phase 0 (w = -1) halts a particle of speed 1 for the step.
    const int32_t wiggle = ParticleType_Create();
    ParticleType_SetSpeed(wiggle, 1, 1, 0, 1);
    p = Born(wiggle, 0, 0);
    p.phase = 0;
    Particle_MotionPass(ParticleType_Get(p.type), &p);
    EXPECT_EQ(p.speed, 1.0f);
    EXPECT_NEAR(p.x, 0, 1e-6);
    // A type that no longer exists does not move its particle.
    ParticleType_Destroy(wiggle);
    Particle_MotionPass(ParticleType_Get(p.type), &p);
    EXPECT_NEAR(p.x, 0, 1e-6);
}

TEST_F(ParticleTypeTest, VectorsBecomeDirectionsWrappedIntoAFullTurn)
{
    struct Case {
        float vx, vy, direction, speed;
    } cases[] = {
        {1, 0, 0, 1}, {0, -2, 90, 2}, {-1, 0, 180, 1}, {0, 3, 270, 3}, {1, 1, 315, std::sqrt(2.0f)}, {-1, -1, 135, std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        Particle p{};
        p.direction = 45;
        Particle_VectorToMotion(c.vx, c.vy, &p);
        EXPECT_NEAR(p.direction, c.direction, 1e-3) << c.vx << "," << c.vy;
        EXPECT_NEAR(p.speed, c.speed, 1e-5);
    }
    Particle p{};
    p.direction = 400; // a zero vector keeps the direction, wrapped
    Particle_VectorToMotion(0, 0, &p);
    EXPECT_NEAR(p.direction, 40, 1e-3);
    EXPECT_EQ(p.speed, 0.0f);
}

TEST_F(ParticleTypeTest, TheLookPassGrowsAndFadesLinearlyOverLife)
{
    const int32_t id = ParticleType_Create();
    ParticleType_SetSize(id, 1, 1, -0.3f, 0);
    ParticleType_SetAlpha2(id, 1, 0);
    ParticleType_SetLife(id, 10, 10);
    Particle p = Born(id);
    const float expected[] = {0.9f, 0.8f, 0.7f, 0.6f};
    for (int step = 1; step <= 4; ++step) {
        p.age = step;
        Particle_LookPass(ParticleType_Get(p.type), &p);
        EXPECT_NEAR(p.alpha, expected[step - 1], 1e-6) << step;
    }
    EXPECT_EQ(p.size, 0.0f); // 1 - 4 x 0.3 stops at 0
    ParticleType_SetAlpha3(id, 0.2f, 0.6f, 1.0f);
    p.age = 7; // f = 1.4: 0.6 x 0.6 + 0.4 x 1.0
    Particle_LookPass(ParticleType_Get(p.type), &p);
    EXPECT_NEAR(p.alpha, 0.76, 1e-6);
    p.life = 0;
    Particle_LookPass(ParticleType_Get(p.type), &p);
    EXPECT_FLOAT_EQ(p.alpha, 0.6f);
}

TEST_F(ParticleTypeTest, DrawnValuesAddTheWigglesTheDirectionAndTheFrame)
{
    const int32_t id = ParticleType_Create();
    ParticleType_SetSize(id, 2, 2, 0, 0.5f);
    ParticleType_SetScale(id, 1, 3);
    ParticleType_SetOrientation(id, 30, 30, 0, 8, true);
    ParticleType_SetSprite(id, 0, true, true, false);
    Particle p = Born(id);
    p.direction = 45;
    p.age = 25;
    p.life = 100;
    p.phase = 0;
    // Size wiggle w(16, 1) at age 25: (25 mod 16) x 4 / 16 = 2.25 -> 0.75; orientation w(16, 2): same.
    const ParticleDrawn d = Particle_DrawnValues(*ParticleType_Get(id), p, 8);
    EXPECT_FLOAT_EQ(d.xScale, 2.375f);
    EXPECT_FLOAT_EQ(d.yScale, 7.125f);
    EXPECT_FLOAT_EQ(d.angle, 30 + 45 + 8 * 0.75f);
    EXPECT_EQ(d.frame, 2); // 8 x 25 / 100
    ParticleType_SetSprite(id, 0, true, false, false);
    EXPECT_EQ(Particle_DrawnValues(*ParticleType_Get(id), p, 8).frame, 25);
    ParticleType_SetSprite(id, 0, false, false, false);
    EXPECT_EQ(Particle_DrawnValues(*ParticleType_Get(id), p, 8).frame, 0);
}

} // namespace
