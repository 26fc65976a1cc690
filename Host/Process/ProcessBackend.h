#pragma once
// Private to Host/Process: the backend behind HostProcess_Spawn.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Host {
// ended (may be null) becomes true when the child has been reaped.
bool Process_SpawnPosix(const std::string& program, const std::vector<std::string>& arguments,
                        std::shared_ptr<std::atomic<bool>> ended);
}
namespace Host {
bool Process_SetNicenessPosix(int niceness);
int Process_NicenessPosix();
}
