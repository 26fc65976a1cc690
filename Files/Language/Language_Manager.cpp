/*
 * Opens the options file and carries its settings into the global options, the texture and timing
 * code and the debug overlay. The readers take the ini file as a parameter and leave choices
 * marked as coming from the command line alone, so the command line has to be handled before them.
 */
#include "Files/Language/Language_Manager.h"

#include "Files/Base/IniFile.h"
#include "Files/Base/Timing.h"
#include "Files/Debug/Debug_Overlay.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Run/GameData.h"

namespace {
IniFile* g_optionsIni = nullptr;
}

void Options_OpenIniFile(const char* path)
{
    // The first path wins: a later call leaves the open file in place, even with another path.
    if (!g_optionsIni && path) {
        g_optionsIni = new IniFile;
        g_optionsIni->OpenPath(path);
    }
}

IniFile* Options_IniFile() { return g_optionsIni; }

void Options_ReadWindowsSection(const IniFile* ini)
{
    if (!ini)
        return;
    const char kSection[] = "Windows";
    if (ini->FindKey(kSection, "CreateTexturesOnDemand"))
        GR_Texture_SetCreateOnDemand(ini->ReadInt(kSection, "CreateTexturesOnDemand", 0) != 0);
    if (!g_Options.vertexBufferMethodFromCommandLine && ini->FindKey(kSection, "VertexBufferMethod")) {
        // 0 and 1 each change one flag and leave the other as it was, while 2 sets both; other
        // numbers change neither.
        switch (ini->ReadInt(kSection, "VertexBufferMethod", 2)) {
        case 0: g_Options.softwareVertexPath = true; break;
        case 1: g_Options.singleVertexBuffer = false; break;
        case 2:
            g_Options.singleVertexBuffer = true;
            g_Options.softwareVertexPath = false;
            break;
        default: break;
        }
    }
    if (!g_Options.alternateSync && ini->ReadInt(kSection, "AlternateSyncMethod", 0) != 0)
        g_Options.alternateSync = true;
    if (!g_Options.sleepMarginFromCommandLine && ini->FindKey(kSection, "SleepMargin")) {
        const int32_t margin = ini->ReadInt(kSection, "SleepMargin", 10);
        Timing_SetSleepMargin(margin > 0 ? margin : 0);
    }
}

void Options_ReadIniDefaults(const IniFile* ini)
{
    // Reset before the null test, so without an ini file no values of an earlier read remain.
    g_IniDefaults = IniDefaults();
    if (!ini)
        return;
    Options_ReadDefaultSection([ini](const char* section, const char* key) { return ini->FindKey(section, key); });
    if (g_IniDefaults.trace >= 0)
        g_Options.trace = g_IniDefaults.trace != 0;
    if (g_IniDefaults.debugMode >= 0)
        g_Options.debugMode = g_IniDefaults.debugMode != 0;
    // Needs exactly 1, while any value from 0 up decides debug mode itself.
    if (g_IniDefaults.debugMode == 1) {
        g_DebugOverlay.switches |= DEBUG_OVERLAY_TIMING;
        Physics_InstallAssertHook();
    }
    // The orientation keys are read and kept: no orientation lock exists here.
}
