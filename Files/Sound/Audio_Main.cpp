#include "Files/Sound/Audio_Main.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/Base/Timing.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Debug/Debug_OverlayBars.h"
#include "Files/IO/Async_Request.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/IO/LoadSave.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_FrameClock.h"
#include "Files/Room/Room_Main.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/OBOpenAL/OBOpenAL.h"
#include "Files/Sound/OBOpenAL/alut.h"

namespace {

std::vector<std::unique_ptr<CAudioSound>> s_sounds; // asset table, by sound id
std::vector<std::string> s_names;                   // asset names ("" for an empty slot)
std::vector<bool> s_named;                          // the slot holds a name
std::vector<std::unique_ptr<CAudioSound>> s_streams; // by id - AUDIO_STREAM_BASE
std::vector<std::unique_ptr<CAudioSound>> s_bufferSounds; // by id - AUDIO_BUFFER_SOUND_BASE
std::vector<std::unique_ptr<CAudioSound>> s_queues;       // by id - AUDIO_QUEUE_BASE
std::vector<ALuint> s_sources;
std::vector<CAudioVoice*> s_voices;
int s_maxVoices = 0;
int32_t s_nextVoiceId = AUDIO_VOICE_BASE + 1;
std::vector<std::unique_ptr<CAudioEmitter>> s_emitters;
std::unique_ptr<CAudioListener> s_listener;
uint32_t s_defaultListenerMask = 1;
SoundHardware* s_backEnd = nullptr;
bool s_running = false; // Audio_Init started the engine

// Stops and closes every recorder (the sound system's end).
void CloseRecorders();

bool NoAudio() { return g_Options.noAudio; }
bool EngineOff() { return g_Options.noAudio || !g_GameOptions.newAudio; }
bool IsVoiceId(int32_t id) { return id >= AUDIO_VOICE_BASE; }

ALuint SourceOf(const CAudioVoice* voice) { return s_sources[size_t(voice->sourceIndex)]; }
bool HasSource(const CAudioVoice* voice)
{
    return voice->sourceIndex >= 0 && size_t(voice->sourceIndex) < s_sources.size();
}
ALint SourceState(const CAudioVoice* voice)
{
    ALint state = AL_INITIAL;
    if (HasSource(voice)) alGetSourcei(SourceOf(voice), AL_SOURCE_STATE, &state);
    return state;
}
bool Stopping(const CAudioVoice* voice) { return voice->stopCountdown != 0; }

CAudioEmitter* ValidEmitter(int index)
{
    if (index < 0 || size_t(index) >= s_emitters.size()) return nullptr;
    return s_emitters[size_t(index)].get();
}

float GetAssetGain(int32_t soundId)
{
    CAudioSound* sound = NoAudio() ? nullptr : Audio_GetSound(soundId);
    return sound ? sound->gain : 1.0f;
}

void SendVoiceGain(CAudioVoice* voice, float soundGain)
{
    float gain = voice->gain * soundGain * (voice->emitter ? voice->emitter->gain : 1.0f);
    alSourcef(SourceOf(voice), AL_GAIN, gain);
}

void ApplyVoiceGain(CAudioVoice* voice)
{
    if (voice->active && !Stopping(voice) && HasSource(voice)) SendVoiceGain(voice, GetAssetGain(voice->soundId));
}

void ApplySoundGain(int32_t soundId)
{
    for (CAudioVoice* voice : s_voices)
        if (voice->soundId == soundId) ApplyVoiceGain(voice);
}

// A sound's or a voice's gain: a fade over the time, or at once without one.
// True when the gain was set at once (and must be sent to the sources).
template <class Record>
bool SetGain(Record& record, float gain, int timeMs)
{
    if (gain < 0) gain = 0;
    if (timeMs != 0) {
        int ticks = Audio_FadeTicks(timeMs);
        record.gainStep = (gain - record.gain) / float(ticks);
        record.gainTicks = ticks;
        return false;
    }
    if (gain == record.gain && record.gainTicks <= 0) return false;
    record.gain = gain;
    record.gainTicks = 0;
    record.gainStep = 0;
    return true;
}

void SetVoiceGain(CAudioVoice* voice, float gain, int timeMs)
{
    if (NoAudio() || !voice) return;
    if (SetGain(*voice, gain, timeMs)) ApplyVoiceGain(voice);
}

// One tick of a fade: gain moves by its step, clamped to 0 .. 1.
void StepFade(float& gain, float step, int32_t& ticks)
{
    gain = std::clamp(gain + step, 0.0f, 1.0f);
    --ticks;
}

void DestroySources()
{
    for (ALuint source : s_sources) alSourcei(source, AL_BUFFER, 0);
    if (!s_sources.empty()) alDeleteSources(ALsizei(s_sources.size()), s_sources.data());
    s_sources.clear();
}

// Every voice goes, and with it every emitter's list of them (voices whose
// start failed are still listed there).
void DeleteVoices()
{
    for (auto& emitter : s_emitters)
        if (emitter) emitter->voices.clear();
    for (CAudioVoice* voice : s_voices) delete voice;
    s_voices.clear();
}

// The voice takes the next voice id and the play's settings.
void TakeVoice(CAudioVoice* voice, int32_t soundId, int loop, double priority)
{
    voice->voiceId = s_nextVoiceId++;
    voice->soundId = soundId;
    voice->gain = 1;
    voice->gainStep = 0;
    voice->gainTicks = 0;
    voice->loop = loop > 0;
    voice->priority = float(priority);
}

// A voice heard where the listener is, with the sound's gain and pitch and
// the default listener mask (plain plays and play queues).
void SetUpPlainVoice(CAudioVoice* voice, const CAudioSound* sound)
{
    voice->listenerMask = s_defaultListenerMask;
    ALuint source = SourceOf(voice);
    alSourcef(source, AL_MAX_DISTANCE, 100000);
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    alSourcei(source, AL_SOURCE_RELATIVE, 1);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
}

bool GroupNotLoaded(int32_t soundId, const CAudioSound* sound)
{
    if (AudioGroup_IsLoaded(sound->group)) return false;
    dbg_csol->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->group);
    return true;
}

void CheckError(const char* message)
{
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("%s", message);
}

void CheckErrorCode(const char* format)
{
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) dbg_csol->Output(format, error);
}

} // namespace

// --- Records ------------------------------------------------------------------

namespace {
CMutex s_soundData{"SoundData"};
} // namespace

SoundDataLock::SoundDataLock() { s_soundData.Lock(); }
SoundDataLock::~SoundDataLock() { s_soundData.Unlock(); }

CAudioSound::CAudioSound() = default;

CAudioSound::~CAudioSound() { FreeBuffer(); }

void CAudioSound::LoadFromChunk(const GameChunk& chunk, uint32_t record)
{
    const char* file = chunk.String(chunk.U32(record + 12, "sound record"), "sound file name");
    fileName = file ? file : "";
    uint32_t flags = chunk.U32(record + 4, "sound record");
    gain = chunk.F32(record + 20, "sound record");
    pitch = 1;
    group = chunk.S32(record + 28, "sound record");
    audioIndex = chunk.S32(record + 32, "sound record");
    alBuffer = -1;
    length = -1;
    data = nullptr;
    dataSize = 0;
    gainStep = 0;
    gainTicks = 0;
    startPosition = 0;
    streamed = compressed = decompressOnLoad = false;
    if (flags < 100) {
        streamed = compressed = flags > 0;
    } else if (flags == 100) {
        streamed = compressed = true;
    } else if (flags == 102) {
        compressed = true;
    } else if (flags == 103) {
        decompressOnLoad = true;
    }
}

void CAudioSound::Prepare(int forGroup, tagIConsole* console)
{
    if (NoAudio() || !data) return;
    if (AudioGroup_Count() == 0)
        group = 0;
    else if (group != forGroup)
        return;
    if (streamed) {
        streamPath.clear(); // resolved again on the first play
        return;
    }
    if (decompressOnLoad) {
        FreeBuffer();
        ALuint buffer = DecompressOgg(this, console ? console : dbg_csol);
        alBuffer = buffer != 0 ? int32_t(buffer) : -1;
        return;
    }
    if (compressed) return; // decoded while it plays
    FreeBuffer();
    ALuint buffer = alutCreateBufferFromFileImage(data, ALsizei(dataSize));
    ALenum alutError = alutGetError();
    ALenum alError = alGetError();
    if (alutError == ALUT_ERROR_NO_ERROR && alError == AL_NO_ERROR) alBuffer = int32_t(buffer);
}

