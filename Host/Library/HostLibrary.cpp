/*
 * Sends opens to the POSIX loader or refuses them with code 1, by the backend set at that moment.
 * Symbol and close calls do not look at that choice, so a library opened earlier stays usable
 * after a switch to Null.
 */
#include "Host/Library/HostLibrary.h"

#include "Host/Library/LibraryBackend.h"

namespace {
Host::LibraryBackend g_backend = Host::LibraryBackend::Posix;
}

void HostLibrary_SetBackend(Host::LibraryBackend backend) { g_backend = backend; }

Host::Library* HostLibrary_Open(const std::string& nameOrPath, std::string* error, int* code)
{
    if (g_backend == Host::LibraryBackend::Posix)
        return Host::Library_OpenPosix(nameOrPath, error, code);
    if (error)
        *error = "no library loader";
    if (code)
        *code = 1;
    return nullptr;
}

void* HostLibrary_Symbol(Host::Library* library, const char* name, int* code)
{
    if (!library) {
        if (code)
            *code = 1;
        return nullptr;
    }
    return Host::Library_SymbolPosix(library, name, code);
}

void HostLibrary_Close(Host::Library* library)
{
    if (library)
        Host::Library_ClosePosix(library);
}
