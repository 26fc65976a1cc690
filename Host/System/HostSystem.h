#pragma once
// Process and user facts.
#include <optional>
#include <string>

std::optional<std::string> HostSystem_GetEnv(const char* name);
// The per-user data folder (XDG_DATA_HOME, else $HOME/.local/share), without a trailing slash; empty when unknown.
std::string HostSystem_UserDataFolder();
unsigned HostSystem_ProcessId();