bool CAudioSound::FreeBuffer()
{
    if (alBuffer != -1 && alIsBuffer(ALuint(alBuffer))) {
        ALuint buffer = ALuint(alBuffer);
        alDeleteBuffers(1, &buffer);
        if (alIsBuffer(buffer)) return false; // a source holds it
    }
    alBuffer = -1;
    return true;
}

CAudioEmitter::CAudioEmitter() : listenerMask(s_defaultListenerMask) {}

void CAudioEmitter::Reset()
{
    x = y = z = vx = vy = vz = 0;
    falloffReference = 100;
    falloffMaximum = 100000;
    falloffFactor = 1;
    gain = pitch = 1;
    listenerMask = s_defaultListenerMask;
    active = false;
}

void CAudioEmitter::AddVoice(CAudioVoice* voice)
{
    voice->emitter = this;
    voice->listenerMask = listenerMask;
    for (CAudioVoice*& slot : voices)
        if (!slot || !slot->active) {
            slot = voice;
            return;
        }
    voices.push_back(voice);
}

size_t CAudioEmitter::RemoveVoice(CAudioVoice* voice)
{
    for (size_t i = 0; i < voices.size(); ++i)
        if (voices[i] == voice) {
            voices[i] = nullptr;
            voice->emitter = nullptr;
            return i;
        }
    return voices.size();
}

CAudioListener::CAudioListener() = default;

void CAudioListener::SetGain(float value)
{
    gain = value;
    alListenerf(AL_GAIN, gain);
}

void CAudioListener::Apply()
{
    if (!alcGetCurrentContext()) return;
    alListener3f(AL_POSITION, x, y, z);
    CheckErrorCode("Error setting listener position %d\n");
    alListener3f(AL_VELOCITY, vx, vy, vz);
    CheckErrorCode("Error setting listener velocity %d\n");
    const ALfloat orientation[6] = {atX, atY, atZ, upX, upY, upZ};
    alListenerfv(AL_ORIENTATION, orientation);
    CheckErrorCode("Error setting listener orientation %d\n");
}

// --- Container ----------------------------------------------------------------

GameDataList Audio_CheckEntries(const GameChunk& chunk)
{
    GameDataList list = chunk.ChunkList("audio list");
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t at = chunk.Record(list, i, 4, "audio entry");
        if (at != 0) chunk.Bytes(uint64_t(at) + 4, chunk.U32(at), "audio data");
    }
    return list;
}

void Audio_Clear()
{
    AudioGroup_Destroy();
    s_sounds.clear();
    s_streams.clear();
    s_names.clear();
    s_named.clear();
}

void Audio_Load(const GameChunk& chunk)
{
    silent_csol->Output("Audio_Load()\n");
    GameDataList list = chunk.NamedRecordList(36, "sound record");
    std::vector<std::unique_ptr<CAudioSound>> sounds(list.count);
    std::vector<std::string> names(list.count);
    std::vector<bool> named(list.count, false);
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t at = GameChunk::Entry(list, i);
        if (at == 0) continue;
        sounds[i] = std::make_unique<CAudioSound>();
        sounds[i]->LoadFromChunk(chunk, at);
        names[i] = chunk.NamedString(chunk.U32(at, "sound record"), "sound record");
        named[i] = true;
    }
    s_sounds = std::move(sounds);
    s_names = std::move(names);
    s_named = std::move(named);
}

void Audio_WAVs(const GameChunk& chunk, int group)
{
    silent_csol->Output("Audio_WAVs()\n");
    GameDataList list = chunk.ChunkList("audio list");
    for (size_t i = 0; i < s_sounds.size(); ++i) {
        CAudioSound* sound = s_sounds[i].get();
        if (!sound) continue;
        if (AudioGroup_Count() == 0) sound->group = 0;
        if (sound->group != group) continue;
        sound->data = nullptr;
        sound->dataSize = 0;
        if (sound->audioIndex < 0 || uint32_t(sound->audioIndex) >= list.count) {
            dbg_csol->Output("Audio: sound %s has audio index %d, outside the %u audio entries\n", s_names[i].c_str(),
                             sound->audioIndex, list.count);
            continue;
        }
        uint64_t at = GameChunk::Entry(list, uint32_t(sound->audioIndex));
        if (at == 0) continue;
        // The entry {length, bytes} must lie inside this chunk.
        uint64_t end = uint64_t(chunk.start) + chunk.length;
        uint64_t length = (at >= chunk.start && at + 4 <= end) ? chunk.U32(at, "audio entry") : 0;
        if (at < chunk.start || at + 4 > end || length > end - at - 4) {
            dbg_csol->Output("Audio: the audio entry %d of sound %s lies outside its chunk\n", sound->audioIndex,
                             s_names[i].c_str());
            continue;
        }
        sound->data = chunk.base + at + 4;
        sound->dataSize = uint32_t(length);
    }
}

// --- Engine -------------------------------------------------------------------

int Audio_CheckALError(const char* text)
{
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        if (text)
            dbg_csol->Output("OpenAL error: %d (%s)\n", error, text);
        else
            dbg_csol->Output("OpenAL error: %d\n", error);
    }
    return error;
}

void Audio_Init(SoundHardware* backEnd)
{
    s_backEnd = backEnd;
    if (NoAudio()) {
        g_GameOptions.newAudio = false;
        return;
    }
    if (!g_GameOptions.newAudio) return;
    if (!s_listener) s_listener = std::make_unique<CAudioListener>();
    Audio_CreateSources(AUDIO_DEFAULT_SOURCES);
    alDistanceModel(AL_INVERSE_DISTANCE);
    CAudioListener& l = *s_listener;
    l.x = l.y = l.z = 0;
    l.atX = 0, l.atY = 0, l.atZ = 1;
    l.upX = 0, l.upY = 1, l.upZ = 0;
    alListener3f(AL_POSITION, 0, 0, 0);
    const ALfloat orientation[6] = {0, 0, 1, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    s_running = true;
    Audio_CheckALError("Audio_Init");
}

void Audio_CreateSources(int count)
{
    s_sources.assign(size_t(count), 0);
    alGenSources(ALsizei(count), s_sources.data());
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) dbg_csol->Output("Error creating audio sources %d\n", error);
    g_OggAudio.Init(4, count);
    s_maxVoices = count;
    Audio_CheckALError("Audio_CreateSources");
}

void Audio_PrepareAll()
{
    if (NoAudio() || !g_GameOptions.newAudio) return;
    AudioGroup_AssignSounds();
    for (auto& sound : s_sounds)
        if (sound) sound->Prepare(0);
}

void Audio_Quit()
{
    if (!g_GameOptions.newAudio && !s_running) return;
    Audio_StopAll(true);
    CloseRecorders();
    g_OggAudio.Shutdown();
    AudioGroup_Destroy();
    s_emitters.clear();
    DestroySources();
    s_sounds.clear();
    s_streams.clear();
    s_queues.clear();
    while (!s_bufferSounds.empty()) {
        if (s_bufferSounds.back()) Audio_FreeBufferSound(AUDIO_BUFFER_SOUND_BASE + int32_t(s_bufferSounds.size() - 1));
        s_bufferSounds.pop_back();
    }
    DeleteVoices();
    s_names.clear();
    s_named.clear();
    s_running = false;
}

bool Audio_UsingAudioEngine() { return g_GameOptions.newAudio; }

const char* Audio_GetDeviceName()
{
    ALCcontext* context = alcGetCurrentContext();
    return context ? alcGetString(alcGetContextsDevice(context), ALC_DEVICE_SPECIFIER) : "";
}

CAudioSound* Audio_GetSound(int32_t id)
{
    if (id >= 0 && size_t(id) < s_sounds.size()) return s_sounds[size_t(id)].get();
    if (id >= AUDIO_BUFFER_SOUND_BASE && size_t(id - AUDIO_BUFFER_SOUND_BASE) < s_bufferSounds.size())
        return s_bufferSounds[size_t(id - AUDIO_BUFFER_SOUND_BASE)].get();
    if (Audio_IsQueueId(id) && size_t(id - AUDIO_QUEUE_BASE) < s_queues.size())
        return s_queues[size_t(id - AUDIO_QUEUE_BASE)].get();
    if (id >= AUDIO_STREAM_BASE && id < AUDIO_VOICE_BASE && size_t(id - AUDIO_STREAM_BASE) < s_streams.size()) {
        CAudioSound* stream = s_streams[size_t(id - AUDIO_STREAM_BASE)].get();
        return stream && !stream->destroyed ? stream : nullptr;
    }
    return nullptr;
}

