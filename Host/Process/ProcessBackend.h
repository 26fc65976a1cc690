#pragma once
// Private to Host/Process: the backend behind HostProcess_Spawn.
#include <string>
#include <vector>

namespace Host {
bool Process_SpawnPosix(const std::string& program, const std::vector<std::string>& arguments);
}
