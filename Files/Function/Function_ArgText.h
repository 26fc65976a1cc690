#pragma once
// The text of a built-in's argument as OBGS reads it: a string's own text, or
// the text form of a number or object, which is freed with the holder; and a
// built-in's number result over whatever the result held.
#include "Files/Code/Code_ValueConvert.h"
#include "Platform/MemoryManager.h"

class ArgText {
public:
    ArgText(RValue* args, int index)
        : m_text(OBGS(args, index)), m_owned(RValue_Kind(&args[index]) != KIND_STRING && m_text != nullptr)
    {
    }
    ~ArgText()
    {
        if (m_owned)
            MemoryManager::Free(const_cast<char*>(m_text));
    }
    ArgText(const ArgText&) = delete;
    ArgText& operator=(const ArgText&) = delete;
    // Null when there is no text.
    const char* get() const { return m_text; }
    // "" when there is no text.
    const char* c_str() const { return m_text ? m_text : ""; }

private:
    const char* m_text;
    bool m_owned;
};

// Releases what the result held and makes it the number.
inline void Builtin_SetReal(RValue& result, double d)
{
    RValue_Release(&result);
    RValue_SetReal(&result, d);
}
