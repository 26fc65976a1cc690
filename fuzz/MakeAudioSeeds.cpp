// Writes the audio fuzz target's seed corpus: containers with WAV sounds.
//   fuzz_audio_seeds <folder>
#include <fstream>
#include <string>

#include "GameDescription.h"
#include "support/WavImage.h"

namespace {

void Write(const std::string& folder, const char* name, const vlpack::GameDescription& game)
{
    vlpack::PackResult result = vlpack::Pack(game);
    // The folder must already exist, as ofstream creates files but no directories; binary mode
    // keeps newline bytes in the container unchanged on Windows.
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(result.container.data()), std::streamsize(result.container.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    vlpack::GameDescription game;
    game.objects = {vlpack::Object()};
    game.objects[0].name = "obj_a";
    game.rooms = {vlpack::Room()};
    game.rooms[0].name = "room0";
    game.audioFiles = {SquareWav(8000, 0.01, 440, 8000), Wav(1, 2, 11025, 8, {128, 200, 60, 128})};
    vlpack::Sound a;
    a.name = "snd_a", a.fileName = "a.wav", a.audioIndex = 0, a.flags = 101;
    // Copied once a is filled in, so b keeps "a.wav" and flags 101 but takes the second entry of
    // audioFiles.
    vlpack::Sound b = a;
    b.name = "snd_b", b.audioIndex = 1, b.volume = 0.5f;
    // Keeps audioIndex 0 from a, so three sounds share two audio files; only the name and flags
    // differ.
    vlpack::Sound ogg = a;
    ogg.name = "snd_ogg", ogg.flags = 102;
    game.sounds = {a, b, ogg};
    Write(argv[1], "sounds.win", game);
    return 0;
}
