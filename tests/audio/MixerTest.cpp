// Panning, source gains and the mixer.
#include <cmath>

#include "AudioTestContext.h"
#include "support/FakeClock.h"

namespace {

using MixerTest = AudioTest;

constexpr float kHalfRoot = 0.70710678f;

TEST_F(MixerTest, StereoPanningTableAtTheFourDirections)
{
    struct {
        int position;
        float left, right;
    } cases[] = {{0, kHalfRoot, kHalfRoot}, {128, 0.0f, 1.0f}, {256, kHalfRoot, kHalfRoot}, {384, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(device.panningTable[c.position][FRONT_LEFT], c.left, 1e-6f) << c.position;
        EXPECT_NEAR(device.panningTable[c.position][FRONT_RIGHT], c.right, 1e-6f) << c.position;
        for (int channel = FRONT_CENTER; channel <= SIDE_RIGHT; ++channel)
            EXPECT_EQ(device.panningTable[c.position][channel], 0.0f);
    }
    EXPECT_NEAR(Panning_TableAngle(64), 3.14159265f / 4.0f, 1e-6f);
    EXPECT_NEAR(Panning_TableAngle(256), -3.14159265f, 1e-6f);
    // Every row's squared gains add up to 1.
    for (int p = 0; p < kPanningPositions; ++p) {
        float l = device.panningTable[p][0], r = device.panningTable[p][1];
        EXPECT_NEAR(l * l + r * r, 1.0f, 1e-5f) << p;
    }
}

TEST_F(MixerTest, DirectionGains)
{
    struct {
        float x, z, s;
        float left, right;
    } cases[] = {
        {0.0f, -2.0f, 2.0f, kHalfRoot, kHalfRoot},                 // ahead: p 0
        {3.0f, 0.0f, 3.0f, 0.0f, 1.0f},                            // right: p 128
        {0.0f, 0.0f, 1.0f, kHalfRoot, kHalfRoot},                  // at the listener: even share
        {0.5f, 0.0f, 1.0f, 0.35355339f, 0.5f + 0.35355339f},       // half the reference distance, right
        {-3.0f, 0.0f, 3.0f, 1.0f, 0.0f},                           // left: p 384
        {1.0f, -1.0f, std::sqrt(2.0f), 0.38268343f, 0.92387953f},  // front-right: p 64
    };
    for (const auto& c : cases) {
        float gains[9] = {};
        Panning_DirectionGains(&device, c.x, c.z, c.s, 2.0f, gains);
        EXPECT_NEAR(gains[0], 2.0f * c.left, 1e-5f) << c.x << "," << c.z;
        EXPECT_NEAR(gains[1], 2.0f * c.right, 1e-5f) << c.x << "," << c.z;
    }
}

// The three-dimensional gain G of a mono source: the sum of its two channel
// gains' squares is G^2 for a source beyond the reference distance.
float GainOf(const ALsource_struct* source)
{
    return std::sqrt(source->channelGains[0] * source->channelGains[0] +
                     source->channelGains[1] * source->channelGains[1]);
}

TEST_F(MixerTest, DistanceModels)
{
    ALuint s = NewSource();
    ALsource_struct* source = Source(s);
    struct {
        ALenum model;
        float distance, reference, maximum, rolloff;
        float gain;
    } cases[] = {
        {AL_INVERSE_DISTANCE_CLAMPED, 2.0f, 1.0f, FLT_MAX, 1.0f, 0.5f},
        {AL_INVERSE_DISTANCE_CLAMPED, 9.0f, 1.0f, 4.0f, 1.0f, 0.25f},  // clamped to the maximum
        {AL_INVERSE_DISTANCE_CLAMPED, 9.0f, 5.0f, 4.0f, 1.0f, 1.0f},   // maximum below reference
        {AL_INVERSE_DISTANCE, 4.0f, 2.0f, FLT_MAX, 2.0f, 2.0f / 6.0f},
        {AL_LINEAR_DISTANCE, 3.0f, 1.0f, 5.0f, 1.0f, 0.5f},
        {AL_LINEAR_DISTANCE, 5.0f, 1.0f, 5.0f, 2.0f, 0.0f}, // A = -1, raised to the minimum gain 0
        {AL_LINEAR_DISTANCE_CLAMPED, 9.0f, 1.0f, 5.0f, 1.0f, 0.0f},
        {AL_EXPONENT_DISTANCE, 4.0f, 1.0f, FLT_MAX, 1.0f, 0.25f},
        {AL_EXPONENT_DISTANCE_CLAMPED, 16.0f, 2.0f, 8.0f, 1.0f, 0.25f},
        {AL_NONE, 50.0f, 1.0f, FLT_MAX, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        context->distanceModel = c.model;
        source->position[0] = 0.0f;
        source->position[2] = -c.distance;
        source->referenceDistance = c.reference;
        source->maxDistance = c.maximum;
        source->rolloffFactor = c.rolloff;
        ALu_SourceGains3D(context, source, &device);
        EXPECT_NEAR(GainOf(source), c.gain, 1e-5f) << std::hex << c.model << std::dec << " d " << c.distance;
        // Straight ahead: both channels equal.
        EXPECT_NEAR(source->channelGains[0], source->channelGains[1], 1e-6f);
    }
}

TEST_F(MixerTest, ConeGainAndLimits)
{
    ALuint s = NewSource();
    ALsource_struct* source = Source(s);
    context->distanceModel = AL_NONE;
    source->position[2] = -2.0f;
    source->direction[2] = -1.0f; // pointing away: 180 degrees from the listener
    source->coneInnerAngle = 90.0f;
    source->coneOuterAngle = 270.0f;
    source->coneOuterGain = 0.5f;
    ALu_SourceGains3D(context, source, &device);
    EXPECT_NEAR(GainOf(source), 0.75f, 1e-5f);
    source->coneOuterAngle = 135.0f; // beyond the outer cone
    ALu_SourceGains3D(context, source, &device);
    EXPECT_NEAR(GainOf(source), 0.5f, 1e-5f);
    // The cone comes before the limits, the listener gain after them.
    source->minGain = 0.8f;
    context->listenerGain = 0.5f;
    ALu_SourceGains3D(context, source, &device);
    EXPECT_NEAR(GainOf(source), 0.4f, 1e-5f);
}

TEST_F(MixerTest, DopplerShiftsTheEffectivePitch)
{
    ALuint s = NewSource();
    ALsource_struct* source = Source(s);
    source->position[2] = -10.0f;
    source->velocity[2] = 34.33f; // towards the listener at a tenth of the speed of sound
    ALu_SourceGains3D(context, source, &device);
    EXPECT_NEAR(source->effectivePitch, 343.3f / (343.3f - 34.33f), 1e-4f);
    source->dopplerFactor = 0.0f;
    ALu_SourceGains3D(context, source, &device);
    EXPECT_EQ(source->effectivePitch, 1.0f);
}

TEST_F(MixerTest, TheConstructorsOrientationPutsEverySourceOnTheFrontBackLine)
{
    const float orientation[6] = {0, 0, 1, 0, 0, 1};
    alListenerfv(AL_ORIENTATION, orientation);
    ALuint s = NewSource();
    ALsource_struct* source = Source(s);
    source->position[0] = 5.0f; // to the side in world space
    ALu_SourceGains3D(context, source, &device);
    EXPECT_NEAR(source->channelGains[0], source->channelGains[1], 1e-6f);
}

TEST_F(MixerTest, StepsAt48And44Point1Kilohertz)
{
    EXPECT_EQ(ALu_Step(48000, 1.0f, 48000), 16384u);
    EXPECT_EQ(ALu_Step(44100, 1.0f, 48000), 15052u);
    EXPECT_EQ(ALu_Step(22050, 1.0f, 48000), 7526u);
    EXPECT_EQ(ALu_Step(48000, 0.0f, 48000), 0u);
    EXPECT_EQ(ALu_Step(-8000, 1.0f, 48000), 0u);
    EXPECT_EQ(ALu_Step(48000, INFINITY, 48000), uint64_t(1) << 30);

    std::vector<int16_t> samples(48000, 1000);
    ALuint b = NewBuffer(AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * 2), 44100);
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(b));
    alSourcePlay(s);
    Pass(1600);
    // 1600 x 15052 = 24083200 = 1469 frames and 15104/16384.
    EXPECT_EQ(Source(s)->offset, 1469u);
    EXPECT_EQ(Source(s)->fraction, 15104u);
}

TEST_F(MixerTest, ALoopingBufferWrapsAtItsLength)
{
    std::vector<int16_t> samples(100, 0);
    ALuint b = NewBuffer(AL_FORMAT_MONO16, samples.data(), 200, 22050);
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(b));
    alSourcei(s, AL_LOOPING, 1);
    alSourcePlay(s);
    Pass(1600);
    EXPECT_EQ(Source(s)->offset, 34u);
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(MixerTest, HighPitchesAdvanceIn64Bits)
{
    // 48000 Hz at pitch 4096 over 65536 frames: 2^38 fractional units, past 32 bits.
    std::vector<int16_t> samples(1000, 0);
    ALuint b = NewBuffer(AL_FORMAT_MONO16, samples.data(), 2000, 48000);
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(b));
    alSourcei(s, AL_LOOPING, 1);
    alSourcef(s, AL_PITCH, 4096.0f);
    alSourcePlay(s);
    ALu_Advance(&device, 65536);
    // 65536 x 4096 frames = 268435456, which is 456 modulo 1000.
    EXPECT_EQ(Source(s)->offset, 268435456u % 1000u);
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(MixerTest, TheClampTable)
{
    struct {
        float value;
        int16_t sample;
    } cases[] = {{1.2f, 32767}, {-1.5f, -32768}, {0.99999f, 32767}, {0.5f, 16384}, {-0.00001f, 0}, {0.0f, 0}};
    std::vector<float> samples;
    for (const auto& c : cases)
        samples.push_back(c.value);
    // Float stereo at full gain on the left only: a source at the listener's left.
    std::vector<float> stereo;
    for (float v : samples) {
        stereo.push_back(v);
        stereo.push_back(v);
    }
    ALuint b = NewBuffer(AL_FORMAT_STEREO_FLOAT32, stereo.data(), ALsizei(stereo.size() * 4), 48000);
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(b));
    alSource3f(s, AL_POSITION, -1.0f, 0.0f, 0.0f);
    alSourcePlay(s);
    std::vector<int16_t> out = Pass(int(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(out[2 * i], cases[i].sample) << cases[i].value;
        EXPECT_EQ(out[2 * i + 1], 0) << cases[i].value;
    }
}

TEST_F(MixerTest, SampleEncodingsAndGains)
{
    // 8-bit unsigned (128 silence), 16-bit signed, 32-bit float; a mono source
    // at the listener gets G / sqrt(2) on both channels.
    const uint8_t bytes[2] = {192, 64};
    const int16_t shorts[2] = {16384, -16384};
    const float floats[2] = {0.5f, -0.5f};
    struct {
        ALenum format;
        const void* data;
        ALsizei size;
    } cases[] = {{AL_FORMAT_MONO8, bytes, 2}, {AL_FORMAT_MONO16, shorts, 4}, {AL_FORMAT_MONO_FLOAT32, floats, 8}};
    for (const auto& c : cases) {
        ALuint b = NewBuffer(c.format, c.data, c.size, 48000);
        ALuint s = NewSource();
        alSourcei(s, AL_BUFFER, ALint(b));
        alSourcePlay(s);
        std::vector<int16_t> out = Pass(3);
        const int16_t expected = int16_t(0.5f * kHalfRoot * 32768.0f);
        EXPECT_EQ(out[0], expected) << std::hex << c.format;
        EXPECT_EQ(out[1], expected);
        EXPECT_EQ(out[2], -expected);
        EXPECT_EQ(out[4], 0); // ended: nothing more from it
        EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_STOPPED);
        alSourcei(s, AL_BUFFER, 0);
    }
}

