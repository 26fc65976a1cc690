#pragma once
// Sun/NeXT AU sound images (".snd" header), decoded through libsndfile from
// memory into interleaved signed 16-bit samples. The image is outside data:
// the samples are bounded by its size (at most kAUMaxSamplesPerByte samples
// per byte of image, and kAUMaxSampleBytes of samples in all), whatever the
// header claims.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kAUMaxSamplesPerByte = 8;
constexpr size_t kAUMaxSampleBytes = size_t(512) << 20;

struct AUSamples {
    std::vector<int16_t> samples; // interleaved
    int channels = 0;             // 1 or 2
    int rate = 0;                 // frames per second
};

// True when the image begins with the AU magic word (".snd", or "dns." as a
// little-endian writer puts it).
bool AU_LooksLikeImage(const uint8_t* data, size_t size);
// Decodes the whole image; false with the reason in *error (and no samples)
// when libsndfile cannot read it as AU, it has more than two channels, no
// frames, or more samples than its bound.
bool AU_Decode(const uint8_t* data, size_t size, AUSamples* out, std::string* error);
