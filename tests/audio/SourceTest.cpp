// Sources, the listener, the distance model and the error word.
#include <cfloat>
#include <cmath>

#include "AudioTestContext.h"

namespace {

using SourceTest = AudioTest;

// Reading the error word also clears it, so every check that calls alGetError consumes the failure
// it sees. Two reads after one failure give the code and then AL_NO_ERROR.
TEST_F(SourceTest, ErrorWordIsSetOnceThenCleared)
{
    ALuint s = NewSource();
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alSourcef(s, AL_GAIN, -1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // A later failure replaces an earlier one.
    alSourcef(s, AL_GAIN, -1.0f);
    // The gain failure just before is left unread, so AL_INVALID_VALUE is still pending here.
    // 0x7777 is refused as a parameter, and AL_INVALID_ENUM must win.
    alSourcei(s, 0x7777, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
}

TEST_F(SourceTest, NewSourceHasTheDefaults)
{
    ALuint s = NewSource();
    // Names start at 1 in the test's context. Other tests build on this numbering: three sources
    // are named 1 to 3, and the next fresh one is 4.
    EXPECT_EQ(s, 1u);
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_EQ(Geti(s, AL_BUFFER), 0);
    EXPECT_EQ(Geti(s, AL_SOURCE_TYPE), AL_UNDETERMINED);
    EXPECT_EQ(Geti(s, AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
    EXPECT_EQ(Geti(s, AL_CONE_INNER_ANGLE), 360);
    // The largest float saturates as an integer.
    EXPECT_EQ(Geti(s, AL_MAX_DISTANCE), 2147483647);
    float value = 0;
    // The integer getter can only show a saturated value, so the float getter is needed to see
    // that the default really is FLT_MAX. No arithmetic is involved, hence the exact comparison.
    alGetSourcef(s, AL_MAX_DISTANCE, &value);
    EXPECT_EQ(value, FLT_MAX);
    EXPECT_EQ(Source(s)->listenerMask, 1u);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SourceTest, DeletingSomeSourcesFreesExactlyThoseMostRecentFirst)
{
    ALuint names[6] = {};
    alGenSources(6, names);
    // Names asked twice, and one that names no source, change nothing more.
    const ALuint gone[] = {names[4], names[1], names[4], 999};
    alDeleteSources(4, gone);
    ALCcontext* context = alcGetCurrentContext();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(AL_FindSource(context, names[i]) != nullptr, i != 1 && i != 4) << i;
    // The freed records come back in list order, the one deleted last first.
    ALuint again[2] = {};
    alGenSources(2, again);
    // The order follows the source list and not the gone array. The list walk frees names[1]
    // before names[4], so names[4] is the latest freed and comes back first. Freeing in argument
    // order would hand out names[1] first.
    EXPECT_EQ(again[0], names[4]);
    EXPECT_EQ(again[1], names[1]);
}

// One call of alSourcef with the error it must leave. For a refused value the stored field is not
// looked at; the test compares with the value read before the call instead.
struct FloatCase {
    ALenum parameter;
    float value;
    ALenum error;
    float stored; // read back when accepted
};

TEST_F(SourceTest, FloatParametersCheckTheirRanges)
{
    // Accepted does not mean stored as given: pitches from 0 up to 0.001 are raised to 0.001,
    // while a negative pitch or NaN is refused. AL_GAIN may exceed 1, but AL_MAX_GAIN,
    // AL_CONE_OUTER_GAIN and AL_DOPPLER_FACTOR refuse the values above 1 tried here.
    // AL_BYTE_OFFSET takes 10 without an error and still reads back 0 on this source, which has no
    // buffer and is not playing.
    const FloatCase cases[] = {
        {AL_PITCH, 0.0f, AL_NO_ERROR, 0.001f},
        {AL_PITCH, 0.0005f, AL_NO_ERROR, 0.001f},
        {AL_PITCH, 0.001f, AL_NO_ERROR, 0.001f},
        {AL_PITCH, 2.5f, AL_NO_ERROR, 2.5f},
        {AL_PITCH, -0.5f, AL_INVALID_VALUE, 0},
        {AL_PITCH, NAN, AL_INVALID_VALUE, 0},
        {AL_GAIN, 4.0f, AL_NO_ERROR, 4.0f},
        {AL_GAIN, -1.0f, AL_INVALID_VALUE, 0},
        {AL_MAX_GAIN, 1.5f, AL_INVALID_VALUE, 0},
        {AL_MAX_GAIN, 1.0f, AL_NO_ERROR, 1.0f},
        {AL_MIN_GAIN, 0.25f, AL_NO_ERROR, 0.25f},
        {AL_CONE_OUTER_GAIN, 1.01f, AL_INVALID_VALUE, 0},
        {AL_CONE_INNER_ANGLE, 361.0f, AL_INVALID_VALUE, 0},
        {AL_CONE_OUTER_ANGLE, 90.0f, AL_NO_ERROR, 90.0f},
        {AL_REFERENCE_DISTANCE, 7.0f, AL_NO_ERROR, 7.0f},
        {AL_ROLLOFF_FACTOR, 2.0f, AL_NO_ERROR, 2.0f},
        {AL_MAX_DISTANCE, 100.0f, AL_NO_ERROR, 100.0f},
        {AL_DOPPLER_FACTOR, 2.0f, AL_INVALID_VALUE, 0},
        {AL_DOPPLER_FACTOR, 0.5f, AL_NO_ERROR, 0.5f},
        {AL_BYTE_OFFSET, 10.0f, AL_NO_ERROR, 0.0f},
        {AL_POSITION, 1.0f, AL_INVALID_ENUM, 0},
        {AL_SOURCE_STATE, -1.0f, AL_INVALID_ENUM, 0}, // the parameter is checked before the value
    };
    for (const FloatCase& c : cases) {
        // A fresh source for each row keeps a value accepted in one row from becoming the starting
        // value of the next.
        ALuint s = NewSource();
        // The odd start value covers parameters the float getter refuses: if it writes nothing,
        // before and after both stay at -99 and still compare equal.
        float before = -99.0f;
        alGetSourcef(s, c.parameter, &before);
        // The getter itself may have failed, as for a parameter it does not serve. Its error is
        // dropped here so that the next check sees only what the setter left.
        alGetError();
        alSourcef(s, c.parameter, c.value);
        EXPECT_EQ(alGetError(), c.error) << std::hex << c.parameter << " " << c.value;
        float after = -99.0f;
        alGetSourcef(s, c.parameter, &after);
        alGetError();
        // An accepted value is compared with the few-ulp tolerance of EXPECT_FLOAT_EQ. A refused
        // one must leave the old value untouched, so that comparison is exact.
        if (c.error == AL_NO_ERROR)
            EXPECT_FLOAT_EQ(after, c.stored) << std::hex << c.parameter;
        else
            EXPECT_EQ(after, before) << std::hex << c.parameter;
    }
}

TEST_F(SourceTest, UnknownNamesAreIgnoredBySettersAndReportedByGetters)
{
    // Both the gain of -1 and the parameter 0x7777 would raise an error on a live source. No error
    // here shows that the unknown name ends the call before either is judged.
    alSourcef(99, AL_GAIN, -1.0f);
    alSourcei(99, 0x7777, 0);
    alSource3f(99, AL_POSITION, 1, 2, 3);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    ALint i = 0;
    alGetSourcei(99, AL_SOURCE_STATE, &i);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    ALuint s = NewSource();
    // The name and parameter are valid, so the null output pointer alone causes AL_INVALID_VALUE.
    alGetSourcei(s, AL_SOURCE_STATE, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    // Getters are split by type: AL_PITCH is served only as a float and AL_LOOPING only as an
    // integer, and the wrong getter reports AL_INVALID_ENUM.
    alGetSourcei(s, AL_PITCH, &i);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    float f = 0;
    alGetSourcef(s, AL_LOOPING, &f);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    // State calls on a name that matches nothing report it and change nothing.
    alSourcePlay(99);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
}

TEST_F(SourceTest, IntegerParameters)
{
    ALuint s = NewSource();
    // The flag is not treated as "any nonzero value": 2 is refused, 1 is accepted.
    alSourcei(s, AL_LOOPING, 2);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alSourcei(s, AL_LOOPING, 1);
    alSourcei(s, AL_SOURCE_RELATIVE, 1);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(Geti(s, AL_LOOPING), 1);
    EXPECT_EQ(Geti(s, AL_SOURCE_RELATIVE), 1);
    // The value 1 would be a fine pitch. The refusal is about the parameter, which the integer
    // setter does not take.
    alSourcei(s, AL_PITCH, 1);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
}

TEST_F(SourceTest, BufferOnAPlayingSourceIsRefused)
{
    int16_t samples[100] = {};
    ALuint a = NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 48000);
    ALuint b = NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 48000);
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(a));
    alSourcePlay(s);
    alSourcei(s, AL_BUFFER, ALint(b));
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(Geti(s, AL_BUFFER), ALint(a));
    // A paused source still holds its buffer, so the change is refused just as while playing. Only
    // after alSourceStop does the same call succeed.
    alSourcePause(s);
    alSourcei(s, AL_BUFFER, ALint(b));
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, ALint(b));
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(Geti(s, AL_BUFFER), ALint(b));
    // 0 and unknown names leave no buffer, offset 0.
    alSourcei(s, AL_BUFFER, 4242);
    EXPECT_EQ(Geti(s, AL_BUFFER), 0);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SourceTest, PauseAndResumeKeepTheOffsetStopRestarts)
{
    int16_t samples[48000] = {};
    ALuint b = NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 48000);
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(b));
    alSourcePlay(s);
    // At the default pitch a 48000 Hz buffer moves one frame per frame passed, so 1600 passed
    // frames give offset 1600. The buffer holds 48000 frames, so the 2000 played in this test
    // never reach its end.
    Pass(1600);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 1600);
    alSourcePause(s);
    Pass(1600);
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 1600);
    // Playing from the paused state resumes at 1600, and the 400 frames passed next lead to 2000.
    // After a stop the same call starts at 0.
    alSourcePlay(s);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 1600);
    Pass(400);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 2000);
    alSourceStop(s);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 0); // not playing or paused: 0
    alSourcePlay(s);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 0);
}

