// The mixer: per-pass source parameters, the mix routines and the advance of
// the playing sources. Positions are fixed point with 14 fractional bits and
// read the nearest lower sample (no interpolation).
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "Platform/MemoryManager.h"

// Mixes the current context's playing sources into a block of 16-bit output and then moves their
// read positions on. A mix pass computes each source's gains and pitch, picks a routine by output
// channels, sample size and source channels, and adds the result into a shared float accumulator
// that is clipped at the end. Mixing reads a source's position without changing it; the advance
// step writes it, so it has to follow the mix of the same block. Both passes run under the context
// lock, and the time of the last mix lets a newly started source begin partway into a block.
static_assert(std::endian::native == std::endian::little, "samples are read as little-endian");

namespace {

constexpr int kFractionBits = 14;
constexpr uint64_t kFractionOne = uint64_t(1) << kFractionBits;
// At most 65536 buffer frames per output frame: positions stay far inside 64 bits.
constexpr uint64_t kMaxStep = uint64_t(1) << 30;

std::atomic<uint64_t> g_tickTime{0};
// Zero means that no pass has been timed yet, which switches off the late start of sources in
// MixLocked.
std::atomic<uint64_t> g_lastMixTime{0};

// The accumulator: frames x output channels floats, reused between passes.
std::mutex g_accumulatorMutex;
// The pointer and its size are used only under g_accumulatorMutex. The size is the allocated
// capacity, not what the current pass uses.
float* g_accumulator = nullptr;
size_t g_accumulatorBytes = 0;

// --- Vectors -----------------------------------------------------------------

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Length(const float* a) { return std::sqrt(Dot(a, a)); }
// A zero vector stays zero instead of being divided by its length; a source placed exactly at the
// listener relies on this.
void Normalise(float* a)
{
    float length = Length(a);
    if (length != 0.0f) {
        a[0] /= length;
        a[1] /= length;
        a[2] /= length;
    }
}
// Takes all three dot products before writing, because p is both input and result. The sign on n
// keeps ahead at negative z, as Panning_DirectionGains expects.
void ToListenerSpace(float* p, const float* u, const float* v, const float* n)
{
    float x = Dot(p, u), y = Dot(p, v), z = -Dot(p, n);
    p[0] = x;
    p[1] = y;
    p[2] = z;
}

float ClampedDistance(float distance, float reference, float maximum)
{
    float d = distance < reference ? reference : distance;
    return d > maximum ? maximum : d;
}

// With r = 1 and f = 1, a distance of 3 gives 1 / (1 + 2), a third. A zero or negative reference
// or denominator gives full gain rather than a division by zero or a negative gain.
float InverseAttenuation(float d, float r, float f)
{
    float denominator = r + f * (d - r);
    return (r > 0.0f && denominator > 0.0f) ? r / denominator : 1.0f;
}

// With r = 1, m = 11 and f = 1, a distance of 6 gives 0.5. Equal r and m would divide by zero, so
// they mean no attenuation.
float LinearAttenuation(float d, float r, float m, float f)
{
    d = d < m ? d : m;
    return m == r ? 1.0f : 1.0f - f * (d - r) / (m - r);
}

float ExponentAttenuation(float d, float r, float f) { return (d > 0.0f && r > 0.0f) ? std::pow(d / r, -f) : 1.0f; }

// The clamped models give full gain when the maximum lies below the reference, since no distance
// could satisfy both limits. A model not listed here does not attenuate.
float Attenuation(ALenum model, float distance, float r, float m, float f)
{
    switch (model) {
    case AL_INVERSE_DISTANCE_CLAMPED:
        return m < r ? 1.0f : InverseAttenuation(ClampedDistance(distance, r, m), r, f);
    case AL_INVERSE_DISTANCE:
        return InverseAttenuation(distance, r, f);
    case AL_LINEAR_DISTANCE_CLAMPED:
        return m < r ? 1.0f : LinearAttenuation(ClampedDistance(distance, r, m), r, m, f);
    case AL_LINEAR_DISTANCE:
        return LinearAttenuation(distance, r, m, f);
    case AL_EXPONENT_DISTANCE_CLAMPED:
        return m < r ? 1.0f : ExponentAttenuation(ClampedDistance(distance, r, m), r, f);
    case AL_EXPONENT_DISTANCE:
        return ExponentAttenuation(distance, r, f);
    default:
        return 1.0f;
    }
}

// The minimum is applied last, so it wins when it is larger than the maximum.
float LimitedGain(float gain, const ALsource_struct* source)
{
    if (gain > source->maxGain)
        gain = source->maxGain;
    if (gain < source->minGain)
        gain = source->minGain;
    return gain;
}

// --- Mix routines ------------------------------------------------------------

template <typename Sample>
inline float ReadSample(const uint8_t* at);
template <>
inline float ReadSample<uint8_t>(const uint8_t* at)
{
    // Unsigned 8-bit samples are centred on 128: 0 becomes -1, 128 becomes silence and 255 becomes
    // about 0.992.
    return float(int(*at) - 128) * (1.0f / 128.0f);
}
template <>
inline float ReadSample<int16_t>(const uint8_t* at)
{
    int16_t s;
    // Copying the bytes avoids a misaligned read, as sample data need not be aligned for its type.
    memcpy(&s, at, sizeof s);
    return float(s) * (1.0f / 32768.0f);
}
template <>
inline float ReadSample<float>(const uint8_t* at)
{
    float s;
    memcpy(&s, at, sizeof s);
    return s;
}

// Moves a read position that has reached the end of its buffer on: a looping
// source wraps inside the buffer, otherwise the source's next queued buffer
// (of the routine's own frame layout) takes over. False when nothing is left.
bool ContinueRead(const ALsource_struct* source, const ALbuffer_struct** buffer, uint64_t* position)
{
    const ALbuffer_struct* current = *buffer;
    uint64_t end = uint64_t(current->frames) << kFractionBits;
    if (source->looping) {
        // An empty loop would make the span zero and the modulo below undefined.
        if (current->loopStart >= current->frames)
            return false;
        // The modulo also handles an overshoot longer than the loop. With 100 frames and a loop
        // start of 20, position 265 is 165 past the end, and 165 % 80 = 5 lands on frame 25.
        uint64_t span = uint64_t(current->frames - current->loopStart) << kFractionBits;
        *position = (uint64_t(current->loopStart) << kFractionBits) + (*position - end) % span;
        return true;
    }
    // The queue link belongs to whichever source owns the buffer, so it is followed only when that
    // is this source. Otherwise playback would run into another source's queue.
    const ALbuffer_struct* next = current->queueOwner == source ? current->queueNext : nullptr;
    if (!next || next->format != current->format)
        return false;
    *position = (uint64_t(next->loopStart) << kFractionBits) + (*position - end);
    *buffer = next;
    return true;
}

// Adds one source into out, resampling by stepping a local fixed-point position. The source is not
// modified, and out must already hold zeros or the sources mixed before it. If the sound ends
// early, the remaining frames keep what they held.
template <int Out, typename Sample, int Src>
void MixRoutine(float* out, int frames, const ALbuffer_struct* buffer, const ALsource_struct* source,
                const ALCdevice* device)
{
    constexpr uint32_t kFrameBytes = uint32_t(Src * sizeof(Sample));
    const float pitch = Out <= 2 ? source->effectivePitch : source->pitch;
    const uint64_t step = ALu_Step(buffer->frequency, pitch, device->frequency);
    float gain[Out];
    for (int k = 0; k < Out; ++k)
        gain[k] = source->channelGains[k];
    // The fraction is always below one frame here, so the OR acts as an addition.
    uint64_t position = (uint64_t(source->offset) << kFractionBits) | source->fraction;
    int done = 0;
    while (done < frames) {
        uint64_t end = uint64_t(buffer->frames) << kFractionBits;
        if (position >= end) {
            if (!ContinueRead(source, &buffer, &position))
                return;
            // The new position is tested again, because the next buffer may be empty or shorter
            // than the overshoot.
            continue;
        }
        // Frames that read inside this buffer before the position reaches its end.
        uint64_t left = step ? (end - position + step - 1) / step : uint64_t(frames - done);
        // The count is rounded up so that the last read still falls inside the buffer: 10 frames
        // left at a step of 1.5 allow 7 reads, at 0 to 9. A zero step never reaches the end and
        // holds one frame for the rest of the block.
        int count = left < uint64_t(frames - done) ? int(left) : frames - done;
        // Fetched on every round, since ContinueRead may have switched buffers.
        const uint8_t* data = buffer->data;
        float* o = out + size_t(done) * Out;
        for (int i = 0; i < count; ++i, o += Out) {
            const uint8_t* at = data + size_t(position >> kFractionBits) * kFrameBytes;
            if constexpr (Src == 1) {
                float s = ReadSample<Sample>(at);
                for (int k = 0; k < Out; ++k)
                    o[k] += s * gain[k];
            } else {
                float l = ReadSample<Sample>(at);
                float r = ReadSample<Sample>(at + sizeof(Sample));
                if constexpr (Out == 1) {
                    // A single output receives the sum of both sides, not their average.
                    o[0] += l * gain[0];
                    o[0] += r * gain[0];
                } else {
                    o[0] += l * gain[0];
                    o[1] += r * gain[1];
                }
                if constexpr (Out == 4) {
                    o[2] += l * gain[2];
                    o[3] += r * gain[3];
                }
                if constexpr (Out >= 6) {
                    // From six outputs up, outputs 2 and 3 carry the average of left and right,
                    // while the later ones repeat the two sides in pairs.
                    float m = (l + r) * 0.5f;
                    o[2] += m * gain[2];
                    o[3] += m * gain[3];
                    o[4] += l * gain[4];
                    o[5] += r * gain[5];
                }
                if constexpr (Out == 8) {
                    o[6] += l * gain[6];
                    o[7] += r * gain[7];
                }
            }
            position += step;
        }
        done += count;
    }
}

using MixFunction = void (*)(float*, int, const ALbuffer_struct*, const ALsource_struct*, const ALCdevice*);

// [output channels 1..8][sample bytes 1..7][source channels 1..8]; empty cells are null.
struct MixTable {
    // Sized one past the largest index so that channel and byte counts index it directly, without
    // subtracting 1.
    MixFunction cell[9][8][9] = {};
    bool row[9] = {};
    template <int Out>
    void Fill()
    {
        row[Out] = true;
        cell[Out][1][1] = MixRoutine<Out, uint8_t, 1>;
        cell[Out][1][2] = MixRoutine<Out, uint8_t, 2>;
        cell[Out][2][1] = MixRoutine<Out, int16_t, 1>;
        cell[Out][2][2] = MixRoutine<Out, int16_t, 2>;
        cell[Out][4][1] = MixRoutine<Out, float, 1>;
        cell[Out][4][2] = MixRoutine<Out, float, 2>;
    }
    MixTable()
    {
        Fill<1>();
        Fill<2>();
        Fill<4>();
        Fill<6>();
        Fill<8>();
    }
};
const MixTable kMixTable;

// Leaves the first floats entries zeroed, as the routines only add. The buffer grows when needed
// and is never shrunk, and its old contents are not kept.
bool EnsureAccumulator(size_t floats)
{
    if (floats > SIZE_MAX / sizeof(float))
        return false;
    size_t bytes = floats * sizeof(float);
    if (bytes > g_accumulatorBytes) {
        MemoryManager::Free(g_accumulator);
        g_accumulator = static_cast<float*>(MemoryManager::Alloc(bytes, "Files/Sound/OBOpenAL/ALu", 79, true));
        // After a failed allocation the size drops to 0, so the next pass tries again instead of
        // using a null buffer.
        g_accumulatorBytes = g_accumulator ? bytes : 0;
        if (!g_accumulator)
            return false;
    }
    memset(g_accumulator, 0, bytes);
    return true;
}

// Full scale 1.0 would be 32768, one too many, and becomes 32767, while -1.0 fits exactly. Other
// values are truncated towards zero.
int16_t ToSample16(float v)
{
    float x = v * 32768.0f;
    if (x > 32767.0f)
        return 32767;
    if (x < -32768.0f)
        return -32768;
    // NaN passes both comparisons above, and converting it to an integer would be undefined.
    if (!(x == x))
        return 0;
    return int16_t(x);
}

// The caller holds the context lock, which keeps the source list and queues still. The accumulator
// mutex is taken after it; keep that order to avoid a deadlock.
void MixLocked(ALCcontext* context, ALCdevice* device, void* output, ALsizei frames)
{
    if (frames <= 0)
        return;
    std::lock_guard<std::mutex> guard(g_accumulatorMutex);
    const int c = Format_Channels(device->format);
    const int b = Format_Bytes(device->format);
    if (!EnsureAccumulator(size_t(frames) * size_t(c > 0 ? c : 1)))
        return;
    // Output counts without routines, such as 3 or 5, leave here with output unwritten and the
    // last mix time unchanged.
    if (c < 1 || c > 8 || !kMixTable.row[c]) {
        dbg_csol->Output("No mixing functions for %d destination channels\n", c);
        return;
    }
    const uint64_t lastMix = g_lastMixTime.load();
    for (ALsource_struct* source = context->sourceHead; source; source = source->next) {
        ALbuffer_struct* buffer = source->buffer;
        // A source is heard on a device only when their listener masks share a bit.
        if (source->state != AL_PLAYING || !buffer || (source->listenerMask & device->listenerMask) == 0)
            continue;
        const int sc = Format_Channels(buffer->format);
        const int sb = Format_Bytes(buffer->format);
        int first = 0;
        // Cleared on each pass, so that a late start shortens only the advance of its own block.
        source->delayedFrames = 0;
        if (source->offset == 0 && lastMix > 0) {
            // A source started after the previous pass begins that much later in this block.
            __int128 delay = __int128(int64_t(source->playStamp - lastMix)) * buffer->frequency / 1000000;
            // With buffer and device at 48000 and a play stamp 10000 microseconds after the last
            // pass, the delay is 480 frames; in a block of 1600 the source fills the last 1120. A
            // stamp from before that pass gives a negative delay and starts at frame 0.
            if (delay > 0 && delay < frames) {
                first = int(delay);
                source->delayedFrames = uint32_t(frames - first);
            }
        }
        // This must come before the routine, which reads the channel gains and pitch set here.
        // Only mono sources are placed in 3D.
        if (sc == 1)
            ALu_SourceGains3D(context, source, device);
        else
            ALu_SourceGainsFlat(context, source, device);
        // The range test guards the table index. The mono cell stands for the whole sample size,
        // which lets the two messages tell a bad size from a bad channel count.
        if (sb < 1 || sb > 7 || !kMixTable.cell[c][sb][1]) {
            dbg_csol->Output("no mixing function for %d source bytes\n", sb);
        } else if (sc < 1 || sc > 8 || !kMixTable.cell[c][sb][sc]) {
            dbg_csol->Output("no mixing function for %d source channels\n", sc);
        } else {
            kMixTable.cell[c][sb][sc](g_accumulator + size_t(first) * size_t(c), frames - first, buffer, source, device);
        }
    }
    // The devices of this system write 16-bit samples only.
    if (b == 2) {
        int16_t* out = static_cast<int16_t*>(output);
        const size_t count = size_t(frames) * size_t(c);
        // Clipping happens once, after all sources are summed, so loud sources that partly cancel
        // are not distorted one by one.
        for (size_t i = 0; i < count; ++i)
            out[i] = ToSample16(g_accumulator[i]);
    }
    g_lastMixTime.store(Timing_GetMicroseconds());
}

// The state change alone takes the source out of later passes. Its current buffer and processed
// count stay as they are.
void StopSource(ALsource_struct* source)
{
    source->offset = 0;
    source->state = AL_STOPPED;
}

void AdvanceLocked(ALCcontext* context, ALCdevice* device, ALsizei frames)
{
    if (frames <= 0)
        return;
    for (ALsource_struct* source = context->sourceHead; source; source = source->next) {
        ALbuffer_struct* buffer = source->buffer;
        if (source->state != AL_PLAYING || !buffer)
            continue;
        // A source that began late has played only the tail of the block, so it moves on by that
        // many frames.
        uint64_t n = source->delayedFrames > 0 ? source->delayedFrames : uint64_t(frames);
        // The leftover fraction is carried in so that rounding does not build up between passes. A
        // 44100 buffer on a 48000 device has step 15052; 1600 frames make 24083200, which is 1469
        // whole frames and a fraction of 15104.
        uint64_t total = source->fraction + n * ALu_Step(buffer->frequency, source->pitch, device->frequency);
        uint64_t offset = source->offset + (total >> kFractionBits);
        source->fraction = uint32_t(total & (kFractionOne - 1));
        // Loops because one block can run through several short buffers.
        while (offset >= buffer->frames) {
            if (source->looping) {
                if (buffer->loopStart >= buffer->frames) {
                    StopSource(source);
                    offset = 0;
                    break;
                }
                offset = buffer->loopStart + (offset - buffer->frames) % (buffer->frames - buffer->loopStart);
            } else if (source->queueHead) {
                offset -= buffer->frames;
                // A finished buffer is only counted and stays linked in the queue.
                ++source->buffersProcessed;
                buffer = buffer->queueOwner == source ? buffer->queueNext : nullptr;
                source->buffer = buffer;
                if (!buffer) {
                    StopSource(source);
                    // The local offset is written back after the loop, so it must be cleared too,
                    // or it would overwrite the reset in StopSource.
                    offset = 0;
                    break;
                }
            } else {
                StopSource(source);
                offset = 0;
                break;
            }
        }
        source->offset = uint32_t(offset);
    }
}

}

