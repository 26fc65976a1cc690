#pragma once
// The audio engine: the sound table read from SOND and AUDO, the pool of AL
// sources, voices with priorities, emitters and the listener, sound control
// (gain fades, pitch, stops, track position) and the per-frame audio tick.
//
// Ids: sound ids are asset indices from 0; every id from 400000 up is a voice
// id, handed out from 400001 upward and never reused. An operation given a
// voice id acts on that voice; given a sound id it acts on the sound and every
// voice of it. Every operation answers its "nothing" value when the no-audio
// flag is set or the game does not select the audio engine.
//
// The audio engine (Audio_Main: sound table from SOND/AUDO, the source pool (128 sources,
// audio_channel_num at most 1,024 with a console line past it), voices and priorities, emitters
// and the listener, gain fades, pitch, silent stops, Audio_Tick), the sound back end
// (SoundHardware: SoundSystem_Init opens the device through alut and starts the engine in the
// "Sound_Prepare" step, SoundTick each frame, SoundSystem_Quit in Runner_Shutdown), the sound
// built-ins (Sound_Functions).
//
// MPEG audio images decoded whole by libmpg123 (Sound_MP3Decode: samples bounded by the image's
// size; also read by alut).
//
// Buffer sounds and play queues over byte buffers (the byte buffer's use count locks it; played
// queue buffers come back as "Audio Playback" events).
//
// Recorders (the host's capture devices through OBOpenAL's capture device; their samples come to
// scripts as "Audio Recording" events).
//
// Fuzz/run_ogg_fuzz.sh fuzzes the Ogg reader (fuzz/SoundFuzzGame.h: the sound fuzz targets' shared
// run with its game steps).
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Run/GameChunk.h"
#include "Files/Sound/OBOpenAL/OBOpenAL.h"

constexpr int32_t AUDIO_BUFFER_SOUND_BASE = 100000;
constexpr int32_t AUDIO_QUEUE_BASE = 200000;
constexpr int32_t AUDIO_STREAM_BASE = 300000;
constexpr int32_t AUDIO_VOICE_BASE = 400000;
constexpr int AUDIO_DEFAULT_SOURCES = 128;
// The most sources audio_channel_num may ask for (a multiple of 4, so the
// count's rounding keeps it).
constexpr int AUDIO_MAX_SOURCES = 1024;

class CAudioEmitter;
struct CAudioVoice;
class tagIConsole;
class SoundHardware;

class CAudioSound {
public:
    CAudioSound();
    ~CAudioSound();
    CAudioSound(const CAudioSound&) = delete;
    CAudioSound& operator=(const CAudioSound&) = delete;

    // Fills the sound from its 36-byte SOND record at container offset `record`.
    void LoadFromChunk(const GameChunk& chunk, uint32_t record);
    // Makes the sound playable when it belongs to `group`; messages go to the
    // console (the debug console when null).
    void Prepare(int group, tagIConsole* console = nullptr);
    // Deletes the AL buffer; false (the buffer kept) while a source holds it.
    bool FreeBuffer();
    // Played through the Ogg channels rather than from an AL buffer.
    bool UsesOgg() const { return streamed || compressed; }

    std::string fileName;
    std::string streamPath; // a streamed sound's file, resolved on first use
    const uint8_t* data = nullptr; // the AUDO entry's bytes (after its length word): WAV or Ogg Vorbis
    uint32_t dataSize = 0;
    int32_t audioIndex = 0;
    float gain = 1, pitch = 1;
    float gainStep = 0;
    int32_t gainTicks = 0;
    int32_t alBuffer = -1;
    bool streamed = false, compressed = false, decompressOnLoad = false;
    bool destroyed = false; // a stream that no longer resolves
    float length = 0;
    float startPosition = 0;
    int32_t group = 0;
    int32_t sampleRate = 0;  // measured from an Ogg stream; a play queue's rate
    int32_t channels = 1;
    int64_t sampleCount = 0; // frames of an Ogg stream
    int32_t bufferIndex = -1; // a buffer sound's byte buffer
    // Play queues: buffer_u8 (1) or buffer_s16 (4); audio_mono (0),
    // audio_stereo (1) or audio_3d (2); the voice table's slot of the voice
    // that plays the queue (-1: none), which plays it while its sound id is the
    // queue's. A slot, not the voice: a change of the channel count deletes
    // every voice.
    int32_t queueFormat = 0, queueChannels = 0;
    int32_t queueVoiceSlot = -1;
    bool isPlayQueue = false;
};

struct CAudioVoice {
    bool loop = false;
    bool active = false;
    int32_t stopCountdown = 0; // ticks of a silent stop in progress
    bool isOgg = false;
    bool stopped = false;
    int32_t sourceIndex = -1;
    int32_t voiceId = 0;
    int32_t soundId = 0;
    float priority = 1;
    float pitch = 1;
    float gain = 1, gainStep = 0;
    int32_t gainTicks = 0;
    int32_t syncGroup = -1;
    uint32_t listenerMask = 1;
    CAudioEmitter* emitter = nullptr;
};