bool Audio_Exists(int32_t id)
{
    if (NoAudio()) return false;
    if (IsVoiceId(id)) return Audio_IsVoicePlaying(Audio_FindVoice(id));
    return id >= 0 && size_t(id) < s_sounds.size() && s_sounds[size_t(id)];
}

int32_t Audio_Find(const char* name)
{
    for (size_t i = s_names.size(); i-- > 0;)
        if (s_named[i] && s_names[i] == name) return int32_t(i);
    return -1;
}

const char* Audio_GetName(int32_t id)
{
    if (!g_GameOptions.newAudio) return "<undefined>";
    if (IsVoiceId(id)) {
        CAudioVoice* voice = Audio_FindVoice(id);
        id = voice ? voice->soundId : -1;
    }
    if (id >= 0 && size_t(id) < s_names.size() && s_named[size_t(id)]) return s_names[size_t(id)].c_str();
    return "<undefined>";
}

int Audio_GetType(int32_t id)
{
    CAudioSound* sound = NoAudio() ? nullptr : Audio_GetSound(id);
    if (!sound) return -1;
    return sound->streamed ? 1 : 0;
}

int Audio_GetNameCount() { return int(s_names.size()); }

const char* Audio_GetNameAt(int index)
{
    if (index < 0 || size_t(index) >= s_names.size() || !s_named[size_t(index)]) return nullptr;
    return s_names[size_t(index)].c_str();
}

void Audio_SetChannelCount(int count)
{
    if (EngineOff()) return;
    if (count < 2) count = 2;
    int64_t rounded = int64_t(count) + count % 4; // 64-bit: no overflow near 2^31
    if (rounded > AUDIO_MAX_SOURCES) {
        dbg_csol->Output("Audio channel count %lld is more than %d: using %d\n", (long long)rounded, AUDIO_MAX_SOURCES,
                         AUDIO_MAX_SOURCES);
        rounded = AUDIO_MAX_SOURCES;
    }
    count = int(rounded);
    if (size_t(count) == s_sources.size()) return;
    dbg_csol->Output("Audio setting channel count to %d\n", count);
    Audio_StopAll(true);
    g_OggAudio.Shutdown();
    DestroySources();
    DeleteVoices();
    Audio_CreateSources(count);
}

bool Audio_IsGroupIdle(int group)
{
    for (CAudioVoice* voice : s_voices) {
        CAudioSound* sound = voice->active ? Audio_GetSound(voice->soundId) : nullptr;
        if (sound && sound->group == group) return false;
    }
    return true;
}

int Audio_SourceCount() { return int(s_sources.size()); }

ALuint Audio_SourceName(int index) { return s_sources[size_t(index)]; }

// --- Voices -------------------------------------------------------------------

const std::vector<CAudioVoice*>& Audio_Voices() { return s_voices; }

CAudioVoice* Audio_AllocVoice(int32_t soundId, double priority)
{
    if (NoAudio()) return nullptr;
    CAudioSound* sound = Audio_GetSound(soundId);
    bool newIsOgg = sound && sound->UsesOgg();
    if (sound && sound->isPlayQueue)
        if (CAudioVoice* voice = Audio_FindQueueVoice(soundId)) return voice;
    for (CAudioVoice* voice : s_voices) {
        if (Audio_IsQueueId(voice->soundId) && HasSource(voice)) {
            ALint queued = 0;
            alGetSourcei(SourceOf(voice), AL_BUFFERS_QUEUED, &queued);
            if (queued > 0) continue; // the voice of a queue with buffers waiting
        }
        if (!voice->active) return voice;
        if (!voice->isOgg) {
            ALint state = SourceState(voice);
            if (state == AL_STOPPED || state == AL_INITIAL) {
                Audio_EndVoice(voice);
                return voice;
            }
        } else if (voice->stopped && newIsOgg && !Stopping(voice)) {
            if (voice->emitter) voice->emitter->RemoveVoice(voice);
            return voice;
        }
    }
    if (int(s_voices.size()) < s_maxVoices) {
        CAudioVoice* voice = new CAudioVoice;
        voice->sourceIndex = int32_t(s_voices.size());
        s_voices.push_back(voice);
        return voice;
    }
    // Every source is busy: take the first voice of the lowest priority below the new play's.
    CAudioVoice* victim = nullptr;
    float lowest = float(priority);
    for (CAudioVoice* voice : s_voices)
        if (voice->priority < lowest && (!voice->isOgg || newIsOgg)) {
            lowest = voice->priority;
            victim = voice;
        }
    if (!victim) return nullptr;
    Audio_StopVoice(victim, true);
    if (victim->emitter) victim->emitter->RemoveVoice(victim);
    return victim;
}

bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* voice)
{
    if (NoAudio()) return false;
    if (sound->isPlayQueue) {
        alSourcePlay(SourceOf(voice)); // its buffers are queued already
        voice->stopped = false;
        voice->isOgg = false;
        voice->active = true;
        return true;
    }
    if (sound->UsesOgg()) {
        if (sound->streamed) Audio_ResolveStreamPath(sound);
        SOggPlayRequest request;
        request.sourceIndex = voice->sourceIndex;
        request.sound = sound;
        request.loop = voice->loop;
        request.startSeconds = sound->startPosition;
        request.listenerMask = voice->listenerMask;
        if (g_OggAudio.PlaySound(request) == -1) return false;
        voice->stopped = false;
        voice->isOgg = true;
        voice->active = true;
        return true;
    }
    if (sound->alBuffer <= 0) return false;
    ALuint source = SourceOf(voice);
    alSourcei(source, AL_BUFFER, sound->alBuffer);
    alBufferName(ALuint(sound->alBuffer), sound->fileName.c_str());
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("Error setting sample buffer\n");
    alSourcei(source, AL_LOOPING, voice->loop ? 1 : 0);
    alPlayListenerMask(voice->listenerMask);
    alSourcePlay(source);
    // Playing a stopped source starts it at offset 0, so the start position goes after the play.
    if (sound->startPosition > 0) {
        alSourcef(source, AL_SEC_OFFSET, sound->startPosition);
        Audio_CheckALError("set track position offset failed");
    }
    voice->stopped = false;
    voice->isOgg = false;
    voice->active = true;
    return true;
}

void Audio_EndVoice(CAudioVoice* voice)
{
    voice->active = false;
    voice->stopCountdown = 0;
    voice->stopped = false;
    if (voice->emitter) voice->emitter->RemoveVoice(voice);
    voice->emitter = nullptr;
    Audio_ReleaseQueueBuffers(voice, voice->soundId, true);
    if (HasSource(voice)) alSourcei(SourceOf(voice), AL_BUFFER, 0);
}

namespace {

// Looks up a sound, checks that its group is loaded and takes a voice for it.
// On failure returns null with *failure set to the play call's result.
CAudioVoice* ClaimVoice(int32_t soundId, double priority, int loop, int32_t groupMissingResult,
                        CAudioSound** sound, int32_t* failure)
{
    *sound = Audio_GetSound(soundId);
    if (!*sound) {
        dbg_csol->Output("Error: no sound exists for soundid %d\n", soundId);
        *failure = 0;
        return nullptr;
    }
    *failure = groupMissingResult;
    if (GroupNotLoaded(soundId, *sound)) return nullptr;
    *failure = -1;
    CAudioVoice* voice = Audio_AllocVoice(soundId, priority);
    // A queue plays on one voice: a play while it plays is refused.
    if (voice && (*sound)->isPlayQueue && SourceState(voice) == AL_PLAYING) return nullptr;
    if (voice) TakeVoice(voice, soundId, loop, priority);
    return voice;
}

} // namespace

int32_t Audio_PlaySimpleSound(int32_t soundId, double priority, int loop)
{
    if (EngineOff()) return -1;
    CAudioSound* sound;
    int32_t failure;
    CAudioVoice* voice = ClaimVoice(soundId, priority, loop, -1, &sound, &failure);
    if (!voice) return failure;
    CheckErrorCode("Error before playing sample %d\n");
    SetUpPlainVoice(voice, sound);
    Audio_StartVoice(sound, voice);
    CheckErrorCode("Error playing simple sound %d\n");
    return voice->voiceId;
}

