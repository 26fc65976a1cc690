/*
 * Builds strings piece by piece in a buffer that grows on demand, and adds two small string
 * helpers. Both append families end in GrowWith and hand it their own allocator and release
 * function. It moves the text to another block, so a pointer from Text or Reserve holds only until
 * the next growth. Free and Release go through Detach, which empties the builder, so it can be
 * filled again afterwards.
 */
#include "Files/Support/TextBuilder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Platform/MemoryManager.h"

namespace {

void* HeapAllocate(size_t n)
{
    void* p = std::malloc(n);
    if (p == nullptr)
        OutOfMemory_Handler(n);
    return p;
}

void* ManagedAllocate(size_t n)
{
    return Mem_Alloc(n);
}

} // namespace

bool CTextBuilder::GrowWith(size_t n, void* (*allocate)(size_t), void (*release)(void*))
{
    // Half again of the old capacity (of n for a new text), at least half
    // again of what is needed; every step checked against size_t's range.
    constexpr size_t limit = SIZE_MAX / 3;
    if (n > limit - m_length || m_capacity > limit) {
        RuntimeError("text too large to build");
        return false;
    }
    // With capacity 24 and length 20, n = 10 gives 36, which covers the 30 needed; n = 100 needs
    // 120, so the capacity becomes 180.
    size_t capacity = (m_capacity != 0 ? m_capacity : n) * 3 / 2;
    if (capacity < n + m_length)
        capacity = (n + m_length) * 3 / 2;
    // A new text with n = 0 still needs one byte for its terminator.
    if (capacity < 1)
        capacity = 1;
    auto* text = static_cast<char*>(allocate(capacity));
    if (m_text != nullptr) {
        std::memcpy(text, m_text, m_capacity);
        release(m_text);
    } else {
        text[0] = '\0';
    }
    m_text = text;
    m_capacity = capacity;
    return true;
}

char* CTextBuilder::Detach()
{
    char* text = m_text;
    m_text = nullptr;
    m_capacity = 0;
    m_length = 0;
    return text;
}

bool CTextBuilder::Grow(size_t n)
{
    return GrowWith(n, HeapAllocate, std::free);
}

// The source must not lie in this builder's own text: growing releases the old block before the
// copy.
void CTextBuilder::Append(const char* text)
{
    if (text == nullptr)
        return;
    const size_t length = std::strlen(text);
    if (m_capacity - m_length < length + 2 && !Grow(length + 1))
        return;
    std::memcpy(m_text + m_length, text, length + 1);
    m_length += length;
}

size_t CTextBuilder::AppendFormat(const char* format, va_list args)
{
    const size_t formatLength = std::strlen(format);
    const size_t want = formatLength > 16 ? formatLength : 16;
    // Null is tested first, because 0 - 0 - 1 would wrap to a huge room.
    if (m_text == nullptr || m_capacity - m_length - 1 < want) {
        if (!Grow(want))
            return m_length;
        m_text[m_length] = '\0';
    }
    // Two passes are enough: an empty builder may start with 24 bytes, room 23; a result of 30
    // characters makes Grow(31) give 36, room 35. The copy keeps args unread for the second pass.
    for (;;) {
        const size_t room = m_capacity - m_length - 1;
        va_list copy;
        va_copy(copy, args);
        const int written = std::vsnprintf(m_text + m_length, room + 1, format, copy);
        va_end(copy);
        if (written < 0) {
            m_text[m_length] = '\0';
            return m_length;
        }
        if (static_cast<size_t>(written) <= room) {
            m_length += static_cast<size_t>(written);
            return m_length;
        }
        // The formatter reports the whole length: make room for it and format again.
        if (!Grow(static_cast<size_t>(written) + 1)) {
            // Cuts off the partial output, so the text reads as it did before the call.
            m_text[m_length] = '\0';
            return m_length;
        }
    }
}

size_t CTextBuilder::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const size_t length = AppendFormat(format, args);
    va_end(args);
    return length;
}

void CTextBuilder::Free()
{
    std::free(Detach());
}

char* CTextBuilder::Reserve(size_t n)
{
    if ((m_text == nullptr || m_capacity - m_length - 1 < n) && !GrowWith(n, ManagedAllocate, Mem_Free))
        return nullptr;
    return m_text + m_length;
}

void CTextBuilder::AppendText(const char* text)
{
    if (text == nullptr)
        return;
    const size_t length = std::strlen(text);
    char* end = length < SIZE_MAX ? Reserve(length + 1) : nullptr;
    if (end == nullptr)
        return;
    std::memcpy(end, text, length + 1);
    m_length += length;
}

void CTextBuilder::AppendInt(int32_t value)
{
    // The longest value, -2147483648, takes 12 bytes with its terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    AppendText(digits);
}

void CTextBuilder::AppendValue(const RValue* value)
{
    size_t capacity = 256;
    auto* start = static_cast<char*>(MemoryManager::Alloc(256, "Files/Support/Support_Stream", __LINE__, true));
    char* cursor = start;
    // start goes in by address and may point to another block afterwards, so the append and the
    // free use it as this call leaves it.
    RValue_AppendAsText(&cursor, &start, &capacity, value);
    AppendText(start);
    MemoryManager::Free(start);
}

void CTextBuilder::Release()
{
    Mem_Free(Detach());
}

void String_TrimCopy(char** variable, const char* text)
{
    // The old text is freed before text is read, so text must not point into it.
    MemoryManager::Free(*variable);
    *variable = nullptr;
    if (text == nullptr)
        return;
    auto blank = [](char c) { return static_cast<signed char>(c) <= 32; };
    const char* begin = text;
    while (*begin != '\0' && blank(*begin))
        ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && blank(end[-1]))
        --end;
    // A text of blanks alone gives length 0 and so an empty copy, not null.
    const size_t length = static_cast<size_t>(end - begin);
    auto* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, "Files/Support/Support_Stream", __LINE__, false));
    std::memcpy(copy, begin, length);
    copy[length] = '\0';
    *variable = copy;
}

// Counts units, not characters: a surrogate pair adds 2. The pointer must not be null.
int UTF16_StrLen(const uint16_t* text)
{
    int n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}
