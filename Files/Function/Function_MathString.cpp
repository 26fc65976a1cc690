// The string built-ins of the math group: positions count characters from 1.
#include <cstdio>
#include <cstring>
#include <locale>
#include <stdexcept>
#include <string>

#include "Files/Base/UTF8.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_MathHandlers.h"
#include "Platform/MemoryManager.h"

namespace {

void SetText(RValue& result, const std::string& text) { RValue_SetString(&result, text.c_str()); }

// The result is the text made from the first argument's text.
void SetMadeText(RValue& result, RValue* args, std::string (*make)(const char*))
{
    ArgText text(args, 0);
    SetText(result, make(text.c_str()));
}

void AppendChar(std::string* out, uint32_t c)
{
    char bytes[4];
    char* cursor = bytes;
    UTF8_EncodeChar(&cursor, c);
    out->append(bytes, static_cast<size_t>(cursor - bytes));
}

// The text with only the code points that pass the test.
template <typename Keep>
std::string Filtered(const char* text, Keep keep)
{
    std::string out;
    while (*text) {
        const uint32_t c = UTF8_DecodeChar(&text);
        if (keep(c))
            AppendChar(&out, c);
    }
    return out;
}
bool IsLetter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }

// The user's locale as the environment names it at the call ("C" when it
// names none that exists). A locale object of its own: the process's locale,
// which every thread shares, is never switched.
std::locale UserLocale()
{
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

// The bytes of c's UTF-8 form.
size_t EncodedLength(uint32_t c)
{
    char bytes[4];
    char* cursor = bytes;
    UTF8_EncodeChar(&cursor, c);
    return static_cast<size_t>(cursor - bytes);
}

// Maps every code point through the user's locale's wide case function; the
// empty text (after the length error) when the mapped text is longer than a
// string holds.
std::string CaseMapped(const char* text, bool upper)
{
    const std::locale user = UserLocale();
    const auto& type = std::use_facet<std::ctype<wchar_t>>(user);
    const auto map = [&](wchar_t c) {
        const bool change = type.is(upper ? std::ctype_base::lower : std::ctype_base::upper, c);
        return static_cast<uint32_t>(change ? (upper ? type.toupper(c) : type.tolower(c)) : c);
    };
    size_t length = 0;
    for (const char* p = text; *p;)
        length += EncodedLength(map(static_cast<wchar_t>(UTF8_DecodeChar(&p))));
    std::string out;
    if (!String_FitsLength(length))
        return out;
    out.reserve(length);
    while (*text)
        AppendChar(&out, map(static_cast<wchar_t>(UTF8_DecodeChar(&text))));
    return out;
}

// Calls piece(start, bytes) for every run of text kept and piece(nullptr, 0)
// for every occurrence of sub replaced: the first (or every) occurrence,
// scanning left to right without rescanning inserted text.
// An empty sub never matches. Each search goes on from the end of the last
// match, so the whole walk is linear in the text's length.
template <typename Piece>
void ReplacePieces(const char* text, const UTF8_Search& sub, bool all, Piece piece)
{
    const char* rest = text;
    while (sub.Length() > 0 && *rest) {
        const char* end = nullptr;
        const char* match = sub.Find(rest, &end);
        if (!match)
            break;
        piece(rest, static_cast<size_t>(match - rest));
        piece(nullptr, 0);
        rest = end;
        if (!all)
            break;
    }
    piece(rest, std::strlen(rest));
}

// The text with sub replaced; its length is decided before it is built, and a
// result longer than a string holds is the empty text after the length error.
std::string Replaced(const char* text, const char* subText, const char* replacement, bool all)
{
    const UTF8_Search sub(subText);
    const size_t replacementLength = std::strlen(replacement);
    size_t length = 0;
    ReplacePieces(text, sub, all, [&](const char* start, size_t bytes) { length += start ? bytes : replacementLength; });
    std::string out;
    if (!String_FitsLength(length))
        return out;
    out.reserve(length);
    ReplacePieces(text, sub, all, [&](const char* start, size_t bytes) {
        if (start)
            out.append(start, bytes);
        else
            out.append(replacement, replacementLength);
    });
    return out;
}

// The character index i (0-based, negative read as 0), or null past the end.
const char* CharacterAt(const char* text, int index)
{
    int i = index - 1 < 0 ? 0 : index - 1;
    const char* p = text;
    if (UTF8_Skip(&p, i) < i || !*p)
        return nullptr;
    return p;
}

} // namespace

