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

// What a run adds to RunGameHeadless: runner arguments after the game's, an
// "options.ini" written beside the game when not empty, the debug console's
// text (-debugoutput) when debugLog is given, and the game's file name.
struct GameRunOptions {
    std::vector<std::string> arguments;
    std::string optionsIni;
    std::string* debugLog = nullptr;
    double timeoutSeconds = 60;
};
ProcessResult RunGameHeadless(const char* name, const vlpack::GameDescription& game, std::string* log,
                              const GameRunOptions& options);

// Expects each of the lines in the text, in this order.
void ExpectLinesInOrder(const std::string& text, const std::vector<std::string>& lines);