int32_t Audio_PlaySoundAt(int32_t soundId, double x, double y, double z, double reference, double maximum,
                          double factor, int loop, double priority)
{
    if (EngineOff()) return -1;
    CAudioSound* sound;
    int32_t failure;
    CAudioVoice* voice = ClaimVoice(soundId, priority, loop, 0, &sound, &failure);
    if (!voice) return failure;
    voice->listenerMask = s_defaultListenerMask;
    CheckError("Error prior to playing sample\n");
    ALuint source = SourceOf(voice);
    alSourcei(source, AL_SOURCE_RELATIVE, 0);
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    CheckError("Error setting sample buffer\n");
    alSourcef(source, AL_MAX_DISTANCE, float(maximum));
    CheckError("Error playing sample\n");
    alSourcef(source, AL_REFERENCE_DISTANCE, float(reference));
    alSourcef(source, AL_ROLLOFF_FACTOR, float(factor));
    alSource3f(source, AL_POSITION, float(x), float(y), float(z));
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
    CheckError("Error updating sample position\n");
    Audio_StartVoice(sound, voice);
    return voice->voiceId;
}

int32_t Audio_PlaySound(int emitterIndex, int32_t soundId, int loop, double priority)
{
    if (EngineOff()) return -1;
    CheckErrorCode("Error prior to playing sample 2 %d\n");
    if (emitterIndex < 0 || size_t(emitterIndex) >= s_emitters.size()) return -1;
    CAudioEmitter* emitter = s_emitters[size_t(emitterIndex)].get();
    if (!emitter || !emitter->active) {
        dbg_csol->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterIndex);
        return -1;
    }
    CAudioSound* sound;
    int32_t failure;
    CAudioVoice* voice = ClaimVoice(soundId, priority, loop, 0, &sound, &failure);
    if (!voice) return failure;
    emitter->AddVoice(voice);
    CheckErrorCode("Error prior to playing sample %d\n");
    ALuint source = SourceOf(voice);
    alSourcei(source, AL_SOURCE_RELATIVE, 0);
    alSourcef(source, AL_MAX_DISTANCE, emitter->falloffMaximum);
    alSourcef(source, AL_GAIN, sound->gain * emitter->gain);
    alSourcef(source, AL_PITCH, emitter->pitch * sound->pitch);
    alSourcef(source, AL_REFERENCE_DISTANCE, emitter->falloffReference);
    alSourcef(source, AL_ROLLOFF_FACTOR, emitter->falloffFactor);
    alSource3f(source, AL_POSITION, emitter->x, emitter->y, emitter->z);
    alSource3f(source, AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
    Audio_StartVoice(sound, voice);
    CheckErrorCode("Error playing sample %d\n");
    return voice->voiceId;
}

int32_t Audio_PlayInSyncGroup(int group, int32_t soundId)
{
    if (EngineOff()) return -1;
    CAudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        dbg_csol->Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!sound->UsesOgg()) {
        dbg_csol->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (GroupNotLoaded(soundId, sound)) return -1;
    if (sound->streamed) Audio_ResolveStreamPath(sound);
    SOggPlayRequest request;
    request.sound = sound;
    request.syncGroup = group;
    return g_OggAudio.PlaySound(request);
}

CAudioVoice* Audio_FindVoice(int32_t voiceId)
{
    for (CAudioVoice* voice : s_voices)
        if (voice->active && !Stopping(voice) && voice->voiceId == voiceId) return voice;
    return nullptr;
}

bool Audio_IsVoicePlaying(const CAudioVoice* voice)
{
    if (!voice || !voice->active) return false;
    if (voice->isOgg) return true;
    ALint state = SourceState(voice);
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_IsVoicePaused(const CAudioVoice* voice)
{
    return voice && voice->active && SourceState(voice) == AL_PAUSED;
}

namespace {
bool AnyVoice(int32_t id, bool (*test)(const CAudioVoice*))
{
    if (NoAudio()) return false;
    if (IsVoiceId(id)) {
        // A voice in a silent stop still plays until the stop ends.
        for (CAudioVoice* voice : s_voices)
            if (voice->active && voice->voiceId == id) return test(voice);
        return false;
    }
    for (CAudioVoice* voice : s_voices)
        if (voice->soundId == id && test(voice)) return true;
    return false;
}
} // namespace

bool Audio_IsPlaying(int32_t id) { return AnyVoice(id, Audio_IsVoicePlaying); }

bool Audio_IsPaused(int32_t id) { return AnyVoice(id, Audio_IsVoicePaused); }

// --- Emitters and listener ----------------------------------------------------

int Audio_CreateEmitter()
{
    if (EngineOff()) return -1;
    size_t chosen = s_emitters.size();
    for (size_t i = 0; i < s_emitters.size(); ++i) {
        if (!s_emitters[i]) s_emitters[i] = std::make_unique<CAudioEmitter>();
        if (!s_emitters[i]->active) {
            chosen = i;
            break;
        }
    }
    if (chosen == s_emitters.size()) {
        s_emitters.resize(s_emitters.size() + 8);
        s_emitters[chosen] = std::make_unique<CAudioEmitter>();
        s_emitters[chosen]->Reset();
    }
    s_emitters[chosen]->active = true;
    return int(chosen);
}

void Audio_FreeEmitter(int index)
{
    if (EngineOff()) return;
    CAudioEmitter* emitter = ValidEmitter(index);
    if (!emitter) return;
    for (CAudioVoice* voice : emitter->voices)
        if (voice && voice->active && !Stopping(voice) && HasSource(voice)) Audio_StopSound(voice->voiceId);
    emitter->active = false;
}

bool Audio_EmitterExists(int index)
{
    if (NoAudio()) return false;
    CAudioEmitter* emitter = ValidEmitter(index);
    return emitter && emitter->active;
}

void Audio_EmitterPosition(int index, float x, float y, float z)
{
    CAudioEmitter* emitter = EngineOff() ? nullptr : ValidEmitter(index);
    if (!emitter) return;
    emitter->x = x, emitter->y = y, emitter->z = z;
}

void Audio_EmitterVelocity(int index, float vx, float vy, float vz)
{
    CAudioEmitter* emitter = EngineOff() ? nullptr : ValidEmitter(index);
    if (!emitter) return;
    emitter->vx = vx, emitter->vy = vy, emitter->vz = vz;
}

void Audio_EmitterGetPosition(int index, float out[3])
{
    CAudioEmitter* emitter = EngineOff() ? nullptr : ValidEmitter(index);
    out[0] = emitter ? emitter->x : 0, out[1] = emitter ? emitter->y : 0, out[2] = emitter ? emitter->z : 0;
}

void Audio_EmitterGetVelocity(int index, float out[3])
{
    CAudioEmitter* emitter = EngineOff() ? nullptr : ValidEmitter(index);
    out[0] = emitter ? emitter->vx : 0, out[1] = emitter ? emitter->vy : 0, out[2] = emitter ? emitter->vz : 0;
}

void Audio_EmitterFalloff(int index, float reference, float maximum, float factor)
{
    CAudioEmitter* emitter = EngineOff() ? nullptr : ValidEmitter(index);
    if (!emitter) return;
    emitter->falloffReference = reference;
    emitter->falloffMaximum = maximum;
    emitter->falloffFactor = factor;
    for (CAudioVoice* voice : emitter->voices) {
        if (!Audio_IsVoicePlaying(voice)) continue;
        ALuint source = SourceOf(voice);
        alSourcef(source, AL_MAX_DISTANCE, maximum);
        alSourcef(source, AL_REFERENCE_DISTANCE, reference);
        alSourcef(source, AL_ROLLOFF_FACTOR, factor);
        CheckError("Error updating emitter\n");
    }
}

void Audio_EmitterGain(int index, float gain)
{
    CAudioEmitter* emitter = EngineOff() || gain < 0 ? nullptr : ValidEmitter(index);
    if (emitter) emitter->gain = gain;
}

float Audio_EmitterGetGain(int index)
{
    CAudioEmitter* emitter = EngineOff() ? nullptr : ValidEmitter(index);
    return emitter ? emitter->gain : 0.0f;
}

void Audio_EmitterPitch(int index, float pitch)
{
    CAudioEmitter* emitter = EngineOff() || pitch < 0 ? nullptr : ValidEmitter(index);
    if (!emitter) return;
    emitter->pitch = pitch;
    for (CAudioVoice* voice : emitter->voices) {
        CAudioSound* sound = voice ? Audio_GetSound(voice->soundId) : nullptr;
        if (sound && voice->active && !Stopping(voice) && HasSource(voice))
            alSourcef(SourceOf(voice), AL_PITCH, pitch * sound->pitch);
    }
}

float Audio_EmitterGetPitch(int index)
{
    CAudioEmitter* emitter = EngineOff() ? nullptr : ValidEmitter(index);
    return emitter ? emitter->pitch : 1.0f;
}

void Audio_EmitterSetListenerMask(int index, uint32_t mask)
{
    CAudioEmitter* emitter = EngineOff() ? nullptr : ValidEmitter(index);
    if (emitter) emitter->listenerMask = mask;
}

uint32_t Audio_EmitterGetListenerMask(int index)
{
    CAudioEmitter* emitter = EngineOff() ? nullptr : ValidEmitter(index);
    return emitter ? emitter->listenerMask : 1u;
}

namespace {
CAudioListener* Listener(int index) { return index == 0 && !EngineOff() ? s_listener.get() : nullptr; }
} // namespace

void Audio_SetListenerPosition(int index, float x, float y, float z)
{
    if (CAudioListener* l = Listener(index)) l->x = x, l->y = y, l->z = z;
}

void Audio_SetListenerVelocity(int index, float vx, float vy, float vz)
{
    if (CAudioListener* l = Listener(index)) l->vx = vx, l->vy = vy, l->vz = vz;
}

void Audio_SetListenerOrientation(int index, float atX, float atY, float atZ, float upX, float upY, float upZ)
{
    if (CAudioListener* l = Listener(index)) {
        l->atX = atX, l->atY = atY, l->atZ = atZ;
        l->upX = upX, l->upY = upY, l->upZ = upZ;
    }
}

void Audio_SetMasterGain(int index, float gain)
{
    if (CAudioListener* l = Listener(index)) l->SetGain(gain < 0 ? 0 : gain);
}

float Audio_GetMasterGain(int index)
{
    CAudioListener* l = Listener(index);
    return l ? l->GetGain() : 0.0f;
}

uint32_t Audio_GetListenerMask() { return s_defaultListenerMask; }

void Audio_SetListenerMask(uint32_t mask) { s_defaultListenerMask = mask; }

int Audio_GetListenerCount() { return 1; }

int32_t Audio_GetListenerData(int index)
{
    const CAudioListener* l = index == 0 ? s_listener.get() : nullptr;
    if (!l) return -1;
    const char* none = nullptr;
    return DsMap_CreateFromEntries(12, "x", double(l->x), none, "y", double(l->y), none, "z", double(l->z), none,
                                   "vx", double(l->vx), none, "vy", double(l->vy), none, "vz", double(l->vz), none,
                                   "lookat_x", double(l->atX), none, "lookat_y", double(l->atY), none, "lookat_z",
                                   double(l->atZ), none, "up_x", double(l->upX), none, "up_y", double(l->upY), none,
                                   "up_z", double(l->upZ), none);
}

int32_t Audio_GetListenerInfo(int index)
{
    if (index != 0) return -1;
    const char* none = nullptr;
    return DsMap_CreateFromEntries(3, "name", 0.0, "default", "mask", double(1u << index), none, "index",
                                   double(index), none);
}

void Audio_SetFalloffModel(int model)
{
    static const ALenum models[] = {AL_NONE,
                                    AL_INVERSE_DISTANCE,
                                    AL_INVERSE_DISTANCE_CLAMPED,
                                    AL_LINEAR_DISTANCE,
                                    AL_LINEAR_DISTANCE_CLAMPED,
                                    AL_EXPONENT_DISTANCE,
                                    AL_EXPONENT_DISTANCE_CLAMPED};
    if (NoAudio()) return;
    if (model < 0 || model > 6) {
        dbg_csol->Output("Attempting to set audio falloff to unknown model\n");
        return;
    }
    alDistanceModel(models[model]);
}

const CAudioListener* Audio_GetListener() { return s_listener.get(); }

// --- Buffer sounds and play queues ---------------------------------------------

namespace {
// The first empty slot of a table of records, the table growing by `step`
// slots when it has none.
template <class Record>
size_t TakeSlot(std::vector<std::unique_ptr<Record>>& table, size_t step)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) return i;
    size_t slot = table.size();
    table.resize(slot + step);
    return slot;
}
} // namespace