void ALu_SourceGains3D(const ALCcontext* context, ALsource_struct* source, const ALCdevice* device)
{
    const float d = source->dopplerFactor * context->dopplerFactor;
    float position[3], direction[3], velocity[3], listenerVelocity[3];
    // Works on copies because the transform below changes them in place. A relative source is
    // already in listener space, where the listener's own velocity counts as zero.
    for (int i = 0; i < 3; ++i) {
        position[i] = source->position[i];
        direction[i] = source->direction[i];
        velocity[i] = source->velocity[i];
        listenerVelocity[i] = source->relative ? 0.0f : context->listenerVelocity[i];
    }
    if (!source->relative) {
        float n[3] = {context->listenerAt[0], context->listenerAt[1], context->listenerAt[2]};
        float v[3] = {context->listenerUp[0], context->listenerUp[1], context->listenerUp[2]};
        Normalise(n);
        Normalise(v);
        // The cross product of ahead and up points right: the default (0, 0, -1) and (0, 1, 0)
        // give (1, 0, 0). It is normalised again because the two need not be perpendicular.
        float u[3] = {n[1] * v[2] - n[2] * v[1], n[2] * v[0] - n[0] * v[2], n[0] * v[1] - n[1] * v[0]};
        Normalise(u);
        // Only the position is shifted to the listener, and before the rotation; direction and
        // velocities are free vectors.
        for (int i = 0; i < 3; ++i)
            position[i] -= context->listenerPosition[i];
        ToListenerSpace(position, u, v, n);
        ToListenerSpace(direction, u, v, n);
        ToListenerSpace(velocity, u, v, n);
        ToListenerSpace(listenerVelocity, u, v, n);
    }
    float toListener[3] = {-position[0], -position[1], -position[2]};
    Normalise(toListener);
    Normalise(direction);

    const float distance = Length(position);
    const float r = source->referenceDistance;
    const float a = Attenuation(context->distanceModel, distance, r, source->maxDistance, source->rolloffFactor);

    // The angle between the source's direction and the line to the listener, 0 to 180 degrees, is
    // compared directly with both cone angles. With inner 60, outer 120 and outer gain 0.2, an
    // angle of 90 gives 0.6.
    const float angle = std::acos(Dot(direction, toListener)) * (180.0f / 3.14159265358979323846f);
    const float inner = source->coneInnerAngle, outer = source->coneOuterAngle;
    float cone = 1.0f;
    if (inner <= angle && angle <= outer)
        cone = 1.0f + (source->coneOuterGain - 1.0f) * (angle - inner) / (outer - inner);
    else if (angle > outer)
        cone = source->coneOuterGain;

    // The source's limits apply after cone and distance but before the listener gain, so the
    // master level can still go below the source's minimum.
    const float g = LimitedGain(cone * (a * source->gain), source) * context->listenerGain;

    if (d == 0.0f) {
        source->effectivePitch = source->pitch;
    } else {
        const float s = context->speedOfSound * context->dopplerVelocity;
        // Speeds along the line to the listener are held 1 below this limit, which keeps the
        // divisor in the pitch formula above zero for a positive Doppler factor.
        const float vmax = s / d;
        float vs = Dot(velocity, toListener);
        float vl = Dot(listenerVelocity, toListener);
        if (vs >= vmax)
            vs = vmax - 1.0f;
        else if (vs <= -vmax)
            vs = 1.0f - vmax;
        if (vl >= vmax)
            vl = vmax - 1.0f;
        else if (vl <= -vmax)
            vl = 1.0f - vmax;
        // A positive vs moves the source towards the listener and raises the pitch: at 34.33
        // against 343.3, with d = 1 and a still listener, it is about 1.11 times higher. A
        // positive vl moves the listener away and lowers it.
        source->effectivePitch = source->pitch * (s - d * vl) / (s - d * vs);
    }

    // All nine are cleared, as the panning call fills only one gain per speaker.
    for (float& gain : source->channelGains)
        gain = 0.0f;
    // Inside the reference distance the scaled direction is shorter than 1, so the sound spreads
    // evenly as the source nears the listener: at half of r, half of it is directional.
    Panning_DirectionGains(device, position[0], position[2], distance > r ? distance : r, g, source->channelGains);
}

