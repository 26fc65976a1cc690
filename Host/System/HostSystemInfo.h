#pragma once
// Facts about the machine, its displays and the user's settings, for the
// platform services (language, region, OS version, system description).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Host {
struct CpuInfo {
    std::string modelName; // empty when unknown
    int cores = 0;         // physical cores
    int logical = 0;       // logical processors
};

struct DisplayInfo {
    std::string name; // the display's name as the video driver reports it
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0; // storage size of a pixel (32 for 24-bit colour)
    int refreshRate = 0; // Hz, 0 when unknown
};
}

// The processor from /proc/cpuinfo; both counts fall back to the number of
// hardware threads the standard library reports when the file says nothing.
Host::CpuInfo HostSystem_CpuInfo();
// Reads the text of /proc/cpuinfo: the first "model name", the logical
// processors ("processor" lines) and the distinct (physical id, core id)
// pairs; a text without core ids counts one core per logical processor.
Host::CpuInfo HostSystem_ParseCpuInfo(const std::string& text);
// Total and available physical memory in bytes; false when unknown.
bool HostSystem_MemoryStatus(uint64_t* total, uint64_t* available);
// The kernel's release as major and minor numbers; false when unknown.
bool HostSystem_OSVersion(int* major, int* minor);
// True when the kernel runs a 64-bit machine architecture.
bool HostSystem_Is64BitOS();
// The first line of /etc/machine-id, without its line end; none when unreadable.
std::optional<std::string> HostSystem_MachineId();
// The user's locale name for messages: LC_ALL, else LC_MESSAGES, else LANG
// (the first that is set and not empty); empty when none is.
std::string HostSystem_LocaleName();
// True when the machine has a default route (IPv4 or IPv6).
bool HostSystem_IsNetworkConnected();
// The displays, when the video system is running (a window backend started
// it); empty without one.
std::vector<Host::DisplayInfo> HostSystem_Displays();
// Dots per inch of the first display; false without a display.
bool HostSystem_DisplayDpi(float* horizontal, float* vertical);
