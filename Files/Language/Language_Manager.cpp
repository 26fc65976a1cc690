#include "Files/Language/Language_Manager.h"

#include "Files/Base/IniFile.h"
#include "Files/Base/Timing.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Option/Option_CommandLine.h"

namespace {
IniFile* g_optionsIni = nullptr;
}

void Options_ReadIniFile(const char* path)
{
    if (!g_optionsIni && path) {
        g_optionsIni = new IniFile;
        g_optionsIni->OpenPath(path);
    }
    Options_ReadWindowsSection(g_optionsIni);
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