// Uses the raw position only as a pan direction, without listener transform, distance, cone or
// Doppler. Dividing by its own length leaves a unit vector, and a position at the origin plays
// evenly on the speakers.
void ALu_SourceGainsFlat(const ALCcontext* context, ALsource_struct* source, const ALCdevice* device)
{
    source->effectivePitch = source->pitch;
    const float g = LimitedGain(source->gain, source) * context->listenerGain;
    Panning_DirectionGains(device, source->position[0], source->position[2], Length(source->position), g,
                           source->channelGains);
}

uint64_t ALu_Step(int32_t bufferFrequency, float pitch, uint32_t deviceFrequency)
{
    float ratio = float(bufferFrequency) * pitch / float(deviceFrequency);
    float scaled = ratio * float(kFractionOne);
    // Written as a negated test so that NaN is caught along with zero and negative pitch.
    if (!(scaled > 0.0f))
        return 0;
    // Capping has to come before the conversion, which is undefined for a float too large for the
    // integer.
    if (scaled >= float(kMaxStep))
        return kMaxStep;
    return uint64_t(scaled);
}

void ALu_Mix(ALCdevice* device, void* output, ALsizei frames)
{
    ALContextLock hold;
    if (hold.context)
        MixLocked(hold.context, device, output, frames);
}

