#pragma once
// OBOpenAL: the engine's own mixer behind the OpenAL 1.1 programming interface.
//
// The entry points keep their OpenAL names and the enumeration values of the
// OpenAL 1.1 headers, with C++ linkage (so a program may also load a system
// OpenAL library beside it without a clash). Only the calls declared here
// exist. Every AL call works on the current context under its lock "ALC";
// a failing call stores its code in the one library error word, which
// alGetError returns and clears. Buffers refer to the caller's samples
// without copying them: the caller keeps them alive and unchanged while a
// source may play the buffer.
//
// The engine's own OpenAL 1.1-style library (OBOpenAL.h: the AL/ALC calls with the OpenAL numbers,
// the listener-mask and buffer-name extensions, the mixer clock): contexts and sources
// (ALContext), buffers (ALBuffer), panning table (ALPanning), the mixer (ALu), the silent device
// (ALCdevice_null), the host output device (ALCdevice_host) and the capture device over the host's
// capture (ALCdevice_capture).
#include <cstdint>

typedef char ALboolean;
typedef char ALchar;
typedef int ALint;
typedef unsigned int ALuint;
typedef int ALsizei;
typedef int ALenum;
typedef float ALfloat;
typedef void ALvoid;
typedef char ALCboolean;
typedef char ALCchar;
typedef int ALCint;
typedef unsigned int ALCuint;
typedef int ALCsizei;
typedef int ALCenum;
typedef void ALCvoid;

class ALCdevice_struct;
struct ALCcontext;
typedef ALCdevice_struct ALCdevice;

// --- AL enumeration values ---------------------------------------------------
constexpr ALenum AL_NONE = 0;
constexpr ALboolean AL_FALSE = 0;
constexpr ALboolean AL_TRUE = 1;

constexpr ALenum AL_SOURCE_RELATIVE = 0x202;
constexpr ALenum AL_CONE_INNER_ANGLE = 0x1001;
constexpr ALenum AL_CONE_OUTER_ANGLE = 0x1002;
constexpr ALenum AL_PITCH = 0x1003;
constexpr ALenum AL_POSITION = 0x1004;
constexpr ALenum AL_DIRECTION = 0x1005;
constexpr ALenum AL_VELOCITY = 0x1006;
constexpr ALenum AL_LOOPING = 0x1007;
constexpr ALenum AL_BUFFER = 0x1009;
constexpr ALenum AL_GAIN = 0x100A;
constexpr ALenum AL_MIN_GAIN = 0x100D;
constexpr ALenum AL_MAX_GAIN = 0x100E;
constexpr ALenum AL_ORIENTATION = 0x100F;
constexpr ALenum AL_SOURCE_STATE = 0x1010;
constexpr ALenum AL_INITIAL = 0x1011;
constexpr ALenum AL_PLAYING = 0x1012;
constexpr ALenum AL_PAUSED = 0x1013;
constexpr ALenum AL_STOPPED = 0x1014;
constexpr ALenum AL_BUFFERS_QUEUED = 0x1015;
constexpr ALenum AL_BUFFERS_PROCESSED = 0x1016;
constexpr ALenum AL_REFERENCE_DISTANCE = 0x1020;
constexpr ALenum AL_ROLLOFF_FACTOR = 0x1021;
constexpr ALenum AL_CONE_OUTER_GAIN = 0x1022;
constexpr ALenum AL_MAX_DISTANCE = 0x1023;
constexpr ALenum AL_SEC_OFFSET = 0x1024;
constexpr ALenum AL_SAMPLE_OFFSET = 0x1025;
constexpr ALenum AL_BYTE_OFFSET = 0x1026;
constexpr ALenum AL_SOURCE_TYPE = 0x1027;
constexpr ALenum AL_STATIC = 0x1028;
constexpr ALenum AL_STREAMING = 0x1029;
constexpr ALenum AL_UNDETERMINED = 0x1030;