namespace {
constexpr int32_t kBufferU8 = 1, kBufferS16 = 4;   // buffer_u8, buffer_s16
constexpr int32_t kMono = 0, kStereo = 1, kAudio3D = 2; // audio_mono, audio_stereo, audio_3d
constexpr int kAsyncAudioPlayback = 74;

bool ValidChannels(int32_t channels) { return channels == kMono || channels == kStereo || channels == kAudio3D; }

// The voice that plays the queue, or null when it has gone or another sound
// has taken it since.
CAudioVoice* QueueVoice(const CAudioSound* queue, int32_t queueId)
{
    const int32_t slot = queue->queueVoiceSlot;
    CAudioVoice* voice = slot >= 0 && size_t(slot) < s_voices.size() ? s_voices[size_t(slot)] : nullptr;
    return voice && voice->soundId == queueId ? voice : nullptr;
}

void PostPlayback(int32_t queueId, int32_t buffer, bool shutdown)
{
    const char* none = nullptr;
    int32_t map = DsMap_CreateFromEntries(3, "queue_id", double(queueId), none, "buffer_id", double(buffer), none,
                                          "queue_shutdown", shutdown ? 1.0 : 0.0, none);
    Async_PostMapEvent(map, kAsyncAudioPlayback);
}

// Unqueues one buffer of the source, frees its buffer sound and tells the
// queue's scripts which byte buffer came back.
void ReturnQueuedBuffer(ALuint source, int32_t queueId, bool shutdown)
{
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source, 1, &buffer);
    int32_t byteBuffer = -1;
    for (size_t i = 0; i < s_bufferSounds.size(); ++i)
        if (s_bufferSounds[i] && buffer != 0 && s_bufferSounds[i]->alBuffer == int32_t(buffer)) {
            byteBuffer = s_bufferSounds[i]->bufferIndex;
            Audio_FreeBufferSound(AUDIO_BUFFER_SOUND_BASE + int32_t(i));
            break;
        }
    if (Audio_IsQueueId(queueId)) PostPlayback(queueId, byteBuffer, shutdown);
}
} // namespace

bool Audio_IsQueueId(int32_t id) { return id >= AUDIO_QUEUE_BASE && id < AUDIO_STREAM_BASE; }

CAudioVoice* Audio_FindQueueVoice(int32_t queueId)
{
    for (CAudioVoice* voice : s_voices)
        if (!Stopping(voice) && voice->soundId == queueId) return voice;
    return nullptr;
}

