#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Platform/MemoryManager.h"

namespace {

// Process-wide visit counters: every call adds 1 to the counter; the outermost
// call sets the threshold, which is raised again before every later element of
// an array row. Arrays and objects stamped at or above the threshold are not
// expanded again.
uint32_t g_callCounter = 0;
uint32_t g_depth = 0;
uint32_t g_threshold = 0;
// Set when the text form being built has raised an error that stops it (too
// long, or nested too deeply); cleared when the next one begins.
bool g_stopped = false;

struct DepthScope {
    DepthScope()
    {
        ++g_callCounter;
        if (g_depth == 0) {
            g_threshold = g_callCounter;
            g_stopped = false;
        }
        ++g_depth;
    }
    ~DepthScope() { --g_depth; }
};

// Integral values as "%lld", others as "%.2f" (to_chars with a precision
// writes exactly what printf does in the C locale, "inf" included).
void AppendNumber(char** cursor, char** start, size_t* capacity, double d)
{
    if (d != d) {
        Text_AppendGrowing(cursor, start, capacity, "NaN");
        return;
    }
    char text[400];
    std::to_chars_result r;
    const int64_t whole = Real_ToInt64Trunc(d);
    if (static_cast<double>(whole) == d)
        r = std::to_chars(text, text + sizeof text - 1, whole);
    else
        r = std::to_chars(text, text + sizeof text - 1, d, std::chars_format::fixed, 2);
    *r.ptr = 0;
    Text_AppendGrowing(cursor, start, capacity, text);
}

void AppendObject(char** cursor, char** start, size_t* capacity, OBObjectBase* object)
{
    if (!object) {
        Text_AppendGrowing(cursor, start, capacity, "null");
        return;
    }
    const RValueObjectHooks& hooks = RValue_ObjectHooks();
    if (!hooks.visitStamp || !hooks.callToString)
        return; // a plain object without members has no toString
    uint32_t* stamp = hooks.visitStamp(object);
    if (*stamp >= g_threshold)
        return; // being printed already
    *stamp = g_callCounter;
    RValue text;
    text.v64 = 0;
    text.flags = 0;
    text.kind = KIND_UNSET;
    hooks.callToString(object, &text);
    if (const char* t = RValue_GetStringText(&text))
        Text_AppendGrowing(cursor, start, capacity, t);
    RValue_Free(&text);
}

void AppendArray(char** cursor, char** start, size_t* capacity, RefArray* array)
{
    Text_AppendGrowing(cursor, start, capacity, "{ ");
    if (array && g_depth > static_cast<uint32_t>(VALUE_MAX_SAVED_DEPTH)) {
        if (!g_stopped)
            RuntimeError("array nested too deeply to print");
        g_stopped = true;
    } else if (array && array->visitStamp < g_threshold && !array->busy) {
        array->visitStamp = g_callCounter;
        array->busy = 1;
        for (int32_t r = 0; r < array->rowCount; ++r) {
            const RefArrayRow& row = array->rows[r];
            Text_AppendGrowing(cursor, start, capacity, "{ ");
            for (int32_t c = 0; c < row.length; ++c) {
                if (c > 0) {
                    Text_AppendGrowing(cursor, start, capacity, ",");
                    g_threshold = g_callCounter;
                }
                RValue_AppendAsText(cursor, start, capacity, &array->rows[r].values[c]);
            }
            Text_AppendGrowing(cursor, start, capacity, " }, ");
        }
        array->busy = 0;
    }
    Text_AppendGrowing(cursor, start, capacity, " }");
}

} // namespace

void Text_AppendGrowing(char** cursor, char** start, size_t* capacity, const char* text)
{
    if (g_stopped)
        return;
    const size_t used = static_cast<size_t>(*cursor - *start);
    const size_t length = std::strlen(text);
    if (length > TEXT_FORM_MAX_LENGTH - used) {
        RuntimeError("text too large to build");
        g_stopped = g_depth > 0;
        return;
    }
    if (*capacity < used + length + 1) {
        // Both terms stay below 2^32 here: nothing wraps.
        size_t grown = *capacity * 2;
        if (grown < used + length + 2)
            grown = used + length + 2;
        if (grown > TEXT_FORM_MAX_LENGTH + 1)
            grown = TEXT_FORM_MAX_LENGTH + 1;
        *start = static_cast<char*>(MemoryManager::ReAlloc(*start, grown, "Files/Code/Code_Main", __LINE__));
        *cursor = *start + used;
        *capacity = grown;
    }
    std::memcpy(*cursor, text, length + 1);
    *cursor += length;
}

void RValue_AppendAsText(char** cursor, char** start, size_t* capacity, const RValue* v)
{
    DepthScope scope;
    char text[64];
    switch (RValue_Kind(v)) {
    case KIND_NUMBER:
        AppendNumber(cursor, start, capacity, v->val);
        break;
    case KIND_BOOL:
        Text_AppendGrowing(cursor, start, capacity, v->val == 0.0 ? "0" : "1");
        break;
    case KIND_INT32:
        *std::to_chars(text, text + sizeof text - 1, v->v32).ptr = 0;
        Text_AppendGrowing(cursor, start, capacity, text);
        break;
    case KIND_INT64:
        *std::to_chars(text, text + sizeof text - 1, v->v64).ptr = 0;
        Text_AppendGrowing(cursor, start, capacity, text);
        break;
    case KIND_PTR:
        // The Windows C runtime's "%p": upper-case hexadecimal padded to the
        // pointer's width, null included (glibc would print "0x..." or "(nil)").
        std::snprintf(text, sizeof text, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                      reinterpret_cast<uintptr_t>(v->ptr));
        Text_AppendGrowing(cursor, start, capacity, text);
        break;
    case KIND_STRING:
        if (const char* t = RValue_GetStringText(v))
            Text_AppendGrowing(cursor, start, capacity, t);
        break;
    case KIND_UNDEFINED:
        Text_AppendGrowing(cursor, start, capacity, "undefined");
        break;
    case KIND_OBJECT:
        AppendObject(cursor, start, capacity, v->pObj);
        break;
    case KIND_ARRAY:
        AppendArray(cursor, start, capacity, v->pRefArray);
        break;
    case KIND_UNSET:
        RuntimeError("STRING argument is unset");
        break;
    default:
        break;
    }
}

void Text_FromValue(const RValue* v, size_t initialSize, char** text)
{
    size_t capacity = initialSize > 0 ? initialSize : 1;
    char* start = static_cast<char*>(MemoryManager::Alloc(capacity, "Files/Code/Code_Main", __LINE__, true));
    char* cursor = start;
    RValue_AppendAsText(&cursor, &start, &capacity, v);
    const size_t length = size_t(cursor - start);
    *text = static_cast<char*>(MemoryManager::ReAlloc(start, length + 1, "Files/Code/Code_Main", __LINE__));
}

char* RValue_TextForm(const RValue* v)
{
    char* text = nullptr;
    Text_FromValue(v, 16, &text);
    return text;
}
