#pragma once
// Ogg Vorbis sounds. A sound whose audio is Ogg Vorbis plays one of three
// ways: decompressed on load (decoded whole into one AL buffer, then played
// like a WAV sound), compressed (the Ogg bytes stay in the sound's data block
// and are decoded while playing) or streamed (decoded while playing from its
// own file beside the game). The Ogg manager plays the last two: every source
// s of the engine has a channel (channel s div 4 of decoding thread s mod 4)
// that keeps the source's two buffers filled, block by block, on its thread.
// Commands go from the main thread to the channels under the thread's lock;
// the audio tick ends the voices whose channels have finished and prints what
// the threads logged.
//
// Ogg Vorbis sounds through Tremor (Audio_Ogg: DecompressOgg for sounds decoded on load, the
// stream probe, and COggAudio, whose four decoding threads keep the two buffers of every source
// that plays a compressed or streamed sound filled; the tick ends voices whose channels finished
// and prints the threads' logs).
//
// Sync groups (COggSyncGroup in Audio_Ogg: up to 32 Ogg tracks decoded at the group's common
// position on the group's own thread, mixed with a gain ramp each into one source).
#include <cstdint>
#include <vector>

#include "Files/Sound/OBOpenAL/OBOpenAL.h"

class CAudioSound;
struct CAudioVoice;
class tagIConsole;

// Decodes the whole sound into a new AL buffer that owns the samples; the
// buffer's name, or 0 when the sound has no data or does not decode. Messages
// go to the console (an audio group's loader thread collects them).
ALuint DecompressOgg(CAudioSound* sound, tagIConsole* console);

// A play of a streamed or compressed sound on an engine source.
struct SOggPlayRequest {
    int sourceIndex = -1;
    CAudioSound* sound = nullptr;
    bool loop = false;
    float startSeconds = 0;
    uint32_t listenerMask = 1;
    int syncGroup = -1; // a sync group's id: the sound becomes its next track
};

// What the track position of a streamed voice needs of its channel.
struct SOggChannelPosition {
    int buffersPlayed = 0; // 16384-byte blocks the source has finished since the start or the last seek
    float seekSeconds = 0; // where the stream started
};

class COggAudio {
public:
    COggAudio();
    ~COggAudio();
    COggAudio(const COggAudio&) = delete;
    COggAudio& operator=(const COggAudio&) = delete;

    // Makes the records of threadCount decoding threads for sourceCount
    // sources (started on their first command).
    void Init(int threadCount, int sourceCount);
    // The channel index on the source's thread, or -1 (the streamed sound's
    // file was not found, the source has no channel or its thread did not
    // start). With a sync group: the track index in the group, or -1.
    int PlaySound(const SOggPlayRequest& request);
    void Stop(int sourceIndex);
    void SetTrackPosition(int sourceIndex, float seconds);
    void Pause(int sourceIndex);
    void Resume(int sourceIndex);
    // False when the source's thread does not run.
    bool FindChannel(int sourceIndex, SOggChannelPosition* position);
    // True while a channel of a running thread plays the sound, or a sync
    // group's track holds it (or its group's thread still reads it).
    bool IsPlayingSound(const CAudioSound* sound);
    // Takes the sound out of every sync group: its tracks play it no more and
    // stop reading it at their group's next cycle (IsPlayingSound then turns
    // false). The other tracks play on.
    void DropFromSyncGroups(const CAudioSound* sound);
    // Once a frame: prints the threads' logs and ends the Ogg voices whose
    // channels have finished.
    void Tick(const std::vector<CAudioVoice*>& voices);
    // Stops and joins every decoding thread and destroys every sync group.
    void Shutdown();

    // Sync groups: up to 32 Ogg sounds played in step through one source,
    // mixed on the group's own thread. Ids are slots of the group table; a
    // call on a missing group does nothing (or answers false / -1).
    int CreateSyncGroup(bool loop);
    void DestroySyncGroup(int id);
    void StartSyncGroup(int id); // only once a sound was added
    void StopSyncGroup(int id);
    void PauseSyncGroup(int id);
    void ResumeSyncGroup(int id);
    bool IsSyncGroupPlaying(int id);
    // Seconds at the end of the queued blocks plus the source's offset.
    float GetSyncGroupTrackPosition(int id);
    // The group the sync debug display shows (-1 none).
    void SetSyncDebugGroup(int id);
    // The sync debug display, through the debug overlay's text and rectangles.
    void DrawSyncDebug();
    // Fills in the sound's length, sample rate, channel count and frame count
    // from its stream; leaves them unchanged when the stream does not open.
    void GetSoundInfo(CAudioSound* sound);

    struct Impl;

private:
    // The sound's sample rate, probed when unknown; 44100 without a sound.
    int SoundRate(CAudioSound* sound);
    Impl* m_impl;
};

extern COggAudio g_OggAudio;

// Resolves a streamed sound's file beside the game into its stream path when
// it has none; true when the sound has a stream path.
bool Audio_ResolveStreamPath(CAudioSound* sound);
