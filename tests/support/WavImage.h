#pragma once
// RIFF WAVE file images for tests.
#include <cstdint>
#include <vector>

// A WAV image: "fmt " (format tag, channels, rate, bits) then the given extra
// chunk and "data" holding the samples (declaredData: the length written in
// the data chunk's header, 0xFFFFFFFF for the samples' size).
std::vector<uint8_t> Wav(int tag, int channels, int rate, int bits, const std::vector<uint8_t>& samples,
                         uint32_t declaredData = 0xFFFFFFFF, bool listChunk = false);
// A 16-bit mono PCM image of a square wave of the given frequency and amplitude.
std::vector<uint8_t> SquareWav(int rate, double seconds, int frequency, int16_t amplitude);
