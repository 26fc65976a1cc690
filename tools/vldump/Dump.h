#pragma once
// Prints every chunk of a data container with its records in readable form.
#include <cstdint>
#include <ostream>
#include <vector>

namespace vldump {

// False (after printing the reason) for a container that fails a bounds or
// format check; everything read before the failure is printed.
bool Dump(std::vector<uint8_t> container, std::ostream& out);

} // namespace vldump
