#pragma once
// Whole-process runs of a game description: packed into a container, run by
// the real runner headless, its debug output collected.
#include <string>
#include <vector>

#include "GameDescription.h"
#include "support/Process.h"

// Packs the game into a fresh folder named after name, runs the runner
// headless on it (within timeoutSeconds) and gives the result; log receives
// the game's debug output.
ProcessResult RunGameHeadless(const char* name, const vlpack::GameDescription& game, std::string* log,
                              double timeoutSeconds = 60);

// Expects each of the lines in the text, in this order.
void ExpectLinesInOrder(const std::string& text, const std::vector<std::string>& lines);
