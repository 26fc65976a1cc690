/*
 * Pins the exact numbers that two pseudo-random generators give, so a change of algorithm or
 * seeding shows up as a failed comparison. The tests share g_RandomGenerator, so each of them
 * seeds before it draws and depends on no earlier test. Drawing moves the generator on, which
 * makes the order of calls part of what is checked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Base/Random.h"

namespace {

// Moves the shared generator on by count steps, so two calls in a row return neighbouring
// stretches of one sequence.
std::vector<uint32_t> Draw(int count)
{
    std::vector<uint32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(Random_Next());
    return values;
}

// Expected values come from a separate reference implementation of the
// generator written from its description (not from this code).
struct SeedCase {
    int32_t seed;
    // State words right after seeding, before the first draw.
    uint32_t firstWords[3];
    std::vector<uint32_t> draws;
};

TEST(Random, SequencesForFixedSeeds)
{
    const SeedCase cases[] = {
        {0, {0x26, 0xA2, 0x237}, {0xCDC05DCF, 0xF6780AEF, 0x41457DF1, 0xA5BC7F31, 0xE07406E7, 0x89D19EA2}},
        {1, {0x29, 0xAC, 0x258}, {0x176C4976, 0x67312AE8, 0xE23C7AB9, 0x63FD35A0, 0x041D9375, 0xB385E392}},
        {-7, {0xF, 0x57, 0x142}, {0x3A309741, 0x881D6D40, 0x591C37E0, 0x8A39F570, 0xC21186C7, 0xB44099F0}},
        // Products that wrap negative: bits 16 to 30 set by the arithmetic shift, bit 31 clear.
        {12345, {0x7FFF9DA0, 0x3EE6, 0x7FFFCD8C}, {0x6645F496, 0x2034EB28, 0x82082B01, 0x7A69ECF3, 0x6CE1A31E, 0x0AB9B14F}},
        {2101988, {0x7FFFBD76, 0x7FFFA6DC, 0x5D0E}, {0xC211DAB9, 0x294915E0, 0xDD6CDF0F, 0x6805CA25, 0x5875BE42, 0x9035C945}},
        {INT32_MIN, {0x7FFF8026, 0x7FFFDEA4, 0x1336}, {0xF6F416D3, 0x4D7DCC2D, 0xFF00B921, 0xF52D15B0, 0x237C7CCB, 0xFF2D3BE1}},
    };
    for (const SeedCase& c : cases) {
        EXPECT_EQ(Random_SetSeed(c.seed), c.seed);
        EXPECT_EQ(Random_GetSeed(), c.seed);
        // Compares only the leading 12 bytes of the state, and must come before Draw, which moves
        // the generator on.
        EXPECT_EQ(std::memcmp(g_RandomGenerator.state, c.firstWords, sizeof(c.firstWords)), 0) << c.seed;
        EXPECT_EQ(g_RandomGenerator.index, 0u);
        EXPECT_EQ(Draw(static_cast<int>(c.draws.size())), c.draws) << c.seed;
        // By now six values have been drawn, so this shows that seeding a used generator starts
        // the same sequence again.
        Random_SetSeed(c.seed);
        EXPECT_EQ(Draw(static_cast<int>(c.draws.size())), c.draws) << "reseeded " << c.seed;
    }
}

// Copied during static initialisation, before any test reseeds.
const RandomGenerator kAtStart = g_RandomGenerator;

TEST(Random, ProgramStartsSeededWithZero)
{
    // Earlier tests may have left another seed behind; this brings the live state back to the one
    // the start-up copy should match.
    Random_SetSeed(0);
    EXPECT_EQ(kAtStart.seed, 0);
    EXPECT_EQ(kAtStart.index, 0u);
    EXPECT_EQ(kAtStart.mask, 0xDA442D24u);
    EXPECT_EQ(std::memcmp(kAtStart.state, g_RandomGenerator.state, sizeof(kAtStart.state)), 0);
}

TEST(Random, OldMaskKeepsTheStateDrawnSoFar)
{
    Random_SetSeed(42);
    Draw(3);
    RandomGenerator before = g_RandomGenerator;
    Random_UseOldVersion(true);
    EXPECT_EQ(g_RandomGenerator.mask, 0xDA442D20u);
    EXPECT_EQ(std::memcmp(before.state, g_RandomGenerator.state, sizeof(before.state)), 0);
    EXPECT_EQ(before.index, g_RandomGenerator.index);
    // The two masks differ only in bit 2, which (a << 5) never carries: the
    // sequences agree.
    std::vector<uint32_t> oldDraws = Draw(5);
    Random_UseOldVersion(false);
    EXPECT_EQ(g_RandomGenerator.mask, 0xDA442D24u);
    // Replays the path to the same point: seed 42, three draws skipped, then draws four to eight
    // are compared with those made under the old mask.
    Random_SetSeed(42);
    Draw(3);
    EXPECT_EQ(Draw(5), oldDraws);
}

TEST(Random, IntAndRealRanges)
{
    Random_SetSeed(99);
    std::vector<int32_t> six;
    for (int i = 0; i < 10; ++i)
        six.push_back(Random_Int(6));
    EXPECT_EQ(six, (std::vector<int32_t>{1, 0, 5, 2, 3, 2, 4, 4, 2, 5}));
    // A negative bound gives the same values as its magnitude, so -6 repeats the ten results of 6
    // from the same seed.
    Random_SetSeed(99);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Random_Int(-6), six[i]);
    EXPECT_EQ(Random_Int(0), 0);
    Random_SetSeed(5);
    for (int i = 0; i < 1000; ++i) {
        // INT32_MIN has no positive counterpart in 32 bits. The unsigned comparison fails for a
        // negative result, since its top bit would be set.
        EXPECT_LT(static_cast<uint32_t>(Random_Int(INT32_MIN)), 0x80000000u);
        const int32_t v = Random_Int(3);
        ASSERT_TRUE(v >= 0 && v < 3);
    }
    Random_SetSeed(99);
    EXPECT_DOUBLE_EQ(Random_Real(10.0), 7.252207838464528);
    EXPECT_DOUBLE_EQ(Random_Real(10.0), 4.5972366677597165);
    // With the same seed the first result for 10.0 is 7.25..., and here 0.725...: the argument
    // scales one and the same fraction.
    Random_SetSeed(99);
    const double unit = Random_Real(1.0);
    EXPECT_DOUBLE_EQ(unit, 0.7252207838464528);
}

TEST(CRand, ClassicGenerator)
{
    CRand_Seed(1);
    const int first[] = {41, 18467, 6334, 26500, 19169};
    for (int v : first)
        EXPECT_EQ(CRand_Next(), v);
    // Seeding in the middle of a sequence starts a new one; nothing of the five earlier values
    // carries over.
    CRand_Seed(2101988);
    const int restart[] = {15734, 17252, 2291, 16046, 9465};
    for (int v : restart)
        EXPECT_EQ(CRand_Next(), v);
    for (int i = 0; i < 1000; ++i) {
        const int v = CRand_Next();
        // The upper limit is inclusive here, unlike the bound of Random_Int.
        ASSERT_TRUE(v >= 0 && v <= kCRandMax);
    }
}

} // namespace
