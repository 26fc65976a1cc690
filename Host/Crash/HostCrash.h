#pragma once
// Fatal-fault reporting: a handler called once when the process takes a fatal
// signal (segmentation fault, bus error, illegal instruction, arithmetic fault,
// abort). The handler does not return; when it does, the process exits 1. It
// runs on an alternate stack of the installing thread, so a stack overflow of
// that thread is reported too.
#include <cstdint>

using HostCrashHandler = void (*)(uint32_t code, void* address);
void HostCrash_InstallHandler(HostCrashHandler handler);
