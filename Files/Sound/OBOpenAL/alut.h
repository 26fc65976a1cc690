#pragma once
// Sound buffers from file images, and the start and end of the default
// device and context, over OBOpenAL (the freealut interface the audio engine
// and the sound back end use). RIFF WAVE images with 8- or 16-bit PCM or
// 32- or 64-bit float samples, mono or stereo, MPEG audio (MP3) images and
// AU images (any encoding libsndfile reads, mono or stereo) are read; raw
// images, which carry no signature, are refused. The buffer keeps its own
// copy of the samples.
//
// Alut.h: WAV, MP3 and AU images into buffers (raw images refused) (each keeps a copy of its
// samples) and the default device and context. scripts/test_tsan.sh runs its tests and the sound
// engine's (decoding threads, streams, sync groups) under ThreadSanitizer.
#include "Files/Sound/OBOpenAL/OBOpenAL.h"

constexpr ALenum ALUT_ERROR_NO_ERROR = 0;
constexpr ALenum ALUT_ERROR_OUT_OF_MEMORY = 0x200;
constexpr ALenum ALUT_ERROR_INVALID_ENUM = 0x201;
constexpr ALenum ALUT_ERROR_INVALID_VALUE = 0x202;
constexpr ALenum ALUT_ERROR_INVALID_OPERATION = 0x203;
constexpr ALenum ALUT_ERROR_NO_CURRENT_CONTEXT = 0x204;
constexpr ALenum ALUT_ERROR_AL_ERROR_ON_ENTRY = 0x205;
constexpr ALenum ALUT_ERROR_ALC_ERROR_ON_ENTRY = 0x206;
constexpr ALenum ALUT_ERROR_OPEN_DEVICE = 0x207;
constexpr ALenum ALUT_ERROR_CLOSE_DEVICE = 0x208;
constexpr ALenum ALUT_ERROR_CREATE_CONTEXT = 0x209;
constexpr ALenum ALUT_ERROR_MAKE_CONTEXT_CURRENT = 0x20A;
constexpr ALenum ALUT_ERROR_DESTROY_CONTEXT = 0x20B;
constexpr ALenum ALUT_ERROR_GEN_BUFFERS = 0x20C;
constexpr ALenum ALUT_ERROR_BUFFER_DATA = 0x20D;
constexpr ALenum ALUT_ERROR_IO_ERROR = 0x20E;
constexpr ALenum ALUT_ERROR_UNSUPPORTED_FILE_TYPE = 0x20F;
constexpr ALenum ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE = 0x210;
constexpr ALenum ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA = 0x211;

// Opens the default device (alcOpenDevice) and makes a new context current.
// False (with an error) when already started or the context cannot be made.
ALboolean alutInit(int* argcp, char** argv);
// Ends what alutInit started: the context and the device.
ALboolean alutExit();
// A new buffer holding the samples of the image; AL_NONE with an error when
// the image is not a readable WAV, MP3 or AU image or no context is current.
ALuint alutCreateBufferFromFileImage(const ALvoid* data, ALsizei length);
// The last error, cleared by reading it.
ALenum alutGetError();
const char* alutGetErrorString(ALenum error);
