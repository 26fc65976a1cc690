/*
 * Formats script errors and passes them to one replaceable, process-wide handler, and keeps the
 * name of the running built-in.
 */
#include "Files/Code/Code_Error.h"

#include <cstdio>
#include <cstdlib>

namespace {

void DefaultHandler(const char* message)
{
    std::fprintf(stdout, "ERROR!!! :: %s\n", message);
    std::fflush(stdout);
    std::exit(1);
}

RuntimeErrorHandler g_handler = DefaultHandler;
const char* g_currentBuiltinName = "";

} // namespace

void RuntimeError(const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    g_handler(message);
}

RuntimeErrorHandler RuntimeError_SetHandler(RuntimeErrorHandler handler)
{
    RuntimeErrorHandler previous = g_handler;
    g_handler = handler ? handler : DefaultHandler;
    // Null stands for the default in both directions, so passing the returned value back later
    // restores what was installed before.
    return previous == DefaultHandler ? nullptr : previous;
}

const char* Builtin_CurrentName()
{
    return g_currentBuiltinName;
}

void Builtin_SetCurrentName(const char* name)
{
    // Only the pointer is kept.
    g_currentBuiltinName = name ? name : "";
}
