#pragma once
// The common frame of the sound tests: the silent host output (the device
// mixes by the clock), the debug console recorded, the sound built-ins
// registered once; afterwards the sound system ended and the console given
// back. UseFolder makes a fresh temporary folder the current and the
// program's folder for one test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Sound/Sound_Functions.h"
#include "Host/Audio/HostAudio.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostAudio_SetBackend(Host::AudioBackend::Null);
        savedConsole = dbg_csol;
        dbg_csol = &console;
        int id = -1;
        if (!Function_Find("audio_play_sound", &id))
            InitSoundFunctions();
    }
    void TearDown() override
    {
        SoundSystem_Quit();
        dbg_csol = savedConsole;
        if (!savedCwd.empty()) {
            std::filesystem::current_path(savedCwd);
            Platform_SetProgramDirectory("");
        }
    }
    void UseFolder(const char* name)
    {
        folder = std::filesystem::weakly_canonical(TestPaths::MakeTempDir(name)).string();
        savedCwd = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        Platform_SetProgramDirectory(folder + "/");
    }

    RecordingConsole console;
    tagIConsole* savedConsole = nullptr;
    std::string folder;
    std::filesystem::path savedCwd;
};
