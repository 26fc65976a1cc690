/*
 * Turns the argument tokens into the runner's global settings in one pass from left to right.
 * ParseCommandLine first puts a group of options back to their defaults, then stores shortened
 * copies of the tokens, and last compares each with the known option names, taking the tokens
 * after it as values where an option needs them. Options act as they are met, so their order can
 * matter. A token that matches nothing is skipped without a message.
 */
#include "Files/Runner/CommandLine.h"

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Physics/PhysicsWorld_Class.h"

#include <cstdlib>
#include <cstring>

namespace {

// Options not listed here, such as trace, headless or the debug ports, keep the value they had
// before the parse.
void ResetDefaults()
{
    g_Options.debugMode = false;
    g_Options.extensionCallsOff = false;
    g_Options.recording = false;
    g_Options.playback = false;
    g_Options.newExecutor = true;
    g_Options.noAudio = false;
    g_Options.inAWindow = false;
    g_Options.debugFlags = 0;
}

// Strips the "vlplayer://" or "vlplayer:" scheme and a trailing "/".
std::string LaunchArgument(std::string token)
{
    if (!token.empty() && token.back() == '/')
        token.pop_back();
    const char* full = "vlplayer://";
    // The longer scheme is tested first, because the shorter one matches it too and would leave
    // "//" in front of the argument.
    if (token.compare(0, std::strlen(full), full) == 0)
        return token.substr(std::strlen(full));
    return token.substr(std::strlen("vlplayer:"));
}

} // namespace

void ParseCommandLine(const std::vector<std::string>& rawTokens)
{
    ResetDefaults();
    g_Parameters.clear();
    std::vector<std::string> tokens;
    tokens.reserve(rawTokens.size());
    for (const std::string& raw : rawTokens) {
        tokens.push_back(raw.substr(0, kCommandLineMaxTokenLength));
        // The list stops growing at its limit, but the tokens beyond it are still parsed as
        // options below.
        if (g_Parameters.size() < kCommandLineMaxParameters)
            g_Parameters.push_back(tokens.back());
    }

    size_t index = 0;
    // An option's value is the next token, or the empty text when none is left.
    auto next = [&]() -> std::string { return index < tokens.size() ? tokens[index++] : std::string(); };

    while (index < tokens.size()) {
        const std::string token = tokens[index++];
        if (token == "-debug") {
            // A game file that is already set turns this option off: "-debug -game x" enters debug
            // mode, "-game x -debug" does not.
            if (!g_HasGameFile) {
                g_Options.debugMode = true;
                g_Options.debugFlags = 2;
                Physics_InstallAssertHook();
            }
        } else if (token == "-trace") {
            g_Options.trace = true;
        } else if (token == "-vmtrace") {
            g_Options.vmTrace = true;
        } else if (token == "-ext") {
            g_Options.extensionCallsOff = true;
        } else if (token == "-noerrors") {
            g_Options.errorDialog = false;
        } else if (token == "-oldexec") {
            g_Options.newExecutor = false;
        } else if (token == "-noaudio") {
            g_Options.noAudio = true;
        } else if (token == "-inawindow") {
            g_Options.inAWindow = true;
        } else if (token == "-game") {
            // The next token is taken whatever it looks like, so "-game -debug" names a file
            // called "-debug" and sets no debug mode.
            g_GameFile = next();
            g_HasGameFile = true;
        } else if (token == "-exit") {
            g_ExitGame = next();
        } else if (token == "-dir") {
            g_Options.dir = next();
        } else if (token == "-record") {
            g_Options.recording = true;
            g_Options.recordFile = next();
        } else if (token == "-playback") {
            g_Options.playback = true;
            // Shares recordFile with "-record": when both are given, both flags are set and the
            // later file name stays.
            g_Options.recordFile = next();
        } else if (token == "-steam") {
            g_Options.steam = true;
        } else if (token == "-software") {
            g_Options.softwareVertexProcessing = true;
        } else if (token == "-intel") {
            g_Options.manualClears = true;
            g_Options.oneBatchPerVertexBuffer = true;
        } else if (token == "-audiodebug") {
            // Adds its bit to the flags set so far: after "-debug" the value 2 becomes 0x12.
            g_Options.debugFlags |= 0x10;
        } else if (token == "-networkdebug") {
            g_Options.networkDebug = true;
        } else if (token == "-debugport") {
            const int port = std::atoi(next().c_str());
            // Port 0 is accepted here, and a missing or non-numeric value also reads as 0; 70000
            // gives -1.
            g_Options.debugPort = port >= 0 && port <= 65535 ? port : -1;
        } else if (token == "-debugping") {
            const int port = std::atoi(next().c_str());
            // Unlike "-debugport", 0 is refused, so a missing or non-numeric value gives -1.
            g_Options.debugPingPort = port > 0 && port <= 65535 ? port : -1;
        } else if (token == "-vanillaGFX") {
            g_Options.vanillaGFX = true;
        } else if (token == "-output") {
            g_ConsoleSettings.outputFile = next();
            g_ConsoleSettings.outputSwitch = true;
        } else if (token == "-debugoutput") {
            g_ConsoleSettings.debugOutputFile = next();
            g_ConsoleSettings.debugOutputSwitch = true;
            Console_ApplyDebugOutput();
        } else if (token == "-headless") {
            g_Options.headless = true;
            g_ConsoleSettings.quiet = true;
        } else if (token == "-profiledump") {
            g_Options.profileDumpFile = next();
            // Second value of the option: the file name must come first, then the interval, which
            // is 0 when left out.
            g_Options.profileDumpInterval = std::atoi(next().c_str());
        } else if (token == "-sleepmargin") {
            Timing_SetSleepMargin(std::atoi(next().c_str()));
            g_Options.sleepMarginFromCommandLine = true;
        } else if (token == "-multivb") {
            g_Options.vertexBufferMethodFromCommandLine = true;
            g_Options.singleVertexBuffer = false;
        } else if (token == "-novb") {
            g_Options.vertexBufferMethodFromCommandLine = true;
            g_Options.softwareVertexPath = true;
        } else if (token == "-compresstextures") {
            g_Options.compressTextures = true;
        } else if (token == "-manualvsync") {
            g_Options.alternateSync = true;
            g_Options.alternateSyncFromCommandLine = true;
        } else if (token == "-nodirectinput") {
            g_Options.noDirectInput = true;
        } else if (token.compare(0, 9, "vlplayer:") == 0) {
            g_Options.launchArgs = LaunchArgument(token);
        }
    }
}
