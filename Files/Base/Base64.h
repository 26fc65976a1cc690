#pragma once
// Base64 (RFC 4648 alphabet with "=" padding) and URL encoding.
#include <cstddef>

// Writes the Base64 text of the bytes and a terminating zero; the output
// holds 4 x ceil(length / 3) + 1 bytes.
void Base64_Encode(const void* bytes, size_t length, char* output);
// Decodes groups of four alphabet characters into three bytes, stopping at
// the first "=" or the first character outside the alphabet; a final group of
// two or three characters gives one or two bytes. Bytes beyond the capacity
// are dropped; with terminate set and room left a zero byte follows. Returns
// the number of decoded bytes stored (the zero not counted).
size_t Base64_Decode(const char* text, void* output, size_t capacity, bool terminate);
// A new memory-manager text: letters, digits and "-", ".", "_", "~" stay,
// every other byte becomes "%" and two upper-case hexadecimal digits.
char* Url_Encode(const char* text);
