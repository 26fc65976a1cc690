/*
 * Keeps constants in two parallel arrays, names and values, that share one index, and resolves a
 * name to an asset index or a constant's value. Definitions are appended and never replace an
 * older entry; searches run from the end, so the newest one wins. Asset lookups go through a table
 * of registered finder functions, which may be empty.
 */
#include "Files/Code/Code_Constant.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Option/Option_Main.h"
#include "Files/Support/TextBuilder.h"
#include "Platform/MemoryManager.h"

namespace {
char** s_names = nullptr;
RValue* s_values = nullptr;
int s_count = 0;
int s_capacity = 0;
AssetFinder s_finders[ASSET_KIND_COUNT] = {};

// True when the whole text (trimmed) reads as a number.
bool ReadNumber(const char* text, double* out)
{
    char* trimmed = nullptr;
    String_TrimCopy(&trimmed, text);
    char* end = trimmed;
    const double value = *trimmed ? std::strtod(trimmed, &end) : 0.0;
    // Both tests are needed: strtod stops at the first character it cannot use, so "12abc" leaves
    // end at 'a', and an empty text leaves end at the start. Forms such as "1e3" and "0x10" count
    // as numbers too.
    const bool whole = end != trimmed && *end == 0;
    MemoryManager::Free(trimmed);
    if (whole) *out = value;
    return whole;
}

bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // At least one text has ended here, so this is true only if both have: "ab" against "abc"
    // compares 0 with 'c'.
    return *a == *b;
}
} // namespace

void Constant_Add(const char* name, const RValue* value)
{
    if (s_count == s_capacity) {
        // Doubling: the built-in constants alone are several hundred adds at start-up.
        s_capacity = s_capacity == 0 ? 64 : s_capacity * 2;
        MemoryManager::SetLength(&s_names, sizeof(char*) * size_t(s_capacity), __FILE__, __LINE__);
        MemoryManager::SetLength(&s_values, sizeof(RValue) * size_t(s_capacity), __FILE__, __LINE__);
    }
    s_names[s_count] = String_Duplicate(name);
    RValue_Copy(&s_values[s_count], value);
    ++s_count;
}

void Constant_AddReal(const char* name, double value)
{
    RValue v;
    RValue_SetReal(&v, value);
    Constant_Add(name, &v);
}

bool Constant_IsValidName(const char* text)
{
    if (text == nullptr || *text == 0) return false;
    auto letter = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(static_cast<unsigned char>(*text))) return false;
    for (const char* p = text + 1; *p; ++p)
        if (!letter(static_cast<unsigned char>(*p)) && !(*p >= '0' && *p <= '9')) return false;
    return true;
}

bool Constant_Define(const char* name, const char* valueText)
{
    char* trimmed = nullptr;
    String_TrimCopy(&trimmed, name ? name : "");
    const bool valid = Constant_IsValidName(trimmed);
    if (!valid) {
        char text[1024];
        std::snprintf(text, sizeof text, "Constant name %s  is not valid.", trimmed);
        Platform_MessageBox(text);
    } else {
        RValue value;
        double number;
        if (ReadNumber(valueText ? valueText : "", &number)) {
            RValue_SetReal(&value, number);
        } else {
            RValue_SetUndefined(&value);
            RValue_SetString(&value, valueText ? valueText : "");
        }
        Constant_Add(trimmed, &value);
        // Constant_Add made its own copy, so the local value is released here.
        RValue_Free(&value);
    }
    MemoryManager::Free(trimmed);
    return valid;
}

bool Code_Constant_Prepare()
{
    const GameOptions& o = g_GameOptions;
    // The two lists are read by the same index, so there must be a value for each name. Constants
    // defined before an invalid name stay registered.
    for (size_t i = 0; i < o.constantNames.size(); ++i)
        if (!Constant_Define(o.constantNames[i].c_str(), o.constantValues[i].c_str())) return false;
    return true;
}

const RValue* Constant_Find(const char* name)
{
    if (name == nullptr) return nullptr;
    // The result points into s_values, which a later Constant_Add may move when it grows the array
    // and Constant_FreeAll frees, so it must not be kept across either.
    for (int i = s_count - 1; i >= 0; --i)
        if (s_names[i] != nullptr && EqualsIgnoringCase(s_names[i], name)) return &s_values[i];
    return nullptr;
}

bool Constant_Lookup(const char* name, RValue* out)
{
    // Set first, so that both failure returns leave -1. A constant may itself be -1, so only the
    // return value tells a miss from a hit.
    RValue_SetReal(out, -1.0);
    if (name == nullptr) return false;
    // Finders run in the order of ConstantAssetKind and before the constants: a sprite hides a
    // sound of the same name, and an asset hides a constant.
    for (AssetFinder finder : s_finders) {
        if (finder == nullptr) continue;
        int index = finder(name);
        if (index >= 0) {
            RValue_SetReal(out, double(index));
            return true;
        }
    }
    // Unlike Constant_Find, this match is case-sensitive.
    for (int i = s_count - 1; i >= 0; --i)
        if (s_names[i] != nullptr && std::strcmp(s_names[i], name) == 0) {
            RValue_Copy(out, &s_values[i]);
            return true;
        }
    return false;
}

void Constant_SetAssetFinder(ConstantAssetKind kind, AssetFinder finder)
{
    if (kind >= 0 && kind < ASSET_KIND_COUNT) s_finders[kind] = finder;
}

int Constant_FindAsset(ConstantAssetKind kind, const char* name)
{
    if (kind < 0 || kind >= ASSET_KIND_COUNT || s_finders[kind] == nullptr || name == nullptr) return -1;
    const int index = s_finders[kind](name);
    return index >= 0 ? index : -1;
}

bool Constant_AssetFindersConnected()
{
    for (AssetFinder finder : s_finders)
        if (finder == nullptr) return false;
    return true;
}

void Constant_FreeAll()
{
    for (int i = 0; i < s_count; ++i) {
        MemoryManager::Free(s_names[i]);
        RValue_Release(&s_values[i]);
    }
    MemoryManager::Free(s_names);
    MemoryManager::Free(s_values);
    s_names = nullptr;
    s_values = nullptr;
    // With count and capacity back at 0, the next Constant_Add starts a new table of 64 entries.
    // The asset finders stay registered.
    s_count = 0;
    s_capacity = 0;
}

int Constant_Count() { return s_count; }
const char* Constant_NameAt(int index) { return index >= 0 && index < s_count ? s_names[index] : nullptr; }
const RValue* Constant_ValueAt(int index) { return index >= 0 && index < s_count ? &s_values[index] : nullptr; }
