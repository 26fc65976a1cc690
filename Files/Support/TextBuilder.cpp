#include "Files/Support/TextBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

void CTextBuilder::GrowWith(int32_t n, void* (*allocate)(size_t), void (*release)(void*))
{
    int32_t capacity = (m_capacity != 0 ? m_capacity : n) * 3 / 2;
    if (capacity < n + m_length)
        capacity = (n + m_length) * 3 / 2;
    if (capacity < 1)
        capacity = 1;
    auto* text = static_cast<char*>(allocate(static_cast<size_t>(capacity)));
    if (m_text != nullptr) {
        std::memcpy(text, m_text, static_cast<size_t>(m_capacity));
        release(m_text);
    } else {
        text[0] = '\0';
    }
    m_text = text;
    m_capacity = capacity;
}

char* CTextBuilder::Detach()
{
    char* text = m_text;
    m_text = nullptr;
    m_capacity = 0;
    m_length = 0;
    return text;
}

void CTextBuilder::Grow(int32_t n)
{
    GrowWith(n, HeapAllocate, std::free);
}

void CTextBuilder::Append(const char* text)
{
    if (text == nullptr)
        return;
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    if (m_capacity - m_length - 1 < length + 1)
        Grow(length + 1);
    std::memcpy(m_text + m_length, text, static_cast<size_t>(length) + 1);
    m_length += length;
}

int32_t CTextBuilder::AppendFormat(const char* format, va_list args)
{
    const int32_t formatLength = static_cast<int32_t>(std::strlen(format));
    const int32_t want = formatLength > 16 ? formatLength : 16;
    if (m_text == nullptr || m_capacity - m_length - 1 < want) {
        Grow(want);
        m_text[m_length] = '\0';
    }
    for (;;) {
        const int32_t room = m_capacity - m_length - 1;
        va_list copy;
        va_copy(copy, args);
        const int written = std::vsnprintf(m_text + m_length, static_cast<size_t>(room) + 1, format, copy);
        va_end(copy);
        if (written < 0) {
            m_text[m_length] = '\0';
            return m_length;
        }
        if (written <= room) {
            m_length += written;
            return m_length;
        }
        // The formatter reports the whole length: make room for it and format again.
        Grow(written + 1);
    }
}

int32_t CTextBuilder::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t length = AppendFormat(format, args);
    va_end(args);
    return length;
}

void CTextBuilder::Free()
{
    std::free(Detach());
}

char* CTextBuilder::Reserve(int32_t n)
{
    if (m_text == nullptr || m_capacity - m_length - 1 < n)
        GrowWith(n, ManagedAllocate, Mem_Free);
    return m_text + m_length;
}

void CTextBuilder::AppendText(const char* text)
{
    if (text == nullptr)
        return;
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    std::memcpy(Reserve(length + 1), text, static_cast<size_t>(length) + 1);
    m_length += length;
}

void CTextBuilder::AppendInt(int32_t value)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    AppendText(digits);
}

void CTextBuilder::AppendValue(const RValue* value)
{
    int capacity = 256;
    auto* start = static_cast<char*>(MemoryManager::Alloc(256, "Files/Support/Support_Stream", __LINE__, true));
    char* cursor = start;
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
    const size_t length = static_cast<size_t>(end - begin);
    auto* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, "Files/Support/Support_Stream", __LINE__, false));
    std::memcpy(copy, begin, length);
    copy[length] = '\0';
    *variable = copy;
}

int UTF16_StrLen(const uint16_t* text)
{
    int n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}
