#pragma once
// Private to Host/Library: the POSIX loader behind HostLibrary.
#include <string>

namespace Host {
struct Library;
Library* Library_OpenPosix(const std::string& nameOrPath, std::string* error, int* code);
void* Library_SymbolPosix(Library* library, const char* name, int* code);
void Library_ClosePosix(Library* library);
}
