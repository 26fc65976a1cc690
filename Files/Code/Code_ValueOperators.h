#pragma once
// The arithmetic operators of compiled code on script values. The kind of the
// left operand decides the kind of the result; int32 and int64 arithmetic
// wraps. Integer division by zero raises "DoDiv :: Divide by zero" (the result
// is 0 where the error returns); INT_MIN / -1 wraps to INT_MIN.
#include "Files/Code/Code_Value.h"

// The tolerance of compiled real comparisons and of array_equals; 1e-10 at
// start (math_set_epsilon changes it).
extern double MathEpsilon;

// Compound assignment cores: left changes in place, right is only read
// (an array right operand converts as its element 0).
void RValue_AddAssign(RValue* left, RValue* right);
void RValue_SubAssign(RValue* left, RValue* right);
void RValue_MulAssign(RValue* left, RValue* right);
void RValue_DivAssign(RValue* left, RValue* right);
// Raises "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)".
void RValue_OperatorTypeError(const char* op, const RValue* left, const RValue* right);

// Operator routines: V a value, I an int32, F a float, D a double constant, the
// left operand first. The operands are not changed; result is a fresh value
// (its old contents are not released). Each returns result.
RValue* RValue_Add_VV(RValue* result, const RValue* a, const RValue* b);
RValue* RValue_Add_IV(RValue* result, int32_t a, const RValue* b);
RValue* RValue_Add_DV(RValue* result, double a, const RValue* b);
RValue* RValue_Add_VI(RValue* result, const RValue* a, int32_t b);
RValue* RValue_Add_VF(RValue* result, const RValue* a, float b);
RValue* RValue_Add_VD(RValue* result, const RValue* a, double b);

RValue* RValue_Sub_VV(RValue* result, const RValue* a, const RValue* b);
RValue* RValue_Sub_VI(RValue* result, const RValue* a, int32_t b);
RValue* RValue_Sub_VF(RValue* result, const RValue* a, float b);
RValue* RValue_Sub_VD(RValue* result, const RValue* a, double b);
RValue* RValue_Sub_IV(RValue* result, int32_t a, const RValue* b);
RValue* RValue_Sub_FV(RValue* result, float a, const RValue* b);
RValue* RValue_Sub_DV(RValue* result, double a, const RValue* b);

RValue* RValue_Mul_VV(RValue* result, const RValue* a, const RValue* b);
RValue* RValue_Mul_VI(RValue* result, const RValue* a, int32_t b);
RValue* RValue_Mul_VF(RValue* result, const RValue* a, float b);
RValue* RValue_Mul_VD(RValue* result, const RValue* a, double b);
RValue* RValue_Mul_IV(RValue* result, int32_t a, const RValue* b);
RValue* RValue_Mul_FV(RValue* result, float a, const RValue* b);
RValue* RValue_Mul_DV(RValue* result, double a, const RValue* b);

RValue* RValue_Div_VV(RValue* result, const RValue* a, const RValue* b);
RValue* RValue_Div_VD(RValue* result, const RValue* a, double b);
RValue* RValue_Div_DV(RValue* result, double a, const RValue* b);

// The C library's floating-point remainder of a by b, in double precision,
// returned as a float.
float Math_FModF(float a, float b);
