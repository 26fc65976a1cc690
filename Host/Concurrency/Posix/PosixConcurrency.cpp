/*
 * Reads thread facts from the C library: its single-thread flag, and the stack left, which is the
 * current frame's address less the thread's cached lowest address.
 */
#include "Host/Concurrency/HostConcurrency.h"

#include <pthread.h>
#include <sys/single_threaded.h>

#include <cstdint>

const char* HostConcurrency_SingleThreadedFlag()
{
    return &__libc_single_threaded;
}

size_t HostConcurrency_StackLeft()
{
    // The lowest address of this thread's stack, read once per thread
    // (0: unknown).
    static thread_local uintptr_t low = [] {
        uintptr_t bottom = 0;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* address = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attributes, &address, &size) == 0)
                bottom = reinterpret_cast<uintptr_t>(address);
            pthread_attr_destroy(&attributes);
        }
        return bottom;
    }();
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (low == 0)
        return SIZE_MAX;
    // Clamped to 0, because the unsigned difference would wrap to a huge value with the frame
    // below low.
    return here > low ? here - low : 0;
}
