#pragma once
// The command line's parser: it sets the runner's options
// (Files/Option/Option_CommandLine.h).
#include <string>
#include <vector>

#include "Files/Option/Option_CommandLine.h"

// Parses the tokens (argv entries taken whole). The defaults are reset first;
// texts given again replace the earlier value. "-debug" also calls the
// physics assertion hook installer.
void ParseCommandLine(const std::vector<std::string>& tokens);
