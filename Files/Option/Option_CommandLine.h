#pragma once
// The runner's options from the command line. Each option sets its own global;
// every token (options and values) is also kept in the parameter list read by
// the parameter built-ins. The first token is the program path. Set by
// ParseCommandLine (Files/Runner/CommandLine.h) at start-up.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kCommandLineMaxParameters = 100; // further tokens are parsed but not listed
inline constexpr size_t kCommandLineMaxTokenLength = 4095; // longer tokens are cut

struct CommandLineOptions {
    bool debugMode = false;
    int32_t debugFlags = 0;
    bool trace = false;          // "-trace"
    bool vmTrace = false;        // "-vmtrace"
    bool extensionCallsOff = false; // "-ext"
    bool errorDialog = true;     // cleared by "-noerrors"
    bool newExecutor = true;     // cleared by "-oldexec"
    bool noAudio = false;        // "-noaudio"
    bool inAWindow = false;      // "-inawindow"
    std::string dir;             // "-dir"
    bool recording = false;      // "-record"
    bool playback = false;       // "-playback"
    std::string recordFile;      // shared by "-record" and "-playback"
    bool steam = false;          // "-steam"
    bool softwareVertexProcessing = false; // "-software"
    bool manualClears = false;   // "-intel"
    bool oneBatchPerVertexBuffer = false; // "-intel"
    bool networkDebug = false;   // "-networkdebug"
    int32_t debugPort = -1;      // "-debugport": the debugger link listens on 127.0.0.1 at this port
    int32_t debugPingPort = -1;  // "-debugping": its pings go to 127.0.0.1 at this port
    bool vanillaGFX = false;     // "-vanillaGFX"
    bool headless = false;       // "-headless"
    std::string profileDumpFile; // "-profiledump"
    int32_t profileDumpInterval = 0;
    bool sleepMarginFromCommandLine = false; // "-sleepmargin"
    bool vertexBufferMethodFromCommandLine = false; // "-multivb" / "-novb"
    bool singleVertexBuffer = true;  // cleared by "-multivb"
    bool softwareVertexPath = false; // "-novb"
    bool compressTextures = false;   // "-compresstextures"
    bool alternateSync = false;      // "-manualvsync"
    bool alternateSyncFromCommandLine = false;
    bool noDirectInput = false;      // "-nodirectinput"
    std::string launchArgs;          // "vlplayer:" argument
};

extern CommandLineOptions g_Options;
extern std::vector<std::string> g_Parameters; // the parameter list
// The game file (null: none) and the "-exit" game; owned by the start-up.
extern bool g_HasGameFile;
extern std::string g_GameFile;
extern std::string g_ExitGame;
