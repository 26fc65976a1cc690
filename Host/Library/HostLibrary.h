#pragma once
// Shared libraries loaded at run time and their entry points found by name.
// The real backend loads from a path or by name from the system's library
// path; the null backend loads nothing (every open fails).
#include <cstdint>
#include <string>

namespace Host {
enum class LibraryBackend : uint8_t { Null, Posix };
struct Library;
}

// Chooses the backend (Posix at start).
void HostLibrary_SetBackend(Host::LibraryBackend backend);
// Loads a library: a name containing '/' is a path, otherwise the system's
// library path is searched. Null on failure, with the loader's text and a
// non-zero code in the outputs (either may be null).
Host::Library* HostLibrary_Open(const std::string& nameOrPath, std::string* error, int* code);
// The entry point's address, or null (with the code) when the library has none.
void* HostLibrary_Symbol(Host::Library* library, const char* name, int* code);
// Unloads the library; null does nothing.
void HostLibrary_Close(Host::Library* library);
