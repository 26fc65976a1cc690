#pragma once
// Starting other programs. A program is run directly with its argument list
// (looked up on PATH when the name has no '/'), never through a shell, so no
// argument is interpreted by anything but the program itself. The Posix
// backend starts real processes; tests install a spawner that only records.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Host {
using ProcessSpawner = std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;
}

// Starts the program without waiting for it (the finished child is reaped in
// the background). False when it could not be started: not found, not
// executable, or no resources.
bool HostProcess_Spawn(const std::string& program, const std::vector<std::string>& arguments);
// The same, with a flag that becomes true once the program has ended (at once
// for a test spawner), for callers that wait.
bool HostProcess_SpawnWatched(const std::string& program, const std::vector<std::string>& arguments,
                              std::shared_ptr<std::atomic<bool>>* ended);
// Replaces the real backend while set; an empty function restores it.
void HostProcess_SetSpawner(Host::ProcessSpawner spawner);

// The scheduling priority of the calling thread, from -3 (idle) through 0
// (normal) to 3 (as urgent as the system allows): a niceness of 19, 10, 5, 0,
// -5, -10 or -20. Raising it above the user's limit fails (false) and leaves it.
bool HostProcess_SetPriority(int level);
// The calling thread's niceness.
int HostProcess_Niceness();
