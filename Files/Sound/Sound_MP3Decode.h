#pragma once
// Whole MPEG audio images (layers 1 to 3, "MP3"), decoded through libmpg123
// into interleaved signed 16-bit samples. The image is outside data: the
// samples are bounded by its size (at most kMP3MaxSamplesPerByte bytes of
// samples per byte of image, and kMP3MaxSampleBytes in all), and a stream
// whose format changes part way ends there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kMP3MaxSamplesPerByte = 128;
constexpr size_t kMP3MaxSampleBytes = size_t(512) << 20;

struct MP3Samples {
    std::vector<int16_t> samples; // interleaved
    int channels = 0;             // 1 or 2
    long rate = 0;                // frames per second
    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// True when the image begins as an MPEG audio file does: an ID3v2 tag, or a
// frame header's sync bits with a valid layer, bit rate and sample rate.
bool MP3_LooksLikeImage(const uint8_t* data, size_t size);
// Decodes the whole image; false with the reason in *error when it holds no
// audio frame, is damaged before its first frame, or decodes to more samples
// than its bound.
bool MP3_Decode(const uint8_t* data, size_t size, MP3Samples* out, std::string* error);
