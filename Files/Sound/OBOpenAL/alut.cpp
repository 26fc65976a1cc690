// Sound file images into buffers (WAV read here, MP3 through libmpg123, AU
// through libsndfile), and the default device and context. A raw image (bare
// samples) has no signature: bytes that are none of these are refused as an
// unsupported file type, never played as noise.
#include "Files/Sound/OBOpenAL/alut.h"

#include <atomic>
#include <string>

#include "Files/Run/GameChunk.h"
#include "Files/Run/Run_SaveStream.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Files/Sound/Sound_AUDecode.h"
#include "Files/Sound/Sound_MP3Decode.h"

namespace {

// One word for the whole process, so a newer failure overwrites an unread older one. It is atomic
// because a load on one thread may fail while another thread reads the word.
std::atomic<ALenum> g_alutError{ALUT_ERROR_NO_ERROR};
// What alutInit opened (main thread only).
ALCdevice* g_device = nullptr;
// Non-null exactly while alutInit's device and context are both open, which is why alutInit and
// alutExit test only this pointer.
ALCcontext* g_context = nullptr;

// Records the reason and returns AL_NONE, so a failing load can leave in one statement.
ALuint Fail(ALenum error)
{
    g_alutError.store(error);
    return AL_NONE;
}

// A view of playable samples, not an owner: data points into the caller's image or into a
// decoder's output, which must outlive the view. The size is in bytes.
struct Samples {
    ALenum format = 0;
    const uint8_t* data = nullptr;
    ALsizei size = 0;
    ALsizei frequency = 0;
};

// Turns the fmt chunk's tag, channel count and bit depth into an AL format: tag 1 is integer PCM,
// tag 3 is IEEE float. For example (1, 2, 16) gives AL_FORMAT_STEREO16, while 24-bit PCM or six
// channels give 0, which ReadWav reports as an unsupported subtype.
ALenum WavFormat(int tag, int channels, int bits)
{
    const bool mono = channels == 1;
    if (channels != 1 && channels != 2)
        return 0;
    if (tag == 1 && bits == 8)
        return mono ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
    if (tag == 1 && bits == 16)
        return mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    if (tag == 3 && bits == 32)
        return mono ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
    if (tag == 3 && bits == 64)
        return mono ? AL_FORMAT_MONO_DOUBLE_EXT : AL_FORMAT_STEREO_DOUBLE_EXT;
    return 0;
}

// Reads a RIFF WAVE image: its "fmt " and "data" chunks, every length bounded
// by the bytes present. ALUT_ERROR_NO_ERROR or the reason it cannot be played.
ALenum ReadWav(const uint8_t* image, size_t length, Samples* out)
{
    CGameStateStream stream(image, length);
    uint32_t riff = 0, riffSize = 0, wave = 0;
    if (!stream.ReadU32(&riff) || riff != GameChunk_Tag("RIFF"))
        return ALUT_ERROR_UNSUPPORTED_FILE_TYPE;
    // The RIFF length is read only to get past it; the loop below is bounded by the bytes really
    // present.
    if (!stream.ReadU32(&riffSize) || !stream.ReadU32(&wave) || wave != GameChunk_Tag("WAVE"))
        return ALUT_ERROR_UNSUPPORTED_FILE_TYPE;
    bool haveFormat = false;
    int tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    uint64_t dataBytes = 0;
    // Walks the chunks in any order, so the format may follow the samples, and a repeated chunk
    // replaces the earlier one. Fewer than 8 bytes cannot hold another chunk header and end the
    // walk.
    while (stream.BytesLeft() >= 8) {
        uint32_t id = 0, size = 0;
        stream.ReadU32(&id);
        stream.ReadU32(&size);
        const int64_t start = stream.Position();
        const uint64_t present = uint64_t(stream.BytesLeft());
        // A chunk that claims more than is left is cut to what is there, so a truncated data chunk
        // still plays as far as it goes.
        const uint64_t body = size < present ? size : present;
        if (id == GameChunk_Tag("fmt ")) {
            int16_t formatTag = 0, channelCount = 0, blockAlign = 0, bitsPerSample = 0;
            uint32_t byteRate = 0;
            if (size < 16 || !stream.ReadS16(&formatTag) || !stream.ReadS16(&channelCount) ||
                !stream.ReadU32(&rate) || !stream.ReadU32(&byteRate) || !stream.ReadS16(&blockAlign) ||
                !stream.ReadS16(&bitsPerSample))
                return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
            // The words were read signed; going through uint16_t undoes the sign extension.
            // Without it the tag 0xFFFE would be -2 and never match the extensible test below.
            tag = uint16_t(formatTag);
            channels = uint16_t(channelCount);
            bits = uint16_t(bitsPerSample);
            // The extensible form names the real encoding in the first word of its sub-format.
            int16_t extraSize = 0, validBits = 0, subFormat = 0;
            uint32_t channelMask = 0;
            // The 26 bytes are the 16 basic ones plus extra size (2), valid bits (2), channel mask
            // (4) and the first word of the sub-format (2).
            if (tag == 0xFFFE && (size < 26 || !stream.ReadS16(&extraSize) || !stream.ReadS16(&validBits) ||
                                  !stream.ReadU32(&channelMask) || !stream.ReadS16(&subFormat)))
                return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
            if (tag == 0xFFFE)
                tag = uint16_t(subFormat);
            haveFormat = true;
        } else if (id == GameChunk_Tag("data")) {
            data = image + start;
            dataBytes = body;
        }
        // On to the next chunk (chunks are padded to an even length).
        const uint64_t padded = body + (body & 1);
        // What the format branch has already read; 0 for other chunks. It cannot exceed the chunk,
        // as the size checks demand at least 16 or 26 bytes before as many are read, so the
        // subtraction below does not wrap. A format chunk of 18 bytes with 16 read skips 2 more.
        const uint64_t used = uint64_t(stream.Position() - start);
        if (!stream.Skip(int64_t((padded < present ? padded : present) - used)))
            break;
    }
    if (!haveFormat || !data)
        return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
    out->format = WavFormat(tag, channels, bits);
    if (!out->format)
        return ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE;
    // A known format means 1 or 2 channels of at least 8 bits, so the divisor is not zero. Stereo
    // 16-bit has 4-byte frames: 1003 data bytes are cut to 1000, dropping the partial frame.
    const uint64_t frameBytes = uint64_t(channels) * uint64_t(bits / 8);
    const uint64_t whole = dataBytes - dataBytes % frameBytes;
    // Size and rate must both fit the signed 32-bit ALsizei, and a buffer without a single whole
    // frame is refused.
    if (whole == 0 || whole > 0x7FFFFFFF || rate == 0 || rate > 0x7FFFFFFF)
        return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
    out->data = data;
    out->size = ALsizei(whole);
    out->frequency = ALsizei(rate);
    return ALUT_ERROR_NO_ERROR;
}

}

