#pragma once
// The scripts' random source: WELL512 seeded through a linear congruential
// sequence, with the mixing mask of the current (0xDA442D24) or the old
// (0xDA442D20) runner. Seeded with 0 before the program entry runs.
// Also the C library's own generator of the runner: the classic one with
// RAND_MAX 32767, kept apart from the WELL512 state.
#include <cstdint>

struct RandomGenerator {
    uint32_t state[16];
    uint32_t index;
    int32_t seed;
    uint32_t mask;
};

extern RandomGenerator g_RandomGenerator;

// Seeds the generator; returns the seed.
int32_t Random_SetSeed(int32_t seed);
// The generator as the process starts it: seed 0, the current mask. Every game
// start begins with it, so that a game started again runs as the first did.
void Random_Reset();
// The last seed given.
int32_t Random_GetSeed();
// Selects the old runner's mask (true) or the current one.
void Random_UseOldVersion(bool old);
uint32_t Random_Next();
// A value in [0, x) for positive x.
double Random_Real(double x);
// A value in [0, |n|); 0 for n = 0.
int32_t Random_Int(int32_t n);

// The C library generator: x = x * 214013 + 2531011; result (x >> 16) & 0x7FFF.
constexpr int kCRandMax = 32767;
void CRand_Seed(uint32_t seed);
int CRand_Next();
