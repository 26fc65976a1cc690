#pragma once
// The data structures' shared pieces: the one ordering and equality test of
// script values and the tolerance every data-structure comparison uses.
#include "Files/Code/Code_Value.h"

// -1 when a orders before b, 0 when they count as equal, 1 otherwise. The
// tolerance matters only for comparisons between reals (number, bool, and
// number against int32); kinds are compared on their low 24 bits. Never
// changes a value or raises an error; any thread.
int RValue_Compare(const RValue* a, const RValue* b, double epsilon);

// The tolerance of every data-structure comparison; 1e-08 at start.
extern double DsPrecision;
// Stores |x|.
void DsPrecision_Set(double x);
