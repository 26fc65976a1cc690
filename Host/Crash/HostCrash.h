#pragma once
// Fatal-fault reporting: a handler called once when the process takes a fatal
// signal (segmentation fault, bus error, illegal instruction, arithmetic fault,
// abort). The handler does not return; when it does, the process exits 1. It
// runs on an alternate stack of the installing thread, so a stack overflow of
// that thread is reported too.
//
// The calling thread's native call stack serves the creation traces of script
// objects ("-vmtrace").
#include <cstddef>
#include <cstdint>

using HostCrashHandler = void (*)(uint32_t code, void* address);
void HostCrash_InstallHandler(HostCrashHandler handler);

// One frame of a captured call stack: its return address, and the name and start
// address of the symbol that holds it ("?" and the return address itself when
// the program exports no symbol there).
struct HostStackFrame {
    void* address = nullptr;
    const void* symbolAddress = nullptr;
    char symbol[256] = {};
};
// Captures at most max frames of the calling thread's stack, innermost first
// (this function's own frame is left out); the count captured.
size_t HostCrash_BackTrace(HostStackFrame* frames, size_t max);
