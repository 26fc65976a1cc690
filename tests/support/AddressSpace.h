#pragma once
// Address-space limits for tests that run a load in a child process under
// RLIMIT_AS: what the process maps now, the limit above it, and whether the
// sanitizer's allocator (which reserves far more and never returns null) is
// in use, in which case such tests are skipped.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// The bytes of address space the process maps now.
inline rlim_t AddressSpace_MappedBytes()
{
    unsigned long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Leaves the process `extra` bytes of address space above what it maps now.
inline void AddressSpace_Limit(rlim_t extra)
{
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = AddressSpace_MappedBytes() + extra;
    setrlimit(RLIMIT_AS, &limit);
}
