/*
 * Keeps two independent generators: one with sixteen state words and a moving index, and one with
 * a single word. Seeding fills the sixteen words from the seed, and each draw rewrites two of
 * them. The first generator is initialised at compile time, so draws made before any seeding
 * already follow seed 0.
 */
#include "Files/Base/Random.h"

namespace {

constexpr uint32_t kCurrentMask = 0xDA442D24u;
constexpr uint32_t kOldMask = 0xDA442D20u;

constexpr void Seed(RandomGenerator& g, int32_t s)
{
    g.seed = s;
    int32_t v = s;
    for (uint32_t& word : g.state) {
        // Wrapping signed product, arithmetic shift, bit 31 cleared.
        const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(v) * 214013u + 2531011u);
        // The next word continues from this shortened value, not from the full product. Seed 0
        // gives 2531011 >> 16 = 38 as the first word.
        v = (product >> 16) & 0x7FFFFFFF;
        word = static_cast<uint32_t>(v);
    }
    g.index = 0;
}

constexpr RandomGenerator SeededWithZero()
{
    RandomGenerator g{};
    g.mask = kCurrentMask;
    Seed(g, 0);
    return g;
}

uint32_t g_cRandState = 1;

} // namespace

constinit RandomGenerator g_RandomGenerator = SeededWithZero();

int32_t Random_SetSeed(int32_t seed)
{
    Seed(g_RandomGenerator, seed);
    return seed;
}

// This also drops the old mask, so Random_UseOldVersion must be called again afterwards;
// Random_SetSeed keeps the mask.
void Random_Reset() { g_RandomGenerator = SeededWithZero(); }

int32_t Random_GetSeed()
{
    return g_RandomGenerator.seed;
}

void Random_UseOldVersion(bool old)
{
    g_RandomGenerator.mask = old ? kOldMask : kCurrentMask;
}

uint32_t Random_Next()
{
    RandomGenerator& g = g_RandomGenerator;
    uint32_t a = g.state[g.index];
    uint32_t c = g.state[(g.index + 13) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = g.state[(g.index + 9) & 15];
    c ^= c >> 11;
    a = b ^ c;
    g.state[g.index] = a;
    const uint32_t d = a ^ ((a << 5) & g.mask);
    // Adding 15 modulo 16 steps the index back by one, from 0 to 15.
    g.index = (g.index + 15) & 15;
    a = g.state[g.index];
    g.state[g.index] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return g.state[g.index];
}

double Random_Real(double x)
{
    const double r = static_cast<double>(Random_Next()) * (1.0 / 4294967296.0);
    return x == 1.0 ? r : r * x;
}

int32_t Random_Int(int32_t n)
{
    // Nothing is drawn here, so the sequence does not advance.
    if (n == 0)
        return 0;
    // Negating as unsigned also covers INT32_MIN: the bound is 2147483648 and the largest result
    // still fits.
    const uint32_t bound = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    return static_cast<int32_t>(Random_Next() % bound);
}

void CRand_Seed(uint32_t seed)
{
    g_cRandState = seed;
}

int CRand_Next()
{
    g_cRandState = g_cRandState * 214013u + 2531011u;
    return static_cast<int>((g_cRandState >> 16) & 0x7FFF);
}
