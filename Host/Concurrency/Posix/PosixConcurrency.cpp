#include "Host/Concurrency/HostConcurrency.h"

#include <sys/single_threaded.h>

const char* HostConcurrency_SingleThreadedFlag()
{
    return &__libc_single_threaded;
}
