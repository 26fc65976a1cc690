#include "Host/Crash/HostCrash.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

namespace {
HostCrashHandler g_handler = nullptr;

void OnFatalSignal(int signal, siginfo_t* info, void*)
{
    static volatile sig_atomic_t entered = 0;
    if (!entered && g_handler) {
        entered = 1;
        g_handler(static_cast<uint32_t>(signal), info ? info->si_addr : nullptr);
    }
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