TEST_F(MixerTest, ASourceStartedBetweenPassesBeginsLater)
{
    FakeClock clock;
    std::vector<int16_t> samples(4800, 8192);
    ALuint b = NewBuffer(AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * 2), 48000);
    Pass(16); // sets the last-mix time
    const uint64_t lastMix = ALu_GetLastMixTime();
    ASSERT_GT(lastMix, 0u);
    ALu_SetTickTime(lastMix + 10000); // 10 ms later
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(b));
    alSourcePlay(s);
    std::vector<int16_t> out = Pass(1600);
    EXPECT_EQ(out[2 * 479], 0);
    EXPECT_NE(out[2 * 480], 0);
    EXPECT_EQ(Source(s)->offset, 1120u);
}

TEST_F(MixerTest, AMaskedSourceIsSilentButStillEnds)
{
    std::vector<int16_t> samples(100, 8192);
    ALuint b = NewBuffer(AL_FORMAT_MONO16, samples.data(), 200, 48000);
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(b));
    alPlayListenerMask(2);
    alSourcePlay(s);
    std::vector<int16_t> out = Pass(200);
    for (int16_t v : out)
        ASSERT_EQ(v, 0);
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_STOPPED);
    // A stopped single-buffer source keeps its buffer.
    EXPECT_EQ(Geti(s, AL_BUFFER), ALint(b));
}

