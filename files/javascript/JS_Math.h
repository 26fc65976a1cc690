#pragma once
// The Math object: eight constants and eighteen functions over the C
// library's double-precision functions.

// Builds Math and puts it on the global object.
void JS_InitMath();
