#include "Files/Support/Support_DsMutex.h"

CMutex& DsMutex()
{
    // Made once (thread-safe initialisation) and never destroyed, so threads
    // still posting results at exit find it; InitDSFunctions makes it at start-up.
    static CMutex* const mutex = new CMutex("DsMutex");
    return *mutex;
}