TEST_F(MixerTest, UnmixableSourcesAndDevicesPrintOnEveryPass)
{
    double samples[4] = {0.5, 0.5, 0.5, 0.5};
    ALuint b = NewBuffer(AL_FORMAT_MONO_DOUBLE_EXT, samples, sizeof samples, 48000);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(b));
    alSourcePlay(s);
    std::vector<int16_t> out = Pass(2);
    EXPECT_EQ(out[0], 0);
    Pass(1);
    EXPECT_EQ(console.text, "no mixing function for 8 source bytes\nno mixing function for 8 source bytes\n");
    Pass(2);
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_STOPPED); // advanced like any other source

    console.text.clear();
    device.format = AL_FORMAT_61CHN16; // 7 output channels
    const uint64_t lastMix = ALu_GetLastMixTime();
    int16_t untouched[14];
    for (int16_t& v : untouched)
        v = 77;
    ALu_Mix(&device, untouched, 2);
    EXPECT_EQ(console.text, "No mixing functions for 7 destination channels\n");
    EXPECT_EQ(untouched[0], 77);
    EXPECT_EQ(ALu_GetLastMixTime(), lastMix);
    device.format = AL_FORMAT_STEREO16;
}

TEST_F(MixerTest, AnOffsetBeyondTheBufferIsNeverRead)
{
    // A sample offset set while a paused source has no buffer stays when a
    // shorter buffer becomes current through the queue.
    std::vector<int16_t> samples(10, 8192);
    ALuint b = NewBuffer(AL_FORMAT_MONO16, samples.data(), 20, 48000);
    ALuint s = NewSource();
    alSourcePlay(s);
    alSourcePause(s);
    alSourcef(s, AL_SAMPLE_OFFSET, 5000.0f);
    ASSERT_EQ(alGetError(), AL_NO_ERROR);
    alSourceQueueBuffers(s, 1, &b);
    alSourcePlay(s);
    ASSERT_EQ(Source(s)->offset, 5000u);
    std::vector<int16_t> out = Pass(4);
    for (int16_t v : out)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_STOPPED);

    // A looping source wraps such an offset into its buffer before its first read.
    std::vector<int16_t> ramp = {0, 1000, 2000, 3000};
    ALuint r = NewBuffer(AL_FORMAT_MONO16, ramp.data(), 8, 48000);
    ALuint t = NewSource();
    alSourcei(t, AL_LOOPING, 1);
    alSourcePlay(t);
    alSourcePause(t);
    alSourcef(t, AL_SAMPLE_OFFSET, 4002.0f);
    alSourceQueueBuffers(t, 1, &r);
    alSourcePlay(t);
    out = Pass(1);
    EXPECT_EQ(out[0], int16_t(2000.0f / 32768.0f * kHalfRoot * 32768.0f));
    EXPECT_EQ(Source(t)->offset, 3u);
}

