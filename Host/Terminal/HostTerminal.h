#pragma once
// Text for the terminal (standard output and standard error). Text that comes
// from a game or a file may hold control characters; written raw, an escape
// sequence can clear the screen or retitle the terminal. Here every control
// character other than line feed and tab (and a carriage return right before a
// line feed) is written escaped as \xHH.
#include <cstddef>
#include <cstdio>
#include <string>

std::string HostTerminal_Escape(const char* text, size_t length);
// Writes the text escaped; does not flush.
void HostTerminal_Write(std::FILE* stream, const char* text, size_t length);
