/*
 * Turns fatal signals into one call of a registered handler, and separately captures the caller's
 * stack with symbol names. Installing stores the handler first and the signal actions last, so a
 * signal arriving through them finds both the handler and the alternate stack in place.
 */
#include "Host/Crash/HostCrash.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

namespace {
HostCrashHandler g_handler = nullptr;

void OnFatalSignal(int signal, siginfo_t* info, void*)
{
    // SA_RESETHAND covers only the signal that was caught; a different fatal signal raised inside
    // the handler finds this flag set and goes straight to _exit.
    static volatile sig_atomic_t entered = 0;
    if (!entered && g_handler) {
        entered = 1;
        g_handler(static_cast<uint32_t>(signal), info ? info->si_addr : nullptr);
    }
    // Unlike exit, this runs no atexit handlers and flushes no streams, which could fault again in
    // a broken process.
    _exit(1);
}

// The handler runs on a stack of its own: a fault from a used-up stack (runaway
// recursion) leaves no room on the thread's own stack to report it.
void InstallAlternateStack()
{
    static void* memory = nullptr;
    constexpr size_t size = 256 * 1024;
    if (!memory)
        memory = std::malloc(size);
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = size;
    if (memory)
        sigaltstack(&stack, nullptr);
}
}

void HostCrash_InstallHandler(HostCrashHandler handler)
{
    g_handler = handler;
    InstallAlternateStack();
    struct sigaction action = {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        sigaction(signal, &action, nullptr);
}

size_t HostCrash_BackTrace(HostStackFrame* frames, size_t max)
{
    if (frames == nullptr || max == 0)
        return 0;
    // One more than asked: the first return address is this function's own.
    constexpr size_t kMost = 257;
    void* addresses[kMost];
    // For max = 10, 11 addresses are requested and at most 10 frames returned; kMost limits any
    // capture to 256 frames.
    const int wanted = int(max + 1 < kMost ? max + 1 : kMost);
    const int captured = backtrace(addresses, wanted);
    size_t count = 0;
    for (int i = 1; i < captured; ++i) {
        HostStackFrame& frame = frames[count++];
        frame.address = addresses[i];
        Dl_info info{};
        if (dladdr(addresses[i], &info) != 0 && info.dli_sname != nullptr) {
            std::snprintf(frame.symbol, sizeof frame.symbol, "%s", info.dli_sname);
            frame.symbolAddress = info.dli_saddr;
        } else {
            std::snprintf(frame.symbol, sizeof frame.symbol, "?");
            frame.symbolAddress = addresses[i];
        }
    }
    return count;
}
