// libFuzzer target of the input playback reader: every input is a "-playback"
// file of the running fixture game, read one step's record per step. A short
// or damaged file must stop playback with a message and never be read past
// its end; the steps that follow run the game's stages on what was read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "SaveLoadFuzzGame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string folder;
    if (folder.empty()) {
        savefuzz::Running();
        folder = (std::filesystem::temp_directory_path() / "velmora-playback-fuzz").string() + "/";
        std::filesystem::create_directories(folder);
        Platform_SetSavePrePend(folder);
    }
    std::FILE* file = std::fopen((folder + "play.bin").c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    g_Options.playback = true;
    g_Options.recordFile = "play.bin";
    IO_Init();
    const size_t steps = size / kFrameRecordBytes + 2;
    g_RunState.frameWait = 0;
    for (size_t step = 0; step < steps && step < 16; ++step) {
        g_RunState.running = 1;
        Runner_Frame();
        Run_PendingRoom = ROOM_CHANGE_NONE;
        if (IO_GetCurrentKey() < 0 || IO_GetCurrentKey() > 255 || IO_GetMouseButton(0) < 0 || IO_GetMouseButton(0) > 3)
            std::abort();
        IO_GetKeyboardString();
    }
    IO_Shutdown();
    return 0;
}
