// Writes the Ogg Vorbis fixtures of tests/sound/data: tones of known length,
// rate and channel count, a file cut short and one with a damaged header.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include <vorbis/vorbisenc.h>

namespace {

using Bytes = std::vector<uint8_t>;
std::string g_dir;

void Save(const std::string& name, const Bytes& bytes)
{
    std::ofstream out(g_dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Append(Bytes& out, const ogg_page& page)
{
    // The page only points into memory of the stream, which later calls reuse, so both parts are
    // copied at once.
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// A sine of `hz` (channel c at hz × (c + 1)) at 0.5 of full scale, `frames` long.
Bytes Tone(int channels, long rate, long frames, double hz)
{
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, 0.1f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 20261214); // a fixed serial number keeps the files reproducible
    Bytes out;
    ogg_packet header, commentPacket, codePacket;
    // A Vorbis stream starts with these three packets in this order. Flushing them before any
    // sound is added ends their last page, so the audio begins on a fresh one.
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) Append(out, page);

    const long chunk = 1024;
    // 2205 frames go in as 1024, 1024 and 157. The next pass finds nothing left and reports 0
    // frames, which tells the encoder that the stream ends.
    for (long at = 0;; at += chunk) {
        long n = std::min(chunk, frames - at);
        if (n <= 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            // The encoder wants one float array per channel, not interleaved samples. Using at + i
            // as the time keeps the sine continuous across chunks.
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = float(0.5 * std::sin(2 * M_PI * hz * (c + 1) * double(at + i) / double(rate)));
            vorbis_analysis_wrote(&dsp, int(n));
        }
        // One chunk may complete no block or several, so each level is drained until it has no
        // more: blocks, then packets, then full pages.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) Append(out, page);
            }
        }
        // The exit comes after the drain, because the last packets appear only once the end has
        // been reported.
        if (n <= 0) break;
    }
    while (ogg_stream_flush(&stream, &page)) Append(out, page);
    // Clean-up runs in reverse order of set-up, as the block refers to the encoder state and that
    // state to the info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ogg_fixtures <source dir>\n");
        return 2;
    }
    g_dir = std::string(argv[1]) + "/tests/sound/data";
    Save("mono_22050_1s.ogg", Tone(1, 22050, 22050, 440));
    Save("stereo_22050_1s.ogg", Tone(2, 22050, 22050, 330));
    // The channels carry 220, 440 and 660 Hz, and 5512 frames are a quarter of a second rounded
    // down.
    Save("three_22050_quarter.ogg", Tone(3, 22050, 5512, 220));
    Save("mono_22050_short.ogg", Tone(1, 22050, 2205, 660)); // shorter than one 16384-byte block
    Bytes longer = Tone(1, 22050, 3 * 22050, 440); // its headers take the first 3.5 KB
    // Four fifths of the file keep the headers and part of the sound, so the stream starts
    // normally and then breaks off.
    Save("mono_truncated.ogg", Bytes(longer.begin(), longer.begin() + long(longer.size() * 4 / 5)));
    Bytes damaged = Tone(1, 22050, 22050, 440);
    // The first page has a 28-byte header, then the 30-byte identification packet. The damage
    // starts at that packet's third byte and reaches two bytes into the next page, so the first
    // page's checksum no longer matches either.
    for (size_t i = 30; i < 60 && i < damaged.size(); ++i) damaged[i] ^= 0x5A;
    Save("mono_damaged.ogg", damaged);
    return 0;
}
