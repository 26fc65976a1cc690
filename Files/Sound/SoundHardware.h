#pragma once
// The sound back end: start-up, shutdown and the per-frame update of the whole
// sound system. SoundSystem_Init opens the default output device through the
// alut layer and starts the audio engine; SoundTick runs once per frame after
// the frame wait and before the step; SoundSystem_Quit ends both.

class SoundHardware {
public:
    SoundHardware() = default;
    // Opens the default device and makes a new context current.
    void Init();
    // Shuts down the audio engine, then the context and the device.
    void Quit();
    void Tick();
    void SetMasterVolume(float volume) { masterVolume = volume; }
    float MasterVolume() const { return masterVolume; }
    bool Initialised() const { return initialised; }

private:
    float masterVolume = 1.0f;
    bool initialised = false;
};

// Reports and clears the pending AL and ALUT errors on the debug console.
void SoundHardware_CheckErrors();

void SoundSystem_Init();
void SoundSystem_Quit();
void SoundSystem_SetMasterVolume(float volume);
void SoundTick();
// The "Sound_Prepare" start-up step: the sound system starts, then the audio
// engine's sounds are made playable. A game that selects the legacy sound
// system is refused while that system is not part of this runner.
bool SoundSystem_Prepare();
