#pragma once
// The one way texts are stepped through a character at a time. A character is
// a code point in 1 to 4 UTF-8 bytes: a lead byte below 0x80 stands alone, one
// with bit 5 clear starts two bytes, one with bit 4 clear three, any other
// four. Continuation bytes are not checked, but a terminator is never stepped
// over: a sequence cut short by the end of the text ends there. Texts kept as
// 16-bit units (text layout, fonts, the keyboard string) take a code point
// above 0xFFFF as U+FFFD. Pure functions; any thread. Also the plain text copies
// every floor above makes.
#include <cstddef>
#include <cstdint>
#include <vector>

// The code point at the cursor; the cursor moves past its bytes.
uint32_t UTF8_DecodeChar(const char** cursor);
// The code point as a 16-bit unit: itself up to 0xFFFF, else U+FFFD.
inline uint16_t UTF8_ToUnit(uint32_t c) { return c > 0xFFFF ? uint16_t(0xFFFD) : uint16_t(c); }
// Writes the code point (at most 0x1FFFFF) as 1 to 4 bytes (no terminator) and
// moves the cursor past them.
void UTF8_EncodeChar(char** cursor, uint32_t c);
// The encoded length of a code point (1 to 4).
int UTF8_EncodedLength(uint32_t c);
// Characters before the terminator.
int UTF8_Length(const char* text);
// Moves past up to n characters, stopping at the terminator; the number passed.
int UTF8_Skip(const char** cursor, int n);
// 0 when equal after mapping every code point through the C library's
// single-byte tolower; else the difference of the unmapped code points where
// the mapped ones first differ (an ended text gives 0).
int UTF8_CompareNoCase(const char* a, const char* b);
// 0 when the first n characters are equal; else the difference of the code points at the first difference.
int UTF8_CompareN(const char* a, const char* b, int n);
// A text searched for in others, by code points, in time linear in both
// lengths: the failure links of Knuth, Morris and Pratt let each character of
// a text be decoded once and compared a bounded number of times, whatever the
// texts hold (a plain search compares up to the length of sub at every place).
// Matches start at character starts and lie wholly within the text.
class UTF8_Search {
public:
    explicit UTF8_Search(const char* sub);
    // Characters of the searched text.
    int Length() const { return static_cast<int>(m_sub.size()); }
    // The first match in text: its start, and (when asked) the place after it
    // and its 0-based character index; null when none. An empty searched text
    // matches at the start of a text that is not empty.
    const char* Find(const char* text, const char** end = nullptr, int* index = nullptr) const;
    // Matches in text, overlapping ones included; an empty searched text
    // matches once at every character.
    int Count(const char* text) const;

private:
    // How many characters of the searched text are matched after c, when
    // matched were before it (less than its length).
    size_t Next(size_t matched, uint32_t c) const;
    std::vector<uint32_t> m_sub;
    // m_border[i]: the length of the longest proper prefix of m_sub[0..i] that
    // is also a suffix of it.
    std::vector<int> m_border;
};

// The first character start of text where sub follows; null when none.
const char* UTF8_Find(const char* text, const char* sub);
// The last character equal to c1 or c2, scanning backwards from the terminator
// (which is examined first); null when none.
const char* UTF8_FindLastOf(const char* text, uint16_t c1, uint16_t c2);
// The 0-based character index of the first sub in text; -1 when either is empty or there is none.
int UTF8_Pos(const char* sub, const char* text);
// Replaces the memory-manager text in the slot with characters start to
// start + count - 1 (0-based) of text, clipped to its end.
void UTF8_Substring(char** slot, const char* text, int start, int count);
// Replaces the memory-manager text in the slot with the old text followed by text.
void Text_Append(char** slot, const char* text);
// Deletes count characters from the 1-based index of the text, in place:
// nothing for count <= 0 or an index outside [1, length].
void UTF8_DeleteRange(char* text, int index, int count);

// A new memory-manager copy of a zero-terminated text; null for null.
char* String_Duplicate(const char* text);
// A new memory-manager text of count copies of the length bytes at text; the
// caller has bounded the total.
char* String_Repeat(const char* text, size_t length, size_t count);
// A new text a followed by b; a copy of the other when one is null; null when
// both are.
char* String_Concat(const char* a, const char* b);
// The text's length, but at most n.
size_t String_LengthBounded(const char* text, size_t n);