ALboolean alutInit(int* argcp, char** argv)
{
    if (g_context) {
        g_alutError.store(ALUT_ERROR_INVALID_OPERATION);
        return AL_FALSE;
    }
    // alcOpenDevice never returns null, so the context is the only thing that can fail here, and
    // the device is closed again when it does.
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        alcCloseDevice(device);
        g_alutError.store(ALUT_ERROR_CREATE_CONTEXT);
        return AL_FALSE;
    }
    alcMakeContextCurrent(context);
    g_device = device;
    g_context = context;
    return AL_TRUE;
}

ALboolean alutExit()
{
    if (!g_context) {
        g_alutError.store(ALUT_ERROR_INVALID_OPERATION);
        return AL_FALSE;
    }
    // The mix thread ends with its device, before the context goes.
    alcCloseDevice(g_device);
    // Another context made current in the meantime is left alone.
    if (alcGetCurrentContext() == g_context)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(g_context);
    // Cleared so that alutInit can start again and a second alutExit is refused.
    g_device = nullptr;
    g_context = nullptr;
    return AL_TRUE;
}

// Checks the state on entry, finds the samples by trying WAV, then MP3, then AU, and copies them
// into a new buffer. Each failure leaves through Fail, so callers tell the reason from
// alutGetError.
ALuint alutCreateBufferFromFileImage(const ALvoid* data, ALsizei length)
{
    ALCcontext* context = alcGetCurrentContext();
    if (!context)
        return Fail(ALUT_ERROR_NO_CURRENT_CONTEXT);
    // Reading the error clears it: a leftover error from an earlier call makes this load fail, but
    // not the next one.
    if (alGetError() != AL_NO_ERROR)
        return Fail(ALUT_ERROR_AL_ERROR_ON_ENTRY);
    if (alcGetError(alcGetContextsDevice(context)) != ALC_NO_ERROR)
        return Fail(ALUT_ERROR_ALC_ERROR_ON_ENTRY);
    if (!data || length <= 0)
        return Fail(ALUT_ERROR_INVALID_VALUE);
    Samples samples;
    const uint8_t* image = static_cast<const uint8_t*>(data);
    // Both decoders' results are declared out here because samples.data may point into them until
    // AL_BufferDataCopy has run.
    MP3Samples decoded;
    AUSamples au;
    ALenum error = ReadWav(image, size_t(length), &samples);
    // Only an image without the RIFF and WAVE signature is offered to the other decoders. A
    // damaged WAV keeps its own error and is never tried as MP3.
    if (error == ALUT_ERROR_UNSUPPORTED_FILE_TYPE && MP3_LooksLikeImage(image, size_t(length))) {
        std::string reason;
        if (!MP3_Decode(image, size_t(length), &decoded, &reason))
            return Fail(ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA);
        samples.format = decoded.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        samples.data = reinterpret_cast<const uint8_t*>(decoded.samples.data());
        samples.size = ALsizei(decoded.samples.size() * sizeof(int16_t));
        samples.frequency = ALsizei(decoded.rate);
        error = ALUT_ERROR_NO_ERROR;
    } else if (error == ALUT_ERROR_UNSUPPORTED_FILE_TYPE && AU_LooksLikeImage(image, size_t(length))) {
        std::string reason;
        if (!AU_Decode(image, size_t(length), &au, &reason))
            return Fail(ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA);
        samples.format = au.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        samples.data = reinterpret_cast<const uint8_t*>(au.samples.data());
        samples.size = ALsizei(au.samples.size() * sizeof(int16_t));
        samples.frequency = ALsizei(au.rate);
        error = ALUT_ERROR_NO_ERROR;
    }
    if (error != ALUT_ERROR_NO_ERROR)
        return Fail(error);
    ALuint buffer = AL_NONE;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return Fail(ALUT_ERROR_GEN_BUFFERS);
    AL_BufferDataCopy(buffer, samples.format, samples.data, samples.size, samples.frequency);
    if (alGetError() != AL_NO_ERROR) {
        // The new name is given back, so a refused format or size leaves no empty buffer behind.
        alDeleteBuffers(1, &buffer);
        return Fail(ALUT_ERROR_BUFFER_DATA);
    }
    return buffer;
}

