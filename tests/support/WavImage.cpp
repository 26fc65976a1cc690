/*
 * Builds WAV images in memory, with every number written low byte first. Wav appends the chunks in
 * file order and takes the samples as raw bytes; SquareWav makes 16-bit samples in that layout and
 * hands them to it.
 */
#include "support/WavImage.h"

#include <cstddef>

std::vector<uint8_t> Wav(int tag, int channels, int rate, int bits, const std::vector<uint8_t>& samples,
                         uint32_t declaredData, bool listChunk)
{
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto tagText = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(t[i]));
    };
    tagText("RIFF");
    // The RIFF length stays 0 whatever follows, so a reader of the image has to go by the chunk
    // lengths.
    u32(0);
    tagText("WAVE");
    if (listChunk) {
        tagText("LIST");
        u32(3);
        out.insert(out.end(), {1, 2, 3, 0}); // odd length, padded
    }
    tagText("fmt ");
    u32(16);
    u16(uint16_t(tag));
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    // Bytes per second: 44100 Hz, 2 channels and 16 bits give 176400, with a frame size of 4 on
    // the next line.
    u32(uint32_t(rate * channels * bits / 8));
    u16(uint16_t(channels * bits / 8));
    u16(uint16_t(bits));
    tagText("data");
    u32(declaredData == 0xFFFFFFFF ? uint32_t(samples.size()) : declaredData);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

std::vector<uint8_t> SquareWav(int rate, double seconds, int frequency, int16_t amplitude)
{
    size_t frames = size_t(rate * seconds);
    std::vector<uint8_t> samples;
    samples.reserve(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // Counts half periods, even ones high and odd ones low: at rate 8000 and frequency 1000,
        // samples 0 to 3 are +amplitude and 4 to 7 are -amplitude.
        int16_t v = (i * size_t(frequency) * 2 / size_t(rate)) % 2 == 0 ? amplitude : int16_t(-amplitude);
        samples.push_back(uint8_t(uint16_t(v)));
        samples.push_back(uint8_t(uint16_t(v) >> 8));
    }
    return Wav(1, 1, rate, 16, samples);
}
