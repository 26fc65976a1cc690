#pragma once
// The "Math.." group of built-in functions (numbers, random draws, type tests,
// strings and arrays) and the direct-call forms that compiled code uses
// without building argument values. A built-in and its direct-call form
// compute the same result from the same inputs.
//
// InitMathFunctions: numbers, random draws, type tests, strings, arrays, with the Math_* direct
// calls.
#include <cstdint>

#include "Files/Code/Code_ValueOperators.h"

struct RValue;

// Registers the whole math group (117 names, in a fixed order).
void InitMathFunctions();

// Called with (1, &MathEpsilon) when math_set_epsilon changes it; nothing installs it.
extern void (*ChangeNotifyHook)(int code, void* value);

// Degree-radian conversions and geometry use the single-precision pi.
constexpr double MATH_PI_SINGLE = 3.1415927410125732;

double Math_Random(double x);
double Math_RandomRange(double a, double b);
int64_t Math_IRandom(int32_t n);
// A whole number in [0, |n|) with the sign of n, from two generator outputs.
int64_t Math_RandomInt64(int64_t n);
// Each releases the result first; a count of 0 gives the number 0.
void Math_Choose(RValue* result, int count, RValue** args);
void Math_MinValue(RValue* result, int count, RValue** args);
void Math_MaxValue(RValue* result, int count, RValue** args);
double Math_Abs(double x);
double Math_Sign(double x);
double Math_Cos(double x);
float Math_PointDirection(float x1, float y1, float x2, float y2);
// point_distance in single precision, as the built-in gives it.
float Math_PointDistance(float x1, float y1, float x2, float y2);
// point_distance_3d in single precision, as the built-in gives it.
float Math_PointDistance3D(float x1, float y1, float z1, float x2, float y2, float z2);
float Math_LengthdirX(float length, float direction);
float Math_LengthdirY(float length, float direction);
double Math_DegToRad(double x);
float Math_FloorF(float x);
float Math_FloorF2(float x);
