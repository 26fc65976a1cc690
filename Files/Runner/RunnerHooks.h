#pragma once
// The services that engine modules reach through hook records (room facts for
// the dispatch stages, the collector's roots, the asset lookups of constants,
// the container reader's call-outs, the instance services): the runner
// connects them all in one place, and start-up refuses to go on when one it
// needs is still null, so that no feature is silently skipped.
//
// The hook records connected at start-up and checked (RunnerHooks.h: room facts of the dispatch
// stages, collector root, asset lookups of constants, container-reader call-outs, instance
// services; a missing one is a start-up error; also the usage ping's facts).
#include <string>
#include <vector>

#include "Files/Base/UsagePing.h"

// Connects every hook the runner owns (before the container is read).
void Runner_ConnectHooks();
// The names of the needed hooks that are still null (empty when all are set).
std::vector<std::string> Runner_MissingHooks();

// The usage report's facts of the loaded game and this machine.
UsagePingFacts Runner_UsagePingFacts();
// The first-draw usage ping of the step: gathers the game's and the system's
// facts and sends the report (once per process; only with the header's
// statistics block and a configured endpoint).
void Runner_SendUsagePing();