#define HANDLER(name) void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, RValue* args)

HANDLER(F_String) { RValue_SetStringOwned(&result, RValue_TextForm(&args[0])); }

HANDLER(F_StringFormat)
{
    if (args[0].kind == KIND_STRING) {
        RValue_SetString(&result, RValue_GetStringText(&args[0]));
        return;
    }
    double value = OBGR(args, 0);
    int total = OBGI32(args, 1), decimals = OBGI32(args, 2);
    // Width and precision stay within what printf takes; the text is as long as it needs to be.
    long width = static_cast<long>(total) + decimals;
    width = width < 0 ? 0 : width > 1000 ? 1000 : width;
    int precision = decimals < 0 ? 0 : decimals > 1000 ? 1000 : decimals;
    int n = std::snprintf(nullptr, 0, "%*.*f", static_cast<int>(width), precision, value);
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "%*.*f", static_cast<int>(width), precision, value);
    SetText(result, text);
}

HANDLER(F_Chr)
{
    int32_t code = OBGI32(args, 0);
    std::string out;
    if (code != 0)
        AppendChar(&out, code <= 0x7F ? static_cast<uint16_t>(code & 0x7F) : static_cast<uint16_t>(code));
    SetText(result, out);
}

HANDLER(F_AnsiChar)
{
    char text[2] = {static_cast<char>(OBGI32(args, 0) & 0xFF), '\0'};
    RValue_SetString(&result, text);
}

HANDLER(F_Ord)
{
    ArgText text(args, 0);
    const char* p = text.c_str();
    RValue_SetReal(&result, *p ? UTF8_DecodeChar(&p) : 0);
}

HANDLER(F_StringLength)
{
    ArgText text(args, 0);
    RValue_SetReal(&result, UTF8_Length(text.c_str()));
}

HANDLER(F_StringByteLength)
{
    ArgText text(args, 0);
    RValue_SetReal(&result, static_cast<double>(std::strlen(text.c_str())));
}

HANDLER(F_StringPos)
{
    ArgText sub(args, 0), text(args, 1);
    RValue_SetReal(&result, UTF8_Pos(sub.c_str(), text.c_str()) + 1);
}

HANDLER(F_StringCopy)
{
    ArgText text(args, 0);
    int index = OBGI32(args, 1), count = OBGI32(args, 2);
    char* copy = nullptr;
    UTF8_Substring(&copy, text.c_str(), (index <= 0 ? 1 : index) - 1, count);
    RValue_SetStringOwned(&result, copy);
}

HANDLER(F_StringCharAt)
{
    ArgText text(args, 0);
    const char* p = CharacterAt(text.c_str(), OBGI32(args, 1));
    std::string out;
    if (p)
        AppendChar(&out, UTF8_DecodeChar(&p));
    SetText(result, out);
}

HANDLER(F_StringOrdAt)
{
    ArgText text(args, 0);
    const char* p = CharacterAt(text.c_str(), OBGI32(args, 1));
    RValue_SetReal(&result, p ? double(UTF8_DecodeChar(&p)) : -1.0);
}

HANDLER(F_StringByteAt)
{
    ArgText text(args, 0);
    int64_t n = static_cast<int64_t>(std::strlen(text.c_str()));
    int64_t i = static_cast<int64_t>(OBGI32(args, 1)) - 1;
    if (n == 0) {
        RValue_SetReal(&result, 0);
        return;
    }
    i = i < 0 ? 0 : i >= n ? n - 1 : i;
    RValue_SetReal(&result, static_cast<signed char>(text.c_str()[i]));
}

HANDLER(F_StringSetByteAt)
{
    ArgText text(args, 0);
    std::string copy = text.c_str();
    int64_t i = static_cast<int64_t>(OBGI32(args, 1)) - 1;
    int byte = OBGI32(args, 2);
    if (i >= 0 && i < static_cast<int64_t>(copy.size()))
        copy[static_cast<size_t>(i)] = static_cast<char>(byte & 0xFF);
    else
        RuntimeError_Report("string_set_byte_at : index beyond end of string", false);
    // A zero byte ends the text there.
    RValue_SetString(&result, copy.c_str());
}

