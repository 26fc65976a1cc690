#pragma once
// Facts about the process's threads that hot paths use to skip atomic work.

// The C library's "this process has only ever had one thread" flag: non-zero
// while no second thread was started (the value may only ever drop to 0, and
// only the sole thread can observe it non-zero). The pointer stays valid for
// the whole run.
const char* HostConcurrency_SingleThreadedFlag();
