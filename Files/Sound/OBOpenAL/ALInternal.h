#pragma once
// OBOpenAL's records and the calls its parts make into each other: the
// context, source and buffer records, the output devices, the panning table
// and the mixer. Callers outside the library use OBOpenAL.h.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Files/Base/Thread.h"
#include "Files/Sound/OBOpenAL/OBOpenAL.h"

struct ALsource_struct;

struct ALbuffer_struct {
    ALbuffer_struct* next = nullptr; // the context's buffer list
    ALbuffer_struct* previous = nullptr;
    ALbuffer_struct* queueNext = nullptr; // the one source queue that holds the buffer
    ALbuffer_struct* queuePrevious = nullptr;
    const uint8_t* data = nullptr; // the sample frames (the caller's unless owned)
    uint32_t size = 0;             // bytes
    ALenum format = 0;
    int32_t frequency = 0;
    ALenum originalFormat = 0;
    uint32_t originalSize = 0;
    uint32_t frameSize = 0;
    uint32_t loopStart = 0; // frames
    uint32_t frames = 0;
    int32_t inUse = 0; // a marked buffer is neither refilled nor deleted
    ALuint name = 0;
    const char* label = nullptr;
    // A private copy of the samples that the buffer owns and frees (null while
    // the samples are the caller's).
    uint8_t* ownedData = nullptr;
    // The source whose queue holds the buffer (null when in none).
    ALsource_struct* queueOwner = nullptr;
};

struct ALsource_struct {
    ALsource_struct* next = nullptr; // the source list or the free list
    ALsource_struct* previous = nullptr;
    ALbuffer_struct* queueHead = nullptr;
    ALbuffer_struct* queueTail = nullptr;
    int32_t buffersQueued = 0;
    int32_t buffersProcessed = 0;
    uint32_t listenerMask = 1;
    ALuint name = 0;
    ALenum state = AL_INITIAL;
    float channelGains[9] = {};
    float effectivePitch = 1.0f;
    uint64_t playStamp = 0;
    uint32_t delayedFrames = 0;
    float pitch = 1.0f;
    float gain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance;
    float rolloffFactor = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    uint8_t relative = 0;
    uint8_t looping = 0;
    ALenum distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t offset = 0;   // whole frames into the current buffer
    uint32_t fraction = 0; // 1/16384 of a frame
    float dopplerFactor = 1.0f;
    ALbuffer_struct* buffer = nullptr; // the current buffer
    ALenum sourceType = AL_UNDETERMINED;

    ALsource_struct();
};

struct ALCcontext {
    ALenum distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    float listenerPosition[3] = {};
    float listenerVelocity[3] = {};
    float listenerUp[3] = {0.0f, 1.0f, 0.0f};
    float listenerAt[3] = {0.0f, 0.0f, -1.0f};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    uint32_t playListenerMask = 1;
    CMutex lock{"ALC"};
    ALsource_struct* sourceHead = nullptr;
    ALsource_struct* sourceTail = nullptr;
    ALuint nextSourceName = 1;
    ALsource_struct* freeSources = nullptr; // most recently deleted first
    ALbuffer_struct* bufferHead = nullptr;
    ALbuffer_struct* bufferTail = nullptr;
    ALuint nextBufferName = 1;
    ALCdevice* device = nullptr;
    // Threads between taking the context as current and releasing its lock;
    // destroying the context waits until there are none.
    std::atomic<int32_t> users{0};
};

// The speaker channels a gain list and a panning-table row are indexed by.
enum ALChannel { FRONT_LEFT, FRONT_RIGHT, FRONT_CENTER, LFE, BACK_LEFT, BACK_RIGHT, BACK_CENTER, SIDE_LEFT, SIDE_RIGHT };
constexpr int kPanningPositions = 512;

class HostAudioOutput;
class HostAudioCapture;

// An output device: the format, the speaker layout with its panning table,
// and one mix thread.
class ALCdevice_struct {
public:
    ALCdevice_struct() = default;
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;
    // Waits for the mix thread and frees the mix buffer.
    virtual ~ALCdevice_struct();
    virtual void Open(const char* name) {}
    virtual void Close() {}
    virtual void Reset() {}
    virtual void Start() {}
    virtual void Stop() {}
    virtual void CaptureClose() {}
    virtual void CaptureStart() {}
    virtual void CaptureStop() {}
    virtual void CaptureRead(void* buffer, int count) {}
    virtual int CaptureAvailable() { return 0; }

