#include "files/javascript/JS_NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The exact decimal expansion of a double has at most 767 significant digits:
// asking for more only adds zeros, which are dropped.
constexpr int MaxExactDigits = 767;

// Appends to a zero-terminated text within size bytes; every write keeps room
// for the terminator, and a write that does not fit fails the whole layout.
struct BoundedWriter {
    char* at;
    char* end; // the last byte, reserved for the terminator

    bool Put(char c)
    {
        if (at >= end)
            return false;
        *at++ = c;
        return true;
    }
    bool Put(const char* text, size_t n)
    {
        if (static_cast<size_t>(end - at) < n)
            return false;
        std::memcpy(at, text, n);
        at += n;
        return true;
    }
    bool Repeat(char c, int n)
    {
        for (int i = 0; i < n; ++i)
            if (!Put(c))
                return false;
        return true;
    }
    char* Finish()
    {
        *at = 0;
        return at;
    }
};

char* WriteLiteral(char* buffer, const char* text, size_t size)
{
    size_t n = std::strlen(text);
    if (n + 1 > size)
        return nullptr;
    std::memcpy(buffer, text, n + 1);
    return buffer + n;
}

// The significant digits (no leading or trailing zeros) and decimal-point
// position n of a finite, non-zero magnitude: shortest round-trip digits when
// digits is 0, else at most that many, correctly rounded.
bool ShortestDigits(double magnitude, int digits, char* out, size_t outSize, int* n)
{
    // "d." + 766 digits + "e-324" + the terminator fit.
    char text[MaxExactDigits + 16];
    char* const last = text + sizeof text - 1;  // kept for the terminator
    std::to_chars_result r = digits > 0
        ? std::to_chars(text, last, magnitude, std::chars_format::scientific, std::min(digits, MaxExactDigits) - 1)
        : std::to_chars(text, last, magnitude, std::chars_format::scientific);
    if (r.ec != std::errc())
        return false;
    *r.ptr = 0;
    // "d.ddde+XX": collect the digits, then the exponent.
    size_t k = 0;
    const char* p = text;
    for (; *p && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        if (k + 1 >= outSize)
            return false;
        out[k++] = *p;
    }
    while (k > 1 && out[k - 1] == '0')
        --k;
    out[k] = 0;
    *n = std::atoi(p + 1) + 1;
    return true;
}

} // namespace

char* JS_LayoutDigits(char* buffer, const char* digits, int n, bool negative, size_t size)
{
    const int k = static_cast<int>(std::strlen(digits));
    if (size < static_cast<size_t>(k) + 6)
        return nullptr;
    BoundedWriter w{buffer, buffer + size - 1};
    if (negative && !w.Put('-'))
        return nullptr;
    if (n < -5 || n > k + 20) {
        char exponent[16];
        const int e = n - 1;
        std::to_chars_result r = std::to_chars(exponent, exponent + sizeof exponent, e < 0 ? -e : e);
        bool ok = w.Put(digits[0]) && (k == 1 || (w.Put('.') && w.Put(digits + 1, k - 1))) && w.Put('e') &&
                  w.Put(e < 0 ? '-' : '+') && w.Put(exponent, static_cast<size_t>(r.ptr - exponent));
        return ok ? w.Finish() : nullptr;
    }
    if (n <= 0) {
        bool ok = w.Put("0.", 2) && w.Repeat('0', -n) && w.Put(digits, k);
        return ok ? w.Finish() : nullptr;
    }
    bool ok;
    if (k > n)
        ok = w.Put(digits, n) && w.Put('.') && w.Put(digits + n, k - n);
    else
        ok = w.Put(digits, k) && w.Repeat('0', n - k);
    return ok ? w.Finish() : nullptr;
}

char* JS_FormatNumber(char* buffer, double value, int digits, size_t size)
{
    if (!std::isfinite(value)) {
        if (size < 10)
            return nullptr;
        if (std::isnan(value))
            return WriteLiteral(buffer, "NaN", size);
        return WriteLiteral(buffer, value < 0 ? "-Infinity" : "Infinity", size);
    }
    if (value == 0)
        return WriteLiteral(buffer, std::signbit(value) ? "-0" : "0", size);
    digits = std::clamp(digits, 0, MaxExactDigits);
    if (size < static_cast<size_t>(digits) + 10)
        return nullptr;
    char digitText[MaxExactDigits + 1];
    int n = 0;
    if (!ShortestDigits(std::fabs(value), digits, digitText, sizeof digitText, &n))
        return nullptr;
    return JS_LayoutDigits(buffer, digitText, n, value < 0, size);
}