int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels)
{
    if (format != kBufferU8 && format != kBufferS16) {
        RuntimeError_Report("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    IBuffer* bytes = Buffer_Get(buffer);
    if (!bytes) {
        dbg_csol->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", buffer);
        return -1;
    }
    // The bytes that hold data: the buffer's used size, which a resize that
    // grows the buffer does not raise (only writes do).
    const int32_t used = bytes->UsedSize();
    if (used <= 0) {
        dbg_csol->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", buffer);
        return -1;
    }
    rate = std::clamp(rate, 1000, 48000);
    if (!ValidChannels(channels)) {
        RuntimeError_Report("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d",
                            false);
        return -1;
    }
    if (offset < 0) offset = 0;
    if (int64_t(used) < int64_t(offset) + length || length < 0) {
        dbg_csol->Output("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
                         offset, length);
        return -1;
    }
    if (length == 0) length = used - offset;
    size_t slot = TakeSlot(s_bufferSounds, 16);
    auto sound = std::make_unique<CAudioSound>();
    ALuint name = 0;
    alGenBuffers(1, &name);
    Audio_CheckALError("Audio_CreateBufferSound(1)");
    bool stereo = channels == kStereo;
    ALenum alFormat = format == kBufferU8 ? (stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8)
                                          : (stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
    alBufferData(name, alFormat, bytes->Data() + offset, length, rate);
    Audio_CheckALError("Audio_CreateBufferSound(2)");
    int bytesPerSample = format == kBufferU8 ? 1 : 2;
    sound->alBuffer = int32_t(name);
    sound->channels = stereo ? 2 : 1;
    sound->bufferIndex = buffer;
    sound->length = float(double(length) / (sound->channels * bytesPerSample) / rate);
    bytes->AddUser();
    s_bufferSounds[slot] = std::move(sound);
    return AUDIO_BUFFER_SOUND_BASE + int32_t(slot);
}

int32_t Audio_FreeBufferSound(int32_t id)
{
    int64_t slot = int64_t(id) - AUDIO_BUFFER_SOUND_BASE;
    if (slot < 0 || size_t(slot) >= s_bufferSounds.size() || !s_bufferSounds[size_t(slot)]) return 0;
    for (CAudioVoice* voice : s_voices)
        if (voice->soundId == id) Audio_StopVoice(voice, true);
    // The AL buffer plays the byte buffer's own bytes: while a play queue's
    // source still holds it, the sound stays (and with it the byte buffer's
    // use) until the queue gives the buffer back.
    if (!s_bufferSounds[size_t(slot)]->FreeBuffer()) return 0;
    std::unique_ptr<CAudioSound> sound = std::move(s_bufferSounds[size_t(slot)]);
    Buffer_EndUse(sound->bufferIndex);
    return 1;
}

int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels)
{
    if (!ValidChannels(channels)) {
        RuntimeError_Report("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    if (rate < 1000) rate = 1000;
    if (format != kBufferU8 && format != kBufferS16) {
        RuntimeError_Report("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    size_t slot = TakeSlot(s_queues, 1);
    auto queue = std::make_unique<CAudioSound>();
    queue->length = 0;
    queue->sampleRate = std::min(rate, 48000);
    queue->queueFormat = format;
    queue->queueChannels = channels;
    queue->isPlayQueue = true;
    s_queues[slot] = std::move(queue);
    int32_t id = AUDIO_QUEUE_BASE + int32_t(slot);
    dbg_csol->Output("create queue %d\n", id);
    return id;
}

int32_t Audio_QueueSound(int32_t queueId, int32_t buffer, int32_t offset, int32_t length)
{
    if (EngineOff()) return -1;
    CAudioSound* queue = Audio_IsQueueId(queueId) ? Audio_GetSound(queueId) : nullptr;
    if (!queue) {
        dbg_csol->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    int32_t soundId =
        Audio_CreateBufferSound(buffer, queue->queueFormat, queue->sampleRate, offset, length, queue->queueChannels);
    CAudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        dbg_csol->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    CAudioVoice* voice = QueueVoice(queue, queueId);
    if (!voice) {
        voice = Audio_AllocVoice(queueId, 10);
        if (!voice) {
            Audio_FreeBufferSound(soundId);
            return -1;
        }
        TakeVoice(voice, queueId, 0, 10);
        SetUpPlainVoice(voice, queue);
        queue->queueVoiceSlot = voice->sourceIndex;
    }
    ALuint source = SourceOf(voice);
    if (sound->alBuffer != 0) {
        ALuint name = ALuint(sound->alBuffer);
        alSourceQueueBuffers(source, 1, &name);
        if (alGetError() != AL_NO_ERROR) dbg_csol->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        alSourcei(source, AL_LOOPING, 0);
    }
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return voice->voiceId;
}

void Audio_ReleaseQueueBuffers(CAudioVoice* voice, int32_t queueId, bool shutdown)
{
    if (!voice || !HasSource(voice)) return;
    ALint processed = 0;
    alGetSourcei(SourceOf(voice), AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) ReturnQueuedBuffer(SourceOf(voice), queueId, shutdown);
}

int32_t Audio_FreePlayQueue(int32_t queueId)
{
    int64_t slot = int64_t(queueId) - AUDIO_QUEUE_BASE;
    if (slot < 0 || !Audio_IsQueueId(queueId) || size_t(slot) >= s_queues.size() || !s_queues[size_t(slot)]) return 0;
    CAudioVoice* voice = QueueVoice(s_queues[size_t(slot)].get(), queueId);
    if (voice && HasSource(voice)) {
        // Played and stopped, every queued buffer counts as processed.
        ALuint source = SourceOf(voice);
        alSourcePlay(source);
        alSourceStop(source);
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed; ++i) ReturnQueuedBuffer(source, queueId, true);
        Audio_StopVoice(voice, true);
    }
    s_queues[size_t(slot)].reset();
    return 1;
}

// --- Recording ----------------------------------------------------------------

namespace {
constexpr int kAsyncAudioRecording = 73;
constexpr int32_t kRecordRate = 16000;

struct Recorder {
    int32_t sampleRate = kRecordRate;
    ALenum format = AL_FORMAT_MONO16;
    std::string deviceName;
    bool recording = false;
    ALCdevice* device = nullptr;
};

std::vector<std::string> s_captureDevices;
std::vector<std::unique_ptr<Recorder>> s_recorders; // by slot

// The device's name for an index below the count; null (with the message of
// the caller's kind) otherwise.
const std::string* CaptureDevice(int index, const char* outOfRange, const char* missing)
{
    int count = int(s_captureDevices.size());
    if (index < 0 || index > count) {
        dbg_csol->Output(outOfRange, index);
        return nullptr;
    }
    if (index == count || s_captureDevices[size_t(index)].empty()) {
        dbg_csol->Output(missing, index);
        return nullptr;
    }
    return &s_captureDevices[size_t(index)];
}

void CloseRecorders()
{
    for (auto& recorder : s_recorders)
        if (recorder) {
            alcCaptureStop(recorder->device);
            alcCaptureCloseDevice(recorder->device);
        }
    s_recorders.clear();
}

// Tick: at least 0.1 s of captured samples becomes one event with a new buffer.
void DeliverRecordings()
{
    for (size_t slot = 0; slot < s_recorders.size(); ++slot) {
        Recorder* recorder = s_recorders[slot].get();
        if (!recorder || !recorder->recording) continue;
        ALCint count = 0;
        alcGetIntegerv(recorder->device, ALC_CAPTURE_SAMPLES, 1, &count);
        if (count <= 0 || double(count) / recorder->sampleRate <= 0.1) continue;
        int32_t index = Buffer_Create(2 * count, eBuffer_Fast, 0);
        IBuffer* buffer = Buffer_Get(index);
        if (!buffer) continue;
        alcCaptureSamples(recorder->device, buffer->Data(), count); // a new buffer's used size is its size
        const char* none = nullptr;
        int32_t map = DsMap_CreateFromEntries(3, "buffer_id", double(index), none, "channel_index", double(slot), none,
                                              "data_len", double(2 * count), none);
        Async_PostMapBufferEvent(map, index, kAsyncAudioRecording);
    }
}
} // namespace

int Audio_GetRecorderCount()
{
    s_captureDevices.clear();
    const ALCchar* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    for (const ALCchar* name = list; name && *name; name += std::strlen(name) + 1) s_captureDevices.emplace_back(name);
    return int(s_captureDevices.size());
}

int32_t Audio_GetRecorderInfo(int index)
{
    const std::string* name = CaptureDevice(index, "audio_get_recorder_info: device %d not available\n",
                                            "audio_get_recorder_info: device %d no longer attached\n");
    if (!name) return -1;
    const char* none = nullptr;
    return DsMap_CreateFromEntries(5, "name", 0.0, name->c_str(), "index", double(index), none, "data_format", 4.0,
                                   none, "sample_rate", double(kRecordRate), none, "channels", 0.0, none);
}

int32_t Audio_StartRecording(int index)
{
    const std::string* name = CaptureDevice(index, "audio_start_recording: device %d out of range\n",
                                            "audio_start_recording: device %d not available\n");
    if (!name) return -1;
    Recorder* recorder = nullptr;
    for (auto& r : s_recorders)
        if (r && r->deviceName == *name) recorder = r.get();
    if (!recorder) {
        size_t slot = TakeSlot(s_recorders, 1);
        ALCdevice* device = alcCaptureOpenDevice(name->c_str(), kRecordRate, AL_FORMAT_MONO16, 32000);
        Audio_CheckALError("alcCaptureOpenDevice");
        if (!device) {
            dbg_csol->Output("audio_start_recording : Unable to open recording device '%s'\n", name->c_str());
            return -1;
        }
        s_recorders[slot] = std::make_unique<Recorder>();
        recorder = s_recorders[slot].get();
        recorder->device = device;
        recorder->deviceName = *name;
    } else if (recorder->recording) {
        dbg_csol->Output("audio_start_recording: device %d already recording\n", index);
        return -1;
    }
    alcCaptureStart(recorder->device);
    Audio_CheckALError("alcCaptureStart");
    recorder->recording = true;
    for (size_t slot = 0; slot < s_recorders.size(); ++slot)
        if (s_recorders[slot].get() == recorder) return int32_t(slot);
    dbg_csol->Output("audio_start_recording: error finding recording device\n");
    return -1;
}

int32_t Audio_StopRecording(int slot)
{
    Recorder* recorder = slot >= 0 && size_t(slot) < s_recorders.size() ? s_recorders[size_t(slot)].get() : nullptr;
    if (!recorder || !recorder->recording) {
        dbg_csol->Output("audio_stop_recording : recorder %d is not currently recording\n", slot);
        return -1;
    }
    alcCaptureStop(recorder->device);
    alcCaptureCloseDevice(recorder->device);
    s_recorders[size_t(slot)].reset();
    return 0;
}

// --- Streams ------------------------------------------------------------------


int32_t Audio_CreateStream(const char* fileName)
{
    std::string path;
    if (LoadSave_SaveFileExists(fileName))
        path = LoadSave_MakeSavePath(fileName);
    else if (LoadSave_BundleFileExists(fileName))
        path = LoadSave_MakeBundlePath(fileName);
    if (path.empty()) {
        dbg_csol->Output("audio_create_stream : could not file file '%s'\n", fileName);
        return -1;
    }
    size_t slot = TakeSlot(s_streams, 1);
    auto stream = std::make_unique<CAudioSound>();
    stream->alBuffer = 0;
    stream->length = 0;
    stream->streamed = stream->compressed = true;
    stream->fileName = path;
    stream->streamPath = path;
    s_streams[slot] = std::move(stream);
    int32_t id = AUDIO_STREAM_BASE + int32_t(slot);
    dbg_csol->Output("create stream %d\n", id);
    return id;
}

int32_t Audio_DestroyStream(int32_t id)
{
    if (id < AUDIO_STREAM_BASE || id >= AUDIO_VOICE_BASE) {
        dbg_csol->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    size_t slot = size_t(id - AUDIO_STREAM_BASE);
    if (slot >= s_streams.size() || !s_streams[slot]) return -1;
    for (CAudioVoice* voice : s_voices)
        if (voice->soundId == id) Audio_StopVoice(voice, true);
    s_streams[slot]->destroyed = true;
    return 1;
}

// --- Control ------------------------------------------------------------------

int Audio_FadeTicks(int timeMs)
{
    int rate = 30;
    if (g_GameHeader.newFormat)
        rate = int(g_FrameClock.GetFPS());
    else
        Room_CurrentSpeed(&rate);
    int perTick = rate > 0 ? 1000 / rate : 0;
    if (perTick <= 0) perTick = 1;
    int ticks = timeMs / perTick;
    return ticks <= 0 ? 1 : ticks;
}

void Audio_PauseVoice(CAudioVoice* voice)
{
    if (NoAudio() || !voice || !voice->active || !Audio_GetSound(voice->soundId)) return;
    if (voice->isOgg) {
        g_OggAudio.Pause(voice->sourceIndex);
        return;
    }
    if (SourceState(voice) != AL_PLAYING) return;
    alSourcePause(SourceOf(voice));
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) dbg_csol->Output("Error pausing sound %d error code %d\n", voice->soundId, error);
}

void Audio_ResumeVoice(CAudioVoice* voice)
{
    if (NoAudio() || !voice || !voice->active || !Audio_GetSound(voice->soundId)) return;
    if (voice->isOgg) {
        g_OggAudio.Resume(voice->sourceIndex);
        return;
    }
    if (SourceState(voice) != AL_PAUSED) return;
    alPlayListenerMask(voice->listenerMask);
    alSourcePlay(SourceOf(voice));
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) dbg_csol->Output("Error resuming sound %d error code %d\n", voice->soundId, error);
}

void Audio_StopVoice(CAudioVoice* voice, bool immediate)
{
    if (NoAudio() || !voice || (!voice->active && !Audio_IsQueueId(voice->soundId))) return;
    if (immediate) {
        voice->stopped = true;
        if (voice->isOgg) {
            // The voice ends when the Ogg layer's tick sees its channel stopped.
            g_OggAudio.Stop(voice->sourceIndex);
            return;
        }
        if (HasSource(voice)) {
            alSourceStop(SourceOf(voice));
            ALenum error = alGetError();
            if (error != AL_NO_ERROR)
                dbg_csol->Output("Error stopping sound %d error code %d\n", voice->soundId, error);
        }
        Audio_EndVoice(voice);
    } else if (voice->stopCountdown == 0) {
        voice->stopCountdown = 1;
        voice->gain = 0;
        voice->priority = -1e9f;
        if (HasSource(voice)) alSourcef(SourceOf(voice), AL_GAIN, 0);
    }
}

namespace {
// Runs `act` on the voice of a voice id, or on every voice of a sound id.
template <typename Act>
void ForVoices(int32_t id, Act act)
{
    if (EngineOff()) return;
    if (IsVoiceId(id)) {
        if (CAudioVoice* voice = Audio_FindVoice(id)) act(voice);
        return;
    }
    for (CAudioVoice* voice : s_voices)
        if (voice->soundId == id) act(voice);
}
} // namespace

void Audio_PauseSound(int32_t id) { ForVoices(id, Audio_PauseVoice); }

void Audio_ResumeSound(int32_t id) { ForVoices(id, Audio_ResumeVoice); }

void Audio_PauseAll()
{
    if (EngineOff()) return;
    for (CAudioVoice* voice : s_voices)
        if (voice->active) Audio_PauseVoice(voice);
}

void Audio_ResumeAll()
{
    if (EngineOff()) return;
    for (CAudioVoice* voice : s_voices)
        if (voice->active) Audio_ResumeVoice(voice);
}

void Audio_StopSound(int32_t id)
{
    ForVoices(id, [](CAudioVoice* voice) {
        if (!voice->stopped) Audio_StopVoice(voice, false);
    });
}

void Audio_StopAll(bool immediate)
{
    if (EngineOff()) return;
    for (CAudioVoice* voice : s_voices) Audio_StopVoice(voice, immediate);
}

void Audio_GroupStopAll(int group)
{
    if (EngineOff()) return;
    for (CAudioVoice* voice : s_voices) {
        CAudioSound* sound = voice->active ? Audio_GetSound(voice->soundId) : nullptr;
        if (sound && sound->group == group) Audio_StopVoice(voice, false);
    }
}

void Audio_SoundGain(int32_t id, float gain, int timeMs)
{
    if (EngineOff()) return;
    if (IsVoiceId(id)) {
        SetVoiceGain(Audio_FindVoice(id), gain, timeMs);
        return;
    }
    CAudioSound* sound = Audio_GetSound(id);
    if (sound && SetGain(*sound, gain, timeMs)) ApplySoundGain(id);
}

float Audio_SoundGetGain(int32_t id)
{
    if (EngineOff()) return 0;
    if (IsVoiceId(id)) {
        CAudioVoice* voice = Audio_FindVoice(id);
        return voice ? voice->gain : 0.0f;
    }
    CAudioSound* sound = Audio_GetSound(id);
    return sound ? sound->gain : 0.0f;
}

void Audio_GroupSetGain(int group, float gain, int timeMs)
{
    if (EngineOff()) return;
    for (size_t i = 0; i < s_sounds.size(); ++i)
        if (s_sounds[i] && s_sounds[i]->group == group) Audio_SoundGain(int32_t(i), gain, timeMs);
}

void Audio_SoundPitch(int32_t id, float pitch)
{
    if (EngineOff()) return;
    pitch = std::clamp(pitch, 0.0039f, 256.0f);
    if (IsVoiceId(id)) {
        CAudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return;
        voice->pitch = pitch;
        if (HasSource(voice)) alSourcef(SourceOf(voice), AL_PITCH, pitch);
        return;
    }
    if (CAudioSound* sound = Audio_GetSound(id)) sound->pitch = pitch;
    for (CAudioVoice* voice : s_voices)
        if (voice->soundId == id && voice->active && !Stopping(voice) && HasSource(voice))
            alSourcef(SourceOf(voice), AL_PITCH, pitch * (voice->emitter ? voice->emitter->pitch : 1.0f));
}

float Audio_SoundGetPitch(int32_t id)
{
    if (EngineOff()) return 1;
    if (IsVoiceId(id)) {
        CAudioVoice* voice = Audio_FindVoice(id);
        return voice ? voice->pitch : 1.0f;
    }
    CAudioSound* sound = Audio_GetSound(id);
    return sound ? sound->pitch : 1.0f;
}

void Audio_SoundSetListenerMask(int32_t voiceId, uint32_t mask)
{
    if (EngineOff() || !IsVoiceId(voiceId)) return;
    CAudioVoice* voice = Audio_FindVoice(voiceId);
    if (!voice) return;
    voice->listenerMask = mask;
    if (HasSource(voice)) alSourceListenerMask(SourceOf(voice), mask);
}

uint32_t Audio_SoundGetListenerMask(int32_t voiceId)
{
    CAudioVoice* voice = EngineOff() || !IsVoiceId(voiceId) ? nullptr : Audio_FindVoice(voiceId);
    return voice ? voice->listenerMask : 1u;
}

float Audio_SoundLength(int32_t id)
{
    if (EngineOff()) return -1;
    if (IsVoiceId(id)) {
        CAudioVoice* voice = Audio_FindVoice(id);
        id = voice ? voice->soundId : -1;
    }
    CAudioSound* sound = Audio_GetSound(id);
    if (!sound) return -1;
    if (sound->length < 0 && sound->UsesOgg()) {
        g_OggAudio.GetSoundInfo(sound);
    } else if (sound->length < 0 && sound->alBuffer != -1) {
        ALint size = 0, bits = 0, channels = 0, frequency = 0;
        ALuint buffer = ALuint(sound->alBuffer);
        alGetBufferi(buffer, AL_SIZE, &size);
        alGetBufferi(buffer, AL_BITS, &bits);
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_FREQUENCY, &frequency);
        if (alGetError() != AL_NO_ERROR || channels <= 0 || bits < 8 || frequency <= 0) return -1;
        sound->length = float(size / channels / (bits / 8)) / float(frequency);
    }
    return sound->length;
}

void Audio_SetTrackPos(int32_t id, float seconds)
{
    if (seconds < 0) seconds = 0;
    if (Audio_IsQueueId(id)) {
        dbg_csol->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    if (IsVoiceId(id)) {
        CAudioVoice* voice = Audio_FindVoice(id);
        if (voice && voice->isOgg) {
            g_OggAudio.SetTrackPosition(voice->sourceIndex, seconds);
        } else if (voice && Audio_IsVoicePlaying(voice)) {
            alSourcef(SourceOf(voice), AL_SEC_OFFSET, seconds);
            Audio_CheckALError("Set track position failed");
        }
        return;
    }
    CAudioSound* sound = Audio_GetSound(id);
    if (sound && seconds < Audio_SoundLength(id)) sound->startPosition = seconds;
}

float Audio_GetTrackPos(int32_t id)
{
    if (!IsVoiceId(id) && !Audio_IsQueueId(id)) {
        CAudioSound* sound = Audio_GetSound(id);
        return sound ? sound->startPosition : 0.0f;
    }
    CAudioVoice* voice = IsVoiceId(id) ? Audio_FindVoice(id) : Audio_FindQueueVoice(id);
    CAudioSound* sound = voice ? Audio_GetSound(voice->soundId) : nullptr;
    if (!sound || !HasSource(voice)) return 0;
    float position = 0;
    if (voice->isOgg) {
        if (voice->stopped) return 0;
        if (sound->sampleRate <= 0) g_OggAudio.GetSoundInfo(sound);
        ALint offset = 0;
        alGetSourcei(SourceOf(voice), AL_SAMPLE_OFFSET, &offset);
        Audio_CheckALError("Audio_GetTrackPos");
        SOggChannelPosition channel;
        if (!g_OggAudio.FindChannel(voice->sourceIndex, &channel) || sound->sampleRate <= 0) return 0;
        int blockFrames = 16384 / (2 * std::max(sound->channels, 1));
        position = float(double(channel.buffersPlayed) * blockFrames + offset) / float(sound->sampleRate) +
                   channel.seekSeconds;
    } else {
        alGetSourcef(SourceOf(voice), AL_SEC_OFFSET, &position);
    }
    float length = Audio_SoundLength(voice->soundId);
    if (length > 0 && position > length) position = voice->loop ? std::fmod(position, length) : length;
    return position;
}

// --- Tick ---------------------------------------------------------------------

void Audio_Tick()
{
    if (!g_GameOptions.newAudio || !s_running) return;
    uint64_t now = Timing_GetMicroseconds();
    if (ALu_GetLastMixTime() == 0) ALu_InitLastMixTime(now);
    ALu_SetTickTime(now);
    AudioGroup_Tick();
    if (s_listener) s_listener->Apply();
    Audio_CheckALError("Audio_Tick Start");
    g_OggAudio.Tick(s_voices);
    for (size_t i = s_streams.size(); i-- > 0;)
        if (s_streams[i] && s_streams[i]->destroyed && !g_OggAudio.IsPlayingSound(s_streams[i].get()))
            s_streams[i].reset();
    for (auto* table : {&s_sounds, &s_bufferSounds, &s_queues})
        for (auto& sound : *table)
            if (sound && sound->gainTicks > 0) StepFade(sound->gain, sound->gainStep, sound->gainTicks);
    for (CAudioVoice* voice : s_voices) {
        if (!voice->active) continue;
        if (Stopping(voice)) {
            ++voice->stopCountdown;
            if (voice->stopCountdown > 3)
                voice->stopCountdown = 0;
            else if (voice->stopCountdown == 3)
                Audio_StopVoice(voice, true);
            continue;
        }
        if (voice->gainTicks > 0) StepFade(voice->gain, voice->gainStep, voice->gainTicks);
        if (HasSource(voice)) SendVoiceGain(voice, GetAssetGain(voice->soundId));
    }
    for (auto& emitter : s_emitters) {
        if (!emitter || !emitter->active) continue;
        for (CAudioVoice*& voice : emitter->voices) {
            if (!voice) continue;
            ALint state = voice->active ? SourceState(voice) : AL_STOPPED;
            if (voice->active && Audio_GetSound(voice->soundId) &&
                (voice->isOgg || state == AL_PLAYING || state == AL_PAUSED)) {
                alSource3f(SourceOf(voice), AL_POSITION, emitter->x, emitter->y, emitter->z);
                alSource3f(SourceOf(voice), AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
                CheckError("Error updating emitter\n");
            } else {
                voice->active = false;
                voice->stopCountdown = 0;
                voice->stopped = false;
                voice->emitter = nullptr;
                voice = nullptr;
            }
        }
    }
    DeliverRecordings();
    for (size_t i = 0; i < s_queues.size(); ++i)
        if (s_queues[i])
            if (CAudioVoice* voice = Audio_FindQueueVoice(AUDIO_QUEUE_BASE + int32_t(i)))
                Audio_ReleaseQueueBuffers(voice, AUDIO_QUEUE_BASE + int32_t(i), false);
    Audio_CheckALError("Audio_Tick End");
}

// --- Sync groups and debugging --------------------------------------------------

int32_t Audio_CreateSyncGroup(bool loop)
{
    if (EngineOff()) return -1;
    int32_t id = g_OggAudio.CreateSyncGroup(loop);
    Audio_CheckALError("Audio_CreateSyncGroup");
    return id;
}

void Audio_DestroySyncGroup(int group)
{
    if (!EngineOff()) g_OggAudio.DestroySyncGroup(group);
}

void Audio_StartSyncGroup(int group)
{
    if (!EngineOff()) g_OggAudio.StartSyncGroup(group);
}

void Audio_StopSyncGroup(int group)
{
    if (!EngineOff()) g_OggAudio.StopSyncGroup(group);
}

void Audio_PauseSyncGroup(int group)
{
    if (!EngineOff()) g_OggAudio.PauseSyncGroup(group);
}

void Audio_ResumeSyncGroup(int group)
{
    if (!EngineOff()) g_OggAudio.ResumeSyncGroup(group);
}

float Audio_SyncGroupGetTrackPos(int group) { return EngineOff() ? -1.0f : g_OggAudio.GetSyncGroupTrackPosition(group); }

bool Audio_SyncGroupIsPlaying(int group) { return !EngineOff() && g_OggAudio.IsSyncGroupPlaying(group); }

void Audio_SyncGroupDebug(int group)
{
    g_DebugOverlay.switches = group != -1 ? DEBUG_OVERLAY_AUDIO_SYNC : 0;
    g_OggAudio.SetSyncDebugGroup(group);
}

void Audio_Debug(bool on) { g_DebugOverlay.switches = on ? DEBUG_OVERLAY_AUDIO : 0; }

void Audio_DrawSyncGroupDebug() { g_OggAudio.DrawSyncDebug(); }