HANDLER(F_StringDelete)
{
    ArgText text(args, 0);
    char* copy = String_Duplicate(text.c_str());
    UTF8_DeleteRange(copy, OBGI32(args, 1), OBGI32(args, 2));
    RValue_SetStringOwned(&result, copy);
}

HANDLER(F_StringInsert)
{
    ArgText sub(args, 0), text(args, 1);
    const size_t subLength = std::strlen(sub.c_str()), textLength = std::strlen(text.c_str());
    if (!String_FitsLength(subLength + textLength)) {
        RValue_SetString(&result, "");
        return;
    }
    int n = UTF8_Length(text.c_str());
    int64_t i = static_cast<int64_t>(OBGI32(args, 2)) - 1;
    i = i < 0 ? 0 : i > n ? n : i;
    const char* split = text.c_str();
    UTF8_Skip(&split, static_cast<int>(i));
    std::string out;
    out.reserve(subLength + textLength);
    out.append(text.c_str(), static_cast<size_t>(split - text.c_str()));
    out.append(sub.c_str(), subLength);
    out += split;
    SetText(result, out);
}

HANDLER(F_StringLower) { SetMadeText(result, args, [](const char* text) { return CaseMapped(text, false); }); }
HANDLER(F_StringUpper) { SetMadeText(result, args, [](const char* text) { return CaseMapped(text, true); }); }

HANDLER(F_StringRepeat)
{
    ArgText text(args, 0);
    const int count = OBGI32(args, 1);
    const size_t length = std::strlen(text.c_str()), times = count > 0 ? static_cast<size_t>(count) : 0;
    if (!String_FitsLength(length * times)) {
        RValue_SetString(&result, "");
        return;
    }
    RValue_SetStringOwned(&result, String_Repeat(text.c_str(), length, times));
}

HANDLER(F_StringLetters) { SetMadeText(result, args, [](const char* text) { return Filtered(text, IsLetter); }); }
HANDLER(F_StringDigits) { SetMadeText(result, args, [](const char* text) { return Filtered(text, IsDigit); }); }
HANDLER(F_StringLettersDigits)
{
    SetMadeText(result, args,
                [](const char* text) { return Filtered(text, [](uint32_t c) { return IsLetter(c) || IsDigit(c); }); });
}

HANDLER(F_StringReplace)
{
    ArgText text(args, 0), sub(args, 1), replacement(args, 2);
    SetText(result, Replaced(text.c_str(), sub.c_str(), replacement.c_str(), false));
}

HANDLER(F_StringReplaceAll)
{
    ArgText text(args, 0), sub(args, 1), replacement(args, 2);
    SetText(result, Replaced(text.c_str(), sub.c_str(), replacement.c_str(), true));
}

HANDLER(F_StringCount)
{
    ArgText sub(args, 0), text(args, 1);
    RValue_SetReal(&result, UTF8_Search(sub.c_str()).Count(text.c_str()));
}

HANDLER(F_StringHashToNewline)
{
    char* form = RValue_Kind(&args[0]) == KIND_STRING ? nullptr : RValue_TextForm(&args[0]);
    const char* text = form ? form : RValue_GetStringText(&args[0]);
    // Each unescaped "#" grows by one byte: the length is decided first.
    size_t length = 0;
    const auto walk = [&](auto emit) {
        bool escaped = false;
        for (const char* p = text ? text : ""; *p;) {
            const uint32_t c = UTF8_DecodeChar(&p);
            emit(c, c == '#' && !escaped);
            escaped = c == '\\';
        }
    };
    walk([&](uint32_t c, bool hash) { length += hash ? 2 : EncodedLength(c); });
    std::string out;
    if (String_FitsLength(length)) {
        out.reserve(length);
        walk([&](uint32_t c, bool hash) {
            if (hash)
                out += "\r\n";
            else
                AppendChar(&out, c);
        });
    }
    MemoryManager::Free(form);
    SetText(result, out);
}

#undef HANDLER