// Reads and clears in one atomic step, so an error stored by another thread in between is not
// lost.
ALenum alutGetError() { return g_alutError.exchange(ALUT_ERROR_NO_ERROR); }

// Returns string literals: the caller must not free them, and they stay valid. An unlisted code
// gets the default text, never null.
const char* alutGetErrorString(ALenum error)
{
    switch (error) {
    case ALUT_ERROR_NO_ERROR: return "No ALUT error found";
    case ALUT_ERROR_OUT_OF_MEMORY: return "ALUT ran out of memory";
    case ALUT_ERROR_INVALID_ENUM: return "ALUT was given an invalid enumeration token";
    case ALUT_ERROR_INVALID_VALUE: return "ALUT was given an invalid value";
    case ALUT_ERROR_INVALID_OPERATION: return "The operation is invalid in the current ALUT state";
    case ALUT_ERROR_NO_CURRENT_CONTEXT: return "There is no current AL context";
    case ALUT_ERROR_AL_ERROR_ON_ENTRY: return "There was already an AL error on entry to an ALUT function";
    case ALUT_ERROR_ALC_ERROR_ON_ENTRY: return "There was already an ALC error on entry to an ALUT function";
    case ALUT_ERROR_OPEN_DEVICE: return "There was an error opening the ALC device";
    case ALUT_ERROR_CLOSE_DEVICE: return "There was an error closing the ALC device";
    case ALUT_ERROR_CREATE_CONTEXT: return "There was an error creating an ALC context";
    case ALUT_ERROR_MAKE_CONTEXT_CURRENT: return "Could not change the current ALC context";
    case ALUT_ERROR_DESTROY_CONTEXT: return "There was an error destroying the ALC context";
    case ALUT_ERROR_GEN_BUFFERS: return "There was an error generating an AL buffer";
    case ALUT_ERROR_BUFFER_DATA: return "There was an error passing data to an AL buffer";
    case ALUT_ERROR_IO_ERROR: return "I/O error";
    case ALUT_ERROR_UNSUPPORTED_FILE_TYPE: return "Unsupported file type";
    case ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE: return "Unsupported mode within an otherwise usable file type";
    case ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA: return "The sound data was corrupt or truncated";
    default: return "An impossible ALUT error condition was reported?";
    }
}
