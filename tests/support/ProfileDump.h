#pragma once
// Reading the "-profiledump" file a whole-process test made.
#include <cstdlib>
#include <string>

// The "Frame Count:" figure of a dump; -1 when the dump has none.
inline int ProfileDump_FrameCount(const std::string& dump)
{
    const std::string label = "Frame Count:";
    size_t at = dump.find(label);
    return at == std::string::npos ? -1 : std::atoi(dump.c_str() + at + label.size());
}