// For a block already mixed with ALu_Mix, pass the same frame count, since late starts were
// measured against it.
void ALu_Advance(ALCdevice* device, ALsizei frames)
{
    ALContextLock hold;
    if (hold.context)
        AdvanceLocked(hold.context, device, frames);
}

bool ALu_MixAndAdvance(ALCdevice* device, void* output, ALsizei frames)
{
    ALContextLock hold;
    if (!hold.context)
        return false;
    // The mix comes first: it reads the positions the advance changes and sets the delayed frames
    // the advance uses.
    MixLocked(hold.context, device, output, frames);
    AdvanceLocked(hold.context, device, frames);
    return true;
}

void ALu_SetTickTime(uint64_t microseconds) { g_tickTime.store(microseconds); }
uint64_t ALu_GetTickTime() { return g_tickTime.load(); }
uint64_t ALu_GetLastMixTime() { return g_lastMixTime.load(); }

// Sets the time only while it is still zero, so a pass that has already recorded its own time is
// not overwritten.
void ALu_InitLastMixTime(uint64_t microseconds)
{
    uint64_t expected = 0;
    g_lastMixTime.compare_exchange_strong(expected, microseconds);
}

void ALu_ResetClock()
{
    g_tickTime.store(0);
    g_lastMixTime.store(0);
}