TEST_F(SourceTest, OffsetsStayInsideTheBuffer)
{
    int16_t samples[22050] = {}; // one second at 22050 Hz
    ALuint b = NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 22050);
    ALuint s = NewSource();
    // Seconds need a buffer.
    alSourcef(s, AL_SEC_OFFSET, 0.5f);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alSourcei(s, AL_BUFFER, ALint(b));
    alSourcef(s, AL_SEC_OFFSET, 0.5f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // Read from the record because the getter gives 0 unless the source is playing or paused. Half
    // a second at 22050 Hz is frame 11025.
    EXPECT_EQ(Source(s)->offset, 11025u);
    // The rows run in order on one source, so a refused row expects the offset of the last
    // accepted one. Fractions are cut: 0.25 s is 5512.5 frames and gives 5512. The valid range
    // ends at frame 22049, so 22050 and 1.0 s, which is the same place, are both refused.
    struct {
        ALenum parameter;
        float value;
        ALenum error;
        uint32_t offset;
    } cases[] = {
        {AL_SAMPLE_OFFSET, 22049.9f, AL_NO_ERROR, 22049},
        {AL_SAMPLE_OFFSET, 22050.0f, AL_INVALID_VALUE, 22049},
        {AL_SEC_OFFSET, 1.0f, AL_INVALID_VALUE, 22049},
        {AL_SEC_OFFSET, 0.25f, AL_NO_ERROR, 5512},
        {AL_SAMPLE_OFFSET, INFINITY, AL_INVALID_VALUE, 5512},
        {AL_SAMPLE_OFFSET, 3.7f, AL_NO_ERROR, 3},
    };
    for (const auto& c : cases) {
        alSourcef(s, c.parameter, c.value);
        EXPECT_EQ(alGetError(), c.error) << c.value;
        EXPECT_EQ(Source(s)->offset, c.offset) << c.value;
    }
    // While playing, the offsets read back in frames and seconds.
    alSourcePlay(s);
    alSourcef(s, AL_SAMPLE_OFFSET, 11025.0f);
    float seconds = 0;
    alGetSourcef(s, AL_SEC_OFFSET, &seconds);
    EXPECT_FLOAT_EQ(seconds, 0.5f);
    // The integer getter cuts 0.5 s to 0.
    EXPECT_EQ(Geti(s, AL_SEC_OFFSET), 0);
    EXPECT_EQ(Geti(s, AL_BYTE_OFFSET), 0);
}

