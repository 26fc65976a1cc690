#pragma once
// Builds the debug-information file that sits beside a game: "FORM", a length,
// then DBGI (line tables), SCPT (source texts) and INST (creation-code names of
// room instances) lists of offsets into the file, and a DATA chunk holding
// what they name.
#include <cstdint>
#include <string>
#include <vector>

namespace vlpack {

// One code record's source text and line table words (code offset, source
// position pairs; an odd count is written as it is).
struct DebugCode {
    std::string source;
    std::vector<uint32_t> lines;
};

// The file for the code records in code-index order and the creation codes of
// the room instances in room order.
std::vector<uint8_t> DebugInfoFile(const std::vector<DebugCode>& codes, const std::vector<std::string>& instances);

} // namespace vlpack
