#pragma once
// Script errors raised by engine routines and compiled code.
//
// RuntimeError formats the message (at most 1023 characters) and hands it to
// the installed handler. The default handler prints "ERROR!!! :: <message>" and
// ends the process with exit code 1, as a fatal script error does; the error
// report with the call stack installs its own handler. A handler that returns
// lets the caller go on with the fallback result its operation names.
#include <cstdarg>

void RuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));

using RuntimeErrorHandler = void (*)(const char* message);
// Installs a handler (null restores the default) and returns the previous one.
RuntimeErrorHandler RuntimeError_SetHandler(RuntimeErrorHandler handler);

// The name of the built-in whose handler is running ("" when none); argument
// getters quote it in their messages. Set around every built-in call.
const char* Builtin_CurrentName();
void Builtin_SetCurrentName(const char* name);
