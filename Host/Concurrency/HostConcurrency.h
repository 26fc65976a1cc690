#pragma once
// Facts about the process's threads: hot paths use them to skip atomic work,
// deep recursions to stop before the stack runs out.
#include <cstddef>

// The C library's "this process has only ever had one thread" flag: non-zero
// while no second thread was started (the value may only ever drop to 0, and
// only the sole thread can observe it non-zero). The pointer stays valid for
// the whole run.
const char* HostConcurrency_SingleThreadedFlag();

// Bytes of the calling thread's stack left below the caller's frame (the stack
// grows down); SIZE_MAX when the thread's stack bounds cannot be read.
size_t HostConcurrency_StackLeft();
