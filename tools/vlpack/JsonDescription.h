#pragma once
// Reads a game description from JSON text (the command-line tool's input).
// Keys follow the fields of GameDescription; missing keys keep their defaults.
// Texture "image" values name PNG files relative to baseDir.
#include <string>

#include "GameDescription.h"

namespace vlpack {

// Throws std::runtime_error with a message for unreadable or malformed input.
GameDescription ReadDescription(const std::string& jsonText, const std::string& baseDir);

} // namespace vlpack
