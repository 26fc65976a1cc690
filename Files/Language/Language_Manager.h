#pragma once
// The runner's own options in "options.ini".
#include <string>

class IniFile;

// Opens "options.ini" at the path (as it stands). A pass relaunched by a game
// change keeps the ini file it holds.
void Options_OpenIniFile(const char* path);
// The ini file of "options.ini", or null when none was read.
IniFile* Options_IniFile();
// "CreateTexturesOnDemand", "VertexBufferMethod" (0 as "-novb", 1 as
// "-multivb", 2 the defaults; the command line wins), "AlternateSyncMethod"
// (non-zero as "-manualvsync") and "SleepMargin" (unless "-sleepmargin" was
// given; 0 or less gives 0). Missing keys change nothing; a null ini file does nothing.
void Options_ReadWindowsSection(const IniFile* ini);
// Section "DEFAULT" (Options_ReadDefaultSection): "Trace" switches the
// interpreter's trace, "Debug" debug mode, and on also the timing bars and the
// physics checks. A missing key keeps what the command line gave.
void Options_ReadIniDefaults(const IniFile* ini);