constexpr ALenum AL_FORMAT_MONO8 = 0x1100;
constexpr ALenum AL_FORMAT_MONO16 = 0x1101;
constexpr ALenum AL_FORMAT_STEREO8 = 0x1102;
constexpr ALenum AL_FORMAT_STEREO16 = 0x1103;
constexpr ALenum AL_FORMAT_QUAD8 = 0x1204;
constexpr ALenum AL_FORMAT_QUAD16 = 0x1205;
constexpr ALenum AL_FORMAT_QUAD32 = 0x1206;
constexpr ALenum AL_FORMAT_51CHN8 = 0x120A;
constexpr ALenum AL_FORMAT_51CHN16 = 0x120B;
constexpr ALenum AL_FORMAT_51CHN32 = 0x120C;
constexpr ALenum AL_FORMAT_61CHN8 = 0x120D;
constexpr ALenum AL_FORMAT_61CHN16 = 0x120E;
constexpr ALenum AL_FORMAT_61CHN32 = 0x120F;
constexpr ALenum AL_FORMAT_71CHN8 = 0x1210;
constexpr ALenum AL_FORMAT_71CHN16 = 0x1211;
constexpr ALenum AL_FORMAT_71CHN32 = 0x1212;
constexpr ALenum AL_FORMAT_QUAD8_LOKI = 0x10004;
constexpr ALenum AL_FORMAT_QUAD16_LOKI = 0x10005;
constexpr ALenum AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr ALenum AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr ALenum AL_FORMAT_MONO_DOUBLE_EXT = 0x10012;
constexpr ALenum AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013;

constexpr ALenum AL_FREQUENCY = 0x2001;
constexpr ALenum AL_BITS = 0x2002;
constexpr ALenum AL_CHANNELS = 0x2003;
constexpr ALenum AL_SIZE = 0x2004;

constexpr ALenum AL_NO_ERROR = 0;
constexpr ALenum AL_INVALID_NAME = 0xA001;
constexpr ALenum AL_INVALID_ENUM = 0xA002;
constexpr ALenum AL_INVALID_VALUE = 0xA003;
constexpr ALenum AL_INVALID_OPERATION = 0xA004;
constexpr ALenum AL_OUT_OF_MEMORY = 0xA005;

constexpr ALenum AL_DOPPLER_FACTOR = 0xC000;
constexpr ALenum AL_DOPPLER_VELOCITY = 0xC001;
constexpr ALenum AL_SPEED_OF_SOUND = 0xC003;

constexpr ALenum AL_DISTANCE_MODEL = 0xD000;
constexpr ALenum AL_INVERSE_DISTANCE = 0xD001;
constexpr ALenum AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr ALenum AL_LINEAR_DISTANCE = 0xD003;
constexpr ALenum AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr ALenum AL_EXPONENT_DISTANCE = 0xD005;
constexpr ALenum AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;

// --- ALC enumeration values --------------------------------------------------
constexpr ALCboolean ALC_FALSE = 0;
constexpr ALCboolean ALC_TRUE = 1;
constexpr ALCenum ALC_NO_ERROR = 0;
constexpr ALCenum ALC_FREQUENCY = 0x1007;
constexpr ALCenum ALC_DEFAULT_DEVICE_SPECIFIER = 0x1004;
constexpr ALCenum ALC_DEVICE_SPECIFIER = 0x1005;
constexpr ALCenum ALC_EXTENSIONS = 0x1006;
constexpr ALCenum ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr ALCenum ALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER = 0x311;
constexpr ALCenum ALC_CAPTURE_SAMPLES = 0x312;

// --- Errors ------------------------------------------------------------------
// The library error word; reading it clears it.
ALenum alGetError();

// --- Contexts ----------------------------------------------------------------
// A new context for the device (the attribute list is ignored); null when it
// cannot be made.
ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes);
ALCboolean alcMakeContextCurrent(ALCcontext* context);
ALCcontext* alcGetCurrentContext();
ALCdevice* alcGetContextsDevice(ALCcontext* context);
// Releases the context with its sources and buffers (a current context stops
// being current first; a mixing pass that uses it is waited for).
void alcDestroyContext(ALCcontext* context);

