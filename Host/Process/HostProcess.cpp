/*
 * Starts programs through an installed spawner or, when there is none, through the Posix backend.
 * A plain spawn is a watched spawn without a flag, and the spawner is looked up anew on each
 * launch.
 */
#include "Host/Process/HostProcess.h"
#include "Host/Process/ProcessBackend.h"

#include <mutex>

namespace {
std::mutex g_lock;
Host::ProcessSpawner g_spawner;
}

void HostProcess_SetSpawner(Host::ProcessSpawner spawner)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_spawner = std::move(spawner);
}

bool HostProcess_Spawn(const std::string& program, const std::vector<std::string>& arguments)
{
    return HostProcess_SpawnWatched(program, arguments, nullptr);
}

bool HostProcess_SpawnWatched(const std::string& program, const std::vector<std::string>& arguments,
                              std::shared_ptr<std::atomic<bool>>* ended)
{
    std::shared_ptr<std::atomic<bool>> flag;
    if (ended) {
        flag = std::make_shared<std::atomic<bool>>(false);
        *ended = flag;
    }
    Host::ProcessSpawner spawner;
    {
        // The copy lets the call below run without g_lock; a spawner that itself installs another
        // would otherwise deadlock.
        std::lock_guard<std::mutex> lock(g_lock);
        spawner = g_spawner;
    }
    if (spawner) {
        if (flag)
            flag->store(true);
        return spawner(program, arguments);
    }
    return Host::Process_SpawnPosix(program, arguments, flag);
}

bool HostProcess_SetPriority(int level)
{
    static const int kNiceness[7] = {19, 10, 5, 0, -5, -10, -20};
    // An out-of-range level counts as normal, not as the nearest end: 5 becomes 0, index 3,
    // niceness 0.
    if (level < -3 || level > 3)
        level = 0;
    return Host::Process_SetNicenessPosix(kNiceness[level + 3]);
}

int HostProcess_Niceness() { return Host::Process_NicenessPosix(); }
