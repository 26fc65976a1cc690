#pragma once
// The legacy sound table: the sounds of games that do not select the audio
// engine. One CSound and one name per index, filled from SOND and bound to the
// AUDO entries while the container is read, changed at run time by the
// resource built-ins, and played through the legacy back end
// (SoundHardware.h), which a sound joins when it is restored: at game
// preparation for preloaded sounds, else on first use.
//
// The legacy sound system of games that do not select the audio engine: its table (Sound_Main:
// CSound records from SOND bound to their AUDO entries, changed by the resource built-ins,
// Sound_FreeAll in Runner_Shutdown) and its player in SoundHardware (slots of hardware sounds,
// each one AL buffer played by four sources in turn, volume fades counted in frames, the master
// volume; music files go to the music player by name).
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Run/GameChunk.h"

// Sound kinds as the legacy system treats them: 1 and 3 are music (container
// data is never loaded for them); every other kind loads its data.
constexpr int32_t SOUND_KIND_NORMAL = 0;
constexpr int32_t SOUND_KIND_MUSIC = 1;
constexpr int32_t SOUND_KIND_MUSIC_NO_DATA = 3;

class CSound {
public:
    CSound() { Clear(); }
    ~CSound() { Clear(); }
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Drops the texts, the file bytes and the back-end handle and takes the
    // defaults (kind -1, preload on, volume 1); the wave entry stays.
    void Clear();
    // Takes the fields of the 36-byte SOND record at container offset `record`.
    bool InitFromChunk(const GameChunk& chunk, uint32_t record);
    // Loads the file's bytes (the save area's copy first, else the one beside
    // the game); false, leaving the sound cleared, when the file is missing.
    bool LoadFromFile(const char* path, int32_t kind, bool preload);
    // Gives the sound a back-end slot (a new one each time) and returns it;
    // -1 when there is nothing to load.
    int32_t Restore();
    void Discard();
    // The back-end slot, restoring first when there is none.
    int32_t GetSoundId();
    void Prepare();

    int32_t kind = -1;
    std::string extension; // with its dot, as ".wav"; empty for none
    std::string fileName;  // without its folder
    std::vector<uint8_t> fileData; // the whole file, for sounds loaded at run time
    bool hasFileData = false;
    bool preload = true;
    int32_t effects = 0;
    double volume = 1.0;
    double pan = 0.0;
    int32_t handle = -1;
    // The AUDO entry: its bytes (after the length word) inside the container.
    const uint8_t* waveData = nullptr;
    uint32_t waveSize = 0;
    int32_t waveIndex = -1;
};

void Sound_Clear();
// The SOND reader of the legacy system (audio-engine flag clear).
bool Sound_Init(const GameChunk& chunk);
// Binds each sound to its AUDO entry (audio-engine flag clear). An index
// outside the entries leaves the sound without data, with a console line.
bool Wave_Init(const GameChunk& chunk);
// Restores every sound marked for preloading.
bool Sound_Prepare();

int32_t Sound_GetCount();
bool Sound_Exists(int32_t index);
CSound* Sound_Get(int32_t index);
// The name, or "<undefined>".
const char* Sound_GetName(int32_t index);
// The name, or null for an index without a sound.
const char* Sound_NameOrNull(int32_t index);
int32_t Sound_Find(const char* name);
// Appends a sound loaded from the file, named by the path; its index, or -1
// when the load failed (the new index stays, holding a cleared sound).
int32_t Sound_Add(const char* path, int32_t kind, bool preload);
bool Sound_Replace(int32_t index, const char* path, int32_t kind, bool preload);
bool Sound_Delete(int32_t index);
// Deletes every sound (names and count stay).
void Sound_FreeAll();
