// Buffers, sample formats and WAV images.
#include <cstring>

#include "AudioTestContext.h"
#include "Files/Sound/OBOpenAL/alut.h"
#include "support/WavImage.h"

namespace {

using BufferTest = AudioTest;

// The fixture makes a new context for each test, so the single buffer generated here is the one at
// bufferHead, and its fields can be read there directly.
TEST_F(BufferTest, FormatsAndSizes)
{
    // Large enough for the biggest size passed below, since accepted calls read this many bytes.
    uint8_t data[1002] = {};
    ALuint b = 0;
    alGenBuffers(1, &b);
    EXPECT_EQ(context->bufferHead->label, std::string("test"));
    // The rows run in order on one buffer, and a refused call must leave the earlier contents
    // alone, so the frames column repeats the last accepted count. 1002 bytes are not a whole
    // number of 4-byte stereo frames and are refused; 1000 give 250, which stays through the next
    // five refusals until 1001 mono bytes replace it. Reordering rows changes the expected frames.
    struct {
        ALenum format;
        ALsizei size;
        ALenum error;
        uint32_t frames;
    } cases[] = {
        {AL_FORMAT_STEREO16, 1002, AL_INVALID_VALUE, 0},
        {AL_FORMAT_STEREO16, 1000, AL_NO_ERROR, 250},
        {AL_FORMAT_QUAD16, 1000, AL_INVALID_ENUM, 250},
        {AL_FORMAT_51CHN32, 960, AL_INVALID_ENUM, 250},
        {0x1234, 1000, AL_INVALID_ENUM, 250},
        {AL_FORMAT_MONO8, 0, AL_INVALID_VALUE, 250},
        {AL_FORMAT_MONO8, -4, AL_INVALID_VALUE, 250},
        {AL_FORMAT_MONO8, 1001, AL_NO_ERROR, 1001},
        {AL_FORMAT_STEREO_DOUBLE_EXT, 1000, AL_INVALID_VALUE, 1001},
        {AL_FORMAT_MONO_DOUBLE_EXT, 1000, AL_NO_ERROR, 125},
        {AL_FORMAT_STEREO_FLOAT32, 1000, AL_NO_ERROR, 125},
    };
    for (const auto& c : cases) {
        alBufferData(b, c.format, data, c.size, 22050);
        EXPECT_EQ(alGetError(), c.error) << std::hex << c.format << std::dec << " " << c.size;
        EXPECT_EQ(context->bufferHead->frames, c.frames) << std::hex << c.format << std::dec << " " << c.size;
    }
    // 100 bytes are 50 whole mono frames, so the null pointer is the only reason for a refusal.
    alBufferData(b, AL_FORMAT_MONO16, nullptr, 100, 22050);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alBufferData(4242, AL_FORMAT_MONO16, data, 100, 22050);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    // The format helpers also describe layouts that alBufferData refuses. Format_Bytes counts one
    // sample, not a whole frame, and an unknown format has 0 channels.
    EXPECT_EQ(Format_Channels(AL_FORMAT_QUAD16), 4);
    EXPECT_EQ(Format_Bytes(AL_FORMAT_71CHN32), 4);
    EXPECT_EQ(Format_Channels(0x4242), 0);
}

TEST_F(BufferTest, GetBufferiAndIsBuffer)
{
    int16_t data[8] = {};
    ALuint b = NewBuffer(AL_FORMAT_STEREO16, data, sizeof data, 44100);
    ALuint empty = 0;
    alGenBuffers(1, &empty);
    ALint value = 0;
    // AL_BITS is per sample, so stereo 16-bit gives 16, not 32. AL_SIZE is in bytes: 8 samples of
    // 2 bytes. A buffer that was never filled answers 0 instead of raising an error.
    struct {
        ALuint buffer;
        ALenum parameter;
        ALint value;
    } cases[] = {{b, AL_FREQUENCY, 44100}, {b, AL_BITS, 16}, {b, AL_CHANNELS, 2}, {b, AL_SIZE, 16}, {empty, AL_BITS, 0}};
    for (const auto& c : cases) {
        alGetBufferi(c.buffer, c.parameter, &value);
        EXPECT_EQ(value, c.value) << std::hex << c.parameter;
    }
    // An AL error stays set until it is read, so this one check covers every query in the loop.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alGetBufferi(b, AL_GAIN, &value);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    alGetBufferi(0, AL_SIZE, &value);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    alGetBufferi(b, AL_SIZE, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(alIsBuffer(0), AL_FALSE);
    EXPECT_EQ(alIsBuffer(b), AL_TRUE);
    EXPECT_EQ(alIsBuffer(999), AL_FALSE);
}

TEST_F(BufferTest, DeletingAHeldBufferIsRefusedAndChangesNothing)
{
    int16_t data[100] = {};
    ALuint a = NewBuffer(AL_FORMAT_MONO16, data, sizeof data, 48000);
    ALuint b = NewBuffer(AL_FORMAT_MONO16, data, sizeof data, 48000);
    ALuint q = NewBuffer(AL_FORMAT_MONO16, data, sizeof data, 48000);
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(b));
    alSourcePlay(s);
    ALuint both[2] = {a, b};
    // The free buffer comes first in the list. It survives only if every name is checked before
    // any is deleted.
    alDeleteBuffers(2, both);
    EXPECT_EQ(alGetError(), AL_INVALID_OPERATION);
    EXPECT_TRUE(alIsBuffer(a));
    EXPECT_TRUE(alIsBuffer(b));
    // Queued buffers are held too, even by a stopped source.
    ALuint t = NewSource();
    alSourceQueueBuffers(t, 1, &q);
    alSourceStop(t);
    alDeleteBuffers(1, &q);
    EXPECT_EQ(alGetError(), AL_INVALID_OPERATION);
    ALuint out = 0;
    // Unqueuing ends the hold on q. The next alGetError comes after the delete, so it covers this
    // call too.
    alSourceUnqueueBuffers(t, 1, &out);
    alDeleteBuffers(1, &q);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_FALSE(alIsBuffer(q));
    // Released by its source, the buffer goes.
    alSourceStop(s);
    // Stopping alone does not release the buffer; setting buffer 0 does.
    alSourcei(s, AL_BUFFER, 0);
    alDeleteBuffers(2, both);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_FALSE(alIsBuffer(a));
    EXPECT_FALSE(alIsBuffer(b));
    // Names are not reused.
    ALuint next = 0;
    alGenBuffers(1, &next);
    // a, b and q took names 1 to 3, and the next is 4 although all three are gone.
    EXPECT_EQ(next, 4u);
}

