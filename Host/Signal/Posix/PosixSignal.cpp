#include "Host/Signal/HostSignal.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
// Written by the handler and by the main thread; sig_atomic_t keeps each access whole.
volatile std::sig_atomic_t g_received = 0;  // requests so far, capped at 2
volatile std::sig_atomic_t g_pending = 0;   // a request not yet taken
volatile std::sig_atomic_t g_immediate = 0; // open immediate-exit stretches
volatile std::sig_atomic_t g_modal = 0;     // open modal stretches
volatile std::sig_atomic_t g_exitCode = 0;  // the exit code of an immediate end

void OnQuitSignal(int)
{
    g_received = g_received < 2 ? g_received + 1 : 2;
    g_pending = 1;
    // Only async-signal-safe calls here: _exit ends the process without running
    // the C library's exit handlers.
    if (g_immediate > 0 || g_received >= 2)
        _exit(g_exitCode);
}

// A process forked during a modal stretch (a message box shown by a helper
// process) ends with this one, so no box outlives the runner.
void TieChildToParent()
{
    if (!g_modal)
        return;
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(0);
}

[[noreturn]] void ExitNow()
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(g_exitCode);
}
} // namespace

void HostSignal_InstallQuitHandlers()
{
    // Interrupt, termination, the terminal hanging up and the terminal's quit key.
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : signals)
        sigaddset(&action.sa_mask, signal);
    // No SA_RESTART: a sleeping or reading main thread returns with EINTR.
    for (int signal : signals)
        sigaction(signal, &action, nullptr);
}

void HostSignal_SetQuitExitCode(int code) { g_exitCode = code & 0xFF; }

bool HostSignal_TakeQuit()
{
    if (!g_pending)
        return false;
    g_pending = 0;
    return true;
}

bool HostSignal_QuitPending() { return g_pending != 0; }

bool HostSignal_QuitReceived() { return g_received != 0; }

void HostSignal_BeginImmediateExit()
{
    g_immediate = g_immediate + 1;
    if (g_pending)
        ExitNow();
}

void HostSignal_EndImmediateExit()
{
    if (g_immediate > 0)
        g_immediate = g_immediate - 1;
}

void HostSignal_BeginModal()
{
    static const bool registered = pthread_atfork(nullptr, nullptr, TieChildToParent) == 0;
    (void)registered;
    g_modal = g_modal + 1;
    HostSignal_BeginImmediateExit();
}

void HostSignal_EndModal()
{
    HostSignal_EndImmediateExit();
    if (g_modal > 0)
        g_modal = g_modal - 1;
}
