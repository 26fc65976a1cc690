/*
 * Works on zero-terminated UTF-8 texts by character: decoding, encoding, comparing, searching,
 * cutting and joining. Lengths, indices and searches count steps of UTF8_DecodeChar, so they agree
 * with each other even on malformed bytes. A search turns the searched text into code points and a
 * border table once, then reads the other text forwards only. Functions given a slot build the new
 * text before freeing the old one, so the source may be the slot's own text.
 */
#include "Files/Base/UTF8.h"

#include <cctype>
#include <cstring>

#include "Platform/MemoryManager.h"

namespace {
const char kSource[] = "Files/Base/UTF8.cpp";
}

uint32_t UTF8_DecodeChar(const char** cursor)
{
    const auto* p = reinterpret_cast<const unsigned char*>(*cursor);
    const uint32_t lead = p[0];
    if (lead < 0x80) {
        *cursor += lead ? 1 : 0;
        return lead;
    }
    // Each further byte is read only when the one before it is not zero, and the cursor stops on
    // the terminator, so a cut-off sequence never runs past the end. Continuation bytes are not
    // checked, only masked: C3 A9 gives (3 << 6) + 0x29 = 233.
    const uint32_t b1 = p[1];
    if ((lead & 0x20) == 0) {
        *cursor += b1 ? 2 : 1;
        return ((lead & 0x1F) << 6) + (b1 & 0x3F);
    }
    const uint32_t b2 = b1 ? p[2] : 0;
    if ((lead & 0x10) == 0) {
        *cursor += !b1 ? 1 : !b2 ? 2 : 3;
        return ((lead & 0x0F) << 12) + ((b1 & 0x3F) << 6) + (b2 & 0x3F);
    }
    const uint32_t b3 = b2 ? p[3] : 0;
    *cursor += !b1 ? 1 : !b2 ? 2 : !b3 ? 3 : 4;
    return ((lead & 0x07) << 18) + ((b1 & 0x3F) << 12) + ((b2 & 0x3F) << 6) + (b3 & 0x3F);
}

