#pragma once
// Number to text for the object layer: the fewest decimal digits that read back
// to the same double, in fixed or exponent notation.
#include <cstddef>

// Writes the text of value into buffer; digits 0 asks for the shortest digit
// string, a positive count for at most that many significant digits. Returns
// the terminating zero, or null when the buffer is too small (it must hold at
// least digits + 10 bytes).
char* JS_FormatNumber(char* buffer, double value, int digits, size_t size);
// Lays out the digit string d1...dk with decimal-point position n (the value
// 0.d1...dk x 10^n): exponent form when n < -5 or n > k + 20, else fixed.
// Returns the terminating zero, or null when the text does not fit.
char* JS_LayoutDigits(char* buffer, const char* digits, int n, bool negative, size_t size);
