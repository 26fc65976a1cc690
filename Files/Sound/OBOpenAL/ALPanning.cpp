// Speaker layout and the panning table: 512 directions around the listener
// (128 per quadrant: 0 ahead, 128 right, 256 behind, 384 left), each with a
// gain per speaker channel.
#include <cmath>

#include "Files/Sound/OBOpenAL/ALInternal.h"

namespace {
// Turns a direction in the listener's horizontal plane into one gain per speaker. The table is
// filled ahead of time from the speaker angles; each lookup then reduces x and z to one of its 512
// rows and blends that row with an even spread. A device needs its table filled before gains are
// asked of it.
const float kPi = 3.14159265358979323846f;
}

// In each quadrant the divisor stays at least 1 and the angle climbs by 90 degrees, so results run
// from -pi up to pi: 64 gives atan(1), 45 degrees to the right, and 256 gives -pi.
float Panning_TableAngle(int p)
{
    if (p < 128)
        return std::atan(float(p) / float(128 - p));
    if (p < 256)
        return std::atan(float(p - 128) / float(256 - p)) + kPi / 2.0f;
    if (p < 384)
        return std::atan(float(p - 256) / float(384 - p)) - kPi;
    return std::atan(float(p - 384) / float(512 - p)) - kPi / 2.0f;
}

void Panning_Init(ALCdevice* device)
{
    // Every format of this system opens as stereo: two speakers at -90 and +90 degrees.
    device->speakerCount = 2;
    device->speaker2Chan[0] = FRONT_LEFT;
    device->speaker2Chan[1] = FRONT_RIGHT;
    device->speakerAngle[0] = -90.0f * kPi / 180.0f;
    device->speakerAngle[1] = 90.0f * kPi / 180.0f;

    const int count = device->speakerCount;
    const float* angle = device->speakerAngle;
    for (int p = 0; p < kPanningPositions; ++p) {
        float* row = device->panningTable[p];
        for (int c = 0; c < 9; ++c)
            row[c] = 0.0f;
        float theta = Panning_TableAngle(p);
        int found = -1;
        for (int i = 0; i + 1 < count; ++i) {
            if (angle[i] <= theta && theta < angle[i + 1]) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            // Cosine and sine keep the summed power at 1. Straight ahead, alpha is pi/4 and both
            // speakers get about 0.707.
            float alpha = (theta - angle[found]) * (kPi / 2.0f) / (angle[found + 1] - angle[found]);
            row[device->speaker2Chan[found]] = std::cos(alpha);
            row[device->speaker2Chan[found + 1]] = std::sin(alpha);
        } else {
            // Between the last speaker and the first, across +-pi.
            int last = count - 1;
            // Angles below the first speaker move up one turn so that the span stays positive: row
            // 256 goes from -pi to pi.
            float wrapped = theta < angle[0] ? theta + 2.0f * kPi : theta;
            float alpha = (wrapped - angle[last]) * (kPi / 2.0f) / (angle[0] + 2.0f * kPi - angle[last]);
            row[device->speaker2Chan[last]] = std::cos(alpha);
            row[device->speaker2Chan[0]] = std::sin(alpha);
        }
    }
}

void Panning_DirectionGains(const ALCdevice* device, float x, float z, float s, float g, float* gains)
{
    if (s > 0.0f) {
        x /= s;
        z /= s;
    }
    float re = -z;
    float im = x;
    float denominator = std::fabs(re) + std::fabs(im);
    int p = 0;
    if (denominator > 0.0f) {
        float q = 128.0f * std::fabs(im) / denominator + 0.5f;
        // A NaN or infinite direction has no position: straight ahead.
        p = (q >= 0.0f && q < float(kPanningPositions)) ? int(q) : 0;
    }
    if (re < 0.0f)
        p = 256 - p;
    if (im < 0.0f)
        p = 512 - p;
    // A direction barely left of ahead gives 512 - 0, which has to wrap to row 0.
    p %= kPanningPositions;
    float directionGain = std::sqrt(x * x + z * z);
    // A direction of zero length leaves only this even share, about 0.707 for each of two
    // speakers.
    float ambient = (1.0f / std::sqrt(float(device->speakerCount))) * (1.0f - directionGain);
    const float* row = device->panningTable[p];
    for (int i = 0; i < device->speakerCount; ++i)
        gains[i] = (row[device->speaker2Chan[i]] * directionGain + ambient) * g;
}