int UTF8_EncodedLength(uint32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Writes no terminator; the caller provides room for up to four bytes. 233 becomes C3 A9.
void UTF8_EncodeChar(char** cursor, uint32_t c)
{
    auto* p = reinterpret_cast<unsigned char*>(*cursor);
    if (c < 0x80) {
        p[0] = static_cast<unsigned char>(c);
        *cursor += 1;
    } else if (c < 0x800) {
        p[0] = static_cast<unsigned char>(0xC0 | ((c >> 6) & 0x1F));
        p[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        *cursor += 2;
    } else if (c < 0x10000) {
        p[0] = static_cast<unsigned char>(0xE0 | ((c >> 12) & 0x0F));
        p[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        p[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        *cursor += 3;
    } else {
        p[0] = static_cast<unsigned char>(0xF0 | ((c >> 18) & 0x07));
        p[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        p[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        p[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        *cursor += 4;
    }
}

// Returns fewer than n when the text ends first, which UTF8_Substring uses to notice a start
// beyond the end.
int UTF8_Skip(const char** cursor, int n)
{
    int passed = 0;
    while (passed < n && **cursor) {
        UTF8_DecodeChar(cursor);
        ++passed;
    }
    return passed;
}

int UTF8_Length(const char* text)
{
    int n = 0;
    while (*text) {
        UTF8_DecodeChar(&text);
        ++n;
    }
    return n;
}

int UTF8_CompareNoCase(const char* a, const char* b)
{
    for (;;) {
        int ca = *a ? UTF8_DecodeChar(&a) : 0;
        int cb = *b ? UTF8_DecodeChar(&b) : 0;
        // tolower is defined only for byte values, so larger characters are compared exactly.
        int la = ca < 256 ? std::tolower(ca) : ca;
        int lb = cb < 256 ? std::tolower(cb) : cb;
        if (la != lb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

int UTF8_CompareN(const char* a, const char* b, int n)
{
    for (int i = 0; i < n; ++i) {
        int ca = *a ? UTF8_DecodeChar(&a) : 0;
        int cb = *b ? UTF8_DecodeChar(&b) : 0;
        if (ca != cb)
            return ca - cb;
        // Both texts ended together; n counts characters, not bytes.
        if (ca == 0)
            return 0;
    }
    return 0;
}

UTF8_Search::UTF8_Search(const char* sub)
{
    const char* text = sub ? sub : "";
    m_sub.reserve(std::strlen(text));
    for (const char* p = text; *p;)
        m_sub.push_back(UTF8_DecodeChar(&p));
    // An entry is the length of the longest proper prefix that also ends at that character: "abab"
    // gives 0, 0, 1, 2.
    m_border.assign(m_sub.size(), 0);
    // The searched text run through itself: each border from the ones before.
    for (size_t i = 1, k = 0; i < m_sub.size(); ++i) {
        k = Next(k, m_sub[i]);
        m_border[i] = static_cast<int>(k);
    }
}

// Requires matched below the size of m_sub. A mismatch falls back to the next shorter prefix
// without rereading the text: for "aab" with two matched, another "a" falls back to one and then
// makes two again.
size_t UTF8_Search::Next(size_t matched, uint32_t c) const
{
    while (matched > 0 && m_sub[matched] != c)
        matched = static_cast<size_t>(m_border[matched - 1]);
    return m_sub[matched] == c ? matched + 1 : 0;
}

const char* UTF8_Search::Find(const char* text, const char** end, int* index) const
{
    const size_t m = m_sub.size();
    // An empty searched text is found at the start of any text that is not itself empty.
    if (m == 0) {
        if (!*text)
            return nullptr;
        if (end)
            *end = text;
        if (index)
            *index = 0;
        return text;
    }
    // start trails the current character by m - 1 characters: where a match
    // ending at the current character begins.
    const char* start = text;
    size_t matched = 0;
    int i = 0;
    for (const char* p = text; *p; ++i) {
        matched = Next(matched, UTF8_DecodeChar(&p));
        if (matched == m) {
            if (end)
                *end = p;
            // Finding "ab" in "xab" completes at i = 2, so the index is 2 + 1 - 2 = 1, and start
            // has moved one character to match.
            if (index)
                *index = i + 1 - static_cast<int>(m);
            return start;
        }
        if (static_cast<size_t>(i) + 1 >= m)
            UTF8_DecodeChar(&start);
    }
    return nullptr;
}

int UTF8_Search::Count(const char* text) const
{
    const size_t m = m_sub.size();
    if (m == 0)
        return UTF8_Length(text);
    int count = 0;
    size_t matched = 0;
    for (const char* p = text; *p;) {
        matched = Next(matched, UTF8_DecodeChar(&p));
        if (matched == m) {
            ++count;
            // Going on from the border keeps Next within its range and counts overlapping matches:
            // "aa" occurs twice in "aaa".
            matched = static_cast<size_t>(m_border[m - 1]);
        }
    }
    return count;
}

const char* UTF8_Find(const char* text, const char* sub) { return UTF8_Search(sub).Find(text); }

const char* UTF8_FindLastOf(const char* text, uint16_t c1, uint16_t c2)
{
    // Character starts are found forwards (continuation bytes are not trusted backwards).
    const char* found = nullptr;
    const char* p = text;
    for (;;) {
        const char* start = p;
        uint32_t c = *p ? UTF8_DecodeChar(&p) : 0;
        // The end of the text is tested as character 0, so passing 0 for c1 or c2 yields the
        // terminator's position.
        if (c == c1 || c == c2)
            found = start;
        if (c == 0)
            return found;
    }
}

int UTF8_Pos(const char* sub, const char* text)
{
    if (!sub || !text || !*sub || !*text)
        return -1;
    // Find writes the index only on a match, so -1 remains when there is none.
    int index = -1;
    UTF8_Search(sub).Find(text, nullptr, &index);
    return index;
}

void UTF8_Substring(char** slot, const char* text, int start, int count)
{
    const char* from = text;
    // The start counts from 0 and a negative one acts as 0. One beyond the end leaves an empty
    // text.
    if (start > 0 && UTF8_Skip(&from, start) < start)
        from = text + std::strlen(text);
    const char* to = from;
    if (count > 0)
        UTF8_Skip(&to, count);
    size_t n = static_cast<size_t>(to - from);
    auto* copy = static_cast<char*>(MemoryManager::Alloc(n + 1, kSource, __LINE__, false));
    std::memcpy(copy, from, n);
    copy[n] = '\0';
    MemoryManager::Free(*slot);
    *slot = copy;
}

void Text_Append(char** slot, const char* text)
{
    char* joined = String_Concat(*slot, text);
    MemoryManager::Free(*slot);
    *slot = joined;
}

void UTF8_DeleteRange(char* text, int index, int count)
{
    if (count <= 0)
        return;
    int n = UTF8_Length(text);
    // The index counts from 1: deleting 3 characters at 2 turns "hello" into "ho". An index
    // outside the text changes nothing.
    int b = index - 1;
    if (b < 0 || b >= n)
        return;
    const char* start = text;
    UTF8_Skip(&start, b);
    const char* end = start;
    UTF8_Skip(&end, count < n - b ? count : n - b);
    // The ranges may overlap, hence memmove; the extra byte brings the terminator along.
    std::memmove(const_cast<char*>(start), end, std::strlen(end) + 1);
}

char* String_Duplicate(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(Mem_Alloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

// The length is in bytes, and the text needs no terminator of its own.
char* String_Repeat(const char* text, size_t length, size_t count)
{
    const size_t total = length * count;
    char* out = static_cast<char*>(Mem_Alloc(total + 1));
    // Doubling copies: a few calls of memcpy whatever the count.
    size_t done = total > 0 ? length : 0;
    if (done > 0)
        std::memcpy(out, text, length);
    while (done < total) {
        // Length 3 and count 5 grow as 3, 6, 12, 15. A step never exceeds what is done, so source
        // and target do not overlap.
        const size_t step = done < total - done ? done : total - done;
        std::memcpy(out + done, out, step);
        done += step;
    }
    out[total] = '\0';
    return out;
}

char* String_Concat(const char* a, const char* b)
{
    // A null side counts as absent, and two nulls give null; otherwise the result is a new block,
    // never one of the arguments.
    if (!a)
        return String_Duplicate(b);
    if (!b)
        return String_Duplicate(a);
    size_t na = std::strlen(a), nb = std::strlen(b);
    char* text = static_cast<char*>(Mem_Alloc(na + nb + 1));
    std::memcpy(text, a, na);
    std::memcpy(text + na, b, nb + 1);
    return text;
}

size_t String_LengthBounded(const char* text, size_t n)
{
    // Looks at no more than n bytes, so the text may lack a terminator.
    const void* end = std::memchr(text, 0, n);
    return end ? static_cast<size_t>(static_cast<const char*>(end) - text) : n;
}
