#pragma once
// A console that keeps every line it is given, for tests that check log output.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "Files/Base/Console.h"

class RecordingConsole final : public tagIConsole {
public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        char line[2048];
        va_list args;
        va_start(args, format);
        vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
    std::string text;
};
