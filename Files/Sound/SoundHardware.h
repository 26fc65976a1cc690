#pragma once
// The sound back end: start-up, shutdown and the per-frame update of the whole
// sound system, and the player of the legacy sound system.
//
// SoundSystem_Init opens the default output device through the alut layer and
// starts the audio engine; SoundTick runs once per frame after the frame wait
// and before the step; SoundSystem_Quit ends both.
//
// Legacy sounds: a hardware sound is one AL buffer made from a sound file
// image, played by four AL sources in turn (so up to four copies overlap),
// with a volume that fades frame by frame and a master volume over every
// gain. Music files (".mp3", ".mid", ".midi") go to the MP3 player
// (Sound_MP3Player.h) by name. The slot layer numbers the hardware sounds:
// the legacy table keeps a slot index as each sound's handle. Slots are never
// given back while the sound system runs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Files/Sound/OBOpenAL/OBOpenAL.h"

struct HardwareSound {
    ALuint buffer = 0;
    ALuint sources[4] = {};
    int32_t nextSource = 0;
    float volume = 1.0f;
    float fadeStep = 0.0f;
    int32_t fadeFrames = 0;
};

class SoundHardware {
public:
    SoundHardware() = default;
    // Opens the default device and makes a new context current.
    void Init();
    // Shuts down the audio engine, then the context and the device, then the music.
    void Quit();
    void Tick();
    void SetMasterVolume(float volume) { masterVolume = volume; }
    float MasterVolume() const { return masterVolume; }
    bool Initialised() const { return initialised; }

    // A hardware sound of the image's samples, or null (with the reason on
    // the debug console) when the image cannot be read.
    std::unique_ptr<HardwareSound> Load(const uint8_t* bytes, size_t length);
    void Play(HardwareSound* sound, bool loop);
    void Stop(HardwareSound* sound);
    bool Playing(HardwareSound* sound);
    // Fades the sound (null: the music) to the volume over the time.
    void SetVolume(HardwareSound* sound, bool music, float volume, int32_t timeMs);
    void PlayMP3(const std::string& fileName, bool loop);
    void PlayMIDI(const std::string& fileName, bool loop);
    void StopMusic();
    bool PlayingMP3();

    // The music name and volume, and the name the next Load gives its buffer.
    const std::string& MusicName() const { return musicName; }
    float MusicVolume() const { return musicVolume; }
    void SetLoadingName(const std::string& name) { loadingName = name; }

private:
    float masterVolume = 1.0f;
    bool initialised = false;
    std::string musicName;
    float musicVolume = 1.0f;
    float musicFadeStep = 0.0f;
    int32_t musicFadeFrames = 0;
    std::string loadingName;
};

// Reports and clears the pending AL and ALUT errors on the debug console.
void SoundHardware_CheckErrors();
// The back end while the sound system runs (null before SoundSystem_Init).
SoundHardware* SoundSystem_Hardware();

void SoundSystem_Init();
void SoundSystem_Quit();
void SoundSystem_SetMasterVolume(float volume);
void SoundTick();
// The "Sound_Prepare" start-up step: the sound system starts, then the
// sounds of the game's sound system are made playable.
bool SoundSystem_Prepare();

// --- The slot layer ---------------------------------------------------------
// A new slot of the kind (3 is kept as 1) without a hardware sound.
int32_t SoundSlot_Alloc(int32_t kind);
// A slot with a hardware sound of the bytes (an AUDO entry's or a file's);
// container data of the music kinds (fromFile false) makes no hardware sound.
int32_t SoundSlot_Load(const uint8_t* bytes, size_t length, int32_t kind, bool fromFile);
void SoundSlot_Play(const std::string& fileName, int32_t slot, bool loop);
void SoundSlot_Stop(const std::string& fileName, int32_t slot);
bool SoundSlot_IsPlaying(const std::string& fileName, int32_t slot);
void SoundSlot_StopAll();
void SoundSlot_SetVolume(int32_t slot, float volume, int32_t timeMs);
int32_t SoundSlot_Count();
// The slot's hardware sound (null for none or a slot out of range).
HardwareSound* SoundSlot_Hardware(int32_t slot);
