/*
 * Defines the command-line globals, which hold their defaults until start-up parsing.
 */
#include "Files/Option/Option_CommandLine.h"

CommandLineOptions g_Options;
std::vector<std::string> g_Parameters;
bool g_HasGameFile = false;
std::string g_GameFile;
std::string g_ExitGame;
