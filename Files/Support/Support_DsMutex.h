#pragma once
// DsMutex: the re-entrant lock that guards the map table, every map and the
// pending asynchronous results. It is made before the program entry runs (so
// before any thread starts) and never destroyed.
#include "Files/Base/Thread.h"

CMutex& DsMutex();

// Holds DsMutex for a scope.
class DsMutexGuard {
public:
    DsMutexGuard() { DsMutex().Lock(); }
    ~DsMutexGuard() { DsMutex().Unlock(); }
    DsMutexGuard(const DsMutexGuard&) = delete;
    DsMutexGuard& operator=(const DsMutexGuard&) = delete;
};
