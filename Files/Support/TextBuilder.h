#pragma once
// CTextBuilder: a growable zero-terminated text {text, capacity, length} with
// length < capacity whenever text is set. Two forms that must not be mixed on
// one builder: the C-heap form (Grow, Append, AppendFormat, Printf, Free) and
// the memory-manager form (Reserve, AppendText, AppendInt, AppendValue,
// Release). Capacities grow by half again. Sizes are size_t; a text whose size
// would not fit is not built: the runtime error "text too large to build" is
// raised and the text stays as it was. One thread at a time.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct RValue;

class CTextBuilder {
public:
    CTextBuilder() = default;
    CTextBuilder(const CTextBuilder&) = delete;
    CTextBuilder& operator=(const CTextBuilder&) = delete;

    const char* Text() const { return m_text; }
    size_t Length() const { return m_length; }
    size_t Capacity() const { return m_capacity; }
    // Hands the text over to the caller (whose form's free releases it).
    char* Detach();

    // C-heap form.
    // False when the text cannot grow by n bytes.
    bool Grow(size_t n);
    void Append(const char* text);
    // Return the length after the append.
    size_t AppendFormat(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    size_t Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Free();

    // Memory-manager form. Reserve returns the terminator's address, or null
    // when the text cannot grow by n bytes.
    char* Reserve(size_t n);
    void AppendText(const char* text);
    void AppendInt(int32_t value);
    void AppendValue(const RValue* value);
    void Release();

private:
    bool GrowWith(size_t n, void* (*allocate)(size_t), void (*release)(void*));

    char* m_text = nullptr;
    size_t m_capacity = 0;
    size_t m_length = 0;
};

// Frees the text held in *variable (memory manager), then stores a new
// memory-manager copy of text without its leading and trailing bytes whose
// signed value is at most 32 (controls, space, and every byte from 0x80 on).
// A null text stores null.
void String_TrimCopy(char** variable, const char* text);
// The number of 16-bit units before the first 0 unit.
int UTF16_StrLen(const uint16_t* text);