class CAudioEmitter {
public:
    CAudioEmitter();
    void Reset();
    void AddVoice(CAudioVoice* voice);
    // Empties the voice's slot; the slot index (the list length when absent).
    size_t RemoveVoice(CAudioVoice* voice);

    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    bool active = false;
    float falloffReference = 100, falloffMaximum = 100000, falloffFactor = 1;
    float gain = 1, pitch = 1;
    uint32_t listenerMask = 1;
    std::vector<CAudioVoice*> voices; // not owned; slots may be null
};

class CAudioListener {
public:
    CAudioListener();
    void SetGain(float value);
    float GetGain() const { return gain; }
    // Sends position, velocity and orientation to the current context.
    void Apply();

    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float atX = 0, atY = 0, atZ = -1;
    float upX = 0, upY = 0, upZ = 1;
    float gain = 1;
};

// --- Container ----------------------------------------------------------------
// SOND: the sound table (records are checked by the reader; a damaged chunk
// refuses the container).
void Audio_Load(const GameChunk& chunk);
// AUDO entries of one audio group (0: the main container); chunk.base is the
// address the entry offsets count from. An index past the entries or an entry
// outside the chunk leaves its sound without data (with a console line).
void Audio_WAVs(const GameChunk& chunk, int group = 0);
// The AUDO list with every entry {length, bytes} checked (legacy reader).
GameDataList Audio_CheckEntries(const GameChunk& chunk);
// Deletes every sound before a container is read.
void Audio_Clear();

// --- Engine -------------------------------------------------------------------
void Audio_Init(SoundHardware* backEnd);
void Audio_CreateSources(int count);
void Audio_PrepareAll();
void Audio_Quit();
bool Audio_UsingAudioEngine();
int Audio_CheckALError(const char* text);
const char* Audio_GetDeviceName();

// The lock of the sounds' data blocks (data and dataSize): the Ogg layer's
// threads read a sound's bytes under it, and an audio group's unloading clears
// its sounds' blocks under it.
class SoundDataLock {
public:
    SoundDataLock();
    ~SoundDataLock();
    SoundDataLock(const SoundDataLock&) = delete;
    SoundDataLock& operator=(const SoundDataLock&) = delete;
};

CAudioSound* Audio_GetSound(int32_t id);
bool Audio_Exists(int32_t id);
int32_t Audio_Find(const char* name);
const char* Audio_GetName(int32_t id);
int Audio_GetType(int32_t id);
int Audio_GetNameCount();
const char* Audio_GetNameAt(int index);
void Audio_SetChannelCount(int count);
bool Audio_IsGroupIdle(int group);
int Audio_SourceCount();
// The AL name of source `index` of the pool.
ALuint Audio_SourceName(int index);

// --- Voices -------------------------------------------------------------------
int32_t Audio_PlaySimpleSound(int32_t soundId, double priority, int loop);
int32_t Audio_PlaySoundAt(int32_t soundId, double x, double y, double z, double reference, double maximum,
                          double factor, int loop, double priority);
int32_t Audio_PlaySound(int emitter, int32_t soundId, int loop, double priority);
int32_t Audio_PlayInSyncGroup(int group, int32_t soundId);
CAudioVoice* Audio_AllocVoice(int32_t soundId, double priority);
bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* voice);
void Audio_EndVoice(CAudioVoice* voice);
CAudioVoice* Audio_FindVoice(int32_t voiceId);
bool Audio_IsVoicePlaying(const CAudioVoice* voice);
bool Audio_IsVoicePaused(const CAudioVoice* voice);
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);
// The voice table (slot i owns source i).
const std::vector<CAudioVoice*>& Audio_Voices();

// --- Emitters and listener ----------------------------------------------------
int Audio_CreateEmitter();
void Audio_FreeEmitter(int index);
bool Audio_EmitterExists(int index);
void Audio_EmitterPosition(int index, float x, float y, float z);
void Audio_EmitterVelocity(int index, float vx, float vy, float vz);
void Audio_EmitterGetPosition(int index, float out[3]);
void Audio_EmitterGetVelocity(int index, float out[3]);
void Audio_EmitterFalloff(int index, float reference, float maximum, float factor);
void Audio_EmitterGain(int index, float gain);
float Audio_EmitterGetGain(int index);
void Audio_EmitterPitch(int index, float pitch);
float Audio_EmitterGetPitch(int index);
void Audio_EmitterSetListenerMask(int index, uint32_t mask);
uint32_t Audio_EmitterGetListenerMask(int index);
void Audio_SetListenerPosition(int index, float x, float y, float z);
void Audio_SetListenerVelocity(int index, float vx, float vy, float vz);
void Audio_SetListenerOrientation(int index, float atX, float atY, float atZ, float upX, float upY, float upZ);
void Audio_SetMasterGain(int index, float gain);
float Audio_GetMasterGain(int index);
uint32_t Audio_GetListenerMask();
void Audio_SetListenerMask(uint32_t mask);
int Audio_GetListenerCount();
// New ds_maps: the listener's position, velocity and orientation
// ("x" ... "up_z"), and its "name", "mask" and "index"; -1 for any listener
// but 0.
int32_t Audio_GetListenerData(int index);
int32_t Audio_GetListenerInfo(int index);
void Audio_SetFalloffModel(int model);
// The listener record (null before Audio_Init).
const CAudioListener* Audio_GetListener();