    ALCenum error = ALC_NO_ERROR;
    ALenum format = AL_FORMAT_STEREO16;
    uint32_t frequency = 48000;
    uint32_t updateSize = 1600;
    uint32_t updateCount = 1;
    uint32_t listenerMask = 1;
    int32_t speakerCount = 2;
    int32_t speaker2Chan[9] = {};
    float speakerAngle[9] = {};
    float panningTable[kPanningPositions][9] = {};
    CThread thread;
    uint8_t* mixBuffer = nullptr;

protected:
    // Requests the mix thread's stop and waits until it has ended.
    void StopThread();
};

// Mixes at the pace of the clock and discards the result.
class ALCdevice_null final : public ALCdevice_struct {
public:
    void Start() override;
    void Stop() override;
};

// Feeds the host's audio output (HostAudio.h) from its mix thread, keeping
// updateCount fragments of updateSize frames queued.
class ALCdevice_host final : public ALCdevice_struct {
public:
    ~ALCdevice_host() override;
    void Open(const char* name) override;
    void Reset() override;
    void Start() override;
    void Stop() override;

    char* deviceName = nullptr; // the output chosen by Open
    size_t outputIndex = 0;     // its place in HostAudio_OutputNames
    HostAudioOutput* output = nullptr;
};

// A capture device over one of the host's capture devices: frames of its
// format collected while it captures, at most `capacity` of them (older ones
// are dropped first), read oldest first.
class ALCdevice_capture final : public ALCdevice_struct {
public:
    ~ALCdevice_capture() override;
    // False when the host device does not open.
    bool OpenCapture(const char* name, ALCuint frequency, ALCenum captureFormat, ALCsizei frames);
    void CaptureClose() override;
    void CaptureStart() override;
    void CaptureStop() override;
    void CaptureRead(void* buffer, int count) override;
    int CaptureAvailable() override;

private:
    HostAudioCapture* m_capture = nullptr;
    size_t m_frameBytes = 2;
    size_t m_capacity = 0; // frames
};

// The host's capture device names as one list of zero-terminated names ended
// by an empty name.
const ALCchar* AL_CaptureDeviceList();

// The current context, locked, for the life of the object (context null when
// none is current; then nothing is locked).
class ALContextLock {
public:
    ALContextLock();
    ~ALContextLock();
    ALContextLock(const ALContextLock&) = delete;
    ALContextLock& operator=(const ALContextLock&) = delete;
    ALCcontext* const context;
};

void AL_SetError(ALenum code);
// False, with AL_INVALID_VALUE, for a negative count or a missing name array.
bool AL_CheckNameArray(ALsizei n, const void* names);
// Stores the three values in target; AL_INVALID_ENUM when there is no target.
void AL_Store3f(float* target, float x, float y, float z);
ALsource_struct* AL_FindSource(ALCcontext* context, ALuint name);
ALbuffer_struct* AL_FindBuffer(ALCcontext* context, ALuint name);
// Releases a buffer record with its owned samples and label.
void AL_FreeBuffer(ALbuffer_struct* buffer);
// alBufferData, but the buffer keeps a private copy of the samples and frees
// it with itself (buffers made from decoded file images).
void AL_BufferDataCopy(ALuint buffer, ALenum format, const void* data, ALsizei size, ALsizei frequency);

// Speaker layout and panning.
void Panning_Init(ALCdevice* device);
float Panning_TableAngle(int position);
// The speakers' gains for a direction (x right, z backward, in listener
// space) scaled by s, and the source gain g.
void Panning_DirectionGains(const ALCdevice* device, float x, float z, float s, float g, float* gains);

// Per-pass source parameters: effective pitch and channel gains.
void ALu_SourceGains3D(const ALCcontext* context, ALsource_struct* source, const ALCdevice* device);
void ALu_SourceGainsFlat(const ALCcontext* context, ALsource_struct* source, const ALCdevice* device);
// The mixer's fixed-point step (14 fractional bits) of a buffer at a pitch.
uint64_t ALu_Step(int32_t bufferFrequency, float pitch, uint32_t deviceFrequency);
// Mixes frames output frames of the device's format into output / advances the
// playing sources by frames output frames; each locks the current context.
void ALu_Mix(ALCdevice* device, void* output, ALsizei frames);
void ALu_Advance(ALCdevice* device, ALsizei frames);
// Both under one hold of the context lock (no AL call between them); false
// when no context is current (nothing is written).
bool ALu_MixAndAdvance(ALCdevice* device, void* output, ALsizei frames);
// Back to the state before the first pass (tests).
void ALu_ResetClock();
// The audio tick's time that alSourcePlay stamps.
uint64_t ALu_GetTickTime();
