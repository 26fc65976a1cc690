#pragma once
// The common frame of the sound tests: the silent host output (the device
// mixes by the clock), the debug console recorded, the sound built-ins
// registered once; afterwards the sound system ended and the console given
// back. UseFolder makes a fresh temporary folder the current and the
// program's folder for one test. StartGame loads a game (or a bytecode game)
// into the harness, prepares its sounds and starts it; Real calls a built-in that answers a
// number.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Sound/Sound_Functions.h"
#include "Host/Audio/HostAudio.h"
#include "support/BuiltinCall.h"
#include "support/GameHarness.h"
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
    // A bytecode game runs in the interpreter; any other binds the harness's native functions.
    static void StartGame(GameHarness& harness, const vlpack::GameDescription& game, bool bytecode = false)
    {
        ASSERT_TRUE(bytecode ? harness.LoadBytecode(game) : harness.Load(game)) << harness.Error();
        ASSERT_TRUE(SoundSystem_Prepare());
        harness.Start();
    }
    static double Real(const char* name, const std::vector<double>& numbers)
    {
        RValue r = Builtin_CallNumbers(name, numbers);
        EXPECT_EQ(RValue_Kind(&r), KIND_NUMBER) << name;
        return r.val;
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