TEST_F(MixerTest, StateChangesBetweenPasses)
{
    std::vector<int16_t> samples(1000, 8192);
    ALuint b = NewBuffer(AL_FORMAT_MONO16, samples.data(), 2000, 48000);
    ALuint names[3];
    alGenSources(3, names);
    for (ALuint s : names) {
        alSourcei(s, AL_BUFFER, ALint(b));
        alSourcePlay(s);
    }
    Pass(100);
    // Delete one while playing, stop another, change the third's buffer after a stop.
    alDeleteSources(1, &names[0]);
    alSourceStop(names[1]);
    alSourceStop(names[2]);
    alSourcei(names[2], AL_BUFFER, 0);
    std::vector<int16_t> out = Pass(100);
    for (int16_t v : out)
        ASSERT_EQ(v, 0);
    // The deleted source still holds the buffer: the buffer cannot go.
    alDeleteBuffers(1, &b);
    EXPECT_EQ(alGetError(), AL_INVALID_OPERATION);
    EXPECT_TRUE(alIsBuffer(b));
    // Handed out again, it plays on where it was.
    ALuint again = NewSource();
    EXPECT_EQ(again, names[0]);
    EXPECT_EQ(Geti(again, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(Geti(again, AL_SAMPLE_OFFSET), 100);
}

}