TEST_F(BufferTest, NamesReplaceTheLabel)
{
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferName(b, "first.wav");
    alBufferName(b, "second.wav");
    // Name 0 matches no buffer, so the label set just before must survive.
    alBufferName(0, "ignored");
    EXPECT_STREQ(context->bufferHead->label, "second.wav");
}


TEST_F(BufferTest, WavImagesBecomeBuffersWithTheirOwnSamples)
{
    std::vector<uint8_t> samples = {0x00, 0x40, 0x00, 0xC0, 0x10, 0x00, 0x20, 0x00};
    std::vector<uint8_t> image = Wav(1, 2, 22050, 16, samples, 0xFFFFFFFF, true);
    ALuint b = alutCreateBufferFromFileImage(image.data(), ALsizei(image.size()));
    // The message is evaluated only on failure, so it does not use up the error read on the next
    // line.
    ASSERT_NE(b, 0u) << alutGetErrorString(alutGetError());
    EXPECT_EQ(alutGetError(), ALUT_ERROR_NO_ERROR);
    ALint value = 0;
    alGetBufferi(b, AL_CHANNELS, &value);
    EXPECT_EQ(value, 2);
    alGetBufferi(b, AL_FREQUENCY, &value);
    EXPECT_EQ(value, 22050);
    alGetBufferi(b, AL_SIZE, &value);
    // Two frames of two 16-bit channels: 2 x 2 x 2 bytes.
    EXPECT_EQ(value, 8);
    // The image may go: the buffer plays its own copy.
    const ALbuffer_struct* buffer = AL_FindBuffer(context, b);
    // The samples end the image, so this address is where they begin inside it. Wiping the image
    // before the comparison then shows that the buffer does not depend on it.
    EXPECT_NE(buffer->data, image.data() + image.size() - samples.size());
    std::fill(image.begin(), image.end(), 0);
    EXPECT_EQ(memcmp(buffer->data, samples.data(), samples.size()), 0);
}

TEST_F(BufferTest, BadWavImagesAreRefused)
{
    std::vector<uint8_t> pcm(8, 0x80);
    std::vector<uint8_t> cut = Wav(1, 1, 8000, 8, pcm);
    cut.resize(30);
    // An unrecognised or too short header is an unsupported type. An unsupported channel count or
    // encoding is an unsupported subtype. Empty data, a zero rate or a cut image counts as
    // corrupt.
    struct {
        std::vector<uint8_t> image;
        ALenum error;
    } cases[] = {
        {{'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0}, ALUT_ERROR_UNSUPPORTED_FILE_TYPE},
        {{'R', 'I', 'F'}, ALUT_ERROR_UNSUPPORTED_FILE_TYPE},
        {Wav(1, 1, 8000, 8, {}), ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
        {Wav(1, 3, 8000, 8, pcm), ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE},
        {Wav(2, 1, 8000, 4, pcm), ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE},
        {Wav(1, 1, 0, 8, pcm), ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
        {cut, ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
    };
    for (auto& c : cases) {
        EXPECT_EQ(alutCreateBufferFromFileImage(c.image.data(), ALsizei(c.image.size())), 0u);
        EXPECT_EQ(alutGetError(), c.error);
    }
    EXPECT_EQ(context->bufferHead, nullptr); // nothing left behind
    // A data length beyond the image takes the whole frames present.
    std::vector<uint8_t> longer = Wav(1, 1, 8000, 16, {1, 0, 2, 0, 3}, 1000000);
    ALuint b = alutCreateBufferFromFileImage(longer.data(), ALsizei(longer.size()));
    ASSERT_NE(b, 0u);
    // Five bytes are present whatever length is claimed: two whole 16-bit frames, with the odd
    // byte dropped.
    EXPECT_EQ(AL_FindBuffer(context, b)->frames, 2u);
    // A pending AL error is reported, not swallowed.
    alSourcef(NewSource(), AL_GAIN, -1.0f);
    // The same image loaded just above, so only the pending error can cause this refusal.
    EXPECT_EQ(alutCreateBufferFromFileImage(longer.data(), ALsizei(longer.size())), 0u);
    EXPECT_EQ(alutGetError(), ALUT_ERROR_AL_ERROR_ON_ENTRY);
    // TearDown destroys the context through the fixture's own pointer, so the test may end with
    // none current.
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(alutCreateBufferFromFileImage(longer.data(), ALsizei(longer.size())), 0u);
    EXPECT_EQ(alutGetError(), ALUT_ERROR_NO_CURRENT_CONTEXT);
}

}