TEST_F(SourceTest, DeletedSourcesAreHandedOutAgainUnchanged)
{
    ALuint names[3];
    alGenSources(3, names);
    EXPECT_EQ(names[0], 1u);
    EXPECT_EQ(names[2], 3u);
    // These settings must outlive the deletion: the record is reused without a reset, so a
    // recycled source starts with gain 0.25 and looping on, not with the defaults.
    alSourcef(names[1], AL_GAIN, 0.25f);
    alSourcei(names[1], AL_LOOPING, 1);
    ALuint gone[2] = {names[1], 777};
    alDeleteSources(2, gone);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    ALint state;
    // Until it is handed out again, a deleted name counts as unknown to the getters.
    alGetSourcei(names[1], AL_SOURCE_STATE, &state);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    ALuint again = NewSource();
    EXPECT_EQ(again, names[1]);
    float gain = 0;
    alGetSourcef(again, AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.25f);
    EXPECT_EQ(Geti(again, AL_LOOPING), 1);
    // It now sits at the end of the list; the next new one gets a fresh name.
    EXPECT_EQ(context->sourceTail->name, again);
    EXPECT_EQ(NewSource(), 4u);
}

TEST_F(SourceTest, QueuesAndUnqueueMoreThanProcessed)
{
    int16_t samples[100] = {};
    ALuint b[3];
    for (ALuint& name : b)
        name = NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 48000);
    ALuint s = NewSource();
    // The 0 and the unknown 999 are skipped without an error, so four entries queue two buffers.
    ALuint queue[4] = {b[0], 0, 999, b[1]};
    alSourceQueueBuffers(s, 4, queue);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(Geti(s, AL_BUFFERS_QUEUED), 2);
    EXPECT_EQ(Geti(s, AL_BUFFER), ALint(b[0]));
    alSourcePlay(s);
    // Each buffer is 100 frames long, so 150 frames end 50 into the second. AL_SAMPLE_OFFSET
    // counts from the start of the current buffer, not of the queue.
    Pass(150); // through the first buffer into the second
    EXPECT_EQ(Geti(s, AL_BUFFERS_PROCESSED), 1);
    EXPECT_EQ(Geti(s, AL_BUFFER), ALint(b[1]));
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 50);
    ALuint out[2] = {0, 0};
    // Only one buffer is processed, so asking for two fails as a whole: the queue keeps both,
    // including the one that could have been taken.
    alSourceUnqueueBuffers(s, 2, out);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(Geti(s, AL_BUFFERS_QUEUED), 2);
    alSourceUnqueueBuffers(s, 1, out);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(out[0], b[0]);
    EXPECT_EQ(Geti(s, AL_BUFFERS_QUEUED), 1);
    EXPECT_EQ(Geti(s, AL_BUFFERS_PROCESSED), 0);
    // Running dry stops the source with no current buffer and everything processed.
    Pass(100);
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(Geti(s, AL_BUFFER), 0);
    EXPECT_EQ(Geti(s, AL_BUFFERS_PROCESSED), 1);
    alSourceUnqueueBuffers(s, 1, out);
    EXPECT_EQ(out[0], b[1]);
    EXPECT_EQ(Geti(s, AL_BUFFERS_QUEUED), 0);
}

