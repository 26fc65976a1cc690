#pragma once
// Quit requests from outside the process: SIGINT, SIGTERM, SIGHUP and SIGQUIT.
//
// The first request becomes one Quit event of the window's queue, so the run
// ends through the end of the frame loop. While the runner cannot reach its
// frame loop (start-up, a modal message box) a request ends the process at
// once, and so does a second request at any time: a request is never lost and
// never waits for a long load. That exit code is 0 unless the run was refused
// (HostSignal_SetQuitExitCode): a refusal's code survives a quit request.

// Installs the handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT.
void HostSignal_InstallQuitHandlers();
// The exit code of a process ended at once by a request from now on (0 at
// first); the runner sets its refusal's code before it shows the refusal.
void HostSignal_SetQuitExitCode(int code);
// Takes a request not yet turned into a Quit event; false when none is waiting.
bool HostSignal_TakeQuit();
// A request arrived and was not yet taken.
bool HostSignal_QuitPending();
// A request arrived at any time in this process (taken or not).
bool HostSignal_QuitReceived();
// Opens and closes a stretch in which a request ends the process at once; the
// stretches nest. Opening one while a request is waiting ends the process too.
void HostSignal_BeginImmediateExit();
void HostSignal_EndImmediateExit();
// A modal stretch (a message box): an immediate-exit stretch in which every
// process forked (a helper that shows the box) also ends when this one ends.
void HostSignal_BeginModal();
void HostSignal_EndModal();