// --- Buffer sounds and play queues ---------------------------------------------
// Buffer sounds play PCM samples of a byte buffer in place (the byte buffer
// cannot be deleted while the sound exists); ids from AUDIO_BUFFER_SOUND_BASE.
int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels);
// 1 when a buffer sound was freed, else 0 (also while a play queue holds
// its buffer).
int32_t Audio_FreeBufferSound(int32_t id);
// Play queues take buffers one after another while they play; each played
// buffer comes back to scripts with an "Audio Playback" event. Ids from
// AUDIO_QUEUE_BASE, or -1.
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels);
// The queue's voice id, or -1.
int32_t Audio_QueueSound(int32_t queueId, int32_t buffer, int32_t offset, int32_t length);
// 1 when a queue was freed, else 0.
int32_t Audio_FreePlayQueue(int32_t queueId);
// Frees the buffer sounds of the buffers the voice's source has played and
// posts one "Audio Playback" event for each.
void Audio_ReleaseQueueBuffers(CAudioVoice* voice, int32_t queueId, bool shutdown);
bool Audio_IsQueueId(int32_t id);
CAudioVoice* Audio_FindQueueVoice(int32_t queueId);

// --- Recording ----------------------------------------------------------------
// Capture devices as the output library lists them (the host's capture
// devices; none with the Null audio backend, where every recording request
// ends with its message). A recording recorder hands its samples to scripts
// each tick as "Audio Recording" events (16 kHz, mono, 16-bit).
int Audio_GetRecorderCount();
// A new ds_map describing the device, or -1.
int32_t Audio_GetRecorderInfo(int index);
// The recorder's slot, or -1.
int32_t Audio_StartRecording(int index);
// 0 when the slot's recorder stopped, else -1.
int32_t Audio_StopRecording(int slot);

// --- Streams ------------------------------------------------------------------
// An Ogg Vorbis file of the save area, else beside the game, played like a
// streamed sound; its id from AUDIO_STREAM_BASE, or -1.
int32_t Audio_CreateStream(const char* fileName);
// Stops the stream's voices and marks it destroyed (deleted once no channel
// plays it); 1, or -1 for an id that names no stream.
int32_t Audio_DestroyStream(int32_t id);

// --- Control and tick ---------------------------------------------------------
void Audio_PauseVoice(CAudioVoice* voice);
void Audio_ResumeVoice(CAudioVoice* voice);
void Audio_StopVoice(CAudioVoice* voice, bool immediate);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool immediate);
void Audio_GroupStopAll(int group);
void Audio_SoundGain(int32_t id, float gain, int timeMs);
float Audio_SoundGetGain(int32_t id);
void Audio_GroupSetGain(int group, float gain, int timeMs);
void Audio_SoundPitch(int32_t id, float pitch);
float Audio_SoundGetPitch(int32_t id);
void Audio_SoundSetListenerMask(int32_t voiceId, uint32_t mask);
uint32_t Audio_SoundGetListenerMask(int32_t voiceId);
float Audio_SoundLength(int32_t id);
void Audio_SetTrackPos(int32_t id, float seconds);
float Audio_GetTrackPos(int32_t id);
// Ticks of a fade over `timeMs` at the current frame rate (at least 1).
int Audio_FadeTicks(int timeMs);
void Audio_Tick();

// --- Sync groups and debugging --------------------------------------------------
// Forwarded to the Ogg manager's sync groups while the audio engine runs:
// a new group's id (-1 with audio off), then its control by id.
int32_t Audio_CreateSyncGroup(bool loop);
void Audio_DestroySyncGroup(int group);
void Audio_StartSyncGroup(int group);
void Audio_StopSyncGroup(int group);
void Audio_PauseSyncGroup(int group);
void Audio_ResumeSyncGroup(int group);
// Seconds into the group's mix (-1 for a missing group or with audio off).
float Audio_SyncGroupGetTrackPos(int group);
bool Audio_SyncGroupIsPlaying(int group);
// The debug overlay's switches become 0x20 and the sync display shows the
// group (-1: the switches become 0).
void Audio_SyncGroupDebug(int group);
// The debug overlay's switches become 0x10 (on) or 0 (off).
void Audio_Debug(bool on);
// The sync display, drawn by the debug overlay.
void Audio_DrawSyncGroupDebug();
