// Shared libraries through dlopen: loaded with their symbols kept local, so
// a library's names never bind to another's.
#include "Host/Library/LibraryBackend.h"

#include <dlfcn.h>

namespace Host {

struct Library {
    void* handle;
};

Library* Library_OpenPosix(const std::string& nameOrPath, std::string* error, int* code)
{
    dlerror();
    void* handle = dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        if (error)
            *error = text ? text : "cannot load";
        if (code)
            *code = 126; // the module could not be found or loaded
        return nullptr;
    }
    return new Library{handle};
}

void* Library_SymbolPosix(Library* library, const char* name, int* code)
{
    dlerror();
    void* address = dlsym(library->handle, name);
    if (!address && code)
        *code = 127; // the entry point was not found
    return address;
}

void Library_ClosePosix(Library* library)
{
    dlclose(library->handle);
    delete library;
}

} // namespace Host
