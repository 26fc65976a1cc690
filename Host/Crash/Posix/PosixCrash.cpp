#include "Host/Crash/HostCrash.h"

#include <csignal>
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
}

void HostCrash_InstallHandler(HostCrashHandler handler)
{
    g_handler = handler;
    struct sigaction action = {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        sigaction(signal, &action, nullptr);
}
