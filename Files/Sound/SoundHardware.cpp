#include "Files/Sound/SoundHardware.h"

#include <memory>

#include "Files/Base/Console.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Option/Option_Main.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/OBOpenAL/OBOpenAL.h"
#include "Files/Sound/OBOpenAL/alut.h"
#include "Files/Sound/Sound_Main.h"

namespace {
std::unique_ptr<SoundHardware> s_hardware;
} // namespace

void SoundHardware_CheckErrors()
{
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) dbg_csol->Output("AL Error : %08x(%d)\n", unsigned(error), error);
    ALenum alutError = alutGetError();
    if (alutError != ALUT_ERROR_NO_ERROR) dbg_csol->Output("ALUT Error : %s\n", alutGetErrorString(alutError));
}

void SoundHardware::Init()
{
    if (g_Options.noAudio) return;
    initialised = true;
    int argc = 0;
    char empty[] = "";
    char* argv[] = {empty, nullptr};
    alutInit(&argc, argv);
    SoundHardware_CheckErrors();
}

void SoundHardware::Quit()
{
    if (g_Options.noAudio || !initialised) return;
    Audio_Quit();
    alutExit();
    initialised = false;
}

void SoundHardware::Tick()
{
    if (g_Options.noAudio) return;
    Audio_CheckALError("SoundHardware::Tick");
}

void SoundSystem_Init()
{
    // A relaunched pass starts a fresh sound system.
    SoundSystem_Quit();
    s_hardware = std::make_unique<SoundHardware>();
    s_hardware->Init();
    Audio_Init(s_hardware.get());
}

void SoundSystem_Quit()
{
    if (s_hardware) s_hardware->Quit();
}

void SoundSystem_SetMasterVolume(float volume)
{
    if (s_hardware) s_hardware->SetMasterVolume(volume);
}

void SoundTick()
{
    if (g_Options.noAudio) return;
    if (g_ProfilerActive) g_Profiler.BeginMark(PROFILE_KIND_ENGINE, PROFILE_MARK_SOUND_TICK);
    if (s_hardware) s_hardware->Tick();
    Audio_Tick();
    if (g_ProfilerActive) g_Profiler.EndMark();
}

bool SoundSystem_Prepare()
{
    if (!g_GameOptions.newAudio && !g_Options.noAudio && Sound_Records().count > 0) {
        dbg_csol->Output("The game uses the legacy sound system, which this runner does not have\n");
        return false;
    }
    SoundSystem_Init();
    Audio_PrepareAll();
    return true;
}
