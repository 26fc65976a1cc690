/*
 * Learns about the machine by parsing what the system publishes: files under /proc,
 * /etc/machine-id, uname and the locale variables. ReadTextFile turns an unreadable file into
 * empty text, so the parsing loops see no lines and end in their "unknown" result. SplitField and
 * Trim cut the "key : value" lines for the processor and memory readers. Nothing is cached, so
 * each call reads its source again.
 */
#include "Host/System/HostSystemInfo.h"
#include "Host/System/HostSystem.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/utsname.h>
#include <thread>
#include <utility>

namespace {

std::string ReadTextFile(const char* path)
{
    std::ifstream file(path);
    if (!file)
        return std::string();
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Trim(const std::string& text)
{
    // Text of nothing but blanks has no first character to keep; without this exit, substr would
    // get npos as its start and throw.
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Splits "key : value" lines; false for a line without a colon.
bool SplitField(const std::string& line, std::string* key, std::string* value)
{
    size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    *key = Trim(line.substr(0, colon));
    *value = Trim(line.substr(colon + 1));
    return true;
}

} // namespace

Host::CpuInfo HostSystem_ParseCpuInfo(const std::string& text)
{
    Host::CpuInfo info;
    std::set<std::pair<std::string, std::string>> cores;
    std::string physicalId, key, value, line;
    bool anyCoreId = false;
    std::istringstream lines(text);
    while (std::getline(lines, line)) {
        if (!SplitField(line, &key, &value))
            continue;
        if (key == "processor") {
            ++info.logical;
            // A "processor" line opens a new block. Clearing the id keeps a block without
            // "physical id" from inheriting the one before it.
            physicalId.clear();
        } else if (key == "model name" && info.modelName.empty()) {
            info.modelName = value;
        } else if (key == "physical id") {
            physicalId = value;
        } else if (key == "core id") {
            anyCoreId = true;
            // The set drops repeats, so hyperthreads of one core count once: two packages with
            // core ids 0 and 1, two threads each, give logical 8 but cores 4.
            cores.emplace(physicalId, value);
        }
    }
    info.cores = anyCoreId ? static_cast<int>(cores.size()) : info.logical;
    return info;
}

Host::CpuInfo HostSystem_CpuInfo()
{
    Host::CpuInfo info = HostSystem_ParseCpuInfo(ReadTextFile("/proc/cpuinfo"));
    // hardware_concurrency may itself return 0, so both counts can still be 0 after the fallbacks.
    // Logical is settled first because cores falls back to it.
    int threads = static_cast<int>(std::thread::hardware_concurrency());
    if (info.logical <= 0)
        info.logical = threads;
    if (info.cores <= 0)
        info.cores = info.logical;
    return info;
}

bool HostSystem_MemoryStatus(uint64_t* total, uint64_t* available)
{
    std::istringstream lines(ReadTextFile("/proc/meminfo"));
    std::string line, key, value;
    bool haveTotal = false, haveAvailable = false;
    while (std::getline(lines, line)) {
        if (!SplitField(line, &key, &value))
            continue;
        // Values are in kibibytes ("12345 kB").
        uint64_t bytes = std::strtoull(value.c_str(), nullptr, 10) * 1024u;
        if (key == "MemTotal") {
            *total = bytes;
            haveTotal = true;
        } else if (key == "MemAvailable") {
            *available = bytes;
            haveAvailable = true;
        }
    }
    // Each output is written as its line is found, so one of them may have changed even when the
    // result is false.
    return haveTotal && haveAvailable;
}

bool HostSystem_OSVersion(int* major, int* minor)
{
    utsname name{};
    if (uname(&name) != 0)
        return false;
    // sscanf stops after the second number, so a suffix such as "-generic" does no harm. With just
    // one number the result is false, though major is already written.
    return std::sscanf(name.release, "%d.%d", major, minor) == 2;
}

bool HostSystem_Is64BitOS()
{
    utsname name{};
    // Without uname the build decides: a process with 8-byte pointers needs a 64-bit kernel.
    if (uname(&name) != 0)
        return sizeof(void*) == 8;
    // Matches names such as x86_64 and aarch64, but not i686.
    return std::string(name.machine).find("64") != std::string::npos;
}

std::optional<std::string> HostSystem_MachineId()
{
    std::ifstream file("/etc/machine-id");
    std::string line;
    // An empty file gives none, while a blank first line gives an empty string.
    if (!file || !std::getline(file, line))
        return std::nullopt;
    return Trim(line);
}

std::string HostSystem_LocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::optional<std::string> value = HostSystem_GetEnv(name);
        if (value && !value->empty())
            return *value;
    }
    return std::string();
}

bool HostSystem_IsNetworkConnected()
{
    // IPv4: "Iface Destination Gateway ..." with the destination in hex; 00000000 is the default route.
    std::istringstream v4(ReadTextFile("/proc/net/route"));
    std::string line;
    std::getline(v4, line); // column titles
    while (std::getline(v4, line)) {
        std::istringstream fields(line);
        std::string iface, destination;
        if (fields >> iface >> destination && destination == "00000000" && iface != "lo")
            return true;
    }
    // IPv6: destination, prefix length, ..., interface last; ::/0 is the default route.
    std::istringstream v6(ReadTextFile("/proc/net/ipv6_route"));
    while (std::getline(v6, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, field, iface;
        if (!(fields >> destination >> prefix))
            continue;
        // The field count is not assumed: the last word read stays in iface.
        while (fields >> field)
            iface = field;
        // Linux can list a ::/0 entry on lo without any real connection, hence the interface test.
        if (destination == std::string(32, '0') && prefix == "00" && iface != "lo")
            return true;
    }
    return false;
}