// --- Sources -----------------------------------------------------------------
void alGenSources(ALsizei n, ALuint* sources);
void alDeleteSources(ALsizei n, const ALuint* sources);
void alSourcePlay(ALuint source);
void alSourcePause(ALuint source);
void alSourceStop(ALuint source);
void alSourcei(ALuint source, ALenum parameter, ALint value);
void alSourcef(ALuint source, ALenum parameter, ALfloat value);
void alSource3f(ALuint source, ALenum parameter, ALfloat x, ALfloat y, ALfloat z);
void alGetSourcei(ALuint source, ALenum parameter, ALint* value);
void alGetSourcef(ALuint source, ALenum parameter, ALfloat* value);
void alSourceQueueBuffers(ALuint source, ALsizei n, const ALuint* buffers);
void alSourceUnqueueBuffers(ALuint source, ALsizei n, ALuint* buffers);
void alDistanceModel(ALenum model);

// --- Listener ----------------------------------------------------------------
void alListenerf(ALenum parameter, ALfloat value);
void alListener3f(ALenum parameter, ALfloat x, ALfloat y, ALfloat z);
void alListenerfv(ALenum parameter, const ALfloat* values);

// --- Buffers -----------------------------------------------------------------
void alGenBuffers(ALsizei n, ALuint* buffers);
// A buffer that a source holds as its current buffer or in its queue is not
// deleted: AL_INVALID_OPERATION, and no buffer of the call is deleted.
void alDeleteBuffers(ALsizei n, const ALuint* buffers);
ALboolean alIsBuffer(ALuint buffer);
// Keeps the data pointer; it must stay valid while a source may play the buffer.
void alBufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency);
void alGetBufferi(ALuint buffer, ALenum parameter, ALint* value);

// --- Engine extensions -------------------------------------------------------
// The source is mixed only while its mask shares a bit with the device's.
void alSourceListenerMask(ALuint source, ALuint mask);
// The mask that alSourcePlay gives to the sources it starts.
void alPlayListenerMask(ALuint mask);
// The buffer's label (shown by the audio debug overlay); "test" until set.
void alBufferName(ALuint buffer, const char* name);
// alBufferData, but the buffer takes a block of the memory manager without
// copying it and frees it with itself (or at once when the call is refused).
void AL_BufferDataAdopt(ALuint buffer, ALenum format, void* block, ALsizei size, ALsizei frequency);

// Channel count and bytes per sample of a format (0 for unknown formats).
int Format_Channels(ALenum format);
int Format_Bytes(ALenum format);

// --- Devices -----------------------------------------------------------------
// Opens the host's audio output (48000 Hz, stereo, 16-bit), or the silent
// device that paces the mixer by the clock when no output exists. Never null.
ALCdevice* alcOpenDevice(const ALCchar* name);
// Stops the mix thread (waiting for it), closes the output, destroys the device.
ALCboolean alcCloseDevice(ALCdevice* device);
ALCenum alcGetError(ALCdevice* device);
// Capture: there are no capture devices.
ALCdevice* alcCaptureOpenDevice(const ALCchar* name, ALCuint frequency, ALCenum format, ALCsizei size);
ALCboolean alcCaptureCloseDevice(ALCdevice* device);
void alcCaptureStart(ALCdevice* device);
void alcCaptureStop(ALCdevice* device);
void alcCaptureSamples(ALCdevice* device, ALCvoid* buffer, ALCsizei samples);
void alcGetIntegerv(ALCdevice* device, ALCenum parameter, ALCsizei size, ALCint* data);
const ALCchar* alcGetString(ALCdevice* device, ALCenum parameter);

// --- Mixer clock -------------------------------------------------------------
// The audio tick's time (microseconds); alSourcePlay stamps it on the sources
// it starts, and the mixer delays their first samples by the time between the
// previous mixing pass and that stamp.
void ALu_SetTickTime(uint64_t microseconds);
// The time of the latest mixing pass (0 before the first); the audio tick
// sets it once, while it is still 0.
uint64_t ALu_GetLastMixTime();
void ALu_InitLastMixTime(uint64_t microseconds);
