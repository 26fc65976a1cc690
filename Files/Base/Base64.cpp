/*
 * Turns bytes into Base64 text and back, and percent-encodes text for URLs. Both Base64 directions
 * work on a 24-bit group, three bytes on one side and four six-bit values on the other; kAlphabet
 * maps value to character and Sextet maps back. They write into buffers the caller supplies, while
 * Url_Encode allocates its result.
 */
#include "Files/Base/Base64.h"

#include <cstdint>
#include <cstring>

#include "Platform/MemoryManager.h"

namespace {

// The index is the six-bit value, so the order here and the offsets in Sextet must change
// together.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

void Base64_Encode(const void* bytes, size_t length, char* output)
{
    const auto* in = static_cast<const uint8_t*>(bytes);
    char* out = output;
    size_t i = 0;
    // "Man" is 0x4D616E, cut into 19, 22, 5 and 46, which gives "TWFu".
    for (; i + 3 <= length; i += 3) {
        const uint32_t v = static_cast<uint32_t>(in[i]) << 16 | static_cast<uint32_t>(in[i + 1]) << 8 | in[i + 2];
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = kAlphabet[v & 63];
    }
    const size_t rest = length - i;
    if (rest > 0) {
        // The second byte is read only when rest is 2, so nothing past the input is touched. "M"
        // gives 0x4D0000, hence 19 and 16, then padding: "TQ==".
        const uint32_t v = static_cast<uint32_t>(in[i]) << 16 | (rest == 2 ? static_cast<uint32_t>(in[i + 1]) << 8 : 0);
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out = '\0';
}

size_t Base64_Decode(const char* text, void* output, size_t capacity, bool terminate)
{
    auto* out = static_cast<uint8_t*>(output);
    size_t stored = 0;
    auto put = [&](uint32_t byte) {
        if (stored < capacity)
            out[stored++] = static_cast<uint8_t>(byte);
    };
    uint32_t group = 0;
    int count = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const int s = Sextet(*p);
        if (s < 0)
            break; // "=" or any character outside the alphabet ends the text
        group = group << 6 | static_cast<uint32_t>(s);
        if (++count == 4) {
            put(group >> 16);
            put((group >> 8) & 0xFF);
            put(group & 0xFF);
            group = 0;
            count = 0;
        }
    }
    // A single leftover character carries six bits, too few for a byte, and gives nothing. "TQ"
    // leaves 0x4D0, shifted by 12 to 0x4D0000, whose top byte is "M".
    if (count >= 2) {
        group <<= 6 * (4 - count);
        put(group >> 16);
        if (count == 3)
            put((group >> 8) & 0xFF);
    }
    if (terminate && stored < capacity)
        out[stored] = 0;
    return stored;
}

char* Url_Encode(const char* text)
{
    static const char kHex[] = "0123456789ABCDEF";
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // The worst case is three characters for every byte, plus the zero; a null text gives an empty
    // one.
    auto* out = static_cast<char*>(MemoryManager::Alloc(length * 3 + 1, "Files/Base/Common", __LINE__, false));
    char* w = out;
    for (size_t i = 0; i < length; ++i) {
        // Unsigned, so that bytes from 0x80 up index kHex with 8 to 15 and not with a negative
        // number.
        const auto c = static_cast<unsigned char>(text[i]);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (keep) {
            *w++ = static_cast<char>(c);
        } else {
            *w++ = '%';
            *w++ = kHex[c >> 4];
            *w++ = kHex[c & 15];
        }
    }
    *w = '\0';
    return out;
}
