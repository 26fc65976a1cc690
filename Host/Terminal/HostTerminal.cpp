/*
 * Makes text fit for a terminal by replacing control bytes with \xHH. Passes judges one byte,
 * HostTerminal_Escape builds the text, and HostTerminal_Write sends it to a stream.
 */
#include "Host/Terminal/HostTerminal.h"

namespace {
bool Passes(const char* text, size_t length, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\t')
        return true;
    // A carriage return that ends the text is escaped, even if the next call starts with the line
    // feed.
    if (c == '\r')
        return i + 1 < length && text[i + 1] == '\n';
    // Bytes from 0x80 up pass, which keeps UTF-8 readable.
    return c >= 0x20 && c != 0x7F;
}
} // namespace

std::string HostTerminal_Escape(const char* text, size_t length)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (Passes(text, length, i)) {
            out += text[i];
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

void HostTerminal_Write(std::FILE* stream, const char* text, size_t length)
{
    const std::string shown = HostTerminal_Escape(text, length);
    std::fwrite(shown.data(), 1, shown.size(), stream);
}
