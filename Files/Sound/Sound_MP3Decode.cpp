#include "Files/Sound/Sound_MP3Decode.h"

#include <mpg123.h>

#include <algorithm>
#include <memory>

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};

// A frame header: 11 sync bits, a version other than the reserved one, a
// layer, a bit-rate index other than 15 and a sample-rate index other than 3.
bool FrameHeaderAt(const uint8_t* p)
{
    return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && (p[1] & 0x18) != 0x08 && (p[1] & 0x06) != 0 &&
           (p[2] & 0xF0) != 0xF0 && (p[2] & 0x0C) != 0x0C;
}

} // namespace

bool MP3_LooksLikeImage(const uint8_t* data, size_t size)
{
    if (!data || size < 4) return false;
    if (data[0] == 'I' && data[1] == 'D' && data[2] == '3') return true;
    return FrameHeaderAt(data);
}

bool MP3_Decode(const uint8_t* data, size_t size, MP3Samples* out, std::string* error)
{
    *out = MP3Samples();
    if (!MP3_LooksLikeImage(data, size)) {
        *error = "not an MPEG audio image";
        return false;
    }
    int code = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &code));
    if (!handle) {
        *error = mpg123_plain_strerror(code);
        return false;
    }
    mpg123_handle* mh = handle.get();
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Every rate, mono or stereo, always as signed 16-bit samples.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh) != MPG123_OK) {
        *error = mpg123_strerror(mh);
        return false;
    }
    const size_t limit = size < kMP3MaxSampleBytes / kMP3MaxSamplesPerByte ? size * kMP3MaxSamplesPerByte
                                                                          : kMP3MaxSampleBytes;
    // The feed takes the image in pieces: mpg123_feed's length is a size_t,
    // but the library keeps no more than it needs for the next frames.
    size_t fed = 0;
    unsigned char block[16384];
    bool haveFormat = false;
    int idle = 0; // reads in a row that neither took nor gave bytes
    for (;;) {
        size_t got = 0;
        code = mpg123_read(mh, block, sizeof block, &got);
        if (got > 0 && haveFormat) {
            const size_t have = out->samples.size() * sizeof(int16_t);
            if (got > limit - std::min(limit, have)) {
                *error = "the samples would exceed their bound";
                out->samples.clear();
                return false;
            }
            const size_t n = got / sizeof(int16_t);
            const size_t at = out->samples.size();
            out->samples.resize(at + n);
            std::copy_n(reinterpret_cast<const int16_t*>(block), n, out->samples.data() + at);
        }
        if (code == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(mh, &rate, &channels, &encoding);
            if (haveFormat && (rate != out->rate || channels != out->channels)) break; // the stream ends here
            out->rate = rate;
            out->channels = channels;
            haveFormat = true;
            continue;
        }
        if (code == MPG123_NEED_MORE) {
            if (fed >= size) break;
            const size_t piece = std::min<size_t>(size - fed, 65536);
            if (mpg123_feed(mh, data + fed, piece) != MPG123_OK) break;
            fed += piece;
            continue;
        }
        if (code == MPG123_DONE) break;
        if (code == MPG123_OK) {
            idle = got > 0 ? 0 : idle + 1;
            if (idle > 64) break;
            continue;
        }
        // A damaged frame after good ones ends the stream; before them, the image fails.
        if (out->samples.empty()) {
            *error = mpg123_strerror(mh);
            return false;
        }
        break;
    }
    if (!haveFormat || out->channels < 1 || out->channels > 2 || out->rate <= 0 || out->samples.empty()) {
        *error = "no audio frame";
        out->samples.clear();
        return false;
    }
    out->samples.resize(out->Frames() * size_t(out->channels));
    return true;
}
