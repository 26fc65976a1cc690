#include "Sounds.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr uint32_t kRate = 22050;

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

} // namespace

std::vector<uint8_t> Sounds_Tone(double hertz, double seconds)
{
    const uint32_t samples = uint32_t(seconds * kRate);
    std::vector<uint8_t> wav;
    PutTag(wav, "RIFF");
    Put(wav, 36 + samples * 2, 4);
    PutTag(wav, "WAVE");
    PutTag(wav, "fmt ");
    Put(wav, 16, 4);
    Put(wav, 1, 2); // PCM
    Put(wav, 1, 2); // mono
    Put(wav, kRate, 4);
    Put(wav, kRate * 2, 4);
    Put(wav, 2, 2);
    Put(wav, 16, 2);
    PutTag(wav, "data");
    Put(wav, samples * 2, 4);
    for (uint32_t i = 0; i < samples; ++i) {
        const double t = double(i) / kRate;
        const double fade = 1.0 - double(i) / samples;
        Put(wav, uint32_t(int16_t(std::lround(9000.0 * fade * std::sin(2 * M_PI * hertz * t)))) & 0xFFFF, 2);
    }
    return wav;
}

void Sounds_Add(vlpack::GameDescription& game, const std::vector<std::string>& names)
{
    game.audioGroups = {"audiogroup_default"};
    for (size_t i = 0; i < names.size(); ++i) {
        vlpack::Sound sound;
        if (names[i].empty()) {
            sound.present = false; // an empty place of the table
            game.sounds.push_back(sound);
            continue;
        }
        sound.name = names[i];
        sound.fileName = names[i] + ".wav";
        sound.audioIndex = int32_t(game.audioFiles.size());
        // Each sound its own pitch, a semitone apart, so that they can be told apart.
        game.audioFiles.push_back(Sounds_Tone(220.0 * std::pow(2.0, double(i % 36) / 12.0), 0.15));
        game.sounds.push_back(sound);
    }
}