TEST_F(SourceTest, ABufferSitsInOneQueueOnce)
{
    int16_t samples[100] = {};
    ALuint b = NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 48000);
    ALuint c = NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 48000);
    ALuint s1 = NewSource(), s2 = NewSource();
    ALuint twice[2] = {b, b};
    alSourceQueueBuffers(s1, 2, twice);
    EXPECT_EQ(alGetError(), AL_INVALID_OPERATION);
    EXPECT_EQ(Geti(s1, AL_BUFFERS_QUEUED), 0);
    alSourceQueueBuffers(s1, 1, &b);
    // Here c is free but b already sits in the queue of s1. The call must not queue c before it
    // fails on b, hence the expected count of 0 for s2.
    ALuint both[2] = {c, b};
    alSourceQueueBuffers(s2, 2, both);
    EXPECT_EQ(alGetError(), AL_INVALID_OPERATION);
    EXPECT_EQ(Geti(s2, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(Geti(s1, AL_BUFFERS_QUEUED), 1);
}

TEST_F(SourceTest, ListenerCallsAndDistanceModel)
{
    alListenerf(AL_GAIN, -0.5f);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alListenerf(AL_POSITION, 1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    alListenerf(AL_GAIN, 0.5f);
    EXPECT_EQ(context->listenerGain, 0.5f);
    // Orientation takes six floats, so the three-value call refuses it and only alListenerfv sets
    // it.
    alListener3f(AL_ORIENTATION, 0, 0, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    // The first three values go to listenerAt and the last three to listenerUp, so listenerUp[1]
    // is the fifth value, 0.
    const float orientation[6] = {0, 0, 1, 0, 0, 1};
    alListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(context->listenerAt[2], 1.0f);
    EXPECT_EQ(context->listenerUp[1], 0.0f);
    const float gain = 2.0f;
    alListenerfv(AL_GAIN, &gain);
    EXPECT_EQ(context->listenerGain, 2.0f);
    alListenerfv(AL_DIRECTION, orientation);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    // The order matters for the last check: the clamped exponent model is set last, and the
    // refused 0xD007 must leave it in place.
    for (ALenum model : {AL_NONE, AL_INVERSE_DISTANCE, AL_EXPONENT_DISTANCE_CLAMPED}) {
        alDistanceModel(model);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        EXPECT_EQ(context->distanceModel, model);
    }
    alDistanceModel(0xD007);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(context->distanceModel, AL_EXPONENT_DISTANCE_CLAMPED);
}

TEST_F(SourceTest, PlayTakesTheContextsPlayListenerMask)
{
    ALuint s = NewSource();
    alSourceListenerMask(s, 6);
    EXPECT_EQ(Source(s)->listenerMask, 6u);
    // This mask belongs to the context and reaches a source only when it is played, where 4
    // replaces the 6 set directly on the source.
    alPlayListenerMask(4);
    alSourcePlay(s);
    EXPECT_EQ(Source(s)->listenerMask, 4u);
    ALu_SetTickTime(123456);
    alSourcePlay(s);
    EXPECT_EQ(Source(s)->playStamp, 123456u);
}

TEST_F(SourceTest, CallsWithoutACurrentContextDoNothing)
{
    alcMakeContextCurrent(nullptr);
    // Starting from 0 makes it visible that alGenSources wrote no name.
    ALuint s = 0;
    alGenSources(1, &s);
    EXPECT_EQ(s, 0u);
    alPlayListenerMask(8);
    alSourcef(1, AL_GAIN, -1.0f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alcMakeContextCurrent(context);
    // The mask is still 1, so the 8 given while no context was current was dropped, not kept for
    // later.
    EXPECT_EQ(context->playListenerMask, 1u);
}

}
