/*
 * Reads process and user facts from the environment and getpid. HostSystem_GetEnv tells an unset
 * variable (none) from an empty one; the folder lookup treats both as missing.
 */
#include "Host/System/HostSystem.h"

#include <cstdlib>
#include <unistd.h>

std::optional<std::string> HostSystem_GetEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::string HostSystem_UserDataFolder()
{
    if (auto xdg = HostSystem_GetEnv("XDG_DATA_HOME"); xdg && !xdg->empty())
        return *xdg;
    if (auto home = HostSystem_GetEnv("HOME"); home && !home->empty())
        return *home + "/.local/share";
    return std::string();
}

unsigned HostSystem_ProcessId() { return static_cast<unsigned>(getpid()); }
