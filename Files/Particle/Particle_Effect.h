#pragma once
// Effects: ready-made particle bursts (explosions, rings, fireworks, smoke,
// rain, snow and the rest) in two systems of their own, one far below and one
// far above the instances, made with their 35 types by the first effect.
// Lives are counted in steps of a 30-steps-a-second game: faster rooms scale
// them (Effect_TimeFactor). Main thread only.
#include <cstdint>

enum EffectKind : int32_t {
    EF_EXPLOSION = 0,
    EF_RING,
    EF_ELLIPSE,
    EF_FIREWORK,
    EF_SMOKE,
    EF_SMOKEUP,
    EF_STAR,
    EF_SPARK,
    EF_FLARE,
    EF_CLOUD,
    EF_RAIN,
    EF_SNOW,
};
// Sizes: 0 small, 2 large, any other medium.

// Makes an effect in the below system (below) or the above system.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// Empties both systems (effect_clear and every room start).
void Effect_Clear();
// Makes the two systems and the types when missing.
void Effect_Init();
// 30 / room speed (or 30 / frames counted) in rooms faster than 30 steps a
// second that run above 30 frames a second; else 1.
float Effect_TimeFactor();
// The ids of the two systems (-1 before the first effect).
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
// The effect type of a table position (0 to 34 in the making order), -1 before they are made.
int32_t Effect_Type(int index);

// The type table was freed: the next effect makes the types again.
void Effect_ForgetTypes();
// The system table was freed: the next effect makes its systems again.
void Effect_ForgetSystems();
