/*
 * Decodes an AU sound image held in memory by letting libsndfile read it through callbacks on an
 * Image, which keeps the read position. AU_Decode checks the magic word, opens the virtual file,
 * checks the format, channels and rate, and then collects blocks of 4096 frames until a read gives
 * none. The samples are handed over only at the end, so a failure leaves *out empty and the reason
 * in *error.
 */
#include "Files/Sound/Sound_AUDecode.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The image as a read-only file of libsndfile's virtual I/O.
struct Image {
    const uint8_t* data;
    sf_count_t size;
    sf_count_t position = 0;
};

sf_count_t Length(void* user) { return static_cast<Image*>(user)->size; }

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    Image* image = static_cast<Image*>(user);
    sf_count_t base = whence == SEEK_CUR ? image->position : whence == SEEK_END ? image->size : 0;
    // Compared by subtraction, because base + offset could overflow for a huge offset. A target
    // equal to size is allowed: it is the end of the image.
    if (offset > 0 && base > image->size - offset)
        return -1;
    const sf_count_t to = base + offset;
    if (to < 0 || to > image->size)
        return -1;
    image->position = to;
    return to;
}

sf_count_t Read(void* out, sf_count_t count, void* user)
{
    Image* image = static_cast<Image*>(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, image->size - image->position));
    std::memcpy(out, image->data + image->position, size_t(n));
    image->position += n;
    return n;
}

sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t Tell(void* user) { return static_cast<Image*>(user)->position; }

struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

bool AU_LooksLikeImage(const uint8_t* data, size_t size)
{
    return data != nullptr && size >= 4 &&
           (std::memcmp(data, ".snd", 4) == 0 || std::memcmp(data, "dns.", 4) == 0);
}

bool AU_Decode(const uint8_t* data, size_t size, AUSamples* out, std::string* error)
{
    *out = AUSamples();
    if (!AU_LooksLikeImage(data, size)) {
        *error = "not an AU image";
        return false;
    }
    // Declared before the file, so it is destroyed after it: sf_close may still use the callbacks,
    // which point at this object.
    Image image{data, sf_count_t(std::min<size_t>(size, size_t(INT64_MAX)))};
    SF_VIRTUAL_IO io = {Length, Seek, Read, Write, Tell};
    SF_INFO info = {};
    std::unique_ptr<SNDFILE, FileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &image));
    if (!file) {
        *error = sf_strerror(nullptr);
        return false;
    }
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_AU) {
        *error = "not an AU image";
        return false;
    }
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
        *error = "unsupported channel count or rate";
        return false;
    }
    // The header's frame count is a claim; what is decoded is bounded by the image.
    const size_t most = kAUMaxSampleBytes / sizeof(int16_t);
    // The division test keeps size * 8 from overflowing. An image of 1000 bytes may give 8000
    // samples; from 33554432 bytes on, the limit is the fixed 268435456 samples.
    const size_t limit = size < most / kAUMaxSamplesPerByte ? size * kAUMaxSamplesPerByte : most;
    const size_t channels = size_t(info.channels);
    std::vector<int16_t> samples;
    std::vector<int16_t> block(4096 * channels);
    for (;;) {
        const sf_count_t frames = sf_readf_short(file.get(), block.data(), 4096);
        if (frames <= 0)
            break;
        const size_t got = size_t(frames) * channels;
        // Tested before the insert, so the vector never grows past the limit.
        if (samples.size() + got > limit) {
            *error = "more samples than the image can hold";
            return false;
        }
        samples.insert(samples.end(), block.begin(), block.begin() + std::ptrdiff_t(got));
    }
    if (samples.empty()) {
        *error = "no frames";
        return false;
    }
    out->samples = std::move(samples);
    out->channels = info.channels;
    out->rate = info.samplerate;
    return true;
}
